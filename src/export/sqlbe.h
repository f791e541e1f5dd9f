#pragma once
// The INSERT script: the one text form of table rows that the program writes and that its own
// script runner reads back into the server the rows came from, every value unchanged. Optionally
// one "Delete From" line, then one INSERT statement per row naming every column, a null as NULL;
// text is quoted as stored (comment markers included), binary values are X'...' literals,
// numbers are written exactly, dates and times as quoted ISO literals to their last digit, and
// long statements are broken into lines of less than 1023 characters whose continuation lines
// begin with ",".
#include <QFile>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "db/connection.h"
#include "db/fieldtype.h"
#include "util/safefile.h"
#include "util/textfile.h"

namespace kvarta {

class Query;

// A statement line reaches this length only when a single name or value alone is longer.
constexpr int WMAXLINELENGTH = 1023;

// How the server a script goes back to reads literals.
struct SqlLiteralRules {
    DatabaseKind kind = DatabaseKind::Firebird;
    bool backslashEscapes = false;   // MySQL without NO_BACKSLASH_ESCAPES: "\" starts an escape
};
// The rules of the connection's server (MySQL's sql_mode is asked); Firebird's without one.
SqlLiteralRules sqlLiteralRules(Connection *conn);

// A text as an SQL literal that reads back as exactly the same text: "'" + text with every "'"
// doubled + "'"; comment markers are kept (the runner reads a literal whole). A CR, which the
// line-by-line reading of a script would not keep, is written by its code ('a'||ASCII_CHAR(13)||'b'
// on Firebird, '\r' on MySQL); on MySQL a backslash is doubled and a NUL written '\0' (without
// backslash escapes such a text is CONVERT(X'...' USING utf8mb4)). On Firebird a text longer than
// one literal holds (16383 characters) is joined from pieces ('...'||'...'). Throws ConvertError
// for a NUL in a Firebird text, which no literal can hold.
QString sqlQuotedText(const QString &text, const SqlLiteralRules &rules = {});

// The SQL text of one non-null value of a column of the given type. Text and boolean values are
// quoted ("True"/"False" for booleans); binary values (blobs, binary strings) are binary literals
// X'...' in upper-case hex, so they reload byte for byte; dates, times and timestamps are quoted
// literals ('2000-02-29', '12:00:00', '2024-01-01 12:00:00', fractions of a second to the digit
// the server gave, MySQL's zero dates as they are); integers and decimals are written digit for
// digit as they arrive; floating-point values in a form the server reads back to the same bits:
// the shortest text that reads back as the number (for a single-precision column the same
// single-precision number, whether it arrives as a float or widened to a double) where the
// server reads that text exactly, else an exact expression (Firebird's reading of long decimal
// texts is a little off and refuses some: 4503599627370497e0*POWER(2e0,-1074)); -0 as "-0e0".
// Numbers always use "." as the decimal separator. Throws ConvertError for a value the type's
// form cannot hold (a non-numeric text in a number column, an invalid date, an infinite double).
QString sqlValueText(const QVariant &value, FieldType type, const SqlLiteralRules &rules = {});

// The column names and SQL values of one row of an INSERT statement: every column (or the given
// ones, in their order), a null as NULL. A value that cannot be written throws ConvertError
// naming the row (rowNumber) and the column - on Firebird also a row whose statement would pass
// the server's 64 KiB limit (naming its longest value's column).
void insertRowTexts(const QVector<FieldDef> &fields, const std::function<QVariant(int)> &valueOf,
                    const QList<int> &columns, const SqlLiteralRules &rules, qint64 rowNumber,
                    QStringList &names, QStringList &values);

// The same value without the SQL quoting: the text itself (booleans "True"/"False"), binary values
// as upper-case hex digits, dates "2000-02-29", times "12:00:00", timestamps "2024-01-01 12:00:00"
// (the fraction of a second added when not zero), numbers in their shortest exact text with "."
// as the decimal separator. The same in every locale. Throws ConvertError as sqlValueText does.
QString exactValueText(const QVariant &value, FieldType type);

// The table a query's SQL text reads: the first name after the word FROM and a blank on the same
// line (or at the start of a line after a line that is just "FROM"), outside literals, quoted names
// and comments; upper-cased unless keepCase (servers whose table names are case-sensitive), a
// quoted name as written, "schema.table" whole. Empty when none.
QString tableNameFromSql(const QStringList &lines, bool keepCase = false);

// The table name the statements use when none is given: from the query's SQL text, else the
// query's own (component) name. The name from the text is upper-cased, except on a server whose
// table names are case-sensitive (MySQL/MariaDB with lower_case_table_names = 0), where an
// upper-cased name would name another table: there it stays as written.
QString insertTableName(const Query &query);

// "Delete From " + table + ";"
QString deleteStatementLine(const QString &table);

// One INSERT statement as the lines it is written on; names and values are parallel lists of
// the row's non-null columns.
QStringList insertStatementLines(const QString &table, const QStringList &names,
                                 const QStringList &values);

// Writes an INSERT script one line at a time, so that a row is the most it ever holds. The file
// is written through a SafeFileWriter: it replaces the old file only on commit(), once every byte
// is on the disk, so a failure leaves the old file (or none) behind, never a truncated one; a
// device or FIFO is written directly. When appending, the old content is copied
// first and the new lines follow in the old file's encoding (a missing final line end is added).
// Errors throw InOutError naming the file.
class InsertScriptWriter {
public:
    InsertScriptWriter(const QString &path, bool append);
    ~InsertScriptWriter();   // without commit() the target stays as it was
    InsertScriptWriter(const InsertScriptWriter &) = delete;
    InsertScriptWriter &operator=(const InsertScriptWriter &) = delete;

    void writeLine(const QString &line);
    void writeDelete(const QString &table) { writeLine(deleteStatementLine(table)); }
    // The INSERT statement of the query's current row, the rowNumber-th written (for messages).
    void writeRow(const QString &table, const Query &query, qint64 rowNumber, const SqlLiteralRules &rules);
    void commit();

    TextEncoding encoding() const { return m_encoding; }

private:
    bool copyOldContent();   // true when the old text does not end with a line end
    [[noreturn]] void fail(const QString &why);

    QString m_path;
    SafeFileWriter m_file;
    TextEncoding m_encoding = TextEncoding::Locale;
    QStringEncoder m_encoder;
    bool m_committed = false;
};

// Asks the user for a target file; an empty result means cancelled.
using TargetFileChooser = std::function<QString()>;

// Writes the rows of qmi (opened when it is not open) as an INSERT script to pfilename. An empty
// data set writes nothing at all. An empty pfilename asks chooseTarget (nothing is written when
// there is none or the user cancels). ptablename empty: the name comes from insertTableName().
// pappend adds to the end of an existing file instead of replacing it; p1delete writes the
// "Delete From" line first. The query is left after its last row.
void SQLbe(Query &qmi, const QString &pfilename, const QString &ptablename, bool pappend,
           bool p1delete, const TargetFileChooser &chooseTarget = {});

// The "Delete From" line (when p1delete) and the INSERT statements of the rows of qmi, which is
// open and not empty, into writer; the caller commits. The query is left after its last row.
void writeInsertScript(Query &qmi, InsertScriptWriter &writer, const QString &table, bool p1delete);

} // namespace kvarta
