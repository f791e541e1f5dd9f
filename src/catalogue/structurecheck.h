#pragma once
// "Check Structure" / "Update structure": compares a structure description script with the
// connected database (Firebird, SQL Server or MySQL) and produces the statements that bring the
// database in line with the script. No widgets: the window puts the result into the command area
// and, for "Update structure", runs it through the script runner.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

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

// One line of the script as the check reads it: blanks trimmed, TAB turned into blank, comments
// ("/* */", also across lines, and "--") removed, upper case except inside '...' literals.
// inComment carries an open "/*" from one line to the next. hasTerminator tells whether a ";"
// stands outside literals and comments.
QString prepareStructureLine(const QString &line, bool &inComment, bool &hasTerminator);

// One statement of the script: its prepared, non-empty lines and the script line numbers
// (1-based) they came from.
struct StructureStatement {
    QStringList lines;
    QVector<int> lineNumbers;
    bool terminated = false;   // ended by a line with ";" (not by the end of the file)
};

// Splits a script into statements: consecutive non-empty prepared lines up to the first line that
// carries a ";", or to the end of the file. Raises StructureScriptError for a comment still open
// at the end.
QVector<StructureStatement> readStructureStatements(const QStringList &scriptLines);

// What a statement is, and what the check takes from it.
struct StructureStatementInfo {
    QString wtodo = QStringLiteral("NO");   // "NO", "DOMAIN", "CREATE", "PRIMARY", "FOREIGN", "INDEX"
    QString wtable;
    QString wconstraint;     // primary key: its name, empty when the script gives none
    QString windex;
    QString wkeydef;         // key or index columns joined by "," without blanks
    QString domainName;      // "DOMAIN": the domain and its definition (up to the ";")
    QString domainDef;
    QString foreignLine;     // "FOREIGN": the statement as it is passed on
};

// Classifies a statement by its first line. Raises StructureScriptError when a later line starts
// another definition (the ";" before it is missing), when a definition has no ";" at the end of
// the file, and for names or key lists that the format does not allow.
StructureStatementInfo classifyStructureStatement(const StructureStatement &statement);

// Constraint names the server made for keys declared without a name (Firebird INTEG_nn and
// RDB$..., SQL Server PK__table__hex, MySQL PRIMARY). Such keys are compared by table and columns.
bool isGeneratedConstraintName(const QString &name);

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
    QString keydef;       // primary key: its columns joined by ","
    int lineNumber = 0;   // script line the item starts on
};

// The items of a CREATE TABLE statement: the text between its outer parentheses split at the
// commas that stand outside parentheses and literals, so a DEFAULT with a comma or NUMERIC(15,2)
// stays whole. Raises StructureScriptError for an item that is no column definition.
QVector<StructureTableItem> structureTableItems(const StructureStatement &statement);

// The check itself, on the data module's connection (da()). run() reads no file: it takes the
// script's lines and returns the generated statements (the window's wnewsql), one per line, each
// ending with ";", except a new table's CREATE TABLE which keeps its lines. The whole script is
// read and classified before the database is asked anything, so a bad script changes nothing.
class StructureCheck {
public:
    QStringList run(const QStringList &scriptLines);

private:
    struct KeyNow {
        bool exists = false;
        QString name;
        QString columns;   // joined by ","
    };
    void checkTable(const StructureStatement &st, const QVector<StructureTableItem> &items,
                    StructureStatementInfo &info);
    void checkPrimaryKey(const StructureStatementInfo &info);
    void checkIndex(const StructureStatementInfo &info);
    bool tableExists(const QString &wtable);
    QString tableName(const QString &wtable) const;   // the name to write (MySQL: the stored one)
    KeyNow primaryKeyNow(const QString &wtable);
    KeyNow indexNow(const QString &wtable, const QString &windex);
    QString scriptColumnType(const StructureTableItem &item, QString &domainName);
    void add(const QString &statement) { m_wnewsql << statement; }

    QString m_driver;
    QStringList m_notnull;               // Firebird NOT NULL constraints as "TABLE.COLUMN"
    QHash<QString, QString> m_mysqlNames;   // upper-case table name -> stored name
    QStringList m_domain, m_domaindef;   // domains of the script, in script order
    QStringList m_wnewsql;
};

// Reads the script file and puts the statements into pvalt. A missing file shows
// "Definíciós file: <name> nem található" and returns false with pvalt untouched; a bad script or
// a failing catalogue query raises, also leaving pvalt untouched. wdatabase is the connection's
// database parameter (not used otherwise).
bool StructureFromSQL(const QString &pdeffile, const QString &wdatabase, QStringList &pvalt);

// The question "Update structure" asks before running the statements.
QString structureUpdateQuestion();

} // namespace kvarta
