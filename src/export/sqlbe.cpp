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
#include "db/query.h"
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
QString doubleText(double v)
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
        return doubleText(value.toDouble());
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

} // namespace

QString sqlQuotedText(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    // Removing one marker can join the characters around it into a new one ("//**"); repeat until
    // none is left, since the script runner would take any that stays for a comment.
    do {
        s.remove(QStringLiteral("/*"));
        s.remove(QStringLiteral("*/"));
    } while (s.contains(QStringLiteral("/*")) || s.contains(QStringLiteral("*/")));
    return u'\'' + s + u'\'';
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
        const QDate d = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!d.isValid()) notConvertible(value, QStringLiteral("date"));
        return dateText(d);
    }
    case ValueForm::Time: {
        // A MySQL duration beyond a day arrives as its text ("838:59:59", "-12:30:00").
        static const QRegularExpression duration(QStringLiteral("^-?\\d{1,3}:\\d{2}:\\d{2}(\\.\\d+)?$"));
        if (value.metaType().id() == QMetaType::QString && duration.match(value.toString()).hasMatch())
            return value.toString();
        const QTime t = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid()) notConvertible(value, QStringLiteral("time"));
        return timeText(t);
    }
    case ValueForm::Timestamp: {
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

QString sqlValueText(const QVariant &value, FieldType type)
{
    const QString text = exactValueText(value, type);
    switch (formOf(type)) {
    case ValueForm::Quoted:
        return sqlQuotedText(text);
    case ValueForm::Binary:
        return QStringLiteral("X'") + text + u'\'';
    case ValueForm::Date: case ValueForm::Time: case ValueForm::Timestamp:
        return u'\'' + text + u'\'';
    case ValueForm::Number:
        break;
    }
    return text;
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

void InsertScriptWriter::writeRow(const QString &table, const Query &query)
{
    QStringList names, values;
    const QVector<FieldDef> &fields = query.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant v = query.value(i);
        if (v.isNull()) continue;
        names << fields.at(i).name;
        values << sqlValueText(v, fields.at(i).dataType);
    }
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
    if (p1delete) writer.writeDelete(table);

    // Bound grids follow again (showing the last row) once the script is written.
    const ControlsDisabled quiet(qmi);

    qmi.first();
    while (!qmi.eof()) {
        writer.writeRow(table, qmi);
        qmi.next();
    }
}

} // namespace kvarta
