/*
 * Maps field types to their names and default column widths, and Qt value types to field types.
 * The three functions are plain switches without shared state: a column's type is settled first,
 * and together with its size and precision it then gives the width. Values with no case of their
 * own get a fallback, not an error.
 */
#include "db/fieldtype.h"

#include "db/cursor.h"

#include <QMetaType>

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
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new enumerator lacks a case.
    return QStringLiteral("ftUnknown");
}

int defaultDisplayWidth(FieldType t, int size, int precision)
{
    switch (t) {
    case FieldType::ftString: case FieldType::ftFixedChar: case FieldType::ftWideString:
        // A size of 0 still gives a column one character wide.
        return qMax(1, size);
    case FieldType::ftSmallint: case FieldType::ftShortint: case FieldType::ftByte: case FieldType::ftWord:
        // Fits -32768, sign included.
        return 6;
    case FieldType::ftInteger: case FieldType::ftAutoInc: case FieldType::ftLongWord:
        // Fits -2147483648, sign included.
        return 11;
    case FieldType::ftLargeint:
        // Fits -9223372036854775808, sign included.
        return 20;
    case FieldType::ftBCD: case FieldType::ftFMTBcd:
        // The 2 leaves room for a minus sign and a decimal point: precision 18 gives 20, while
        // precision 0 gives the minimum of 3.
        return qMax(3, precision + 2);
    case FieldType::ftFloat: case FieldType::ftSingle: case FieldType::ftExtended: case FieldType::ftCurrency:
        return 10;
    case FieldType::ftBoolean:
        return 5;
    case FieldType::ftDate:
        return 10;
    case FieldType::ftTime:
        return 8;
    case FieldType::ftDateTime: case FieldType::ftTimeStamp:
        // The length of yyyy-MM-dd hh:mm:ss, so fractions of a second are not allowed for.
        return 19;
    default:
        // Blobs, memos, byte strings, GUIDs and ftUnknown end here, whatever their size.
        return 10;
    }
}

FieldType fieldTypeOfMeta(const QMetaType &mt)
{
    switch (mt.id()) {
    case QMetaType::QString: return FieldType::ftString;
    case QMetaType::Short: return FieldType::ftSmallint;
    case QMetaType::Int: return FieldType::ftInteger;
    case QMetaType::UInt: return FieldType::ftLongWord;
    // Signed and unsigned 64-bit values share one type, so the result no longer tells them apart.
    case QMetaType::LongLong: case QMetaType::ULongLong: return FieldType::ftLargeint;
    case QMetaType::Bool: return FieldType::ftBoolean;
    case QMetaType::Double: return FieldType::ftFloat;
    case QMetaType::Float: return FieldType::ftSingle;
    case QMetaType::QDate: return FieldType::ftDate;
    case QMetaType::QTime: return FieldType::ftTime;
    case QMetaType::QDateTime: return FieldType::ftDateTime;
    case QMetaType::QByteArray: return FieldType::ftBlob;
    // Kinds not listed, such as Char, UChar and UShort, and an invalid meta type come out as
    // ftUnknown.
    default: return FieldType::ftUnknown;
    }
}

} // namespace kvarta
