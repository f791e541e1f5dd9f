/*
 * Converts text between Unicode and the bytes of one chosen character set, and rewrites SQL
 * literals into such bytes. The constructor resolves a Firebird set name to a converter name once,
 * and the conversions work from that. decode() and encode() pass pure ASCII through without a
 * converter. Decoding tries strict readings in turn before a lenient one, while encoding raises an
 * error for what does not fit. noneCharsetLiterals() asks canEncode() first, so a literal that
 * does not fit stays as written instead of raising.
 */
#include "db/textcharset.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "db/sqlscanner.h"
#include "util/errors.h"

namespace kvarta {

namespace {

struct SetName {
    const char *firebird;
    const char *codec;
};

// Firebird's single-byte sets and the converter's names for them.
const SetName singleByteSets[] = {
    {"WIN1250", "windows-1250"}, {"WIN1251", "windows-1251"}, {"WIN1252", "windows-1252"},
    {"WIN1253", "windows-1253"}, {"WIN1254", "windows-1254"}, {"WIN1255", "windows-1255"},
    {"WIN1256", "windows-1256"}, {"WIN1257", "windows-1257"}, {"WIN1258", "windows-1258"},
    {"ISO8859_1", "ISO-8859-1"}, {"ISO8859_2", "ISO-8859-2"}, {"ISO8859_3", "ISO-8859-3"},
    {"ISO8859_4", "ISO-8859-4"}, {"ISO8859_5", "ISO-8859-5"}, {"ISO8859_6", "ISO-8859-6"},
    {"ISO8859_7", "ISO-8859-7"}, {"ISO8859_8", "ISO-8859-8"}, {"ISO8859_9", "ISO-8859-9"},
    {"ISO8859_13", "ISO-8859-13"}, {"DOS437", "IBM437"}, {"DOS737", "IBM737"}, {"DOS775", "IBM775"},
    {"DOS850", "IBM850"}, {"DOS852", "IBM852"}, {"DOS857", "IBM857"}, {"DOS858", "IBM858"},
    {"DOS860", "IBM860"}, {"DOS861", "IBM861"}, {"DOS862", "IBM862"}, {"DOS863", "IBM863"},
    {"DOS864", "IBM864"}, {"DOS865", "IBM865"}, {"DOS866", "IBM866"}, {"DOS869", "IBM869"},
    {"KOI8R", "KOI8-R"}, {"KOI8U", "KOI8-U"},
};

const char *utf8Name = "UTF8";
// How text that is not UTF-8 is read on a UTF8 connection: most such text was written by
// Hungarian Windows programs.
const char *legacyCodec = "windows-1250";

bool isAscii(const char *data, int size)
{
    for (int i = 0; i < size; ++i)
        if ((unsigned char)data[i] >= 0x80) return false;
    return true;
}

// The text of valid UTF-8; a null string when the bytes are not UTF-8.
QString strictUtf8(const char *data, int size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(data, size));
    if (utf8.hasError()) return {};
    // Callers take a null string as "not UTF-8", so an empty result must be made empty but not
    // null.
    if (s.isNull()) s = QLatin1String("");
    return s;
}

// The text of bytes in a single-byte set; a null string when the set leaves one of them undefined
// or makes a control character of it (0x80-0x9F of the ISO sets and the gaps of the Windows sets:
// never text, but the second byte of many UTF-8 letters).
QString strictSingleByte(const QByteArray &codec, const char *data, int size)
{
    QStringDecoder d(codec.constData(), QStringDecoder::Flag::Stateless);
    // A codec name the converter does not know gives the same null result as bytes that cannot be
    // read, so decode() moves on to its next reading.
    if (!d.isValid()) return {};
    QString s = d.decode(QByteArrayView(data, size));
    if (d.hasError()) return {};
    // The converter accepts these without an error, so they are looked for by hand. "Á" in UTF-8
    // is C3 81; ISO-8859-2 turns 81 into the control character U+0081, and the text is refused
    // here.
    for (QChar ch : s)
        if (ch.unicode() >= 0x80 && ch.unicode() <= 0x9F) return {};
    if (s.isNull()) s = QLatin1String("");
    return s;
}

} // namespace

