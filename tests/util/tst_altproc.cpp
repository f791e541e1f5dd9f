// Text helpers, colour names and the Hungarian date and identifier checks.
#include "util/altproc.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"

#include <QRegularExpression>
#include <QtTest>

using namespace kvarta;

// A slot ending in _data fills a table for the slot of the same name without the suffix; QTest
// calls it first and then runs the test once for each row. Slots without such a partner run once.
// Column names must match the QFETCH names exactly, since they are looked up at run time.
class TestAltproc : public QObject {
    Q_OBJECT

private slots:
    void addlines();
    void charCount_data();
    void charCount();
    void endChar_data();
    void endChar();
    void pad_data();
    void pad();
    void hun_data();
    void hun();
    void nagyobb_data();
    void nagyobb();
    void nextLetter_data();
    void nextLetter();
    void lpos_data();
    void lpos();
    void xpos_data();
    void xpos();
    void findInStrings_data();
    void findInStrings();
    void stringToArray_data();
    void stringToArray();
    void noEkezet_data();
    void noEkezet();
    void tmpname();
    void kolor_data();
    void kolor();
    void upperCasing();

    void hunStrToDate();
    void hunStrToDateErrors_data();
    void hunStrToDateErrors();
    void fdate();
    void joDatum_data();
    void joDatum();
    void joDatumReport();
    void joAdoszam_data();
    void joAdoszam();
    void joAdoszamRemainderTen();
    void joTAJszam_data();
    void joTAJszam();
    void firstLetterUpper_data();
    void firstLetterUpper();
};

void TestAltproc::addlines()
{
    const QStringList from{"első", "", "  ", "\t", " utolsó "};
    QStringList to{"megvolt"};
    // With false, items that are empty or only blanks are left out: "", "  " and the tab go, so 2
    // of 5 are added. The new items follow "megvolt", the count covers just the added ones, and "
    // utolsó " keeps its own blanks.
    QCOMPARE(Addlines(from, to, false), 2);
    QCOMPARE(to, (QStringList{"megvolt", "első", " utolsó "}));
    QStringList all;
    // With true the blank items are copied as well, so the count is 5 and the list is identical.
    QCOMPARE(Addlines(from, all, true), 5);
    QCOMPARE(all, from);
}

void TestAltproc::charCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<int>("expected");
    QTest::newRow("commas") << "a,b,c" << "," << 2;
    QTest::newRow("all") << "aaa" << "a" << 3;
    QTest::newRow("empty text") << "" << "," << 0;
    // The searched text must be exactly one character: "ab" occurs twice in "abab", yet the count
    // is 0, as it is for an empty one.
    QTest::newRow("two characters") << "abab" << "ab" << 0;
    QTest::newRow("empty character") << "abc" << "" << 0;
    QTest::newRow("case-sensitive") << "aAa" << "A" << 1;
}

void TestAltproc::charCount()
{
    QFETCH(QString, text);
    QFETCH(QString, ch);
    QFETCH(int, expected);
    QCOMPARE(CharCount(text, ch), expected);
}

void TestAltproc::endChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Outer blanks are trimmed before the end is checked, so the result never has a blank between
    // path and separator.
    QTest::newRow("appends") << " C:\\adat " << "C:\\adat\\";
    QTest::newRow("already ends") << " C:\\adat\\ " << "C:\\adat\\";
    // Empty and blank texts still get the separator and become a lone backslash.
    QTest::newRow("empty") << "" << "\\";
    QTest::newRow("blank") << "   " << "\\";
}

void TestAltproc::endChar()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(EndbackSlash(text), expected);
    // One table serves both functions: turning backslashes into slashes in the input and the
    // expected text gives the matching case for EndChar.
    QString slashed = expected;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString input = text;
    input.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QCOMPARE(EndChar(input, "/"), slashed);
}

void TestAltproc::pad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // The length is a minimum: a longer text comes back whole, and so does any text when the
    // length is negative.
    QTest::newRow("never shortens") << "12345" << 3 << "12345" << "12345";
    // PadL fills in front, 007, and PADR behind, 700.
    QTest::newRow("fills") << "7" << 3 << "007" << "700";
    QTest::newRow("exact") << "abc" << 3 << "abc" << "abc";
    QTest::newRow("empty") << "" << 2 << "00" << "00";
    QTest::newRow("negative length") << "x" << -1 << "x" << "x";
}

