/*
 * Reads the control tables into plain in-memory tables and finds values in them by column name
 * without regard to case. A read sets one text parameter, opens the query, copies columns, lengths
 * and rows, and closes it, so the result does not depend on the query afterwards. The must-exist
 * reads of rows and tables share one missing-column error. The module object owns the queries that
 * these readers are given and lives as a child of the data module.
 */
#include "maintenance/controltables.h"

#include "db/dataaccess.h"
#include "db/query.h"
#include "util/altproc.h"
#include "util/errors.h"

namespace kvarta {

QStringList vezerloSql()
{
    // The null test is needed because in SQL a null compared with 'X' is not true, so rows without
    // a code would drop out.
    return {QStringLiteral("SELECT *"), QStringLiteral("  FROM VEZERLO"), QStringLiteral(" WHERE (modul = :modul)"),
            QString(), QStringLiteral("   AND (NEZHETI_JOG is null or Upper(NEZHETI_JOG)<>'X')"),
            QStringLiteral(" ORDER BY SORREND")};
}

QStringList pvezerloSql()
{
    return {QStringLiteral("SELECT * FROM"), QStringLiteral("PVEZERLO"), QStringLiteral("WHERE PANEL = :panel")};
}

QStringList tabla1Sql()
{
    return {QStringLiteral(" Select * From"), QStringLiteral("TABLAK"), QStringLiteral(" Where TABLANEV = :ptablanev")};
}

// An empty code is not "X" and so gives true.
bool Jogosult(const QString &pjog) { return PlainUpper(pjog) != QLatin1String("X"); }

namespace {
[[noreturn]] void missingField(const QString &source, const QString &column)
{
    throw ProgramError(QStringLiteral("%1: Field '%2' not found").arg(source, column));
}
} // namespace

QVariant ControlRow::value(const QString &column) const
{
    // The keys were stored in upper case by readControlTable, so the name asked for must be raised
    // too.
    const auto it = m_values.constFind(column.toUpper());
    if (it == m_values.constEnd()) missingField(m_source, column);
    return *it;
}

QString ControlRow::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

bool ControlRow::isNull(const QString &column) const { return value(column).isNull(); }

// Goes through the text, so number and text columns are read alike: " 12 " gives 12, null and
// blanks give 0, while "abc", "1.5" or a number too large for int raises ConvertError.
int ControlRow::integer(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull()) return 0;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (ok) return n;
    if (v.toString().trimmed().isEmpty()) return 0;
    throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
}

int ControlTable::lengthOf(const QString &c) const
{
    const auto it = declaredLength.constFind(c.toUpper());
    if (it == declaredLength.constEnd()) missingField(source, c);
    return *it;
}

ControlTable readControlTable(Query &pq)
{
    ControlTable t;
    t.source = pq.objectName();
    // The columns come from the query's field list, not from a row, so hasColumn and lengthOf also
    // work when no row was returned.
    for (const FieldDef &f : pq.fields()) {
        t.columns << f.name.toUpper();
        t.declaredLength.insert(f.name.toUpper(), f.size);
    }
    for (pq.first(); !pq.eof(); pq.next()) {
        QHash<QString, QVariant> values;
        // The index ties the value to the column list built above, so both must keep the query's
        // order. If a name occurs twice, the later value replaces the earlier one.
        for (int i = 0; i < t.columns.size(); ++i) values.insert(t.columns.at(i), pq.value(i));
        t.rows << ControlRow(t.source, values);
    }
    return t;
}

namespace {
ControlTable readWithParam(Query &pq, const QString &param, const QString &value)
{
    QParamOpen(pq, {param}, {value}, 0);
    ControlTable t = readControlTable(pq);
    pq.close();
    return t;
}
} // namespace

ControlTable readVezerlo(Query &q_vezerlo, const QString &pmodul)
{
    return readWithParam(q_vezerlo, QStringLiteral("modul"), pmodul);
}

ControlTable readPvezerlo(Query &q_pvezerlo, const QString &ppanel)
{
    return readWithParam(q_pvezerlo, QStringLiteral("panel"), ppanel);
}

ControlTable readTabla1(Query &q_tabla1, const QString &ptablanev)
{
    return readWithParam(q_tabla1, QStringLiteral("ptablanev"), ptablanev);
}

VezerloOptionalColumns VezerloOptionalColumns::of(const ControlTable &t)
{
    // Looks at the column list alone; a column that exists but holds only nulls still counts as
    // present.
    VezerloOptionalColumns o;
    o.charcase = t.hasColumn(QStringLiteral("CHARCASE"));
    o.irhatjaJog = t.hasColumn(QStringLiteral("IRHATJA_JOG"));
    o.pwdchar = t.hasColumn(QStringLiteral("PWDCHAR"));
    o.pvezerlo = t.hasColumn(QStringLiteral("PVEZERLO"));
    o.editmask = t.hasColumn(QStringLiteral("EDITMASK"));
    o.notnull = t.hasColumn(QStringLiteral("NOTNULL"));
    o.ecolor = t.hasColumn(QStringLiteral("ECOLOR"));
    return o;
}

// With duplicate names the first element wins.
int RekordPos(const TSelectedRow &prekord, const QString &pnev)
{
    for (int i = 0; i < prekord.size(); ++i)
        if (prekord.at(i).nev == pnev) return i;
    return -1;
}

QString MezoErtek(const TSelectedRow &prekord, const QString &pnev)
{
    // Without this an element whose own name is empty could be matched.
    if (pnev.isEmpty()) return QString();
    const int i = RekordPos(prekord, pnev);
    return i < 0 ? QString() : AnyToText(prekord.at(i).ertek);
}

// The queries are created with this object as parent, which frees them and lets findChildren reach
// them below. That loop must therefore stay after the last query is made.
MaintenanceModule::MaintenanceModule(DataModule *pda) : QObject(pda)
{
    setObjectName(QStringLiteral("maintenance"));
    q_vezerlo = new Query(this, QStringLiteral("q_vezerlo"));
    q_vezerlo->setSql(vezerloSql());
    q_pvezerlo = new Query(this, QStringLiteral("q_pvezerlo"));
    q_pvezerlo->setSql(pvezerloSql());
    q_tabla1 = new Query(this, QStringLiteral("q_tabla1"));
    q_tabla1->setSql(tabla1Sql());
    q_szotvan = new Query(this, QStringLiteral("q_szotvan"));
    q_labels = new Query(this, QStringLiteral("q_labels"));
    // Made after a connection: take the data module's one at once.
    if (pda && pda->q_sql->connection())
        for (Query *q : findChildren<Query *>()) q->setConnection(pda->q_sql->connection());
}

MaintenanceModule &MaintenanceModule::attach(DataModule &pda)
{
    // Only direct children are searched, so a module deeper in the object tree is not taken for
    // this one. A new instance is owned by pda through its parent, which is why a reference can be
    // returned.
    if (auto *m = pda.findChild<MaintenanceModule *>(QString(), Qt::FindDirectChildrenOnly)) return *m;
    return *new MaintenanceModule(&pda);
}

} // namespace kvarta
