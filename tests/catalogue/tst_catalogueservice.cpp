// One rule for what a table is, on a real embedded Firebird file and the MariaDB test server (the
// SQL Server form by the statements it sends), the same answer from every consumer (the table
// lists, the Objects panel's names, completion, the existence checks), and a run that creates
// objects reaching all of them through the catalogue service.
#include <QSignalSpy>
#include <QtTest>

#include "catalogue/catalogueservice.h"
#include "db/dataaccess.h"
#include "db/tablelists.h"
#include "testsupport.h"
#include "util/errors.h"
#include "workbench/scriptrunner.h"

using namespace kvarta;

Q_DECLARE_METATYPE(kvarta::RelationKind)

namespace {

// What each consumer says of one name.
struct Seen {
    bool inTableLists = false;   // "Tables" and "Save database" (Connection::tableNames too)
    bool asTable = false, asView = false, asTemporary = false;   // the Objects panel's groups
    bool inCompletion = false;
    bool exists = false;         // TableExists
};

Seen seenBy(Connection &c, const DatabaseObjects &objects, const QString &name)
{
    Seen s;
    s.inTableLists = c.tableNames(false).contains(name) && objects.tableListNames().contains(name)
                     && buildTableLists(objects.tableListNames(), false).tablak.contains(name);
    const ObjectCatalogue cat(c);
    s.asTable = cat.names(ObjectKind::Table).contains(name) && objects.names(ObjectKind::Table).contains(name);
    s.asView = cat.names(ObjectKind::View).contains(name) && objects.names(ObjectKind::View).contains(name);
    s.asTemporary = cat.names(ObjectKind::TemporaryTable).contains(name)
                    && objects.names(ObjectKind::TemporaryTable).contains(name);
    s.inCompletion = objects.completion().tables.contains(name);
    s.exists = TableExists(name);
    return s;
}

// Every consumer agrees or the case fails with what each one said.
QString describe(const Seen &s)
{
    return QStringLiteral("lists %1 table %2 view %3 temporary %4 completion %5 exists %6")
        .arg(s.inTableLists).arg(s.asTable).arg(s.asView).arg(s.asTemporary).arg(s.inCompletion).arg(s.exists);
}

Seen expected(RelationKind kind)
{
    Seen s;
    s.inTableLists = kind != RelationKind::TemporaryTable;
    s.asTable = kind == RelationKind::Table;
    s.asView = kind == RelationKind::View;
    s.asTemporary = kind == RelationKind::TemporaryTable;
    s.inCompletion = s.exists = true;
    return s;
}

struct NullRunView : ScriptRunView {
    QStringList errors;
    void appendExecuted(const QStringList &) override {}
    void clearExecuted() override {}
    void appendError(const QStringList &lines) override { errors << lines; }
    void clearError() override {}
    QStringList reportFailure(const Error &e) override { return {e.className(), e.message()}; }
};

} // namespace

