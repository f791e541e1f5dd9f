#pragma once
#include <QString>
#include <optional>

#include "db/dataaccess.h"
#include "db/query.h"

namespace kvarta {

// The program's data module "da" with the catalogue queries of both server families. Each query
// is a child Query named as its member, so SetAllConnection binds them with q_sql.
class Tda : public DataModule {
    Q_OBJECT
public:
    explicit Tda(QObject *parent = nullptr);

    // Firebird/InterBase catalogue (RDB$ tables).
    Query *q_IBtabledef;
    Query *q_IBField;
    Query *q_IBDomain;
    Query *q_ibtable;
    Query *q_IBCharacterset;
    Query *q_IBCollation;
    Query *q_IBDomains;
    Query *q_IBview;
    Query *q_IBnotnull;
    Query *q_IBkeys;
    Query *q_IBtablekeys;
    Query *q_IBindices;
    Query *q_IBforeigns;
    Query *q_IBprimarykey;
    Query *q_IBindex;
    Query *q_IBtriggers;
    // Sub-type, precision and scale of one domain (FIELD_SOURCE of a column, or a user domain):
    // what the DDL type of a column needs beyond the catalogue type name (see ibcolumntype.h).
    Query *q_IBfieldscale;
    // Uniqueness, direction and expression of one index; the check constraints of one table.
    Query *q_IBindexdef;
    Query *q_IBtablechecks;

    // SQL Server catalogue (SYSCOLUMNS, SYSTYPES, ...).
    Query *q_MStabledef;
    Query *q_MSidentity;
    Query *q_MSdefault;
    Query *q_MStype;
    Query *q_MSsysindex;
    Query *q_MStablefield;
    Query *q_MSobjectid;

private:
    Query *makeQuery(const QString &name, const QStringList &lines);
};

// The running program's data module as a Tda; raises ProgramError when there is none.
Tda &da();

// The driver id ("IB", "MSSQL", "MySQL") of the connection of da().q_sql; empty when unbound.
QString catalogueDriver();

// The kind of database the connection of da().q_sql reaches; none when it is unbound or has no
// driver id.
std::optional<DatabaseKind> catalogueKind();
inline bool catalogueIs(DatabaseKind kind) { return catalogueKind() == kind; }

// A name or type name read from the catalogue, with the blank padding of fixed-length text removed.
QString trimRight(const QString &s);
// The current row's value of column pfield as text without trailing blanks.
QString catalogueName(const Query &pq, const QString &pfield);
// The current row's value of column pfield as an integer; 0 when null.
int catalogueInt(const Query &pq, const QString &pfield);

} // namespace kvarta
