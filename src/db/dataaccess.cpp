/*
 * Turns a database text into connection parameters, connects, and binds the shared queries to that
 * connection. FDKonnekt drives this: the text is split, the parameters are set, the connection is
 * opened, and the queries found under the data module are pointed at it. The table lookups then
 * run on the data module's general query, so each lookup replaces the statement the previous one
 * left there. A data module must exist before the lookups are used, and its queries need a
 * connection by then.
 */
#include "db/dataaccess.h"

#include "db/relations.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

static DataModule *g_dataModule = nullptr;

DataModule::DataModule(QObject *parent) : QObject(parent), q_sql(new Query(this, QStringLiteral("q_sql")))
{
    setObjectName(QStringLiteral("da"));
    // The first module created stays the global one; a later one does not replace it. The
    // destructor therefore clears the pointer only when it belongs to the module being destroyed.
    if (!g_dataModule) g_dataModule = this;
}

DataModule::~DataModule()
{
    if (g_dataModule == this) g_dataModule = nullptr;
}

DataModule *dataModule() { return g_dataModule; }

FirebirdTarget splitFirebirdDatabase(const QString &pdbs)
{
    QString text = pdbs;
    // "DBSERVER=host:path" names the server explicitly.
    const int tag = text.toUpper().indexOf(QLatin1String("DBSERVER="));
    // 9 is the length of "DBSERVER=". The tag is found in any letter case, and whatever stands
    // before it is dropped too.
    if (tag >= 0) text = text.mid(tag + 9);

    FirebirdTarget t;
    t.path = text;
    // A single letter before a colon is a drive, so "C:\data\a.fdb" stays a local path, while
    // "srv:/data/a.fdb" splits into server "srv" and path "/data/a.fdb". A server with a
    // one-letter name would be read as a drive.
    const bool driveLetter = text.size() >= 2 && text.at(0).toUpper() >= u'A' && text.at(0).toUpper() <= u'Z'
                             && text.at(1) == u':';
    const int colon = text.indexOf(u':');
    // With no colon, or with one as the first character, there is no server name to take, and the
    // whole text remains the path.
    if (driveLetter || colon <= 0) return t;
    const QString server = text.left(colon);
    // A folder name before the colon means the colon belongs to a local path.
    if (server.contains(u'/') || server.contains(u'\\')) return t;
    t.server = server;
    t.path = text.mid(colon + 1);
    return t;
}

QStringList konnektParams(const QStringList &current, const QString &pdbs, const QString &pdriver)
{
    const QString driver = pdriver.isEmpty() ? QStringLiteral("IB") : pdriver;
    if (driver == QLatin1String("IB")) {
        const FirebirdTarget t = splitFirebirdDatabase(pdbs);
        QStringList p = {QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + t.path,
                         QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + defaultPassword()};
        if (!t.server.isEmpty())
            p << QStringLiteral("Server=") + t.server << QStringLiteral("Port=3050") << QStringLiteral("Protocol=TCPIP");
        else
            p << QStringLiteral("Server=localhost");
        return p;
    }
    if (driver == QLatin1String("MSSQL"))
        return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("Database=") + pdbs.toUpper(),
                QStringLiteral("OSAuthent=yes")};
    return current;
}

bool FDKonnekt(Connection &pkonn, const QString &pdbs, const QString &pdriver)
{
    // The result depends on the text alone: an empty text still goes through close, setParams and
    // open. When open raises, the caller gets the exception instead of the result, and the shared
    // queries keep their former binding.
    const bool result = !pdbs.isEmpty();
    if (pkonn.connected()) pkonn.close();
    pkonn.setParams(konnektParams(pkonn.params(), pdbs, pdriver));
    pkonn.open();
    if (pkonn.connected()) SetAllConnection(pkonn);
    return result;
}

void SetFormConnections(QObject *pform, Connection &pkonn)
{
    // SetAllConnection passes a null form when no data module exists, which makes the call do
    // nothing. findChildren searches the whole object tree, so queries nested deeper than direct
    // children are bound as well.
    if (!pform) return;
    const auto queries = pform->findChildren<Query *>();
    for (Query *q : queries)
        if (q->connection() != &pkonn) q->setConnection(&pkonn);
}

void SetAllConnection(Connection &pkonn) { SetFormConnections(dataModule(), pkonn); }

void SetConnection(Query &pqsource, Query &pqtarget)
{
    if (pqtarget.connection() != pqsource.connection()) pqtarget.setConnection(pqsource.connection());
}

void AktivQuery(Query &pq, bool pklose)
{
    if (pq.connection() && !pq.connection()->connected()) pq.connection()->open();
    // Without pklose an active query is left untouched and keeps the rows it has; with it, the
    // statement is run again.
    if (pklose && pq.active()) pq.close();
    if (!pq.active()) pq.open();
}