void TestAltproc::pad()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(PadL(text, QLatin1Char('0'), length), left);
    QCOMPARE(PADR(text, QLatin1Char('0'), length), right);
}

void TestAltproc::hun_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("expected");
    QTest::newRow("browse") << "browse" << "böngész";
    QTest::newRow("insert") << "insert" << "új tétel";
    // Insert is matched by its beginning, so "insertX" is translated while "inser" is too short.
    // Update must match as a whole: "updates" comes back unchanged, like other unknown states.
    QTest::newRow("insert prefix") << "insertX" << "új tétel";
    QTest::newRow("update") << "update" << "módosítás";
    QTest::newRow("case-sensitive") << "Browse" << "Browse";
    QTest::newRow("update longer") << "updates" << "updates";
    QTest::newRow("short insert") << "inser" << "inser";
    QTest::newRow("empty") << "" << "";
}

void TestAltproc::hun()
{
    QFETCH(QString, state);
    QFETCH(QString, expected);
    QCOMPARE(Hun(state), expected);
}

void TestAltproc::nagyobb_data()
{
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("second greater") << QVariant(1) << QVariant(2) << QVariant(2);
    QTest::newRow("first greater") << QVariant(3) << QVariant(2) << QVariant(3);
    QTest::newRow("int and double") << QVariant(2) << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("strings") << QVariant("alma") << QVariant("barack") << QVariant("barack");
    QTest::newRow("dates") << QVariant(QDate(2023, 5, 1)) << QVariant(QDate(2022, 1, 1))
                           << QVariant(QDate(2023, 5, 1));
    // On a tie the first value wins with its own type: int 2 against double 2.0 gives the int.
    QTest::newRow("equal keeps first") << QVariant(2) << QVariant(2.0) << QVariant(2);
}

void TestAltproc::nagyobb()
{
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QVariant, expected);
    const QVariant r = Nagyobb(first, second);
    QCOMPARE(r, expected);
    // QVariant can find an int and a double equal, so the type is compared separately; otherwise
    // the tie row could not tell which argument came back.
    QCOMPARE(r.typeId(), expected.typeId());
}

void TestAltproc::nextLetter_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("expected");
    QTest::newRow("next") << "B" << "ABC" << "C";
    // After the last letter the search starts over at the first. An unknown or empty current
    // letter also gives the first one, and without letters the result is empty.
    QTest::newRow("wraps") << "C" << "ABC" << "A";
    QTest::newRow("not found") << "X" << "ABC" << "A";
    QTest::newRow("empty") << "" << "ABC" << "A";
    QTest::newRow("no letters") << "A" << "" << "";
}

void TestAltproc::nextLetter()
{
    QFETCH(QString, current);
    QFETCH(QString, letters);
    QFETCH(QString, expected);
    QCOMPARE(NextLetter(current, letters), expected);
}

void TestAltproc::lpos_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("in");
    QTest::addColumn<int>("expected");
    // Positions count from 1 and 0 means not found; the last point of "a.b.c" is the fourth
    // character.
    QTest::newRow("last point") << "." << "a.b.c" << 4;
    // A match on the very first character counts as not found, and so does one that reaches the
    // end of the text, as the next row shows.
    QTest::newRow("at start not found") << "." << ".abc" << 0;
    QTest::newRow("at end not found") << "." << "abc." << 0;
    QTest::newRow("extension") << "." << "adat.tar.gz" << 9;
    QTest::newRow("none") << "." << "abc" << 0;
    // The last "ab" fills positions 5 and 6 and touches the end, so it is passed over and the
    // earlier one at 2 is the answer.
    QTest::newRow("two characters, last ends at end") << "ab" << "xabyab" << 2;
}

void TestAltproc::lpos()
{
    QFETCH(QString, what);
    QFETCH(QString, in);
    QFETCH(int, expected);
    QCOMPARE(Lpos(what, in), expected);
}

