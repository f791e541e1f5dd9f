#include "db/query.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTime>

#include "db/connection.h"
#include "db/sqlparams.h"
#include "util/errors.h"

namespace kvarta {

namespace {

constexpr int FetchChunk = 64;

FieldType typeFromMeta(const QMetaType &mt)
{
    switch (mt.id()) {
    case QMetaType::QString: return FieldType::ftString;
    case QMetaType::Short: return FieldType::ftSmallint;
    case QMetaType::Int: return FieldType::ftInteger;
    case QMetaType::UInt: return FieldType::ftLongWord;
    case QMetaType::LongLong: return FieldType::ftLargeint;
    case QMetaType::ULongLong: return FieldType::ftLargeint;
    case QMetaType::Bool: return FieldType::ftBoolean;
    case QMetaType::Double: return FieldType::ftFloat;
    case QMetaType::Float: return FieldType::ftSingle;
    case QMetaType::QDate: return FieldType::ftDate;
    case QMetaType::QTime: return FieldType::ftTime;
    case QMetaType::QDateTime: return FieldType::ftDateTime;
    case QMetaType::QByteArray: return FieldType::ftBlob;
    default: return FieldType::ftUnknown;
    }
}

FieldType scaled(int precision, int scale)
{
    return (precision <= 18 && scale <= 4) ? FieldType::ftBCD : FieldType::ftFMTBcd;
}

// Firebird: QSqlField::typeID() is the XSQLVAR sqltype; for blobs and text the "precision" Qt
// reports is the absolute sqlscale, which for blobs carries the character set (0 = binary).
FieldType firebirdType(const QSqlField &f)
{
    const int t = f.typeID() & ~1;
    const int scale = f.precision();
    switch (t) {
    case 448: return FieldType::ftString;                          // VARYING
    case 452: return FieldType::ftFixedChar;                       // TEXT
    case 500: return scale > 0 ? scaled(4, scale) : FieldType::ftSmallint;
    case 496: return scale > 0 ? scaled(9, scale) : FieldType::ftInteger;
    case 580: return scale > 0 ? scaled(18, scale) : FieldType::ftLargeint;
    case 482: return FieldType::ftSingle;
    case 480: case 530: return FieldType::ftFloat;
    case 510: return FieldType::ftTimeStamp;
    case 570: return FieldType::ftDate;
    case 560: return FieldType::ftTime;
    case 520: return scale > 0 ? FieldType::ftMemo : FieldType::ftBlob;
    case 32764: return FieldType::ftBoolean;
    default: return FieldType::ftUnknown;
    }
}

FieldType mysqlType(const QSqlField &f)
{
    switch (f.typeID()) {
    case 0: case 246: return scaled(f.length(), f.precision());
    case 1: return FieldType::ftShortint;
    case 2: case 13: return FieldType::ftSmallint;
    case 3: case 9: return FieldType::ftInteger;
    case 8: return FieldType::ftLargeint;
    case 4: return FieldType::ftSingle;
    case 5: return FieldType::ftFloat;
    case 7: case 12: return FieldType::ftDateTime;
    case 10: return FieldType::ftDate;
    case 11: return FieldType::ftTime;
    case 15: case 253: return f.metaType().id() == QMetaType::QByteArray ? FieldType::ftVarBytes : FieldType::ftString;
    case 254: return f.metaType().id() == QMetaType::QByteArray ? FieldType::ftBytes : FieldType::ftFixedChar;
    case 249: case 250: case 251: case 252: case 245:
        return f.metaType().id() == QMetaType::QString ? FieldType::ftMemo : FieldType::ftBlob;
    case 16: return FieldType::ftLargeint;
    default: return typeFromMeta(f.metaType());
    }
}

FieldType odbcType(const QSqlField &f)
{
    switch (f.typeID()) {
    case 1: return FieldType::ftFixedChar;
    case 12: return FieldType::ftString;
    case -1: return FieldType::ftMemo;
    case -8: return FieldType::ftFixedChar;
    case -9: return FieldType::ftWideString;
    case -10: return FieldType::ftWideMemo;
    case 2: case 3: return scaled(f.length(), f.precision());
    case 5: return FieldType::ftSmallint;
    case 4: return FieldType::ftInteger;
    case 7: return FieldType::ftSingle;
    case 6: case 8: return FieldType::ftFloat;
    case -7: return FieldType::ftBoolean;
    case -6: return FieldType::ftByte;
    case -5: return FieldType::ftLargeint;
    case -2: return FieldType::ftBytes;
    case -3: return FieldType::ftVarBytes;
    case -4: return FieldType::ftBlob;
    case 91: case 9: return FieldType::ftDate;
    case 92: case 10: return FieldType::ftTime;
    case 93: case 11: return FieldType::ftDateTime;
    case -11: return FieldType::ftGuid;
    default: return typeFromMeta(f.metaType());
    }
}

int defaultDisplayWidth(FieldType t, int size, int precision)
{
    switch (t) {
    case FieldType::ftString: case FieldType::ftFixedChar: case FieldType::ftWideString:
        return qMax(1, size);
    case FieldType::ftSmallint: case FieldType::ftShortint: case FieldType::ftByte: case FieldType::ftWord:
        return 6;
    case FieldType::ftInteger: case FieldType::ftAutoInc: case FieldType::ftLongWord:
        return 11;
    case FieldType::ftLargeint:
        return 20;
    case FieldType::ftBCD: case FieldType::ftFMTBcd:
        return qMax(3, precision + 2);
    case FieldType::ftFloat: case FieldType::ftSingle: case FieldType::ftExtended: case FieldType::ftCurrency:
        return 10;
    case FieldType::ftBoolean:
        return 5;
    case FieldType::ftDate:
        return 10;
    case FieldType::ftTime:
        return 8;
    case FieldType::ftDateTime: case FieldType::ftTimeStamp:
        return 19;
    default:
        return 10;
    }
}

bool isTextType(FieldType t)
{
    return t == FieldType::ftString || t == FieldType::ftFixedChar || t == FieldType::ftWideString
        || t == FieldType::ftMemo || t == FieldType::ftWideMemo;
}

QString numberText(QString text)
{
    const QChar dp = QLocale().decimalPoint().at(0);
    if (dp != u'.') text.replace(u'.', dp);
    return text;
}

} // namespace

Query::Query(QObject *owner, const QString &componentName) : QObject(owner)
{
    setObjectName(componentName);
}

Query::~Query() = default;

void Query::setConnection(Connection *c)
{
    if (m_conn == c) return;
    close();
    m_conn = c;
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    reparse();
}

void Query::setSqlText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setSql(t.split(u'\n'));
}