namespace {

// The data module's general query, and the kind of database it is bound to (unbound or without a
// driver id: the SQL Server form, as for any server with sys.objects).
Query &generalQuery(DatabaseKind &kind)
{
    DataModule *dm = dataModule();
    if (!dm) throw ProgramError(QStringLiteral("No data module"));
    Query &q = *dm->q_sql;
    const Connection *c = q.connection();
    kind = c && !c->driverId().isEmpty() ? c->kind() : DatabaseKind::SqlServer;
    return q;
}

// A statement over the relations the lists know (db/relations.h), filtered by name: the
// existence checks follow the same rule as every list, temporary and system tables included.
QStringList overRelations(DatabaseKind kind, const QString &select, const QString &where)
{
    // The relation list becomes a derived table named R, so the select and where parts must refer
    // to its columns through R, as in R.REL_SHORT.
    return {select + QStringLiteral(" FROM ("), relationsSql(kind), QStringLiteral(") R"), where};
}

} // namespace

bool TableExists(const QString &ptabla)
{
    DatabaseKind kind;
    Query &q = generalQuery(kind);
    q.setSql(overRelations(kind, QStringLiteral("SELECT COUNT(*) DARAB"), QStringLiteral(" WHERE R.REL_SHORT = :PTABLA")));
    // Firebird keeps unquoted names in upper case.
    q.setParamValue(QStringLiteral("PTABLA"), kind == DatabaseKind::Firebird ? ptabla.toUpper() : ptabla);
    q.open();
    return q.value(QStringLiteral("DARAB")).toLongLong() != 0;
}

QString StoredTableName(const QString &pname)
{
    DatabaseKind kind;
    Query &q = generalQuery(kind);
    // The general query is fetched before this test, so a missing data module raises ProgramError
    // even for a blank name.
    if (pname.trimmed().isEmpty()) return {};
    const QString select = QStringLiteral("SELECT R.REL_SHORT NEV");
    if (kind == DatabaseKind::Firebird) {
        // Names are stored as written when quoted, in upper case otherwise.
        q.setSql(overRelations(kind, select, QStringLiteral(" WHERE R.REL_SHORT = :PNEV OR R.REL_SHORT = :PNAGY")));
        q.setParamValue(QStringLiteral("PNEV"), pname);
        q.setParamValue(QStringLiteral("PNAGY"), pname.toUpper());
    } else if (kind == DatabaseKind::MySql) {
        q.setSql(overRelations(kind, select, QStringLiteral(" WHERE UPPER(R.REL_SHORT) = UPPER(:PNEV)")));
        q.setParamValue(QStringLiteral("PNEV"), pname);
    } else {
        q.setSql(overRelations(kind, select, QStringLiteral(" WHERE R.REL_SHORT = :PNEV")));
        q.setParamValue(QStringLiteral("PNEV"), pname);
    }
    q.open();
    QString found;
    // Several stored names may match when only their case differs. An exact match wins at once,
    // then the all-upper-case form, then the first row: for "Cikk" with rows "cikk" and "CIKK",
    // found is first "cikk" and then replaced by "CIKK".
    for (q.first(); !q.eof(); q.next()) {
        const QString n = q.value(QStringLiteral("NEV")).toString().trimmed();
        if (n == pname) return n;
        if (found.isEmpty() || n == pname.toUpper()) found = n;
    }
    return found;
}

int QParamOpen(Query &pq, const QStringList &params, const QVariantList &values, int pmod)
{
    // Checked before the query is touched, so on a mismatch it keeps its state and its parameters.
    if (params.size() != values.size()) {
        prompter().showMessage(QStringLiteral("QparamOpen error, parameter arrays have different size") + QChar(13)
                               + QStringLiteral("Query=") + pq.objectName()
                               + QStringLiteral(", parameter array:") + QString::number(params.size())
                               + QStringLiteral(", value array:") + QString::number(values.size()));
        return -1;
    }
    // Bound controls stay quiet while the query is re-opened (the counter keeps nesting right).
    const ControlsDisabled quiet(pq);
    // The query is closed in both modes, before the new values are set, so the open below runs the
    // statement with them.
    pq.close();
    for (int i = 0; i < params.size(); ++i) {
        if (values.at(i).isNull())
            pq.setParamNull(params.at(i));
        else
            pq.setParamValue(params.at(i), values.at(i));
    }
    if (pq.connection() && !pq.connection()->connected()) pq.connection()->open();
    if (pmod == 0) {
        pq.open();
        return pq.recordCount();
    }
    pq.execSql();
    return pq.rowsAffected();
}

} // namespace kvarta
