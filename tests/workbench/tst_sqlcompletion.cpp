// What the command area offers while typing: the tables a statement names with their aliases,
// the statement around the cursor, and the candidates for a word.
#include <QtTest>

#include "workbench/sqlcompletion.h"

using namespace kvarta;

namespace {

// Checks what is offered while a statement is typed, against one small hand-made catalogue of four
// tables. The cases cover which tables a statement names, which statement the cursor stands in,
// which candidates fit a word, and whether the text before the cursor ends in a comment or
// literal. The catalogue's column order matters, because the columns offered after a qualifier are
// expected in that order and not sorted.
CompletionCatalogue smallCatalogue()
{
    CompletionCatalogue c;
    c.tables = {"CUSTOMERS", "ORDERS", "ORDER_ITEMS", "V_SALES"};
    c.columns.insert("CUSTOMERS", {"ID", "NAME", "CITY"});
    c.columns.insert("ORDERS", {"ID", "CUSTOMER_ID", "ORDER_DATE", "NOTE"});
    c.columns.insert("ORDER_ITEMS", {"ORDER_ID", "PRODUCT", "QTY"});
    c.columns.insert("V_SALES", {"CUSTOMER", "TOTAL"});
    return c;
}

// Puts the references into one string so that a row can state table, alias and order together: a
// table without alias is written alone, and no reference at all gives an empty string.
QString refs(const QVector<TableReference> &rs)
{
    QStringList out;
    for (const TableReference &r : rs) out << (r.alias.isEmpty() ? r.table : r.table + " " + r.alias);
    return out.join(", ");
}

} // namespace

class TstSqlCompletion : public QObject {
    Q_OBJECT
private slots:
    void tablesNamed_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("tables");
        QTest::newRow("alias, AS alias, comma list")
            << "SELECT * FROM ORDERS o, CUSTOMERS AS c WHERE o.CUSTOMER_ID = c.ID" << "ORDERS o, CUSTOMERS c";
        // JOIN and WHERE stand right where an alias would, so they must be known as clause words;
        // orders and order_items come out alone. Names keep the case in which they were typed.
        QTest::newRow("joins, clause words are no alias")
            << "select * from orders join customers c on c.id = orders.customer_id left join order_items where 1=1"
            << "orders, customers c, order_items";
        QTest::newRow("update, insert, delete")
            << "UPDATE ORDERS SET NOTE = 'from x'; INSERT INTO CUSTOMERS (ID) VALUES (1); DELETE FROM V_SALES"
            << "ORDERS, CUSTOMERS, V_SALES";
        QTest::newRow("quoted and owner-qualified") << "SELECT * FROM \"Mixed Case\" m, dbo.ORDERS"
                                                    << "Mixed Case m, ORDERS";
        QTest::newRow("words in literals and comments") << "SELECT 'FROM X' /* FROM Y */ FROM ORDERS -- FROM Z"
                                                        << "ORDERS";
        QTest::newRow("incomplete, being typed") << "SELECT  FROM " << "";
    }
    void tablesNamed()
    {
        QFETCH(QString, statement);
        QFETCH(QString, tables);
        QCOMPARE(refs(tablesNamedIn(statement)), tables);
    }

    // The ";" inside 'x;y' must not cut, and a piece starts right after the previous ";", which is
    // why it begins with the line break. In the last check a window of 5 around position 52 covers
    // the characters 47 to 56: three x and "SELECT " with its blank.
    void statementAroundCursor()
    {
        const QString text = "SELECT 1 FROM A;\nSELECT 'x;y' FROM ORDERS o WHERE o.;\nDELETE FROM B";
        const int cursor = int(text.indexOf("o.;")) + 2;
        QCOMPARE(statementAround(text, cursor), QString("\nSELECT 'x;y' FROM ORDERS o WHERE o."));
        QCOMPARE(statementAround(text, 0), QString("SELECT 1 FROM A"));
        QCOMPARE(statementAround(text, int(text.size())), QString("\nDELETE FROM B"));
        // Only a window around the cursor is read.
        QCOMPARE(statementAround(QString(50, u'x') + "SELECT 1", 52, 5), QString("xxxSELECT "));
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("qualifier");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        const QString st = "SELECT  FROM ORDERS o JOIN CUSTOMERS c ON c.ID = o.CUSTOMER_ID";
        QTest::newRow("after an alias: its table's columns") << st << "o" << "" << QStringList{"ID", "CUSTOMER_ID", "ORDER_DATE", "NOTE"};
        QTest::newRow("alias in other case, with prefix") << st << "C" << "n" << QStringList{"NAME"};
        // No FROM is needed when the qualifier is itself a table of the catalogue.
        QTest::newRow("after a table name") << "SELECT ORDER_ITEMS." << "ORDER_ITEMS" << "q" << QStringList{"QTY"};
        // An unknown qualifier offers nothing at all; there is no falling back to table names or
        // keywords.
        QTest::newRow("unknown qualifier") << st << "zz" << "" << QStringList{};
        QTest::newRow("named tables' columns, then tables, then keywords")
            << st << "" << "cu" << QStringList{"CUSTOMER_ID", "CUSTOMERS", "CURRENT_DATE", "CURRENT_TIME",
                                              "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR"};
        QTest::newRow("no duplicates across tables") << st << "" << "id" << QStringList{"ID", "IDENTITY"};
        // ORDER_DATE and ORDER_ID would also fit "or", but columns come only from tables the
        // statement names.
        QTest::newRow("no table named: no columns") << "SELECT " << "" << "or" << QStringList{"ORDERS", "ORDER_ITEMS", "OR", "ORDER"};
    }
    void candidates()
    {
        QFETCH(QString, statement);
        QFETCH(QString, qualifier);
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        QCOMPARE(completionCandidates(smallCatalogue(), statement, qualifier, prefix), expected);
    }

    void insideCommentOrLiteral_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain word") << "SELECT na" << false;
        QTest::newRow("line comment") << "SELECT 1 -- na" << true;
        // The line break ends the comment, so only a "--" on the cursor's own line counts.
        QTest::newRow("after a line comment's line") << "SELECT 1 -- x\nFROM OR" << false;
        QTest::newRow("open block comment") << "SELECT /* note\n na" << true;
        QTest::newRow("closed block comment") << "SELECT /* x */ na" << false;
        QTest::newRow("open literal") << "WHERE A = 'na" << true;
        QTest::newRow("closed literal") << "WHERE A = 'x' AND na" << false;
        QTest::newRow("open quoted name") << "SELECT \"Na" << true;
    }
    void insideCommentOrLiteral()
    {
        QFETCH(QString, before);
        QFETCH(bool, inside);
        QCOMPARE(endsInsideCommentOrLiteral(before), inside);
    }

    void keywordsOfBothServers()
    {
        for (const char *w : {"SELECT", "RECREATE", "SUSPEND", "RDB$DB_KEY", "LIMIT", "AUTO_INCREMENT", "SHOW"})
            QVERIFY2(sqlKeywords().contains(w), w);
        // The sorted copy without doubles equals the list only if the list is already in order and
        // has each word once.
        QStringList sorted = sqlKeywords();
        sorted.sort();
        sorted.removeDuplicates();
        QCOMPARE(sqlKeywords(), sorted);
    }
};

QTEST_GUILESS_MAIN(TstSqlCompletion)
#include "tst_sqlcompletion.moc"
