/*
 * Opens one table's maintenance window straight from the command line. runBrowseProgram() takes
 * the words after "browse", answers help and usage errors before a display is needed, then makes
 * the application object, the data module, the prompter and the text windows that runBrowse()
 * relies on. runBrowse() parses the same words itself, connects, shares the connection and hands
 * the table to Torzskezel(). The prompter and the maintenance hooks are shared state that refers
 * to local objects, so both are reset before those objects go.
 */
#include "app/browsecommand.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <memory>

#include "app/application.h"
#include "app/quitsignals.h"
#include "catalogue/tda.h"
#include "cli/browseentry.h"
#include "cli/connect.h"
#include "cli/programstart.h"
#include "cli/exitcode.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "maintenance/controltables.h"
#include "maintenance/formhandlers.h"
#include "maintenance/torzsfm.h"
#include "ui/ricsifm.h"
#include "ui/texteditfm.h"
#include "ui/widgetprompter.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

namespace {

struct BrowseArguments {
    // The table may carry a module after a comma, as in "NAME,X"; it is kept whole here and split
    // in runBrowse().
    BatchConnectionArguments connection;
    QString table;
};

// An empty result means either success or a request for help, so a caller has to look at help as
// well. Help is settled before the connection options are read, so it needs neither a table nor a
// database.
QString parseArguments(const QStringList &args, BrowseArguments &a, bool &help)
{
    QCommandLineParser p;
    // Makes "-help" one long option; by default Qt would read it as the short options h, e, l and
    // p.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const BatchConnectionOptions connectionOpts;
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    // The parser takes the first entry for the program's name and skips it; without this filler
    // the first real word would be lost.
    if (!p.parse(QStringList{QStringLiteral("kvarta browse")} + args)) return p.errorText();
    help = p.isSet(helpOpt);
    if (help) return {};
    if (const QString problem = connectionOpts.read(p, a.connection); !problem.isEmpty()) return problem;
    const QStringList pos = p.positionalArguments();
    if (pos.isEmpty()) return QStringLiteral("No table given.");
    if (pos.size() > 1) return QStringLiteral("Unexpected argument: ") + pos.at(1);
    a.table = pos.first().trimmed();
    if (a.table.isEmpty() || a.table.startsWith(u',')) return QStringLiteral("No table given.");
    return {};
}

} // namespace

ExitCode runBrowse(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    BrowseArguments a;
    bool help = false;
    if (const QString problem = parseArguments(arguments, a, help); !problem.isEmpty())
        return batchUsageError(err, QStringLiteral("browse"), problem);
    if (help) {
        out << browseUsage();
        return ExitSucceeded;
    }

    Connection conn;
    conn.setObjectName(QStringLiteral("kvarta_browse"));
    if (!openBatchConnection(conn, a.connection, err)) return ExitUsageOrConnection;
    // The table lookups below are called without a connection, so the shared one has to be set
    // before them.
    SetAllConnection(conn);
    MaintenanceModule &mm = MaintenanceModule::attach(da());
    installTorzsfmDictionary();

    QString table = a.table;
    ExitCode rc = ExitSucceeded;
    try {
        // Without a control table the form is made of the table's columns.
        if (!table.contains(u',') && !TableExists(QStringLiteral("VEZERLO"))) table += QStringLiteral(",X");
        Torzskezel(table, {}, {}, {}, {}, true, false, false, mm.wdrekord);
        const TorzsTableName name = splitTorzsTable(table);
        const QString stored = StoredTableName(name.given);
        // The window object is still registered after it was closed, which is how success is told
        // from a refusal. The stored spelling of the name is tried first, the given one when none
        // is stored.
        if (TTorzsfm *w = findTorzsfm(stored.isEmpty() ? name.table : stored, name.module)) {
            delete w;   // its queries go before the connection does
        } else {
            // No such table, or no right to see it: the message has been shown.
            err << "kvarta browse: the window of " << name.table << " was not opened.\n";
            rc = ExitFailed;
        }
    } catch (const Error &e) {
        prompter().showMessage(e.message());
        err << "kvarta browse: " << e.message() << '\n';
        rc = ExitFailed;
    }
    conn.close();
    return rc;
}

int runBrowseProgram(int argc, char **argv)
{
    QStringList args;
    // Starts at 2 because argv[0] is the program and argv[1] is "browse".
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The help and a mistyped line are answered before anything needs a display.
    {
        // Parsed just to decide; runBrowse() parses again and writes the answer, returning before
        // it touches a connection or the prompter.
        BrowseArguments a;
        bool help = false;
        if (const QString problem = parseArguments(args, a, help); !problem.isEmpty() || help) {
            const ExitCode rc = runBrowse(args, out, err);
            out.flush();
            err.flush();
            return rc;
        }
    }
    if (!windowSystemAvailable()) {
        err << "kvarta browse: no display to open the window on (DISPLAY is not set).\n"
               "Run it in a desktop session, under xvfb-run, or with QT_QPA_PLATFORM=offscreen.\n";
        return ExitUsageOrConnection;
    }

    KvartaApplication app(argc, argv);
    KvartaApplication::setOrganizationName(QStringLiteral("kvarta"));
    KvartaApplication::setApplicationName(QStringLiteral("kvarta"));
    quitOnSignals();
    Tda da;
    WidgetPrompter widgetPrompter(nullptr);
    setPrompter(&widgetPrompter);
    Tricsifm ricsifm(nullptr);
    TTextEditfm textEditfm(&ricsifm, nullptr);
    textEditfm.setObjectName(QStringLiteral("TextEditfm"));
    // The hook holds a reference to the local textEditfm, so it must not outlive this function.
    maintenanceHooks().editTextFile = [&textEditfm](const QString &file) {
        textEditfm.wfile = file;
        textEditfm.exec();
    };
    app.setErrorHandler([](QObject *, const QString &, const QString &message) { prompter().showMessage(message); });
    int rc = runBrowse(args, out, err);
    // Ended by a signal: the status says which, as for the main window.
    if (const int signal = quitSignalReceived()) rc = 128 + signal;
    out.flush();
    err.flush();
    maintenanceHooks() = MaintenanceHooks();
    setPrompter(nullptr);
    return rc;
}

} // namespace kvarta
