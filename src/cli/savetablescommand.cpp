/*
 * Saves tables as INSERT scripts from the command line. The arguments are turned into the same
 * SaveTablesPage structure that saveTableScripts takes, then a connection is made and that
 * function does the work with a script runner, whose logs go to the two streams. Failures arrive
 * as exceptions: the first one ends the saving and decides the exit code, so unlike "kvarta run"
 * no error count is looked at afterwards.
 */
#include "cli/savetablescommand.h"

#include <QCommandLineParser>
#include <QTextStream>

#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "export/tabledata.h"
#include "util/errors.h"
#include "cli/connect.h"
#include "cli/runcommand.h"
#include "workbench/scriptrunner.h"

namespace kvarta {

namespace {

const QString saveTablesName = QStringLiteral("kvarta_save_tables");

// Fixes the program name for this command. The functions report and parseArguments also exist in
// runcommand.cpp; the unnamed namespaces keep them apart.
QStringList report(const QString &className, const Error &e) { return batchErrorReport(saveTablesName, className, e); }


// Reads the command line into page and connection; an empty result means the arguments are fine.
QString parseArguments(const QStringList &args, SaveTablesPage &page, BatchConnectionArguments &connection,
                       bool &help)
{
    // The checks run from general to particular: syntax, help, connection, output file, tables.
    // The first problem found is the only one reported, and --help skips everything after it, so
    // it works without a database.
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const BatchConnectionOptions connectionOpts;
    const QCommandLineOption perTableOpt(QStringLiteral("one-file-per-table"));
    const QCommandLineOption deleteOpt(QStringLiteral("with-delete"));
    const QCommandLineOption appendOpt(QStringLiteral("append"));
    // The value name "file" is what makes this option take a value. Without it "--out x.sql" would
    // leave x.sql among the positional arguments, where it would be taken for a table.
    const QCommandLineOption outOpt(QStringLiteral("out"), QString(), QStringLiteral("file"));
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    p.addOptions({perTableOpt, deleteOpt, appendOpt, outOpt});
    if (!p.parse(QStringList{QStringLiteral("kvarta save-tables")} + args)) return parseProblem(p, saveTablesUsage());
    help = p.isSet(helpOpt);
    if (help) return {};

    if (const QString problem = connectionOpts.read(p, connection); !problem.isEmpty()) return problem;
    // The file name has to be in the page before the next line, since tableScriptFileGiven judges
    // the page and not the option.
    page.fileName = p.value(outOpt);
    if (!tableScriptFileGiven(page)) return QStringLiteral("No script file given (--out).");
    // Two page settings are the opposite of their options: without any option the page asks for
    // one file for all tables and for replacing existing files.
    page.oneFile = !p.isSet(perTableOpt);
    page.withDelete = p.isSet(deleteOpt);
    page.overwrite = !p.isSet(appendOpt);
    QStringList names;
    for (const QString &t : p.positionalArguments()) names << t;   // upper-cased where the server ignores case
    // Keeps the first of equal names and the order of the rest: "B A B" gives B, A. The names are
    // compared as typed, so "emp" and "EMP" count as two here.
    names.removeDuplicates();
    if (names.isEmpty()) return QStringLiteral("No table given.");
    for (const QString &n : names) page.tables.append({n, true});
    return {};
}

} // namespace

// Shown for --help and also handed to parseProblem. The exit statuses at its end describe what
// runSaveTablesCommand returns and have to change with it.
QString saveTablesUsage()
{
    return QStringLiteral(
        "Usage: kvarta save-tables [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                          [--user USER] [--password PASSWORD] [--one-file-per-table]\n"
        "                          [--with-delete] [--append] --out FILE TABLE...\n"
        "\n"
        "Saves the rows of the tables as INSERT scripts, as \"Go\" of the \"Save database\" page\n"
        "does. Each table is read with \"Select * From TABLE\" through the script runner, whose\n"
        "\"Executed\" log goes to standard output and \"Error\" log to standard error. Table names\n"
        "are used in upper case (as written on a MySQL server that tells their case apart), in\n"
        "the order given. A table without rows writes nothing.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral(
        "\n"
        "Output:\n"
        "  --out FILE             The script file. With --one-file-per-table each table goes to\n"
        "                         FILE without its last four characters + \"_\" + TABLE + \".sql\".\n"
        "  --one-file-per-table   One script file per table instead of one for all.\n"
        "  --with-delete          Each table's script starts with \"Delete From TABLE;\".\n"
        "  --append               Add to existing files instead of replacing them.\n"
        "  -h, --help             Show this text.\n"
        "\n"
        "Exit status: 0 every table saved, 1 a table could not be read or written (the tables\n"
        "after it are not saved), 2 bad usage or a failed connection.\n");
}

ExitCode runSaveTablesCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    SaveTablesPage page;
    BatchConnectionArguments connection;
    bool help = false;
    const QString problem = parseArguments(args, page, connection, help);
    // Help is tested first, as parseArguments gives no problem for it but leaves page and
    // connection unfilled.
    if (help) {
        out << saveTablesUsage();
        out.flush();
        return ExitSucceeded;
    }
    if (!problem.isEmpty()) {
        return batchUsageError(err, QStringLiteral("save-tables"), problem);
    }
    return runConnected(saveTablesName, connection, err, [&](Connection &conn) {
        SetAllConnection(conn);
        // The runner and saveTableScripts are given the same query, so the rows of a SELECT that
        // the runner opens can be read from it afterwards.
        Query q_sql1(nullptr, QStringLiteral("q_sql1"));
        q_sql1.setConnection(&conn);
        ScriptRunState state;
        LogStreamRunView view(out, err, saveTablesName);
        ScriptRunner runner(q_sql1, state, view);
        ScriptRunOptions options;
        options.unaffectedAsError = false;

        ExitCode code = ExitSucceeded;
        try {
            // One call handles all the tables, so an exception for the second of three means that
            // the third is not tried.
            saveTableScripts(page, q_sql1, runner, options);
        } catch (const SilentAbort &) {
            // A table's SELECT failed (or the connection was lost); the runner has logged it.
            code = ExitFailed;
        } catch (const Error &e) {
            // A row that cannot be read, or a file that cannot be written.
            view.appendError(report(QStringLiteral("SaveTables"), e));
            // A SilentAbort gets the same code but no entry of its own, as a report there would
            // put the failure in the error log twice.
            code = ExitFailed;
        }
        // Reached after success and failure alike, so that log lines still buffered in the streams
        // are written out before the code is returned.
        out.flush();
        err.flush();
        return code;
    });
}

} // namespace kvarta
