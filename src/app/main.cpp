#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

#include "app/application.h"
#include "app/browsecommand.h"
#include "cli/browseentry.h"
#include "app/mainwindow.h"
#include "workbench/commanddraft.h"
#include "app/quitsignals.h"
#include "catalogue/tda.h"
#include "cli/commands.h"
#include "cli/programstart.h"
#include "workbench/demodb.h"
#include "maintenance/formhandlers.h"
#include "ui/ricsifm.h"
#include "ui/xlsprocfm.h"
#include "ui/texteditfm.h"
#include "ui/widgetprompter.h"
#include "util/errors.h"
#include "util/prompt.h"

static int kvartaMain(int argc, char **argv);

// Qt ends the program with a fatal message (and a core dump) when its platform cannot start: a
// DISPLAY that no server answers, a plugin that cannot load. While the application object is made,
// such a message ends the program with our advice and status 1 instead; Qt's warnings before it
// (which display failed) are printed as usual.
static QtMessageHandler previousMessageHandler = nullptr;
static void platformStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs(kvarta::windowSystemFailedMessage().toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousMessageHandler) previousMessageHandler(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The embedded Firebird engine runs inside our process and recurses deeply on absurd statements
// (a sum of tens of thousands of terms overflows a usual 8 MB stack and takes the program down).
// The whole program therefore runs on a thread with a large stack; only the address range is
// reserved, pages are used as the stack grows.
int main(int argc, char **argv)
{
    kvarta::blockQuitSignals();   // before any thread starts: threads inherit the mask
    constexpr size_t StackSize = size_t(4) << 30;   // 4 GiB
    struct Call {
        int argc;
        char **argv;
    } call{argc, argv};
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, StackSize) == 0
        && pthread_create(&thread, &attr,
                          [](void *p) -> void * {
                              auto *c = static_cast<Call *>(p);
                              // The program ends on this thread: Qt's plugins destroy their
                              // objects when the process exits, and those refer to the data Qt
                              // keeps for the thread the application ran on, which is freed when
                              // the thread ends (a use after free at exit, now and then an abort).
                              std::exit(kvartaMain(c->argc, c->argv));
                          },
                          &call) == 0) {
        pthread_attr_destroy(&attr);
        pthread_join(thread, nullptr);
        return 1;   // not reached: the thread ends the program
    }
    // No room for the large stack (a strict address-space limit): run as usual.
    return kvartaMain(argc, argv);
}

static int kvartaMain(int argc, char **argv)
{
    // Log lines carry local times. With TZ unset the C library checks /etc/localtime on every
    // conversion; naming it once keeps long scripts from paying that per statement.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    kvarta::setBrowseProgram(&kvarta::runBrowseProgram);
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    // Help, version and a bad command line are answered before any window system is needed.
    const kvarta::ProgramStart start = kvarta::readProgramArguments(words);
    switch (start.kind) {
    case kvarta::ProgramStart::RunCommand:
        // A command with a window of its own reads the signals through its event loop, as the
        // main window does.
        if (!start.command->program) kvarta::unblockQuitSignals();
        return kvarta::runCommandProgram(*start.command, argc, argv);
    case kvarta::ProgramStart::PrintText: {
        QTextStream out(stdout);
        out << start.text;
        const QString lost = kvarta::standardOutputProblem(out);
        if (lost.isEmpty()) return 0;
        std::fprintf(stderr, "kvarta: %s\n", lost.toLocal8Bit().constData());
        return 1;
    }
    case kvarta::ProgramStart::UsageError:
        std::fputs(start.text.toLocal8Bit().constData(), stderr);
        return 2;
    case kvarta::ProgramStart::OpenWindow:
        break;
    }
    // Without a display Qt would abort with a message about platform plugins; say what to do.
    if (!kvarta::windowSystemAvailable()) {
        std::fputs(kvarta::noDisplayMessage().toLocal8Bit().constData(), stderr);
        return 1;
    }

    previousMessageHandler = qInstallMessageHandler(platformStartMessage);
    kvarta::KvartaApplication app(argc, argv);
    qInstallMessageHandler(previousMessageHandler);
    kvarta::quitOnSignals();

    // The windows and the data module, in start-up order.
    kvarta::Tmain_kvarta main_kvarta;
    kvarta::Tda da(&main_kvarta);
    kvarta::WidgetPrompter widgetPrompter(&main_kvarta);
    kvarta::setPrompter(&widgetPrompter);
    // The viewer and text editor that the "Text" buttons of generated forms open, made once.
    kvarta::Tricsifm ricsifm(&main_kvarta);
    kvarta::TTextEditfm TextEditfm(&ricsifm, &main_kvarta);
    TextEditfm.setObjectName(QStringLiteral("TextEditfm"));
    // The import window, opened by "FORM" buttons of generated forms that name it.
    kvarta::TXLSprocfm XLSprocfm(&ricsifm, &main_kvarta);
    kvarta::maintenanceHooks().editTextFile = [&TextEditfm](const QString &file) {
        TextEditfm.wfile = file;
        TextEditfm.exec();
    };

    app.setErrorHandler([&main_kvarta](QObject *sender, const QString &cls, const QString &msg) {
        main_kvarta.Hiba_Kezelo(sender, cls, msg);
    });

    main_kvarta.show();
    main_kvarta.keepCommandDraft(kvarta::CommandDraft::defaultPath());

    QString database;
    if (start.demo) {
        try {
            database = kvarta::ensureDemoDatabase();
        } catch (const kvarta::Error &e) {
            main_kvarta.Hiba_Kezelo(&main_kvarta, e.className(), e.message());
        }
    } else if (!start.database.isEmpty()) {
        database = QDir::current().absoluteFilePath(start.database);
    }
    if (!database.isEmpty()) {
        try {
            main_kvarta.connectToDatabaseFile(database);
        } catch (const kvarta::Error &e) {
            main_kvarta.Hiba_Kezelo(&main_kvarta, e.className(), e.message());
        }
    }

    // A signal that came while a message box of the start-up was open ended its loop already;
    // exec() would start a new one.
    const int rc = kvarta::quitSignalReceived() ? 128 + kvarta::quitSignalReceived() : app.exec();
    kvarta::maintenanceHooks() = kvarta::MaintenanceHooks();
    kvarta::setPrompter(nullptr);
    return rc;
}
