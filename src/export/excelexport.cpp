/*
 * Fills workbook sheets from query results, a header row and then one row per record, going on to
 * further sheets at the row limit. SaveToExcelSheets talks to the user through the prompter, while
 * exportQueryToWorkbook takes one query without questions and throws; both refuse an unsuitable
 * file kind first and then share nextSheet and writeDataSet, which converts values with
 * excelCellValue. The sheet number k links the steps: it counts from 1 and stays at the last sheet
 * used, so the next query starts after any overflow sheets. The workbook is saved once, after all
 * sheets.
 */
#include "export/excelexport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "catalogue/fieldinfo.h"
#include "db/exacttemporal.h"
#include "db/query.h"
#include "export/spreadsheet.h"
#include "util/altproc.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

namespace {

// 0 means no override; a small positive number makes the overflow to further sheets testable with
// few rows.
int g_rowLimitForTesting = 0;

int rowLimit(const sheet::Workbook &wb)
{
    return g_rowLimitForTesting > 0 ? g_rowLimitForTesting : MaxExcelSor(wb.version());
}

// Why a file of that name is not written, or empty when it can be.
QString refusedKind(const QString &fileName)
{
    switch (sheet::fileKindOf(fileName)) {
    case sheet::FileKind::Xlsx: case sheet::FileKind::Xlsm: return {};
    case sheet::FileKind::Xls: return sheet::Workbook::xlsUnsupportedReason();
    default: return QStringLiteral("%1: a munkafüzet .xlsx vagy .xlsm kiterjesztéssel menthető.").arg(fileName);
    }
}

// The header row of a sheet and the column widths: widened to the display width, never narrowed.
void writeHeader(sheet::Worksheet &s, const Query &d)
{
    const auto &fields = d.fields();
    for (int j = 0; j < fields.size(); ++j) s.setCell(1, j + 1, fields.at(j).displayLabel);
    // Runs for each sheet of a data set, so overflow sheets get the same widths as the first.
    for (int j = 0; j < fields.size(); ++j)
        if (!(s.columnWidth(j + 1) > fields.at(j).displayWidth)) s.setColumnWidth(j + 1, fields.at(j).displayWidth);
}

// Writes one data set from sheet k on (k is left at its last sheet).
void writeDataSet(sheet::Workbook &wb, int &k, Query &d, const QString &name, ExportProgress *bar)
{
    // The limit includes the header row: with 65536 a sheet takes 65535 records, in rows 2 to
    // 65536.
    const int limit = rowLimit(wb);
    sheet::Worksheet *s = &wb.sheet(k);
    if (!d.active()) d.open();
    if (bar && !d.isEmpty()) {
        // A unidirectional data set cannot tell its size before it has been read.
        const int rows = d.recordCount();
        bar->setRange(1, rows > 0 ? rows : 1);
        bar->setPosition(1);
    }
    Q_UNUSED(name);
    // Taken once, before the loop, so that overflow sheets are called name_1, name_2 and not
    // name_1_2.
    const QString base = s->name();
    int overflow = 0;
    writeHeader(*s, d);
    int r = 2;
    const auto &fields = d.fields();
    for (d.first(); !d.eof();) {
        for (int j = 0; j < fields.size(); ++j)
            s->setCell(r, j + 1, excelCellValue(d.value(j), fields.at(j).dataType));
        d.next();
        ++r;
        if (r > limit) {
            ++overflow;
            ++k;
            // A sheet the workbook already has is used before a new one is added. The pointer must
            // move together with k, as the loop writes through it.
            s = k > wb.sheetCount() ? &wb.addSheet() : &wb.sheet(k);
            s->setName(base + QStringLiteral("_") + QString::number(overflow));
            writeHeader(*s, d);
            r = 2;
        }
        if (bar) {
            bar->setPosition(bar->position() + 1);
            // Events are handled once per 100 positions, which keeps the window responsive without
            // paying for it on every row.
            if (bar->position() % 100 == 0) bar->processEvents();
        }
    }
}

// Moves k on before using it, so a caller starts with k = 0 and gets sheet 1.
sheet::Worksheet &nextSheet(sheet::Workbook &wb, int &k)
{
    ++k;
    return k > wb.sheetCount() ? wb.addSheet() : wb.sheet(k);
}

} // namespace

void ExportProgress::processEvents() { QCoreApplication::processEvents(); }

