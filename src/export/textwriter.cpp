/*
 * Exports a query's rows as fixed-width text. writeFixedWidthText measures the columns once from
 * the field definitions, then formats, encodes and writes row by row. The target is replaced only
 * by the final commit, and a failed file step throws through writeFailed before that.
 */
#include "export/textwriter.h"

#include <QFileInfo>
#include <QStringEncoder>

#include "util/altproc.h"
#include "util/errors.h"
#include "util/safefile.h"

namespace kvarta {

namespace {

bool isLeftAligned(FieldType t)
{
    switch (t) {
    case FieldType::ftString: case FieldType::ftFixedChar: case FieldType::ftWideString:
    case FieldType::ftMemo: case FieldType::ftWideMemo:
    case FieldType::ftBlob: case FieldType::ftBytes: case FieldType::ftVarBytes:
        return true;
    default:
        return false;
    }
}

QString withoutControls(QString s)
{
    // Replaced one for one, so the length stays: "a\r\nb" becomes "a", two blanks, "b".
    for (QChar &c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
    return s;
}

[[noreturn]] void writeFailed(const QString &fileName, const QString &why)
{
    throw InOutError(QStringLiteral("Cannot write file \"%1\": %2")
                         .arg(QFileInfo(fileName).absoluteFilePath(), why));
}

} // namespace

QVector<TextColumn> textColumns(const QVector<FieldDef> &fields)
{
    QVector<TextColumn> out;
    out.reserve(fields.size());
    // A 4-character label with display width 10 gives width 10: either alignment then fills 12
    // characters.
    for (const FieldDef &f : fields)
        out.append({qMax(int(f.displayLabel.size()), f.displayWidth), isLeftAligned(f.dataType)});
    return out;
}

QString fixedWidthLine(const Query &q, const QVector<TextColumn> &columns)
{
    QString line;
    // Column i describes field i, so columns must come from this query's own fields, in their
    // order.
    for (int i = 0; i < columns.size(); ++i) {
        const QString value = withoutControls(q.asString(i));
        const TextColumn &c = columns.at(i);
        if (c.leftAligned)
            line += PADR(value, u' ', c.width + 2);
        else
            line += PadL(value, u' ', c.width) + QLatin1String("  ");
    }
    return line;
}

void writeFixedWidthText(Query &q, const QString &fileName)
{
    SafeFileWriter file(fileName);
    if (!file.open()) writeFailed(fileName, file.errorString());
    QStringEncoder encoder(QStringConverter::System);
    const QVector<TextColumn> columns = textColumns(q.fields());
    for (q.first(); !q.eof(); q.next()) {
        const QByteArray bytes = encoder.encode(fixedWidthLine(q, columns) + QLatin1String("\r\n"));
        if (!file.write(bytes)) writeFailed(fileName, file.errorString());
    }
    // An exception while reading rows skips this, leaving the target as it was.
    if (!file.commit()) writeFailed(fileName, file.errorString());
}

} // namespace kvarta
