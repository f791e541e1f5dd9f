// Structure check and update from a script: reading and classifying the script, the table,
// primary-key and index checks on a real embedded Firebird file, the round trip through the
// structure export into an empty database, MySQL against the MariaDB test server and bad scripts.
#include <QtTest>

#include "catalogue/structurecheck.h"
#include "catalogue/structureexport.h"
#include "catalogue/tda.h"
#include "catalogueschema.h"
#include "structureschema.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"
#include "workbench/scriptrunner.h"

using namespace kvarta;

namespace {

// The runner's view for applying generated statements: keeps the error log.
class CollectingView : public ScriptRunView {
public:
    QStringList errors;
    void appendExecuted(const QStringList &) override {}
    void clearExecuted() override {}
    void appendError(const QStringList &lines) override { errors << lines; }
    // Empty, so messages of earlier statements stay in the list when the runner clears its log. An
    // empty list after a run therefore means that nothing was reported at any point of it.
    void clearError() override {}
    QStringList reportFailure(const Error &e) override { return {e.message()}; }
};

// The fixture beyond the catalogue schema: indexes, a foreign key declared without a name, a
// trigger whose body holds ";".
QStringList extraSchema()
{
    // Has to run after catalogueSchema(), whose tables it refers to. The foreign key has no name,
    // so Firebird generates one (INTEG_n). With FK_TETEL_PARTNER it makes the two foreign keys
    // whose drops checkBody cuts off; a third one here would show up in the expected lists of all
    // its callers.
    return {"CREATE INDEX IDX_PARTNER_NEV ON PARTNER (NEV, CEG)",
            "CREATE INDEX IDX_NAPLO ON NAPLO (SOR)",
            "ALTER TABLE NAPLO ADD FOREIGN KEY (SOR) REFERENCES TETEL (ID) ON UPDATE CASCADE ON DELETE CASCADE",
            "CREATE TRIGGER TR_NAPLO FOR NAPLO BEFORE INSERT AS BEGIN\n  NEW.SZOVEG = UPPER(NEW.SZOVEG); /* a;b */\nEND"};
}

// An empty text gives a list of one empty line, not an empty list; that is what the "empty script"
// row hands on.
QStringList lines(const QString &text) { return text.split(u'\n'); }

// For comparisons where the content counts and the order doesn't, such as foreign keys and the
// scripts of two databases.
QStringList sortedLines(QStringList l)
{
    l.sort();
    return l;
}

// The script's sections that describe tables, columns and keys (header, views and triggers left out).
QStringList structurePart(const QStringList &script)
{
    // Reading stops at the first views or trigger heading, so whatever follows it is not compared,
    // even if it describes a table. The empty lines left at the end are taken off, so that a
    // script with such a heading and one without can still be equal.
    QStringList r;
    for (const QString &l : script) {
        if (l.startsWith(QLatin1String("/* Views")) || l.startsWith(QLatin1String("/* Trigger"))) break;
        if (!l.startsWith(QLatin1String("/* Structure Of Database"))) r << l;
    }
    while (!r.isEmpty() && r.last().isEmpty()) r.removeLast();
    return r;
}

} // namespace

