// Table cloning against a real embedded Firebird file: the exact statement lines, and that the
// statement recreates the columns when it runs.
#include <QtTest>

#include "catalogue/fieldinfo.h"
#include "catalogue/ibcolumntype.h"
#include "catalogue/tableclone.h"
#include "catalogue/tda.h"
#include "catalogueschema.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

// Checks TableClone by reading back what it leaves in m_da->q_sql, the query object that the tests
// and the cloning code share. initTestCase builds one database and one connection for the whole
// run, so tables and rows made by one test stay there for the later ones. One test only has the
// statement built and compares its lines; another lets it run, then compares the catalogue
// entries, the key and a copied row of the two tables. The last ones cover refused clones and the
// column type text on its own, without the database.
class TstTableClone : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created with this object as parent, so Qt deletes the connection and the Tda along with the
    // test object.
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;

    // The catalogue's description of every column of a table, read with plain SQL: everything a
    // clone must reproduce except NOT NULL and defaults (compared separately or not written).
    QStringList describe(const QString &table)
    {
        // The column name comes first because the caller cuts it off again as the text before the
        // first bar; TRIM removes the blanks that pad catalogue names. COALESCE takes the column's
        // own collation and falls back to that of its domain. Ordering by position lets two tables
        // be compared index by index.
        Execution e = m_conn->execute(
            "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH,"
            " F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_SET_ID,"
            " COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID)"
            " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
            " WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION",
            {table});
        QStringList rows;
        QVector<QVariant> values;
        while (e.cursor->fetch(values)) {
            QStringList row;
            // A null is spelled out, since toString would turn it into an empty text and the bars
            // would then enclose nothing.
            for (const QVariant &v : values) row << (v.isNull() ? QStringLiteral("null") : v.toString());
            rows << row.join(u'|');
        }
        return rows;
    }

