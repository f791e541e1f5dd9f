// The scrambler of the saved-connections file.
#include "util/scrambler.h"

#include <QSet>
#include <QtTest>

using namespace kvarta;

// Checks a scrambler that swaps characters of a 77-character alphabet for others of the same
// alphabet and leaves the rest alone. KodKever() supplies the plain and the cipher alphabet,
// Kodol() scrambles and DeKodol() restores. The tests first establish that the two alphabets are
// permutations of each other, which restoring relies on, then check the round trip, the kept
// characters and one fixed result.
class TestScrambler : public QObject {
    Q_OBJECT

private slots:
    void alphabets();
    void kodcserel_data();
    void kodcserel();
    void roundTrip_data();
    void roundTrip();
    void scramblesAlphabetOnly();
    void knownAnswer();
};

void TestScrambler::alphabets()
{
    const QString plain = KodKever("1");
    const QString cipher = KodKever("2");
    QCOMPARE(plain.size(), 77);
    QCOMPARE(cipher.size(), 77);
    // A repeated character would make the way back ambiguous, so the set must be as large as the
    // string.
    QCOMPARE(QSet<QChar>(plain.begin(), plain.end()).size(), 77);  // no repeats
    for (QChar c : QStringLiteral("0123456789azAZ "))
        QVERIFY2(plain.contains(c), qPrintable(QString(c)));
    // These must stay outside the alphabet. Were ";" in it, some other character could be
    // scrambled into a ";".
    for (QChar c : QStringLiteral(";{}~"))
        QVERIFY2(!plain.contains(c), qPrintable(QString(c)));
    QString a = plain, b = cipher;
    // Sorting copies removes the order, so equality here means the same characters, while the
    // unsorted originals must still differ.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    QCOMPARE(a, b);  // the same characters ...
    QVERIFY(plain != cipher);  // ... in another order
    QCOMPARE(KodKever("x"), cipher);
}

// Positions count from 1, and both must lie within the text. If either is 0 or past the end, the
// text comes back unchanged rather than partly exchanged.
void TestScrambler::kodcserel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exchange") << "abc" << 1 << 3 << "cba";
    QTest::newRow("either order") << "abc" << 3 << 1 << "cba";
    QTest::newRow("same position") << "abc" << 2 << 2 << "abc";
    QTest::newRow("zero") << "abc" << 0 << 2 << "abc";
    QTest::newRow("beyond the end") << "abc" << 2 << 4 << "abc";
    QTest::newRow("empty") << "" << 1 << 1 << "";
}

void TestScrambler::kodcserel()
{
    QFETCH(QString, text);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(QString, expected);
    // The qualification is needed because the slot of the same name hides the function inside the
    // class.
    QCOMPARE(kvarta::kodcserel(text, p1, p2), expected);
}

void TestScrambler::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("server") << "192.168.1.10:3050";
    QTest::newRow("accents and blanks") << "Árvíztűrő tükörfúrógép  jelszó";
    QTest::newRow("semicolon and braces") << "a;b{sb1}c~d";
    QTest::newRow("whole alphabet twice") << KodKever("1") + KodKever("1");
    QString longText;
    // 7 and 95 share no factor, so the steps visit all 95 printable ASCII characters before
    // repeating; 500 characters cover them more than five times.
    for (int i = 0; i < 500; ++i)
        longText += QChar(u' ' + (i * 7) % 95);
    QTest::newRow("long printable") << longText;
}

void TestScrambler::roundTrip()
{
    QFETCH(QString, text);
    const QString scrambled = Kodol(text);
    QCOMPARE(scrambled.size(), text.size());
    QCOMPARE(DeKodol(scrambled), text);
    // ";" never appears unless the text had it: the file's field separator stays safe.
    QCOMPARE(scrambled.count(';'), text.count(';'));
}

void TestScrambler::scramblesAlphabetOnly()
{
    const QString text = QStringLiteral("SYSDBA é masterkey ő; x");
    const QString scrambled = Kodol(text);
    const QString plain = KodKever("1");
    int changed = 0;
    int alphabetChars = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (plain.contains(text.at(i))) {
            ++alphabetChars;
            QVERIFY(plain.contains(scrambled.at(i)));
            if (scrambled.at(i) != text.at(i))
                ++changed;
        } else {
            QCOMPARE(scrambled.at(i), text.at(i));  // outside the alphabet: kept in place
        }
    }
    // Only a majority is required, since a character may happen to be replaced by itself.
    QVERIFY2(changed > alphabetChars / 2, qPrintable(scrambled));
    // The cipher alphabet rotates: the same letter repeated gives different letters.
    const QString repeated = Kodol(QStringLiteral("aaaaaaaaaa"));
    QVERIFY(QSet<QChar>(repeated.begin(), repeated.end()).size() > 3);
}

// A round trip would still succeed if both directions changed together. Only a fixed pair of input
// and output notices that.
void TestScrambler::knownAnswer()
{
    // Connection files written by earlier builds must stay readable: the key may not change.
    QCOMPARE(Kodol(QStringLiteral("SYSDBA")), QStringLiteral("5iHh!u"));
}

QTEST_GUILESS_MAIN(TestScrambler)
#include "tst_scrambler.moc"
