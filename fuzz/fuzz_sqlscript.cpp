// The SQL scanner and the script splitter on arbitrary text: whole-text scanning with both
// terminators and escape rules, and line-by-line splitting as the runner does it.
#include "db/sqlscanner.h"
#include "workbench/scriptsplitter.h"

#include <cstddef>
#include <cstdint>

using namespace kvarta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const QVector<SqlToken> tokens = sqlTokens(text, (flags & 1) ? QStringLiteral("^") : QStringLiteral(";"), flags & 2);
    int at = 0;
    for (const SqlToken &t : tokens) {
        // Tokens cover the text without gaps or overlaps.
        if (t.start != at || t.length <= 0 || t.end() > text.size()) __builtin_trap();
        at = t.end();
    }
    if (at != text.size()) __builtin_trap();
    sqlFirstKeyword(text);
    sqlLeadingWords(text, 3);
    setTermArgument(text);

    ScriptSplitter splitter(flags & 4, flags & 2);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        splitter.feed(lines.at(i), i + 1 == lines.size());
    splitScript(text, flags & 4);
    return 0;
}