void setExcelRowLimitForTesting(int rows) { g_rowLimitForTesting = rows; }

namespace {

// An exact decimal as a number cell when a spreadsheet keeps all of its digits (15 significant
// digits: every such decimal comes back from a double the same at its scale), otherwise as a
// text cell of its exact digits.
QVariant decimalCell(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString) return value.toDouble();
    const QString text = value.toString().trimmed();
    int significant = 0, pendingZeros = 0;
    bool started = false;
    for (QChar c : text) {
        if (!c.isDigit()) continue;
        if (c == u'0') {
            // Leading zeros do not count. Later zeros wait until a non-zero digit follows: 100.05
            // has 5 significant digits, but 0.0500 only 1, its trailing zeros being dropped.
            if (started) ++pendingZeros;
            continue;
        }
        significant += (started ? pendingZeros : 0) + 1;
        pendingZeros = 0;
        started = true;
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    // Text that does not parse is kept as it stands, as are 16 or more significant digits, which a
    // double might not give back.
    if (!ok || significant > 15) return text;
    return d;
}

} // namespace

QVariant excelCellValue(const QVariant &value, FieldType type)
{
    // A null gives an invalid QVariant, unlike an empty text, which becomes a lone apostrophe
    // below.
    if (value.isNull()) return {};
    const QString kind = AnyFieldType(type);
    // The leading apostrophe is the spreadsheet convention for text: without it, 007 could turn
    // into 7 or a text starting with "=" into a formula.
    if (kind == QLatin1String("VARCHAR") || kind == QLatin1String("MEMO"))
        return QString(u'\'' + value.toString());
    switch (type) {
    case FieldType::ftBCD: case FieldType::ftFMTBcd:
        return decimalCell(value);
    case FieldType::ftBytes: case FieldType::ftVarBytes: case FieldType::ftBlob:
        return value.toByteArray();   // hex text
    default:
        break;
    }
    if (kind == QLatin1String("INTEGER")) {
        if (value.metaType().id() == QMetaType::ULongLong) return value.toULongLong();   // BIGINT UNSIGNED beyond qint64 too
        return value.toLongLong();
    }
    // Floating values with every digit they have.
    if (kind == QLatin1String("FLOAT")) return value.toDouble();
    if (isExactTemporalText(value)) {
        // A time finer than a millisecond or a MySQL zero date, carried as its text: a date cell
        // as far as a spreadsheet holds it; a zero date stays text.
        if (type == FieldType::ftTime && qtTimeOf(value).isValid()) return qtTimeOf(value);
        if (type == FieldType::ftDate && qtDateOf(value).isValid()) return qtDateOf(value);
        if ((type == FieldType::ftDateTime || type == FieldType::ftTimeStamp) && qtDateTimeOf(value).isValid())
            return qtDateTimeOf(value);
    }
    return value;
}

QString SaveToExcelSheets(const QVector<Query *> &pqs, const QStringList &pnev, const QString &pfilename,
                          bool poverwrite, ExportProgress *pbar, bool pnyitkerd)
{
    const QString noName = QStringLiteral("Adjon meg egy érvényes fájlnevet");
    QString target = pfilename;
    if (target.isEmpty()) {
        FileDialogRequest req;
        req.filter = QStringLiteral("Excel munkafüzet (*.xlsx);;Excel munkafüzet makróval (*.xlsm)");
        req.defaultSuffix = QStringLiteral("xlsx");
        target = prompter().saveFileName(req);
        if (target.isEmpty()) {
            prompter().showMessage(noName);
            return {};
        }
    } else if (QFile::exists(target) && !poverwrite) {
        // Answers are numbered by their place in the list, so 0 is "Igen"; any other result gives
        // up and returns an empty name. A name just picked in the file dialog does not come
        // through this question.
        if (prompter().messageZID(QStringLiteral("A fájl: ") + target + QStringLiteral(" létezik. Felülírjuk?"), 0,
                                  {QStringLiteral("Igen"), QStringLiteral("Nem")}) != 0) {
            prompter().showMessage(noName);
            return {};
        }
    }
    const QString refused = refusedKind(target);
    if (!refused.isEmpty()) {
        prompter().showMessage(refused);
        return {};
    }

    sheet::Workbook wb(target);
    int k = 0;
    for (int q = 0; q < pqs.size(); ++q) {
        Query &d = *pqs.at(q);
        sheet::Worksheet &s = nextSheet(wb, k);
        // A missing or empty entry in pnev falls back to the query's own name, so the list may be
        // shorter than pqs.
        s.setName(q < pnev.size() && !pnev.at(q).isEmpty() ? pnev.at(q) : d.objectName());
        try {
            // A failure is reported for this query alone and the loop goes on with the next one.
            // Rows written before it stay in their sheet.
            writeDataSet(wb, k, d, s.name(), pbar);
        } catch (const std::exception &) {
            prompter().showMessage(d.objectName() + QStringLiteral(": az adatok nem tárolhatók (can not save data)"));
        }
    }
    // Outside the try block, so an exception while saving reaches the caller.
    wb.saveAs(target);

    const QString m = QStringLiteral("A fájl: ") + target + QStringLiteral("elkészült: ");
    if (pnyitkerd) {
        if (prompter().messageZID(m + u'\r' + QStringLiteral("Kívánja megnyitni?"), 0,
                                  {QStringLiteral("Igen"), QStringLiteral("Nem")}) == 0)
            OpenXLS(target);
    } else {
        prompter().showMessage(m);
    }
    return target;
}

