// Connecting the main window to real databases: an embedded Firebird file, and the MariaDB
// test server when it runs (scripts/test-servers.sh start).
#include <QAction>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include "app/application.h"
#include "app/mainwindow.h"
#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "db/textcharset.h"
#include "util/scrambler.h"
#include "testsupport.h"
#include "windowtest.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {

QStringList comboItems(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

QStringList listItems(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

} // namespace

class TstConnecting : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    ScriptedPrompter m_prompter;
    DataModule *m_da = nullptr;

    std::unique_ptr<Tmain_kvarta> newWindow() { return testsupport::showTestWindow(m_dir.filePath("BELEP.INI")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The program's settings of these tests stay in their folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
        setPrompter(&m_prompter);
        setLoginKeyFilePath(m_dir.filePath("secret.key"));
        m_db = testsupport::newFirebirdFile(m_dir, "Firm Data.fdb");   // mixed case and a blank
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))",
            "INSERT INTO ORDERS VALUES (1, 'béka')",
            "INSERT INTO ORDERS VALUES (2, 'alma')",
            "INSERT INTO ORDERS VALUES (3, 'Alfa')",
            "INSERT INTO ORDERS VALUES (4, 'cseresznye')",
            "CREATE TABLE TMP_X (A INTEGER)",
            "CREATE TABLE \"tmp_low\" (A INTEGER)",
            "CREATE VIEW V_ORDERS AS SELECT NAME FROM ORDERS",
        });
        m_da = new Tda(this);
    }
    void cleanupTestCase() { setPrompter(nullptr); }

    void afterConnectFirebird()
    {
        auto w = newWindow();
        w->connectToDatabaseFile(m_db);
        QVERIFY(w->FDConnection1->connected());
        QCOMPARE(w->wdatabasedriver, QString("IB"));
        QCOMPARE(m_da->q_sql->connection(), w->FDConnection1);
        QVERIFY(w->p_command->isEnabled() && w->p_info->isEnabled() && w->p_grid->isEnabled());
        QVERIFY(w->Database_menu->menuAction()->isEnabled());

        QCOMPARE(comboItems(w->cb_tablak), (QStringList{"ORDERS", "tmp_low", "V_ORDERS"}));
        QCOMPARE(w->cb_tablak->currentIndex(), -1);
        QCOMPARE(listItems(w->cb_selecttable), (QStringList{"ORDERS", "tmp_low", "TMP_X", "V_ORDERS"}));
        QCOMPARE(w->m_info->toPlainText().split('\n'), (QStringList{"Database name", m_db}));
        QVERIFY(!w->wanvezerlotabla);
        QVERIFY(w->werrorstring.isEmpty());

        // Opening the "Connection" menu checks the save list, TMP tables left out.
        QMetaObject::invokeMethod(w->Database1, "aboutToShow");
        QStringList checked;
        for (int i = 0; i < w->cb_selecttable->count(); ++i)
            if (w->cb_selecttable->item(i)->checkState() == Qt::Checked) checked << w->cb_selecttable->item(i)->text();
        QCOMPARE(checked, (QStringList{"ORDERS", "tmp_low", "V_ORDERS"}));

        // Options act at the next connection: TMP tables and system tables shown.
        w->ShowTMPtables1Click();
        w->Showsystemtables1Click();
        QCOMPARE(comboItems(w->cb_tablak).size(), 3);
        w->connectToDatabaseFile(m_db);
        const QStringList tables = comboItems(w->cb_tablak);
        QVERIFY(tables.contains("TMP_X"));
        QVERIFY(tables.contains("RDB$RELATIONS"));
        for (const QString &t : listItems(w->cb_selecttable)) QVERIFY2(!t.contains('$'), qPrintable(t));
        QCOMPARE(listItems(w->cb_selecttable).size(), 4);

        // Disconnect: not connected, the lists and "DB Info" stay.
        w->Disconnect1->trigger();
        QVERIFY(!w->FDConnection1->connected());
        QVERIFY(!w->p_command->isEnabled() && !w->p_info->isEnabled() && !w->p_grid->isEnabled());
        QVERIFY(!w->Result_menu->menuAction()->isEnabled());
        QVERIFY(comboItems(w->cb_tablak).contains("ORDERS"));
        QCOMPARE(w->m_info->toPlainText().split('\n').size(), 2);
    }

    // "Connect" on the "Open Database" page for InterBase: the database text alone decides.
    void connectButton()
    {
        auto w = newWindow();
        w->RemoteInterbaseDataBasefile1Click();
        w->e_dbase->setText(m_db);
        w->e_username->setText("nobody");   // not used for InterBase
        w->b_opendgb->click();
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        QVERIFY(w->FDConnection1->connected());
        QCOMPARE(w->pc_command->currentIndex(), 0);
        QCOMPARE(w->FDConnection1->param("Database"), m_db);   // the path's case is kept
        QCOMPARE(w->FDConnection1->param("User_Name"), QString("SYSDBA"));
    }

    // The character set of NONE text is chosen on the page, remembered per saved connection in
    // the program's settings (BELEP.INI keeps its four fields, byte for byte), and used by the
    // connection made with the entry.
    void savedConnectionCharset()
    {
        const QString none = testsupport::newFirebirdFile(m_dir, "none.fdb", "NONE");
        testsupport::runFirebird(none, {"CREATE TABLE T (ID INTEGER, S VARCHAR(20))"});
        const QString belep = m_dir.filePath("BELEP.INI");
        QFile::remove(belep);
        auto bytesOf = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        {
            auto w = newWindow();
            QCOMPARE(w->cbx_charset->currentText(), QString("UTF8"));
            QCOMPARE(comboItems(w->cbx_charset), TextCharset::names());
            QVERIFY(comboItems(w->cbx_charset).contains("ISO8859_2"));
            w->MySQLdatabaseClick();   // a Firebird matter only
            QVERIFY(!w->cbx_charset->isVisibleTo(w.get()));
            w->RemoteInterbaseDataBasefile1Click();
            QVERIFY(w->cbx_charset->isVisibleTo(w.get()));
            w->e_dbase->setText(none);
            w->e_username->setText("SYSDBA");
            w->e_password->setText("");   // an empty password makes the line the same on every save
            w->b_saveconnect->click();
            const QByteArray plain = bytesOf(belep);
            QCOMPARE(plain, (none + ";;" + Kodol("SYSDBA") + ";\r\n").toUtf8());
            w->cbx_charset->setCurrentText("WIN1250");
            w->b_saveconnect->click();
            QCOMPARE(bytesOf(belep), plain);
            w->e_dbase->setText(m_db);
            w->cbx_charset->setCurrentText("UTF8");
            w->b_saveconnect->click();
            QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        }
        auto w = newWindow();
        QCOMPARE(comboItems(w->cb_mssql), (QStringList{none, m_db}));
        w->cb_mssql->setCurrentIndex(1);
        w->cb_mssqlClick();
        QCOMPARE(w->cbx_charset->currentText(), QString("UTF8"));
        w->cb_mssql->setCurrentIndex(0);
        w->cb_mssqlClick();
        QCOMPARE(w->cbx_charset->currentText(), QString("WIN1250"));
        w->RemoteInterbaseDataBasefile1Click();
        w->b_opendgb->click();
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        QVERIFY(w->FDConnection1->connected());
        QCOMPARE(w->FDConnection1->noneCharset().name(), QString("WIN1250"));
        Query q(nullptr, "q");
        q.setConnection(w->FDConnection1);
        q.setSql({"INSERT INTO T VALUES (1, :S)"});
        q.setParamValue("S", QString("Kürte ő"));
        q.execSql();
        q.setSql({"SELECT CAST(S AS VARCHAR(20) CHARACTER SET OCTETS) FROM T"});
        q.open();
        QCOMPARE(q.value(0).toByteArray(), QByteArray("K\xFCrte \xF5"));
        // The same file opened from the menu takes the set saved for it.
        w->cbx_charset->setCurrentText("UTF8");
        w->connectToDatabaseFile(none);
        QCOMPARE(w->FDConnection1->noneCharset().name(), QString("WIN1250"));
    }

    void failedConnection()
    {
        m_prompter.messages.clear();
        auto w = newWindow();
        w->RemoteInterbaseDataBasefile1Click();
        w->e_dbase->setText(m_dir.filePath("missing.fdb"));
        w->b_opendgb->click();
        QVERIFY(!w->FDConnection1->connected());
        QCOMPARE(w->pc_command->currentIndex(), 7);
        QVERIFY(!w->p_grid->isEnabled());
        QCOMPARE(w->werrorstring.size(), 2);
        QCOMPARE(w->werrorstring.at(0),
                 QString("The QPushButton named b_opendgb on (ts_opendb/pc_command/p_command/main_kvarta) raised a(n) "
                         "EDatabaseError exception. Original message:"));
        QVERIFY(!w->werrorstring.at(1).isEmpty());
        QCOMPARE(m_prompter.messages, QStringList{w->werrorstring.at(1)});

        // An empty database text is tried as well, and fails the same way.
        w->e_dbase->clear();
        w->werrorstring.clear();
        w->b_opendgb->click();
        QCOMPARE(w->werrorstring.size(), 2);
        QCOMPARE(w->pc_command->currentIndex(), 7);
        QCOMPARE(w->FDConnection1->param("Database"), QString());
        m_prompter.messages.clear();

        // Without "Stop after error and show a message" nothing is shown.
        w->cb_errormessage->setChecked(false);
        w->werrorstring.clear();
        m_prompter.pushOpenFile(m_dir.filePath("missing2.fdb"));
        w->InterbaseDataBasefile1->trigger();
        QCOMPARE(w->werrorstring.size(), 2);
        QVERIFY(w->werrorstring.at(0).startsWith("The QAction named InterbaseDataBasefile1 on () raised a(n) EDatabaseError"));
        QVERIFY(m_prompter.messages.isEmpty());
        QVERIFY(!w->FDConnection1->connected());
    }

    // A failed connect leaves the window not connected: nothing of the database before stays on
    // show (table lists, "DB Info", the builder's fields, the grid), panels and menus disabled.
    void failedConnectClearsWindow()
    {
        const QString notADatabase = m_dir.filePath("README.md");
        {
            QFile f(notADatabase);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("# Kvarta\n\nA SQL workbench.\n");
        }
        auto w = newWindow();
        w->cb_errormessage->setChecked(false);
        auto connectAndFill = [&] {
            w->connectToDatabaseFile(m_db);
            QVERIFY(w->FDConnection1->connected());
            w->cb_tablak->setCurrentIndex(w->cb_tablak->findText("ORDERS"));
            w->cb_tablakClick();
            QCOMPARE(w->cb_mezok->count(), 2);
            w->q_sql1->setSql({"SELECT * FROM ORDERS"});
            w->q_sql1->open();
            QCOMPARE(w->ds_grid->rowCount(), 4);
            w->werrorstring.clear();
        };
        auto checkCleared = [&] {
            QCOMPARE(w->werrorstring.size(), 2);
            QVERIFY(!w->FDConnection1->connected());
            QCOMPARE(w->cb_tablak->count(), 0);
            QCOMPARE(w->cb_selecttable->count(), 0);
            QVERIFY(w->wsql.isEmpty());
            QVERIFY(w->m_info->toPlainText().isEmpty());
            QCOMPARE(w->cb_mezok->count(), 0);
            QVERIFY(w->MemoTInfo->toPlainText().isEmpty());
            QVERIFY(!w->q_sql1->active());
            QCOMPARE(w->ds_grid->rowCount(), 0);
            QVERIFY(!w->p_grid->isEnabled() && !w->p_info->isEnabled());
            QVERIFY(!w->Database_menu->menuAction()->isEnabled());
        };

        connectAndFill();
        m_prompter.pushOpenFile(notADatabase);
        w->InterbaseDataBasefile1->trigger();
        checkCleared();
        QVERIFY(!w->p_command->isEnabled());

        // Through "Connect" on the "Open Database" page: the page stays usable for the next try.
        connectAndFill();
        w->RemoteInterbaseDataBasefile1Click();
        w->e_dbase->setText(notADatabase);
        w->b_opendgb->click();
        checkCleared();
        QVERIFY(w->p_command->isEnabled());
        QCOMPARE(w->pc_command->currentIndex(), 7);

        // The next good connection fills the window again.
        w->e_dbase->setText(m_db);
        w->b_opendgb->click();
        QVERIFY(w->FDConnection1->connected());
        QVERIFY(comboItems(w->cb_tablak).contains("ORDERS"));
        QVERIFY(w->p_grid->isEnabled());
    }

    // A step of the after-connect work that fails skips the rest; the connection stays open
    // and the window enabled.
    void failureAfterConnect()
    {
        delete m_da;   // without the data module the VEZERLO check (step 5) fails
        m_da = nullptr;
        m_prompter.messages.clear();
        auto w = newWindow();
        m_prompter.pushOpenFile(m_db);
        w->InterbaseDataBasefile1->trigger();
        m_da = new Tda(this);
        QCOMPARE(w->werrorstring.size(), 2);
        QCOMPARE(w->werrorstring.at(0), QString("The QAction named InterbaseDataBasefile1 on () raised a(n) "
                                                "EProgramError exception. Original message:"));
        QCOMPARE(m_prompter.messages, QStringList{w->werrorstring.at(1)});
        QVERIFY(w->FDConnection1->connected());
        QVERIFY(w->p_grid->isEnabled());
        QCOMPARE(w->m_info->toPlainText().split('\n'), (QStringList{"Database name", m_db}));
        QCOMPARE(w->cb_tablak->count(), 0);   // steps 6 and 7 did not run
        QCOMPARE(w->cb_selecttable->count(), 0);
    }

    void controlTableDetected()
    {
        auto w = newWindow();
        w->connectToDatabaseFile(m_db);
        QVERIFY(!w->wanvezerlotabla);
        testsupport::runFirebird(m_db, {"CREATE TABLE VEZERLO (TABLA VARCHAR(31))"});
        w->connectToDatabaseFile(m_db);
        QVERIFY(w->wanvezerlotabla);
        w->Disconnect1Click();
        testsupport::runFirebird(m_db, {"DROP TABLE VEZERLO"});
    }

    // "Locate:" over the grid: the selected field of the field list, else the first field.
    void locate()
    {
        auto w = newWindow();
        w->connectToDatabaseFile(m_db);
        w->q_sql1->setSql({"SELECT ID, NAME FROM ORDERS ORDER BY ID"});
        w->q_sql1->open();
        QCOMPARE(w->DBGrid1->currentIndex().row(), 0);

        auto *field = new QListWidgetItem("NAME", w->cb_mezok);
        w->cb_mezok->setCurrentItem(field);
        w->e_keres->setText("ALx");   // shortened to "AL": 'alma' is the first such row
        QCOMPARE(w->q_sql1->recNo(), 1);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 1);
        w->e_keres->setText("cz");    // shortened to "c"
        QCOMPARE(w->q_sql1->recNo(), 3);
        w->e_keres->setText("zzz");   // nothing matches: the row stays
        QCOMPARE(w->q_sql1->recNo(), 3);
        w->e_keres->setText("  ");    // blank: first row
        QCOMPARE(w->q_sql1->recNo(), 0);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 0);

        w->cb_mezok->clearSelection();
        w->e_keres->setText("3");     // the first field, ID
        QCOMPARE(w->q_sql1->recNo(), 2);
        QVERIFY(w->werrorstring.isEmpty());

        // The navigator and the grid move the same row.
        QTest::mouseClick(w->findChild<QWidget *>("nb_last"), Qt::LeftButton);
        QCOMPARE(w->q_sql1->recNo(), 3);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 3);
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(1, 0));
        QCOMPARE(w->q_sql1->recNo(), 1);

        // Closed data set: locating does nothing.
        w->q_sql1->close();
        w->e_keres->setText("alma");
        QVERIFY(w->werrorstring.isEmpty());
    }

    void afterConnectMySQL()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        const QString host = qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST");
        const QString port = qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", "3306");
        const QString user = qEnvironmentVariable("KVARTA_TEST_MYSQL_USER");
        const QString password = qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD");
        const QString database = qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE");
        auto runMy = [&](const QStringList &sql) {
            testsupport::runPlain("QMYSQL", database, sql, host, port.toInt(), user, password);
        };
        runMy({"CREATE TABLE IF NOT EXISTS APP_ORDERS (ID INTEGER)", "CREATE TABLE IF NOT EXISTS app_lower (ID INTEGER)",
               "CREATE OR REPLACE VIEW app_view AS SELECT ID FROM APP_ORDERS", "DROP TABLE IF EXISTS VEZERLO"});

        // Connected to Firebird first, with a table chosen in the builder and a result in the grid.
        auto w = newWindow();
        w->connectToDatabaseFile(m_db);
        w->cb_tablak->setCurrentIndex(w->cb_tablak->findText("ORDERS"));
        w->cb_tablakClick();
        QCOMPARE(listItems(w->cb_mezok), (QStringList{"ID", "NAME"}));
        QVERIFY(!w->MemoTInfo->toPlainText().isEmpty());
        w->q_sql1->setSql({"SELECT * FROM ORDERS"});
        w->q_sql1->open();

        w->MySQLdatabase->trigger();
        w->e_dbserver->setText(port == "3306" ? host : host + ":" + port);
        w->e_dbase->setText(database);
        w->e_username->setText(user);
        w->e_password->setText(password);
        w->b_opendgb->click();
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        QVERIFY(w->FDConnection1->connected());
        QCOMPARE(w->FDConnection1->driverId(), QString("MySQL"));
        QCOMPARE(m_da->q_sql->connection(), w->FDConnection1);
        QVERIFY(w->p_grid->isEnabled());
        // Nothing of the Firebird connection is left: builder fields, table info, grid.
        QCOMPARE(w->cb_mezok->count(), 0);
        QVERIFY(w->MemoTInfo->toPlainText().isEmpty());
        QVERIFY(w->wfieldarray.isEmpty());
        QVERIFY(!w->q_sql1->active());
        QCOMPARE(w->ds_grid->rowCount(), 0);
        // The current database's tables and views, names as the server has them.
        for (const char *t : {"APP_ORDERS", "app_lower", "app_view"}) {
            QVERIFY2(comboItems(w->cb_tablak).contains(t), qPrintable(t));
            QVERIFY2(listItems(w->cb_selecttable).contains(t), qPrintable(t));
            QVERIFY2(w->wsql.contains(t), qPrintable(t));
        }
        QVERIFY(!comboItems(w->cb_tablak).contains("ORDERS"));
        QCOMPARE(w->cb_tablak->currentIndex(), -1);
        QCOMPARE(w->m_info->toPlainText().split('\n'), (QStringList{"Database name", database}));
        QVERIFY(!w->wanvezerlotabla);

        // The builder takes the MySQL table as it is named; no fields of another table come back.
        w->cb_tablak->setCurrentIndex(w->cb_tablak->findText("app_lower"));
        w->cb_tablakClick();
        QVERIFY(w->werrorstring.isEmpty());
        w->pc_command->setCurrentIndex(1);
        QCOMPARE(w->m_select_from->toPlainText(), QString("app_lower"));
        QVERIFY(!listItems(w->cb_mezok).contains("NAME"));

        // "Save database" there: the lower-case table is read and written under its own name.
        runMy({"DELETE FROM app_lower", "INSERT INTO app_lower VALUES (5)"});
        const QString saved = m_dir.filePath("mysql_tables.sql");
        w->Savealltables->trigger();
        w->e_saveall->setText(saved);
        for (int i = 0; i < w->cb_selecttable->count(); ++i)
            w->cb_selecttable->item(i)->setCheckState(w->cb_selecttable->item(i)->text() == "app_lower" ? Qt::Checked
                                                                                                       : Qt::Unchecked);
        w->b_saveall->click();
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        QFile script(saved);
        QVERIFY(script.open(QIODevice::ReadOnly));
        QCOMPARE(script.readAll(), QByteArray("Delete From app_lower;\r\nInsert Into app_lower (ID) Values (5);\r\n"));

        runMy({"CREATE TABLE VEZERLO (TABLA VARCHAR(31))"});
        w->b_opendgb->click();
        QVERIFY(w->FDConnection1->connected());
        QVERIFY(w->wanvezerlotabla);
        w->Disconnect1Click();
        runMy({"DROP TABLE VEZERLO", "DROP VIEW app_view", "DROP TABLE APP_ORDERS", "DROP TABLE app_lower"});
    }
};

int main(int argc, char **argv)
{
    KvartaApplication app(argc, argv);
    TstConnecting tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_connecting.moc"