TextCharset::TextCharset() : m_name(QString::fromLatin1(utf8Name)) {}

TextCharset::TextCharset(const QString &name)
{
    m_name = canonicalName(name);
    if (m_name.isEmpty()) throw DatabaseError(unknownMessage(name));
    m_utf8 = m_name == QLatin1String(utf8Name);
    // For UTF8 m_codec stays empty, so the conversions must test m_utf8 before they use it.
    if (!m_utf8)
        for (const SetName &s : singleByteSets)
            if (m_name == QLatin1String(s.firebird)) m_codec = s.codec;
}

QStringList TextCharset::names()
{
    QStringList out{QString::fromLatin1(utf8Name)};
    for (const SetName &s : singleByteSets) out << QString::fromLatin1(s.firebird);
    return out;
}

QString TextCharset::canonicalName(const QString &name)
{
    const QString wanted = name.trimmed();
    // "UTF-8" is how most people write it.
    if (wanted.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) return QString::fromLatin1(utf8Name);
    for (const QString &n : names())
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) return n;
    return {};
}

QString TextCharset::unknownMessage(const QString &name)
{
    return QStringLiteral("Unknown character set \"%1\". Known sets: %2.").arg(name, names().join(QStringLiteral(", ")));
}

QString TextCharset::decode(const char *data, int size) const
{
    // Bytes below 0x80 read the same in UTF-8 and in the single-byte sets, so no converter is
    // needed. Empty input also ends here.
    if (isAscii(data, size)) return QString::fromLatin1(data, size);
    if (m_utf8) {
        const QString s = strictUtf8(data, size);
        if (!s.isNull()) return s;
        return QStringDecoder(legacyCodec).decode(QByteArrayView(data, size));
    }
    // The connection's own set goes first, so UTF-8 bytes that happen to be valid in it are not
    // recognised. "ő" in UTF-8 is C5 91: WIN1250 reads it as "Ĺ‘" and that is returned, while in
    // ISO8859_2 the 91 is a control character and the UTF-8 reading below gives "ő".
    QString s = strictSingleByte(m_codec, data, size);
    if (!s.isNull()) return s;
    s = strictUtf8(data, size);
    if (!s.isNull()) return s;
    // Neither strict reading worked: the set's own converter is used without checking for errors,
    // so reading a column does not fail over a stray byte.
    return QStringDecoder(m_codec.constData()).decode(QByteArrayView(data, size));
}

bool TextCharset::canEncode(const QString &text) const
{
    if (m_utf8) return true;
    QStringEncoder e(m_codec.constData(), QStringEncoder::Flag::Stateless);
    // Storing the result in a QByteArray is what runs the conversion; hasError() tells nothing
    // before that.
    const QByteArray bytes = e.encode(text);
    return !e.hasError() && e.isValid();
}

QByteArray TextCharset::encode(const QString &text) const
{
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
    if (ascii) return text.toLatin1();
    if (m_utf8) return text.toUtf8();
    QStringEncoder e(m_codec.constData(), QStringEncoder::Flag::Stateless);
    QByteArray bytes = e.encode(text);
    // The whole text is tried at once, and the slower search below runs only after a failure.
    if (e.isValid() && !e.hasError()) return bytes;
    // Name the first character the set cannot hold.
    for (int i = 0; i < text.size(); ++i) {
        // A character beyond U+FFFF takes two QChars. They must be tested together, since half a
        // pair fails in any set and would be named wrongly.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const QString one = text.mid(i, pair ? 2 : 1);
        // A new encoder for each character, so that the error flag speaks of this one alone.
        QStringEncoder single(m_codec.constData(), QStringEncoder::Flag::Stateless);
        const QByteArray probe = single.encode(one);
        // The code is padded to four digits: "ő" is 151 in hex and shows as U+0151. The texts go
        // into one arg() call, so a "%3" inside the user's text is not taken for a placeholder.
        if (single.hasError())
            throw DatabaseError(QStringLiteral("The character \"%1\" (U+%2) cannot be stored in the character set %3 "
                                               "of this connection: \"%4\"")
                                    .arg(one, QString::number(pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                                                   : text.at(i).unicode(),
                                                              16)
                                                  .toUpper()
                                                  .rightJustified(4, u'0'),
                                         m_name, text.left(80)));
        if (pair) ++i;
    }
    // Reached when the text failed as a whole but no single character did.
    throw DatabaseError(QStringLiteral("The text cannot be stored in the character set %1 of this connection: \"%2\"")
                            .arg(m_name, text.left(80)));
}