// For callers that handle errors themselves: a refused file kind is thrown, not shown, and a
// failing row leaves before saveAs, so no partly filled workbook is saved. An empty title falls
// back to the query's name.
void exportQueryToWorkbook(Query &q, const QString &fileName, const QString &title)
{
    const QString refused = refusedKind(fileName);
    if (!refused.isEmpty()) throw InOutError(refused);
    sheet::Workbook wb(fileName);
    int k = 0;
    sheet::Worksheet &s = nextSheet(wb, k);
    s.setName(title.isEmpty() ? q.objectName() : title);
    writeDataSet(wb, k, q, s.name(), nullptr);
    wb.saveAs(fileName);
}

bool OpenXLS(const QString &poutfile)
{
    const QFileInfo fi(poutfile);
    // An empty name, a missing file or a folder gives false without calling the desktop.
    if (poutfile.isEmpty() || !fi.isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

// Turns a 0-based column index into its letters: 0 is A, 25 is Z, 26 is AA and the last, 16383, is
// XFD. An index outside that range gives "NINCS".
QString Exceloszlop(int psz)
{
    if (psz < 0 || psz >= 16384) return QStringLiteral("NINCS");
    QString s;
    int n = psz + 1;
    while (n > 0) {
        // Letters run from 1 to 26 with no zero digit, hence the n - 1. Index 27 starts as n = 28:
        // remainder 1 gives B, n becomes 1, remainder 0 gives A, so AB.
        const int rem = (n - 1) % 26;
        s.prepend(QChar(u'A' + rem));
        n = (n - 1) / 26;
    }
    return s;
}

// The reverse for one or two letters, ignoring case and outer blanks: AB gives 26 * 1 + 1 = 27.
// Any other length gives -1.
int ExceloszlopX(const QString &ps)
{
    const QString s = ps.trimmed().toUpper();
    // -1000 outweighs what the other letter can add (at most 26 * 26 = 676), so one bad character
    // is enough to make the sum negative.
    auto pos = [](QChar c) { return (c >= u'A' && c <= u'Z') ? c.unicode() - u'A' : -1000; };
    int r = -1;
    if (s.size() == 1) r = pos(s.at(0));
    else if (s.size() == 2) r = 26 * (pos(s.at(0)) + 1) + pos(s.at(1));
    return r < 0 ? -1 : r;
}

// Returns the column further to the right. Length decides first, because AA comes after Z although
// it sorts before it as text; equal lengths compare letter by letter, which expects both in the
// same case.
QString MaxExcelOszlop(const QString &pstring1, const QString &pstring2)
{
    if (pstring1.size() != pstring2.size()) return pstring1.size() > pstring2.size() ? pstring1 : pstring2;
    return QString::compare(pstring2, pstring1, Qt::CaseSensitive) > 0 ? pstring2 : pstring1;
}

// Rows per sheet by the major version: "11.0" gives 65536 and "12.0" gives 1048576. Text without a
// number converts to 0 and so gets the smallest limit.
int MaxExcelSor(const QString &pwersion)
{
    const int dot = pwersion.indexOf(u'.');
    const int major = (dot < 0 ? pwersion : pwersion.left(dot)).trimmed().toInt();
    if (major <= 7) return 16384;
    if (major <= 11) return 65536;
    return 1048576;
}

} // namespace kvarta
