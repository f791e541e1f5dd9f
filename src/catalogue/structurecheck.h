#pragma once
// "Check Structure" / "Update structure": compares a structure description script (read by
// structurescript.h) with the connected database (Firebird, SQL Server or MySQL) and produces the
// statements that bring the database in line with the script. No widgets: the window puts the result into the command area
// and, for "Update structure", runs it through the script runner.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "db/connection.h"

#include "catalogue/structurescript.h"

namespace kvarta {

// Constraint names the server made for keys declared without a name (Firebird INTEG_nn and
// RDB$..., SQL Server PK__table__hex, MySQL PRIMARY). Such keys are compared by table and columns.
bool isGeneratedConstraintName(const QString &name);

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
        bool unique = false, descending = false;
        QString expression;   // of a COMPUTED BY index (structureNormalizedText)
    };
    void checkTable(const StructureStatement &st, const QVector<StructureTableItem> &items,
                    StructureStatementInfo &info);
    void checkPrimaryKey(const StructureStatementInfo &info);
    void checkIndex(const StructureStatementInfo &info);
    void checkUnique(const StructureStatementInfo &info);
    void checkCheck(const StructureStatementInfo &info);
    // A name as it stands in the statements made for the connection's server.
    QString sqlName(const QString &name) const;
    QString nameList(const QStringList &names) const;   // sqlName of each, joined by ","
    bool tableExists(const QString &wtable);
    QString tableName(const QString &wtable) const;   // the name to write (MySQL: the stored one)
    KeyNow primaryKeyNow(const QString &wtable);
    KeyNow indexNow(const QString &wtable, const QString &windex);
    QString scriptColumnType(const StructureTableItem &item, QString &domainName);
    void add(const QString &statement) { m_wnewsql << statement; }

    bool is(DatabaseKind kind) const { return m_kind && *m_kind == kind; }

    std::optional<DatabaseKind> m_kind;   // of the data module's connection when the check began
    QSet<QString> m_notnull;             // Firebird NOT NULL constraints as "TABLE.COLUMN"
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
