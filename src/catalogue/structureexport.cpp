#include "catalogue/structureexport.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include "catalogue/ibcolumntype.h"
#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "util/textfile.h"

namespace kvarta {

namespace {

const QString kPrimaryKey = QStringLiteral("PRIMARY KEY");
const QString kForeignKey = QStringLiteral("FOREIGN KEY");

// Multi-line catalogue text (view and trigger sources) as lines, with the breaks it holds.
QStringList textLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return text.split(lineBreak);
}

// The current row's value as stored (blob text such as a DEFAULT clause or a source), empty when null.
QString storedText(const Query &pq, const QString &field) { return pq.asString(field); }

// A query of our own on the catalogue's connection, for what the data module's queries do not
// give: it lives for one script.
class CatalogueLookup {
public:
    CatalogueLookup(const QString &name, const QStringList &lines) : m_query(nullptr, name)
    {
        m_query.setConnection(da().q_IBDomains->connection());
        m_query.setSql(lines);
    }
    Query &query() { return m_query; }

private:
    Query m_query;
};

// Names of the domains that belong to the server itself (SEC$..., MON$..., any with a system
// flag): they exist in every database and are no part of its structure.
QSet<QString> systemDomainNames()
{
    CatalogueLookup lookup(QStringLiteral("q_IBsystemdomains"), {
        QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$FIELDS"),
        QStringLiteral(" WHERE NOT RDB$FIELD_NAME LIKE 'RDB$%'"),
        QStringLiteral("   AND COALESCE(RDB$SYSTEM_FLAG, 0) <> 0"),
    });
    Query &q = lookup.query();
    QParamOpen(q, {}, {}, 0);
    QSet<QString> names;
    for (q.first(); !q.eof(); q.next()) names.insert(catalogueName(q, QStringLiteral("RDB$FIELD_NAME")));
    q.close();
    return names;
}

// The DEFAULT clause of each column of a table. A column's own default is kept with the column
// (RDB$RELATION_FIELDS); only a domain's default is kept with the domain, which is where
// q_IBtabledef looks.
QHash<QString, QString> columnDefaults(const QString &table)
{
    CatalogueLookup lookup(QStringLiteral("q_IBcolumndefaults"), {
        QStringLiteral("SELECT RDB$FIELD_NAME, RDB$DEFAULT_SOURCE"),
        QStringLiteral("  FROM RDB$RELATION_FIELDS"),
        QStringLiteral(" WHERE RDB$RELATION_NAME = :tname"),
        QStringLiteral("   AND RDB$DEFAULT_SOURCE IS NOT NULL"),
    });
    Query &q = lookup.query();
    QParamOpen(q, {QStringLiteral("TNAME")}, {table}, 0);
    QHash<QString, QString> defaults;
    for (q.first(); !q.eof(); q.next())
        defaults.insert(catalogueName(q, QStringLiteral("RDB$FIELD_NAME")), storedText(q, QStringLiteral("RDB$DEFAULT_SOURCE")));
    q.close();
    return defaults;
}

struct ReferenceRules {
    QString onUpdate, onDelete;
};

// The update and delete rules of a foreign key. They are fixed-length text in the character set
// NONE, which the data-access layer currently cuts to a quarter of its length (it takes every
// fixed-length column for UTF8), so ONUPDATE and ONDELETE of q_IBforeigns arrive as "CA" or
// "RE"; as varying text they arrive whole.
ReferenceRules referenceRules(const QString &foreignKey)
{
    CatalogueLookup lookup(QStringLiteral("q_IBrefrules"), {
        QStringLiteral("SELECT CAST(RDB$UPDATE_RULE AS VARCHAR(11)) ONUPDATE,"),
        QStringLiteral("       CAST(RDB$DELETE_RULE AS VARCHAR(11)) ONDELETE"),
        QStringLiteral("  FROM RDB$REF_CONSTRAINTS"),
        QStringLiteral(" WHERE RDB$CONSTRAINT_NAME = :fkey"),
    });
    Query &q = lookup.query();
    QParamOpen(q, {QStringLiteral("FKEY")}, {foreignKey}, 0);
    ReferenceRules rules;
    if (!q.isEmpty()) {
        rules.onUpdate = catalogueName(q, QStringLiteral("ONUPDATE"));
        rules.onDelete = catalogueName(q, QStringLiteral("ONDELETE"));
    }
    q.close();
    return rules;
}

// Column names of a constraint's or index's segments, in position order, joined by ",".
QString joinedColumns(Query &pq, const QString &field)
{
    QStringList columns;
    for (pq.first(); !pq.eof(); pq.next()) columns << catalogueName(pq, field);
    return columns.join(u',');
}

// "ALTER TABLE t ADD CONSTRAINT name " or, for a name the server made up, "ALTER TABLE t ADD ".
QString alterTableAdd(const QString &table, const QString &constraint)
{
    QString line = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ");
    if (!isServerGeneratedConstraintName(constraint)) line += QStringLiteral("CONSTRAINT ") + constraint + u' ';
    return line;
}

struct KeySegment {
    QString table, constraint, column;
};

QVector<KeySegment> keySegments(Query &keys)
{
    QVector<KeySegment> rows;
    for (keys.first(); !keys.eof(); keys.next())
        rows.push_back({catalogueName(keys, QStringLiteral("RDB$RELATION_NAME")),
                        catalogueName(keys, QStringLiteral("RDB$CONSTRAINT_NAME")),
                        catalogueName(keys, QStringLiteral("RDB$FIELD_NAME"))});
    return rows;
}

class StructureWriter {
public:
    explicit StructureWriter(const StructureLineSink &sink) : m_sink(sink), m_da(da()) {}

