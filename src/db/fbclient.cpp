/*
 * Talks to Firebird through the client library's C interface: it attaches, runs transactions,
 * prepares and executes statements and converts values between the client's buffers and QVariant.
 * A statement is prepared, its parameters are described and bound, then it is executed and fetched
 * row by row; input and output each sit in an Sqlda that owns the buffers the library reads and
 * writes. FbCursor wraps an executed statement and gives it up, with a transaction of its own if
 * it has one, when the rows end or reading fails. Failures become exceptions built from the status
 * vector, while cleanup functions swallow them.
 */
#include "db/fbclient.h"
#include "db/exacttemporal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cstdlib>
#include <cstring>
#include <ibase.h>

#include "db/exactnumber.h"
#include "db/fbcreate.h"
#include "util/errors.h"

namespace kvarta {

static_assert(sizeof(isc_db_handle) == sizeof(unsigned int) && sizeof(isc_tr_handle) == sizeof(unsigned int)
                  && sizeof(isc_stmt_handle) == sizeof(unsigned int),
              "Firebird handles are kept as unsigned int");

namespace {

// Types of Firebird 4 and later that the client cannot hand over as such; the server converts
// them to text for us.
constexpr short SqlInt128 = 32752;
constexpr short SqlDec16 = 32760;
constexpr short SqlDec34 = 32762;
constexpr short SqlTimestampTz = 32754;
constexpr short SqlTimeTz = 32756;
constexpr short SqlTimestampTzEx = 32748;
constexpr short SqlTimeTzEx = 32750;

// Firebird's ids for text without a character set and for raw bytes. A text column carries its id
// in the low byte of sqlsubtype, a text blob in sqlscale.
constexpr int CharsetNone = 0;
constexpr int CharsetOctets = 1;

} // namespace

QString lockedDatabaseMessage(const QString &database)
{
    // Both %1 markers take the database name from the single arg call.
    return QStringLiteral("The database file \"%1\" is in use by another program (another Kvarta window or a tool "
                          "that opened the same file directly), and a database file opened directly can be used by "
                          "only one program at a time. Close it in the other program and connect again, or let a "
                          "Firebird server share it: connect to \"localhost:%1\" from every program.")
        .arg(database);
}

namespace {

QString statusText(const ISC_STATUS *status)
{
    QStringList lines;
    char buf[1024];
    // fb_interpret moves this pointer on from message to message and returns 0 when the vector is
    // used up.
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0) lines << QString::fromUtf8(buf);
    return lines.join(u' ');   // one line
}

// Whether the error codes of the status vector include code.
bool statusHas(const ISC_STATUS *status, ISC_STATUS code)
{
    // The vector is a run of kind and value pairs, except that isc_arg_cstring is followed by a
    // length and a pointer and so takes three slots. Stepping by the wrong count would read a
    // value as a kind.
    for (int i = 0; i + 1 < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
        if (status[i] == isc_arg_gds && status[i + 1] == code) return true;
        i += status[i] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// An error of a call made before any attachment exists (attaching, creating a database).
[[noreturn]] void raiseUnattached(const ISC_STATUS *status) { throw DatabaseError(statusText(status)); }

// An error of a call on an attachment. The codes that mean the server or the network went away
// (the attachment is dead and the server rolled back its open transactions) are told apart, so
// that a script run can end at once and say so; so is a cancelled statement.
[[noreturn]] void raise(const ISC_STATUS *status)
{
    // A lost connection is looked for before a cancellation, so a vector that holds both codes is
    // reported as lost.
    for (const ISC_STATUS lost : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                                  isc_conn_lost, isc_shutdown, isc_att_shutdown})
        if (statusHas(status, lost)) throw ConnectionLostError(statusText(status));
    if (statusHas(status, isc_cancelled)) throw CancelledError(statusText(status));
    throw DatabaseError(statusText(status));
}

// An entry is the tag, one length byte and the value; since one byte counts to 255, a longer value
// is cut there.
void appendDpb(QByteArray &dpb, char tag, const QByteArray &value)
{
    dpb += tag;
    dpb += char(qMin(255, int(value.size())));
    dpb += value.left(255);
}

// A quote inside the value is doubled, so that it's becomes 'it''s' and the literal does not end
// early.
QString quoted(const QString &s)
{
    QString v = s;
    v.replace(u'\'', QLatin1String("\'\'"));
    return u'\'' + v + u'\'';
}

} // namespace

void createFirebirdDatabase(const QString &database, const QString &user, const QString &password,
                            const QString &characterSet)
{
    // The character set goes into the statement as a bare word, unquoted, so a name with anything
    // but letters, digits and underscores is turned away before the text is built.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]{1,31}$"));
    if (!name.match(characterSet).hasMatch())
        throw DatabaseError(QStringLiteral("Unknown character set: %1").arg(characterSet));
    const QByteArray sql = (QStringLiteral("CREATE DATABASE ") + quoted(database) + QStringLiteral(" USER ")
                            + quoted(user) + QStringLiteral(" PASSWORD ") + quoted(password)
                            + QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET ") + characterSet)
                               .toUtf8();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Length 0 tells the client that the text is NUL-terminated, and 3 is the SQL dialect. The
    // call leaves db attached to the new database, which is why it is detached right after.
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr)) raiseUnattached(status);
    isc_detach_database(status, &db);
}

