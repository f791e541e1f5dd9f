#include "export/sqlbe.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <cmath>
#include <optional>

#include "catalogue/tablenamecase.h"
#include "db/connection.h"
#include "db/exacttemporal.h"
#include "db/query.h"
#include "db/sqlidentifier.h"
#include "db/sqlscanner.h"
#include "util/altproc.h"
#include "util/errors.h"
#include "util/floattext.h"

namespace kvarta {

namespace {

enum class ValueForm { Quoted, Binary, Date, Time, Timestamp, Number };

ValueForm formOf(FieldType t)
{
    switch (t) {
    case FieldType::ftString: case FieldType::ftFixedChar: case FieldType::ftWideString:
    case FieldType::ftMemo: case FieldType::ftWideMemo:
    case FieldType::ftBoolean:
        return ValueForm::Quoted;
    case FieldType::ftBlob: case FieldType::ftBytes: case FieldType::ftVarBytes:
        return ValueForm::Binary;
    case FieldType::ftDate:
        return ValueForm::Date;
    case FieldType::ftTime:
        return ValueForm::Time;
    case FieldType::ftDateTime: case FieldType::ftTimeStamp:
        return ValueForm::Timestamp;
    default:
        // integers, decimals, floating point, currency - and anything unknown, which must then
        // hold a number
        return ValueForm::Number;
    }
}

[[noreturn]] void notConvertible(const QVariant &value, const QString &what)
{
    throw ConvertError(QStringLiteral("'%1' is not a valid %2").arg(value.toString(), what));
}

QString plainText(const QVariant &value, FieldType type)
{
    if (type == FieldType::ftBoolean) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.metaType().id() == QMetaType::QByteArray) return QString::fromLocal8Bit(value.toByteArray());
    return value.toString();
}

QString timeText(const QTime &t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Shortest text that reads back as the same double ("0.1", "1e+20").
QString shortestExactText(double v)
{
    if (!std::isfinite(v)) throw ConvertError(QStringLiteral("'%1' is not a valid number").arg(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Shortest text that reads back as the same single-precision value (0.1f gives "0.1", not the
// double expansion of the float).
QString floatText(float v)
{
    if (!std::isfinite(v)) throw ConvertError(QStringLiteral("'%1' is not a valid number").arg(double(v)));
    return shortestSingleText(v);
}

// Whether a decimal text reads back exactly even under a parser that is not correctly rounded:
// its digits form an integer of at most 2^53 and its decimal exponent is at most 22 either way,
// so that both are exact doubles and one multiplication or division rounds once. Firebird reads
// other literals a little off (0.1 + a few units in the last place) or refuses them.
bool readsBackExactly(const QString &text)
{
    qint64 digits = 0;
    int exponent = 0;
    bool afterPoint = false;
    int i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) ++i;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'.') {
            afterPoint = true;
        } else if (c.isDigit()) {
            if (digits > (qint64(1) << 53) / 10) return false;
            digits = digits * 10 + c.digitValue();
            if (afterPoint) --exponent;
        } else if (c == u'e' || c == u'E') {
            exponent += text.mid(i + 1).toInt();
            break;
        } else {
            return false;
        }
    }
    return digits <= (qint64(1) << 53) && exponent >= -22 && exponent <= 22;
}

// v as m * 2^e with an integer m of at most 53 bits, as an SQL expression both Firebird and
// MySQL evaluate exactly: the integer read as a double, times an exact power of two.
QString binaryExpression(double v)
{
    int e = 0;
    const double m = std::frexp(v, &e);   // v = m * 2^e, 0.5 <= |m| < 1
    qint64 mant = qint64(std::ldexp(m, 53));
    e -= 53;
    while (mant != 0 && mant % 2 == 0) {
        mant /= 2;
        ++e;
    }
    return QStringLiteral("%1e0*POWER(2e0,%2)").arg(mant).arg(e);
}

// A double literal for the given server that reads back as exactly v: the shortest decimal text
// where that server reads it exactly, else the exact binary expression. A negative zero is
// written "-0e0" (the integer 0 has no sign).
QString doubleLiteral(double v, DatabaseKind kind)
{
    if (!std::isfinite(v)) throw ConvertError(QStringLiteral("'%1' is not a valid number").arg(v));
    if (v == 0) return std::signbit(v) ? QStringLiteral("-0e0") : QStringLiteral("0");
    const QString text = shortestExactText(v);
    // MySQL and MariaDB read decimal texts correctly rounded.
    if (kind != DatabaseKind::Firebird || readsBackExactly(text)) return text;
    return binaryExpression(v);
}

// A single-precision value: its shortest text when the server's double reading of it narrows
// back to the same float, else the float's exact double value (the largest float, whose shortest
// text 3.4028235e+38 is a double beyond the float range that the server refuses). Firebird's
// reading may be a few units off in the double's last place: far less than the quarter of the
// float's spacing that the text must then lie within.
QString singleLiteral(float v, DatabaseKind kind)
{
    if (!std::isfinite(v)) throw ConvertError(QStringLiteral("'%1' is not a valid number").arg(double(v)));
    if (v == 0) return std::signbit(v) ? QStringLiteral("-0e0") : QStringLiteral("0");
    const QString text = shortestSingleText(v);
    const double read = text.toDouble();
    const double a = std::fabs(double(v));
    const double spacing = double(std::nextafter(std::fabs(v), std::numeric_limits<float>::infinity())) - a;
    const bool narrowsBack = std::fabs(read) <= double(std::numeric_limits<float>::max()) && float(read) == v;
    const bool wellInside = std::isfinite(spacing) && std::fabs(read - double(v)) <= spacing / 4;
    if (narrowsBack && (kind != DatabaseKind::Firebird || readsBackExactly(text) || wellInside)) return text;
    return doubleLiteral(double(v), kind);
}

// A number that arrives as text (decimals of the drivers) is written as it is, after a check
// that it is a plain SQL numeric literal.
QString numericTextLiteral(const QVariant &value)
{
    static const QRegularExpression numeric(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString s = value.toString().trimmed();
    s.replace(u',', u'.');
    if (!numeric.match(s).hasMatch()) notConvertible(value, QStringLiteral("floating point value"));
    return s;
}

QString numberText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::SChar: case QMetaType::UChar:
        return value.toString();
    case QMetaType::Char:
        return QString::number(int(value.value<char>()));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        return shortestExactText(value.toDouble());
    case QMetaType::Float:
        return floatText(value.toFloat());
    case QMetaType::QString: case QMetaType::QByteArray:
        return numericTextLiteral(value);
    default:
        notConvertible(value, QStringLiteral("floating point value"));
    }
}

// The statement under construction: pieces are added by the line rule and every line that is
// complete is handed on at once.
class StatementLines {
public:
    explicit StatementLines(const std::function<void(const QString &)> &sink) : m_sink(sink) {}

    void start(const QString &text) { m_line = text; }
    void appendChecked(const QString &piece, bool first)
    {
        // The separator does not count: a continued list begins its new line with ",".
        if (m_line.size() + piece.size() >= WMAXLINELENGTH && !m_line.isEmpty()) {
            m_sink(m_line);
            m_line.clear();
        }
        if (!first) m_line += u',';
        m_line += piece;
    }
    void append(const QString &text) { m_line += text; }
    void finish()
    {
        m_sink(m_line);
        m_line.clear();
    }

private:
    const std::function<void(const QString &)> &m_sink;
    QString m_line;
};

void buildInsert(const QString &table, const QStringList &names, const QStringList &values,
                 const std::function<void(const QString &)> &sink)
{
    StatementLines st(sink);
    st.start(QStringLiteral("Insert Into ") + table + QStringLiteral(" ("));
    for (int i = 0; i < names.size(); ++i) st.appendChecked(names.at(i), i == 0);
    st.append(QStringLiteral(") Values ("));
    for (int i = 0; i < values.size(); ++i) st.appendChecked(values.at(i), i == 0);
    st.append(QStringLiteral(");"));
    st.finish();
}

QString describe(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

// "'" + text with every "'" doubled + "'": the literal every server reads back as text.
QString plainLiteral(QString text)
{
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

} // namespace

SqlLiteralRules sqlLiteralRules(Connection *conn)
{
    SqlLiteralRules rules;
    if (!conn || !conn->connected()) return rules;
    rules.kind = conn->kind();
    if (rules.kind != DatabaseKind::MySql) return rules;
    // MySQL reads "\" in a literal as an escape unless the session says otherwise.
    Query q(nullptr, QStringLiteral("q_sqlmode"));
    q.setConnection(conn);
    q.setSqlText(QStringLiteral("SELECT @@SESSION.sql_mode"));
    q.open();
    rules.backslashEscapes = !q.value(0).toString().contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    return rules;
}

QString sqlQuotedText(const QString &text, const SqlLiteralRules &rules)
{
    // The script is read back line by line, and a line may end in CR LF, LF or CR: a CR inside a
    // value would come back as a line break of the reader's choosing, so it is written by its
    // code. A NUL cannot stand in a statement at all. Comment markers stay: the runner reads a
    // literal whole.
    if (rules.kind == DatabaseKind::MySql) {
        if (rules.backslashEscapes) {
            QString s;
            s.reserve(text.size() + 2);
            s += u'\'';
            for (QChar c : text) {
                switch (c.unicode()) {
                case '\'': s += QLatin1String("''"); break;
                case '\\': s += QLatin1String("\\\\"); break;
                case '\r': s += QLatin1String("\\r"); break;
                case 0: s += QLatin1String("\\0"); break;
                default: s += c;
                }
            }
            return s + u'\'';
        }
        if (text.contains(u'\r') || text.contains(QChar(0)))
            return QStringLiteral("CONVERT(X'%1' USING utf8mb4)").arg(QString::fromLatin1(text.toUtf8().toHex().toUpper()));
        return plainLiteral(text);
    }
    if (text.contains(QChar(0))) throw ConvertError(QStringLiteral("a text with a NUL character cannot be written in an SQL script"));
    if (rules.kind != DatabaseKind::Firebird) return plainLiteral(text);
    // Firebird takes literals of at most 16383 characters (65535 bytes of UTF-8): a longer text is
    // joined from pieces ('...'||'...'), which also fills a blob of any length.
    constexpr int MaxLiteralChars = 16383;
    QStringList pieces;
    for (int at = 0; at < text.size();) {
        int n = qMin(MaxLiteralChars, int(text.size()) - at);
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) --n;   // a character stays whole
        // 'a'||ASCII_CHAR(13)||'b'
        pieces << plainLiteral(text.mid(at, n)).replace(u'\r', QStringLiteral("'||ASCII_CHAR(13)||'"));
        at += n;
    }
    return pieces.isEmpty() ? QStringLiteral("''") : pieces.join(QStringLiteral("||"));
}

QString exactValueText(const QVariant &value, FieldType type)
{
    switch (formOf(type)) {
    case ValueForm::Quoted:
        return plainText(value, type);
    case ValueForm::Binary:
        // Upper-case hex, so that a binary literal X'...' made of it reloads byte for byte
        // (a quoted text would pass the bytes through the connection's character set).
        return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    case ValueForm::Date: {
        // A MySQL zero date stays as the server has it.
        if (isExactTemporalText(value)) return value.toString().left(10);
        const QDate d = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!d.isValid()) notConvertible(value, QStringLiteral("date"));
        return dateText(d);
    }
    case ValueForm::Time: {
        // A MySQL duration beyond a day arrives as its text ("838:59:59", "-12:30:00"), a time
        // finer than milliseconds as its exact text.
        static const QRegularExpression duration(QStringLiteral("^-?\\d{1,3}:\\d{2}:\\d{2}(\\.\\d+)?$"));
        if (value.metaType().id() == QMetaType::QString && duration.match(value.toString()).hasMatch())
            return value.toString();
        const QTime t = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid()) notConvertible(value, QStringLiteral("time"));
        return timeText(t);
    }
    case ValueForm::Timestamp: {
        if (isExactTemporalText(value)) return value.toString();
        const QDateTime dt = value.metaType().id() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        if (!dt.isValid()) notConvertible(value, QStringLiteral("date and time"));
        return dateText(dt.date()) + u' ' + timeText(dt.time());
    }
    case ValueForm::Number:
        break;
    }
    if (type == FieldType::ftSingle) {
        // The driver may hand a FLOAT over widened to a double: narrow it back first.
        bool ok = false;
        const float f = singleValue(value, &ok);
        if (!ok) notConvertible(value, QStringLiteral("floating point value"));
        return floatText(f);
    }
    return numberText(value);
}

