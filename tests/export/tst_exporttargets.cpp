// The export targets: the target-file name rules, the dispatcher by file kind, the fixed-width
// text writer's exact bytes under two locales, dBase III files read back by LibreOffice, failures
// that must leave an old file alone.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "db/query.h"
#include "export/exporttargets.h"
#include "export/textwriter.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {

// A file that can't be opened yields a marker instead of an empty array, so a comparison fails
// with readable text and a missing file can't pass for an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from the function it stands in, so this helper has to return void, and a failed
// open ends the helper but not the test that called it. The bytes are flushed when f goes out of
// scope.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Puts a scripted prompter in place for one test and puts the earlier one back at scope end. p
// must stay declared before old, whose initializer passes p's address on. The destructor body runs
// before p is destroyed, so the installed pointer never outlives its object.
struct PrompterScope {
    ScriptedPrompter p;
    Prompter *old = setPrompter(&p);
    ~PrompterScope() { setPrompter(old); }
};

// Changes the default locale for one scope. old is default-constructed, which copies the default
// in force, before the constructor body sets the new one. Create it before the export runs, since
// the writers are to be tested under that locale.
struct LocaleScope {
    QLocale old;
    explicit LocaleScope(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(old); }
};

// LibreOffice reads path with inFilter and writes it as UTF-8 CSV with the export options given,
// into outDir, with its own profile in dir; false when it failed.
bool libreOfficeToCsv(const QTemporaryDir &dir, const QString &path, const QString &inFilter,
                      const QString &csvOptions, const QString &outDir)
{
    QProcess soffice;
    // The private profile keeps this run apart from any LibreOffice already open for the same
    // user, which could otherwise take over the request.
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                   QStringLiteral("--headless"), QStringLiteral("--infilter=") + inFilter, QStringLiteral("--convert-to"),
                   QStringLiteral("csv:Text - txt - csv (StarCalc):") + csvOptions, QStringLiteral("--outdir"), outDir, path});
    // Waits at most two minutes. A program that fails to start or runs out of time gives false at
    // the first test. The exit code counts only after a normal exit, so the crash check stands
    // before it.
    return soffice.waitForFinished(120000) && soffice.exitStatus() == QProcess::NormalExit && soffice.exitCode() == 0;
}

} // namespace

// Qt Test runs the private slots in order of declaration on a single object, initTestCase first,
// and a slot ending in _data supplies the rows for the slot of the same name. The tests share one
// database and one connection but build their own queries and target names, so they don't depend
// on each other's output.
class TestExportTargets : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;
    // Declared after m_dir, so it is destroyed first: the connection goes before the folder with
    // the database file is removed.
    std::unique_ptr<Connection> m_conn;

    // Returns a query that is set up but not opened. It has no QObject owner, so the unique_ptr
    // alone deletes it. The connection is only borrowed from m_conn, so this works only after
    // initTestCase.
    std::unique_ptr<Query> query(const QString &sql, const QString &name = QStringLiteral("q_sql1"))
    {
        auto q = std::make_unique<Query>(nullptr, name);
        q->setConnection(m_conn.get());
        q->setSqlText(sql);
        return q;
    }