// The most bytes one character can take in a set. Firebird gives text lengths in bytes, and
// callers divide by this to get characters: 40 bytes are 10 characters in UTF8.
int firebirdBytesPerCharacter(int charsetId)
{
    switch (charsetId) {
    case 3: return 3;    // UNICODE_FSS
    case 4: return 4;    // UTF8
    case 5: case 6: case 8: case 44: case 56: case 57: case 64: case 67: case 68: case 69:
        return 2;        // the double-byte Asian sets
    case 66: return 2;   // CP943C: 2 bytes at most
    default: return 1;   // NONE, OCTETS, ASCII and the single-byte sets
    }
}

QString firebirdText(const char *data, int size, int charsetId, const TextCharset &none)
{
    // NONE: the bytes as stored, in the connection's set for such text.
    if (charsetId == CharsetNone) return none.decode(data, size);
    // attach() asks for UTF8 as the connection's set, so text of other sets arrives converted to
    // it. Pure ASCII reads the same as Latin-1, which needs no decoding of byte sequences.
    bool ascii = true;
    for (int i = 0; i < size && ascii; ++i) ascii = (unsigned char)data[i] < 0x80;
    if (ascii) return QString::fromLatin1(data, size);
    return QString::fromUtf8(data, size);
}

// ---------------------------------------------------------------------------------------------
// Attachment and transactions

FbAttachment::~FbAttachment() { detach(); }

void FbAttachment::attach(const QString &database, const QString &user, const QString &password)
{
    // The object holds one attachment at a time; the old one is closed before a new handle can
    // overwrite it.
    detach();
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    appendDpb(dpb, isc_dpb_user_name, user.toUtf8());
    appendDpb(dpb, isc_dpb_password, password.toUtf8());
    appendDpb(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    dpb += char(isc_dpb_utf8_filename);
    // The length byte of isc_dpb_utf8_filename, a tag without a value; it tells the client that
    // the database name is UTF-8.
    dpb += char(0);
    const QByteArray name = database.toUtf8();
    if (name.contains('\0')) throw DatabaseError(QStringLiteral("The database name contains a NUL character."));
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(qMin(name.size(), qsizetype(32767))), name.constData(), &db,
                            short(dpb.size()), dpb.constData())) {
        // Another process's engine holds the file (a second program with the same file open
        // directly, or a server): the engine's words for it do not tell the user what happened.
        if (statusHas(status, isc_already_opened)) throw DatabaseError(lockedDatabaseMessage(database));
        raiseUnattached(status);
    }
    // Stored after success alone, so a failed attach leaves m_db at 0.
    m_db = db;
}

void FbAttachment::detach() noexcept
{
    if (!m_db) return;
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = m_db;
    // The result is not looked at: m_db is cleared even when the server is already gone.
    isc_detach_database(status, &db);
    m_db = 0;
}

// Asks the server to break off what is running on this attachment. The call that is broken off
// fails with isc_cancelled, which raise() turns into CancelledError.
void FbAttachment::cancel() noexcept
{
    isc_db_handle db = m_db;
    if (!db) return;
    ISC_STATUS_ARRAY status = {};
    fb_cancel_operation(status, &db, fb_cancel_raise);
}

FbTransaction::~FbTransaction() { rollback(); }

// Does nothing while a transaction is open, so it may be called ahead of each piece of work.
void FbTransaction::start()
{
    if (m_tr) return;
    // Read and write, seeing what others have committed. rec_version reads the last committed
    // version of a row that another transaction is changing, and wait makes a conflicting write
    // wait for that transaction to end.
    static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, m_att.handle(), short(sizeof tpb), tpb)) raise(status);
    m_tr = tr;
}

// Runs the given SQL with an empty transaction handle, which the call fills in. An open
// transaction is rolled back first, since its handle would be lost when m_tr is replaced.
void FbTransaction::startWith(const QString &setTransaction)
{
    rollback();
    const QByteArray sql = setTransaction.toUtf8();
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, m_att.handle(), &tr, (unsigned short)sql.size(), sql.constData(),
                                   SQL_DIALECT_V6, nullptr))
        raise(status);
    m_tr = tr;
}

void FbTransaction::commit()
{
    if (!m_tr) return;
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = m_tr;
    if (isc_commit_transaction(status, &tr)) {
        // A failed commit leaves the transaction open. rollback() uses a status vector of its own,
        // so status still holds the reason for raise().
        rollback();
        raise(status);
    }
    m_tr = 0;
}

void FbTransaction::rollback() noexcept
{
    if (!m_tr) return;
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = m_tr;
    if (isc_rollback_transaction(status, &tr)) {
        // A lost connection leaves nothing to roll back; the handle is dropped either way.
    }
    m_tr = 0;
}

// ---------------------------------------------------------------------------------------------
// Statements

