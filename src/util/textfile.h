#pragma once
// Whole text files as the program reads and writes them: lines ended by CR LF when written,
// any line end accepted when read, a byte-order mark honoured, Windows-1250 accepted for
// legacy files that are not UTF-8.
#include <QString>
#include <QStringList>

namespace kvarta {

enum class TextEncoding {
    Locale,      // the locale's encoding (UTF-8), no byte-order mark
    Utf8Bom,
    Utf16LE,
    Utf16BE,
    Windows1250  // Hungarian legacy 8-bit files
};

struct TextFileContent {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Locale;
};

// Throws InOutError when the file is missing or cannot be read.
TextFileContent readTextFile(const QString &path);

// Decodes a file's bytes as readTextFile does.
TextFileContent decodeText(const QByteArray &bytes);
// Encodes lines as writeTextFile writes them (each line ended by CR LF, BOM where it belongs).
QByteArray encodeText(const QStringList &lines, TextEncoding encoding);

// Writes the file whole, each line ended by CR LF. The old file stays untouched unless the
// new content was written completely; throws InOutError naming the file on failure.
void writeTextFile(const QString &path, const QStringList &lines,
                   TextEncoding encoding = TextEncoding::Locale);

// Adds lines at the end of a file in the file's own encoding; a missing file is created in
// encodingIfNew. The file is rewritten whole (old line ends become CR LF).
void appendTextFile(const QString &path, const QStringList &lines,
                    TextEncoding encodingIfNew = TextEncoding::Locale);

} // namespace kvarta
