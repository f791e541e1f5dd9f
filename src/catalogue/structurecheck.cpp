/*
 * Compares a structure script with the connected database and returns the SQL statements that
 * bring the database in line with it. run() parses and classifies the whole script, notes the
 * foreign keys and NOT NULL columns of a Firebird database, then gives each statement to the check
 * method of its kind. Those methods read the catalogue through the shared queries of da(), compare
 * names, types and column lists as text, and pass what has to change to add(). Domains are
 * collected on the way because later tables refer to them. On MySQL tableExists() has to run
 * before tableName(), as it learns the stored spelling.
 */
#include "catalogue/structurecheck.h"

#include <QFileInfo>
#include <algorithm>
#include <QRegularExpression>
#include <QSet>

#include "catalogue/fieldinfo.h"
#include "catalogue/ibcolumntype.h"
#include "catalogue/ibddl.h"
#include "catalogue/structureexport.h"
#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/sqlidentifier.h"
#include "util/prompt.h"
#include "util/textfile.h"

namespace kvarta {

namespace {


// Removes "CONSTRAINT <name> " when the name is one the server generated, so the key is created
// under a fresh name of the target database instead of colliding with one it made itself.
QString withoutGeneratedName(const QString &line)
{
    // The lookbehind keeps the word from matching at the end of a longer name such as
    // MY_CONSTRAINT. In "CONSTRAINT INTEG_12 PRIMARY KEY (ID)" the match runs up to the P, so
    // "PRIMARY KEY (ID)" remains.
    static const QRegularExpression re(QStringLiteral("(?<![A-Z0-9_$])CONSTRAINT\\s+(\\S+)\\s+"));
    QString r = line;
    // The search runs on a copy without string literals, so the word CONSTRAINT inside a quoted
    // text is not taken for the clause. The positions found are then applied to r, which works
    // only while the copy keeps every character at its place.
    QRegularExpressionMatch m = re.match(structureWithoutLiterals(r));
    if (m.hasMatch() && isGeneratedConstraintName(m.captured(1))) r.remove(m.capturedStart(), m.capturedLength());
    return r;
}

} // namespace

bool isGeneratedConstraintName(const QString &name)
{
    // Besides Firebird's INTEG_nn: its RDB$ index names, SQL Server's PK__table__hex, MySQL's PRIMARY.
    static const QRegularExpression re(QStringLiteral("^(RDB\\$.*|PK__.+__[0-9A-F]+|PRIMARY)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // The pattern ignores case by itself, while the other test is given the name in upper case.
    // PK__ORDERS__3214EC07 counts as generated; PK_ORDERS does not, because the double underscores
    // and the hexadecimal tail are missing.
    return isServerGeneratedConstraintName(name.toUpper()) || re.match(name).hasMatch();
}

QStringList StructureCheck::run(const QStringList &scriptLines)
{
    // Nothing collected by an earlier run may stay: old domains would resolve types of the new
    // script, and old MySQL spellings could belong to another database.
    m_wnewsql.clear();
    m_domain.clear();
    m_domaindef.clear();
    m_notnull.clear();
    m_mysqlNames.clear();
    m_kind = catalogueKind();

    // The whole script is read first: a bad one is reported before anything is asked or made.
    const QVector<StructureStatement> statements = readStructureStatements(scriptLines);
    // infos and tableItems run parallel to statements, with an empty item list for whatever is not
    // a CREATE, so one index serves all three in the last loop.
    QVector<StructureStatementInfo> infos;
    QVector<QVector<StructureTableItem>> tableItems;
    for (const StructureStatement &st : statements) {
        // wtodo decides which check a statement gets, and NO marks one that was not recognised.
        // The refusal below also covers a script without any statement, since all_of is true for
        // an empty range.
        infos << classifyStructureStatement(st);
        tableItems << (infos.last().wtodo == QLatin1String("CREATE") ? structureTableItems(st)
                                                                       : QVector<StructureTableItem>());
    }

    // A text in which nothing is a definition (an empty file, random bytes, another kind of
    // script) would still drop every foreign key: it is refused instead.
    if (std::all_of(infos.cbegin(), infos.cend(), [](const StructureStatementInfo &i) { return i.wtodo == QLatin1String("NO"); }))
        throw StructureScriptError(QStringLiteral(
            "Struktúra leíró: egyetlen utasítása sem ismerhető fel (CREATE DOMAIN, CREATE TABLE, CREATE INDEX, "
            "ALTER TABLE ... PRIMARY KEY vagy FOREIGN KEY); semmi sem készült és semmi sem futott."));

    Tda &d = da();
    if (is(DatabaseKind::Firebird)) {
        // Every foreign key is dropped; those of the script come back in script order.
        AktivQuery(*d.q_IBforeigns, true);
        for (d.q_IBforeigns->first(); !d.q_IBforeigns->eof(); d.q_IBforeigns->next())
            add(QStringLiteral("ALTER TABLE ") + IBName(catalogueName(*d.q_IBforeigns, QStringLiteral("TABLENAME")))
                + QStringLiteral(" DROP CONSTRAINT ") + IBName(catalogueName(*d.q_IBforeigns, QStringLiteral("FKEY"))) + u';');
        d.q_IBforeigns->close();
        // Kept as "TABLE.COLUMN", the same form in which checkTable() looks a column up.
        AktivQuery(*d.q_IBnotnull, true);
        for (d.q_IBnotnull->first(); !d.q_IBnotnull->eof(); d.q_IBnotnull->next())
            m_notnull << catalogueName(*d.q_IBnotnull, QStringLiteral("TABLA")) + u'.'
                             + catalogueName(*d.q_IBnotnull, QStringLiteral("MEZO"));
        d.q_IBnotnull->close();
    }

    // Script order matters for domains: one defined after the table that uses it is not in
    // m_domain yet, and scriptColumnType() then has to find it elsewhere or fail.
    for (int n = 0; n < statements.size(); ++n) {
        // A copy, because checkTable() may rewrite it while infos stays as classified.
        StructureStatementInfo info = infos.at(n);
        if (info.wtodo == QLatin1String("DOMAIN")) {
            // Both lists grow together, so a domain's position in m_domain is also that of its
            // definition in m_domaindef.
            m_domain << info.domainName;
            m_domaindef << info.domainDef;
        } else if (info.wtodo == QLatin1String("FOREIGN")) {
            add(withoutGeneratedName(info.foreignLine));
        }
        // Separate tests instead of an else chain: for an existing table with a key in its body,
        // checkTable() changes wtodo to PRIMARY, and the next line then checks that key in the
        // same turn. This line has to stay ahead of it.
        if (info.wtodo == QLatin1String("CREATE")) checkTable(statements.at(n), tableItems.at(n), info);
        if (info.wtodo == QLatin1String("PRIMARY")) checkPrimaryKey(info);
        if (info.wtodo == QLatin1String("INDEX")) checkIndex(info);
        if (info.wtodo == QLatin1String("UNIQUE")) checkUnique(info);
        if (info.wtodo == QLatin1String("CHECK")) checkCheck(info);
    }
    return m_wnewsql;
}

bool StructureCheck::tableExists(const QString &wtable)
{
    Tda &d = da();
    if (is(DatabaseKind::SqlServer)) {
        QParamOpen(*d.q_MSobjectid, {QStringLiteral("POBJECTNAME")}, {wtable}, 0);
        // A row alone is not enough, the id in it must also differ from 0.
        const bool exists = !d.q_MSobjectid->isEmpty() && catalogueInt(*d.q_MSobjectid, QStringLiteral("AZONOSITO")) != 0;
        d.q_MSobjectid->close();
        return exists;
    }
    if (is(DatabaseKind::Firebird)) {
        const bool exists = QParamOpen(*d.q_ibtable, {QStringLiteral("TNAME")}, {wtable}, 0) > 0;
        d.q_ibtable->close();
        return exists;
    }
    if (is(DatabaseKind::MySql)) {
        // Table names are case-sensitive on the server's file system, the script is upper case.
        Query &q = *d.q_sql;
        q.setSql({QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES"),
                  QStringLiteral(" WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = :tname")});
        QParamOpen(q, {QStringLiteral("TNAME")}, {wtable}, 0);
        const bool exists = !q.isEmpty();
        // For ORDERS in the script and Orders on the server, this entry makes tableName() write
        // Orders in the statements that follow.
        if (exists) m_mysqlNames.insert(wtable, q.asString(0));
        q.close();
        return exists;
    }
    // For any other kind of server the table is taken as present, so its script lines are not
    // copied out as a new table.
    return true;
}

// Falls back to the script's own name when no stored spelling was noted for the table.
QString StructureCheck::tableName(const QString &wtable) const { return sqlName(m_mysqlNames.value(wtable, wtable)); }

QString StructureCheck::sqlName(const QString &name) const { return sqlIdentifier(name, m_kind); }

// Tries the script's domains first, then a built-in type, then on Firebird a domain of the
// database. domainName is written only when a domain was found, so the caller has to pass it in
// empty. A column of domain DNAME defined as VARCHAR(40) gets the canonical form of VARCHAR(40)
// and DNAME as its domain.
QString StructureCheck::scriptColumnType(const StructureTableItem &item, QString &domainName)
{
    const QString word = IBNameOfWord(item.typeWord);
    // indexOf() gives the first hit, so of two definitions of the same domain the earlier one
    // counts.
    const int k = m_domain.indexOf(word);
    if (k >= 0) {
        domainName = word;
        return canonicalColumnType(m_domaindef.at(k));
    }
    const QString type = canonicalColumnType(item.definition);
    // An empty result means that the definition does not start with a type known here, and only
    // then is the word looked up as a domain of the database.
    if (!type.isEmpty()) return type;
    if (is(DatabaseKind::Firebird)) {
        // A domain the database has but the script does not define.
        Query &q = *da().q_IBDomain;
        QParamOpen(q, {QStringLiteral("DOMAINNAME")}, {word}, 0);
        if (!q.isEmpty()) {
            domainName = word;
            // The type text is built from the current row, so it has to be taken before the shared
            // query is closed.
            const QString t = canonicalColumnType(IBColumnTypeText(q, IBTypeLayout::Packed));
            q.close();
            return t;
        }
        q.close();
    }
    // No value is returned after this call, so structureScriptFail() must not come back. It ends
    // the run with the item's place in the script.
    structureScriptFail(item.lineNumber, QStringLiteral("ismeretlen típus vagy domain: \"%1\"").arg(word));
}

// Makes one table match the script: missing columns are added, and existing ones are altered where
// type or nullability differs. The loop follows the script's items, so a column that only the
// database has gets no statement and stays as it is. info is also an output, carrying a primary
// key found in the table body back to run().
void StructureCheck::checkTable(const StructureStatement &st, const QVector<StructureTableItem> &items,
                                StructureStatementInfo &info)
{
    const QString &wtable = info.wtable;
    // Every column's type is known before anything is generated, also for a new table.
    QVector<QString> types(items.size()), domains(items.size());
    // Entry i belongs to items[i]; for keys and computed columns both strings stay empty. An
    // unknown type ends the run here, before this table has added any statement.
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).kind == StructureTableItem::Column && !items.at(i).computed)
            types[i] = scriptColumnType(items.at(i), domains[i]);
    // A new table takes the script's lines whole, with any key in its body. info therefore keeps
    // CREATE, and run() does no separate key check for it.
    if (!tableExists(wtable)) {
        for (const QString &l : st.lines) add(withoutGeneratedName(l));
        return;
    }

    // The database's columns: comparable type, domain, NOT NULL, the stored name.
    struct Column {
        // type stays empty for a server type that has no counterpart below, and an empty type is
        // not compared.
        QString type, source, name;
        bool notNull = false;
    };
    // Keyed by the stored name on Firebird and by the upper-cased name on MySQL. SQL Server leaves
    // it empty and asks for each column in the loop further down.
    QHash<QString, Column> columns;
    Tda &d = da();
    const bool ib = is(DatabaseKind::Firebird), ms = is(DatabaseKind::SqlServer), my = is(DatabaseKind::MySql);
    const QString wtype = ib ? QStringLiteral(" TYPE ") : QString();
    if (ib) {
        Query &q = *d.q_IBtabledef;
        QParamOpen(q, {QStringLiteral("TNAME")}, {wtable}, 0);
        for (q.first(); !q.eof(); q.next()) {
            Column c;
            c.name = catalogueName(q, QStringLiteral("FIELD_NAME"));
            c.source = catalogueName(q, QStringLiteral("FIELD_SOURCE"));
            c.type = canonicalColumnType(IBColumnTypeText(q, IBTypeLayout::Packed));
            // The column's own flag counts as well: a key column may carry it without a NOT NULL
            // constraint of its own, and the exported script writes NOT NULL from the flag.
            c.notNull = m_notnull.contains(wtable + u'.' + c.name) || catalogueInt(q, QStringLiteral("NULL_FLAG")) == 1;
            columns.insert(c.name, c);
        }
        q.close();
    } else if (my) {
        Query &q = *d.q_sql;
        q.setSql({QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION,"),
                  QStringLiteral("       NUMERIC_SCALE, IS_NULLABLE"),
                  QStringLiteral("  FROM information_schema.COLUMNS"),
                  QStringLiteral(" WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :tname")});
        QParamOpen(q, {QStringLiteral("TNAME")}, {tableName(wtable)}, 0);
        for (q.first(); !q.eof(); q.next()) {
            Column c;
            c.name = q.asString(QStringLiteral("COLUMN_NAME"));
            const QString t = q.asString(QStringLiteral("DATA_TYPE")).toUpper();
            const int len = catalogueInt(q, QStringLiteral("CHARACTER_MAXIMUM_LENGTH"));
            // Brings MySQL's type words to the form the script's types have: INT becomes INTEGER,
            // and a DECIMAL with precision 10 and scale 2 becomes DECIMAL(10,2). A type outside
            // this list, such as TEXT, leaves c.type empty.
            if (t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR")) c.type = QStringLiteral("%1(%2)").arg(t).arg(len);
            else if (t == QLatin1String("INT")) c.type = QStringLiteral("INTEGER");
            else if (t == QLatin1String("BIGINT") || t == QLatin1String("SMALLINT") || t == QLatin1String("FLOAT")) c.type = t;
            else if (t == QLatin1String("DOUBLE")) c.type = QStringLiteral("DOUBLE PRECISION");
            else if (t == QLatin1String("DECIMAL"))
                c.type = QStringLiteral("DECIMAL(%1,%2)").arg(catalogueInt(q, QStringLiteral("NUMERIC_PRECISION")))
                             .arg(catalogueInt(q, QStringLiteral("NUMERIC_SCALE")));
            c.notNull = q.asString(QStringLiteral("IS_NULLABLE")) == QLatin1String("NO");
            // The key is upper case because the script's names are, while c.name keeps the
            // server's spelling for use in statements.
            columns.insert(c.name.toUpper(), c);
        }
        q.close();
    }

    for (int i = 0; i < items.size(); ++i) {
        const StructureTableItem &item = items.at(i);
        if (item.kind == StructureTableItem::PrimaryKey) {
            // The key is only handed on here. run() checks it after this method returns, so the
            // statements that add missing columns come before the one that builds a key on them.
            info.wtodo = QStringLiteral("PRIMARY");
            info.wconstraint = item.name;
            info.wkeydef = item.keydef;
            continue;
        }
        if (item.kind != StructureTableItem::Column) continue;
        const QString &wmezonev = item.name;
        const QString &domainName = domains.at(i);
        // A copy, as the type may be renamed below to the word the connected server uses.
        QString wtipus = types.at(i);
        const bool wnotnull = item.notNull;

        Column now;
        bool wnosuchfield = false;
        if (ms) {
            Query &q = *d.q_MStablefield;
            QParamOpen(q, {QStringLiteral("TNAME"), QStringLiteral("FNAME")}, {wtable, wmezonev}, 0);
            if (q.isEmpty()) {
                wnosuchfield = true;
            } else {
                now.name = wmezonev;
                now.notNull = catalogueInt(q, QStringLiteral("ISNULLABLE")) == 0;
                // The codes are SQL Server's system type ids. One that is not listed leaves
                // now.type empty, so no type change is generated for that column.
                switch (catalogueInt(q, QStringLiteral("XTYPE"))) {
                case 167: now.type = QStringLiteral("VARCHAR(%1)").arg(catalogueInt(q, QStringLiteral("LENGTH"))); break;
                case 56: now.type = QStringLiteral("INTEGER"); break;
                case 52: now.type = QStringLiteral("SMALLINT"); break;
                case 62: now.type = QStringLiteral("FLOAT"); break;
                default: break;
                }
            }
            q.close();
            // SQL Server treats DOUBLE PRECISION as a synonym and stores FLOAT. Without this the
            // texts would differ on every run and an unchanged column would be altered again and
            // again.
            if (wtipus == QLatin1String("DOUBLE PRECISION")) wtipus = QStringLiteral("FLOAT");
        } else {
            const auto it = columns.constFind(wmezonev);
            if (it == columns.constEnd()) wnosuchfield = true;
            else now = *it;
            // Replaces just the seven letters of the word, so NUMERIC(10,2) becomes DECIMAL(10,2).
            // MySQL reports such a column as DECIMAL, and the comparison would otherwise fail each
            // time.
            if (my && wtipus.startsWith(QLatin1String("NUMERIC"))) wtipus.replace(0, 7, QStringLiteral("DECIMAL"));
        }

        const QString table = tableName(wtable);
        // The whole script text of the column is used, so nothing is left to compare afterwards.
        // Computed columns are skipped only after this test, so a missing one is added too.
        if (wnosuchfield) {
            add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + item.text + u';');
            continue;
        }
        // A computed column has no type or nullability of its own to compare.
        if (item.computed) continue;
        const QString column = sqlName(now.name);
        // A column of the script's domain is left alone while the database column has that domain.
        const bool sameDomain = !domainName.isEmpty() && domainName == now.source;
        // Remembers that a type change was generated, because on MySQL and SQL Server that
        // statement already settles the nullability as well.
        bool wkell = false;
        // With VARCHAR(20) in the database and VARCHAR(40) in the script, Firebird gets ALTER
        // COLUMN with TYPE VARCHAR(40), or the domain's name if the column uses one. On SQL Server
        // NULL or NOT NULL is spelled out, since leaving it off could change the column's
        // nullability. A column whose domain differs but whose type text is equal gets no type
        // change.
        if (!sameDomain && !now.type.isEmpty() && now.type != wtipus) {
            wkell = true;
            if (ib)
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + column + wtype + u' '
                    + (domainName.isEmpty() ? wtipus : sqlName(domainName)) + u';');
            else if (my)
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" MODIFY COLUMN ") + column + u' ' + item.definition + u';');
            else
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + column + u' ' + wtipus
                    + (wnotnull ? QStringLiteral(" NOT NULL;") : QStringLiteral(" NULL;")));
        }
        // Firebird sets nullability with a statement of its own, so one is needed even after a
        // type change. The other two servers have no such statement and repeat the column's type
        // or definition.
        if (wnotnull != now.notNull) {
            if (ib)
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + column
                    + (wnotnull ? QStringLiteral(" SET NOT NULL;") : QStringLiteral(" DROP NOT NULL;")));
            else if (wkell)
                ;   // the statement above restates the column's nullability
            else if (my)
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" MODIFY COLUMN ") + column + u' ' + item.definition + u';');
            else
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + column + u' ' + wtipus
                    + (wnotnull ? QStringLiteral(" NOT NULL;") : QStringLiteral(" NULL;")));
        }
    }
}

