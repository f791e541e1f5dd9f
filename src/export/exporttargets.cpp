/*
 * Saves a query's rows to a file: SaveToDbf settles the target name, through the dialog in
 * Targetfile when none is given, and exportQueryToFile picks the writer by the name's extension
 * alone. The filter text defines the dialog's kinds: a kind's number is its place there, counted
 * from 1, and 0 stands for no match. sd1 carries the last name and kind from one dialog to the
 * next. Extensions are compared in upper case with their dot.
 */
#include "export/exporttargets.h"

#include <QFileInfo>
#include <memory>

#include "db/query.h"
#include "export/csvwriter.h"
#include "export/dbfwriter.h"
#include "export/excelexport.h"
#include "export/sqlbe.h"
#include "export/textwriter.h"
#include "util/altproc.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

namespace {

bool isWorkbookExtension(const QString &ext)
{
    return ext == QLatin1String(".XLS") || ext == QLatin1String(".XLSX") || ext == QLatin1String(".XLSM");
}

// The "|" filter in the form of Qt's dialogs, the preselected kind first (a Qt dialog starts
// with its first filter); each pattern also in lower case, since file names are case-sensitive.
QString dialogFilter(const QString &filter, int preselected)
{
    const QStringList parts = filter.split(u'|');
    QStringList kinds;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = parts.at(i + 1).toUpper();
        kinds << parts.at(i) + QStringLiteral(" (") + pattern + u' ' + pattern.toLower() + u')';
    }
    // With preselected 2 the order XLS, XLSX, DBF becomes XLSX, XLS, DBF; a number outside the
    // list changes nothing.
    if (preselected >= 1 && preselected <= kinds.size()) kinds.move(preselected - 1, 0);
    return kinds.join(QStringLiteral(";;"));
}

// A query of a grid keeps every row it has passed; the export then walks a one-way copy of it.
std::unique_ptr<Query> oneWayCopy(Query &q)
{
    // Null tells the caller to walk q itself: a second run would save no memory when q is one-way
    // or already fully fetched.
    if (q.unidirectional() || q.allFetched()) return nullptr;
    auto copy = std::make_unique<Query>(nullptr, q.objectName());
    copy->setConnection(q.connection());
    copy->setSql(q.sql());
    for (const QueryParam &p : q.params())
        if (QueryParam *mine = copy->findParam(p.name)) *mine = p;
    copy->setUnidirectional(true);
    copy->open();
    return copy;
}

} // namespace

QString exportFilterText()
{
    // Paradox tables are not offered: their format is closed and nothing here writes them. CSV is
    // written for a name that ends in .csv (the command line) but is no kind of the dialog, where a
    // typed ".csv" must stay a name of no kind ("kimenet.csv" as text is "kimenet.csv.TXT").
    return QStringLiteral("Excel tábla (XLS)|*.XLS|Excel tábla (XLSX) 2007-től|*.XLSX|"
                          "dBaseIII tábla (DBF)|*.DBF|Szövegfájl (TXT)|*.TXT|SQL script (SQL)|*.SQL|"
                          "Excel tábla makrobarát (XLSM)|*.XLSM");
}

QStringList filterPatterns(const QString &filter)
{
    // Each turn drops a description and takes the pattern after it: "A|*.a|B|*.b" gives "*.A" and
    // goes on with "B|*.b".
    QStringList out;
    QString rest = filter;
    while (!rest.isEmpty()) {
        rest = rest.mid(rest.indexOf(u'|') + 1);   // the description
        const int bar = int(rest.indexOf(u'|'));
        if (bar < 0) {
            out << rest.toUpper();
            rest.clear();
        } else {
            out << rest.left(bar).toUpper();
            rest = rest.mid(bar + 1);
        }
    }
    return out;
}

QString kindExtension(const QString &filter, int kind)
{
    if (kind < 1) return {};
    // The added bar closes the last pattern, which has none of its own. Kind 2 lies between bars 3
    // and 4; positions count from 1, so from is already the index just past its bar.
    const QString f = filter + u'|';
    const int from = XPos(QStringLiteral("|"), f, 2 * kind - 1);
    const int to = XPos(QStringLiteral("|"), f, 2 * kind);
    if (from <= 0 || to <= from) return {};
    QString ext = f.mid(from, to - from - 1);
    if (ext.startsWith(u'*')) ext.remove(0, 1);
    return ext.toUpper();
}

QString fileKindExtension(const QString &fileName)
{
    const int dot = Lpos(QStringLiteral("."), fileName);
    // dot counts from 1, so dot - 1 is the index of the dot itself; five characters hold it and
    // four letters, as in ".XLSX".
    return dot > 0 ? fileName.mid(dot - 1, 5).toUpper() : QString();
}

QString withKindExtension(const QString &fileName, const QString &extension)
{
    const QString have = fileKindExtension(fileName);
    if (!have.isEmpty() && have == extension.toUpper()) return fileName;
    return fileName + extension;
}

