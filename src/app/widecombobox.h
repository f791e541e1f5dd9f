#pragma once
// A drop-down whose open list is as wide as its longest item, and whose closed box asks for the
// width of its items (up to a limit) but can shrink on a narrow window.
#include <QComboBox>

namespace kvarta {

class WideComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit WideComboBox(QWidget *parent = nullptr, int maxChars = 40);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;
    // Width the open list needs for its longest item.
    int popupWidth() const;

private:
    int m_maxChars;
};

} // namespace kvarta
