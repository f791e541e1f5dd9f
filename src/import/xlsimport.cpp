#include "import/xlsimport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <utility>

#include "catalogue/fieldinfo.h"
#include "catalogue/tableclone.h"
#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "export/excelexport.h"
#include "export/sheetstream.h"
#include "export/spreadsheet.h"
#include "maintenance/sqlgen.h"
#include "util/altproc.h"
#include "util/floattext.h"
#include "util/errors.h"
#include "util/safefile.h"

namespace kvarta {

namespace {

const QString FixTable = QStringLiteral("$FIX");

// How a value reaches a column of a given catalogue type.
enum class ColumnKind { Text, Number, Date, Time, DateTime, Boolean };

ColumnKind columnKind(const QString &ptype)
{
    const QString t = ptype.trimmed().toUpper();
    static const QStringList text{QStringLiteral("VARCHAR"), QStringLiteral("TEXT"), QStringLiteral("CHAR"),
                                  QStringLiteral("CSTRING"), QStringLiteral("BLOB"), QStringLiteral("NVARCHAR"),
                                  QStringLiteral("NCHAR"), QStringLiteral("NTEXT"), QStringLiteral("VARYING")};
    // MySQL's catalogue names its text and binary types by their size (MEDIUMTEXT, VARBINARY ...).
    if (text.contains(t) || t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))
        || t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")))
        return ColumnKind::Text;
    if (t == QLatin1String("DATE")) return ColumnKind::Date;
    if (t == QLatin1String("TIME")) return ColumnKind::Time;
    if (t == QLatin1String("TIMESTAMP") || t.startsWith(QLatin1String("DATETIME")) || t == QLatin1String("SMALLDATETIME"))
        return ColumnKind::DateTime;
    if (t == QLatin1String("BOOLEAN") || t == QLatin1String("BIT")) return ColumnKind::Boolean;
    return ColumnKind::Number;
}

// Whether a text holds nothing but blanks and control characters (TrimBlanks would leave it empty).
bool allBlank(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0x20) return false;
    return true;
}

// Markers of floating columns among the scales of XlsImport::m_colScale.
constexpr int FloatingColumn = -2;
constexpr int SingleColumn = -3;

// The day a spreadsheet serial number counts from.
const QDate SerialEpoch(1899, 12, 30);

QDateTime serialDateTime(double serial)
{
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    return QDateTime(SerialEpoch, QTime(0, 0)).addMSecs(ms);
}

// An exact decimal text of a number: digits, an optional "-" and ".", no exponent; empty when the
// text is not a number. Blanks (also no-break ones) between digit groups are allowed, and either
// "," or "." as the decimal separator.
QString exactNumberText(QString s)
{
    s.remove(u' ');
    s.remove(QChar(0x00A0));
    s.remove(QChar(0x202F));
    s.replace(u',', u'.');
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(s).hasMatch()) return {};
    if (s.startsWith(u'+')) s.remove(0, 1);
    return s;
}

QString numberText(double d)
{
    // The shortest text that reads back as the same double, in plain notation, so that the server
    // turns it into an exact number without a detour through binary fractions.
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

std::optional<QDateTime> parseDateTimeText(const QString &ptext, bool withTime)
{
    const QString s = TrimBlanks(ptext);
    for (const QString &f : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy.MM.dd HH:mm:ss"), QStringLiteral("yyyy.MM.dd HH:mm"),
                             QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                             QStringLiteral("yyyy-MM-dd HH:mm")}) {
        if (!withTime) break;
        const QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid()) return dt;
    }
    QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        const QString full = DatumKiegeszit(s);
        if (!full.isEmpty() && JoDatum(full, false)) {
            try {
                d = HunStrToDate(full);
            } catch (const ConvertError &) {
                d = QDate();
            }
        }
    }
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    return std::nullopt;
}

std::optional<QTime> parseTimeText(const QString &ptext)
{
    const QString s = TrimBlanks(ptext);
    for (const QString &f : {QStringLiteral("H:mm:ss.zzz"), QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime t = QTime::fromString(s, f);
        if (t.isValid()) return t;
    }
    return std::nullopt;
}

// A database message as one list field: on one line, without the list's separator.
QString oneLine(const QString &ptext)
{
    QString s = ptext.simplified();
    s.replace(u';', u',');
    return s;
}

// A list line with each of its ";"-separated fields cut to ListFieldChars characters and the
// length of a cut one told, so that a huge value never floods a list, a stream or a list file.
constexpr qsizetype ListFieldChars = 200;

QString cutLongFields(const QString &pline)
{
    if (pline.size() <= ListFieldChars) return pline;
    QString out;
    qsizetype from = 0;
    for (;;) {
        qsizetype to = pline.indexOf(u';', from);
        const bool last = to < 0;
        if (last) to = pline.size();
        QStringView field = QStringView(pline).mid(from, to - from);
        if (field.size() > ListFieldChars) {
            QStringView part = field.left(ListFieldChars);
            if (part.back().isHighSurrogate()) part.chop(1);
            out += part;
            out += QStringLiteral("… (%1 karakter)").arg(field.size());
        } else {
            out += field;
        }
        if (last) return out;
        out += u';';
        from = to + 1;
    }
}

class BatchGuard {
public:
    // The run's few statements stay prepared while it lasts.
    explicit BatchGuard(Connection &c) : m_c(c)
    {
        m_c.beginBatch();
        m_c.setPreparedStatementCache(8);
    }
    ~BatchGuard()
    {
        m_c.setPreparedStatementCache(0);
        if (!m_done) {
            try {
                m_c.endBatch();
            } catch (...) {
            }
        }
    }
    void finish()
    {
        m_done = true;
        m_c.endBatch();
    }

private:
    Connection &m_c;
    bool m_done = false;
};

} // namespace

// The work on one spreadsheet row.
struct XlsImport::RowWork {
    QString t;                   // the collected text of the row
    int e = 0;                   // errors found
    QVector<QVariant> values;    // per defined column (m_columns)
    QVector<bool> set;           // the column has got a value
    QString keyText;             // the key values joined, for the working table's bookkeeping
    QVector<QVariant> keyValues; // per defined key column
};

