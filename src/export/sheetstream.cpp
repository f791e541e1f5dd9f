/*
 * Reads .xlsx, .ods, .csv and .xls tables row by row behind one stream interface.
 * SheetStream::open picks the reader from the file's first bytes, or from the suffix for text
 * tables. A zip part is unpacked by UnzDevice, limited by XmlGuard and then parsed, and ZipPackage
 * turns trouble at any of these steps into an InOutError. A reader's constructor collects the
 * sheet names; selectSheet must come before nextRow, which otherwise throws ProgramError. A
 * package has one open part at a time, so opening a part ends the one before, and any parser on it
 * must be finished or dropped first.
 */
#include "export/sheetstream.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <unzip.h>


#include "export/numberformat.h"
#include "export/spreadsheet.h"
#include "export/xlsrecords.h"
#include "util/errors.h"

namespace kvarta::sheet {

namespace {

// The error number is passed in rather than taken from errno, because posix_spawn returns its
// error instead of setting errno.
QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// "AB12" -> column 28; 0 when there are no letters or too many.
int refColumn(QStringView ref, int *row = nullptr)
{
    // The letters are digits of base 26 that run from A = 1 to Z = 26, without a zero: "AB" gives
    // 1, then 1 * 26 + 2 = 28.
    int col = 0, i = 0;
    for (; i < ref.size(); ++i) {
        const QChar c = ref[i];
        if (c >= u'A' && c <= u'Z') col = col * 26 + (c.unicode() - 'A' + 1);
        else if (c >= u'a' && c <= u'z') col = col * 26 + (c.unicode() - 'a' + 1);
        else break;
        // Checked at each letter, so that a long run of letters cannot overflow col. This return
        // leaves *row as it was, so callers set it to 0 beforehand.
        if (col > MaxColumns) return 0;
    }
    if (row) {
        // The row is 0 when there are no digits ("AB"), when something follows them ("AB12x") or
        // when the number is beyond MaxRows. The loop stops at the first value over MaxRows, so r
        // stays far from overflowing.
        qint64 r = 0;
        bool any = false;
        for (; i < ref.size() && ref[i].isDigit() && r <= MaxRows; ++i) {
            r = r * 10 + (ref[i].unicode() - '0');
            any = true;
        }
        *row = any && i == ref.size() && r <= MaxRows ? int(r) : 0;
    }
    return col;
}

// A number as the XML of a workbook writes it ("12", "-1.5", "4.5E-3"), in the C locale.
double parseNumber(const QString &text, bool *ok)
{
    char buf[64];
    const QString t = text.trimmed();
    qsizetype n = t.size();
    if (n == 0 || n >= qsizetype(sizeof buf)) return t.toDouble(ok);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c > 0x7F) return t.toDouble(ok);
        buf[i] = char(c);
    }
    // std::from_chars does not take a leading "+", so it is stepped over. A lone "+" leaves an
    // empty range, which from_chars refuses.
    const char *begin = buf[0] == '+' ? buf + 1 : buf;
    double v = 0;
    // The number must reach to the end of the text, so "12abc" fails. The isfinite test is needed
    // because from_chars also accepts "inf" and "nan".
    const auto r = std::from_chars(begin, buf + n, v);
    *ok = r.ec == std::errc() && r.ptr == buf + n && std::isfinite(v);
    return *ok ? v : 0;
}

// Puts a cell at a 0-based column of a row, widening the row.
void placeCell(StreamRow &row, int column, StreamCell cell)
{
    // Columns skipped on the way become default cells: column 3 in an empty row makes four cells,
    // the first three of them default. A second cell for the same column replaces the first.
    if (row.cells.size() <= column) row.cells.resize(column + 1);
    row.cells[column] = std::move(cell);
}

// ---- Zip packages ----------------------------------------------------------------------------

// The current entry of a minizip package as a sequential device, so that an XML part is parsed
// as it is inflated instead of being held whole.
class UnzDevice : public QIODevice {
public:
    // The device opens itself, as QIODevice refuses to read from a closed one.
    explicit UnzDevice(unzFile zip) : m_zip(zip) { open(QIODevice::ReadOnly); }
    // Closes the entry but not the package. ZipPackage owns the handle and must destroy this
    // device before it closes that handle.
    ~UnzDevice() override { unzCloseCurrentFile(m_zip); }
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // minizip takes the length as an unsigned and returns an int, so a request is capped at 1
        // MB. A shorter read is allowed, and the reader asks again.
        const int n = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
        // A negative count is an unpacking error. It is remembered because the parser merely sees
        // its input end; ZipPackage::checkDevice asks for it afterwards.
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    bool m_failed = false;
};

// ---- Limits on package XML ---------------------------------------------------------------------

// The XML of a package passes through XmlGuard on its way to the parser, which holds every token
// whole: a text run longer than MaxTextRun bytes is cut there (the rest is skipped unread and the
// processing instruction CutMark takes its place, so that the reader knows the cell was longer),
// and a tag, comment or processing instruction longer than MaxMarkup bytes, nesting deeper than
// MaxDepth or a document type declaration (no workbook has one; it could define entities) make the
// part damaged.
constexpr qint64 MaxTextRun = qint64(1) << 20;
constexpr qint64 MaxMarkup = qint64(1) << 20;
constexpr int MaxDepth = 1000;
// XmlGuard writes this name, and both XmlScanner and isCutMark look for it. XmlScanner compares
// the whole instruction with it, so the mark must carry nothing after the name.
constexpr char CutTarget[] = "kvarta-cut";

// A state machine that takes one byte at a time. Its state lives in the members, so markup split
// between two chunks of input is recognised like any other. What passes goes to m_out unchanged,
// apart from cut texts.
class XmlGuard : public QIODevice {
public:
    explicit XmlGuard(QIODevice *source) : m_source(source) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Why the part was refused; empty while it is sound.
    QString refusal() const { return m_refusal; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A whole chunk can yield no output, for instance in the middle of a cut text. Reading
        // goes on then, because returning 0 would look like the end of the part.
        while (m_outPos >= m_out.size()) {
            if (!m_refusal.isEmpty()) return -1;
            m_out.clear();
            m_outPos = 0;
            const qint64 n = m_source->read(m_in, sizeof m_in);
            if (n < 0) return -1;
            if (n == 0) return 0;
            filter(m_in, n);
            // The parser sees a read error here; the reason reaches the user through refusal() and
            // ZipPackage::checkDevice.
            if (!m_refusal.isEmpty()) return -1;
        }
        const qint64 n = qMin<qint64>(maxSize, m_out.size() - m_outPos);
        std::memcpy(data, m_out.constData() + m_outPos, size_t(n));
        m_outPos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Skip and SkipCData drop the rest of a cut text. Lt is the place right after "<", and Bang
    // the place after "<!", where the next bytes decide between a comment and a CDATA section.
    enum class State { Text, Skip, Lt, Bang, Tag, Comment, Pi, CData, SkipCData };

    void refuse(const QString &why) { m_refusal = why; }

    // UTF-8 bytes of the form 10xxxxxx continue a character. A cut waits for a byte that is not
    // one of them: when the limit falls after the first byte of the three of "€", the other two
    // still pass and the output stays valid UTF-8.
    static bool continuation(char b) { return (uchar(b) & 0xC0) == 0x80; }

    void filter(const char *p, qint64 n)
    {
        for (qint64 i = 0; i < n && m_refusal.isEmpty(); ++i) {
            const char b = p[i];
            switch (m_state) {
            case State::Text: {
                // The common case in bulk: plain characters up to the next markup.
                if (b != '<' && b != '&' && !m_inRef && m_run < MaxTextRun) {
                    // The bytes are counted while they are scanned, so the run stops at MaxTextRun
                    // even in the middle of a chunk, and the slower path below decides about the
                    // cut.
                    qint64 j = i;
                    while (j < n && p[j] != '<' && p[j] != '&' && m_run < MaxTextRun) {
                        ++j;
                        ++m_run;
                    }
                    m_out.append(p + i, j - i);
                    // The loop's own ++i then moves on to the byte at j, which has not been
                    // handled yet.
                    i = j - 1;
                    break;
                }
                if (b == '<') {
                    startMarkup();
                    break;
                }
                // A "&" that arrives at the limit is dropped along with the rest, since m_inRef is
                // not set yet. A reference begun before the limit is let through to its end first.
                if (m_run >= MaxTextRun && !m_inRef && !continuation(b)) {
                    m_out.append("<?");
                    m_out.append(CutTarget);
                    m_out.append("?>");
                    m_state = State::Skip;
                    break;
                }
                trackReference(b);
                ++m_run;
                m_out.append(b);
                break;
            }
            // Text is dropped until the next "<". The tag after it is passed on, so the element
            // structure stays whole, and endMarkup gives the next text run a fresh allowance.
            case State::Skip:
                if (b == '<') startMarkup();
                break;
            case State::Lt:
                m_out.append(b);
                if (b == '?') {
                    m_state = State::Pi;
                } else if (b == '!') {
                    m_state = State::Bang;
                    m_prefix.clear();
                } else {
                    m_state = State::Tag;
                    // m_closing and m_last tell the three kinds of tag apart at the ">": an end
                    // tag, an empty element whose last character before it is "/", and a start
                    // tag.
                    m_closing = b == '/';
                    m_quote = 0;
                    m_last = b;
                }
                break;
            case State::Bang:
                m_out.append(b);
                // Bytes are collected as long as they are still the beginning of "--" or
                // "[CDATA[". A single "-" waits for the next byte, while the "D" of "<!DOCTYPE"
                // fits neither and refuses the part.
                m_prefix.append(b);
                if (m_prefix == "--") {
                    m_state = State::Comment;
                    // The dashes that open a comment do not count for its end, so "<!-->" leaves
                    // the comment open.
                    m_tail = 0;
                } else if (m_prefix == "[CDATA[") {
                    m_state = State::CData;
                    m_run = 0;
                    m_tail = 0;
                } else if (!QByteArrayLiteral("--").startsWith(m_prefix) && !QByteArrayLiteral("[CDATA[").startsWith(m_prefix)) {
                    refuse(QStringLiteral("a document type declaration"));
                }
                break;
            case State::Tag:
                m_out.append(b);
                if (++m_markup > MaxMarkup) {
                    refuse(QStringLiteral("a tag longer than %1 bytes").arg(MaxMarkup));
                } else if (m_quote) {
                    // Inside quotes a ">" belongs to the attribute value and ends nothing; only
                    // the same kind of quote closes the value.
                    if (b == m_quote) m_quote = 0;
                } else if (b == '"' || b == '\'') {
                    m_quote = b;
                } else if (b == '>') {
                    // An end tag lowers the depth, a start tag raises it, and an empty element
                    // such as "<c/>" leaves it alone. Without the test of m_last, a row of many
                    // empty cells would count as deep nesting.
                    if (m_closing) --m_depth;
                    else if (m_last != '/' && ++m_depth > MaxDepth) refuse(QStringLiteral("elements nested deeper than %1").arg(MaxDepth));
                    endMarkup();
                } else if (b != ' ' && b != '\t' && b != '\r' && b != '\n') {
                    // Blanks are not recorded, so "<c />" is seen as an empty element as well.
                    // Quotes and the bytes between them are not recorded either, so a value ending
                    // in "/" does not make a start tag look empty.
                    m_last = b;
                }
                break;
            case State::Comment:
            case State::Pi:
                m_out.append(b);
                // m_tail holds the two bytes before b. A comment ends when they are "--" and b is
                // ">"; a processing instruction needs just the "?" before the ">".
                if (++m_markup > MaxMarkup) {
                    refuse(m_state == State::Comment ? QStringLiteral("a comment longer than %1 bytes").arg(MaxMarkup)
                                                     : QStringLiteral("a processing instruction longer than %1 bytes").arg(MaxMarkup));
                } else if (b == '>' && (m_state == State::Comment ? m_tail == ('-' << 8 | '-') : (m_tail & 0xFF) == '?')) {
                    endMarkup();
                }
                m_tail = (m_tail << 8 | uchar(b)) & 0xFFFF;
                break;
            case State::CData:
                // The end of the section is tested before the limit, so a section that fills
                // MaxTextRun exactly and then closes is not cut.
                if (b == '>' && m_tail == (']' << 8 | ']')) {
                    m_out.append(b);
                    endMarkup();
                } else if (m_run >= MaxTextRun && !continuation(b)) {
                    // The mark may not stand inside CDATA, where it would be plain text. The
                    // section is therefore closed first, and SkipCData then swallows the remaining
                    // characters together with the section's own "]]>".
                    m_out.append("]]><?");
                    m_out.append(CutTarget);
                    m_out.append("?>");
                    m_state = State::SkipCData;
                } else {
                    m_out.append(b);
                    ++m_run;
                }
                m_tail = (m_tail << 8 | uchar(b)) & 0xFFFF;
                break;
            case State::SkipCData:
                if (b == '>' && m_tail == (']' << 8 | ']')) endMarkup();
                m_tail = (m_tail << 8 | uchar(b)) & 0xFFFF;
                break;
            }
        }
    }

    // Markup also ends a reference that had no ";". Otherwise m_inRef would stay set in the next
    // text and hold back its cut.
    void startMarkup()
    {
        m_out.append('<');
        m_state = State::Lt;
        m_markup = 1;
        m_inRef = false;
    }

    void endMarkup()
    {
        m_state = State::Text;
        m_run = 0;
        m_tail = 0;
    }

    // A text is never cut inside a character or entity reference ("&amp;", "&#x20AC;").
    void trackReference(char b)
    {
        // The bound of 64 bytes is for a bare "&" without a ";". Without it such a text would
        // count as inside a reference for good, and the limit on text runs would not take effect.
        if (b == '&') {
            m_inRef = true;
            m_refLength = 0;
        } else if (m_inRef && (b == ';' || ++m_refLength > 64)) {
            m_inRef = false;
        }
    }

    QIODevice *m_source;
    char m_in[1 << 16];
    QByteArray m_out;
    qsizetype m_outPos = 0;
    State m_state = State::Text;
    qint64 m_run = 0;      // bytes of the current text run
    qint64 m_markup = 0;   // bytes of the current tag, comment or processing instruction
    int m_depth = 0;
    bool m_closing = false;
    bool m_inRef = false;
    int m_refLength = 0;
    char m_quote = 0;
    char m_last = 0;
    int m_tail = 0;        // the last two bytes, for the ends of comments and CDATA sections
    // What has followed "<!" so far; it stays shorter than a few bytes, because the first one that
    // does not fit ends the state Bang.
    QByteArray m_prefix;
    QString m_refusal;
};

// The text of a cell as it is read: at most MaxCellChars characters, marking what was longer.
struct CellText {
    QString text;
    bool cut = false;

