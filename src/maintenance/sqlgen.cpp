#include "maintenance/sqlgen.h"

#include "catalogue/tda.h"
#include "db/query.h"
#include "maintenance/controltables.h"

namespace kvarta {

namespace {
void dropLastChar(QStringList &l)
{
    if (!l.isEmpty()) l.last().chop(1);
}

QStringList conditionLines(const QStringList &keys, const QString &paramPrefix)
{
    QStringList out;
    for (int i = 0; i < keys.size(); ++i)
        out << (i == 0 ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + keys.at(i) + QStringLiteral("= :")
                   + paramPrefix + keys.at(i);
    return out;
}
} // namespace

GeneratedStatements sqlGenLines(const QString &ptable, const QStringList &pcolumns, const QString &pkey)
{
    GeneratedStatements g;
    g.update << QStringLiteral("UPDATE ") + ptable + QStringLiteral(" SET");
    g.insert << QStringLiteral("INSERT INTO ") + ptable + QStringLiteral(" (");
    g.del << QStringLiteral("DELETE FROM ") + ptable;
    QStringList values{QStringLiteral(") VALUES (")};
    for (const QString &c : pcolumns) {
        g.insert << c + u',';
        g.update << c + QStringLiteral("= :") + c + u',';
        values << u':' + c + u',';
    }
    dropLastChar(g.insert);
    dropLastChar(g.update);
    dropLastChar(values);
    g.insert << values << QStringLiteral(")");

    QStringList keys;
    const QString key = pkey.trimmed();
    if (!key.isEmpty()) {
        for (const QString &k : key.split(u',')) keys << k.trimmed();
    } else {
        keys = pcolumns;
    }
    g.update << conditionLines(keys, QStringLiteral("OLD_"));
    g.del << conditionLines(keys, QString());
    return g;
}

QStringList catalogueColumns(const QString &ptable, Query *pfallback)
{
    Tda &d = da();
    const bool ib = catalogueDriver().compare(QLatin1String("IB"), Qt::CaseInsensitive) == 0
                    || (catalogueDriver().isEmpty() && pfallback && pfallback->connection()
                        && pfallback->connection()->driverId().compare(QLatin1String("IB"), Qt::CaseInsensitive) == 0);
    Query &q = ib ? *d.q_IBtabledef : *d.q_MStabledef;
    if (!q.connection() && pfallback) q.setConnection(pfallback->connection());
    QParamOpen(q, {ib ? QStringLiteral("tname") : QStringLiteral("ptable")}, {ptable}, 0);
    QStringList cols;
    const QString column = ib ? QStringLiteral("FIELD_NAME") : QStringLiteral("NAME");
    for (q.first(); !q.eof(); q.next()) cols << catalogueName(q, column);
    q.close();
    return cols;
}

void SQLGen(const QString &ptable, Query *pinsert, Query *pupdate, Query *pdelete, const QString &pkey)
{
    Query *fallback = pinsert ? pinsert : pupdate ? pupdate : pdelete;
    const GeneratedStatements g = sqlGenLines(ptable, catalogueColumns(ptable, fallback), pkey);
    MaintenanceModule &m = MaintenanceModule::attach(da());
    m.winsert = g.insert;
    m.wupdate = g.update;
    m.wdelete = g.del;
    m.walues = g.insert.mid(g.insert.indexOf(QStringLiteral(") VALUES (")));
    m.walues.removeLast();
    if (pinsert) pinsert->setSql(m.winsert);
    if (pupdate) pupdate->setSql(m.wupdate);
    if (pdelete) pdelete->setSql(m.wdelete);
}

} // namespace kvarta
