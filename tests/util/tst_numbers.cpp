// Number rules that depend on the locale's decimal separator. CTest runs this program under a
// Hungarian and an English locale. In the tables "#" stands for the locale's decimal separator
// and "~" for the other one, so one table serves both runs.
#include "util/altproc.h"
#include "util/errors.h"

#include <QDate>
#include <QLocale>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace kvarta;

namespace {

// Checks number parsing, rounding and formatting against tables whose expected texts shift with
// the default locale. Apart from initTestCase(), each test slot has a _data partner that Qt Test
// calls first to fill named columns; the slot then runs once per row and fetches them by the same
// names. Texts holding placeholders go through loc() just before the call or the comparison, so
// the current QLocale decides the real characters. initTestCase() runs ahead of the tables, and a
// failure there keeps them from running at all.
QString sep() { return QLocale().decimalPoint(); }
// A comma gives a point and anything else gives a comma, so the result always differs from sep().
QString otherSep() { return sep() == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(","); }

// Works on its own copy of the text. The first replacement cannot feed the second, because a
// separator is never "~". Under a comma locale "+1~000#5" becomes "+1.000,5"; text without either
// mark comes back unchanged.
QString loc(QString s)
{
    s.replace(QLatin1Char('#'), sep());
    s.replace(QLatin1Char('~'), otherSep());
    return s;
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a test with its table purely
// by the _data suffix. Rename both together, or QFETCH finds no column.
class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void numerikus_data();
    void numerikus();
    void strToInt0_data();
    void strToInt0();
    void strToInt0Errors_data();
    void strToInt0Errors();
    void strToRealStr_data();
    void strToRealStr();
    void deFormatFloat_data();
    void deFormatFloat();
    void strToReal_data();
    void strToReal();
    void strToRealErrors_data();
    void strToRealErrors();
    void round_data();
    void round();
    void roundErrors_data();
    void roundErrors();
    void kerekit_data();
    void kerekit();
    void generalFloatText_data();
    void generalFloatText();
    void anyToText_data();
    void anyToText();
};

void TestNumbers::initTestCase()
{
    // The same program runs once per locale; make sure the locale really is the intended one,
    // otherwise both runs could silently use the same separator.
    const QString wanted = qEnvironmentVariable("KVARTA_TEST_LOCALE");
    // An unset variable skips the name check, so the program can also be started by hand under
    // another locale.
    if (!wanted.isEmpty())
        QCOMPARE(QLocale().name(), wanted);
    if (QLocale().language() == QLocale::Hungarian)
        QCOMPARE(sep(), QStringLiteral(","));
    if (QLocale().language() == QLocale::English)
        QCOMPARE(sep(), QStringLiteral("."));
    qInfo() << "locale" << QLocale().name() << "decimal separator" << sep();
}

// The rows describe a character filter, not a full parse: "-" and "1#2#3" pass although neither is
// a number. True therefore does not promise that a conversion will succeed. Outer blanks are
// ignored, while an inner blank, a plus sign or a minus after the first place is refused, and so
// is text with nothing but blanks.
void TestNumbers::numerikus_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integerOnly");
    QTest::addColumn<bool>("expected");
    QTest::newRow("negative with blanks") << " -12 " << true << true;
    QTest::newRow("decimal for integers") << "1#5" << true << false;
    QTest::newRow("decimal allowed") << "1#5" << false << true;
    QTest::newRow("other separator") << "1~5" << false << false;
    QTest::newRow("lone minus") << "-" << true << true;
    QTest::newRow("two separators") << "1#2#3" << false << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("blanks only") << "   " << false << false;
    QTest::newRow("plus sign") << "+5" << true << false;
    QTest::newRow("blank inside") << "1 2" << true << false;
    QTest::newRow("exponent") << "1E5" << false << false;
    QTest::newRow("double minus") << "--5" << true << false;
    QTest::newRow("minus inside") << "5-" << true << false;
    QTest::newRow("non-ASCII digit") << QStringLiteral("1\u0661") << true << false;
}

void TestNumbers::numerikus()
{
    QFETCH(QString, text);
    QFETCH(bool, integerOnly);
    QFETCH(bool, expected);
    QCOMPARE(Numerikus(loc(text), integerOnly), expected);
}

// Blank text counts as 0, and text with a character that does not belong in an integer gives -1
// without an exception. "1#5" falls in the second group: it is not cut down to 1.
void TestNumbers::strToInt0_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks") << "  " << 0;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("trimmed") << " 42 " << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("decimal") << "1#5" << -1;
    QTest::newRow("plus") << "+3" << -1;
}

void TestNumbers::strToInt0()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(StrToInt0(loc(text)), expected);
}

