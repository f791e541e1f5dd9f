#pragma once
#include "util/prompt.h"

#include <QPointer>

class QWidget;

namespace kvarta {

class Tmsgfm;
class TgetdatumFm;

// The prompter of the running program: real modal windows, parented to the main window.
class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(QWidget *parent = nullptr);
    ~WidgetPrompter() override;

    void showMessage(const QString &text) override;
    int messageZID(const QString &msg, int dlgType, const QStringList &buttons) override;
    QString openFileName(const FileDialogRequest &request) override;
    QString saveFileName(const FileDialogRequest &request) override;
    std::optional<QFont> chooseFont(const QFont &initial) override;
    DatePick pickDate(const QDate &pstart) override;
    QString chooseItem(const QString &title, const QString &label, const QStringList &items) override;

    // The one question dialog, created on first use and reused by every later question.
    Tmsgfm &messageDialog();

    // The window a dialog opened now belongs to (its parent): the modal window, else the active
    // one, else the window given at construction.
    QWidget *dialogParent() const;

private:
    QString runFileDialog(const FileDialogRequest &request, bool forSaving);
    // The dialog made on first use, moved under the window it is now opened from.
    template <typename Dialog>
    Dialog &reusedDialog(QPointer<Dialog> &pdialog);

    QPointer<QWidget> m_parent;
    QPointer<Tmsgfm> m_msgfm;
    QPointer<TgetdatumFm> m_getdatumFm;   // made on first use, reused for the whole run
};

} // namespace kvarta
