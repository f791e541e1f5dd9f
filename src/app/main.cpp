#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <pthread.h>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/quitsignals.h"
#include "catalogue/tda.h"
#include "cli/commands.h"
#include "workbench/demodb.h"
#include "maintenance/formhandlers.h"
#include "ui/ricsifm.h"
#include "ui/xlsprocfm.h"
#include "ui/texteditfm.h"
#include "ui/widgetprompter.h"
#include "util/errors.h"
#include "util/prompt.h"

static int kvartaMain(int argc, char **argv);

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
        int rc;
    } call{argc, argv, 0};
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, StackSize) == 0
        && pthread_create(&thread, &attr,
                          [](void *p) -> void * {
                              auto *c = static_cast<Call *>(p);
                              c->rc = kvartaMain(c->argc, c->argv);
                              return nullptr;
                          },
                          &call) == 0) {
        pthread_attr_destroy(&attr);
        pthread_join(thread, nullptr);
        return call.rc;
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
    if (argc >= 2)
        if (const kvarta::Command *command = kvarta::findCommand(argv[1])) {
            kvarta::unblockQuitSignals();
            return kvarta::runCommandProgram(*command, argc, argv);
        }

    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Kvarta SQL workbench.\n\nCommands without a window:\n\n")
                                  + kvarta::commandsUsage());
    const QCommandLineOption help = cli.addHelpOption();
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Open the embedded demo database (created on first use)."));
    cli.addOption(demo);
    cli.addPositionalArgument(QStringLiteral("database"), QStringLiteral("A Firebird database file to open."), QStringLiteral("[database]"));
    // Help and bad options are answered before any window system is needed.
    if (!cli.parse(args)) {
        std::fprintf(stderr, "%s\n", qPrintable(cli.errorText()));
        return 2;
    }
    if (cli.isSet(help)) {
        std::printf("%s", qPrintable(cli.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("kvarta"))));
        return 0;
    }

    kvarta::KvartaApplication app(argc, argv);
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

    QString database;
    if (cli.isSet(demo)) {
        try {
            database = kvarta::ensureDemoDatabase();
        } catch (const kvarta::Error &e) {
            main_kvarta.Hiba_Kezelo(&main_kvarta, e.className(), e.message());
        }
    } else if (!cli.positionalArguments().isEmpty()) {
        database = QDir::current().absoluteFilePath(cli.positionalArguments().constFirst());
    }
    if (!database.isEmpty()) {
        try {
            main_kvarta.connectToDatabaseFile(database);
        } catch (const kvarta::Error &e) {
            main_kvarta.Hiba_Kezelo(&main_kvarta, e.className(), e.message());
        }
    }

    const int rc = app.exec();
    kvarta::maintenanceHooks() = kvarta::MaintenanceHooks();
    kvarta::setPrompter(nullptr);
    return rc;
}
