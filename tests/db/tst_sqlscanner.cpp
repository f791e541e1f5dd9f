// The SQL scanner on tricky inputs: every token with its kind and text.
#include <QtTest>

#include "db/sqlscanner.h"

using namespace kvarta;

namespace {

// Turns the scanner's tokens into short strings and compares them with expected ones, so that a
// whole token sequence fits on one data row. kindName supplies the code for a kind, and render
// joins the tokens of one text, including the mark for an open one. Further tests feed one
// SqlScanner line by line, where what is left open passes from one begin call to the next, and
// compare that with scanning the text whole. The last tests check the messages for open constructs
// and the helpers that read a statement's first words and its SET TERM argument.
QString kindName(SqlToken::Kind k)
{
    switch (k) {
    case SqlToken::Space: return "_";
    case SqlToken::Word: return "W";
    case SqlToken::Number: return "N";
    case SqlToken::String: return "S";
    case SqlToken::QuotedIdentifier: return "Q";
    case SqlToken::LineComment: return "LC";
    case SqlToken::BlockComment: return "BC";
    case SqlToken::Parameter: return "P";
    case SqlToken::Terminator: return "T";
    case SqlToken::Symbol: return "Y";
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new kind; until it gets a code, it shows up as "?".
    return "?";
}

// "W:SELECT _ S:'a'" ..., an open token marked with "!".
QString render(const QString &text, const QString &terminator, bool backslashEscapes = false)
{
    QStringList parts;
    for (const SqlToken &t : sqlTokens(text, terminator, backslashEscapes)) {
        if (t.kind == SqlToken::Space) {
            // A run of blanks becomes a single "_", whatever its length or characters, so the
            // expected strings do not check the blanks themselves.
            parts << "_";
            continue;
        }
        // A token holds only its position and length, so its text is cut from the input that was
        // scanned.
        parts << kindName(t.kind) + (t.open ? "!" : "") + ":" + text.mid(t.start, t.length);
    }
    return parts.join(u' ');
}

} // namespace

class TstSqlScanner : public QObject {
    Q_OBJECT
private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("terminator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("doubled quote") << "SELECT 'it''s;' FROM T;" << ";" << "W:SELECT _ S:'it''s;' _ W:FROM _ W:T T:;";
        // The first four quotes are one literal: the outer two delimit it and the inner two stand
        // for one quote. The next two form an empty literal, and the x that touches it is a word
        // of its own.
        QTest::newRow("empty literal and neighbour") << "'''' ''x" << ";" << "S:'''' _ S:'' W:x";
        QTest::newRow("quoted identifier, doubled quote") << "\"a\"\"b;\".C" << ";" << "Q:\"a\"\"b;\" Y:. W:C";
        QTest::newRow("backtick name") << "`a;b`;" << ";" << "Q:`a;b` T:;";
        // The literal ends only at "}'", the closing partner of its opening bracket, so the quote
        // and the semicolon before it are plain content.
        QTest::newRow("q-literal with brackets") << "q'{it's; }'x" << ";" << "S:q'{it's; }' W:x";
        QTest::newRow("q-literal with its own character") << "Q'!a'b!'" << ";" << "S:Q'!a'b!'";
        QTest::newRow("q inside a word is no literal") << "aq'b'" << ";" << "W:aq S:'b'";
        // The comment stops before the line feed, which becomes a blank token, and the quote
        // inside the comment opens nothing.
        QTest::newRow("line comment to the line end") << "a--b;'c\nd;" << ";" << "W:a LC:--b;'c _ W:d T:;";
        QTest::newRow("minus and slash alone") << "a-b/c*d" << ";" << "W:a Y:- W:b Y:/ W:c Y:* W:d";
        QTest::newRow("block comment") << "x/*;'\"*/y" << ";" << "W:x BC:/*;'\"*/ W:y";
        QTest::newRow("comment markers in a literal") << "'-- /* x */'" << ";" << "S:'-- /* x */'";
        QTest::newRow("block comments do not nest") << "/* a /* b */ c */" << ";" << "BC:/* a /* b */ _ W:c _ Y:* Y:/";
        QTest::newRow("named parameters") << "(:p1,:P_2) = :x" << ";" << "Y:( P::p1 Y:, P::P_2 Y:) _ Y:= _ P::x";
        // A colon starts a parameter only if it follows neither a word nor another colon and a
        // name comes after it. In "a:b", "::c" and ":1" it stays a symbol.
        QTest::newRow("no parameter after a word or colon") << "a:b ::c :1" << ";" << "W:a Y:: W:b _ Y:: Y:: W:c _ Y:: N:1";
        QTest::newRow("question mark") << "a=?" << ";" << "W:a Y:= P:?";
        QTest::newRow("names with $ and numbers") << "RDB$DATABASE 1.5e3 _x" << ";" << "W:RDB$DATABASE _ N:1.5e3 _ W:_x";
        QTest::newRow("letters beyond ASCII") << "árvíztűrő='tükör'" << ";" << "W:árvíztűrő Y:= S:'tükör'";
        // With "^" as the terminator, ";" is an ordinary symbol, as it has to be inside procedure
        // bodies.
        QTest::newRow("other terminator") << "a; END^ ^" << "^" << "W:a Y:; _ W:END T:^ _ T:^";
        QTest::newRow("terminator of two characters") << "END!! !" << "!!" << "W:END T:!! _ Y:!";
        // A terminator made of letters matches only as a whole word, so GOTO does not end a
        // statement after its first two letters.
        QTest::newRow("terminator that is a word") << "GOTO GO;GO" << "GO" << "W:GOTO _ T:GO Y:; T:GO";
        // An open literal runs to the end of the text, across the line feed and over the
        // semicolon, as one token.
        QTest::newRow("open literal") << "a 'b;\nc" << ";" << "W:a _ S!:'b;\nc";
        QTest::newRow("open quoted name") << "\"b" << ";" << "Q!:\"b";
        QTest::newRow("open comment") << "a /* b" << ";" << "W:a _ BC!:/* b";
        QTest::newRow("open q-literal") << "q'(a)" << ";" << "S!:q'(a)";
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QString, terminator);
        QFETCH(QString, expected);
        QCOMPARE(render(text, terminator), expected);
        // The tokens cover the text without gaps.
        int at = 0;
        for (const SqlToken &t : sqlTokens(text, terminator)) {
            QCOMPARE(t.start, at);
            // An empty token would pass the start check above without moving the position on.
            QVERIFY(t.length > 0);
            at = t.end();
        }
        // Catches text lost after the last token, which the checks inside the loop cannot see.
        QCOMPARE(at, int(text.size()));
    }