bool XLSdefEll(const QString &pmodul, const QString &ptablanev, AXLSdef &pxlsdef, QString &maxoszlop)
{
    Query q(nullptr, QStringLiteral("q_xlsdef"));
    q.setConnection(dataModule()->q_sql->connection());
    q.setSqlText(QStringLiteral("SELECT TABLAMEZO, XLSOSZLOP, XLSROVATFEJ, TAROLHATO, TORZSTABLA, TORZSMEZO "
                                "FROM BEOVEZ WHERE MODUL = :PMODUL AND TABLANEV = :PTABLANEV"));
    q.setParamValue(QStringLiteral("PMODUL"), pmodul);
    q.setParamValue(QStringLiteral("PTABLANEV"), ptablanev);
    q.open();
    pxlsdef.clear();
    maxoszlop.clear();
    bool any = false;
    for (q.first(); !q.eof(); q.next()) {
        TXLSdef d;
        d.mezonev = TrimBlanks(q.asString(QStringLiteral("TABLAMEZO")));
        d.oszlop = TrimBlanks(q.asString(QStringLiteral("XLSOSZLOP")));
        d.fej = TrimBlanks(q.asString(QStringLiteral("XLSROVATFEJ")));
        if (d.oszlop.isEmpty() && d.fej.isEmpty()) {
            q.close();
            return false;
        }
        d.tarolhato = TrimBlanks(q.asString(QStringLiteral("TAROLHATO"))) == QLatin1String("I");
        d.torzstabla = TrimBlanks(q.asString(QStringLiteral("TORZSTABLA")));
        d.torzsmezo = trimRight(q.asString(QStringLiteral("TORZSMEZO")));
        if (d.torzstabla != FixTable) d.torzsmezo = TrimBlanks(d.torzsmezo);
        if (!d.oszlop.isEmpty() && d.oszlop != QLatin1String("-"))
            maxoszlop = MaxExcelOszlop(d.oszlop.toUpper(), maxoszlop);
        pxlsdef << d;
        any = true;
    }
    q.close();
    return any;
}

XlsImport::XlsImport()
    : m_opener([](const QString &f) { return sheet::SheetStream::open(f); })
{
    auto make = [](const char *name) { return std::make_unique<Query>(nullptr, QString::fromLatin1(name)); };
    q_select = make("q_select");
    q_insert = make("q_insert");
    q_update = make("q_update");
    q_upsert = make("q_upsert");
    q_beoszot = make("q_beoszot");
    qi_beolog = make("qi_beolog");
}

XlsImport::~XlsImport() = default;

void XlsImport::stopBeforeReading(const QString &message)
{
    m_result.outcome = ImportResult::Outcome::StoppedBeforeReading;
    m_result.stopReason = message;
    say(message);
}

// Steps before the workbook is opened: file, key, definitions and their names, working table
// name. False after a stop (its message shown).
bool XlsImport::prepare()
{
    const TXLSbeoparams &p = m_beoparams;
    if (p.filename.isEmpty()) {
        stopBeforeReading(QStringLiteral("Adja meg a beolvasandó fájl nevét! "));
        return false;
    }
    if (!QFileInfo(p.filename).isFile()) {
        stopBeforeReading(QStringLiteral("A megadott file nem létezik! "));
        return false;
    }
    int keynum = 0;
    m_keyList = p.beotabla.isEmpty() ? QString() : Kulcs(p.beotabla, keynum);
    if (m_keyList.isEmpty()) {
        stopBeforeReading(QStringLiteral("Az SQL tábla ") + p.beotabla
                          + QStringLiteral(" nem létezik, vagy hibás a kulcsmezők megadása "));
        return false;
    }
    if (!XLSdefEll(p.modul, p.beotabla, m_defs, m_maxoszlop)) {
        stopBeforeReading(QStringLiteral("Hiányzó adatok a beolvasás vezérlőben: ") + p.modul + QStringLiteral(" / ")
                          + p.beotabla);
        return false;
    }
    // Names read from the definitions become statement text: each must be a column of the target
    // table, and a dictionary a table with that column, as the catalogue knows them.
    const QStringList tableColumns = catalogueColumns(p.beotabla, q_select.get());
    for (TXLSdef &d : m_defs) {
        const int at = int(tableColumns.indexOf(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(d.mezonev) + QStringLiteral("$"),
            QRegularExpression::CaseInsensitiveOption)));
        if (at < 0) {
            stopBeforeReading(QStringLiteral("A beolvasás vezérlőben megadott mező nincs a táblában: ") + p.beotabla
                              + u'.' + d.mezonev);
            return false;
        }
        d.mezonev = tableColumns.at(at);
        if (!d.torzstabla.isEmpty() && d.torzstabla != FixTable && !d.torzsmezo.isEmpty()) {
            int len = 0;
            QString type;
            bool notNull = false;
            QStringList dictColumns = TableExists(d.torzstabla) ? catalogueColumns(d.torzstabla, q_select.get())
                                                                 : QStringList();
            // An unquoted name is upper case in the Firebird catalogue.
            if (dictColumns.isEmpty() && catalogueIs(DatabaseKind::Firebird) && d.torzstabla != d.torzstabla.toUpper()) {
                dictColumns = catalogueColumns(d.torzstabla.toUpper(), q_select.get());
                if (!dictColumns.isEmpty()) d.torzstabla = d.torzstabla.toUpper();
            }
            const int dat = int(dictColumns.indexOf(QRegularExpression(
                QStringLiteral("^") + QRegularExpression::escape(d.torzsmezo) + QStringLiteral("$"),
                QRegularExpression::CaseInsensitiveOption)));
            if (dat < 0 || !FieldInfo(d.torzstabla, dictColumns.at(dat), len, type, notNull)) {
                stopBeforeReading(QStringLiteral("A beolvasás vezérlőben megadott törzstábla vagy mező nem létezik: ")
                                  + d.torzstabla + u'.' + d.torzsmezo);
                return false;
            }
            d.torzsmezo = dictColumns.at(dat);
        }
    }
    if (p.hibatlan) {
        if (wtmpname.isEmpty()) wtmpname = Tmpname(QStringLiteral("ZID"), QStringLiteral("TMP_"));
        dropLeftWorkTables();
        if (TableExists(wtmpname)) {
            // One that could not be dropped is emptied.
            Query del(nullptr, QStringLiteral("q_tmpdelete"));
            del.setConnection(dataModule()->q_sql->connection());
            del.setSqlText(QStringLiteral("DELETE FROM ") + sqlIdentifier(wtmpname, catalogueKind()));
            del.execSql();
        }
        m_target = wtmpname;
    } else {
        m_target = p.beotabla;
    }
    return true;
}

