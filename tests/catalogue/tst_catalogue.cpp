// The catalogue data module against a real embedded Firebird file (and the MariaDB test server
// for the MySQL behaviour): query texts that run, field information, key columns, type names.
#include <QtTest>

#include "catalogue/fieldinfo.h"
#include "catalogue/ibcolumntype.h"
#include "catalogue/tableclone.h"
#include "catalogue/tda.h"
#include "catalogueschema.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

// Lets a QVariant hold a FieldType. The "type" column of anyFieldTypeOfKinds_data and the QFETCH
// that reads it back depend on this.
Q_DECLARE_METATYPE(kvarta::FieldType)

// The data module's queries on the MariaDB test server while it lives, back on pback after.
struct OnMysql {
    // Destroyed only after the destructor body has moved the queries back, so no query of the data
    // module is left on a connection that is gone.
    Connection my;
    Connection &back;
    // SetAllConnection comes last on purpose: if open() throws, the destructor of this half-built
    // object does not run, but the queries have not been moved yet and still use the old
    // connection.
    explicit OnMysql(Connection &pback) : back(pback)
    {
        my.setParams(testsupport::mysqlParams());
        my.open();
        SetAllConnection(my);
    }
    // Runs on each way out of the test, including the early return of a failed QCOMPARE, so the
    // next test finds the data module on Firebird again.
    ~OnMysql() { SetAllConnection(back); }
};

// The tests share one Firebird file, one connection and one data module, all set up in
// initTestCase. The functions under test, such as FieldInfo and Kulcs, take no connection: they
// work through the queries of the data module, so whatever those queries are attached to decides
// which server answers. That is why the MariaDB tests only need an OnMysql on the stack, and why
// several tests also check whether a shared query was left open or closed.
class TstCatalogue : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Both pointers are filled in initTestCase with the test object as parent, so nothing here
    // deletes them.
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;

