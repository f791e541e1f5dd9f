/*
 * Runs data changes straight on the attachment that Qt's Firebird driver holds open, and creates
 * database files through the same client library. The constructor borrows the attachment handle;
 * execute() starts a transaction if none is open, runs the text on one reused statement handle and
 * returns the affected rows. The work stays in that transaction until commit() or rollback(), and
 * the destructor rolls back what is left open.
 */
#include "db/fbnative.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <ibase.h>

#include "db/fbcreate.h"
#include "db/sqlparams.h"
#include "util/errors.h"

namespace kvarta {

// Handles are copied between the client's types and the class's unsigned int members, so a
// difference in size would corrupt them.
static_assert(sizeof(isc_db_handle) == sizeof(unsigned int) && sizeof(isc_tr_handle) == sizeof(unsigned int),
              "Firebird handles are kept as unsigned int");

namespace {

QString statusText(const ISC_STATUS *status)
{
    QStringList lines;
    char buf[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0) lines << QString::fromUtf8(buf);
    return lines.join(u' ');   // one line, as the Qt driver reports it
}

[[noreturn]] void raise(const ISC_STATUS *status) { throw DatabaseError(statusText(status)); }

QString quoted(const QString &s)
{
    QString v = s;
    v.replace(u'\'', QLatin1String("''"));
    return u'\'' + v + u'\'';
}

} // namespace

void createFirebirdDatabase(const QString &database, const QString &user, const QString &password)
{
    const QByteArray sql = (QStringLiteral("CREATE DATABASE ") + quoted(database) + QStringLiteral(" USER ")
                            + quoted(user) + QStringLiteral(" PASSWORD ") + quoted(password)
                            + QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"))
                               .toUtf8();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) raise(status);
    isc_detach_database(status, &db);
}

FirebirdDirect::FirebirdDirect(const QSqlDatabase &db)
{
    // m_db stays 0 for a closed connection or a handle of another type, and valid() then returns
    // false.
    if (!db.isOpen() || !db.driver()) return;
    const QVariant h = db.driver()->handle();
    // Qt's Firebird driver hands out the attachment handle (an isc_db_handle, i.e. an unsigned int;
    // older Qt versions registered it under that name).
    if (h.isValid() && (h.metaType().id() == QMetaType::UInt || qstrcmp(h.typeName(), "isc_db_handle") == 0))
        m_db = *static_cast<const isc_db_handle *>(h.constData());
}

// The attachment is not detached here, because it belongs to Qt's connection.
FirebirdDirect::~FirebirdDirect()
{
    ISC_STATUS_ARRAY status = {};
    if (m_stmt) {
        isc_stmt_handle stmt = m_stmt;
        isc_dsql_free_statement(status, &stmt, DSQL_drop);
    }
    if (m_tr) rollback();   // the owner commits before letting go; this only cleans up after failures
}

bool FirebirdDirect::suitable(const QString &sql)
{
    if (statementKind(sql) != StatementKind::Dml) return false;
    // RETURNING is looked for anywhere in the text, so an INSERT whose string value holds that
    // word is turned down too.
    const QString upper = sql.trimmed().toUpper();
    // Procedures and RETURNING produce output, which needs a described result.
    return !upper.startsWith(QLatin1String("EXECUTE")) && !upper.contains(QLatin1String("RETURNING"));
}

void FirebirdDirect::begin()
{
    if (m_tr || !m_db) return;
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = m_db;
    isc_tr_handle tr = 0;
    // Reads see the latest committed version of a row, and a conflicting write waits for the other
    // transaction instead of failing at once.
    static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                         isc_tpb_wait};
    if (isc_start_transaction(status, &tr, 1, &db, sizeof tpb, tpb)) raise(status);
    m_tr = tr;
}

qint64 FirebirdDirect::execute(const QString &sql)
{
    begin();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = m_db;
    isc_tr_handle tr = m_tr;
    isc_stmt_handle stmt = m_stmt;
    if (!stmt) {
        if (isc_dsql_allocate_statement(status, &db, &stmt)) raise(status);
        m_stmt = stmt;
    }
    const QByteArray text = sql.toUtf8();
    // Preparing on the same handle replaces the previous statement; length 0 tells the client that
    // the text ends at its null byte.
    if (isc_dsql_prepare(status, &tr, &stmt, 0, text.constData(), 3, nullptr)) raise(status);
    if (isc_dsql_execute(status, &tr, &stmt, 1, nullptr)) raise(status);

    static const char items[] = {isc_info_sql_records};
    char buf[64];
    if (isc_dsql_sql_info(status, &stmt, sizeof items, items, sizeof buf, buf)) raise(status);
    qint64 rows = 0;
    if (buf[0] == isc_info_sql_records) {
        // One item byte and two length bytes come before the nested entries, hence the 3. Each
        // entry is again item, length and value. An UPDATE of 5 rows reports an update count of 5
        // and gives 5; the select count is passed over.
        const char *p = buf + 3;
        const char *end = buf + sizeof buf;
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            const short len = short(isc_vax_integer(p, 2));
            p += 2;
            const qint64 value = isc_vax_integer(p, len);
            p += len;
            if (item == isc_info_req_insert_count || item == isc_info_req_update_count
                || item == isc_info_req_delete_count)
                rows += value;
        }
    }
    return rows;
}

void FirebirdDirect::commit()
{
    if (!m_tr) return;
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = m_tr;
    const bool failed = isc_commit_transaction(status, &tr);
    if (failed) {
        // rollback() fills a status array of its own, so the commit's error is still intact for
        // raise(); it also clears m_tr.
        rollback();
        raise(status);
    }
    m_tr = 0;
}

void FirebirdDirect::rollback()
{
    if (!m_tr) return;
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = m_tr;
    isc_rollback_transaction(status, &tr);
    m_tr = 0;
}

} // namespace kvarta
