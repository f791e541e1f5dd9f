/*
 * Shows a message beside a column of buttons and waits for the answer. Each MessageZID call throws
 * away the previous buttons, measures the new captions with a hidden label and places everything
 * by hand, since there is no layout. It then fixes the window's size and runs the dialog. Klikk
 * turns the pressed button into its position, which MessageZID returns.
 */
#include "ui/msgdialog.h"

#include "util/prompt.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace kvarta {

namespace {

const char *const kSpacerName = "w1tmplabel";

// Messages are joined with carriage returns by their callers; the label breaks only on "\n".
QString withLineFeeds(QString text)
{
    // The pairs go first; replacing single "\r" first would make two line breaks of each "\r\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Carries each button's position in the captions from MessageZID to Klikk.
const char *const kTagProperty = "tag";

} // namespace

Tmsgfm::Tmsgfm(QWidget *parent)
    : QDialog(parent,
              // A title bar but no close box and no system menu: only the buttons answer.
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("msgfm"));
    setModal(true);

    pfontsize = 10;
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);   // any sans-serif face where MS Sans Serif is missing
    f.setPointSize(pfontsize);
    setFont(f);

    l_msg = new QLabel(this);
    l_msg->setObjectName(QStringLiteral("l_msg"));
    // Plain text, so that a message containing "<" is not taken for markup.
    l_msg->setTextFormat(Qt::PlainText);
    l_msg->setWordWrap(false);
    l_msg->move(16, 20);

    l_minta = new QLabel(this);
    l_minta->setObjectName(QStringLiteral("l_minta"));
    l_minta->setTextFormat(Qt::PlainText);
    l_minta->hide();
}

void Tmsgfm::removePreviousButtons()
{
    const auto oldButtons = findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton *b : oldButtons)
        delete b;
    // The list holds bare pointers, which dangle once the buttons are deleted.
    m_buttons.clear();
    // Searched by name, because l_msg and l_minta are direct child labels too and must survive.
    const auto spacers = findChildren<QLabel *>(QLatin1String(kSpacerName), Qt::FindDirectChildrenOnly);
    for (QLabel *l : spacers)
        delete l;
    m_spacer = nullptr;
}

void Tmsgfm::centreOnMainWindow()
{
    QWidget *main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // The active window can be this dialog itself, which is no place to centre on.
    if (main == this)
        main = nullptr;
    QRect area;
    if (main)
        area = main->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    // Uses the current size, so it must run after setFixedSize: a 300 by 100 window on centre
    // (500, 400) goes to (350, 350).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

int Tmsgfm::MessageZID(const QString &pMsg, int pDlgType, const QStringList &pButtons)
{
    removePreviousButtons();

    // Applied before anything is measured, so a changed pfontsize takes effect on the next call.
    QFont f = font();
    f.setPointSize(pfontsize);
    setFont(f);

    const QStringList captions = messageButtons(pDlgType, pButtons);

    l_msg->move(16, 20);
    l_msg->setText(withLineFeeds(pMsg));
    l_msg->adjustSize();

    setWindowTitle(messageTitle(pDlgType));

    int wmaxwidth = 0;
    int highest = 0;
    for (const QString &caption : captions) {
        l_minta->setText(caption);
        l_minta->adjustSize();
        wmaxwidth = qMax(wmaxwidth, l_minta->width());
        highest = qMax(highest, l_minta->height());
    }
    // All buttons share the size of the largest caption plus padding. Captions of at most 60 by 16
    // give buttons of 100 by 20, with tops at 20, 48 and 76.
    wmaxwidth += 40;
    const int wmaxheight = highest + 4;

    const int left = l_msg->x() + l_msg->width() + 12;
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QPushButton(QLatin1Char('&') + captions.at(i), this);
        b->setProperty(kTagProperty, i);
        b->setGeometry(left, 20 + i * (wmaxheight + 8), wmaxwidth, wmaxheight);
        connect(b, &QPushButton::clicked, this, &Tmsgfm::Klikk);
        m_buttons.append(b);
    }

    m_spacer = new QLabel(QStringLiteral(" "), this);
    m_spacer->setObjectName(QLatin1String(kSpacerName));
    // With those three buttons the label's top is at 3 * 28 + 10 = 94, and its height reaches
    // below the last button, which ends at 96.
    m_spacer->move(left + wmaxwidth + 8, int(captions.size()) * (wmaxheight + 8) + 10);
    m_spacer->adjustSize();

    m_buttonLeft = left;
    m_wmaxwidth = wmaxwidth;
    m_wmaxheight = wmaxheight;

    // The window takes the size of its content; the spacer gives it its right and bottom margin.
    QRect content = l_msg->geometry() | m_spacer->geometry();
    for (QPushButton *b : std::as_const(m_buttons))
        content |= b->geometry();
    // Adding the content's own x and y keeps the left and top margins: content from x 16 that is
    // 300 wide gives a width of 316.
    setFixedSize(content.x() + content.width(), content.y() + content.height());
    centreOnMainWindow();

    if (!m_buttons.isEmpty())
        m_buttons.first()->setFocus();

    // Closing without a button (Escape, window manager) must not return an earlier answer.
    poutbutton = Prompter::Cancelled;
    exec();
    return poutbutton;
}

void Tmsgfm::Klikk()
{
    // Called other than by a button's signal, there is no sender and the answer stays unchanged.
    auto *b = qobject_cast<QPushButton *>(sender());
    if (!b)
        return;
    // Stored before accept(), which lets exec() return to MessageZID.
    poutbutton = b->property(kTagProperty).toInt();
    accept();
}

} // namespace kvarta
