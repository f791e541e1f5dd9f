#pragma once
#include <QString>

namespace kvarta {

// Creates a new, empty Firebird database file (embedded engine for a plain path, the server for
// "host:path") with the given default character set. Raises DatabaseError with the server's
// message, e.g. when the file exists already.
void createFirebirdDatabase(const QString &database, const QString &user, const QString &password,
                            const QString &characterSet = QStringLiteral("UTF8"));

} // namespace kvarta
