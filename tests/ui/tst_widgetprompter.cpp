/*
 * Runs the widget prompter against real modal dialogs. A prompt call blocks until its dialog
 * closes, so a case first arms whenModal with a handler for the expected dialog class and only
 * then makes the call. The handler copies what the dialog shows into locals of the case and closes
 * it, and the comparisons follow once the call has returned. The prompters share one main window
 * as parent, shown once in initTestCase.
 */
#include "ui/msgdialog.h"
#include "ui/widgetprompter.h"
#include "modalwait.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using kvarta::FileDialogRequest;
using kvarta::Tmsgfm;
using kvarta::WidgetPrompter;

namespace {

using testsupport::whenModal;

} // namespace

class TestWidgetPrompter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void questionsReuseOneDialog();
    void showMessageIsPlainBoxWithOk();
    void fileDialogs_data();
    void fileDialogs();
    void chooseFont();

private:
    QWidget m_main;
};

void TestWidgetPrompter::initTestCase()
{
    // showMessageIsPlainBoxWithOk expects this same text as the title of its box.
    QCoreApplication::setApplicationName(QStringLiteral("Kvarta"));
    m_main.resize(800, 600);
    m_main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_main));
}

void TestWidgetPrompter::questionsReuseOneDialog()
{
    WidgetPrompter p(&m_main);
    QList<QWidget *> seen;
    QStringList titles;
    auto answer = [&](int index) {
        // The index is captured by value because the handler runs after answer() has returned;
        // seen and titles live in the test itself and can be held by reference.
        whenModal<Tmsgfm>([&, index](Tmsgfm *d) {
            seen << d;
            titles << d->windowTitle();
            d->buttons().at(index)->click();
        });
    };
    answer(1);
    // The result is the index of the clicked button: 1 here, 0 for the second question.
    QCOMPARE(p.messageZID(QStringLiteral("Biztos?"), 0, {}), 1);
    answer(0);
    QCOMPARE(p.messageZID(QStringLiteral("Hiba"), 2, {}), 0);

    // A failed QCOMPARE leaves the function, so this size check also guards the at() calls below.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), seen.at(1));
    QCOMPARE(seen.at(0), &p.messageDialog());
    QCOMPARE(seen.at(0)->parentWidget(), &m_main);
    // The second argument of messageZID picks the title, 0 for the first and 2 for the second; the
    // three leading blanks belong to the text.
    QCOMPARE(titles, (QStringList{QStringLiteral("   Kérem, döntsön!"), QStringLiteral("   Hiba történt")}));
}

void TestWidgetPrompter::showMessageIsPlainBoxWithOk()
{
    WidgetPrompter p(&m_main);
    QString text, title;
    // No box can have -1 buttons, so a handler that never ran is caught by the last comparison.
    int buttonCount = -1;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        text = box->text();
        title = box->windowTitle();
        buttonCount = int(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    p.showMessage(QStringLiteral("Adjon meg egy érvényes fájlnevet"));
    QCOMPARE(text, QStringLiteral("Adjon meg egy érvényes fájlnevet"));
    QCOMPARE(title, QStringLiteral("Kvarta"));
    QCOMPARE(buttonCount, 1);
}

void TestWidgetPrompter::fileDialogs_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("initialFile");   // relative to the temporary folder; empty: the folder
    QTest::addColumn<QString>("typed");         // empty: cancel
    QTest::addColumn<QString>("expected");      // relative to the temporary folder; empty: ""

    QTest::newRow("save adds the default suffix") << true << QString() << "export" << "export.sql";
    QTest::newRow("save keeps a typed suffix") << true << QString() << "export.txt" << "export.txt";
    QTest::newRow("save cancelled") << true << QString() << QString() << QString();
    QTest::newRow("open preselects the initial file") << false << "db.fdb" << QString("db.fdb") << "db.fdb";
    QTest::newRow("open cancelled") << false << QString() << QString() << QString();
}

void TestWidgetPrompter::fileDialogs()
{
    QFETCH(bool, saving);
    QFETCH(QString, initialFile);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The open row picks db.fdb, so the file is created before the dialog appears.
    QFile existing(dir.filePath(QStringLiteral("db.fdb")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    FileDialogRequest req;
    req.title = QStringLiteral("Mentés");
    req.filter = QStringLiteral("SQL script (*.sql);;All files (*)");
    req.defaultSuffix = QStringLiteral("sql");
    // An empty initialFile starts the dialog in the folder itself, otherwise on the full path of
    // the file.
    req.initialPath = initialFile.isEmpty() ? dir.path() : dir.filePath(initialFile);

    QString title, directory;
    QStringList filters, preselected;
    whenModal<QFileDialog>([&](QFileDialog *d) {
        title = d->windowTitle();
        directory = d->directory().absolutePath();
        filters = d->nameFilters();
        preselected = d->selectedFiles();
        if (typed.isEmpty()) {
            // The fields were recorded before this point, so title, folder and filters are checked
            // for cancelled rows too.
            d->reject();
            return;
        }
        // Type the name as a user would (selectFile ignores a focused name box).
        auto *nameBox = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!nameBox) {
            // Rejecting ends the modal loop, so a missing name box gives a failed comparison
            // instead of a hanging test.
            d->reject();
            return;
        }
        nameBox->setText(typed);
        static_cast<QDialog *>(d)->accept();   // QFileDialog::accept is protected
    });
    WidgetPrompter p(&m_main);
    const QString got = saving ? p.saveFileName(req) : p.openFileName(req);

    QCOMPARE(title, req.title);
    QCOMPARE(directory, QDir(dir.path()).absolutePath());
    QCOMPARE(filters, (QStringList{QStringLiteral("SQL script (*.sql)"), QStringLiteral("All files (*)")}));
    if (!initialFile.isEmpty())
        QCOMPARE(preselected, QStringList{dir.filePath(initialFile)});
    QCOMPARE(got, expected.isEmpty() ? QString() : dir.filePath(expected));
}

void TestWidgetPrompter::chooseFont()
{
    WidgetPrompter p(&m_main);
    QFont initial = QApplication::font();
    initial.setPointSize(13);

    // Cancelling must give an empty optional, not the initial font.
    whenModal<QFontDialog>([](QFontDialog *d) { d->reject(); });
    QVERIFY(!p.chooseFont(initial).has_value());

    int shownSize = -1;
    whenModal<QFontDialog>([&](QFontDialog *d) {
        shownSize = d->currentFont().pointSize();
        d->accept();
    });
    const auto chosen = p.chooseFont(initial);
    QVERIFY(chosen.has_value());
    // The size 13 is checked twice: as the dialog showed it, and in the font handed back.
    QCOMPARE(shownSize, 13);
    QCOMPARE(chosen->pointSize(), 13);
}

QTEST_MAIN(TestWidgetPrompter)
#include "tst_widgetprompter.moc"
