#include "db/fieldtype.h"

namespace kvarta {

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::ftUnknown: return QStringLiteral("ftUnknown");
    case FieldType::ftString: return QStringLiteral("ftString");
    case FieldType::ftFixedChar: return QStringLiteral("ftFixedChar");
    case FieldType::ftWideString: return QStringLiteral("ftWideString");
    case FieldType::ftSmallint: return QStringLiteral("ftSmallint");
    case FieldType::ftInteger: return QStringLiteral("ftInteger");
    case FieldType::ftWord: return QStringLiteral("ftWord");
    case FieldType::ftLargeint: return QStringLiteral("ftLargeint");
    case FieldType::ftLongWord: return QStringLiteral("ftLongWord");
    case FieldType::ftShortint: return QStringLiteral("ftShortint");
    case FieldType::ftByte: return QStringLiteral("ftByte");
    case FieldType::ftAutoInc: return QStringLiteral("ftAutoInc");
    case FieldType::ftBoolean: return QStringLiteral("ftBoolean");
    case FieldType::ftFloat: return QStringLiteral("ftFloat");
    case FieldType::ftSingle: return QStringLiteral("ftSingle");
    case FieldType::ftExtended: return QStringLiteral("ftExtended");
    case FieldType::ftCurrency: return QStringLiteral("ftCurrency");
    case FieldType::ftBCD: return QStringLiteral("ftBCD");
    case FieldType::ftFMTBcd: return QStringLiteral("ftFMTBcd");
    case FieldType::ftDate: return QStringLiteral("ftDate");
    case FieldType::ftTime: return QStringLiteral("ftTime");
    case FieldType::ftDateTime: return QStringLiteral("ftDateTime");
    case FieldType::ftTimeStamp: return QStringLiteral("ftTimeStamp");
    case FieldType::ftBytes: return QStringLiteral("ftBytes");
    case FieldType::ftVarBytes: return QStringLiteral("ftVarBytes");
    case FieldType::ftBlob: return QStringLiteral("ftBlob");
    case FieldType::ftMemo: return QStringLiteral("ftMemo");
    case FieldType::ftWideMemo: return QStringLiteral("ftWideMemo");
    case FieldType::ftGuid: return QStringLiteral("ftGuid");
    }
    return QStringLiteral("ftUnknown");
}

} // namespace kvarta