ImportResult XlsImport::XLSBeolvas(ExportProgress *pbar, bool psilent)
{
    if (m_running) {
        ImportResult refused;
        refused.outcome = ImportResult::Outcome::Refused;
        refused.messages << QStringLiteral("Egy beolvasás már folyamatban van.");
        return refused;
    }
    m_running = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    m_result = ImportResult();
    runImport(pbar, psilent);
    return std::exchange(m_result, ImportResult());
}

void XlsImport::runImport(ExportProgress *pbar, bool psilent)
{
    m_seenKeys.clear();
    m_dictionaryCache.clear();
    m_inserted = m_updated = 0;
    int result = 0;
    Connection *conn = dataModule()->q_sql->connection();
    for (Query *q : {q_select.get(), q_insert.get(), q_update.get(), q_upsert.get(), q_beoszot.get(), qi_beolog.get()}) {
        q->close();
        q->setConnection(conn);
    }

    // The working table goes when the run ends, however it ends.
    struct DropAtEnd {
        XlsImport *imp;
        ~DropAtEnd()
        {
            if (imp) imp->dropWorkTable();
        }
    } dropAtEnd{m_beoparams.hibatlan ? this : nullptr};
    try {
        if (!prepare()) return;
    } catch (const Error &e) {
        stopBeforeReading(e.message());
        return;
    }

    const TXLSbeoparams &p = m_beoparams;
    const QString first = QStringLiteral("Beolvasás:") + p.beotabla + u' ' + p.modul + u' ' + p.sheet + u' ' + p.sheetname;
    m_hiba.clear();
    // The processed rows of an earlier run would read as this run's.
    m_oke.clear();
    m_okeStarted = false;
    addHiba(first);
    int currentRow = 0;
    try {
        // The workbook is read on a thread of its own while the rows are checked and stored.
        std::unique_ptr<sheet::SheetStream> book = sheet::readAhead(m_opener(p.filename));
        // Sheet: the number wins over the name; the last sheet of that name.
        const QStringList names = book->sheetNames();
        int index = 0;
        if (!p.sheet.trimmed().isEmpty()) {
            bool ok = false;
            index = p.sheet.trimmed().toInt(&ok) - 1;
            if (!ok || index < 0 || index >= names.size())
                throw InOutError(QStringLiteral("A munkafüzetben nincs %1. lap.").arg(p.sheet.trimmed()));
        } else if (!p.sheetname.isEmpty()) {
            index = int(names.lastIndexOf(p.sheetname));
            if (index < 0) throw InOutError(QStringLiteral("A munkafüzetben nincs ilyen nevű lap: ") + p.sheetname);
        }
        book->selectSheet(index);
        readRows(*book, pbar, result, currentRow);
    } catch (const SilentAbort &) {
        m_result.outcome = ImportResult::Outcome::StoppedByError;
    } catch (const Error &e) {
        m_result.outcome = ImportResult::Outcome::StoppedByError;
        m_result.stoppedAtRow = currentRow;
        m_result.stopReason = e.message();
        const QString where = currentRow > 0 ? QStringLiteral("A beolvasás a(z) %1. sornál megszakadt: ").arg(currentRow)
                                             : QStringLiteral("A beolvasás megszakadt: ");
        addHiba(where + oneLine(e.message()));
        if (m_okeStarted) addOke(where + oneLine(e.message()));
        say(where + e.message());
    }
    m_result.rejected = result;
    m_result.stored = m_inserted + m_updated;
    if (m_result.outcome == ImportResult::Outcome::StoppedByError) {
        if (listsChanged) listsChanged();
        return;
    }
    try {
        if (p.hibatlan && result == 0 && !psilent) {
            Veglegesit();
            m_result.moved = true;
        }
        addOke(QString());
        addHiba(QString());
        if (p.hibatlan && result > 0) {
            if (listsChanged) listsChanged();
            return;
        }
        if (!psilent) say(QStringLiteral("A beolvasás megtörtént"));
        if (TableExists(QStringLiteral("BEOLOG"))) writeLog();
    } catch (const Error &e) {
        m_result.outcome = ImportResult::Outcome::StoppedByError;
        m_result.stopReason = e.message();
        const QString where = QStringLiteral("A beolvasás véglegesítése nem sikerült: ");
        addHiba(where + oneLine(e.message()));
        addOke(where + oneLine(e.message()));
        say(where + e.message());
    }
    if (listsChanged) listsChanged();
}

