#include "catalogue/tablenamecase.h"

#include "db/connection.h"
#include "db/query.h"

namespace kvarta {

bool tableNamesCaseSensitive(Connection *conn)
{
    if (!conn || !conn->connected()) return false;
    if (conn->kind() != DatabaseKind::MySql) return false;
    // 0: stored and compared as given; 1: stored in lower case and compared without case;
    // 2: stored as given and compared in lower case.
    Query q(nullptr, QStringLiteral("q_namecase"));
    q.setConnection(conn);
    q.setSqlText(QStringLiteral("SELECT @@lower_case_table_names"));
    q.open();
    return q.value(0).toInt() == 0;
}

} // namespace kvarta