    // MySQL's literals: a backslash escapes the next character, a doubled quote still counts.
    void backslashEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mysql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("escaped quote") << "'it\\'s;' x" << true << "S:'it\\'s;' _ W:x";
        // Without backslash escapes the literal ends at the quote after the backslash. Then s is a
        // word, ";" ends the statement and the last quote opens a literal that takes the rest.
        QTest::newRow("same text elsewhere") << "'it\\'s;' x" << false << "S:'it\\' W:s T:; S!:' x";
        // The two backslashes form one escaped pair, so the quote after them is free to close the
        // literal.
        QTest::newRow("escaped backslash ends") << "'a\\\\' b" << true << "S:'a\\\\' _ W:b";
        QTest::newRow("doubled quote") << "'a''b' c" << true << "S:'a''b' _ W:c";
        QTest::newRow("double-quoted") << "\"x\\\"y\";" << true << "Q:\"x\\\"y\" T:;";
    }
    void backslashEscapes()
    {
        QFETCH(QString, text);
        QFETCH(bool, mysql);
        QFETCH(QString, expected);
        QCOMPARE(render(text, ";", mysql), expected);
    }

    // Line by line: what is open goes on in the next line, with the place where it began.
    void lineByLine()
    {
        // One scanner serves all lines; begin gives it new text but keeps the open construct and
        // the place where it started.
        SqlScanner s;
        const QStringList lines = {"SELECT 'a", "", "b' /* c", "d */ x \"e", "f\" ;"};
        QStringList seen;
        QList<QPair<int, int>> openAt;
        for (int i = 0; i < lines.size(); ++i) {
            s.begin(lines.at(i), i + 1);
            SqlToken t;
            // The loop has to run until next returns false, since only then is it settled what the
            // line leaves open.
            while (s.next(t))
                if (t.kind != SqlToken::Space)
                    seen << kindName(t.kind) + (t.continued ? "+" : "") + (t.open ? "!" : "") + ":" + lines.at(i).mid(t.start, t.length);
            // Lines and columns count from 1, so a pair of zeros can stand for nothing open. In
            // the first line the quote is the eighth character, giving {1, 8}; the empty second
            // line has no tokens and leaves that pair as it was.
            openAt << qMakePair(s.insideOpen() ? s.openLine() : 0, s.insideOpen() ? s.openColumn() : 0);
        }
        QCOMPARE(seen, (QStringList{"W:SELECT", "S!:'a", "S+:b'", "BC!:/* c", "BC+:d */", "W:x", "Q!:\"e", "Q+:f\"", "T:;"}));
        QCOMPARE(openAt, (QList<QPair<int, int>>{{1, 8}, {1, 8}, {3, 4}, {4, 8}, {0, 0}}));
    }

    // Random texts of the characters that matter: the tokens always cover the text, and reading it
    // line by line leaves the same construct open, opened at the same place, as reading it whole.
    void randomTexts()
    {
        const QString alphabet = QStringLiteral("'\"`-/*;:?q{}^ a1\n\t(");
        // The fixed start value gives the same texts in every run, so a failure can be repeated.
        quint32 x = 2024;
        for (int round = 0; round < 3000; ++round) {
            QString text;
            x = x * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods. Lengths run from 0 to 39, so the empty text can occur too.
            const int len = int((x >> 16) % 40);
            for (int i = 0; i < len; ++i) {
                x = x * 1103515245u + 12345u;
                text += alphabet.at(int((x >> 16) % alphabet.size()));
            }
            SqlScanner whole;
            whole.begin(text);
            SqlToken t;
            int at = 0;
            while (whole.next(t)) {
                QCOMPARE(t.start, at);
                QVERIFY(t.length > 0);
                at = t.end();
            }
            QCOMPARE(at, int(text.size()));

            SqlScanner byLine;
            // The split removes the line feeds, so byLine learns of a line change only through the
            // number passed to begin.
            const QStringList lines = text.split(u'\n');
            for (int i = 0; i < lines.size(); ++i) {
                byLine.begin(lines.at(i), i + 1);
                while (byLine.next(t)) {}
            }
            QVERIFY2(byLine.insideOpen() == whole.insideOpen(), qPrintable(text));
            // The message names the line and column of the opening, so comparing the texts
            // compares the places as well.
            QCOMPARE(byLine.openConstructMessage(), whole.openConstructMessage());
        }
    }

    void openMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("string") << "SELECT\n  x = 'a" << "Unterminated string: the literal opened at line 2, column 7 is not closed.";
        QTest::newRow("name") << "\"" << "Unterminated quoted identifier: the name opened at line 1, column 1 is not closed.";
        // A tab counts as one column, which puts the comment mark in column 2.
        QTest::newRow("comment") << "a;\n\n\t/*" << "Unterminated comment: the \"/*\" at line 3, column 2 is not closed.";
        QTest::newRow("nothing open") << "'a' /* b */ \"c\"" << "";
    }
    void openMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        SqlScanner s;
        s.begin(text);
        SqlToken t;
        // The message is asked for only after all tokens have been read, because a construct
        // counts as open once the text has run out.
        while (s.next(t)) {}
        QCOMPARE(s.openConstructMessage(), message);
    }

    void statementWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("leading");
        QTest::addColumn<QString>("setTerm");
        QTest::newRow("comments before") << "-- x\n/* y */ select a" << "SELECT" << QStringList{"SELECT", "A"} << "";
        // The parenthesis leaves the first keyword empty, yet sqlLeadingWords skips it and goes on
        // until the number.
        QTest::newRow("parenthesis") << "(SELECT 1)" << "" << QStringList{"SELECT"} << "";
        QTest::newRow("literal first") << "'SELECT'" << "" << QStringList{} << "";
        QTest::newRow("create or alter") << "create or alter procedure P" << "CREATE"
                                         << QStringList{"CREATE", "OR", "ALTER", "PROCEDURE", "P"} << "";
        QTest::newRow("set term") << "SET TERM ^ " << "SET" << QStringList{"SET", "TERM"} << "^";
        QTest::newRow("set terminator, comment after") << "/* c */ set terminator !! -- back" << "SET"
                                                       << QStringList{"SET", "TERMINATOR"} << "!!";
        QTest::newRow("set term without one") << "SET TERM" << "SET" << QStringList{"SET", "TERM"} << "";
        // Two candidates after TERM give no argument at all instead of the first one; a lone quote
        // in the next row is refused in the same way.
        QTest::newRow("set term with two") << "SET TERM ^ ;" << "SET" << QStringList{"SET", "TERM"} << "";
        QTest::newRow("set term to a quote") << "SET TERM '" << "SET" << QStringList{"SET", "TERM"} << "";
        QTest::newRow("set transaction") << "SET TRANSACTION" << "SET" << QStringList{"SET", "TRANSACTION"} << "";
    }
    void statementWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QStringList, leading);
        QFETCH(QString, setTerm);
        QCOMPARE(sqlFirstKeyword(text), first);
        // At most five words are asked for, which the "create or alter" row uses up exactly. Both
        // helpers return the words in upper case.
        QCOMPARE(sqlLeadingWords(text, 5), leading);
        QCOMPARE(setTermArgument(text), setTerm);
    }
};

QTEST_GUILESS_MAIN(TstSqlScanner)
#include "tst_sqlscanner.moc"