void TestAltproc::xpos_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("in");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("expected");
    const QString filter = "Excel (*.xls)|*.XLS|Text (*.txt)|*.TXT";
    // Positions count from 1. "Excel (*.xls)" has 13 characters, so the first bar is at 14; the
    // second is at 20 and the third at 33.
    QTest::newRow("first bar") << "|" << filter << 1 << 14;
    QTest::newRow("third bar") << "|" << filter << 3 << 33;
    // The second "||" covers positions 5 and 6, and the expected value is 6, not the 5 where it
    // starts. For patterns of one character the two are the same.
    QTest::newRow("two-character pattern") << "||" << "x||y||z" << 2 << 6;
    // The bars stand at 1 and 256, a distance of exactly 255.
    QTest::newRow("within 255 after the first")
        << "|" << "|" + QString(254, 'x') + "|" << 2 << 256;
}

void TestAltproc::xpos()
{
    QFETCH(QString, what);
    QFETCH(QString, in);
    QFETCH(int, nth);
    QFETCH(int, expected);
    QCOMPARE(XPos(what, in, nth), expected);
}

void TestAltproc::findInStrings_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    const QStringList items{"xABC", "abc", "ABC"};
    // Results are indexes from 0, with -1 for not found. An exact search skips "xABC" even though
    // it contains the text, so the answer is 1; with case respected it moves on to 2.
    QTest::newRow("ignore case exact") << "abc" << items << false << true << 1 << 1;
    QTest::newRow("case exact") << "ABC" << items << true << true << 1 << 2;
    // All three items contain a b once case is ignored, and the lowest index is returned.
    QTest::newRow("contains first wins") << "b" << items << false << false << 1 << 0;
    QTest::newRow("contains with case") << "B" << QStringList{"abc", "ABC"} << true << false
                                        << 1 << 1;
    // The offset is the 1-based character where comparison begins: from 2, "abc" is read as "bc"
    // and matches exactly.
    QTest::newRow("offset") << "bc" << QStringList{"abc"} << true << true << 2 << 0;
    // From the third character "aab" leaves only "b", so the earlier letters cannot match.
    QTest::newRow("offset cuts the match") << "a" << QStringList{"aab"} << true << false << 3
                                           << -1;
    // Ignoring case must cover accented letters as well.
    QTest::newRow("accented ignore case") << "á" << QStringList{"xÁ"} << false << false << 1
                                          << 0;
    QTest::newRow("not found") << "z" << items << false << false << 1 << -1;
    QTest::newRow("empty list") << "a" << QStringList{} << false << false << 1 << -1;
}

void TestAltproc::findInStrings()
{
    QFETCH(QString, what);
    QFETCH(QStringList, items);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, exact);
    QFETCH(int, offset);
    QFETCH(int, expected);
    QCOMPARE(FindInStrings(what, items, caseSensitive, exact, offset), expected);
}

void TestAltproc::stringToArray_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fields");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three trimmed") << "a, b ,c" << 3 << true << QStringList{"a", "b", "c"};
    // The number of parts must equal the size of the array. On a mismatch in either direction the
    // result is false and the array keeps its old contents.
    QTest::newRow("too few fields") << "a, b ,c" << 2 << false << QStringList{"?", "?"};
    QTest::newRow("too many fields") << "a,b" << 3 << false << QStringList{"?", "?", "?"};
    // Blank text is refused even for one field, although an empty part between two commas is
    // accepted below.
    QTest::newRow("empty") << "  " << 1 << false << QStringList{"?"};
    QTest::newRow("single") << " x " << 1 << true << QStringList{"x"};
    QTest::newRow("empty middle") << "a,,b" << 3 << true << QStringList{"a", "", "b"};
    QTest::newRow("no fields") << "a" << 0 << false << QStringList{};
}

void TestAltproc::stringToArray()
{
    QFETCH(QString, text);
    QFETCH(int, fields);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    // The array's size tells StringToArray how many fields to expect. The question marks show
    // whether a failed call has written anything.
    QStringList pa(fields, QStringLiteral("?"));
    QCOMPARE(StringToArray(text, pa), ok);
    QCOMPARE(pa, expected);
}