struct FbStatement::Sqlda {
    explicit Sqlda(int n) { resize(n); }
    ~Sqlda() { std::free(da); }
    // Replaces the descriptor with a zeroed one that has room for n columns, but at least one. The
    // old description is lost, so the caller has to describe the statement again.
    void resize(int n)
    {
        std::free(da);
        da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(qMax(1, n))));
        da->version = SQLDA_VERSION1;
        da->sqln = short(qMax(1, n));
    }
    // Gives every column a buffer of the size its (possibly changed) type needs.
    void allocate()
    {
        // The outer vectors get their final size before pointers into them are handed out; growing
        // them afterwards would leave sqldata and sqlind dangling.
        buffers.assign(size_t(da->sqld), {});
        indicators.assign(size_t(da->sqld), 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            int bytes = v.sqllen;
            // VARCHAR data begins with a two-byte length that sqllen leaves out: a sqllen of 10
            // needs 12 bytes and gets 20 with the reserve. The low bit of sqltype is the nullable
            // flag, masked off here to compare types.
            if ((v.sqltype & ~1) == SQL_VARYING) bytes += 2;
            buffers[size_t(i)].assign(size_t(qMax(bytes, 8)) + 8, 0);
            v.sqldata = buffers[size_t(i)].data();
            v.sqlind = &indicators[size_t(i)];
        }
    }
    // The types describe_bind gave, which binding overwrites: put back when the statement runs again.
    struct Described {
        short sqltype, sqlscale, sqlsubtype, sqllen;
    };
    void keepDescribed()
    {
        described.resize(size_t(da->sqld));
        for (int i = 0; i < da->sqld; ++i) {
            const XSQLVAR &v = da->sqlvar[i];
            described[size_t(i)] = {v.sqltype, v.sqlscale, v.sqlsubtype, v.sqllen};
        }
    }
    void restoreDescribed()
    {
        for (int i = 0; i < da->sqld && size_t(i) < described.size(); ++i) {
            XSQLVAR &v = da->sqlvar[i];
            const Described &d = described[size_t(i)];
            v.sqltype = d.sqltype;
            v.sqlscale = d.sqlscale;
            v.sqlsubtype = d.sqlsubtype;
            v.sqllen = d.sqllen;
        }
    }
    XSQLDA *da = nullptr;
    std::vector<std::vector<char>> buffers;
    std::vector<short> indicators;
    std::vector<Described> described;
};

FbStatement::FbStatement(FbAttachment &att) : m_att(att) {}

FbStatement::~FbStatement() { free(); }

void FbStatement::free() noexcept
{
    if (!m_stmt) return;
    ISC_STATUS_ARRAY status = {};
    isc_stmt_handle stmt = m_stmt;
    // DSQL_drop needs a live attachment; after a detach the handle has ended with it, and just the
    // fields are reset.
    if (m_att.attached()) isc_dsql_free_statement(status, &stmt, DSQL_drop);
    m_stmt = 0;
    m_cursorOpen = false;
    m_singleton = false;
}

// Makes a prepared statement ready for another run: the cursor is closed but the prepared form is
// kept. Restoring the types matters because bind() decides by the described type, not by what the
// last values were sent as.
void FbStatement::rearm() noexcept
{
    if (m_stmt && opensCursor()) {
        // Closing a cursor that has already ended reports an error, which means nothing here.
        ISC_STATUS_ARRAY status = {};
        isc_stmt_handle stmt = m_stmt;
        isc_dsql_free_statement(status, &stmt, DSQL_close);
    }
    m_cursorOpen = false;
    m_singleton = false;
    // The parameters keep their description; only the types the last binding wrote go back.
    if (m_described && m_in) m_in->restoreDescribed();
}

void FbStatement::prepare(FbTransaction &tr, const QString &sql)
{
    // The statement may go as NUL-terminated text, where an embedded NUL would cut it off. The
    // position in the message counts from 1.
    if (sql.contains(QChar(0))) {
        throw DatabaseError(QStringLiteral("The statement contains a NUL character at position %1; it was not sent.")
                                .arg(sql.indexOf(QChar(0)) + 1));
    }
    const QByteArray text = noneCharsetLiterals(sql, m_att.noneCharset()).toUtf8();
    ISC_STATUS_ARRAY status = {};
    if (!m_stmt) {
        isc_stmt_handle fresh = 0;
        if (isc_dsql_allocate_statement(status, m_att.handle(), &fresh)) raise(status);
        m_stmt = fresh;
    } else if (m_cursorOpen) {
        // A handle with an open cursor cannot be prepared again, so the cursor is closed first;
        // the handle itself is reused.
        isc_stmt_handle open = m_stmt;
        isc_dsql_free_statement(status, &open, DSQL_close);
    }
    m_cursorOpen = false;
    m_singleton = false;
    m_described = false;
    isc_stmt_handle stmt = m_stmt;
    if (!m_out) m_out = std::make_unique<Sqlda>(16);
    m_out->da->sqld = 0;
    // The length is the real one; a text too long for the length field is known to hold no NUL,
    // so it may be passed as NUL-terminated.
    const unsigned short length = text.size() <= 0xFFFF ? (unsigned short)text.size() : 0;
    if (isc_dsql_prepare(status, tr.handle(), &stmt, length, text.constData(), SQL_DIALECT_V6, m_out->da))
        raise(status);
    // sqln is the room and sqld the number of columns found. With 20 columns and room for 16 the
    // description is incomplete, so the descriptor is enlarged to 20 and filled by a second
    // describe.
    if (m_out->da->sqld > m_out->da->sqln) {
        m_out->resize(m_out->da->sqld);
        if (isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, m_out->da)) raise(status);
    }
    for (int i = 0; i < m_out->da->sqld; ++i) {
        XSQLVAR &v = m_out->da->sqlvar[i];
        const short t = short(v.sqltype & ~1);
        // Newer exact and zoned types arrive as text the server made.
        if (t == SqlInt128 || t == SqlDec16 || t == SqlDec34 || t == SqlTimestampTz || t == SqlTimeTz
            || t == SqlTimestampTzEx || t == SqlTimeTzEx) {
            v.sqltype = short(SQL_VARYING | (v.sqltype & 1));
            v.sqllen = 64;
            v.sqlsubtype = 2;   // ASCII
            // The scale of an INT128 is kept for fields(), which recognises a scaled one by
            // subtype 2, length 64 and its decimals.
            v.sqlscale = t == SqlInt128 ? v.sqlscale : 0;
        }
    }
    // Must follow the type changes above, because the buffer sizes come from the final types and
    // lengths.
    m_out->allocate();

    static const char typeItem[] = {isc_info_sql_stmt_type};
    char buf[16] = {};
    if (isc_dsql_sql_info(status, &stmt, sizeof typeItem, typeItem, sizeof buf, buf)) raise(status);
    if (buf[0] == isc_info_sql_stmt_type) {
        // The reply is the item code, a two-byte length with the low byte first, then a value of
        // that many bytes in the same order.
        const short len = short(isc_vax_integer(buf + 1, 2));
        m_type = FbStatementType(isc_vax_integer(buf + 3, len));
    }
}

