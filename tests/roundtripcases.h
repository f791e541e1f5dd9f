#pragma once
// Edge values of every column type, for the round trips of every writer: each case is one column
// type on one server with the values (as SQL expressions) that are put into a table, written out,
// read back into an emptied table and compared with the source - value by value in the database,
// never as text in a file. Both round-trip tests (tests/cli: the INSERT script, the table data
// script and CSV; tests/import: the workbook, the workbook through LibreOffice and dBase III) run
// this one table.
//
// A value a writer cannot carry is marked in its case with the writers and the reason (a Limit);
// the test then expects exactly the marked rows to differ, so a mark that no longer holds fails
// as well as an unmarked difference.
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>

#include "db/connection.h"
#include "util/errors.h"

namespace roundtrip {

enum class Server { Firebird, MariaDb };

// The writers, each with the way it is read back.
enum Writer {
    Sql = 1,          // kvarta export .sql, reloaded by kvarta run
    SaveTables = 2,   // kvarta save-tables --with-delete, reloaded by kvarta run
    Csv = 4,          // kvarta export .csv, read back by the sheet reader
    Xlsx = 8,         // the workbook export, read back by the import
    Ods = 16,         // that workbook saved by LibreOffice as .ods, read back by the import
    Dbf = 32,         // the dBase III writer, read back by a reader of the format in the test
    Sheets = Xlsx | Ods,
    AnyWriter = Sql | SaveTables | Csv | Xlsx | Ods | Dbf,
};

inline QString writerName(int w)
{
    switch (w) {
    case Sql: return QStringLiteral("sql");
    case SaveTables: return QStringLiteral("save-tables");
    case Csv: return QStringLiteral("csv");
    case Xlsx: return QStringLiteral("xlsx");
    case Ods: return QStringLiteral("ods");
    case Dbf: return QStringLiteral("dbf");
    default: return QStringLiteral("?");
    }
}

// Values of a case that the writers given do not bring back unchanged, and why.
struct Limit {
    int writers;          // Writer flags
    QStringList values;   // the expressions as they stand in the case ("NULL": its row of null); empty: every row
    QString reason;
};

struct Case {
    QString name;
    Server server;
    QString columnType;    // the column's SQL type
    QString defaultValue;  // a DEFAULT of the column, so that a null written as "take the default" shows
    QStringList values;    // SQL expressions, one row each (IDs 1, 2, ...); a row of null is added last
    QString same;          // how two values %1 and %2 are the same; empty: the server's null-safe =
    QVector<Limit> limits = {};
};

// Firebird's = takes 'a' and 'a ' for the same text, MariaDB's collations compare without case
// and trailing blanks: texts are compared by their bytes as well. ATAN2(x, -1) tells -0 from 0.
inline QString fbText() { return QStringLiteral("%1 IS NOT DISTINCT FROM %2 AND OCTET_LENGTH(%1) IS NOT DISTINCT FROM OCTET_LENGTH(%2)"); }
inline QString fbFloat() { return QStringLiteral("%1 IS NOT DISTINCT FROM %2 AND ATAN2(%1, -1) IS NOT DISTINCT FROM ATAN2(%2, -1)"); }
inline QString myBytes() { return QStringLiteral("HEX(%1) <=> HEX(%2)"); }
inline QString myText() { return QStringLiteral("CAST(%1 AS CHAR) <=> CAST(%2 AS CHAR) AND HEX(%1) <=> HEX(%2)"); }
inline QString myFloat() { return QStringLiteral("%1 <=> %2 AND ATAN2(%1, -1) <=> ATAN2(%2, -1)"); }

inline QVector<Case> cases()
{
    const QString crlf = QStringLiteral("'a' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b' || ASCII_CHAR(13) || 'c' || ASCII_CHAR(9) || 'd'");
    const QString markers = QStringLiteral("'it''s /* not a comment */ -- nor this; x'");
    // Texts that look like numbers, formulas or the workbook format's escapes.
    const QStringList sheetTexts{"'_x000D_'", "'a_x005F_b'", "'x_x000D_y'", "'00123'", "'0.12345'", "'=1+1'", "'Alma'"};
    // The dates around the spreadsheets' 1900-02-29 and their day 0, before 1900 and the calendar change.
    const QStringList dates{"'1899-12-30'", "'1899-12-31'", "'1900-01-01'", "'1900-02-28'", "'1900-03-01'", "'1800-01-01'",
                            "'1582-10-15'", "'1000-06-15'", "'2024-02-29'", "'9999-12-31'"};
    const QStringList sheetStamps{"'1899-12-29 12:00:00.5'", "'1900-02-28 00:00:00.001'", "'2024-02-29 23:59:59.99'", "'1500-01-01 06:30:00'"};
    const QStringList bigints{"-9223372036854775808", "9223372036854775807", "9007199254740993", "5998765432101", "999999999999999", "0"};
    const QStringList decimal18{"99999999999999.9999", "-99999999999999.9999", "-0.0001", "0.0001", "12345678901.2345", "0.1250", "0"};
    const QString fbCrlf = QStringLiteral("'sor' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'sor'");
    const QString myCrlf = QStringLiteral("CONCAT('sor', CHAR(13), CHAR(10), 'sor')");
    const QString myCrlfTab = QStringLiteral("CONCAT('a', CHAR(13), CHAR(10), 'b', CHAR(13), 'c', CHAR(9), 'd')");

    // What the writers cannot carry, and the import's own rules.
    const Limit emptyCell{Sheets, {"NULL"}, "the import stores an empty cell as 0, false or '' (its rule for a missing value)"};
    const Limit msOnly{Sheets, {}, "a spreadsheet holds time to the millisecond"};   // values given with the limit
    const Limit loCrLf{Ods, {}, "LibreOffice turns CR LF in a cell into LF"};
    const Limit loHundredths{Ods, {}, "LibreOffice saves times to 1/100 s"};
    const Limit noDbfFloat{Dbf, {}, "dBase III N fields hold 20 digits without exponent: no type for floating point"};
    const Limit dbfNull{Dbf, {}, "dBase III has no null: a blank field is read as null"};
    const Limit dbfSeconds{Dbf, {}, "dBase III has no time type: times go as text to the second"};
    const Limit dbfBinary{Dbf, {}, "dBase III has no binary type"};
    const Limit dbfText{Dbf, {}, "dBase III C fields: one line (control characters become blanks) of up to 254 Windows-1250 characters"};
    const auto with = [](Limit l, const QStringList &values) {
        l.values = values;
        return l;
    };
    return {
        // ---- Firebird ----
        {"fb smallint", Server::Firebird, "SMALLINT", "5", {"-32768", "32767", "0"}, {}, {emptyCell}},
        {"fb integer", Server::Firebird, "INTEGER", "5", {"-2147483648", "2147483647", "7"}, {}, {emptyCell}},
        {"fb bigint", Server::Firebird, "BIGINT", "5", bigints, {}, {emptyCell}},
        {"fb numeric(18,4)", Server::Firebird, "NUMERIC(18,4)", "5", decimal18, {}, {emptyCell}},
        {"fb numeric(9,2)", Server::Firebird, "NUMERIC(9,2)", "5", {"-1234567.89", "0.01"}, {}, {emptyCell}},
        {"fb double", Server::Firebird, "DOUBLE PRECISION", "5",
         {"0.1e0", "1e0/3e0", "-2.5e300",
          // the largest, the smallest normal and subnormal, near the smallest normal
          "179769313486231570e291 * 1e0", "POWER(2e0, -1022)", "POWER(2e0, -1074)", "POWER(2e0, -1021) * 0.5e0 + POWER(2e0, -1074)",
          "4503599627370497e0 * POWER(2e0, -1070)", "0e0", "-179769313486231570e291 * 1e0",
          "0.0001e0", "47.4979123e0", "1.2e17", "0.1e0 + 0.2e0", "-0.0000123456789012345e0"},
         fbFloat(), {emptyCell, noDbfFloat}},
        {"fb float", Server::Firebird, "FLOAT", "5",
         {"0.1e0", "1e0/3e0", "16777215e0 * POWER(2e0, 104)", "POWER(2e0, -126)", "POWER(2e0, -149)", "-0e0", "47.4979123e0",
          "-POWER(2e0, -126)", "16777216e0"},
         fbFloat(), {emptyCell, noDbfFloat}},
        {"fb char", Server::Firebird, "CHAR(12)", "'dflt'", {"'abc'", "''", "'Győr'"}, fbText(), {emptyCell, with(dbfNull, {"''"})}},
        {"fb varchar", Server::Firebird, "VARCHAR(200)", "'dflt'",
         QStringList{markers, "'/*'", "'*/'", "'a*/b/*c'", crlf, "' lead and trail  '", "''", "'ő''ű\"é:param\\n\\'", "'𝄞 emoji 😀'",
                     "'sor' || ASCII_CHAR(10) || 'sor'", fbCrlf, "'a' || ASCII_CHAR(13) || 'b'", "'😀 ő €'"} + sheetTexts,
         fbText(),
         {{Sheets, {"' lead and trail  '"}, "not yet kept: the import trims the blanks around a text"},
          {Dbf, {"' lead and trail  '"}, "dBase III pads texts with blanks: a text's own trailing blanks go with them"},
          emptyCell,
          with(loCrLf, {crlf, fbCrlf}), with(dbfNull, {"''"}),
          with(dbfText, {crlf, "'𝄞 emoji 😀'", "'sor' || ASCII_CHAR(10) || 'sor'", fbCrlf, "'a' || ASCII_CHAR(13) || 'b'", "'😀 ő €'"})}},
        {"fb blob text", Server::Firebird, "BLOB SUB_TYPE TEXT", "'dflt'",
         {markers, crlf, "''", "'ÁRVÍZTŰRŐ tükörfúrógép 😀'", "'" + QString(5000, u'x') + "'",
          // longer than one Firebird literal holds (16383 characters)
          "CAST(LPAD('', 8000, 'ő') AS BLOB SUB_TYPE TEXT) || LPAD('', 8000, '😀') || LPAD('', 8000, 'x')"},
         fbText(),
         {with(loCrLf, {crlf}), emptyCell, with(dbfNull, {"''"}),
          with(dbfText, {crlf, "'ÁRVÍZTŰRŐ tükörfúrógép 😀'", "'" + QString(5000, u'x') + "'",
                         "CAST(LPAD('', 8000, 'ő') AS BLOB SUB_TYPE TEXT) || LPAD('', 8000, '😀') || LPAD('', 8000, 'x')"})}},
        {"fb blob binary", Server::Firebird, "BLOB SUB_TYPE 0", {},
         {"X'00FF0D0A2F2A'", "X'00'", "X''"}, {}, {emptyCell, with(dbfBinary, {"X'00FF0D0A2F2A'", "X'00'", "X''"})}},
        {"fb varbinary", Server::Firebird, "VARCHAR(10) CHARACTER SET OCTETS", {}, {"X'00FF0D0A'", "X''", "X'00FF10'", "X'4142'"}, fbText(),
         {emptyCell, with(dbfBinary, {"X'00FF0D0A'", "X''", "X'00FF10'"})}},
        {"fb date", Server::Firebird, "DATE", "'2000-01-01'", QStringList{"'0001-01-01'"} + dates, {}},
        {"fb time", Server::Firebird, "TIME", "'12:00:00'",
         {"'00:00:00.0001'", "'23:59:59.9999'", "'12:34:56.789'", "'00:00:00'", "'00:00:00.001'", "'23:59:59.999'", "'12:00:00'"}, {},
         {with(msOnly, {"'00:00:00.0001'", "'23:59:59.9999'"}),
          with(dbfSeconds, {"'00:00:00.0001'", "'23:59:59.9999'", "'12:34:56.789'", "'00:00:00.001'", "'23:59:59.999'"})}},
        {"fb timestamp", Server::Firebird, "TIMESTAMP", "'2000-01-01 00:00:00'",
         QStringList{"'2024-01-01 00:00:00.0001'", "'2024-02-29 23:59:59.9999'", "'9999-12-31 23:59:59.9999'",
                     "'0001-01-01 00:00:00'", "'2024-01-01 12:00:00.5'", "'2024-02-29 23:59:59.999'"} + sheetStamps,
         {},
         {with(msOnly, {"'2024-01-01 00:00:00.0001'", "'2024-02-29 23:59:59.9999'", "'9999-12-31 23:59:59.9999'"}),
          with(loHundredths, {"'2024-02-29 23:59:59.999'"}),
          with(dbfSeconds, {"'2024-01-01 00:00:00.0001'", "'2024-02-29 23:59:59.9999'", "'9999-12-31 23:59:59.9999'", "'2024-01-01 12:00:00.5'",
                            "'2024-02-29 23:59:59.999'", "'1899-12-29 12:00:00.5'", "'1900-02-28 00:00:00.001'", "'2024-02-29 23:59:59.99'"})}},
        {"fb boolean", Server::Firebird, "BOOLEAN", "TRUE", {"TRUE", "FALSE"}, {}, {emptyCell}},

        // ---- MariaDB ----
        {"my tinyint", Server::MariaDb, "TINYINT", "5", {"-128", "127"}, {}, {emptyCell}},
        {"my int", Server::MariaDb, "INT", "5", {"2147483647", "-2147483648", "7"}, {}, {emptyCell}},
        {"my bigint", Server::MariaDb, "BIGINT", "5", bigints, {}, {emptyCell}},
        {"my bigint unsigned", Server::MariaDb, "BIGINT UNSIGNED", "5", {"18446744073709551615", "0"}, {},
         {emptyCell}},
        {"my decimal(18,4)", Server::MariaDb, "DECIMAL(18,4)", "5", decimal18, {}, {emptyCell}},
        {"my decimal(30,10)", Server::MariaDb, "DECIMAL(30,10)", "5",
         {"12345678901234567890.1234567891", "-0.0000000001"}, {},
         {emptyCell, {Dbf, {}, "dBase III N fields hold 20 characters: the writer refuses the table"}}},
        {"my double", Server::MariaDb, "DOUBLE", "5",
         {"0.1e0", "1e0/3e0", "1.7976931348623157e308", "2.2250738585072014e-308", "4.9406564584124654e-324",
          "1.0000000000000001e-307", "-2.5e300", "-0e0", "-1.7976931348623157e308",
          "0.0001e0", "47.4979123e0", "1.2e17", "0.1e0 + 0.2e0", "-0.0000123456789012345e0"},
         myFloat(), {emptyCell, noDbfFloat}},
        {"my float", Server::MariaDb, "FLOAT", "5", {"0.5e0", "-2.25e0", "1.401298464324817e-45", "-0e0", "0.1e0"}, myFloat(),
         {emptyCell, with(noDbfFloat, {"1.401298464324817e-45"})}},
        {"my float beyond 6 digits", Server::MariaDb, "FLOAT", "5",
         {"1e0/3e0", "3.4028234663852886e38", "1.1754943508222875e-38", "-1.1754943508222875e-38", "16777216e0"}, myFloat(),
         {emptyCell, noDbfFloat}},
        {"my varchar", Server::MariaDb, "VARCHAR(200)", "'dflt'",
         QStringList{"'it''s /* not a comment */ -- nor this; x'", myCrlfTab,
                     "'back\\\\slash \\\\n \\\\'' end\\\\'", "'trail  '", "''", "'𝄞 emoji 😀'", "CONCAT('nul', CHAR(0), 'x')",
                     "CONCAT('sor', CHAR(10), 'sor')", myCrlf, "CONCAT('a', CHAR(13), 'b')",
                     "'😀 ő €'"} + sheetTexts,
         myText(),
         {{Sheets, {"'trail  '"}, "not yet kept: the import trims the blanks around a text"},
          {Dbf, {"'trail  '"}, "dBase III pads texts with blanks: a text's own trailing blanks go with them"}, emptyCell, with(dbfNull, {"''"}),
          {Sheets, {"CONCAT('nul', CHAR(0), 'x')"}, "a workbook cannot hold a NUL character"}, with(loCrLf, {myCrlfTab, myCrlf}),
          with(dbfText, {myCrlfTab, "'𝄞 emoji 😀'", "CONCAT('nul', CHAR(0), 'x')", "CONCAT('sor', CHAR(10), 'sor')", myCrlf,
                         "CONCAT('a', CHAR(13), 'b')", "'😀 ő €'"})}},
        {"my varchar _bin", Server::MariaDb, "VARCHAR(50) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", "'dflt'",
         {"'Győr'", "'ABC abc'", "''"}, myText(), {emptyCell, with(dbfNull, {"''"})}},
        {"my text", Server::MariaDb, "TEXT", "'dflt'", {"'/* x */'", "REPEAT('y', 5000)"}, myText(), {emptyCell, with(dbfText, {"REPEAT('y', 5000)"})}},
        {"my json", Server::MariaDb, "JSON", {}, {"'{\"a\": [1, 2.5, \"\\\\u00e9\"]}'", "'[]'"}, myText(),
         {{Sheets, {"NULL"}, "the import stores an empty cell in a text column as '', which a JSON column refuses: the row is rejected"}}},
        {"my varbinary", Server::MariaDb, "VARBINARY(20)", {}, {"X'00FF0D0A5C27'", "X''", "X'00FF10'", "X'4142'"}, myBytes(),
         {emptyCell, with(dbfBinary, {"X'00FF0D0A5C27'", "X''", "X'00FF10'"})}},
        {"my blob", Server::MariaDb, "BLOB", {}, {"X'000102FF'"}, myBytes(), {emptyCell, with(dbfBinary, {"X'000102FF'"})}},
        {"my bit", Server::MariaDb, "BIT(12)", "b'1'", {"b'101010101010'", "b'0'"}, {},
         {emptyCell}},
        {"my year", Server::MariaDb, "YEAR", "2000", {"1901", "2155", "0"}, {},
         {emptyCell}},
        {"my date", Server::MariaDb, "DATE", "'2000-01-01'", QStringList{"'0000-00-00'", "'1000-01-01'"} + dates, {},
         {{Sheets | Dbf, {"'0000-00-00'"}, "a zero date is no date for a spreadsheet or dBase III"}}},
        {"my datetime(3)", Server::MariaDb, "DATETIME(3)", "'2000-01-01'", QStringList{"'2024-02-29 23:59:59.999'"} + sheetStamps, {},
         {with(loHundredths, {"'2024-02-29 23:59:59.999'"}), with(dbfSeconds, QStringList{"'2024-02-29 23:59:59.999'"} + sheetStamps.mid(0, 3))}},
        {"my datetime(6)", Server::MariaDb, "DATETIME(6)", "'2000-01-01'",
         {"'2024-02-29 23:59:59.999999'", "'9999-12-31 23:59:59.999999'", "'2024-01-01 00:00:00.000001'",
          "'0000-00-00 00:00:00'", "'2024-01-01 12:00:00.5'"},
         {},
         {with(msOnly, {"'2024-02-29 23:59:59.999999'", "'9999-12-31 23:59:59.999999'", "'2024-01-01 00:00:00.000001'"}),
          {Sheets, {"'0000-00-00 00:00:00'"}, "a zero date is no date for a spreadsheet"},
          with(dbfSeconds, {"'2024-02-29 23:59:59.999999'", "'9999-12-31 23:59:59.999999'", "'2024-01-01 00:00:00.000001'", "'2024-01-01 12:00:00.5'"})}},
        {"my timestamp(6)", Server::MariaDb, "TIMESTAMP(6) NULL", "'2000-01-01 00:00:00'",
         {"'2024-06-30 23:59:59.999999'", "'2038-01-19 03:14:07.999999'"}, {},
         {with(msOnly, {"'2024-06-30 23:59:59.999999'", "'2038-01-19 03:14:07.999999'"}),
          with(dbfSeconds, {"'2024-06-30 23:59:59.999999'", "'2038-01-19 03:14:07.999999'"})}},
        {"my time(3)", Server::MariaDb, "TIME(3)", "'12:00:00'", {"'00:00:00.001'", "'23:59:59.999'", "'12:00:00'"}, {},
         {with(dbfSeconds, {"'00:00:00.001'", "'23:59:59.999'"})}},
        {"my time(6)", Server::MariaDb, "TIME(6)", "'12:00:00'",
         {"'23:59:59.999999'", "'838:59:59'", "'-12:30:00.5'", "'00:00:00.000001'"}, {},
         {with(msOnly, {"'23:59:59.999999'", "'00:00:00.000001'"}),
          {Sheets, {"'838:59:59'", "'-12:30:00.5'"}, "the import takes a time of day, not a span beyond a day or below zero"},
          with(dbfSeconds, {"'23:59:59.999999'", "'838:59:59'", "'-12:30:00.5'", "'00:00:00.000001'"})}},
    };
}

// Whether the column holds bytes (which text files carry as hex), from its declared type alone.
inline bool binaryColumn(const Case &c)
{
    const QString t = c.columnType.toUpper();
    return t.contains(QLatin1String("SUB_TYPE 0")) || t.contains(QLatin1String("OCTETS")) || t.contains(QLatin1String("BINARY"))
           || t == QLatin1String("BLOB");
}


// Creates the table (ID, V) of a case, empty.
inline void createTable(kvarta::Connection &conn, const Case &c, const QString &table)
{
    const QString def = c.defaultValue.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + c.defaultValue;
    conn.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, V %2%3)").arg(table, c.columnType, def));
}