void Query::setSqlLine(int index, const QString &line)
{
    close();
    while (m_sql.size() <= index) m_sql << QString();
    m_sql[index] = line;
    reparse();
}

void Query::reparse()
{
    const ParsedSql parsed = parseSqlParams(sqlText());
    QVector<QueryParam> params;
    for (const QString &name : parsed.names) {
        QueryParam p;
        p.name = name;
        if (const QueryParam *old = findParam(name)) {
            p.value = old->value;
            p.isNull = old->isNull;
            p.dataType = old->dataType;
        }
        params << p;
    }
    m_params = params;
    m_positional = parsed.positional;
    m_markerParams = parsed.markerParams;
}

QueryParam *Query::findParam(const QString &name)
{
    for (QueryParam &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

QueryParam &Query::paramByName(const QString &name)
{
    if (QueryParam *p = findParam(name)) return *p;
    throw ProgramError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::setParamValue(const QString &name, const QVariant &value)
{
    QueryParam &p = paramByName(name);
    p.isNull = value.isNull();
    p.value = value;
    p.dataType = typeFromMeta(value.metaType());
}

void Query::setParamNull(const QString &name)
{
    QueryParam &p = paramByName(name);
    p.isNull = true;
    p.value = QVariant(QMetaType(QMetaType::QString));
    p.dataType = FieldType::ftString;
}

void Query::bindParams(QSqlQuery &q) const
{
    for (int idx : m_markerParams) {
        const QueryParam &p = m_params.at(idx);
        if (p.isNull || p.value.isNull())
            q.addBindValue(QVariant(p.value.metaType().isValid() ? p.value.metaType() : QMetaType(QMetaType::QString)));
        else
            q.addBindValue(p.value);
    }
}

void Query::requireActive() const
{
    if (!m_active)
        throw ProgramError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

void Query::run(bool wantRows)
{
    close();
    if (!m_conn) throw ProgramError(QStringLiteral("%1: no connection").arg(objectName()));
    if (!m_conn->connected()) m_conn->open();
    const StatementKind kind = wantRows ? StatementKind::Select : statementKind(m_positional);
    if (!wantRows && m_conn->executesDirectly(m_positional, !m_markerParams.isEmpty())) {
        m_rowsAffected = int(m_conn->executeDirectly(m_positional));
        m_conn->afterStatement();
        return;
    }
    m_conn->prepareFor(kind);

    auto q = std::make_unique<QSqlQuery>(m_conn->database());
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (m_markerParams.isEmpty()) {
        ok = q->exec(m_positional);
    } else {
        ok = q->prepare(m_positional);
        if (ok) {
            bindParams(*q);
            ok = q->exec();
        }
    }
    if (!ok) raiseDatabaseError(q->lastError());

    m_rowsAffected = 0;
    if (!wantRows || !q->isSelect()) {
        // Only data changes report affected rows (the drivers warn when asked about other statements).
        if (kind == StatementKind::Dml) m_rowsAffected = qMax(0, q->numRowsAffected());
        q.reset();
        if (kind == StatementKind::Dml) m_conn->afterStatement();
        if (wantRows) throw DatabaseError(QStringLiteral("%1: the statement returned no result set").arg(objectName()));
        return;
    }
    m_q = std::move(q);
    m_allFetched = false;
    m_recordCount.reset();
    readFields();
    m_active = true;
    m_row = -1;
    m_base = 0;
    ensureRow(0);
    setRow(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit afterOpen();
    if (!controlsDisabled()) emit afterScroll();
}

void Query::open() { run(true); }

void Query::execSql() { run(false); }

void Query::close()
{
    const bool was = m_active;
    m_q.reset();
    m_active = false;
    m_rows.clear();
    m_base = 0;
    m_fields.clear();
    m_trimPadding.clear();
    m_allFetched = true;
    m_recordCount.reset();
    m_row = -1;
    m_eof = m_bof = true;
    if (was) emit afterClose();
}

void Query::readFields()
{
    const QSqlRecord rec = m_q->record();
    const QString drv = m_conn->driverId();
    const bool isMy = drv.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0;
    const bool isMs = drv.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0;
    m_fields.clear();
    m_trimPadding.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        FieldDef d;
        d.name = f.name();
        // Qt's Firebird driver reads column names as Latin-1; they arrive in UTF-8.
        if (!isMy && !isMs) {
            bool latin1 = true;
            for (QChar c : d.name) latin1 = latin1 && c.unicode() < 256;
            if (latin1) d.name = QString::fromUtf8(d.name.toLatin1());
        }
        d.displayLabel = f.name();
        d.dataType = isMy ? mysqlType(f) : isMs ? odbcType(f) : firebirdType(f);
        // Fixed-length text comes padded with blanks to its byte length, whatever its character
        // set; the padding is removed, as data-access layers usually do for CHAR values.
        const bool trimPadding = d.dataType == FieldType::ftFixedChar;
        if (!isMy && !isMs) {
            // Firebird reports lengths in bytes of the connection character set (UTF8: 4 a character).
            if (d.dataType == FieldType::ftString || d.dataType == FieldType::ftFixedChar) {
                d.size = qMax(1, int(f.length() / 4));
            } else {
                d.size = int(f.length());
            }
            d.scale = (d.dataType == FieldType::ftBCD || d.dataType == FieldType::ftFMTBcd) ? f.precision() : 0;
            d.precision = d.dataType == FieldType::ftBCD || d.dataType == FieldType::ftFMTBcd
                              ? (f.typeID() & ~1) == 500 ? 4 : (f.typeID() & ~1) == 496 ? 9 : 18
                              : 0;
        } else {
            d.size = qMax(0, int(f.length()));
            d.precision = qMax(0, int(f.length()));
            d.scale = qMax(0, int(f.precision()));
        }
        d.required = f.requiredStatus() == QSqlField::Required;
        d.displayWidth = defaultDisplayWidth(d.dataType, d.size, d.precision);
        m_fields << d;
        m_trimPadding << trimPadding;
    }
}

QVector<QVariant> Query::convertRow() const
{
    QVector<QVariant> row;
    row.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        QVariant v = m_q->value(i);
        if (!v.isNull()) {
            const FieldType t = m_fields.at(i).dataType;
            if ((t == FieldType::ftMemo || t == FieldType::ftWideMemo) && v.metaType().id() == QMetaType::QByteArray)
                v = QString::fromUtf8(v.toByteArray());
            else if (m_trimPadding.at(i) && v.metaType().id() == QMetaType::QString) {
                QString s = v.toString();
                int end = int(s.size());
                while (end > 0 && s.at(end - 1) == u' ') --end;
                if (end < s.size()) v = s.left(end);
            }
        }
        row << v;
    }
    return row;
}

int Query::fetchMore(int count)
{
    if (m_allFetched || !m_q) return 0;
    QVector<QVector<QVariant>> fresh;
    fresh.reserve(count);
    while (fresh.size() < count) {
        if (!m_q->next()) {
            const QSqlError err = m_q->lastError();
            m_allFetched = true;
            m_q.reset();   // releases the cursor and its read transaction
            if (err.isValid() && err.type() != QSqlError::NoError) {
                m_rows += fresh;
                raiseDatabaseError(err);
            }
            break;
        }
        fresh << convertRow();
    }
    if (fresh.isEmpty()) return 0;
    const int first = fetchedCount();
    emit rowsAboutToBeAppended(first, first + int(fresh.size()) - 1);
    m_rows += fresh;
    emit rowsAppended();
    return int(fresh.size());
}

bool Query::ensureRow(int row)
{
    while (row >= fetchedCount() && !m_allFetched)
        fetchMore(qMax(FetchChunk, row - fetchedCount() + 1));
    return row >= m_base && row < fetchedCount();
}

int Query::recordCount()
{
    if (!m_active) return 0;
    if (m_allFetched) return fetchedCount();
    if (m_recordCount) return *m_recordCount;
    // Counting on the server keeps a large result lazily fetched.
    QSqlQuery c(m_conn->database());
    c.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) KVARTA_COUNT").arg(m_positional);
    bool ok;
    if (m_markerParams.isEmpty()) {
        ok = c.exec(sql);
    } else {
        ok = c.prepare(sql);
        if (ok) {
            bindParams(c);
            ok = c.exec();
        }
    }
    if (ok && c.next()) {
        m_recordCount = c.value(0).toInt();
        return *m_recordCount;
    }
    // Not every statement can be wrapped (e.g. ORDER BY in a derived table on SQL Server).
    while (!m_allFetched) fetchMore(4096);
    return fetchedCount();
}

int Query::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Query::fieldIndexOrThrow(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw ProgramError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return i;
}

QVariant Query::valueAt(int row, int column) const
{
    if (row < m_base || row >= fetchedCount() || column < 0 || column >= m_fields.size()) return {};
    return m_rows.at(row - m_base).at(column);
}

QVariant Query::value(int column) const
{
    requireActive();
    if (column < 0 || column >= m_fields.size())
        throw ProgramError(QStringLiteral("%1: field index %2 out of range").arg(objectName()).arg(column));
    return valueAt(m_row, column);
}

bool Query::isNull(int column) const { return value(column).isNull(); }

QString Query::displayText(const QVariant &v, FieldType type)
{
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::ftFloat: case FieldType::ftSingle: case FieldType::ftExtended: case FieldType::ftCurrency:
        return numberText(QString::number(v.toDouble(), 'g', 15));
    case FieldType::ftBCD: case FieldType::ftFMTBcd:
        return numberText(v.toString());
    case FieldType::ftDate:
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    case FieldType::ftTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldType::ftDateTime: case FieldType::ftTimeStamp:
        return v.toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    case FieldType::ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::ftBlob: case FieldType::ftBytes: case FieldType::ftVarBytes:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Query::asString(int column) const
{
    return displayText(value(column), m_fields.at(column).dataType);
}

void Query::setRow(int row)
{
    m_row = row;
    // A unidirectional query lets go of the rows it has passed.
    if (m_unidirectional && row - m_base >= 256) {
        m_rows.remove(0, row - m_base);
        m_base = row;
    }
}

void Query::first()
{
    requireActive();
    if (m_base > 0) throw ProgramError(QStringLiteral("%1: a unidirectional query cannot go back").arg(objectName()));
    const bool has = ensureRow(0);
    setRow(has ? 0 : -1);
    m_bof = true;
    m_eof = !has;
    if (!controlsDisabled()) emit afterScroll();
}

void Query::next()
{
    requireActive();
    if (ensureRow(m_row + 1)) {
        setRow(m_row + 1);
        m_bof = false;
        m_eof = false;
        if (!controlsDisabled()) emit afterScroll();
    } else {
        m_eof = true;
    }
}

void Query::prior()
{
    requireActive();
    if (m_unidirectional) throw ProgramError(QStringLiteral("%1: a unidirectional query cannot go back").arg(objectName()));
    if (m_row > 0) {
        setRow(m_row - 1);
        m_eof = false;
        m_bof = false;
        if (!controlsDisabled()) emit afterScroll();
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    requireActive();
    while (!m_allFetched) fetchMore(4096);
    setRow(fetchedCount() - 1);
    m_eof = true;
    m_bof = fetchedCount() == 0;
    if (!controlsDisabled()) emit afterScroll();
}

bool Query::isEmpty()
{
    if (!m_active) return true;
    return !ensureRow(0);
}

bool Query::moveTo(int row)
{
    requireActive();
    if (!ensureRow(row)) return false;
    if (row == m_row) return true;
    setRow(row);
    m_bof = row == 0;
    m_eof = false;
    if (!controlsDisabled()) emit afterScroll();
    return true;
}

bool Query::locate(const QStringList &fieldNames, const QVariantList &values, LocateOptions options)
{
    requireActive();
    if (fieldNames.size() != values.size())
        throw ProgramError(QStringLiteral("%1: locate needs one value per field").arg(objectName()));
    QVector<int> cols;
    for (const QString &n : fieldNames) cols << fieldIndexOrThrow(n);
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = m_unidirectional ? qMax(m_row, 0) : 0; ensureRow(row); ++row) {
        bool all = true;
        for (int k = 0; k < cols.size() && all; ++k) {
            const QVariant have = valueAt(row, cols.at(k));
            const QVariant want = values.at(k);
            if (want.isNull() || have.isNull()) {
                all = want.isNull() && have.isNull();
            } else if (want.metaType().id() == QMetaType::QString || isTextType(m_fields.at(cols.at(k)).dataType)) {
                const QString h = displayText(have, m_fields.at(cols.at(k)).dataType);
                const QString w = want.toString();
                all = options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            } else {
                all = QVariant::compare(have, want) == QPartialOrdering::Equivalent;
            }
        }
        if (all) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

void Query::enableControls()
{
    if (m_disabled > 0 && --m_disabled == 0) emit controlsEnabled();
}

} // namespace kvarta
