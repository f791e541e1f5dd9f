// Sealing saved passwords with a key file of the user's own.
#include "util/errors.h"
#include "util/secretbox.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace kvarta;

// Checks that text sealed with a key file can be opened again, and only with that key. The first
// seal creates the key file along with its folders; later seals and other objects on the same path
// reuse it. Damaged or foreign text gives nullopt, whereas an unusable key file raises InOutError,
// so callers have to handle the two outcomes separately.
class TestSecretBox : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void keyFile();
    void secondInstanceOpens();
    void rejects_data();
    void rejects();
    void foreignKey();
    void brokenKeyFile();
    void keyCannotBeWritten();

private:
    // Shared by all slots and deleted with the test object. Each slot uses its own path below it,
    // because a key left by another slot would spoil tests that expect none.
    QTemporaryDir m_dir;
};

void TestSecretBox::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << QString();
    QTest::newRow("word") << "masterkey";
    QTest::newRow("accents, separator, line break") << "Árvíztűrő; jelszó\r\nmásodik sor";
    QTest::newRow("long") << QString(1000, QChar(u'ő'));
}

void TestSecretBox::roundTrip()
{
    QFETCH(QString, plain);
    SecretBox box(m_dir.filePath("rt/secret.key"));
    const QString sealed = box.seal(plain);
    QVERIFY(SecretBox::isSealed(sealed));
    QVERIFY(sealed.startsWith("{sb1}"));
    // The sealed text has to fit into one field of a line-based file, so separators, line breaks
    // and the "=" of base64 padding are ruled out.
    for (QChar c : QStringLiteral(";\r\n="))
        QVERIFY2(!sealed.contains(c), qPrintable(sealed));
    // An empty string is contained in every string, so the empty row needs the exemption.
    QVERIFY(!sealed.contains(plain.left(5)) || plain.isEmpty());
    QCOMPARE(box.open(sealed), std::optional<QString>(plain));
    // A fresh nonce every time: the same text never seals the same way twice.
    QVERIFY(box.seal(plain) != sealed);
}

void TestSecretBox::keyFile()
{
    const QString path = m_dir.filePath("deep/er/secret.key");
    QVERIFY(!QFile::exists(path));
    SecretBox box(path);
    QVERIFY(!QFile::exists(path));  // created on the first seal only
    box.seal("x");
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(QFileInfo(path).size(), 32);
    // The file object lives inside the lambda, so it is closed again before the next seal touches
    // the key.
    const QByteArray key = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    box.seal("y");  // the key is made once and then reused
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), key);
}

void TestSecretBox::secondInstanceOpens()
{
    const QString path = m_dir.filePath("shared/secret.key");
    // This box is a temporary that is gone after the statement. Opening later can succeed only
    // through the key stored in the file.
    const QString sealed = SecretBox(path).seal("közös titok");
    const SecretBox later(path);
    QCOMPARE(later.open(sealed), std::optional<QString>("közös titok"));
}

void TestSecretBox::rejects_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("flipped character") << "flip";
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("not sealed") << "plain";
    QTest::newRow("not base64") << "garbage";
    QTest::newRow("prefix only") << "prefix";
}

void TestSecretBox::rejects()
{
    QFETCH(QString, how);
    SecretBox box(m_dir.filePath("tamper/secret.key"));
    QString sealed = box.seal("eredeti");
    if (how == "flip") {
        // Replacing "A" with "B" and anything else with "A" guarantees a real change. The very
        // last character of unpadded base64 may carry unused bits, so an earlier one is altered.
        const int i = sealed.size() - 3;
        sealed[i] = sealed.at(i) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    } else if (how == "truncate") {
        // Four base64 characters stand for three bytes, so the rest still decodes but is too short
        // to match what was sealed.
        sealed.chop(4);
    } else if (how == "plain") {
        sealed = "eredeti";
    } else if (how == "garbage") {
        sealed = "{sb1}!!!?***";
    } else {
        sealed = "{sb1}";
    }
    QCOMPARE(box.open(sealed), std::nullopt);
}

void TestSecretBox::foreignKey()
{
    const QString sealed = SecretBox(m_dir.filePath("one/secret.key")).seal("titok");
    SecretBox other(m_dir.filePath("two/secret.key"));
    // A missing key file is no error when opening; the text simply cannot be opened.
    QCOMPARE(other.open(sealed), std::nullopt);  // no key yet
    other.seal("mas");
    QCOMPARE(other.open(sealed), std::nullopt);  // another key
}

// An existing key file of the wrong length is neither replaced nor accepted. Replacing it silently
// would make everything sealed with the old key unreadable. The long body passed to open() keeps
// the key, not a short text, as the cause of the error.
void TestSecretBox::brokenKeyFile()
{
    const QString path = m_dir.filePath("broken.key");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("short");
    f.close();
    SecretBox box(path);
    QVERIFY_THROWS_EXCEPTION(InOutError, box.seal("x"));
    QVERIFY_THROWS_EXCEPTION(InOutError, box.open("{sb1}AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
}

void TestSecretBox::keyCannotBeWritten()
{
    // The key's folder would have to be inside a regular file: neither root nor anyone can.
    const QString file = m_dir.filePath("plainfile");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    SecretBox box(file + "/secret.key");
    // Caught by hand because the message is inspected too: it must name the key file.
    try {
        box.seal("x");
        QFAIL("no error");
    } catch (const InOutError &e) {
        QVERIFY2(e.message().contains("secret.key"), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestSecretBox)
#include "tst_secretbox.moc"
