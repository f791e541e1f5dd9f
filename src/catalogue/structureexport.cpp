/*
 * Turns the catalogue of a Firebird database into DDL lines and hands them one at a time to a
 * sink. writeStructureScript sends the header, loads the catalogue over the data module's
 * connection and lets StructureWriter run its sections in a fixed order. The order carries state
 * as well as layout: the domain section records which domains it wrote, the column writer consults
 * that record, and the table section puts the views aside for a later one. structureScript
 * collects the same lines in a list, and saveStructureScript writes such a list to a chosen file.
 */
#include "catalogue/structureexport.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include "catalogue/fieldinfo.h"
#include "catalogue/ibcolumntype.h"
#include "catalogue/ibddl.h"
#include "catalogue/structurecatalogue.h"
#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "util/textfile.h"

namespace kvarta {

namespace {


// Multi-line catalogue text (view and trigger sources) as lines, with the breaks it holds.
QStringList textLines(const QString &text)
{
    // CR LF comes first among the alternatives so that it counts as one break: "a\r\nb" gives two
    // lines, not three. An empty text still gives one empty line, which putTerminated relies on
    // when it takes the last line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return text.split(lineBreak);
}

// A catalogue source kept in parentheses (COMPUTED BY sources normally carry their own).
QString parenthesised(const QString &source)
{
    // "A * B" becomes "(A * B)", while "(A * B)" stays as it is, so sources with and without their
    // own parentheses come out alike.
    const QString t = source.trimmed();
    return t.startsWith(u'(') && t.endsWith(u')') ? t : u'(' + t + u')';
}

// Names quoted where they need it, joined by ",".
QString nameList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names) quoted << IBName(n);
    return quoted.join(u',');
}

// "ALTER TABLE t ADD CONSTRAINT name " or, for a name the server made up, "ALTER TABLE t ADD ".
QString alterTableAdd(const QString &table, const QString &constraint)
{
    // Both forms end in a blank, so the caller appends its clause directly. For INTEG_12 on table
    // T the result is "ALTER TABLE T ADD ".
    QString line = QStringLiteral("ALTER TABLE ") + IBName(table) + QStringLiteral(" ADD ");
    if (!isServerGeneratedConstraintName(constraint)) line += QStringLiteral("CONSTRAINT ") + IBName(constraint) + u' ';
    return line;
}

// Builds the script section by section from a loaded catalogue. Sink and catalogue are held by
// reference and must outlive the writer. An object serves one write() call, because m_domains and
// m_views are filled during the run and not cleared.
class StructureWriter {
public:
    StructureWriter(const StructureLineSink &sink, const StructureCatalogue &catalogue) : m_sink(sink), m_cat(catalogue) {}