    void add(QStringView s)
    {
        // Once the text is cut, later pieces are ignored, so that it remains a true beginning of
        // the cell. Adding an empty piece to a full text does not mark it as cut.
        if (cut || s.isEmpty()) return;
        const qsizetype room = MaxCellChars - text.size();
        if (s.size() <= room) {
            text += s;
            return;
        }
        QStringView part = s.left(room);
        // The cut may fall between the two halves of a character outside the 16-bit range. The
        // lone first half is dropped, which leaves the text one unit shorter than MaxCellChars.
        if (!part.isEmpty() && part.back().isHighSurrogate()) part.chop(1);
        text += part;
        cut = true;
    }
};

// The processing instruction XmlGuard puts where it cut a text.
bool isCutMark(const QXmlStreamReader &x)
{
    return x.tokenType() == QXmlStreamReader::ProcessingInstruction && x.processingInstructionTarget() == QLatin1String(CutTarget);
}

// Keeps the characters a row holds within MaxRowChars: a cell beyond them keeps only its
// beginning and counts as too long.
void limitRow(StreamCell &cell, qsizetype &rowChars)
{
    // The shown text and a text value are both counted, so a cell whose value "abcde" is also its
    // shown text counts 10.
    const qsizetype n = cell.text.size() + (cell.value.typeId() == QMetaType::QString ? cell.value.toString().size() : 0);
    if (rowChars + n <= MaxRowChars) {
        rowChars += n;
        return;
    }
    // Both the shown text and a text value shrink to 100 characters, while a number or a date
    // keeps its value.
    cell.text.truncate(100);
    if (cell.value.typeId() == QMetaType::QString) cell.value = cell.value.toString().left(100);
    cell.tooLong = true;
    // With the count at its limit, each later cell of the row that has text comes this way too, so
    // such a row grows by at most 100 characters for the text and 100 for the value per cell.
    rowChars = MaxRowChars;
}

// ---- The worksheet scanner ---------------------------------------------------------------------

// The XML of a worksheet (and of the shared texts) is read by this scanner rather than by the
// general XML parser, which costs most of the time of reading a large sheet. It knows what a
// package part is made of (elements, attributes, character and entity references, CDATA
// sections, comments, processing instructions), drops namespace prefixes from element names, and
// gives texts as an XML parser does: line ends as "\n", references resolved. Mismatched or
// unclosed elements, unknown references and broken markup make the part damaged. It reads what
// XmlGuard lets through, so a token is never longer than the guard's limits.
class XmlScanner {
public:
    // Cut is the mark XmlGuard leaves at the place where it shortened a text. Eof stands for the
    // end of the part and for an error alike; hasError tells them apart.
    enum class Token { Start, End, Text, Cut, Eof };

    explicit XmlScanner(QIODevice *source) : m_source(source) {}

    // The next token; Eof at the end of the part or after an error.
    Token next()
    {
        // An empty element such as "<c/>" gives a Start and, at the following call, an End, so
        // callers need no case of their own for it. m_name still holds the name from the Start.
        if (m_pendingEnd) {
            m_pendingEnd = false;
            m_stack.pop_back();
            return m_token = Token::End;
        }
        for (;;) {
            if (!m_error.isEmpty()) return m_token = Token::Eof;
            // The buffer may shift here, so the text and attributes of a token must be read before
            // next is called again.
            compact();
            if (m_pos >= m_buf.size() && !more()) {
                // The innermost open element is named in the message. A part with no open element
                // left ends here without an error.
                if (!m_stack.empty()) fail(QStringLiteral("the document ends inside <%1>").arg(QString::fromStdString(m_stack.back())));
                return m_token = Token::Eof;
            }
            if (m_buf[m_pos] != '<') {
                // The search reads on until the next "<", so a text run comes back as one token
                // however many chunks it spans. At the end of the part the run reaches to the end
                // of the buffer.
                qsizetype end = find(m_pos, '<');
                if (end < 0) end = m_buf.size();
                m_from = m_pos;
                m_to = end;
                m_cdata = false;
                m_pos = end;
                return m_token = Token::Text;
            }
            if (!have(m_pos + 1)) return fail(QStringLiteral("the document ends inside a tag"));
            const char c = m_buf[m_pos + 1];
            if (c == '/') {
                const qsizetype end = find(m_pos + 2, '>');
                if (end < 0) return fail(QStringLiteral("the document ends inside a tag"));
                qsizetype nameEnd = end;
                while (nameEnd > m_pos + 2 && isBlank(m_buf[nameEnd - 1])) --nameEnd;
                // The name is compared with the one on the stack as written, prefix included:
                // "</x:row>" does not close "<row>".
                const std::string_view qname(m_buf.constData() + m_pos + 2, size_t(nameEnd - m_pos - 2));
                if (m_stack.empty() || qname != m_stack.back())
                    return fail(QStringLiteral("the end tag </%1> does not match").arg(QString::fromUtf8(qname.data(), qsizetype(qname.size()))));
                setName(m_pos + 2, nameEnd);
                m_stack.pop_back();
                m_pos = end + 1;
                return m_token = Token::End;
            }
            if (c == '?') {
                const qsizetype end = find(m_pos + 2, "?>");
                if (end < 0) return fail(QStringLiteral("the document ends inside a processing instruction"));
                // Other processing instructions, the XML declaration among them, are passed over
                // without a token.
                const bool cut = std::string_view(m_buf.constData() + m_pos + 2, size_t(end - m_pos - 2)) == CutTarget;
                m_pos = end + 2;
                if (cut) return m_token = Token::Cut;
                continue;
            }
            if (c == '!') {
                if (startsWith(m_pos + 2, "--")) {
                    const qsizetype end = find(m_pos + 4, "-->");
                    if (end < 0) return fail(QStringLiteral("the document ends inside a comment"));
                    m_pos = end + 3;
                    continue;
                }
                if (startsWith(m_pos + 2, "[CDATA[")) {
                    const qsizetype end = find(m_pos + 9, "]]>");
                    if (end < 0) return fail(QStringLiteral("the document ends inside a CDATA section"));
                    // "<![CDATA[" has nine characters. m_cdata keeps addText from resolving
                    // references there, since "&amp;" inside CDATA means these five characters.
                    m_from = m_pos + 9;
                    m_to = end;
                    m_cdata = true;
                    m_pos = end + 3;
                    return m_token = Token::Text;
                }
                return fail(QStringLiteral("unexpected markup"));
            }
            // A start tag: its end is the first ">" outside quotes.
            qsizetype i = m_pos + 1;
            char quote = 0;
            for (;; ++i) {
                // more() can move the buffer, which is why positions are kept as indexes here and
                // not as pointers.
                if (i >= m_buf.size() && !more()) return fail(QStringLiteral("the document ends inside a tag"));
                const char b = m_buf[i];
                if (quote) {
                    if (b == quote) quote = 0;
                    else if (b == '<') return fail(QStringLiteral("\"<\" in an attribute value"));
                } else if (b == '"' || b == '\'') {
                    quote = b;
                } else if (b == '>') {
                    break;
                } else if (b == '<') {
                    return fail(QStringLiteral("\"<\" inside a tag"));
                }
            }
            // The "/" must stand directly before the ">". In <a b="x/"> the byte before it is the
            // quote, so this is an ordinary start tag.
            const bool empty = m_buf[i - 1] == '/';
            qsizetype nameEnd = m_pos + 1;
            while (nameEnd < i && !isBlank(m_buf[nameEnd]) && m_buf[nameEnd] != '/' && m_buf[nameEnd] != '>') ++nameEnd;
            if (nameEnd == m_pos + 1) return fail(QStringLiteral("a tag without a name"));
            setName(m_pos + 1, nameEnd);
            // The stack keeps a copy of the name, because the bytes it came from are dropped as
            // the reading goes on.
            m_stack.emplace_back(m_buf.constData() + m_pos + 1, size_t(nameEnd - m_pos - 1));
            // The attributes are only marked out here and are parsed by attribute() when one is
            // asked for, so a tag whose attributes nobody needs costs nothing more.
            m_attrFrom = nameEnd;
            m_attrTo = empty ? i - 1 : i;
            m_pendingEnd = empty;
            m_pos = i + 1;
            return m_token = Token::Start;
        }
    }

    // Start or End: the element's name without its prefix is lit.
    bool nameIs(std::string_view lit) const { return m_name == lit; }

    // Start: the value of the attribute of that (prefixed) name, references resolved; null when
    // the element has none.
    QString attribute(std::string_view qname)
    {
        // Each call walks the tag from its first attribute, stepping over whole quoted values so
        // that an "=" or a name inside a value is not taken for an attribute. Malformed attributes
        // end the walk with a null string. Nothing is read from the source meanwhile, so p stays
        // valid.
        const char *p = m_buf.constData();
        qsizetype i = m_attrFrom;
        while (i < m_attrTo) {
            while (i < m_attrTo && isBlank(p[i])) ++i;
            const qsizetype n0 = i;
            while (i < m_attrTo && p[i] != '=' && !isBlank(p[i])) ++i;
            const std::string_view name(p + n0, size_t(i - n0));
            while (i < m_attrTo && isBlank(p[i])) ++i;
            if (i >= m_attrTo || p[i] != '=') return {};
            ++i;
            while (i < m_attrTo && isBlank(p[i])) ++i;
            if (i >= m_attrTo || (p[i] != '"' && p[i] != '\'')) return {};
            const char quote = p[i++];
            const qsizetype v0 = i;
            while (i < m_attrTo && p[i] != quote) ++i;
            if (name == qname) {
                // These bytes may still lie in the scanner's buffer. They become a QString of
                // their own before the buffer changes; asking for a writable iterator makes
                // QByteArray copy them first.
                QByteArray value = decoded(v0, i);
                // Attribute values turn their line ends and tabs into blanks (most have none: the
                // bytes are then read where they are, not copied).
                const auto blank = [](char b) { return b == '\t' || b == '\n' || b == '\r'; };
                if (std::any_of(value.cbegin(), value.cend(), blank))
                    std::replace_if(value.begin(), value.end(), blank, ' ');
                return QString::fromUtf8(value);
            }
            ++i;
        }
        return {};
    }
    bool hasAttribute(std::string_view qname) { return !attribute(qname).isNull(); }

    // Text: its characters added to out.
    void addText(CellText &out)
    {
        // A cut cell needs no more text, so the rest of a long rich text is not even converted.
        if (out.cut || m_from == m_to) return;
        out.add(QString::fromUtf8(m_cdata ? QByteArray(m_buf.constData() + m_from, m_to - m_from) : decoded(m_from, m_to)));
    }

    // After a Start: reads to its element's end.
    void skipElement()
    {
        // Counting starts at 1 for the element whose Start has just been returned. The loop ends
        // after its End, or at Eof, where the caller's check reports the error.
        int depth = 1;
        while (depth > 0) {
            const Token t = next();
            if (t == Token::Start) ++depth;
            else if (t == Token::End) --depth;
            else if (t == Token::Eof) return;
        }
    }

