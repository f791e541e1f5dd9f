/*
 * Runs one query and saves its rows to a file, without any dialog. The words are parsed and
 * checked in full before a connection is made, so bad usage costs no connection. runConnected()
 * then lends an open connection to a lambda that opens the query, passes it to exportQueryToFile()
 * and turns the outcome into an exit code. Errors raised inside the lambda are reported there,
 * because runConnected() does not catch them.
 */
#include "cli/exportcommand.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include "db/connection.h"
#include "db/query.h"
#include "export/exporttargets.h"
#include "util/errors.h"
#include "cli/connect.h"
#include "cli/runcommand.h"

namespace kvarta {

namespace {

// Names the connection, and also the object in the query's error reports, so both kinds of failure
// show the same name.
const QString exportName = QStringLiteral("kvarta_export");

// What is left of the command line besides the connection. tableName stays empty without
// --insert-into.
struct ExportArguments {
    QString sql, fileName, tableName;
};

// Returns the first problem found, or an empty text. An empty text also comes back for --help,
// with the other arguments unfilled, so the caller has to look at help before using them.
QString parseArguments(const QStringList &args, ExportArguments &a, BatchConnectionArguments &connection,
                       bool &help)
{
    QCommandLineParser p;
    // Makes "-out" mean the same as "--out" instead of a cluster of one-letter options.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const BatchConnectionOptions connectionOpts;
    const QueryOrTableOptions sourceOpts;
    const QCommandLineOption outOpt(QStringLiteral("out"), QString(), QStringLiteral("file"));
    const QCommandLineOption intoOpt(QStringLiteral("insert-into"), QString(), QStringLiteral("name"));
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    sourceOpts.addTo(p);
    p.addOptions({outOpt, intoOpt});
    // parse() takes the first word for the program's name and skips it, hence the extra word in
    // front. A line it refuses returns before help is read, so "--help" beside an unknown option
    // is still a usage error.
    if (!p.parse(QStringList{QStringLiteral("kvarta export")} + args)) return parseProblem(p, exportUsage());
    help = p.isSet(helpOpt);
    // Leaves before the required options are checked, so "--help" works alone.
    if (help) return {};
    if (const QString problem = connectionOpts.read(p, connection); !problem.isEmpty()) return problem;
    if (!p.positionalArguments().isEmpty())
        return QStringLiteral("Unexpected argument: ") + p.positionalArguments().constFirst();
    QueryOrTable source;
    if (const QString problem = sourceOpts.read(p, source); !problem.isEmpty()) return problem;
    // "--table CIKK" becomes "Select * From CIKK", with the name's case kept.
    a.sql = source.isQuery ? source.text.trimmed() : QStringLiteral("Select * From ") + source.text.trimmed();
    if (source.isQuery && a.sql.isEmpty()) return QStringLiteral("The query is empty.");
    // With a table the SQL is never empty because of its fixed beginning, so the name itself has
    // to be tested.
    if (!source.isQuery && source.text.trimmed().isEmpty()) return QStringLiteral("The table name is empty.");
    a.fileName = p.value(outOpt);
    if (a.fileName.isEmpty()) return QStringLiteral("No output file given (--out).");
    // Checked here so that a wrong extension is refused before connecting and before the query
    // runs.
    if (!isExportFileName(a.fileName))
        return QStringLiteral("The output file's extension must be .csv, .xls, .xlsx, .xlsm, .dbf, .txt or .sql.");
    a.tableName = p.value(intoOpt).trimmed();
    return {};
}

} // namespace

QString exportUsage()
{
    return QStringLiteral(
        "Usage: kvarta export [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                     [--user USER] [--password PASSWORD]\n"
        "                     (--query SQL | --table NAME) --out FILE [--insert-into NAME]\n"
        "\n"
        "Saves the rows of a query as the main window's \"Save\" does, without dialogs. The kind\n"
        "of file is chosen by its extension (in any case): .csv comma-separated values (RFC 4180,\n"
        "UTF-8, a header line of the column names; a null is an empty field, an empty text \"\");\n"
        ".xlsx, .xlsm a workbook with one sheet (a legacy .xls is refused, with the reason);\n"
        ".txt fixed-width text; .sql an INSERT script; .dbf a dBase III table. An existing file\n"
        "is replaced; when the export fails it is left as it was.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral(
        "\n"
        "Export:\n"
        "  --query SQL        The SELECT statement whose rows are saved.\n"
        "  --table NAME       Save all rows of a table (\"Select * From NAME\").\n"
        "  --out FILE         The file to write.\n"
        "  --insert-into NAME The table named in the INSERT statements of a .sql file (default:\n"
        "                     the first table after FROM in the query).\n"
        "  -h, --help         Show this text.\n"
        "\n"
        "Exit status: 0 the file was written, 1 the query failed, gave no rows or the file could\n"
        "not be written, 2 bad usage or a failed connection.\n");
}

ExitCode runExportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ExportArguments a;
    BatchConnectionArguments connection;
    bool help = false;
    const QString problem = parseArguments(args, a, connection, help);
    // Help goes to standard output and counts as success; the empty problem text alone would not
    // tell it from a valid command line.
    if (help) {
        out << exportUsage();
        out.flush();
        return ExitSucceeded;
    }
    if (!problem.isEmpty()) {
        return batchUsageError(err, QStringLiteral("export"), problem);
    }
    // The query lives inside the lambda's try block, so it is destroyed before runConnected()
    // closes the connection.
    return runConnected(exportName, connection, err, [&](Connection &conn) {
        ExitCode code = ExitSucceeded;
        try {
            Query q_sql1(nullptr, QStringLiteral("q_sql1"));
            q_sql1.setConnection(&conn);
            // The rows are asked for in one forward pass, and this is set before open().
            q_sql1.setUnidirectional(true);
            q_sql1.setSqlText(a.sql);
            q_sql1.open();
            // An empty result is a failure, and the target file is not touched because
            // exportQueryToFile() is not reached. The message says that there is no data to store.
            if (q_sql1.isEmpty()) {
                err << "Nincs adat, amit tárolni lehetne.\n";
                code = ExitFailed;
            } else {
                exportQueryToFile(q_sql1, a.fileName, a.tableName);
                // The full path is printed only after the export returned without an error.
                out << QFileInfo(a.fileName).absoluteFilePath() << '\n';
            }
        } catch (const Error &e) {
            // Covers both opening the query and writing the file; either is reported under the
            // class name "Query".
            writeBatchReport(err, exportName, QStringLiteral("Query"), e);
            code = ExitFailed;
        }
        out.flush();
        err.flush();
        return code;
    });
}

} // namespace kvarta
