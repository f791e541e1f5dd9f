// The list query builder window offscreen on a real Firebird file: the field grid from VEZERLO
// and from the columns, marking cells, conditions through the panel and the distinct values, the
// SQL and the rows it returns, "?", the preview, "Új lekérdezés", and how the window is left.
#include <QtTest>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "maintenance/listbuilderwindow.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

// All tests share one window, one database and one prompter, and run in the order declared. The
// window keeps its marks when the same table is prepared again, so a test that marks cells has to
// end with b_ujlekerdezesClick, or its ranks and conditions leak into the next. That click leaves
// the and/or cells as they are.
class TstListBuilderWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The connection and the Tda are children of this object and go with it. The prompter has no
    // parent and is deleted by hand; the window is only pointed to and is not deleted here.
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    ScriptedPrompter *m_prompter = nullptr;
    Ttorzsmazsolafm *m_w = nullptr;

    // Table rows count from 0 here, unlike the rows passed to sgSelectCell, which count from 1. A
    // cell without an item reads as empty text.
    QStringList sgColumn(int col) const
    {
        QStringList out;
        for (int r = 0; r < m_w->sg->rowCount(); ++r) out << (m_w->sg->item(r, col) ? m_w->sg->item(r, col)->text() : QString());
        return out;
    }
    // Finds the field by its column name, not its label, and returns the row counted from 1. An
    // unknown field gives -1 + 1 = 0, which is no field row. Callers that index a list or the
    // table widget subtract 1.
    int rowOf(const QString &field) const { return int(sgColumn(xMEZO).indexOf(field)) + 1; }
    // A click on the cell: the grid runs the rule when the cell becomes current, so the row's
    // "No." cell is made current first.
    void select(int col, const QString &field)
    {
        m_w->sgSelectCell(xNO, rowOf(field));
        m_w->sgSelectCell(col, rowOf(field));
    }
    // Every row of the list query, its columns joined by "|".
    QStringList resultRows() const
    {
        QStringList out;
        Query &q = *m_w->q_mazsola;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int c = 0; c < q.fieldCount(); ++c) row << q.asString(c).trimmed();
            out << row.join(u'|');
        }
        return out;
    }
    // Takes the user's path through the panel, and the order matters: the current cell decides
    // which row receives the condition, and opening the panel empties the value box, so the texts
    // are set afterwards. "op" is the row in the operator list, for example 0 for "=" and 9 for
    // the range.
    void addCondition(const QString &field, int op, const QString &v, const QString &w = {})
    {
        select(xFELTETEL, field);
        m_w->b_whereClick();
        m_w->lb_muv->setCurrentRow(op);
        m_w->e_szuro->setText(v);
        m_w->e_ig->setText(w);
        m_w->b_okfeltClick();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        // The VEZERLO rows are inserted out of SORREND order, so a grid in the right order cannot
        // come from insertion order. VAROSOK gets no such rows, which makes it the case for
        // falling back to the columns. One partner has no city and one has a quote in the name,
        // for the operator tests.
        testsupport::runFirebird(db, {
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(40), VAROS VARCHAR(30),"
            " MEGJ BLOB SUB_TYPE TEXT, AKTIV VARCHAR(1))",
            "INSERT INTO PARTNER VALUES (1, 'Kiss Kft.', 'Budapest', NULL, 'I')",
            "INSERT INTO PARTNER VALUES (2, 'Nagy Bt.', 'Szeged', NULL, 'I')",
            "INSERT INTO PARTNER VALUES (3, 'O''Neil Zrt.', 'Budapest', NULL, 'N')",
            "INSERT INTO PARTNER VALUES (4, 'Tóth és társa', 'Pécs', NULL, 'I')",
            "INSERT INTO PARTNER VALUES (5, 'Bíró', NULL, NULL, 'I')",
            "CREATE TABLE VAROSOK (KOD VARCHAR(10), MEGYE VARCHAR(20))",
            "CREATE TABLE VEZERLO (MODUL VARCHAR(20), SORREND INTEGER, MEZO VARCHAR(31), MEGNEVEZES VARCHAR(20),"
            " BUTTON VARCHAR(10))",
            "INSERT INTO VEZERLO VALUES ('PARTNER', 30, 'VAROS', 'Város', 'SZOT')",
            "INSERT INTO VEZERLO VALUES ('PARTNER', 10, 'KOD', 'Kód', NULL)",
            "INSERT INTO VEZERLO VALUES ('PARTNER', 20, 'NEV', 'Név', NULL)",
            "INSERT INTO VEZERLO VALUES ('PARTNER', 40, 'MEGJ', 'Megjegyzés', 'MEMO')",
            "INSERT INTO VEZERLO VALUES ('PARTNER', 50, 'AKTIV', 'Aktív', NULL)",
        });
        m_da = new Tda(this);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
        SetAllConnection(*m_conn);
        m_prompter = new ScriptedPrompter;
        // Set before the window is first fetched, so that its messages are recorded in a list and
        // no dialog waits for an answer.
        setPrompter(m_prompter);
        m_w = &torzsmazsolafm();
    }

    void cleanupTestCase()
    {
        // The global pointer is cleared before the object is deleted, so it never points to freed
        // memory.
        setPrompter(nullptr);
        delete m_prompter;
    }

    // A table without VEZERLO rows offers its columns, labelled with their names.
    void columnsOfTableWithoutControlRows()
    {
        m_w->prepare("VAROSOK");
        QCOMPARE(m_w->windowTitle(), QString("Feltételek szerinti szűrés :VAROSOK"));
        QCOMPARE(sgColumn(xNO), QStringList({"1", "2"}));
        QCOMPARE(sgColumn(xMEZONEV), QStringList({"KOD", "MEGYE"}));
        QCOMPARE(sgColumn(xMEZO), QStringList({"KOD", "MEGYE"}));
        // The column name is hidden from the user but still needed, since the SQL is built from it
        // and not from the label.
        QVERIFY(m_w->sg->isColumnHidden(xMEZO));
        // Builds the statement into the SQL box without running it.
        m_w->b_keszClick();
        QCOMPARE(m_w->m_sql->toPlainText(), QString(" SELECT *\nFrom VAROSOK"));
    }

    // VEZERLO rows in SORREND order, the MEMO row left out; the label column cannot be selected.
    void fieldsFromControlRows()
    {
        m_w->prepare("PARTNER");
        QCOMPARE(sgColumn(xMEZONEV), QStringList({"Kód", "Név", "Város", "Aktív"}));
        QCOMPARE(sgColumn(xMEZO), QStringList({"KOD", "NEV", "VAROS", "AKTIV"}));
        // Preparing a table puts the counters on row 1, column 1, the label column, which carries
        // no mark.
        QCOMPARE(m_w->counters.wrow, 1);
        QCOMPARE(m_w->counters.wcol, 1);
        select(xKELL, "NEV");
        // The refused cell does not become current: the grid stays on the xKELL cell of NEV, where
        // the last accepted selection was.
        m_w->sgSelectCell(xMEZONEV, rowOf("VAROS"));
        QCOMPARE(m_w->sg->currentRow(), rowOf("NEV") - 1);
        QCOMPARE(m_w->sg->currentColumn(), int(xKELL));
        m_w->b_ujlekerdezesClick();
    }

    // Fields NEV, KOD; two cities; ordered by NEV: the SQL and its rows.
    void conditionsAndRows()
    {
        m_w->prepare("PARTNER");
        // NEV gets rank 1 and KOD rank 2, so the SELECT lists them in the order of marking
        // although KOD is the upper row.
        select(xKELL, "NEV");
        select(xKELL, "KOD");
        select(xSORREND, "NEV");
        addCondition("VAROS", 0, "Budapest");
        addCondition("VAROS", 0, "Szeged");
        QCOMPARE(sgColumn(xFELTETEL).at(rowOf("VAROS") - 1), QString(" = 'Budapest' or  = 'Szeged'"));
        QCOMPARE(sgColumn(xANDOR).at(rowOf("VAROS") - 1), QString("and"));
        addCondition("AKTIV", 0, "I");
        m_w->b_keszClick();
        QCOMPARE(m_w->m_sql->toPlainText().split('\n'),
                 QStringList({" SELECT PARTNER.NEV,PARTNER.KOD", "From PARTNER", " where ",
                              "(PARTNER.VAROS = 'Budapest' or PARTNER.VAROS  = 'Szeged')", "and PARTNER.AKTIV = 'I'",
                              " order by ",
                              "PARTNER.NEV"}));
        // Both top-level conditions are joined by "and", yet the whole is enclosed, because the "
        // or " inside the city condition is enough to call for the outer brackets.
        QCOMPARE(m_w->wpwhere, QString("((PARTNER.VAROS = 'Budapest' or PARTNER.VAROS  = 'Szeged') and PARTNER.AKTIV = 'I' )"));
        QCOMPARE(m_w->wmezok, QString("PARTNER.NEV,PARTNER.KOD"));
        QCOMPARE(m_w->worder, QString("PARTNER.NEV"));
        // Partners 1, 2 and 3 are in the two cities; 3 drops out because its AKTIV is 'N'. The
        // remaining two come in name order.
        m_w->b_indulClick();
        QCOMPARE(resultRows(), QStringList({"Kiss Kft.|1", "Nagy Bt.|2"}));
        QCOMPARE(m_w->grid->model()->columnCount(), 2);

        // "Indul" runs the SQL box as it stands, edits included.
        m_w->m_sql->setPlainText(" SELECT KOD From PARTNER where KOD > 3 order by KOD");
        m_w->b_indulClick();
        QCOMPARE(resultRows(), QStringList({"4", "5"}));

        // "?" builds the SQL again and tells the condition and the fields.
        m_w->b_resultClick();
        QCOMPARE(m_prompter->messages.last(),
                 QString("Megadott feltétel:\n((PARTNER.VAROS = 'Budapest' or PARTNER.VAROS  = 'Szeged') and PARTNER.AKTIV = 'I' )"
                         "\nKiválasztott mezők:\nPARTNER.NEV,PARTNER.KOD"));

        // "Új lekérdezés" keeps the and/or cells only.
        m_w->b_ujlekerdezesClick();
        QVERIFY(!m_w->q_mazsola->active());
        QVERIFY(m_w->m_sql->toPlainText().isEmpty());
        QCOMPARE(sgColumn(xKELL), QStringList({"", "", "", ""}));
        QCOMPARE(sgColumn(xSORREND), QStringList({"", "", "", ""}));
        QCOMPARE(sgColumn(xFELTETEL), QStringList({"", "", "", ""}));
        // VAROS and AKTIV had conditions and keep the "and" they were given then. With no
        // condition beside it, such a cell adds nothing to the "?" message below.
        QCOMPARE(sgColumn(xANDOR), QStringList({"", "", "and", "and"}));
        m_w->b_resultClick();
        QCOMPARE(m_prompter->messages.last(),
                 QString("Megadott feltétel:\n * Nincs megadva feltétel *\nKiválasztott mezők:\n * Nincs kiválasztva mező *"));
        // A new query counts from 1 again.
        select(xKELL, "AKTIV");
        QCOMPARE(sgColumn(xKELL).at(rowOf("AKTIV") - 1), QString("1"));
        m_w->b_ujlekerdezesClick();
    }

    // Operators on the database: a quote inside a value, a range, "like", "is null", "<>".
    void operatorsOnTheServer_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("v");
        QTest::addColumn<QString>("w");
        QTest::addColumn<QStringList>("kods");
        QTest::newRow("quote") << "NEV" << 0 << "O'Neil Zrt." << "" << QStringList({"3"});
        // Both ends belong to the range, so 2 and 4 are returned along with 3. The values go out
        // as quoted text and the server converts them for the integer column.
        QTest::newRow("range") << "KOD" << 9 << "2" << "4" << QStringList({"2", "3", "4"});
        QTest::newRow("contains") << "NEV" << 6 << "és" << "" << QStringList({"4"});
        QTest::newRow("ends") << "NEV" << 7 << "Bt." << "" << QStringList({"2"});
        QTest::newRow("starts") << "NEV" << 8 << "Ki" << "" << QStringList({"1"});
        QTest::newRow("null") << "VAROS" << 10 << "" << "" << QStringList({"5"});
        QTest::newRow("greater") << "KOD" << 1 << "3" << "" << QStringList({"4", "5"});
        // The quotes inside are doubled, so the server compares NEV with the entire text. No
        // partner has that name, hence the empty list; had the "or" been read as SQL, all five
        // rows would come back.
        QTest::newRow("injection stays a value") << "NEV" << 0 << "x' or '1'='1" << "" << QStringList();
    }
    void operatorsOnTheServer()
    {
        QFETCH(QString, field);
        QFETCH(int, op);
        QFETCH(QString, v);
        QFETCH(QString, w);
        QFETCH(QStringList, kods);
        m_w->prepare("PARTNER");
        // Clearing at the start as well covers a preceding data row that failed: a failed
        // comparison leaves the function at once and skips the clearing at its end.
        m_w->b_ujlekerdezesClick();
        select(xKELL, "KOD");
        select(xSORREND, "KOD");
        addCondition(field, op, v, w);
        // The SQL box is empty after the clearing, so "Indul" builds the statement from the grid
        // before running it. A filled box is run as it stands.
        m_w->b_indulClick();
        QCOMPARE(resultRows(), kods);
        m_w->b_ujlekerdezesClick();
    }

    void conditionPanel()
    {
        m_w->prepare("PARTNER");
        select(xFELTETEL, "VAROS");
        m_w->b_whereClick();
        // isHidden() looks at the widget's own flag. isVisible() would also depend on the window
        // being shown, which this test does not do.
        QVERIFY(!m_w->p_where->isHidden());
        QVERIFY(m_w->e_ig->isHidden());
        QVERIFY(m_w->e_szuro->text().isEmpty());
        m_w->lb_muv->setCurrentRow(-1);
        m_w->lb_muvExit();   // leaving without a choice takes the first
        QCOMPARE(m_w->lb_muv->currentRow(), 0);
        // Row 9 is the range, the operator with a second value. Its box and label appear when the
        // list is left, not at the moment the row is chosen.
        m_w->lb_muv->setCurrentRow(9);
        m_w->lb_muvExit();
        QVERIFY(!m_w->e_ig->isHidden());
        QVERIFY(!m_w->l_ig->isHidden());

        // Distinct values of the field, in order; choosing one fills the value box.
        m_w->b_distinctClick();
        QVERIFY(!m_w->cb_valaszt->isHidden());
        // Nothing is chosen after loading, so filling the list does not overwrite the value box.
        QCOMPARE(m_w->cb_valaszt->currentIndex(), -1);
        QStringList items;
        for (int i = 0; i < m_w->cb_valaszt->count(); ++i) items << m_w->cb_valaszt->itemText(i);
        // Budapest occurs in two partners but is listed once.
        QCOMPARE(items, QStringList({"", "Budapest", "Pécs", "Szeged"}));
        m_w->cb_valaszt->setCurrentIndex(2);
        QCOMPARE(m_w->e_szuro->text(), QString("Pécs"));

        // Cancel leaves the cell alone.
        m_w->b_megsemClick();
        QVERIFY(m_w->p_where->isHidden());
        QVERIFY(m_w->cb_valaszt->isHidden());
        QCOMPARE(sgColumn(xFELTETEL).at(rowOf("VAROS") - 1), QString());

        addCondition("VAROS", 5, "Pécs");
        addCondition("NEV", 0, "x");
        // b_wheretorolClick works on the current row, so VAROS has to be made current again after
        // the condition on NEV. NEV keeps its own condition until the button that clears all rows
        // is used.
        select(xFELTETEL, "VAROS");
        m_w->b_wheretorolClick();
        QCOMPARE(sgColumn(xFELTETEL), QStringList({"", " = 'x'", "", ""}));
        m_w->b_wheremindtorolClick();
        QCOMPARE(sgColumn(xFELTETEL), QStringList({"", "", "", ""}));
        m_w->b_ujlekerdezesClick();
    }

    // A condition the server rejects is the database's error; the window keeps its state.
    void rejectedCondition()
    {
        m_w->prepare("PARTNER");
        // Written straight into the table item, past the panel, so "és/vagy" stays empty. The
        // condition still goes into the statement, as the first one and without a joiner.
        m_w->sg->item(rowOf("KOD") - 1, xFELTETEL)->setText("= = 1");
        // The exception leaves the click handler, so the caller has to deal with it. The query is
        // left closed, and the statement stays in the box where the user can correct it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_w->b_indulClick());
        QVERIFY(!m_w->q_mazsola->active());
        QCOMPARE(m_w->m_sql->toPlainText(), QString(" SELECT *\nFrom PARTNER\n where \nPARTNER.KOD = = 1"));
        m_w->b_ujlekerdezesClick();
    }

    void preview()
    {
        m_w->prepare("PARTNER");
        int shown = 0;
        int pages = 0;
        QString title;
        // Takes the place of showing the dialog to a user. The lambda refers to local variables of
        // this test, so it must not stay installed after the test returns.
        m_w->previewRunner = [&](QPrintPreviewDialog &d) {
            ++shown;
            // open() returns at once, where exec() would wait for someone to close the dialog.
            d.open();
            auto *widget = d.findChild<QPrintPreviewWidget *>();
            // The pages are laid out by this call; the count read next would otherwise not yet
            // reflect the list.
            widget->updatePreview();
            pages = widget->pageCount();
            title = d.windowTitle();
            d.close();
        };
        // No KOD exceeds 100, so the list is empty. The message count is taken beforehand to show
        // that exactly one message appears, and "shown" stays 0 because the dialog is not reached.
        addCondition("KOD", 1, "100");
        const int messages = m_prompter->messages.size();
        m_w->b_previewClick();
        QCOMPARE(m_prompter->messages.size(), messages + 1);
        QCOMPARE(m_prompter->messages.last(), QString("Nincs mit nyomtatni."));
        QCOMPARE(shown, 0);

        m_w->b_ujlekerdezesClick();
        select(xKELL, "NEV");
        m_w->b_previewClick();
        QCOMPARE(shown, 1);
        QCOMPARE(pages, 1);
        QCOMPARE(title, QString("Saját összeállítású lista"));
        // An entered title replaces the default one in the dialog, and the change takes effect at
        // the next preview without a new query.
        m_w->e_cim->setText("Partnerek");
        m_w->b_previewClick();
        QCOMPARE(title, QString("Partnerek"));
        QCOMPARE(shown, 2);
        // Replaces the lambda that refers to the local counters; left in place, a later preview
        // would write to variables that no longer exist.
        m_w->previewRunner = [](QPrintPreviewDialog &) {};
        m_w->b_ujlekerdezesClick();
    }

    // torzsmazsi: "&Befejez" hands back the condition, fields and order; "&Vissza" and the
    // window's own close button hand back nothing. The same table keeps its marks and the
    // counters continue after them.
    void leavingTheWindow()
    {
        // The "-" marks a string that was not written to: after a return of false it must still be
        // there, which an empty start value could not show.
        QString felt = "-", mezok = "-", order = "-";
        // torzsmazsi does not return until the window is left, so the clicks are queued first and
        // run inside its event loop. Queued after the call, they would never run.
        QTimer::singleShot(0, this, [this] {
            m_w->b_ujlekerdezesClick();
            select(xKELL, "NEV");
            select(xSORREND, "KOD");
            addCondition("AKTIV", 0, "I");
            m_w->B_feltetel->click();
        });
        QVERIFY(torzsmazsi("PARTNER", felt, mezok, order));
        // A single condition without " or " gets no brackets, but the string still ends in a
        // space, so callers should not compare it with a trimmed text.
        QCOMPARE(felt, QString("PARTNER.AKTIV = 'I' "));
        QCOMPARE(mezok, QString("PARTNER.NEV"));
        QCOMPARE(order, QString("PARTNER.KOD"));
        QVERIFY(m_w->m_sql->toPlainText().isEmpty());
        // KOD has a sort position but neither rank nor condition, and a position alone does not
        // put a field in this list. NEV is here for its rank, AKTIV for its condition.
        QCOMPARE(m_w->wselected.size(), 2);
        QCOMPARE(m_w->wselected[0].mezonev, QString("NEV"));
        QCOMPARE(m_w->wselected[0].kell, 1);
        QCOMPARE(m_w->wselected[1].mezonev, QString("AKTIV"));
        QCOMPARE(m_w->wselected[1].feltetel, QString(" = 'I'"));

        // The window's own close button counts as "&Vissza".
        QTimer::singleShot(0, this, [this] { m_w->close(); });
        QVERIFY(!torzsmazsi("PARTNER", felt, mezok, order));
        QVERIFY(!m_w->woke);

        // Set back to "-" because the first call filled the strings; otherwise the check after
        // "&Vissza" could not tell old values from untouched ones.
        felt = mezok = order = "-";
        QTimer::singleShot(0, this, [this] {
            select(xKELL, "KOD");     // continues after the rank 1 already given
            select(xSORREND, "NEV");  // and after the position 1
            m_w->b_vissza->click();
        });
        QVERIFY(!torzsmazsi("PARTNER", felt, mezok, order));
        QCOMPARE(felt, QString("-"));
        // Rows are KOD, NEV, VAROS, AKTIV. KOD adds rank 2 to NEV's 1 and NEV adds position 2 to
        // KOD's 1, so the marks and counters survived two closings, and leaving with "&Vissza"
        // does not undo marks.
        QCOMPARE(sgColumn(xKELL), QStringList({"2", "1", "", ""}));
        QCOMPARE(sgColumn(xSORREND), QStringList({"1", "2", "", ""}));
        QVERIFY(!m_w->q_mazsola->active());

        // Another table fills the grid anew.
        QTimer::singleShot(0, this, [this] { m_w->b_vissza->click(); });
        QVERIFY(!torzsmazsi("VAROSOK", felt, mezok, order));
        QCOMPARE(sgColumn(xKELL), QStringList({"", ""}));
    }
};

// Unlike the rules test, this one needs a full widget application, because it creates the real
// window and the print preview.
QTEST_MAIN(TstListBuilderWindow)
#include "tst_listbuilderwindow.moc"