    // The text of the element just started up to its end, child elements included, cut to
    // MaxCellChars.
    CellText cappedText()
    {
        // The End of the element is consumed here, so a caller must not wait for it afterwards. At
        // Eof the text read so far is returned and the caller has to look at hasError.
        CellText out;
        int depth = 1;
        while (depth > 0) {
            const Token t = next();
            if (t == Token::Text) addText(out);
            else if (t == Token::Start) ++depth;
            else if (t == Token::End) --depth;
            else if (t == Token::Cut) out.cut = true;
            else return out;
        }
        return out;
    }

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    qint64 lineNumber() const { return m_line; }

private:
    static bool isBlank(char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

    Token fail(const QString &why)
    {
        // The first error stands, since later ones would follow from it. Its line is the count of
        // lines already dropped from the buffer plus those before the current position.
        if (m_error.isEmpty()) {
            m_line += std::count(m_buf.constBegin(), m_buf.constBegin() + qMin(m_pos, m_buf.size()), '\n');
            m_error = why;
        }
        // Without this, the end of an empty element would still be reported after the error.
        m_pendingEnd = false;
        return m_token = Token::Eof;
    }

    void setName(qsizetype from, qsizetype to)
    {
        std::string_view q(m_buf.constData() + from, size_t(to - from));
        const size_t colon = q.find(':');
        // The name is copied, so nameIs keeps working when the buffer moves, and also for the End
        // of an empty element.
        m_nameStore.assign(colon == std::string_view::npos ? q : q.substr(colon + 1));
        m_name = m_nameStore;
    }

    // Drops the bytes already read (counting their lines) before the buffer grows again.
    void compact()
    {
        // Bytes are removed when everything in the buffer has been read or at least 64 KB of it
        // has. Removing them at each token would move the remaining bytes over and over.
        if (m_pos < (qsizetype(1) << 16) && m_pos < m_buf.size()) return;
        m_line += std::count(m_buf.constBegin(), m_buf.constBegin() + m_pos, '\n');
        m_buf.remove(0, m_pos);
        // The marks of the previous token move along with the bytes.
        m_from -= m_pos;
        m_to -= m_pos;
        m_attrFrom -= m_pos;
        m_attrTo -= m_pos;
        m_pos = 0;
    }

    bool more()
    {
        // Adds one chunk to the end of the buffer. This can move the buffer, so pointers and
        // string views into it are no longer valid afterwards. A read error counts as the end
        // here, and ZipPackage::checkDevice finds its cause.
        if (m_eof) return false;
        const qsizetype old = m_buf.size();
        m_buf.resize(old + ChunkBytes);
        const qint64 n = m_source->read(m_buf.data() + old, ChunkBytes);
        m_buf.resize(old + qMax<qint64>(n, 0));
        if (n <= 0) m_eof = true;
        return n > 0;
    }

    bool have(qsizetype i)
    {
        // One chunk may not reach to i, hence the loop.
        while (i >= m_buf.size())
            if (!more()) return false;
        return true;
    }

    bool startsWith(qsizetype at, std::string_view s)
    {
        if (!have(at + qsizetype(s.size()) - 1)) return false;
        return std::string_view(m_buf.constData() + at, s.size()) == s;
    }

    // The first byte b from at on (reading more as needed); -1 at the end of the part.
    qsizetype find(qsizetype at, char b)
    {
        for (;;) {
            if (at < m_buf.size()) {
                const void *hit = std::memchr(m_buf.constData() + at, b, size_t(m_buf.size() - at));
                if (hit) return static_cast<const char *>(hit) - m_buf.constData();
                // The next round starts with the new bytes, so nothing is searched twice while a
                // long text is being read.
                at = m_buf.size();
            }
            if (!more()) return -1;
        }
    }

    qsizetype find(qsizetype at, std::string_view s)
    {
        for (;;) {
            const qsizetype i = find(at, s.front());
            if (i < 0) return -1;
            // A failed match moves on by a single byte. In "]]]>" the first "]" does not begin
            // "]]>", but the second does, so one "]" belongs to the text.
            if (startsWith(i, s)) return i;
            if (!have(i + qsizetype(s.size()) - 1)) return -1;
            at = i + 1;
        }
    }

    // The bytes from..to with line ends as "\n" and references resolved (UTF-8).
    QByteArray decoded(qsizetype from, qsizetype to)
    {
        const char *p = m_buf.constData();
        // Most texts have neither references nor carriage returns. They are returned without
        // copying, as a view of the buffer, so the result must be used before the scanner reads
        // on.
        if (!std::memchr(p + from, '&', size_t(to - from)) && !std::memchr(p + from, '\r', size_t(to - from)))
            return QByteArray::fromRawData(p + from, to - from);
        QByteArray out;
        out.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            const char b = p[i];
            if (b == '\r') {
                out += '\n';
                // The pair "\r\n" gives one "\n", and so does a lone "\r".
                if (i + 1 < to && p[i + 1] == '\n') ++i;
            } else if (b == '&') {
                // The ";" must lie within 16 bytes from the "&". The longest code point in
                // decimal, "&#1114111;", takes 10. Without a ";" the reference is empty and is
                // refused below.
                const char *semi = static_cast<const char *>(std::memchr(p + i, ';', size_t(qMin<qsizetype>(to - i, 16))));
                const std::string_view ref = semi ? std::string_view(p + i + 1, size_t(semi - p - i - 1)) : std::string_view();
                char32_t code = 0;
                if (ref == "lt") code = '<';
                else if (ref == "gt") code = '>';
                else if (ref == "amp") code = '&';
                else if (ref == "quot") code = '"';
                else if (ref == "apos") code = '\'';
                else if (ref.size() > 1 && ref[0] == '#') {
                    // "&#x20AC;" is read in base 16 from after the "x", "&#8364;" in base 10 from
                    // after the "#"; both give U+20AC. Digits left over keep the code at 0.
                    const bool hex = ref[1] == 'x';
                    const char *b0 = ref.data() + (hex ? 2 : 1), *e = ref.data() + ref.size();
                    unsigned v = 0;
                    const auto r = std::from_chars(b0, e, v, hex ? 16 : 10);
                    if (r.ec == std::errc() && r.ptr == e && b0 != e) code = char32_t(v);
                }
                // Code 0 stands for an unknown name or bad digits, and "&#0;" falls under it too.
                // Values past U+10FFFF and the surrogate range are no characters.
                if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                    fail(QStringLiteral("the reference \"&%1;\" is not known").arg(QString::fromUtf8(ref.data(), qsizetype(ref.size())).left(20)));
                    return out;
                }
                out += QString::fromUcs4(&code, 1).toUtf8();
                // This is the position of the ";", and the loop's ++i steps past it.
                i = semi - p;
            } else {
                out += b;
            }
        }
        return out;
    }

    static constexpr qint64 ChunkBytes = qint64(1) << 16;

    QIODevice *m_source;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_eof = false;
    Token m_token = Token::Eof;
    std::string m_nameStore;
    std::string_view m_name;
    qsizetype m_from = 0, m_to = 0;          // Text
    bool m_cdata = false;
    qsizetype m_attrFrom = 0, m_attrTo = 0;  // Start
    bool m_pendingEnd = false;               // an empty element's end comes next
    std::vector<std::string> m_stack;        // the open elements' names as written
    qint64 m_line = 1;
    QString m_error;
};

// Holds one opened zip file and the chain of devices for its current entry: UnzDevice unpacks and
// XmlGuard reads from it. Callers get the guard's end of the chain.
class ZipPackage {
public:
    explicit ZipPackage(const QString &fileName) : m_name(fileName), m_zip(unzOpen64(QFile::encodeName(fileName).constData())) {}
    ~ZipPackage()
    {
        // From the reading end backwards: the guard points to the device, and the device closes
        // its entry through the zip handle, which must still be open then.
        m_guard.reset();
        m_device.reset();
        if (m_zip) unzClose(m_zip);
    }
    bool isOpen() const { return m_zip != nullptr; }
    // The last argument makes minizip compare names with regard to case.
    bool has(const QString &entry) const { return unzLocateFile(m_zip, entry.toUtf8().constData(), 1) == UNZ_OK; }

    // Opens an entry for streaming, through XmlGuard; the device stays valid until the next call.
    QIODevice *stream(const QString &entry)
    {
        // A minizip handle has one open entry, so the previous one is closed first. A parser on
        // the previous device would be left with a dangling pointer, which is why selectSheet
        // drops its parser before it calls this.
        m_guard.reset();
        m_device.reset();
        if (unzLocateFile(m_zip, entry.toUtf8().constData(), 1) != UNZ_OK)
            throw InOutError(QStringLiteral("%1: the workbook is damaged (%2 is missing)").arg(m_name, entry));
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw InOutError(QStringLiteral("%1: the workbook is damaged (%2 cannot be read)").arg(m_name, entry));
        m_device = std::make_unique<UnzDevice>(m_zip);
        m_guard = std::make_unique<XmlGuard>(m_device.get());
        return m_guard.get();
    }

    // Raises InOutError when the entry being streamed could not be unpacked or was refused.
    void checkDevice(const QString &entry) const
    {
        // The unpacking error is asked for first, because it lies deepest in the chain.
        if (m_device && m_device->failed())
            throw InOutError(QStringLiteral("%1: the workbook is damaged (%2 cannot be unpacked)").arg(m_name, entry));
        if (m_guard && !m_guard->refusal().isEmpty())
            throw InOutError(QStringLiteral("%1: the workbook is damaged (%2 has %3)").arg(m_name, entry, m_guard->refusal()));
    }

    // Raises InOutError when the XML of an entry was not read to its end.
    template <typename Reader>
    void check(const Reader &x, const QString &entry) const
    {
        // Trouble in the devices reaches the parser as input that breaks off, and its message
        // would speak of an unclosed element. The real cause is therefore looked for before the
        // parser's error.
        checkDevice(entry);
        if (x.hasError())
            throw InOutError(QStringLiteral("%1: the workbook is damaged (%2, line %3: %4)")
                                 .arg(m_name, entry).arg(x.lineNumber()).arg(x.errorString()));
    }

    QString name() const { return m_name; }

private:
    QString m_name;
    unzFile m_zip;
    std::unique_ptr<UnzDevice> m_device;
    std::unique_ptr<XmlGuard> m_guard;
};

QString attr(const QXmlStreamReader &x, QLatin1String name) { return x.attributes().value(name).toString(); }

// An attribute by its local name whatever its prefix ("r:id").
QString attrLocal(const QXmlStreamReader &x, QLatin1String local)
{
    // The prefix bound to a namespace is the file's own choice, so the first attribute with this
    // local name is taken whatever stands before the colon.
    for (const auto &a : x.attributes())
        if (a.name() == local) return a.value().toString();
    return {};
}

QString joinPart(const QString &dir, const QString &target)
{
    // A target with a leading "/" starts at the package root, any other at dir:
    // "worksheets/sheet1.xml" in "xl" gives "xl/worksheets/sheet1.xml", and "../a.xml" gives
    // "a.xml".
    if (target.startsWith(u'/')) return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(dir.isEmpty() ? target : dir + u'/' + target);
}

// The shared texts of a workbook, each cut to MaxCellChars. They stay in memory up to
// MemoryChars characters or MemoryTexts texts; beyond that all of them move to a temporary file
// (nameless: it goes with the process) and are read back by their offsets, so that a table of any
// size costs little memory. A table beyond MaxTexts texts or MaxFileBytes bytes is refused.
class SharedTexts {
public:
    // The bound on the number of texts is needed beside the one on characters: a table of empty
    // texts would not add a character, yet each text takes 8 bytes in m_ends.
    static constexpr qsizetype MemoryChars = qsizetype(1) << 22;
    static constexpr qsizetype MemoryTexts = qsizetype(1) << 19;
    static constexpr qsizetype MaxTexts = qsizetype(1) << 24;
    static constexpr qint64 MaxFileBytes = qint64(1) << 30;

    SharedTexts() = default;
    SharedTexts(const SharedTexts &) = delete;
    SharedTexts &operator=(const SharedTexts &) = delete;
    ~SharedTexts()
    {
        if (m_data >= 0) ::close(m_data);
        if (m_index >= 0) ::close(m_index);
    }

    qsizetype size() const { return m_count; }

    // False when the table has grown beyond its limits; the message says which.
    bool add(const CellText &t, QString *refusal)
    {
        if (m_count >= MaxTexts) {
            *refusal = QStringLiteral("more than %1 shared texts").arg(MaxTexts);
            return false;
        }
        // Tested before the text is added, so the pool stays within its bounds. Once the files
        // exist, m_data stays set and new texts go to them directly.
        if (m_data < 0 && (m_pool.size() + t.text.size() > MemoryChars || qsizetype(m_ends.size()) >= MemoryTexts)) spill();
        if (m_data < 0) {
            m_pool += t.text;
            // Only the end of each text is kept, as its beginning is the end of the one before:
            // "ab" and "cde" give the ends 2 and 5. The highest bit, which no real offset reaches,
            // marks a cut text.
            m_ends.push_back(quint64(m_pool.size()) | (t.cut ? CutBit : 0));
        } else {
            const QByteArray bytes = t.text.toUtf8();
            if (m_fileBytes + bytes.size() > MaxFileBytes) {
                *refusal = QStringLiteral("shared texts of more than %1 MB").arg(MaxFileBytes >> 20);
                return false;
            }
            m_dataBuf += bytes;
            m_fileBytes += bytes.size();
            // Offsets in the file count UTF-8 bytes, while those in memory count UTF-16 units.
            const quint64 end = quint64(m_fileBytes) | (t.cut ? CutBit : 0);
            m_indexBuf.append(reinterpret_cast<const char *>(&end), sizeof end);
            // Either buffer can fill first: many short texts fill the index at 8 bytes each (8192
            // of them make 64 KB), while long ones fill the data.
            if (m_dataBuf.size() >= (1 << 20) || m_indexBuf.size() >= (1 << 16)) flush();
        }
        ++m_count;
        return true;
    }

    // Writes what is still buffered; the table is complete.
    void finish()
    {
        // get reads the files and does not look into the buffers, so the last texts can be found
        // only after this flush.
        if (m_data >= 0) flush();
    }

