#include <QCommandLineParser>
#include <QDir>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/quitsignals.h"
#include "db/dataaccess.h"
#include "workbench/demodb.h"
#include "ui/widgetprompter.h"
#include "util/errors.h"
#include "util/prompt.h"

int main(int argc, char **argv)
{
    kvarta::blockQuitSignals();
    kvarta::KvartaApplication app(argc, argv);
    kvarta::quitOnSignals();

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Kvarta SQL workbench"));
    cli.addHelpOption();
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Open the embedded demo database (created on first use)."));
    cli.addOption(demo);
    cli.addPositionalArgument(QStringLiteral("database"), QStringLiteral("A Firebird database file to open."), QStringLiteral("[database]"));
    cli.process(app);

    // The windows and the data module, in start-up order.
    kvarta::Tmain_kvarta main_kvarta;
    kvarta::DataModule da(&main_kvarta);
    kvarta::WidgetPrompter widgetPrompter(&main_kvarta);
    kvarta::setPrompter(&widgetPrompter);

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
    kvarta::setPrompter(nullptr);
    return rc;
}
