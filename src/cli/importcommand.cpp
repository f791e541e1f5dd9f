/*
 * Loads one sheet of a workbook into a table by running XlsImport without a window. The command
 * line is turned into the import's parameters, and the connection is opened and made the common
 * one before the import object exists. While the import runs, a prompter writing to standard error
 * takes the place of the current one, so messages are printed and questions are cancelled. The
 * import's result then decides the exit code.
 */
#include "cli/importcommand.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include "cli/connect.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "import/xlsimport.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

namespace {

const QString importName = QStringLiteral("kvarta_import");

// Messages of a run without a window go to standard error; there is nobody to answer questions.
class StreamPrompter : public Prompter {
public:
    // Keeps a reference to the stream, which must outlive the prompter.
    explicit StreamPrompter(QTextStream &err) : m_err(err) {}
    void showMessage(const QString &text) override
    {
        m_err << text << '\n';
        m_err.flush();
    }
    // Prints the question and answers Cancelled whatever buttons were offered, so the run cannot
    // hang waiting for a reply.
    int messageZID(const QString &msg, int, const QStringList &) override
    {
        showMessage(msg);
        return Cancelled;
    }
    // An empty file name, and no font below, stand for a dialog closed without a choice.
    QString openFileName(const FileDialogRequest &) override { return {}; }
    QString saveFileName(const FileDialogRequest &) override { return {}; }
    std::optional<QFont> chooseFont(const QFont &) override { return std::nullopt; }

private:
    QTextStream &m_err;
};

// Installs a prompter for the length of a block and puts the earlier one back on every way out,
// early returns and exceptions included. It does not own either of them, so the installed prompter
// must live longer than the scope.
class PrompterScope {
public:
    // setPrompter() hands back the prompter it replaces, which is kept for the destructor.
    explicit PrompterScope(Prompter *p) : m_previous(setPrompter(p)) {}
    ~PrompterScope() { setPrompter(m_previous); }

private:
    Prompter *m_previous;
};

// Returns the first problem, or an empty text when the line is fine or asks for help. The import
// parameters are filled only after the last check, so a problem leaves a untouched, though
// connection may already be filled.
QString parseArguments(const QStringList &args, TXLSbeoparams &a, BatchConnectionArguments &connection, bool &help)
{
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const BatchConnectionOptions connectionOpts;
    const QCommandLineOption tableOpt(QStringLiteral("table"), QString(), QStringLiteral("name"));
    const QCommandLineOption moduleOpt(QStringLiteral("module"), QString(), QStringLiteral("name"));
    const QCommandLineOption sheetOpt(QStringLiteral("sheet"), QString(), QStringLiteral("number"));
    const QCommandLineOption sheetNameOpt(QStringLiteral("sheet-name"), QString(), QStringLiteral("name"));
    const QCommandLineOption allOpt(QStringLiteral("all-or-nothing"));
    const QCommandLineOption outputOpt(QStringLiteral("work-table-from"), QString(), QStringLiteral("name"));
    p.addOption(helpOpt);
    connectionOpts.addTo(p);
    p.addOptions({tableOpt, moduleOpt, sheetOpt, sheetNameOpt, allOpt, outputOpt});
    if (!p.parse(QStringList{QStringLiteral("kvarta import")} + args)) return p.errorText();
    // Read before the required options are checked, so that "--help" needs neither a file nor a
    // table.
    help = p.isSet(helpOpt);
    if (help) return {};
    if (const QString problem = connectionOpts.read(p, connection); !problem.isEmpty()) return problem;
    // Refuses a missing file as well as a second one, for instance when a name with a space was
    // not quoted.
    if (p.positionalArguments().size() != 1) return QStringLiteral("Give exactly one workbook file.");
    if (p.value(tableOpt).trimmed().isEmpty()) return QStringLiteral("No target table given (--table).");
    if (p.isSet(sheetOpt) && p.isSet(sheetNameOpt)) return QStringLiteral("Give either --sheet or --sheet-name.");
    // The number is converted only to check it: "0" and "abc" are refused, "2" passes. The
    // parameter further down keeps the text.
    if (p.isSet(sheetOpt)) {
        bool ok = false;
        const int n = p.value(sheetOpt).trimmed().toInt(&ok);
        if (!ok || n < 1) return QStringLiteral("The sheet number must be 1 or more.");
    }
    // The path is made absolute against the current folder, so the import does not depend on that
    // folder later.
    a.filename = QFileInfo(p.positionalArguments().constFirst()).absoluteFilePath();
    a.beotabla = p.value(tableOpt).trimmed();
    // "--table CIKK" alone gives the module CIKK as well.
    a.modul = p.isSet(moduleOpt) ? p.value(moduleOpt).trimmed() : a.beotabla;
    // value() is empty for an option not given, so without --sheet and --sheet-name both fields
    // are empty and neither selects a sheet.
    a.sheet = p.value(sheetOpt).trimmed();
    a.sheetname = p.value(sheetNameOpt);
    a.hibatlan = p.isSet(allOpt);
    a.tmpfromtable = p.value(outputOpt).trimmed();
    return {};
}

} // namespace

