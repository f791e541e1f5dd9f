/*
 * Builds the editing window and moves text between the file named by wfile and Memo1. The opener
 * sets wfile first; showing the window then loads the file, which also fixes the encoding that
 * later saves use. The document's modified flag is the record of unsaved work: loading and saving
 * clear it, and Vissza consults it before closing.
 */
#include "ui/texteditfm.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/ricsifm.h"
#include "util/prompt.h"

namespace kvarta {

TTextEditfm::TTextEditfm(Tricsifm *viewer, QWidget *parent) : QDialog(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("TextEditfm"));
    setWindowTitle(QStringLiteral("Szöveges fájl szerkesztése"));
    auto *layout = new QVBoxLayout(this);

    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Mentés"), this, &TTextEditfm::Mentes);
    file->addAction(QStringLiteral("Mentés másként"), this, &TTextEditfm::MentesMaskent);
    file->addAction(QStringLiteral("Újratöltés"), this, &TTextEditfm::Ujratoltes);
    QMenu *print = menu->addMenu(QStringLiteral("Nyomtatás"));
    print->addAction(QStringLiteral("Nyomtató beállítás"), this, &TTextEditfm::NyomtatoBeallitas);
    print->addAction(QStringLiteral("Nyomtatás"), this, &TTextEditfm::Nyomtatas);
    menu->addAction(QStringLiteral("Vissza"), this, &TTextEditfm::Vissza);
    layout->setMenuBar(menu);

    l_file = new QLabel(QStringLiteral("File"), this);
    l_file->setObjectName(QStringLiteral("l_file"));
    layout->addWidget(l_file);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(QFont(QStringLiteral("Arial")));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Mentés"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // QDialog makes its push buttons auto-default, so without this Enter could press one of them.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Vissza"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TTextEditfm::Mentes);
    connect(Button2, &QPushButton::clicked, this, &TTextEditfm::Vissza);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(700, 500);
}

// Vissza switches on the position of the pressed button, so the order here is part of its logic: 0
// saves and leaves, 1 leaves without saving.
QStringList TTextEditfm::leaveButtons()
{
    return {QStringLiteral("Mentés és kilépés"), QStringLiteral("Kilépés mentés nélkül"),
            QStringLiteral("Szerkesztés folytatása")};
}

// A real opening reloads the file, so edits left from an earlier showing of the same window are
// replaced.
void TTextEditfm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous()) return;   // the window manager re-showing it is no new opening
    l_file->setText(wfile);
    Ujratoltes();
}

void TTextEditfm::Ujratoltes()
{
    if (QFile::exists(wfile)) {
        const TextFileContent content = readTextFile(wfile);   // a failure leaves the text as it was
        m_encoding = content.encoding;
        Memo1->setPlainText(content.lines.join(u'\n'));
    } else {
        // A missing file is no error: the page starts empty, and a later save uses the locale
        // encoding.
        m_encoding = TextEncoding::Locale;
        Memo1->clear();
    }
    // A freshly loaded text counts as unchanged, so Vissza closes without asking.
    Memo1->document()->setModified(false);
}

void TTextEditfm::saveTo(const QString &path)
{
    // Splitting an empty text would give one empty line, so an empty page is passed on as a list
    // with no lines at all.
    const QString text = Memo1->toPlainText();
    writeTextFile(path, text.isEmpty() ? QStringList() : text.split(u'\n'), m_encoding);
}

void TTextEditfm::Mentes()
{
    saveTo(wfile);
    prompter().showMessage(QStringLiteral("A szöveget mentettük"));
    // Reached only after saveTo has returned; an exception from the write leaves the text marked
    // as changed, and Vissza still asks.
    Memo1->document()->setModified(false);
}

void TTextEditfm::MentesMaskent()
{
    FileDialogRequest r;
    r.filter = QStringLiteral("Szöveg file (*.TXT)");
    r.defaultSuffix = QStringLiteral("TXT");
    r.initialPath = wfile;
    const QString name = prompter().saveFileName(r);
    if (name.isEmpty()) return;
    // From here on wfile is the new name, so later Mentes and Ujratoltes work on this file and no
    // longer on the one first opened. The encoding stays as it was.
    wfile = name;
    l_file->setText(wfile);
    saveTo(wfile);
    prompter().showMessage(QStringLiteral("A szöveget mentettük ") + name + QStringLiteral(" néven"));
    Memo1->document()->setModified(false);
}

void TTextEditfm::Vissza()
{
    if (!Memo1->document()->isModified()) {
        close();
        return;
    }
    switch (prompter().messageZID(QStringLiteral("Menti a változtatásokat?"), 0, leaveButtons())) {
    case 0:
        Mentes();
        close();
        break;
    case 1:
        close();
        break;
    default:   // "Szerkesztés folytatása" or the question closed without an answer
        break;
    }
}

void TTextEditfm::Nyomtatas()
{
    // The label shows wfile, so the print job carries the file's name. Without a viewer the
    // command does nothing.
    if (m_viewer) m_viewer->printText(Memo1->toPlainText(), l_file->text());
}

void TTextEditfm::NyomtatoBeallitas()
{
    if (m_viewer) m_viewer->NyomtatasBeallitasClick();
}

} // namespace kvarta