    void get(qsizetype i, StreamCell &cell)
    {
        // Each index has one place in the cache: texts 1 and 4097 share a place and replace each
        // other. The stored index tells whose text is there. The caller makes sure that i lies
        // within size().
        Cached &c = m_cache[size_t(i) % CacheSize];
        if (c.index == i) {
            // The value and the mark of a cut text are set, but not cell.text, which depends on
            // the format of the cell.
            cell.value = c.text;
            cell.tooLong = c.cut;
            return;
        }
        QString text;
        bool cut = false;
        if (m_data < 0) {
            const qsizetype begin = i == 0 ? 0 : qsizetype(m_ends[size_t(i - 1)] & ~CutBit);
            const quint64 end = m_ends[size_t(i)];
            text = m_pool.mid(begin, qsizetype(end & ~CutBit) - begin);
            cut = end & CutBit;
        } else {
            quint64 ends[2] = {0, 0};
            // The first text has no end before it and begins at 0. For the others, two
            // neighbouring ends are read at once from entry i - 1: text 5 reads the 16 bytes at
            // offset 32.
            if (i == 0) readAt(m_index, &ends[1], sizeof(quint64), 0);
            else readAt(m_index, ends, sizeof ends, qint64(i - 1) * qint64(sizeof(quint64)));
            const qint64 begin = qint64(ends[0] & ~CutBit), end = qint64(ends[1] & ~CutBit);
            // The bound comes before the allocation, so that offsets that make no sense cannot ask
            // for a huge buffer. Four bytes per unit is more than UTF-8 needs.
            if (end < begin || end - begin > qint64(MaxCellChars) * 4) throw InOutError(QStringLiteral("the shared texts' temporary file is damaged"));
            QByteArray bytes(end - begin, Qt::Uninitialized);
            readAt(m_data, bytes.data(), size_t(bytes.size()), begin);
            text = QString::fromUtf8(bytes);
            cut = ends[1] & CutBit;
        }
        // Longer texts are left out, which keeps the whole cache within 4096 * 256 characters.
        if (text.size() <= 256) c = Cached{i, text, cut};
        cell.value = text;
        cell.tooLong = cut;
    }

private:
    static constexpr quint64 CutBit = quint64(1) << 63;
    static constexpr size_t CacheSize = 4096;
    struct Cached {
        qsizetype index = -1;
        QString text;
        bool cut = false;
    };

    static int tempFile()
    {
        const QByteArray dir = QFile::encodeName(QDir::tempPath());
        // O_TMPFILE creates a file that has no name from the start. Not every file system supports
        // it; the fallback makes a named file and removes the name at once, while the descriptor
        // keeps the file alive.
        int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            QByteArray name = dir + "/kvarta-shared-XXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0) ::unlink(name.constData());
        }
        if (fd < 0) throw InOutError(QStringLiteral("the shared texts need a temporary file in %1: %2").arg(QDir::tempPath(), sysError(errno)));
        return fd;
    }

    // Moves the texts held in memory to the files.
    void spill()
    {
        m_data = tempFile();
        m_index = tempFile();
        // The ends are worked out anew, because lengths change with the encoding: "é" is one unit
        // in the pool and two bytes in the file. The marks of cut texts are carried over.
        qsizetype begin = 0;
        for (const quint64 end : m_ends) {
            const qsizetype e = qsizetype(end & ~CutBit);
            m_dataBuf += QStringView(m_pool).mid(begin, e - begin).toUtf8();
            begin = e;
            // The bytes already written plus those waiting in the buffer give the end of this text
            // in the file, whether or not a flush came before.
            m_fileBytes = m_writtenData + m_dataBuf.size();
            const quint64 fileEnd = quint64(m_fileBytes) | (end & CutBit);
            m_indexBuf.append(reinterpret_cast<const char *>(&fileEnd), sizeof fileEnd);
            if (m_dataBuf.size() >= (1 << 20)) flush();
        }
        flush();
        // New objects are assigned because this releases the memory; clear() on the vector would
        // keep its capacity.
        m_pool = QString();
        m_ends = std::vector<quint64>();
    }

    void flush()
    {
        writeAll(m_data, m_dataBuf, m_writtenData);
        writeAll(m_index, m_indexBuf, m_writtenIndex);
    }

    static void writeAll(int fd, QByteArray &buf, qint64 &at)
    {
        qsizetype done = 0;
        while (done < buf.size()) {
            // pwrite may write less than asked, so the loop goes on from where it stopped. The
            // position in the file is advanced in the caller's variable, so the next flush
            // continues after it.
            const ssize_t w = ::pwrite(fd, buf.constData() + done, size_t(buf.size() - done), at);
            if (w < 0 && errno == EINTR) continue;
            // A write that makes no progress is reported as a full disk instead of being tried for
            // ever.
            if (w <= 0) throw InOutError(QStringLiteral("the shared texts' temporary file: %1").arg(sysError(w < 0 ? errno : ENOSPC)));
            done += w;
            at += w;
        }
        buf.clear();
    }

    static void readAt(int fd, void *p, size_t n, qint64 at)
    {
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, static_cast<char *>(p) + got, n - got, at + qint64(got));
            if (r < 0 && errno == EINTR) continue;
            // The offsets come from what was written, so an end of file here means that data is
            // gone, and it is reported as an input/output error.
            if (r <= 0) throw InOutError(QStringLiteral("the shared texts' temporary file: %1").arg(sysError(r < 0 ? errno : EIO)));
            got += size_t(r);
        }
    }

    qsizetype m_count = 0;
    QString m_pool;
    std::vector<quint64> m_ends;
    // A descriptor of -1 in m_data also means that the texts are still in memory; add, finish and
    // get go by it.
    int m_data = -1, m_index = -1;
    QByteArray m_dataBuf, m_indexBuf;
    qint64 m_fileBytes = 0, m_writtenData = 0, m_writtenIndex = 0;
    std::array<Cached, CacheSize> m_cache;
};

// ---- Office Open XML ---------------------------------------------------------------------------

class XlsxStream : public SheetStream {
public:
    explicit XlsxStream(const QString &fileName) : m_zip(fileName)
    {
        if (!m_zip.isOpen()) throw InOutError(QStringLiteral("%1: not a spreadsheet (the package cannot be opened)").arg(fileName));
        // This common place is used when the package has no relationship list or the list names no
        // workbook.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        if (m_zip.has(QStringLiteral("_rels/.rels"))) {
            QXmlStreamReader x(m_zip.stream(QStringLiteral("_rels/.rels")));
            while (!x.atEnd()) {
                if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")
                    && attr(x, QLatin1String("Type")).endsWith(QLatin1String("/officeDocument")))
                    workbookPart = joinPart({}, attr(x, QLatin1String("Target")));
            }
            m_zip.check(x, QStringLiteral("_rels/.rels"));
        }
        if (!m_zip.has(workbookPart))
            throw InOutError(QStringLiteral("%1: not a spreadsheet workbook (it has no %2)").arg(fileName, workbookPart));
        // QFileInfo gives "." for a part at the package root, and the empty string stands for the
        // root here. "xl/workbook.xml" gives "xl" and the list "xl/_rels/workbook.xml.rels".
        const QString dir = QFileInfo(workbookPart).path() == QLatin1String(".") ? QString() : QFileInfo(workbookPart).path();
        const QString relsPart = joinPart(dir, QStringLiteral("_rels/") + QFileInfo(workbookPart).fileName() + QStringLiteral(".rels"));

        QHash<QString, QString> targets;
        QString stylesPart, sharedPart;
        if (m_zip.has(relsPart)) {
            QXmlStreamReader x(m_zip.stream(relsPart));
            while (!x.atEnd()) {
                if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("Relationship")) continue;
                const QString type = attr(x, QLatin1String("Type"));
                const QString target = joinPart(dir, attr(x, QLatin1String("Target")));
                // Sheets refer to their parts by this Id, while styles and shared texts are
                // recognised by the ending of the Type.
                targets.insert(attr(x, QLatin1String("Id")), target);
                if (targets.size() > MaxParts) throw tooMany(relsPart, QStringLiteral("relationships"));
                if (type.endsWith(QLatin1String("/styles"))) stylesPart = target;
                else if (type.endsWith(QLatin1String("/sharedStrings"))) sharedPart = target;
            }
            m_zip.check(x, relsPart);
        }
        {
            QXmlStreamReader x(m_zip.stream(workbookPart));
            while (!x.atEnd()) {
                if (x.readNext() != QXmlStreamReader::StartElement) continue;
                if (x.name() == QLatin1String("workbookPr")) {
                    const QString d = attr(x, QLatin1String("date1904"));
                    // The attribute is a boolean of XML, which may be written as "1" or "true". It
                    // decides from which day the serial numbers of dates count.
                    m_date1904 = d == QLatin1String("1") || d.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                } else if (x.name() == QLatin1String("sheet")) {
                    m_names << attr(x, QLatin1String("name"));
                    // An unknown id adds an empty part name, so m_parts stays in step with
                    // m_names. Such a sheet is still listed and raises an error when it is
                    // selected.
                    m_parts << targets.value(attrLocal(x, QLatin1String("id")));
                    if (m_names.size() > MaxParts) throw tooMany(workbookPart, QStringLiteral("sheets"));
                }
            }
            m_zip.check(x, workbookPart);
        }
        // Without a relationship the usual file name beside the workbook is tried. A workbook may
        // lack both parts, and it is then read without them.
        if (stylesPart.isEmpty() && m_zip.has(joinPart(dir, QStringLiteral("styles.xml")))) stylesPart = joinPart(dir, QStringLiteral("styles.xml"));
        if (sharedPart.isEmpty() && m_zip.has(joinPart(dir, QStringLiteral("sharedStrings.xml"))))
            sharedPart = joinPart(dir, QStringLiteral("sharedStrings.xml"));
        if (!stylesPart.isEmpty() && m_zip.has(stylesPart)) readStyles(stylesPart);
        if (!sharedPart.isEmpty() && m_zip.has(sharedPart)) readShared(sharedPart);
        // The General format, for cells whose style number has no entry in the styles part.
        m_general = std::make_shared<NumberFormat>();
    }

    QStringList sheetNames() const override { return m_names; }
    int lastRow() const override { return m_lastRow; }

    void selectSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw InOutError(QStringLiteral("%1: the workbook has no sheet %2 (it has %3)").arg(m_zip.name()).arg(index + 1).arg(m_names.size()));
        // The scanner points to a device that stream() destroys. If the sheet turns out to have no
        // part, m_xml stays empty and nextRow reports that no sheet is selected.
        m_xml.reset();
        m_part = m_parts[index];
        if (m_part.isEmpty() || !m_zip.has(m_part))
            throw InOutError(QStringLiteral("%1: the workbook is damaged (sheet \"%2\" has no data part)").arg(m_zip.name(), m_names[index]));
        m_xml = std::make_unique<XmlScanner>(m_zip.stream(m_part));
        m_lastRow = -1;
        m_prevRow = 0;
        m_done = false;
        // The used range, when the sheet states it before its data.
        for (XmlScanner::Token t; (t = m_xml->next()) != XmlScanner::Token::Eof;) {
            if (t != XmlScanner::Token::Start) continue;
            if (m_xml->nameIs("dimension")) {
                const QString ref = m_xml->attribute("ref");
                // The part after the last ":" is the lower right corner: "A1:D20" gives row 20. A
                // range of one cell has no ":", and the whole text is used.
                const QString last = ref.section(u':', -1);
                int r = 0;
                refColumn(last, &r);
                // The row count is what the sheet states about itself and is not checked against
                // the rows that follow. It stays -1 when nothing usable is stated.
                if (r > 0) m_lastRow = r;
            } else if (m_xml->nameIs("sheetData")) {
                // The scanner is left right after the start of sheetData, and nextRow goes on from
                // there.
                break;
            }
        }
        m_zip.check(*m_xml, m_part);
    }

    bool nextRow(StreamRow &row) override
    {
        if (!m_xml) throw ProgramError(QStringLiteral("SheetStream::nextRow before selectSheet"));
        while (!m_done) {
            const auto t = m_xml->next();
            if (t == XmlScanner::Token::Start && m_xml->nameIs("row")) {
                const QString r = m_xml->attribute("r");
                // A row without a number follows the one before: after row 7 it is row 8.
                int number = m_prevRow + 1;
                if (!r.isEmpty()) {
                    bool ok = false;
                    number = r.toInt(&ok);
                    if (!ok) number = 0;
                }
                // Row numbers must rise, so a repeated or earlier number is refused, as is one
                // that is not a number and was set to 0. Callers can therefore rely on the order
                // of the rows.
                if (number < 1 || number > MaxRows || number <= m_prevRow)
                    throw InOutError(QStringLiteral("%1: the workbook is damaged (%2, row \"%3\" after row %4)")
                                         .arg(m_zip.name(), m_part, r).arg(m_prevRow));
                m_prevRow = number;
                row.number = number;
                row.cells.clear();
                readRowCells(row);
                // A row whose cells are all empty is passed over. The gap shows in row.number, not
                // in an empty row.
                if (!row.cells.isEmpty()) return true;
            } else if (t == XmlScanner::Token::End && m_xml->nameIs("sheetData")) {
                m_done = true;
            } else if (t == XmlScanner::Token::Eof) {
                // The end of the input and an error both arrive here; the check after the loop
                // raises the error.
                m_done = true;
            }
        }
        m_zip.check(*m_xml, m_part);
        return false;
    }

