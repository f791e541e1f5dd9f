// How the command area is cut into statements.
#include <QtTest>

#include "workbench/scriptsplitter.h"

using namespace kvarta;
using Statements = QList<QStringList>;

class TstScriptSplitter : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keepComments");
        QTest::addColumn<Statements>("expected");
        QTest::newRow("two statements, comment line between")
            << "SELECT ID FROM ORDERS;\n/* only a comment */\nDELETE FROM TMP_X\nWHERE ID = 1;" << false
            << Statements{{"SELECT ID FROM ORDERS"}, {"DELETE FROM TMP_X", "WHERE ID = 1"}};
        QTest::newRow("last statement without terminator") << "UPDATE T SET A = 1" << false
                                                           << Statements{{"UPDATE T SET A = 1"}};
        QTest::newRow("double terminator stripped") << "DELETE FROM T;;" << false << Statements{{"DELETE FROM T"}};
        QTest::newRow("trailing blanks and closed comment") << "SELECT 1 FROM X;\n\n/* c */\n  " << false
                                                            << Statements{{"SELECT 1 FROM X"}};
        QTest::newRow("text after a closing comment on the same line is lost")
            << "SELECT 1 /* note */ FROM X;\nFROM Y;" << false << Statements{{"SELECT 1", "FROM Y"}};
        QTest::newRow("multi-line comment") << "/* a\nb;\nc */ SELECT 2 FROM Z;" << false
                                            << Statements{{"SELECT 2 FROM Z"}};
        QTest::newRow("comments kept when enabled") << "/* a */ SELECT 1;" << true
                                                    << Statements{{"/* a */ SELECT 1"}};
        QTest::newRow("trigger runs to the end")
            << "CREATE TRIGGER T1 FOR X\nAS BEGIN\n  NEW.A = 1;\nEND;\nSELECT 1 FROM X;" << false
            << Statements{{"CREATE TRIGGER T1 FOR X", "AS BEGIN", "NEW.A = 1;", "END;", "SELECT 1 FROM X"}};
        QTest::newRow("inactive trigger is ordinary") << "ALTER TRIGGER T1 INACTIVE;\nSELECT 1 FROM X;" << false
                                                      << Statements{{"ALTER TRIGGER T1 INACTIVE"}, {"SELECT 1 FROM X"}};
        QTest::newRow("only blank lines") << "\n  \n" << false << Statements{};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(bool, keepComments);
        QFETCH(Statements, expected);
        QCOMPARE(splitScript(text, keepComments), expected);
    }

    void lastInputLineIsKept()
    {
        ScriptSplitter s;
        QVERIFY(!s.feed("INSERT INTO T", false));
        QVERIFY(s.feed("VALUES (1);  ", false));
        const auto st = s.takeStatement();
        QCOMPARE(st.lines, (QStringList{"INSERT INTO T", "VALUES (1)"}));
        QCOMPARE(st.lastInputLine, QStringLiteral("VALUES (1);  "));
    }
};

QTEST_GUILESS_MAIN(TstScriptSplitter)
#include "tst_scriptsplitter.moc"
