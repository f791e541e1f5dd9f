// The statement and condition builders driven through the main window on a real embedded
// Firebird database: the table's field list, the page rule, quick statements, the SELECT builder
// run with "&Exec" on the "Select" page, conditions with OK / Add / X / Cancel, Clear and "&Build".
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/application.h"
#include "app/clicklabel.h"
#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "catalogue/tda.h"
#include "maintenance/formhandlers.h"
#include "maintenance/torzsfm.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "testsupport.h"
#include "windowtest.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {

// The builders' editors and the command area.
template <typename Editor>
QStringList lines(const Editor *m)
{
    return editorLines(m->toPlainText());
}

// What the user's choice of an item does: the item becomes current and the choice is signalled.
void choose(QComboBox *c, const QString &text)
{
    const int at = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(at >= 0, qPrintable(text));
    c->setCurrentIndex(at);
    emit c->activated(at);
}

QStringList items(const QListWidget *l)
{
    QStringList names;
    for (int i = 0; i < l->count(); ++i) names << l->item(i)->text();
    return names;
}

// The rows of the grid as "v1|v2|...".
QStringList gridRows(QueryModel *m)
{
    while (m->canFetchMore({})) m->fetchMore({});
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
        rows << row.join(u'|');
    }
    return rows;
}

} // namespace

class TstBuilderWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tmain_kvarta> w;

    QListWidgetItem *field(const QString &name)
    {
        const QList<QListWidgetItem *> found = w->cb_mezok->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    int position(const QString &name) { return w->cb_mezok->row(field(name)); }

    // A mouse click on the field's text (not on its check mark).
    void clickField(const QString &name)
    {
        QListWidgetItem *item = field(name);
        QVERIFY2(item, qPrintable(name));
        const QRect r = w->cb_mezok->visualItemRect(item);
        QTest::mouseClick(w->cb_mezok->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
        QCOMPARE(w->cb_mezok->currentItem(), item);
    }

    void tick(const QString &name) { field(name)->setCheckState(Qt::Checked); }

    void chooseTable(const QString &table)
    {
        choose(w->cb_tablak, table);
        QVERIFY(w->werrorstring.isEmpty());
    }

    // One accepted condition on a field: "Condition" item, first value, optional operator.
    void accept(const QString &name, int condition, const QString &value, const QString &op = {})
    {
        clickField(name);
        choose(w->cb_feltetel, w->cb_feltetel->itemText(condition));
        if (!op.isEmpty()) choose(w->cb_operator, op);
        w->e_ertek1->clear();
        QTest::keyClicks(w->e_ertek1, value);
        w->b_okfelt->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        new Tda(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER VARCHAR(20), PRICE INTEGER,"
            " NAME VARCHAR(20))",
            "CREATE TABLE CITY (CODE VARCHAR(3), TITLE VARCHAR(20))",
            "INSERT INTO ORDERS VALUES (1, 'ACME', 10, 'A')",
            "INSERT INTO ORDERS VALUES (2, 'ACME', 5, 'B')",
            "INSERT INTO ORDERS VALUES (3, 'BOLT', 7, 'C')",
            "INSERT INTO ORDERS VALUES (4, 'BOLT', 1, 'it''s')",
        });
    }

    void init()
    {
        m_prompter = std::make_unique<ScriptedPrompter>();
        w = testsupport::openTestWindow(*m_prompter, m_dir, m_db);
        QVERIFY(w->FDConnection1->connected());
    }

    void cleanup()
    {
        testsupport::closeTestWindow(w);
        m_prompter.reset();
    }

    // "Browse all fields" and "Browse by "VEZERLO"" open the chosen table's master-data window;
    // without a VEZERLO table both build the form from the columns (module X).
    void browseMenu()
    {
        QStringList opened;
        QString shownKey;
        maintenanceHooks().showModal = [&](QWidget *window) {
            opened << window->objectName();
            if (auto *f = qobject_cast<TTorzsfm *>(window)) {
                if (QWidget *e = window->findChild<QWidget *>(QStringLiteral("E_ID")))
                    shownKey = e->property("text").toString();
                f->hide();
            }
        };
        w->Browseallfields->trigger();   // no table chosen anywhere: the user is asked (and cancels)
        QVERIFY(opened.isEmpty());
        QCOMPARE(m_prompter->itemRequests.size(), 1);
        chooseTable("ORDERS");
        QVERIFY(!w->wanvezerlotabla);
        w->Browseallfields->trigger();
        w->BrowsebyVEZERLO->trigger();
        maintenanceHooks().showModal = nullptr;
        QCOMPARE(opened, QStringList({"ORDERS_X_Torzsfm", "ORDERS_X_Torzsfm"}));
        QCOMPARE(shownKey, QStringLiteral("1"));   // the form shows the first row
        QVERIFY2(m_prompter->messages.isEmpty(), qPrintable(m_prompter->messages.join(u'\n')));
    }

    // Choosing a table: its CREATE TABLE text in "Table Info", its columns sorted in the field
    // list (the key's CONSTRAINT line is no field), one empty record per position; a second
    // table drops the conditions of the first.
    void choosingATable()
    {
        chooseTable("ORDERS");
        const QStringList info = lines(w->MemoTInfo);
        QCOMPARE(info, da().q_sql->sql());
        QCOMPARE(info.value(0), QString("CREATE TABLE ORDERS ("));
        QCOMPARE(info.filter("Constraint Pk_ORDERS Primary Key (ID)").size(), 1);
        QCOMPARE(items(w->cb_mezok), QStringList({"CUSTOMER", "ID", "NAME", "PRICE"}));
        for (int i = 0; i < w->cb_mezok->count(); ++i) {
            QVERIFY(w->cb_mezok->item(i)->flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(w->cb_mezok->item(i)->checkState(), Qt::Unchecked);
        }
        QStringList names;
        for (const TFieldarray &r : std::as_const(w->wfieldarray)) {
            names << r.fieldname;
            QVERIFY(r.where.isEmpty() && r.counter == 0);
        }
        QCOMPARE(names, QStringList({"ID", "CUSTOMER", "PRICE", "NAME"}));

        w->pc_command->setCurrentIndex(1);
        accept("NAME", 1, "A");
        QCOMPARE(w->wfieldarray.at(position("NAME")).counter, qint8(1));

        chooseTable("CITY");
        QCOMPARE(lines(w->MemoTInfo).value(0), QString("CREATE TABLE CITY ("));
        QCOMPARE(items(w->cb_mezok), QStringList({"CODE", "TITLE"}));
        QCOMPARE(w->wfieldarray.size(), 2);
        for (const TFieldarray &r : std::as_const(w->wfieldarray)) QCOMPARE(r.counter, qint8(0));
        // The "Select" page keeps its FROM; "Go" rewrites it and writes no condition.
        QCOMPARE(lines(w->m_select_from), QStringList{"ORDERS"});
        w->b_go->click();
        QCOMPARE(lines(w->m_select_from), QStringList{"CITY"});
        QVERIFY(lines(w->m_select_where).isEmpty());
    }

    // The page rule on the real tabs: which pages show the field list, and FROM filled only
    // when it is empty.
    void pages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("panel");
        for (int page : {0, 5, 6, 7}) QTest::addRow("page %d", page) << page << false;
        for (int page : {1, 2, 3, 4}) QTest::addRow("page %d", page) << page << true;
    }
    void pages()
    {
        QFETCH(int, page);
        QFETCH(bool, panel);
        chooseTable("ORDERS");
        w->m_select_select->setPlainText("old list");
        w->pc_command->setCurrentIndex(page == 1 ? 2 : 1);
        w->pc_command->setCurrentIndex(page);
        QCOMPARE(w->p_fields->isVisible(), panel);
        QCOMPARE(lines(w->m_select_from), QStringList{"ORDERS"});
        QVERIFY(lines(w->m_select_select).value(0).isEmpty());

        // A FROM that is not empty stays, and so does the SELECT list.
        w->pc_command->setCurrentIndex(0);
        w->m_select_from->setPlainText("CITY");
        w->m_select_select->setPlainText("CODE");
        w->pc_command->setCurrentIndex(1);
        QCOMPARE(lines(w->m_select_from), QStringList{"CITY"});
        QCOMPARE(lines(w->m_select_select), QStringList{"CODE"});
    }

    // Every quick statement, from the "Select" page, on a command area that had a line.
    void quickStatements_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("clearBefore");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("SELECT label") << "Label4" << "" << true << QStringList{"SELECT *", " FROM ORDERS"};
        QTest::newRow("SELECT head, cleared") << "cbx_select" << "SELECT COUNT (*) DARAB" << true
                                              << QStringList{"SELECT COUNT (*) DARAB", " FROM ORDERS"};
        QTest::newRow("SELECT head, appended") << "cbx_select" << "SELECT DISTINCT" << false
                                               << QStringList{"old", "SELECT DISTINCT", " FROM ORDERS"};
        QTest::newRow("ALTER head") << "cbx_alter" << "ALTER TABLE akt_table ALTER   TYPE" << false
                                    << QStringList{"ALTER TABLE ORDERS ALTER   TYPE"};
        QTest::newRow("WHERE") << "LWhere" << "" << true << QStringList{"old", "WHERE "};
        QTest::newRow("ORDER BY") << "LOrderBy" << "" << true << QStringList{"old", "ORDER BY "};
        QTest::newRow("INSERT") << "LInsert" << "" << false << QStringList{"INSERT INTO ORDERS ( ) ", "VALUES ( );"};
        QTest::newRow("UPDATE") << "LUpdate" << "" << false << QStringList{"UPDATE ORDERS", "SET =", "WHERE ", ";"};
        QTest::newRow("DELETE") << "LDelete" << "" << false << QStringList{"DELETE FROM ORDERS", "WHERE ", ";"};
    }
    void quickStatements()
    {
        QFETCH(QString, control);
        QFETCH(QString, item);
        QFETCH(bool, clearBefore);
        QFETCH(QStringList, command);
        chooseTable("ORDERS");
        w->cb_clear->setChecked(clearBefore);
        w->m_parancs->setPlainText("old");
        w->pc_command->setCurrentIndex(1);
        QVERIFY(w->p_fields->isVisible());

        if (auto *label = w->findChild<ClickLabel *>(control))
            QTest::mouseClick(label, Qt::LeftButton);
        else
            choose(w->findChild<QComboBox *>(control), item);
        QCOMPARE(lines(w->m_parancs), command);
        QCOMPARE(w->pc_command->currentIndex(), 0);
        QVERIFY(!w->p_fields->isVisible());
        if (control == "Label4") QCOMPARE(w->cbx_select->currentText(), QString("SELECT *"));
        QVERIFY(w->werrorstring.isEmpty());
    }

    // The worked example clicked through and run with "&Exec" on the "Select" page: the parts
    // are joined (GROUP BY derived) before the run, and the grid shows the sums.
    void selectBuiltAndRun()
    {
        chooseTable("ORDERS");
        w->pc_command->setCurrentIndex(1);
        tick("CUSTOMER");
        w->b_go->click();
        QCOMPARE(lines(w->m_select_select), QStringList{"CUSTOMER"});
        QCOMPARE(lines(w->m_select_from), QStringList{"ORDERS"});

        w->cb_func->setCurrentIndex(w->cb_func->findText("SUM"));
        clickField("PRICE");
        QTest::mouseClick(w->l_select, Qt::LeftButton);
        QCOMPARE(lines(w->m_select_select), QStringList{"CUSTOMER,SUM(PRICE) SUM_PRICE"});
        QCOMPARE(field("PRICE")->checkState(), Qt::Checked);
        QCOMPARE(w->cb_func->currentIndex(), 0);
        QCOMPARE(w->cb_expression->count(), 1);
        QCOMPARE(w->cb_expression->itemText(0), QString("SUM(PRICE)"));

        clickField("CUSTOMER");
        QTest::mouseClick(w->l_orderby, Qt::LeftButton);
        QCOMPARE(lines(w->m_select_orderby), QStringList{"CUSTOMER "});

        w->sb_execute->click();
        QCOMPARE(lines(w->m_parancs), QStringList({"Select CUSTOMER,SUM(PRICE) SUM_PRICE", "From ORDERS",
                                                   "Group By CUSTOMER", "Order by CUSTOMER "}));
        QCOMPARE(lines(w->m_select_groupby), QStringList{"CUSTOMER"});
        QCOMPARE(w->pc_command->currentIndex(), 0);
        QVERIFY(!w->p_fields->isVisible());
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        QCOMPARE(w->wcommanderror, 0);
        QCOMPARE(gridRows(w->ds_grid), QStringList({"ACME|15", "BOLT|8"}));

        // "GROUP BY" by hand from the list, "None" and "All".
        w->pc_command->setCurrentIndex(1);
        w->m_select_groupby->clear();
        QTest::mouseClick(w->l_groupby, Qt::LeftButton);
        QCOMPARE(lines(w->m_select_groupby), QStringList{"CUSTOMER"});
        w->b_none->click();
        for (int i = 0; i < w->cb_mezok->count(); ++i) QCOMPARE(w->cb_mezok->item(i)->checkState(), Qt::Unchecked);
        w->b_all->click();
        for (int i = 0; i < w->cb_mezok->count(); ++i) QCOMPARE(w->cb_mezok->item(i)->checkState(), Qt::Checked);
    }

    // NAME='A' OR NAME='B' built with OK, Add and " OR "; the inputs shown again on a click;
    // "Cancel" and "X"; the second value box only for the range.
    void conditionBuilt()
    {
        chooseTable("ORDERS");
        w->pc_command->setCurrentIndex(1);

        clickField("NAME");
        choose(w->cb_feltetel, "()  (tól - ig)");
        QVERIFY(w->e_ertek2->isEnabled());
        QTest::keyClicks(w->e_ertek2, "Z");
        choose(w->cb_feltetel, "=   (egyenlő)");
        QVERIFY(!w->e_ertek2->isEnabled());
        QVERIFY(w->e_ertek2->text().isEmpty());

        accept("NAME", 1, "A");
        QCOMPARE(w->e_felt->text(), QString("NAME='A'"));
        QVERIFY(!w->cb_plusfelt->isChecked());
        accept("NAME", 1, "B", " OR ");
        QVERIFY(w->cb_plusfelt->isChecked());
        QCOMPARE(w->e_felt->text(), QString("NAME='A' OR NAME='B'"));
        const TFieldarray stored = w->wfieldarray.at(position("NAME"));
        QCOMPARE(stored.where, QString("NAME='A' OR NAME='B'"));
        QCOMPARE(stored.counter, qint8(2));
        QCOMPARE(stored.operator_, QString(" OR "));
        QCOMPARE(stored.relation, QString("=   (egyenlő)"));
        QCOMPARE(stored.value1, QString("B"));
        QCOMPARE(w->Feltetel("NAME"), QString("NAME='B'"));

        // "Cancel" empties the inputs only; a click on the field shows its record again.
        w->b_cancelfelt->click();
        QCOMPARE(w->cb_feltetel->currentIndex(), -1);
        QCOMPARE(w->cb_operator->currentIndex(), -1);
        QVERIFY(w->e_ertek1->text().isEmpty());
        QCOMPARE(w->wfieldarray.at(position("NAME")).counter, qint8(2));
        w->cb_plusfelt->setChecked(false);
        clickField("ID");
        QVERIFY(w->e_felt->text().isEmpty());
        clickField("NAME");
        QCOMPARE(w->cb_feltetel->currentText(), QString("=   (egyenlő)"));
        QCOMPARE(w->cb_operator->currentText(), QString(" OR "));
        QVERIFY(w->cb_plusfelt->isChecked());
        QCOMPARE(w->e_ertek1->text(), QString("B"));
        QCOMPARE(w->e_felt->text(), QString("NAME='A' OR NAME='B'"));

        // "Go" turns it into WHERE; run on the "Select" page.
        w->b_all->click();
        w->b_go->click();
        QCOMPARE(lines(w->m_select_select), QStringList{"*"});
        QCOMPARE(lines(w->m_select_where), QStringList{"NAME='A' OR NAME='B'"});
        w->sb_execute->click();
        QCOMPARE(lines(w->m_parancs), QStringList({"Select *", "From ORDERS", "Where NAME='A' OR NAME='B'"}));
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        QCOMPARE(gridRows(w->ds_grid), QStringList({"1|ACME|10|A", "2|ACME|5|B"}));

        // A second field's condition follows with " AND "; "X" takes NAME's away.
        w->pc_command->setCurrentIndex(1);
        w->cb_plusfelt->setChecked(false);
        accept("PRICE", 5, "6");
        w->b_go->click();
        QCOMPARE(lines(w->m_select_where), QStringList({"NAME='A' OR NAME='B'", " AND PRICE>'6'"}));
        clickField("NAME");
        w->b_nofelt->click();
        QVERIFY(w->e_felt->text().isEmpty());
        QCOMPARE(w->wfieldarray.at(position("NAME")).counter, qint8(0));
        w->b_go->click();
        QCOMPARE(lines(w->m_select_where), QStringList{"PRICE>'6'"});
    }

    // A value with a quote in it is doubled inside the literal, so the statement runs.
    void quotedValueRuns()
    {
        chooseTable("ORDERS");
        w->pc_command->setCurrentIndex(1);
        accept("NAME", 1, "it's");
        QCOMPARE(w->e_felt->text(), QString("NAME='it''s'"));
        tick("ID");
        w->b_go->click();
        w->sb_execute->click();
        QCOMPARE(lines(w->m_parancs), QStringList({"Select ID", "From ORDERS", "Where NAME='it''s'"}));
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        QCOMPARE(w->wcommanderror, 0);
        QCOMPARE(gridRows(w->ds_grid), QStringList{"4"});
    }

    // Clear on the "Select" page, then "Go" and "&Build": no bare keyword lines. "&Build" on the
    // "Insert" page, and the qualified star.
    void clearAndBuild()
    {
        chooseTable("ORDERS");
        w->pc_command->setCurrentIndex(1);
        w->m_select_groupby->setPlainText("CUSTOMER");
        w->m_select_orderby->setPlainText("CUSTOMER ");
        w->m_select_having->setPlainText("SUM(PRICE) > 1");
        w->cb_expression->addItem("SUM(PRICE)");
        tick("NAME");
        w->sb_clear->click();
        for (QPlainTextEdit *m : {w->m_select_select, w->m_select_from, w->m_select_where, w->m_select_groupby,
                                  w->m_select_having, w->m_select_orderby})
            QVERIFY(m->toPlainText().isEmpty());
        QCOMPARE(w->cb_expression->count(), 0);
        QCOMPARE(field("NAME")->checkState(), Qt::Unchecked);

        w->b_all->click();
        w->b_go->click();
        w->sb_build->click();
        QCOMPARE(lines(w->m_parancs), QStringList({"Select *", "From ORDERS"}));
        QCOMPARE(w->pc_command->currentIndex(), 0);
        QVERIFY(!w->p_fields->isVisible());

        w->pc_command->setCurrentIndex(1);
        w->cb_qualified->setChecked(true);
        w->b_go->click();
        QCOMPARE(lines(w->m_select_select), QStringList{"ORDERS.*"});

        w->pc_command->setCurrentIndex(2);
        w->e_insertinto->setText("ORDERS");
        w->m_insert_fields->setPlainText("ID,NAME");
        w->m_insert_values->setPlainText("9,'Z'");
        w->sb_build->click();
        QCOMPARE(lines(w->m_parancs), QStringList({"Insert Into ORDERS (", "ID,NAME", ") VALUES ( ", "9,'Z'", ")"}));
        // "&Exec" on the "Command" page runs the text as it is.
        w->sb_execute->click();
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        Query q(nullptr, QStringLiteral("q_check"));
        q.setConnection(w->FDConnection1);
        q.setSqlText("SELECT NAME FROM ORDERS WHERE ID = 9");
        q.open();
        QCOMPARE(q.value(0).toString(), QString("Z"));
        testsupport::runFirebird(m_db, {"DELETE FROM ORDERS WHERE ID = 9"});
    }
};

int main(int argc, char **argv)
{
    KvartaApplication app(argc, argv);
    TstBuilderWindow tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_builderwindow.moc"