void TestAltproc::noEkezet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Hungarian") << "Árvíztűrő tükörfúrógép" << "Arvizturo tukorfurogep";
    // Í becomes A, whereas the small í in the row above becomes i.
    QTest::newRow("capital I acute") << "ÍRÓ" << "ARO";
    QTest::newRow("odd table entries") << "ĆŁµëôľś" << "auauouu";
    QTest::newRow("kept punctuation") << "a.b,c-d/e(f)g;h\"i:j|k l" << "a.b,c-d/e(f)g;h\"i:j|k l";
    // Characters that are neither letters nor kept punctuation turn into A one for one, so the
    // length stays the same: @, #, _, ß and the tab give five of them.
    QTest::newRow("others become A") << "x@y#z_ß\t" << "xAyAzAAA";
    QTest::newRow("capitals") << "ÉÖŐÜŰÚÓ" << "EOOUUUO";
}

void TestAltproc::noEkezet()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NoEkezet(text), expected);
}

void TestAltproc::tmpname()
{
    // The name carries the current time, so it is bracketed by two clock readings instead of being
    // compared with a fixed value.
    const QDateTime before = QDateTime::currentDateTime();
    const QString name = Tmpname(QStringLiteral("Bér 2023.xls"), QStringLiteral("TMP_"));
    const QDateTime after = QDateTime::currentDateTime();
    // The accent is removed and the blank dropped, while the point stays. The 15 digits are two
    // each for year, month, day, hour, minute and second, and three for milliseconds.
    const QRegularExpression shape(QStringLiteral("^TMP_Ber2023\\.xls_(\\d{15})$"));
    const auto m = shape.match(name);
    QVERIFY2(m.hasMatch(), qPrintable(name));
    QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyMMddhhmmsszzz"));
    // A two-digit year may be read as 19xx. This moves the stamp by whole centuries to the one
    // nearest the clock: for 2023 against 1923, (100 + 50) / 100 = 1, so 100 years are added; with
    // equal years it adds none.
    stamp = stamp.addYears(100 * ((before.date().year() - stamp.date().year() + 50) / 100));
    QVERIFY2(stamp >= before.addMSecs(-1) && stamp <= after.addMSecs(1), qPrintable(name));
}

void TestAltproc::kolor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    // Red sits in the lowest byte and blue in the highest, so "piros" is 0x0000FF and "kék"
    // 0xFF0000. Surrounding blanks are ignored.
    QTest::newRow("piros with blanks") << " piros " << 0x0000FF;
    QTest::newRow("clMaroon") << "clMaroon" << 0x000080;
    QTest::newRow("empty") << "" << 0x000000;
    QTest::newRow("zöld") << "zöld" << 0x008000;
    QTest::newRow("fakózöld") << "Fakózöld" << 0x70C788;
    // Names match in any mix of case, accented letters included.
    QTest::newRow("fakókék") << "FAKÓKÉK" << 0xFFEFCF;
    QTest::newRow("fakólila") << "fakólila" << 0xCFAFFF;
    QTest::newRow("kék") << "kék" << 0xFF0000;
    QTest::newRow("fehér") << "fehér" << 0xFFFFFF;
    QTest::newRow("ezüst") << "ezüst" << 0xC0C0C0;
    QTest::newRow("szürke") << "szürke" << 0x808080;
    QTest::newRow("brown") << "brown" << 0x000080;
    QTest::newRow("clAqua") << "clAqua" << 0xFFFF00;
    // An unknown name gives 0, the same as an empty one, so the caller cannot tell it from black.
    // The cl prefix is not optional for every colour: "clAqua" is known and "aqua" is not, though
    // "navy" works without it.
    QTest::newRow("aqua is unknown") << "aqua" << 0x000000;
    QTest::newRow("lila") << "LILA" << 0xFF00FF;
    QTest::newRow("navy") << "navy" << 0x800000;
    QTest::newRow("olive") << "olive" << 0x008080;
    QTest::newRow("purple") << "clPurple" << 0x800080;
}

void TestAltproc::kolor()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(Kolor(name), expected);
}

