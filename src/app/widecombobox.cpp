/*
 * Keeps the width of the closed box apart from that of its open list. Both are worked out from
 * font metrics whenever they are asked for, so changed items or fonts need no update call.
 */
#include "app/widecombobox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

namespace kvarta {

WideComboBox::WideComboBox(QWidget *parent, int maxChars) : QComboBox(parent), m_maxChars(maxChars)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize WideComboBox::sizeHint() const
{
    QSize s = QComboBox::sizeHint();
    const int limit = fontMetrics().averageCharWidth() * m_maxChars;
    s.setWidth(qMin(s.width(), limit));
    return s;
}

QSize WideComboBox::minimumSizeHint() const
{
    QSize s = QComboBox::minimumSizeHint();
    // With characters averaging 7 pixels, the box may shrink to 8 * 7 + 30 = 86.
    s.setWidth(qMin(s.width(), fontMetrics().averageCharWidth() * 8 + 30));
    return s;
}

int WideComboBox::popupWidth() const
{
    int widest = 0;
    const QFontMetrics fm(view()->font());
    for (int i = 0; i < count(); ++i) widest = qMax(widest, fm.horizontalAdvance(itemText(i)));
    // Room for a scroll bar is counted even if the list is short.
    return widest + 2 * fm.averageCharWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * view()->frameWidth();
}

void WideComboBox::showPopup()
{
    // Set before the base class opens the list and sizes it.
    view()->setMinimumWidth(qMax(width(), popupWidth()));
    QComboBox::showPopup();
}

} // namespace kvarta
