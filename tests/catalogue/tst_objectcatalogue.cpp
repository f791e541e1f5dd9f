// The object catalogue on a real embedded Firebird file and the MariaDB test server: every kind
// of object, columns with their declared types, names that need quotes.
#include <QtTest>

#include "catalogue/objectcatalogue.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

// Lets DatabaseKind be a column type in quotedNames_data and be fetched back there. ObjectKind has
// no such declaration here, so firebirdNamesByKind carries it as an int and casts it back.
Q_DECLARE_METATYPE(kvarta::DatabaseKind)

namespace {

// The order matters: the domains come before PARTNER, which uses them, the table before its view,
// and the generator before the trigger that calls it. firebirdNamesByKind compares whole lists, so
// an object added here has to be added to the expected names there too.
QStringList objectSchema()
{
    return {
        "CREATE DOMAIN D_KOD AS VARCHAR(10) NOT NULL",
        "CREATE DOMAIN D_OSSZEG AS NUMERIC(15,2)",
        "CREATE TABLE PARTNER (ID INTEGER NOT NULL PRIMARY KEY, KOD D_KOD, NEV VARCHAR(40),"
        " OSSZEG D_OSSZEG, ORSZAG CHAR(3) NOT NULL, MEGJ BLOB SUB_TYPE TEXT, SULY DOUBLE PRECISION, DB BIGINT)",
        "CREATE TABLE \"kis tabla\" (\"Nev\" VARCHAR(5))",
        "CREATE VIEW V_PARTNER (ID, NEV) AS SELECT ID, NEV FROM PARTNER",
        "CREATE GENERATOR G_PARTNER",
        "CREATE TRIGGER T_PARTNER_BI FOR PARTNER BEFORE INSERT AS BEGIN NEW.ID = GEN_ID(G_PARTNER, 1); END",
        "CREATE PROCEDURE P_SZAM RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END",
    };
}

} // namespace

