#include "db/qtcursor.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QTime>
#include <mysql.h>

#include <charconv>
#include <cstring>
#include <vector>
#include <QSqlField>
#include <QSqlRecord>

#include "db/connection.h"
#include "db/exacttemporal.h"
#include "db/sqlparams.h"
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

// A BIT value: the bytes MySQL sends, most significant first.
QVariant bitValue(const QByteArray &raw)
{
    quint64 v = 0;
    for (char c : raw) v = (v << 8) | quint8(c);
    return QVariant(qulonglong(v));
}

MYSQL *mysqlHandle(const QSqlDatabase &db);

// Qt's MySQL driver takes a statement whose result never came (the server went away while it
// was sent) for a statement without a result, and reports success; the client library still
// holds the error.
void raiseHiddenMysqlError(const QSqlDatabase &db)
{
    MYSQL *my = mysqlHandle(db);
    if (!my || mysql_errno(my) == 0) return;
    raiseDatabaseError(QSqlError(QString(), QString::fromUtf8(mysql_error(my)), QSqlError::StatementError,
                                 QString::number(mysql_errno(my))));
}

// The MySQL connection under Qt's driver, or null.
MYSQL *mysqlHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The type's name is the client library's own ("MYSQL*", or "st_mysql*" for MariaDB's).
    if (qstrcmp(h.typeName(), "MYSQL*") != 0 && qstrcmp(h.typeName(), "st_mysql*") != 0) return nullptr;
    return *static_cast<MYSQL *const *>(h.constData());
}

bool isTextType(FieldType t)
{
    return t == FieldType::ftString || t == FieldType::ftFixedChar || t == FieldType::ftMemo
           || t == FieldType::ftWideMemo || t == FieldType::ftWideString;
}

// How a column of a Qt result is read: its description, and what its values need after the driver.
struct QtColumn {
    FieldDef def;
    bool bit = false;    // MySQL BIT: the bytes are the number
    bool trim = false;   // fixed-length text comes padded with blanks; the padding is not part of the value
};

QtColumn qtColumn(const QSqlField &f, QtDialect dialect, const MYSQL_FIELD *mf)
{
    QtColumn c;
    FieldDef &d = c.def;
    d.name = f.name();
    d.displayLabel = f.name();
    c.bit = mf && mf->type == MYSQL_TYPE_BIT;
    d.dataType = dialect == QtDialect::MySql ? mysqlType(f, mf ? int(mf->charsetnr == BinaryCharset) : -1) : odbcType(f);
    d.size = qMax(0, int(f.length()));
    d.precision = qMax(0, int(f.length()));
    d.scale = qMax(0, int(f.precision()));
    d.required = f.requiredStatus() == QSqlField::Required;
    d.displayWidth = defaultDisplayWidth(d.dataType, d.size, d.precision);
    c.trim = d.dataType == FieldType::ftFixedChar;
    return c;
}

// A value as the driver gave it, made exact: raw() is the text MySQL sent for it (a null array
// where there is none).
template <typename Raw>
QVariant finishedValue(QVariant v, const QtColumn &c, bool mysql, Raw raw)
{
    if (v.isNull()) return v;
    const FieldType t = c.def.dataType;
    if (isTextType(t) && v.metaType().id() == QMetaType::QByteArray)
        v = QString::fromUtf8(v.toByteArray());   // text in a binary collation
    if (mysql && c.bit) {
        const QByteArray bytes = raw();
        if (!bytes.isNull()) v = bitValue(bytes);
    } else if (mysql && (t == FieldType::ftDate || t == FieldType::ftDateTime || t == FieldType::ftTime)) {
        // Qt's driver keeps milliseconds, rounding the microseconds (up into the next
        // second, day or year), and empties zero dates: the server's text is read instead.
        // MySQL's TIME is a duration (-838:59:59 to 838:59:59); what is no time of day
        // stays as its text.
        const QByteArray bytes = raw();
        if (!bytes.isNull()) {
            const QString text = QString::fromUtf8(bytes);
            const QVariant exact = exactTemporalFromText(text);
            v = exact.isValid() ? exact : QVariant(text);
        }
    }
    if (c.trim && v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString();
        int end = int(s.size());
        while (end > 0 && s.at(end - 1) == u' ') --end;
        if (end < s.size()) v = s.left(end);
    }
    return v;
}

