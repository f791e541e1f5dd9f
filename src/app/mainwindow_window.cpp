// The main window around its designed panels: the status bar, the "Objects" dock, the recent
// command files, and the size and positions it remembers between runs.
#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "app/mainwindow_parts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QPointer>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QShortcut>
#include <QTableView>
#include <QTreeWidget>

#include "app/objectspanel.h"
#include "catalogue/catalogueservice.h"
#include "maintenance/formhandlers.h"
#include "util/prompt.h"
#include "app/windowstatus.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "db/sqlscanner.h"
#include "export/tabledata.h"
#include "util/textfile.h"
#include "workbench/commanddraft.h"
#include "workbench/demodb.h"

namespace kvarta {

using namespace controls;

namespace {

constexpr int kRecentFiles = 8;
const char *const kGeometryKey = "window/geometry";
const char *const kStateKey = "window/state";
const char *const kSplitterKey = "window/splitter";
const char *const kRecentKey = "window/recentFiles";
const char *const kRecentDatabasesKey = "window/recentDatabases";

// A file put first in the list of recent files kept under key (once, at most kRecentFiles).
void rememberRecent(const char *key, const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    QStringList files = QSettings().value(QLatin1String(key)).toStringList();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles) files.removeLast();
    QSettings().setValue(QLatin1String(key), files);
}

} // namespace

