#pragma once
// A Prompter that answers from queues filled in advance and records every text it was shown.
// Used by tests and by the batch mode, where nobody can answer a dialog.
#include "util/prompt.h"

#include <QList>
#include <QQueue>

namespace kvarta {

class ScriptedPrompter : public Prompter {
public:
    struct ZidCall {
        QString msg;
        int dlgType = 0;
        QStringList buttons;  // the buttons actually used (the kind's defaults for an empty list)
        QString title;
    };

    void pushAnswer(int button) { m_answers.enqueue(button); }
    void pushOpenFile(const QString &path) { m_openFiles.enqueue(path); }
    void pushSaveFile(const QString &path) { m_saveFiles.enqueue(path); }
    void pushFont(std::optional<QFont> font) { m_fonts.enqueue(std::move(font)); }
    void pushDatePick(const DatePick &pick) { m_datePicks.enqueue(pick); }
    void pushItem(const QString &item) { m_items.enqueue(item); }

    void showMessage(const QString &text) override;
    // The next queued answer, or Cancelled when none is left.
    int messageZID(const QString &msg, int dlgType, const QStringList &buttons) override;
    // The next queued name, or an empty text (cancelled) when none is left.
    QString openFileName(const FileDialogRequest &request) override;
    QString saveFileName(const FileDialogRequest &request) override;
    // The next queued font, or no value (cancelled) when none is left.
    std::optional<QFont> chooseFont(const QFont &initial) override;
    // The next queued answer, or "Vissza" on the starting day when none is left.
    DatePick pickDate(const QDate &pstart) override;
    // The next queued item, or an empty text (cancelled) when none is left.
    QString chooseItem(const QString &title, const QString &label, const QStringList &items) override;

    // What was shown, in order.
    QStringList messages;
    QList<ZidCall> zidCalls;
    QList<FileDialogRequest> openRequests;
    QList<FileDialogRequest> saveRequests;
    int fontRequests = 0;
    QList<QDate> dateRequests;   // the starting day of each date picker shown
    QList<QStringList> itemRequests;   // the items of each list shown

private:
    QQueue<int> m_answers;
    QQueue<QString> m_openFiles;
    QQueue<QString> m_saveFiles;
    QQueue<std::optional<QFont>> m_fonts;
    QQueue<DatePick> m_datePicks;
    QQueue<QString> m_items;
};

} // namespace kvarta