// The cases on reading and classifying need no database. The others work on the current
// connection, which connectTo replaces, and a case that goes to another database returns to m_db
// at its end because the following ones expect the fixture there.
class TstStructureCheck : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the fixture database. The checks only generate statements for it and none of the
    // cases runs them there, so its structure stays the same for all of them.
    QString m_db;
    // The current connection. connectTo deletes and replaces it, so a pointer or reference to it
    // must not be kept across that call.
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    QString m_fkDrop;   // the drop lines every Firebird check starts with, sorted

    // Returns the statements that would bring the database in line with the script, without
    // running them. No connection is passed: the check reads the one last handed to
    // SetAllConnection, which is how mysqlCheck points it at MariaDB. Each call has a
    // StructureCheck of its own, so nothing carries over between scripts.
    QStringList check(const QString &script)
    {
        StructureCheck c;
        return c.run(lines(script));
    }
    // A check's statements without the foreign-key drops that every Firebird check begins with.
    QStringList checkBody(const QString &script)
    {
        // The order of the two drops is not fixed, so the named one is searched for in the whole
        // list and the first two lines are only tested for being drops. If that fails, the
        // complete result is returned behind a marker line: the caller's comparison then fails and
        // prints everything that was generated.
        const QStringList r = check(script);
        if (r.size() < 2 || !r.contains("ALTER TABLE TETEL DROP CONSTRAINT FK_TETEL_PARTNER;")
            || !r.at(0).contains(" DROP CONSTRAINT ") || !r.at(1).contains(" DROP CONSTRAINT "))
            return QStringList{"unexpected drops:"} + r;
        // For the "new column" row the check gives three lines, two drops and the ALTER, and this
        // leaves the one ALTER.
        return r.mid(2);
    }
    // Views are in this list as well, which is why roundTrip takes V_PARTNER out of it. It is
    // sorted so that the lists of two databases can be compared directly.
    QStringList tables(const Connection &c)
    {
        QStringList t = c.tableNames(false);
        t.sort();
        return t;
    }
    // Runs statements through the script runner on the current connection; its "Error" log.
    QStringList runOnConnection(const QStringList &statements)
    {
        // Statements are run as the program's script runner does it, so the tests also show that
        // the runner can split and execute what the check and the export generate.
        Query q1(nullptr, "q_sql1");
        q1.setConnection(m_conn);
        ScriptRunState state;
        CollectingView view;
        ScriptRunner runner(q1, state, view);
        ScriptRunOptions options;
        // Structure statements change no rows, so the runner must not count that as a failure.
        options.unaffectedAsError = false;
        runner.run(statements, options);
        q1.close();
        return view.errors;
    }
    void connectTo(const QString &db)
    {
        // The old connection is closed by its deletion before the next one opens; on the first
        // call the pointer is null and the delete does nothing. SetAllConnection comes last, when
        // the new connection is open, to replace the one just deleted wherever it was in use.
        delete m_conn;
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
        SetAllConnection(*m_conn);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, catalogueSchema() + extraSchema());
        // The data module is made before the first connectTo, which hands the connection round
        // through SetAllConnection.
        m_da = new Tda(this);
        connectTo(m_db);
    }

    void prepareLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("prepared");
        QTest::addColumn<bool>("terminator");
        // The ";" and the comment marks are inside the literal, so they stay and end nothing.
        // Outside it the text is upper-cased and the leading blanks go.
        QTest::newRow("literal keeps its case") << "  nev varchar(10) default 'abc; /* x */' not null,"
                                                << "NEV VARCHAR(10) DEFAULT 'abc; /* x */' NOT NULL," << false;
        // The tab becomes a blank. The comment goes together with the ";" in it, so the line
        // doesn't count as the end of a statement.
        QTest::newRow("tab and end comment") << "a\tinteger, /* the key; */" << "A INTEGER," << false;
        QTest::newRow("comment in the middle") << "create index/*x*/i on t(a);" << "CREATE INDEX I ON T(A);" << true;
        QTest::newRow("line comment") << "b smallint -- counter; old" << "B SMALLINT" << false;
        QTest::newRow("quoted name keeps its case") << "create table \"Napló; 2\" (a integer);"
                                                    << "CREATE TABLE \"Napló; 2\" (A INTEGER);" << true;
        // The doubled quote doesn't close the literal, so the first ";" still belongs to it, and
        // the second one is in the line comment.
        QTest::newRow("doubled quote in a literal") << "c char(3) default 'it''s;' -- x;" << "C CHAR(3) DEFAULT 'it''s;'" << false;
    }
    void prepareLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, prepared);
        QFETCH(bool, terminator);
        // The reader remembers from line to line whether a literal, quoted name or comment is
        // open, so each row needs a new one. These rows are complete in themselves, hence nothing
        // may be left open at the end.
        StructureLineReader reader;
        bool t = false;
        QCOMPARE(reader.prepare(line, t), prepared);
        QCOMPARE(t, terminator);
        QVERIFY(!reader.insideOpen());
    }

    // Literals and quoted names go on over lines; a ";" inside them ends nothing.
    void literalsOverLines()
    {
        const auto st = readStructureStatements(lines("create table \"Mixed;\"\n(a varchar(10) default 'x;\ny',\nb integer);"));
        QCOMPARE(st.size(), 1);
        QCOMPARE(st.at(0).lines, (QStringList{"CREATE TABLE \"Mixed;\"", "(A VARCHAR(10) DEFAULT 'x;", "y',", "B INTEGER);"}));
        QCOMPARE(st.at(0).lineNumbers, (QVector<int>{1, 2, 3, 4}));
    }

    // A comment over several lines is removed whole; empty lines neither join nor end statements.
    void statementsAcrossComments()
    {
        const auto st = readStructureStatements(lines("/* Structure */\n\ncreate table T /* a\n(;) */\n(A INTEGER\n\n);\nEND"));
        QCOMPARE(st.size(), 2);
        QCOMPARE(st.at(0).lines, (QStringList{"CREATE TABLE T", "(A INTEGER", ");"}));
        QCOMPARE(st.at(0).lineNumbers, (QVector<int>{3, 5, 7}));
        QVERIFY(st.at(0).terminated);
        // END stands alone without a ";". It is still returned as a statement, marked as not
        // terminated, so that the caller can decide what to make of it.
        QVERIFY(!st.at(1).terminated);
    }

    // The column list: commas and parentheses inside literals, quoted names and types stay in
    // their item; each item knows its line.
    void tableItems()
    {
        const auto st = readStructureStatements(
            lines("create table t (\"A,(B\" varchar(5) default 'x,(', c numeric(15,2),\n\n  d integer not null,\ne char(1) default 'not null')\n;"));
        QCOMPARE(st.size(), 1);
        const auto items = structureTableItems(st.first());
        QCOMPARE(items.size(), 4);
        // The name comes without its quotes, as the catalogue holds it, and the comma and
        // parenthesis in it don't split the item.
        QCOMPARE(items.at(0).name, QStringLiteral("A,(B"));
        QCOMPARE(items.at(0).definition, QStringLiteral("VARCHAR(5) DEFAULT 'x,('"));
        QCOMPARE(items.at(1).text, QStringLiteral("C NUMERIC(15,2)"));
        QCOMPARE(items.at(2).name, QStringLiteral("D"));
        QCOMPARE((QVector<int>{items.at(0).lineNumber, items.at(1).lineNumber, items.at(2).lineNumber, items.at(3).lineNumber}),
                 (QVector<int>{1, 1, 3, 4}));
        // E has "not null" only as the text of its default, which must not make the column NOT
        // NULL.
        QCOMPARE((QVector<bool>{items.at(0).notNull, items.at(2).notNull, items.at(3).notNull}), (QVector<bool>{false, true, false}));
        QCOMPARE(items.at(3).typeWord, QStringLiteral("CHAR"));
    }

    void classification_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("wtodo");
        QTest::addColumn<QString>("wtable");
        QTest::addColumn<QString>("name");   // constraint, index or domain
        QTest::addColumn<QString>("wkeydef");
        // AS occurs here in the domain's name, as the keyword and in the literal. The definition
        // has to begin after the keyword, which the extra comparison in classification() checks.
        QTest::newRow("domain") << "CREATE DOMAIN D_AS AS VARCHAR(10) DEFAULT 'AS' NOT NULL;" << "DOMAIN" << "" << "D_AS" << "";
        QTest::newRow("table") << "CREATE TABLE PERSON\n(\nA INTEGER\n);" << "CREATE" << "PERSON" << "" << "";
        QTest::newRow("table with ( on its line") << "CREATE TABLE PERSON(A INTEGER);" << "CREATE" << "PERSON" << "" << "";
        QTest::newRow("index, ON inside its name") << "CREATE INDEX IDX_PERSON ON PERSON(NAME);" << "INDEX" << "PERSON"
                                                   << "IDX_PERSON" << "NAME";
        // Blanks in the column list are removed, so that lists can be compared as plain text: ( A
        // , B ) gives A,B.
        QTest::newRow("index with blanks") << "CREATE INDEX IX ON PERSON ( A , B );" << "INDEX" << "PERSON" << "IX" << "A,B";
        QTest::newRow("primary key") << "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A, B);" << "PRIMARY" << "T" << "PK_T" << "A,B";
        QTest::newRow("primary key without a name") << "ALTER TABLE T ADD PRIMARY KEY (A);" << "PRIMARY" << "T" << "" << "A";
        // Only the kind is filled in. Foreign keys are not compared with the database but passed
        // on whole, so no table or name is taken from the statement.
        QTest::newRow("foreign key") << "ALTER TABLE T ADD CONSTRAINT F FOREIGN KEY (A) REFERENCES U (A);" << "FOREIGN" << "" << "" << "";
        // "NO" marks statements the check leaves alone, such as views and an ALTER TABLE that adds
        // a plain column.
        QTest::newRow("view") << "CREATE VIEW V (A)\nAS\nSELECT A FROM T;" << "NO" << "" << "" << "";
        QTest::newRow("alter without constraint") << "ALTER TABLE T ADD X INTEGER;" << "NO" << "" << "" << "";
        // Quoted names are taken as the catalogue holds them.
        QTest::newRow("quoted domain") << "CREATE DOMAIN \"Money dom\" AS NUMERIC(15,2) CHECK (VALUE > 0);" << "DOMAIN" << ""
                                       << "Money dom" << "";
        QTest::newRow("quoted table") << "CREATE TABLE \"Mixed Case\"\n(\nA INTEGER\n);" << "CREATE" << "Mixed Case" << "" << "";
        QTest::newRow("quoted key") << "ALTER TABLE \"Vevő\" ADD CONSTRAINT \"PK Vevő\" PRIMARY KEY (\"Id\", \"a,b\");"
                                    << "PRIMARY" << "Vevő" << "PK Vevő" << "Id,a,b";
        QTest::newRow("unique descending index") << "CREATE UNIQUE DESCENDING INDEX \"Ix Napló\" ON \"Napló\"(ID);" << "INDEX"
                                                 << "Napló" << "Ix Napló" << "ID";
        // An index on an expression has no column list, so wkeydef stays empty and the text is
        // kept in indexExpression.
        QTest::newRow("expression index") << "CREATE INDEX IX ON T COMPUTED BY (UPPER(A));" << "INDEX" << "T" << "IX" << "";
        QTest::newRow("unique constraint") << "ALTER TABLE T ADD CONSTRAINT UQ UNIQUE (A,B);" << "UNIQUE" << "T" << "UQ" << "A,B";
        QTest::newRow("check constraint") << "ALTER TABLE T ADD CHECK (A > 0);" << "CHECK" << "T" << "" << "";
    }
    void classification()
    {
        QFETCH(QString, statement);
        QFETCH(QString, wtodo);
        QFETCH(QString, wtable);
        QFETCH(QString, name);
        QFETCH(QString, wkeydef);
        const auto st = readStructureStatements(lines(statement));
        QCOMPARE(st.size(), 1);
        const StructureStatementInfo info = classifyStructureStatement(st.first());
        QCOMPARE(info.wtodo, wtodo);
        QCOMPARE(info.wtable, wtable);
        QCOMPARE(info.wkeydef, wkeydef);
        // The expected name is held by a different field for each kind. A table falls to the last
        // one, which is empty for it, matching the empty column in its rows.
        const QString got = wtodo == "DOMAIN" ? info.domainName : wtodo == "INDEX" ? info.windex : info.wconstraint;
        QCOMPARE(got, name);
        // This and the following extra comparisons are chosen by the row's tag, so renaming a row
        // in classification_data without changing it here would silently skip them.
        if (QTest::currentDataTag() == QLatin1String("domain"))
            QCOMPARE(info.domainDef, QStringLiteral("VARCHAR(10) DEFAULT 'AS' NOT NULL;"));
        if (QTest::currentDataTag() == QLatin1String("unique descending index"))
            QVERIFY(info.indexUnique && info.indexDescending);
        if (QTest::currentDataTag() == QLatin1String("expression index"))
            QCOMPARE(info.indexExpression, QStringLiteral("(UPPER(A))"));
        if (QTest::currentDataTag() == QLatin1String("check constraint"))
            QCOMPARE(info.checkText, QStringLiteral("CHECK (A > 0)"));
    }

    // Triggers between SET TERM lines are statements of their own, whatever their bodies hold.
    void setTermStatements()
    {
        // Four statements: the two SET TERM lines count as well. The first still ends with ";" and
        // the second already with "^". In between, the ";" after NEW.A = 1 ends nothing, and END^
        // keeps its terminator in the text.
        const auto st = readStructureStatements(lines(
            "SET TERM ^ ;\nCREATE TRIGGER T FOR X ACTIVE BEFORE INSERT POSITION 0\nAS BEGIN\n  NEW.A = 1;\nEND^\n"
            "SET TERM ; ^\nCREATE INDEX IX ON X(A);"));
        QCOMPARE(st.size(), 4);
        QCOMPARE(st.at(1).lines.last(), QStringLiteral("END^"));
        QCOMPARE(classifyStructureStatement(st.at(3)).wtodo, QStringLiteral("INDEX"));
    }

    void columnTypes_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("type");
        // What doesn't belong to the type is cut off, here the default and NOT NULL, further down
        // the character set and the segment size. Two spellings of the same type then give the
        // same text.
        QTest::newRow("varchar, default with comma") << "VARCHAR(60) DEFAULT 'A, B' NOT NULL" << "VARCHAR(60)";
        QTest::newRow("char varying") << "CHARACTER VARYING (5)" << "VARCHAR(5)";
        QTest::newRow("char") << "CHAR(3) CHARACTER SET NONE" << "CHAR(3)";
        QTest::newRow("numeric") << "NUMERIC(15, 2) DEFAULT 0" << "NUMERIC(15,2)";
        QTest::newRow("decimal") << "DECIMAL(9,3)" << "DECIMAL(9,3)";
        QTest::newRow("int64 of the old script") << "INT64" << "BIGINT";
        QTest::newRow("double") << "DOUBLE PRECISION" << "DOUBLE PRECISION";
        QTest::newRow("text blob") << "BLOB SUB_TYPE TEXT" << "BLOB SUB_TYPE 1";
        QTest::newRow("blob with segment size") << "BLOB SUB_TYPE 0 SEGMENT SIZE 80" << "BLOB SUB_TYPE 0";
        // A domain's name is no built-in type, so the result is empty. firebirdChecks covers how a
        // column behind a domain is compared.
        QTest::newRow("domain") << "D_KOD NOT NULL" << "";
    }
    void columnTypes()
    {
        QFETCH(QString, definition);
        QFETCH(QString, type);
        QCOMPARE(canonicalColumnType(definition), type);
    }

    // The checks against the fixture database, one script each. Every Firebird check starts with
    // the drops of the database's foreign keys (two here).
    void firebirdChecks_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("new table, literal kept as written")
            << "create table UJ\n(\n  A integer not null,\n  B varchar(10) default 'abc, d'\n);"
            << QStringList{"CREATE TABLE UJ", "(", "A INTEGER NOT NULL,", "B VARCHAR(10) DEFAULT 'abc, d'", ");"};
        // NAPLO has more columns than the script lists, SZOVEG and JEL among them. Columns missing
        // from the script are left alone, and the unchanged SOR gives no statement.
        QTest::newRow("new column") << "CREATE TABLE NAPLO\n(\nSOR INTEGER,\nC INTEGER DEFAULT 'x'\n);"
                                    << QStringList{"ALTER TABLE NAPLO ADD C INTEGER DEFAULT 'x';"};
        // The two blanks after TYPE are part of the generated text, and the comparison is exact.
        QTest::newRow("longer varchar") << "CREATE TABLE NAPLO\n(\nSZOVEG VARCHAR(60)\n);"
                                        << QStringList{"ALTER TABLE NAPLO ALTER COLUMN SZOVEG TYPE  VARCHAR(60);"};
        QTest::newRow("nullable becomes NOT NULL") << "CREATE TABLE NAPLO\n(\nSOR INTEGER NOT NULL\n);"
                                                   << QStringList{"ALTER TABLE NAPLO ALTER COLUMN SOR SET NOT NULL;"};
        // A column that doesn't say NOT NULL in the script is taken as nullable, so the NOT NULL
        // in the database is dropped.
        QTest::newRow("NOT NULL becomes nullable") << "CREATE TABLE NAPLO\n(\nJEL CHAR(2)\n);"
                                                   << QStringList{"ALTER TABLE NAPLO ALTER COLUMN JEL DROP NOT NULL;"};
        QTest::newRow("new primary key") << "ALTER TABLE NAPLO ADD CONSTRAINT PK_NAPLO PRIMARY KEY (SOR);"
                                         << QStringList{"ALTER TABLE NAPLO ADD CONSTRAINT PK_NAPLO PRIMARY KEY (SOR);"};
        QTest::newRow("new index") << "CREATE INDEX IDX_NAPLO_SZ ON NAPLO(SZOVEG);"
                                   << QStringList{"CREATE INDEX IDX_NAPLO_SZ ON NAPLO(SZOVEG);"};
        // An index can't be altered to other columns, so it is dropped and created again. The drop
        // has to come first because the name is the same.
        QTest::newRow("index on other columns") << "CREATE INDEX IDX_PARTNER_NEV ON PARTNER(NEV);"
                                                << QStringList{"DROP INDEX IDX_PARTNER_NEV;", "CREATE INDEX IDX_PARTNER_NEV ON PARTNER(NEV);"};
        QTest::newRow("same index, blanks in the list") << "CREATE INDEX IDX_PARTNER_NEV ON PARTNER ( NEV, CEG );" << QStringList{};
        // Table and column are unchanged here; the difference in uniqueness or direction alone is
        // enough to rebuild the index.
        QTest::newRow("index becomes unique and descending")
            << "CREATE UNIQUE DESCENDING INDEX IDX_NAPLO ON NAPLO (SOR);"
            << QStringList{"DROP INDEX IDX_NAPLO;", "CREATE UNIQUE DESCENDING INDEX IDX_NAPLO ON NAPLO(SOR);"};
        QTest::newRow("new expression index") << "create index IX_UP on NAPLO computed by ( upper(SZOVEG) );"
                                              << QStringList{"CREATE INDEX IX_UP ON NAPLO COMPUTED BY (UPPER(SZOVEG));"};
        QTest::newRow("new unique and check constraints")
            << "ALTER TABLE NAPLO ADD CONSTRAINT UQ_NAPLO UNIQUE (SOR);\nALTER TABLE NAPLO ADD CHECK (SOR >= 0);"
            << QStringList{"ALTER TABLE NAPLO ADD CONSTRAINT UQ_NAPLO UNIQUE (SOR);", "ALTER TABLE NAPLO ADD CHECK (SOR >= 0);"};
        QTest::newRow("new quoted table") << "CREATE TABLE \"Új tábla\"\n(\n\"Név\" VARCHAR(5)\n);"
                                          << QStringList{"CREATE TABLE \"Új tábla\"", "(", "\"Név\" VARCHAR(5)", ");"};
        QTest::newRow("computed column of an existing table") << "CREATE TABLE NAPLO\n(\nSOR INTEGER,\nDUPLA COMPUTED BY (SOR * 2)\n);"
                                                              << QStringList{"ALTER TABLE NAPLO ADD DUPLA COMPUTED BY (SOR * 2);"};
        // Every foreign key of the database is dropped at the start, so each one in the script has
        // to be added, whether it existed before or not.
        QTest::newRow("foreign key passed on") << "ALTER TABLE TETEL ADD CONSTRAINT FK_X FOREIGN KEY (CEG,KOD) REFERENCES PARTNER (CEG,KOD);"
                                               << QStringList{"ALTER TABLE TETEL ADD CONSTRAINT FK_X FOREIGN KEY (CEG,KOD) REFERENCES PARTNER (CEG,KOD);"};
        // Upper-casing leaves literals alone.
        QTest::newRow("mend 1: quoted default of a new column")
            << "CREATE TABLE NAPLO\n(\nMEGJ varchar(5) default 'abc'\n);"
            << QStringList{"ALTER TABLE NAPLO ADD MEGJ VARCHAR(5) DEFAULT 'abc';"};
        // A domain followed by more words and a default with a comma are read right.
        QTest::newRow("mend 2: domain NOT NULL, default with comma")
            << "CREATE DOMAIN D_MEGJ AS VARCHAR(30) DEFAULT 'a, ''b''';\n"
               "CREATE TABLE PARTNER\n(\nKOD D_KOD NOT NULL,\nALKOD D_KOD,\nMEGJ D_MEGJ NOT NULL,\nCIM VARCHAR(60) DEFAULT 'Fő út 1, ''B'' épület' NOT NULL\n);"
            << QStringList{};
        // The domain is resolved to VARCHAR(50) for the comparison, but the ALTER names the domain
        // itself. No CREATE DOMAIN is generated, so the domain must exist before the update runs,
        // which is why roundTrip creates its domains first.
        QTest::newRow("mend 2: a real change behind a domain")
            << "CREATE DOMAIN D_HOSSZU AS VARCHAR(50);\nCREATE TABLE NAPLO\n(\nSZOVEG D_HOSSZU\n);"
            << QStringList{"ALTER TABLE NAPLO ALTER COLUMN SZOVEG TYPE  D_HOSSZU;"};
        // The export's CHAR(n), NUMERIC(p,s), DECIMAL(p,s), BIGINT and blob sub-types.
        QTest::newRow("mend 4: full types unchanged")
            << "CREATE TABLE PARTNER\n(\nORSZAG CHAR(3) DEFAULT 'HU',\nEGYENLEG NUMERIC(15,2) DEFAULT 0,\nARFOLYAM DECIMAL(9,3),\n"
               "SORSZAM BIGINT,\nSULY DOUBLE PRECISION,\nJEGYZET BLOB SUB_TYPE 1 SEGMENT SIZE 80,\nKEP BLOB SUB_TYPE 0 SEGMENT SIZE 80,\n"
               "OSSZEG D_OSSZEG\n);"
            << QStringList{};
        QTest::newRow("mend 4: changed precision and char length")
            << "CREATE TABLE PARTNER\n(\nORSZAG CHAR(4),\nEGYENLEG NUMERIC(18,4)\n);"
            << QStringList{"ALTER TABLE PARTNER ALTER COLUMN ORSZAG TYPE  CHAR(4);",
                           "ALTER TABLE PARTNER ALTER COLUMN EGYENLEG TYPE  NUMERIC(18,4);"};
        // PARTNER's key was declared without a name (INTEG_nn): compared by table and columns.
        QTest::newRow("mend 5: unnamed key, same columns") << "ALTER TABLE PARTNER ADD PRIMARY KEY (CEG,KOD);" << QStringList{};
        // A name of the form INTEG_n is one that Firebird generated, and it differs between
        // databases. It is treated as no name, so equal columns mean an equal key.
        QTest::newRow("mend 5: generated name, same columns") << "ALTER TABLE PARTNER ADD CONSTRAINT INTEG_999 PRIMARY KEY (CEG,KOD);" << QStringList{};
        // Adding the key under the number from another database could clash with a constraint that
        // already has it here, so the engine is left to choose a new one.
        QTest::newRow("mend 5: generated foreign key name dropped")
            << "ALTER TABLE NAPLO ADD CONSTRAINT INTEG_77 FOREIGN KEY (SOR) REFERENCES TETEL (ID);"
            << QStringList{"ALTER TABLE NAPLO ADD FOREIGN KEY (SOR) REFERENCES TETEL (ID);"};
        // A key inside CREATE TABLE is compared like one from ALTER TABLE. KOD is in the key but
        // not among the listed columns, and that is accepted.
        QTest::newRow("mend 5: table-level key of CREATE TABLE")
            << "CREATE TABLE PARTNER\n(\nCEG INTEGER NOT NULL,\nPRIMARY KEY (CEG, KOD)\n);" << QStringList{};
    }
    void firebirdChecks()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        QCOMPARE(checkBody(script), expected);
    }

    // Keys whose columns changed are dropped under their real name and added again.
    void primaryKeyChanges()
    {
        // The order of the columns counts: the key is (CEG,KOD) in the database, so (KOD,CEG) is a
        // different one.
        QStringList r = checkBody("ALTER TABLE PARTNER ADD PRIMARY KEY (KOD,CEG);");
        QVERIFY2(r.size() == 2, qPrintable(r.join('\n')));
        // The engine chose the number, so only the form of the name can be checked.
        QVERIFY2(QRegularExpression("^ALTER TABLE PARTNER DROP CONSTRAINT INTEG_\\d+;$").match(r.at(0)).hasMatch(), qPrintable(r.at(0)));
        QCOMPARE(r.at(1), QStringLiteral("ALTER TABLE PARTNER ADD PRIMARY KEY (KOD,CEG);"));
        // A named key where the table has its key under a generated name: replaced by the named one.
        r = checkBody("ALTER TABLE TETEL ADD CONSTRAINT PK_TETEL PRIMARY KEY (ID);");
        // A name given in the script must be found in the database too. The reverse case, a
        // generated or missing name in the script, gives no statement, as the "mend 5" rows show.
        QCOMPARE(r.size(), 2);
        QVERIFY2(r.at(0).startsWith("ALTER TABLE TETEL DROP CONSTRAINT INTEG_"), qPrintable(r.at(0)));
        QCOMPARE(r.at(1), QStringLiteral("ALTER TABLE TETEL ADD CONSTRAINT PK_TETEL PRIMARY KEY (ID);"));
        // The drops at the start name every foreign key of the database (the script's one index
        // is unchanged); a script with nothing recognised in it is refused instead.
        QVERIFY_THROWS_EXCEPTION(StructureScriptError, check(""));
        const QStringList all = check("CREATE INDEX IDX_PARTNER_NEV ON PARTNER (NEV, CEG);");
        QCOMPARE(all.size(), 2);
        QVERIFY(all.contains("ALTER TABLE TETEL DROP CONSTRAINT FK_TETEL_PARTNER;"));
    }

    // Export, check against the same database, build an empty one from the script, compare.
    void roundTrip()
    {
        const QStringList script = structureScript(m_db, tables(*m_conn));
        QVERIFY(script.contains("/* Trigger definitions */"));
        QVERIFY(script.contains("/* Views */"));
        const QString file = m_dir.filePath("structure.sql");
        writeTextFile(file, script);

        // Against itself: only the foreign keys, dropped and added again.
        QStringList same;
        QVERIFY(StructureFromSQL(file, m_db, same));
        QStringList fkLines;
        // Upper-cased because the check does the same to text outside literals and quoted names,
        // and the fixture's foreign keys contain neither. selfCheckOfEveryFeature has quoted names
        // and compares the lines as they are.
        for (const QString &l : script)
            if (l.contains(" FOREIGN KEY ")) fkLines << l.toUpper();
        QCOMPARE(fkLines.size(), 2);
        // Two drops and two adds. Anything more would mean that the export and the check disagree
        // about an unchanged table, key or index.
        QVERIFY2(same.size() == 4, qPrintable(same.join('\n')));
        QCOMPARE(sortedLines(same.mid(2)), sortedLines(fkLines));
        for (const QString &l : same.mid(0, 2)) QVERIFY2(l.contains(" DROP CONSTRAINT "), qPrintable(l));

        // An empty database with the script's domains, brought up by "Update structure".
        const QString fresh = testsupport::newFirebirdFile(m_dir, "fresh.fdb");
        QStringList domains;
        // The update generates no domains, so they are created beforehand. The last character, the
        // ";", is taken off because runFirebird gets its statements without one.
        for (QString l : script)
            if (l.startsWith("CREATE DOMAIN ")) domains << l.chopped(1);
        QCOMPARE(domains.size(), 3);
        testsupport::runFirebird(fresh, domains);
        // Has to come before StructureFromSQL: the comparison must find the empty database, or the
        // update would contain just the foreign keys.
        connectTo(fresh);
        QStringList update;
        QVERIFY(StructureFromSQL(file, fresh, update));
        Query q1(nullptr, "q_sql1");
        q1.setConnection(m_conn);
        // The same steps as in runOnConnection, written out because the counters in the state are
        // needed afterwards.
        ScriptRunState state;
        CollectingView view;
        ScriptRunner runner(q1, state, view);
        ScriptRunOptions options;
        options.unaffectedAsError = false;
        runner.run(update, options);
        QVERIFY2(view.errors.isEmpty(), qPrintable(view.errors.join('\n')));
        QCOMPARE(state.wcommanderror, 0);
        // No errors alone would also hold if the update had been empty, so a number of successful
        // statements is required as well.
        QVERIFY(state.wcommandsuccess > 5);
        // Closed here because q1 lives to the end of the function, while connectTo deletes its
        // connection a few lines further down.
        q1.close();

        // The same tables, columns, keys and indexes: the new database's script says the same.
        const QStringList freshTables = tables(*m_conn);
        const QStringList freshScript = structurePart(structureScript(fresh, freshTables));
        connectTo(m_db);
        QStringList originalTables = tables(*m_conn);
        originalTables.removeAll("V_PARTNER");   // views are not made by the update
        QCOMPARE(freshTables, originalTables);
        const QStringList originalScript = structurePart(structureScript(m_db, originalTables));
        // Keys and indexes may be listed in another order in the new database, so the lines are
        // compared sorted. structurePart has removed the views and triggers, which the update
        // doesn't make.
        QCOMPARE(sortedLines(freshScript), sortedLines(originalScript));

        // And the script checked against the new database again: only the foreign keys.
        connectTo(fresh);
        QStringList again;
        QVERIFY(StructureFromSQL(file, fresh, again));
        // Two drops and two adds again: a second check after a complete update has nothing else to
        // change.
        QCOMPARE(again.size(), 4);
        QCOMPARE(sortedLines(again.mid(2)), sortedLines(fkLines));
        connectTo(m_db);
    }

    // A database with every feature of the format, checked against its own script: nothing but
    // the foreign keys dropped and added again, and applying that leaves its metadata (as
    // isql-fb extracts it) as it was.
    void selfCheckOfEveryFeature()
    {
        const QString db = testsupport::newFirebirdFile(m_dir, "faithful.fdb");
        testsupport::runFirebird(db, faithfulSchema());
        connectTo(db);
        const QStringList script = structureScript(db, tables(*m_conn));
        const QString file = m_dir.filePath("faithful.sql");
        writeTextFile(file, script);
        connectTo(m_db);   // isql-fb opens the file on its own
        const QString before = isqlExtract(db);
        // Shows that the extract really has content and that accented names come through. Two
        // empty extracts would otherwise be equal at the end and the case would pass without
        // comparing anything.
        QVERIFY2(before.contains("\"Vevő\""), qPrintable(before));
        connectTo(db);

        QStringList statements;
        QVERIFY(StructureFromSQL(file, db, statements));
        QStringList fkLines;
        for (const QString &l : script)
            if (l.contains(" FOREIGN KEY (")) fkLines << l;
        // Fixes the number for the comparisons below: three drops, then three adds, six statements
        // in all.
        QCOMPARE(fkLines.size(), 3);
        QVERIFY2(statements.size() == 6, qPrintable(statements.join('\n')));
        for (const QString &l : statements.mid(0, 3)) QVERIFY2(l.contains(" DROP CONSTRAINT "), qPrintable(l));
        QCOMPARE(sortedLines(statements.mid(3)), sortedLines(fkLines));
        // A foreign key without a name stays without one, the quoted names keep their case, and
        // both referential actions survive the export and the check.
        QVERIFY(statements.contains("ALTER TABLE \"Napló\" ADD FOREIGN KEY (VEVO_KOD) REFERENCES \"Vevő\" (KOD)"
                                    " ON UPDATE SET NULL ON DELETE SET DEFAULT;"));

        const QStringList errors = runOnConnection(statements);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        // Leaves the file before isql-fb extracts it again.
        connectTo(m_db);
        QCOMPARE(isqlExtract(db), before);
    }

    // The script builds the same database: run by the script runner (as "kvarta run" does) and
    // by isql-fb into empty databases, each gives the metadata of the original.
    void scriptRebuildsEveryFeature()
    {
        const QString db = testsupport::newFirebirdFile(m_dir, "original.fdb");
        testsupport::runFirebird(db, faithfulSchema());
        connectTo(db);
        const QStringList script = structureScript(db, tables(*m_conn));
        const QString file = m_dir.filePath("original.sql");
        writeTextFile(file, script);
        connectTo(m_db);   // isql-fb opens the file on its own
        const QString original = isqlExtract(db);

        const QString byRunner = testsupport::newFirebirdFile(m_dir, "byrunner.fdb");
        connectTo(byRunner);
        // Runs the export itself, not an update made from it, so the database may be quite empty:
        // the script brings its own domains, views and triggers.
        const QStringList errors = runOnConnection(script);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        connectTo(m_db);
        QCOMPARE(isqlExtract(byRunner), original);

        const QString byIsql = testsupport::newFirebirdFile(m_dir, "byisql.fdb");
        // isql-fb is expected to report nothing at all; any text it gives fails the comparison and
        // is printed.
        QCOMPARE(isqlRun(byIsql, file), QString());
        QCOMPARE(isqlExtract(byIsql), original);
    }

    // Scripts that cannot be read: a clear error, and the caller's list stays as it was.
    void badScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("unterminated comment") << "CREATE TABLE NAPLO\n/* open\n(\nSOR INTEGER\n);" << "2. sor";
        QTest::newRow("missing ; between tables") << "CREATE TABLE A\n(\nX INTEGER\n)\nCREATE TABLE B\n(\nY INTEGER\n);" << "5. sor";
        QTest::newRow("missing ; at the end") << "CREATE TABLE A\n(\nX INTEGER\n)" << "1. sor";
        QTest::newRow("garbage before a statement") << "HELLO WORLD\nCREATE INDEX I ON T(A);" << "1. sor";
        QTest::newRow("garbage line in a table") << "CREATE TABLE NAPLO\n(\nSOR INTEGER,\nTHIS IS GARBAGE\n);" << "4. sor";
        QTest::newRow("column without type") << "CREATE TABLE NAPLO\n(\nSOR\n);" << "3. sor";
        QTest::newRow("length not a number") << "CREATE TABLE NAPLO\n(\nSZOVEG VARCHAR(6O)\n);" << "6O";
        QTest::newRow("domain length not a number") << "CREATE DOMAIN D AS CHAR(X);" << "1. sor";
        // The name has 32 characters, two more than the limit of 30 that the message mentions.
        QTest::newRow("table name too long") << "CREATE TABLE ABCDEFGHIJKLMNOPQRSTUVWXYZ_12345\n(\nA INTEGER\n);" << "30";
        QTest::newRow("index without ON") << "CREATE INDEX I T(A);" << "ON";
        QTest::newRow("key list of garbage") << "ALTER TABLE T ADD PRIMARY KEY (A B);" << "A B";
        QTest::newRow("primary key without columns") << "ALTER TABLE T ADD PRIMARY KEY;" << "1. sor";
        QTest::newRow("unterminated literal") << "CREATE TABLE NAPLO\n(\nA CHAR(1) DEFAULT 'x\n);" << "3. sor";
        QTest::newRow("column on a later line") << "CREATE TABLE NAPLO (A INTEGER,\nB INTEGER,\n\nC\n);" << "4. sor";
        // Nothing recognised: no foreign key may be dropped for such a file.
        QTest::newRow("empty script") << "" << "egyetlen utasítása sem ismerhető fel";
        QTest::newRow("only a view") << "CREATE VIEW V AS SELECT 1 FROM RDB$DATABASE;" << "egyetlen utasítása sem ismerhető fel";
        QTest::newRow("random text") << "\x01\x7f(;;)\n'\"x\"'\nZZ" << "egyetlen utasítása sem ismerhető fel";
    }
    void badScripts()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        const QString file = m_dir.filePath("bad.sql");
        writeTextFile(file, lines(script));
        // Filled beforehand to show that a failing script leaves the caller's list as it was; an
        // empty list couldn't tell that from one that had been cleared.
        QStringList wnewsql{"previous"};
        try {
            StructureFromSQL(file, m_db, wnewsql);
            QFAIL("no error raised");
        } catch (const StructureScriptError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // The reported class name has a leading E, which the C++ type doesn't have.
            QCOMPARE(e.className(), QStringLiteral("EStructureScriptError"));
        }
        QCOMPARE(wnewsql, QStringList{"previous"});
    }

    void missingFile()
    {
        // A missing file raises no exception, unlike a bad script: the user is told through the
        // prompter, the result is false and the list isn't touched. The scripted prompter records
        // the message in place of a dialog.
        ScriptedPrompter p;
        Prompter *old = setPrompter(&p);
        QStringList wnewsql{"previous"};
        const QString file = m_dir.filePath("nincs.sql");
        QVERIFY(!StructureFromSQL(file, m_db, wnewsql));
        // The earlier prompter is put back before p goes out of scope.
        setPrompter(old);
        QCOMPARE(p.messages, QStringList{"Definíciós file: " + file + " nem található"});
        QCOMPARE(wnewsql, QStringList{"previous"});
        QCOMPARE(structureUpdateQuestion(), QStringLiteral("Indulhat a struktúra módosítás?"));
    }

    // MariaDB: columns, key and indexes read from information_schema; names stored in lower case.
    void mysqlCheck()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        const QString host = qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST");
        const int port = qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", "3306").toInt();
        const QString user = qEnvironmentVariable("KVARTA_TEST_MYSQL_USER");
        const QString pw = qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD");
        const QString dbname = qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE");
        // The starting tables are made over a plain driver connection, apart from the code under
        // test. The drops clear away what an earlier run may have left, since these names are
        // fixed.
        testsupport::runPlain("QMYSQL", dbname,
                              {"DROP TABLE IF EXISTS chk_tetel", "DROP TABLE IF EXISTS chk_uj",
                               "CREATE TABLE chk_tetel (id INT NOT NULL, nev VARCHAR(40) NOT NULL, megj VARCHAR(20),"
                               " osszeg DECIMAL(15,2), db SMALLINT, PRIMARY KEY (id))",
                               "CREATE INDEX idx_chk_nev ON chk_tetel (nev)"},
                              host, port, user, pw);
        Connection my(this, "mysql_check");
        my.setParams(testsupport::mysqlParams());
        my.open();
        // my is local to this case, so the connection in general use must be changed back before
        // the function ends; the connectTo(m_db) at the end does that.
        SetAllConnection(my);
        // Nothing to do although the spelling differs: INTEGER stands for INT, NUMERIC(15,2) for
        // DECIMAL(15,2), and names are compared without regard to case. PK_CHK is ignored because
        // a primary key has no name of its own in MariaDB.
        const QString same = "CREATE TABLE CHK_TETEL\n(\nID INTEGER NOT NULL,\nNEV VARCHAR(40) NOT NULL,\nMEGJ VARCHAR(20),\n"
                             "OSSZEG NUMERIC(15,2),\nDB SMALLINT\n);\nALTER TABLE CHK_TETEL ADD CONSTRAINT PK_CHK PRIMARY KEY (ID);\n"
                             "CREATE INDEX IDX_CHK_NEV ON CHK_TETEL(NEV);\n";
        // check and not checkBody, since no foreign-key drops are expected here and the whole
        // result must be empty.
        QCOMPARE(check(same), QStringList{});
        const QString changed = "CREATE TABLE CHK_TETEL\n(\nID INTEGER NOT NULL,\nNEV VARCHAR(60) NOT NULL,\nMEGJ VARCHAR(20) NOT NULL,\n"
                                "UJ INTEGER\n);\nALTER TABLE CHK_TETEL ADD PRIMARY KEY (ID, NEV);\n"
                                "CREATE INDEX IDX_CHK_NEV ON CHK_TETEL(NEV, MEGJ);\nCREATE TABLE CHK_UJ\n(\nA INTEGER\n);\n";
        // Existing tables and columns are written as the server stores them, new ones as the
        // script has them, so chk_tetel stands beside UJ and CHK_UJ. MODIFY COLUMN restates the
        // type together with NOT NULL, because MariaDB replaces the whole definition. osszeg and
        // db are missing from the script and are kept.
        const QStringList expected{"ALTER TABLE chk_tetel MODIFY COLUMN nev VARCHAR(60) NOT NULL;",
                                   "ALTER TABLE chk_tetel MODIFY COLUMN megj VARCHAR(20) NOT NULL;",
                                   "ALTER TABLE chk_tetel ADD UJ INTEGER;",
                                   "ALTER TABLE chk_tetel DROP PRIMARY KEY;",
                                   "ALTER TABLE chk_tetel ADD PRIMARY KEY (ID,NEV);",
                                   "DROP INDEX IDX_CHK_NEV ON chk_tetel;",
                                   "CREATE INDEX IDX_CHK_NEV ON chk_tetel(NEV,MEGJ);",
                                   "CREATE TABLE CHK_UJ", "(", "A INTEGER", ");"};
        const QStringList got = check(changed);
        QCOMPARE(got, expected);
        // The statements run on the server, and then the script finds nothing more to do.
        Query q1(nullptr, "q_sql1");
        q1.setConnection(&my);
        ScriptRunState state;
        CollectingView view;
        ScriptRunner runner(q1, state, view);
        ScriptRunOptions options;
        options.unaffectedAsError = false;
        runner.run(got, options);
        QVERIFY2(view.errors.isEmpty(), qPrintable(view.errors.join('\n')));
        q1.close();
        // The check reads the structure anew, so the changes just made are seen and the same
        // script leads to no further statements.
        QCOMPARE(check(changed), QStringList{});
        testsupport::runPlain("QMYSQL", dbname, {"DROP TABLE IF EXISTS chk_tetel", "DROP TABLE IF EXISTS CHK_UJ"}, host, port, user, pw);
        connectTo(m_db);
    }
};

QTEST_GUILESS_MAIN(TstStructureCheck)
#include "tst_structurecheck.moc"