private:
    void readStyles(const QString &part)
    {
        QHash<int, QString> codes;
        QVector<int> xfIds;
        QXmlStreamReader x(m_zip.stream(part));
        // The styles part has xf elements in other lists too, and a cell's style number counts
        // only those inside cellXfs.
        bool inCellXfs = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (x.name() == QLatin1String("numFmt")) codes.insert(attr(x, QLatin1String("numFmtId")).toInt(), attr(x, QLatin1String("formatCode")));
                else if (x.name() == QLatin1String("cellXfs")) inCellXfs = true;
                else if (inCellXfs && x.name() == QLatin1String("xf")) xfIds << attr(x, QLatin1String("numFmtId")).toInt();
                if (codes.size() > MaxParts || xfIds.size() > MaxParts) throw tooMany(part, QStringLiteral("cell formats"));
            } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        m_zip.check(x, part);
        // Several styles often share a number format, so each format code is parsed once and the
        // object is shared.
        QHash<int, std::shared_ptr<NumberFormat>> made;
        for (int id : xfIds) {
            auto it = made.find(id);
            if (it == made.end()) {
                // A code that the workbook defines for an id goes before the built-in one of the
                // same number.
                const QString code = codes.contains(id) ? codes.value(id) : NumberFormat::builtinCode(id);
                it = made.insert(id, std::make_shared<NumberFormat>(code));
            }
            // Appended in the order of the xf elements, since a cell's s="3" means the fourth of
            // them.
            m_xfFormats << it.value();
        }
    }

    void readShared(const QString &part)
    {
        XmlScanner x(m_zip.stream(part));
        QString refusal;
        for (XmlScanner::Token t; (t = x.next()) != XmlScanner::Token::Eof;) {
            // Each si is added, an empty one too, because cells refer to the texts by their
            // position.
            if (t == XmlScanner::Token::Start && x.nameIs("si") && !m_shared.add(readRichText(x), &refusal))
                throw InOutError(QStringLiteral("%1: the workbook cannot be read: %2 holds %3").arg(m_zip.name(), part, refusal));
        }
        m_zip.check(x, part);
        m_shared.finish();
    }

    // The text of an <si> or <is> element (at its start): its <t> and its runs' <t>, without the
    // phonetic hints, cut to MaxCellChars; the reader ends on the element's end.
    static CellText readRichText(XmlScanner &x)
    {
        CellText text;
        // depth counts the open elements, starting with the one given. A t element is read whole
        // by cappedText, its end included, and so does not enter the count.
        int depth = 1, phonetic = 0;
        for (XmlScanner::Token t; depth > 0 && (t = x.next()) != XmlScanner::Token::Eof;) {
            if (t == XmlScanner::Token::Start) {
                if (x.nameIs("rPh")) {
                    ++phonetic;
                    ++depth;
                } else if (x.nameIs("t")) {
                    const CellText s = x.cappedText();
                    // The text of a phonetic hint is still read, so that the scanner gets past it,
                    // but it is dropped.
                    if (phonetic == 0) {
                        text.add(unescapeCellText(s.text));
                        text.cut = text.cut || s.cut;
                    }
                } else {
                    ++depth;
                }
            } else if (t == XmlScanner::Token::End) {
                if (x.nameIs("rPh")) --phonetic;
                --depth;
            } else if (phonetic == 0 && t == XmlScanner::Token::Cut) {
                text.cut = true;
            }
        }
        return text;
    }

    // A list of a workbook part beyond any real workbook's.
    static constexpr int MaxParts = 65536;
    InOutError tooMany(const QString &part, const QString &what) const
    {
        return InOutError(QStringLiteral("%1: the workbook is damaged (%2 has more than %3 %4)").arg(m_zip.name(), part).arg(MaxParts).arg(what));
    }

    const NumberFormat &formatOf(int style) const
    {
        // A style number outside the list falls back to General instead of making the workbook
        // damaged.
        if (style >= 0 && style < m_xfFormats.size()) return *m_xfFormats[style];
        return *m_general;
    }

    void readRowCells(StreamRow &row)
    {
        XmlScanner &x = *m_xml;
        int col = 0;   // the last cell's column, 1-based
        qsizetype rowChars = 0;
        for (XmlScanner::Token t; (t = x.next()) != XmlScanner::Token::Eof;) {
            if (t == XmlScanner::Token::End && x.nameIs("row")) return;
            if (t != XmlScanner::Token::Start || !x.nameIs("c")) continue;
            const QString ref = x.attribute("r");
            if (!ref.isEmpty()) {
                // The reference must name the row it stands in: "C5" in row 6 is refused. r stays
                // 0 for a reference without a valid row, which matches no row either.
                int r = 0;
                const int c = refColumn(ref, &r);
                if (c < 1 || r != row.number)
                    throw InOutError(QStringLiteral("%1: the workbook is damaged (%2, cell \"%3\" in row %4)")
                                         .arg(m_zip.name(), m_part, ref).arg(row.number));
                col = c;
            } else {
                // A cell without a reference follows the last one: after "C5" it belongs to column
                // 4, which is D.
                ++col;
            }
            if (col > MaxColumns)
                throw InOutError(QStringLiteral("%1: the workbook is damaged (%2, a cell beyond the last column in row %3)")
                                     .arg(m_zip.name(), m_part).arg(row.number));
            const QString type = x.attribute("t");
            const QString styleText = x.attribute("s");
            // A missing s attribute means the first cell format, number 0.
            const int style = styleText.isNull() ? 0 : styleText.toInt();
            CellText rawText, inlineText;
            bool hasV = false, hasInline = false, hasFormula = false;
            // Each child element is read to its end inside the loop, so the next end tag named c
            // is that of this cell.
            for (XmlScanner::Token ct; (ct = x.next()) != XmlScanner::Token::Eof;) {
                if (ct == XmlScanner::Token::End && x.nameIs("c")) break;
                if (ct != XmlScanner::Token::Start) continue;
                if (x.nameIs("v")) {
                    rawText = x.cappedText();
                    hasV = true;
                } else if (x.nameIs("is")) {
                    inlineText = readRichText(x);
                    hasInline = true;
                } else if (x.nameIs("f")) {
                    hasFormula = true;
                    x.skipElement();
                } else {
                    x.skipElement();
                }
            }
            // Leaves the loop instead of storing half a cell; the check after it raises the
            // scanner's error.
            if (x.hasError()) break;
            const QString &raw = rawText.text;
            StreamCell cell;
            // The cases below depend on their order: a formula without a result comes first, then
            // an inline text, then a cell with no value at all, and the type attribute decides the
            // rest.
            const NumberFormat &fmt = formatOf(style);
            // (An empty <v> of a text formula is its result: an empty text.)
            if (hasFormula && !hasInline && (!hasV || (raw.isEmpty() && type != QLatin1String("str")))) {
                cell.formulaWithoutValue = true;   // a formula the file keeps no result of
            } else if (type == QLatin1String("inlineStr") || (hasInline && !hasV)) {
                // An empty text makes no cell. The column has been counted already, so the next
                // cell still gets its right place.
                if (inlineText.text.isEmpty()) continue;
                cell.value = inlineText.text;
                cell.text = fmt.formatText(inlineText.text);
                cell.tooLong = inlineText.cut;
            } else if (!hasV) {
                continue;   // a formatted empty cell
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const qsizetype i = raw.trimmed().toLongLong(&ok);
                // The number is a position in the shared texts. The range is checked here because
                // SharedTexts::get does not check it.
                if (!ok || i < 0 || i >= m_shared.size())
                    throw InOutError(QStringLiteral("%1: the workbook is damaged (%2, cell %3 refers to shared text %4 of %5)")
                                         .arg(m_zip.name(), m_part, ref, raw.left(40)).arg(m_shared.size()));
                m_shared.get(i, cell);
                const QString text = cell.value.toString();
                if (text.isEmpty()) continue;
                cell.text = fmt.formatText(text);
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                if (raw.isEmpty()) continue;
                cell.value = raw;
                // An error such as "#N/A" is shown as it is, while a text passes through the text
                // section of the format.
                cell.text = type == QLatin1String("e") ? raw : fmt.formatText(raw);
                cell.tooLong = rawText.cut;
            } else if (type == QLatin1String("b")) {
                const bool b = raw.trimmed() == QLatin1String("1") || raw.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                cell.value = b;
                cell.text = b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("d")) {
                // An ISO 8601 date, shown through the cell's format like a serial number.
                QDateTime dt = QDateTime::fromString(raw.trimmed(), Qt::ISODateWithMs);
                // A value with a date alone gets midnight as its time.
                if (!dt.isValid()) dt = QDateTime(QDate::fromString(raw.trimmed(), Qt::ISODate), QTime(0, 0));
                if (!dt.isValid())
                    throw InOutError(QStringLiteral("%1: the workbook is damaged (%2, cell %3 has the date \"%4\")").arg(m_zip.name(), m_part, ref, raw.left(40)));
                const QDate base = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
                // Whole days since the base date plus the part of the day: 2024-03-01T12:00 in the
                // default system gives 45352.5.
                const double serial = double(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
                // Midnight gives a plain date. UTC keeps the clock time as written; in local time
                // an hour skipped by daylight saving would not exist.
                cell.value = fmt.kind() == NumberFormat::Kind::Date || dt.time() == QTime(0, 0) ? QVariant(dt.date())
                                                                                                 : QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC));
                if (fmt.kind() == NumberFormat::Kind::Time) cell.value = dt.time();
                cell.text = fmt.kind() == NumberFormat::Kind::General ? dt.toString(Qt::ISODate) : fmt.format(serial, m_date1904);
            } else {
                bool ok = false;
                const double v = parseNumber(raw, &ok);
                if (!ok) {
                    // An empty value with no formula is no cell, while other text that is not a
                    // number makes the part damaged.
                    if (raw.trimmed().isEmpty()) continue;
                    throw InOutError(QStringLiteral("%1: the workbook is damaged (%2, cell %3 holds \"%4\", not a number)")
                                         .arg(m_zip.name(), m_part, ref, raw.left(40)));
                }
                // The value takes its type from the format: the same number can become a date, a
                // time or stay a number. The shown text is made from the number itself, not from
                // that value.
                cell.value = fmt.typedValue(v, m_date1904);
                cell.text = fmt.format(v, m_date1904);
            }
            limitRow(cell, rowChars);
            placeCell(row, col - 1, std::move(cell));
        }
        // Reached when the input ends before the row does. The scanner's or the device's own
        // message goes first, and the line below covers what they do not report.
        m_zip.check(x, m_part);
        throw InOutError(QStringLiteral("%1: the workbook is damaged (%2 ends inside row %3)").arg(m_zip.name(), m_part).arg(row.number));
    }

    // Declared before m_xml and therefore destroyed after it; the scanner holds a pointer to a
    // device this object owns.
    ZipPackage m_zip;
    QStringList m_names, m_parts;
    bool m_date1904 = false;
    SharedTexts m_shared;
    QVector<std::shared_ptr<NumberFormat>> m_xfFormats;
    std::shared_ptr<NumberFormat> m_general;
    std::unique_ptr<XmlScanner> m_xml;
    QString m_part;
    int m_lastRow = -1;
    int m_prevRow = 0;
    // True until a sheet is selected; selectSheet clears it.
    bool m_done = true;
};

// ---- OpenDocument ------------------------------------------------------------------------------

