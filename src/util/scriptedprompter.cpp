/*
 * Stands in for the dialogs without showing anything or waiting. A call that asks something notes
 * the request in a public member, then takes the oldest answer from the queue for that kind of
 * question, or a cancelling default when the queue is empty. The queues are independent, so pushed
 * answers must match the order of calls only within one kind.
 */
#include "util/scriptedprompter.h"

namespace kvarta {

void ScriptedPrompter::showMessage(const QString &text) { messages.append(text); }

int ScriptedPrompter::messageZID(const QString &msg, int dlgType, const QStringList &buttons)
{
    zidCalls.append({msg, dlgType, messageButtons(dlgType, buttons), messageTitle(dlgType)});
    return m_answers.isEmpty() ? Cancelled : m_answers.dequeue();
}

QString ScriptedPrompter::openFileName(const FileDialogRequest &request)
{
    openRequests.append(request);
    return m_openFiles.isEmpty() ? QString() : m_openFiles.dequeue();
}

QString ScriptedPrompter::saveFileName(const FileDialogRequest &request)
{
    saveRequests.append(request);
    return m_saveFiles.isEmpty() ? QString() : m_saveFiles.dequeue();
}

std::optional<QFont> ScriptedPrompter::chooseFont(const QFont &initial)
{
    Q_UNUSED(initial);
    ++fontRequests;
    // A queued empty optional also means cancelled; fontRequests counts the request either way.
    return m_fonts.isEmpty() ? std::nullopt : m_fonts.dequeue();
}

DatePick ScriptedPrompter::pickDate(const QDate &pstart)
{
    dateRequests.append(pstart);
    return m_datePicks.isEmpty() ? DatePick{0, pstart} : m_datePicks.dequeue();
}

QString ScriptedPrompter::chooseItem(const QString &title, const QString &label, const QStringList &items)
{
    Q_UNUSED(title) Q_UNUSED(label)
    itemRequests.append(items);
    return m_items.isEmpty() ? QString() : m_items.dequeue();
}

} // namespace kvarta
