/*
 * Paints the rows of a query as a report and writes it to a PDF file. The arguments are checked
 * first, then the kind of application object, and only then is a connection opened through
 * runConnected(). Inside its body the query feeds a ListReport, whose page count goes into the
 * line on standard output. Errors are reported within the body and become exit code 1.
 */
#include "cli/listcommand.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include "db/connection.h"
#include "db/query.h"
#include "export/listreport.h"
#include "util/errors.h"
#include "cli/connect.h"
#include "cli/runcommand.h"

namespace kvarta {

namespace {

const QString listName = QStringLiteral("kvarta_list");

// Holds the connection arguments too, so parseArguments() fills a single object.
struct ListArguments {
    BatchConnectionArguments connection;
    QString sql, title, pdf;
};

// Gives back the first problem in the order of the checks below. An empty text means either a
// complete set of arguments or a request for help, which the help flag tells apart.
QString parseArguments(const QStringList &args, ListArguments &a, bool &help)
{
    QCommandLineParser p;
    // With this mode "-pdf" is accepted as "--pdf".
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const BatchConnectionOptions connectionOpts;
    const QueryOrTableOptions sourceOpts;
    const QCommandLineOption titleOpt(QStringLiteral("title"), QString(), QStringLiteral("text"));
    const QCommandLineOption pdfOpt(QStringLiteral("pdf"), QString(), QStringLiteral("file"));
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    sourceOpts.addTo(p);
    p.addOptions({titleOpt, pdfOpt});
    // The leading word stands in for the program's name, which parse() skips. The usage text goes
    // along so that a mistyped option can be answered with the nearest one.
    if (!p.parse(QStringList{QStringLiteral("kvarta list")} + args)) return parseProblem(p, listUsage());
    help = p.isSet(helpOpt);
    if (help) return {};
    if (const QString problem = connectionOpts.read(p, a.connection); !problem.isEmpty()) return problem;
    if (!p.positionalArguments().isEmpty())
        return QStringLiteral("Unexpected argument: ") + p.positionalArguments().first();
    QueryOrTable source;
    if (const QString problem = sourceOpts.read(p, source); !problem.isEmpty()) return problem;
    // "--table cikk" becomes "Select * From CIKK", while a query is kept exactly as typed.
    a.sql = source.isQuery ? source.text : QStringLiteral("Select * From ") + source.text.trimmed().toUpper();
    if (a.sql.trimmed().isEmpty()) return QStringLiteral("The query is empty.");
    // Only the option's presence is required, so an empty title is accepted; the PDF name below
    // must also have text.
    if (!p.isSet(titleOpt)) return QStringLiteral("No title given (--title).");
    a.title = p.value(titleOpt);
    a.pdf = p.value(pdfOpt);
    if (a.pdf.isEmpty()) return QStringLiteral("No PDF file given (--pdf).");
    return {};
}


} // namespace

// The options are documented here and not in the parser, whose descriptions are empty.
QString listUsage()
{
    return QStringLiteral(
        "Usage: kvarta list [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                   [--user USER] [--password PASSWORD]\n"
        "                   (--query SQL | --table NAME) --title TEXT --pdf FILE\n"
        "\n"
        "Writes the list report of a query's rows to a PDF file, as the list preview shows it:\n"
        "a page header with the title, \"Készült: \" and the date, \"Lapszám: \" and the page\n"
        "number; the column names and each row's values side by side in a fixed-pitch font, on\n"
        "up to three lines per row; A4, portrait or landscape by the width of the first line.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral(
        "\n"
        "List:\n"
        "  --query SQL      The SELECT statement whose rows are listed.\n"
        "  --table NAME     List \"Select * From NAME\" (the name in upper case).\n"
        "  --title TEXT     The report's title.\n"
        "  --pdf FILE       The PDF file to write (replaced when it exists).\n"
        "  -h, --help       Show this text.\n"
        "\n"
        "Standard output gets the number of rows and pages written.\n"
        "Exit status: 0 the PDF was written, 1 the query failed or the file could not be\n"
        "written, 2 bad usage or a failed connection.\n");
}

ExitCode runListCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ListArguments a;
    bool help = false;
    const QString problem = parseArguments(args, a, help);
    if (help) {
        out << listUsage();
        out.flush();
        return ExitSucceeded;
    }
    if (!problem.isEmpty()) {
        return batchUsageError(err, QStringLiteral("list"), problem);
    }
    // Fonts need a QGuiApplication; a plain QCoreApplication, or no application object at all,
    // makes the cast null. Testing this before connecting ends the command with a message instead
    // of a failure in the middle of painting.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err << "kvarta list: painting the report needs a GUI application (QT_QPA_PLATFORM=offscreen).\n";
        err.flush();
        return ExitUsageOrConnection;
    }
    // The query and the report are local to the try block, so both are gone before the connection
    // is closed, and the report goes before the query it was built on.
    return runConnected(listName, a.connection, err, [&](Connection &conn) {
        ExitCode code = ExitSucceeded;
        try {
            Query q(nullptr, QStringLiteral("q_sql1"));
            q.setConnection(&conn);
            q.setSqlText(a.sql);
            q.open();
            ListReport report(q, a.title);
            const int pages = report.writePdf(a.pdf);
            // Written only when writePdf() has returned without an error. The file name is printed
            // as given, not as an absolute path.
            out << "Rows: " << q.recordCount() << ", pages: " << pages << ", file: " << a.pdf << '\n';
        } catch (const Error &e) {
            // The class named in the report follows the error's kind: exactly "EDatabaseError" is
            // put down to the query, any other class name to the report. The comparison is by
            // name, so a more specific database error with its own name counts as the report's.
            writeBatchReport(err, listName, e.className() == QLatin1String("EDatabaseError") ? QStringLiteral("Query")
                                                                              : QStringLiteral("ListReport"), e);
            code = ExitFailed;
        }
        // Only out is flushed here, because writeBatchReport() has already flushed err.
        out.flush();
        return code;
    });
}

} // namespace kvarta
