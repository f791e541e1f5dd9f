// "kvarta run" on real embedded Firebird files: the logs on the two streams, the exit codes, the
// options, the printed result and scripts that are not SQL at all.
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>

#include "db/connection.h"
#include "testsupport.h"
#include "cli/runcommand.h"
#include "commandrun.h"

using namespace kvarta;

namespace {

// Runs SQL scripts through the batch command in-process and compares the executed log, the error
// log, the exit code and the state of the database afterwards. runBatch() feeds the command its
// arguments and standard input and returns an Outcome whose lines have their time stamps replaced,
// so that whole logs can be compared. Tests write their scripts into a shared temporary folder and
// usually start from freshDb(), which gives known rows to count against. The MySQL tests take
// their server from environment variables, and endlessStandardInput() calls the command directly
// because it needs its own input device.
struct Outcome {
    int code = -1;
    QStringList out, err;   // lines, time stamps replaced by "T"
};

// Replaces each time stamp by "T" and splits the text into lines, which makes logs from different
// moments equal.
QStringList stampless(const QString &text)
{
    static const QRegularExpression stamp(QStringLiteral("\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    QString t = text;
    t.replace(stamp, QStringLiteral("T"));
    QStringList lines = t.split(u'\n');
    // Text that ends in a newline splits into one empty string too many: "a\n" gives "a" and "".
    // Only that one is dropped, so an extra blank line at the end of a log would still be noticed.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

Outcome runBatch(const QStringList &args, const QByteArray &standardInput = {})
{
    // QBuffer needs a pointer to a byte array it may change, hence the copy of the constant
    // parameter. It must outlive the call below.
    QByteArray in = standardInput;
    QBuffer inBuffer(&in);
    // The lambda adapts runBatchCommand(), which takes four arguments, to the two-stream form that
    // runCommand() calls.
    const CommandRun r = runCommand([&](QTextStream &out, QTextStream &err) {
        return runBatchCommand(args, out, err, inBuffer);
    });
    return {r.code, stampless(r.out), stampless(r.err)};
}

// Returns an empty path if the file can't be opened or not all bytes were written. The bytes go
// out unchanged, with no text conversion, which the tests with NUL and invalid UTF-8 depend on.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// Builds the first line of an error report for the given exception class. The server's own message
// follows on the next line, so tests can compare this line exactly and search the other loosely.
QString reportLine(const QString &cls)
{
    return QStringLiteral("The ScriptRunner named kvarta_run on () raised a(n) %1 exception. Original message:").arg(cls);
}

// Standard input that never ends, like /dev/zero.
class EndlessInput : public QIODevice {
public:
    // Counts the bytes handed out, including those QIODevice reads ahead into its buffer, and so
    // can exceed what the caller asked for.
    qint64 served = 0;
    // A sequential device has no known size, so the command can't find out in advance that the
    // input is too large and has to stop while reading.
    bool isSequential() const override { return true; }

protected:
    // Fills every request completely and never reports an end or an error, so only the reader's
    // own limit can finish the reading.
    qint64 readData(char *data, qint64 maxSize) override
    {
        memset(data, '-', size_t(maxSize));
        served += maxSize;
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

// Gives -1 when no valid value comes back, so that a failed query can't pass for an empty table.
// The table name goes into the SQL as it is.
qint64 countRows(const QString &db, const QString &table)
{
    const QVariant v = testsupport::firebirdValue(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return v.isValid() ? v.toLongLong() : -1;
}

} // namespace

class TestBatchRun : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Used by exitCodes() alone, which creates it for its first data row and keeps it for the
    // others. Sharing works because the scripts there only select.
    QString m_db;

    // A fresh database for every test: T (ID primary key, NAME) with rows 1 'a' and 2 null.
    QString freshDb(const QString &name)
    {
        // All files lie in the same folder, so each caller passes a name of its own.
        const QString db = testsupport::newFirebirdFile(m_dir, name);
        testsupport::runFirebird(db, {QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"),
                                      QStringLiteral("INSERT INTO T VALUES (1, 'a')"),
                                      QStringLiteral("INSERT INTO T VALUES (2, NULL)")});
        return db;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void logsOnBothStreams()
    {
        const QString db = freshDb(QStringLiteral("logs.fdb"));
        // The second statement spans two lines and changes nothing, as there is no ID 99; the
        // third names a missing table. The comment between them must not appear in the log.
        const QString a = writeFile(m_dir, QStringLiteral("a.sql"),
                                    "INSERT INTO T VALUES (3, 'c');\n"
                                    "/* a comment */\n"
                                    "UPDATE T SET NAME = 'x'\n"
                                    "WHERE ID = 99;\n"
                                    "INSERT INTO NOPE VALUES (1);\n");
        // The SELECT finds 3 rows only if the insert made by the first script is visible to the
        // second.
        const QString b = writeFile(m_dir, QStringLiteral("b.sql"), "select ID from T;\nCREATE TABLE U (A INTEGER)");
        const Outcome o = runBatch({QStringLiteral("--database"), db, QStringLiteral("--unaffected-is-error"), a, b});
        QCOMPARE(o.code, 1);
        // The second file goes on with the numbering; its last statement has no ";" and is logged with one.
        QCOMPARE(o.out, (QStringList{
                            QStringLiteral("/* #1. command, start: T */"), QStringLiteral("INSERT INTO T VALUES (3, 'c')"),
                            QStringLiteral("/* 1 rows affected, end: T */"),
                            QStringLiteral("/* #2. command, start: T */"), QStringLiteral("UPDATE T SET NAME = 'x'"),
                            QStringLiteral("WHERE ID = 99"), QStringLiteral("/* 0 rows affected, end: T */"),
                            QStringLiteral("/* #4. command, start: T */"), QStringLiteral("select ID from T"),
                            QStringLiteral("/* 3 rows selected, end:  T */"),
                            QStringLiteral("/* #5. command, start: T */"), QStringLiteral("CREATE TABLE U (A INTEGER);"),
                            QStringLiteral("/* Done, end: T */")}));
        // The unaffected UPDATE is in the error log too, without a report; the failed INSERT with one.
        QCOMPARE(o.err.size(), 7);
        // For the unaffected UPDATE there is only a header and the statement, and the next header
        // follows directly at index 3.
        QCOMPARE(o.err.mid(0, 3), (QStringList{QStringLiteral("/* #2. command */"), QStringLiteral("UPDATE T SET NAME = 'x'"),
                                               QStringLiteral("WHERE ID = 99")}));
        QCOMPARE(o.err.mid(3, 3), (QStringList{QStringLiteral("/* #3. command */"),
                                               QStringLiteral("INSERT INTO NOPE VALUES (1)"),
                                               reportLine(QStringLiteral("EDatabaseError"))}));
        // Only the table name is looked for, since the wording of the message belongs to the
        // server.
        QVERIFY2(o.err.at(6).contains(QLatin1String("NOPE")), qPrintable(o.err.join(u'\n')));
        // The count is read after the run has ended and without its connection, so it shows what
        // was really committed.
        QCOMPARE(countRows(db, QStringLiteral("T")), 3);   // committed
    }

    // A Firebird script runs in one transaction: later statements see earlier ones, the script's
    // own COMMIT/ROLLBACK/SET TRANSACTION act on it, and a change the server refuses only when it
    // is committed fails that statement and leaves nothing open.
    void firebirdTransactions_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("outHas");
        QTest::addColumn<QString>("errHas");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("returning sees the insert")
            << QStringList() << QByteArray("INSERT INTO T VALUES (3, 'b');\nUPDATE T SET NAME = 'y' WHERE ID = 3 RETURNING NAME;\n")
            << 0 << "/* 1 rows affected" << "" << "SELECT NAME FROM T WHERE ID = 3" << "y";
        // Both statements change row 1. If the procedure ran in another transaction it would meet
        // the row still locked by the UPDATE, which is what the time check in
        // firebirdTransactions() watches for.
        QTest::newRow("procedure after update")
            << QStringList{"CREATE PROCEDURE P AS BEGIN UPDATE T SET NAME = 'p' WHERE ID = 1; END"}
            << QByteArray("UPDATE T SET NAME = 'x' WHERE ID = 1;\nEXECUTE PROCEDURE P;\n") << 0 << "" << ""
            << "SELECT NAME FROM T WHERE ID = 1" << "p";
        // The null in row 1 makes the ALTER fail. The expected "2/0" means that both inserts
        // survived and the column still accepts nulls; COALESCE is there because the catalogue may
        // hold null for such a column's flag.
        QTest::newRow("not null refused at commit")
            << QStringList{"CREATE TABLE L (ID INTEGER, TXT VARCHAR(5))"}
            << QByteArray("INSERT INTO L VALUES (1, NULL);\nALTER TABLE L ALTER COLUMN TXT SET NOT NULL;\n"
                          "INSERT INTO L VALUES (2, 'x');\n")
            << 1 << "/* #3. command" << "/* #2. command */"
            << "SELECT COUNT(*) || '/' || MAX(COALESCE(F.RDB$NULL_FLAG, 0)) FROM L CROSS JOIN RDB$RELATION_FIELDS F "
               "WHERE F.RDB$RELATION_NAME = 'L' AND F.RDB$FIELD_NAME = 'TXT'"
            << "2/0";
        // Row 3 repeats the name 'a' of row 1, so the unique index is refused. "4/0" stands for
        // the two original rows plus both inserts, and no index.
        QTest::newRow("unique index over duplicates")
            << QStringList() << QByteArray("INSERT INTO T VALUES (3, 'a');\nCREATE UNIQUE INDEX UX ON T (NAME);\nINSERT INTO T VALUES (4, 'z');\n")
            << 1 << "/* #3. command" << "/* #2. command */"
            << "SELECT (SELECT COUNT(*) FROM T) || '/' || COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UX'" << "4/0";
        // The length is passed because QByteArray would otherwise end the text at the NUL. A
        // command that cut the statement there would run "delete from T" without its condition, so
        // both rows still being present is the point of the check.
        QTest::newRow("NUL inside a statement")
            << QStringList() << QByteArray("delete from T\0 where ID = 1;\n", 30) << 1 << "" << "NUL"
            << "SELECT COUNT(*) FROM T" << "2";
        // Row 3 is saved by the script's COMMIT and row 4 undone by its ROLLBACK, which leaves 1,
        // 2 and 3.
        QTest::newRow("own commit and rollback")
            << QStringList() << QByteArray("INSERT INTO T VALUES (3, 'c');\nCOMMIT;\nINSERT INTO T VALUES (4, 'd');\nROLLBACK;\n")
            << 0 << "" << "" << "SELECT COUNT(*) FROM T" << "3";
        // The INSERT fails only if the script's own SET TRANSACTION really decides the transaction
        // it runs in.
        QTest::newRow("set transaction read only")
            << QStringList() << QByteArray("SET TRANSACTION READ ONLY;\nINSERT INTO T VALUES (5, 'e');\n") << 1 << ""
            << "/* #2. command */" << "SELECT COUNT(*) FROM T" << "2";
        // While "^" is the terminator, the semicolons in the trigger body don't split it. The
        // trigger turns 'c' and 'd' into "C,D", which proves that it was created whole and before
        // the two inserts.
        QTest::newRow("set term around a trigger in the middle")
            << QStringList()
            << QByteArray("SET TERM ^ ;\nCREATE TRIGGER TR_T FOR T BEFORE INSERT AS\nBEGIN\n  NEW.NAME = UPPER(NEW.NAME);\n"
                          "END^\nSET TERM ; ^\nINSERT INTO T VALUES (3, 'c'); INSERT INTO T VALUES (4, 'd');\n")
            << 0 << "/* #3. command" << "" << "SELECT LIST(NAME) FROM T WHERE ID > 2" << "C,D";
        // GEN writes one row to WLOG for each row it returns. Running the query a second time, for
        // example to count its rows, would leave 200 there and not 100.
        QTest::newRow("a select runs once")
            << QStringList{"CREATE TABLE WLOG (N INTEGER)",
                           "CREATE PROCEDURE GEN RETURNS (N INTEGER) AS BEGIN N = 0; WHILE (N < 100) DO BEGIN "
                           "INSERT INTO WLOG VALUES (:N); SUSPEND; N = N + 1; END END"}
            << QByteArray("SELECT N FROM GEN;\n") << 0 << "/* 100 rows selected" << "" << "SELECT COUNT(*) FROM WLOG" << "100";
    }
    void firebirdTransactions()
    {
        QFETCH(QStringList, setup);
        QFETCH(QByteArray, script);
        QFETCH(int, code);
        QFETCH(QString, outHas);
        QFETCH(QString, errHas);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        const QString db = freshDb(QStringLiteral("tr_%1.fdb").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        testsupport::runFirebird(db, setup);
        const QString file = writeFile(m_dir, QStringLiteral("tr.sql"), script);
        QElapsedTimer t;
        t.start();
        const Outcome o = runBatch({QStringLiteral("--database"), db, file});
        // Both logs together serve as the failure text, since a missing entry in one is often
        // explained by the other.
        const QString all = o.out.join(u'\n') + QStringLiteral("\n--\n") + o.err.join(u'\n');
        // Statements blocking each other across connections would show as a long wait, so the time
        // is checked before the results.
        QVERIFY2(t.elapsed() < 60000, "the run waited on a lock");
        QCOMPARE(o.code, code);
        // An empty outHas or errHas means that nothing is checked on that stream, unlike in
        // exitCodes(), where an empty errHas demands an empty error log.
        if (!outHas.isEmpty()) QVERIFY2(o.out.join(u'\n').contains(outHas), qPrintable(all));
        if (!errHas.isEmpty()) QVERIFY2(o.err.join(u'\n').contains(errHas), qPrintable(all));
        QCOMPARE(testsupport::firebirdValue(db, check).toString(), expected);
    }

    // Code 0 means that all statements succeeded, 1 that a statement failed, and 2 that the run
    // was refused before any statement ran. Arguments starting with "@" are replaced in
    // exitCodes().
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errHas");
        QTest::newRow("all succeed") << QStringList{QStringLiteral("@db"), QStringLiteral("@ok")} << 0 << QString();
        QTest::newRow("one fails") << QStringList{QStringLiteral("@db"), QStringLiteral("@bad")} << 1 << QStringLiteral("/* #1. command */");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("@db"), QStringLiteral("--bogus"), QStringLiteral("@ok")} << 2
                                        << QStringLiteral("bogus");
        QTest::newRow("no database") << QStringList{QStringLiteral("@ok")} << 2 << QStringLiteral("--database");
        QTest::newRow("no script") << QStringList{QStringLiteral("@db")} << 2 << QStringLiteral("No script");
        QTest::newRow("missing script") << QStringList{QStringLiteral("@db"), QStringLiteral("/nonexistent/x.sql")} << 2
                                        << QStringLiteral("x.sql");
        QTest::newRow("bad driver") << QStringList{QStringLiteral("@db"), QStringLiteral("--driver"), QStringLiteral("Oracle"),
                                                   QStringLiteral("@ok")} << 2 << QStringLiteral("Oracle");
        QTest::newRow("unknown character set") << QStringList{QStringLiteral("@db"), QStringLiteral("--charset"), QStringLiteral("KLINGON"),
                                                              QStringLiteral("@ok")} << 2 << QStringLiteral("Unknown character set \"KLINGON\"");
        // A failed connection counts as 2 because no statement was reached. The reported object is
        // the connection here and not the script runner.
        QTest::newRow("no such database") << QStringList{QStringLiteral("--database"), QStringLiteral("@missingdb"), QStringLiteral("@ok")}
                                          << 2
                                          << QStringLiteral("The Connection named kvarta_run on () raised a(n) EDatabaseError exception.");
        // Standard input can be read to its end just once, so naming it twice is refused as wrong
        // usage.
        QTest::newRow("stdin twice") << QStringList{QStringLiteral("@db"), QStringLiteral("-"), QStringLiteral("-")} << 2
                                     << QStringLiteral("once");
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, errHas);
        if (m_db.isEmpty()) m_db = freshDb(QStringLiteral("codes.fdb"));
        const QString ok = writeFile(m_dir, QStringLiteral("ok.sql"), "SELECT ID FROM T;\n");
        const QString bad = writeFile(m_dir, QStringLiteral("bad.sql"), "SELECT NOPE FROM T;\n");
        QStringList real;
        // "@db" becomes two arguments, the option and its value, which is why a new list is built
        // and the strings are not replaced in place.
        for (const QString &s : args) {
            if (s == QLatin1String("@db")) real << QStringLiteral("--database") << m_db;
            else if (s == QLatin1String("@ok")) real << ok;
            else if (s == QLatin1String("@bad")) real << bad;
            else if (s == QLatin1String("@missingdb")) real << m_dir.filePath(QStringLiteral("nothing-here.fdb"));
            else real << s;
        }
        const Outcome o = runBatch(real);
        QCOMPARE(o.code, code);
        if (errHas.isEmpty()) QVERIFY2(o.err.isEmpty(), qPrintable(o.err.join(u'\n')));
        else QVERIFY2(o.err.join(u'\n').contains(errHas), qPrintable(o.err.join(u'\n')));
        // Nothing may be listed as executed when the run was refused.
        if (code == 2) QVERIFY(o.out.isEmpty());
    }

    void helpAndUsage()
    {
        const Outcome o = runBatch({QStringLiteral("--help")});
        QCOMPARE(o.code, 0);
        // stampless() dropped the final newline, so it is added again before comparing with the
        // usage text.
        QCOMPARE(o.out.join(u'\n') + u'\n', batchUsage());
        QVERIFY(o.err.isEmpty());
        // Guards against an option being left out of the help; KVARTA_PASSWORD is the environment
        // variable read when --password is not given.
        for (const char *opt : {"--abort-after-error", "--keep-comments", "--unaffected-is-error", "--just-wrong-lines",
                                "--print-result", "KVARTA_PASSWORD", "--driver", "--server", "--user", "--charset NAME"})
            QVERIFY2(batchUsage().contains(QLatin1String(opt)), opt);
    }

    void abortAfterErrorStops()
    {
        const QString db = freshDb(QStringLiteral("abort.fdb"));
        // The second statement repeats the primary key 1 and fails, with one good statement before
        // it and one after.
        const QString a = writeFile(m_dir, QStringLiteral("abort1.sql"),
                                    "INSERT INTO T VALUES (10, 'x');\nINSERT INTO T VALUES (1, 'dup');\nINSERT INTO T VALUES (11, 'y');\n");
        const QString b = writeFile(m_dir, QStringLiteral("abort2.sql"), "INSERT INTO T VALUES (12, 'z');\n");
        const Outcome o = runBatch({QStringLiteral("--database"), db, QStringLiteral("--abort-after-error"), a, b});
        QCOMPARE(o.code, 1);
        // A successful statement of one line takes three lines in the log: header, text and
        // closing line.
        QCOMPARE(o.out.size(), 3);   // only #1
        QCOMPARE(o.err.mid(0, 3), (QStringList{QStringLiteral("/* #2. command */"), QStringLiteral("INSERT INTO T VALUES (1, 'dup')"),
                                               reportLine(QStringLiteral("EDatabaseError"))}));
        // Stopping at the error doesn't undo what came before: row 10 stays.
        QCOMPARE(countRows(db, QStringLiteral("T")), 3);   // 1, 2 and 10; neither 11 nor the second file

        // Without the option the run goes on, through both files.
        const QString db2 = freshDb(QStringLiteral("noabort.fdb"));
        const Outcome o2 = runBatch({QStringLiteral("--database"), db2, a, b});
        QCOMPARE(o2.code, 1);
        // The rows are 1, 2, 10, 11 and 12; only the duplicate is missing.
        QCOMPARE(countRows(db2, QStringLiteral("T")), 5);
    }

    void justWrongLinesAndKeepComments()
    {
        const QString db = freshDb(QStringLiteral("opts.fdb"));
        const QString s = writeFile(m_dir, QStringLiteral("opts.sql"),
                                    "SELECT ID /* kept */ FROM T;\nUPDATE NOPE SET A = 1;\n");
        // The two options act on different streams: --keep-comments keeps the comment in the
        // logged SELECT, --just-wrong-lines reduces the error log to the bare statement.
        const Outcome o = runBatch({QStringLiteral("--database"), db, QStringLiteral("--just-wrong-lines"),
                                    QStringLiteral("--keep-comments"), s});
        QCOMPARE(o.code, 1);
        QCOMPARE(o.out, (QStringList{QStringLiteral("/* #1. command, start: T */"), QStringLiteral("SELECT ID /* kept */ FROM T"),
                                     QStringLiteral("/* 2 rows selected, end:  T */")}));
        // Neither the header nor the report may appear, so that the error log can itself serve as
        // a script of the failed statements.
        QCOMPARE(o.err, QStringList{QStringLiteral("UPDATE NOPE SET A = 1")});
    }

    void printResult()
    {
        const QString db = freshDb(QStringLiteral("print.fdb"));
        // After C++ has read the literal, the stored value holds a real tab and ends in a single
        // backslash, the two characters that the printed result has to escape.
        testsupport::runFirebird(db, {QStringLiteral("INSERT INTO T VALUES (3, 'tab\there\\')")});
        const QByteArray script = "SELECT ID, NAME AS \"Label\" FROM T ORDER BY ID;\n"
                                  "SELECT NOPE FROM T;\n"
                                  "DELETE FROM T WHERE ID = 99;\n";
        // From standard input; the failed SELECT and the DELETE after it do not replace the result.
        const Outcome o = runBatch({QStringLiteral("--database"), db, QStringLiteral("--print-result"), QStringLiteral("-")}, script);
        QCOMPARE(o.code, 1);
        // The result is a line of column names and one line per row, with tabs between the fields.
        // A null prints as an empty field, so row 2 ends right after its tab. The tab and the
        // backslash inside the value appear as \t and \\, which keeps each row on one line with
        // two fields.
        QCOMPARE(o.out.mid(o.out.size() - 4),
                 (QStringList{QStringLiteral("ID\tLabel"), QStringLiteral("1\ta"), QStringLiteral("2\t"),
                              QStringLiteral("3\ttab\\there\\\\")}));
        // The log of the last statement stands directly before the result, so the result is
        // printed after the whole script and not after its SELECT.
        QCOMPARE(o.out.at(o.out.size() - 5), QStringLiteral("/* 0 rows affected, end: T */"));

        // Without the option nothing but the log.
        const Outcome plain = runBatch({QStringLiteral("--database"), db, QStringLiteral("-")}, "SELECT ID FROM T;\n");
        QCOMPARE(plain.code, 0);
        QCOMPARE(plain.out.size(), 3);
    }

    // A script's text goes into a database whose columns have no character set as UTF-8, the way
    // isql-fb writes and reads it, or in the set given with --charset; text a Windows program wrote
    // there still reads right. The stored bytes are read by isql-fb itself.
    void charsetOfNoneText_data()
    {
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        // The emoji doesn't exist in Windows-1250, so it survives only if the text is really
        // stored as UTF-8. The WIN1250 case has to do without it.
        const QString emoji = QStringLiteral("Kürte ő 😀");
        QTest::newRow("default") << QStringList() << emoji << emoji.toUtf8();
        QTest::newRow("UTF8") << QStringList{QStringLiteral("--charset"), QStringLiteral("utf8")} << emoji << emoji.toUtf8();
        QTest::newRow("WIN1250") << QStringList{QStringLiteral("--charset"), QStringLiteral("WIN1250")} << QStringLiteral("Kürte ő")
                                 << QByteArray("K\xFCrte \xF5");
    }
    void charsetOfNoneText()
    {
        QFETCH(QStringList, option);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        // The database is created with character set NONE, so the server keeps the bytes it is
        // given and the client side decides what they mean.
        const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("none-%1.fdb").arg(QTest::currentDataTag()),
                                                        QStringLiteral("NONE"));
        // The cast to OCTETS puts the bytes into the column without any conversion. They must read
        // as "Árvíz" later, whichever option is used.
        testsupport::runFirebird(db, {QStringLiteral("CREATE TABLE T (ID INTEGER, NAME VARCHAR(40))"),
                                      // Windows-1250 bytes, as a Windows program leaves them
                                      QStringLiteral("INSERT INTO T VALUES (1, CAST(x'C17276ED7A' AS VARCHAR(5) CHARACTER SET OCTETS))")});
        // The script is UTF-8 in all three cases. The option concerns the text in the database, so
        // with WIN1250 the command has to convert between the two.
        const QByteArray script = (QStringLiteral("INSERT INTO T VALUES (2, '") + text + QStringLiteral("');\n")
                                   + QStringLiteral("SELECT NAME FROM T ORDER BY ID;\n")).toUtf8();
        const Outcome o = runBatch(QStringList{QStringLiteral("--database"), db, QStringLiteral("--print-result")} + option
                                       + QStringList{QStringLiteral("-")},
                                   script);
        QCOMPARE(o.code, 0);
        // The last three lines are the column name, the old Windows row and the row just written.
        // Both rows must read right in the same result, though in the default case their bytes are
        // in different encodings.
        QCOMPARE(o.out.mid(o.out.size() - 3), (QStringList{QStringLiteral("NAME"), QStringLiteral("Árvíz"), text}));

        // Reading the text back through the same program could hide two conversions that cancel
        // each other out, so another client looks at the bytes.
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), db});
        QVERIFY(isql.waitForStarted());
        isql.write("SELECT CAST(NAME AS VARCHAR(40) CHARACTER SET OCTETS) FROM T WHERE ID = 2;\n");
        // The end of its input makes isql-fb quit; without it the wait below would run into its
        // time limit.
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(30000));
        // isql-fb shows octets as hex digits, under a line of "=".
        const QString shown = QString::fromUtf8(isql.readAllStandardOutput());
        // Takes the first run of hex digits on the line after the one that ends in "=", which
        // skips the column heading.
        static const QRegularExpression hex(QStringLiteral("=\\s*\\n([0-9A-F]+)\\s"));
        const QRegularExpressionMatch m = hex.match(shown);
        QVERIFY2(m.hasMatch(), qPrintable(shown));
        QCOMPARE(QByteArray::fromHex(m.captured(1).toLatin1()), stored);
    }

    // Only regular files (and "-") are read, and none larger than the limit: nothing is run then.
    void refusedScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("device") << "/dev/zero" << "is not a regular file";
        QTest::newRow("symlink to a device") << "@link" << "is not a regular file";
        QTest::newRow("FIFO") << "@fifo" << "is not a regular file";
        QTest::newRow("folder") << "@dir" << "is not a regular file";
        QTest::newRow("above the limit") << "@big" << "is larger than 64 MiB";
    }
    void refusedScripts()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        const QString db = freshDb(QStringLiteral("refused_%1.fdb").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
        // This valid script is named first, so the test can show that all scripts are checked
        // before the first one runs.
        const QString ok = writeFile(m_dir, QStringLiteral("before.sql"), "INSERT INTO T VALUES (3, 'c');\n");
        if (script == QLatin1String("@link")) {
            script = m_dir.filePath(QStringLiteral("zero.sql"));
            // Clears away a file of that name, since neither QFile::link() nor mkfifo() replaces
            // an existing one.
            QFile::remove(script);
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), script));
        } else if (script == QLatin1String("@fifo")) {
            script = m_dir.filePath(QStringLiteral("fifo.sql"));
            QFile::remove(script);
            // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang.
            // The command has to look at the file type first.
            QCOMPARE(::mkfifo(QFile::encodeName(script).constData(), 0600), 0);
        } else if (script == QLatin1String("@dir")) {
            script = m_dir.path();
        } else if (script == QLatin1String("@big")) {
            script = m_dir.filePath(QStringLiteral("big.sql"));
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One byte above the limit is the smallest size that must be refused.
            QVERIFY(f.resize(batchScriptLimit + 1));   // sparse: takes no room
        }
        const Outcome o = runBatch({QStringLiteral("--database"), db, ok, script});
        QCOMPARE(o.code, 2);
        QVERIFY2(o.err.join(u'\n').contains(message), qPrintable(o.err.join(u'\n')));
        QVERIFY(o.out.isEmpty());
        QCOMPARE(countRows(db, QStringLiteral("T")), 2);   // the script before it did not run either
        // Does nothing for the cases that didn't create the file.
        QFile::remove(m_dir.filePath(QStringLiteral("big.sql")));
    }

    // Standard input is read up to the limit, not until memory runs out.
    void endlessStandardInput()
    {
        const QString db = freshDb(QStringLiteral("endless.fdb"));
        QString out, err;
        QTextStream os(&out), es(&err);
        EndlessInput in;
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(runBatchCommand({QStringLiteral("--database"), db, QStringLiteral("-")}, os, es, in), 2);
        // QTextStream holds text back in its own buffer, so without the flush err could still be
        // empty.
        es.flush();
        QVERIFY2(err.contains(QLatin1String("larger than 64 MiB")), qPrintable(err));
        // The command must stop close to the limit. The extra 65536 bytes leave room for reading
        // in blocks and for the read-ahead of QIODevice.
        QVERIFY(in.served <= batchScriptLimit + (1 << 16));
    }

    // Input that is not a proper script: every case ends with a defined code, every statement is
    // either in the "Executed" log or in the "Error" log.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("executed");
        QTest::addColumn<int>("failed");

        QByteArray garbage;
        // A fixed start value gives the same bytes on each run, so a failure can be repeated.
        quint32 x = 12345;
        for (int i = 0; i < 200000; ++i) {
            // The unsigned 32-bit product wraps around by definition. The top byte is taken
            // because the low bits of such a generator repeat after a short period.
            x = x * 1103515245u + 12345u;
            garbage += char(x >> 24);
        }
        // With -1 the value isn't compared, as the number of statements in random bytes isn't
        // known beforehand. The general rules in badInput() still apply.
        QTest::newRow("binary garbage") << garbage << -1 << -1 << -1;
        // The whole line is one statement with a literal of 10485760 characters for a VARCHAR(20)
        // column, so exactly one failure is expected and no crash.
        QByteArray longLine = "INSERT INTO T (NAME) VALUES ('";
        longLine += QByteArray(10 * 1024 * 1024, 'x');
        longLine += "');";
        QTest::newRow("10 MB line") << longLine << 1 << 0 << 1;
        // The accented letters are single bytes that don't form valid UTF-8. badInput() compares
        // the logged statement with the readable text for this case.
        QTest::newRow("invalid UTF-8 (read as Windows-1250)")
            << QByteArray("INSERT INTO T VALUES (5, '\xe1rv\xedzt\xfbr\xf5');\nSELECT NAME FROM T WHERE ID = 5;\n") << 0 << 2 << 0;
        QTest::newRow("only comments") << QByteArray("/* one */\n/* two\nthree */\n\n   \n") << 0 << 0 << 0;
        // The open comment is an error of the statement it is in; nothing after it runs.
        QTest::newRow("unterminated comment") << QByteArray("SELECT ID FROM T;\n/* open\nSELECT 1 FROM T;\n") << 1 << 1 << 1;
        // Without SET TERM the trigger takes in everything up to the end of the file, including
        // the last SELECT. So there are two statements: the first SELECT succeeds and the trigger
        // fails.
        QTest::newRow("trigger to the end")
            << QByteArray("SELECT ID FROM T;\nCREATE TRIGGER TR1 FOR T BEFORE INSERT AS\nBEGIN\n  NEW.NAME = 'x';\n"
                          "SELECT ID FROM T;\n")
            << 1 << 1 << 1;
        QTest::newRow("empty file") << QByteArray() << 0 << 0 << 0;
    }
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(int, executed);
        QFETCH(int, failed);
        // The number keeps the database names distinct without using the data tags, which contain
        // characters such as parentheses.
        static int serial = 0;
        const QString db = freshDb(QStringLiteral("bad%1.fdb").arg(++serial));
        const QString s = writeFile(m_dir, QStringLiteral("bad.sql"), bytes);
        QVERIFY(!s.isEmpty());
        const Outcome o = runBatch({QStringLiteral("--database"), db, s});
        // The pattern covers the whole line, so a similar text inside a logged statement is hardly
        // taken for a header. It relies on stampless() having put "T" in place of the time.
        const QStringList executedHeaders = o.out.filter(QRegularExpression(QStringLiteral("^/\\* #\\d+\\. command, start: T \\*/$")));
        const QStringList errorHeaders = o.err.filter(QRegularExpression(QStringLiteral("^/\\* #\\d+\\. command \\*/$")));
        // Statements the server refused, and those not sent because a literal or comment is not closed.
        const QStringList reports = o.err.filter(reportLine(QStringLiteral("EDatabaseError")))
                                    + o.err.filter(reportLine(QStringLiteral("ESQLScriptError")));
        QVERIFY(o.code == 0 || o.code == 1);
        // Holds in both directions: code 1 needs at least one logged error, and any logged error
        // forces code 1.
        QCOMPARE(o.code == 1, !errorHeaders.isEmpty());
        // Each failed statement must have exactly one report, of one class or the other.
        QCOMPARE(reports.size(), errorHeaders.size());
        if (code >= 0) QCOMPARE(o.code, code);
        if (executed >= 0) QCOMPARE(executedHeaders.size(), executed);
        if (failed >= 0) QCOMPARE(errorHeaders.size(), failed);
        // The statements are numbered 1..n without gaps across both logs.
        QList<int> numbers;
        static const QRegularExpression num(QStringLiteral("#(\\d+)\\."));
        for (const QString &h : executedHeaders + errorHeaders) numbers << num.match(h).captured(1).toInt();
        std::sort(numbers.begin(), numbers.end());
        // After sorting, the number at index i must be i + 1. A gap such as 1, 3 fails at index 1,
        // and so does a duplicate such as 1, 1.
        for (int i = 0; i < numbers.size(); ++i) QCOMPARE(numbers.at(i), i + 1);
        // The log has six lines, three for each statement, so the fifth from the end is the text
        // of the INSERT. It must show the accented letters correctly decoded.
        if (QByteArray(QTest::currentDataTag()).startsWith("invalid"))
            QCOMPARE(o.out.at(o.out.size() - 5), QStringLiteral("INSERT INTO T VALUES (5, 'árvíztűrő')"));
    }

    // The password reaches a server that checks it: from --password, else from KVARTA_PASSWORD.
    void passwordOnMySql()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        const QString s = writeFile(m_dir, QStringLiteral("my.sql"), "SELECT 1 AS one;\n");
        const QStringList base = {QStringLiteral("--driver"), QStringLiteral("mysql"), QStringLiteral("--server"),
                                  qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST") + u':'
                                      + qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", QStringLiteral("3306")),
                                  QStringLiteral("--database"), qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE"),
                                  QStringLiteral("--user"), qEnvironmentVariable("KVARTA_TEST_MYSQL_USER"),
                                  QStringLiteral("--print-result")};
        const QString good = qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD");
        const QByteArray saved = qgetenv("KVARTA_PASSWORD");
        // QCOMPARE and QVERIFY leave the function when they fail, so the variable is restored in a
        // destructor, which runs on that path too.
        struct Restore {
            QByteArray v;
            // qgetenv() returns a null array for a variable that isn't set, so an unset variable
            // is removed again and not left behind as an empty one.
            ~Restore() { v.isNull() ? qunsetenv("KVARTA_PASSWORD") : qputenv("KVARTA_PASSWORD", v); }
        } restore{saved};

        // With the variable gone, the first run can succeed only through --password.
        qunsetenv("KVARTA_PASSWORD");
        Outcome o = runBatch(base + QStringList{QStringLiteral("--password"), good, s});
        QCOMPARE(o.code, 0);
        QCOMPARE(o.out.mid(o.out.size() - 2), (QStringList{QStringLiteral("one"), QStringLiteral("1")}));

        qputenv("KVARTA_PASSWORD", good.toUtf8());
        QCOMPARE(runBatch(base + QStringList{s}).code, 0);
        // A wrong password that leads to code 2 shows that the server really checks it; otherwise
        // the successful run before would prove nothing.
        qputenv("KVARTA_PASSWORD", "certainly-wrong");
        o = runBatch(base + QStringList{s});
        QCOMPARE(o.code, 2);
        // The rejected password must not be repeated in the error output.
        QVERIFY(!o.err.join(u'\n').contains(QLatin1String("certainly-wrong")));
        // --password wins over the variable.
        QCOMPARE(runBatch(base + QStringList{QStringLiteral("--password"), good, s}).code, 0);
    }

    // The server drops the connection in the middle of a script: the run ends there with one
    // message; nothing after it is tried, nothing hangs or crashes.
    void connectionLostMidScript()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        // The session ends itself at statement 2, so the loss comes at a known place without
        // stopping the server for other users.
        const QString s = writeFile(m_dir, QStringLiteral("lost.sql"),
                                    "SELECT 1 AS one;\n"
                                    "KILL CONNECTION CONNECTION_ID();\n"
                                    "SELECT 2 AS two;\n"
                                    "SELECT 3 AS three;\n");
        const Outcome o = runBatch({QStringLiteral("--driver"), QStringLiteral("MySQL"), QStringLiteral("--server"),
                                    qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST") + u':'
                                        + qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", QStringLiteral("3306")),
                                    QStringLiteral("--database"), qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE"),
                                    QStringLiteral("--user"), qEnvironmentVariable("KVARTA_TEST_MYSQL_USER"),
                                    QStringLiteral("--password"), qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD"), s});
        // The code is 1 and not 2 because the connection had been made and a statement had already
        // run.
        QCOMPARE(o.code, 1);
        const QString err = o.err.join(u'\n');
        QVERIFY(o.out.contains(QStringLiteral("/* #1. command, start: T */")));
        QVERIFY2(err.contains(QStringLiteral("/* #2. command */")), qPrintable(err));
        // The number names the statement that was running when the connection broke, so the user
        // knows where the script stopped.
        QVERIFY2(err.contains(QStringLiteral("The connection to the database server was lost at statement #2.")),
                 qPrintable(err));
        // Statement 3 must be in neither log: it was not tried, so it has neither succeeded nor
        // failed.
        QVERIFY2(!err.contains(QStringLiteral("/* #3. command */")), qPrintable(err));
        QVERIFY(!o.out.join(u'\n').contains(QStringLiteral("#3.")));
    }
};

QTEST_MAIN(TestBatchRun)
#include "tst_runcommand.moc"
