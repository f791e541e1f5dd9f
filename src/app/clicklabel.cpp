#include "app/clicklabel.h"

#include <QMouseEvent>

namespace kvarta {

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Drawn as a link, with a frame under the mouse, so it reads as something to click.
    setStyleSheet(QStringLiteral("QLabel { color: palette(link); text-decoration: underline; padding: 1px 3px;"
                                 " border: 1px solid transparent; border-radius: 3px; }"
                                 " QLabel:hover { border-color: palette(mid); background: palette(button); }"
                                 " QLabel:disabled { color: palette(mid); }"));
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace kvarta