// Both texts consist of permitted characters but have no int value: "-" lacks digits and
// 99999999999 is above 2147483647. They must throw rather than give the -1 of the table above.
void TestNumbers::strToInt0Errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lone minus") << "-";
    QTest::newRow("too large") << "99999999999";
}

void TestNumbers::strToInt0Errors()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConvertError, StrToInt0(text));
}

// Points and commas are both turned into the locale's separator, one for one. "1.234,5" ends up
// with two separators, so a thousands mark is not removed here.
void TestNumbers::strToRealStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("point") << "1.5" << "1#5";
    QTest::newRow("comma") << "1,5" << "1#5";
    QTest::newRow("both") << "1.234,5" << "1#234#5";
    QTest::newRow("none") << "abc" << "abc";
}

void TestNumbers::strToRealStr()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Only the expected text goes through loc(); the input holds real points and commas, because
    // accepting both under either locale is what is tested.
    QCOMPARE(StrToRealStr(text), loc(expected));
}

// With an exponent the result is a whole number, so 0.0015 from "1#5E-3" becomes "0". Without one
// the text is only filtered: digits, the locale's separator and a leading minus stay, the rest is
// dropped. In "-1-2E1" the second minus goes, leaving -12, and times ten that is -120.
void TestNumbers::deFormatFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("positive exponent") << "1#5E3" << "1500";
    QTest::newRow("negative exponent") << "1#5E-3" << "0";
    QTest::newRow("lower-case negative") << "3e-7" << "0";
    QTest::newRow("plus exponent") << "3E+2" << "300";
    QTest::newRow("no exponent keeps text") << "-2#25" << "-2#25";
    QTest::newRow("blanks dropped") << "12 345#6" << "12345#6";
    QTest::newRow("other separator dropped") << "+1~000#5" << "1000#5";
    QTest::newRow("trimmed") << "  7  " << "7";
    QTest::newRow("decimal mantissa") << "2#5e2" << "250";
    // A float has 24 significant bits. 10^10 needs only the 24 bits of 5^10 = 9765625 and is
    // exact, while 5^11 = 48828125 needs 26, so the next row lands on the nearest float, 2048
    // below 10^11.
    QTest::newRow("ten to the tenth exact") << "1E10" << "10000000000";
    // The power of ten is a single-precision value: 10^11 is not exact there.
    QTest::newRow("single precision power") << "1E11" << "99999997952";
    QTest::newRow("letters only") << "abc" << "";
    QTest::newRow("E without digits") << "5E" << "5";
    QTest::newRow("minus kept only first") << "-1-2E1" << "-120";
}

void TestNumbers::deFormatFloat()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DeFormatFloat(loc(text)), loc(expected));
}

// The defaults are chosen so that a fallback shows: 7, -1 and 3 cannot come from parsing those
// texts. In the "1e-3" row it is the other way round, where 9 would reveal a fallback and 0 proves
// that the text was converted.
void TestNumbers::strToReal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("defa");
    QTest::addColumn<double>("expected");
    QTest::newRow("point") << "2.5" << 0.0 << 2.5;
    QTest::newRow("comma") << "2,5" << 0.0 << 2.5;
    QTest::newRow("empty gives default") << "" << 7.0 << 7.0;
    QTest::newRow("blank gives default") << "  " << 7.0 << 7.0;
    QTest::newRow("text gives default") << "abc" << -1.0 << -1.0;
    QTest::newRow("exponent") << "1#5E3" << 0.0 << 1500.0;
    QTest::newRow("negative fraction") << " -0#25 " << 0.0 << -0.25;
    QTest::newRow("negative exponent") << "1e-3" << 9.0 << 0.0;
    QTest::newRow("integer") << "42" << 0.0 << 42.0;
    // Far above the single-precision maximum of about 3.4E38; the default must come back, not an
    // infinity or an exception.
    QTest::newRow("huge exponent gives default") << "1E99" << 3.0 << 3.0;
}

void TestNumbers::strToReal()
{
    QFETCH(QString, text);
    QFETCH(double, defa);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative difference, but against 0.0 that tolerance shrinks
    // to nothing, so the "1e-3" row needs an exact zero.
    QCOMPARE(StrToReal(loc(text), defa), expected);
}

// Malformed text must throw, unlike blank text or "abc", which give the default. "1.234,5" fails
// under both locales, since its two marks become two separators.
void TestNumbers::strToRealErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands separator") << "1.234,5";
    QTest::newRow("lone minus") << "-";
    QTest::newRow("exponent without mantissa") << "E5";
}

void TestNumbers::strToRealErrors()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConvertError, StrToReal(text, 0.0));
}

