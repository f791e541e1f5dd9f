#pragma once
// The full structure script of a Firebird database: everything needed to create the same schema in
// an empty database, in an order in which it runs through the script runner (or isql) as it is.
// Unlike the structure script that the structure check reads back, it covers every kind of object
// and every property the catalogue keeps.
#include <QString>
#include <QStringList>

#include "util/prompt.h"

namespace kvarta {

class Connection;
struct SchemaSnapshot;

// The script for a schema read by readSchemaSnapshot. databaseName goes into the header comment.
QStringList fullStructureScript(const SchemaSnapshot &schema, const QString &databaseName);

// Reads the schema of the Firebird database on connection and writes its script. Raises
// DatabaseError when the catalogue cannot be read.
QStringList fullStructureScript(Connection &connection, const QString &databaseName);

// The save dialog of "Save full structure".
FileDialogRequest fullStructureSaveRequest();

} // namespace kvarta
