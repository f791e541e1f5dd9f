// Reading and writing whole text files: byte-order marks, legacy Windows-1250 bytes, line ends,
// and writes that fail without damaging the old file.
#include "util/errors.h"
#include "util/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvarta;

// Checks how text files are read, written and appended to, down to the exact bytes. The helpers
// access files without the functions under test, so reader and writer are each checked alone
// before roundTrip() joins them. The failure tests write over an existing file under a
// restriction, in a child process where the restriction could not be undone, and then compare the
// old bytes and the folder's contents. The declaration here lets TextEncoding values travel
// through the table columns.
Q_DECLARE_METATYPE(kvarta::TextEncoding)

namespace {

// The marker text keeps a file that cannot be opened from looking like an empty one in a
// comparison.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// The file is flushed and closed when f goes out of scope, so the bytes are in place once the
// caller continues.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs pbody in a child process (after pprepare there) and returns its exit code, -1 when it
// did not exit normally. Used for limits that must not touch the test process itself.
int inChild(const std::function<bool()> &pprepare, const std::function<int()> &pbody)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    // _exit() ends the child without running exit handlers, destructors or the rest of the test
    // program. Code 100 reports a failed preparation and cannot be confused with attemptWrite()'s
    // 0 to 3.
    if (pid == 0)
        ::_exit(pprepare() ? pbody() : 100);
    int status = 0;
    // A child ended by a signal has no exit code, so it is reported as -1 as well.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// 0: written; 1: InOutError naming the file; 2: InOutError without the name; 3: other error.
int attemptWrite(const QString &path, const QStringList &lines)
{
    try {
        writeTextFile(path, lines);
        return 0;
    } catch (const InOutError &e) {
        // Only the last part of the path is looked for, so the wording around it and the form of
        // the folder do not matter.
        return e.message().contains(QFileInfo(path).fileName()) ? 1 : 2;
    } catch (...) {
        // Nothing may escape from here: in the child an exception would unwind into the copied
        // test runner instead of reaching _exit().
        return 3;
    }
}

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void roundTrip_data();
    void roundTrip();
    void append();
    void readMissing();
    void writeFailures_data();
    void writeFailures();
    void readOnlyFolderKeepsOldFile();
    void diskFullKeepsOldFile();

private:
    QTemporaryDir m_dir;
};

// A byte-order mark decides the encoding. Without one, bytes that are valid UTF-8 count as Locale,
// including an empty file, and the row with invalid UTF-8 is read as Windows-1250. CR LF, LF and
// CR all end a line, even mixed within one file, and a final line end adds no extra empty line.
void TestTextFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    const QStringList two{"alma", "körte"};
    QTest::newRow("UTF-8, CR LF") << QByteArray("alma\r\nk\xC3\xB6rte\r\n") << two
                                  << TextEncoding::Locale;
    // The literal is split because "a" is a hexadecimal digit and would otherwise be taken into
    // the \xBF escape.
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF" "alma\r\nk\xC3\xB6rte\r\n") << two
                               << TextEncoding::Utf8Bom;
    // The length is given because the text holds zero bytes, at which a plain literal would be cut
    // off: 2 bytes for the mark and 11 characters of 2 bytes make 24.
    QTest::newRow("UTF-16 LE BOM")
        << QByteArray("\xFF\xFE" "a\0l\0m\0a\0\r\0\n\0k\0\xF6\0r\0t\0e\0", 24) << two
        << TextEncoding::Utf16LE;
    QTest::newRow("UTF-16 BE BOM")
        << QByteArray("\xFE\xFF" "\0a\0l\0m\0a\0\n\0k\0\xF6\0r\0t\0e\0\n", 24) << two
        << TextEncoding::Utf16BE;
    QTest::newRow("Windows-1250")
        << QByteArray("t\xFCk\xF6rf\xFAr\xF3g\xE9p\r\n\xF5 \xFB \xD5 \xDB \x8A\r\n")
        << QStringList{"tükörfúrógép", "ő ű Ő Ű Š"} << TextEncoding::Windows1250;
    QTest::newRow("LF only") << QByteArray("alma\nk\xC3\xB6rte\n") << two << TextEncoding::Locale;
    QTest::newRow("CR only") << QByteArray("alma\rk\xC3\xB6rte\r") << two << TextEncoding::Locale;
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"}
                           << TextEncoding::Locale;
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"}
                                       << TextEncoding::Locale;
    QTest::newRow("empty file") << QByteArray() << QStringList{} << TextEncoding::Locale;
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""}
                                    << TextEncoding::Locale;
    QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\n\n") << QStringList{"a", "", ""}
                                      << TextEncoding::Locale;
    // The first CR ends "a" by itself, then the CR LF pair ends an empty line. Treating all three
    // as one line end would lose that line.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"}
                              << TextEncoding::Locale;
}

void TestTextFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    const QString path = m_dir.filePath("read.txt");
    writeBytes(path, bytes);
    const TextFileContent c = readTextFile(path);
    QCOMPARE(c.lines, lines);
    QCOMPARE(c.encoding, encoding);
}

// Each line is closed with CR LF, the last one too. The letter "ő" shows the encoding at work: C5
// 91 in UTF-8, 51 01 or 01 51 in UTF-16 depending on byte order, and the single byte F5 in
// Windows-1250.
void TestTextFile::write_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    const QStringList lines{"a", "ő"};
    QTest::newRow("locale") << lines << TextEncoding::Locale
                            << QByteArray("a\r\n\xC5\x91\r\n");
    QTest::newRow("UTF-8 BOM") << lines << TextEncoding::Utf8Bom
                               << QByteArray("\xEF\xBB\xBF" "a\r\n\xC5\x91\r\n");
    QTest::newRow("UTF-16 LE") << lines << TextEncoding::Utf16LE
                               << QByteArray("\xFF\xFE" "a\0\r\0\n\0\x51\x01\r\0\n\0", 14);
    QTest::newRow("UTF-16 BE") << lines << TextEncoding::Utf16BE
                               << QByteArray("\xFE\xFF" "\0a\0\r\0\n\x01\x51\0\r\0\n", 14);
    QTest::newRow("Windows-1250") << lines << TextEncoding::Windows1250
                                  << QByteArray("a\r\n\xF5\r\n");
    // No lines give an empty file, while one empty line gives a CR LF, so the two stay distinct
    // when read back.
    QTest::newRow("no lines") << QStringList{} << TextEncoding::Locale << QByteArray();
    QTest::newRow("one empty line") << QStringList{""} << TextEncoding::Locale
                                    << QByteArray("\r\n");
}

void TestTextFile::write()
{
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath("write.txt");
    // The old content is longer on purpose: a write that did not shorten the file would leave its
    // tail behind.
    writeBytes(path, "old content that is longer than the new one\r\n");
    writeTextFile(path, lines, encoding);
    QCOMPARE(readBytes(path), bytes);
}

void TestTextFile::roundTrip_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("locale") << TextEncoding::Locale;
    QTest::newRow("UTF-8 BOM") << TextEncoding::Utf8Bom;
    QTest::newRow("UTF-16 LE") << TextEncoding::Utf16LE;
    QTest::newRow("UTF-16 BE") << TextEncoding::Utf16BE;
    QTest::newRow("Windows-1250") << TextEncoding::Windows1250;
}

void TestTextFile::roundTrip()
{
    QFETCH(TextEncoding, encoding);
    // The accented line is essential for the Windows-1250 row, because plain ASCII bytes would be
    // recognised as Locale when read back. The empty line and the outer blanks check that nothing
    // is trimmed.
    const QStringList lines{"SELECT * FROM VEZERLO;", "", "-- Árvíztűrő tükörfúrógép", "  x  "};
    const QString path = m_dir.filePath("rt.sql");
    writeTextFile(path, lines, encoding);
    const TextFileContent c = readTextFile(path);
    QCOMPARE(c.lines, lines);
    QCOMPARE(c.encoding, encoding);
}

void TestTextFile::append()
{
    const QString legacy = m_dir.filePath("legacy.txt");
    writeBytes(legacy, "els\xF5\n");
    appendTextFile(legacy, {"második", "ű"});
    // The added lines take over the encoding found in the file, so "á" becomes E1 and "ű" FB. The
    // old LF has turned into CR LF, which shows that existing line ends are normalised too.
    QCOMPARE(readBytes(legacy), QByteArray("els\xF5\r\nm\xE1sodik\r\n\xFB\r\n"));

    const QString fresh = m_dir.filePath("sub_missing.txt");
    QFile::remove(fresh);
    // Appending to a missing file creates it, in UTF-8 without a mark; the second call then
    // continues it.
    appendTextFile(fresh, {"új"});
    appendTextFile(fresh, {"még"});
    QCOMPARE(readBytes(fresh), QByteArray("\xC3\xBAj\r\nm\xC3\xA9g\r\n"));
}