void TestAltproc::upperCasing()
{
    // PlainUpper raises only the unaccented letters and leaves á and í alone; LocaleUpper raises
    // them all.
    QCOMPARE(PlainUpper(QStringLiteral("árvíz ab")), QStringLiteral("áRVíZ AB"));
    QCOMPARE(LocaleUpper(QStringLiteral("árvíz ab")), QStringLiteral("ÁRVÍZ AB"));
    QCOMPARE(TrimBlanks(QStringLiteral("\t a b\r\n")), QStringLiteral("a b"));
    // The no-break space is kept. QString::trimmed() would remove it, so it cannot stand in for
    // TrimBlanks.
    QCOMPARE(TrimBlanks(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));
}

void TestAltproc::hunStrToDate()
{
    // Point, hyphen and slash are all accepted between the parts.
    QCOMPARE(HunStrToDate("2023.02.28"), QDate(2023, 2, 28));
    QCOMPARE(HunStrToDate("2023-02-28"), QDate(2023, 2, 28));
    QCOMPARE(HunStrToDate("2024/02/29"), QDate(2024, 2, 29));
    // Eight bare digits get their points: 20230228 becomes 2023.02.28.
    QCOMPARE(DatumFormatum("20230228"), QStringLiteral("2023.02.28"));
}

void TestAltproc::hunStrToDateErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no such day") << "2023.02.29";
    QTest::newRow("not a number") << "abcd.01.01";
    // The month needs both digits; 2023.2.28 is refused, not read as February.
    QTest::newRow("short month") << "2023.2.28";
    QTest::newRow("month 13") << "2023.13.01";
    QTest::newRow("empty") << "";
}

void TestAltproc::hunStrToDateErrors()
{
    QFETCH(QString, text);
    // Passes only if a ConvertError is thrown: a returned date fails the row, even an invalid one.
    QVERIFY_THROWS_EXCEPTION(ConvertError, HunStrToDate(text));
}

void TestAltproc::fdate()
{
    QCOMPARE(FDate(QDate(2023, 1, 5)), QStringLiteral("2023.01.05"));
    // The time of day is dropped, so one minute before midnight still gives the same day.
    QCOMPARE(FDate(QDateTime(QDate(1999, 12, 31), QTime(23, 59))), QStringLiteral("1999.12.31"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    QCOMPARE(FDate(), today);
    // An invalid date or date-time is treated like a missing argument and gives today.
    QCOMPARE(FDate(QDate()), today);
    QCOMPARE(FDate(QDateTime()), today);
}

void TestAltproc::joDatum_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("points") << "2023.02.28" << true;
    QTest::newRow("hyphens") << "2023-02-28" << true;
    QTest::newRow("eight digits") << "20230228" << true;
    // A date may stop at the month, with or without the point.
    QTest::newRow("year and month") << "2023.02" << true;
    QTest::newRow("six digits") << "202302" << true;
    QTest::newRow("leap day, trimmed") << " 2024.02.29 " << true;
    QTest::newRow("no 29th") << "2023.02.29" << false;
    // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 is divisible by 400
    // and has one.
    QTest::newRow("1900 not a leap year") << "1900.02.29" << false;
    QTest::newRow("2000 leap year") << "2000.02.29" << true;
    QTest::newRow("nine characters") << "2023.2.28" << false;
    QTest::newRow("empty") << "" << false;
    // Six digits are read as year and month, here month 13 of 2023.
    QTest::newRow("month 13") << "202313" << false;
    QTest::newRow("month 0") << "2023.00" << false;
    QTest::newRow("letters") << "abcd.ef.gh" << false;
    QTest::newRow("day 31 of April") << "20230431" << false;
}

void TestAltproc::joDatum()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    ScriptedPrompter sp;
    Prompter *old = setPrompter(&sp);
    const bool quiet = JoDatum(text, false);
    // The old prompter goes back before the checks: a failed QCOMPARE returns at once and would
    // leave the global pointer on the local sp.
    setPrompter(old);
    QCOMPARE(quiet, valid);
    // With false as second argument even a bad date must be reported only through the result.
    QVERIFY(sp.messages.isEmpty());
}

