#pragma once
// A workbook read back whole through the program's reader, for the tests of the writers: the
// sheets' names and every sheet's rows from row 1 (a row without cells as an empty one), each row
// as wide as its last cell, each cell's typed value (null when empty).
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "export/sheetstream.h"

namespace {

struct ReadBook {
    QStringList names;
    QVector<QVector<QVector<QVariant>>> sheets;
    QVector<QVector<QVariant>> rows(int sheet) const { return sheets.value(sheet); }
};

inline ReadBook readBook(const QString &file)
{
    ReadBook book;
    auto s = kvarta::sheet::SheetStream::open(file);
    book.names = s->sheetNames();
    for (int i = 0; i < book.names.size(); ++i) {
        s->selectSheet(i);
        QVector<QVector<QVariant>> rows;
        kvarta::sheet::StreamRow row;
        while (s->nextRow(row)) {
            rows.resize(row.number - 1);
            QVector<QVariant> values;
            for (const kvarta::sheet::StreamCell &c : row.cells) values << c.value;
            rows << values;
        }
        book.sheets << rows;
    }
    return book;
}

} // namespace