void Tmain_kvarta::buildWindowExtras()
{
    statusView = new WindowStatus(statusBar());
    statusView->showRunning(false);
    ConnectionUse::setWaitNotice([status = QPointer<WindowStatus>(statusView)](bool waiting) {
        if (status) status->showWaiting(waiting);
    });

    dock_objects = new ObjectsPanel(this);
    addDockWidget(Qt::LeftDockWidgetArea, dock_objects);
    // The dock's own show/hide switch: a button at the start of the status bar (the menus are
    // as designed) and Ctrl+Shift+O.
    QAction *toggle = dock_objects->toggleViewAction();
    toggle->setObjectName(QStringLiteral("a_showobjects"));
    toggle->setText(QStringLiteral("Objects"));
    toggle->setToolTip(QStringLiteral("Show or hide the Objects panel (Ctrl+Shift+O)"));
    toggle->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    addAction(toggle);
    auto *toggleButton = named(new QToolButton(statusBar()), "sb_objects");
    toggleButton->setDefaultAction(toggle);
    toggleButton->setAutoRaise(true);
    statusBar()->insertPermanentWidget(0, toggleButton);

    connect(dock_objects, &ObjectsPanel::nameChosen, this, [this](const QString &text) {
        guarded(dock_objects, [this, text] { insertIntoCommandArea(text); });
    });
    connect(dock_objects, &ObjectsPanel::browseRequested, this, [this](const QString &table) {
        guarded(Browseallfields, [this, table] { browseTable(table, true); });
    });
    connect(dock_objects, &ObjectsPanel::saveStructureRequested, this,
            [this] { guarded(Savestructure, [this] { SavestructureClick(); }); });
    connect(dock_objects, &ObjectsPanel::saveFullStructureRequested, this,
            [this] { guarded(dock_objects, [this] { SavefullstructureClick(); }); });
    connect(dock_objects, &ObjectsPanel::tableScriptRequested, this, [this](const QString &table) {
        guarded(Savealltables, [this, table] {
            SavealltablesClick();
            // Only this table marked; the page's file name and options are the user's to set.
            for (int i = 0; i < cb_selecttable->count(); ++i) {
                QListWidgetItem *item = cb_selecttable->item(i);
                item->setCheckState(item->text() == table ? Qt::Checked : Qt::Unchecked);
            }
        });
    });
    connect(dock_objects, &ObjectsPanel::importRequested, this, [this](const QString &table, const QString &module) {
        guarded(dock_objects, [this, table, module] { openImportWindow(table, module); });
    });
    connect(dock_objects, &ObjectsPanel::readFailed, this,
            [this](const QString &cls, const QString &message) { Hiba_Kezelo(dock_objects, cls, message); });

    // One catalogue of the connection's objects (read by the after-connect steps, after a run
    // that changed objects and on "Refresh"), followed by the table lists, the tree and completion.
    m_catalogue = new CatalogueService(this);
    connect(m_catalogue, &CatalogueService::objectsChanged, this, &Tmain_kvarta::showTableLists);
    connect(m_catalogue, &CatalogueService::objectsChanged, dock_objects,
            [this] { dock_objects->showObjects(m_catalogue->objects(), m_catalogue->connection()); });
    connect(m_catalogue, &CatalogueService::objectsChanged, this, &Tmain_kvarta::showCompletionCatalogue);
    connect(dock_objects, &ObjectsPanel::refreshRequested, this, [this] { guarded(dock_objects, [this] { refreshObjects(); }); });

    // The bar follows the connection; closing it forgets its objects.
    connect(FDConnection1, &Connection::afterConnect, this, [this] { statusView->showConnection(FDConnection1); });
    connect(FDConnection1, &Connection::afterDisconnect, this, [this] {
        statusView->showConnection(nullptr);
        m_catalogue->clear();
    });

    // Work of the grid that takes a while is said in the status bar; Esc stops it.
    m_gridWatch = new QTimer(this);
    m_gridWatch->setInterval(200);
    connect(m_gridWatch, &QTimer::timeout, this, &Tmain_kvarta::showGridWork);
    connect(ds_grid, &QueryModel::sorted, this, [this] {
        m_sortPending = ds_grid->reordered() && ds_grid->windowed();
        m_sortSeenReading = false;
        showGridWork();
    });
    connect(ds_grid, &QAbstractItemModel::modelReset, this, &Tmain_kvarta::showGridWork);
    // A sort in memory of a big result (and reading the rest of it first) runs aside.
    ds_grid->setLongWork([this](const QString &what, const std::function<void()> &stop, const std::function<void()> &work) {
        return runBusy(this, statusView ? statusView->busySign() : BusySign{}, what, stop, work);
    });
    m_gridStopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_gridStopShortcut->setEnabled(false);
    connect(m_gridStopShortcut, &QShortcut::activated, this, [this] {
        ds_grid->cancelReading();
        m_sortPending = false;
        showGridWork();
    });
    connect(ds_grid, &QAbstractItemModel::modelReset, this, &Tmain_kvarta::showGridStatus);
    connect(ds_grid, &QAbstractItemModel::layoutChanged, this, &Tmain_kvarta::showGridStatus);
    connect(ds_grid, &QAbstractItemModel::rowsInserted, this, &Tmain_kvarta::showGridStatus);
    connect(ds_grid, &QAbstractItemModel::rowsRemoved, this, &Tmain_kvarta::showGridStatus);
    connect(q_sql1, &Query::afterScroll, this, &Tmain_kvarta::showGridStatus);

    // The SELECT page: the WHERE box gets room for several lines; the other parts can make do
    // with one when the panel is short.
    const int line = m_select_where->fontMetrics().lineSpacing();
    const int frame = 2 * m_select_where->frameWidth() + 8;
    for (QPlainTextEdit *e : {m_select_select, m_select_from, m_select_groupby, m_select_having, m_select_orderby})
        e->setMinimumHeight(line + frame);
    m_select_where->setMinimumHeight(3 * line + frame);
    if (auto *grid = qobject_cast<QGridLayout *>(m_select_where->parentWidget()->layout())) grid->setRowStretch(2, 4);

    // The widest pages (options, saving, connecting) are shown without the field panel and get
    // the whole width; the builder pages beside the field panel make do with less. Without this
    // the widest page would decide the width of every page and the window could not be narrow.
    int builderPages = 0;
    for (int page = 0; page <= 4; ++page)
        builderPages = qMax(builderPages, pc_command->widget(page)->minimumSizeHint().width());
    pc_command->setMinimumWidth(builderPages + 2 * pc_command->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4);

    // The command panel is not squeezed below what the command and builder pages need (the
    // SELECT page's six parts would cover one another); the splitter gives the other panels less.
    int builderHeight = 0;
    for (int page = 0; page <= 4; ++page)
        builderHeight = qMax(builderHeight, pc_command->widget(page)->minimumSizeHint().height());
    const int tabs = pc_command->tabBar()->sizeHint().height();
    p_command->setMinimumHeight(qMax(p_command->minimumHeight(),
                                     builderHeight + tabs + p_buttons->sizeHint().height() + 16));

    // A first start shows a window with nothing to do until a database is open: the menu
    // offers the demo and the files opened before, besides the designed ways to connect.
    Database1->addSeparator();
    pm_recentdatabases = named(Database1->addMenu(QStringLiteral("Recent databases")), "pm_recentdatabases");
    connect(pm_recentdatabases, &QMenu::aboutToShow, this, &Tmain_kvarta::fillRecentDatabasesMenu);
    fillRecentDatabasesMenu();
    a_demodatabase = named(Database1->addAction(QStringLiteral("Open the demo database")), "a_demodatabase");
    a_demodatabase->setToolTip(QStringLiteral("A small sample database with control tables (made on first use)"));
    connect(a_demodatabase, &QAction::triggered, this, [this] {
        guarded(a_demodatabase, [this] {
            if (m_scriptRunner->running()) return;
            connectToDatabaseFile(ensureDemoDatabase());
        });
    });

    pm_recentfiles = named(new QMenu(sb_opensql), "pm_recentfiles");
    sb_opensql->setMenu(pm_recentfiles);
    sb_opensql->setPopupMode(QToolButton::MenuButtonPopup);
    connect(pm_recentfiles, &QMenu::aboutToShow, this, &Tmain_kvarta::fillRecentMenu);

    // Left to itself the layout fixes the window's least width from what the panels ask for
    // before they are first shown (wider than a small screen); fitToScreen sets the real one.
    setMinimumSize(1, 1);
    // A narrowed quick-statement box shows the start of its statement.
    for (QComboBox *c : {cbx_select, cbx_alter})
        if (c->lineEdit()) c->lineEdit()->setCursorPosition(0);
}

