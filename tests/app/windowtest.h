#pragma once
// The main window as the window tests use it: scripted prompts, the window's error handler as the
// application's (as the program installs it), connected to a test database.
#include <QCheckBox>
#include <QTemporaryDir>
#include <memory>

#include "app/application.h"
#include "app/mainwindow.h"
#include "db/connection.h"
#include "db/query.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

namespace testsupport {

// A new window, shown once (FormShow ran). Its saved connections are kept in belepFile, or in
// BELEP.INI of the current folder when none is given. With asErrorHandler the window's error
// handler is the application's before it is shown (as the program installs it); closeTestWindow
// takes it away again.
inline std::unique_ptr<kvarta::Tmain_kvarta> showTestWindow(const QString &belepFile = {}, bool asErrorHandler = false)
{
    auto w = std::make_unique<kvarta::Tmain_kvarta>();
    if (!belepFile.isEmpty()) w->wbelepfile = belepFile;
    kvarta::Tmain_kvarta *window = w.get();
    if (auto *app = kvarta::KvartaApplication::instance(); app && asErrorHandler)
        app->setErrorHandler([window](QObject *s, const QString &c, const QString &m) { window->Hiba_Kezelo(s, c, m); });
    w->show();
    return w;
}

// A control of the window by its object name (the window keeps its controls private).
template <typename T>
T *windowControl(const QObject &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

// Installs prompter, shows a new window connected to db (saved connections kept in dir) with
// "Stop after error and show a message" off. The caller checks FDConnection1->connected().
inline std::unique_ptr<kvarta::Tmain_kvarta> openTestWindow(kvarta::ScriptedPrompter &prompter, const QTemporaryDir &dir,
                                                            const QString &db)
{
    kvarta::setPrompter(&prompter);
    auto w = showTestWindow(dir.filePath("BELEP.INI"), true);
    w->connectToDatabaseFile(db);
    windowControl<QCheckBox>(*w, "cb_errormessage")->setChecked(false);
    return w;
}

// The first column of the first row of sql, read on the window's own connection.
inline int firstValueOnWindow(const kvarta::Tmain_kvarta &w, const QString &sql)
{
    kvarta::Query q(nullptr, QStringLiteral("q_check"));
    q.setConnection(w.FDConnection1);
    q.setSqlText(sql);
    q.open();
    return q.value(0).toInt();
}

inline void closeTestWindow(std::unique_ptr<kvarta::Tmain_kvarta> &w)
{
    if (auto *app = kvarta::KvartaApplication::instance()) app->setErrorHandler({});
    w.reset();
    kvarta::setPrompter(nullptr);
}

} // namespace testsupport
