// Results read by windows against the same statement read forward: a Firebird file and the
// MariaDB test server.
#include <QSignalSpy>
#include <QtTest>

#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "db/textcharset.h"
#include "db/windowedresult.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

namespace {

using Rows = QVector<QVector<QVariant>>;

// The reference for the tests below: runs the statement once and collects every row in memory. A
// statement that returns no cursor gives an empty list.
Rows forwardRows(Connection &c, const QString &sql, const QVector<QVariant> &values = {})
{
    Execution e = c.execute(sql, values);
    Rows out;
    QVector<QVariant> row;
    while (e.cursor && e.cursor->fetch(row)) out << row;
    return out;
}

// Moves through the result in steps of windowSize until a window comes back short. 1500 rows in
// windows of 256 take five full windows and a sixth of 220. When the total is an exact multiple of
// the size, one more window is read and comes back empty. windowSize must be above zero, or the
// loop would not move on.
Rows windowRows(WindowedResult &w, const SortOrder &order, int windowSize)
{
    Rows out;
    for (qint64 offset = 0;; offset += windowSize) {
        const Rows part = w.rows(offset, windowSize, order);
        out += part;
        if (part.size() < windowSize) break;
    }
    return out;
}

QString describe(const Rows &rows, int at)
{
    if (at < 0 || at >= rows.size()) return QStringLiteral("<none>");
    QStringList cells;
    for (const QVariant &v : rows.at(at)) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return cells.join(u'|');
}

// The first place where two row lists differ, for a readable failure.
void compareRows(const Rows &got, const Rows &want)
{
    // Runs to the end of the longer list, so a missing or an extra row is reported as a
    // difference. Rows are compared by their text, not by the type of their values. QFAIL returns
    // from this helper alone, and the caller carries on with its next check.
    for (int i = 0; i < qMax(got.size(), want.size()); ++i)
        if (describe(got, i) != describe(want, i))
            QFAIL(qPrintable(QStringLiteral("row %1: got %2, want %3").arg(i).arg(describe(got, i), describe(want, i))));
}

// Rows of the fixture: ID 1..n, NAME NULL every 7th, empty every 7th + 1, else "n" + ID mod 50.
constexpr int FixtureRows = 20000;

} // namespace

