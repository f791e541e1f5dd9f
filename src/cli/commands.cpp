#include "cli/commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstring>
#include <memory>

#include "catalogue/tda.h"
#include "cli/checkcommand.h"
#include "cli/exportcommand.h"
#include "cli/importcommand.h"
#include "cli/listcommand.h"
#include "cli/runcommand.h"
#include "cli/savetablescommand.h"
#include "cli/structurecommand.h"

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
        {"run", &batchUsage, false, &runScriptCommand},
        {"structure", &structureUsage, false, &runStructureCommand},
        {"check", &checkUsage, false, &runCheckCommand},
        {"save-tables", &saveTablesUsage, false, &runSaveTablesCommand},
        {"export", &exportUsage, false, &runExportCommand},
        {"import", &importUsage, false, &runImportCommand},
        // The list report is painted, which needs fonts.
        {"list", &listUsage, true, &runListCommand},
    };
    return table;
}

const Command *findCommand(const char *name)
{
    for (const Command &c : commands())
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

QString commandsUsage()
{
    QStringList texts;
    for (const Command &c : commands()) texts << c.usage();
    return texts.join(u'\n');
}

int runCommandProgram(const Command &command, int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (command.needsGuiPlatform) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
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
    const int rc = command.run(arguments, out, err);
    out.flush();
    err.flush();
    return rc;
}

} // namespace kvarta
