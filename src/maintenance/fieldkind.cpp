/*
 * Sorts the database layer's column types into the kinds that decide how the form shows a value.
 */
#include "maintenance/fieldkind.h"

namespace kvarta {

ValueKind valueKind(FieldType pt)
{
    switch (pt) {
    case FieldType::ftString: case FieldType::ftFixedChar: case FieldType::ftWideString: case FieldType::ftGuid:
        return ValueKind::Text;
    case FieldType::ftSmallint: case FieldType::ftInteger: case FieldType::ftWord: case FieldType::ftLargeint:
    case FieldType::ftLongWord: case FieldType::ftShortint: case FieldType::ftByte: case FieldType::ftAutoInc:
        return ValueKind::Integer;
    case FieldType::ftFloat: case FieldType::ftSingle: case FieldType::ftExtended:
        return ValueKind::Float;
    // These are the exact decimals; listing one under Float instead would send its value through a
    // double in fieldDisplayText when there is no mask.
    case FieldType::ftCurrency: case FieldType::ftBCD: case FieldType::ftFMTBcd:
        return ValueKind::Decimal;
    case FieldType::ftBoolean:
        return ValueKind::Boolean;
    case FieldType::ftMemo: case FieldType::ftWideMemo:
        return ValueKind::Memo;
    case FieldType::ftBlob: case FieldType::ftBytes: case FieldType::ftVarBytes:
        return ValueKind::Blob;
    case FieldType::ftDate:
        return ValueKind::Date;
    case FieldType::ftTime:
        return ValueKind::Time;
    case FieldType::ftDateTime: case FieldType::ftTimeStamp:
        return ValueKind::Timestamp;
    // There is no default label, so a compiler can warn when a new FieldType is missing here; such
    // a value would end as Unknown.
    case FieldType::ftUnknown:
        break;
    }
    return ValueKind::Unknown;
}

bool isNumericKind(ValueKind k)
{
    return k == ValueKind::Integer || k == ValueKind::Float || k == ValueKind::Decimal;
}

} // namespace kvarta