void TestAltproc::joDatumReport()
{
    ScriptedPrompter sp;
    Prompter *old = setPrompter(&sp);
    const bool bad = JoDatum("202313", true);
    const bool good = JoDatum("2023.02.28", true);
    const bool empty = JoDatum("", true);
    setPrompter(old);
    QVERIFY(!bad);
    QVERIFY(good);
    QVERIFY(!empty);
    // Two messages for three calls, as the good date adds none. The text shown is the completed
    // one: 202313 gets its points and day 01 before it is refused. For empty input nothing follows
    // the carriage return.
    QCOMPARE(sp.messages,
             (QStringList{QStringLiteral("Hibás dátum.\r2023.13.01"), QStringLiteral("Hibás dátum.\r")}));
}

void TestAltproc::joAdoszam_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // 1*8 + 2*1 + 3*2 + 4*3 + 5*4 + 6*5 + 7*6 + 8*7 + 9*8 = 248, 248 mod 11 = 6
    QTest::newRow("valid") << "8123456786" << true;
    // The weighted sum of the first nine digits leaves 6, so a final 7 is wrong.
    QTest::newRow("wrong check digit") << "8123456787" << false;
    // All zeros pass, because the sum is 0 and so is the check digit.
    QTest::newRow("zeros") << "0000000000" << true;
    // A leading blank does not shift the weights: the digits are judged as if it were not there.
    QTest::newRow("blank before") << " 8123456786" << true;
    QTest::newRow("blank before, wrong") << " 8123456787" << false;
    // The text has ten characters, so it is the comma and not the length that rules it out.
    QTest::newRow("comma inside") << "81234,6786" << false;
    QTest::newRow("nine digits") << "812345678" << false;
    QTest::newRow("eleven digits") << "81234567860" << false;
}

void TestAltproc::joAdoszam()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(JoAdoszam(text), valid);
}

void TestAltproc::joAdoszamRemainderTen()
{
    // 1*8 + 2*1 = 10: no last digit can make these valid.
    for (int last = 0; last <= 9; ++last)
        QVERIFY2(!JoAdoszam(QStringLiteral("810000000%1").arg(last)), qPrintable(QString::number(last)));
}

void TestAltproc::joTAJszam_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // 3*1 + 7*2 + 3*3 + 7*4 + 3*5 + 7*6 + 3*7 + 7*8 = 188 -> 8
    QTest::newRow("valid") << "123456788" << true;
    QTest::newRow("with blanks") << "  123456788 " << true;
    // The weights 3 and 7 give 188, whose last digit 8 is the check digit, so 9 is refused.
    QTest::newRow("wrong check digit") << "123456789" << false;
    // As with the tax number, zeros satisfy the sum.
    QTest::newRow("zeros") << "000000000" << true;
    // Nine digits are needed after trimming; one fewer or one more is refused.
    QTest::newRow("eight digits") << "12345678" << false;
    QTest::newRow("ten digits") << "1234567880" << false;
    QTest::newRow("letter") << "12345678a" << false;
}

void TestAltproc::joTAJszam()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(JoTAJszam(text), valid);
}

void TestAltproc::firstLetterUpper_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QString>("expected");
    // A letter after a blank, a hyphen or an opening bracket starts a new word.
    QTest::newRow("separators") << "piros-zöld alma (kb.)" << false << "Piros-Zöld Alma (Kb.)";
    QTest::newRow("lower the rest") << "ÁRVÍZTŰRŐ" << true << "Árvíztűrő";
    // Underscore and point start a word as well. Without lowering, the other letters stay as
    // typed, so "mcDONALD" becomes "McDONALD".
    QTest::newRow("keep the rest") << "mcDONALD_x.y" << false << "McDONALD_X.Y";
    // With lowering, the rest of each word goes to small letters first, accented ones included,
    // and every word start is still raised.
    QTest::newRow("lower with separators") << "KISS_PÉTER (ÚJ)" << true << "Kiss_Péter (Új)";
    QTest::newRow("empty") << "" << true << "";
}

void TestAltproc::firstLetterUpper()
{
    QFETCH(QString, text);
    QFETCH(bool, lower);
    QFETCH(QString, expected);
    QCOMPARE(FirstLetterUpper(text, lower), expected);
}

// Needs no display: only a QCoreApplication is created, and JoDatum's messages go to a
// ScriptedPrompter.
QTEST_GUILESS_MAIN(TestAltproc)
#include "tst_altproc.moc"