    void write(const QStringList &tables)
    {
        domains();
        tableDefinitions(tables);
        primaryKeys();
        foreignKeys();
        indexes();
        views();
        triggers();
    }

private:
    void put(const QString &line) { m_sink(line); }
    void putText(const QString &text)
    {
        for (const QString &l : textLines(text)) put(l);
    }

    void domains()
    {
        const QSet<QString> system = systemDomainNames();
        Query &q = *m_da.q_IBDomains;
        AktivQuery(q, true);
        bool first = true;
        for (q.first(); !q.eof(); q.next()) {
            const QString name = catalogueName(q, QStringLiteral("FIELD_NAME"));
            if (system.contains(name)) continue;
            if (first) {
                put(QString());
                put(QStringLiteral("/* Domain definitions */"));
                put(QString());
                first = false;
            }
            m_domains.insert(name);
            QString line = QStringLiteral("CREATE DOMAIN ") + name + QStringLiteral(" AS ")
                           + IBColumnTypeText(q, IBTypeLayout::Packed);
            const QString def = storedText(q, QStringLiteral("DEFAULT_SOURCE"));
            if (!def.isEmpty()) line += u' ' + def;
            if (catalogueInt(q, QStringLiteral("NULL_FLAG")) == 1) line += QStringLiteral(" NOT NULL");
            put(line + u';');
        }
    }

    void tableDefinitions(const QStringList &tables)
    {
        put(QString());
        put(QStringLiteral("/* Table definitions */"));
        put(QString());
        Query &view = *m_da.q_IBview;
        for (const QString &name : tables) {
            QParamOpen(view, {QStringLiteral("PTABLE")}, {name}, 0);
            // A name the database no longer knows is neither table nor view.
            const bool exists = !view.isEmpty();
            const bool isView = exists && !view.isNull(QStringLiteral("RDB$VIEW_SOURCE"));
            const QString source = isView ? storedText(view, QStringLiteral("RDB$VIEW_SOURCE")) : QString();
            view.close();
            if (isView)
                m_views.push_back({name, source});
            else if (exists)
                table(name);
        }
    }

