/*
 * Runs the modal message dialog for real and answers it from inside its own event loop. ask()
 * queues a callback, then calls MessageZID(); the callback copies the visible state into a Shown
 * and gives the answer, which lets the call return. The tests then compare that copy with fixed
 * titles and captions, or with a geometry worked out again from the dialog's font. Each test
 * function builds its own dialog, and some call it twice to show that nothing of the first call
 * survives into the second.
 */
#include "ui/msgdialog.h"
#include "util/prompt.h"

#include <QLabel>
#include <algorithm>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using kvarta::Tmsgfm;

namespace {

// Negative, so that they cannot collide with a button index, which starts at 0.
enum Action { PressEscape = -2, CloseByWindowManager = -3 };

// What the dialog showed while it was open.
struct Shown {
    bool visible = false;
    QString title;
    QStringList captions;
    // Positions relative to the dialog, in the same top to bottom order as captions.
    QList<QRect> buttonRects;
    int spacerCount = 0;
    QRect spacerRect;
    QString spacerText;
    QSize size;
    // Centre of the window with its frame, in screen coordinates, so it can be compared with the
    // frame of the parent window.
    QPoint centre;
};

// Runs one MessageZID call and answers it from inside the dialog's own event loop:
// action >= 0 clicks that button, PressEscape sends Escape, CloseByWindowManager closes the window.
int ask(Tmsgfm &dlg, const QString &msg, int kind, const QStringList &buttons, int action,
        Shown *shown = nullptr)
{
    // Queued before MessageZID(), because that call returns only after the dialog has been
    // answered.
    QTimer::singleShot(0, &dlg, [&dlg, action, shown] {
        // What the user sees: every push button of the window, top to bottom.
        auto pushButtons = dlg.findChildren<QPushButton *>();
        // findChildren() knows nothing of the layout; sorting by y makes an index mean a place on
        // screen, so action 2 is the third button from the top.
        std::sort(pushButtons.begin(), pushButtons.end(),
                  [](QPushButton *a, QPushButton *b) { return a->y() < b->y(); });
        // The state is copied before the answer is given, since answering closes the dialog.
        if (shown) {
            shown->visible = dlg.isVisible();
            shown->title = dlg.windowTitle();
            for (QPushButton *b : pushButtons) {
                shown->captions << b->text();
                shown->buttonRects << b->geometry();
            }
            const auto spacers = dlg.findChildren<QLabel *>(QStringLiteral("w1tmplabel"));
            shown->spacerCount = int(spacers.size());
            if (!spacers.isEmpty()) {
                shown->spacerRect = spacers.first()->geometry();
                shown->spacerText = spacers.first()->text();
            }
            shown->size = dlg.size();
            shown->centre = dlg.frameGeometry().center();
        }
        // An index past the last button, say 2 when there are two buttons, ends in reject(), so
        // the modal call still returns and the test fails on its result instead of hanging.
        if (action >= 0 && action < pushButtons.size())
            pushButtons.at(action)->click();
        else if (action == PressEscape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else if (action == CloseByWindowManager)
            dlg.close();
        else
            dlg.reject();
    });
    return dlg.MessageZID(msg, kind, buttons);
}

// The width and height a label in the dialog's font takes for a caption.
QSize measured(const Tmsgfm &dlg, const QString &caption)
{
    // The font is set before adjustSize(), which measures with it. Plain text keeps a caption from
    // being taken for rich text.
    QLabel l;
    l.setFont(dlg.font());
    l.setTextFormat(Qt::PlainText);
    l.setText(caption);
    l.adjustSize();
    return l.size();
}

} // namespace

class TestMsgDialog : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void layout_data();
    void layout();
    void secondCallShowsOnlyItsOwnButtons();
};