QString sqlValueText(const QVariant &value, FieldType type, const SqlLiteralRules &rules)
{
    switch (formOf(type)) {
    case ValueForm::Quoted:
        return sqlQuotedText(exactValueText(value, type), rules);
    case ValueForm::Binary:
        return QStringLiteral("X'") + exactValueText(value, type) + u'\'';
    case ValueForm::Date: case ValueForm::Time: case ValueForm::Timestamp:
        return u'\'' + exactValueText(value, type) + u'\'';
    case ValueForm::Number:
        break;
    }
    // Floating-point values in a form the server reads back to the same bits.
    if (type == FieldType::ftSingle) {
        bool ok = false;
        const float f = singleValue(value, &ok);
        if (!ok) notConvertible(value, QStringLiteral("floating point value"));
        return singleLiteral(f, rules.kind);
    }
    if (value.metaType().id() == QMetaType::Double) return doubleLiteral(value.toDouble(), rules.kind);
    if (value.metaType().id() == QMetaType::Float) return singleLiteral(value.toFloat(), rules.kind);
    if ((type == FieldType::ftFloat || type == FieldType::ftExtended) && rules.kind == DatabaseKind::Firebird
        && (value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray)) {
        bool ok = false;
        const double d = numericTextLiteral(value).toDouble(&ok);
        if (!ok) notConvertible(value, QStringLiteral("floating point value"));
        return doubleLiteral(d, rules.kind);
    }
    return exactValueText(value, type);
}