class QtCursor : public Cursor {
public:
    QtCursor(std::unique_ptr<QSqlQuery> q, QtDialect dialect) : m_q(std::move(q)), m_dialect(dialect)
    {
        const QSqlRecord rec = m_q->record();
        MYSQL_RES *res = dialect == QtDialect::MySql ? mysqlResult(*m_q) : nullptr;
        for (int i = 0; i < rec.count(); ++i) {
            const MYSQL_FIELD *mf = res && unsigned(i) < mysql_num_fields(res) ? mysql_fetch_field_direct(res, unsigned(i)) : nullptr;
            m_columns << qtColumn(rec.field(i), dialect, mf);
            m_fields << m_columns.last().def;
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
        const bool mysql = m_dialect == QtDialect::MySql;
        for (int i = 0; i < m_fields.size(); ++i)
            row[i] = finishedValue(m_q->value(i), m_columns.at(i), mysql, [&] { return rawMysqlBytes(*m_q, i); });
        return true;
    }

private:
    std::unique_ptr<QSqlQuery> m_q;
    QtDialect m_dialect;
    QVector<QtColumn> m_columns;
};

// The type Qt's MySQL driver gives a column's values.
QMetaType mysqlMetaType(const MYSQL_FIELD &f)
{
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY: return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT: return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24: return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR: return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG: return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING: case MYSQL_TYPE_VAR_STRING: case MYSQL_TYPE_BLOB: case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB: case MYSQL_TYPE_GEOMETRY: case MYSQL_TYPE_JSON:
        return QMetaType((f.flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString);
    default: return QMetaType(QMetaType::QString);
    }
}

// A value from the text MySQL gives for it, typed as Qt's MySQL driver types it (numbers of
// floating point and decimals stay text: the exact form).
QVariant mysqlTextValue(const QByteArray &text, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Char: case QMetaType::Short: case QMetaType::Int: return text.toInt();
    case QMetaType::UChar: case QMetaType::UShort: case QMetaType::UInt: return text.toUInt();
    case QMetaType::LongLong: return text.toLongLong();
    case QMetaType::ULongLong: return text.toULongLong();
    case QMetaType::QByteArray: return text;
    default: return QString::fromUtf8(text);
    }
}

// A SELECT read through MySQL's binary protocol. The text protocol sends FLOAT values with six
// significant digits (1/3 arrives as 0.333333, FLOAT's largest value as 3.40282e38), so such
// columns would lose their last digits before anything reads them; the binary protocol sends the
// stored bits. Every other column is fetched as the text the client library makes of its binary
// value - the server's own format - and typed like the text protocol's, so a result reads the
// same through either cursor but for the FLOAT digits. The whole result is stored in the client,
// as the text protocol's is, leaving the connection free for other statements.
class MysqlBinaryCursor : public Cursor {
public:
    // Takes a statement that was prepared and has a result description; raises DatabaseError.
    MysqlBinaryCursor(MYSQL_STMT *stmt, MYSQL_RES *meta) : m_stmt(stmt), m_meta(meta)
    {
        const my_bool updateMax = 1;
        mysql_stmt_attr_set(m_stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
        if (mysql_stmt_execute(m_stmt) != 0 || mysql_stmt_store_result(m_stmt) != 0) raise();
        const unsigned n = mysql_num_fields(m_meta);
        m_binds.resize(n);
        m_buffers.resize(n);
        m_lengths.resize(n);
        m_nulls.resize(n);
        std::memset(m_binds.data(), 0, n * sizeof(MYSQL_BIND));
        for (unsigned i = 0; i < n; ++i) {
            const MYSQL_FIELD *mf = mysql_fetch_field_direct(m_meta, i);
            QSqlField f(QString::fromUtf8(mf->name), mysqlMetaType(*mf), QString::fromUtf8(mf->table));
            f.setRequired(IS_NOT_NULL(mf->flags));
            f.setLength(int(mf->length));
            f.setPrecision(int(mf->decimals));
            f.setSqlType(int(mf->type));
            m_columns << qtColumn(f, QtDialect::MySql, mf);
            m_types << f.metaType();
            m_float << (mf->type == MYSQL_TYPE_FLOAT);
            m_fields << m_columns.last().def;
            MYSQL_BIND &b = m_binds[i];
            if (m_float.last()) {
                b.buffer_type = MYSQL_TYPE_FLOAT;
                m_buffers[i].resize(sizeof(float));
            } else {
                // BIT comes as its bytes; everything else as the text of its value.
                b.buffer_type = mf->type == MYSQL_TYPE_BIT ? MYSQL_TYPE_BIT : MYSQL_TYPE_STRING;
                m_buffers[i].resize(int(qMax<unsigned long>(qMax(mf->max_length, mf->length), 64)) + 1);
            }
            b.buffer = m_buffers[i].data();
            b.buffer_length = (unsigned long)m_buffers[i].size();
            b.length = &m_lengths[i];
            b.is_null = &m_nulls[i];
        }
        if (mysql_stmt_bind_result(m_stmt, m_binds.data()) != 0) raise();
    }

    ~MysqlBinaryCursor() override { close(); }

    bool fetch(QVector<QVariant> &row) override
    {
        if (!m_stmt) return false;
        const int rc = mysql_stmt_fetch(m_stmt);
        if (rc == MYSQL_NO_DATA) {
            close();
            return false;
        }
        if (rc == 1) raise();
        row.resize(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_nulls[i]) {
                row[i] = QVariant(m_types.at(i));
                continue;
            }
            QByteArray raw;
            if (m_float.at(i)) {
                float x;
                std::memcpy(&x, m_buffers[i].constData(), sizeof x);
                char buf[32];
                const auto r = std::to_chars(buf, buf + sizeof buf, x);
                raw = QByteArray(buf, int(r.ptr - buf));
            } else if (m_lengths[i] > unsigned(m_buffers[i].size())) {
                // Longer than the stored maximum said: read the column again, whole.
                QByteArray whole(int(m_lengths[i]), Qt::Uninitialized);
                MYSQL_BIND b = m_binds[i];
                b.buffer = whole.data();
                b.buffer_length = m_lengths[i];
                if (mysql_stmt_fetch_column(m_stmt, &b, unsigned(i), 0) != 0) raise();
                raw = whole;
            } else {
                raw = QByteArray(m_buffers[i].constData(), int(m_lengths[i]));
            }
            row[i] = finishedValue(mysqlTextValue(raw, m_types.at(i)), m_columns.at(i), true, [&] { return raw; });
        }
        return true;
    }

private:
    [[noreturn]] void raise()
    {
        const QSqlError err(QString(), QString::fromUtf8(mysql_stmt_error(m_stmt)), QSqlError::StatementError,
                            QString::number(mysql_stmt_errno(m_stmt)));
        close();
        raiseDatabaseError(err);
    }