    void table(const QString &name)
    {
        const QHash<QString, QString> ownDefaults = columnDefaults(name);
        Query &q = *m_da.q_IBtabledef;
        QParamOpen(q, {QStringLiteral("TNAME")}, {name}, 0);
        QStringList columns;
        for (q.first(); !q.eof(); q.next()) {
            const QString column = catalogueName(q, QStringLiteral("FIELD_NAME"));
            const QString source = catalogueName(q, QStringLiteral("FIELD_SOURCE"));
            const bool notNull = catalogueInt(q, QStringLiteral("NULL_FLAG")) == 1;
            QString line = column + u' ';
            if (!source.startsWith(QLatin1String("RDB$")) && m_domains.contains(source)) {
                line += source;
            } else {
                line += IBColumnTypeText(q, IBTypeLayout::Packed);
                QString def = ownDefaults.value(column);
                if (def.isEmpty()) def = storedText(q, QStringLiteral("FIELD_DEFAULT_SOURCE"));
                if (!def.isEmpty()) line += u' ' + def;
            }
            if (notNull) line += QStringLiteral(" NOT NULL");
            columns << line;
        }
        q.close();
        put(QStringLiteral("CREATE TABLE ") + name);
        put(QStringLiteral("("));
        for (int i = 0; i < columns.size(); ++i) put(i + 1 < columns.size() ? columns.at(i) + u',' : columns.at(i));
        put(QStringLiteral(");"));
        put(QString());
    }

    void primaryKeys()
    {
        Query &keys = *m_da.q_IBkeys;
        QParamOpen(keys, {QStringLiteral("PKEYTYPE")}, {kPrimaryKey}, 0);
        const QVector<KeySegment> rows = keySegments(keys);
        keys.close();
        if (rows.isEmpty()) return;
        put(QStringLiteral("/* Primary Keys */"));
        put(QString());
        for (int i = 0; i < rows.size();) {
            const KeySegment &head = rows.at(i);
            QStringList columns;
            for (; i < rows.size() && rows.at(i).table == head.table && rows.at(i).constraint == head.constraint; ++i)
                columns << rows.at(i).column;
            put(alterTableAdd(head.table, head.constraint) + QStringLiteral("PRIMARY KEY (") + columns.join(u',')
                 + QStringLiteral(");"));
        }
    }

    void foreignKeys()
    {
        Query &keys = *m_da.q_IBkeys;
        QParamOpen(keys, {QStringLiteral("PKEYTYPE")}, {kForeignKey}, 0);
        const QVector<KeySegment> rows = keySegments(keys);
        keys.close();
        if (rows.isEmpty()) return;
        put(QStringLiteral("/* Foreign Keys */"));
        put(QString());

        Query &foreigns = *m_da.q_IBforeigns;
        Query &referenced = *m_da.q_IBprimarykey;
        AktivQuery(foreigns, true);
        for (foreigns.first(); !foreigns.eof(); foreigns.next()) {
            const QString fkey = catalogueName(foreigns, QStringLiteral("FKEY"));
            QStringList columns;
            int i = 0;
            while (i < rows.size() && rows.at(i).constraint != fkey) ++i;
            for (; i < rows.size() && rows.at(i).constraint == fkey; ++i) columns << rows.at(i).column;

            QParamOpen(referenced, {QStringLiteral("PRIMARYKEY")}, {catalogueName(foreigns, QStringLiteral("PKEY"))}, 0);
            const QString refTable = referenced.isEmpty() ? QString() : catalogueName(referenced, QStringLiteral("RDB$RELATION_NAME"));
            const QString refColumns = joinedColumns(referenced, QStringLiteral("RDB$FIELD_NAME"));
            referenced.close();

            QString line = alterTableAdd(catalogueName(foreigns, QStringLiteral("TABLENAME")), fkey)
                           + QStringLiteral("FOREIGN KEY (") + columns.join(u',') + u')' + QStringLiteral(" REFERENCES ")
                           + refTable + QStringLiteral(" (") + refColumns + u')';
            const ReferenceRules rules = referenceRules(fkey);
            if (rules.onUpdate == QLatin1String("CASCADE")) line += QStringLiteral(" ON UPDATE CASCADE");
            if (rules.onDelete == QLatin1String("CASCADE")) line += QStringLiteral(" ON DELETE CASCADE");
            put(line + u';');
        }
        foreigns.close();
    }

