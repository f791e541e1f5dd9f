#pragma once
// "Save structure": the structure of the connected Firebird database as a DDL script, in the one
// format that the structure check reads back. Section by section: header, domains, tables,
// primary keys, unique constraints, foreign keys, check constraints, indexes, views, triggers
// (inside SET TERM), every statement terminated, so the file also runs as a script. The catalogue
// is read once, in a fixed number of queries (structurecatalogue.h).
#include <QString>
#include <QStringList>
#include <functional>

#include "util/prompt.h"

namespace kvarta {

// Receives the script's lines one by one, as they are made.
using StructureLineSink = std::function<void(const QString &line)>;

// Writes the script through the data module's catalogue queries (da()) on their connection.
//   databaseName  the name shown in the header (the second line of the "DB Info" page: the
//                 connection's Database parameter)
//   tables        the table list in list order (the "Tables" drop-down: tables and views);
//                 only these get CREATE TABLE / CREATE VIEW, the other sections cover the whole
//                 database
// On any driver but "IB" only the header line is written. A failing catalogue query raises
// DatabaseError; the lines written before it have reached the sink.
void writeStructureScript(const QString &databaseName, const QStringList &tables, const StructureLineSink &sink);

// The whole script as lines.
QStringList structureScript(const QString &databaseName, const QStringList &tables);

// Whether a constraint name is one the server made up for a key declared without a name
// (Firebird's INTEG_nn). Such keys are written without their name, so that running the script
// elsewhere lets that server choose a name of its own.
bool isServerGeneratedConstraintName(const QString &name);

// The save dialog of "Save structure" (title, filter, default extension "SQL").
FileDialogRequest structureSaveRequest();

// Asks for a file name through the prompter and writes the lines to it (CR LF, no byte-order
// mark), replacing an existing file. Returns the file name, empty when the user cancelled.
// Raises InOutError when the file cannot be written.
QString saveStructureScript(const QStringList &lines);

} // namespace kvarta