// Joins the key's columns with commas in the order of the rows, giving a text that can be compared
// directly with wkeydef: ORDERID and LINE become "ORDERID,LINE". Without a key exists stays false
// and the list is empty. The name is returned too, because DROP CONSTRAINT needs it.
StructureCheck::KeyNow StructureCheck::primaryKeyNow(const QString &wtable)
{
    KeyNow k;
    Tda &d = da();
    Query *q = nullptr;
    QString nameCol, colCol;
    if (is(DatabaseKind::Firebird)) {
        q = d.q_IBtablekeys;
        QParamOpen(*q, {QStringLiteral("PKEYTYPE"), QStringLiteral("PTABLE")}, {QStringLiteral("PRIMARY KEY"), wtable}, 0);
        nameCol = QStringLiteral("RDB$CONSTRAINT_NAME");
        colCol = QStringLiteral("RDB$FIELD_NAME");
    } else if (is(DatabaseKind::SqlServer)) {
        q = d.q_sql;
        // key_ordinal gives the order of the columns within the key, which need not be their order
        // in the table.
        q->setSql({QStringLiteral("SELECT i.name INDEXNAME, c.name COLNAME"),
                   QStringLiteral("  FROM sys.indexes i"),
                   QStringLiteral("  JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"),
                   QStringLiteral("  JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id"),
                   QStringLiteral(" WHERE i.object_id = OBJECT_ID(:ptable) AND i.is_primary_key = 1"),
                   QStringLiteral(" ORDER BY ic.key_ordinal")});
        QParamOpen(*q, {QStringLiteral("PTABLE")}, {wtable}, 0);
        nameCol = QStringLiteral("INDEXNAME");
        colCol = QStringLiteral("COLNAME");
    } else if (is(DatabaseKind::MySql)) {
        return indexNow(wtable, QStringLiteral("PRIMARY"));
    } else {
        return k;
    }
    for (q->first(); !q->eof(); q->next()) {
        k.exists = true;
        k.name = catalogueName(*q, nameCol);
        if (!k.columns.isEmpty()) k.columns += u',';
        // Firebird names are compared as stored (quoted ones keep their case), the others upper-cased.
        const QString column = catalogueName(*q, colCol);
        k.columns += is(DatabaseKind::Firebird) ? column : column.toUpper();
    }
    q->close();
    return k;
}