void Tmain_kvarta::placeOnScreen()
{

    // The designed size is the least; a larger screen gives the window most of itself, the
    // extra height going to the grid.
    const int designedWidth = 873 + 220;   // with the object tree beside the panels
    const int designedHeight = 741 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    QSize size(designedWidth, designedHeight);
    QRect avail(0, 0, designedWidth, designedHeight);
    if (const QScreen *s = screen()) {
        avail = s->availableGeometry();
        size = size.expandedTo(QSize(avail.width() * 92 / 100, avail.height() * 90 / 100)).boundedTo(avail.size());
    }
    resize(size);
    move(avail.center() - QPoint(width() / 2, height() / 2));
    m_placedOnScreen = true;
    const int client = centralWidget() ? size.height() - menuBar()->sizeHint().height() - statusBar()->sizeHint().height()
                                       : 741;
    // Designed heights; a screen lower than the design shares what there is in their proportion.
    const int command = qMax(p_command->minimumHeight(), client >= 741 ? 290 : 290 * client / 741);
    const int info = client >= 741 ? 251 : 251 * client / 741;
    splitter->setSizes({command, info, qMax(80, client - command - info)});
}

void Tmain_kvarta::fitToScreen()
{
    setMinimumSize(minimumSizeHint());
    const QScreen *s = screen();
    // A first start: room for names and types on a wide screen, less where every pixel counts
    // (only once shown does the dock keep the width it is given).
    if (m_placedOnScreen && s)
        resizeDocks({dock_objects}, {s->availableGeometry().width() >= 1200 ? 300 : 150}, Qt::Horizontal);
    if (!s || isMaximized() || isFullScreen()) return;
    const QRect avail = s->availableGeometry();
    QRect g = geometry();
    g.setSize(g.size().boundedTo(avail.size()).expandedTo(minimumSize()));
    if (!avail.contains(g)) g.moveTopLeft(QPoint(qBound(avail.left(), g.left(), qMax(avail.left(), avail.right() - g.width())),
                                                 qBound(avail.top(), g.top(), qMax(avail.top(), avail.bottom() - g.height()))));
    if (g != geometry()) setGeometry(g);
}

void Tmain_kvarta::saveWindowSettings() const
{
    QSettings s;
    s.setValue(QLatin1String(kGeometryKey), saveGeometry());
    s.setValue(QLatin1String(kStateKey), saveState());
    s.setValue(QLatin1String(kSplitterKey), splitter->saveState());
}

bool Tmain_kvarta::restoreWindowSettings()
{
    const QSettings s;
    const QByteArray geometry = s.value(QLatin1String(kGeometryKey)).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) return false;
    restoreState(s.value(QLatin1String(kStateKey)).toByteArray());
    splitter->restoreState(s.value(QLatin1String(kSplitterKey)).toByteArray());
    return true;
}

void Tmain_kvarta::keepCommandDraft(const QString &path)
{
    m_draft = std::make_unique<CommandDraft>(path);
    if (m_parancs->text().isEmpty()) {
        const QString text = m_draft->load();
        if (!text.isEmpty()) m_parancs->setText(text);
    }
    if (!m_draftTimer) {
        m_draftTimer = new QTimer(this);
        m_draftTimer->setSingleShot(true);
        m_draftTimer->setInterval(1000);
        connect(m_draftTimer, &QTimer::timeout, this, &Tmain_kvarta::saveCommandDraft);
        connect(m_parancs, &QsciScintilla::textChanged, m_draftTimer, qOverload<>(&QTimer::start));
    }
}

bool Tmain_kvarta::saveCommandDraft()
{
    if (!m_draft) return false;
    if (m_draftTimer) m_draftTimer->stop();
    if (m_draft->save(m_parancs->text())) return true;
    // Typing goes on; the bar says the text is not kept (and the next change tries again).
    statusBar()->showMessage(QStringLiteral("The command area's text could not be saved: ") + m_draft->errorString(), 10000);
    return false;
}

void Tmain_kvarta::closeEvent(QCloseEvent *event)
{
    saveCommandDraft();
    saveWindowSettings();
    QMainWindow::closeEvent(event);
}

QStringList Tmain_kvarta::recentCommandFiles() const
{
    return QSettings().value(QLatin1String(kRecentKey)).toStringList();
}

