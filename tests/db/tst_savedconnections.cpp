// The saved-connections file BELEP.INI: reading, the add-or-update rule, protection of the
// stored values and tolerance of damaged files.
#include <QtTest>

#include "db/savedconnections.h"
#include "util/errors.h"
#include "util/scrambler.h"
#include "util/secretbox.h"

using namespace kvarta;

// Drives the saved-connections code from outside: entries go to disk through writeLogins, or as
// handmade bytes through writeBytes, and come back through readLogins for comparison. storeLogin,
// loginSaveRefusal and egyadat are checked on values in memory. The tests share one temporary
// directory, one key file in it and one INI path. initTestCase has to set the key path before a
// password is sealed or opened, and init removes the INI file so that no test sees the entries of
// the one before. The metatype declaration lets a Tlogins serve as a test data column.
Q_DECLARE_METATYPE(kvarta::Tlogins)

namespace {
// Opened without text mode, so CR LF arrives unchanged and line ends can be counted. A file that
// cannot be opened gives the same empty array as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY returns only from this helper: a failed open is recorded as a failure, but the
    // calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes reach the disk when f goes out of scope and closes, which is before the caller
    // reads the file.
    f.write(bytes);
}

Tlogins login(const QString &db, const QString &server, const QString &user, const QString &password)
{
    Tlogins e;
    e.dbname = db;
    e.dbserver = server;
    e.dbuser = user;
    e.password = password;
    return e;
}
} // namespace