void XlsImport::readRows(sheet::SheetStream &book, ExportProgress *pbar, int &result, int &currentRow)
{
    const TXLSbeoparams &p = m_beoparams;
    // Row 1: the headers.
    sheet::StreamRow row;
    bool pending = false;
    QVector<sheet::StreamCell> header;
    if (book.nextRow(row)) {
        if (row.number == 1) header = row.cells;
        else pending = true;
    }
    int structureErrors = 0;
    QStringList fieldList;
    QStringList keys;
    for (const QString &k : m_keyList.split(u',')) keys << k.trimmed();
    for (TXLSdef &d : m_defs) {
        if (d.oszlop != QLatin1String("-")) {
            d.tombindex = ExceloszlopX(d.oszlop);
            const QString h = d.tombindex >= 0 && d.tombindex < header.size() ? TrimBlanks(header.at(d.tombindex).text)
                                                                              : QString();
            if (!d.fej.isEmpty() && h != d.fej) {
                addHiba(QStringLiteral("Szerkezeti hiba :") + d.oszlop + QStringLiteral(" oszlop elvárt fejléce :") + d.fej
                              + QStringLiteral(", helyette  ") + h + QStringLiteral(" van"));
                ++structureErrors;
            }
        }
        fieldList << d.mezonev;
        d.kulcs = keys.contains(d.mezonev);
    }
    if (structureErrors > 0) {
        m_result.stopReason = QStringLiteral("A beolvasandó fájl szerkezete nem felel meg a definícióknak");
        say(m_result.stopReason);
        throw SilentAbort();
    }

    // The working table, with the columns of the table it copies and no key.
    if (p.hibatlan && !TableExists(wtmpname)) {
        bool made = false;
        try {
            made = TableClone(p.tmpfromtable.isEmpty() ? p.beotabla : p.tmpfromtable, wtmpname, true, false, true);
            if (made) markWorkTable();
        } catch (const Error &) {
            made = false;
        }
        if (!made) {
            m_result.stopReason = QStringLiteral("Átmeneti tábla készítési hiba: ") + wtmpname;
            say(m_result.stopReason);
            throw SilentAbort();
        }
    }

    // Statements: only the defined columns are written, so an updated row keeps the values of the
    // others.
    const std::optional<DatabaseKind> kind = catalogueKind();
    m_columns.clear();
    m_keyColumns.clear();
    bool keysNotNull = true;
    for (TXLSdef &d : m_defs) {
        if (!m_columns.contains(d.mezonev)) m_columns << d.mezonev;
        if (d.kulcs && !m_keyColumns.contains(d.mezonev)) m_keyColumns << d.mezonev;
        int len = 0;
        bool notNull = false;
        if (!FieldInfo(p.beotabla, d.mezonev, len, d.mezotipus, notNull)) d.mezotipus = QStringLiteral("missing");
        if (d.kulcs && !notNull) keysNotNull = false;
    }
    m_params = paramNames(m_columns);
    m_defColumn.clear();
    m_defKey.clear();
    m_defKind.clear();
    for (const TXLSdef &d : m_defs) {
        m_defColumn << int(m_columns.indexOf(d.mezonev));
        m_defKey << int(m_keyColumns.indexOf(d.mezonev));
        m_defKind << int(columnKind(d.mezotipus));
    }
    readColumnShapes();
    m_hasExistenceTest = !m_keyColumns.isEmpty();
    const GeneratedStatements g = sqlGenLines(m_target, m_columns, m_keyColumns.join(u','), kind);
    q_insert->setSql(g.insert);
    q_update->setSql(g.update);
    m_paramSlots.clear();
    if (m_hasExistenceTest) {
        QStringList sel;
        QStringList idents;
        for (const QString &c : m_columns) idents << sqlIdentifier(c, kind);
        sel << QStringLiteral("SELECT ") + idents.join(u',') + QStringLiteral(" FROM ") + sqlIdentifier(p.beotabla, kind);
        for (int i = 0; i < m_keyColumns.size(); ++i) {
            const QString param = m_params.at(m_columns.indexOf(m_keyColumns.at(i)));
            sel << (i == 0 ? QStringLiteral("WHERE ") : QStringLiteral(" AND ")) + sqlIdentifier(m_keyColumns.at(i), kind)
                       + QStringLiteral("= :") + param;
        }
        q_select->setSql(sel);
    }
    // Straight into the target on Firebird, one statement per row finds the row by its key and
    // updates it or inserts a new one. Whether it updated is told by the old key it returns: a
    // key column that cannot be NULL has no old value only when the row is new. Only with the
    // whole key defined: a part of it may match several rows, which the UPDATE would all change
    // while this statement refuses them.
    QSet<QString> tableKeys;
    for (const QString &k : keys)
        if (!k.isEmpty()) tableKeys.insert(k);
    m_upsert = false;
    if (m_hasExistenceTest && !p.hibatlan && kind == DatabaseKind::Firebird && keysNotNull
        && int(tableKeys.size()) == int(m_keyColumns.size())) {
        QStringList idents, params, keyIdents;
        for (int i = 0; i < m_columns.size(); ++i) {
            idents << sqlIdentifier(m_columns.at(i), kind);
            params << u':' + m_params.at(i);
        }
        for (const QString &k : m_keyColumns) keyIdents << sqlIdentifier(k, kind);
        q_upsert->setSql({QStringLiteral("UPDATE OR INSERT INTO ") + sqlIdentifier(m_target, kind) + QStringLiteral(" (")
                              + idents.join(u',') + u')',
                          QStringLiteral("VALUES (") + params.join(u',') + u')',
                          QStringLiteral("MATCHING (") + keyIdents.join(u',') + u')',
                          QStringLiteral("RETURNING OLD.") + keyIdents.first()});
        m_upsert = true;
    }

    addHiba(QStringLiteral("ROW;") + fieldList.join(u';'));
    m_okeStarted = true;
    addOke(QStringLiteral("Beolvasás:") + p.beotabla + u' ' + p.modul + u' ' + p.sheet + u' ' + p.sheetname);
    addOke(QStringLiteral("ROW;METHOD;") + fieldList.join(u';'));
    if (listsChanged) listsChanged();

    const int n = book.lastRow();
    if (pbar) {
        pbar->setRange(0, qMax(n, 0));
        pbar->setPosition(1);
    }
    Connection *conn = q_insert->connection();
    BatchGuard batch(*conn);
    int done = 0;
    while (pending || book.nextRow(row)) {
        pending = false;
        if (row.number < 2) continue;
        currentRow = row.number;
        RowWork w;
        const bool stored = checkRow(row.cells, w) && storeRow(row.number, w);
        if (stored || w.e > 0) ++m_result.rowsRead;
        if (w.e > 0) {
            addHiba(QString::number(row.number) + QStringLiteral(";ERROR;") + w.t);
            ++result;
        }
        ++done;
        if (pbar) pbar->setPosition(n > 0 ? qMin(row.number, n) : done);
        if (done % 10 == 0) {
            if (listsChanged && done % 1000 == 0) listsChanged();
            if (pbar) pbar->processEvents();
        }
        if (!conn->connected()) throw DatabaseError(QStringLiteral("The connection was closed."));
    }
    currentRow = 0;
    batch.finish();
}

