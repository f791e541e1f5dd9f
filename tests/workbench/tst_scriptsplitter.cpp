// How the command area is cut into statements.
#include <QtTest>

#include "workbench/scriptsplitter.h"

using namespace kvarta;
using Statements = QList<QStringList>;

namespace {

// Pins down how a script is cut into statements: a text goes in, and the statements come out as
// lists of lines that are compared with the expected ones. The data rows run through splitScript
// or splitScriptLines, while splitAll drives a ScriptSplitter by hand where the log lines, the
// terminator flag and the error of a statement are wanted. The four lists here grow together, so
// the same index in each belongs to one statement. The last cases map a cursor place back to a
// statement index.
struct Split {
    QList<QStringList> lines, logLines;
    QList<bool> terminated;
    QStringList errors;
};

// Feeds one line at a time to a single splitter, since an open literal or comment has to carry
// over to the next line. Even an empty text gives one line here, so the call that marks the end of
// the text is made exactly once.
Split splitAll(const QString &text, bool keepComments)
{
    const QStringList input = text.split(u'\n');
    ScriptSplitter s(keepComments);
    Split out;
    for (int i = 0; i < input.size(); ++i)
        for (const auto &st : s.feed(input.at(i), i == input.size() - 1)) {
            out.lines << st.lines;
            out.logLines << st.logLines;
            out.terminated << st.terminated;
            out.errors << st.error;
        }
    return out;
}

} // namespace

class TstScriptSplitter : public QObject {
    Q_OBJECT
private slots:
    // What is sent: the lines as typed from the first token to the terminator.
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keepComments");
        // An outer entry is a statement and an inner one a line of it, without the terminator that
        // ended it. A ";" that is still in the expected text was therefore not taken as an end.
        QTest::addColumn<Statements>("expected");
        QTest::newRow("two statements, comment line between")
            << "SELECT ID FROM ORDERS;\n/* only a comment */\nDELETE FROM TMP_X\nWHERE ID = 1;" << false
            << Statements{{"SELECT ID FROM ORDERS"}, {"DELETE FROM TMP_X", "WHERE ID = 1"}};
        QTest::newRow("last statement without terminator") << "UPDATE T SET A = 1" << false
                                                           << Statements{{"UPDATE T SET A = 1"}};
        QTest::newRow("double terminator stripped") << "DELETE FROM T;;" << false << Statements{{"DELETE FROM T"}};
        QTest::newRow("trailing blanks and closed comment") << "SELECT 1 FROM X;\n\n/* c */\n  " << false
                                                            << Statements{{"SELECT 1 FROM X"}};
        QTest::newRow("multi-line comment") << "/* a\nb;\nc */ SELECT 2 FROM Z;" << false
                                            << Statements{{"SELECT 2 FROM Z"}};
        QTest::newRow("comments kept when enabled") << "/* a */ SELECT 1;" << true
                                                    << Statements{{"/* a */ SELECT 1"}};
        // A trigger body holds its own ";", so without SET TERM nothing marks its end and the rest
        // of the text, the SELECT included, goes into the one statement. Only the ";" at the very
        // end is taken off: "END;" keeps its own.
        QTest::newRow("trigger runs to the end")
            << "CREATE TRIGGER T1 FOR X\nAS BEGIN\n  NEW.A = 1;\nEND;\nSELECT 1 FROM X;" << false
            << Statements{{"CREATE TRIGGER T1 FOR X", "AS BEGIN", "  NEW.A = 1;", "END;", "SELECT 1 FROM X"}};
        // With INACTIVE there is no body, so the first ";" ends the statement as usual and the
        // SELECT comes out as a second one.
        QTest::newRow("inactive trigger is ordinary") << "ALTER TRIGGER T1 INACTIVE;\nSELECT 1 FROM X;" << false
                                                      << Statements{{"ALTER TRIGGER T1 INACTIVE"}, {"SELECT 1 FROM X"}};
        QTest::newRow("only blank lines") << "\n  \n" << false << Statements{};

