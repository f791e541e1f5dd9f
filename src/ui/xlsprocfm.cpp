/*
 * Collects the import's parameters from the edits, runs the import in the window's own thread and
 * shows the two lists it produces. The parameters live in m_import: FormShow copies them into the
 * edits, and b_indulClick copies the edits back just before a run. XLSBeolvas is given a
 * BarProgress, whose processEvents lets waiting clicks through, and the lists-changed callback
 * brings new lines to the editors. Slots can therefore run during an import, so running() guards
 * both a second start and the clearing of the lists.
 */
#include "ui/xlsprocfm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "export/excelexport.h"
#include "ui/ricsifm.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

namespace {

// The window's progress bar as the import's progress.
class BarProgress : public ExportProgress {
public:
    BarProgress(QProgressBar *bar, QWidget *window) : m_bar(bar), m_window(window) {}
    void setRange(int minimum, int maximum) override { m_bar->setRange(minimum, maximum); }
    void setPosition(int position) override { m_bar->setValue(position); }
    int position() const override { return m_bar->value(); }
    // Repaints at once and then handles waiting events, clicks included, so slots of this window
    // can run in the middle of an import.
    void processEvents() override
    {
        m_window->repaint();
        QCoreApplication::processEvents();
    }

private:
    QProgressBar *m_bar;
    QWidget *m_window;
};

QPlainTextEdit *listEdit(QWidget *parent, const QString &name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    // Read-only for the user; showLists still adds lines through the document.
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

} // namespace

TXLSprocfm::TXLSprocfm(Tricsifm *pviewer, QWidget *parent) : QDialog(parent), m_viewer(pviewer)
{
    setObjectName(QStringLiteral("XLSprocfm"));
    setWindowTitle(QStringLiteral("XLSprocfm"));
    resize(820, 600);
    auto *layout = new QVBoxLayout(this);
    pc1 = new QTabWidget(this);
    pc1->setObjectName(QStringLiteral("pc1"));
    ts_beo = new QWidget(pc1);
    ts_beo->setObjectName(QStringLiteral("ts_beo"));
    ts_save = new QWidget(pc1);
    ts_save->setObjectName(QStringLiteral("ts_save"));
    pc1->addTab(ts_beo, QStringLiteral("Excel beolvasás"));
    pc1->addTab(ts_save, QStringLiteral("Excel file tárolás"));
    layout->addWidget(pc1);

    auto *form = new QFormLayout;
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(ts_beo);
        e->setObjectName(name);
        return e;
    };
    e_file = edit(QStringLiteral("e_file"));
    b_talloz = new QPushButton(QStringLiteral("Tallóz"), ts_beo);
    b_talloz->setObjectName(QStringLiteral("b_talloz"));
    b_talloz->setToolTip(QStringLiteral("browse"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(e_file);
    fileRow->addWidget(b_talloz);
    form->addRow(QStringLiteral(" Excel file név"), fileRow);
    e_sheetx = edit(QStringLiteral("e_sheetx"));
    // The sheet number is kept as text, at most two characters long.
    e_sheetx->setMaxLength(2);
    e_sheetx->setMaximumWidth(50);
    e_sheetname = edit(QStringLiteral("e_sheetname"));
    auto *sheetRow = new QHBoxLayout;
    sheetRow->addWidget(e_sheetx);
    sheetRow->addWidget(new QLabel(QStringLiteral("vagy megnevezése"), ts_beo));
    sheetRow->addWidget(e_sheetname);
    form->addRow(QStringLiteral(" Excel tábla  lap (sheet) sorszáma:"), sheetRow);
    e_sqltabla = edit(QStringLiteral("e_sqltabla"));
    form->addRow(QStringLiteral(" SQL tábla neve:"), e_sqltabla);
    e_modul = edit(QStringLiteral("e_modul"));
    form->addRow(QStringLiteral(" Modul:"), e_modul);
    cb_hibatlan = new QCheckBox(QStringLiteral("Csak hibátlan beolvasás (minden vagy semmi)"), ts_beo);
    cb_hibatlan->setObjectName(QStringLiteral("cb_hibatlan"));
    form->addRow(QString(), cb_hibatlan);
    e_outputpath = edit(QStringLiteral("e_outputpath"));
    form->addRow(QStringLiteral(" Kimeneti mappa:"), e_outputpath);

    pc2 = new QTabWidget(ts_beo);
    pc2->setObjectName(QStringLiteral("pc2"));
    m_hiba = listEdit(pc2, QStringLiteral("m_hiba"));
    m_oke = listEdit(pc2, QStringLiteral("m_oke"));
    pc2->addTab(m_hiba, QStringLiteral("Hibalista"));
    pc2->addTab(m_oke, QStringLiteral("Feldolgozott tételek"));
    pb1 = new QProgressBar(ts_beo);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setValue(0);

    auto *beo = new QVBoxLayout(ts_beo);
    beo->addLayout(form);
    // The stretch factor gives the lists the spare height when the window grows.
    beo->addWidget(pc2, 1);
    beo->addWidget(pb1);

    auto *buttons = new QHBoxLayout;
    // Buttons enter the row in the order of the calls, so the stretch added before the last one
    // pushes b_vissza to the right edge.
    auto button = [this, buttons](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Keeps Enter in an edit from pressing a button of this row and so starting an import.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    b_indul = button(QStringLiteral("b_indul"), QStringLiteral("Indul"));
    b_excelnexoke = button(QStringLiteral("b_excelnexoke"), QStringLiteral("Beolvasási napló megtekintése Excelben"));
    b_hibalista = button(QStringLiteral("b_hibalista"), QStringLiteral("Nyomtatási kép"));
    b_hibalista->setVisible(false);
    buttons->addStretch(1);
    b_vissza = button(QStringLiteral("b_vissza"), QStringLiteral("Vissza"));
    layout->addLayout(buttons);

    connect(b_talloz, &QPushButton::clicked, this, &TXLSprocfm::b_tallozClick);
    connect(b_indul, &QPushButton::clicked, this, &TXLSprocfm::b_indulClick);
    connect(b_excelnexoke, &QPushButton::clicked, this, &TXLSprocfm::b_excelnexokeClick);
    connect(b_hibalista, &QPushButton::clicked, this, &TXLSprocfm::b_hibalistaClick);
    connect(b_vissza, &QPushButton::clicked, this, &TXLSprocfm::b_visszaClick);
    // The callback captures this window; m_import is its member and is destroyed with it.
    m_import.setListsChanged([this] { showLists(); });
}

TXLSprocfm::~TXLSprocfm()
{
    // The spreadsheet program has read the lists it was given by now.
    for (const QString &f : m_openedFiles) QFile::remove(f);
}

// Only the parameters change here. The edits get them when FormShow next runs, so this has to come
// before the window is shown.
void TXLSprocfm::prepareFromFormButton(const QString &ptable, const QString &pmodule)
{
    TXLSbeoparams &p = m_import.params();
    p.beotabla = ptable;
    p.modul = pmodule.isEmpty() ? ptable : pmodule;
}

void TXLSprocfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TXLSprocfm::FormShow()
{
    const TXLSbeoparams &p = m_import.params();
    // These edits sit on the import page, so they are refreshed only when that page is in front.
    if (pc1->currentWidget() == ts_beo) {
        e_file->setText(p.filename);
        e_sqltabla->setText(p.beotabla);
        e_sheetx->setText(p.sheet);
        e_sheetname->setText(p.sheetname);
        e_modul->setText(p.modul.isEmpty() ? p.beotabla : p.modul);
        cb_hibatlan->setChecked(p.hibatlan);
        e_outputpath->setText(p.outputpath);
    }
    b_excelnexoke->setEnabled(false);
    // During a run the lists are left alone, since showLists may still be appending to them.
    // Otherwise texts and counters are reset together, because a counter above zero claims that
    // many lines are already in the editor.
    if (!m_import.running()) {
        m_hiba->clear();
        m_oke->clear();
        m_hibaShown = m_okeShown = 0;
    }
}

void TXLSprocfm::b_tallozClick()
{
    FileDialogRequest r;
    r.title = QStringLiteral("Excel file");
    r.filter = QStringLiteral("XLSX (*.xlsx);;XLS (*.xls)");
    r.initialPath = e_file->text();
    const QString chosen = prompter().openFileName(r);
    // An empty name means the dialog was cancelled; the name typed before stays.
    if (!chosen.isEmpty()) e_file->setText(chosen);
}

void TXLSprocfm::b_indulClick()
{
    if (m_import.running()) {
        prompter().showMessage(QStringLiteral("Egy beolvasás már folyamatban van."));
        return;
    }
    b_excelnexoke->setEnabled(false);
    b_hibalista->setEnabled(false);
    if (pc1->currentWidget() == ts_save) {
        XLSKiir();
        return;
    }
    TXLSbeoparams &p = m_import.params();
    p.filename = e_file->text().trimmed();
    p.beotabla = e_sqltabla->text().trimmed();
    p.sheet = e_sheetx->text().trimmed();
    // The one text taken over untrimmed, so blanks at the ends of a sheet's name count.
    p.sheetname = e_sheetname->text();
    // The same fallback as in prepareFromFormButton: a blank module takes the table's name.
    p.modul = e_modul->text().trimmed().isEmpty() ? p.beotabla : e_modul->text().trimmed();
    p.hibatlan = cb_hibatlan->isChecked();
    p.outputpath = e_outputpath->text().trimmed();
    BarProgress bar(pb1, this);
    b_indul->setEnabled(false);
    // Zero makes the next showLists replace the last run's text instead of appending to it.
    m_hibaShown = m_okeShown = 0;
    ImportResult result;
    try {
        result = m_import.XLSBeolvas(&bar, false);
    } catch (const Error &e) {
        prompter().showMessage(e.message());
    }
    for (const QString &m : result.messages) prompter().showMessage(m);
    b_indul->setEnabled(true);
    showLists();
    // A run that ended before reading leaves both list buttons disabled, as set at the start.
    if (result.outcome == ImportResult::Outcome::StoppedBeforeReading) return;
    b_excelnexoke->setEnabled(true);
    b_hibalista->setEnabled(true);
}

void TXLSprocfm::showLists()
{
    // Only the lines added since the last showing are appended: a long run shows its lists as it
    // goes without setting the whole text again and again.
    auto show = [](QPlainTextEdit *edit, const QStringList &lines, int &shown) {
        // A count of zero, or one above the list's size, means a new or shortened list, so the
        // whole text is set. Otherwise only the tail goes in: with 3 lines shown and 5 in the
        // list, the fourth and fifth are inserted at the end. Equal counts change nothing.
        if (shown > lines.size() || shown == 0) {
            edit->setPlainText(lines.join(u'\n'));
        } else if (shown < lines.size()) {
            QTextCursor c(edit->document());
            c.movePosition(QTextCursor::End);
            // The leading line break closes the last line shown; without it the first new line
            // would run on from it.
            c.insertText(u'\n' + lines.mid(shown).join(u'\n'));
        }
        shown = int(lines.size());
    };
    show(m_hiba, m_import.rejectedList(), m_hibaShown);
    show(m_oke, m_import.processedList(), m_okeShown);
}

// The list on the front page; when that page is not m_oke, the rejected list is taken.
QString TXLSprocfm::activeList() const
{
    return pc2->currentWidget() == m_oke ? m_oke->toPlainText() : m_hiba->toPlainText();
}

void TXLSprocfm::b_excelnexokeClick()
{
    // The folder comes from the edit and not from the last run's parameters, so a change made
    // after the run counts.
    const QString file = importListFileName(e_outputpath->text().trimmed());
    try {
        writeImportList(file, activeList().split(u'\n'));
    } catch (const Error &e) {
        prompter().showMessage(e.message());
        return;
    }
    // An opened file must stay while the spreadsheet program may still read it, so its removal
    // waits for the destructor. One that did not open is removed at once.
    if (OpenXLS(file)) m_openedFiles << file;
    else QFile::remove(file);
}

void TXLSprocfm::b_hibalistaClick()
{
    if (!m_viewer) return;
    // The same test as in activeList, so that the title fits the lines; the two must change
    // together.
    const bool oke = pc2->currentWidget() == m_oke;
    m_viewer->showPage(oke ? QStringLiteral("Feldolgozott tételek") : QStringLiteral("Beolvasási hibalista"), activeList());
    m_viewer->show();
}

} // namespace kvarta
