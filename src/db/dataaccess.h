#pragma once
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include "db/connection.h"
#include "db/query.h"

namespace kvarta {

// The central data module: owns the program's shared queries (the general query q_sql here; the
// catalogue and control-table queries are added by the layers that use them).
class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;
    Query *q_sql;
};

// The one data module of the running program (null until one is created).
DataModule *dataModule();

// How a Firebird database text is split: a server name (empty for a local file) and the path.
struct FirebirdTarget {
    QString server;
    QString path;
};
FirebirdTarget splitFirebirdDatabase(const QString &pdbs);

// The parameter list FDKonnekt sets for a database text and driver id ("IB", "MSSQL"; empty means
// "IB"); for any other driver the current list is kept.
QStringList konnektParams(const QStringList &current, const QString &pdbs, const QString &pdriver);

// Sets up the connection for the database text and connects. The result (decided before
// connecting) is whether pdbs is not empty; a failed connection raises DatabaseError.
bool FDKonnekt(Connection &pkonn, const QString &pdbs, const QString &pdriver);

// Binds every query owned by the data module (or by pform) to pkonn.
void SetAllConnection(Connection &pkonn);
void SetFormConnections(QObject *pform, Connection &pkonn);
// Binds pqtarget to the connection of pqsource unless it has that very connection already.
void SetConnection(Query &pqsource, Query &pqtarget);
// Connects the query's connection when needed; closes the query first when pklose; opens it.
void AktivQuery(Query &pq, bool pklose);
// Whether a table or view of that name exists (of any kind: temporary and system ones too, see
// db/relations.h), asked on the data module's general query (left open).
bool TableExists(const QString &ptabla);
// The name under which the table or view is stored: pname itself when a table has that very name
// (a quoted, mixed-case name such as "Cikk lista", or any name on a server that tells cases
// apart), otherwise the one whose name equals it without regard to case; empty when there is none.
QString StoredTableName(const QString &pname);

// Sets the named parameters (a null value sends an input string parameter with NULL) and opens
// (pmod 0) or executes the query. Returns the total row count or the affected-row count; -1 when
// the two lists differ in size (after telling the user).
int QParamOpen(Query &pq, const QStringList &params, const QVariantList &values, int pmod);

} // namespace kvarta
