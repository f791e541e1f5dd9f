#pragma once
// The control tables that drive the generated edit forms (VEZERLO, PVEZERLO, TABLAK), the rights
// code rule, the record that carries a picked row between windows, and what the data module keeps
// for the maintenance windows (its control-table queries and the statement generator's lists).
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace kvarta {

class DataModule;
class Query;

// Query texts, line by line, exactly as the queries carry them.
QStringList vezerloSql();    // parameter :modul  (text)
QStringList pvezerloSql();   // parameter :panel  (text)
QStringList tabla1Sql();     // parameter :ptablanev (text)

// Rights code: false exactly when the code with a..z upper-cased (not trimmed) is "X".
bool Jogosult(const QString &pjog);

// One row of a control table as read: every column the table has, by upper-case name. Reading a
// column the table does not have fails with the data-access layer's error naming that column, so
// that a missing must-exist column stops whatever needed it at the first row that needs it.
class ControlRow {
public:
    ControlRow() = default;
    ControlRow(QString source, QHash<QString, QVariant> values)
        : m_source(std::move(source)), m_values(std::move(values)) {}

    bool has(const QString &column) const { return m_values.contains(column.toUpper()); }
    // Must-exist reads: raise ProgramError "<query>: Field '<column>' not found" when absent.
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;   // null -> empty text
    bool isNull(const QString &column) const;
    int integer(const QString &column) const;     // null -> 0; a text is read as a number, "" -> 0
    // Optional reads: empty / 0 when the column is absent.
    QString optText(const QString &column) const { return has(column) ? text(column) : QString(); }

private:
    QString m_source;
    QHash<QString, QVariant> m_values;
};

// The rows of one control-table query, in the order it returned them, with the declared
// character length of each column (the length of MEGNEVEZES sets the label width of a form).
struct ControlTable {
    QString source;                       // the query's name, for error texts
    QStringList columns;                  // upper case, in query order
    QHash<QString, int> declaredLength;   // upper-case name -> characters
    QVector<ControlRow> rows;

    bool hasColumn(const QString &c) const { return columns.contains(c.toUpper()); }
    // Raises the missing-field error when the column does not exist.
    int lengthOf(const QString &c) const;
};

// Walks an open query from its first row into a ControlTable (the query is left at its end).
ControlTable readControlTable(Query &pq);

// Reading the control tables: close, set the text parameter, open, read every row.
ControlTable readVezerlo(Query &q_vezerlo, const QString &pmodul);
ControlTable readPvezerlo(Query &q_pvezerlo, const QString &ppanel);
ControlTable readTabla1(Query &q_tabla1, const QString &ptablanev);

// Optional VEZERLO columns, looked for once per form build.
struct VezerloOptionalColumns {
    bool charcase = false, irhatjaJog = false, pwdchar = false, pvezerlo = false, editmask = false,
         notnull = false, ecolor = false;
    static VezerloOptionalColumns of(const ControlTable &t);
};

// One column of one picked row.
struct TSelectedRecord {
    QString nev;      // column name
    QString tipus;    // program-wide type name ("VARCHAR", "INTEGER", ...)
    QVariant ertek;   // the value; null when the pick was cleared
};
using TSelectedRow = QVector<TSelectedRecord>;

// Position of the element named pnev (exact, case-sensitive); -1 when none.
int RekordPos(const TSelectedRow &prekord, const QString &pnev);
// Value of the named element as text (AnyToText); empty for an empty or unknown name.
QString MezoErtek(const TSelectedRow &prekord, const QString &pnev);

// What the data module keeps for the maintenance windows: the control-table queries and the
// work queries (children, so that SetAllConnection binds them with the rest), the statement
// generator's work lists and the picked row handed to master-data windows. One instance is made
// as a child of the data module by attach().
class MaintenanceModule : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceModule(DataModule *pda);
    // The instance of the data module, made on first use.
    static MaintenanceModule &attach(DataModule &pda);

    Query *q_vezerlo;
    Query *q_pvezerlo;
    Query *q_tabla1;
    Query *q_szotvan;   // texts set at each use
    Query *q_labels;

    QStringList winsert, wupdate, wdelete, walues;
    QStringList wwhere, wdmezok, wdertekek;   // kept for callers; nothing fills them
    TSelectedRow wdrekord;
    QString language = QStringLiteral("MAGYAR");
};

} // namespace kvarta