// Steps of one row up to its statement; false when the row is empty (skipped) or rejected.
bool XlsImport::checkRow(const QVector<sheet::StreamCell> &cells, RowWork &w)
{
    auto cellAt = [&cells](int i) -> const sheet::StreamCell * {
        return i >= 0 && i < cells.size() ? &cells.at(i) : nullptr;
    };
    bool any = false;
    for (const TXLSdef &d : m_defs)
        if (const sheet::StreamCell *c = d.oszlop != QLatin1String("-") ? cellAt(d.tombindex) : nullptr)
            if (!allBlank(c->text)) {
                any = true;
                break;
            }
    if (!any) return false;
    w.t.reserve(m_rowTextHint);

    w.values = QVector<QVariant>(m_columns.size());
    w.set = QVector<bool>(m_columns.size(), false);
    w.keyValues = QVector<QVariant>(m_keyColumns.size());
    for (const TXLSdef &d : m_defs) {
        const bool fromSheet = d.oszlop != QLatin1String("-");
        const sheet::StreamCell *cell = fromSheet ? cellAt(d.tombindex) : nullptr;
        QString c;
        if (fromSheet) c = cell ? cell->text : QString();
        else if (d.torzstabla == FixTable) c = d.torzsmezo;
        if (cell && cell->tooLong) {
            // The reader kept only its beginning: such a value is never stored cut.
            ++w.e;
            w.t += d.mezonev + QStringLiteral(" túl hosszú (több mint %1 karakter);").arg(sheet::MaxCellChars);
            continue;
        }
        if (cell && cell->formulaWithoutValue) {
            // Nothing to store: the value was never calculated (the file's program does not
            // calculate); 0 or an empty text would be a value the sheet does not hold.
            ++w.e;
            w.t += d.mezonev + QStringLiteral(" képlet, kiszámított érték nélkül (mentse újra a munkafüzetet táblázatkezelővel);");
            continue;
        }
        if ((d.kulcs || !d.tarolhato) && c.isEmpty()) {
            ++w.e;
            w.t += d.mezonev + QStringLiteral(" üres;");
        }
        // An empty value that may stay empty has nothing to look up in its dictionary.
        const bool emptyAllowed = d.tarolhato && !d.kulcs && allBlank(c);
        if (w.e == 0 && !emptyAllowed && !d.torzstabla.isEmpty() && !d.torzsmezo.isEmpty() && d.torzstabla != FixTable) {
            if (!dictionaryHas(d, c)) {
                ++w.e;
                w.t += d.mezonev + QStringLiteral(" nincs a törzsben;");
            }
        }
        if (w.e != 0) continue;
        QString v;
        if (fromSheet) {
            // A text as it is; a number into a number column with all its digits; anything else
            // (a number into a text column, dates, times, booleans) as the sheet shows it.
            const int type = cell ? cell->value.typeId() : QMetaType::UnknownType;
            if (type == QMetaType::QString) v = TrimBlanks(cell->value.toString());
            else if (type == QMetaType::Double && ColumnKind(m_defKind.at(int(&d - m_defs.constData()))) == ColumnKind::Number)
                v = AnyToText(cell->value);
            else if (cell && !cell->value.isNull()) v = TrimBlanks(cell->text);
        } else {
            v = c;
        }
        if (v.isEmpty() && !d.tarolhato) {
            w.t += u';';
            ++w.e;
            continue;
        }
        // The list shows the value as the column stores it (a number rounded to its scale).
        QString why;
        const bool bound = bindValue(d, cell, v, w, why);
        w.t += v;
        w.t += u';';
        if (!bound) {
            ++w.e;
            w.t += d.mezonev + u' ' + why + u';';
        }
    }
    m_rowTextHint = qMax(m_rowTextHint, qMin<qsizetype>(w.t.size() + 32, 4096));
    return w.e == 0;
}