        // A line end inside a literal, a quoted name or a comment ends nothing.
        QTest::newRow("literal with ; at a line end")
            << "INSERT INTO T VALUES (1, 'első sor;\nmásodik sor');\nSELECT 1 FROM T;" << false
            << Statements{{"INSERT INTO T VALUES (1, 'első sor;", "második sor')"}, {"SELECT 1 FROM T"}};
        // Two quotes in a row stand for one quote inside the literal and do not close it. The
        // literal opened before it''s therefore runs over the line break and past ''quoted''; up
        // to the quote before the bracket, and only the ";" after the bracket ends the statement.
        QTest::newRow("doubled quote before the line end")
            << "INSERT INTO T VALUES ('it''s;\n''quoted'';');" << false
            << Statements{{"INSERT INTO T VALUES ('it''s;", "''quoted'';')"}};
        QTest::newRow("quoted identifier across lines") << "SELECT 1 AS \"a;\nb\" FROM T;" << false
                                                        << Statements{{"SELECT 1 AS \"a;", "b\" FROM T"}};
        // The literal opened by q'{ closes at }' and not at the quote in it's, so the ";" after
        // that word is text. The one after FROM T is the first real end.
        QTest::newRow("q-literal") << "SELECT q'{it's; fine}' FROM T; SELECT 2 FROM T;" << false
                                   << Statements{{"SELECT q'{it's; fine}' FROM T"}, {"SELECT 2 FROM T"}};
        // A "--" comment inside a statement is sent along even with comments off, whereas block
        // comments are taken out. Its ";" must not count, otherwise FROM T would become a
        // statement of its own.
        QTest::newRow("line comment hides its ;") << "SELECT 1 -- first;\nFROM T;" << false
                                                  << Statements{{"SELECT 1 -- first;", "FROM T"}};
        QTest::newRow("kept comment across lines") << "SELECT 1 /* a;\nb; */ FROM T;" << true
                                                   << Statements{{"SELECT 1 /* a;", "b; */ FROM T"}};

        // Lines as typed: blanks at the start, blank lines inside, a literal's own blanks.
        QTest::newRow("indentation and blank lines kept")
            << "CREATE VIEW V AS\n  SELECT ID\n\n    FROM T;" << false
            << Statements{{"CREATE VIEW V AS", "  SELECT ID", "", "    FROM T"}};
        // The two blanks before INSERT go because a statement starts at its first token. Those
        // after the opening quote and on the later lines are part of the value and must survive,
        // the empty line too.
        QTest::newRow("blanks of a multi-line literal")
            << "  INSERT INTO T VALUES ('   a\n\n   b  ');" << false
            << Statements{{"INSERT INTO T VALUES ('   a", "", "   b  ')"}};

        // Text after a closed comment stays; the comment is removed without gluing words.
        QTest::newRow("text after a closed comment") << "SELECT 1 /* note */ FROM X;\nSELECT 2 FROM Y;" << false
                                                     << Statements{{"SELECT 1 FROM X"}, {"SELECT 2 FROM Y"}};
        // One blank takes the comment's place, as SELECT 1FROM X would otherwise come out.
        QTest::newRow("comment between two words") << "SELECT 1/*x*/FROM X;" << false << Statements{{"SELECT 1 FROM X"}};
        QTest::newRow("comment closing on a later line") << "SELECT 1 /* a\nb */ FROM X;" << false
                                                         << Statements{{"SELECT 1", "FROM X"}};

        // Several statements on one line.
        QTest::newRow("two on one line") << "recreate table t(id int); commit;" << false
                                         << Statements{{"recreate table t(id int)"}, {"commit"}};
        QTest::newRow("one and a half") << "SELECT 1 FROM A; SELECT 2\nFROM B;" << false
                                        << Statements{{"SELECT 1 FROM A"}, {"SELECT 2", "FROM B"}};
        QTest::newRow("inactive trigger then more") << "ALTER TRIGGER T1 INACTIVE; ALTER TRIGGER T2 INACTIVE;" << false
                                                    << Statements{{"ALTER TRIGGER T1 INACTIVE"}, {"ALTER TRIGGER T2 INACTIVE"}};
        QTest::newRow("trigger word in a literal") << "INSERT INTO T VALUES (' TRIGGER ');\nSELECT 1 FROM T;" << false
                                                   << Statements{{"INSERT INTO T VALUES (' TRIGGER ')"}, {"SELECT 1 FROM T"}};

