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

} // namespace kvarta
