#pragma once
// The rich-text viewer: a read-only page with save (as an RTF document), print, print set-up and
// font commands. Its page and printer also print the text editor's text.
#include <QDialog>
#include <QString>
#include <memory>

class QPrinter;
class QPushButton;
class QTextEdit;

namespace kvarta {

// The page's text as a minimal RTF document: one font (family and size of font) for the whole
// text, Windows-1250 as the declared 8-bit code page, every character outside ASCII as \uN.
QByteArray plainTextToRtf(const QString &text, const QFont &font);


class Tricsifm : public QDialog {
    Q_OBJECT
public:
    explicit Tricsifm(QWidget *parent = nullptr);
    ~Tricsifm() override;

    // The title: the page's first line (put there by showPage) and the name of the print job.
    QString wcim;
    QTextEdit *re1 = nullptr;

    // What an opener does: sets the title and the page (the title as its first line).
    void showPage(const QString &title, const QString &text);

    // The printer the print set-up dialog configures and printing uses.
    QPrinter &printer() { return *m_printer; }

    // Prints text from the page with the given job name (the text editor's printing).
    void printText(const QString &text, const QString &jobName);

public slots:
    void LetarolSzovegfajlbaClick();   // "Letárol szövegfájlba": save as .RTF
    void LetarolTablabaClick() {}      // "Letárol táblába": no data set stands behind the page
    void NyomtatClick();               // print the page as job wcim
    void NyomtatasBeallitasClick();    // print dialog
    void BetuBeallitasClick();         // font dialog, applied to the whole page
    void VisszaClick() { close(); }

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace kvarta
