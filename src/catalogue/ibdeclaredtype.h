#pragma once
// The declared type of a Firebird column, domain or parameter from the numbers RDB$FIELDS holds,
// with its character set: what a CREATE TABLE, CREATE DOMAIN or a routine's header writes after
// the name (the collation is written at the end of the whole definition, see collateClause).
#include <QString>

namespace kvarta {

struct IBTypeDescription {
    int fieldType = 0;       // RDB$FIELD_TYPE (7 SMALLINT, 8 INTEGER, 14 CHAR, 37 VARCHAR, 261 BLOB, ...)
    int subType = 0;         // RDB$FIELD_SUB_TYPE
    int length = 0;          // RDB$FIELD_LENGTH, bytes
    int precision = 0;       // RDB$FIELD_PRECISION
    int scale = 0;           // RDB$FIELD_SCALE (0 or negative)
    int charLength = 0;      // RDB$CHARACTER_LENGTH (0 when null)
    int segmentLength = 0;   // RDB$SEGMENT_LENGTH of a blob
    QString characterSet;    // the name of RDB$CHARACTER_SET_ID; empty when the type has none
};

// The catalogue's name of a type number (RDB$TYPES of RDB$FIELD_TYPE): "SHORT", "LONG",
// "VARYING", "TEXT", "INT64", "BLOB", ...; empty for a number it does not know.
QString ibCatalogueTypeName(int fieldType);

// "VARCHAR(10) CHARACTER SET WIN1250", "NUMERIC(15,2)", "BLOB SUB_TYPE 1 SEGMENT SIZE 80
// CHARACTER SET UTF8", "TIMESTAMP": the character set is written for text and text blobs unless
// it is databaseCharacterSet (what such a column gets without naming one).
QString ibDeclaredType(const IBTypeDescription &type, const QString &databaseCharacterSet);

// " COLLATE name" when collation is not the default one of characterSet (whose name is the
// character set's own), else empty.
QString collateClause(const QString &collation, const QString &characterSet);

} // namespace kvarta