    void indexes()
    {
        Query &indices = *m_da.q_IBindices;
        Query &segments = *m_da.q_IBindex;
        AktivQuery(indices, true);
        bool first = true;
        for (indices.first(); !indices.eof(); indices.next()) {
            if (first) {
                put(QString());
                put(QStringLiteral("/* Indexes */"));
                put(QString());
                first = false;
            }
            const QString name = catalogueName(indices, QStringLiteral("RDB$INDEX_NAME"));
            QParamOpen(segments, {QStringLiteral("INDEXNAME")}, {name}, 0);
            const QString columns = joinedColumns(segments, QStringLiteral("FIELD_NAME"));
            segments.close();
            put(QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON ")
                 + catalogueName(indices, QStringLiteral("RDB$RELATION_NAME")) + u'(' + columns + QStringLiteral(");"));
        }
        indices.close();
    }

    void views()
    {
        if (m_views.isEmpty()) return;
        put(QString());
        put(QStringLiteral("/* Views */"));
        put(QString());
        Query &q = *m_da.q_IBtabledef;
        for (const auto &[name, source] : std::as_const(m_views)) {
            QParamOpen(q, {QStringLiteral("TNAME")}, {name}, 0);
            const QString columns = joinedColumns(q, QStringLiteral("FIELD_NAME"));
            q.close();
            put(QStringLiteral("CREATE VIEW ") + name);
            put(u'(' + columns + u')');
            put(QStringLiteral("AS"));
            putText(source);
            put(QString());
        }
    }

    void triggers()
    {
        Query &q = *m_da.q_IBtriggers;
        AktivQuery(q, true);
        if (!q.isEmpty()) {
            put(QString());
            put(QStringLiteral("/* Trigger definitions */"));
        }
        for (q.first(); !q.eof(); q.next()) {
            static const char *const kinds[] = {" BEFORE INSERT", " AFTER INSERT", " BEFORE UPDATE",
                                                " AFTER UPDATE", " BEFORE DELETE", " AFTER DELETE"};
            const int type = catalogueInt(q, QStringLiteral("RDB$TRIGGER_TYPE"));
            put(QString());
            put(QStringLiteral("CREATE TRIGGER ") + catalogueName(q, QStringLiteral("RDB$TRIGGER_NAME"))
                 + QStringLiteral(" FOR ") + catalogueName(q, QStringLiteral("RDB$RELATION_NAME"))
                 + (type >= 1 && type <= 6 ? QString::fromLatin1(kinds[type - 1]) : QString()));
            putText(storedText(q, QStringLiteral("RDB$TRIGGER_SOURCE")));
        }
        q.close();
    }

    const StructureLineSink &m_sink;
    Tda &m_da;
    QSet<QString> m_domains;                       // the user domains written in the domain section
    QVector<std::pair<QString, QString>> m_views;   // name and source, in table-list order
};

} // namespace

void writeStructureScript(const QString &databaseName, const QStringList &tables, const StructureLineSink &sink)
{
    sink(QStringLiteral("/* Structure Of Database ") + databaseName + QStringLiteral(" */"));
    if (!catalogueIs(DatabaseKind::Firebird)) return;
    StructureWriter(sink).write(tables);
}

QStringList structureScript(const QString &databaseName, const QStringList &tables)
{
    QStringList lines;
    writeStructureScript(databaseName, tables, [&lines](const QString &line) { lines << line; });
    return lines;
}

bool isServerGeneratedConstraintName(const QString &name)
{
    static const QRegularExpression generated(QStringLiteral("^INTEG_[0-9]+$"));
    return generated.match(name).hasMatch();
}

FileDialogRequest structureSaveRequest()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Adja meg az SQL file nevét!");
    request.filter = QStringLiteral("SQL files (*.sql *.SQL)");
    request.defaultSuffix = QStringLiteral("SQL");
    return request;
}

QString saveStructureScript(const QStringList &lines)
{
    const QString file = prompter().saveFileName(structureSaveRequest());
    if (!file.isEmpty()) writeTextFile(file, lines);
    return file;
}

} // namespace kvarta