void insertRowTexts(const QVector<FieldDef> &fields, const std::function<QVariant(int)> &valueOf,
                    const QList<int> &columns, const SqlLiteralRules &rules, qint64 rowNumber,
                    QStringList &names, QStringList &values)
{
    const auto one = [&](int c) {
        // A name the server would read otherwise (lower case or accented on Firebird, a reserved
        // word, a blank) is quoted, so the script reloads into the very column it came from.
        names << sqlIdentifier(fields.at(c).name, rules.kind);
        const QVariant v = valueOf(c);
        if (v.isNull()) {
            // Written, so that a column with a default reloads as null, not as its default.
            values << QStringLiteral("NULL");
            return;
        }
        try {
            values << sqlValueText(v, fields.at(c).dataType, rules);
        } catch (const ConvertError &e) {
            throw valueError(rowNumber, fields.at(c).name, e.message());
        }
    };
    if (columns.isEmpty()) {
        for (int c = 0; c < fields.size(); ++c) one(c);
    } else {
        for (int c : columns) one(c);
    }
    if (rules.kind != DatabaseKind::Firebird) return;
    // Firebird refuses a statement of more than 64 KiB: such a row cannot be written, and the
    // column with the longest value is named.
    constexpr qsizetype MaxStatementBytes = 65535 - 256;   // the rest for the table name and the frame
    qsizetype bytes = 0;
    int longest = 0;
    for (int i = 0; i < values.size(); ++i) {
        bytes += names.at(i).toUtf8().size() + values.at(i).toUtf8().size() + 2;
        if (values.at(i).size() > values.at(longest).size()) longest = i;
    }
    if (bytes > MaxStatementBytes)
        throw valueError(rowNumber, names.at(longest),
                         QStringLiteral("the INSERT statement would be over %1 bytes long; Firebird takes 65535 at most").arg(bytes));
}