void FbStatement::describeParameters()
{
    // The parameters are described once per prepare(), which clears m_described; until then the
    // description is reused.
    if (m_described) return;
    ISC_STATUS_ARRAY status = {};
    isc_stmt_handle stmt = m_stmt;
    if (!m_in) m_in = std::make_unique<Sqlda>(8);
    if (isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, m_in->da)) raise(status);
    if (m_in->da->sqld > m_in->da->sqln) {
        m_in->resize(m_in->da->sqld);
        if (isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, m_in->da)) raise(status);
    }
    m_in->keepDescribed();
    m_described = true;
}

// Gives one SQL type per parameter, in order, built from the kept description so that an earlier
// bind() does not change the result. A parameter that gets no declaration yields an empty entry,
// which keeps the positions aligned.
QStringList FbStatement::parameterDeclarations(const std::function<QString(int, int)> &textClause)
{
    describeParameters();
    QStringList out;
    const XSQLDA *da = m_in->da;
    for (int i = 0; i < da->sqld; ++i) {
        const Sqlda::Described &v = m_in->described[size_t(i)];
        // sqlscale is negative for decimals: -2 means two, so a SQL_LONG becomes NUMERIC(9, 2),
        // while scale 0 makes it a plain INTEGER.
        const int decimals = -v.sqlscale;
        auto integer = [&](const char *plain, int precision) {
            return decimals > 0 ? QStringLiteral("NUMERIC(%1, %2)").arg(precision).arg(decimals) : QString::fromLatin1(plain);
        };
        QString type;
        switch (v.sqltype & ~1) {
        case SQL_VARYING: case SQL_TEXT: {
            const int charset = v.sqlsubtype & 0xFF;
            // The low byte of the subtype is the character set, the next one the collation.
            const QString clause = textClause(charset, (v.sqlsubtype >> 8) & 0xFF);
            if (clause.isEmpty()) break;
            type = QStringLiteral("%1(%2)%3")
                       .arg((v.sqltype & ~1) == SQL_VARYING ? QStringLiteral("VARCHAR") : QStringLiteral("CHAR"))
                       .arg(qMax(1, v.sqllen / firebirdBytesPerCharacter(charset)))
                       .arg(clause);
            break;
        }
        case SQL_SHORT: type = integer("SMALLINT", 4); break;
        case SQL_LONG: type = integer("INTEGER", 9); break;
        case SQL_INT64: type = integer("BIGINT", 18); break;
        case SQL_FLOAT: type = QStringLiteral("FLOAT"); break;
        case SQL_DOUBLE: type = QStringLiteral("DOUBLE PRECISION"); break;
        case SQL_TIMESTAMP: type = QStringLiteral("TIMESTAMP"); break;
        case SQL_TYPE_DATE: type = QStringLiteral("DATE"); break;
        case SQL_TYPE_TIME: type = QStringLiteral("TIME"); break;
        case SQL_BOOLEAN: type = QStringLiteral("BOOLEAN"); break;
        case SQL_BLOB:
            if (v.sqlsubtype == 1) {
                // For a text blob the character set is in sqlscale, not in the subtype.
                const QString clause = textClause(v.sqlscale & 0xFF, 0);
                if (!clause.isEmpty()) type = QStringLiteral("BLOB SUB_TYPE TEXT") + clause;
            } else if (v.sqlsubtype >= 0) {
                type = QStringLiteral("BLOB SUB_TYPE %1").arg(v.sqlsubtype);
            }
            break;
        default:
            break;   // SQL_NULL ("? IS NULL") and types of later servers
        }
        out << type;
    }
    return out;
}

bool FbStatement::hasOutput() const { return m_out && m_out->da->sqld > 0; }

// Describes the parameters first if that has not been done, so it may call the client and throw.
int FbStatement::parameterCount()
{
    describeParameters();
    return m_in->da->sqld;
}