// Fills the name, the existence and the column list only. Uniqueness, direction and expression
// keep their defaults, and checkIndex() reads them separately on Firebird.
StructureCheck::KeyNow StructureCheck::indexNow(const QString &wtable, const QString &windex)
{
    KeyNow k;
    k.name = windex;
    Tda &d = da();
    Query *q = nullptr;
    QString colCol;
    if (is(DatabaseKind::Firebird)) {
        q = d.q_IBindex;
        QParamOpen(*q, {QStringLiteral("INDEXNAME")}, {windex}, 0);
        colCol = QStringLiteral("FIELD_NAME");
    } else if (is(DatabaseKind::SqlServer)) {
        q = d.q_sql;
        // Included columns are filtered out because they are not part of the key and would make
        // the list differ from the script's.
        q->setSql({QStringLiteral("SELECT c.name COLNAME"),
                   QStringLiteral("  FROM sys.indexes i"),
                   QStringLiteral("  JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"),
                   QStringLiteral("  JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id"),
                   QStringLiteral(" WHERE i.object_id = OBJECT_ID(:ptable) AND i.name = :pindexname"),
                   QStringLiteral("   AND ic.is_included_column = 0"),
                   QStringLiteral(" ORDER BY ic.key_ordinal")});
        QParamOpen(*q, {QStringLiteral("PTABLE"), QStringLiteral("PINDEXNAME")}, {wtable, windex}, 0);
        colCol = QStringLiteral("COLNAME");
    } else if (is(DatabaseKind::MySql)) {
        q = d.q_sql;
        q->setSql({QStringLiteral("SELECT COLUMN_NAME COLNAME"),
                   QStringLiteral("  FROM information_schema.STATISTICS"),
                   QStringLiteral(" WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = :ptable"),
                   QStringLiteral("   AND UPPER(INDEX_NAME) = :pindexname"),
                   QStringLiteral(" ORDER BY SEQ_IN_INDEX")});
        // Both values are compared with upper-cased stored names, so they have to arrive in upper
        // case.
        QParamOpen(*q, {QStringLiteral("PTABLE"), QStringLiteral("PINDEXNAME")}, {wtable, windex}, 0);
        colCol = QStringLiteral("COLNAME");
    } else {
        return k;
    }
    for (q->first(); !q->eof(); q->next()) {
        k.exists = true;
        if (!k.columns.isEmpty()) k.columns += u',';
        // Firebird names are compared as stored (quoted ones keep their case), the others upper-cased.
        const QString column = catalogueName(*q, colCol);
        k.columns += is(DatabaseKind::Firebird) ? column : column.toUpper();
    }
    q->close();
    return k;
}

