// The INSERT-script writer on real databases: the exact lines it writes for small Firebird
// tables, the value forms, appending and replacing, and round trips of every column type through
// the program's own script runner into an empty copy of the table.
#include <QFile>
#include <QLocale>
#include <QtTest>
#include <memory>

#include "db/dataaccess.h"
#include "export/sqlbe.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/textfile.h"
#include "workbench/scriptrunner.h"

using namespace kvarta;

// Checks SQLbe and its helpers by comparing what they write with expected lines or bytes, mostly
// on a temporary Firebird file and partly on a MariaDB server. initTestCase makes the source
// database and the one connection to it that the later slots share, so it has to succeed before
// them. The round-trip slots write a script, read it back through the script runner into a second
// table, a second database or the same table, and compare rows fetched by readAll. Helpers report
// trouble through the Qt Test macros, which leave just the helper, so slots that go on to read the
// reloaded rows ask currentTestFailed first. The declaration here lets FieldType travel as a
// column of test data.
Q_DECLARE_METATYPE(kvarta::FieldType)

namespace {

// What the main window would show while the runner works; the test only needs the logs.
struct RecordingView : ScriptRunView {
    // executed and error follow both the append and the clear calls, so after a run they hold what
    // was added since the last clear. failures has no clear and keeps the messages of the whole
    // run.
    QStringList executed, error, failures;
    void appendExecuted(const QStringList &lines) override { executed << lines; }
    void clearExecuted() override { executed.clear(); }
    void appendError(const QStringList &lines) override { error << lines; }
    void clearError() override { error.clear(); }
    // Hands the runner two lines, class name and message, and keeps the message as well, so a
    // failure can be inspected even after the error log was cleared.
    QStringList reportFailure(const Error &e) override
    {
        failures << e.message();
        return {e.className(), e.message()};
    }
};

// A file that cannot be opened gives an empty array, just like an empty file. A test that must
// tell the two apart asks QFile::exists, as the check on never.sql does.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Replaces the content with raw bytes, so a test can set up a file with a missing line end or in
// another encoding. It returns void because QVERIFY needs that, and a failed open leaves this
// helper, not the slot that called it.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The file as lines; it must be CR LF throughout, with no byte-order mark.
QStringList scriptLines(const QString &path)
{
    const QByteArray bytes = fileBytes(path);
    // A missing or empty file yields no lines, which differs from any expected script.
    if (bytes.isEmpty()) return {};
    // Framing errors come back as a one-element list, so the caller's QCOMPARE fails and prints
    // the reason instead of a puzzling line difference.
    if (!bytes.endsWith("\r\n") || bytes.startsWith("\xEF\xBB\xBF")) return {QStringLiteral("<bad file framing>")};
    // With correct framing each line feed belongs to a CR LF pair and the two counts agree.
    // "a\nb\r\n" has one pair but two line feeds and is reported.
    if (bytes.count("\r\n") != bytes.count('\n')) return {QStringLiteral("<bare line feed>")};
    // The last CR LF is cut off before splitting, otherwise the list would end in an empty entry:
    // "a\r\nb\r\n" gives "a" and "b".
    return QString::fromUtf8(bytes).chopped(2).split(QStringLiteral("\r\n"));
}

// values is indexed by row and then by column, with the columns in the order of fields.
struct Rows {
    QVector<FieldDef> fields;
    QVector<QVector<QVariant>> values;
};

// Copies the whole result into memory, so the rows can still be compared after a script has
// deleted and rewritten the table, as mysqlCaseAndBinary does.
Rows readAll(Connection &conn, const QString &sql)
{
    Rows r;
    Query q(nullptr, QStringLiteral("q_check"));
    q.setConnection(&conn);
    q.setSqlText(sql);
    q.open();
    r.fields = q.fields();
    for (q.first(); !q.eof(); q.next()) {
        QVector<QVariant> row;
        for (int i = 0; i < q.fieldCount(); ++i) row << q.value(i);
        r.values << row;
    }
    return r;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending. Database and files live in
// m_dir and go away with it.
class TstSqlbe : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the source database. Fixtures are changed through this path with runFirebird, while
    // the scripts are read over m_conn, so queries there have to see rows stored after the
    // connection was opened.
    QString m_src;
    // Held by pointer because the connection can be made only once initTestCase has created the
    // file.
    std::unique_ptr<Connection> m_conn;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs a script file through the runner on conn, as "Save to Command area" + "&Exec" would.
    void runScript(Connection &conn, const QString &file, RecordingView &view, ScriptRunState &state)
    {
        // The runner works on a query of its own on conn. The statement counts end up in state and
        // the logs in view; both belong to the caller, who reads them after the return.
        Query q1(nullptr, QStringLiteral("q_sql1"));
        q1.setConnection(&conn);
        ScriptRunner runner(q1, state, view);
        runner.run(readTextFile(file).lines, ScriptRunOptions{});
    }

    // The MariaDB test server on conn, and setup on it for the fixtures.
    static void openMySql(Connection &conn, Query &setup)
    {
        // Leaves conn open and setup bound to it. Callers declare conn before setup, so the query
        // is destroyed before its connection, and they check for a configured server before coming
        // here.
        conn.setParams(testsupport::mysqlParams());
        conn.open();
        setup.setConnection(&conn);
    }

    // runScript, and every statement of the file succeeded.
    void runScriptCleanly(Connection &conn, const QString &file, int statements)
    {
        RecordingView view;
        ScriptRunState state;
        runScript(conn, file, view, state);
        // The error log is checked before the counts so that a failure prints the server's
        // messages and not just a wrong number. On failure this leaves only the helper, which is
        // why callers test currentTestFailed before they read the table.
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error.join(u'\n')));
        QCOMPARE(state.wcommanderror, 0);
        // A leading Delete From counts as a statement too: a script with it and five rows must be
        // given as 6.
        QCOMPARE(state.wcommandsuccess, statements);
    }

