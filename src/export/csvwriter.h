#pragma once
// Comma-separated values as RFC 4180 has them: a header line of the column names, then one line
// per row, fields separated by "," and lines ended by CR LF, UTF-8 without a byte-order mark. A
// field that holds a ",", a '"', a CR or a LF is enclosed in '"' with every '"' doubled. A null
// value is an empty field; an empty text is "" so that the two stay apart. Values are written
// the same in every locale, as the INSERT script has them without its quotes (exactValueText):
// "." as the decimal separator, decimals with exactly their scale, ISO dates, binary as hex.
#include <QString>
#include <QStringList>

namespace kvarta {

class Query;

// One field: quoted when it must be (see above).
QString csvField(const QString &text);

// One line of fields (without its line end).
QString csvLine(const QStringList &fields);

// Writes every row of q, from the first, to fileName, replacing the file only when every row was
// written (SafeFileWriter); on failure the old file (or none) stays and InOutError is thrown, as
// is ConvertError (naming the row and column) for a value that cannot be written. Rows are written as they are read, so an
// unidirectional query keeps only a few rows in memory.
void writeCsv(Query &q, const QString &fileName);

} // namespace kvarta