// The value of one definition into the statements' parameters; false (the row rejected, the
// reason in its text) for a value its column cannot hold.
bool XlsImport::bindValue(const TXLSdef &d, const sheet::StreamCell *cell, QString &v, RowWork &w, QString &why)
{
    const int def = int(&d - m_defs.constData());
    const int col = m_defColumn.at(def);
    auto put = [&](const QVariant &value) {
        w.values[col] = value;
        w.set[col] = true;
        if (d.kulcs) {
            w.keyValues[m_defKey.at(def)] = value;
            w.keyText += v + QChar(0x1F);
        }
    };
    auto reject = [&](const QString &reason) {
        why = reason;
        return false;
    };
    const int scale = col < m_colScale.size() ? m_colScale.at(col) : -1;
    const ColumnKind kind = ColumnKind(m_defKind.at(def));
    const QVariant typed = cell ? QVariant() : QVariant(v);
    const QVariant &own = cell ? cell->value : typed;
    // A key of a number or date column is bound as such too (a text would be read by the
    // server's rules, where "1234,5" is no number).
    if (kind == ColumnKind::Text) {
        // A binary column takes the hex text binary values are exported as.
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        if (col < m_colBinary.size() && m_colBinary.at(col) && hex.match(v).hasMatch()) put(QByteArray::fromHex(v.toLatin1()));
        // An empty value is the empty text on every server: a null QString goes as NULL through
        // Qt's drivers.
        else put(v.isNull() ? QStringLiteral("") : v);
        return true;
    }
    if (col < m_colBound.size() && m_colBound.at(col)) {
        // A whole number as such (an empty value as 0, as in any number column).
        if (v.isEmpty() || own.typeId() == QMetaType::Bool) {
            put(qulonglong(!v.isEmpty() && own.toBool() ? 1 : 0));
            return true;
        }
        QString digits;
        if (own.typeId() == QMetaType::Double) {
            const double x = own.toDouble();
            if (!std::isfinite(x) || x != std::trunc(x) || std::fabs(x) >= 18446744073709551616.0)
                return reject(QStringLiteral("nem egész szám: ") + v);
            digits = numberText(x);
        } else if (own.typeId() == QMetaType::QString) {
            digits = exactNumberText(own.toString().trimmed());
            // "12.0" is a whole number too.
            static const QRegularExpression zeros(QStringLiteral("\\.0*$"));
            digits.remove(zeros);
        }
        // Anything else as in other columns of the type (a BIT takes "IGEN" or "TRUE" too).
        if (!digits.isEmpty()) {
            bool ok = false;
            const QVariant number = digits.startsWith(u'-') ? QVariant(digits.toLongLong(&ok)) : QVariant(digits.toULongLong(&ok));
            if (!ok) return reject(QStringLiteral("nem egész szám: ") + v);
            put(number);
            return true;
        }
    }
    if (v.isEmpty()) {
        // An empty value of a number column is stored as 0; a date or time has no such value.
        if (kind == ColumnKind::Number || kind == ColumnKind::Boolean) put(kind == ColumnKind::Boolean ? QVariant(false) : QVariant(0));
        else put(QVariant());
        return true;
    }
    const int type = own.typeId();
    switch (kind) {
    case ColumnKind::Number: {
        if (type == QMetaType::Bool) {
            put(own.toBool() ? 1 : 0);
            return true;
        }
        if (type == QMetaType::Double && !std::isfinite(own.toDouble())) return reject(QStringLiteral("nem szám: ") + v);
        if (scale == FloatingColumn || scale == SingleColumn) {
            // The number itself: a server reading decimal text need not find the nearest double.
            // A text may carry an exponent (a workbook keeps the digits of such a value as text).
            bool ok = type == QMetaType::Double;
            double x = ok ? own.toDouble() : 0;
            if (type == QMetaType::QString) {
                const QString plain = exactNumberText(own.toString().trimmed());
                x = plain.isEmpty() ? QLocale::c().toDouble(own.toString().trimmed(), &ok) : plain.toDouble(&ok);
            }
            if (!ok || !std::isfinite(x)) return reject(QStringLiteral("nem szám: ") + v);
            if (scale == SingleColumn) put(QVariant::fromValue(float(x)));
            else put(x);
            return true;
        }
        QString exact = type == QMetaType::Double ? numberText(own.toDouble())
                        : type == QMetaType::QString ? exactNumberText(own.toString().trimmed()) : QString();
        if (exact.isEmpty()) return reject(QStringLiteral("nem szám: ") + v);
        const qsizetype dot = exact.indexOf(u'.');
        if (scale >= 0 && dot >= 0 && exact.size() - dot - 1 > scale) {
            // The server keeps the column's decimals: the list shows what it stores.
            exact = decimalTextAtScale(exact, scale);
            v = QString(exact).replace(u'.', QLocale().decimalPoint());
        }
        put(exact);
        return true;
    }
    case ColumnKind::Date:
    case ColumnKind::DateTime: {
        if (kind == ColumnKind::Date && type == QMetaType::QDate && own.toDate().isValid()) {
            put(own);
            return true;
        }
        QDateTime dt;
        if (type == QMetaType::QDate) dt = QDateTime(own.toDate(), QTime(0, 0));
        else if (type == QMetaType::QDateTime) dt = own.toDateTime();
        else if (type == QMetaType::Double) dt = serialDateTime(own.toDouble());
        else if (type == QMetaType::QString) {
            if (auto parsed = parseDateTimeText(own.toString(), kind == ColumnKind::DateTime)) dt = *parsed;
        }
        if (!dt.isValid()) return reject(QStringLiteral("nem dátum: ") + v);
        if (kind == ColumnKind::Date) put(dt.date());
        else put(dt);
        return true;
    }
    case ColumnKind::Time: {
        QTime t;
        if (type == QMetaType::QTime) t = own.toTime();
        else if (type == QMetaType::QDateTime) t = own.toDateTime().time();
        else if (type == QMetaType::Double) t = serialDateTime(own.toDouble()).time();
        else if (type == QMetaType::QString) t = parseTimeText(own.toString()).value_or(QTime());
        if (!t.isValid()) return reject(QStringLiteral("nem időpont: ") + v);
        put(t);
        return true;
    }
    case ColumnKind::Boolean: {
        if (type == QMetaType::Bool) put(own.toBool());
        else if (type == QMetaType::Double) put(own.toDouble() != 0);
        else {
            const QString s = v.toUpper();
            static const QStringList yes{QStringLiteral("I"), QStringLiteral("IGEN"), QStringLiteral("IGAZ"),
                                         QStringLiteral("TRUE"), QStringLiteral("1")};
            static const QStringList no{QStringLiteral("N"), QStringLiteral("NEM"), QStringLiteral("HAMIS"),
                                        QStringLiteral("FALSE"), QStringLiteral("0")};
            if (yes.contains(s)) put(true);
            else if (no.contains(s)) put(false);
            else return reject(QStringLiteral("nem logikai érték: ") + v);
        }
        return true;
    }
    case ColumnKind::Text:
        break;
    }
    return true;
}

bool XlsImport::dictionaryHas(const TXLSdef &d, const QString &value)
{
    // A dictionary does not change during a run unless the run writes into it.
    const bool cacheable = d.torzstabla.compare(m_beoparams.beotabla, Qt::CaseInsensitive) != 0
                           && d.torzstabla.compare(m_target, Qt::CaseInsensitive) != 0;
    const QString key = d.torzstabla + QChar(0x1F) + d.torzsmezo + QChar(0x1F) + value;
    if (cacheable) {
        const auto it = m_dictionaryCache.constFind(key);
        if (it != m_dictionaryCache.constEnd()) return it.value();
    }
    const std::optional<DatabaseKind> kind = catalogueKind();
    q_beoszot->close();
    q_beoszot->setSqlText(QStringLiteral("SELECT COUNT(*) AS DB FROM ") + sqlIdentifier(d.torzstabla, kind)
                          + QStringLiteral(" WHERE ") + sqlIdentifier(d.torzsmezo, kind) + QStringLiteral(" = :ERTEK"));
    q_beoszot->setParamValue(QStringLiteral("ERTEK"), value);
    q_beoszot->open();
    const bool found = q_beoszot->value(QStringLiteral("DB")).toLongLong() > 0;
    q_beoszot->close();
    if (cacheable) {
        if (m_dictionaryCache.size() > 100000) m_dictionaryCache.clear();
        m_dictionaryCache.insert(key, found);
    }
    return found;
}

// What each defined column does with a value: the decimals a number keeps there (the servers
// round to them), whether it is a floating column, whether it holds bytes.
void XlsImport::readColumnShapes()
{
    const std::optional<DatabaseKind> kind = catalogueKind();
    QStringList idents;
    for (const QString &c : m_columns) idents << sqlIdentifier(c, kind);
    Query q(nullptr, QStringLiteral("q_columnshapes"));
    q.setConnection(dataModule()->q_sql->connection());
    q.setSqlText(QStringLiteral("SELECT ") + idents.join(u',') + QStringLiteral(" FROM ")
                 + sqlIdentifier(m_beoparams.beotabla, kind) + QStringLiteral(" WHERE 1 = 0"));
    q.open();
    m_colScale = QVector<int>(m_columns.size(), -1);
    m_colBinary = QVector<bool>(m_columns.size(), false);
    m_colBound = QVector<bool>(m_columns.size(), false);
    for (int i = 0; i < m_columns.size() && i < q.fields().size(); ++i) {
        const FieldDef &f = q.fields().at(i);
        // MySQL reads the characters of a text as the bits of a BIT, and the text '0' as the year
        // 2000 where the number 0 is the year 0000: these two take numbers.
        const QString type = m_defs.value(m_defColumn.indexOf(i)).mezotipus.trimmed().toUpper();
        m_colBound[i] = kind == DatabaseKind::MySql && (type == QLatin1String("BIT") || type == QLatin1String("YEAR"));
        switch (f.dataType) {
        case FieldType::ftSmallint: case FieldType::ftInteger: case FieldType::ftLargeint: case FieldType::ftWord:
        case FieldType::ftLongWord: case FieldType::ftShortint: case FieldType::ftByte: case FieldType::ftAutoInc:
            m_colScale[i] = 0;
            break;
        case FieldType::ftBCD: case FieldType::ftFMTBcd:
            m_colScale[i] = f.scale;
            break;
        case FieldType::ftSingle:
            m_colScale[i] = SingleColumn;
            break;
        case FieldType::ftFloat: case FieldType::ftExtended:
            m_colScale[i] = FloatingColumn;
            break;
        case FieldType::ftBlob: case FieldType::ftBytes: case FieldType::ftVarBytes: {
            // MySQL reports text of a binary collation as bytes too; its catalogue type tells.
            m_colBinary[i] = kind != DatabaseKind::MySql || type.contains(QLatin1String("BLOB")) || type.contains(QLatin1String("BINARY"));
            break;
        }
        default:
            break;
        }
    }
    q.close();
}

