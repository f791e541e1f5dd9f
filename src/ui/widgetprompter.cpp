/*
 * Shows questions as modal dialogs and turns their outcome into plain return values; a cancelled
 * file, font or list question gives an empty string or no value. Message boxes and file dialogs
 * live for one call, while the question and date dialogs are kept and moved by reusedDialog under
 * the window in use. The QPointer members notice when Qt deletes such a dialog with its parent,
 * and the next use then makes a new one.
 */
#include "ui/widgetprompter.h"

#include "ui/getdatumfm.h"
#include "ui/msgdialog.h"

#include <QCalendarWidget>

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kvarta {

WidgetPrompter::WidgetPrompter(QWidget *parent) : m_parent(parent) {}

WidgetPrompter::~WidgetPrompter()
{
    // Without a parent nobody else deletes the dialogs.
    if (m_msgfm && !m_msgfm->parent())
        delete m_msgfm.data();
    if (m_getdatumFm && !m_getdatumFm->parent())
        delete m_getdatumFm.data();
}

QWidget *WidgetPrompter::dialogParent() const
{
    // A question belongs to the window it is about: the modal one the user works in (a
    // master-data window over the main window), else the active one.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return m_parent;
}

template <typename Dialog>
Dialog &WidgetPrompter::reusedDialog(QPointer<Dialog> &pdialog)
{
    QWidget *parent = dialogParent();
    // The last test covers a question raised while this very dialog is the active window, because
    // a widget cannot be its own parent. Passing the old flags keeps it a window; setParent
    // without flags would embed it in the parent.
    if (!pdialog)
        pdialog = new Dialog(parent);
    else if (pdialog->parentWidget() != parent && pdialog.data() != parent)
        pdialog->setParent(parent, pdialog->windowFlags());
    return *pdialog;
}

void WidgetPrompter::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    dialogParent());
    box.exec();
}

Tmsgfm &WidgetPrompter::messageDialog() { return reusedDialog(m_msgfm); }

int WidgetPrompter::messageZID(const QString &msg, int dlgType, const QStringList &buttons)
{
    return messageDialog().MessageZID(msg, dlgType, buttons);
}

QString WidgetPrompter::runFileDialog(const FileDialogRequest &request, bool forSaving)
{
    // An object rather than the static helpers: only the object applies a default suffix.
    QFileDialog dialog(dialogParent(), request.title, request.initialPath, request.filter);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that is there, while saving must be able to name a new one.
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString WidgetPrompter::openFileName(const FileDialogRequest &request)
{
    return runFileDialog(request, false);
}

QString WidgetPrompter::saveFileName(const FileDialogRequest &request)
{
    return runFileDialog(request, true);
}

std::optional<QFont> WidgetPrompter::chooseFont(const QFont &initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, dialogParent());
    // On cancel getFont hands back the initial font, so only ok tells a cancel from choosing that
    // font again.
    if (!ok)
        return std::nullopt;
    return chosen;
}

DatePick WidgetPrompter::pickDate(const QDate &pstart)
{
    TgetdatumFm &picker = reusedDialog(m_getdatumFm);
    const int walasztott = picker.pick(pstart);
    // The calendar is read after pick has returned, and its date is passed on whatever the value
    // of walasztott.
    return {walasztott, m_getdatumFm->MonthCalendar1->selectedDate()};
}

QString WidgetPrompter::chooseItem(const QString &title, const QString &label, const QStringList &items)
{
    if (items.isEmpty()) return {};
    bool ok = false;
    const QString chosen = QInputDialog::getItem(m_parent, title, label, items, 0, false, &ok);
    // On cancel getItem returns the preselected item, which must not pass for a choice.
    return ok ? chosen : QString();
}

} // namespace kvarta
