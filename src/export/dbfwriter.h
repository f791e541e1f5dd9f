#pragma once
// dBase III table files (.DBF), as spreadsheet and database programs open them: a header with
// the record count, one 32-byte descriptor per column, fixed-length records of text. Text is in
// Windows-1250 (marked as such in the header), so Hungarian letters survive; a character that
// code page cannot hold becomes "?".
//
// Column types: text columns C (their size, at most 254 characters); integers and decimals N with
// their scale; floating-point N(20,6); booleans L; dates D; times and timestamps C as
// "hh:mm:ss" / "yyyy.MM.dd hh:mm:ss". Memo and blob columns become C(254): dBase III keeps longer
// text only in a separate memo file, which this writer does not make, so their values are cut at
// 254 characters. A null value is blank (L: "?").
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/query.h"

namespace kvarta {

struct DbfColumn {
    QByteArray name;   // at most 10 characters: A-Z, 0-9, _
    char type = 'C';
    int length = 1;
    int decimals = 0;
};

// The dBase columns of a result's fields; names are made unique after cutting to 10 characters.
QVector<DbfColumn> dbfColumns(const QVector<FieldDef> &fields);

// Writes every row of q, from the first, to fileName, replacing the file only when all went well
// (InOutError otherwise; ConvertError for a number that does not fit its column).
void writeDbaseTable(Query &q, const QString &fileName);

} // namespace kvarta
