/*
 * Parses the options of the structure command, connects, and writes the database's DDL script to
 * standard output or a file. Control goes one way: options are checked first, then runConnected
 * hands a connection to a lambda that collects the script's lines and writes them. Usage errors
 * return through batchUsageError before any connection is made, while an Error raised inside the
 * lambda becomes a report and ExitFailed. The plain script starts from the table list built here,
 * the full one from the connection alone.
 */
#include "cli/structurecommand.h"

#include "db/tablelists.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <algorithm>

#include "catalogue/fullstructure.h"
#include "catalogue/structureexport.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "util/errors.h"
#include "util/textfile.h"
#include "cli/connect.h"

namespace kvarta {

namespace {

const QString structureName = QStringLiteral("kvarta_structure");

// The "Tables" list of the window right after connecting, with its options as designed: no
// system tables, no names beginning with "TMP", qualifiers removed, sorted case-insensitively
// (ties case-sensitively).
QStringList tableList(const Connection &conn)
{
    return sortedForList(buildTableLists(conn.tableNames(false), true).tablak);
}


} // namespace

// Written by hand because the parser's own help is not used. It is printed for --help and also
// passed to parseProblem when parsing fails, so a new option has to be added here as well as to
// the parser.
QString structureUsage()
{
    return QStringLiteral(
        "Usage: kvarta structure [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                        [--user USER] [--password PASSWORD] [--full] [--out FILE]\n"
        "\n"
        "Writes the structure of the database as the DDL script of \"Save structure\": domains,\n"
        "tables, primary keys, unique constraints, foreign keys, check constraints, indexes,\n"
        "views and triggers; it runs through \"kvarta run\" and isql-fb. Tables and views are\n"
        "those of the window's \"Tables\" list (no system tables, none beginning with \"TMP\").\n"
        "For MySQL and MSSQL the script is its header line only.\n"
        "\n"
        "With --full (Firebird only) the script re-creates the whole schema in an empty database\n"
        "when run there (kvarta run or isql): sequences with their current values, exceptions,\n"
        "domains, tables with every property, keys, checks, indexes, functions, procedures and\n"
        "packages, views, triggers, roles, grants and descriptions.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral(
        "\n"
        "Output:\n"
        "  --full             Write the full script that re-creates the database's schema.\n"
        "  --out FILE         Write the script to FILE (lines ended by CR LF, an existing file\n"
        "                     is replaced) instead of standard output.\n"
        "  -h, --help         Show this text.\n"
        "\n"
        "Exit status: 0 the script was written, 1 reading the catalogue or writing the file\n"
        "failed (nothing is written then), 2 bad usage or a failed connection.\n");
}

ExitCode runStructureCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser p;
    // With this mode "-full" means the same as "--full"; by default the parser would read it as
    // the separate letters f, u, l and l.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption outOpt(QStringLiteral("out"), QString(), QStringLiteral("file"));
    const QCommandLineOption fullOpt(QStringLiteral("full"), QString());
    const BatchConnectionOptions connectionOpts;
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    p.addOption(outOpt);
    p.addOption(fullOpt);
    // parse() takes the first word for the program's name and skips it, so a name is put in front
    // of args; without it the first real option would be lost. Unlike process(), it returns false
    // on a bad option instead of ending the program.
    if (!p.parse(QStringList{QStringLiteral("kvarta structure")} + args)) return batchUsageError(err, QStringLiteral("structure"), parseProblem(p, structureUsage()));
    // Looked at before the connection options are read, so "--help" on its own does not fail for
    // want of a database.
    if (p.isSet(helpOpt)) {
        out << structureUsage();
        out.flush();
        return ExitSucceeded;
    }
    BatchConnectionArguments a;
    if (const QString problem = connectionOpts.read(p, a); !problem.isEmpty()) return batchUsageError(err, QStringLiteral("structure"), problem);
    if (!p.positionalArguments().isEmpty())
        return batchUsageError(err, QStringLiteral("structure"), QStringLiteral("Unexpected argument \"%1\".").arg(p.positionalArguments().constFirst()));
    // An empty value looks the same as no --out at all further down, where it selects standard
    // output. Only isSet tells the two apart.
    if (p.isSet(outOpt) && p.value(outOpt).isEmpty()) return batchUsageError(err, QStringLiteral("structure"), QStringLiteral("No file given (--out)."));

    const bool full = p.isSet(fullOpt);
    // Refused before connecting. databaseKindOf returns Firebird for everything except MySQL and
    // MSSQL, so only those two are turned away here.
    if (full && databaseKindOf(a.driver) != DatabaseKind::Firebird)
        return batchUsageError(err, QStringLiteral("structure"), QStringLiteral("--full reads Firebird databases only."));

    const QString outFile = p.value(outOpt);
    return runConnected(structureName, a, err, [&](Connection &conn) {
        SetAllConnection(conn);
        try {
            // The whole script is collected before the first line is written, so a catalogue query
            // that fails halfway leaves standard output and an existing file untouched.
            QStringList lines;
            if (full) {
                lines = fullStructureScript(conn, conn.param(QStringLiteral("Database")));
            } else {
                // Only Firebird has a structure beyond the header line.
                const QStringList tables = conn.kind() == DatabaseKind::Firebird ? tableList(conn) : QStringList();
                lines = structureScript(conn.param(QStringLiteral("Database")), tables);
            }
            if (!outFile.isEmpty()) {
                writeTextFile(outFile, lines);
            } else {
                for (const QString &l : lines) out << l << '\n';
                out.flush();
            }
        } catch (const Error &e) {
            writeBatchReport(err, structureName, QStringLiteral("StructureExport"), e);
            return ExitFailed;
        }
        return ExitSucceeded;
    });
}

} // namespace kvarta
