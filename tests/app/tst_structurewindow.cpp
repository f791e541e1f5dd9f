// The database structure tools driven through the main window on real embedded Firebird files:
// "Save structure", "Check Structure" / "Update structure", the "Save database" page with "Go",
// and "Compare databases".
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/query.h"
#include "testsupport.h"
#include "windowtest.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"

using namespace kvarta;

namespace {

QStringList lines(const QPlainTextEdit *m)
{
    const QString t = m->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList fileLines(const QString &path)
{
    QStringList l = QString::fromUtf8(fileBytes(path)).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

QStringList counters(const Tmain_kvarta &w)
{
    return {testsupport::windowControl<QLabel>(w, "l_actcommand")->text(), testsupport::windowControl<QLabel>(w, "l_allcommands")->text(),
            testsupport::windowControl<QLabel>(w, "l_success")->text(), testsupport::windowControl<QLabel>(w, "l_error")->text()};
}

const QString kFkDrop = QStringLiteral("ALTER TABLE TETEL DROP CONSTRAINT FK_TETEL_PARTNER;");
const QString kFkAdd =
    QStringLiteral("ALTER TABLE TETEL ADD CONSTRAINT FK_TETEL_PARTNER FOREIGN KEY (PARTNER_ID) REFERENCES PARTNER (ID);");

} // namespace

class TstStructureWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    int m_dbNumber = 0;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tmain_kvarta> w;

    int count(const QString &sql) { return testsupport::firstValueOnWindow(*w, sql); }

    // "Save structure" into a file of the temporary folder; returns its name.
    QString saveStructure(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        m_prompter->pushSaveFile(file);
        w->Savestructure->trigger();
        return file;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        new Tda(this);
    }

    // Every test gets a database of its own: "Update structure" changes it.
    void init()
    {
        m_db = testsupport::newFirebirdFile(m_dir, QStringLiteral("db%1.fdb").arg(++m_dbNumber));
        testsupport::runFirebird(m_db, {
            "CREATE TABLE PARTNER (ID INTEGER NOT NULL, NEV VARCHAR(30), CONSTRAINT PK_PARTNER PRIMARY KEY (ID))",
            "CREATE TABLE TETEL (ID INTEGER NOT NULL, PARTNER_ID INTEGER, CONSTRAINT PK_TETEL PRIMARY KEY (ID),"
            " CONSTRAINT FK_TETEL_PARTNER FOREIGN KEY (PARTNER_ID) REFERENCES PARTNER (ID))",
            "CREATE TABLE TMP_LOG (ID INTEGER)",
            "INSERT INTO PARTNER VALUES (1, 'Béka')",
            "INSERT INTO PARTNER VALUES (2, 'it''s')",
            "INSERT INTO TETEL VALUES (10, 1)",
            "INSERT INTO TMP_LOG VALUES (7)",
        });
        m_prompter = std::make_unique<ScriptedPrompter>();
        w = testsupport::openTestWindow(*m_prompter, m_dir, m_db);
        QVERIFY(w->FDConnection1->connected());
    }

    void cleanup()
    {
        testsupport::closeTestWindow(w);
        m_prompter.reset();
    }

    // The script of the table list on the "DB Structure" page, saved as shown; cancelling keeps it
    // on the page only.
    void saveStructure()
    {
        w->m_dbstru->setPlainText("old text");
        const QString file = saveStructure("structure.sql");
        const QStringList page = lines(w->m_dbstru);
        QCOMPARE(page.value(0), "/* Structure Of Database " + m_db + " */");
        QVERIFY(page.contains("CREATE TABLE PARTNER"));
        QVERIFY(page.contains("CREATE TABLE TETEL"));
        QVERIFY(!page.contains("CREATE TABLE TMP_LOG"));   // hidden from the table list
        QVERIFY(page.contains(kFkAdd));
        QVERIFY(!page.contains("old text"));
        QCOMPARE(w->pc_result->currentIndex(), 5);
        QCOMPARE(w->werrorstring, QStringList());
        QCOMPARE(m_prompter->saveRequests.size(), 1);
        QCOMPARE(m_prompter->saveRequests.at(0).title, QString("Adja meg az SQL file nevét!"));
        QCOMPARE(fileBytes(file), (page.join("\r\n") + "\r\n").toUtf8());

        // Cancelled: the page is made again, the file stays as it was.
        QFile::remove(file);
        w->pc_result->setCurrentIndex(0);
        w->Savestructure->trigger();
        QCOMPARE(lines(w->m_dbstru), page);
        QCOMPARE(w->pc_result->currentIndex(), 5);
        QVERIFY(!QFile::exists(file));
    }

    // Checked against its own script the database needs only its foreign key dropped and added
    // again; "Update structure" asks first and runs the statements only on "Igen".
    void checkAndUpdate_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("answer");
        QTest::newRow("Check Structure") << "CheckStructure" << -2;
        QTest::newRow("Update structure, Igen") << "Updatestructure" << 0;
        QTest::newRow("Update structure, Nem") << "Updatestructure" << 1;
        QTest::newRow("Update structure, closed") << "Updatestructure" << int(Prompter::Cancelled);
    }
    void checkAndUpdate()
    {
        QFETCH(QString, item);
        QFETCH(int, answer);
        const QString own = saveStructure("own.sql");
        // The same script with a table the database lacks.
        const QString more = m_dir.filePath("more.sql");
        writeTextFile(more, fileLines(own) + QStringList{"CREATE TABLE UJ", "(", "ID INTEGER NOT NULL,", "NEV VARCHAR(20)", ");"});
        QAction *action = item == "CheckStructure" ? w->CheckStructure : w->Updatestructure;

        w->setCommandLines({"SELECT 1 FROM RDB$DATABASE;"});
        m_prompter->pushOpenFile(own);
        if (answer != -2) m_prompter->pushAnswer(answer);
        action->trigger();
        QCOMPARE(w->werrorstring, QStringList());
        QCOMPARE(m_prompter->openRequests.value(0).title, QString("Adja meg a struktúra leíró SQL file nevét!"));
        QCOMPARE(w->commandLines(), QStringList({kFkDrop, kFkAdd}));
        QCOMPARE(w->wnewsql, QStringList({kFkDrop, kFkAdd}));
        if (answer == -2) {
            QVERIFY(m_prompter->zidCalls.isEmpty());
        } else {
            QCOMPARE(m_prompter->zidCalls.size(), 1);
            QCOMPARE(m_prompter->zidCalls.at(0).msg, QString("Indulhat a struktúra módosítás?"));
            QCOMPARE(m_prompter->zidCalls.at(0).buttons, QStringList({"Igen", "Nem"}));
        }
        const bool runs = answer == 0;
        QCOMPARE(counters(*w), runs ? QStringList({"2", "2", "2", "0"}) : QStringList({"0", "0", "0", "0"}));
        QCOMPARE(lines(w->m_archiv).filter("FK_TETEL_PARTNER").size(), runs ? 2 : 0);
        QCOMPARE(count("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_TETEL_PARTNER'"), 1);

        // A missing table: its CREATE TABLE comes after the foreign-key lines and is made on "Igen".
        m_prompter->pushOpenFile(more);
        if (answer != -2) m_prompter->pushAnswer(answer);
        action->trigger();
        QCOMPARE(w->werrorstring, QStringList());
        const QStringList command = w->commandLines();
        QCOMPARE(command.mid(0, 2), QStringList({kFkDrop, kFkAdd}));
        QVERIFY2(command.contains("CREATE TABLE UJ"), qPrintable(command.join('\n')));
        QCOMPARE(lines(w->m_error), QStringList());
        QCOMPARE(count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'UJ'"), runs ? 1 : 0);
        QCOMPARE(w->wcommandsuccess, runs ? 5 : 0);

        // Cancelling the dialog brings back the statements of the last check.
        w->setCommandLines({"something else"});
        action->trigger();
        QCOMPARE(w->commandLines(), command);
        QCOMPARE(w->wcommandsuccess, runs ? 5 : 0);
    }

    // A script that cannot be read, or a missing file, leaves the command area and the last
    // check's statements as they were; the error reaches the window's error handler.
    void badScript_data()
    {
        QTest::addColumn<QStringList>("script");   // empty: no file at all
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("message");
        QTest::newRow("no ; at the end") << QStringList({"CREATE TABLE X", "(", "ID INTEGER"})
                                         << "The QAction named CheckStructure on () raised a(n) EStructureScriptError exception. Original message:"
                                         << "";
        QTest::newRow("missing file") << QStringList() << "" << "Definíciós file: %1 nem található";
    }
    void badScript()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, report);
        QFETCH(QString, message);
        w->wnewsql = QStringList({"PREVIOUS;"});
        w->setCommandLines({"keep me;"});
        const QString file = m_dir.filePath("bad.sql");
        QFile::remove(file);
        if (!script.isEmpty()) writeTextFile(file, script);
        w->cb_errormessage->setChecked(true);
        m_prompter->pushOpenFile(file);
        w->CheckStructure->trigger();
        QCOMPARE(w->commandLines(), QStringList({"keep me;"}));
        QCOMPARE(w->wnewsql, QStringList({"PREVIOUS;"}));
        QCOMPARE(w->werrorstring.value(0), report);
        QCOMPARE(m_prompter->messages.size(), 1);
        if (!message.isEmpty()) QCOMPARE(m_prompter->messages.at(0), message.arg(file));
        else QCOMPARE(m_prompter->messages.at(0), w->werrorstring.value(1));
    }

    // "Save tables" and "Go": an existing file replaced by the checked tables' scripts in list
    // order; TMP tables left out by "Select all".
    void saveTables()
    {
        w->Savealltables->trigger();
        QCOMPARE(w->pc_command->currentIndex(), 6);
        QVERIFY(w->p_saveall->isVisible());
        QVERIFY(w->b_saveall->isEnabled());

        // No file name: only the focus moves.
        w->e_saveall->setText("   ");
        w->b_saveall->click();
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->b_savebrowse));
        QVERIFY(w->p_saveall->isVisible());
        QVERIFY(w->b_saveall->isEnabled());
        QCOMPARE(w->wcommandcount, 0);

        const QString file = m_dir.filePath("tables.sql");
        writeTextFile(file, {"old line"});
        m_prompter->pushSaveFile(file);
        w->b_savebrowse->click();
        QCOMPARE(w->e_saveall->text(), file);
        QCOMPARE(m_prompter->saveRequests.value(0).initialPath, m_db + ".SQL");

        w->b_selectnone->click();
        w->b_selectall->click();
        QStringList checked;
        for (int i = 0; i < w->cb_selecttable->count(); ++i)
            if (w->cb_selecttable->item(i)->checkState() == Qt::Checked) checked << w->cb_selecttable->item(i)->text();
        QCOMPARE(checked, QStringList({"PARTNER", "TETEL"}));

        w->b_saveall->click();
        QCOMPARE(w->werrorstring, QStringList());
        const QStringList written = fileLines(file);
        QVERIFY(!written.contains("old line"));
        QCOMPARE(written.filter("Delete From"), QStringList({"Delete From PARTNER;", "Delete From TETEL;"}));
        QCOMPARE(written.filter("Insert Into PARTNER").size(), 2);
        QCOMPARE(written.filter("Insert Into TETEL").size(), 1);
        QVERIFY(written.indexOf("Delete From TETEL;") > written.lastIndexOf(QRegularExpression("^Insert Into PARTNER.*")));
        QCOMPARE(w->commandLines(), QStringList({"Select *", "From TETEL;"}));
        QCOMPARE(counters(*w), QStringList({"2", "2", "2", "0"}));
        QVERIFY(!w->q_sql1->active());
        QVERIFY(!w->p_saveall->isVisible());
        QVERIFY(!w->b_saveall->isEnabled());
        QVERIFY(w->sb_execute->isEnabled());
        QVERIFY(!w->m_parancs->isReadOnly());

        // A table that cannot be read ends the command at it: logged by the runner, reported as
        // coming from "Go"; the panel stays, "Go" stays disabled, and the file stays as the last
        // complete save left it.
        w->Savealltables->trigger();
        w->b_selectnone->click();
        auto *missing = new QListWidgetItem("ZZ_MISSING", w->cb_selecttable);
        missing->setCheckState(Qt::Checked);
        w->cb_selecttable->findItems("PARTNER", Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
        w->b_saveall->click();
        QCOMPARE(fileLines(file), written);
        QVERIFY2(w->werrorstring.value(0).startsWith("The QPushButton named b_saveall on "), qPrintable(w->werrorstring.join('\n')));
        QVERIFY(w->werrorstring.value(0).contains("EDatabaseError"));
        QCOMPARE(w->wcommanderror, 1);
        QVERIFY(w->p_saveall->isVisible());
        QVERIFY(!w->b_saveall->isEnabled());
        QVERIFY(!w->q_sql1->active());
    }

    void compare()
    {
        w->Compare->trigger();
        QCOMPARE(m_prompter->messages, QStringList({"not ready yet"}));
        QCOMPARE(w->werrorstring, QStringList());
    }
};

int main(int argc, char **argv)
{
    KvartaApplication app(argc, argv);
    TstStructureWindow tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_structurewindow.moc"
