#pragma once
// The spreadsheet import window: the workbook, sheet, target table, module, all-or-nothing mode
// and output folder, the rejected and processed rows of the last run, and the buttons that start
// a run, open a list in the spreadsheet program and show it in the rich-text viewer.
#include <QDialog>
#include <QStringList>
#include <memory>

#include "import/xlsimport.h"
#include "maintenance/formhandlers.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace kvarta {

class Tricsifm;

class TXLSprocfm : public QDialog, public FormButtonTarget {
    Q_OBJECT
public:
    // pviewer: the rich-text viewer of "Nyomtatási kép" (may be null).
    explicit TXLSprocfm(Tricsifm *pviewer, QWidget *parent = nullptr);
    ~TXLSprocfm() override;

    // The import and its parameters, lists and working table.
    XlsImport &import() { return m_import; }
    TXLSbeoparams &xlsbeoparams() { return m_import.params(); }

    // A "FORM" button naming this window: the target table is the form's table, the module the
    // button's SZOTMEZO when set, otherwise the table's name.
    void prepareFromFormButton(const QString &ptable, const QString &pmodule) override;

    QTabWidget *pc1 = nullptr;
    QWidget *ts_beo = nullptr;
    QWidget *ts_save = nullptr;
    QLineEdit *e_file = nullptr;
    QPushButton *b_talloz = nullptr;
    QLineEdit *e_sheetx = nullptr;
    QLineEdit *e_sheetname = nullptr;
    QLineEdit *e_sqltabla = nullptr;
    QLineEdit *e_modul = nullptr;
    QCheckBox *cb_hibatlan = nullptr;
    QLineEdit *e_outputpath = nullptr;
    QTabWidget *pc2 = nullptr;
    QPlainTextEdit *m_hiba = nullptr;
    QPlainTextEdit *m_oke = nullptr;
    QProgressBar *pb1 = nullptr;
    QPushButton *b_indul = nullptr;
    QPushButton *b_excelnexoke = nullptr;
    QPushButton *b_hibalista = nullptr;
    QPushButton *b_vissza = nullptr;

    // The list files opened in the spreadsheet program; removed when the window goes.
    QStringList openedListFiles() const { return m_openedFiles; }

public slots:
    void FormShow();
    void b_tallozClick();
    void b_indulClick();
    void b_excelnexokeClick();
    void b_hibalistaClick();
    void b_visszaClick() { close(); }
    void XLSKiir() {}

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLists();
    QString activeList() const;

    XlsImport m_import;
    Tricsifm *m_viewer;
    QStringList m_openedFiles;
    int m_hibaShown = 0;   // lines of the lists already in their editors
    int m_okeShown = 0;
};

} // namespace kvarta
