#pragma once
#include <QString>

namespace kvarta {

// Runs every statement of an SQL script on a Firebird database file (embedded engine), in one
// batch; raises DatabaseError naming the failed statement.
void runScriptOnFirebirdFile(const QString &databasePath, const QString &scriptText);

// The demo database in the user's data folder, created from the bundled SQL text on first use.
// Returns its path.
QString ensureDemoDatabase();
QString demoDatabasePath();
QString demoScriptText();

} // namespace kvarta