namespace {

// The text of a literal token: '...' with doubled quotes, or q'x...x'.
QString literalText(QStringView token)
{
    // The token must be closed, as its last character is dropped unseen; the caller skips open
    // ones. In the second form three characters go in front and two behind: q'{a}' has six, and
    // mid(3, 1) leaves "a".
    if (token.startsWith(u'\'')) return token.mid(1, token.size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
    return token.mid(3, token.size() - 5).toString();   // q'x ... x'
}

} // namespace

QString noneCharsetLiterals(const QString &sql, const TextCharset &charset)
{
    if (charset.isUtf8()) return sql;
    static const QStringList dataStatements = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                               QStringLiteral("DELETE"), QStringLiteral("MERGE"), QStringLiteral("WITH"),
                                               QStringLiteral("EXECUTE")};
    const QStringList first = sqlLeadingWords(sql, 1);
    if (first.isEmpty() || !dataStatements.contains(first.constFirst())) return sql;
    bool any = false;
    // A plain scan that spares pure ASCII statements the work of splitting into tokens.
    for (QChar ch : sql) any = any || ch.unicode() >= 0x80;
    if (!any) return sql;

    QVector<SqlToken> tokens;
    try {
        tokens = sqlTokens(sql);
    } catch (const Error &) {
        return sql;   // not closed: the server's message says so
    }
    QString out;
    int copied = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens.at(i);
        if (t.kind != SqlToken::String || t.open) continue;
        // x'..' and literals that already name their set (_UTF8 '...') stay as written.
        if (i > 0 && tokens.at(i - 1).kind == SqlToken::Word && tokens.at(i - 1).end() == t.start) continue;
        int before = i - 1;
        while (before >= 0 && tokens.at(before).isBlank()) --before;
        // Unlike the prefix above, a set name may stand apart from its literal, so blanks and
        // comments are passed over first.
        if (before >= 0 && tokens.at(before).kind == SqlToken::Word && sql.at(tokens.at(before).start) == u'_') continue;
        const QStringView token = QStringView(sql).mid(t.start, t.length);
        const QString text = literalText(token);
        bool ascii = true;
        for (QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
        // canEncode() keeps encode() from raising here. One literal that does not fit stays as
        // text while others in the statement are still rewritten.
        if (ascii || !charset.canEncode(text)) continue;
        const QByteArray bytes = charset.encode(text);
        // The limit counts encoded bytes, not the hex digits, which are twice as many.
        if (bytes.size() > 32765) continue;
        out += QStringView(sql).mid(copied, t.start - copied);
        // With WIN1250, 'ő''s' becomes _WIN1250 x'F52773': the doubled quote was already reduced
        // to one (27) by literalText().
        out += u'_' + charset.name() + QStringLiteral(" x'") + QString::fromLatin1(bytes.toHex().toUpper()) + u'\'';
        // The literal's own line breaks are already in the hex as 0A; these extra ones are only
        // blank space between tokens.
        out += QString(int(token.count(u'\n')), u'\n');
        // Everything before this position is in out; the text between two rewritten literals is
        // copied unchanged by the next one, or by the final step.
        copied = t.end();
    }
    // A rewritten literal ends beyond position 0, so 0 means that nothing was replaced.
    if (copied == 0) return sql;
    out += QStringView(sql).mid(copied);
    return out;
}

} // namespace kvarta