    void close()
    {
        if (m_meta) mysql_free_result(m_meta);
        if (m_stmt) mysql_stmt_close(m_stmt);
        m_meta = nullptr;
        m_stmt = nullptr;
    }

    MYSQL_STMT *m_stmt;
    MYSQL_RES *m_meta;
    QVector<QtColumn> m_columns;
    QVector<QMetaType> m_types;
    QVector<bool> m_float;
    std::vector<MYSQL_BIND> m_binds;
    QVector<QByteArray> m_buffers;
    std::vector<unsigned long> m_lengths;
    std::vector<my_bool> m_nulls;
};

// The binary-protocol cursor for a SELECT whose result has a FLOAT column (or any result, when
// always is set); null where the text protocol serves as well, or the statement cannot be
// prepared (the text protocol then runs it, and reports what is wrong with it).
std::unique_ptr<Cursor> mysqlBinarySelect(const QSqlDatabase &db, const QString &sql, bool always)
{
    MYSQL *my = mysqlHandle(db);
    if (!my) return nullptr;
    MYSQL_STMT *stmt = mysql_stmt_init(my);
    if (!stmt) return nullptr;
    const QByteArray text = sql.toUtf8();
    MYSQL_RES *meta = nullptr;
    if (mysql_stmt_prepare(stmt, text.constData(), (unsigned long)text.size()) == 0)
        meta = mysql_stmt_result_metadata(stmt);
    bool wanted = always && meta;
    for (unsigned i = 0; meta && !wanted && i < mysql_num_fields(meta); ++i)
        wanted = mysql_fetch_field_direct(meta, i)->type == MYSQL_TYPE_FLOAT;
    if (!wanted) {
        if (meta) mysql_free_result(meta);
        mysql_stmt_close(stmt);
        return nullptr;
    }
    return std::make_unique<MysqlBinaryCursor>(stmt, meta);
}

} // namespace

std::unique_ptr<Cursor> selectThroughMysqlBinary(const QSqlDatabase &db, const QString &sql)
{
    return mysqlBinarySelect(db, sql, true);
}

Execution executeQt(const QSqlDatabase &db, QtDialect dialect, const QString &sql, const QVector<QVariant> &values,
                    bool countRows)
{
    if (dialect == QtDialect::MySql && values.isEmpty() && statementKind(sql) == StatementKind::Select) {
        if (std::unique_ptr<Cursor> c = mysqlBinarySelect(db, sql, false)) {
            Execution out;
            out.cursor = std::move(c);
            return out;
        }
    }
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