// Looks the current key up by name or by table, drops it when its columns differ and then adds the
// script's. With ID in the database and ID,LINE in the script, a DROP and an ADD are generated in
// that order, because a table can have only one primary key. A key looked up by table is kept if
// its columns agree, whatever its name.
void StructureCheck::checkPrimaryKey(const StructureStatementInfo &info)
{
    const QString &wtable = info.wtable;
    const QString &wkeydef = info.wkeydef;
    const bool ib = is(DatabaseKind::Firebird), my = is(DatabaseKind::MySql);
    // MySQL's key is always called PRIMARY: there it is the table's key that counts.
    const bool byTable = my || info.wconstraint.isEmpty() || isGeneratedConstraintName(info.wconstraint);
    tableExists(wtable);   // learns MySQL's stored name
    const QString table = tableName(wtable);

    KeyNow now;
    if (byTable) {
        now = primaryKeyNow(wtable);
    } else if (ib) {
        Query &q = *da().q_IBprimarykey;
        QParamOpen(q, {QStringLiteral("PRIMARYKEY")}, {info.wconstraint}, 0);
        now.name = info.wconstraint;
        for (q.first(); !q.eof(); q.next()) {
            now.exists = true;
            if (!now.columns.isEmpty()) now.columns += u',';
            now.columns += catalogueName(q, QStringLiteral("RDB$FIELD_NAME"));
        }
        q.close();
    } else {
        // SQL Server gives the index behind a primary key the constraint's name, so an index
        // lookup finds the key's columns.
        now = indexNow(wtable, info.wconstraint);
    }
    if (!now.exists && !byTable) {
        // The table's key under another name would refuse a second one.
        const KeyNow other = primaryKeyNow(wtable);
        if (other.exists) {
            // Taking over the other key's name matters, as it is the one that has to be dropped.
            // The key added afterwards still gets its name from info.
            now = other;
            now.columns = QStringLiteral("\x1f");   // differs from every list: drop it, add the script's
        }
    }
    // Captures by reference, so now.name is read at the moment of the call, after any replacement
    // made above.
    const auto drop = [&] {
        add(my ? QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP PRIMARY KEY;")
               : QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP CONSTRAINT ") + sqlName(now.name) + u';');
    };
    bool wnosuchindex = !now.exists;
    // Column order is part of the comparison: "A,B" against "B,A" drops the key and builds it
    // again.
    if (now.exists && now.columns != wkeydef) {
        drop();
        wnosuchindex = true;
    }
    if (wnosuchindex) {
        const bool named = !info.wconstraint.isEmpty() && !isGeneratedConstraintName(info.wconstraint);
        add(QStringLiteral("ALTER TABLE ") + table
            + (named ? QStringLiteral(" ADD CONSTRAINT ") + sqlName(info.wconstraint) : QStringLiteral(" ADD"))
            + QStringLiteral(" PRIMARY KEY (") + nameList(info.keyColumns) + QStringLiteral(");"));
    }
}

// Quotes each name on its own for use in a statement, whereas the comma lists used for comparison
// hold bare names.
QString StructureCheck::nameList(const QStringList &names) const
{
    QStringList quoted;
    for (const QString &n : names) quoted << sqlName(n);
    return quoted.join(u',');
}

// An index cannot be given other columns in place, so any difference leads to a DROP INDEX
// followed by a new CREATE. When everything agrees nothing is added.
void StructureCheck::checkIndex(const StructureStatementInfo &info)
{
    const bool ib = is(DatabaseKind::Firebird);
    // Called for its side effect on MySQL, so the answer is ignored.
    if (!ib) tableExists(info.wtable);
    const QString table = tableName(info.wtable);
    KeyNow now = indexNow(info.wtable, info.windex);
    if (ib) {
        Query &q = *da().q_IBindexdef;
        QParamOpen(q, {QStringLiteral("INDEXNAME")}, {info.windex}, 0);
        if (!q.isEmpty()) {
            // An index on an expression has no column segments, so indexNow() cannot be relied on
            // to have seen it. Without this line it would pass for missing and be created a second
            // time.
            now.exists = true;
            now.unique = catalogueInt(q, QStringLiteral("UNIQUE_FLAG")) == 1;
            now.descending = catalogueInt(q, QStringLiteral("INDEX_TYPE")) == 1;
            const QString expression = q.asString(QStringLiteral("EXPRESSION_SOURCE"));
            // The expressions are compared as text, so the stored one is normalised first. For a
            // column index the field stays empty and equals the script's empty expression.
            if (!expression.isEmpty()) now.expression = structureNormalizedText(expression);
        }
        q.close();
    }
    bool wnosuchindex = !now.exists;
    // Uniqueness and direction are compared on Firebird only: the other servers' scripts carry none.
    const bool differs = now.columns != info.wkeydef || now.expression != info.indexExpression
                         || (ib && (now.unique != info.indexUnique || now.descending != info.indexDescending));
    if (now.exists && differs) {
        // Index names belong to the whole database in Firebird but to a table on SQL Server and
        // MySQL, which therefore need the ON part.
        add(ib ? QStringLiteral("DROP INDEX ") + sqlName(info.windex) + u';'
               : QStringLiteral("DROP INDEX ") + sqlName(info.windex) + QStringLiteral(" ON ") + table + u';');
        wnosuchindex = true;
    }
    if (!wnosuchindex) return;
    QString create = QStringLiteral("CREATE ");
    if (info.indexUnique) create += QStringLiteral("UNIQUE ");
    if (info.indexDescending) create += QStringLiteral("DESCENDING ");
    create += QStringLiteral("INDEX ") + sqlName(info.windex) + QStringLiteral(" ON ") + table;
    // An index has either an expression or a column list. The expression is inserted as it stands
    // and has to bring the parentheses that COMPUTED BY requires, while the column list gets its
    // own here.
    if (!info.indexExpression.isEmpty()) create += QStringLiteral(" COMPUTED BY ") + info.indexExpression + u';';
    else create += u'(' + nameList(info.keyColumns) + QStringLiteral(");");
    add(create);
}

// Does nothing on servers other than Firebird. A constraint with a name of its own is matched by
// that name and then by its columns. One without a name, or with a generated one, counts as
// present when any UNIQUE constraint of the table has the same columns in the same order.
void StructureCheck::checkUnique(const StructureStatementInfo &info)
{
    if (!is(DatabaseKind::Firebird)) return;
    // The table's unique constraints now: name -> columns.
    Query &q = *da().q_IBtablekeys;
    QParamOpen(q, {QStringLiteral("PKEYTYPE"), QStringLiteral("PTABLE")}, {QStringLiteral("UNIQUE"), info.wtable}, 0);
    // A constraint over two columns comes as two rows: operator[] creates its list on the first
    // and extends it on the second.
    QHash<QString, QStringList> now;
    for (q.first(); !q.eof(); q.next())
        now[catalogueName(q, QStringLiteral("RDB$CONSTRAINT_NAME"))] << catalogueName(q, QStringLiteral("RDB$FIELD_NAME"));
    q.close();
    const bool named = !info.wconstraint.isEmpty() && !isGeneratedConstraintName(info.wconstraint);
    if (named) {
        // Three outcomes: same name and same columns ends here, same name with other columns drops
        // the old constraint before the new one is added, and an unknown name goes straight to the
        // add.
        const auto it = now.constFind(info.wconstraint);
        if (it != now.constEnd() && it->join(u',') == info.wkeydef) return;
        if (it != now.constEnd())
            add(QStringLiteral("ALTER TABLE ") + sqlName(info.wtable) + QStringLiteral(" DROP CONSTRAINT ") + sqlName(info.wconstraint) + u';');
    } else {
        for (const QStringList &columns : std::as_const(now))
            if (columns.join(u',') == info.wkeydef) return;
    }
    add(QStringLiteral("ALTER TABLE ") + sqlName(info.wtable)
        + (named ? QStringLiteral(" ADD CONSTRAINT ") + sqlName(info.wconstraint) : QStringLiteral(" ADD"))
        + QStringLiteral(" UNIQUE (") + nameList(info.keyColumns) + QStringLiteral(");"));
}

// Follows the same scheme as checkUnique(), with the condition's text in place of a column list.
// Firebird cannot alter a check in place, so a named one whose text has changed is dropped and
// added again.
void StructureCheck::checkCheck(const StructureStatementInfo &info)
{
    if (!is(DatabaseKind::Firebird)) return;
    // The table's check constraints now: name -> text.
    Query &q = *da().q_IBtablechecks;
    QParamOpen(q, {QStringLiteral("PTABLE")}, {info.wtable}, 0);
    // Holds normalised texts, so a stored source that differs from the script only in ways the
    // normalisation evens out is not rebuilt. info.checkText must have been through the same
    // treatment for equal checks to match.
    QHash<QString, QString> now;
    for (q.first(); !q.eof(); q.next())
        now.insert(catalogueName(q, QStringLiteral("CONSTRAINT_NAME")), structureNormalizedText(q.asString(QStringLiteral("SOURCE"))));
    q.close();
    const bool named = !info.wconstraint.isEmpty() && !isGeneratedConstraintName(info.wconstraint);
    if (named) {
        const auto it = now.constFind(info.wconstraint);
        if (it != now.constEnd() && *it == info.checkText) return;
        if (it != now.constEnd())
            add(QStringLiteral("ALTER TABLE ") + sqlName(info.wtable) + QStringLiteral(" DROP CONSTRAINT ") + sqlName(info.wconstraint) + u';');
    } else {
        for (const QString &text : std::as_const(now))
            if (text == info.checkText) return;
    }
    // checkText is appended whole, so it has to contain the word CHECK itself, as the stored
    // source does.
    add(QStringLiteral("ALTER TABLE ") + sqlName(info.wtable)
        + (named ? QStringLiteral(" ADD CONSTRAINT ") + sqlName(info.wconstraint) : QStringLiteral(" ADD")) + u' '
        + info.checkText + u';');
}

// Returns false only when the path does not lead to an existing regular file, and the user has
// then been told. An unusable script instead leaves as a StructureScriptError thrown by run(), so
// a caller has to handle both. In either case pvalt keeps its old content, because it is assigned
// only after run() has finished. True with an empty list means that there is nothing to change.
bool StructureFromSQL(const QString &pdeffile, const QString &wdatabase, QStringList &pvalt)
{
    Q_UNUSED(wdatabase);
    const QFileInfo fi(pdeffile);
    if (!fi.exists() || !fi.isFile()) {
        prompter().showMessage(QStringLiteral("Definíciós file: ") + pdeffile + QStringLiteral(" nem található"));
        return false;
    }
    const QStringList lines = readTextFile(pdeffile).lines;
    StructureCheck check;
    pvalt = check.run(lines);
    return true;
}

QString structureUpdateQuestion() { return QStringLiteral("Indulhat a struktúra módosítás?"); }

} // namespace kvarta