class OdsStream : public SheetStream {
public:
    explicit OdsStream(const QString &fileName) : m_zip(fileName)
    {
        if (!m_zip.isOpen()) throw InOutError(QStringLiteral("%1: not a spreadsheet (the package cannot be opened)").arg(fileName));
        // The sheet names, and which cell styles show dates, times or both (data styles live in
        // styles.xml and in content.xml).
        QHash<QString, int> dataStyles;   // data style -> DateParts | TimeParts
        // Cell style -> the name of its data style. The two tables are joined once both parts are
        // read, as a style in content.xml may name a data style from styles.xml.
        QHash<QString, QString> cellStyles;
        if (m_zip.has(QStringLiteral("styles.xml"))) {
            QXmlStreamReader st(m_zip.stream(QStringLiteral("styles.xml")));
            while (!st.atEnd()) {
                if (st.readNext() == QXmlStreamReader::StartElement) readStyle(st, dataStyles, cellStyles);
                if (dataStyles.size() + cellStyles.size() > MaxStyles) tooMany(QStringLiteral("styles"));
            }
            m_zip.check(st, QStringLiteral("styles.xml"));
        }
        // The styles come before the body. The sheet names are then found by a plain scan of the
        // bytes for the table elements when the usual "table" prefix is declared; parsing the whole
        // body here would double the reading time of a large sheet.
        bool usualPrefix = false;
        {
            QXmlStreamReader x(m_zip.stream(Content));
            while (!x.atEnd()) {
                if (x.readNext() != QXmlStreamReader::StartElement) continue;
                if (x.namespaceUri() == OfficeNs && x.name() == QLatin1String("document-content")) {
                    // The root element declares the prefixes. The byte scan looks for "table:"
                    // literally, so it may be used only when this prefix stands for the table
                    // namespace.
                    for (const auto &d : x.namespaceDeclarations())
                        if (d.prefix() == QLatin1String("table") && d.namespaceUri() == TableNs) usualPrefix = true;
                } else if (x.namespaceUri() == OfficeNs && x.name() == QLatin1String("body")) {
                    // Parsing stops at the body; its sheets are handled below.
                    break;
                } else {
                    readStyle(x, dataStyles, cellStyles);
                    if (dataStyles.size() + cellStyles.size() > MaxStyles) tooMany(QStringLiteral("styles"));
                }
            }
            m_zip.check(x, Content);
        }
        if (usualPrefix) {
            scanTableNames();
        } else {
            QXmlStreamReader x(m_zip.stream(Content));
            while (!x.atEnd()) {
                if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("table") && x.namespaceUri() == TableNs) {
                    m_names << x.attributes().value(TableNs, QLatin1String("name")).toString();
                    if (m_names.size() > MaxStyles) tooMany(QStringLiteral("sheets"));
                    // The content of a sheet is skipped, and a table nested in it does not count
                    // as a sheet.
                    x.skipCurrentElement();
                }
            }
            m_zip.check(x, Content);
        }
        // Cell styles whose data style is not one for dates or times are left out, and looking
        // them up later gives 0.
        for (auto it = cellStyles.cbegin(); it != cellStyles.cend(); ++it)
            if (dataStyles.contains(it.value())) m_dateStyles.insert(it.key(), dataStyles.value(it.value()));
    }

    QStringList sheetNames() const override { return m_names; }
    // No used range is read from this format, so no row count can be given.
    int lastRow() const override { return -1; }

    void selectSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw InOutError(QStringLiteral("%1: the workbook has no sheet %2 (it has %3)").arg(m_zip.name()).arg(index + 1).arg(m_names.size()));
        m_xml.reset();
        m_xml = std::make_unique<QXmlStreamReader>(m_zip.stream(Content));
        int seen = -1;
        while (!m_xml->atEnd()) {
            if (m_xml->readNext() == QXmlStreamReader::StartElement && m_xml->name() == QLatin1String("table")
                && m_xml->namespaceUri() == TableNs) {
                // The parser is left right after the start of the chosen table. The sheets before
                // it have to be read through, as the part is one stream.
                if (++seen == index) break;
                m_xml->skipCurrentElement();
            }
        }
        m_zip.check(*m_xml, Content);
        m_nextNumber = 1;
        m_repeatLeft = 0;
        // Column styles belong to one sheet; those of the previous sheet would give wrong types
        // here.
        m_columnStyles.clear();
        // If fewer tables were found than the index needs, nextRow ends at once.
        m_done = seen != index;
    }

    bool nextRow(StreamRow &row) override
    {
        if (!m_xml) throw ProgramError(QStringLiteral("SheetStream::nextRow before selectSheet"));
        // A row repeated in the file is stored once and handed out here with rising numbers,
        // without touching the parser.
        if (m_repeatLeft > 0) {
            --m_repeatLeft;
            row = m_repeated;
            row.number = m_nextNumber++;
            return true;
        }
        QXmlStreamReader &x = *m_xml;
        while (!m_done && !x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("table") && x.namespaceUri() == TableNs) {
                m_done = true;
                break;
            }
            // Other table elements are entered, not skipped, so rows inside a group or a header
            // block are found as well.
            if (t != QXmlStreamReader::StartElement || x.namespaceUri() != TableNs) continue;
            if (x.name() == QLatin1String("table-row")) {
                // A missing or unreadable count gives 0, which becomes 1.
                const qint64 repeat = qMax<qint64>(1, x.attributes().value(TableNs, QLatin1String("number-rows-repeated")).toLongLong());
                row.cells.clear();
                readRowCells(row);
                // Rows beyond the last one a sheet may have end the sheet without an error.
                if (m_nextNumber > MaxRows) {
                    m_done = true;
                    break;
                }
                row.number = m_nextNumber;
                // The repeat is cut to the rows that are left: at row MaxRows - 2, a repeat of 10
                // gives 3.
                const qint64 fits = qMin<qint64>(repeat, qint64(MaxRows) - m_nextNumber + 1);
                if (row.cells.isEmpty()) {
                    // Empty rows just move the number on, so an empty row repeated a million times
                    // costs nothing.
                    m_nextNumber += int(fits);
                    continue;
                }
                ++m_nextNumber;
                if (fits > 1) {
                    m_repeated = row;
                    // The row returned now is the first of them, so fits - 1 are left for the
                    // later calls.
                    m_repeatLeft = int(fits - 1);
                }
                return true;
            } else if (x.name() == QLatin1String("table-column")) {
                // A column's default cell style formats the cells that name no style of their own.
                const qint64 repeat = qBound<qint64>(1, x.attributes().value(TableNs, QLatin1String("number-columns-repeated")).toLongLong(), qint64(MaxColumns));
                // Each entry stores where its range ends, and the next one begins there: a column
                // repeated twice and then one repeated three times give the ends 2 and 5.
                const qint64 start = m_columnStyles.isEmpty() ? 0 : m_columnStyles.last().first;
                if (start < MaxColumns)
                    m_columnStyles.append({qMin<qint64>(start + repeat, MaxColumns),
                                           x.attributes().value(TableNs, QLatin1String("default-cell-style-name")).toString()});
                x.skipCurrentElement();
            } else if (x.name() == QLatin1String("shapes") || x.name() == QLatin1String("named-expressions")) {
                x.skipCurrentElement();
            }
        }
        m_zip.check(x, Content);
        // The part ended without the end of the table. This is asked after the check, so that a
        // parser's error is reported with its own text.
        if (x.atEnd() && !m_done) throw InOutError(QStringLiteral("%1: the workbook is damaged (content.xml ends inside a sheet)").arg(m_zip.name()));
        return false;
    }

private:
    static constexpr QLatin1String TableNs{"urn:oasis:names:tc:opendocument:xmlns:table:1.0"};
    static constexpr QLatin1String OfficeNs{"urn:oasis:names:tc:opendocument:xmlns:office:1.0"};
    static constexpr QLatin1String TextNs{"urn:oasis:names:tc:opendocument:xmlns:text:1.0"};
    static constexpr QLatin1String NumberNs{"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"};
    static constexpr QLatin1String StyleNs{"urn:oasis:names:tc:opendocument:xmlns:style:1.0"};
    // Flags that are combined. The readers compare the whole combination, so a style with Elapsed
    // set equals none of the tested ones, and the value keeps the type its attribute gave it.
    enum { DateParts = 1, TimeParts = 2, Elapsed = 4 };
    // Styles or sheets beyond any real workbook's.
    static constexpr qsizetype MaxStyles = 262144;
    [[noreturn]] void tooMany(const QString &what) const
    {
        throw InOutError(QStringLiteral("%1: the workbook is damaged (it has more than %2 %3)").arg(m_zip.name()).arg(MaxStyles).arg(what));
    }
    inline static const QString Content = QStringLiteral("content.xml");

    // The names of the <table:table> elements of content.xml, found in its bytes.
    void scanTableNames()
    {
        static const QByteArray tag = "<table:table";
        static const QByteArray nameAttr = "table:name=";
        QIODevice *dev = m_zip.stream(Content);
        QByteArray data;
        char buf[1 << 16];
        for (;;) {
            const qint64 n = dev->read(buf, sizeof buf);
            // Asked before the count is looked at, so that a refusal by XmlGuard is reported with
            // its reason.
            m_zip.checkDevice(Content);
            if (n < 0) throw InOutError(QStringLiteral("%1: the workbook is damaged (content.xml cannot be unpacked)").arg(m_zip.name()));
            const bool end = n == 0;
            data.append(buf, n);
            // The last 12 bytes, the length of the tag, are kept for the next round because a tag
            // may be split between two chunks. Anything unfinished that is found below moves keep
            // back to its beginning.
            qsizetype from = 0, keep = qMax<qsizetype>(0, data.size() - tag.size());
            for (;;) {
                const qsizetype i = data.indexOf(tag, from);
                if (i < 0) break;
                // The byte after the name has not been read yet, and it is needed to tell the tag
                // from a longer name.
                if (i + tag.size() >= data.size()) {
                    keep = i;
                    break;
                }
                const char c = data[i + tag.size()];
                // "<table:table-row" and "<table:table-cell" begin with the same bytes; a blank,
                // ">" or "/" must follow the name.
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '>' && c != '/') {
                    from = i + tag.size();
                    continue;
                }
                const qsizetype close = data.indexOf('>', i);
                if (close < 0) {
                    // The element is not complete, so it is kept from its beginning and searched
                    // again with the next chunk.
                    keep = i;
                    break;
                }
                const QByteArray element = data.mid(i, close - i);
                QString name;
                const qsizetype a = element.indexOf(nameAttr);
                if (a >= 0 && a + nameAttr.size() < element.size()) {
                    const char quote = element[a + nameAttr.size()];
                    const qsizetype e = element.indexOf(quote, a + nameAttr.size() + 1);
                    if (e > 0) name = unescape(QString::fromUtf8(element.mid(a + nameAttr.size() + 1, e - a - nameAttr.size() - 1)));
                }
                // A table without a name is added with an empty one, so that the positions in the
                // list match the tables selectSheet counts.
                m_names << name;
                if (m_names.size() > MaxStyles) tooMany(QStringLiteral("sheets"));
                from = close + 1;
                // Nothing before this place is kept, so a table is not counted twice.
                keep = from;
            }
            if (end) break;
            // Bounds the memory: an element that has not ended after 16 MB is taken for damage.
            if (data.size() - keep > (1 << 24))
                throw InOutError(QStringLiteral("%1: the workbook is damaged (content.xml has an element without end)").arg(m_zip.name()));
            data = data.mid(keep);
        }
    }

    // An attribute value's character references and entities.
    static QString unescape(const QString &v)
    {
        if (!v.contains(u'&')) return v;
        // The value is put into a small element so that the XML parser resolves the references. If
        // this does not parse, the value comes back as written.
        QXmlStreamReader r(QStringLiteral("<a b=\"%1\"/>").arg(v));
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement) return r.attributes().value(QLatin1String("b")).toString();
        return v;
    }

    // A data style (its date and time parts) or a cell style (its data style), at its start.
    static void readStyle(QXmlStreamReader &x, QHash<QString, int> &dataStyles, QHash<QString, QString> &cellStyles)
    {
        if (x.namespaceUri() == NumberNs && (x.name() == QLatin1String("date-style") || x.name() == QLatin1String("time-style"))) {
            const QString name = x.attributes().value(StyleNs, QLatin1String("name")).toString();
            // This attribute with the value "false" marks a length of time that may go beyond 24
            // hours, as opposed to a time of day.
            int parts = x.attributes().value(NumberNs, QLatin1String("truncate-on-overflow")) == QLatin1String("false") ? Elapsed : 0;
            // A data style is read to its end here, because its parts are child elements. For a
            // cell style, nothing past its start is consumed.
            int depth = 1;
            while (depth > 0 && !x.atEnd()) {
                const auto t = x.readNext();
                if (t == QXmlStreamReader::EndElement) {
                    --depth;
                } else if (t == QXmlStreamReader::StartElement) {
                    ++depth;
                    const auto n = x.name();
                    if (n == QLatin1String("year") || n == QLatin1String("month") || n == QLatin1String("day")
                        || n == QLatin1String("day-of-week"))
                        parts |= DateParts;
                    else if (n == QLatin1String("hours") || n == QLatin1String("minutes") || n == QLatin1String("seconds")
                             || n == QLatin1String("am-pm"))
                        parts |= TimeParts;
                }
            }
            dataStyles.insert(name, parts);
        } else if (x.namespaceUri() == StyleNs && x.name() == QLatin1String("style")) {
            const QString data = x.attributes().value(StyleNs, QLatin1String("data-style-name")).toString();
            if (!data.isEmpty()) cellStyles.insert(x.attributes().value(StyleNs, QLatin1String("name")).toString(), data);
        }
    }

    // The text of a text:p (at its start), with its spaces, tabs and line breaks, added to text;
    // ends on its end.
    static void readParagraph(QXmlStreamReader &x, CellText &text)
    {
        int depth = 1;
        while (depth > 0 && !x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::Characters) {
                text.add(x.text());
            } else if (isCutMark(x)) {
                text.cut = true;
            } else if (t == QXmlStreamReader::StartElement) {
                if (x.namespaceUri() == TextNs && x.name() == QLatin1String("s")) {
                    // Repeated spaces are written as a count, and a missing count means one. The
                    // upper bound is one more than a cell holds: enough to mark the text as cut,
                    // while a count of two billion allocates no more than that.
                    const int c = x.attributes().value(TextNs, QLatin1String("c")).toInt();
                    if (!text.cut) text.add(QString(qBound(1, c, MaxCellChars + 1), u' '));
                    x.skipCurrentElement();
                } else if (x.namespaceUri() == TextNs && x.name() == QLatin1String("tab")) {
                    text.add(u"\t");
                    x.skipCurrentElement();
                } else if (x.namespaceUri() == TextNs && x.name() == QLatin1String("line-break")) {
                    text.add(u"\n");
                    x.skipCurrentElement();
                } else if (x.namespaceUri() == OfficeNs && x.name() == QLatin1String("annotation")) {
                    // A comment attached within the paragraph is not part of the cell's text.
                    x.skipCurrentElement();
                } else {
                    // Spans, links and the like are entered and their text is taken.
                    ++depth;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
    }

    void readRowCells(StreamRow &row)
    {
        QXmlStreamReader &x = *m_xml;
        qint64 col = 0;   // 0-based column of the next cell
        qsizetype rowChars = 0;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("table-row")) return;
            if (t != QXmlStreamReader::StartElement) continue;
            if (x.namespaceUri() != TableNs
                || (x.name() != QLatin1String("table-cell") && x.name() != QLatin1String("covered-table-cell"))) {
                x.skipCurrentElement();
                continue;
            }
            const auto a = x.attributes();
            // At least 1 and at most MaxColumns, so that col cannot overflow when it is advanced.
            const qint64 repeat = qBound<qint64>(1, a.value(TableNs, QLatin1String("number-columns-repeated")).toLongLong(), qint64(MaxColumns));
            const QString type = a.value(OfficeNs, QLatin1String("value-type")).toString();
            const QString value = a.value(OfficeNs, QLatin1String("value")).toString();
            const QString dateValue = a.value(OfficeNs, QLatin1String("date-value")).toString();
            const QString timeValue = a.value(OfficeNs, QLatin1String("time-value")).toString();
            const QString boolValue = a.value(OfficeNs, QLatin1String("boolean-value")).toString();
            CellText stringValue;
            // Passed through CellText so that the limit of a cell also holds for a text given as
            // an attribute.
            stringValue.add(a.value(OfficeNs, QLatin1String("string-value")));
            const bool hasStringValue = a.hasAttribute(OfficeNs, QLatin1String("string-value"));
            QString styleName = a.value(TableNs, QLatin1String("style-name")).toString();
            // Asked before col moves on, as the style belongs to the cell's first column.
            if (styleName.isEmpty()) styleName = columnStyle(col);
            CellText paragraphs;
            bool firstParagraph = true;
            while (!x.atEnd()) {
                const auto ct = x.readNext();
                // Child elements are read to their ends within the loop, so the first end tag seen
                // here is that of the cell.
                if (ct == QXmlStreamReader::EndElement) break;   // the cell's end
                if (ct != QXmlStreamReader::StartElement) continue;
                if (x.namespaceUri() == TextNs && x.name() == QLatin1String("p")) {
                    // Paragraphs are separated by a line break. An empty one counts too, so blank
                    // lines within a cell are kept.
                    if (!firstParagraph) paragraphs.add(u"\n");
                    firstParagraph = false;
                    readParagraph(x, paragraphs);
                } else {
                    x.skipCurrentElement();
                }
            }
            const QString text = paragraphs.text;
            // The shown text is taken from the paragraphs, as the file holds it already formatted;
            // the value below comes from the attributes.
            StreamCell cell;
            cell.text = text;
            cell.tooLong = paragraphs.cut;
            if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (!ok) throw damaged(QStringLiteral("the number \"%1\"").arg(value.left(40)));
                cell.value = v;
            } else if (type == QLatin1String("date")) {
                cell.value = isoDateValue(dateValue);
                if (cell.value.isNull()) throw damaged(QStringLiteral("the date \"%1\"").arg(dateValue.left(40)));
                // The cell's style decides between a date, a time of day and both.
                const int parts = m_dateStyles.value(styleName, 0);
                // A date without a time counts as midnight, so that the style can ask for any of
                // the three types.
                const QDateTime dt = cell.value.typeId() == QMetaType::QDateTime ? cell.value.toDateTime()
                                                                                 : QDateTime(cell.value.toDate(), QTime(0, 0));
                if (parts == DateParts) cell.value = dt.date();
                else if (parts == TimeParts) cell.value = dt.time();
                else if (parts == (DateParts | TimeParts)) cell.value = dt;
            } else if (type == QLatin1String("time")) {
                cell.value = durationValue(timeValue);
                // Under a clock format (not an elapsed one) the value is the time of day shown.
                if (m_dateStyles.value(styleName, 0) == TimeParts && cell.value.typeId() == QMetaType::Double) {
                    // A length of a day or more, or a negative one, arrives as days. The fraction
                    // gives the time: 1.5625 gives 0.5625 and so 13:30, and -0.25 gives 0.75 and
                    // so 18:00.
                    const double days = cell.value.toDouble();
                    // The remainder matters when a fraction just below 1 is rounded up to a full
                    // day; it then becomes 00:00.
                    const qint64 ms = std::llround((days - std::floor(days)) * 86400000.0) % 86400000;
                    cell.value = QTime::fromMSecsSinceStartOfDay(int(ms));
                }
            } else if (type == QLatin1String("boolean")) {
                cell.value = boolValue == QLatin1String("true");
            } else if (!type.isEmpty()) {
                // The attribute is the exact value and goes before the paragraphs, which may be
                // formatted.
                cell.value = hasStringValue ? stringValue.text : text;
                if (hasStringValue) cell.tooLong = cell.tooLong || stringValue.cut;
            } else if (!text.isEmpty()) {
                cell.value = text;   // a cell without a value type shows text only
            }
            // A formatted but empty cell only moves the column on. Long runs of them at the end of
            // a row therefore do not widen it.
            if (cell.value.isNull() || (cell.value.typeId() == QMetaType::QString && cell.value.toString().isEmpty() && text.isEmpty())) {
                col += repeat;
                continue;
            }
            limitRow(cell, rowChars);
            // The same cell is put into each of the repeated columns, and what would lie beyond
            // MaxColumns is dropped.
            for (qint64 k = 0; k < repeat && col < MaxColumns; ++k) placeCell(row, int(col++), cell);
        }
        m_zip.check(x, Content);
        throw InOutError(QStringLiteral("%1: the workbook is damaged (content.xml ends inside a row)").arg(m_zip.name()));
    }

    QString columnStyle(qint64 column) const
    {
        // The ranges lie in order, so the first end beyond the column is the right one: with the
        // ends 2 and 5, column 2 belongs to the second range.
        for (const auto &range : m_columnStyles)
            if (column < range.first) return range.second;
        return {};
    }

    // "2024-03-01" (QDate) or "2024-03-01T10:30:00.5" (QDateTime); years may have more than four
    // digits. Null when it is not such a value.
    static QVariant isoDateValue(const QString &v)
    {
        static const QRegularExpression re(QStringLiteral("^(-?\\d{4,})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?)?$"));
        const auto m = re.match(v);
        if (!m.hasMatch()) return {};
        // The pattern checks the shape alone; a day such as February 30 is found by isValid.
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!d.isValid()) return {};
        if (m.captured(4).isEmpty()) return d;
        // The fraction is brought to three digits: "5" becomes "500" and gives 500 ms, and "1234"
        // is cut to 123 ms.
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                      m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("00")).left(3).toInt());
        if (!t.isValid()) return {};
        return QDateTime(d, t, Qt::UTC);
    }

    // "PT13H37M37.92S": a time of day under 24 hours, otherwise the length in days.
    QVariant durationValue(const QString &v) const
    {
        static const QRegularExpression re(QStringLiteral("^(-)?P(?:(\\d+)D)?T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d+)?)S)?$"));
        const auto m = re.match(v);
        if (!m.hasMatch()) throw damaged(QStringLiteral("the time \"%1\"").arg(v.left(40)));
        // Parts that are missing give empty captures, which count as 0. "PT13H37M37.92S" makes
        // 49057.92 seconds.
        const double secs = m.captured(2).toDouble() * 86400 + m.captured(3).toDouble() * 3600 + m.captured(4).toDouble() * 60
                            + m.captured(5).toDouble();
        if (m.captured(1).isEmpty() && secs < 86400) {
            const qint64 ms = std::llround(secs * 1000);
            // 86399.9996 seconds round to a full day, which is no time of day; the value is then
            // returned in days.
            if (ms < 86400000) return QTime::fromMSecsSinceStartOfDay(int(ms));
        }
        // "PT36H" gives 1.5 and "-PT6H" gives -0.25.
        return (m.captured(1).isEmpty() ? 1 : -1) * secs / 86400.0;
    }

    InOutError damaged(const QString &what) const
    {
        return InOutError(QStringLiteral("%1: the workbook is damaged (content.xml, line %2: %3)").arg(m_zip.name()).arg(m_xml->lineNumber()).arg(what));
    }

    ZipPackage m_zip;
    QStringList m_names;
    QHash<QString, int> m_dateStyles;   // cell style -> DateParts | TimeParts
    std::unique_ptr<QXmlStreamReader> m_xml;
    int m_nextNumber = 1;
    int m_repeatLeft = 0;
    QVector<QPair<qint64, QString>> m_columnStyles;   // (end column, exclusive; default cell style)
    StreamRow m_repeated;
    bool m_done = true;
};

