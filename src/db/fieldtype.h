#pragma once
#include <QMetaType>
#include <QString>

namespace kvarta {

// Data types of result columns, in the categories the rest of the program reasons with
// (the names mirror the classic data-set field kinds).
enum class FieldType {
    ftUnknown,
    ftString,      // varying character string
    ftFixedChar,   // fixed-length character string (CHAR)
    ftWideString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftLargeint,
    ftLongWord,
    ftShortint,
    ftByte,
    ftAutoInc,
    ftBoolean,
    ftFloat,       // double precision
    ftSingle,
    ftExtended,
    ftCurrency,
    ftBCD,         // scaled decimal that fits 18 digits with at most 4 decimals
    ftFMTBcd,      // any other scaled decimal
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,
    ftBytes,
    ftVarBytes,
    ftBlob,        // binary blob
    ftMemo,        // text blob
    ftWideMemo,
    ftGuid,
};

QString fieldTypeName(FieldType t);   // "ftString", ... for messages and tests
// The field type a value of that kind stands for (parameters, and what Qt's drivers report).
FieldType fieldTypeOfMeta(const QMetaType &mt);

// Definition of one result column.
struct FieldDef {
    QString name;
    QString displayLabel;
    int displayWidth = 10;     // characters
    FieldType dataType = FieldType::ftUnknown;
    int size = 0;              // characters for strings, bytes otherwise
    int precision = 0;
    int scale = 0;
    bool required = false;
};


} // namespace kvarta