QString tableNameFromSql(const QStringList &lines, bool keepCase)
{
    const QString text = lines.join(u'\n');
    const QVector<SqlToken> tokens = sqlTokens(text);
    const auto word = [&](const SqlToken &t) { return QStringView(text).mid(t.start, t.length); };
    const auto isFrom = [&](const SqlToken &t) {
        return t.kind == SqlToken::Word && word(t).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0;
    };
    const auto isName = [&](int i) {
        return i < tokens.size() && (tokens.at(i).kind == SqlToken::QuotedIdentifier || (tokens.at(i).kind == SqlToken::Word && !isFrom(tokens.at(i))));
    };
    const auto lineBreakIn = [&](const SqlToken &t) { return t.kind == SqlToken::Space && word(t).contains(u'\n'); };
    // The name at token i: words upper-cased, quoted names as written, "schema.table" whole.
    const auto nameAt = [&](int i) {
        QString name;
        for (;;) {
            const SqlToken &t = tokens.at(i);
            name += t.kind == SqlToken::Word && !keepCase ? LocaleUpper(word(t).toString()) : word(t).toString();
            if (i + 2 < tokens.size() && tokens.at(i + 1).kind == SqlToken::Symbol && word(tokens.at(i + 1)) == u"."
                && isName(i + 2)) {
                name += u'.';
                i += 2;
                continue;
            }
            return name;
        }
    };

    bool afterFromLine = false;   // a line that is just FROM was seen: a later line may start with the name
    bool lineStart = true;        // no token of the current line seen yet
    for (int i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens.at(i);
        if (t.kind == SqlToken::Space) {
            if (lineBreakIn(t)) lineStart = true;
            continue;
        }
        const bool first = lineStart;
        lineStart = false;
        if (isFrom(t)) {
            const bool aloneBefore = first;
            const bool aloneAfter = i + 1 >= tokens.size() || lineBreakIn(tokens.at(i + 1))
                                    || (tokens.at(i + 1).kind == SqlToken::Space && (i + 2 >= tokens.size() || lineBreakIn(tokens.at(i + 2))));
            if (aloneBefore && aloneAfter) {
                afterFromLine = true;
                continue;
            }
            // "FROM " and a name on the same line.
            if (i + 2 < tokens.size() && tokens.at(i + 1).kind == SqlToken::Space && !lineBreakIn(tokens.at(i + 1)) && isName(i + 2))
                return nameAt(i + 2);
            continue;
        }
        if (first && afterFromLine && isName(i)) return nameAt(i);
    }
    return {};
}

