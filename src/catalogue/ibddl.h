#pragma once
// Pieces of Firebird DDL text made from catalogue values, shared by every script that writes
// Firebird structure: names quoted when they need it, a text type's character set and collation,
// a foreign key's actions, a trigger's header.
#include <QString>
#include <QtGlobal>

namespace kvarta {

// A Firebird name as it stands in DDL: plain when the server reads it back unchanged, otherwise
// "quoted" (mixed case, blanks, accents, reserved words).
QString IBName(const QString &name);

// The name a script word stands for in the catalogue: a "quoted" name without its quotes (""
// inside turned into "), any other word as it is.
QString IBNameOfWord(const QString &word);

// " CHARACTER SET cs" for a text column or domain whose character set is not the database's
// default one (empty otherwise, and for types that carry none).
QString IBCharacterSetClause(const QString &characterSet, const QString &databaseCharacterSet);

// " COLLATE c" when collation is not the default one of its character set (collationId 0).
QString IBCollateClause(const QString &collation, int collationId);

// " ON UPDATE ..." and " ON DELETE ..." for the rules that are not the default (NO ACTION and
// RESTRICT are written as nothing): CASCADE, SET NULL, SET DEFAULT.
QString IBReferenceActions(const QString &updateRule, const QString &deleteRule);

// The events of a trigger type (RDB$TRIGGER_TYPE): "BEFORE INSERT OR UPDATE", "ON CONNECT"...;
// empty for a type that is none of these (DDL triggers are not named).
QString IBTriggerEvents(qint64 type);

// Whether a trigger type is one of the database's own (ON CONNECT, ON TRANSACTION ..., DDL).
bool IBIsDatabaseTrigger(qint64 type);

// "CREATE TRIGGER name FOR table ACTIVE BEFORE INSERT POSITION 0" (a database trigger has no
// FOR clause; INACTIVE when inactive).
QString IBTriggerHeader(const QString &name, const QString &relation, qint64 type, bool inactive, int position);

} // namespace kvarta
