/*
 * Streams a query into a comma-separated file one row at a time: each value becomes exact text,
 * csvField quotes it where needed, csvLine joins the row and the UTF-8 bytes go to a
 * SafeFileWriter. The commit is the last step, so an exception from a value or a write skips it.
 */
#include "export/csvwriter.h"

#include <QFileInfo>

#include "db/query.h"
#include "export/sqlbe.h"
#include "util/errors.h"
#include "util/safefile.h"

namespace kvarta {

namespace {

[[noreturn]] void writeFailed(const QString &fileName, const QString &why)
{
    throw InOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(QFileInfo(fileName).absoluteFilePath(), why));
}

} // namespace

QString csvField(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("\"\"");
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on, so that pair stays single: say "hi"
    // becomes "say ""hi""".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList &fields)
{
    // Joins only; a field that has not been through csvField could split in two here.
    return fields.join(u',');
}

void writeCsv(Query &q, const QString &fileName)
{
    SafeFileWriter file(fileName);
    if (!file.open()) writeFailed(fileName, file.errorString());
    const auto writeLine = [&](const QStringList &fields) {
        if (!file.write((csvLine(fields) + QLatin1String("\r\n")).toUtf8())) writeFailed(fileName, file.errorString());
    };
    const QVector<FieldDef> &fields = q.fields();
    QStringList header;
    for (const FieldDef &f : fields) header << csvField(f.name);
    writeLine(header);
    QStringList row;
    qint64 number = 0;
    for (q.first(); !q.eof(); q.next()) {
        row.clear();
        // Counts data rows from 1, without the header line, for the error text below.
        ++number;
        for (int c = 0; c < fields.size(); ++c) {
            try {
                // A null bypasses csvField, which would turn its empty text into "" and so into an
                // empty string.
                row << (q.isNull(c) ? QString() : csvField(exactValueText(q.value(c), fields.at(c).dataType)));
            } catch (const ConvertError &e) {
                throw valueError(number, fields.at(c).name, e.message());
            }
        }
        writeLine(row);
    }
    if (!file.commit()) writeFailed(fileName, file.errorString());
}

} // namespace kvarta