QString insertTableName(const Query &query)
{
    const QString fromSql = tableNameFromSql(query.sql(), tableNamesCaseSensitive(query.connection()));
    return fromSql.isEmpty() ? query.objectName() : fromSql;
}

QString deleteStatementLine(const QString &table)
{
    return QStringLiteral("Delete From ") + table + u';';
}

QStringList insertStatementLines(const QString &table, const QStringList &names, const QStringList &values)
{
    QStringList out;
    buildInsert(table, names, values, [&out](const QString &line) { out << line; });
    return out;
}

// ---- InsertScriptWriter ---------------------------------------------------------------------

InsertScriptWriter::InsertScriptWriter(const QString &path, bool append) : m_path(path), m_file(path)
{
    if (!m_file.open()) fail(m_file.errorString());
    // The old file's last line is ended before the new lines follow it. A device or FIFO has no
    // old content: it just takes the new lines.
    const bool endOldLine = append && !m_file.isDirect() && QFileInfo::exists(m_file.targetPath()) && copyOldContent();
    switch (m_encoding) {
    case TextEncoding::Windows1250:
        m_encoder = QStringEncoder("windows-1250");
        break;
    case TextEncoding::Utf8Bom:
        m_encoder = QStringEncoder(QStringConverter::Utf8);
        break;
    case TextEncoding::Utf16LE:
        m_encoder = QStringEncoder(QStringConverter::Utf16LE);
        break;
    case TextEncoding::Utf16BE:
        m_encoder = QStringEncoder(QStringConverter::Utf16BE);
        break;
    case TextEncoding::Locale:
        m_encoder = QStringEncoder(QStringConverter::System);
        break;
    }
    if (!m_encoder.isValid()) fail(QStringLiteral("the file's text encoding is not available"));
    if (endOldLine) writeLine(QString());
}

InsertScriptWriter::~InsertScriptWriter()
{
    if (!m_committed) m_file.cancelWriting();
}