private slots:
    // When a check fails here, Qt Test runs none of the test slots, so they can rely on m_src and
    // m_conn.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_src = testsupport::newFirebirdFile(m_dir, QStringLiteral("source.fdb"));
        // T, FL and BIN start empty because the rows of format_data fill them. VEVOK, RENDELES and
        // L keep the single row given here, which expected lines in several slots depend on, and
        // EMPTY_T must stay empty for filesAndTargets.
        QStringList setup = {
            "CREATE TABLE T (ID INTEGER, NEV VARCHAR(40), SZULDAT DATE)",
            "CREATE TABLE VEVOK (ID INTEGER, NEV VARCHAR(20))",
            "INSERT INTO VEVOK VALUES (1, 'Győr')",
            "CREATE TABLE RENDELES (ID INTEGER)",
            "INSERT INTO RENDELES VALUES (7)",
            "CREATE TABLE L (ID INTEGER, TXT VARCHAR(6000))",
            "INSERT INTO L VALUES (1, '" + QString(5000, u'a') + "')",
            "CREATE TABLE EMPTY_T (ID INTEGER)",
            "CREATE TABLE FL (ID INTEGER, F FLOAT)",
            "CREATE TABLE BIN (ID INTEGER, B BLOB SUB_TYPE 0, E BLOB SUB_TYPE 0)",
        };
        // 34 columns with names of the longest length Firebird 3 allows (31 characters).
        QStringList cols, vals;
        for (int i = 1; i <= 34; ++i) {
            // Gives C01_ followed by X up to 31 characters. The zero padding keeps the names
            // unique and equally long, which the line arithmetic in longColumnList needs; 34 such
            // names with their commas take 1087 characters and so cannot fit on one line.
            cols << QStringLiteral("C%1_").arg(i, 2, 10, QLatin1Char('0')).leftJustified(31, u'X');
            vals << QString::number(i);
        }
        setup << "CREATE TABLE WIDE (" + cols.join(" INTEGER, ") + " INTEGER)";
        setup << "INSERT INTO WIDE VALUES (" + vals.join(",") + ")";
        testsupport::runFirebird(m_src, setup);
        m_conn = std::make_unique<Connection>();
        QVERIFY(FDKonnekt(*m_conn, m_src, "IB"));
    }

    // Lets go of the source database while its directory still exists. Resetting an empty pointer
    // does nothing, so this also holds when initTestCase stopped before making the connection.
    void cleanupTestCase() { m_conn.reset(); }

    // The exact script for small tables: one row set up by the SQL given, one SQLbe call.
    void format_data()
    {
        // The rows below must give their values in this column order and with these types. An
        // empty setup leaves the fixtures as they are, and an empty table makes SQLbe look for the
        // name itself.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("del");
        QTest::addColumn<QStringList>("expected");

        // Shared by three rows. It begins with a delete, so those rows come out the same whatever
        // an earlier row left in T.
        const QStringList example = {"DELETE FROM T", "INSERT INTO T VALUES (7, 'it''s', '2000-02-29')"};
        // The stored text is it's with a single quote; the doubling in the expected line is the
        // writer's own work, not a copy of the setup text.
        QTest::newRow("quotes doubled, date quoted")
            << example << QStringList{"SELECT * FROM T"} << "T" << false
            << QStringList{"Insert Into T (ID,NEV,SZULDAT) Values (7,'it''s','2000-02-29');"};
        // A null is written, so that a column with a default reloads as null.
        QTest::newRow("null written as NULL; a row of nulls names every column")
            << QStringList{"DELETE FROM T", "INSERT INTO T VALUES (1, 'a', NULL)", "INSERT INTO T (ID) VALUES (NULL)"}
            << QStringList{"SELECT * FROM T ORDER BY ID NULLS FIRST"} << "T" << false
            << QStringList{"Insert Into T (ID,NEV,SZULDAT) Values (NULL,NULL,NULL);",
                           "Insert Into T (ID,NEV,SZULDAT) Values (1,'a',NULL);"};
        // The runner reads a literal whole: comment markers in text stay; a CR is written by its code.
        QTest::newRow("comment markers kept, CR by its code")
            << QStringList{"DELETE FROM T", "INSERT INTO T (ID, NEV) VALUES (1, 'a/*b*/c')",
                           "INSERT INTO T (ID, NEV) VALUES (2, '''/*''*/')",
                           "INSERT INTO T (ID, NEV) VALUES (3, 'x' || ASCII_CHAR(13) || 'y')"}
            << QStringList{"SELECT ID, NEV FROM T ORDER BY ID"} << "T" << false
            << QStringList{"Insert Into T (ID,NEV) Values (1,'a/*b*/c');", "Insert Into T (ID,NEV) Values (2,'''/*''*/');",
                           "Insert Into T (ID,NEV) Values (3,'x'||ASCII_CHAR(13)||'y');"};
        // The delete is a statement of its own ahead of the first insert. The column list follows
        // the select list, not the table, so just ID appears although T has three columns.
        QTest::newRow("leading Delete From")
            << example << QStringList{"SELECT ID FROM T"} << "T" << true
            << QStringList{"Delete From T;", "Insert Into T (ID) Values (7);"};
        // KIMENET does not exist in the database. A given name is only written into the text, so a
        // query can be exported for a table elsewhere.
        QTest::newRow("given name wins over the query text")
            << example << QStringList{"SELECT ID FROM T"} << "KIMENET" << false
            << QStringList{"Insert Into KIMENET (ID) Values (7);"};
        // The name found in the query text serves both the delete and the insert, and the where
        // clause after it is left out.
        QTest::newRow("name from one-line query text, upper-cased")
            << QStringList{} << QStringList{"select * from vevok where id > 0"} << "" << true
            << QStringList{"Delete From VEVOK;", "Insert Into VEVOK (ID,NEV) Values (1,'Győr');"};
        // The two tables hold one row each, so the cross join gives one row. Both ID columns stay
        // in the list, since the writer does not drop repeated names.
        QTest::newRow("name after a line that is just FROM; first table only")
            << QStringList{} << QStringList{"SELECT *", "FROM", "   vevok, rendeles"} << "" << false
            << QStringList{"Insert Into VEVOK (ID,NEV,ID) Values (1,'Győr',7);"};
        // The name ends at the blank after VEVOK. The column is listed by its plain name, without
        // the x. prefix used in the select.
        QTest::newRow("alias is not part of the name")
            << QStringList{} << QStringList{"SELECT x.NEV FROM VEVOK x"} << "" << false
            << QStringList{"Insert Into VEVOK (NEV) Values ('Győr');"};
        // FROM counts when a blank follows it on the same line or when it stands alone on a line.
        // Here it ends a longer line, so no table name is found and the query's object name is
        // used, with its case unchanged.
        QTest::newRow("no FROM followed by a blank: the query's own name")
            << QStringList{} << QStringList{"SELECT ID FROM", "VEVOK"} << "" << false
            << QStringList{"Insert Into q_sql1 (ID) Values (1);"};
        // A float has 24 significant bits, so 16777217, which is 2^24 + 1, is already stored as
        // 16777216, and that is what must be written. 0.1 must not show the extra digits it gets
        // when widened to a double.
        QTest::newRow("single-precision FLOAT in its shortest form")
            << QStringList{"DELETE FROM FL", "INSERT INTO FL VALUES (1, 0.1)", "INSERT INTO FL VALUES (2, 16777217)",
                           "INSERT INTO FL VALUES (3, -1.5e-30)", "INSERT INTO FL VALUES (4, 3.4e38)"}
            << QStringList{"SELECT * FROM FL ORDER BY ID"} << "" << false
            << QStringList{"Insert Into FL (ID,F) Values (1,0.1);", "Insert Into FL (ID,F) Values (2,16777216);",
                           "Insert Into FL (ID,F) Values (3,-1.5e-30);", "Insert Into FL (ID,F) Values (4,3.4e+38);"};
        // 16777215 is 2^24 - 1, a mantissa with all 24 bits set, and scaled by 2^104 it is the
        // largest finite float. The product form states it exactly, without decimal rounding.
        QTest::newRow("largest FLOAT as its exact value")
            << QStringList{"DELETE FROM FL", "INSERT INTO FL VALUES (1, 16777215e0 * POWER(2e0, 104))"}
            << QStringList{"SELECT * FROM FL"} << "" << false
            << QStringList{"Insert Into FL (ID,F) Values (1,16777215e0*POWER(2e0,104));"};
        // Bytes go out as hex digits, so quotes or comment markers among them cannot disturb the
        // script. The empty blob becomes X'' and stays distinct from NULL.
        QTest::newRow("binary blob as a hex literal")
            << QStringList{"DELETE FROM BIN", "INSERT INTO BIN VALUES (1, x'00ff27412f2a', x'')"}
            << QStringList{"SELECT * FROM BIN"} << "" << false
            << QStringList{"Insert Into BIN (ID,B,E) Values (1,X'00FF27412F2A',X'');"};
        // A literal that does not fit on the current line moves to a new one together with its
        // comma. It is not cut even when it alone is longer than the line limit.
        QTest::newRow("5000-character value kept whole on its own line")
            << QStringList{} << QStringList{"SELECT * FROM L"} << "" << false
            << QStringList{"Insert Into L (ID,TXT) Values (1", ",'" + QString(5000, u'a') + "');"};
    }

    // All data rows write to the same file name. That works because the fourth argument, pappend,
    // is false, so each call replaces the script of the row before.
    void format()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, select);
        QFETCH(QString, table);
        QFETCH(bool, del);
        QFETCH(QStringList, expected);
        // Runs before the query is opened, so SQLbe reads the rows of this setup.
        if (!setup.isEmpty()) testsupport::runFirebird(m_src, setup);
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSql(select);   // not opened: SQLbe opens it
        const QString file = path(QStringLiteral("format.sql"));
        SQLbe(q, file, table, false, del);
        QCOMPARE(scriptLines(file), expected);
        QVERIFY(q.eof());   // left after the last row
    }

    // The statement line rule on a table whose column list does not fit in 1023 characters.
    void longColumnList()
    {
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT * FROM WIDE"));
        const QString file = path(QStringLiteral("wide.sql"));
        SQLbe(q, file, {}, false, false);
        // The 1009 in the comment below is made up of 18 characters for the opening text, 31 times
        // 31 for the names and 30 commas. The remaining three names start the second line, and the
        // values follow there because a new line begins only when the limit calls for it.
        QStringList names, values;
        for (int i = 1; i <= 34; ++i) {
            names << QStringLiteral("C%1_").arg(i, 2, 10, QLatin1Char('0')).leftJustified(31, u'X');
            values << QString::number(i);
        }
        // "Insert Into WIDE (" and 31 names make 1009 characters; 1009 + 31 for the next name is
        // over the limit (the separator is not counted).
        const QStringList expected = {"Insert Into WIDE (" + names.mid(0, 31).join(u','),
                                      "," + names.mid(31).join(u',') + ") Values (" + values.join(u',') + ");"};
        QCOMPARE(scriptLines(file), expected);
        QCOMPARE(expected.first().size(), 1009);

        // The same rule for a value list, without a table behind it.
        const QStringList lines = insertStatementLines(
            QStringLiteral("X"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
            {"'" + QString(500, u'v') + "'", "'" + QString(500, u'w') + "'", QStringLiteral("1")});
        // The opening text has 30 characters and the first literal 502, which makes 532. Another
        // 502 would give 1034, over 1023, so the second literal starts a new line with its comma,
        // and the 1 still fits behind it.
        QCOMPARE(lines, QStringList({"Insert Into X (A,B,C) Values ('" + QString(500, u'v') + "'",
                                     ",'" + QString(500, u'w') + "',1);"}));
    }

    // Value forms that the tables above do not reach, under a decimal-comma locale.
    void valueText_data()
    {
        // The value column is a QVariant because a driver may deliver the same field type as a
        // number, a text or bytes. The rows wrap their values explicitly, since Qt Test wants the
        // exact column type.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("double 12.5") << QVariant(12.5) << FieldType::ftFloat << "12.5";
        QTest::newRow("double 0.1") << QVariant(0.1) << FieldType::ftFloat << "0.1";
        // Sixteen digits are enough to read this double back unchanged, so the plain decimal text
        // is used.
        QTest::newRow("double 1/3 all digits") << QVariant(1.0 / 3) << FieldType::ftFloat << "0.3333333333333333";
        // Firebird reads long or far-scaled decimal texts a little off, or refuses them.
        QTest::newRow("double huge") << QVariant(1e300) << FieldType::ftFloat << "1681218273811815e0*POWER(2e0,946)";
        // The smallest normal double is about 2.2e-308, so this one lies close to the end of the
        // range. The form is an integer times a power of two, which is exact; the integer is odd
        // here because its factors of two have moved into the exponent.
        QTest::newRow("double near the smallest normal") << QVariant(1.0000000000000001e-307) << FieldType::ftFloat
                                                          << "2530028166341383e0*POWER(2e0,-1071)";
        // This value needs 17 significant digits to be read back unchanged, one more than 1/3
        // above, and goes out as an exact product instead of a long decimal text.
        QTest::newRow("double 17 digits") << QVariant(10928588.983213553) << FieldType::ftFloat
                                          << "5867241534291013e0*POWER(2e0,-29)";
        // The exponent makes this a floating-point literal. A bare -0 would be an integer zero,
        // and the sign would be lost. Comparing texts matters too, since -0.0 and 0.0 compare
        // equal as numbers.
        QTest::newRow("double -0") << QVariant(-0.0) << FieldType::ftFloat << "-0e0";
        QTest::newRow("single 0.1") << QVariant(0.1f) << FieldType::ftSingle << "0.1";
        // Drivers hand FLOAT columns over as doubles: the text is still that of the float.
        QTest::newRow("single 0.1 widened to double") << QVariant(double(0.1f)) << FieldType::ftSingle << "0.1";
        // As a double this float is about 0.3333333432674408. Those digits would appear if the
        // value were not narrowed to a float before its shortest text is chosen.
        QTest::newRow("single 1/3 widened to double") << QVariant(double(1.0f / 3)) << FieldType::ftSingle << "0.33333334";
        // 3.4028235e+38 is a double beyond the largest float: refused.
        QTest::newRow("single largest") << QVariant(double(std::numeric_limits<float>::max())) << FieldType::ftSingle
                                        << "16777215e0*POWER(2e0,104)";
        // 2^-149 is the smallest step a float can represent, so there is a single mantissa bit and
        // the integer is 1.
        QTest::newRow("single smallest subnormal") << QVariant(double(std::numeric_limits<float>::denorm_min()))
                                                   << FieldType::ftSingle << "1e0*POWER(2e0,-149)";
        QTest::newRow("single -0") << QVariant(-0.0f) << FieldType::ftSingle << "-0e0";
        // A number that arrives as text may carry a decimal comma; the script always needs the
        // point, whatever the locale.
        QTest::newRow("single -2.5 as text") << QVariant(QStringLiteral("-2,5")) << FieldType::ftSingle << "-2.5";
        // The digits without the sign do not fit in a signed 64-bit integer, so code that negates
        // the value first would overflow.
        QTest::newRow("bigint min") << QVariant(std::numeric_limits<qlonglong>::min()) << FieldType::ftLargeint
                                    << "-9223372036854775808";
        // Outside the signed range: taken as a signed 64-bit value, this would come out as -1.
        QTest::newRow("unsigned bigint max") << QVariant(std::numeric_limits<qulonglong>::max())
                                             << FieldType::ftLargeint << "18446744073709551615";
        // Thirty digits are far more than a double can carry, so the text must pass through
        // without conversion. The zero at the end has to survive as well.
        QTest::newRow("decimal text kept digit for digit")
            << QVariant(QStringLiteral("12345678901234567890.1234567890")) << FieldType::ftFMTBcd
            << "12345678901234567890.1234567890";
        // The comma turns into a point and nothing else about the digits changes.
        QTest::newRow("decimal text with a comma") << QVariant(QStringLiteral("12,5")) << FieldType::ftBCD << "12.5";
        // The fraction is written when there are milliseconds. The timestamp in the next row has
        // none and ends at the seconds.
        QTest::newRow("time with milliseconds") << QVariant(QTime(23, 59, 59, 999)) << FieldType::ftTime
                                                << "'23:59:59.999'";
        QTest::newRow("timestamp") << QVariant(QDateTime(QDate(2024, 1, 1), QTime(12, 0))) << FieldType::ftTimeStamp
                                   << "'2024-01-01 12:00:00'";
        // QDateTime resolves milliseconds, so microseconds can reach the writer only as text, and
        // they are kept by passing that text on.
        QTest::newRow("timestamp finer than a millisecond, as its text")
            << QVariant(QStringLiteral("9999-12-31 23:59:59.999999")) << FieldType::ftTimeStamp << "'9999-12-31 23:59:59.999999'";
        // MySQL can store this date but QDate cannot represent it, so it arrives as text and is
        // quoted as it is. An invalid QDate, by contrast, is refused in valueTextErrors.
        QTest::newRow("zero date") << QVariant(QStringLiteral("0000-00-00")) << FieldType::ftDate << "'0000-00-00'";
        QTest::newRow("time 1/10000 s") << QVariant(QStringLiteral("00:00:00.0001")) << FieldType::ftTime << "'00:00:00.0001'";
        // Written as a quoted word, not as a bare keyword. firebirdRoundTrip shows that the server
        // turns it back into a BOOLEAN.
        QTest::newRow("boolean") << QVariant(false) << FieldType::ftBoolean << "'False'";
        // The bytes are converted one by one without decoding: C591 is the two-byte letter, 27 the
        // quote and 2F2A the comment marker, none of which needs escaping in hex.
        QTest::newRow("blob bytes as upper-case hex")
            << QVariant(QByteArray("\xC5\x91 it's/*")) << FieldType::ftBlob << "X'C59120697427732F2A'";
        // The length is passed because the bytes begin with a NUL, where a plain C string would
        // already end.
        QTest::newRow("binary string with NUL bytes")
            << QVariant(QByteArray("\0\xAB\0", 3)) << FieldType::ftVarBytes << "X'00AB00'";
        // Empty but not null, so it must be written as an empty literal and not as NULL.
        QTest::newRow("empty fixed binary") << QVariant(QByteArray("")) << FieldType::ftBytes << "X''";
    }

    void valueText()
    {
        QFETCH(QVariant, value);
        QFETCH(FieldType, type);
        QFETCH(QString, expected);
        // A default-constructed QLocale is a copy of the current default, which applies to the
        // whole process. It is put back before QCOMPARE, because a failed comparison leaves the
        // slot at once and the comma locale would leak into later tests.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        const QString got = sqlValueText(value, type);
        QLocale::setDefault(saved);
        QCOMPARE(got, expected);
    }

    void valueTextErrors()
    {
        // Values with no faithful literal must raise an error, so that a script is not written
        // with something else in their place. The first case is a field type the writer does not
        // support.
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
                                                            FieldType::ftGuid));
        // A lone comma is taken as the decimal sign, but a point and a comma together are
        // ambiguous and are refused.
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(QStringLiteral("1.234,5"), FieldType::ftBCD));
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(qInf(), FieldType::ftFloat));
        // A default QDate is invalid; it must not slip through as NULL or as an empty text.
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(QDate(), FieldType::ftDate));
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(1e39, FieldType::ftSingle));   // beyond a float
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(QStringLiteral("abc"), FieldType::ftSingle));
        // Date and time texts are passed on only when they have the shape of one, unlike the zero
        // date in valueText_data, which is accepted.
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(QStringLiteral("2024-13"), FieldType::ftTimeStamp));
        // The MySQL rules in mysqlText can write a NUL character; under the default rules used
        // here there is no form for it and the text is refused.
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlValueText(QString(QStringLiteral("a") + QChar(0)), FieldType::ftString));
    }

    // Text as MySQL reads it back: with backslash escapes (the default) and without.
    void mysqlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("backslashEscapes");
        QTest::addColumn<QString>("expected");
        // Puts a backslash, a quote, CR, LF, NUL and the start of a comment into one text.
        const QString hard = QStringLiteral("a\\'b\r\nc") + QChar(0) + QStringLiteral("/*");
        // In the expected text the backslash and the quote are doubled, CR and NUL become escapes,
        // and the line feed stays a real line break.
        QTest::newRow("escapes") << hard << true << "'a\\\\''b\\r\nc\\0/*'";
        // A backslash has no special meaning in this mode, so CR and NUL cannot be escaped. The
        // UTF-8 bytes are given in hex and CONVERT turns them back into text.
        QTest::newRow("no escapes, CR or NUL: by its bytes") << hard << false << "CONVERT(X'615C27620D0A63002F2A' USING utf8mb4)";
        // Without CR or NUL an ordinary literal is enough: the quote is doubled and the backslash
        // stays single, since the server would store a doubled one as two characters.
        QTest::newRow("no escapes, plain") << QStringLiteral("a\\'b") << false << "'a\\''b'";
    }

    void mysqlText()
    {
        QFETCH(QString, text);
        QFETCH(bool, backslashEscapes);
        QFETCH(QString, expected);
        QCOMPARE(sqlQuotedText(text, SqlLiteralRules{DatabaseKind::MySql, backslashEscapes}), expected);
    }

    // The name taken from the query text: upper-cased, or as written for a server whose table
    // names are case-sensitive.
    void tableNameCase_data()
    {
        // Calls tableNameFromSql directly, so keepCase can be tried both ways without a server.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("keepCase");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper-cased") << QStringList{"select * from vevok where id > 0"} << false << "VEVOK";
        // Upper-casing covers letters beyond ASCII.
        QTest::newRow("accented letters upper-cased") << QStringList{"select * from árú"} << false << "ÁRÚ";
        QTest::newRow("kept") << QStringList{"select * from vevok where id > 0"} << true << "vevok";
        // The keyword is recognised in any case while the name keeps its own. The alias after the
        // blank is dropped.
        QTest::newRow("kept, mixed-case FROM") << QStringList{"Select * From Orders_2024 o"} << true << "Orders_2024";
        // Leading blanks are skipped and the comma ends the name; the schema prefix with its point
        // remains part of it.
        QTest::newRow("kept after a FROM line") << QStringList{"SELECT *", "from", "  shop.t, u"} << true << "shop.t";
        // The word must start at FROM, so the end of datefrom does not count and x is not mistaken
        // for a table. An empty result means that no name was found.
        QTest::newRow("FROM inside a longer word is no FROM") << QStringList{"select datefrom x"} << true << "";
        QTest::newRow("none") << QStringList{"execute procedure p"} << true << "";
    }

    void tableNameCase()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, keepCase);
        QFETCH(QString, expected);
        QCOMPARE(tableNameFromSql(lines, keepCase), expected);
    }

    // Every byte value through a blob of a script and back, on Firebird.
    void firebirdBinaryRoundTrip()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i) all.append(char(i));
        const QString create = QStringLiteral("CREATE TABLE BINRT (ID INTEGER NOT NULL PRIMARY KEY, B BLOB SUB_TYPE 0)");
        const QString hex = QString::fromLatin1(all.toHex());
        // Besides the row with all 256 byte values there is a single zero byte, which would vanish
        // if the data were handled as a C string, and an empty blob that is not null.
        testsupport::runFirebird(m_src, {create, "INSERT INTO BINRT VALUES (1, x'" + hex + "')",
                                         "INSERT INTO BINRT VALUES (2, x'00')", "INSERT INTO BINRT VALUES (3, x'')"});
        const QString target = testsupport::newFirebirdFile(m_dir, QStringLiteral("bintarget.fdb"));
        testsupport::runFirebird(target, {create});

        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT * FROM BINRT ORDER BY ID"));
        const QString file = path(QStringLiteral("binrt.sql"));
        SQLbe(q, file, {}, false, false);
        // The 512 hex digits and the text before them stay below the line limit, so the first row
        // is one line.
        QCOMPARE(scriptLines(file).first(),
                 "Insert Into BINRT (ID,B) Values (1,X'" + QString::fromLatin1(all.toHex().toUpper()) + "');");

        Connection targetConn(nullptr, QStringLiteral("bintarget"));
        QVERIFY(FDKonnekt(targetConn, target, "IB"));
        runScriptCleanly(targetConn, file, 3);
        if (QTest::currentTestFailed()) return;
        const Rows after = readAll(targetConn, QStringLiteral("SELECT B FROM BINRT ORDER BY ID"));
        QCOMPARE(after.values.size(), 3);
        QCOMPARE(after.values.at(0).at(0).toByteArray(), all);
        QCOMPARE(after.values.at(1).at(0).toByteArray(), QByteArray(1, '\0'));
        // Checked separately because toByteArray returns an empty array for a null as well, so the
        // comparison below could not tell them apart.
        QVERIFY(!after.values.at(2).at(0).isNull());
        QCOMPARE(after.values.at(2).at(0).toByteArray(), QByteArray());
    }

    // Appending keeps what the file had; replacing, empty data sets and the target dialog.
    void filesAndTargets()
    {
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT * FROM VEVOK"));
        const QString row = QStringLiteral("Insert Into VEVOK (ID,NEV) Values (1,'Győr');");

        // Append to a missing file creates it; appending again adds the table's script after it.
        const QString file = path(QStringLiteral("append.sql"));
        // Makes sure the first call meets a missing file.
        QFile::remove(file);
        SQLbe(q, file, {}, true, true);
        // The given name replaces VEVOK in the delete and the insert, but the rows still come from
        // the same query.
        SQLbe(q, file, QStringLiteral("MASIK"), true, true);
        QCOMPARE(scriptLines(file), QStringList({"Delete From VEVOK;", row, "Delete From MASIK;",
                                                 "Insert Into MASIK (ID,NEV) Values (1,'Győr');"}));
        // These 19 bytes are the 18 characters of the first statement and the CR, so the file
        // starts directly with the text.
        QCOMPARE(fileBytes(file).left(19), QByteArray("Delete From VEVOK;\r"));
        QVERIFY(fileBytes(file).contains("'Gy\xC5\x91r'"));   // UTF-8, no byte-order mark

        // An old last line without a line end is ended first.
        putBytes(file, "SELECT 1 FROM RDB$DATABASE;");
        SQLbe(q, file, {}, true, false);
        // The missing CR LF is added before the new statement; otherwise both would run together
        // on one line.
        QCOMPARE(fileBytes(file), ("SELECT 1 FROM RDB$DATABASE;\r\n" + row + "\r\n").toUtf8());

        // A legacy Windows-1250 file goes on in Windows-1250.
        putBytes(file, "-- \xF5sszes\r\n");   // "ő" in Windows-1250, not valid UTF-8
        SQLbe(q, file, {}, true, false);
        // The old bytes are unchanged, and the same letter in the new row is again the single byte
        // F5, so the file keeps one encoding throughout.
        QCOMPARE(fileBytes(file), QByteArray("-- \xF5sszes\r\nInsert Into VEVOK (ID,NEV) Values (1,'Gy\xF5r');\r\n"));

        // Without pappend the file is replaced.
        SQLbe(q, file, {}, false, false);
        // scriptLines decodes UTF-8, so this also shows that the Windows-1250 encoding went away
        // with the old content.
        QCOMPARE(scriptLines(file), QStringList{row});

        // An empty data set touches nothing, not even for the Delete From line.
        Query empty(nullptr, QStringLiteral("q_sql1"));
        empty.setConnection(m_conn.get());
        empty.setSqlText(QStringLiteral("SELECT * FROM EMPTY_T"));
        const QByteArray before = fileBytes(file);
        SQLbe(empty, file, {}, true, true);
        // Even in replace mode the old script survives, so the file must not be emptied before the
        // first row is known to exist.
        SQLbe(empty, file, {}, false, true);
        QCOMPARE(fileBytes(file), before);
        SQLbe(empty, path(QStringLiteral("never.sql")), {}, false, true);
        QVERIFY(!QFile::exists(path(QStringLiteral("never.sql"))));

        // No file name: the chooser is asked; a cancelled choice writes nothing.
        int asked = 0;
        // An empty file name makes SQLbe call the function given last, and an empty answer counts
        // as cancelled. The counter shows that it is asked exactly once.
        SQLbe(q, {}, {}, false, false, [&] { ++asked; return QString(); });
        QCOMPARE(asked, 1);
        const QString chosen = path(QStringLiteral("chosen.SQL"));
        SQLbe(q, {}, {}, false, false, [&] { ++asked; return chosen; });
        QCOMPARE(asked, 2);
        QCOMPARE(scriptLines(chosen), QStringList{row});
        SQLbe(q, {}, {}, false, false);   // no chooser at all: nothing happens
    }

    // A failure leaves the old file as it was and is raised as an input/output error.
    void failures()
    {
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT * FROM VEVOK"));
        QVERIFY_THROWS_EXCEPTION(InOutError, SQLbe(q, path(QStringLiteral("no/such/folder/x.sql")), {}, false, false));

        const QString file = path(QStringLiteral("keep.sql"));
        putBytes(file, "old\r\n");
        {
            // The block makes the destructor run before the file is compared. Without a commit the
            // statement already written must not reach the file.
            InsertScriptWriter w(file, true);
            w.writeDelete(QStringLiteral("T"));
            // destroyed without commit, as when a row fails
        }
        QCOMPARE(fileBytes(file), QByteArray("old\r\n"));
        {
            // The same in replace mode, where the old content may be given up only at the commit.
            InsertScriptWriter w(file, false);
            w.writeDelete(QStringLiteral("T"));
        }
        QCOMPARE(fileBytes(file), QByteArray("old\r\n"));
    }

    // Every column type through a script file and the runner into an empty copy of the table.
    void firebirdRoundTrip()
    {
        const QString create = QStringLiteral(
            "CREATE TABLE ALLTYPES (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, SI SMALLINT, BI BIGINT,"
            " N NUMERIC(18,4), N2 NUMERIC(9,2), D DOUBLE PRECISION, F FLOAT, C CHAR(10), V VARCHAR(200),"
            " BT BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE 0, DT DATE, TM TIME, TS TIMESTAMP, BO BOOLEAN,"
            " DF VARCHAR(10) DEFAULT 'default')");
        // Row 1 has ordinary values, rows 2 and 3 have range limits, empty texts and awkward
        // characters, and rows 4 and 5 leave most columns out. DF is left out in the last two, so
        // the source holds its default there, while row 2 sets it to NULL explicitly.
        testsupport::runFirebird(m_src, {
            create,
            "INSERT INTO ALLTYPES VALUES (1, 42, 7, 1234567890123, 1234.5678, 12.34, 12.5, 2.5, 'abc',"
            " 'it''s a /* comment */ -- not one; x', 'first line' || ASCII_CHAR(10) || 'second line: it''s',"
            " 'plain bytes', '2000-02-29', '12:00:00', '2024-01-01 12:00:00', TRUE, 'given')",
            "INSERT INTO ALLTYPES VALUES (2, -2147483648, -32768, 9223372036854775807, 99999999999999.9999,"
            " -1234567.89, 0.1, 0.1, 'Győr', 'ő''ű\"é:param', 'ÁRVÍZTŰRŐ tükörfúrógép', 'x', '1850-06-15',"
            " '23:59:59.999', '1899-12-30 00:00:00', FALSE, NULL)",
            "INSERT INTO ALLTYPES VALUES (3, 2147483647, 32767, -9223372036854775808, -0.0001, 0.01,"
            " -2.5e300, -1.5e-30, '', '', '', '', '9999-12-31', '00:00:00', '2024-02-29 23:59:59.123', FALSE, '')",
            "INSERT INTO ALLTYPES (ID) VALUES (4)",
            "INSERT INTO ALLTYPES (ID, N, D, V) VALUES (5, 0, 1e-300, 'x')",
        });
        const QString target = testsupport::newFirebirdFile(m_dir, QStringLiteral("target.fdb"));
        // The extra row gives the Delete From statement something to remove; if it stayed, the row
        // counts below would differ.
        testsupport::runFirebird(target, {create, "INSERT INTO ALLTYPES (ID) VALUES (99)"});

        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT * FROM ALLTYPES ORDER BY ID"));
        const QString file = path(QStringLiteral("TMP_SQL_roundtrip.SQL"));
        SQLbe(q, file, {}, false, true);   // the name comes from the query text

        Connection targetConn(nullptr, QStringLiteral("target"));
        QVERIFY(FDKonnekt(targetConn, target, "IB"));
        runScriptCleanly(targetConn, file, 6);   // Delete From + five rows
        // The checks in runScriptCleanly end only that helper, so without this line the slot would
        // go on and index rows that may not have been loaded.
        if (QTest::currentTestFailed()) return;

        const Rows before = readAll(*m_conn, QStringLiteral("SELECT * FROM ALLTYPES ORDER BY ID"));
        const Rows after = readAll(targetConn, QStringLiteral("SELECT * FROM ALLTYPES ORDER BY ID"));
        QCOMPARE(after.values.size(), before.values.size());   // the old row 99 was deleted
        QCOMPARE(after.fields.size(), before.fields.size());
        // Positions in the SELECT * result, counted from 0 in the order of the CREATE TABLE text.
        // A column added before them shifts these numbers and the literal indexes further down.
        const int vCol = 9, dfCol = 16;
        QCOMPARE(before.fields.at(vCol).name, QStringLiteral("V"));
        for (int r = 0; r < before.values.size(); ++r) {
            for (int c = 0; c < before.fields.size(); ++c) {
                QVariant want = before.values.at(r).at(c);
                const QVariant got = after.values.at(r).at(c);
                // Null state is compared separately from the value so that an empty text reloaded
                // as NULL, or the reverse, is caught even if the two variants compare equal.
                QVERIFY2(got.isNull() == want.isNull() && got == want,
                         qPrintable(QStringLiteral("row %1 column %2: %3 instead of %4")
                                        .arg(r + 1).arg(before.fields.at(c).name, got.toString(), want.toString())));
            }
        }
        // The values that matter most, read back as what they are.
        QCOMPARE(after.values.at(1).at(3).toLongLong(), std::numeric_limits<qlonglong>::max());
        QCOMPARE(after.values.at(2).at(3).toLongLong(), std::numeric_limits<qlonglong>::min());
        // Scaled numbers are written exactly as stored (never through a double, which made
        // 99999999999999.9999 into 1e+14), and read back as the same value.
        QVERIFY(fileBytes(file).contains("99999999999999.9999"));
        QCOMPARE(after.values.at(1).at(4).toString(), QStringLiteral("99999999999999.9999"));
        // The cast makes the server itself turn the stored number into text, so this comparison
        // does not depend on how the driver converts scaled numbers.
        const Rows storedBefore = readAll(*m_conn, QStringLiteral(
            "SELECT CAST(N AS VARCHAR(30)), CAST(N2 AS VARCHAR(30)) FROM ALLTYPES ORDER BY ID"));
        const Rows storedAfter = readAll(targetConn, QStringLiteral(
            "SELECT CAST(N AS VARCHAR(30)), CAST(N2 AS VARCHAR(30)) FROM ALLTYPES ORDER BY ID"));
        QCOMPARE(storedAfter.values, storedBefore.values);
        QCOMPARE(storedAfter.values.at(1).at(0).toString(), QStringLiteral("99999999999999.9999"));
        QCOMPARE(storedAfter.values.at(2).at(0).toString(), QStringLiteral("-0.0001"));
        QCOMPARE(after.values.at(1).at(6).toDouble(), 0.1);
        QCOMPARE(after.values.at(2).at(6).toDouble(), -2.5e300);
        QCOMPARE(after.values.at(0).at(12).toDate(), QDate(2000, 2, 29));
        QCOMPARE(after.values.at(1).at(13).toTime(), QTime(23, 59, 59, 999));
        QCOMPARE(after.values.at(2).at(14).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123)));
        QCOMPARE(after.values.at(0).at(10).toString(), QStringLiteral("first line\nsecond line: it's"));
        QVERIFY(after.values.at(1).at(dfCol).isNull());   // a null stays null, whatever the default
        // ID 4 never named DF, so the source stored the default, and the script carries it over as
        // an ordinary value.
        QCOMPARE(after.values.at(3).at(dfCol).toString(), QStringLiteral("default"));
    }

    // Column names the server would read as other names (lower case and accented on Firebird, a
    // reserved word, a blank) are quoted, so the script reloads into the same columns.
    void namesThatNeedQuoting()
    {
        const QString create = QStringLiteral(
            "CREATE TABLE QNAMES (ID INTEGER NOT NULL PRIMARY KEY, \"név\" VARCHAR(10), \"DATE\" INTEGER,"
            " \"két szó\" VARCHAR(5), \"Q\"\"T\" INTEGER)");
        testsupport::runFirebird(m_src, {create, "INSERT INTO QNAMES VALUES (1, 'a', 2, 'b', 3)"});
        const QString target = testsupport::newFirebirdFile(m_dir, QStringLiteral("qnames.fdb"));
        testsupport::runFirebird(target, {create});

        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT * FROM QNAMES"));
        const QString file = path(QStringLiteral("qnames.sql"));
        SQLbe(q, file, {}, false, false);
        // Plain upper-case ID stays bare while the others are quoted. The quote inside the last
        // name is doubled, as SQL requires within a quoted name.
        QCOMPARE(scriptLines(file).first(),
                 QStringLiteral("Insert Into QNAMES (ID,\"név\",\"DATE\",\"két szó\",\"Q\"\"T\") Values (1,'a',2,'b',3);"));

        Connection targetConn(nullptr, QStringLiteral("qnames"));
        QVERIFY(FDKonnekt(targetConn, target, "IB"));
        runScriptCleanly(targetConn, file, 1);
        if (QTest::currentTestFailed()) return;
        const Rows after = readAll(targetConn, QStringLiteral("SELECT \"név\", \"DATE\", \"két szó\", \"Q\"\"T\" FROM QNAMES"));
        QCOMPARE(after.values.size(), 1);
        QCOMPARE(after.values.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(after.values.at(0).at(1).toInt(), 2);
        QCOMPARE(after.values.at(0).at(2).toString(), QStringLiteral("b"));
        QCOMPARE(after.values.at(0).at(3).toInt(), 3);

        // The Firebird checks stand before this line, so they run whether or not a MySQL server is
        // configured.
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        Connection my(nullptr, QStringLiteral("mysqlnames"));
        Query setup(nullptr, QStringLiteral("q_setup"));
        openMySql(my, setup);
        // The table is dropped first because a run that stopped early may have left it on the
        // server, where it outlives the test.
        for (const QString &s : {QStringLiteral("DROP TABLE IF EXISTS kv_sqlbe_names"),
                                 QStringLiteral("CREATE TABLE kv_sqlbe_names (id INT PRIMARY KEY, `order` INT, `két szó` VARCHAR(5))"),
                                 QStringLiteral("INSERT INTO kv_sqlbe_names VALUES (1, 2, 'c')")}) {
            setup.setSqlText(s);
            setup.execSql();
        }
        Query mq(nullptr, QStringLiteral("q_sql1"));
        mq.setConnection(&my);
        mq.setSqlText(QStringLiteral("SELECT * FROM kv_sqlbe_names"));
        const QString myFile = path(QStringLiteral("mynames.sql"));
        SQLbe(mq, myFile, {}, false, true);
        QCOMPARE(scriptLines(myFile).at(1),
                 QStringLiteral("Insert Into kv_sqlbe_names (id,`order`,`két szó`) Values (1,2,'c');"));
        // The script goes back into the table it was read from: the delete clears it and the
        // insert must restore the row.
        runScriptCleanly(my, myFile, 2);
        if (QTest::currentTestFailed()) return;
        const Rows back = readAll(my, QStringLiteral("SELECT `order`, `két szó` FROM kv_sqlbe_names"));
        QCOMPARE(back.values.size(), 1);
        QCOMPARE(back.values.at(0).at(0).toInt(), 2);
        QCOMPARE(back.values.at(0).at(1).toString(), QStringLiteral("c"));
        setup.setSqlText(QStringLiteral("DROP TABLE kv_sqlbe_names"));
        setup.execSql();
    }

    // Exact decimals and 64-bit integers on MySQL, where the driver hands them over unrounded.
    void mysqlRoundTrip()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        Connection conn(nullptr, QStringLiteral("mysql"));
        Query setup(nullptr, QStringLiteral("q_setup"));
        openMySql(conn, setup);
        // One text defines both tables, so source and destination cannot drift apart in their
        // column types.
        const QString columns = QStringLiteral(
            "(ID INT NOT NULL PRIMARY KEY, DEC1 DECIMAL(30,10), BI BIGINT, BU BIGINT UNSIGNED, D DOUBLE,"
            " DT DATE, TS DATETIME(3), V VARCHAR(50))");
        for (const QString &s : {QStringLiteral("DROP TABLE IF EXISTS KV_SQLBE_SRC"),
                                 QStringLiteral("DROP TABLE IF EXISTS KV_SQLBE_DST"),
                                 "CREATE TABLE KV_SQLBE_SRC " + columns, "CREATE TABLE KV_SQLBE_DST " + columns,
                                 QStringLiteral("INSERT INTO KV_SQLBE_SRC VALUES (1, 12345678901234567890.1234567891,"
                                                " -9223372036854775808, 18446744073709551615, 0.1, '2000-02-29',"
                                                " '2024-01-01 12:00:00.250', 'it''s')"),
                                 QStringLiteral("INSERT INTO KV_SQLBE_SRC VALUES (2, -0.0000000001, 9223372036854775807,"
                                                " 0, -1e300, '1000-01-01', '1970-01-01 00:00:00', '')"),
                                 QStringLiteral("INSERT INTO KV_SQLBE_SRC (ID) VALUES (3)")}) {
            setup.setSqlText(s);
            setup.execSql();
        }

        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(&conn);
        q.setSqlText(QStringLiteral("SELECT * FROM KV_SQLBE_SRC ORDER BY ID"));
        const QString file = path(QStringLiteral("mysql.sql"));
        // The given name sends the rows of the source table to the second one. No delete is needed
        // because that table was just created.
        SQLbe(q, file, QStringLiteral("KV_SQLBE_DST"), false, false);
        // Checked in the file itself, so a rounded number is noticed even if reading it back would
        // round both sides alike.
        QVERIFY(fileBytes(file).contains(",12345678901234567890.1234567891,-9223372036854775808,18446744073709551615,"));

        runScriptCleanly(conn, file, 3);
        if (QTest::currentTestFailed()) return;

        const Rows before = readAll(conn, QStringLiteral("SELECT * FROM KV_SQLBE_SRC ORDER BY ID"));
        const Rows after = readAll(conn, QStringLiteral("SELECT * FROM KV_SQLBE_DST ORDER BY ID"));
        QCOMPARE(after.values.size(), 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < before.fields.size(); ++c)
                QVERIFY2(after.values.at(r).at(c) == before.values.at(r).at(c)
                             && after.values.at(r).at(c).isNull() == before.values.at(r).at(c).isNull(),
                         qPrintable(QStringLiteral("row %1 column %2: %3 instead of %4")
                                        .arg(r + 1)
                                        .arg(before.fields.at(c).name, after.values.at(r).at(c).toString(),
                                             before.values.at(r).at(c).toString())));
        // This decimal has 30 digits, which would not survive a detour through a double.
        QCOMPARE(after.values.at(0).at(1).toString(), QStringLiteral("12345678901234567890.1234567891"));
        QCOMPARE(after.values.at(0).at(3).toULongLong(), std::numeric_limits<qulonglong>::max());

        setup.setSqlText(QStringLiteral("DROP TABLE KV_SQLBE_SRC"));
        setup.execSql();
        setup.setSqlText(QStringLiteral("DROP TABLE KV_SQLBE_DST"));
        setup.execSql();
    }

    // MariaDB on Linux tells table names apart by case: the name from the query text stays as
    // written, and binary columns reload byte for byte. The script deletes and rewrites the rows.
    void mysqlCaseAndBinary()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        Connection conn(nullptr, QStringLiteral("mysql"));
        Query setup(nullptr, QStringLiteral("q_setup"));
        openMySql(conn, setup);
        auto exec = [&setup](const QString &sql) {
            setup.setSqlText(sql);
            setup.execSql();
        };
        setup.setSqlText(QStringLiteral("SELECT @@lower_case_table_names"));
        setup.open();
        // With any setting other than 0 the server treats kv_bin and KV_BIN as the same table, and
        // the test of keeping the case would mean nothing.
        if (setup.value(0).toInt() != 0) QSKIP("this server compares table names without case");
        // The query is closed before it is reused for the statements below.
        setup.close();

        QByteArray all;
        for (int i = 0; i < 256; ++i) all.append(char(i));
        const QString hex = QString::fromLatin1(all.toHex());
        exec(QStringLiteral("DROP TABLE IF EXISTS kv_bin"));
        exec(QStringLiteral("DROP TABLE IF EXISTS KV_BIN"));
        exec(QStringLiteral("CREATE TABLE kv_bin (ID INT NOT NULL PRIMARY KEY, B BLOB, VB VARBINARY(300), FB BINARY(3))"));
        // A table of the upper-cased name beside it: a script naming it would go there.
        exec(QStringLiteral("CREATE TABLE KV_BIN (ID INT NOT NULL PRIMARY KEY, B BLOB, VB VARBINARY(300), FB BINARY(3))"));
        exec("INSERT INTO kv_bin VALUES (1, x'" + hex + "', x'" + hex + "', x'00ff00')");
        // BINARY(3) is a fixed length, so the server fills the single byte 27 with zeros and the
        // script must show X'270000'. The other two columns stay empty.
        exec(QStringLiteral("INSERT INTO kv_bin VALUES (2, x'', x'', x'27')"));

        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(&conn);
        q.setSqlText(QStringLiteral("select * from kv_bin order by ID"));
        const QString file = path(QStringLiteral("mysqlbin.sql"));
        SQLbe(q, file, {}, false, true);
        const QStringList lines = scriptLines(file);
        const QString upperHex = QString::fromLatin1(all.toHex().toUpper());
        // The first line holds 41 characters up to the 1, then a comma and a literal of 515, which
        // makes 557. A second literal of 515 would reach 1072, over the limit of 1023, so it moves
        // to the next line.
        QCOMPARE(lines, QStringList({"Delete From kv_bin;", "Insert Into kv_bin (ID,B,VB,FB) Values (1,X'" + upperHex + "'",
                                     ",X'" + upperHex + "',X'00FF00');",
                                     "Insert Into kv_bin (ID,B,VB,FB) Values (2,X'',X'',X'270000');"}));

        // Read before the script runs, because its first statement deletes these rows.
        const Rows before = readAll(conn, QStringLiteral("SELECT * FROM kv_bin ORDER BY ID"));
        runScriptCleanly(conn, file, 3);
        if (QTest::currentTestFailed()) return;
        const Rows after = readAll(conn, QStringLiteral("SELECT * FROM kv_bin ORDER BY ID"));
        QCOMPARE(after.values, before.values);
        QCOMPARE(after.values.at(0).at(1).toByteArray(), all);
        QCOMPARE(after.values.at(0).at(2).toByteArray(), all);
        QCOMPARE(after.values.at(0).at(3).toByteArray(), QByteArray("\0\xFF\0", 3));
        // The table of the upper-cased name must still be empty; rows in it would mean that the
        // script had changed the name's case.
        QCOMPARE(readAll(conn, QStringLiteral("SELECT COUNT(*) FROM KV_BIN")).values.at(0).at(0).toInt(), 0);

        exec(QStringLiteral("DROP TABLE kv_bin"));
        exec(QStringLiteral("DROP TABLE KV_BIN"));

        // TIME is a duration on MySQL: values beyond a day are written and reloaded as they are.
        exec(QStringLiteral("DROP TABLE IF EXISTS kv_time"));
        exec(QStringLiteral("CREATE TABLE kv_time (ID INT NOT NULL PRIMARY KEY, T TIME)"));
        // QTime covers a single day and has no sign, so the first two values cannot pass through
        // it and have to be handled as text.
        exec(QStringLiteral("INSERT INTO kv_time VALUES (1, '838:59:59'), (2, '-12:30:00'), (3, '07:05:00'), (4, NULL)"));
        Query t(nullptr, QStringLiteral("q_sql1"));
        t.setConnection(&conn);
        t.setSqlText(QStringLiteral("select * from kv_time order by ID"));
        const QString timeFile = path(QStringLiteral("mysqltime.sql"));
        SQLbe(t, timeFile, {}, false, true);
        QCOMPARE(scriptLines(timeFile), QStringList({"Delete From kv_time;", "Insert Into kv_time (ID,T) Values (1,'838:59:59');",
                                                     "Insert Into kv_time (ID,T) Values (2,'-12:30:00');",
                                                     "Insert Into kv_time (ID,T) Values (3,'07:05:00');",
                                                     "Insert Into kv_time (ID,T) Values (4,NULL);"}));
        // The Delete From and four inserts.
        runScriptCleanly(conn, timeFile, 5);
        QStringList stored;
        // The cast returns the server's own text of each stored value. A null is mapped to a word
        // because toString would give an empty string for it.
        for (const auto &row : readAll(conn, QStringLiteral("SELECT CAST(T AS CHAR) FROM kv_time ORDER BY ID")).values)
            stored << (row.at(0).isNull() ? QStringLiteral("null") : row.at(0).toString());
        QCOMPARE(stored, QStringList({"838:59:59", "-12:30:00", "07:05:00", "null"}));
        exec(QStringLiteral("DROP TABLE kv_time"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file included below
// is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstSqlbe)
#include "tst_sqlbe.moc"