private slots:
    // The tables are made before the test's own connection opens, so that connection finds them
    // all in place.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(db, catalogueSchema());
        // A dropped first column leaves the others at positions 1, 2, ...
        testsupport::runFirebird(db, {"CREATE TABLE HEZAG (A INTEGER, B INTEGER, C VARCHAR(3))",
                                      "ALTER TABLE HEZAG DROP A"});
        m_da = new Tda(this);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
    }

    // Each row gives source, target, whether the key is wanted, and the exact lines, blanks
    // included. NOT NULL carries a trailing blank and COLLATE a leading one, hence the two blanks
    // between them in the NEV line.
    void statementLines_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("every kind of column, with key") << "PARTNER" << "PARTNER_KLON" << true << QStringList{
            "CREATE TABLE PARTNER_KLON (",
            " CEG INTEGER NOT NULL ",
            ",KOD VARCHAR (10) CHARACTER SET UTF8 NOT NULL ",
            ",NEV VARCHAR (40) CHARACTER SET UTF8 NOT NULL  COLLATE UNICODE_CI",
            ",MEGJ VARCHAR (30) CHARACTER SET UTF8",
            ",ORSZAG CHAR (3) CHARACTER SET UTF8",
            ",EGYENLEG NUMERIC (15,2)",
            ",ARFOLYAM DECIMAL (9,3)",
            ",SORSZAM BIGINT",
            ",DARAB SMALLINT",
            ",SULY DOUBLE PRECISION",
            ",SZULETETT DATE",
            ",MODOSITVA TIMESTAMP",
            ",AKTIV BOOLEAN",
            ",JEGYZET BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET UTF8",
            ",KEP BLOB SUB_TYPE 0 SEGMENT SIZE 80",
            ",CIM VARCHAR (60) CHARACTER SET UTF8 NOT NULL ",
            ",OSSZEG NUMERIC (15,2) NOT NULL ",
            ",LATIN VARCHAR (5) CHARACTER SET ISO8859_2 COLLATE ISO_HUN",
            ",ALKOD VARCHAR (10) CHARACTER SET UTF8 NOT NULL ",
            ",Constraint Pk_PARTNER_KLON Primary Key (CEG,KOD)",
            ")"};
        // TETEL is cloned with the key switched off, so the list ends with the last column and the
        // bracket, without a Constraint line.
        QTest::newRow("key not asked") << "TETEL" << "T2" << false << QStringList{
            "CREATE TABLE T2 (", " ID INTEGER NOT NULL ", ",CEG INTEGER NOT NULL ",
            ",KOD VARCHAR (10) CHARACTER SET UTF8 NOT NULL ", ")"};
        // The empty target becomes NAPLO here, where the statement is only built; failures() shows
        // that the name stays empty when the statement is to run.
        QTest::newRow("no key to add; empty target keeps the name") << "NAPLO" << "" << true << QStringList{
            "CREATE TABLE NAPLO (", " SOR INTEGER", ",SZOVEG VARCHAR (20) CHARACTER SET UTF8",
            ",JEL CHAR (2) NOT NULL ", ")"};
        QTest::newRow("positions not starting at 0") << "HEZAG" << "H2" << true << QStringList{
            "CREATE TABLE H2 (", ",B INTEGER", ",C VARCHAR (3) CHARACTER SET UTF8", ")"};
        // NEV is NOT NULL in the first row's table, but its line has no NOT NULL when it is read
        // through the view. Asking for the key adds nothing here either.
        QTest::newRow("view") << "V_PARTNER" << "V2" << true << QStringList{
            "CREATE TABLE V2 (", " CEG INTEGER", ",NEV VARCHAR (40) CHARACTER SET UTF8 COLLATE UNICODE_CI", ")"};
    }
    void statementLines()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, key);
        QFETCH(QStringList, lines);
        // The third argument is false, so the statement is built and left in q_sql without being
        // run.
        QVERIFY(TableClone(from, to, false, key));
        const QStringList got = m_da->q_sql->sql();
        // The common lines are compared before the sizes, so a failure names the first line that
        // differs instead of just two counts.
        for (int i = 0; i < qMin(got.size(), lines.size()); ++i)
            QCOMPARE(got.at(i), lines.at(i));
        QCOMPARE(got.size(), lines.size());
        // Building the statement must not leave q_sql open with a result set.
        QVERIFY(!m_da->q_sql->active());
    }

    // The statement runs and the new table has the source's columns: types, lengths, sub-types,
    // precision, scale, character sets, collations, nullability as FieldInfo sees it, the key; and
    // the source's rows fit into it.
    void clonedStatementRecreatesTheColumns()
    {
        // The numbers fill their types: 1234567890123.45 has 13 + 2 digits for NUMERIC (15,2),
        // 123456.789 has 6 + 3 for DECIMAL (9,3), and SORSZAM gets the largest BIGINT. A clone
        // with less precision or a smaller scale could not hold them unchanged.
        testsupport::runFirebird(m_conn->param("Database"), {
            "INSERT INTO PARTNER (CEG, KOD, NEV, MEGJ, ORSZAG, EGYENLEG, ARFOLYAM, SORSZAM, DARAB, SULY, SZULETETT,"
            " AKTIV, JEGYZET, KEP, CIM, LATIN, ALKOD) VALUES (1, 'K1', 'Árvíztűrő', 'm', 'HU', 1234567890123.45,"
            " 123456.789, 9223372036854775807, 7, 0.5, '2000-02-29', TRUE, 'hosszú szöveg', x'00FF', 'Fő út 1, ''B''',"
            " 'őű', 'A1')"});
        QVERIFY(TableClone("PARTNER", "PARTNER_UJ", true, true));
        QCOMPARE(m_da->q_sql->sql().first(), QStringLiteral("CREATE TABLE PARTNER_UJ ("));

        const QStringList source = describe("PARTNER"), clone = describe("PARTNER_UJ");
        QCOMPARE(clone.size(), source.size());
        for (int i = 0; i < source.size(); ++i) {
            const QString column = source.at(i).section(u'|', 0, 0);
            // Source and clone start from different values, so a length or NOT NULL flag that
            // FieldInfo failed to set would show up as a difference instead of matching by chance.
            int sourceLen = -1, cloneLen = -2;
            QString sourceType, cloneType;
            bool sourceNn = false, cloneNn = true;
            QVERIFY(FieldInfo("PARTNER", column, sourceLen, sourceType, sourceNn));
            QVERIFY(FieldInfo("PARTNER_UJ", column, cloneLen, cloneType, cloneNn));
            // Catalogue row, type, length and nullability are joined into one text, so a failing
            // comparison prints the whole column, its name included.
            QCOMPARE(clone.at(i) + u'|' + cloneType + u'|' + QString::number(cloneLen) + u'|' + QString::number(cloneNn),
                     source.at(i) + u'|' + sourceType + u'|' + QString::number(sourceLen) + u'|' + QString::number(sourceNn));
        }
        int n = 0;
        QCOMPARE(Kulcs("PARTNER_UJ", n), QStringLiteral("CEG,KOD"));

        // SELECT * without a column list fills the clone by position, so this also depends on the
        // clone keeping the source's column order.
        m_da->q_sql->setSql({"INSERT INTO PARTNER_UJ SELECT * FROM PARTNER"});
        m_da->q_sql->execSql();
        // The join compares with plain =, which a null never satisfies; every column named here
        // was given a value in the row inserted above. The count is 1 only if all of them came
        // through unchanged.
        m_da->q_sql->setSql({"SELECT COUNT(*) N FROM PARTNER_UJ P JOIN PARTNER S ON S.CEG = P.CEG AND S.KOD = P.KOD",
                             " AND S.EGYENLEG = P.EGYENLEG AND S.ARFOLYAM = P.ARFOLYAM AND S.SORSZAM = P.SORSZAM",
                             " AND S.NEV = P.NEV AND S.LATIN = P.LATIN AND S.ORSZAG = P.ORSZAG"});
        m_da->q_sql->open();
        QCOMPARE(m_da->q_sql->value("N").toInt(), 1);
    }

    void failures()
    {
        // No columns: false, and q_sql keeps its text.
        m_da->q_sql->setSql({"SELECT 1 FROM RDB$DATABASE"});
        // The text set just before acts as a marker: finding it again proves that a source without
        // columns leaves q_sql untouched.
        QVERIFY(!TableClone("NINCS", "X", true, true));
        QCOMPARE(m_da->q_sql->sql(), QStringList{"SELECT 1 FROM RDB$DATABASE"});

        // An empty name with execution: the server refuses, the statement stays for the caller.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, TableClone("NAPLO", "", true, false));
        QCOMPARE(m_da->q_sql->sql().first(), QStringLiteral("CREATE TABLE  ("));

        // A target that exists already.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, TableClone("NAPLO", "TETEL", true, false));
        // The name of the existing table is in the statement, so it was the server that refused
        // it, after the text had been put into q_sql.
        QCOMPARE(m_da->q_sql->sql().first(), QStringLiteral("CREATE TABLE TETEL ("));
    }

    // The DDL type text shared with the structure script, for catalogue descriptions the schema
    // above does not produce.
    void columnTypeText_data()
    {
        QTest::addColumn<QString>("fieldType");
        QTest::addColumn<int>("subType");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("charLength");
        QTest::addColumn<QString>("clone");
        QTest::addColumn<QString>("script");
        // The length is in bytes and the character length wins when there is one: 160 bytes but 40
        // characters give VARCHAR(40). The next row has a character length of 0, so its byte
        // length 4 is used.
        QTest::newRow("varchar") << "VARYING" << 0 << 160 << 0 << 0 << 40 << "VARCHAR (40)" << "VARCHAR(40)";
        QTest::newRow("char without character length") << "TEXT" << 0 << 4 << 0 << 0 << 0 << "CHAR (4)" << "CHAR(4)";
        // Scales are stored as negative numbers, so -1 is written as 1. Sub-type 1 gives NUMERIC
        // and 2 gives DECIMAL, even with scale 0, as in the decimal row below.
        QTest::newRow("numeric in a smallint") << "SHORT" << 1 << 2 << 4 << -1 << 0 << "NUMERIC (4,1)" << "NUMERIC(4,1)";
        // A scale alone is enough to make it NUMERIC; with precision 0, an INT64 is given 18
        // digits. The bigint row has the same type without a scale and stays BIGINT.
        QTest::newRow("scaled without sub-type or precision") << "INT64" << 0 << 8 << 0 << -2 << 0
                                                              << "NUMERIC (18,2)" << "NUMERIC(18,2)";
        QTest::newRow("decimal without scale") << "LONG" << 2 << 4 << 5 << 0 << 0 << "DECIMAL (5,0)" << "DECIMAL(5,0)";
        QTest::newRow("dialect 1 numeric") << "DOUBLE" << 0 << 8 << 15 << -2 << 0 << "NUMERIC (15,2)" << "NUMERIC(15,2)";
        QTest::newRow("bigint") << "INT64" << 0 << 8 << 0 << 0 << 0 << "BIGINT" << "BIGINT";
        // The sub-type number is written as it is, sign included, while the length of 8 does not
        // appear in the text.
        QTest::newRow("user blob sub-type") << "BLOB" << -3 << 8 << 0 << 0 << 0 << "BLOB SUB_TYPE -3 SEGMENT SIZE 80"
                                            << "BLOB SUB_TYPE -3 SEGMENT SIZE 80";
        QTest::newRow("time") << "TIME" << 0 << 4 << 0 << 0 << 0 << "TIME" << "TIME";
        QTest::newRow("float") << "FLOAT" << 0 << 4 << 0 << 0 << 0 << "FLOAT" << "FLOAT";
    }
    void columnTypeText()
    {
        QFETCH(QString, fieldType);
        QFETCH(int, subType);
        QFETCH(int, length);
        QFETCH(int, precision);
        QFETCH(int, scale);
        QFETCH(int, charLength);
        QFETCH(QString, clone);
        QFETCH(QString, script);
        // Both layouts are made from the same arguments; in these rows they differ only in the
        // blank before the opening bracket.
        QCOMPARE(IBColumnTypeText(fieldType, subType, length, precision, scale, charLength, IBTypeLayout::BlankBeforeLength), clone);
        QCOMPARE(IBColumnTypeText(fieldType, subType, length, precision, scale, charLength, IBTypeLayout::Packed), script);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstTableClone)
#include "tst_tableclone.moc"