bool InsertScriptWriter::copyOldContent()
{
    QFile old(m_file.targetPath());
    if (!old.open(QIODevice::ReadOnly))
        throw InOutError(QStringLiteral("Cannot read file \"%1\": %2").arg(describe(m_path), old.errorString()));
    // The encoding is judged as readTextFile judges it: a byte-order mark, else the locale's
    // encoding when every byte sequence is valid in it, else Windows-1250.
    std::optional<QStringDecoder> check;
    QByteArray tail;   // the last two bytes, for the line-end test
    qint64 total = 0;
    qint64 bomSize = 0;
    while (!old.atEnd()) {
        const QByteArray chunk = old.read(1 << 16);
        if (chunk.isEmpty()) break;
        if (total == 0) {
            if (chunk.startsWith("\xEF\xBB\xBF")) {
                m_encoding = TextEncoding::Utf8Bom;
                bomSize = 3;
            } else if (chunk.startsWith("\xFF\xFE")) {
                m_encoding = TextEncoding::Utf16LE;
                bomSize = 2;
            } else if (chunk.startsWith("\xFE\xFF")) {
                m_encoding = TextEncoding::Utf16BE;
                bomSize = 2;
            } else {
                check.emplace(QStringConverter::System);
            }
        }
        if (check) (void)QString(check->decode(chunk));   // decoding is lazy: convert to judge
        if (!m_file.write(chunk)) fail(m_file.errorString());
        tail = (tail + chunk).right(2);
        total += chunk.size();
    }
    if (old.error() != QFileDevice::NoError)
        throw InOutError(QStringLiteral("Cannot read file \"%1\": %2").arg(describe(m_path), old.errorString()));
    if (check && check->hasError()) m_encoding = TextEncoding::Windows1250;

    if (total <= bomSize) return false;
    switch (m_encoding) {
    case TextEncoding::Utf16LE:
        return !(tail == QByteArray("\n\0", 2) || tail == QByteArray("\r\0", 2));
    case TextEncoding::Utf16BE:
        return !(tail == QByteArray("\0\n", 2) || tail == QByteArray("\0\r", 2));
    default:
        return !(tail.endsWith('\n') || tail.endsWith('\r'));
    }
}

void InsertScriptWriter::fail(const QString &why)
{
    throw InOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(describe(m_path), why));
}

void InsertScriptWriter::writeLine(const QString &line)
{
    const QByteArray bytes = m_encoder.encode(line + QLatin1String("\r\n"));
    if (!m_file.write(bytes)) fail(m_file.errorString());
}

void InsertScriptWriter::writeRow(const QString &table, const Query &query, qint64 rowNumber,
                                  const SqlLiteralRules &rules)
{
    QStringList names, values;
    insertRowTexts(query.fields(), [&query](int c) { return query.value(c); }, {}, rules, rowNumber, names, values);
    buildInsert(table, names, values, [this](const QString &line) { writeLine(line); });
}

void InsertScriptWriter::commit()
{
    if (!m_file.commit()) fail(m_file.errorString());
    m_committed = true;
}

// ---- SQLbe ----------------------------------------------------------------------------------

void SQLbe(Query &qmi, const QString &pfilename, const QString &ptablename, bool pappend, bool p1delete,
           const TargetFileChooser &chooseTarget)
{
    if (!qmi.active()) qmi.open();
    if (qmi.isEmpty()) return;

    QString target = pfilename;
    if (target.isEmpty()) {
        if (chooseTarget) target = chooseTarget();
        if (target.isEmpty()) return;
    }
    const QString table = ptablename.isEmpty() ? insertTableName(qmi) : ptablename;

    InsertScriptWriter writer(target, pappend);
    writeInsertScript(qmi, writer, table, p1delete);
    writer.commit();
}

void writeInsertScript(Query &qmi, InsertScriptWriter &writer, const QString &table, bool p1delete)
{
    const SqlLiteralRules rules = sqlLiteralRules(qmi.connection());
    if (p1delete) writer.writeDelete(table);

    // Bound grids follow again (showing the last row) once the script is written.
    const ControlsDisabled quiet(qmi);

    qint64 row = 0;
    qmi.first();
    while (!qmi.eof()) {
        writer.writeRow(table, qmi, ++row, rules);
        qmi.next();
    }
}

} // namespace kvarta
