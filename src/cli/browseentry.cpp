/*
 * Lets the command table offer a command whose window is supplied from above: the runner is kept
 * in one function pointer, which has to be set before runBrowseEntry is called.
 */
#include "cli/browseentry.h"

#include <cstdio>

#include "cli/connect.h"
#include "cli/exitcode.h"

namespace kvarta {

namespace {
ProgramFunction g_browse = nullptr;
}

QString browseUsage()
{
    return QStringLiteral(
        "Usage: kvarta browse [--driver IB|MySQL|MSSQL] [--server HOST] --database DB\n"
        "                     [--user USER] [--password PASSWORD] TABLE[,MODULE]\n"
        "\n"
        "Opens the master-data window of one table on its own: browse, search, insert, edit and\n"
        "delete its rows with the form its control table describes (MODULE, default the table's\n"
        "name; without a VEZERLO table the form shows every column). Closing the window ends the\n"
        "program. Needs a display.\n"
        "\n")
        + batchConnectionUsage()
        + QStringLiteral("\n  -h, --help       Show this text.\n");
}

void setBrowseProgram(ProgramFunction program) { g_browse = program; }

int runBrowseEntry(int argc, char **argv)
{
    // The runner gets the untouched command line, with the program name and "browse" still in it,
    // and makes its own application object.
    if (g_browse) return g_browse(argc, argv);
    std::fputs("kvarta browse: the window is not part of this program.\n", stderr);
    return ExitUsageOrConnection;
}

} // namespace kvarta
