#pragma once
// The "Objects" dock: the connected database's tables, views, temporary tables, procedures,
// triggers, sequences and domains in a tree (as the catalogue service read them), a table's columns with their types under it (read when first opened).
// Double-clicking a name hands it to the command area; the context menu offers the window's
// commands for the object.
#include <QDockWidget>
#include <QMultiHash>
#include <QPointer>

#include "catalogue/catalogueservice.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvarta {

class ObjectsPanel : public QDockWidget {
    Q_OBJECT
public:
    // What a tree item stands for.
    enum class Node { Group, Object, Column, Placeholder };
    enum Roles { NodeRole = Qt::UserRole + 1, KindRole, NameRole, LoadedRole };

    explicit ObjectsPanel(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }

    // Shows the objects read from the connection (catalogue service); empties the tree when
    // nothing was read or the connection is closed. Columns are read from the connection when a
    // table is first opened.
    void showObjects(const DatabaseObjects &objects, Connection *connection);
    void clear();

    // The group of a kind; null when the database has no such objects.
    QTreeWidgetItem *groupItem(ObjectKind kind) const;
    // The item of an object of a kind; null when the tree has none of that name.
    QTreeWidgetItem *objectItem(ObjectKind kind, const QString &name) const;
    // Reads the columns of a table or view item under it (once); expanding the item does this.
    void loadColumns(QTreeWidgetItem *tableItem);
    // The table or view of the current item (a column's own table); empty for anything else.
    QString chosenTable() const;
    // The text double-clicking the item puts into the command area: the name, quoted when the
    // database needs it; empty for groups.
    QString insertText(const QTreeWidgetItem *item) const;
    // The context menu of an item (its actions connected to the signals below); the caller owns it.
    QMenu *contextMenu(QTreeWidgetItem *item, QWidget *parent = nullptr);

signals:
    void nameChosen(const QString &text);
    void browseRequested(const QString &table);
    void saveStructureRequested();
    void saveFullStructureRequested();
    void tableScriptRequested(const QString &table);
    // "Import spreadsheet…" of a table that has import definitions (BEOVEZ rows of module).
    void importRequested(const QString &table, const QString &module);
    // "Refresh": the objects are to be read anew.
    void refreshRequested();
    // Reading a table's columns failed.
    void readFailed(const QString &exceptionClass, const QString &message);

private:
    void fillGroup(QTreeWidgetItem *group, const QStringList &names, ObjectKind kind);
    // The modules of BEOVEZ by target table (upper case), when the database has that table.
    void readImportDefinitions(const QStringList &tables);

    QTreeWidget *m_tree;
    QPointer<Connection> m_connection;
    DatabaseKind m_kind = DatabaseKind::Firebird;
    int m_generation = 0;   // counts the tree's clearings
    QMultiHash<QString, QString> m_importModules;
};

} // namespace kvarta