namespace {

void putBlob(FbAttachment &att, FbTransaction &tr, const QByteArray &data, ISC_QUAD *id)
{
    ISC_STATUS_ARRAY status = {};
    isc_blob_handle blob = 0;
    if (isc_create_blob2(status, att.handle(), tr.handle(), &blob, id, 0, nullptr)) raise(status);
    // A segment's length must fit an unsigned short, so the data goes in pieces: 70000 bytes are
    // sent as 32768, 32768 and 4464. Empty data sends no piece and leaves an empty blob.
    for (qsizetype at = 0; at < data.size(); at += 32768) {
        const unsigned short n = (unsigned short)qMin(qsizetype(32768), data.size() - at);
        if (isc_put_segment(status, &blob, n, data.constData() + at)) {
            // A separate vector keeps the first error in status for raise() while the half-written
            // blob is discarded.
            ISC_STATUS_ARRAY ignored = {};
            isc_cancel_blob(ignored, &blob);
            raise(status);
        }
    }
    if (isc_close_blob(status, &blob)) raise(status);
}

QByteArray getBlob(FbAttachment &att, FbTransaction &tr, ISC_QUAD id)
{
    ISC_STATUS_ARRAY status = {};
    isc_blob_handle blob = 0;
    if (isc_open_blob2(status, att.handle(), tr.handle(), &blob, &id, 0, nullptr)) raise(status);
    QByteArray out;
    char buf[65535];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buf, buf);
        // isc_segment is no failure: the segment was longer than buf, so this part is kept and the
        // next call brings more of it. The end of the blob is reported as isc_segstr_eof.
        if (rc == 0 || status[1] == isc_segment) {
            out.append(buf, got);
            continue;
        }
        if (status[1] == isc_segstr_eof) break;
        ISC_STATUS_ARRAY ignored = {};
        isc_close_blob(ignored, &blob);
        raise(status);
    }
    isc_close_blob(status, &blob);
    return out;
}

// ISC_TIME counts ten-thousandths of a second since midnight.
ISC_TIME iscTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }
// Drops the last of the four fraction digits: 12345 is 1.2345 s and becomes 1.234 s.
// exactIscTime() and value() call it when that digit is 0, so nothing is lost there.
QTime qtTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

// An ISC_TIME as hours, minutes, seconds and its four digits of fraction.
struct IscTimeParts {
    int hour, minute, second;
    QString fraction;
};
IscTimeParts iscTimeParts(ISC_TIME t)
{
    // For t = 452961234 the seconds are 45296, giving 12:34:56, and the remainder 1234 is the
    // fraction. Padding to four digits keeps 0.0034 s as "0034" rather than "34".
    const int secs = int(t / 10000);
    return {secs / 3600, secs / 60 % 60, secs % 60, QStringLiteral("%1").arg(int(t % 10000), 4, 10, QLatin1Char('0'))};
}

// A time of day as Qt's QTime when it holds it (whole milliseconds), else as its exact text.
QVariant exactIscTime(ISC_TIME t)
{
    if (t % 10 == 0) return qtTime(t);
    const IscTimeParts p = iscTimeParts(t);
    return exactTime(p.hour, p.minute, p.second, p.fraction);
}

ISC_DATE iscDate(const QDate &d)
{
    // Days since 17 November 1858, the epoch the client's date encoding uses.
    return ISC_DATE(d.toJulianDay() - QDate(1858, 11, 17).toJulianDay());
}
// The reverse of iscDate(): 0 is 17 November 1858, 1 the day after, and negative numbers lie
// before it.
QDate qtDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + QDate(1858, 11, 17).toJulianDay()); }

// Copies a fixed-size value into the parameter's buffer and describes it as the type sent. The low
// bit marks it nullable, so the indicator set by bind() counts; 0 there means a value is present.
// T must be trivially copyable, as memcpy moves its bytes.
template <typename T>
void store(XSQLVAR &v, std::vector<char> &buffer, short type, const T &value, short scale = 0)
{
    buffer.assign(sizeof(T) + 8, 0);
    std::memcpy(buffer.data(), &value, sizeof(T));
    v.sqltype = short(type | 1);
    v.sqllen = short(sizeof(T));
    v.sqlscale = scale;
    v.sqldata = buffer.data();
}

void storeText(XSQLVAR &v, std::vector<char> &buffer, const QByteArray &bytes, short charset)
{
    // sqllen is a signed short, so the length has to stay below 32768.
    if (bytes.size() > 32765) throw DatabaseError(QStringLiteral("A parameter value is longer than 32765 bytes."));
    buffer.assign(size_t(bytes.size()) + 8, 0);
    std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
    // SQL_TEXT carries its length in sqllen, so no length prefix is written into the buffer,
    // unlike SQL_VARYING.
    v.sqltype = SQL_TEXT | 1;
    v.sqllen = short(bytes.size());
    v.sqlsubtype = charset;
    v.sqlscale = 0;
    v.sqldata = buffer.data();
}

} // namespace