// The rows around one half show that the fraction alone is judged in single precision. Floats just
// below 0.5 lie about 0.00000003 apart, so 0.4999999 stays below the half while 0.49999999 becomes
// 0.5 and rounds up. Turning the whole value into a float would be wrong: 2.4999999 would then
// become 2.5 and give 3.
void TestNumbers::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("half away from zero, negative") << -2.5 << qint64(-3);
    QTest::newRow("half up") << 0.5 << qint64(1);
    QTest::newRow("below half") << 2.4999999 << qint64(2);
    QTest::newRow("single precision half") << 2.49999999 << qint64(3);
    QTest::newRow("2.675 x 100") << 2.675 * 100 << qint64(268);
    QTest::newRow("small negative") << -0.4 << qint64(0);
    QTest::newRow("largest allowed") << 999999999999999.0 << qint64(999999999999999);
    QTest::newRow("negative large") << -123456789012.6 << qint64(-123456789013);
}

void TestNumbers::round()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(Round(value), expected);
}

void TestNumbers::roundErrors_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("1e15") << 1e15;
    QTest::newRow("-1e15") << -1e15;
    // The value itself is below the limit, and only its rounded result reaches 1e15. The limit
    // must therefore hold for the result too.
    QTest::newRow("rounds up to 1e15") << 999999999999999.5;
    // Comparisons with NaN are false, so a plain "too large" test would let it through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

void TestNumbers::roundErrors()
{
    QFETCH(double, value);
    QVERIFY_THROWS_EXCEPTION(ConvertError, Round(value));
}

// 1.005 * 100 is 100.49999999999999 in double arithmetic, which ordinary rounding would turn into
// 1.00. The expected 1.01 depends on the single-precision half shown in the Round() table.
void TestNumbers::kerekit_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("expected");
    QTest::newRow("1.005 to 2") << 1.005 << 2 << 1.01;
    QTest::newRow("2.675 to 2") << 2.675 << 2 << 2.68;
    QTest::newRow("negative") << -1.005 << 2 << -1.01;
    QTest::newRow("to integer") << 123.456 << 0 << 123.0;
    QTest::newRow("three places") << 0.12345 << 3 << 0.123;
}

void TestNumbers::kerekit()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(double, expected);
    QCOMPARE(Kerekit(value, places), expected);
}

// Fifteen significant digits hide the binary error of 0.1 + 0.2. The change to exponent form lies
// between 0.00001, still plain, and 1e-6; the exponent has a capital E and no plus sign or
// padding.
void TestNumbers::generalFloatText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("sum") << 0.1 + 0.2 << "0#3";
    QTest::newRow("fifteen digits") << 123456789012345.0 << "123456789012345";
    QTest::newRow("large") << 1e20 << "1E20";
    QTest::newRow("tiny") << 1e-6 << "1E-6";
    QTest::newRow("small but plain") << 0.00001 << "0#00001";
    QTest::newRow("negative") << -2.25 << "-2#25";
}

void TestNumbers::generalFloatText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(GeneralFloatText(value), loc(expected));
}

void TestNumbers::anyToText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QVariant() << "";
    QTest::newRow("null int") << QVariant(QMetaType::fromType<int>()) << "";
    QTest::newRow("string") << QVariant(QStringLiteral("szöveg")) << "szöveg";
    QTest::newRow("int") << QVariant(-5) << "-5";
    QTest::newRow("short") << QVariant::fromValue<short>(-300) << "-300";
    QTest::newRow("signed char") << QVariant::fromValue<signed char>(-8) << "-8";
    QTest::newRow("int64") << QVariant::fromValue<qint64>(-9000000000LL) << "-9000000000";
    QTest::newRow("uint16") << QVariant::fromValue<ushort>(65535) << "65535";
    QTest::newRow("uint32") << QVariant::fromValue<uint>(4000000000U) << "4000000000";
    QTest::newRow("uint8 not shown") << QVariant::fromValue<uchar>(7) << "";
    QTest::newRow("uint64 not shown") << QVariant::fromValue<quint64>(7) << "";
    QTest::newRow("bool not shown") << QVariant(true) << "";
    QTest::newRow("date not shown") << QVariant(QDate(2023, 1, 1)) << "";
    QTest::newRow("double every digit") << QVariant(1.23456) << "1#23456";
    QTest::newRow("double small") << QVariant(0.0001) << "0#0001";
    QTest::newRow("double 17 digits") << QVariant(0.1 + 0.2) << "0#30000000000000004";
    QTest::newRow("double 13-digit code") << QVariant(5998765432101.0) << "5998765432101";
    QTest::newRow("double large") << QVariant(1.2e17) << "1#2e+17";
    QTest::newRow("double whole") << QVariant(2.0) << "2";
    // 0.5 is exact in both float and double, so the row does not depend on the precision used for
    // formatting.
    QTest::newRow("float") << QVariant::fromValue<float>(0.5f) << "0#5";
}

void TestNumbers::anyToText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(AnyToText(value), loc(expected));
}

// A core application is enough, since no test needs a GUI. The moc include below is required
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
