/*
 * Turns catalogue descriptions of Firebird types into the text that declares them. The first
 * IBColumnTypeText does the wording; the Query overload gathers its arguments from a catalogue row
 * plus a second lookup, and ibDeclaredType gets there from the numeric type code by way of
 * ibCatalogueTypeName. Blobs in ibDeclaredType go their own way because they carry a real segment
 * length, and the character set is appended last.
 */
#include "catalogue/ibcolumntype.h"

#include "catalogue/fieldinfo.h"
#include "catalogue/ibddl.h"
#include "catalogue/tda.h"

namespace kvarta {

QString IBColumnTypeText(const QString &fieldType, int subType, int length, int precision, int scale,
                         int charLength, IBTypeLayout layout)
{
    const QString open = layout == IBTypeLayout::BlankBeforeLength ? QStringLiteral(" (") : QStringLiteral("(");
    const QString type = IBFieldType(fieldType);
    // The character count wins over the byte length: 40 characters stored in 160 bytes must give
    // VARCHAR(40), not VARCHAR(160).
    const int chars = charLength > 0 ? charLength : length;

    if (type == QLatin1String("VARCHAR")) return type + open + QString::number(chars) + u')';
    if (type == QLatin1String("TEXT")) return QStringLiteral("CHAR") + open + QString::number(chars) + u')';
    if (type == QLatin1String("BLOB"))
        return QStringLiteral("BLOB SUB_TYPE ") + QString::number(subType) + QStringLiteral(" SEGMENT SIZE 80");

    // A scale below zero marks a scaled number, but an integer type with sub-type 1 or 2 was
    // declared NUMERIC or DECIMAL even at scale 0, so it must not come out as a plain integer.
    const bool integral = type == QLatin1String("SMALLINT") || type == QLatin1String("INTEGER")
                          || type == QLatin1String("INT64");
    // Scaled numbers are stored as integers (dialect 3) or doubles (dialect 1); the sub-type says
    // which keyword declared them.
    if ((integral && (scale < 0 || subType == 1 || subType == 2)) || (type == QLatin1String("DOUBLE PRECISION") && scale < 0)) {
        // Without a recorded precision the widest one for the storage type is used: an INTEGER
        // with scale -2 and precision 0 becomes NUMERIC(9,2).
        int p = precision;
        if (p <= 0)
            p = type == QLatin1String("SMALLINT") ? 4 : type == QLatin1String("INTEGER") ? 9 : type == QLatin1String("INT64") ? 18 : 15;
        const QString keyword = subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
        return keyword + open + QString::number(p) + u',' + QString::number(-scale) + u')';
    }
    if (type == QLatin1String("INT64")) return QStringLiteral("BIGINT");
    return type;
}

// The row of pq lacks sub-type, precision and scale, so they are looked up by domain name in the
// shared query q_IBfieldscale. If that finds no row, the three stay 0.
QString IBColumnTypeText(const Query &pq, IBTypeLayout layout)
{
    const int source = pq.fieldIndex(QStringLiteral("FIELD_SOURCE"));
    const QString domain = catalogueName(pq, source >= 0 ? QStringLiteral("FIELD_SOURCE") : QStringLiteral("FIELD_NAME"));
    Query &extra = *da().q_IBfieldscale;
    QParamOpen(extra, {QStringLiteral("FIELDSOURCE")}, {domain}, 0);
    int subType = 0, precision = 0, scale = 0;
    if (!extra.isEmpty()) {
        subType = catalogueInt(extra, QStringLiteral("FIELD_SUB_TYPE"));
        precision = catalogueInt(extra, QStringLiteral("FIELD_PRECISION"));
        scale = catalogueInt(extra, QStringLiteral("FIELD_SCALE"));
    }
    extra.close();
    // Despite the names, FIELD_STORE goes in as the length in bytes and FIELD_LENGTH as the length
    // in characters.
    return IBColumnTypeText(catalogueName(pq, QStringLiteral("FIELD_TYPE")), subType,
                            catalogueInt(pq, QStringLiteral("FIELD_STORE")), precision, scale,
                            catalogueInt(pq, QStringLiteral("FIELD_LENGTH")), layout);
}

QString ibCatalogueTypeName(int fieldType)
{
    switch (fieldType) {
    case 7: return QStringLiteral("SHORT");
    case 8: return QStringLiteral("LONG");
    case 9: return QStringLiteral("QUAD");
    case 10: return QStringLiteral("FLOAT");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 14: return QStringLiteral("TEXT");
    case 16: return QStringLiteral("INT64");
    case 23: return QStringLiteral("BOOLEAN");
    case 27: return QStringLiteral("DOUBLE");
    case 35: return QStringLiteral("TIMESTAMP");
    case 37: return QStringLiteral("VARYING");
    case 40: return QStringLiteral("CSTRING");
    case 45: return QStringLiteral("BLOB_ID");
    case 261: return QStringLiteral("BLOB");
    default: return {};
    }
}

// A blob is worded here because IBColumnTypeText always writes segment size 80; here 80 is just
// the fallback for a length of 0 or less.
QString ibDeclaredType(const IBTypeDescription &t, const QString &databaseCharacterSet)
{
    const bool text = t.fieldType == 14 || t.fieldType == 37 || t.fieldType == 40;
    const bool textBlob = t.fieldType == 261 && t.subType == 1;
    QString type;
    if (t.fieldType == 261) {
        type = QStringLiteral("BLOB SUB_TYPE ") + QString::number(t.subType) + QStringLiteral(" SEGMENT SIZE ")
               + QString::number(t.segmentLength > 0 ? t.segmentLength : 80);
    } else {
        // Character lengths are in characters; without RDB$CHARACTER_LENGTH the byte length is all we have.
        type = IBColumnTypeText(ibCatalogueTypeName(t.fieldType), t.subType, t.length, t.precision, t.scale,
                                t.charLength, IBTypeLayout::Packed);
    }
    if (text || textBlob) type += IBCharacterSetClause(t.characterSet, databaseCharacterSet);
    return type;
}

} // namespace kvarta