// Creates the source table and puts one row per value into it, then the row of null.
inline void fillSource(kvarta::Connection &conn, const Case &c, const QString &table)
{
    createTable(conn, c, table);
    int id = 0;
    for (const QString &v : c.values)
        conn.execute(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (%2, %3)").arg(table).arg(++id).arg(v));
    conn.execute(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (%2, NULL)").arg(table).arg(++id));
}

// The IDs of the rows of either table that have no row of the same ID and the same value in the
// other, in order; empty when the two tables hold the same values.
inline QList<int> differingRows(kvarta::Connection &conn, const Case &c, const QString &a, const QString &b)
{
    const QString same = c.same.isEmpty()
        ? (c.server == Server::Firebird ? QStringLiteral("%1 IS NOT DISTINCT FROM %2") : QStringLiteral("%1 <=> %2"))
        : c.same;
    QList<int> out;
    for (const auto &[x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        const QString sql = QStringLiteral("SELECT X.ID FROM %1 X WHERE NOT EXISTS (SELECT 1 FROM %2 Y WHERE Y.ID = X.ID AND (%3))")
                                .arg(x, y, same.arg(QStringLiteral("X.V"), QStringLiteral("Y.V")));
        kvarta::Execution e = conn.execute(sql);
        QVector<QVariant> row;
        while (e.cursor && e.cursor->fetch(row)) out << row.value(0).toInt();
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The IDs of the rows that the case marks as not carried by the writer, and the reasons.
inline QList<int> markedRows(const Case &c, Writer w, QStringList *reasons = nullptr)
{
    QList<int> out;
    for (const Limit &l : c.limits) {
        if (!(l.writers & w)) continue;
        if (reasons) *reasons << l.reason;
        for (int id = 1; id <= c.values.size() + 1; ++id) {
            const QString value = id <= c.values.size() ? c.values.at(id - 1) : QStringLiteral("NULL");
            if (l.values.isEmpty() || l.values.contains(value)) out << id;
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Compares the source table with what came back through the writer: exactly the rows that the
// case marks for this writer may differ, and they must (a mark that no longer holds is an error
// too). Returns the failure, with the writer's own messages (note), or the empty string.
inline QString check(kvarta::Connection &conn, const Case &c, Writer w, const QString &source, const QString &back,
                     const QString &note = {})
{
    QStringList reasons;
    const QList<int> marked = markedRows(c, w, &reasons);
    const QList<int> differ = differingRows(conn, c, source, back);
    if (differ == marked) return {};
    auto values = [&c](const QList<int> &ids) {
        QStringList out;
        for (int id : ids) out << QStringLiteral("%1 (%2)").arg(id).arg(id <= c.values.size() ? c.values.at(id - 1).left(60) : QStringLiteral("NULL"));
        return out.join(QStringLiteral(", "));
    };
    QString msg = QStringLiteral("%1, %2: rows that differ: [%3]").arg(c.name, writerName(w), values(differ));
    if (!marked.isEmpty()) msg += QStringLiteral("; marked: [%1] (%2)").arg(values(marked), reasons.join(QStringLiteral("; ")));
    if (!note.isEmpty()) msg += QStringLiteral("; ") + note.left(2000);
    return msg;
}

} // namespace roundtrip
