#pragma once
// Reads a structure description script (as "Save structure" writes it, or written by hand in the
// same form): its lines prepared, cut into statements, classified, and the column lists of its
// tables. Reads SQL through the one scanner; knows nothing of databases.
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/sqlscanner.h"
#include "util/errors.h"

namespace kvarta {

// A structure script that cannot be read: an unterminated comment, a statement without ";",
// a line that is no definition, a length that is not a number, a name longer than the script
// format allows. The message names the script's line.
class StructureScriptError : public Error {
public:
    using Error::Error;
    QString className() const override { return QStringLiteral("EStructureScriptError"); }
};

// Prepares the lines of a script one after another, as the check reads them: blanks trimmed, TAB
// turned into blank, comments ("/* */" and "--") removed, upper case except inside '...' literals
// and quoted names. Literals, quoted names and comments may go on over several lines.
class StructureLineReader {
public:
    // hasTerminator tells whether a ";" stands outside literals, quoted names and comments.
    QString prepare(const QString &line, bool &hasTerminator);
    // The terminator from the next line on (a SET TERM statement of the script changes it).
    void setTerminator(const QString &terminator) { m_scanner.setTerminator(terminator); }
    // What is still open after the lines read so far, and the line where it began.
    bool insideOpen() const { return m_scanner.insideOpen(); }
    SqlToken::Kind openKind() const { return m_scanner.openKind(); }
    int openLine() const { return m_scanner.openLine(); }

private:
    SqlScanner m_scanner;
    int m_lineNo = 0;
};

// One statement of the script: its prepared, non-empty lines and the script line numbers
// (1-based) they came from.
struct StructureStatement {
    QStringList lines;
    QVector<int> lineNumbers;
    bool terminated = false;   // ended by a line with ";" (not by the end of the file)
};

// Splits a script into statements: consecutive non-empty prepared lines up to the first line that
// carries the terminator (";", or what a SET TERM statement of the script set), or to the end of
// the file. Raises StructureScriptError for a comment, literal or
// quoted name still open at the end.
QVector<StructureStatement> readStructureStatements(const QStringList &scriptLines);

// What a statement is, and what the check takes from it.
// Names (tables, columns, constraints, indexes, domains) are kept as the catalogue holds them: a
// "quoted" name without its quotes, any other name upper-cased.
struct StructureStatementInfo {
    // "NO", "DOMAIN", "CREATE", "PRIMARY", "FOREIGN", "INDEX", "UNIQUE" (a unique constraint),
    // "CHECK" (a check constraint)
    QString wtodo = QStringLiteral("NO");
    QString wtable;
    QString wconstraint;     // primary key, unique or check constraint: its name, empty when none
    QString windex;
    QString wkeydef;         // key or index columns joined by "," without blanks
    QStringList keyColumns;  // the same columns one by one
    bool indexUnique = false, indexDescending = false;
    QString indexExpression; // COMPUTED BY index: its expression (structureNormalizedText)
    QString checkText;       // "CHECK": "CHECK (...)" (structureNormalizedText)
    QString domainName;      // "DOMAIN": the domain and its definition (up to the ";")
    QString domainDef;
    QString foreignLine;     // "FOREIGN": the statement as it is passed on
    QString statementText;   // the prepared statement on one line, without its terminator
};

// Classifies a statement by its first line. Raises StructureScriptError when a later line starts
// another definition (the ";" before it is missing), when a definition has no ";" at the end of
// the file, and for names or key lists that the format does not allow.
StructureStatementInfo classifyStructureStatement(const StructureStatement &statement);

// The type of a column or domain definition in one comparable form: VARCHAR(n), CHAR(n),
// NUMERIC(p,s), DECIMAL(p,s), INTEGER, SMALLINT, BIGINT, FLOAT, DOUBLE PRECISION,
// BLOB SUB_TYPE n, DATE, TIME, TIMESTAMP, BOOLEAN, ... Text after the type (DEFAULT, NOT NULL,
// CHARACTER SET, COLLATE ...) is not part of it. Empty when the first word is not a known type.
// Raises StructureScriptError for a length or precision that is not a number.
QString canonicalColumnType(const QString &definition);

// One item of a CREATE TABLE column list (a column, or a table-level primary key).
struct StructureTableItem {
    enum Kind { Column, PrimaryKey, Other } kind = Other;
    QString text;         // the item as written (wsor), without the separating comma
    QString name;         // column name, or the key's constraint name (empty when none)
    QString definition;   // column: the text after the name (wsor1)
    QString typeWord;     // column: the first word of the definition (a type or a domain)
    bool computed = false; // column: COMPUTED BY (or GENERATED ALWAYS AS) an expression
    bool notNull = false; // column: declared NOT NULL (or IDENTITY, which implies it)
    QString keydef;       // primary key: its columns joined by ","
    int lineNumber = 0;   // script line the item starts on
};

// The items of a CREATE TABLE statement: the text between its outer parentheses split at the
// commas that stand outside parentheses and literals, so a DEFAULT with a comma or NUMERIC(15,2)
// stays whole. Raises StructureScriptError for an item that is no column definition.
QVector<StructureTableItem> structureTableItems(const StructureStatement &statement);

// SQL text in the one form the check compares: each line prepared as the script's lines are
// (comments removed, upper case outside literals and quoted names), blanks collapsed, none just
// inside parentheses.
QString structureNormalizedText(const QString &text);

// Raises StructureScriptError naming the script's line.
[[noreturn]] void structureScriptFail(int line, const QString &what);

// The text with its '...' literals blanked out, so keywords are searched only in the SQL itself.
QString structureWithoutLiterals(const QString &s);

} // namespace kvarta
