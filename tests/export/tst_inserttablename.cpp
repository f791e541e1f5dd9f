// The table name the INSERT script takes from a query's SQL text.
#include <QtTest>

#include "export/sqlbe.h"

using namespace kvarta;

// Checks which table name tableNameFromSql finds in a query given as a list of lines. Each row of
// fromSql_data pairs the lines with the expected name, and QtTest runs fromSql once for each row,
// so a new case needs just a new row. An expected empty string means that no name is found.
class TstInsertTableName : public QObject {
    Q_OBJECT
private slots:
    void fromSql_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("table");
        QTest::newRow("one line, upper-cased") << QStringList{"select * from vevok where id > 0"} << "VEVOK";
        QTest::newRow("after a line that is just FROM") << QStringList{"SELECT *", "FROM", "   vevok, rendeles"} << "VEVOK";
        QTest::newRow("alias left out") << QStringList{"SELECT x.NEV FROM VEVOK x"} << "VEVOK";
        // FROM follows other words here, so the name would have to stand on the same line. A line
        // that holds nothing but FROM, as two rows above, does pass the search on to the next
        // line.
        QTest::newRow("FROM at a line end gives nothing") << QStringList{"SELECT ID FROM", "VEVOK"} << "";
        QTest::newRow("no FROM") << QStringList{"EXECUTE PROCEDURE P"} << "";
        QTest::newRow("terminator and arguments") << QStringList{"SELECT * FROM P(1);"} << "P";
        QTest::newRow("schema and table") << QStringList{"SELECT * FROM dbo.vevok;"} << "DBO.VEVOK";
        QTest::newRow("letters beyond ASCII") << QStringList{"select * from árvíztűrő"} << "ÁRVÍZTŰRŐ";
        // Only the word FROM in the SQL itself counts.
        QTest::newRow("FROM ending a longer word") << QStringList{"SELECT DATEFROM FROM T"} << "T";
        QTest::newRow("FROM in a literal") << QStringList{"SELECT 'from x' AS A FROM T"} << "T";
        QTest::newRow("FROM in comments") << QStringList{"-- from z", "SELECT 1 /* from y */ FROM T"} << "T";
        QTest::newRow("quoted name as written") << QStringList{"SELECT * FROM \"Mixed Case\" M"} << "\"Mixed Case\"";
        // The literal opens on the first line and closes on the third, so the quote state must
        // carry over between lines.
        QTest::newRow("a line FROM inside a literal") << QStringList{"SELECT 'a", "FROM", "x' AS X"} << "";
    }
    void fromSql()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, table);
        QCOMPARE(tableNameFromSql(sql), table);
    }
};

QTEST_GUILESS_MAIN(TstInsertTableName)
#include "tst_inserttablename.moc"
