// The date picker dialog offscreen: its captions and hints, week numbers, the year buttons, the
// three closing buttons and the double click, and the widget prompter's round trip through it.
#include <QtTest>

#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>

#include "ui/getdatumfm.h"
#include "ui/widgetprompter.h"

using namespace kvarta;

class TstGetdatumFm : public QObject {
    Q_OBJECT

    // Runs pick() and, once the dialog is up, pactor closes it.
    static int pickWith(TgetdatumFm &fm, const QDate &start, const std::function<void()> &pactor)
    {
        // pick() does not return until the dialog closes, so the closing action is queued first
        // and runs in the event loop that pick() starts. pactor has to close the dialog, otherwise
        // pick() keeps waiting. With fm as context the queued call is dropped if fm is destroyed
        // before it fires.
        QTimer::singleShot(0, &fm, [&fm, pactor] {
            QVERIFY(fm.isVisible());
            pactor();
        });
        return fm.pick(start);
    }

private slots:
    void looks()
    {
        TgetdatumFm fm;
        QCOMPARE(fm.windowTitle(), QString("Dátum kiválasztása"));
        QCOMPARE(fm.MonthCalendar1->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
        // An entry pairs a button with its caption, then its tooltip, read below as second.at(0)
        // and second.at(1).
        const QList<QPair<QPushButton *, QStringList>> buttons = {
            {fm.b_vissza, {"&Vissza (nem választ ki)", "Marad a régi dátum"}},
            {fm.b_ok, {"&OK (kiválaszt)", "Kiválasztjuk a dátumot"}},
            {fm.b_elozo, {"<<", "Előző év"}},
            {fm.b_kovetkezo, {">>", "Következő év"}},
            {fm.b_torol, {"Töröl", ""}},
        };
        for (const auto &b : buttons) {
            QCOMPARE(b.first->text(), b.second.at(0));
            QCOMPARE(b.first->toolTip(), b.second.at(1));
        }
    }

    void closingButtons_data()
    {
        // The button column holds an object name, which findChild() looks up in the dialog; shown
        // is the day left selected after closing.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("walasztott");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("OK") << "b_ok" << 1 << QDate(2023, 1, 15);
        QTest::newRow("Töröl") << "b_torol" << -1 << QDate(2023, 1, 15);
        QTest::newRow("Vissza") << "b_vissza" << 0 << QDate(2023, 1, 15);
        // The year buttons leave the dialog open, so OK is clicked after them: 15 January 2023
        // becomes 15 January 2022 and the result is 1.
        QTest::newRow("a year back, OK") << "b_elozo" << 1 << QDate(2022, 1, 15);
        QTest::newRow("a year forward, OK") << "b_kovetkezo" << 1 << QDate(2024, 1, 15);
    }
    void closingButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, walasztott);
        QFETCH(QDate, shown);
        TgetdatumFm fm;
        // No row expects 5, so the 0 read inside the dialog must have been set by showing it.
        fm.walasztott = 5;
        const int r = pickWith(fm, QDate(2023, 1, 15), [&fm, button] {
            QCOMPARE(fm.walasztott, 0);   // 0 on show
            QTest::mouseClick(fm.findChild<QPushButton *>(button), Qt::LeftButton);
            // Reached with the dialog still open in the two year rows; the other three buttons
            // have closed it by now.
            if (fm.isVisible()) QTest::mouseClick(fm.b_ok, Qt::LeftButton);
        });
        QCOMPARE(r, walasztott);
        QCOMPARE(fm.MonthCalendar1->selectedDate(), shown);
        QVERIFY(!fm.isVisible());
    }

    // A double click on a day chooses it.
    void doubleClickIsOk()
    {
        TgetdatumFm fm;
        const int r = pickWith(fm, QDate(2023, 1, 15), [&fm] {
            auto *view = fm.MonthCalendar1->findChild<QTableView *>();
            QVERIFY(view);
            // The cell of the 16th (January 2023 shows no other day 16).
            QModelIndex day;
            // Both loops start at 1 to pass over the row of day names and the column of week
            // numbers.
            for (int r = 1; r < view->model()->rowCount(); ++r)
                for (int c = 1; c < view->model()->columnCount(); ++c)
                    if (view->model()->index(r, c).data().toInt() == 16) day = view->model()->index(r, c);
            QVERIFY(day.isValid());
            const QPoint at = view->visualRect(day).center();
            // A real double click begins with an ordinary click, so both are sent to the same
            // point. They go to the viewport because an item view receives its mouse events there.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        });
        QCOMPARE(r, 1);
        // The picker started on the 15th, so the 16th can come from the clicked cell alone.
        QCOMPARE(fm.MonthCalendar1->selectedDate(), QDate(2023, 1, 16));
    }

    // The running program's prompter answers the picker question with the dialog.
    void throughTheWidgetPrompter()
    {
        WidgetPrompter p;
        // The prompter creates the dialog itself, so there is no pointer to it here and it is
        // searched for among the visible top-level windows.
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *fm = qobject_cast<TgetdatumFm *>(w); fm && fm->isVisible()) {
                    fm->b_kovetkezoClick();
                    fm->b_okClick();
                }
        });
        const DatePick pick = p.pickDate(QDate(2020, 2, 29));
        QCOMPARE(pick.walasztott, 1);
        // 29 February 2020 moved a year forward lands on 28 February 2021, as that year has no
        // 29th.
        QCOMPARE(pick.date, QDate(2021, 2, 28));
    }
};

QTEST_MAIN(TstGetdatumFm)
#include "tst_getdatumfm.moc"
