/*
 * Rebuilds a CREATE TABLE statement from the database catalogue and runs it on request. TableClone
 * picks the Firebird or SQL Server variant by the connected database; each variant reads the
 * source's columns row by row, turns every row into one line of text and hands the lines to
 * finishClone. All queries are shared objects reached through da(), so a call overwrites what an
 * earlier one left in q_sql. Details of a column are looked up through separate query objects
 * while the column query is still being walked.
 */
#include "catalogue/tableclone.h"

#include "catalogue/fieldinfo.h"
#include "catalogue/ibcolumntype.h"
#include "catalogue/tda.h"

namespace kvarta {

namespace {

// The source's own name is used only for a statement that is not executed; with pdoit an empty pto
// stays empty.
QString cloneName(const QString &pfrom, const QString &pto, bool pdoit)
{
    return (pto.isEmpty() && !pdoit) ? pfrom : pto;
}

// The common frame: CREATE TABLE line, the column lines, the key line, ")"; executed when asked.
void finishClone(const QString &pfrom, const QString &name, const QStringList &columns, bool pdoit, bool pkulcsis,
                 bool ptemporary = false)
{
    Query &q = *da().q_sql;
    QStringList lines;
    lines << (ptemporary ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ") : QStringLiteral("CREATE TABLE ")) + name + QStringLiteral(" (");
    lines << columns;
    // The key line brings its own leading comma because the column lines end without one. For the
    // name ORDERS and the key ID it reads ",Constraint Pk_ORDERS Primary Key (ID)"; a source for
    // which Kulcs returns no columns gets no key line.
    if (pkulcsis) {
        int keys = 0;
        const QString key = Kulcs(pfrom, keys);
        if (!key.isEmpty())
            lines << QStringLiteral(",Constraint Pk_") + name + QStringLiteral(" Primary Key (") + key + u')';
    }
    // Without this clause Firebird empties a global temporary table at each commit.
    lines << (ptemporary ? QStringLiteral(") ON COMMIT PRESERVE ROWS") : QStringLiteral(")"));
    q.setSql(lines);
    if (pdoit) q.execSql();
}

} // namespace

bool IBTableClone(const QString &pfrom, const QString &pto, bool pdoit, bool pkulcsis, bool ptemporary)
{
    Tda &d = da();
    Query &t = *d.q_ibtable;
    // Must come before q_sql is cleared, so that a source without columns leaves the previous
    // statement intact.
    if (QParamOpen(t, {QStringLiteral("TNAME")}, {pfrom}, 0) <= 0) return false;
    d.q_sql->close();
    d.q_sql->clearSql();

    QStringList columns;
    for (t.first(); !t.eof(); t.next()) {
        // Positions count from 0 here, so the column at 0 starts with a blank and the others with
        // the separating comma.
        QString line = catalogueInt(t, QStringLiteral("FIELD_POS")) == 0 ? QStringLiteral(" ") : QStringLiteral(",");
        line += catalogueName(t, QStringLiteral("FIELD_NAME")) + u' ' + IBColumnTypeText(t, IBTypeLayout::BlankBeforeLength);

        const QString source = catalogueName(t, QStringLiteral("FIELD_SOURCE"));
        // Always the base type, never the domain: NOT NULL comes from wherever it was declared.
        const bool nn = source.startsWith(QLatin1String("RDB$")) ? catalogueInt(t, QStringLiteral("NULL_FLAG")) == 1
                                                                  : IBDomainNotNull(source);
        const int charset = catalogueInt(t, QStringLiteral("CHARACTER_SET"));
        // The order of the clauses matters, as Firebird expects COLLATE after NOT NULL. A required
        // UTF8 column with its own collation ends in " CHARACTER SET UTF8 NOT NULL  COLLATE
        // UNICODE_CI".
        if (charset == 0) {
            if (nn) line += QStringLiteral(" NOT NULL ");
        } else {
            Query &cs = *d.q_IBCharacterset;
            QParamOpen(cs, {QStringLiteral("CHARACTER_SET_ID")}, {charset}, 0);
            if (!cs.isEmpty()) {
                line += QStringLiteral(" CHARACTER SET ") + catalogueName(cs, QStringLiteral("CHARACTER_SET_NAME"));
                if (nn) line += QStringLiteral(" NOT NULL ");
                const int collation = catalogueInt(t, QStringLiteral("COLLATION"));
                if (collation != 0) {
                    Query &co = *d.q_IBCollation;
                    // Collation ids are unique only within a character set, so both ids are needed
                    // to find the name.
                    QParamOpen(co, {QStringLiteral("COLLATION_ID"), QStringLiteral("CHARACTER_SET_ID")},
                               {collation, charset}, 0);
                    if (!co.isEmpty()) line += QStringLiteral(" COLLATE ") + catalogueName(co, QStringLiteral("COLLATION_NAME"));
                }
            }
        }
        columns << line;
    }
    finishClone(pfrom, cloneName(pfrom, pto, pdoit), columns, pdoit, pkulcsis, ptemporary);
    return true;
}

bool MSTableClone(const QString &pfrom, const QString &pto, bool pdoit, bool pkulcsis)
{
    Tda &d = da();
    Query &t = *d.q_MStabledef;
    if (QParamOpen(t, {QStringLiteral("PTABLE")}, {pfrom}, 0) <= 0) return false;
    d.q_sql->close();
    d.q_sql->clearSql();

    QStringList columns;
    for (t.first(); !t.eof(); t.next()) {
        const QString name = catalogueName(t, QStringLiteral("NAME"));
        // COLORDER counts from 1, unlike the Firebird position.
        QString line = catalogueInt(t, QStringLiteral("COLORDER")) == 1 ? QStringLiteral(" ") : QStringLiteral(",");
        const QString type = MSFieldType(catalogueInt(t, QStringLiteral("XUSERTYPE")));
        line += name + u' ' + type;
        // Only these two types get a size, for example VARCHAR(40) or NUMERIC(15,2); other types
        // stay as MSFieldType names them.
        if (type == QLatin1String("VARCHAR"))
            line += u'(' + QString::number(catalogueInt(t, QStringLiteral("LENGTH"))) + u')';
        else if (type == QLatin1String("NUMERIC"))
            line += u'(' + QString::number(catalogueInt(t, QStringLiteral("XPREC"))) + u','
                    + QString::number(catalogueInt(t, QStringLiteral("SCALE"))) + u')';
        // Identity columns cannot be nullable, so the lookup is made only for required columns.
        // IDENTITY already implies NOT NULL and therefore replaces it: seed 1 and increment 1 give
        // " IDENTITY (1,1)".
        if (catalogueInt(t, QStringLiteral("ISNULLABLE")) == 0) {
            Query &id = *d.q_MSidentity;
            QParamOpen(id, {QStringLiteral("PTABLE"), QStringLiteral("PFIELD")}, {pfrom, name}, 0);
            if (!id.isEmpty() && catalogueInt(id, QStringLiteral("IDENT")) == 1)
                line += QStringLiteral(" IDENTITY (") + trimRight(id.asString(QStringLiteral("SEED"))) + u','
                        + trimRight(id.asString(QStringLiteral("INKREMENT"))) + u')';
            else
                line += QStringLiteral(" Not Null");
        }
        const int cdefault = catalogueInt(t, QStringLiteral("CDEFAULT"));
        // CDEFAULT is the id of the default's definition, and 0 means the column has none. The
        // stored text is placed after DEFAULT unchanged except for trailing blanks.
        if (cdefault > 0) {
            Query &def = *d.q_MSdefault;
            QParamOpen(def, {QStringLiteral("PID")}, {cdefault}, 0);
            if (!def.isEmpty()) line += QStringLiteral(" DEFAULT ") + trimRight(def.asString(QStringLiteral("TEXT")));
        }
        columns << line;
    }
    finishClone(pfrom, cloneName(pfrom, pto, pdoit), columns, pdoit, pkulcsis);
    return true;
}

bool TableClone(const QString &pfrom, const QString &pto, bool pdoit, bool pkulcsis, bool ptemporary)
{
    if (catalogueIs(DatabaseKind::Firebird)) return IBTableClone(pfrom, pto, pdoit, pkulcsis, ptemporary);
    if (catalogueIs(DatabaseKind::SqlServer)) return MSTableClone(pfrom, pto, pdoit, pkulcsis);
    return false;
}

} // namespace kvarta