// Sends most values in a type that suits the value and leaves the conversion to the parameter's
// own type to the server. Blobs are written at once within tr, so execute() has to get the same
// transaction. Before the same prepared statement is bound again, rearm() has to put the described
// types back, since they are read from the descriptor here.
void FbStatement::bind(FbTransaction &tr, const QVector<QVariant> &values)
{
    describeParameters();
    XSQLDA *da = m_in->da;
    if (values.size() != da->sqld)
        throw ProgramError(QStringLiteral("The statement has %1 parameters, %2 values were given").arg(da->sqld).arg(values.size()));
    // The buffers live in m_in because the client reads them during execute(), after this function
    // has returned.
    m_in->buffers.assign(size_t(da->sqld), {});
    m_in->indicators.assign(size_t(da->sqld), 0);
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        std::vector<char> &buf = m_in->buffers[size_t(i)];
        short &ind = m_in->indicators[size_t(i)];
        v.sqlind = &ind;
        const QVariant &value = values.at(i);
        const short described = short(v.sqltype & ~1);
        if (value.isNull() || !value.isValid()) {
            // A negative indicator means NULL. The described type stays, with just the nullable
            // bit added, and sqldata still gets a zeroed buffer to point at.
            ind = -1;
            buf.assign(size_t(qMax(int(v.sqllen), 8)) + 8, 0);
            v.sqldata = buf.data();
            v.sqltype = short(v.sqltype | 1);
            continue;
        }
        if (described == SQL_BLOB) {
            ISC_QUAD id{};
            // Text for a blob of set NONE is encoded in the connection's set for such text, other
            // text as UTF-8; a QByteArray goes in unchanged.
            const bool none = v.sqlsubtype == 1 && (v.sqlscale & 0xFF) == CharsetNone;
            const QByteArray data = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray()
                                    : none ? m_att.noneCharset().encode(value.toString())
                                           : value.toString().toUtf8();
            putBlob(m_att, tr, data, &id);
            // The scale of a blob holds its character set, so it is passed on instead of falling
            // to the default 0 of store().
            store(v, buf, SQL_BLOB, id, v.sqlscale);
            continue;
        }
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            // Where the parameter is no BOOLEAN, such as a SMALLINT used as a flag, true goes as 1
            // and false as 0.
            if (described == SQL_BOOLEAN) store(v, buf, SQL_BOOLEAN, char(value.toBool() ? 1 : 0));
            else store(v, buf, SQL_INT64, ISC_INT64(value.toBool() ? 1 : 0));
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Long: case QMetaType::LongLong: case QMetaType::Char: case QMetaType::SChar:
        case QMetaType::UChar:
            // These integers are widened to 64 bits; the server converts them to the parameter's
            // type and reports a value that does not fit.
            store(v, buf, SQL_INT64, ISC_INT64(value.toLongLong()));
            break;
        case QMetaType::ULong: case QMetaType::ULongLong:
            // The signed 64-bit type ends at 9223372036854775807, so 18446744073709551615, for
            // instance, goes as its digits in ASCII text.
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                storeText(v, buf, QByteArray::number(value.toULongLong()), 2);
            else
                store(v, buf, SQL_INT64, ISC_INT64(value.toLongLong()));
            break;
        case QMetaType::Double:
            store(v, buf, SQL_DOUBLE, value.toDouble());
            break;
        case QMetaType::Float:
            store(v, buf, SQL_FLOAT, value.toFloat());
            break;
        case QMetaType::QDate:
            store(v, buf, SQL_TYPE_DATE, iscDate(value.toDate()));
            break;
        case QMetaType::QTime:
            store(v, buf, SQL_TYPE_TIME, iscTime(value.toTime()));
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            ISC_TIMESTAMP ts{iscDate(dt.date()), iscTime(dt.time())};
            store(v, buf, SQL_TIMESTAMP, ts);
            break;
        }
        case QMetaType::QByteArray:
            // Raw bytes are marked OCTETS so that no character set conversion touches them.
            storeText(v, buf, value.toByteArray(), CharsetOctets);
            break;
        // Strings land here, among them times kept as exact text because a QTime or QDateTime
        // would lose digits. A text parameter of set NONE gets the connection's encoding for such
        // text, the others UTF-8, whose id is 4.
        default:
            // Text, and exact decimals given as text: the server converts them without loss.
            if ((described == SQL_TEXT || described == SQL_VARYING) && (v.sqlsubtype & 0xFF) == CharsetNone)
                storeText(v, buf, m_att.noneCharset().encode(value.toString()), CharsetNone);
            else
                storeText(v, buf, value.toString().toUtf8(), 4);
            break;
        }
    }
}

void FbStatement::execute(FbTransaction &tr)
{
    ISC_STATUS_ARRAY status = {};
    isc_stmt_handle stmt = m_stmt;
    // Without bound values the statement goes without an input message; one with markers is then
    // refused by the server.
    XSQLDA *in = m_described && m_in->da->sqld > 0 ? m_in->da : nullptr;
    m_singleton = false;
    // A statement that returns values without a cursor, such as EXECUTE PROCEDURE, delivers its
    // row during execution, straight into m_out. m_singleton tells fetch() that the row is waiting
    // there.
    if (!opensCursor() && hasOutput()) {
        if (isc_dsql_execute2(status, tr.handle(), &stmt, SQL_DIALECT_V6, in, m_out->da)) raise(status);
        m_singleton = true;
        return;
    }
    if (isc_dsql_execute(status, tr.handle(), &stmt, SQL_DIALECT_V6, in)) raise(status);
    // Once this is set, the cursor has to be closed before the handle is prepared or run again.
    m_cursorOpen = opensCursor();
}

