/*
 * Shows a page of text in a read-only editor and lets the user save, print or restyle it. showPage
 * fills the editor and remembers the title as the name of the print job. Saving goes through
 * plainTextToRtf, which takes the plain text and one font, so other formatting on screen is not
 * stored. One printer object lives as long as the dialog, so the choices of the print setup hold
 * for later prints.
 */
#include "ui/ricsifm.h"

#include "export/exporttargets.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "util/errors.h"
#include "util/safefile.h"
#include "util/prompt.h"

namespace kvarta {

// The text part comes out as pure ASCII: other characters become numeric escapes, and control
// characters except tab and line breaks are dropped.
QByteArray plainTextToRtf(const QString &text, const QFont &font)
{
    QByteArray rtf;
    // RTF counts font sizes in half points, so 10 points give 20. A font sized in pixels reports
    // -1 points and gets the same 20.
    const int halfPoints = font.pointSizeF() > 0 ? qRound(font.pointSizeF() * 2) : 20;
    rtf += "{\\rtf1\\ansi\\ansicpg1250\\deff0\n{\\fonttbl{\\f0\\fmodern\\fcharset238 ";
    QString family = font.family();
    // These characters would escape something or end the font's entry early in the table.
    family.remove(u'\\').remove(u'{').remove(u'}').remove(u';');
    rtf += family.toLatin1();
    rtf += ";}}\n\\uc1\\pard\\plain\\f0\\fs" + QByteArray::number(halfPoints) + ' ';
    QString t = text;
    // Leaves one character per line break, as the loop writes a paragraph for "\r" and "\n" alike.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QChar c : t) {
        const ushort u = c.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            rtf += '\\';
            rtf += char(u);
        } else if (c == u'\n' || c == u'\r') {
            rtf += "\\par\n";
        } else if (c == u'\t') {
            // The blank ends the control word and is not part of the text.
            rtf += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            rtf += char(u);
        } else if (u >= 0x80) {
            // RTF takes a signed 16-bit number; a surrogate pair is written as its two halves.
            rtf += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    // Ends the last paragraph and closes the group opened at the start.
    rtf += "\\par\n}\n";
    return rtf;
}

Tricsifm::Tricsifm(QWidget *parent) : QDialog(parent), m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("ricsifm"));
    setWindowTitle(QStringLiteral("RichEdit megjelenítő"));
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    // The buttons stand in the order of these calls. The lambda captures by reference, so it must
    // not outlive the constructor.
    auto add = [&](const QString &name, const QString &caption, void (Tricsifm::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add(QStringLiteral("b_vissza"), QStringLiteral("Vissza"), &Tricsifm::VisszaClick);
    add(QStringLiteral("b_tablaba"), QStringLiteral("Letárol táblába"), &Tricsifm::LetarolTablabaClick);
    add(QStringLiteral("b_szovegfajlba"), QStringLiteral("Letárol szövegfájlba"), &Tricsifm::LetarolSzovegfajlbaClick);
    add(QStringLiteral("b_nyomtat"), QStringLiteral("Nyomtat"), &Tricsifm::NyomtatClick);
    add(QStringLiteral("b_nyomtatasbeallitas"), QStringLiteral("Nyomtatás beállítás"), &Tricsifm::NyomtatasBeallitasClick);
    add(QStringLiteral("b_betubeallitas"), QStringLiteral("Betű beállítás"), &Tricsifm::BetuBeallitasClick);
    buttons->addStretch();
    layout->addLayout(buttons);

    re1 = new QTextEdit(this);
    re1->setObjectName(QStringLiteral("re1"));
    re1->setReadOnly(true);
    re1->setAcceptRichText(true);
    re1->setLineWrapMode(QTextEdit::NoWrap);
    re1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    re1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(10);
    re1->setFont(f);
    // The widget's font is what saving reads; the document's default font is what unformatted text
    // is drawn with.
    re1->document()->setDefaultFont(f);
    layout->addWidget(re1);
    resize(800, 600);
}

// Defined here because unique_ptr needs the complete QPrinter type to delete it.
Tricsifm::~Tricsifm() = default;

void Tricsifm::showPage(const QString &title, const QString &text)
{
    wcim = title;
    re1->setPlainText(title + u'\n' + text);
}

void Tricsifm::LetarolSzovegfajlbaClick()
{
    FileDialogRequest r;
    r.title = QStringLiteral("Tárolás szövegfájlba");
    r.filter = QStringLiteral("Szöveges állomány (*.RTF)");
    r.defaultSuffix = QStringLiteral("RTF");
    const QString chosen = prompter().saveFileName(r);
    // No name chosen: nothing is written.
    if (chosen.isEmpty()) return;
    const QString name = withKindExtension(chosen, QStringLiteral(".RTF"));
    SafeFileWriter file(name);
    // Each step runs only if the one before succeeded, so commit() is reached only after a
    // complete write.
    if (!file.open() || !file.write(plainTextToRtf(re1->toPlainText(), re1->font())) || !file.commit())
        throw InOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, file.errorString()));
}

// Replaces the page on screen. The job name is used without touching wcim, which NyomtatClick sets
// again for its own job.
void Tricsifm::printText(const QString &text, const QString &jobName)
{
    re1->setPlainText(text);
    m_printer->setDocName(jobName);
    re1->print(m_printer.get());
}

void Tricsifm::NyomtatClick()
{
    m_printer->setDocName(wcim);
    re1->print(m_printer.get());
}

void Tricsifm::NyomtatasBeallitasClick()
{
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    // Prints nothing itself: accepted settings are stored in m_printer, where both print methods
    // find them.
    dialog.exec();
}

void Tricsifm::BetuBeallitasClick()
{
    // A cancelled font dialog gives no value and changes nothing.
    if (const std::optional<QFont> f = prompter().chooseFont(re1->font())) {
        re1->setFont(*f);
        re1->document()->setDefaultFont(*f);
        // Text given as rich text keeps its own character formats; the chosen font wins.
        QTextCursor c(re1->document());
        c.select(QTextCursor::Document);
        QTextCharFormat fmt;
        fmt.setFont(*f);
        // Merging overrides only the font properties, so colours and other formats of the text
        // remain.
        c.mergeCharFormat(fmt);
    }
}

} // namespace kvarta