// Most tests here share one Firebird file of FixtureRows rows and one connection to it, both made
// in initTestCase(). They read that table without changing it, so their order does not matter.
class TstWindowedResult : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    // Gets this object as its parent in initTestCase(), which deletes it in the end.
    Connection *m_conn = nullptr;

    // The checks shared by Firebird and MySQL: windows in every order give the rows of the
    // statement read forward with the same ORDER BY, the count and positions agree.
    void checkAgainstForward(Connection &c, const QString &table, bool keepCursor = false)
    {
        // ID starts at 1 without gaps, so binding 1500 gives exactly 1500 rows of either fixture.
        // The parameter has to be passed along with the count and with each window.
        const QString base = QStringLiteral("SELECT ID, NAME, AMOUNT FROM %1 WHERE ID <= ? ORDER BY ID").arg(table);
        const QVector<QVariant> values{QVariant(1500)};
        WindowedResult w(c, base, values);
        // Chooses how the windows are read and is therefore set before the first of them. The
        // results below must be the same either way.
        w.setKeepCursor(keepCursor);
        QCOMPARE(w.count(), qint64(1500));

        // An order is a column index and a flag for descending; index -1 stands for the
        // statement's own order.
        struct Case { SortOrder order; QString reference; };
        // Names and amounts repeat, so the references name the remaining columns as well. ID comes
        // right after the sorted column, is unique and stays ascending even when that column
        // descends. Without this fixed rule, rows with equal names could change places from one
        // window to the next.
        const QList<Case> cases = {
            {{-1, false}, base},
            {{1, false}, QStringLiteral("SELECT ID, NAME, AMOUNT FROM %1 WHERE ID <= ? ORDER BY NAME, ID, AMOUNT").arg(table)},
            {{1, true}, QStringLiteral("SELECT ID, NAME, AMOUNT FROM %1 WHERE ID <= ? ORDER BY NAME DESC, ID, AMOUNT").arg(table)},
            {{2, true}, QStringLiteral("SELECT ID, NAME, AMOUNT FROM %1 WHERE ID <= ? ORDER BY AMOUNT DESC, ID, NAME").arg(table)},
        };
        for (const Case &k : cases) {
            const Rows want = forwardRows(c, k.reference, values);
            QCOMPARE(want.size(), 1500);
            compareRows(windowRows(w, k.order, 256), want);
            // A window in the middle and the last one, read directly.
            compareRows(w.rows(700, 10, k.order), want.mid(700, 10));
            // Ten rows are asked for but five are left, from 1495 to 1499. Starting at 1500, just
            // past the end, gives an empty list and not an error.
            compareRows(w.rows(1495, 10, k.order), want.mid(1495));
            QVERIFY(w.rows(1500, 10, k.order).isEmpty());
            // Back, then on again past the end of a window.
            compareRows(w.rows(100, 5, k.order), want.mid(100, 5));
            // Overlaps the window before it, as rows 103 and 104 are read again. The next call
            // starts at 130 and leaves out rows 123 to 129, so a kept cursor has to cope with both
            // a step back and a gap.
            compareRows(w.rows(103, 20, k.order), want.mid(103, 20));
            compareRows(w.rows(130, 5, k.order), want.mid(130, 5));
        }

        // Where a value stands in an order: before its first row.
        const Rows byName = forwardRows(c, cases.at(1).reference, values);
        // The expected position is found by a plain search through the rows read forward,
        // independently of what positionOf() does.
        int firstN2 = -1;
        for (int i = 0; i < byName.size() && firstN2 < 0; ++i)
            if (byName.at(i).at(1).toString() == QLatin1String("n2")) firstN2 = i;
        // Above zero says two things: the name was found, and the NULL and empty names sort before
        // it.
        QVERIFY(firstN2 > 0);
        QCOMPARE(w.positionOf({1, false}, QStringLiteral("n2")), qint64(firstN2));
        const Rows byNameDesc = forwardRows(c, cases.at(2).reference, values);
        int firstN2Desc = -1;
        for (int i = 0; i < byNameDesc.size() && firstN2Desc < 0; ++i)
            if (byNameDesc.at(i).at(1).toString() == QLatin1String("n2")) firstN2Desc = i;
        QCOMPARE(w.positionOf({1, true}, QStringLiteral("n2")), qint64(firstN2Desc));
        // IDs count from 1 and positions from 0, so 1000 rows stand before ID 1001.
        QCOMPARE(w.positionOf({0, false}, 1001), qint64(1000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // The rows are made by a loop inside the server, which saves 20000 single statements. ID 2
        // gets the name n2, ID 7 NULL and ID 8 an empty text. Amounts repeat after 1000 rows: ID 1
        // and ID 1001 both have 0.37, which gives the sorts real ties to settle.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), AMOUNT NUMERIC(9,2))",
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                           " INSERT INTO T VALUES (:I, CASE MOD(:I, 7) WHEN 0 THEN NULL WHEN 1 THEN '' ELSE 'n' || MOD(:I, 50) END,"
                           " MOD(:I * 37, 1000) / 100.0); I = I + 1; END END").arg(FixtureRows),
            "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END",
        });
        m_conn = new Connection(this);
        m_conn->setParams(testsupport::firebirdParams(m_db));
        m_conn->open();
    }

    // A limit, a lock or a second statement on the outermost level rules a statement out; the same
    // words inside a subquery do not.
    void windowable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("windowable");
        QTest::newRow("plain") << "SELECT * FROM T" << true;
        // The comment at the end is worth a row: text appended on the same line, such as the
        // bracket closing a derived table, would become part of the comment.
        QTest::newRow("ordered, parameter, comment at end") << "select ID from T where ID > ? order by 1 -- last" << true;
        QTest::newRow("limit inside a subquery") << "SELECT * FROM T WHERE ID IN (SELECT FIRST 3 ID FROM T)" << true;
        QTest::newRow("union") << "SELECT ID FROM T UNION ALL SELECT ID FROM T" << true;
        // A single terminator at the end is accepted, while "two statements" below has text after
        // it and is not.
        QTest::newRow("terminator at end") << "SELECT * FROM T;" << true;
        QTest::newRow("first") << "SELECT FIRST 10 * FROM T" << false;
        QTest::newRow("rows") << "SELECT * FROM T ROWS 5" << false;
        QTest::newRow("limit") << "SELECT * FROM T LIMIT 5" << false;
        QTest::newRow("offset fetch") << "SELECT * FROM T OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY" << false;
        QTest::newRow("for update") << "SELECT * FROM T FOR UPDATE" << false;
        QTest::newRow("with lock") << "SELECT * FROM T WITH LOCK" << false;
        QTest::newRow("lock in share mode") << "SELECT * FROM T LOCK IN SHARE MODE" << false;
        QTest::newRow("into") << "SELECT ID INTO :X FROM T" << false;
        QTest::newRow("selectable procedure") << "SELECT * FROM P(1)" << false;
        // P without brackets looks like a table, so it is Q(2) further along that gives the
        // procedure away. The search must not stop at the first source.
        QTest::newRow("procedure in a join") << "SELECT * FROM T JOIN P ON 1=1 JOIN Q(2) ON 1=1" << false;
        QTest::newRow("two statements") << "SELECT * FROM T; SELECT * FROM T" << false;
        QTest::newRow("not a select") << "EXECUTE PROCEDURE P" << false;
        QTest::newRow("returning") << "UPDATE T SET ID = ID RETURNING ID" << false;
        QTest::newRow("common table expression") << "WITH X AS (SELECT 1 A FROM RDB$DATABASE) SELECT * FROM X" << false;
        QTest::newRow("open literal") << "SELECT 'x FROM T" << false;
    }

    void windowable()
    {
        QFETCH(QString, sql);
        QFETCH(bool, windowable);
        // The decision is made from the text alone, so names such as Q need not exist in the
        // database.
        QCOMPARE(isWindowable(sql), windowable);
    }

    void firebirdWindowsMatchForwardRead()
    {
        checkAgainstForward(*m_conn, QStringLiteral("T"));
        checkAgainstForward(*m_conn, QStringLiteral("T"), true);   // windows from the open statement
    }

    // Duplicate and unnamed columns would break a derived table; the windows name them.
    void firebirdDuplicateColumnNames()
    {
        // Two columns are called ID and the third has no name of its own.
        const QString sql = QStringLiteral("SELECT A.ID, B.ID, A.ID * 2 FROM T A JOIN T B ON B.ID = A.ID WHERE A.ID <= 300");
        WindowedResult w(*m_conn, sql, {});
        QCOMPARE(w.count(), qint64(300));
        // Sorts by the third column, descending. A.ID * 2 is largest for ID 300, hence 600 in the
        // first row, and the third row belongs to ID 298.
        const Rows rows = w.rows(0, 3, {2, true});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).at(2).toInt(), 600);
        QCOMPARE(rows.at(2).at(1).toInt(), 298);
    }

    // A query read by pages counts on the server, reads only what it is asked for, and gives
    // the same rows as one read forward.
    void pagedQuery()
    {
        Query paged(this, "q_paged");
        paged.setConnection(m_conn);
        // Set before open(), which decides how the statement is read.
        paged.setPaged(true);
        paged.setSqlText("SELECT * FROM T WHERE ID > :low ORDER BY ID DESC");
        paged.setParamValue("low", 10);
        paged.open();
        QVERIFY(paged.readByPages());
        // ID > 10 leaves 19990 rows. The total is known although at most 256 rows have been
        // fetched, so it cannot come from counting them.
        QCOMPARE(paged.recordCount(), FixtureRows - 10);
        QVERIFY(paged.fetchedCount() <= 256);
        QVERIFY(!paged.allFetched());

        Query plain(this, "q_plain");
        plain.setConnection(m_conn);
        plain.setSqlText("SELECT * FROM T WHERE ID > :low ORDER BY ID DESC");
        plain.setParamValue("low", 10);
        plain.open();
        QVERIFY(!plain.readByPages());
        int n = 0;
        // Both queries move in step, and plain decides where the loop ends. The check inside
        // catches a paged result that ends too early and names the row.
        for (paged.first(), plain.first(); !plain.eof(); paged.next(), plain.next(), ++n) {
            QVERIFY2(!paged.eof(), qPrintable(QString::number(n)));
            QCOMPARE(paged.value(0), plain.value(0));
            QCOMPARE(paged.value(1), plain.value(1));
        }
        paged.next();
        QVERIFY(paged.eof());
        QCOMPARE(n, FixtureRows - 10);
        // The count given at the start must still hold after every row has been read.
        QCOMPARE(paged.recordCount(), FixtureRows - 10);

        // Statements that cannot be cut are read forward.
        paged.setSqlText("SELECT FIRST 5 * FROM T");
        // Paging is still switched on. FIRST alone makes open() fall back to reading forward, and
        // the count is then that of the 5 rows.
        paged.open();
        QVERIFY(!paged.readByPages());
        QCOMPARE(paged.recordCount(), 5);
    }

    void modelJumpsToTheEnd()
    {
        Query q(this, "q_grid");
        q.setConnection(m_conn);
        q.setPaged(true);
        q.setSqlText("SELECT ID, NAME FROM T ORDER BY ID");
        q.open();
        QueryModel model;
        model.setQuery(&q);
        QVERIFY(model.windowed());
        // The count arrives from another thread. QTRY_COMPARE keeps processing events while it
        // waits, and a plain QCOMPARE would look too soon.
        QTRY_COMPARE(model.rowCount(), FixtureRows);   // counted on the reading thread
        QVERIFY(q.fetchedCount() < 1000);

        const QModelIndex last = model.index(FixtureRows - 1, 0);
        // Asking for a row that is not there answers at once with "not loaded" and starts the
        // reading. The line below asks again until the row has come.
        QCOMPARE(model.data(last, QueryModel::LoadedRole).toBool(), false);
        QTRY_VERIFY(model.data(last, QueryModel::LoadedRole).toBool());
        QCOMPARE(model.data(last).toString(), QString::number(FixtureRows));
        QVERIFY(q.fetchedCount() < 1000);   // the rows on the way were not read

        // NULL and an empty text look different; the value role tells them apart too.
        const QModelIndex nullName = model.index((FixtureRows / 7) * 7 - 1, 1);   // an ID divisible by 7
        // 20000 / 7 is 2857 in whole numbers, so the row is 19998 and holds ID 19999. The next
        // row, ID 20000, leaves a remainder of 1 and has the empty name, so both cases lie side by
        // side at the far end.
        QTRY_VERIFY(model.data(nullName, QueryModel::LoadedRole).toBool());
        QCOMPARE(model.data(model.index(nullName.row(), 0)).toInt() % 7, 0);
        QCOMPARE(model.data(nullName).toString(), QueryModel::nullText());
        QVERIFY(model.data(nullName, QueryModel::ValueRole).isNull());
        const QModelIndex empty = model.index(nullName.row() + 1, 1);
        QCOMPARE(model.data(empty).toString(), QString());
        QVERIFY(!model.data(empty, QueryModel::ValueRole).isNull());
        QCOMPARE(model.data(model.index(6, 1)).toString(), QueryModel::nullText());   // from the query's own rows

        // Walking the whole result keeps only a bounded number of windows.
        for (int row = 0; row < FixtureRows; row += QueryModel::WindowRows) {
            const QModelIndex i = model.index(row, 0);
            // The value is not used; the call asks for the window that holds this row.
            model.data(i);
            QTRY_VERIFY(model.data(i, QueryModel::LoadedRole).toBool());
            QCOMPARE(model.data(i).toInt(), row + 1);
        }
        QVERIFY(model.cachedWindows() <= QueryModel::MaxWindows);

        // The reading connection is let go once the grid shows nothing by windows.
        const QString others = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"
                                              " AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        // Counts the attachments other than m_conn's own, which here is the model's reading
        // connection alone. It is let go on another thread after close(), so the check for 0 has
        // to wait.
        QCOMPARE(forwardRows(*m_conn, others).value(0).value(0).toInt(), 1);
        q.close();
        QTRY_COMPARE(forwardRows(*m_conn, others).value(0).value(0).toInt(), 0);
    }

    // The reading thread's own connection reads NONE text in the set of the query's connection.
    void modelReadsNoneTextInTheConnectionsSet()
    {
        const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("none.fdb"), QStringLiteral("NONE"));
        // The bytes are given in hexadecimal and cast through OCTETS, so they are stored as they
        // are, without conversion between character sets.
        testsupport::runFirebird(db, {
            "CREATE TABLE L (ID INTEGER, S VARCHAR(10))",
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                           " INSERT INTO L VALUES (:I, CAST(x'A9D5' AS VARCHAR(2) CHARACTER SET OCTETS)); I = I + 1; END END")
                .arg(FixtureRows),
        });
        // Declared before the query and the model, and so destroyed after both of them.
        Connection c;
        c.setParams(testsupport::firebirdParams(db));
        // Set before open(). The model's reading thread opens another connection, and this setting
        // has to reach that one too.
        c.setNoneCharset(TextCharset(QStringLiteral("ISO8859_2")));
        c.open();
        Query q(this, "q_grid");
        q.setConnection(&c);
        q.setPaged(true);
        q.setSqlText("SELECT ID, S FROM L ORDER BY ID");
        q.open();
        QueryModel model;
        model.setQuery(&q);
        QVERIFY(model.windowed());
        QTRY_COMPARE(model.rowCount(), FixtureRows);
        const QModelIndex last = model.index(FixtureRows - 1, 1);
        model.data(last);
        QTRY_VERIFY(model.data(last, QueryModel::LoadedRole).toBool());
        // The last row comes through the reading thread and row 0 from the query's own first rows.
        // Both ways must decode the same bytes alike.
        QCOMPARE(model.data(last).toString(), QStringLiteral("ŠŐ"));   // in Windows-1250 "©Ő"
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("ŠŐ"));
        q.close();
    }

    void modelSortsOnTheServer()
    {
        Query q(this, "q_grid");
        q.setConnection(m_conn);
        q.setPaged(true);
        q.setSqlText("SELECT ID, NAME FROM T");
        q.open();
        QueryModel model;
        model.setQuery(&q);
        QTRY_COMPARE(model.rowCount(), FixtureRows);
        model.sort(1, Qt::DescendingOrder);
        QVERIFY(model.windowed());
        QVERIFY(model.reordered());
        // Many rows share a name, so the reference settles ties by ID, the model's remaining
        // column.
        const Rows want = forwardRows(*m_conn, "SELECT ID, NAME FROM T ORDER BY NAME DESC, ID");
        // The first rows, one in the middle and the last: distant places that cannot all lie in
        // one window.
        for (int row : {0, 1, 5000, FixtureRows - 1}) {
            const QModelIndex i = model.index(row, 0);
            model.data(i);
            QTRY_VERIFY(model.data(i, QueryModel::LoadedRole).toBool());
            QCOMPARE(model.data(i).toInt(), want.at(row).at(0).toInt());
        }
        // Unlike data(), this gives the row without a wait, even for a place that has not been
        // shown yet.
        QCOMPARE(model.rowValues(12345), want.at(12345));   // read at once, for copying
        // Column -1 takes the sort away. Row 0 is there at once, because it comes from the rows
        // the query had read itself.
        model.sort(-1);
        QVERIFY(!model.reordered());
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);

        // Stopping a sort that is still being read goes back to the statement's own order.
        model.sort(0, Qt::DescendingOrder);
        // The sort has just been asked for, so there is nothing to show yet. This is the state
        // that cancelReading() must be able to leave.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QueryModel::loadingText());
        QVERIFY(model.reading());
        model.cancelReading();
        QVERIFY(!model.reordered());
        QVERIFY(!model.reading());
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);
    }

    // A result read in full sorts in memory, NULL first, numbers by value; a statement that
    // cannot be cut is shown forward and sorted after reading it.
    void modelSortsInMemory()
    {
        Query q(this, "q_grid");
        q.setConnection(m_conn);
        q.setPaged(true);
        q.setSqlText("SELECT ID, NAME, AMOUNT FROM T WHERE ID BETWEEN 1 AND 15");
        q.open();
        QueryModel model;
        model.setQuery(&q);
        // The 15 rows are complete after opening, so there is nothing to read by windows, although
        // paging is switched on.
        QVERIFY(!model.windowed());
        QCOMPARE(model.rowCount(), 15);
        model.sort(2, Qt::AscendingOrder);
        const Rows want = forwardRows(*m_conn, "SELECT ID, NAME, AMOUNT FROM T WHERE ID BETWEEN 1 AND 15 ORDER BY AMOUNT, ID");
        for (int row = 0; row < 15; ++row) QCOMPARE(model.data(model.index(row, 0)).toInt(), want.at(row).at(0).toInt());
        // queryRow() leads from a row as shown back to its row in the query. Unsorted, ID n stands
        // in row n - 1.
        QCOMPARE(model.queryRow(0), want.at(0).at(0).toInt() - 1);
        model.sort(1, Qt::AscendingOrder);
        // IDs 7 and 14 have no name and fill rows 0 and 1. The empty names of IDs 1, 8 and 15
        // follow, which is why row 2 shows an empty text.
        QCOMPARE(model.data(model.index(0, 1)).toString(), QueryModel::nullText());
        QCOMPARE(model.data(model.index(2, 1)).toString(), QString());

        q.setSqlText("SELECT FIRST 3000 ID FROM T ORDER BY ID");
        q.open();
        QVERIFY(!model.windowed());
        // Not all rows have been read at this point. Sorting just those would give a wrong first
        // row, so sort() has to fetch the rest; 3000 on top shows that it did.
        QVERIFY(model.canFetchMore({}));
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(model.rowCount(), 3000);
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 3000);
    }

    void mysqlWindowsMatchForwardRead()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        // A server error leaves mysqlChecks() as an exception. Caught here, it becomes a failure
        // with the server's message.
        try {
            mysqlChecks();
        } catch (const Error &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    // Not among the private slots, so the test runner does not call it as a test of its own.
    void mysqlChecks()
    {
        Connection c;
        c.setParams(testsupport::mysqlParams());
        c.open();
        // Clears away what an earlier run may have left, since the DROP at the end is reached only
        // when every check before it passes.
        c.execute("DROP TABLE IF EXISTS KV_WIN");
        c.execute("CREATE TABLE KV_WIN (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), AMOUNT DECIMAL(9,2))");
        // D holds 0 to 59. Joined with itself it would give 3600 numbers, of which the condition
        // keeps 1 to 3000. Names and amounts follow the same rules as the Firebird fixture, which
        // lets checkAgainstForward() serve both.
        c.execute("INSERT INTO KV_WIN WITH RECURSIVE D(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM D WHERE I < 59),"
                  " S(I) AS (SELECT A.I * 60 + B.I + 1 FROM D A, D B WHERE A.I * 60 + B.I < 3000)"
                  " SELECT I, CASE MOD(I, 7) WHEN 0 THEN NULL WHEN 1 THEN '' ELSE CONCAT('n', MOD(I, 50)) END,"
                  " MOD(I * 37, 1000) / 100.0 FROM S");
        checkAgainstForward(c, QStringLiteral("KV_WIN"));

        Query q(this, "q_my");
        q.setConnection(&c);
        q.setPaged(true);
        q.setSqlText("SELECT * FROM KV_WIN ORDER BY ID");
        q.open();
        QVERIFY(q.readByPages());
        QCOMPARE(q.recordCount(), 3000);
        QVERIFY(q.fetchedCount() < 3000);
        q.last();
        // Record numbers count from 0, so the last of 3000 rows is 2999.
        QCOMPARE(q.recNo(), 2999);
        QCOMPARE(q.value("ID").toInt(), 3000);

        // The grid model's reading thread on a MySQL connection of its own.
        {
            q.setSqlText("SELECT ID, NAME FROM KV_WIN ORDER BY ID");
            q.open();
            QueryModel model;
            model.setQuery(&q);
            QVERIFY(model.windowed());
            QTRY_COMPARE(model.rowCount(), 3000);
            const QModelIndex last = model.index(2999, 0);
            model.data(last);
            QTRY_VERIFY(model.data(last, QueryModel::LoadedRole).toBool());
            QCOMPARE(model.data(last).toInt(), 3000);
            model.sort(1, Qt::DescendingOrder);
            // Read over c while the model reads over its own connection; neither has to wait for
            // the other's cursor.
            const Rows want = forwardRows(c, "SELECT ID, NAME FROM KV_WIN ORDER BY NAME DESC, ID");
            for (int row : {0, 2999}) {
                const QModelIndex i = model.index(row, 0);
                model.data(i);
                QTRY_VERIFY(model.data(i, QueryModel::LoadedRole).toBool());
                QCOMPARE(model.data(i).toInt(), want.at(row).at(0).toInt());
            }
            // Closing the query lets the reading connection go, so that it no longer uses the
            // table dropped below.
            q.close();
        }
        c.execute("DROP TABLE KV_WIN");
    }
};

// No window is needed: the model can be asked directly, and a core application's event loop is
// enough for the signals of the reading thread.
QTEST_GUILESS_MAIN(TstWindowedResult)
#include "tst_windowedresult.moc"