class TstSavedConnections : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set once in initTestCase; the file itself comes and goes with the tests.
    QString m_ini;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must come before the first seal or open of a password. With the key inside m_dir, it
        // disappears with the temporary directory.
        setLoginKeyFilePath(m_dir.filePath("secret.key"));
        m_ini = m_dir.filePath("BELEP.INI");
    }
    // QtTest calls this before each test function and before each data row. noFileNoEntries relies
    // on it to find no file; a failed remove of a missing file is ignored on purpose of that
    // state.
    void init() { QFile::remove(m_ini); }

    void fieldReader_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("four fields") << "a;b;c;d" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("empty middle field") << "a;;c;d" << QStringList{"a", "", "c", "d"};
        QTest::newRow("missing fields at the end") << "abc" << QStringList{"abc", "", "", ""};
        // A separator at the very start does not count as an empty first field: ";x;y" gives x, y
        // and then two empty fields, while the ";;" inside "a;;c;d" does give an empty one.
        QTest::newRow("leading separator dropped once") << ";x;y" << QStringList{"x", "y", "", ""};
        QTest::newRow("trailing separator") << "a;b;c;" << QStringList{"a", "b", "c", ""};
    }
    void fieldReader()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QString rest = line;
        QStringList got;
        // egyadat takes its argument by reference and cuts the field it returns off the front, so
        // four calls walk through the four fields of a line. Once the text is used up, further
        // calls give empty strings.
        for (int i = 0; i < 4; ++i) got << egyadat(rest);
        QCOMPARE(got, fields);
        // The fourth read has to use up the text completely, the trailing separator of "a;b;c;"
        // included.
        QVERIFY(rest.isEmpty());
    }

    void noFileNoEntries() { QVERIFY(readLogins(m_ini).isEmpty()); }

    // Written whole with CR LF; database plain, server and user scrambled, the password sealed,
    // and everything comes back as it was typed.
    void roundTripAndProtection()
    {
        // The three entries cover a local path with a sealed password, accented text with an empty
        // password, and a password that holds the field separator.
        const QVector<Tlogins> saved = {login("/data/firm.fdb", "fbhost", "SYSDBA", "titok-Jelszó 1"),
                                        login("árvíztűrő tükörfúrógép", "szerver név", "Ödön", ""),
                                        login("shop", "127.0.0.1:3307", "joe", "p;w=1")};
        writeLogins(m_ini, saved);
        const QByteArray bytes = fileBytes(m_ini);
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count("\r\n"), 3);
        // Equal counts of CR LF and LF show that no line ends in a bare LF.
        QCOMPARE(bytes.count('\n'), 3);
        QVERIFY(!bytes.contains("titok"));
        // The search text stops before the accented letter, so the check does not depend on how
        // that letter is encoded.
        QVERIFY(!bytes.contains("Jelsz"));
        QVERIFY(!bytes.contains("p;w=1"));
        QVERIFY(!bytes.contains("fbhost"));
        QVERIFY(bytes.startsWith("/data/firm.fdb;"));
        // Splitting at LF leaves the CR at the end of each line, which is why the empty password
        // shows up as ";\r" below.
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.at(0).count(';'), 3);
        QVERIFY(lines.at(1).endsWith(";\r"));   // the empty password is an empty last field
        QCOMPARE(lines.at(2).count(';'), 3);    // a ";" in the password does not split the line

        const QVector<Tlogins> read = readLogins(m_ini);
        QCOMPARE(read.size(), saved.size());
        // Comparing by index also checks that the entries keep their order in the file.
        for (int i = 0; i < saved.size(); ++i) {
            QCOMPARE(read.at(i).dbname, saved.at(i).dbname);
            QCOMPARE(read.at(i).dbserver, saved.at(i).dbserver);
            QCOMPARE(read.at(i).dbuser, saved.at(i).dbuser);
            QCOMPARE(read.at(i).password, saved.at(i).password);
        }
    }

    // Lines written by the scrambler alone (password scrambled too) stay readable.
    void legacyScrambledLine()
    {
        const QString line = "FIRM.GDB;" + Kodol("server1") + ";" + Kodol("SYSDBA") + ";" + Kodol("régi jelszó");
        // Precondition of the test: if the scrambled text looked sealed, the line would no longer
        // stand for the scrambled form.
        QVERIFY(!SecretBox::isSealed(Kodol("régi jelszó")));
        writeBytes(m_ini, line.toUtf8() + "\r\n");
        const QVector<Tlogins> read = readLogins(m_ini);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).dbserver, QString("server1"));
        QCOMPARE(read.at(0).dbuser, QString("SYSDBA"));
        QCOMPARE(read.at(0).password, QString("régi jelszó"));
    }

    // A password sealed with another key cannot be opened: it comes back empty, the rest stays.
    void foreignSealedPassword()
    {
        // A second box with its own key file seals the password, while readLogins works with the
        // key set in initTestCase. Kodol is given no key here, so server and user stay readable.
        SecretBox other(m_dir.filePath("other.key"));
        const QString line = "X.FDB;" + Kodol("h") + ";" + Kodol("u") + ";" + other.seal("secret");
        writeBytes(m_ini, line.toUtf8() + "\r\n");
        const QVector<Tlogins> read = readLogins(m_ini);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).dbuser, QString("u"));
        QCOMPARE(read.at(0).password, QString());
    }

    void addOrUpdate()
    {
        QVector<Tlogins> list;
        // storeLogin returns true when it appends an entry and false when it overwrites the one
        // with the same dbname. The second call therefore leaves one entry, with server, user and
        // password all taken from the new values.
        QVERIFY(storeLogin(list, login("FIRM", "old", "u1", "p1")));
        QVERIFY(!storeLogin(list, login("FIRM", "new", "u2", "p2")));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).dbserver, QString("new"));
        QCOMPARE(list.at(0).dbuser, QString("u2"));
        QCOMPARE(list.at(0).password, QString("p2"));
        // Case and surrounding blanks make different entries.
        QVERIFY(storeLogin(list, login("firm", "s", "u", "p")));
        QVERIFY(storeLogin(list, login(" FIRM", "s", "u", "p")));
        QCOMPARE(list.size(), 3);

        writeLogins(m_ini, list);
        const QVector<Tlogins> read = readLogins(m_ini);
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(0).dbname, QString("FIRM"));
        QCOMPARE(read.at(0).password, QString("p2"));
        // The leading blank has to survive the file as well, or " FIRM" would fall together with
        // "FIRM" after loading.
        QCOMPARE(read.at(2).dbname, QString(" FIRM"));
    }

    void semicolonRefused_data()
    {
        QTest::addColumn<Tlogins>("entry");
        QTest::addColumn<bool>("refused");
        QTest::newRow("database") << login("a;b", "s", "u", "p") << true;
        QTest::newRow("server") << login("db", "s;1", "u", "p") << true;
        QTest::newRow("user") << login("db", "s", ";u", "p") << true;
        // Only the password may hold a separator, because it is sealed before it is written;
        // roundTripAndProtection shows that such a line still has three separators.
        QTest::newRow("password may hold one") << login("db", "s", "u", "p;") << false;
        QTest::newRow("plain") << login("db", "s", "u", "p") << false;
    }
    void semicolonRefused()
    {
        QFETCH(Tlogins, entry);
        QFETCH(bool, refused);
        // An empty result means the entry may be saved; otherwise it is the reason shown to the
        // user, which has to name the semicolon in Hungarian.
        const QString why = loginSaveRefusal(entry);
        QCOMPARE(!why.isEmpty(), refused);
        if (refused) QVERIFY(why.contains("pontosvessző"));
    }

    // Short lines are skipped; any line end, and bytes that are no text at all, load without
    // an error.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        const QByteArray good = ("GOOD.FDB;" + Kodol("srv") + ";" + Kodol("usr") + ";" + Kodol("pw")).toUtf8();
        QTest::newRow("short lines") << QByteArray("a\r\nab\r\n\r\n" + good + "\r\nxy") << QStringList{"GOOD.FDB"};
        // "B.FDB;;;" is long enough to count as an entry, although all its fields after the name
        // are empty.
        QTest::newRow("LF only") << QByteArray(good + "\nB.FDB;;;\n") << QStringList{"GOOD.FDB", "B.FDB"};
        QTest::newRow("CR only") << QByteArray(good + "\rB.FDB;;;\r") << QStringList{"GOOD.FDB", "B.FDB"};
        QTest::newRow("no line end at all") << good << QStringList{"GOOD.FDB"};
        QByteArray garbage;
        // 37 is odd, so the steps modulo 256 reach all byte values, and 512 steps reach each of
        // them twice. CR, LF, zero and ";" are therefore included, and the bytes are the same in
        // every run.
        for (int i = 0; i < 512; ++i) garbage.append(char((i * 37 + 11) % 256));
        // The empty name list is not compared for this row; damagedFiles returns before it gets
        // there.
        QTest::newRow("binary garbage") << garbage << QStringList{};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        writeBytes(m_ini, bytes);
        const QVector<Tlogins> read = readLogins(m_ini);
        if (QTest::currentDataTag() == QByteArray("binary garbage")) {
            QVERIFY(!read.isEmpty());   // damaged lines come back as entries with odd fields
            return;
        }
        QStringList got;
        for (const Tlogins &e : read) got << e.dbname;
        QCOMPARE(got, names);
        // In the rows that reach this point with entries, the good line is the first one kept, so
        // its fields can be checked at index 0.
        if (!read.isEmpty()) {
            QCOMPARE(read.at(0).dbserver, QString("srv"));
            QCOMPARE(read.at(0).password, QString("pw"));
        }
    }

    void unreadableFileRaises()
    {
        // A directory under the file's name exists but cannot be opened as a file. That has to
        // raise an error, unlike a missing file, which simply gives no entries.
        QDir(m_dir.path()).mkpath("BELEP_DIR.INI");
        QVERIFY_THROWS_EXCEPTION(InOutError, readLogins(m_dir.filePath("BELEP_DIR.INI")));
    }
};

QTEST_GUILESS_MAIN(TstSavedConnections)
#include "tst_savedconnections.moc"