// The text is built from two literals around the connection block shared with the other commands.
QString importUsage()
{
    return QStringLiteral(
        "Usage: kvarta import [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                     [--user USER] [--password PASSWORD] --table TABLE [--module MODULE]\n"
        "                     [--sheet N | --sheet-name NAME] [--all-or-nothing] FILE\n"
        "\n"
        "Reads the rows of one sheet of a workbook (.xlsx, .xlsm, .xls, .ods, .csv) into TABLE\n"
        "under the import definitions of the table BEOVEZ (MODUL, TABLANEV = TABLE), as the import\n"
        "window does. Row 1 holds the headers; every further row is checked and inserted, or\n"
        "updates the row with the same key.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral(
        "\n"
        "Import:\n"
        "  --table TABLE          The target table.\n"
        "  --module MODULE        The definitions' module (default: the table's name).\n"
        "  --sheet N              The sheet by number from 1 (wins over --sheet-name).\n"
        "  --sheet-name NAME      The sheet by name (default: the first sheet).\n"
        "  --all-or-nothing       Rows go into a working table first and reach TABLE only when\n"
        "                         no row was rejected.\n"
        "  --work-table-from NAME The table whose columns the working table copies (default:\n"
        "                         TABLE).\n"
        "  -h, --help             Show this text.\n"
        "\n"
        "The processed-rows list goes to standard output, the rejected-rows list and messages to\n"
        "standard error.\n"
        "\n"
        "Exit status: 0 no row was rejected, 1 some rows were rejected or the run stopped on an\n"
        "error, 2 bad usage, a failed connection, or a stop before reading (missing file, a table\n"
        "without a key, no definitions).\n");
}

ExitCode runImportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    TXLSbeoparams params;
    BatchConnectionArguments connection;
    bool help = false;
    const QString problem = parseArguments(args, params, connection, help);
    if (help) {
        out << importUsage();
        out.flush();
        return ExitSucceeded;
    }
    // Comes after the help test and before connecting, so a bad command line never reaches the
    // database.
    if (!problem.isEmpty()) return batchUsageError(err, QStringLiteral("import"), problem);
    return runConnected(importName, connection, err, [&](Connection &conn) {
        // The import object is not handed conn anywhere here, so the common connection has to be
        // set before it runs.
        SetAllConnection(conn);
        // The order of these declarations matters: destruction runs backwards, so the import goes
        // first, then the earlier prompter is restored, and only then does the stream prompter
        // disappear.
        StreamPrompter streamPrompter(err);
        PrompterScope scope(&streamPrompter);
        XlsImport import;
        import.params() = params;
        // The lists are written as they grow, so a long sheet costs no memory for them.
        import.setLineSinks([&out](const QString &l) { out << l << '\n'; }, [&err](const QString &l) { err << l << '\n'; });
        ImportResult result;
        try {
            result = import.XLSBeolvas(nullptr, false);
        } catch (const Error &e) {
            // An exception ends the run with 1, even when it came before the first row; only a
            // returned result can lead to the code for a stop before reading.
            writeBatchReport(err, importName, QStringLiteral("XlsImport"), e);
            return ExitFailed;
        }
        // The prompter in force is still the stream prompter, so these messages reach standard
        // error after the rejected rows.
        for (const QString &m : result.messages) prompter().showMessage(m);
        out.flush();
        err.flush();
        // Tested before the rejected count, since a run that read nothing may have no rejected
        // rows and must not pass for a success or an ordinary failure.
        if (result.outcome == ImportResult::Outcome::StoppedBeforeReading) return ExitUsageOrConnection;
        // Three rejected rows give 1, and so does a run that stopped with none rejected; 0 needs
        // both no rejected row and no stop.
        return result.rejected == 0 && !result.stopped() ? ExitSucceeded : ExitFailed;
    });
}

} // namespace kvarta