// Inserts or updates a checked row; a row the database refuses is rejected with its message.
bool XlsImport::storeRow(int rowNumber, RowWork &w)
{
    const bool workTable = m_beoparams.hibatlan;
    bool exists = false;
    try {
        // The statements' parameters by position, found once per run (their texts do not change).
        auto bind = [&](Query &q, bool withOld) {
            QVector<int> &positions = m_paramSlots[&q];
            if (positions.isEmpty()) {
                for (int i = 0; i < m_columns.size(); ++i) {
                    const QueryParam *p = q.findParam(m_params.at(i));
                    positions << (p ? int(p - q.params().constData()) : -1);
                }
                for (int k = 0; k < m_keyColumns.size(); ++k) {
                    const QueryParam *p =
                        q.findParam(QStringLiteral("OLD_") + m_params.at(m_columns.indexOf(m_keyColumns.at(k))));
                    positions << (p ? int(p - q.params().constData()) : -1);
                }
            }
            QVector<QueryParam> &params = q.params();
            auto set = [&params](int slot, const QVariant &value) {
                if (slot < 0) return;
                QueryParam &p = params[slot];
                if (value.isNull()) {
                    p.isNull = true;
                    p.value = QVariant(QMetaType(QMetaType::QString));
                    p.dataType = FieldType::ftString;
                } else {
                    p.isNull = false;
                    p.value = value;
                    p.dataType = fieldTypeOfMeta(value.metaType());
                }
            };
            for (int i = 0; i < m_columns.size(); ++i) set(positions.at(i), w.set.at(i) ? w.values.at(i) : QVariant());
            if (withOld)
                for (int k = 0; k < m_keyColumns.size(); ++k) set(positions.at(m_columns.size() + k), w.keyValues.at(k));
        };
        if (m_upsert) {
            bind(*q_upsert, false);
            q_upsert->open();
            const bool updated = !q_upsert->isEmpty() && !q_upsert->isNull(0);
            q_upsert->close();
            if (updated) ++m_updated;
            else ++m_inserted;
            addOke(QString::number(rowNumber) + u';' + (updated ? QStringLiteral("UPDATE;") : QStringLiteral("INSERT;")) + w.t);
            return true;
        }
        if (m_hasExistenceTest) {
            bind(*q_select, false);
            q_select->open();
            exists = !q_select->isEmpty();
            q_select->close();
        }
        bool update = exists;
        if (workTable) {
            // The working table has no key: a key seen earlier in this run updates its row there.
            const bool seen = m_hasExistenceTest && m_seenKeys.contains(w.keyText);
            if (seen) {
                bind(*q_update, true);
                q_update->execSql();
            } else {
                bind(*q_insert, false);
                q_insert->execSql();
                if (m_hasExistenceTest) m_seenKeys.insert(w.keyText);
            }
            update = exists || seen;
        } else if (update) {
            bind(*q_update, true);
            q_update->execSql();
        } else {
            bind(*q_insert, false);
            q_insert->execSql();
        }
        if (update) ++m_updated;
        else ++m_inserted;
        addOke(QString::number(rowNumber) + u';' + (update ? QStringLiteral("UPDATE;") : QStringLiteral("INSERT;")) + w.t);
        return true;
    } catch (const DatabaseError &e) {
        if (!q_insert->connection()->connected()) throw;
        ++w.e;
        w.t += oneLine(e.message()) + u';';
        return false;
    }
}

