/*
 * Sorts the server's table names into the main window's lists in one pass, and orders names for
 * display.
 */
#include "db/tablelists.h"

#include <algorithm>

namespace kvarta {

bool startsWithTmp(const QString &name) { return name.startsWith(QLatin1String("TMP"), Qt::CaseSensitive); }

TableLists buildTableLists(const QStringList &names, bool noOpenTmp)
{
    TableLists out;
    out.wsql = names;
    // By reference, so cutting a qualifier also changes the entry kept in wsql.
    for (QString &entry : out.wsql) {
        if (!(noOpenTmp && startsWithTmp(entry))) {
            while (entry.contains(u'.')) entry.remove(0, entry.indexOf(u'.') + 1);
            out.tablak << entry;
        }
        // Tested after the cut: "A$B.ITEMS" passes as "ITEMS".
        if (!entry.contains(u'$')) out.selectTables << entry;
    }
    return out;
}

QStringList sortedForList(QStringList items)
{
    std::stable_sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        const int ci = QString::compare(a, b, Qt::CaseInsensitive);
        return ci != 0 ? ci < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return items;
}

} // namespace kvarta
