// The master-data window shown modally over a main window, with the program's own prompter: every
// dialog it opens (the delete question, a field's validation message, the date picker, a window
// of a "FORM" button) is its child and comes up over it; and a long server statement run while
// the window shows it is busy, stopped by Esc.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QWindow>
#include <functional>

#include "catalogue/tda.h"
#include "db/query.h"
#include "maintenance/busyrun.h"
#include "maintenance/controltables.h"
#include "maintenance/formhandlers.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/torzsfm.h"
#include "modalwait.h"
#include "demodatabase.h"
#include "testsupport.h"
#include "ui/getdatumfm.h"
#include "ui/msgdialog.h"
#include "ui/widgetprompter.h"

using namespace kvarta;

namespace {
using testsupport::whenModal;

// What a dialog was a child of, and which window it stood over.
struct Seen {
    QWidget *parent = nullptr;
    QWindow *transientParent = nullptr;
};
template <typename T>
Seen seen(T *d)
{
    return {d->parentWidget(), d->windowHandle() ? d->windowHandle()->transientParent() : nullptr};
}
} // namespace

class TstTorzsfmDialogs : public QObject {
    Q_OBJECT
    testsupport::DemoDatabase m_demo;
    QWidget m_main;
    WidgetPrompter *m_prompter = nullptr;
    Prompter *m_old = nullptr;

private slots:
    void initTestCase()
    {
        m_demo.create(this);
        if (QTest::currentTestFailed()) return;
        SetAllConnection(*m_demo.conn);
        m_main.setObjectName("main_kvarta");
        m_main.resize(800, 600);
        m_main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_main));
        m_prompter = new WidgetPrompter(&m_main);
        m_old = setPrompter(m_prompter);
        maintenanceHooks().showModal = nullptr;   // the real modal showing
    }
    void cleanupTestCase()
    {
        setPrompter(m_old);
        delete m_prompter;
    }

    void dialogsAreTheFormsChildren()
    {
        // A window a "FORM" button names, owned by the main window (as the import window is).
        QDialog importWindow(&m_main);
        importWindow.setObjectName("IMPORTABLAK");
        Seen deleteQuestion, validation, datePicker, formWindow;
        TTorzsfm *form = nullptr;
        QTimer::singleShot(0, [&] {
            form = findTorzsfm("UGYFEL", "UGYFEL");
            QVERIFY(form && form->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), form);

            whenModal<Tmsgfm>([&](Tmsgfm *d) {
                deleteQuestion = seen(d);
                d->buttons().at(1)->click();   // "Nem"
            });
            form->b_deleteClick();

            form->b_editClick();
            auto *taj = form->sb_data->widget()->findChild<QLineEdit *>("E_TAJ");
            QVERIFY(taj);
            taj->setText("123");
            whenModal<QMessageBox>([&](QMessageBox *d) {
                QCOMPARE(d->text(), QString("Hibás TAJszám."));
                validation = seen(d);
                d->accept();
            });
            Tda_handlers::Validal(taj);

            auto *dateButton = form->sb_data->widget()->findChild<TParaButton *>("B_SZULDATUM");
            QVERIFY(dateButton);
            whenModal<TgetdatumFm>([&](TgetdatumFm *d) {
                datePicker = seen(d);
                d->reject();
            });
            Tda_handlers::Get_datum(dateButton);

            TParaButton formButton(form->sb_data->widget());
            formButton.parameter2 = "importablak";
            whenModal<QDialog>([&](QDialog *d) {
                formWindow = seen(d);
                d->reject();
            });
            Tda_handlers::FormHiv(&formButton);

            form->b_cancelClick();
            form->VisszaClick();
        });
        TSelectedRow row;
        QVERIFY(!Torzskezel("UGYFEL", {}, {}, {}, {}, true, false, false, row));
        QVERIFY(form);
        QWindow *formWindowHandle = form->windowHandle();
        QVERIFY(formWindowHandle);
        for (const Seen &s : {deleteQuestion, validation, datePicker, formWindow}) {
            QCOMPARE(s.parent, form);
            QCOMPARE(s.transientParent, formWindowHandle);
        }
        QCOMPARE(importWindow.parentWidget(), &m_main);   // given back to its owner afterwards
    }

    // A statement that runs for seconds: the status says what runs and for how long, the event
    // loop keeps going (the window repaints), Esc stops it, and the status is given back.
    void busySearchStopsOnEsc()
    {
        QWidget window;
        auto *status = new QLabel("12 tétel", &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int ticks = 0;
        QTimer counter;
        connect(&counter, &QTimer::timeout, [&] { ++ticks; });
        counter.start(20);
        QString shown;
        QTimer::singleShot(1300, [&] {
            shown = status->text();
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        QElapsedTimer clock;
        clock.start();
        const bool finished = runBusy(&window, status, "Searching…", m_demo.conn, [this] {
            Query q(nullptr, "q_long");
            q.setConnection(m_demo.conn);
            q.setSql({"select count(*) from rdb$types a, rdb$types b, rdb$fields c"});
            q.open();
        });
        QVERIFY(!finished);
        QVERIFY2(clock.elapsed() < 20000, "Esc did not stop the statement");
        QVERIFY2(shown.startsWith("Searching… ") && shown.endsWith(" s (Esc stops)"), qPrintable(shown));
        QCOMPARE(busyText("Searching…", 12400, true), QString("Searching… 12 s (Esc stops)"));
        QCOMPARE(busyText("Searching…", 0, false), QString("Searching… 0 s"));
        QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
        QCOMPARE(status->text(), QString("12 tétel"));
        // The connection still works afterwards.
        Query q(nullptr, "q_after");
        q.setConnection(m_demo.conn);
        q.setSql({"select count(*) from UGYFEL"});
        q.open();
        QVERIFY(q.value(0).toInt() > 0);
    }

    // Rows read by pages (a big table in another order) stopped by Esc stay stopped: the
    // statement is not sent again without its limit, nor its rows counted by reading them.
    void stoppedPagedReadingStaysStopped()
    {
        QWidget window;
        auto *status = new QLabel(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer::singleShot(1000, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
        Query q(nullptr, "q_paged");
        q.setConnection(m_demo.conn);
        q.setPaged(true);
        q.setSql({"select a.rdb$type_name from rdb$types a, rdb$types b, rdb$fields c order by 1"});
        QElapsedTimer clock;
        clock.start();
        const bool finished = runBusy(&window, status, "Sorting…", m_demo.conn, [&q] { q.open(); });
        QVERIFY(!finished);
        QVERIFY(!q.active());
        QVERIFY2(clock.elapsed() < 20000, "Esc did not stop the reading");
    }
};

QTEST_MAIN(TstTorzsfmDialogs)
#include "tst_torzsfmdialogs.moc"
