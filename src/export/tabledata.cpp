#include "export/tabledata.h"

#include "db/tablelists.h"

#include "catalogue/tablenamecase.h"
#include "db/query.h"
#include "export/sqlbe.h"
#include "util/errors.h"
#include "util/textfile.h"

#include <memory>
#include "workbench/scriptrunner.h"

namespace kvarta {


void selectAllTables(SaveTablesPage &page)
{
    for (TableCheckItem &item : page.tables) item.checked = !(page.ignoreTmp && startsWithTmp(item.name));
}

void selectNoTables(SaveTablesPage &page)
{
    for (TableCheckItem &item : page.tables) item.checked = false;
}

FileDialogRequest tableScriptDialogRequest(const QString &databaseParam)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Kérem adja meg a tárolás helyét!");
    request.filter = QStringLiteral("SQL files (*.sql *.SQL)");
    request.defaultSuffix = QStringLiteral("SQL");
    request.initialPath = databaseParam + QStringLiteral(".SQL");
    return request;
}

QString chooseTableScriptFile(const QString &databaseParam)
{
    return prompter().saveFileName(tableScriptDialogRequest(databaseParam));
}

bool tableScriptFileGiven(const SaveTablesPage &page) { return !page.fileName.trimmed().isEmpty(); }

QString tableScriptFile(const QString &fileName, bool oneFile, const QString &table)
{
    const QString f = fileName.trimmed();
    if (oneFile) return f;
    return f.left(qMax(0, f.size() - 4)) + u'_' + table.toUpper() + QStringLiteral(".sql");
}

QStringList tableSelectLines(const QString &table, bool keepCase)
{
    return {QStringLiteral("Select *"), QStringLiteral("From ") + (keepCase ? table : table.toUpper()) + u';'};
}

bool saveTableScripts(const SaveTablesPage &page, Query &q_sql1, ScriptRunner &runner,
                      const ScriptRunOptions &options, const std::function<void(const QStringList &)> &showCommand)
{
    if (!tableScriptFileGiven(page)) return false;

    // SQLbe walks each result once from the first row to the last: the rows passed need not be
    // kept. The grid's own setting comes back, and the query is closed, whatever happens.
    struct ForwardOnly {
        Query &q;
        bool was;
        ~ForwardOnly()
        {
            q.close();
            q.setUnidirectional(was);
        }
    } forwardOnly{q_sql1, q_sql1.unidirectional()};
    q_sql1.close();
    q_sql1.setUnidirectional(true);

    const bool keepCase = tableNamesCaseSensitive(q_sql1.connection());
    const QString oneFileName = page.fileName.trimmed();
    // One file for all tables is written as one: it replaces (or extends) the old file only when
    // every table is in it, so a failure at any table leaves the old file as it was.
    std::unique_ptr<InsertScriptWriter> oneFile;
    bool first = true;
    for (const TableCheckItem &item : page.tables) {
        if (!item.checked) continue;
        const QString name = keepCase ? item.name : item.name.toUpper();
        if (first && page.oneFile && page.overwrite) oneFile = std::make_unique<InsertScriptWriter>(oneFileName, false);
        first = false;

        const QStringList command = tableSelectLines(name, keepCase);
        if (showCommand) showCommand(command);
        runner.run(command, options);
        // The runner has logged the failure of the SELECT: the save ends there (reading the
        // table again would only fail again, or reach a server that is gone).
        if (runner.failures() > 0) throw SilentAbort();
        if (page.oneFile) {
            if (!q_sql1.active() || q_sql1.isEmpty()) continue;
            if (!oneFile) oneFile = std::make_unique<InsertScriptWriter>(oneFileName, true);
            writeInsertScript(q_sql1, *oneFile, name, page.withDelete);
        } else {
            // A file per table is replaced when overwriting.
            SQLbe(q_sql1, tableScriptFile(page.fileName, page.oneFile, name), name, !page.overwrite, page.withDelete);
        }
    }
    if (oneFile) oneFile->commit();
    return true;
}

void showCompareNotReady() { prompter().showMessage(QStringLiteral("not ready yet")); }

} // namespace kvarta