QString proposalFromRemembered(const QString &remembered)
{
    const int dot = int(remembered.indexOf(u'.'));
    return dot < 0 ? remembered : remembered.left(dot);
}

bool isExportFileName(const QString &fileName)
{
    // Must match the branches of exportQueryToFile, or a name would be denied here though it can
    // be written.
    static const QStringList written = {QStringLiteral(".XLS"), QStringLiteral(".XLSX"), QStringLiteral(".XLSM"),
                                        QStringLiteral(".SQL"), QStringLiteral(".TXT"), QStringLiteral(".DBF"),
                                        QStringLiteral(".CSV")};
    return written.contains(fileKindExtension(fileName));
}

void exportQueryToFile(Query &q, const QString &fileName, const QString &tableName)
{
    const QString ext = fileKindExtension(fileName);
    // A grid bound to the query follows again once the file is written.
    const ControlsDisabled quiet(q);

    if (isWorkbookExtension(ext))
        exportQueryToWorkbook(q, fileName, q.objectName());
    else if (ext == QLatin1String(".SQL"))
        SQLbe(q, fileName, tableName, false, false);
    else if (ext == QLatin1String(".TXT"))
        writeFixedWidthText(q, fileName);
    else if (ext == QLatin1String(".DBF"))
        writeDbaseTable(q, fileName);
    else if (ext == QLatin1String(".CSV"))
        writeCsv(q, fileName);
    else
        throw InOutError(QStringLiteral("A(z) \"%1\" fájl típusa nem menthető: a kiterjesztés "
                                        ".XLS, .XLSX, .XLSM, .DBF, .TXT, .SQL vagy .CSV lehet.")
                             .arg(fileName));
}

// sd1 is declared before wextomb, so its filter is ready here. A later change of sd1.filter would
// not reach ExtX.
Tqexportfm::Tqexportfm() : wextomb(filterPatterns(sd1.filter)) {}

int Tqexportfm::ExtX(const QString &pext) const
{
    // No match is -1, which the added 1 turns into 0; ".xlsx" is found as "*.XLSX" at index 1 and
    // gives 2.
    return int(wextomb.indexOf(u'*' + pext.toUpper())) + 1;
}

QString Tqexportfm::Targetfile(const QString &pfilename, int pfixext)
{
    // A given name brings its own kind, which outranks pfixext; an extension of no kind falls back
    // to 1. A remembered name with a dot is cut and keeps the kind of the last use. Otherwise
    // pfixext decides, or kind 1.
    if (!pfilename.isEmpty()) {
        const QString ext = fileKindExtension(pfilename);
        if (!ext.isEmpty()) pfixext = ExtX(ext);
        sd1.fileName = pfilename;
        sd1.filterIndex = pfixext > 0 ? pfixext : 1;
    } else if (sd1.fileName.contains(u'.')) {
        sd1.fileName = proposalFromRemembered(sd1.fileName);
    } else {
        sd1.filterIndex = pfixext > 0 ? pfixext : 1;
    }

    FileDialogRequest request;
    request.title = sd1.title;
    request.filter = dialogFilter(sd1.filter, sd1.filterIndex);
    request.defaultSuffix = kindExtension(sd1.filter, sd1.filterIndex).mid(1);
    request.initialPath = sd1.fileName;
    const QString chosen = prompter().saveFileName(request);
    if (chosen.isEmpty()) return {};

    // The extension in the chosen name wins over the preselected kind: with TXT (4) preselected,
    // "a.xlsx" gives kind 2 and stays as it is, while "a.csv" matches no kind and becomes
    // "a.csv.TXT".
    const int named = ExtX(fileKindExtension(chosen));
    const int kind = named > 0 ? named : sd1.filterIndex;
    sd1.fileName = QFileInfo(withKindExtension(chosen, kindExtension(sd1.filter, kind))).absoluteFilePath();
    sd1.filterIndex = kind;
    return sd1.fileName;
}

QString Tqexportfm::SaveToDbf(Query &pq, const QString &pfilename, const QString &ptablename)
{
    if (!pq.active()) pq.open();
    if (pq.isEmpty()) {
        prompter().showMessage(QStringLiteral("Nincs adat, amit tárolni lehetne."));
        return {};
    }
    // A given name is used as it stands, with no dialog and no extension added, so
    // exportQueryToFile throws if its extension is unknown.
    const QString target = pfilename.isEmpty() ? Targetfile(QString(), 1) : pfilename;
    if (target.isEmpty()) return {};

    {
        // The copy lives only in this block, so it is gone before the user is asked about opening
        // the file.
        const std::unique_ptr<Query> copy = oneWayCopy(pq);
        exportQueryToFile(copy ? *copy : pq, target, ptablename);
    }
    if (openWorkbook && isWorkbookExtension(fileKindExtension(target))) {
        const QString done = QStringLiteral("A fájl: ") + target + QStringLiteral("elkészült: ");
        if (prompter().messageZID(done + u'\r' + QStringLiteral("Kívánja megnyitni?"), 0, {}) == 0)
            openWorkbook(target);
    }
    return target;
}

} // namespace kvarta
