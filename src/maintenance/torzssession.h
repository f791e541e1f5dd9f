#pragma once
// The master-data window's state and rules, without widgets: which rows are browsed (the browse
// statement), the form's state, the key and the row to come back to, reopening, searching, the
// record check, saving, deleting and the picked row. The window shows what the session holds and
// hands it what the form holds (FormValues), so every rule runs on a real database without a
// display.
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "maintenance/browsepaging.h"
#include "maintenance/controltables.h"
#include "maintenance/formstate.h"
#include "maintenance/recordbinding.h"

class QWidget;

namespace kvarta {

class Connection;
class Query;

// The statement behind the browsed rows: "Select * From", the table, the condition (empty or
// "WHERE ..."), the order ("order by ...").
struct BrowseStatement {
    QString table;       // as it stands in a statement
    QString condition;
    QString order;
    QStringList lines() const;
};

// What the window is opened with (Torzskezel).
struct TorzsOpening {
    QString table;            // upper case, or as stored
    QString module;           // the VEZERLO module; "X" for the column-based form
    QString tablanev;         // display name (TABLAK.MEGNEVEZES, or the table)
    QString where;            // the caller's condition, with or without WHERE
    QString locate;           // searched for when the window opens
    QString defaultValue;     // handed to After_Insert with defaultField
    QString defaultField;
    bool editable = false;    // the caller wants editing and the table's rights allow it
    bool newestFirst = false; // "order by 2 desc"
    bool picking = false;     // opened to pick a row
};

// Runs a piece of server work that may take long (what: the status text); the window shows it is
// busy meanwhile and may stop it through the connection. The default runs it at once.
using BusyRunner = std::function<void(const QString &what, Connection *connection, const std::function<void()> &work)>;

class TorzsSession : public QObject {
    Q_OBJECT
public:
    explicit TorzsSession(QObject *parent = nullptr);
    ~TorzsSession() override;

    // ---- Opening -------------------------------------------------------------------------------
    // Takes what the caller asked for; the rows are to be read again when the condition or the
    // ordering changed, or when the form is to be built.
    void open(const TorzsOpening &popening);
    const TorzsOpening &opening() const { return m_opening; }
    QString table() const { return m_opening.table; }
    // The fixed condition of the browsed rows ("WHERE ..." or empty).
    QString where() const { return m_where; }
    bool editable() const { return m_opening.editable; }
    bool needsBuild() const { return m_needsBuild; }
    bool needsReread() const { return m_needsReread; }
    void setNeedsBuild(bool p) { m_needsBuild = p; }
    void clearReread() { m_needsReread = false; }

    // Building the form: the table opened without rows (its columns are what the form is built
    // from), its key read; then, with the grid's columns named by the form, the insert, update
    // and delete statements and the duplicate check generated.
    void beginBuild();
    void finishBuild(const QStringList &pgridColumns);
    QStringList gridColumns() const { return m_gridColumns; }

    // ---- Rows ----------------------------------------------------------------------------------
    Query &browse() const { return *m_browse; }
    Query &insertStatement() const { return *m_insert; }
    Query &updateStatement() const { return *m_update; }
    const BrowseStatement &statement() const { return m_statement; }
    // Whether the table has a column AKTIV (read at each showing).
    bool readHasAktiv();
    bool hasAktiv() const { return m_hasAktiv; }
    // The only-active filter and the chosen grid column to order by (-1: none).
    void setOnlyActive(bool p) { m_onlyActive = p; }
    void setOrderIndex(int p) { m_orderIndex = p; }
    int orderIndex() const { return m_orderIndex; }
    // Reads the rows with the condition and order, coming back to the row it was on (or to the
    // row saved last). A failure is told and leaves the rows closed.
    void openRows();
    // The number of rows, asked of the server (a big table is not read to count it; its count
    // runs through prun). -1 when the count was stopped.
    int rowCount(const BusyRunner &prun = {});
    QVariant currentValue(const QString &pcolumn) const;
    bool hasCurrentRow() const;