        // SET TERM: not sent; the new terminator ends statements, ";" inside bodies does not.
        QTest::newRow("set term")
            << "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  UPDATE T SET A = 1;\nEND^\nSET TERM ; ^\nSELECT 1 FROM T;\nCOMMIT;"
            << false
            << Statements{{"CREATE PROCEDURE P AS", "BEGIN", "  UPDATE T SET A = 1;", "END"}, {"SELECT 1 FROM T"}, {"COMMIT"}};
        // The terminator may be longer than one character. Once it is set, the trigger ends at !!
        // like other statements, so the INSERT after it comes out separately instead of being
        // swallowed to the end of the text.
        QTest::newRow("set term, trigger not to the end")
            << "SET TERM !! ;\nCREATE TRIGGER TR FOR T AS BEGIN NEW.A = 1; END!!\nSET TERM ; !!\nINSERT INTO T VALUES (1);"
            << false
            << Statements{{"CREATE TRIGGER TR FOR T AS BEGIN NEW.A = 1; END"}, {"INSERT INTO T VALUES (1)"}};
        // Between the two SET TERM commands only ^ ends a statement, so both selects up to it make
        // one. The change applies at once to the rest of the same line, which is why "select 3
        // from t" ends at ";" again.
        QTest::newRow("set term in lower case, on one line")
            << "set term ^ ; select 1 from t; select 2 from t^ set term ; ^ select 3 from t;" << false
            << Statements{{"select 1 from t; select 2 from t"}, {"select 3 from t"}};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(bool, keepComments);
        QFETCH(Statements, expected);
        QCOMPARE(splitScript(text, keepComments), expected);
    }

    // The logs get the lines trimmed and without empty ones; a terminator is remembered.
    void logLinesAndTerminator()
    {
        const Split s = splitAll("  UPDATE T\n\n    SET A = 1;\nSELECT 1\n  FROM T  ", false);
        QCOMPARE(s.logLines, (Statements{{"UPDATE T", "SET A = 1"}, {"SELECT 1", "FROM T"}}));
        QCOMPARE(s.lines, (Statements{{"UPDATE T", "", "    SET A = 1"}, {"SELECT 1", "  FROM T"}}));
        QCOMPARE(s.terminated, (QList<bool>{true, false}));
        QCOMPARE(s.errors, (QStringList{QString(), QString()}));
    }

    // Something left open at the end of the text is an error of the statement it is in, with the
    // place where it was opened.
    void unclosedAtTheEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keepComments");
        QTest::addColumn<Statements>("lines");
        QTest::addColumn<QString>("error");
        QTest::newRow("string") << "SELECT 1 FROM T;\n\nSELECT 'ab\n  c;\nSELECT 2 FROM T;" << false
                                << Statements{{"SELECT 1 FROM T"}, {"SELECT 'ab", "  c;", "SELECT 2 FROM T;"}}
                                << "Unterminated string: the literal opened at line 3, column 8 is not closed.";
        QTest::newRow("quoted name") << "SELECT \"A FROM T;" << false << Statements{{"SELECT \"A FROM T;"}}
                                     << "Unterminated quoted identifier: the name opened at line 1, column 8 is not closed.";
        QTest::newRow("comment in a statement") << "SELECT ID FROM T;\nSELECT 1 /* open\nFROM T;\nSELECT 2 FROM T;" << false
                                                << Statements{{"SELECT ID FROM T"}, {"SELECT 1 /* open", "FROM T;", "SELECT 2 FROM T;"}}
                                                << "Unterminated comment: the \"/*\" at line 2, column 10 is not closed.";
        QTest::newRow("comment between statements") << "SELECT ID FROM T;\n  /* open\nSELECT 1 FROM T;" << false
                                                     << Statements{{"SELECT ID FROM T"}, {"/* open", "SELECT 1 FROM T;"}}
                                                     << "Unterminated comment: the \"/*\" at line 2, column 3 is not closed.";
        QTest::newRow("comment kept") << "SELECT ID FROM T; /* open" << true << Statements{{"SELECT ID FROM T"}, {"/* open"}}
                                      << "Unterminated comment: the \"/*\" at line 1, column 19 is not closed.";
    }
    void unclosedAtTheEnd()
    {
        QFETCH(QString, text);
        QFETCH(bool, keepComments);
        QFETCH(Statements, lines);
        QFETCH(QString, error);
        const Split s = splitAll(text, keepComments);
        QCOMPARE(s.lines, lines);
        QCOMPARE(s.errors.last(), error);
        for (int i = 0; i + 1 < s.errors.size(); ++i) QVERIFY(s.errors.at(i).isEmpty());
    }

    // Where each statement stands: the line of its first code (comments before it do not count),
    // the line it ends on and its terminator's column.
    void positions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("where");   // first, last, endColumn per statement
        // Lines and columns count from 0 here, unlike in the error texts. The first ";" follows 15
        // characters; the second statement starts at column 17 and has the same length, so its ";"
        // is at 17 + 15 = 32.
        QTest::newRow("two on a line, one spanning two")
            << "SELECT 1 FROM A; SELECT 2 FROM B;\nUPDATE X\n  SET Y = 1;" << QList<int>{0, 0, 15, 0, 0, 32, 1, 2, 11};
        QTest::newRow("leading comment and blank lines")
            << "\n-- note\n/* more */\n  DELETE FROM T" << QList<int>{3, 3, -1};
        QTest::newRow("trigger body to the end") << "CREATE TABLE T (A INT);\nCREATE TRIGGER TR FOR T\nAS BEGIN\n  A = 1;\nEND;\n"
                                                 << QList<int>{0, 0, 22, 1, 4, -1};
        QTest::newRow("SET TERM is not a statement") << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\nSELECT 1 FROM R;"
                                                     << QList<int>{1, 1, 37, 3, 3, 15};
        QTest::newRow("unclosed literal") << "SELECT 1;\nSELECT 'abc\nFROM X" << QList<int>{0, 0, 8, 1, 2, -1};
    }
    void positions()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, where);
        const QVector<ScriptSplitter::Statement> sts = splitScriptLines(text.split(u'\n'));
        QList<int> got;
        for (const auto &st : sts) got << st.firstLine << st.lastLine << st.endColumn;
        QCOMPARE(got, where);
    }

    // The statement under the cursor.
    void statementUnderCursor_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("index");
        // 0: SELECT 1 FROM A; SELECT 2 FROM B;   1: (blank)   2: UPDATE X   3:   SET Y = 1;   4: -- c
        QTest::newRow("start of the first") << 0 << 0 << 0;
        QTest::newRow("on the first's terminator") << 0 << 15 << 0;
        QTest::newRow("just after the first's terminator") << 0 << 16 << 1;
        // No statement follows on this line, so a column past its end, here 40 in a line of 33
        // characters, still gives the last one.
        QTest::newRow("after the line's last terminator") << 0 << 40 << 1;
        QTest::newRow("blank line between") << 1 << 0 << -1;
        QTest::newRow("first line of a two-line statement") << 2 << 3 << 2;
        QTest::newRow("its second line") << 3 << 12 << 2;
        QTest::newRow("comment after the last") << 4 << 2 << -1;
    }
    void statementUnderCursor()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, index);
        const QStringList text = {"SELECT 1 FROM A; SELECT 2 FROM B;", "", "UPDATE X", "  SET Y = 1;", "-- c"};
        QCOMPARE(statementIndexAt(splitScriptLines(text), line, column), index);
    }
};

QTEST_GUILESS_MAIN(TstScriptSplitter)
#include "tst_scriptsplitter.moc"