// ---- CSV -----------------------------------------------------------------------------------------

// Windows-1250 (Central European) bytes 0x80-0xFF; 0 where the code page has no character.
const char16_t Cp1250High[128] = {
    0x20AC, 0, 0x201A, 0, 0x201E, 0x2026, 0x2020, 0x2021, 0, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Reads a text table record by record. The constructor goes through the file to settle the
// encoding and the separator, and selectSheet starts again from the beginning. nextChar decodes,
// and readRecord splits what it gives into fields.
class CsvStream : public SheetStream {
public:
    explicit CsvStream(const QString &fileName) : m_file(fileName)
    {
        if (!m_file.open(QIODevice::ReadOnly)) throw InOutError(QStringLiteral("%1: %2").arg(fileName, m_file.errorString()));
        // UTF-8 unless some byte sequence is not; then Windows-1250.
        const QByteArray head = m_file.peek(3);
        // With a byte order mark the encoding is settled, and the file is not read through for it.
        m_bom = head.startsWith("\xEF\xBB\xBF");
        if (!m_bom) {
            QStringDecoder probe(QStringDecoder::Utf8);
            char buf[1 << 16];
            qint64 n;
            while ((n = m_file.read(buf, sizeof buf)) > 0) {
                // The decoder keeps its state between calls, so a character split between two
                // chunks is no error.
                const QString decoded = probe.decode(QByteArrayView(buf, n));
                if (probe.hasError()) break;
            }
            if (n < 0) throw InOutError(QStringLiteral("%1: %2").arg(fileName, m_file.errorString()));
            m_utf8 = !probe.hasError();
            if (!m_utf8) {
                // A text file has no NUL bytes; anything else is not a CSV table.
                m_file.seek(0);
                // This is asked only of a file that is not UTF-8, and its first 64 KB are looked
                // at.
                if (m_file.read(1 << 16).contains('\0'))
                    throw InOutError(QStringLiteral("%1: not a spreadsheet or a text table").arg(fileName));
            }
        }
        m_names << QFileInfo(fileName).completeBaseName();
        // The separator: the one of ";" and "," more frequent in the first record.
        rewind();
        int semi = 0, comma = 0;
        bool quoted = false;
        for (int i = 0; i < 1 << 16; ++i) {
            const int c = nextChar();
            if (c < 0) break;
            // A doubled quote switches twice and so changes nothing.
            if (c == '"') quoted = !quoted;
            else if (!quoted && (c == '\n' || c == '\r')) break;
            else if (!quoted && c == ';') ++semi;
            else if (!quoted && c == ',') ++comma;
        }
        // A tie goes to ";": "1,5;2" has one of each, and the comma is then a decimal one. With
        // neither of them the comma is used, and each record is one field.
        m_separator = semi > 0 && semi >= comma ? u';' : u',';
        rewind();
    }

    QStringList sheetNames() const override { return m_names; }
    int lastRow() const override { return -1; }

    void selectSheet(int index) override
    {
        if (index != 0)
            throw InOutError(QStringLiteral("%1: the workbook has no sheet %2 (it has 1)").arg(m_file.fileName()).arg(index + 1));
        rewind();
        m_selected = true;
    }

    bool nextRow(StreamRow &row) override
    {
        if (!m_selected) throw ProgramError(QStringLiteral("SheetStream::nextRow before selectSheet"));
        for (;;) {
            if (m_ended) return false;
            row.cells.clear();
            // Records are counted even when they are empty: "a", a blank line and "b" give the
            // rows 1 and 3. A record with a line break inside quotes counts once.
            row.number = ++m_record;
            readRecord(row);
            if (!row.cells.isEmpty()) return true;
        }
    }

private:
    void rewind()
    {
        // The file position, the decoder and the buffer belong together. A new decoder forgets
        // half a character left from the last reading, and the position starts after the byte
        // order mark.
        m_file.seek(m_bom ? 3 : 0);
        m_decoder = QStringDecoder(QStringDecoder::Utf8);
        m_buf.clear();
        m_pos = 0;
        m_record = 0;
        m_ended = false;
        m_eof = false;
    }

    // The next character, or -1 at the end of the file.
    int nextChar()
    {
        if (m_pos >= m_buf.size()) {
            if (m_eof) return -1;
            const QByteArray bytes = m_file.read(1 << 16);
            if (bytes.isEmpty()) {
                if (m_file.error() != QFileDevice::NoError)
                    throw InOutError(QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString()));
                m_eof = true;
                return -1;
            }
            if (m_utf8 || m_bom) {
                m_buf = m_decoder.decode(bytes);
            } else {
                m_buf.resize(bytes.size());
                for (qsizetype i = 0; i < bytes.size(); ++i) {
                    const uchar b = uchar(bytes[i]);
                    // Bytes below 0x80 are the same in ASCII. A byte without a character becomes
                    // U+FFFD, the replacement character.
                    const char16_t u = b < 0x80 ? char16_t(b) : Cp1250High[b - 0x80];
                    m_buf[i] = QChar(u ? u : char16_t(0xFFFD));
                }
            }
            m_pos = 0;
            // A chunk can decode to nothing when it holds just the beginning of a character; the
            // next chunk is read then.
            if (m_buf.isEmpty()) return nextChar();
        }
        return m_buf[m_pos++].unicode();
    }

    int peekChar()
    {
        const int c = nextChar();
        // Stepping back is possible even when nextChar has just refilled the buffer, because m_pos
        // is then 1.
        if (c >= 0) --m_pos;
        return c;
    }

    // One record (RFC 4180: quoted fields may hold separators, doubled quotes and line breaks).
    void readRecord(StreamRow &row)
    {
        int col = 0;
        qsizetype rowChars = 0;
        QString field;   // at most one character more than a cell holds: that marks it too long
        bool quoted = false, wasQuoted = false;
        auto finish = [&]() {
            // A quoted empty field ("") is an empty text; an empty field is no cell (null).
            if (!field.isEmpty() || wasQuoted) {
                // Only a field with content is checked, so empty fields at the end of a record may
                // go past the last column.
                if (col >= MaxColumns)
                    throw InOutError(QStringLiteral("%1: record %2 has more than %3 fields").arg(m_file.fileName()).arg(m_record).arg(MaxColumns));
                StreamCell cell;
                cell.tooLong = field.size() > MaxCellChars;
                cell.text = field.left(MaxCellChars);
                if (cell.tooLong && cell.text.back().isHighSurrogate()) cell.text.chop(1);
                // Quotes mark text: "12" in quotes stays a text, while a bare 12 becomes a number.
                // A cut field stays text too, since its beginning alone could look like a number.
                cell.value = wasQuoted || cell.tooLong ? QVariant(cell.text) : typed(cell.text);
                limitRow(cell, rowChars);
                placeCell(row, col, std::move(cell));
            }
            ++col;
            field.clear();
            wasQuoted = false;
        };
        for (;;) {
            const int c = nextChar();
            if (c < 0) {
                if (quoted) throw InOutError(QStringLiteral("%1: record %2 ends inside a quoted field").arg(m_file.fileName()).arg(m_record));
                // The last record may end without a line break, so its last field is stored here.
                finish();
                m_ended = true;
                return;
            }
            if (quoted) {
                if (c == '"') {
                    // Two quotes inside a quoted field stand for one, and a single quote ends the
                    // quoted part. Characters between it and the separator are still added to the
                    // field.
                    if (peekChar() == '"') {
                        nextChar();
                        // Characters beyond the limit are read but not stored, so an overlong
                        // field costs no memory and the record still ends in the right place.
                        if (field.size() <= MaxCellChars) field += u'"';
                    } else {
                        quoted = false;
                    }
                } else {
                    if (field.size() <= MaxCellChars) field += QChar(char16_t(c));
                }
            } else if (c == '"' && field.isEmpty() && !wasQuoted) {
                quoted = wasQuoted = true;
            } else if (c == m_separator.unicode()) {
                finish();
            } else if (c == '\r' || c == '\n') {
                // "\r\n" is one line break; without this the "\n" would make an empty record of
                // its own and shift the numbers.
                if (c == '\r' && peekChar() == '\n') nextChar();
                finish();
                // A line break at the very end of the file does not begin another record.
                if (peekChar() < 0) m_ended = true;
                return;
            } else if (field.size() <= MaxCellChars) {
                field += QChar(char16_t(c));
            }
        }
    }

    // An unquoted field's value: a number written plainly (a decimal comma too when ";" separates
    // the fields; no leading zeros, which mark codes), an ISO date or date-time, else the text.
    QVariant typed(const QString &s) const
    {
        // "0.5" and "1e5" are numbers, while "007" and "1." stay text.
        static const QRegularExpression number(QStringLiteral("^[+-]?(0|[1-9]\\d*)(\\.\\d+)?([eE][+-]?\\d+)?$"));
        static const QRegularExpression commaNumber(QStringLiteral("^[+-]?(0|[1-9]\\d*),\\d+$"));
        static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        static const QRegularExpression isoDateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?$"));
        if (number.match(s).hasMatch()) return s.toDouble();
        // With ";" as the separator "3,14" is 3.14; with "," it could not be a single unquoted
        // field.
        if (m_separator == u';' && commaNumber.match(s).hasMatch()) return QString(s).replace(u',', u'.').toDouble();
        if (isoDate.match(s).hasMatch()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            // "2024-02-30" has the right shape but is no date, and it stays text.
            if (d.isValid()) return d;
        }
        if (isoDateTime.match(s).hasMatch()) {
            const QDateTime dt = QDateTime::fromString(QString(s).replace(u' ', u'T'), Qt::ISODateWithMs);
            // Set to UTC for the same reason as in the other readers: the clock time stays as
            // written, whatever the local zone.
            if (dt.isValid()) return QDateTime(dt.date(), dt.time(), Qt::UTC);
        }
        return s;
    }

    QFile m_file;
    bool m_bom = false, m_utf8 = true;
    QChar m_separator = u',';
    QStringList m_names;
    QStringDecoder m_decoder;
    QString m_buf;
    qsizetype m_pos = 0;
    int m_record = 0;
    bool m_ended = false, m_eof = false, m_selected = false;
};

