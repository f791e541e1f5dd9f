#pragma once
#include <QString>

namespace kvarta {

class Query;

// How a length or precision is attached: the table clone writes "VARCHAR (40)", the structure
// script "VARCHAR(40)".
enum class IBTypeLayout { BlankBeforeLength, Packed };

// The DDL type that recreates a Firebird column (or domain) from its catalogue description:
//   fieldType   the catalogue type name, trimmed ("VARYING", "TEXT", "LONG", "INT64", "BLOB", ...)
//   subType     RDB$FIELD_SUB_TYPE (blob sub-type; 1 NUMERIC / 2 DECIMAL for scaled integers)
//   length      RDB$FIELD_LENGTH, the storage length in bytes
//   precision   RDB$FIELD_PRECISION (0 when unknown)
//   scale       RDB$FIELD_SCALE (0 or negative)
//   charLength  RDB$CHARACTER_LENGTH (0 when null)
// Fixed-length text becomes CHAR(n), scaled numbers NUMERIC(p,s) or DECIMAL(p,s), an unscaled
// INT64 BIGINT, a blob "BLOB SUB_TYPE n SEGMENT SIZE 80" with its real sub-type; the other names
// are those of IBFieldType.
QString IBColumnTypeText(const QString &fieldType, int subType, int length, int precision, int scale,
                         int charLength, IBTypeLayout layout);

// The same for a column described by the current row of pq (FIELD_TYPE, FIELD_STORE,
// FIELD_LENGTH and FIELD_SOURCE, as q_ibtable, q_IBtabledef and q_IBDomains give them; for a
// domain row FIELD_NAME is its source). Sub-type, precision and scale are read with q_IBfieldscale.
QString IBColumnTypeText(const Query &pq, IBTypeLayout layout);

// The declared type of a Firebird column, domain or parameter from the numbers RDB$FIELDS holds,
// with its character set: what a CREATE TABLE, CREATE DOMAIN or a routine's header writes after
// the name (a collation goes at the end of the whole definition, see IBCollateClause in ibddl.h).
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

} // namespace kvarta