private slots:
    // The order matters: the schema is written first, then the data module is created, and only
    // then does FDKonnekt open the connection. everyQueryIsBound later expects the module's
    // queries to be attached to m_conn. If a check fails here, Qt Test runs none of the test
    // functions.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(db, catalogueSchema());
        m_da = new Tda(this);
        // Compares addresses: the global accessor must give this very object, otherwise the checks
        // on m_da's queries would look at other queries than the tested functions use.
        QCOMPARE(&da(), m_da);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
    }

    // Every Firebird catalogue query runs with its parameters and finds what the schema holds;
    // every query of both families is a bound child of the data module under its own name.
    void firebirdQueriesRun_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QVariantList>("values");
        // The exact row count expected, or -1 where the server adds entries of its own and only
        // "at least one" can be checked.
        QTest::addColumn<int>("rows");
        // 19 is the number of columns in the CREATE TABLE of PARTNER, so a column added to the
        // schema changes this figure.
        QTest::newRow("tabledef") << "q_IBtabledef" << QStringList{"TNAME"} << QVariantList{"PARTNER"} << 19;
        QTest::newRow("field") << "q_IBField" << QStringList{"TNAME", "FNAME"} << QVariantList{"PARTNER", "NEV"} << 1;
        QTest::newRow("domain") << "q_IBDomain" << QStringList{"DOMAINNAME"} << QVariantList{"D_KOD"} << 1;
        QTest::newRow("ibtable") << "q_ibtable" << QStringList{"TNAME"} << QVariantList{"V_PARTNER"} << 2;
        QTest::newRow("charset") << "q_IBCharacterset" << QStringList{"CHARACTER_SET_ID"} << QVariantList{4} << 1;
        QTest::newRow("collation") << "q_IBCollation" << QStringList{"COLLATION_ID", "CHARACTER_SET_ID"}
                                   << QVariantList{3, 4} << 1;
        QTest::newRow("domains (with the server's own SEC$ and MON$ ones)") << "q_IBDomains" << QStringList{} << QVariantList{} << -1;
        QTest::newRow("view") << "q_IBview" << QStringList{"PTABLE"} << QVariantList{"V_PARTNER"} << 1;
        QTest::newRow("notnull") << "q_IBnotnull" << QStringList{} << QVariantList{} << -1;
        // One row for each key column, not for each key: CEG and KOD of PARTNER plus ID of TETEL
        // make 3.
        QTest::newRow("keys") << "q_IBkeys" << QStringList{"PKEYTYPE"} << QVariantList{"PRIMARY KEY"} << 3;
        QTest::newRow("tablekeys") << "q_IBtablekeys" << QStringList{"PKEYTYPE", "PTABLE"}
                                   << QVariantList{"FOREIGN KEY", "TETEL"} << 2;
        // The schema has no CREATE INDEX. The indexes Firebird makes for the primary and foreign
        // keys must not be listed, hence 0.
        QTest::newRow("indices") << "q_IBindices" << QStringList{} << QVariantList{} << 0;
        // One row for the constraint, although FK_TETEL_PARTNER spans two columns; the column
        // pairs come from the queries in the next two rows.
        QTest::newRow("foreigns") << "q_IBforeigns" << QStringList{} << QVariantList{} << 1;
        QTest::newRow("primarykey") << "q_IBprimarykey" << QStringList{"PRIMARYKEY"} << QVariantList{"FK_TETEL_PARTNER"} << 2;
        QTest::newRow("index") << "q_IBindex" << QStringList{"INDEXNAME"} << QVariantList{"FK_TETEL_PARTNER"} << 2;
        // Firebird carries out ON DELETE CASCADE with triggers it creates itself; 0 means these
        // are left out of the list.
        QTest::newRow("triggers") << "q_IBtriggers" << QStringList{} << QVariantList{} << 0;
        QTest::newRow("fieldscale") << "q_IBfieldscale" << QStringList{"FIELDSOURCE"} << QVariantList{"D_OSSZEG"} << 1;
    }
    void firebirdQueriesRun()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, params);
        QFETCH(QVariantList, values);
        QFETCH(int, rows);
        // Looks the query up by object name, so renaming a query in the data module breaks the
        // test at the next line.
        auto *q = m_da->findChild<Query *>(query);
        QVERIFY(q);
        const int n = QParamOpen(*q, params, values, 0);
        if (rows < 0)
            QVERIFY(n > 0);
        else
            QCOMPARE(n, rows);
        // The query belongs to the shared data module, so it is closed before another row or test
        // uses it.
        q->close();
    }

    // The q_MS queries are written for SQL Server and cannot be run here, so this test only checks
    // that they exist, are attached to the connection and have a text.
    void everyQueryIsBound()
    {
        const QStringList names = {"q_IBtabledef", "q_IBField", "q_IBDomain", "q_ibtable", "q_IBCharacterset",
                                   "q_IBCollation", "q_IBDomains", "q_IBview", "q_IBnotnull", "q_IBkeys",
                                   "q_IBtablekeys", "q_IBindices", "q_IBforeigns", "q_IBprimarykey", "q_IBindex",
                                   "q_IBtriggers", "q_MStabledef", "q_MSidentity", "q_MSdefault", "q_MStype",
                                   "q_MSsysindex", "q_MStablefield", "q_MSobjectid", "q_sql"};
        QCOMPARE(m_da->objectName(), QStringLiteral("da"));
        for (const QString &n : names) {
            auto *q = m_da->findChild<Query *>(n);
            QVERIFY2(q, qPrintable(n));
            QCOMPARE(q->connection(), m_conn);
            // q_sql may be empty because it is the general-purpose query: its text is set just
            // before use, as computedColumns does.
            QVERIFY2(!q->sql().isEmpty() || n == "q_sql", qPrintable(n));
        }
        // Catalogue values are bound, never spliced into the text.
        QCOMPARE(m_da->q_MSsysindex->params().size(), 2);
        QCOMPARE(m_da->q_MSidentity->params().size(), 2);
        QCOMPARE(m_da->q_IBCollation->params().size(), 2);
    }

    void fieldInfo_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("found");
        // The declared length in characters for character types and 0 for the others. NEV is
        // VARCHAR(40) in UTF8 and expects 40, not the 160 bytes it can take up.
        QTest::addColumn<int>("whossz");
        QTest::addColumn<QString>("wtipus");
        QTest::addColumn<bool>("wnotnull");   // for a missing column: the caller's value is kept
        QTest::newRow("integer not null") << "PARTNER" << "CEG" << true << 0 << "INTEGER" << true;
        QTest::newRow("key column of a NOT NULL domain") << "PARTNER" << "KOD" << true << 10 << "VARCHAR" << true;
        QTest::newRow("plain column of a NOT NULL domain") << "PARTNER" << "ALKOD" << true << 10 << "VARCHAR" << true;
        // The column itself says NOT NULL, but its domain D_MEGJ does not, and the expected value
        // follows the domain. NEV and CIM have no named domain, so there the column's own NOT NULL
        // counts.
        QTest::newRow("NOT NULL column of a nullable domain") << "PARTNER" << "MEGJ" << true << 30 << "VARCHAR" << false;
        QTest::newRow("varchar with collation") << "PARTNER" << "NEV" << true << 40 << "VARCHAR" << true;
        QTest::newRow("char") << "PARTNER" << "ORSZAG" << true << 3 << "TEXT" << false;
        // The expected name is that of the storage type: 15 digits need a 64-bit integer, while
        // the 9 digits of DECIMAL(9,3) in the next row fit in 32 bits. The scale does not show in
        // the name.
        QTest::newRow("numeric(15,2)") << "PARTNER" << "EGYENLEG" << true << 0 << "INT64" << false;
        QTest::newRow("decimal(9,3)") << "PARTNER" << "ARFOLYAM" << true << 0 << "INTEGER" << false;
        QTest::newRow("bigint") << "PARTNER" << "SORSZAM" << true << 0 << "INT64" << false;
        QTest::newRow("smallint") << "PARTNER" << "DARAB" << true << 0 << "SMALLINT" << false;
        QTest::newRow("double") << "PARTNER" << "SULY" << true << 0 << "DOUBLE PRECISION" << false;
        QTest::newRow("date") << "PARTNER" << "SZULETETT" << true << 0 << "DATE" << false;
        QTest::newRow("timestamp") << "PARTNER" << "MODOSITVA" << true << 0 << "TIMESTAMP" << false;
        QTest::newRow("boolean") << "PARTNER" << "AKTIV" << true << 0 << "BOOLEAN" << false;
        QTest::newRow("text blob") << "PARTNER" << "JEGYZET" << true << 0 << "BLOB" << false;
        QTest::newRow("binary blob") << "PARTNER" << "KEP" << true << 0 << "BLOB" << false;
        QTest::newRow("default with comma and quotes") << "PARTNER" << "CIM" << true << 60 << "VARCHAR" << true;
        QTest::newRow("numeric NOT NULL domain") << "PARTNER" << "OSSZEG" << true << 0 << "INT64" << true;
        QTest::newRow("single-byte charset") << "PARTNER" << "LATIN" << true << 5 << "VARCHAR" << false;
        QTest::newRow("charset NONE char") << "NAPLO" << "JEL" << true << 2 << "TEXT" << true;
        QTest::newRow("view column (no NOT NULL of its own)") << "V_PARTNER" << "NEV" << true << 40 << "VARCHAR" << false;
        // Run twice, with true and with false, because a single run could not tell a kept value
        // from a fixed one.
        QTest::newRow("missing column") << "PARTNER" << "NINCS" << false << 0 << "nil" << true;
        QTest::newRow("missing column keeps false") << "PARTNER" << "NINCS" << false << 0 << "nil" << false;
        QTest::newRow("names are case-sensitive") << "partner" << "CEG" << false << 0 << "nil" << false;
    }
    void fieldInfo()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, found);
        QFETCH(int, whossz);
        QFETCH(QString, wtipus);
        QFETCH(bool, wnotnull);
        // Values no row expects, so an output that FieldInfo forgets to set shows up. For a
        // missing column it must still set 0 and "nil".
        int len = -1;
        QString type = "before";
        bool nn = found ? !wnotnull : wnotnull;   // a found column must overwrite it
        QCOMPARE(FieldInfo(table, field, len, type, nn), found);
        QCOMPARE(len, whossz);
        QCOMPARE(type, wtipus);
        QCOMPARE(nn, wnotnull);
        // FieldInfo has to close both queries before it returns, also when the column was not
        // found.
        QVERIFY(!m_da->q_IBField->active());
        QVERIFY(!m_da->q_IBDomain->active());
    }

    void kulcs_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("count");
        QTest::newRow("two columns in key order") << "PARTNER" << "CEG,KOD" << 2;
        QTest::newRow("one column") << "TETEL" << "ID" << 1;
        QTest::newRow("no key") << "NAPLO" << "" << 0;
        QTest::newRow("view") << "V_PARTNER" << "" << 0;
        QTest::newRow("missing table") << "NINCS" << "" << 0;
    }
    void kulcs()
    {
        QFETCH(QString, table);
        QFETCH(QString, keys);
        QFETCH(int, count);
        // Starts at -1 so that the count of 0 expected for a table without a key must really have
        // been written by Kulcs.
        int n = -1;
        QCOMPARE(Kulcs(table, n), keys);
        QCOMPARE(n, count);
        // From the second data row on, Kulcs is therefore called while this query is still open
        // from the row before, and must cope with that.
        QVERIFY(m_da->q_IBtablekeys->active());   // left open for the caller
    }

    void ibDomainNotNull_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("notNull");
        QTest::newRow("varchar NOT NULL") << "D_KOD" << true;
        QTest::newRow("numeric NOT NULL with default") << "D_OSSZEG" << true;
        QTest::newRow("nullable with quoted default") << "D_MEGJ" << false;
        // A missing domain gives the same false as a nullable one, so callers cannot use the
        // result to find out whether a domain exists.
        QTest::newRow("missing") << "D_NINCS" << false;
        QTest::newRow("lower case is another name") << "d_kod" << false;
    }
    void ibDomainNotNull()
    {
        QFETCH(QString, domain);
        QFETCH(bool, notNull);
        QCOMPARE(IBDomainNotNull(domain), notNull);
        QVERIFY(!m_da->q_IBDomain->active());
    }

    // Four catalogue names are translated: VARYING, LONG, SHORT and DOUBLE. The other names come
    // back unchanged, which is why fieldInfo expects "TEXT" for a CHAR column.
    void ibFieldType_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("ddl");
        QTest::newRow("VARYING") << "VARYING" << "VARCHAR";
        QTest::newRow("LONG") << "LONG" << "INTEGER";
        QTest::newRow("SHORT") << "SHORT" << "SMALLINT";
        QTest::newRow("DOUBLE") << "DOUBLE" << "DOUBLE PRECISION";
        QTest::newRow("TEXT") << "TEXT" << "TEXT";
        QTest::newRow("INT64") << "INT64" << "INT64";
        QTest::newRow("TIMESTAMP") << "TIMESTAMP" << "TIMESTAMP";
        QTest::newRow("FLOAT") << "FLOAT" << "FLOAT";
        QTest::newRow("BLOB") << "BLOB" << "BLOB";
        QTest::newRow("lower case passes") << "varying" << "varying";
    }
    void ibFieldType()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, ddl);
        QCOMPARE(IBFieldType(catalogue), ddl);
    }

    // The names of real result columns (the access layer's data types as Firebird gives them)
    // and of the kinds no Firebird column produces.
    void anyFieldTypeOfColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("name");
        QTest::newRow("integer") << "CEG" << "INTEGER";
        QTest::newRow("varchar") << "KOD" << "VARCHAR";
        QTest::newRow("char") << "ORSZAG" << "Unknown";
        // AnyFieldType sees only the data type of the result column, so the scale is lost:
        // NUMERIC(15,2) is named INTEGER here, where FieldInfo says INT64.
        QTest::newRow("numeric(15,2)") << "EGYENLEG" << "INTEGER";
        QTest::newRow("decimal(9,3)") << "ARFOLYAM" << "INTEGER";
        QTest::newRow("bigint") << "SORSZAM" << "INTEGER";
        QTest::newRow("smallint") << "DARAB" << "SMALLINT";
        QTest::newRow("double") << "SULY" << "FLOAT";
        QTest::newRow("date") << "SZULETETT" << "Unknown";
        QTest::newRow("timestamp") << "MODOSITVA" << "Unknown";
        QTest::newRow("boolean") << "AKTIV" << "BOOLEAN";
        QTest::newRow("text blob") << "JEGYZET" << "MEMO";
        QTest::newRow("binary blob") << "KEP" << "BLOB";
    }
    void anyFieldTypeOfColumns()
    {
        QFETCH(QString, column);
        QFETCH(QString, name);
        Query q(this, "q_types");
        q.setConnection(m_conn);
        // The tests put no rows into PARTNER; the types come from the description of the result,
        // which an empty result has too.
        q.setSql({"SELECT * FROM PARTNER"});
        q.open();
        const int i = q.fieldIndex(column);
        // Guards the at(i) below, which must not be called with a negative index.
        QVERIFY(i >= 0);
        QCOMPARE(AnyFieldType(q.fields().at(i).dataType), name);
    }

    void anyFieldTypeOfKinds_data()
    {
        // The kinds are passed in directly, without a database. A kind that has no name gives
        // "Unknown" instead of an error.
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("word") << FieldType::ftWord << "INTEGER";
        QTest::newRow("bytes") << FieldType::ftBytes << "INTEGER";
        QTest::newRow("varbytes") << FieldType::ftVarBytes << "INTEGER";
        QTest::newRow("autoinc") << FieldType::ftAutoInc << "INTEGER";
        QTest::newRow("longword") << FieldType::ftLongWord << "INTEGER";
        QTest::newRow("shortint") << FieldType::ftShortint << "INTEGER";
        QTest::newRow("byte") << FieldType::ftByte << "INTEGER";
        QTest::newRow("currency") << FieldType::ftCurrency << "FLOAT";
        QTest::newRow("extended") << FieldType::ftExtended << "FLOAT";
        QTest::newRow("single") << FieldType::ftSingle << "FLOAT";
        QTest::newRow("widestring") << FieldType::ftWideString << "Unknown";
        QTest::newRow("widememo") << FieldType::ftWideMemo << "Unknown";
        QTest::newRow("fmtbcd") << FieldType::ftFMTBcd << "Unknown";
        QTest::newRow("time") << FieldType::ftTime << "Unknown";
        QTest::newRow("datetime") << FieldType::ftDateTime << "Unknown";
        QTest::newRow("guid") << FieldType::ftGuid << "Unknown";
        QTest::newRow("unknown") << FieldType::ftUnknown << "Unknown";
    }
    void anyFieldTypeOfKinds()
    {
        QFETCH(FieldType, type);
        QFETCH(QString, name);
        QCOMPARE(AnyFieldType(type), name);
    }

    // Columns the database computes: Firebird COMPUTED BY, MariaDB generated columns (virtual and
    // stored), in column order; none for a table without them.
    void computedColumns()
    {
        // D is an ordinary column between the two computed ones, so the expected "C", "E" shows
        // both the filtering and the column order.
        m_da->q_sql->setSql({"CREATE TABLE KV_CALC (A INTEGER, B INTEGER, C COMPUTED BY (A + B), D VARCHAR(5),"
                             " E COMPUTED BY (D || 'x'))"});
        m_da->q_sql->execSql();
        QCOMPARE(ComputedColumns("KV_CALC"), QStringList({"C", "E"}));
        QCOMPARE(ComputedColumns("PARTNER"), QStringList());

        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        // From here to the end of the test q_sql and ComputedColumns work on MariaDB, so the
        // statements below do not touch the Firebird file.
        OnMysql my(*m_conn);
        // A failed QCOMPARE leaves the test before the final DROP, and the table would then still
        // be on the server in the next run.
        m_da->q_sql->setSql({"DROP TABLE IF EXISTS kv_forms_gen"});
        m_da->q_sql->execSql();
        m_da->q_sql->setSql({"CREATE TABLE kv_forms_gen (a INT, b INT AS (a * 2) VIRTUAL, c INT, d INT AS (a + 1) STORED)"});
        m_da->q_sql->execSql();
        QCOMPARE(ComputedColumns("kv_forms_gen"), QStringList({"b", "d"}));
        m_da->q_sql->setSql({"DROP TABLE kv_forms_gen"});
        m_da->q_sql->execSql();
    }

    // MySQL's keys and field information come from information_schema (the import needs both);
    // table cloning stays with Firebird and SQL Server; the connection stays usable.
    void mysqlBehaviour()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        OnMysql my(*m_conn);

        m_da->q_sql->setSql({"DROP TABLE IF EXISTS KV_CAT"});
        m_da->q_sql->execSql();
        // The key is (C, A) while the table lists A before C, so key order and column order give
        // different results: "C,A" from Kulcs, but A, C, B from MYTableColumns.
        m_da->q_sql->setSql({"CREATE TABLE KV_CAT (A INT NOT NULL, C INT NOT NULL, B VARCHAR(10), PRIMARY KEY (C, A))"});
        m_da->q_sql->execSql();

        int n = -1;
        QCOMPARE(Kulcs("KV_CAT", n), QString("C,A"));   // in key order
        QCOMPARE(n, 2);
        QCOMPARE(Kulcs("KV_NO_SUCH_TABLE", n), QString());
        QCOMPARE(n, 0);

        int len = 7;
        QString type = "before";
        bool nn = false;
        QVERIFY(FieldInfo("KV_CAT", "A", len, type, nn));
        QCOMPARE(type, QStringLiteral("INT"));
        QVERIFY(nn);
        QVERIFY(FieldInfo("KV_CAT", "B", len, type, nn));
        QCOMPARE(type, QStringLiteral("VARCHAR"));
        QCOMPARE(len, 10);
        QVERIFY(!nn);
        QVERIFY(!FieldInfo("KV_CAT", "X", len, type, nn));
        QCOMPARE(type, QStringLiteral("nil"));
        QCOMPARE(MYTableColumns("KV_CAT"), (QStringList{"A", "C", "B"}));

        // A marker text: if it is still in q_sql after the two clone calls, neither of them has
        // put a statement of its own there.
        m_da->q_sql->setSql({"SELECT 1 X"});
        QVERIFY(!TableClone("KV_CAT", "KV_CAT2", true, true));
        QCOMPARE(m_da->q_sql->sql(), QStringList{"SELECT 1 X"});
        // TableClone reports an unsupported server by returning false, MSTableClone by throwing
        // DatabaseError, so callers have to handle them differently.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, MSTableClone("KV_CAT", "KV_CAT2", false, true));
        QCOMPARE(m_da->q_sql->sql(), QStringList{"SELECT 1 X"});

        QVERIFY(TableExists("KV_CAT"));   // the failures left the connection usable
        m_da->q_sql->setSql({"DROP TABLE KV_CAT"});
        m_da->q_sql->execSql();
    }
};

// A main function with a QCoreApplication only, so the test needs no display. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