class TstCatalogueService : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    Connection *m_fb = nullptr;
    DataModule *m_da = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_path, {
            "CREATE TABLE T_PLAIN (ID INTEGER, NEV VARCHAR(20))",
            "CREATE VIEW V_PLAIN AS SELECT ID FROM T_PLAIN",
            "CREATE GLOBAL TEMPORARY TABLE G_SESSION (ID INTEGER) ON COMMIT PRESERVE ROWS",
            "CREATE GLOBAL TEMPORARY TABLE G_TRANS (ID INTEGER) ON COMMIT DELETE ROWS",
        });
        m_da = new DataModule(this);
        m_fb = new Connection(this);
        m_fb->setParams(testsupport::firebirdParams(m_path));
        m_fb->open();
        SetAllConnection(*m_fb);
    }

    // Firebird: persistent tables, views and global temporary tables (both kinds) each seen the
    // same way by every consumer; the engine's own relations only with "System tables too".
    void firebirdRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RelationKind>("kind");
        QTest::newRow("table") << "T_PLAIN" << RelationKind::Table;
        QTest::newRow("view") << "V_PLAIN" << RelationKind::View;
        QTest::newRow("temporary, per connection") << "G_SESSION" << RelationKind::TemporaryTable;
        QTest::newRow("temporary, per transaction") << "G_TRANS" << RelationKind::TemporaryTable;
    }
    void firebirdRule()
    {
        QFETCH(QString, name);
        QFETCH(RelationKind, kind);
        DatabaseObjects objects;
        readDatabaseObjects(*m_fb, false, objects);
        const Seen seen = seenBy(*m_fb, objects, name);
        QCOMPARE(describe(seen), describe(expected(kind)));
        if (seen.inCompletion) QVERIFY(objects.completion().columnsOf(name.toLower()));
    }

    void firebirdSystemRelations()
    {
        const QVector<Relation> all = readRelations(*m_fb);
        auto find = [&](const QString &n) {
            for (const Relation &r : all)
                if (r.name == n) return r;
            return Relation{};
        };
        QCOMPARE(find("RDB$RELATIONS"), (Relation{"RDB$RELATIONS", "RDB$RELATIONS", RelationKind::Table, true}));
        QCOMPARE(find("MON$ATTACHMENTS"), (Relation{"MON$ATTACHMENTS", "MON$ATTACHMENTS", RelationKind::Table, true}));
        QCOMPARE(find("T_PLAIN"), (Relation{"T_PLAIN", "T_PLAIN", RelationKind::Table, false}));

        DatabaseObjects user, withSystem;
        readDatabaseObjects(*m_fb, false, user);
        readDatabaseObjects(*m_fb, true, withSystem);
        for (const QString &n : {QStringLiteral("RDB$RELATIONS"), QStringLiteral("MON$ATTACHMENTS")}) {
            QVERIFY(!m_fb->tableNames(false).contains(n) && m_fb->tableNames(true).contains(n));
            QVERIFY(!user.tableListNames().contains(n) && withSystem.tableListNames().contains(n));
            QVERIFY(!user.completion().columnsOf(n) && withSystem.completion().columnsOf(n));
            QVERIFY(!ObjectCatalogue(*m_fb).names(ObjectKind::Table).contains(n));
            QVERIFY(ObjectCatalogue(*m_fb).names(ObjectKind::Table, true).contains(n));
            QVERIFY(TableExists(n));
        }
        // Temporary tables stay out of the lists with the system relations too.
        QVERIFY(!withSystem.tableListNames().contains("G_SESSION"));
        QCOMPARE(StoredTableName("g_session"), QStringLiteral("G_SESSION"));
    }

    // MariaDB: a system-versioned table is a table like any base table; a temporary table is none
    // (10.11 lists no temporary tables at all; later servers list the session's own as
    // TEMPORARY); a sequence is no relation.
    void mariadbRule()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        Connection my;
        my.setParams(testsupport::mysqlParams());
        my.open();
        const QString t = QStringLiteral("kv_rule_%1").arg(QCoreApplication::applicationPid());
        auto cleanup = [&] {
            my.execute("DROP TEMPORARY TABLE IF EXISTS " + t + "_tmp");
            my.execute("DROP SEQUENCE IF EXISTS " + t + "_seq");
            my.execute("DROP VIEW IF EXISTS " + t + "_v");
            my.execute("DROP TABLE IF EXISTS " + t + "_hist");
            my.execute("DROP TABLE IF EXISTS " + t);
        };
        cleanup();
        auto guard = qScopeGuard(cleanup);
        my.execute("CREATE TABLE " + t + " (id INT)");
        my.execute("CREATE TABLE " + t + "_hist (id INT) WITH SYSTEM VERSIONING");
        my.execute("CREATE VIEW " + t + "_v AS SELECT id FROM " + t);
        my.execute("CREATE SEQUENCE " + t + "_seq");
        my.execute("CREATE TEMPORARY TABLE " + t + "_tmp (id INT)");

        DatabaseObjects objects;
        readDatabaseObjects(my, false, objects);
        SetAllConnection(my);   // TableExists asks on the data module's general query
        auto restore = qScopeGuard([&] { SetAllConnection(*m_fb); });
        QCOMPARE(describe(seenBy(my, objects, t)), describe(expected(RelationKind::Table)));
        QCOMPARE(describe(seenBy(my, objects, t + "_hist")), describe(expected(RelationKind::Table)));
        QCOMPARE(describe(seenBy(my, objects, t + "_v")), describe(expected(RelationKind::View)));
        QCOMPARE(describe(seenBy(my, objects, t + "_seq")), describe(Seen{}));
        QVERIFY(objects.names(ObjectKind::Sequence).contains(t + "_seq"));
        QCOMPARE(objects.completion().columnsOf(t + "_HIST") ? *objects.completion().columnsOf(t + "_HIST") : QStringList(),
                 QStringList{"id"});

        const Seen temporary = seenBy(my, objects, t + "_tmp");
        QVERIFY2(!temporary.inTableLists && !temporary.asTable && !temporary.asView, qPrintable(describe(temporary)));
        // Listed at all only as a temporary table, and then by every consumer alike.
        if (temporary.exists) QCOMPARE(describe(temporary), describe(expected(RelationKind::TemporaryTable)));
        else QCOMPARE(describe(temporary), describe(Seen{}));
    }

    // SQL Server cannot run here: the statements sent are checked. The existence checks send the
    // same relation statement the lists read, filtered by the name as a bound value.
    void sqlServerStatements()
    {
        QCOMPARE(relationsSql(DatabaseKind::SqlServer),
                 QStringLiteral("SELECT s.name + '.' + o.name REL_NAME, o.name REL_SHORT,"
                                " CASE WHEN o.type = 'V' THEN 'V' ELSE 'T' END REL_KIND,"
                                " CASE WHEN o.is_ms_shipped = 1 THEN 1 ELSE 0 END REL_SYSTEM"
                                " FROM sys.objects o JOIN sys.schemas s ON s.schema_id = o.schema_id WHERE o.type IN ('U', 'V')"));
        Connection ms;
        ms.setParams({"DriverID=MSSQL", "Server=nowhere", "Database=FIRM"});
        DataModule *da = dataModule();
        da->q_sql->setConnection(&ms);
        auto restore = qScopeGuard([&] { SetAllConnection(*m_fb); });
        QVERIFY_THROWS_EXCEPTION(Error, TableExists("Orders' --"));
        QCOMPARE(da->q_sql->sql(), (QStringList{"SELECT COUNT(*) DARAB FROM (", relationsSql(DatabaseKind::SqlServer), ") R",
                                                " WHERE R.REL_SHORT = :PTABLA"}));
        QCOMPARE(da->q_sql->paramByName("PTABLA").value.toString(), QStringLiteral("Orders' --"));
        QVERIFY_THROWS_EXCEPTION(Error, StoredTableName("Orders"));
        QCOMPARE(da->q_sql->sql().value(3), QStringLiteral(" WHERE R.REL_SHORT = :PNEV"));
    }

    // The kind codes of the relation statement, as each server's statement writes them.
    void kindCodes()
    {
        QCOMPARE(relationKindOf("T"), RelationKind::Table);
        QCOMPARE(relationKindOf("V"), RelationKind::View);
        QCOMPARE(relationKindOf("G"), RelationKind::TemporaryTable);
        QCOMPARE(relationKindOf("V "), RelationKind::View);   // CHAR columns come padded
    }

    // A run that creates a table and a temporary table: the service reads anew (the window does
    // this after every run whose statements change objects) and every consumer sees both, each
    // by the rule; a run that only reads and writes rows changes nothing.
    void runCreatingObjectsReachesEveryConsumer()
    {
        CatalogueService service;
        QSignalSpy changed(&service, &CatalogueService::objectsChanged);
        service.read(m_fb, false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!service.objects().tableListNames().contains("RUN_T"));

        Query q(nullptr, "q_sql1");
        q.setConnection(m_fb);
        ScriptRunState state;
        NullRunView view;
        ScriptRunner runner(q, state, view);
        ScriptRunOptions options;
        options.unaffectedAsError = false;
        runner.run({"INSERT INTO T_PLAIN (ID) VALUES (1);", "SELECT * FROM T_PLAIN;"}, options);
        QVERIFY2(view.errors.isEmpty(), qPrintable(view.errors.join('\n')));
        QVERIFY(!anyChangesObjects(state.wacommands));

        const int before = state.wcommandcount;
        runner.run({"CREATE TABLE RUN_T (A INTEGER, B VARCHAR(5));",
                    "CREATE GLOBAL TEMPORARY TABLE RUN_G (X INTEGER);", "SELECT * FROM RUN_T;"},
                   options);
        q.close();
        QVERIFY2(view.errors.isEmpty(), qPrintable(view.errors.join('\n')));
        QVERIFY(anyChangesObjects(state.wacommands.mid(before)));
        service.read(m_fb, false);
        QCOMPARE(changed.count(), 2);

        QCOMPARE(describe(seenBy(*m_fb, service.objects(), "RUN_T")), describe(expected(RelationKind::Table)));
        QCOMPARE(describe(seenBy(*m_fb, service.objects(), "RUN_G")), describe(expected(RelationKind::TemporaryTable)));
        QCOMPARE(*service.objects().completion().columnsOf("run_t"), (QStringList{"A", "B"}));

        // Closing forgets the objects, and says so.
        service.clear();
        QCOMPARE(changed.count(), 3);
        QVERIFY(!service.objects().read && service.objects().completion().isEmpty());
    }

    // A connection that is not open (closed meanwhile): the objects are forgotten, and the
    // followers hear of it.
    void closedConnectionForgets()
    {
        CatalogueService service;
        service.read(m_fb, false);
        QVERIFY(service.objects().read && service.connection() == m_fb);
        QSignalSpy changed(&service, &CatalogueService::objectsChanged);
        Connection closed;
        closed.setParams(testsupport::firebirdParams(m_path));
        service.read(&closed, false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!service.objects().read && !service.connection());
        QVERIFY(service.objects().tableListNames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCatalogueService)
#include "tst_catalogueservice.moc"
