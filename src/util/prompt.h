#pragma once
#include <QDate>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

namespace kvarta {

// One request for a file dialog. filter uses Qt's form: "Interbase database (*.GDB)".
// The answer of the date picker: which button closed it (1 OK, -1 "Töröl", 0 "Vissza") and the
// day shown in its calendar at that moment.
struct DatePick {
    int walasztott = 0;
    QDate date;
};

struct FileDialogRequest {
    QString title;
    QString filter;
    QString defaultSuffix;   // without the dot
    QString initialPath;     // folder or file
};

// Every question or message to the user goes through the current Prompter, so that tests can
// answer with scripted replies and read back the exact texts that would have been shown.
class Prompter {
public:
    virtual ~Prompter() = default;

    // Plain modal information box with an OK button.
    virtual void showMessage(const QString &text) = 0;

    // The program's own question dialog: returns the 0-based position of the pressed button in
    // the list actually used (buttons, or the defaults of dlgType); Cancelled when it was closed
    // without a button.
    static constexpr int Cancelled = -1;
    virtual int messageZID(const QString &msg, int dlgType, const QStringList &buttons) = 0;

    // Empty result: the user cancelled.
    virtual QString openFileName(const FileDialogRequest &request) = 0;
    virtual QString saveFileName(const FileDialogRequest &request) = 0;

    // No value: the user cancelled.
    virtual std::optional<QFont> chooseFont(const QFont &initial) = 0;

    // The date picker, its calendar starting at pstart. A prompter that cannot show one answers
    // "Vissza" (nothing chosen).
    virtual DatePick pickDate(const QDate &pstart) { return {0, pstart}; }

    // One item picked from a list (a table to browse, say); empty: cancelled. A prompter that
    // cannot show a list answers as cancelled.
    virtual QString chooseItem(const QString &title, const QString &label, const QStringList &items)
    {
        Q_UNUSED(title) Q_UNUSED(label) Q_UNUSED(items)
        return {};
    }
};

// The prompter in use. Until one is installed, a ScriptedPrompter with no replies is used, so
// that code without a window (batch mode, tests) never blocks on a dialog.
Prompter &prompter();
// Installs p (not owned) and returns the previous one; nullptr restores the default.
Prompter *setPrompter(Prompter *p);

// Title of the question dialog by its kind: 0 "   Kérem, döntsön!", 1 "   Figyelmeztetés",
// 2 "   Hiba történt", any other "   Párbeszéd ablak".
QString messageTitle(int dlgType);
// The buttons actually used: the given ones, or when empty the kind's defaults
// (0: "Igen", "Nem"; any other: "OK").
QStringList messageButtons(int dlgType, const QStringList &buttons);

} // namespace kvarta
