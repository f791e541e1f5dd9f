#pragma once
// Table and column names as they stand in statement text.
#include <QString>
#include <optional>

#include "db/connection.h"

namespace kvarta {

// A table or column name as it stands in a statement of a pkind server (none: a server not
// known, whose names are read the common way and quoted "..."): as it is when the server reads it back unchanged, otherwise quoted ("..." on Firebird,
// [...] on SQL Server, `...` on MySQL, the closing quote doubled inside).
QString sqlIdentifier(const QString &pname, std::optional<DatabaseKind> pkind);

} // namespace kvarta
