#include "db/qtcursor.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QTime>
#include <mysql.h>
#include <QSqlField>
#include <QSqlRecord>

#include "db/connection.h"
#include "db/exacttemporal.h"
#include "util/errors.h"

namespace kvarta {

namespace {

FieldType scaled(int precision, int scale)
{
    return (precision <= 18 && scale <= 4) ? FieldType::ftBCD : FieldType::ftFMTBcd;
}

// The character set number MySQL gives a column whose bytes are binary: BINARY, VARBINARY, the
// BLOBs and BIT. Text in a binary collation ("utf8mb4_bin") carries the binary flag too, and
// Qt's driver takes it for bytes; its character set tells the two apart.
constexpr unsigned BinaryCharset = 63;

// The MySQL column descriptions of a result (text protocol only), or none.
MYSQL_RES *mysqlResult(const QSqlQuery &q)
{
    const QVariant h = q.result()->handle();
    // The driver names the type by its typedef or by its struct, depending on the client header.
    if (qstrcmp(h.typeName(), "MYSQL_RES*") != 0 && qstrcmp(h.typeName(), "st_mysql_res*") != 0) return nullptr;
    return *static_cast<MYSQL_RES *const *>(h.constData());
}

FieldType mysqlType(const QSqlField &f, int binary)
{
    // binary: 1 bytes, 0 text, -1 unknown (Qt's guess stands)
    const bool bytes = binary < 0 ? f.metaType().id() == QMetaType::QByteArray : binary == 1;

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
    case 15: case 253: return bytes ? FieldType::ftVarBytes : FieldType::ftString;
    case 254: return bytes ? FieldType::ftBytes : FieldType::ftFixedChar;
    case 249: case 250: case 251: case 252: case 245:
        return bytes ? FieldType::ftBlob : FieldType::ftMemo;
    case 16: return FieldType::ftLargeint;
    default: return fieldTypeOfMeta(f.metaType());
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
    default: return fieldTypeOfMeta(f.metaType());
    }
}

// The text MySQL sent for a column of the current row (text protocol only: statements without
// parameters), or a null string.
QByteArray rawMysqlBytes(const QSqlQuery &q, int column)
{
    MYSQL_RES *res = mysqlResult(q);
    if (!res || !res->current_row || !res->current_row[column]) return {};
    const unsigned long *lengths = mysql_fetch_lengths(res);
    return lengths ? QByteArray(res->current_row[column], int(lengths[column])) : QByteArray(res->current_row[column]);
}

QString rawMysqlText(const QSqlQuery &q, int column)
{
    const QByteArray raw = rawMysqlBytes(q, column);
    return raw.isNull() ? QString() : QString::fromUtf8(raw);
}

// A BIT value: the bytes MySQL sends, most significant first.
QVariant bitValue(const QByteArray &raw)
{
    quint64 v = 0;
    for (char c : raw) v = (v << 8) | quint8(c);
    return QVariant(qulonglong(v));
}

// Qt's MySQL driver takes a statement whose result never came (the server went away while it
// was sent) for a statement without a result, and reports success; the client library still
// holds the error.
void raiseHiddenMysqlError(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The type's name is the client library's own ("MYSQL*", or "st_mysql*" for MariaDB's).
    if (qstrcmp(h.typeName(), "MYSQL*") != 0 && qstrcmp(h.typeName(), "st_mysql*") != 0) return;
    MYSQL *my = *static_cast<MYSQL *const *>(h.constData());
    if (!my || mysql_errno(my) == 0) return;
    raiseDatabaseError(QSqlError(QString(), QString::fromUtf8(mysql_error(my)), QSqlError::StatementError,
                                 QString::number(mysql_errno(my))));
}

class QtCursor : public Cursor {
public:
    QtCursor(std::unique_ptr<QSqlQuery> q, QtDialect dialect) : m_q(std::move(q)), m_dialect(dialect)
    {
        const QSqlRecord rec = m_q->record();
        MYSQL_RES *res = dialect == QtDialect::MySql ? mysqlResult(*m_q) : nullptr;
        for (int i = 0; i < rec.count(); ++i) {
            const QSqlField f = rec.field(i);
            FieldDef d;
            d.name = f.name();
            d.displayLabel = f.name();
            const MYSQL_FIELD *mf = res && unsigned(i) < mysql_num_fields(res) ? mysql_fetch_field_direct(res, unsigned(i)) : nullptr;
            m_bit << (mf && mf->type == MYSQL_TYPE_BIT);
            d.dataType = dialect == QtDialect::MySql ? mysqlType(f, mf ? int(mf->charsetnr == BinaryCharset) : -1) : odbcType(f);
            d.size = qMax(0, int(f.length()));
            d.precision = qMax(0, int(f.length()));
            d.scale = qMax(0, int(f.precision()));
            d.required = f.requiredStatus() == QSqlField::Required;
            d.displayWidth = defaultDisplayWidth(d.dataType, d.size, d.precision);
            m_fields << d;
            // Fixed-length text comes padded with blanks; the padding is not part of the value.
            m_trim << (d.dataType == FieldType::ftFixedChar);
        }
    }

    bool fetch(QVector<QVariant> &row) override
    {
        if (!m_q) return false;
        if (!m_q->next()) {
            const QSqlError err = m_q->lastError();
            m_q.reset();   // releases the cursor and its read transaction
            if (err.isValid() && err.type() != QSqlError::NoError) raiseDatabaseError(err);
            return false;
        }
        row.resize(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i) {
            QVariant v = m_q->value(i);
            if (!v.isNull()) {
                const FieldType t = m_fields.at(i).dataType;
                const bool mysql = m_dialect == QtDialect::MySql;
                if (isText(t) && v.metaType().id() == QMetaType::QByteArray)
                    v = QString::fromUtf8(v.toByteArray());   // text in a binary collation
                if (mysql && m_bit.at(i)) {
                    const QByteArray raw = rawMysqlBytes(*m_q, i);
                    if (!raw.isNull()) v = bitValue(raw);
                } else if (mysql && (t == FieldType::ftDate || t == FieldType::ftDateTime || t == FieldType::ftTime)) {
                    // Qt's driver keeps milliseconds, rounding the microseconds (up into the next
                    // second, day or year), and empties zero dates: the server's text is read instead.
                    // MySQL's TIME is a duration (-838:59:59 to 838:59:59); what is no time of day
                    // stays as its text.
                    const QString raw = rawMysqlText(*m_q, i);
                    if (!raw.isNull()) {
                        const QVariant exact = exactTemporalFromText(raw);
                        v = exact.isValid() ? exact : QVariant(raw);
                    }
                }
                if (m_trim.at(i) && v.metaType().id() == QMetaType::QString) {
                    const QString s = v.toString();
                    int end = int(s.size());
                    while (end > 0 && s.at(end - 1) == u' ') --end;
                    if (end < s.size()) v = s.left(end);
                }
            }
            row[i] = v;
        }
        return true;
    }

private:
    std::unique_ptr<QSqlQuery> m_q;
    QtDialect m_dialect;
    QVector<bool> m_trim;
    QVector<bool> m_bit;

    static bool isText(FieldType t)
    {
        return t == FieldType::ftString || t == FieldType::ftFixedChar || t == FieldType::ftMemo
               || t == FieldType::ftWideMemo || t == FieldType::ftWideString;
    }
};

} // namespace

Execution executeQt(const QSqlDatabase &db, QtDialect dialect, const QString &sql, const QVector<QVariant> &values,
                    bool countRows)
{
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (values.isEmpty()) {
        ok = q->exec(sql);
    } else {
        ok = q->prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                q->addBindValue(v.isNull() ? QVariant(v.metaType().isValid() ? v.metaType() : QMetaType(QMetaType::QString)) : v);
            ok = q->exec();
        }
    }
    if (!ok) raiseDatabaseError(q->lastError());
    if (dialect == QtDialect::MySql && values.isEmpty() && !q->isSelect()) raiseHiddenMysqlError(db);
    Execution out;
    if (q->isSelect()) {
        out.cursor = std::make_unique<QtCursor>(std::move(q), dialect);
        return out;
    }
    // Only data changes report affected rows (the drivers warn when asked about other statements).
    if (countRows) out.rowsAffected = qMax(0, q->numRowsAffected());
    return out;
}

} // namespace kvarta
