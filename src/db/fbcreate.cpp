/*
 * Builds a CREATE DATABASE statement from quoted literals, runs it through the Firebird client and
 * detaches again, turning a failed creation into a DatabaseError.
 */
#include "db/fbcreate.h"

#include <QStringList>
#include <ibase.h>

#include "util/errors.h"

namespace kvarta {

namespace {
QString quoted(const QString &s)
{
    QString v = s;
    v.replace(u'\'', QLatin1String("''"));
    return u'\'' + v + u'\'';
}

QString statusText(const ISC_STATUS *status)
{
    QStringList lines;
    char buf[1024];
    // fb_interpret moves p on to the next message at each call and returns 0 once none is left.
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0) lines << QString::fromUtf8(buf);
    return lines.join(u'\n');
}
} // namespace

void createFirebirdDatabase(const QString &database, const QString &user, const QString &password)
{
    const QByteArray sql = (QStringLiteral("CREATE DATABASE ") + quoted(database) + QStringLiteral(" USER ")
                            + quoted(user) + QStringLiteral(" PASSWORD ") + quoted(password)
                            + QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"))
                               .toUtf8();
    ISC_STATUS_ARRAY status = {};
    // Both handles start at zero because the statement itself makes the attachment and stores it
    // in db.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr))
        throw DatabaseError(statusText(status));
    isc_detach_database(status, &db);
}

} // namespace kvarta
