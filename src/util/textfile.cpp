/*
 * Converts between the bytes of a text file and a list of lines. decodeText() and encodeText()
 * hold the format rules and touch no file; readTextFile() and writeTextFile() add the file access
 * and turn failures into InOutError. The encoding found on reading travels with the lines, which
 * lets appendTextFile() write the whole file back in it.
 */
#include "util/textfile.h"

#include "util/errors.h"
#include "util/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kvarta {

namespace {

const char *const kWindows1250 = "windows-1250";

// CR LF, a lone CR and a lone LF each end one line: "a\r\nb\n\nc" gives "a", "b", "" and "c". A
// line end at the very end adds no empty line, so "a\r\n" gives just "a" and repeated appending
// does not pile up blank lines.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString decodeWith(QStringDecoder &decoder, QByteArrayView bytes, bool *ok)
{
    QString text = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

// Locale is served by the default branch. Windows1250 would land there too and be written as the
// system encoding, so encodeText() has to deal with it before calling this.
QStringConverter::Encoding builtinEncoding(TextEncoding e)
{
    switch (e) {
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf8Bom:
        return QStringConverter::Utf8;
    default:
        return QStringConverter::System;
    }
}

QString describe(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

TextFileContent decodeText(const QByteArray &bytes)
{
    TextFileContent result;
    QString text;
    // The mark is cut off before decoding and survives only as result.encoding, from which
    // encodeText() writes it again.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.encoding = TextEncoding::Utf8Bom;
        QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Default);
        text = d.decode(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        result.encoding = TextEncoding::Utf16LE;
        QStringDecoder d(QStringConverter::Utf16LE, QStringConverter::Flag::Default);
        text = d.decode(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        result.encoding = TextEncoding::Utf16BE;
        QStringDecoder d(QStringConverter::Utf16BE, QStringConverter::Flag::Default);
        text = d.decode(QByteArrayView(bytes).sliced(2));
    } else {
        bool ok = false;
        // Stateless makes an incomplete sequence at the end an error instead of input held for a
        // next call. In a UTF-8 locale, a Windows-1250 file ending in "é" (byte 0xE9) is
        // recognised as legacy this way.
        QStringDecoder locale(QStringConverter::System, QStringConverter::Flag::Stateless);
        text = decodeWith(locale, bytes, &ok);
        result.encoding = TextEncoding::Locale;
        // The whole input is decoded afresh, not just the part after the error. Plain ASCII gives
        // no error in a UTF-8 locale and so stays Locale.
        if (!ok) {
            QStringDecoder legacy(kWindows1250);
            if (!legacy.isValid())
                throw InOutError(QStringLiteral("The Windows-1250 text encoding is not available."));
            text = legacy.decode(bytes);
            result.encoding = TextEncoding::Windows1250;
        }
    }
    result.lines = splitLines(text);
    return result;
}

QByteArray encodeText(const QStringList &lines, TextEncoding encoding)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    // This encoding is not among the built-in QStringConverter values, so it is looked up by name,
    // which can yield an invalid converter.
    if (encoding == TextEncoding::Windows1250) {
        QStringEncoder enc(kWindows1250);
        if (!enc.isValid())
            throw InOutError(QStringLiteral("The Windows-1250 text encoding is not available."));
        return enc.encode(text);
    }
    const bool bom = encoding == TextEncoding::Utf8Bom || encoding == TextEncoding::Utf16LE
        || encoding == TextEncoding::Utf16BE;
    QStringEncoder enc(builtinEncoding(encoding),
                       bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(text);
}

TextFileContent readTextFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw InOutError(
            QStringLiteral("Cannot read file \"%1\": %2").arg(describe(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll() returns what it got before an error. Without this check a partial read would pass
    // for the whole file, and appendTextFile() would write it back shortened.
    if (f.error() != QFileDevice::NoError)
        throw InOutError(
            QStringLiteral("Cannot read file \"%1\": %2").arg(describe(path), f.errorString()));
    return decodeText(bytes);
}

void writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding)
{
    // Encoding comes first, so an unavailable encoding throws before the target is touched.
    const QByteArray bytes = encodeText(lines, encoding);
    SafeFileWriter f(path);
    if (!f.open() || !f.write(bytes) || !f.commit())
        throw InOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(describe(path), f.errorString()));
}

void appendTextFile(const QString &path, const QStringList &lines, TextEncoding encodingIfNew)
{
    if (!QFileInfo::exists(path)) {
        writeTextFile(path, lines, encodingIfNew);
        return;
    }
    // Working on lines also completes an unfinished last line: "a" with "b" appended becomes
    // "a\r\nb\r\n". An existing empty file is read as Locale, so encodingIfNew does not apply to
    // it.
    TextFileContent content = readTextFile(path);
    content.lines += lines;
    writeTextFile(path, content.lines, content.encoding);
}

} // namespace kvarta
