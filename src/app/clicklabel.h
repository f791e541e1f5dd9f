#pragma once
#include <QLabel>

namespace kvarta {

// A label that works like a button: a left click emits clicked().
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace kvarta
