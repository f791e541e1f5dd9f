/*
 * Words the declared type of a column, domain or parameter from its numeric catalogue values.
 * ibDeclaredType writes blobs itself and passes other types, named by ibCatalogueTypeName, to
 * IBColumnTypeText; then it adds the character set. collateClause is separate because the
 * collation stands at the end of the whole definition.
 */
#include "catalogue/ibdeclaredtype.h"

#include "catalogue/ibcolumntype.h"

namespace kvarta {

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

QString ibDeclaredType(const IBTypeDescription &t, const QString &databaseCharacterSet)
{
    const bool text = t.fieldType == 14 || t.fieldType == 37 || t.fieldType == 40;
    // Only blobs of sub-type 1 hold text, so other blobs get no character set even if one is
    // filled in.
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
    // An empty name or the database's own set adds nothing: with WIN1250 as the default, a WIN1250
    // column stays plain VARCHAR(10).
    if ((text || textBlob) && !t.characterSet.isEmpty() && t.characterSet != databaseCharacterSet)
        type += QStringLiteral(" CHARACTER SET ") + t.characterSet;
    return type;
}

QString collateClause(const QString &collation, const QString &characterSet)
{
    // The default collation bears the name of its character set, so equal names mean the clause is
    // not needed.
    if (collation.isEmpty() || collation == characterSet) return {};
    return QStringLiteral(" COLLATE ") + collation;
}

} // namespace kvarta