// The Firebird cases can compare complete lists because the file is made for this run. The MariaDB
// case works in a shared database, so it looks for its own names with contains instead.
class TstObjectCatalogue : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Opened once in initTestCase. The Firebird cases only read through it, so they don't depend
    // on each other's order.
    Connection *m_fb = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(db, objectSchema());
        m_fb = new Connection(this);
        m_fb->setParams(testsupport::firebirdParams(db));
        m_fb->open();
    }

    // Only the database's own objects, each kind apart (tables and views are told apart, the
    // engine's RDB$n domains and the system tables stay out), in list order.
    void firebirdNamesByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("names");
        // "kis tabla" comes first because the list order ignores case: by character code the
        // capital P would sort before the small k.
        QTest::newRow("tables") << int(ObjectKind::Table) << QStringList{"kis tabla", "PARTNER"};
        QTest::newRow("views") << int(ObjectKind::View) << QStringList{"V_PARTNER"};
        QTest::newRow("procedures") << int(ObjectKind::Procedure) << QStringList{"P_SZAM"};
        QTest::newRow("triggers") << int(ObjectKind::Trigger) << QStringList{"T_PARTNER_BI"};
        QTest::newRow("generators") << int(ObjectKind::Sequence) << QStringList{"G_PARTNER"};
        QTest::newRow("domains") << int(ObjectKind::Domain) << QStringList{"D_KOD", "D_OSSZEG"};
    }
    void firebirdNamesByKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, names);
        QCOMPARE(ObjectCatalogue(*m_fb).names(ObjectKind(kind)), names);
    }

    void firebirdSystemTablesOnRequest()
    {
        // The flag adds the system tables to the user's own and doesn't replace them, so one name
        // of each sort is looked for.
        const QStringList all = ObjectCatalogue(*m_fb).names(ObjectKind::Table, true);
        QVERIFY(all.contains("RDB$RELATIONS"));
        QVERIFY(all.contains("PARTNER"));
    }

    // Types as they were declared, NOT NULL from the column or its domain, the domain named.
    void firebirdColumns()
    {
        const QVector<CatalogueColumn> cols = ObjectCatalogue(*m_fb).columns("PARTNER");
        // KOD says nothing about NULL in its column and gets NOT NULL from D_KOD, while ID and
        // ORSZAG carry it themselves. MEGJ was declared as SUB_TYPE TEXT without a segment size,
        // and comes back with the sub-type as a number and the engine's default segment size
        // filled in.
        const QVector<CatalogueColumn> expected = {
            {"ID", "INTEGER", true, {}},
            {"KOD", "VARCHAR(10)", true, "D_KOD"},
            {"NEV", "VARCHAR(40)", false, {}},
            {"OSSZEG", "NUMERIC(15,2)", false, "D_OSSZEG"},
            {"ORSZAG", "CHAR(3)", true, {}},
            {"MEGJ", "BLOB SUB_TYPE 1 SEGMENT SIZE 80", false, {}},
            {"SULY", "DOUBLE PRECISION", false, {}},
            {"DB", "BIGINT", false, {}},
        };
        QCOMPARE(cols, expected);
        // The name goes in as the catalogue stores it, with its case and blank and without quotes.
        QCOMPARE(ObjectCatalogue(*m_fb).columns("kis tabla"), (QVector<CatalogueColumn>{{"Nev", "VARCHAR(5)", false, {}}}));
        QCOMPARE(ObjectCatalogue(*m_fb).columns("V_PARTNER").size(), 2);
        // An unknown table gives an empty list, not an error.
        QVERIFY(ObjectCatalogue(*m_fb).columns("NINCS").isEmpty());
        // Parameters, not text: a quote in the name is only a name that does not exist.
        QVERIFY(ObjectCatalogue(*m_fb).columns("X' OR 1=1 --").isEmpty());
    }

    void firebirdAllColumns()
    {
        const QHash<QString, QStringList> all = ObjectCatalogue(*m_fb).allColumnNames();
        // Columns come in the order of their declaration, not sorted: DB is last although it would
        // be first by name.
        QCOMPARE(all.value("PARTNER"), (QStringList{"ID", "KOD", "NEV", "OSSZEG", "ORSZAG", "MEGJ", "SULY", "DB"}));
        QCOMPARE(all.value("V_PARTNER"), (QStringList{"ID", "NEV"}));
        QVERIFY(!all.contains("RDB$RELATIONS"));
    }

    void closedConnectionRaises()
    {
        Connection closed;
        // The parameters are those of a connection that did open, so the error can come only from
        // open() not having been called.
        closed.setParams(m_fb->params());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ObjectCatalogue(closed).names(ObjectKind::Table));
    }

    void mysqlObjects()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        Connection my;
        my.setParams(testsupport::mysqlParams());
        my.open();
        // The server's database is shared with other test programs: names of our own.
        const QString t = QStringLiteral("kv_obj_%1").arg(QCoreApplication::applicationPid());
        auto run = [&my](const QString &sql) { my.execute(sql); };
        // Runs twice: before the creates, in case an earlier run with the same process id left
        // objects behind, and again at the end. IF EXISTS lets both pass when there is nothing to
        // drop.
        auto cleanup = [&] {
            run("DROP TRIGGER IF EXISTS " + t + "_bi");
            run("DROP PROCEDURE IF EXISTS " + t + "_p");
            run("DROP VIEW IF EXISTS " + t + "_v");
            run("DROP TABLE IF EXISTS " + t);
        };
        cleanup();
        run("CREATE TABLE " + t + " (id INT NOT NULL PRIMARY KEY, nev VARCHAR(40), osszeg DECIMAL(15,2) NOT NULL)");
        run("CREATE VIEW " + t + "_v AS SELECT id, nev FROM " + t);
        run("CREATE PROCEDURE " + t + "_p() SELECT 1");
        run("CREATE TRIGGER " + t + "_bi BEFORE INSERT ON " + t + " FOR EACH ROW SET NEW.nev = UPPER(NEW.nev)");
        // A failing QVERIFY or QCOMPARE returns at once, so the dropping hangs on a scope guard.
        // It is declared after the connection and therefore runs before the connection is
        // destroyed.
        auto guard = qScopeGuard(cleanup);

        const ObjectCatalogue cat(my);
        QVERIFY(cat.names(ObjectKind::Table).contains(t));
        QVERIFY(!cat.names(ObjectKind::Table).contains(t + "_v"));
        QVERIFY(cat.names(ObjectKind::View).contains(t + "_v"));
        QVERIFY(cat.names(ObjectKind::Procedure).contains(t + "_p"));
        QVERIFY(cat.names(ObjectKind::Trigger).contains(t + "_bi"));
        // MariaDB has no domains, so the whole list can be expected empty even in a shared
        // database.
        QVERIFY(cat.names(ObjectKind::Domain).isEmpty());
        const QVector<CatalogueColumn> cols = cat.columns(t);
        QCOMPARE(cols.size(), 3);
        QCOMPARE(cols.at(0).name, QStringLiteral("id"));
        // Only the start is compared, because servers differ in whether they add a display width,
        // as in int(11).
        QVERIFY2(cols.at(0).type.startsWith("int"), qPrintable(cols.at(0).type));
        QVERIFY(cols.at(0).notNull);
        QCOMPARE(cols.at(1), (CatalogueColumn{"nev", "varchar(40)", false, {}}));
        QCOMPARE(cols.at(2), (CatalogueColumn{"osszeg", "decimal(15,2)", true, {}}));
        QCOMPARE(cat.allColumnNames().value(t + "_v"), (QStringList{"id", "nev"}));
    }

    void quotedNames_data()
    {
        QTest::addColumn<DatabaseKind>("db");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("fb plain") << DatabaseKind::Firebird << "PARTNER_2$" << "PARTNER_2$";
        // Firebird folds unquoted names to upper case, so a name with small letters needs quotes
        // even without its blank. A quote inside is doubled, and a digit may follow a letter but
        // not begin a plain name.
        QTest::newRow("fb lower case") << DatabaseKind::Firebird << "kis tabla" << "\"kis tabla\"";
        QTest::newRow("fb quote inside") << DatabaseKind::Firebird << "A\"B" << "\"A\"\"B\"";
        QTest::newRow("fb leading digit") << DatabaseKind::Firebird << "1A" << "\"1A\"";
        QTest::newRow("mysql plain") << DatabaseKind::MySql << "kv_obj" << "kv_obj";
        QTest::newRow("mysql backtick") << DatabaseKind::MySql << "a`b c" << "`a``b c`";
        QTest::newRow("mssql schema") << DatabaseKind::SqlServer << "dbo.Orders" << "dbo.Orders";
        // The name is split at the dot and each part is judged by itself: dbo stays plain, Order
        // Items] gets brackets. Its own ] is doubled, and with the closing one that makes three.
        QTest::newRow("mssql odd part") << DatabaseKind::SqlServer << "dbo.Order Items]" << "dbo.[Order Items]]]";
    }
    void quotedNames()
    {
        QFETCH(DatabaseKind, db);
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(quotedObjectName(db, name), quoted);
    }

    void sqlServerTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("text");
        // The length is in bytes and nvarchar takes two for each character, so 100 becomes 50,
        // while varchar keeps its 30.
        QTest::newRow("nvarchar counts characters") << "nvarchar" << 100 << 0 << 0 << "nvarchar(50)";
        QTest::newRow("varchar") << "varchar" << 30 << 0 << 0 << "varchar(30)";
        // A length of -1 is how SQL Server marks a (max) column.
        QTest::newRow("max") << "varbinary" << -1 << 0 << 0 << "varbinary(max)";
        // The text uses precision and scale and ignores the storage length of 9. For int, in the
        // next row, all three numbers are left out.
        QTest::newRow("decimal") << "decimal" << 9 << 15 << 2 << "decimal(15,2)";
        QTest::newRow("int") << "int" << 4 << 10 << 0 << "int";
    }
    void sqlServerTypes()
    {
        QFETCH(QString, type);
        QFETCH(int, maxLength);
        QFETCH(int, precision);
        QFETCH(int, scale);
        QFETCH(QString, text);
        QCOMPARE(sqlServerTypeText(type, maxLength, precision, scale), text);
    }
};

QTEST_GUILESS_MAIN(TstObjectCatalogue)
#include "tst_objectcatalogue.moc"
