/*
 * Keeps one program-wide pointer to the prompter in use, falling back to a scripted one built on
 * first use, and supplies question-dialog titles and default buttons.
 */
#include "util/prompt.h"

#include "util/altproc.h"
#include "util/scriptedprompter.h"

namespace kvarta {

namespace {

ScriptedPrompter &defaultPrompter()
{
    static ScriptedPrompter p;
    return p;
}

Prompter *g_current = nullptr;

} // namespace

Prompter &prompter() { return g_current ? *g_current : defaultPrompter(); }

Prompter *setPrompter(Prompter *p)
{
    // Read through prompter(), so it is never null: with nothing installed it is the default's
    // address, and passing that back later keeps the default in use.
    Prompter *previous = &prompter();
    g_current = p;
    return previous;
}

QString messageTitle(int dlgType)
{
    switch (dlgType) {
    case 0:
        return Fordit(QStringLiteral("   Kérem, döntsön!"));
    case 1:
        return Fordit(QStringLiteral("   Figyelmeztetés"));
    case 2:
        return Fordit(QStringLiteral("   Hiba történt"));
    default:
        return Fordit(QStringLiteral("   Párbeszéd ablak"));
    }
}

QStringList messageButtons(int dlgType, const QStringList &buttons)
{
    if (!buttons.isEmpty())
        return buttons;
    if (dlgType == 0)
        return {Fordit(QStringLiteral("Igen")), Fordit(QStringLiteral("Nem"))};
    return {QStringLiteral("OK")};
}

} // namespace kvarta
