/*
 * Carries out the structure check from the command line. The arguments are parsed and checked
 * before runConnected is called; its callback then binds the catalogue queries, lets
 * StructureCheck turn the script into a list of statements and prints them. With --apply the same
 * list goes on to ScriptRunner, which reports through the log view and the counters in
 * ScriptRunState. Wrong arguments and a failed check share one exit status, while failures during
 * the run have another.
 */
#include "cli/checkcommand.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <memory>

#include "catalogue/structurecheck.h"
#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "util/errors.h"
#include "util/textfile.h"
#include "cli/connect.h"
#include "workbench/scriptrunner.h"

namespace kvarta {

namespace {

const QString checkName = QStringLiteral("kvarta_check");

} // namespace

QString checkUsage()
{
    return QStringLiteral(
        "Usage: kvarta check [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                    [--user USER] [--password PASSWORD] SCRIPT [--apply]\n"
        "\n"
        "Compares the structure script SCRIPT (as \"Save structure\" writes it) with the database\n"
        "and prints the statements that bring the database in line with it, one per line, as\n"
        "\"Check Structure\" puts them into the command area: new tables and columns, changed\n"
        "types, lengths and nullability, changed primary keys and indexes; on Firebird every\n"
        "foreign key is dropped and those of the script are added again. Domains are never\n"
        "created.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral(
        "\n"
        "Options:\n"
        "  --apply            Run the statements through the script runner afterwards, as\n"
        "                     \"Update structure\" does; its \"Executed\" log follows on standard\n"
        "                     output, its \"Error\" log goes to standard error.\n"
        "  -h, --help         Show this text.\n"
        "\n"
        "Exit status: 0 done (with --apply: every statement succeeded), 1 a statement failed,\n"
        "2 bad usage, a failed connection, a missing or unreadable script or a failed check.\n");
}

ExitCode runCheckCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser p;
    // Lets -apply mean --apply; by default the parser would read it as the short options a, p, p,
    // l and y.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption applyOpt(QStringLiteral("apply"));
    const BatchConnectionOptions connectionOpts;
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    p.addOption(applyOpt);
    // parse() skips the first element as the program name, so one is put in front; without it the
    // first real argument would be lost.
    if (!p.parse(QStringList{QStringLiteral("kvarta check")} + args)) return batchUsageError(err, QStringLiteral("check"), parseProblem(p, checkUsage()));
    // Help is answered before the connection options are read, so it works without a --database.
    if (p.isSet(helpOpt)) {
        out << checkUsage();
        out.flush();
        return ExitSucceeded;
    }
    BatchConnectionArguments a;
    if (const QString problem = connectionOpts.read(p, a); !problem.isEmpty()) return batchUsageError(err, QStringLiteral("check"), problem);
    const QStringList positional = p.positionalArguments();
    if (positional.isEmpty()) return batchUsageError(err, QStringLiteral("check"), QStringLiteral("No script given."));
    if (positional.size() > 1) return batchUsageError(err, QStringLiteral("check"), QStringLiteral("Unexpected argument \"%1\".").arg(positional.at(1)));
    const QString script = positional.first();
    if (const QFileInfo fi(script); !fi.exists() || !fi.isFile())
        return batchUsageError(err, QStringLiteral("check"), QStringLiteral("Definíciós file: ") + script + QStringLiteral(" nem található"));

    // Made only when the program has no data module yet, and held out here so that it outlives the
    // callback below and is destroyed on return.
    std::unique_ptr<Tda> ownModule;
    if (!dataModule()) ownModule = std::make_unique<Tda>();

    const bool apply = p.isSet(applyOpt);
    return runConnected(checkName, a, err, [&](Connection &conn) {
        SetAllConnection(conn);
        QStringList wnewsql;
        // Reading the script and checking it share this block: when either fails, no statement has
        // been printed yet, so standard output never carries a partial list.
        try {
            StructureCheck check;
            wnewsql = check.run(readTextFile(script).lines);
        } catch (const Error &e) {
            writeBatchReport(err, checkName, QStringLiteral("StructureCheck"), e);
            return ExitUsageOrConnection;
        }
        for (const QString &l : wnewsql) out << l << '\n';
        // Flushed before anything runs, so the statement list stands ahead of the runner's log.
        out.flush();
        if (!apply || wnewsql.isEmpty()) return ExitSucceeded;

        ExitCode code = ExitSucceeded;
        Query query(nullptr, QStringLiteral("q_sql1"));
        query.setConnection(&conn);
        ScriptRunState state;
        LogStreamRunView view(out, err, checkName);
        ScriptRunner runner(query, state, view);
        ScriptRunOptions options;
        options.unaffectedAsError = false;   // DDL changes no rows
        try {
            runner.run(wnewsql, options);
        } catch (const SilentAbort &) {
            code = ExitFailed;   // the connection was lost; the runner has logged it
        } catch (const Error &e) {
            writeBatchReport(err, checkName, QStringLiteral("ScriptRunner"), e);
            code = ExitFailed;
        }
        out.flush();
        // The runner can return normally although statements failed, so the count in state decides
        // the exit status as well as the exceptions.
        if (state.wcommanderror > 0) code = ExitFailed;
        query.close();
        return code;
    });
}

} // namespace kvarta
