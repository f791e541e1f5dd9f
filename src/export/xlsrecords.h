#pragma once
// What the .xls reader program (kvarta-xlsreader, xlsreader.cpp) writes and SheetStream reads
// (sheetstream.cpp): records of a 32-bit length in the machine's byte order and that many bytes
// written by QDataStream.
//   "sheets": one record, the sheets' names (QStringList) and row counts (QVector<int>);
//   "rows": one record per row that has cells: the row number (qint32, from 1), then per cell
//   its column (qint32, from 0), kind (XlsCellKind), number (double) and UTF-8 text (QByteArray).
#include <QtGlobal>

namespace kvarta::sheet {

enum XlsCellKind : qint32 { XlsNumber = 0, XlsText, XlsDate, XlsDateTime, XlsTime };

} // namespace kvarta::sheet