qint64 FbStatement::rowsAffected()
{
    ISC_STATUS_ARRAY status = {};
    isc_stmt_handle stmt = m_stmt;
    static const char items[] = {isc_info_sql_records};
    char buf[64] = {};
    if (isc_dsql_sql_info(status, &stmt, sizeof items, items, sizeof buf, buf)) raise(status);
    qint64 rows = 0;
    if (buf[0] == isc_info_sql_records) {
        // Past the item byte and the two-byte total length lies a list of counters, each an item
        // code, a two-byte length and a value, closed by isc_info_end. Selected rows are left out
        // of the sum: 2 inserted and 3 updated give 5.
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

QVector<FieldDef> FbStatement::fields() const
{
    QVector<FieldDef> out;
    const XSQLDA *da = m_out->da;
    for (int i = 0; i < da->sqld; ++i) {
        const XSQLVAR &v = da->sqlvar[i];
        FieldDef d;
        // The alias comes first, as it is what the query calls the column; the column's own name
        // serves when the alias is empty.
        d.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
        if (d.name.isEmpty()) d.name = QString::fromUtf8(v.sqlname, v.sqlname_length);
        d.displayLabel = d.name;
        const int t = v.sqltype & ~1;
        const int decimals = -v.sqlscale;
        auto scaled = [&](int precision) {
            d.precision = precision;
            d.scale = decimals;
            d.size = precision;
            // Up to 18 digits with at most 4 decimals go as ftBCD: NUMERIC(18, 4) does, while
            // NUMERIC(18, 6) becomes ftFMTBcd.
            return (precision <= 18 && decimals <= 4) ? FieldType::ftBCD : FieldType::ftFMTBcd;
        };
        switch (t) {
        case SQL_VARYING: case SQL_TEXT: {
            const int charset = v.sqlsubtype & 0xFF;
            const bool octets = charset == CharsetOctets;
            d.dataType = t == SQL_VARYING ? (octets ? FieldType::ftVarBytes : FieldType::ftString)
                                          : (octets ? FieldType::ftBytes : FieldType::ftFixedChar);
            d.size = octets ? v.sqllen : qMax(1, v.sqllen / firebirdBytesPerCharacter(charset));
            // A scaled INT128 that prepare() turned into text is presented as a number of 38
            // digits; scaled() also replaces the size set just before.
            if (v.sqlsubtype == 2 && v.sqllen == 64 && decimals > 0) d.dataType = scaled(38);
            break;
        }
        case SQL_SHORT: d.dataType = decimals > 0 ? scaled(4) : FieldType::ftSmallint; break;
        case SQL_LONG: d.dataType = decimals > 0 ? scaled(9) : FieldType::ftInteger; break;
        case SQL_INT64: d.dataType = decimals > 0 ? scaled(18) : FieldType::ftLargeint; break;
        case SQL_FLOAT: d.dataType = FieldType::ftSingle; break;
        case SQL_DOUBLE: case SQL_D_FLOAT: d.dataType = FieldType::ftFloat; break;
        case SQL_TIMESTAMP: d.dataType = FieldType::ftTimeStamp; break;
        case SQL_TYPE_DATE: d.dataType = FieldType::ftDate; break;
        case SQL_TYPE_TIME: d.dataType = FieldType::ftTime; break;
        case SQL_BLOB: d.dataType = v.sqlsubtype == 1 ? FieldType::ftMemo : FieldType::ftBlob; d.size = 8; break;
        case SQL_BOOLEAN: d.dataType = FieldType::ftBoolean; break;
        default: d.dataType = FieldType::ftUnknown; break;
        }
        // A size still at 0 falls back to the byte length, such as 4 for an INTEGER.
        if (d.dataType != FieldType::ftBCD && d.dataType != FieldType::ftFMTBcd && d.size == 0) d.size = v.sqllen;
        // The low bit of sqltype says that NULL is possible, so a column without it is required.
        d.required = !(v.sqltype & 1);
        d.displayWidth = defaultDisplayWidth(d.dataType, d.size, d.precision);
        out << d;
    }
    return out;
}

QVariant FbStatement::value(FbTransaction &tr, int column) const
{
    const XSQLVAR &v = m_out->da->sqlvar[column];
    // A negative indicator means NULL, returned as an invalid QVariant; it is consulted for
    // nullable columns alone.
    if ((v.sqltype & 1) && *v.sqlind < 0) return {};
    const char *data = v.sqldata;
    const int decimals = -v.sqlscale;
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        // The buffer is plain chars, so numbers are copied out with memcpy, here and below,
        // instead of being read through a cast pointer.
        short len;
        std::memcpy(&len, data, sizeof len);
        const int charset = v.sqlsubtype & 0xFF;
        if (charset == CharsetOctets) return QByteArray(data + 2, len);
        return firebirdText(data + 2, len, charset, m_att.noneCharset());
    }
    case SQL_TEXT: {
        const int charset = v.sqlsubtype & 0xFF;
        if (charset == CharsetOctets) return QByteArray(data, v.sqllen);
        // Fixed-length text is padded with blanks to its length; the padding is not part of it.
        int len = v.sqllen;
        while (len > 0 && data[len - 1] == ' ') --len;
        return firebirdText(data, len, charset, m_att.noneCharset());
    }
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, data, sizeof x);
        // A scaled number becomes text so that no digit is lost in a double: 12345 with two
        // decimals is "123.45".
        return decimals > 0 ? QVariant(scaledIntegerText(qint64(x), decimals)) : QVariant(int(x));
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, data, sizeof x);
        return decimals > 0 ? QVariant(scaledIntegerText(qint64(x), decimals)) : QVariant(int(x));
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, data, sizeof x);
        return decimals > 0 ? QVariant(scaledIntegerText(qint64(x), decimals)) : QVariant(qlonglong(x));
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, data, sizeof x);
        return singleAsDouble(x);
    }
    case SQL_DOUBLE: case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, data, sizeof x);
        return x;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        // 1/10000 s: finer than a QDateTime, so such a value arrives as its exact text.
        const ISC_TIME t = ts.timestamp_time;
        if (t % 10 == 0) return QDateTime(qtDate(ts.timestamp_date), qtTime(t));
        const QDate d = qtDate(ts.timestamp_date);
        const IscTimeParts p = iscTimeParts(t);
        return exactDateTime(d.year(), d.month(), d.day(), p.hour, p.minute, p.second, p.fraction);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        return qtDate(d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        return exactIscTime(t);
    }
    case SQL_BOOLEAN:
        return bool(*data);
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        // The row holds just the blob's id; the contents are read here with further calls, so tr
        // must still be open.
        const QByteArray bytes = getBlob(m_att, tr, id);
        if (v.sqlsubtype != 1) return bytes;
        const int charset = v.sqlscale & 0xFF;
        if (charset == CharsetOctets) return bytes;
        return firebirdText(bytes.constData(), int(bytes.size()), charset, m_att.noneCharset());
    }
    default:
        return {};
    }
}

