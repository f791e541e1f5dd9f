#include "cli/commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIODevice>
#include <QRegularExpression>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "catalogue/tda.h"
#include "cli/browseentry.h"
#include "cli/checkcommand.h"
#include "cli/exportcommand.h"
#include "cli/importcommand.h"
#include "cli/listcommand.h"
#include "cli/runcommand.h"
#include "cli/savetablescommand.h"
#include "cli/structurecommand.h"
#include "util/errors.h"

namespace kvarta {

namespace {

ExitCode runScriptCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    return runBatchCommand(arguments, out, err);
}

} // namespace

const std::vector<Command> &commands()
{
    static const std::vector<Command> table = {
        {"run", &batchUsage, false, &runScriptCommand,
         "Run SQL scripts statement by statement, as \"Exec\" does."},
        {"structure", &structureUsage, false, &runStructureCommand,
         "Write a Firebird database's DDL script (--full: all of it)."},
        {"check", &checkUsage, false, &runCheckCommand,
         "Compare a database with a structure script (--apply: update it)."},
        {"save-tables", &saveTablesUsage, false, &runSaveTablesCommand,
         "Save the rows of tables as INSERT scripts."},
        {"export", &exportUsage, false, &runExportCommand,
         "Save a query's rows to a CSV, text, SQL, dBase or workbook file."},
        {"import", &importUsage, false, &runImportCommand,
         "Import a spreadsheet's rows under the definitions in BEOVEZ."},
        // The list report is painted, which needs fonts.
        {"list", &listUsage, true, &runListCommand,
         "Write the list report of a query's rows to a PDF file."},
        // A window of its own: it makes its own application object.
        {"browse", &browseUsage, true, nullptr,
         "Open one table's master-data window on its own.", &runBrowseEntry},
    };
    return table;
}

const Command *findCommand(const char *name)
{
    for (const Command &c : commands())
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

QString commandSummary(const Command &command)
{
    if (command.summary) return QString::fromUtf8(command.summary);
    // The first sentence of the paragraph after the "Usage:" lines.
    const QString usage = command.usage();
    const int paragraph = int(usage.indexOf(QStringLiteral("\n\n")));
    QString text = paragraph < 0 ? usage : usage.mid(paragraph + 2);
    const int blank = int(text.indexOf(QStringLiteral("\n\n")));
    if (blank >= 0) text.truncate(blank);
    static const QRegularExpression sentenceEnd(QStringLiteral("\\.(\\s|$)"));
    const QRegularExpressionMatch end = sentenceEnd.match(text);
    if (end.hasMatch()) text.truncate(end.capturedStart() + 1);
    return text.simplified();
}

QStringList commandNames()
{
    QStringList names;
    for (const Command &c : commands()) names << QString::fromLatin1(c.name);
    return names;
}

int runCommandProgram(const Command &command, int argc, char **argv)
{
    if (command.program) return command.program(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (command.needsGuiPlatform) {
        // It paints into a file, never on a screen: the offscreen platform serves, whatever the
        // display (one that no server answers would end the program before it starts).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("kvarta"));
    QCoreApplication::setApplicationName(QStringLiteral("kvarta"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.remove(0, 2);   // program name and command
    QTextStream out(stdout);
    QTextStream err(stderr);
    Tda da;
    int rc = ExitFailed;
    // A command reports its own failures; whatever still escapes it ends the command with a
    // report and status 1, never with the program's abort.
    try {
        rc = command.run(arguments, out, err);
    } catch (const SilentAbort &) {
    } catch (const Error &e) {
        out.flush();
        err << "kvarta " << command.name << ": " << e.className() << ": " << e.message() << '\n';
    } catch (const std::exception &e) {
        out.flush();
        err << "kvarta " << command.name << ": " << QString::fromLocal8Bit(e.what()) << '\n';
    }
    // What did not reach standard output (a full disk, a closed pipe) fails the command: its
    // output is incomplete, whatever the command itself thought.
    const QString lost = standardOutputProblem(out);
    if (!lost.isEmpty()) {
        err << "kvarta " << command.name << ": " << lost << '\n';
        if (rc == ExitSucceeded) rc = ExitFailed;
    }
    err.flush();
    return rc;
}

QString standardOutputProblem(QTextStream &out)
{
    out.flush();
    QString reason;
    if (out.status() != QTextStream::Ok) reason = out.device() ? out.device()->errorString() : QString();
    // The stream's own buffer is flushed; the C library's may still hold bytes.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        if (reason.isEmpty() && errno != 0) reason = QString::fromLocal8Bit(std::strerror(errno));
        if (reason.isEmpty()) reason = QStringLiteral("write error");
    } else if (out.status() != QTextStream::Ok && reason.isEmpty()) {
        reason = QStringLiteral("write error");
    }
    if (reason.isEmpty()) return {};
    return QStringLiteral("Cannot write to standard output: ") + reason;
}

} // namespace kvarta