void TestMsgDialog::answers_data()
{
    // kind, buttons and action go into the call; title, captions and result are what must come
    // out. For a clicked button the result equals its index.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("result");

    const QString ask0 = QStringLiteral("   Kérem, döntsön!");
    const QStringList yesNo{QStringLiteral("&Igen"), QStringLiteral("&Nem")};
    const QStringList ok{QStringLiteral("&OK")};

    // An empty button list asks for the default captions: two for kind 0, a single OK for the
    // other kinds tried here.
    QTest::newRow("kind 0 defaults, Nem") << 0 << QStringList() << 1 << ask0 << yesNo << 1;
    QTest::newRow("kind 0 defaults, Igen") << 0 << QStringList() << 0 << ask0 << yesNo << 0;
    QTest::newRow("kind 1 defaults") << 1 << QStringList() << 0
                                     << QStringLiteral("   Figyelmeztetés") << ok << 0;
    QTest::newRow("kind 2 defaults") << 2 << QStringList() << 0
                                     << QStringLiteral("   Hiba történt") << ok << 0;
    QTest::newRow("negative kind") << -1 << QStringList() << 0
                                   << QStringLiteral("   Párbeszéd ablak") << ok << 0;
    QTest::newRow("unknown kind") << 7 << QStringList() << 0
                                  << QStringLiteral("   Párbeszéd ablak") << ok << 0;
    QTest::newRow("caller's captions replace the defaults")
        << 0
        << QStringList{QStringLiteral("Mentés és kilépés"), QStringLiteral("Kilépés mentés nélkül"),
                       QStringLiteral("Szerkesztés folytatása")}
        << 2 << ask0
        << QStringList{QStringLiteral("&Mentés és kilépés"), QStringLiteral("&Kilépés mentés nélkül"),
                       QStringLiteral("&Szerkesztés folytatása")}
        << 2;
    // One ampersand goes in front of a caption whatever it already holds: "Save & exit" becomes
    // "&Save & exit" and "&Cancel" becomes "&&Cancel".
    QTest::newRow("captions with their own ampersand")
        << 1 << QStringList{QStringLiteral("Save & exit"), QStringLiteral("&Cancel")} << 1
        << QStringLiteral("   Figyelmeztetés")
        << QStringList{QStringLiteral("&Save & exit"), QStringLiteral("&&Cancel")} << 1;
    // The negative action makes answers() run an extra call first, answered with 0, so that the
    // cancelled result has an older answer to replace.
    QTest::newRow("Escape after an answer") << 0 << QStringList() << int(PressEscape) << ask0
                                            << yesNo << int(kvarta::Prompter::Cancelled);
    QTest::newRow("window manager close after an answer")
        << 2 << QStringList() << int(CloseByWindowManager) << QStringLiteral("   Hiba történt")
        << ok << int(kvarta::Prompter::Cancelled);
}

void TestMsgDialog::answers()
{
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QFETCH(int, action);
    QFETCH(QString, title);
    QFETCH(QStringList, captions);
    QFETCH(int, result);

    Tmsgfm dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("msgfm"));
    QCOMPARE(dlg.pfontsize, 10);
    QCOMPARE(dlg.font().pointSize(), 10);
    // The window has neither close box nor system menu, yet a window manager can still close it,
    // which the last row of the data covers.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowSystemMenuHint));

    if (action < 0) {
        // A cancelled call must not report the answer left from the call before it.
        QCOMPARE(ask(dlg, QStringLiteral("első"), 0, {}, 0), 0);
    }

    Shown shown;
    const int got = ask(dlg, QStringLiteral("Biztos, hogy törölni akarja ?"), kind, buttons, action,
                        &shown);
    QVERIFY(shown.visible);
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.captions, captions);
    // QRect::bottom() is the last pixel row inside the button, so neighbours may touch but not
    // overlap.
    for (int i = 1; i < shown.buttonRects.size(); ++i)
        QVERIFY(shown.buttonRects.at(i).top() > shown.buttonRects.at(i - 1).bottom());
    // In the cancelled rows this is the second call on the same dialog, so a spacer kept from the
    // first would make two.
    QCOMPARE(shown.spacerCount, 1);
    QCOMPARE(got, result);
    QVERIFY(!dlg.isVisible());
}

void TestMsgDialog::layout_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("messageLines");

    QTest::newRow("three captions of different lengths")
        << QStringLiteral("Menti a változtatásokat?") << 0
        << QStringList{QStringLiteral("OK"), QStringLiteral("Kilépés mentés nélkül"),
                       QStringLiteral("Mentés")}
        << 1;
    QTest::newRow("defaults of kind 0") << QStringLiteral("Felülírjuk?") << 0 << QStringList() << 1;
    // A carriage return has to break the line just as a line feed does: two of them give three
    // lines.
    QTest::newRow("message joined with carriage returns")
        << QStringLiteral("Nem sikerült a módosítás.\rValaki törölte a tételt.\r"
                          "Mindenképpen tárolni akarja a módosításait?")
        << 0 << QStringList() << 3;
    QTest::newRow("message with line feeds, one long button")
        << QStringLiteral("első sor\nmásodik sor") << 3
        << QStringList{QStringLiteral("Adatbevitel közben van, mégis bezárja")} << 2;
}