    // ---- Key -----------------------------------------------------------------------------------
    QString key() const { return m_key; }
    int keyCount() const { return m_keyCount; }
    QStringList keyFields() const { return m_keyFields; }

    // ---- State ---------------------------------------------------------------------------------
    FormState state() const { return m_state; }
    void setState(FormState p) { m_state = p; }
    bool editing() const { return isEditing(m_state); }

    // Whether the form holds something not saved: always in Insert; in Update when a field the
    // update writes differs from what it showed (a memo: when it was touched).
    bool dataChanged(const FormValues &pform) const;
    // The record check before a save: mandatory fields left empty and a duplicate key; the
    // problems as the message lists them, empty when there are none.
    QString recordProblems(const FormValues &pform);

    // ---- Saving and deleting -------------------------------------------------------------------
    enum class PostResult { Refused, Failed, Saved };
    // Before_Post, the record check (its message told), the insert or update; when saved, the
    // rows are read again on the saved row, After_Post runs and the state is Browse. phookForm is
    // what the hooks get as the form.
    PostResult post(const FormValues &pform, QWidget *phookForm = nullptr);
    // Deletes the current row: refused without a key; Before_Delete and the question decide; the
    // rows are read again. True when the row was deleted.
    bool deleteCurrent();
    // Entering Insert (new: the insert's parameters get their defaults) and Update.
    void beginInsert();
    void beginUpdate();

    // ---- Searching -----------------------------------------------------------------------------
    // The search box's text: the row whose column of the chosen order starts with the longest
    // prefix of it (letter case not minded); the first row for an empty text. On a big table the
    // server is asked, through prun.
    // pmaxLength: at most that much of the text counts (the search box's limit; 0: no limit).
    void search(const QString &ptext, int pmaxLength, const BusyRunner &prun = {});
    // After the order changed: reads the rows again and makes the first row equal to (or
    // starting with) ptext current. The width of the order column (0: unknown) is returned so
    // the search box can be cut to it.
    // On a big table the work runs through prun, which must keep the window off the rows while
    // it lasts (they are read again on its thread); stopped, the rows are left closed.
    int reorder(const QString &ptext, const BusyRunner &prun = {});

    // ---- Picking -------------------------------------------------------------------------------
    // The current row column by column, or every column null (pcleared).
    TSelectedRow pickedRow(bool pcleared) const;

private:
    // openRows, raising what failed.
    void reopenRows();
    int reorderRows(const QString &ptext);
    bool serverPositions() const;
    bool locateKey(const QVariantList &pkey);
    int keyPosition(const QVariantList &pkey);
    int orderPosition(const QVariantList &pvalues);
    // The place of the first row (in the window's order) whose column starts with ptext; -1: none.
    int serverFind(const QString &pcolumn, const QString &ptext);
    int serverSearch(const QString &pcolumn, const QString &ptext, int pwidth);
    QString searchColumn() const { return m_gridColumns.value(m_orderIndex); }
    void storeReturnKey(const FormValues *pform);

    TorzsOpening m_opening;
    QString m_where;
    bool m_needsBuild = true;
    bool m_needsReread = true;
    FormState m_state = FormState::Browse;

    Query *m_browse;
    Query *m_insert;
    Query *m_update;
    Query *m_delete;
    Query *m_duplicate;
    Query *m_count;
    BrowseStatement m_statement;

    QString m_key;
    int m_keyCount = 0;
    QStringList m_keyFields;
    QVariantList m_returnKey;      // the key of the row to come back to after reopening
    QStringList m_gridColumns;     // the column behind each grid column / order item
    QStringList m_tableColumns;    // the table's columns in the order "Select *" gives them
    QVector<OrderTerm> m_orderTerms;   // the order: the chosen column, then the key columns
    bool m_hasAktiv = false;
    bool m_onlyActive = true;
    int m_orderIndex = -1;
};

} // namespace kvarta
