#pragma once
// The event part of a Firebird trigger's header from RDB$TRIGGER_TYPE.
#include <QString>

namespace kvarta {

// "BEFORE INSERT", "AFTER INSERT OR UPDATE OR DELETE" for a table's trigger (types 1 to 114,
// several events packed two bits each), "ON CONNECT", "ON TRANSACTION COMMIT" ... for a database
// trigger; empty for a type it cannot word (DDL triggers).
QString ibTriggerKindText(qint64 type);

// Whether the type is that of a database trigger (no table).
bool isDatabaseTriggerType(qint64 type);

} // namespace kvarta