    void write(const QStringList &tables)
    {
        // The map points into m_cat.keys, which stays unchanged while the writer works. It must be
        // filled before foreignKeys(), which finds the referenced table and columns through it.
        for (const IBKeyDef &k : m_cat.keys) m_keysByName.insert(k.name, &k);
        // Domains go before tables, since column() names a domain only once it stands in
        // m_domains. Primary and unique keys go before the foreign keys that refer to them, and
        // views() needs the list that tableDefinitions() collects.
        domains();
        tableDefinitions(tables);
        keys(QStringLiteral("PRIMARY KEY"), QStringLiteral("/* Primary Keys */"));
        keys(QStringLiteral("UNIQUE"), QStringLiteral("/* Unique Constraints */"));
        foreignKeys();
        checks();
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
    // Multi-line text followed by a terminator: on its last line, or on a line of its own when
    // that line ends in a "--" comment.
    void putTerminated(const QString &text, const QString &terminator)
    {
        // Blank lines at the end are dropped so that the terminator follows the text itself, but
        // one line is kept for it to go on.
        QStringList lines = textLines(text);
        while (lines.size() > 1 && lines.last().trimmed().isEmpty()) lines.removeLast();
        // A terminator after "--" would be part of the comment and the statement would not end.
        // The test also reacts to "--" inside a literal, in which case the terminator merely gets
        // its own line.
        if (lines.last().contains(QLatin1String("--"))) lines << terminator;
        else lines.last() += terminator;
        for (const QString &l : std::as_const(lines)) put(l);
    }

    // The type of a domain or column with its character set, as DDL writes it.
    QString typeText(const IBFieldDef &f) const
    {
        QString t = IBColumnTypeText(f.typeName, f.subType, f.length, f.precision, f.scale, f.charLength, IBTypeLayout::Packed);
        if (hasCharacterSet(f)) t += IBCharacterSetClause(m_cat.characterSets.name(f.charsetId), m_cat.databaseCharset);
        return t;
    }
    static bool hasCharacterSet(const IBFieldDef &f)
    {
        // A blob has a character set only as subtype 1, which is text; a negative charsetId means
        // that none is recorded.
        const QString type = IBFieldType(f.typeName);
        return f.charsetId >= 0
               && (type == QLatin1String("VARCHAR") || type == QLatin1String("TEXT")
                   || (type == QLatin1String("BLOB") && f.subType == 1));
    }
    QString collate(const IBFieldDef &f, int collationId) const
    {
        // Types without a character set get no COLLATE clause, whatever collation id is passed in.
        if (!hasCharacterSet(f)) return {};
        return IBCollateClause(m_cat.characterSets.collationName(f.charsetId, collationId), collationId);
    }

    void domains()
    {
        bool first = true;
        for (const IBFieldDef &f : m_cat.fields) {
            // Firebird makes an RDB$ domain by itself for a column declared with a plain type.
            // Those are not written here; column() spells out their type in place.
            if (f.name.startsWith(QLatin1String("RDB$")) || m_cat.systemDomains.contains(f.name)) continue;
            if (first) {
                put(QString());
                put(QStringLiteral("/* Domain definitions */"));
                put(QString());
                first = false;
            }
            m_domains.insert(f.name);
            QString line = QStringLiteral("CREATE DOMAIN ") + IBName(f.name) + QStringLiteral(" AS ") + typeText(f);
            if (!f.defaultSource.isEmpty()) line += u' ' + f.defaultSource;
            // The clauses follow the order Firebird's CREATE DOMAIN expects: DEFAULT, NOT NULL,
            // CHECK, COLLATE.
            if (f.notNull) line += QStringLiteral(" NOT NULL");
            if (!f.validationSource.isEmpty()) line += u' ' + f.validationSource;
            line += collate(f, f.collationId);
            putTerminated(line, QStringLiteral(";"));
        }
    }

    void tableDefinitions(const QStringList &tables)
    {
        put(QString());
        put(QStringLiteral("/* Table definitions */"));
        put(QString());
        for (const QString &name : tables) {
            // A name the database no longer knows is neither table nor view.
            const auto it = m_cat.relations.constFind(name);
            if (it == m_cat.relations.constEnd()) continue;
            // Views wait until the tables, keys and indexes are written. The pointers lead into
            // m_cat.relations, so they hold for as long as the catalogue does.
            if (it->isView) m_views << &*it;
            else table(*it);
        }
    }

    // Writes a column in one of four forms, tried in this order: the bare source name when its
    // field is not in the catalogue, COMPUTED BY, the name of a domain already written, or the
    // full type.
    QString column(const IBColumnDef &c) const
    {
        const IBFieldDef *f = m_cat.field(c.source);
        QString line = IBName(c.name) + u' ';
        if (!f) return line + c.source;
        // Tested before the domain and type forms because a computed column takes its type from
        // the expression, and default, NOT NULL and collation do not apply to it.
        if (!f->computedSource.isEmpty()) return line + QStringLiteral("COMPUTED BY ") + parenthesised(f->computedSource);
        QString def = c.defaultSource;
        // A column based on a domain repeats only what it sets itself. With collation 0 on the
        // domain, a column with 0 gets no COLLATE and a column with 2 does.
        if (!c.source.startsWith(QLatin1String("RDB$")) && m_domains.contains(c.source)) {
            line += IBName(c.source);
            if (!def.isEmpty()) line += u' ' + def;
            if (c.notNull) line += QStringLiteral(" NOT NULL");
            if (c.collationId >= 0 && c.collationId != f->collationId) line += collate(*f, c.collationId);
            return line;
        }
        line += typeText(*f);
        // With no domain name written, nothing else would carry the field's default, so it stands
        // in when the column has none. The collation below falls back in the same way when the
        // column's id is negative.
        if (def.isEmpty()) def = f->defaultSource;
        if (!def.isEmpty()) line += u' ' + def;
        if (c.notNull) line += QStringLiteral(" NOT NULL");
        return line + collate(*f, c.collationId >= 0 ? c.collationId : f->collationId);
    }

    void table(const IBRelationDef &r)
    {
        put(QStringLiteral("CREATE TABLE ") + IBName(r.name));
        put(QStringLiteral("("));
        // The comma goes through putTerminated because a computed source may end in a "--"
        // comment. The last column takes no comma, and the closing parenthesis starts on a line of
        // its own.
        for (int i = 0; i < r.columns.size(); ++i) {
            const QString line = column(r.columns.at(i));
            if (i + 1 < r.columns.size()) putTerminated(line, QStringLiteral(","));
            else putText(line);
        }
        put(QStringLiteral(");"));
        put(QString());
    }

    void keys(const QString &type, const QString &heading)
    {
        // The heading waits for the first key of this type, so a database without such keys gets
        // no empty section. The type text serves both as filter and as the words written.
        bool first = true;
        for (const IBKeyDef &k : m_cat.keys) {
            if (k.type != type) continue;
            if (first) {
                put(heading);
                put(QString());
                first = false;
            }
            put(alterTableAdd(k.table, k.name) + type + QStringLiteral(" (") + nameList(k.columns) + QStringLiteral(");"));
        }
    }

    void foreignKeys()
    {
        bool first = true;
        for (const IBKeyDef &k : m_cat.keys) {
            if (k.type != QLatin1String("FOREIGN KEY")) continue;
            if (first) {
                put(QStringLiteral("/* Foreign Keys */"));
                put(QString());
                first = false;
            }
            // The reference holds the name of the primary or unique constraint it points to, not a
            // table. m_keysByName leads from that name to the table and columns for REFERENCES.
            const IBReferenceDef ref = m_cat.references.value(k.name);
            const IBKeyDef *target = m_keysByName.value(ref.uniqueName);
            put(alterTableAdd(k.table, k.name) + QStringLiteral("FOREIGN KEY (") + nameList(k.columns) + u')'
                + QStringLiteral(" REFERENCES ") + (target ? IBName(target->table) : QString()) + QStringLiteral(" (")
                + (target ? nameList(target->columns) : QString()) + u')'
                + IBReferenceActions(ref.updateRule, ref.deleteRule) + u';');
        }
    }

    void checks()
    {
        if (m_cat.checks.isEmpty()) return;
        put(QStringLiteral("/* Check Constraints */"));
        put(QString());
        // The source brings its own CHECK keyword, so only the ALTER TABLE part is put in front.
        for (const IBCheckDef &c : m_cat.checks) putTerminated(alterTableAdd(c.table, c.name) + c.source.trimmed(), QStringLiteral(";"));
    }

    void indexes()
    {
        if (m_cat.indexes.isEmpty()) return;
        put(QString());
        put(QStringLiteral("/* Indexes */"));
        put(QString());
        for (const IBIndexDef &i : m_cat.indexes) {
            QString line = QStringLiteral("CREATE ");
            if (i.unique) line += QStringLiteral("UNIQUE ");
            if (i.descending) line += QStringLiteral("DESCENDING ");
            line += QStringLiteral("INDEX ") + IBName(i.name) + QStringLiteral(" ON ") + IBName(i.table);
            // An index is defined either by an expression or by columns, so an expression replaces
            // the column list.
            if (!i.expression.isEmpty()) line += QStringLiteral(" COMPUTED BY ") + parenthesised(i.expression);
            else line += u'(' + nameList(i.columns) + u')';
            putTerminated(line, QStringLiteral(";"));
        }
    }

    void views()
    {
        if (m_views.isEmpty()) return;
        put(QString());
        put(QStringLiteral("/* Views */"));
        put(QString());
        for (const IBRelationDef *v : std::as_const(m_views)) {
            // The column names are listed explicitly because a view's SELECT may hold expressions
            // that have no name of their own.
            QStringList columns;
            for (const IBColumnDef &c : v->columns) columns << c.name;
            put(QStringLiteral("CREATE VIEW ") + IBName(v->name));
            put(u'(' + nameList(columns) + u')');
            put(QStringLiteral("AS"));
            putTerminated(v->viewSource, QStringLiteral(";"));
            put(QString());
        }
    }

    void triggers()
    {
        if (m_cat.triggers.isEmpty()) return;
        put(QString());
        put(QStringLiteral("/* Trigger definitions */"));
        // Trigger bodies hold ";": the script changes its terminator around them.
        put(QStringLiteral("SET TERM ^ ;"));
        for (const IBTriggerDef &t : m_cat.triggers) {
            put(QString());
            put(IBTriggerHeader(t.name, t.relation, t.type, t.inactive, t.position));
            putTerminated(t.source, QStringLiteral("^"));
        }
        // The closing SET TERM itself ends with "^", the terminator still in force at that point.
        put(QString());
        put(QStringLiteral("SET TERM ; ^"));
    }

    const StructureLineSink &m_sink;
    const StructureCatalogue &m_cat;
    QHash<QString, const IBKeyDef *> m_keysByName;
    QSet<QString> m_domains;                       // the user domains written in the domain section
    QVector<const IBRelationDef *> m_views;        // in table-list order
};

} // namespace

void writeStructureScript(const QString &databaseName, const QStringList &tables, const StructureLineSink &sink)
{
    sink(QStringLiteral("/* Structure Of Database ") + databaseName + QStringLiteral(" */"));
    if (!catalogueIs(DatabaseKind::Firebird)) return;
    StructureCatalogue catalogue;
    // The writer only refers to this local catalogue, so all writing has to finish inside this
    // function.
    catalogue.load(*da().q_sql->connection());
    StructureWriter(sink, catalogue).write(tables);
}

QStringList structureScript(const QString &databaseName, const QStringList &tables)
{
    QStringList lines;
    writeStructureScript(databaseName, tables, [&lines](const QString &line) { lines << line; });
    return lines;
}

bool isServerGeneratedConstraintName(const QString &name)
{
    // Anchored at both ends: INTEG_12 matches, INTEG_12A and MY_INTEG_12 do not and keep their
    // names.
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
