/*
 * Builds a tree whose items carry their node type, kind and name in data roles, so the handlers
 * and the context menu work from those roles rather than from an item's position. showObjects
 * makes the groups and objects in one pass from a catalogue already read, while loadColumns
 * queries the connection later, when an object with columns is expanded. Both depend on the
 * connection and database kind that showObjects stored. A generation counter, raised by clear,
 * lets a column read that was overtaken by a new tree notice it and drop its result. What the user
 * chooses leaves the panel as signals.
 */
#include "app/objectspanel.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include "db/query.h"
#include "util/errors.h"

namespace kvarta {

namespace {

// Runs read and turns an Error into the panel's readFailed signal, so that nothing of that type
// escapes into Qt's event handling. The slots connected directly to the signal have run by the
// time false is returned; the caller then only has to stop. Exceptions of other types pass
// through.
template <typename F>
bool reportingFailure(ObjectsPanel *panel, F &&read)
{
    try {
        read();
        return true;
    } catch (const Error &e) {
        emit panel->readFailed(e.className(), e.message());
    }
    return false;
}

ObjectsPanel::Node nodeOf(const QTreeWidgetItem *item)
{
    return ObjectsPanel::Node(item->data(0, ObjectsPanel::NodeRole).toInt());
}

// A column item carries the kind of its table, so the kind alone does not tell a table from its
// columns; code that needs the difference checks nodeOf as well.
ObjectKind kindOf(const QTreeWidgetItem *item) { return ObjectKind(item->data(0, ObjectsPanel::KindRole).toInt()); }

bool hasColumns(ObjectKind kind) { return isRelationKind(kind); }

} // namespace

ObjectsPanel::ObjectsPanel(QWidget *parent) : QDockWidget(QStringLiteral("Objects"), parent)
{
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so changing
    // this name loses the dock's remembered place.
    setObjectName(QStringLiteral("dock_objects"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tv_objects"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    // Names and types as wide as they are (a long domain or blob type is not cut: the tree
    // scrolls sideways); both whole in the tool tips too.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Lets the view measure one row instead of all of them, which matters with thousands of
    // objects; it holds as long as every row is one line of the same height.
    m_tree->setUniformRowHeights(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setMinimumWidth(140);
    // Double-clicking an object inserts its name; with Qt's default it would also open the item
    // and so read its columns. Groups have no name to insert, so the handler below opens and
    // closes them itself.
    m_tree->setExpandsOnDoubleClick(false);
    setWidget(m_tree);

    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (nodeOf(item) == Node::Object) loadColumns(item);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (nodeOf(item) == Node::Group) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        const QString text = insertText(item);
        if (!text.isEmpty()) emit nameChosen(text);
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = m_tree->itemAt(pos);
        if (!item) return;
        QMenu *menu = contextMenu(item, m_tree);
        if (menu->actions().isEmpty()) {
            // A menu that is not shown is not closed either, so WA_DeleteOnClose would not free
            // it.
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // popup returns at once, with the menu still open; that is why the menu lives on the heap
        // and deletes itself on closing.
        menu->popup(m_tree->viewport()->mapToGlobal(pos));
    });
}

void ObjectsPanel::clear()
{
    // Raised before the items are destroyed: a loadColumns still waiting for its read compares
    // this number before it touches its item pointer, which is dangling from here on.
    ++m_generation;
    m_tree->clear();
    m_connection = nullptr;
    m_importModules.clear();
}

void ObjectsPanel::showObjects(const DatabaseObjects &objects, Connection *connection)
{
    // Emptying comes before the checks, so a failed read or a closed connection leaves no objects
    // of an earlier one in the tree. It also resets m_connection, which therefore has to be set
    // after it.
    clear();
    if (!objects.read || !connection || !connection->connected()) return;
    m_connection = connection;
    m_kind = objects.db;
    for (ObjectKind kind : allObjectKinds()) {
        if (!ObjectCatalogue::hasKind(m_kind, kind)) continue;
        const QStringList names = objects.names(kind);
        // Temporary tables are a group only where there are some.
        if (kind == ObjectKind::TemporaryTable && names.isEmpty()) continue;
        // Needs m_connection, set above. The table names are passed along so that the definitions
        // are queried only where their table exists.
        if (kind == ObjectKind::Table) readImportDefinitions(names);
        auto *group = new QTreeWidgetItem(m_tree, {objectKindTitle(kind, m_kind)});
        group->setData(0, NodeRole, int(Node::Group));
        group->setData(0, KindRole, int(kind));
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        fillGroup(group, names, kind);
    }
    if (QTreeWidgetItem *tables = groupItem(ObjectKind::Table)) tables->setExpanded(true);
}

// Puts the number of names into the group's second column, then adds the items in one call, so the
// view is told once rather than for each name.
void ObjectsPanel::fillGroup(QTreeWidgetItem *group, const QStringList &names, ObjectKind kind)
{
    group->setText(1, QString::number(names.size()));
    QList<QTreeWidgetItem *> items;
    items.reserve(names.size());
    for (const QString &name : names) {
        auto *item = new QTreeWidgetItem({name});
        item->setData(0, NodeRole, int(Node::Object));
        item->setData(0, KindRole, int(kind));
        // Lookups and commands read the name from this role, not from the displayed text.
        item->setData(0, NameRole, name);
        item->setToolTip(0, name);
        if (hasColumns(kind)) {
            // The columns come when the item is first opened; until then it only shows it can be.
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        items << item;
    }
    group->addChildren(items);
}

void ObjectsPanel::readImportDefinitions(const QStringList &tables)
{
    if (!tables.contains(QStringLiteral("BEOVEZ"), Qt::CaseInsensitive) || !m_connection) return;
    // The menu's extra entry only: a table that cannot be read leaves the menu without it.
    try {
        Query q(nullptr, QStringLiteral("q_beovez"));
        q.setConnection(m_connection);
        q.setSqlText(QStringLiteral("SELECT DISTINCT TABLANEV, MODUL FROM BEOVEZ ORDER BY 1, 2"));
        q.open();
        // Names are trimmed and upper-cased to match the lookup in contextMenu, which upper-cases
        // the tree's name. A row without a table name is skipped; one without a module is kept
        // with an empty module and still gives a menu entry. A table with two modules has two
        // values under one key.
        for (; !q.eof(); q.next())
            if (!q.isNull(0)) m_importModules.insert(q.asString(0).trimmed().toUpper(), q.isNull(1) ? QString() : q.asString(1).trimmed());
    } catch (const Error &) {
        // Rows inserted before the failure go too, so the menu does not offer part of the
        // definitions.
        m_importModules.clear();
    }
}

QTreeWidgetItem *ObjectsPanel::groupItem(ObjectKind kind) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *g = m_tree->topLevelItem(i);
        if (kindOf(g) == kind) return g;
    }
    return nullptr;
}

// Looks only in the group of the kind, since objects of different kinds may share a name. The
// comparison is exact, case included.
QTreeWidgetItem *ObjectsPanel::objectItem(ObjectKind kind, const QString &name) const
{
    QTreeWidgetItem *g = groupItem(kind);
    if (!g) return nullptr;
    for (int i = 0; i < g->childCount(); ++i)
        if (g->child(i)->data(0, NameRole).toString() == name) return g->child(i);
    return nullptr;
}

void ObjectsPanel::loadColumns(QTreeWidgetItem *tableItem)
{
    if (!tableItem || nodeOf(tableItem) != Node::Object || !hasColumns(kindOf(tableItem))) return;
    if (tableItem->data(0, LoadedRole).toBool()) return;
    if (!m_connection || !m_connection->connected()) return;
    QVector<CatalogueColumn> columns;
    const QString table = tableItem->data(0, NameRole).toString();
    // Remembered before the read, because tableItem may be deleted while it runs.
    const int generation = m_generation;
    // On failure the item stays unmarked and keeps its expand sign, so opening it again repeats
    // the read.
    if (!reportingFailure(this, [&] { columns = ObjectCatalogue(*m_connection).columns(table); })) return;
    // The read may have waited for the connection a running statement holds, handling events:
    // the tree shown anew, or the columns loaded by a second opening, meanwhile.
    if (generation != m_generation || tableItem->data(0, LoadedRole).toBool()) return;
    // Marked even when no columns came back, so an empty result is not queried again at each
    // opening.
    tableItem->setData(0, LoadedRole, true);
    QList<QTreeWidgetItem *> items;
    for (const CatalogueColumn &c : columns) {
        QString type = c.type;
        // With domain D_NAME over VARCHAR(40) and a NOT NULL column, the text becomes "D_NAME
        // (VARCHAR(40)) NOT NULL"; without a domain it is "VARCHAR(40) NOT NULL".
        if (!c.domain.isEmpty()) type = c.domain + QStringLiteral(" (") + type + u')';
        if (c.notNull) type += QStringLiteral(" NOT NULL");
        auto *item = new QTreeWidgetItem({c.name, type});
        item->setToolTip(0, c.name + u' ' + type);
        item->setToolTip(1, c.name + u' ' + type);
        item->setData(0, NodeRole, int(Node::Column));
        item->setData(0, KindRole, int(kindOf(tableItem)));
        item->setData(0, NameRole, c.name);
        items << item;
    }
    tableItem->addChildren(items);
    // Replaces the forced expand sign from fillGroup: from now on it shows only if there are
    // children.
    tableItem->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QString ObjectsPanel::chosenTable() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    // A column's parent is the object item it was loaded under, so one step up is enough.
    if (item && nodeOf(item) == Node::Column) item = item->parent();
    if (!item || nodeOf(item) != Node::Object || !hasColumns(kindOf(item))) return {};
    return item->data(0, NameRole).toString();
}

QString ObjectsPanel::insertText(const QTreeWidgetItem *item) const
{
    if (!item || nodeOf(item) == Node::Group || nodeOf(item) == Node::Placeholder) return {};
    // The quoting follows m_kind, the database kind of the last showObjects, and applies to column
    // names as well as object names.
    return quotedObjectName(m_kind, item->data(0, NameRole).toString());
}

// Builds the menu without showing it. The entries depend on the item first and on the connection
// after that; a null item gives an empty menu. The actions capture names as copied strings, not
// the item, because the tree may be rebuilt while the menu is open.
QMenu *ObjectsPanel::contextMenu(QTreeWidgetItem *item, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pm_objects"));
    if (!item) return menu;
    const Node node = nodeOf(item);
    const bool table = node == Node::Object && kindOf(item) == ObjectKind::Table;
    // Views and temporary tables are browsed like tables; "Save tables" is for tables only.
    const bool browsable = node == Node::Object && isRelationKind(kindOf(item));
    const QString name = item->data(0, NameRole).toString();
    if (node == Node::Object || node == Node::Column) {
        QAction *insert = menu->addAction(QStringLiteral("Insert name into command area"));
        insert->setObjectName(QStringLiteral("a_insertname"));
        const QString text = insertText(item);
        connect(insert, &QAction::triggered, this, [this, text] { emit nameChosen(text); });
    }
    if (browsable) {
        QAction *browse = menu->addAction(QStringLiteral("Browse all fields"));
        browse->setObjectName(QStringLiteral("a_browse"));
        connect(browse, &QAction::triggered, this, [this, name] { emit browseRequested(name); });
    }
    if (table) {
        QAction *script = menu->addAction(QStringLiteral("Save tables"));
        script->setObjectName(QStringLiteral("a_savetable"));
        script->setToolTip(QStringLiteral("The table's data as an INSERT script"));
        connect(script, &QAction::triggered, this, [this, name] { emit tableScriptRequested(name); });
    }
    if (table) {
        // One entry per import definition module of the table (most tables have one).
        QStringList modules = m_importModules.values(name.toUpper());
        // QMultiHash returns the values of a key latest first; sorting gives the entries a fixed
        // alphabetical order. Modules A and B give two entries with the module in brackets, a
        // single module one entry without it.
        std::sort(modules.begin(), modules.end());
        for (const QString &module : modules) {
            QAction *import = menu->addAction(modules.size() == 1 ? QStringLiteral("Import spreadsheet…")
                                                                  : QStringLiteral("Import spreadsheet (%1)…").arg(module));
            import->setObjectName(QStringLiteral("a_import"));
            import->setToolTip(QStringLiteral("Rows of a workbook into the table, by the import definitions of ") + module);
            connect(import, &QAction::triggered, this, [this, name, module] { emit importRequested(name, module); });
        }
    }
    // These two concern the whole database, so they appear on groups and columns too, whatever the
    // item.
    if (m_kind == DatabaseKind::Firebird && m_connection) {
        if (!menu->actions().isEmpty()) menu->addSeparator();
        QAction *structure = menu->addAction(QStringLiteral("Save structure"));
        structure->setObjectName(QStringLiteral("a_savestructure"));
        connect(structure, &QAction::triggered, this, [this] { emit saveStructureRequested(); });
        QAction *full = menu->addAction(QStringLiteral("Save full structure…"));
        full->setObjectName(QStringLiteral("a_savefullstructure"));
        full->setToolTip(QStringLiteral("A script that re-creates the whole schema in an empty database"));
        connect(full, &QAction::triggered, this, [this] { emit saveFullStructureRequested(); });
    }
    if (m_connection) {
        if (!menu->actions().isEmpty()) menu->addSeparator();
        QAction *refresh = menu->addAction(QStringLiteral("Refresh"));
        refresh->setObjectName(QStringLiteral("a_refresh"));
        connect(refresh, &QAction::triggered, this, [this] { emit refreshRequested(); });
    }
    return menu;
}

} // namespace kvarta
