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
    // Without a parent nobody else deletes the dialog.
    if (m_ownsMsgfm && m_msgfm)
        delete m_msgfm.data();
    if (m_getdatumFm && !m_getdatumFm->parent())
        delete m_getdatumFm.data();
}

void WidgetPrompter::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    m_parent);
    box.exec();
}

Tmsgfm &WidgetPrompter::messageDialog()
{
    if (!m_msgfm) {
        m_msgfm = new Tmsgfm(m_parent);
        m_ownsMsgfm = (m_parent == nullptr);
    }
    return *m_msgfm;
}

int WidgetPrompter::messageZID(const QString &msg, int dlgType, const QStringList &buttons)
{
    return messageDialog().MessageZID(msg, dlgType, buttons);
}

QString WidgetPrompter::runFileDialog(const FileDialogRequest &request, bool forSaving)
{
    // An object rather than the static helpers: only the object applies a default suffix.
    QFileDialog dialog(m_parent, request.title, request.initialPath, request.filter);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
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
    const QFont chosen = QFontDialog::getFont(&ok, initial, m_parent);
    if (!ok)
        return std::nullopt;
    return chosen;
}

DatePick WidgetPrompter::pickDate(const QDate &pstart)
{
    if (!m_getdatumFm) m_getdatumFm = new TgetdatumFm(m_parent);
    const int walasztott = m_getdatumFm->pick(pstart);
    return {walasztott, m_getdatumFm->MonthCalendar1->selectedDate()};
}

QString WidgetPrompter::chooseItem(const QString &title, const QString &label, const QStringList &items)
{
    if (items.isEmpty()) return {};
    bool ok = false;
    const QString chosen = QInputDialog::getItem(m_parent, title, label, items, 0, false, &ok);
    return ok ? chosen : QString();
}

} // namespace kvarta