// ---- Legacy .xls ---------------------------------------------------------------------------------

// Where the .xls reader program is: KVARTA_XLS_READER when set; else beside an installed program
// (<prefix>/bin/kvarta -> <prefix>/libexec/kvarta/kvarta-xlsreader); else where the build put it
// (tests, benches and fuzz targets run from the build tree).
QString xlsReaderProgram()
{
    const QString named = qEnvironmentVariable("KVARTA_XLS_READER");
    if (!named.isEmpty()) return named;
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty()) {
        const QString installed =
            QDir::cleanPath(QFileInfo(program).absolutePath() + u'/' + QStringLiteral(KVARTA_XLS_READER_FROM_BINDIR));
        if (QFileInfo(installed).isExecutable()) return installed;
    }
    // This path is not checked here; if nothing can be started from it, XlsChild reports the
    // error.
    return QStringLiteral(KVARTA_XLS_READER_BUILT);
}

// FreeXL reads outside its buffers on some damaged files, so it runs in a process of its own
// (kvarta-xlsreader, see xlsreader.cpp) that writes what it read into a pipe as length-prefixed
// records; a reader that fails or dies makes the file "not a readable .xls workbook".
class XlsChild {
public:
    // arguments: the reader's arguments before the file name.
    XlsChild(const QString &fileName, const QList<QByteArray> &arguments) : m_fileName(fileName)
    {
        const QByteArray program = QFile::encodeName(xlsReaderProgram());
        QList<QByteArray> args = QList<QByteArray>{program} + arguments;
        args << QFile::encodeName(fileName);
        // The pointers lead into args, which must live until the process has been started.
        // posix_spawn wants a null pointer at the end.
        std::vector<char *> argv;
        for (QByteArray &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int fds[2];
        // Both ends are closed on exec, so that other processes started meanwhile do not inherit
        // them. A stray copy of the writing end would keep the end of the data from being seen.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw InOutError(QStringLiteral("%1: %2").arg(fileName, sysError(errno)));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The reader gets an empty standard input, and its standard output is the pipe.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);   // the copy is not closed on exec
        const int err = ::posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // posix_spawn returns the error number. The destructor does not run when the constructor
        // throws, so the reading end is closed by hand.
        if (err != 0) {
            ::close(fds[0]);
            m_pid = 0;
            throw InOutError(QStringLiteral("%1: the .xls reader %2 cannot be started: %3")
                                 .arg(fileName, QFile::decodeName(program), sysError(err)));
        }
        m_fd = fds[0];
    }

    // Closing the pipe comes before the waiting, so a reader that is still writing finds the other
    // end gone and does not block for ever.
    ~XlsChild() { finish(); }

    // The next record; false when the child has ended (its exit checked).
    bool next(QByteArray &payload)
    {
        quint32 n = 0;
        // The input may end only between two records, that is, before the first byte of a length.
        // A clean end still counts as success only if the reader's exit status says so.
        if (!readFull(reinterpret_cast<char *>(&n), sizeof n, true)) {
            if (!finish()) throw unreadable();
            return false;
        }
        // A length beyond 256 MB is refused before anything is allocated for it.
        if (n > (1u << 28)) throw unreadable();
        payload.resize(qsizetype(n));
        if (!readFull(payload.data(), n, false)) throw unreadable();
        return true;
    }

    InOutError unreadable() const { return InOutError(QStringLiteral("%1: not a readable .xls workbook").arg(m_fileName)); }

private:
    bool readFull(char *p, size_t n, bool endAllowed)
    {
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::read(m_fd, p + got, n - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                // The end before the first byte is reported to the caller where that is allowed;
                // after part of the data it means a broken record.
                if (got == 0 && endAllowed) return false;
                throw unreadable();
            }
            got += size_t(r);
        }
        return true;
    }

    // Closes the pipe and waits for the child; true when it ended well.
    bool finish()
    {
        // Without a running child the earlier result is given again, so next and the destructor
        // may both call this.
        if (m_pid <= 0) return m_ok;
        ::close(m_fd);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        m_pid = 0;
        // A reader ended by a signal counts as failed, just as one with an exit code other than 0.
        m_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return m_ok;
    }

    QString m_fileName;
    pid_t m_pid = 0;
    int m_fd = -1;
    bool m_ok = false;
};

// Starts the reader program once for the list of sheets and again for each selected sheet. Rows
// come as records that are decoded here into cells.
class XlsStream : public SheetStream {
public:
    explicit XlsStream(const QString &fileName) : m_fileName(fileName)
    {
        XlsChild child(fileName, {QByteArrayLiteral("sheets")});
        QByteArray payload;
        if (!child.next(payload)) throw child.unreadable();
        QDataStream st(payload);
        st >> m_names >> m_rowCounts;
        // The names and the row counts are used with the same index, so their lengths must agree.
        if (st.status() != QDataStream::Ok || m_names.size() != m_rowCounts.size()) throw child.unreadable();
        QByteArray rest;
        // Reading on to the end makes next look at the exit status, so a reader that fails after
        // its first record is noticed here.
        while (child.next(rest)) {}
    }

    QStringList sheetNames() const override { return m_names; }
    int lastRow() const override { return m_lastRow; }

    void selectSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw InOutError(QStringLiteral("%1: the workbook has no sheet %2 (it has %3)").arg(m_fileName).arg(index + 1).arg(m_names.size()));
        // The previous reader is ended and waited for before the next one starts.
        m_child.reset();
        m_lastRow = m_rowCounts[index];
        m_child = std::make_unique<XlsChild>(m_fileName, QList<QByteArray>{QByteArrayLiteral("rows"), QByteArray::number(index)});
    }

    bool nextRow(StreamRow &row) override
    {
        if (!m_child) throw ProgramError(QStringLiteral("SheetStream::nextRow before selectSheet"));
        QByteArray payload;
        if (!m_child->next(payload)) return false;
        QDataStream st(payload);
        qint32 number = 0;
        // A record is one row: its number, then column, kind, number and text for each cell up to
        // the end of the record.
        st >> number;
        row.number = number;
        row.cells.clear();
        qsizetype rowChars = 0;
        while (!st.atEnd()) {
            qint32 col = 0, kind = 0;
            double num = 0;
            QByteArray text;
            st >> col >> kind >> num >> text;
            // A sheet in this format has 256 columns, 0 to 255. The range is checked before
            // placeCell, which would widen the row to any column.
            if (st.status() != QDataStream::Ok || col < 0 || col > 255) throw m_child->unreadable();
            StreamCell cell;
            QString s = QString::fromUtf8(text);
            if (s.size() > MaxCellChars) {
                s.truncate(MaxCellChars);
                // As in CellText, half a surrogate pair is not left at the end.
                if (s.back().isHighSurrogate()) s.chop(1);
                cell.tooLong = true;
            }
            switch (kind) {
            case XlsNumber:
                cell.value = num;
                // The shown text follows the General format, since the record carries the number
                // without a format code.
                cell.text = NumberFormat::generalText(num);
                break;
            case XlsDate: {
                const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
                // A date that Qt does not accept is kept as text instead of being lost; date-times
                // and times below are treated the same way.
                cell.value = d.isValid() ? QVariant(d) : QVariant(s);
                cell.text = s;
                break;
            }
            case XlsDateTime: {
                const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                cell.value = dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC)) : QVariant(s);
                cell.text = s;
                break;
            }
            case XlsTime: {
                const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
                cell.value = t.isValid() ? QVariant(t) : QVariant(s);
                cell.text = s;
                break;
            }
            default:
                // Any other kind is taken as text, and an empty one makes no cell.
                if (s.isEmpty()) continue;
                cell.value = s;
                cell.text = s;
                break;
            }
            limitRow(cell, rowChars);
            placeCell(row, col, std::move(cell));
        }
        // Each record gives a row here, even one that is left without cells.
        return true;
    }

private:
    QString m_fileName;
    QStringList m_names;
    QVector<int> m_rowCounts;
    std::unique_ptr<XlsChild> m_child;
    int m_lastRow = -1;
};

} // namespace

std::unique_ptr<SheetStream> SheetStream::open(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists()) throw InOutError(QStringLiteral("%1: the file does not exist").arg(fileName));
    if (info.isDir()) throw InOutError(QStringLiteral("%1: a folder, not a spreadsheet").arg(fileName));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw InOutError(QStringLiteral("%1: %2").arg(fileName, f.errorString()));
    // The content decides before the suffix does, so a renamed workbook is still recognised. A
    // file shorter than 8 bytes just gives fewer.
    const QByteArray magic = f.read(8);
    f.close();
    const QString ext = info.suffix().toLower();
    // A zip file begins with the first signature; the second is that of an archive without
    // entries, which is then refused for lack of a workbook.
    if (magic.startsWith("PK\x03\x04") || magic.startsWith("PK\x05\x06")) {
        {
            ZipPackage probe(fileName);
            if (!probe.isOpen()) throw InOutError(QStringLiteral("%1: not a spreadsheet (a damaged zip package)").arg(fileName));
            // Both kinds are zip packages: [Content_Types].xml belongs to Office Open XML, and
            // content.xml without it to OpenDocument.
            if (probe.has(QStringLiteral("content.xml")) && !probe.has(QStringLiteral("[Content_Types].xml")))
                return std::make_unique<OdsStream>(fileName);
            if (!probe.has(QStringLiteral("[Content_Types].xml")))
                throw InOutError(QStringLiteral("%1: not a spreadsheet (a zip package without a workbook)").arg(fileName));
        }
        return std::make_unique<XlsxStream>(fileName);
    }
    // The signature of a compound file, the container of .xls workbooks.
    if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // A password-protected .xlsx is a compound file too; FreeXL would only call it unreadable.
        if (ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm"))
            throw InOutError(QStringLiteral("%1: the workbook is encrypted (protected by a password) or is not a .%2 workbook; "
                                            "save it without a password and try again").arg(fileName, ext));
        return std::make_unique<XlsStream>(fileName);
    }
    // Plain text has no signature, so here the suffix decides. This comes before the test for an
    // empty file: an empty .csv is a table without rows, not an error.
    if (ext == QLatin1String("csv") || ext == QLatin1String("txt")) return std::make_unique<CsvStream>(fileName);
    if (magic.isEmpty()) throw InOutError(QStringLiteral("%1: the file is empty, not a spreadsheet").arg(fileName));
    throw InOutError(QStringLiteral("%1: not a spreadsheet (.xlsx, .xlsm, .xls, .ods or .csv)").arg(fileName));
}

} // namespace kvarta::sheet
