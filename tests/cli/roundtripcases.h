#pragma once
// Edge values of every column type, for round trips of the writers: each case is one column type
// on one server with the values (as SQL expressions) that are put into a table, written out and
// read back into the emptied table, and compared with an exact copy made on the server - value by
// value in the database, never as text in a file.
//
// A writer's test fills the source table (fillSource), saves the exact copy (the server copies
// its own values), writes and reloads the table its own way, and counts the rows that differ
// (differingRows). Add the writers' paths to the test, not copies of this table.
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/connection.h"
#include "util/errors.h"

namespace roundtrip {

enum class Server { Firebird, MariaDb };

struct Case {
    QString name;
    Server server;
    QString columnType;    // the column's SQL type
    QString defaultValue;  // a DEFAULT of the column, so that a null written as "take the default" shows
    QStringList values;    // SQL expressions, one row each; a null row is added
    QString same;          // how two values %1 and %2 are the same; empty: the server's null-safe =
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
    return {
        // ---- Firebird ----
        {"fb smallint", Server::Firebird, "SMALLINT", "5", {"-32768", "32767", "0"}, {}},
        {"fb integer", Server::Firebird, "INTEGER", "5", {"-2147483648", "2147483647"}, {}},
        {"fb bigint", Server::Firebird, "BIGINT", "5", {"-9223372036854775808", "9223372036854775807"}, {}},
        {"fb numeric(18,4)", Server::Firebird, "NUMERIC(18,4)", "5",
         {"99999999999999.9999", "-99999999999999.9999", "-0.0001", "0"}, {}},
        {"fb numeric(9,2)", Server::Firebird, "NUMERIC(9,2)", "5", {"-1234567.89", "0.01"}, {}},
        {"fb double", Server::Firebird, "DOUBLE PRECISION", "5",
         {"0.1e0", "1e0/3e0", "-2.5e300",
          // the largest, the smallest normal and subnormal, near the smallest normal
          "179769313486231570e291 * 1e0", "POWER(2e0, -1022)", "POWER(2e0, -1074)", "POWER(2e0, -1021) * 0.5e0 + POWER(2e0, -1074)",
          "4503599627370497e0 * POWER(2e0, -1070)", "0e0"},
         fbFloat()},
        {"fb float", Server::Firebird, "FLOAT", "5",
         {"0.1e0", "1e0/3e0", "16777215e0 * POWER(2e0, 104)", "POWER(2e0, -126)", "POWER(2e0, -149)", "-0e0", "47.4979123e0"},
         fbFloat()},
        {"fb char", Server::Firebird, "CHAR(12)", "'dflt'", {"'abc'", "''", "'Győr'"}, fbText()},
        {"fb varchar", Server::Firebird, "VARCHAR(200)", "'dflt'",
         {markers, "'/*'", "'*/'", "'a*/b/*c'", crlf, "' lead and trail  '", "''", "'ő''ű\"é:param\\n\\'", "'𝄞 emoji 😀'"},
         fbText()},
        {"fb blob text", Server::Firebird, "BLOB SUB_TYPE TEXT", "'dflt'",
         {markers, crlf, "''", "'ÁRVÍZTŰRŐ tükörfúrógép 😀'", "'" + QString(5000, u'x') + "'",
          // longer than one Firebird literal holds (16383 characters)
          "CAST(LPAD('', 8000, 'ő') AS BLOB SUB_TYPE TEXT) || LPAD('', 8000, '😀') || LPAD('', 8000, 'x')"},
         fbText()},
        {"fb blob binary", Server::Firebird, "BLOB SUB_TYPE 0", {},
         {"X'00FF0D0A2F2A'", "X'00'", "X''"}, {}},
        {"fb varbinary", Server::Firebird, "VARCHAR(10) CHARACTER SET OCTETS", {}, {"X'00FF0D0A'", "X''"}, fbText()},
        {"fb date", Server::Firebird, "DATE", "'2000-01-01'", {"'2000-02-29'", "'0001-01-01'", "'9999-12-31'", "'1899-12-30'"}, {}},
        {"fb time", Server::Firebird, "TIME", "'12:00:00'",
         {"'00:00:00.0001'", "'23:59:59.9999'", "'12:34:56.789'", "'00:00:00'"}, {}},
        {"fb timestamp", Server::Firebird, "TIMESTAMP", "'2000-01-01 00:00:00'",
         {"'2024-01-01 00:00:00.0001'", "'2024-02-29 23:59:59.9999'", "'9999-12-31 23:59:59.9999'",
          "'0001-01-01 00:00:00'", "'2024-01-01 12:00:00.5'"},
         {}},
        {"fb boolean", Server::Firebird, "BOOLEAN", "TRUE", {"TRUE", "FALSE"}, {}},

        // ---- MariaDB ----
        {"my tinyint", Server::MariaDb, "TINYINT", "5", {"-128", "127"}, {}},
        {"my bigint", Server::MariaDb, "BIGINT", "5", {"-9223372036854775808", "9223372036854775807"}, {}},
        {"my bigint unsigned", Server::MariaDb, "BIGINT UNSIGNED", "5", {"18446744073709551615", "0"}, {}},
        {"my decimal(30,10)", Server::MariaDb, "DECIMAL(30,10)", "5",
         {"12345678901234567890.1234567891", "-0.0000000001"}, {}},
        {"my double", Server::MariaDb, "DOUBLE", "5",
         {"0.1e0", "1e0/3e0", "1.7976931348623157e308", "2.2250738585072014e-308", "4.9406564584124654e-324",
          "1.0000000000000001e-307", "-2.5e300", "-0e0"},
         myFloat()},
        {"my float", Server::MariaDb, "FLOAT", "5", {"0.5e0", "-2.25e0", "1.401298464324817e-45", "-0e0"}, myFloat()},
        // MariaDB sends FLOAT values with 6 significant digits (its text protocol): these are
        // changed already when they are read (see knownLimitation).
        {"my float beyond 6 digits", Server::MariaDb, "FLOAT", "5",
         {"1e0/3e0", "3.4028234663852886e38", "1.1754943508222875e-38"}, myFloat()},
        {"my varchar", Server::MariaDb, "VARCHAR(200)", "'dflt'",
         {"'it''s /* not a comment */ -- nor this; x'", "CONCAT('a', CHAR(13), CHAR(10), 'b', CHAR(13), 'c', CHAR(9), 'd')",
          "'back\\\\slash \\\\n \\\\'' end\\\\'", "'trail  '", "''", "'𝄞 emoji 😀'", "CONCAT('nul', CHAR(0), 'x')"},
         myText()},
        {"my varchar _bin", Server::MariaDb, "VARCHAR(50) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", "'dflt'",
         {"'Győr'", "'ABC abc'", "''"}, myText()},
        {"my text", Server::MariaDb, "TEXT", "'dflt'", {"'/* x */'", "REPEAT('y', 5000)"}, myText()},
        {"my json", Server::MariaDb, "JSON", {}, {"'{\"a\": [1, 2.5, \"\\\\u00e9\"]}'", "'[]'"}, myText()},
        {"my varbinary", Server::MariaDb, "VARBINARY(20)", {}, {"X'00FF0D0A5C27'", "X''"}, myBytes()},
        {"my blob", Server::MariaDb, "BLOB", {}, {"X'000102FF'"}, myBytes()},
        {"my bit", Server::MariaDb, "BIT(12)", "b'1'", {"b'101010101010'", "b'0'"}, {}},
        {"my year", Server::MariaDb, "YEAR", "2000", {"1901", "2155", "0"}, {}},
        {"my date", Server::MariaDb, "DATE", "'2000-01-01'", {"'0000-00-00'", "'2024-02-29'", "'1000-01-01'", "'9999-12-31'"}, {}},
        {"my datetime(6)", Server::MariaDb, "DATETIME(6)", "'2000-01-01'",
         {"'2024-02-29 23:59:59.999999'", "'9999-12-31 23:59:59.999999'", "'2024-01-01 00:00:00.000001'",
          "'0000-00-00 00:00:00'", "'2024-01-01 12:00:00.5'"},
         {}},
        {"my timestamp(6)", Server::MariaDb, "TIMESTAMP(6) NULL", "'2000-01-01 00:00:00'",
         {"'2024-06-30 23:59:59.999999'", "'2038-01-19 03:14:07.999999'"}, {}},
        {"my time(6)", Server::MariaDb, "TIME(6)", "'12:00:00'",
         {"'23:59:59.999999'", "'838:59:59'", "'-12:30:00.5'", "'00:00:00.000001'"}, {}},
    };
}

// Why a case does not come back unchanged yet, or empty.
inline QString knownLimitation(const Case &c)
{
    if (c.name == QLatin1String("my float beyond 6 digits"))
        return QStringLiteral("MariaDB's text protocol sends FLOAT with 6 significant digits");
    return {};
}

// Whether the column holds bytes (which text files carry as hex), from its declared type alone.
inline bool binaryColumn(const Case &c)
{
    const QString t = c.columnType.toUpper();
    return t.contains(QLatin1String("SUB_TYPE 0")) || t.contains(QLatin1String("OCTETS")) || t.contains(QLatin1String("BINARY"))
           || t == QLatin1String("BLOB");
}

inline QString serverName(Server s) { return s == Server::Firebird ? QStringLiteral("Firebird") : QStringLiteral("MariaDB"); }

// Creates the source table (ID, V) and puts one row per value into it, then a row of null.
inline void fillSource(kvarta::Connection &conn, const Case &c, const QString &table)
{
    const QString def = c.defaultValue.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + c.defaultValue;
    conn.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, V %2%3)").arg(table, c.columnType, def));
    int id = 0;
    for (const QString &v : c.values)
        conn.execute(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (%2, %3)").arg(table).arg(++id).arg(v));
    conn.execute(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (%2, NULL)").arg(table).arg(++id));
}

// The rows of one table that have no row of the same ID and the same value in the other, in both
// directions, as "ID" texts; the empty list when the two tables hold the same values.
inline QStringList differingRows(kvarta::Connection &conn, const Case &c, const QString &a, const QString &b)
{
    const QString same = c.same.isEmpty()
        ? (c.server == Server::Firebird ? QStringLiteral("%1 IS NOT DISTINCT FROM %2") : QStringLiteral("%1 <=> %2"))
        : c.same;
    QStringList out;
    for (const auto &[x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        const QString sql = QStringLiteral("SELECT X.ID FROM %1 X WHERE NOT EXISTS (SELECT 1 FROM %2 Y WHERE Y.ID = X.ID AND (%3)) ORDER BY X.ID")
                                .arg(x, y, same.arg(QStringLiteral("X.V"), QStringLiteral("Y.V")));
        kvarta::Execution e = conn.execute(sql);
        QVector<QVariant> row;
        while (e.cursor && e.cursor->fetch(row)) out << x + u'.' + row.value(0).toString();
    }
    return out;
}

} // namespace roundtrip