void XlsImport::Veglegesit()
{
    const TXLSbeoparams &p = m_beoparams;
    const std::optional<DatabaseKind> kind = catalogueKind();
    const QString target = sqlIdentifier(p.beotabla, kind);
    const QString source = sqlIdentifier(wtmpname, kind);
    QStringList cols, srcCols, sets, on;
    for (const QString &c : m_columns) {
        const QString id = sqlIdentifier(c, kind);
        cols << id;
        srcCols << QStringLiteral("S.") + id;
        if (!m_keyColumns.contains(c)) sets << id + QStringLiteral(" = S.") + id;
    }
    for (const QString &k : m_keyColumns) {
        const QString id = sqlIdentifier(k, kind);
        on << QStringLiteral("T.") + id + QStringLiteral(" = S.") + id;
    }
    QString sql;
    if (m_keyColumns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
              + QStringLiteral(") SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + source;
    } else if (kind == DatabaseKind::MySql) {
        QStringList upd;
        for (const QString &c : m_columns)
            if (!m_keyColumns.contains(c))
                upd << sqlIdentifier(c, kind) + QStringLiteral(" = VALUES(") + sqlIdentifier(c, kind) + u')';
        sql = QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
              + QStringLiteral(") SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + source;
        if (!upd.isEmpty()) sql += QStringLiteral(" ON DUPLICATE KEY UPDATE ") + upd.join(QStringLiteral(", "));
    } else {
        // One statement: what the target already has is updated, the rest inserted, all or none.
        sql = QStringLiteral("MERGE INTO ") + target + QStringLiteral(" T USING ") + source + QStringLiteral(" S ON (")
              + on.join(QStringLiteral(" AND ")) + u')';
        if (!sets.isEmpty()) sql += QStringLiteral(" WHEN MATCHED THEN UPDATE SET ") + sets.join(QStringLiteral(", "));
        sql += QStringLiteral(" WHEN NOT MATCHED THEN INSERT (") + cols.join(QStringLiteral(", "))
               + QStringLiteral(") VALUES (") + srcCols.join(QStringLiteral(", ")) + u')';
        if (kind == DatabaseKind::SqlServer) sql += u';';
    }
    Query q(nullptr, QStringLiteral("q_veglegesit"));
    q.setConnection(dataModule()->q_sql->connection());
    q.setSqlText(sql);
    q.execSql();
    addOke(QStringLiteral("Véglegesítve a(z) %1 táblában: %2 új sor, %3 módosított sor")
               .arg(p.beotabla)
               .arg(m_inserted)
               .arg(m_updated));
}

namespace {

void dropTable(Connection *pconn, const QString &ptable)
{
    Query drop(nullptr, QStringLiteral("q_tmpdrop"));
    drop.setConnection(pconn);
    drop.setSqlText(QStringLiteral("DROP TABLE ") + sqlIdentifier(ptable, catalogueKind()));
    drop.execSql();
}

} // namespace

// A working table's description on Firebird: the connection that made it, so that a later run can
// tell the table of a live run from one left by a run that was killed.
const QString WorkTableMark = QStringLiteral("kvarta import, connection ");

void XlsImport::markWorkTable()
{
    if (!catalogueIs(DatabaseKind::Firebird)) return;
    Query q(nullptr, QStringLiteral("q_tmpmark"));
    q.setConnection(dataModule()->q_sql->connection());
    q.setSqlText(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    q.open();
    const qint64 connection = q.value(0).toLongLong();
    q.close();
    q.setSqlText(QStringLiteral("COMMENT ON TABLE ") + sqlIdentifier(wtmpname, catalogueKind()) + QStringLiteral(" IS '")
                 + WorkTableMark + QString::number(connection) + u'\'');
    q.execSql();
}

// Working tables left by runs that were killed: global temporary tables on Firebird, whose rows
// went with the killed run's connection; their definitions are dropped here. Only a table whose
// connection is gone: a live run's table is in use, and dropping it would wait for that run.
void XlsImport::dropLeftWorkTables()
{
    if (!catalogueIs(DatabaseKind::Firebird)) {
        dropWorkTable();
        return;
    }
    Connection *conn = dataModule()->q_sql->connection();
    Query q(nullptr, QStringLiteral("q_tmplist"));
    q.setConnection(conn);
    // A description of any length is compared by its beginning only.
    const QString description = QStringLiteral("CAST(SUBSTRING(R.RDB$DESCRIPTION FROM 1 FOR 60) AS VARCHAR(60))");
    q.setSqlText(QStringLiteral("SELECT TRIM(R.RDB$RELATION_NAME) FROM RDB$RELATIONS R "
                                "WHERE R.RDB$RELATION_NAME STARTING WITH 'TMP_ZID_' AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND ")
                 + description + QStringLiteral(" STARTING WITH '") + WorkTableMark
                 + QStringLiteral("' AND NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A WHERE ") + description + QStringLiteral(" = '")
                 + WorkTableMark + QStringLiteral("' || A.MON$ATTACHMENT_ID)"));
    q.open();
    QStringList left;
    for (q.first(); !q.eof(); q.next()) left << q.value(0).toString();
    q.close();
    for (const QString &name : left) {
        try {
            dropTable(conn, name);
        } catch (const DatabaseError &) {
            // Another user's table (only its owner may drop it) stays.
            if (!conn->connected()) throw;
        }
    }
}

void XlsImport::dropWorkTable()
{
    try {
        // The run's statements on the table hold it in use.
        for (Query *q : {q_select.get(), q_insert.get(), q_update.get(), q_upsert.get()}) {
            q->close();
            q->clearSql();
        }
        Connection *conn = dataModule()->q_sql->connection();
        if (wtmpname.isEmpty() || !conn || !conn->connected() || !TableExists(wtmpname)) return;
        dropTable(conn, wtmpname);
    } catch (const Error &) {
        // Left for the next run, which drops or empties it.
    }
}

void XlsImport::addOke(const QString &pline)
{
    if (okeLine) okeLine(cutLongFields(pline));
    else m_oke << cutLongFields(pline);
}

void XlsImport::addHiba(const QString &pline)
{
    if (hibaLine) hibaLine(cutLongFields(pline));
    else m_hiba << cutLongFields(pline);
}

void XlsImport::writeLog()
{
    qi_beolog->close();
    qi_beolog->setSqlText(QStringLiteral("INSERT INTO BEOLOG (FILENEV, MIKOR, TABLANEV, STATUS, TOROLMIKOR, JELLEG, JUZER) "
                                         "VALUES (:FILENEV, :MIKOR, :TABLANEV, :STATUS, :TOROLMIKOR, :JELLEG, :JUZER)"));
    qi_beolog->setParamValue(QStringLiteral("FILENEV"), m_beoparams.filename);
    qi_beolog->setParamValue(QStringLiteral("MIKOR"),
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")));
    qi_beolog->setParamValue(QStringLiteral("TABLANEV"), m_beoparams.beotabla);
    qi_beolog->setParamValue(QStringLiteral("STATUS"), QStringLiteral("B"));
    qi_beolog->setParamValue(QStringLiteral("TOROLMIKOR"), QString());
    qi_beolog->setParamValue(QStringLiteral("JELLEG"), QStringLiteral("N"));
    qi_beolog->setParamValue(QStringLiteral("JUZER"), QStringLiteral("ZID"));
    qi_beolog->execSql();
}

QString importListFileName(const QString &poutputpath)
{
    const QDir dir(poutputpath.isEmpty() ? QDir::currentPath() : poutputpath);
    return dir.filePath(QStringLiteral("TMP_oke_")
                        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"))
                        + QStringLiteral(".CSV"));
}

void writeImportList(const QString &pfile, const QStringList &plines)
{
    SafeFileWriter f(pfile);
    QByteArray data;
    for (const QString &l : plines) data += l.toUtf8() + "\r\n";
    if (!f.open() || !f.write(data) || !f.commit())
        throw InOutError(QStringLiteral("A fájl nem írható: ") + pfile + QStringLiteral(" (") + f.errorString() + u')');
}

} // namespace kvarta
