#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;

namespace kvarta {

// The program's own question dialog: the message on the left, a column of buttons with captions
// chosen by the caller on the right. Created once and reused; every call rebuilds the buttons.
class Tmsgfm : public QDialog {
    Q_OBJECT
public:
    // parent: the window the dialog is centred on (the active window when null).
    explicit Tmsgfm(QWidget *parent = nullptr);

    // Shows pMsg with the buttons pButtons (the defaults of pDlgType when empty) modally and
    // returns the 0-based position of the pressed button, or Prompter::Cancelled (-1) when the
    // window was closed without one (Escape, window manager).
    int MessageZID(const QString &pMsg, int pDlgType, const QStringList &pButtons);

    // Index of the button pressed last; the call's result.
    int poutbutton = -1;
    // Font size of the dialog in points; set once on creation.
    int pfontsize = 0;

    // The buttons of the current (or last) call, top to bottom.
    QList<QPushButton *> buttons() const { return m_buttons; }
    QLabel *msgLabel() const { return l_msg; }
    QLabel *sampleLabel() const { return l_minta; }
    // The spacer label of the current call (null before the first call).
    QLabel *spacerLabel() const { return m_spacer; }

    // Position and size of the buttons of the current call, as computed from the captions.
    int buttonLeft() const { return m_buttonLeft; }
    int buttonWidth() const { return m_wmaxwidth; }
    int buttonHeight() const { return m_wmaxheight; }

private slots:
    void Klikk();

private:
    void removePreviousButtons();
    void centreOnMainWindow();

    QLabel *l_msg = nullptr;
    QLabel *l_minta = nullptr;
    QLabel *m_spacer = nullptr;
    QList<QPushButton *> m_buttons;
    int m_buttonLeft = 0;
    int m_wmaxwidth = 0;
    int m_wmaxheight = 0;
};

} // namespace kvarta
