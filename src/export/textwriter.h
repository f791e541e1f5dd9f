#pragma once
// The fixed-width text export: one line per row, no header, columns side by side. A column is
// as wide as the longer of its display label and its display width; text, memo and blob values
// are padded on the right to that width + 2, every other value on the left to the width and
// followed by two blanks. Padding never cuts: a longer value shifts the columns after it.
#include <QString>
#include <QVector>

#include "db/query.h"

namespace kvarta {

struct TextColumn {
    int width = 0;
    bool leftAligned = false;   // text, memo and blob values
};

QVector<TextColumn> textColumns(const QVector<FieldDef> &fields);

// The line of the query's current row. Values are shown in the locale's formats
// (Query::displayText); a null value is the empty text. Control characters (line breaks, tabs)
// inside a value become blanks, so that a row is always exactly one line of the file.
QString fixedWidthLine(const Query &q, const QVector<TextColumn> &columns);

// Writes every row of q, from the first, to fileName, replacing the file: lines ended by CR LF
// in the locale's encoding, no byte-order mark. Rows are written as they are read, so an
// unidirectional query keeps only a few rows in memory. The file is replaced only when every
// row was written; on failure the old file (or none) stays and InOutError is thrown.
void writeFixedWidthText(Query &q, const QString &fileName);

} // namespace kvarta