void TestMsgDialog::layout()
{
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QFETCH(int, messageLines);

    // The parent is on screen before the dialog opens, because the centring check at the end needs
    // its real frame position.
    QWidget mainWindow;
    mainWindow.setGeometry(300, 200, 900, 700);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    Tmsgfm dlg(&mainWindow);
    Shown shown;
    QCOMPARE(ask(dlg, message, kind, buttons, 0, &shown), 0);

    // Captions are listed without the ampersand, as the mnemonic mark takes no room. The default
    // pair is filled in for kind 0 alone, so a row with another kind must bring its own buttons.
    const QStringList used = buttons.isEmpty() && kind == 0
                                 ? QStringList{QStringLiteral("Igen"), QStringLiteral("Nem")}
                                 : buttons;
    int widest = 0;
    int highest = 0;
    for (const QString &c : used) {
        widest = qMax(widest, measured(dlg, c).width());
        highest = qMax(highest, measured(dlg, c).height());
    }
    // With a widest caption of 100 by 16 pixels every button is 140 by 20, and three of them start
    // at y = 20, 48 and 76.
    const int w = widest + 40;
    const int h = highest + 4;

    // The message: top-left, one line per line break, not wrapped.
    const QLabel *msg = dlg.msgLabel();
    QCOMPARE(msg->pos(), QPoint(16, 20));
    const int lineHeight = QFontMetrics(dlg.font()).lineSpacing();
    // The height must hold the expected lines but not one more: at a line spacing of 17, three
    // lines allow 51 to 67 pixels. A wrapped line would go over the limit.
    QVERIFY2(msg->height() >= messageLines * lineHeight && msg->height() < (messageLines + 1) * lineHeight,
             qPrintable(QStringLiteral("message height %1").arg(msg->height())));
    QVERIFY(!dlg.sampleLabel()->isVisible());

    // The buttons: one column right of the message, all of the widest caption's width + 40.
    const int left = msg->x() + msg->width() + 12;
    QCOMPARE(shown.buttonRects.size(), used.size());
    for (int i = 0; i < shown.buttonRects.size(); ++i)
        QCOMPARE(shown.buttonRects.at(i), QRect(left, 20 + i * (h + 8), w, h));

    // The spacer below and right of the last button; the window fits its content exactly.
    QCOMPARE(shown.spacerText, QStringLiteral(" "));
    // For three buttons 20 high the spacer starts at y = 3 * 28 + 10 = 94, at the foot of the last
    // button, and 8 pixels to its right.
    QCOMPARE(shown.spacerRect.topLeft(), QPoint(left + w + 8, int(used.size()) * (h + 8) + 10));
    // Edges are computed as position plus size, because QRect::right() and bottom() give one less.
    // The message takes part in the lower edge since a long one can reach below the spacer.
    const int right = shown.spacerRect.x() + shown.spacerRect.width();
    const int bottom = qMax(shown.spacerRect.y() + shown.spacerRect.height(), msg->y() + msg->height());
    QCOMPARE(shown.size, QSize(right, bottom));

    // Centred on the window it belongs to.
    const QPoint diff = shown.centre - mainWindow.frameGeometry().center();
    // Halving odd sizes rounds to whole pixels, so one pixel either way is accepted.
    QVERIFY2(qAbs(diff.x()) <= 1 && qAbs(diff.y()) <= 1,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(diff.x()).arg(diff.y())));
}

void TestMsgDialog::secondCallShowsOnlyItsOwnButtons()
{
    Tmsgfm dlg;
    Shown first;
    // The first call leaves three buttons behind, one of them long, for the second call to clear
    // away.
    QCOMPARE(ask(dlg, QStringLiteral("Adatbevitel közben van. Biztosan bezárja az ablakot?"), 0,
                 {QStringLiteral("Nem"), QStringLiteral("Igen, mentéssel"),
                  QStringLiteral("Igen, mentés nélkül")},
                 2, &first),
             2);
    QCOMPARE(first.captions.size(), 3);

    Shown second;
    QCOMPARE(ask(dlg, QStringLiteral("Hiba"), 2, {}, 0, &second), 0);
    // ask() collects buttons with findChildren(), which returns hidden children too, so the three
    // old buttons must be gone from the dialog and not merely hidden.
    QCOMPARE(second.captions, QStringList{QStringLiteral("&OK")});
    QCOMPARE(second.spacerCount, 1);
    // Between calls the window keeps the last call's buttons and nothing older.
    QCOMPARE(dlg.findChildren<QPushButton *>().size(), 1);
    QCOMPARE(dlg.findChildren<QLabel *>(QStringLiteral("w1tmplabel")).size(), 1);
    // The smaller content shrinks the window again.
    QVERIFY(second.size.height() < first.size.height());
}

QTEST_MAIN(TestMsgDialog)
#include "tst_msgdialog.moc"