private slots:
    // Makes the data that the later tests compare byte by byte, so a change here means changing
    // their expected texts too. If a check fails here, Qt Test skips the other tests.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // T has three rows: one with every column filled and a line break in the memo, one with an
        // accented letter and an apostrophe but otherwise null, and one all null. URES stays
        // empty. SOK gets the IDs 0 to 2999, enough that an opened query has not fetched them all.
        testsupport::runFirebird(m_db, {
            QStringLiteral("create table T (NEV varchar(10), DB integer, AR numeric(9,2), F double precision, "
                           "D date, TS timestamp, B boolean, M blob sub_type text, HOSSZU_CIMKE_OSZLOP smallint)"),
            QStringLiteral("insert into T values ('Szeged', 7, 1234.5, 2.25, '2024-01-31', '2024-01-31 13:45:10', "
                           "true, 'sor1' || ascii_char(13) || ascii_char(10) || 'sor2', -3)"),
            QStringLiteral("insert into T values ('Győr''s', null, null, null, null, null, null, null, null)"),
            QStringLiteral("insert into T (NEV) values (null)"),
            QStringLiteral("create table URES (ID integer)"),
            QStringLiteral("create table SOK (ID integer)"),
            QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                           "insert into SOK values (:i); i = i + 1; end end"),
        });
        m_conn = std::make_unique<Connection>();
        m_conn->setParams({QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + m_db,
                           QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + defaultPassword()});
        m_conn->open();
    }

    // Kinds are numbered from 1 in the order of the dialog's filter. ExtX looks an extension up
    // without regard to case and gives 0 when the dialog has no such kind.
    void filterKinds()
    {
        const Tqexportfm fm;
        QCOMPARE(fm.wextomb, (QStringList{"*.XLS", "*.XLSX", "*.DBF", "*.TXT", "*.SQL", "*.XLSM"}));
        QStringList exts;
        // Runs one past the six kinds on purpose: index 7 must give an empty extension.
        for (int k = 1; k <= 7; ++k) exts << kindExtension(fm.sd1.filter, k);
        QCOMPARE(exts, (QStringList{".XLS", ".XLSX", ".DBF", ".TXT", ".SQL", ".XLSM", ""}));
        QCOMPARE(fm.ExtX(QStringLiteral(".xlsx")), 2);
        QCOMPARE(fm.ExtX(QStringLiteral(".XLSM")), 6);
        QCOMPARE(fm.ExtX(QStringLiteral(".DB")), 0);   // Paradox is not offered
        QCOMPARE(fm.ExtX(QStringLiteral(".csv")), 0);   // written by name (the command line), no kind of the dialog
    }

    // The name stays as typed when it already ends in the wanted extension, in any case. Otherwise
    // the extension is appended and nothing is replaced, so kimenet.csv with .TXT becomes
    // kimenet.csv.TXT.
    void kindExtensionRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "kimenet" << ".TXT" << "kimenet.TXT";
        QTest::newRow("same, other case") << "kimenet.txt" << ".TXT" << "kimenet.txt";
        QTest::newRow("other") << "kimenet.csv" << ".TXT" << "kimenet.csv.TXT";
        QTest::newRow("xlsx is not xls") << "adat.xlsx" << ".XLS" << "adat.xlsx.XLS";
        QTest::newRow("xls is not xlsx") << "adat.xls" << ".XLSX" << "adat.xls.XLSX";
        QTest::newRow("xlsm") << "/tmp/a.b/adat.XlSm" << ".XLSM" << "/tmp/a.b/adat.XlSm";
        // Only the last part of the path counts: the dot in a.b is no extension, so .SQL is still
        // added.
        QTest::newRow("dot in folder only") << "/tmp/a.b/adat" << ".SQL" << "/tmp/a.b/adat.SQL";
        QTest::newRow("leading dot") << ".rejtett" << ".TXT" << ".rejtett.TXT";
    }
    void kindExtensionRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, expected);
        QCOMPARE(withKindExtension(name, ext), expected);
    }

    // What the dialog is shown and what Targetfile makes of the typed name.
    void targetfile_data()
    {
        QTest::addColumn<QString>("remembered");   // the dialog's name from its last use
        QTest::addColumn<int>("rememberedKind");
        QTest::addColumn<QString>("proposal");
        // The kind offered first when neither the proposal nor the remembered name has an
        // extension to decide it.
        QTest::addColumn<int>("pfixext");
        QTest::addColumn<QString>("shownName");
        // The filter is reordered so that the preselected kind comes first; this is the label it
        // must begin with.
        QTest::addColumn<QString>("shownFirstKind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // The kind number in the usual order, not the position in the reordered filter shown to
        // the user.
        QTest::addColumn<int>("kindAfter");
        const QString d = QStringLiteral("/tmp/x");
        QTest::newRow("plain name, TXT preselected") << "" << 1 << "" << 4 << "" << "Szövegfájl (TXT)"
                                                      << d + "/kimenet" << d + "/kimenet.TXT" << 4;
        QTest::newRow("typed extension kept") << "" << 1 << "" << 4 << "" << "Szövegfájl (TXT)"
                                               << d + "/kimenet.txt" << d + "/kimenet.txt" << 4;
        QTest::newRow("unknown extension") << "" << 1 << "" << 4 << "" << "Szövegfájl (TXT)"
                                            << d + "/kimenet.csv" << d + "/kimenet.csv.TXT" << 4;
        // XLS is preselected, but .xlsx is itself a known kind, so the name is kept and the kind
        // becomes 2. Without that lookup the plain extension rule would give adat.xlsx.XLS.
        QTest::newRow("typed kind wins") << "" << 1 << "" << 1 << "" << "Excel tábla (XLS)"
                                          << d + "/adat.xlsx" << d + "/adat.xlsx" << 2;
        // The proposal's extension outranks pfixext 1, so XLSX leads the list, and a name typed
        // without an extension gets .XLSX.
        QTest::newRow("proposal names the kind") << "" << 1 << d + "/riport.xlsx" << 1 << d + "/riport.xlsx"
                                                  << "Excel tábla (XLSX) 2007-től" << d + "/riport"
                                                  << d + "/riport.XLSX" << 2;
        // .csv is no kind of the dialog, and the fallback is kind 1, although pfixext and the
        // remembered kind are both 4.
        QTest::newRow("proposal of no kind") << "" << 4 << d + "/riport.csv" << 4 << d + "/riport.csv"
                                              << "Excel tábla (XLS)" << d + "/riport" << d + "/riport.XLS" << 1;
        // With no proposal the remembered name is offered: elso.v2.SQL is shown as elso, while its
        // .SQL ending still selects kind 5 over pfixext 1.
        QTest::newRow("remembered cut at first dot, kind kept")
            << d + "/elso.v2.SQL" << 5 << "" << 1 << d + "/elso" << "SQL script (SQL)" << d + "/masik"
            << d + "/masik.SQL" << 5;
        // The same remembered kind 5 has no effect here, because the remembered name carries no
        // extension; pfixext 1 decides.
        QTest::newRow("remembered without dot") << d + "/elso" << 5 << "" << 1 << d + "/elso"
                                                 << "Excel tábla (XLS)" << d + "/elso" << d + "/elso.XLS" << 1;
    }
    // Sets the dialog's remembered state, queues the user's answer, and then checks three things:
    // the returned name, what the dialog was shown, and what it remembers for its next use.
    void targetfile()
    {
        QFETCH(QString, remembered);
        QFETCH(int, rememberedKind);
        QFETCH(QString, proposal);
        QFETCH(int, pfixext);
        QFETCH(QString, shownName);
        QFETCH(QString, shownFirstKind);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(int, kindAfter);
        PrompterScope ps;
        ps.p.pushSaveFile(typed);
        Tqexportfm fm;
        fm.sd1.fileName = remembered;
        fm.sd1.filterIndex = rememberedKind;
        QCOMPARE(fm.Targetfile(proposal, pfixext), result);
        QCOMPARE(ps.p.saveRequests.size(), 1);
        const FileDialogRequest &r = ps.p.saveRequests.first();
        QCOMPARE(r.title, QStringLiteral("Eredmény mentése más táblába"));
        QCOMPARE(r.initialPath, shownName);
        QVERIFY2(r.filter.startsWith(shownFirstKind + " ("), qPrintable(r.filter));
        // Five separators mean six entries: moving a kind to the front must not lose or repeat
        // any.
        QCOMPARE(r.filter.count(";;"), 5);
        QCOMPARE(fm.sd1.fileName, result);
        QCOMPARE(fm.sd1.filterIndex, kindAfter);
    }

    // No answer is queued here, which stands for a cancelled dialog: the result is an empty name,
    // not the remembered one.
    void targetfileCancelled()
    {
        PrompterScope ps;
        Tqexportfm fm;
        fm.sd1.fileName = QStringLiteral("/tmp/regi.TXT");
        QCOMPARE(fm.Targetfile(QString(), 1), QString());
    }

    // The locale changes only the decimal sign. There is no thousands separator, and dates look
    // the same in both rows.
    void textWriterBytes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("number");   // AR of the first row
        QTest::addColumn<QString>("dbl");      // F of the first row
        // NUMERIC(9,2) is shown with exactly its scale.
        QTest::newRow("hu") << QLocale(QLocale::Hungarian, QLocale::Hungary) << "1234,50" << "2,25";
        QTest::newRow("en") << QLocale(QLocale::English, QLocale::UnitedStates) << "1234.50" << "2.25";
    }
    void textWriterBytes()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, number);
        QFETCH(QString, dbl);
        LocaleScope ls(locale);
        PrompterScope ps;
        // The row's tag goes into the name, giving t_hu.txt and t_en.txt, so one row can't pass on
        // the other's file.
        const QString out = m_dir.filePath(QStringLiteral("t_%1.txt").arg(QTest::currentDataTag()));
        auto q = query(QStringLiteral("select * from T"));
        Tqexportfm fm;
        // With a file name given no dialog is needed, and the name comes back as the result.
        QCOMPARE(fm.SaveToDbf(*q, out, QString()), out);
        QVERIFY(ps.p.messages.isEmpty());
        // Widths: NEV 10 (+2), DB 11, AR 11 (precision 9 + 2), F 10, D 10, TS 19, B 5, M 10 (+2),
        // HOSSZU_CIMKE_OSZLOP 19 (its label is longer than 6).
        const auto num = [](const QString &v, int w) { return v.rightJustified(w) + QStringLiteral("  "); };
        // The all-null row is blanks at full width: 12 for each text column, and width plus 2 for
        // each of the others, 123 characters in all.
        const QString blanks1 = QString(12, u' ') + num("", 11) + num("", 11) + num("", 10) + num("", 10)
                                + num("", 19) + num("", 5) + QString(12, u' ') + num("", 19);
        // The carriage return and the line feed in the memo each become one blank, so sor1 and
        // sor2 stand two blanks apart and the record stays on one line.
        const QString row1 = QStringLiteral("Szeged      ") + num("7", 11) + num(number, 11) + num(dbl, 10)
                             + num("2024.01.31", 10) + num("2024.01.31 13:45:10", 19) + num("True", 5)
                             + QStringLiteral("sor1  sor2  ") + num("-3", 19);
        // Six letters and six blanks fill NEV's 12 places, so mid(12) drops that column from the
        // blank row. Padding counts characters, not bytes: ő takes two bytes in UTF-8, which makes
        // this line one byte longer than the others.
        const QString row2 = QStringLiteral("Győr's      ") + blanks1.mid(12);
        const QByteArray expected = (row1 + "\r\n" + row2 + "\r\n" + blanks1 + "\r\n").toUtf8();
        QCOMPARE(fileBytes(out), expected);
    }

    // CSV: the same bytes in every locale; nulls empty, empty texts "", fields with a separator,
    // quote or line break quoted with quotes doubled; values as stored.
    void csvWriterBytes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("hu") << QLocale(QLocale::Hungarian, QLocale::Hungary);
        QTest::newRow("en") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void csvWriterBytes()
    {
        QFETCH(QLocale, locale);
        LocaleScope ls(locale);
        PrompterScope ps;
        Tqexportfm fm;
        const QString all = m_dir.filePath(QStringLiteral("t_%1.csv").arg(QTest::currentDataTag()));
        auto q = query(QStringLiteral("select * from T"));
        QCOMPARE(fm.SaveToDbf(*q, all, QString()), all);
        // Nine columns make eight commas, even in the all-null row. The decimal sign stays a point
        // under the Hungarian locale, and the quoted memo keeps its line break, so that record
        // covers two lines.
        QCOMPARE(fileBytes(all), QByteArray("NEV,DB,AR,F,D,TS,B,M,HOSSZU_CIMKE_OSZLOP\r\n"
                                            "Szeged,7,1234.50,2.25,2024-01-31,2024-01-31 13:45:10,True,\"sor1\r\nsor2\",-3\r\n"
                                            "Gy\xc5\x91r's,,,,,,,,\r\n"
                                            ",,,,,,,,\r\n"));

        // The upper-case extension also checks that the writer is chosen without regard to case.
        const QString quoting = m_dir.filePath(QStringLiteral("q_%1.CSV").arg(QTest::currentDataTag()));
        q = query(QStringLiteral("select cast('a,b' as varchar(9)) as \"Oszlop, vesszővel\", "
                                 "cast('say \"hi\"' as varchar(9)) as Q, cast('' as varchar(5)) as URES, "
                                 "cast(null as varchar(5)) as N, x'00FF' as BIN, cast(-0.001 as numeric(9,3)) as K "
                                 "from rdb$database"));
        QCOMPARE(fm.SaveToDbf(*q, quoting, QString()), quoting);
        QCOMPARE(fileBytes(quoting), QByteArray("\"Oszlop, vessz\xc5\x91vel\",Q,URES,N,BIN,K\r\n"
                                                "\"a,b\",\"say \"\"hi\"\"\",\"\",,00FF,-0.001\r\n"));
        QVERIFY(ps.p.messages.isEmpty());
    }

    // LibreOffice reads the fields back as written: a separator, quotes and a line break inside a
    // field, a header with a comma, accented text (it writes them again tab-separated, text quoted).
    void csvOpensInLibreOffice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.csv"));
        auto q = query(QStringLiteral("select cast('a,b' as varchar(9)) as \"Oszlop, vesszővel\", "
                                      "cast('say \"hi\"' as varchar(9)) as Q, M, AR, NEV from T where DB = 7"));
        Tqexportfm fm;
        QCOMPARE(fm.SaveToDbf(*q, path, QString()), path);
        // The output needs a folder of its own: the converted file takes the name t.csv as well
        // and would otherwise land on the input.
        QVERIFY(libreOfficeToCsv(dir, path, QStringLiteral("CSV:44,34,76,1"), QStringLiteral("9,34,76,1,,0,true"),
                                 dir.filePath(QStringLiteral("out"))));
        // AR was written as 1234.50 but returns as an unquoted 1234.5, which shows that
        // LibreOffice took it as a number and not as text.
        QCOMPARE(QString::fromUtf8(fileBytes(dir.filePath(QStringLiteral("out/t.csv")))),
                 QStringLiteral("\"Oszlop, vesszővel\"\t\"Q\"\t\"M\"\t\"AR\"\t\"NEV\"\n"
                                "\"a,b\"\t\"say \"\"hi\"\"\"\t\"sor1\nsor2\"\t1234.5\t\"Szeged\"\n"));
    }

    // The target name is empty, which would normally open the dialog. An empty result has to be
    // noticed before that, so the user sees one message and is never asked for a file.
    void emptyResultAsksNothing()
    {
        PrompterScope ps;
        auto q = query(QStringLiteral("select * from URES"));
        Tqexportfm fm;
        QCOMPARE(fm.SaveToDbf(*q, QString(), QString()), QString());
        QCOMPARE(ps.p.messages, QStringList{QStringLiteral("Nincs adat, amit tárolni lehetne.")});
        QVERIFY(ps.p.saveRequests.isEmpty());
    }

    // The dialog chooses the file; a grid's query is left unread while a one-way copy is written.
    void dispatchThroughDialog()
    {
        PrompterScope ps;
        const QString base = m_dir.filePath(QStringLiteral("sok"));
        ps.p.pushSaveFile(base + QStringLiteral(".sql"));
        ps.p.pushSaveFile(QString());   // the second export is cancelled
        auto q = query(QStringLiteral("select ID from SOK order by ID"));
        // Opened beforehand, as a grid would have it, so that the partial fetch can be checked
        // after the export.
        q->open();
        Tqexportfm fm;
        QCOMPARE(fm.SaveToDbf(*q, QString(), QStringLiteral("CEL")), base + QStringLiteral(".sql"));
        // All 3000 rows reach the file while q itself has still fetched only some of them.
        QVERIFY(!q->allFetched());
        QVERIFY(q->fetchedCount() < 3000);
        const QList<QByteArray> lines = fileBytes(base + ".sql").split('\n');
        // 3000 statements and the empty piece after the last line feed. Splitting at the line feed
        // leaves the carriage return on each line, hence the \r in the comparisons below.
        QCOMPARE(lines.size(), 3001);
        QCOMPARE(lines.first(), QByteArray("Insert Into CEL (ID) Values (0);\r"));
        QCOMPARE(lines.at(2999), QByteArray("Insert Into CEL (ID) Values (2999);\r"));
        QCOMPARE(fm.SaveToDbf(*q, QString(), QString()), QString());
        // The second dialog offers the first export's name without its extension.
        QCOMPARE(ps.p.saveRequests.at(1).initialPath, base);
        QVERIFY(ps.p.messages.isEmpty());
    }

    // A name with an extension that no writer handles raises an error instead of falling back to
    // some kind, and leaves no file behind.
    void unknownKindIsAnError()
    {
        auto q = query(QStringLiteral("select * from T"));
        Tqexportfm fm;
        const QString out = m_dir.filePath(QStringLiteral("x.db"));
        QVERIFY_THROWS_EXCEPTION(InOutError, fm.SaveToDbf(*q, out, QString()));
        QVERIFY(!QFile::exists(out));
    }

    // A failure while writing leaves the old file as it was, for each streaming writer.
    void failureKeepsOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("txt") << "regi.txt";
        QTest::newRow("sql") << "regi.sql";
        QTest::newRow("dbf") << "regi.dbf";
        QTest::newRow("csv") << "regi.csv";
    }
    void failureKeepsOldFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        putBytes(path, "old content\r\n");
        // Only the folder is locked; the old file itself stays writable. The expected error
        // therefore depends on the writer needing to create a new file beside the target, where
        // one that overwrote in place would succeed and destroy the old content.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        bool immutable = false;
        // The permission bits alone prove little, so a file is really created as a probe. If that
        // works, the folder is not yet read-only and a stronger lock is needed.
        if (QFileInfo(dir.path()).isWritable() || QFile(dir.filePath("probe")).open(QIODevice::WriteOnly)) {
            QFile::remove(dir.filePath("probe"));
            // Permissions do not stop the superuser; an immutable folder does.
            immutable = QProcess::execute("chattr", {"+i", dir.path()}) == 0;
            if (!immutable) QSKIP("cannot make a read-only folder here");
        }
        auto q = query(QStringLiteral("select * from T"));
        Tqexportfm fm;
        QVERIFY_THROWS_EXCEPTION(InOutError, fm.SaveToDbf(*q, path, QString()));
        // Unlocked before the comparisons, because a failing QCOMPARE returns at once and the
        // temporary folder could then not be removed. The immutable flag has to go first, as it
        // blocks the permission change too.
        if (immutable) QProcess::execute("chattr", {"-i", dir.path()});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(fileBytes(path), QByteArray("old content\r\n"));
        // Hidden files are listed as well, so a half-written temporary file left behind would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void dbaseOpensInLibreOffice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        putBytes(path, "old");
        // NEV is selected twice, differing only in case, to force a clash of field names; the long
        // label has to be shortened to fit dBase's ten characters.
        auto q = query(QStringLiteral("select NEV, DB, AR, F, D, B, HOSSZU_CIMKE_OSZLOP, NEV as nev from T"));
        Tqexportfm fm;
        QCOMPARE(fm.SaveToDbf(*q, path, QString()), path);
        QVERIFY(libreOfficeToCsv(dir, path, QStringLiteral("dBase:33"), QStringLiteral("44,34,76"), dir.path()));
        const QStringList lines = QString::fromUtf8(fileBytes(dir.filePath(QStringLiteral("t.csv"))))
                                      .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        // Checked before the lines are indexed, and prints what was read if the count is wrong.
        QVERIFY2(lines.size() == 4, qPrintable(lines.join(u'\n')));
        // LibreOffice puts type, width and decimals into the header, so this line checks the field
        // definitions: AR is 9 digits plus 2, the long label is cut to HOSSZU_CIM, and the second
        // NEV becomes NEV1.
        QCOMPARE(lines.at(0), QStringLiteral("\"NEV,C,10\",\"DB,N,11,0\",\"AR,N,11,2\",\"F,N,20,6\",\"D,D\",\"B,L\",\"HOSSZU_CIM,N,6,0\",\"NEV1,C,10\""));
        QCOMPARE(lines.at(1), QStringLiteral("Szeged,7,1234.50,2.250000,01/31/24,TRUE,-3,Szeged"));
        // Null numbers and dates come back empty, but a null boolean reads back as FALSE.
        QCOMPARE(lines.at(2), QStringLiteral("Győr's,,,,,FALSE,,Győr's"));
        QCOMPARE(lines.at(3), QStringLiteral(",,,,,FALSE,,"));
    }
};

// Runs without a GUI application object, so no display is needed; the dialogs are answered by the
// scripted prompter. The moc include after it is required because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(TestExportTargets)
#include "tst_exporttargets.moc"
