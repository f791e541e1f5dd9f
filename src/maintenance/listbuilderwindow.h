#pragma once
// The list query builder window "Törzslista": the field grid, the condition panel, the SQL box,
// the result grid and the list preview of one table. Its rules live in listbuilder.h; the window
// keeps the grid in a table widget and applies them. The master-data window opens it through
// torzsmazsi.
#include <QDialog>
#include <QString>
#include <QVector>
#include <functional>

#include "export/listreport.h"
#include "maintenance/listbuilder.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrintPreviewDialog;
class QPushButton;
class QTableView;
class QTableWidget;

namespace kvarta {

class Query;
class QueryModel;
class Tfrszotarfm;

class Ttorzsmazsolafm : public QDialog {
    Q_OBJECT
public:
    explicit Ttorzsmazsolafm(QWidget *parent = nullptr);
    ~Ttorzsmazsolafm() override;

    // The steps of torzsmazsi before the window is shown: a new table refills the grid, the
    // same table keeps its marks; the caption, the counters, the queries' connection.
    void prepare(const QString &ptablename);

    // Fills the grid from VEZERLO or from the table's columns.
    void MazsidefTolt();

    // The grid as plain data, and back.
    MazsiGrid gridState() const;
    void setGridState(const MazsiGrid &pg);

    // Runs the preview dialog; by default modally. Tests replace it to look at the dialog
    // without waiting for a user.
    std::function<void(QPrintPreviewDialog &)> previewRunner;

    QString wtmazsitabla;
    MazsiCounters counters;
    bool woke = false;
    bool wopened = false;
    int wmaxgroup = 0;
    QString wmezok, wpwhere, worder;
    QVector<TSelecter> wselected;

    Query *q_mazsidef;
    Query *q_mazsola;

    QTableWidget *sg;
    QPlainTextEdit *m_sql;
    QLineEdit *e_cim;
    QGroupBox *p_where;
    QListWidget *lb_muv;
    QLineEdit *e_szuro;
    QLineEdit *e_ig;
    QLabel *l_tol;
    QLabel *l_ig;
    QPushButton *b_distinct;
    QComboBox *cb_valaszt;
    QPushButton *b_okfelt;
    QPushButton *b_megsem;
    QTableView *grid;
    QPushButton *b_indul, *b_kesz, *b_result, *b_preview, *b_ujlekerdezes, *b_where, *b_wheretorol,
        *b_wheremindtorol, *B_feltetel, *b_vissza;

public slots:
    void b_indulClick();
    void b_keszClick();
    void b_resultClick();
    void b_previewClick();
    void b_ujlekerdezesClick();
    void b_whereClick();
    void b_wheretorolClick();
    void b_wheremindtorolClick();
    void B_feltetelClick();
    void b_visszaClick();
    void lb_muvExit();
    void b_distinctClick();
    void cb_valasztChange(int pindex);
    void b_okfeltClick();
    void b_megsemClick();
    // Makes the cell (pcol, prow) current, as a click on it does (prow 1 is the first field row);
    // selecting a new current cell runs the selection rule.
    void sgSelectCell(int pcol, int prow);

    // Closing by any way but "&Befejez" counts as "&Vissza (nincs feltétel)".
    void reject() override;
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSecondValue();
    void setSgCell(int pcol, int prow, const QString &ptext);
    void currentCellChanged(int row, int col, int prevRow, int prevCol);

    QueryModel *m_model;
    // How the table's form shows its columns: hidden ones are not offered nor listed, masked ones
    // are shown and printed masked.
    ListFieldRules m_listRules;
    void readListRules();
    void applyListRules();
    Tfrszotarfm *frszotarfm;
};

// Opens the builder for ptablename (modally) and returns whether the user finished with
// "&Befejez"; then pfelt, pmezok and porder receive the condition, field list and order. The
// window is made on first use and kept until the program ends.
bool torzsmazsi(const QString &ptablename, QString &pfelt, QString &pmezok, QString &porder);

// The window torzsmazsi uses (made on first call).
Ttorzsmazsolafm &torzsmazsolafm();

} // namespace kvarta