bool FbStatement::fetch(FbTransaction &tr, QVector<QVariant> &row)
{
    // The row of a singleton is already in the buffers. Clearing the flag makes the next call find
    // no open cursor and return false.
    if (m_singleton) {
        m_singleton = false;
    } else {
        if (!m_cursorOpen) return false;
        ISC_STATUS_ARRAY status = {};
        isc_stmt_handle stmt = m_stmt;
        const ISC_STATUS rc = isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, m_out->da);
        // 100 is the client's code for the end of the cursor, not an error.
        if (rc == 100) {
            m_cursorOpen = false;
            return false;
        }
        if (rc) {
            m_cursorOpen = false;
            raise(status);
        }
    }
    const int n = m_out->da->sqld;
    row.resize(n);
    // The next fetch overwrites the buffers of m_out, so the values are converted into row at
    // once, blobs included.
    for (int i = 0; i < n; ++i) row[i] = value(tr, i);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cursor

FbCursor::FbCursor(std::unique_ptr<FbStatement> st, FbTransaction *sharedTr, std::unique_ptr<FbTransaction> ownTr,
                   std::function<void(FbCursor *)> onFinish)
    : m_statement(std::move(st)), m_ownTr(std::move(ownTr)), m_tr(m_ownTr ? m_ownTr.get() : sharedTr),
      m_onFinish(std::move(onFinish))
{
    // Taken now because the statement is freed or handed on after the last row.
    m_fields = m_statement->fields();
}

FbCursor::~FbCursor()
{
    release();
}

// Hands the statement to m_recycle for reuse, or frees it. Exceptions end here, as the function is
// noexcept and also runs from the destructor.
void FbCursor::dropStatement() noexcept
{
    if (!m_statement) return;
    if (m_recycle) {
        try {
            m_statement->rearm();
            m_recycle(std::move(m_statement));
        } catch (...) {
        }
    }
    // Still set when there is no recycler or when rearming or handing over failed before the
    // statement was taken.
    if (m_statement) m_statement->free();
    m_statement.reset();
}

// Ends the cursor without a commit. Because of had, m_onFinish is called once: after finish() or
// an earlier release() the statement is gone, so the destructor does not report again.
void FbCursor::release() noexcept
{
    const bool had = m_statement != nullptr;
    // The statement goes first, while the transaction its cursor runs in is still open.
    dropStatement();
    if (m_ownTr) m_ownTr->rollback();   // only reached when the rows were not read to the end
    m_ownTr.reset();
    m_tr = nullptr;
    if (had && m_onFinish) m_onFinish(this);
}

// Clears the callbacks first, so that release() frees the statement rather than recycling it and
// calls nobody back. m_abandoned is set when the statement was still held, and makes fetch() throw
// once the buffered rows are used up.
void FbCursor::abandon() noexcept
{
    m_onFinish = nullptr;
    m_recycle = nullptr;
    m_abandoned = m_statement != nullptr;
    release();
}

// The commit comes last because it can throw: by then the statement is gone, m_tr is cleared and
// m_onFinish has run, so the cursor is in its final state. A shared transaction is left open.
void FbCursor::finish()
{
    dropStatement();
    std::unique_ptr<FbTransaction> own = std::move(m_ownTr);
    m_tr = nullptr;
    if (m_onFinish) m_onFinish(this);
    // A selectable procedure may have changed data: its work is committed with the last row.
    if (own) own->commit();
}

bool FbCursor::fetch(QVector<QVariant> &row)
{
    // Rows that drain() stored come first, even after the statement has ended or the cursor was
    // abandoned.
    if (!m_buffered.empty()) {
        row = std::move(m_buffered.front());
        m_buffered.pop_front();
        return true;
    }
    if (m_abandoned) {
        // Reported once; calls after that return false.
        m_abandoned = false;
        throw DatabaseError(QStringLiteral("The connection was closed while rows were being read."));
    }
    if (!m_statement) return false;
    bool got = false;
    try {
        got = m_statement->fetch(*m_tr, row);
    } catch (...) {
        // Rolls back a transaction of the cursor's own and calls m_onFinish before the error is
        // passed on; later calls then find no statement and return false.
        release();
        throw;
    }
    // Outside the try block: when the commit in finish() throws, nothing is left to release.
    if (!got) finish();
    return got;
}

// Reads the remaining rows into memory so that the statement and its transaction can end now;
// later fetch() calls are served from m_buffered. When reading fails, the rows stored so far stay
// there.
void FbCursor::drain()
{
    if (!m_statement) return;
    QVector<QVariant> row;
    try {
        while (m_statement->fetch(*m_tr, row)) m_buffered.push_back(row);
    } catch (...) {
        release();
        throw;
    }
    finish();
}

} // namespace kvarta