void TestTextFile::readMissing()
{
    const QString path = m_dir.filePath("nincs.txt");
    try {
        readTextFile(path);
        QFAIL("no error");
    } catch (const InOutError &e) {
        QVERIFY2(e.message().contains("nincs.txt"), qPrintable(e.message()));
    }
    // A folder exists but cannot be read as text, and it must raise the same error type as a
    // missing file.
    QVERIFY_THROWS_EXCEPTION(InOutError, readTextFile(m_dir.path()));  // a folder
}

void TestTextFile::writeFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "nincs/ilyen/mappa/x.txt";
    QTest::newRow("target is a folder") << "afolder";
}

void TestTextFile::writeFailures()
{
    QFETCH(QString, name);
    // Runs for both rows; mkpath() also succeeds when the folder is already there.
    QDir(m_dir.path()).mkpath("afolder");
    const QString path = m_dir.filePath(name);
    try {
        writeTextFile(path, {"x"});
        QFAIL("no error");
    } catch (const InOutError &e) {
        QVERIFY2(e.message().contains(QFileInfo(path).fileName()), qPrintable(e.message()));
    }
    // No regular file may appear at the target, neither under a missing folder nor in place of the
    // existing one.
    QVERIFY(!QFileInfo(path).isFile());
}

void TestTextFile::readOnlyFolderKeepsOldFile()
{
    // The folder (and the file) must not be writable for the writer. Root may write anyway, so
    // as root the write is attempted in a child process running as "nobody".
    QTemporaryDir base;
    // QTemporaryDir gives access to its owner only. Without this the other user could not even
    // reach the inner folder, and the write would fail for the wrong reason.
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    const QString dir = base.filePath("ro");
    QVERIFY(QDir().mkdir(dir));
    const QString path = dir + "/regi.txt";
    writeTextFile(path, {"régi tartalom"});
    const QByteArray before = readBytes(path);
    // The old file is written before this point because nothing can be created in the folder
    // afterwards. Folder and file are both locked, which rules out replacing the file as well as
    // overwriting it in place.
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

    const QStringList lines{"új", "tartalom"};
    int outcome = -1;
    if (::geteuid() == 0) {
        // The group is changed first, since a process that has given up root may no longer change
        // it. The last condition confirms that root rights are really gone.
        outcome = inChild([] { return ::setgid(65534) == 0 && ::setuid(65534) == 0
                                      && ::geteuid() != 0; },
                          [&] { return attemptWrite(path, lines); });
    } else {
        outcome = attemptWrite(path, lines);
    }
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    // The folder is writable again by now, so the temporary folder can be removed even if a check
    // returns early.
    QCOMPARE(outcome, 1);  // InOutError naming the file
    QCOMPARE(readBytes(path), before);
    // Hidden files are listed too, so a leftover temporary file would be noticed even under a
    // dotted name.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"regi.txt"});
}

void TestTextFile::diskFullKeepsOldFile()
{
    // A file-size limit in a child process makes the write run out of space half-way.
    const QString dir = m_dir.filePath("full");
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + "/regi.txt";
    writeTextFile(path, {"régi tartalom"});
    const QByteArray before = readBytes(path);
    // Each line takes 37 bytes with its CR LF, about 74000 bytes in all, far beyond the child's
    // limit of 4096.
    const QStringList lines(2000, QStringLiteral("egy hosszabb sor, amely nem fér el"));
    // The limit also covers the hard value, which an ordinary process cannot raise again, so it is
    // set in a child. SIGXFSZ would by default kill that child at the limit; once ignored, the
    // write call fails instead and the error handling gets its turn.
    const int outcome = inChild(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] { return attemptWrite(path, lines); });
    QCOMPARE(outcome, 1);
    // The old file must be complete, not cut at 4096 bytes, so a failed write may not have begun
    // by emptying it.
    QCOMPARE(readBytes(path), before);
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"regi.txt"});
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