void Tmain_kvarta::rememberCommandFile(const QString &file) { rememberRecent(kRecentKey, file); }

void Tmain_kvarta::fillRecentMenu()
{
    pm_recentfiles->clear();
    const QStringList files = recentCommandFiles();
    if (files.isEmpty()) {
        pm_recentfiles->addAction(QStringLiteral("(no command files yet)"))->setEnabled(false);
        return;
    }
    for (const QString &file : files) {
        QAction *a = pm_recentfiles->addAction(QFileInfo(file).fileName());
        a->setToolTip(file);
        a->setStatusTip(file);
        connect(a, &QAction::triggered, this, [this, file] { guarded(sb_opensql, [this, file] { openCommandFile(file); }); });
    }
}

QStringList Tmain_kvarta::recentDatabaseFiles() const
{
    return QSettings().value(QLatin1String(kRecentDatabasesKey)).toStringList();
}

void Tmain_kvarta::rememberDatabaseFile(const QString &file) { rememberRecent(kRecentDatabasesKey, file); }

void Tmain_kvarta::fillRecentDatabasesMenu()
{
    pm_recentdatabases->clear();
    const QStringList files = recentDatabaseFiles();
    if (files.isEmpty()) {
        pm_recentdatabases->addAction(QStringLiteral("(no databases opened yet)"))->setEnabled(false);
        return;
    }
    for (const QString &file : files) {
        QAction *a = pm_recentdatabases->addAction(file);
        a->setEnabled(QFileInfo::exists(file));
        connect(a, &QAction::triggered, this, [this, file] {
            guarded(pm_recentdatabases, [this, file] {
                if (!m_scriptRunner->running()) connectToDatabaseFile(file);
            });
        });
    }
}

void Tmain_kvarta::openCommandFile(const QString &file)
{
    sb_clearClick();
    const TextFileContent content = readTextFile(file);
    setCommandLines(content.lines);
    wcommandencoding = content.encoding;
    rememberCommandFile(file);
}

void Tmain_kvarta::insertIntoCommandArea(const QString &text)
{
    if (text.isEmpty() || m_parancs->isReadOnly() || !p_command->isEnabled()) return;
    if (pc_command->currentIndex() != 0) pc_command->setCurrentIndex(0);
    // At the cursor, in place of a selection, and the cursor after it.
    if (m_parancs->hasSelectedText()) m_parancs->removeSelectedText();
    int line = 0, index = 0;
    m_parancs->getCursorPosition(&line, &index);
    m_parancs->insertAt(text, line, index);
    m_parancs->SendScintilla(QsciScintilla::SCI_GOTOPOS,
                             m_parancs->positionFromLineIndex(line, index) + int(text.toUtf8().size()));
    m_parancs->setFocus();
}

void Tmain_kvarta::openImportWindow(const QString &table, const QString &module)
{
    // The import window made at start-up, as a "FORM" button naming it finds it.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *target = dynamic_cast<FormButtonTarget *>(w);
        if (!target || w->objectName().compare(QLatin1String("XLSprocfm"), Qt::CaseInsensitive) != 0) continue;
        target->prepareFromFormButton(table, module);
        if (maintenanceHooks().showModal) maintenanceHooks().showModal(w);
        else showWindowModally(w);
        return;
    }
    prompter().showMessage(QStringLiteral("The spreadsheet import is not available in this window."));
}

void Tmain_kvarta::refreshObjects()
{
    if (!m_catalogue) return;
    try {
        m_catalogue->read(FDConnection1->connected() ? FDConnection1 : nullptr, cb_system->isChecked());
    } catch (const Error &e) {
        Hiba_Kezelo(dock_objects, e.className(), e.message());
    }
}

void Tmain_kvarta::showGridWork()
{
    if (!statusView || m_scriptRunner->running()) return;
    const bool reading = ds_grid->reading();
    if (reading) m_sortSeenReading = true;
    else if (m_sortSeenReading) m_sortPending = false;
    if (reading || m_sortPending) {
        statusView->startBusy(m_sortPending ? QStringLiteral("Sorting…") : QStringLiteral("Reading rows…"), true);
        m_gridStopShortcut->setEnabled(true);
    } else {
        statusView->endBusy();
        m_gridStopShortcut->setEnabled(false);
    }
    // Only a grid read by windows reads on its own; nothing to watch otherwise.
    if (ds_grid->windowed() || reading) {
        if (!m_gridWatch->isActive()) m_gridWatch->start();
    } else {
        m_gridWatch->stop();
    }
}

void Tmain_kvarta::showGridStatus()
{
    if (!statusView) return;
    const bool open = q_sql1->active() && ds_grid->query() == q_sql1;
    statusView->showRows(ds_grid->rowCount(), open && ds_grid->canFetchMore({}), open);
}

} // namespace kvarta
