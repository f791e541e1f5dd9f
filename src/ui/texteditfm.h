#pragma once
// The text file editor: edits one text file (wfile), keeping the encoding it was read in; prints
// through the rich-text viewer.
#include <QDialog>
#include <QString>

#include "util/textfile.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kvarta {

class Tricsifm;

class TTextEditfm : public QDialog {
    Q_OBJECT
public:
    // viewer: the rich-text viewer whose page and printer print the text (may be set later).
    explicit TTextEditfm(Tricsifm *viewer = nullptr, QWidget *parent = nullptr);

    void setViewer(Tricsifm *viewer) { m_viewer = viewer; }

    // The full name of the edited file; set by the opener before showing the window.
    QString wfile;
    QLabel *l_file = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;   // "Mentés"
    QPushButton *Button2 = nullptr;   // "Vissza"

    // The encoding the text was read in and is saved in.
    TextEncoding encoding() const { return m_encoding; }

    // The three buttons of the question asked when leaving with changes.
    static QStringList leaveButtons();

public slots:
    void Ujratoltes();        // reload wfile (empty text when it does not exist)
    void Mentes();            // save to wfile
    void MentesMaskent();     // save under a chosen name
    void Vissza();            // leave, asking about unsaved changes
    void Nyomtatas();         // print through the viewer, job named after l_file
    void NyomtatoBeallitas(); // the viewer's print dialog

protected:
    void showEvent(QShowEvent *e) override;

private:
    void saveTo(const QString &path);

    Tricsifm *m_viewer = nullptr;
    TextEncoding m_encoding = TextEncoding::Locale;
};

} // namespace kvarta
