/*
 * Turns a SchemaSnapshot of a Firebird database into the lines of an SQL script that builds the
 * same structure again. FullWriter indexes the snapshot by name once, then write() runs one
 * section after another, and each section appends lines to a shared output list. The order of the
 * sections is the core of the design: objects that may depend on each other in circles are first
 * made in a reduced form (empty routine bodies, computed columns of NULL, domains without their
 * checks) and completed once the things they name exist. The public functions at the end start
 * from a ready snapshot or from a connection, and supply the request for the save dialog.
 */
#include "catalogue/fullstructure.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <functional>

#include "catalogue/ibcolumntype.h"
#include "catalogue/schemasnapshot.h"
#include "catalogue/structureexport.h"
#include "catalogue/ibddl.h"
#include "db/sqlidentifier.h"

namespace kvarta {

namespace {

// Inside collate() a local int of the same name hides this function, so a name cannot be written
// through it there.
QString id(const QString &name) { return sqlIdentifier(name, DatabaseKind::Firebird); }

// Doubling the inner quotes keeps the text one SQL string: O'Brien becomes 'O''Brien'.
QString literal(const QString &text) { return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\''; }

// Stored text (sources) as lines, with the breaks it holds.
QStringList textLines(const QString &text)
{
    // The two-character break has to come first in the pattern. With "\r" tried before it,
    // "a\r\nb" would give three lines with an empty one in the middle instead of two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // Empty text still gives one empty line, not an empty list; putSourceStatement relies on this
    // when it takes the last line.
    return text.split(lineBreak);
}

// An expression the catalogue keeps for COMPUTED BY: stored with its parentheses.
QString computedBy(const QString &source)
{
    // Trimming comes first so that blanks or breaks around the stored text do not hide its
    // parentheses. "(A + B)" is kept as it is, while "A + B" becomes COMPUTED BY (A + B).
    const QString s = source.trimmed();
    return QStringLiteral("COMPUTED BY ") + (s.startsWith(u'(') && s.endsWith(u')') ? s : u'(' + s + u')');
}

// Holds the state of one script run. It owns neither the snapshot nor the output list, and its
// lookup tables point straight at elements of the snapshot, so the snapshot must outlive the
// writer and must not change while it works.
class FullWriter {
public:
    FullWriter(const SchemaSnapshot &s, QStringList &out) : m_s(s), m_out(out)
    {
        for (const SnapshotConstraint &c : s.constraints) {
            m_constraintByName.insert(c.name, &c);
            // Remembers the indexes that come into being with a constraint, so that indexes() does
            // not create them a second time. Constraints without an index, such as checks, have an
            // empty name here and are left out.
            if (!c.index.isEmpty()) m_constraintIndexes.insert(c.index);
        }
        for (const SnapshotIndex &i : s.indexes) m_indexByName.insert(i.name, &i);
        for (const SnapshotSequence &q : s.sequences) m_sequenceByName.insert(q.name, &q);
    }

    // The calls must keep this order. Tables carry their primary and unique keys, so foreignKeys()
    // can refer to any of them; views need the routine shells, routine bodies may read the views,
    // and checks, computed columns and expression indexes may call routines. Grants and
    // descriptions name objects of the earlier sections, so they close the script.
    void write(const QString &databaseName)
    {
        put(QStringLiteral("/* Full structure of database ") + databaseName + QStringLiteral(" */"));
        // NONE is what Firebird uses when no default character set is given, so nothing needs to
        // be set. Any other default is set before the first domain or table, because declared()
        // renders types relative to it.
        if (m_s.defaultCharacterSet != QLatin1String("NONE")) {
            put(QString());
            put(QStringLiteral("ALTER DATABASE SET DEFAULT CHARACTER SET ") + m_s.defaultCharacterSet + u';');
        }
        sequences();
        exceptions();
        domains();
        tables();
        foreignKeys();
        routineShells();
        views();
        routineBodies();
        checks();
        computedColumns();
        indexes();
        triggers();
        grants();
        comments();
    }

private:
    void put(const QString &line) { m_out << line; }
    void heading(const QString &title)
    {
        put(QString());
        put(QStringLiteral("/* ") + title + QStringLiteral(" */"));
        put(QString());
    }
    void putText(const QString &text)
    {
        for (const QString &l : textLines(text)) put(l);
    }
    // A statement whose last line is source text: the terminator follows it directly, or on a line
    // of its own when the text ends in a line comment.
    void putSourceStatement(const QString &head, const QString &source, const QString &terminator)
    {
        // The head may hold "\n", as the routine and trigger headers do, so it is split as well
        // and each list entry stays a single line. An empty head adds no line, which lets callers
        // pass a whole statement as the source.
        QStringList lines = head.isEmpty() ? QStringList() : textLines(head);
        lines << textLines(source);
        // A terminator appended to "x = 1 -- note" would become part of the comment and the
        // statement would never end. The test is deliberately coarse: a "--" inside a string
        // literal also matches, but then the terminator merely moves to the next line, which means
        // the same.
        if (lines.constLast().contains(QLatin1String("--")))
            lines << terminator;
        else
            lines.last() += terminator;
        for (const QString &l : std::as_const(lines)) put(l);
    }
    // Routine and trigger bodies contain semicolons of their own, so the script tool has to wait
    // for another character. Until resetTerm() is written, each statement must end in "^".
    void setTerm() { put(QStringLiteral("SET TERM ^ ;")); }
    void resetTerm()
    {
        // This command is itself closed by "^", since that is still the terminator in force when
        // it is read.
        put(QStringLiteral("SET TERM ; ^"));
    }

    // Finds the type data behind a column, domain or parameter by its field name. The pointer
    // leads into the snapshot, and it is null when the name is not there, which callers working
    // from columns and parameters check for.
    const SnapshotField *field(const QString &name) const
    {
        const auto it = m_s.fields.constFind(name);
        return it == m_s.fields.constEnd() ? nullptr : &*it;
    }
    QString collationOf(const SnapshotField &f, int collationId) const
    {
        // A negative character set id marks a field that is not text, so there is no collation to
        // look up and the name stays empty.
        if (f.characterSetId < 0) return {};
        return m_s.characterSets.collationName(f.characterSetId, collationId);
    }
    // " COLLATE c" for text of f in collation collationId (-1: f's own), unless it is the default
    // one of its character set.
    QString collate(const SnapshotField &f, int collationId) const
    {
        // Zero is a real collation id, so only negative values fall back to the field's own one.
        const int id = collationId >= 0 ? collationId : f.collationId;
        return IBCollateClause(collationOf(f, id), id);
    }
    QString declared(const SnapshotField &f) const { return ibDeclaredType(f.type, m_s.defaultCharacterSet); }

    // The constraint's or index's columns.
    QString indexColumns(const QString &index) const
    {
        // The order of the index's columns is kept, as it is part of the key's meaning. An unknown
        // index name gives an empty string.
        QStringList cols;
        if (const SnapshotIndex *i = m_indexByName.value(index))
            for (const QString &c : i->columns) cols << id(c);
        return cols.join(QStringLiteral(", "));
    }
    QString constraintPrefix(const SnapshotConstraint &c) const
    {
        // A name made up by the server is not carried over. The constraint is written unnamed and
        // the target server gives it a fresh name, so it cannot clash with one that server has
        // already handed out.
        return isServerGeneratedConstraintName(c.name) ? QString() : QStringLiteral("CONSTRAINT ") + id(c.name) + u' ';
    }
    // " USING [DESC] INDEX name" when the key's index has a name of its own.
    QString usingIndex(const SnapshotConstraint &c) const
    {
        const SnapshotIndex *i = m_indexByName.value(c.index);
        // An index named like its constraint, or with a system name beginning with RDB$, is what
        // Firebird makes by itself, so no clause is needed. For a key PK_A on a descending index
        // IX_A the result is " USING DESC INDEX IX_A".
        if (!i || i->name == c.name || i->name.startsWith(QLatin1String("RDB$"))) return {};
        return QStringLiteral(" USING ") + (i->descending ? QStringLiteral("DESC ") : QString()) + QStringLiteral("INDEX ")
               + id(i->name);
    }

    void sequences()
    {
        bool first = true;
        for (const SnapshotSequence &q : m_s.sequences) {
            // An identity column's sequence is created by the server along with the column, so it
            // is dealt with in tables().
            if (q.identity) continue;
            if (first) heading(QStringLiteral("Sequences"));
            first = false;
            QString line = QStringLiteral("CREATE SEQUENCE ") + id(q.name) + QStringLiteral(" START WITH ")
                           + QString::number(q.initialValue);
            if (q.increment != 1) line += QStringLiteral(" INCREMENT BY ") + QString::number(q.increment);
            put(line + u';');
            // The start value and the present value are kept apart. A sequence with initial value
            // 1 and current value 57 is created with START WITH 1 and then moved by RESTART WITH
            // 57, so the new catalogue still knows its original start.
            if (q.currentValue != q.initialValue)
                put(QStringLiteral("ALTER SEQUENCE ") + id(q.name) + QStringLiteral(" RESTART WITH ")
                    + QString::number(q.currentValue) + u';');
        }
    }

    void exceptions()
    {
        if (m_s.exceptions.isEmpty()) return;
        heading(QStringLiteral("Exceptions"));
        for (const SnapshotNamedText &e : m_s.exceptions)
            put(QStringLiteral("CREATE EXCEPTION ") + id(e.name) + u' ' + literal(e.text) + u';');
    }

    void domains()
    {
        // Checks are left out here and added by checks(), because a check may call a function or
        // read a table that does not exist yet.
        if (m_s.domains.isEmpty()) return;
        heading(QStringLiteral("Domains"));
        for (const QString &name : m_s.domains) {
            // The lookup is used without a null test, so each name in the snapshot's domain list
            // must have its entry among the fields. checks() and comments() rely on the same rule.
            const SnapshotField &f = *field(name);
            QString line = QStringLiteral("CREATE DOMAIN ") + id(name) + QStringLiteral(" AS ") + declared(f);
            // The stored source is added after a single blank, so it has to bring its own DEFAULT
            // keyword. The same holds for column defaults.
            if (!f.defaultSource.isEmpty()) line += u' ' + f.defaultSource;
            if (f.notNull) line += QStringLiteral(" NOT NULL");
            line += collate(f, -1);
            put(line + u';');
        }
    }

    // Builds one line of CREATE TABLE by the kind of the column's field: a bare name when the
    // field is unknown, a placeholder for a computed column, the domain's name plus the column's
    // own additions, or a plain type with all its clauses. The sequence of the clauses follows
    // Firebird's grammar and cannot be shuffled.
    QString columnDefinition(const SnapshotColumn &c) const
    {
        const SnapshotField *f = field(c.fieldSource);
        QString line = id(c.name) + u' ';
        if (!f) return line + id(c.fieldSource);
        // The NULL expression holds the column's place and type, so the column order is right from
        // the start and views can already name it. computedColumns() puts the real expression in
        // later.
        if (!f->computedSource.isEmpty())   // the expression follows once everything it may use exists
            return line + declared(*f) + QStringLiteral(" COMPUTED BY (NULL)");
        if (f->userDomain) {
            line += id(f->name);
            // Only what the column declares itself is written; the domain's own default and NOT
            // NULL apply through its name.
            if (!c.defaultSource.isEmpty()) line += u' ' + c.defaultSource;
            if (c.notNull) line += QStringLiteral(" NOT NULL");
            // Another collation than the domain's, also the character set's default one.
            if (c.collationId >= 0 && c.collationId != f->collationId && !collationOf(*f, c.collationId).isEmpty())
                line += QStringLiteral(" COLLATE ") + collationOf(*f, c.collationId);
            return line;
        }
        line += declared(*f);
        if (c.identity) {
            const SnapshotSequence *q = m_sequenceByName.value(c.identitySequence);
            line += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
            // The column starts from the sequence's initial value; its present value follows after
            // all tables are written.
            if (q) line += QStringLiteral(" (START WITH ") + QString::number(q->initialValue) + u')';
        }
        // With a plain type the default may be stored with the column or with its field. The
        // column's own one wins, and the field's is used when the column has none.
        const QString def = c.defaultSource.isEmpty() ? f->defaultSource : c.defaultSource;
        if (!def.isEmpty()) line += u' ' + def;
        if (c.notNull) line += QStringLiteral(" NOT NULL");
        line += collate(*f, c.collationId);
        return line;
    }

    void tables()
    {
        bool first = true;
        for (const SnapshotRelation &r : m_s.relations) {
            if (r.kind == RelationKind::View) continue;
            if (first) heading(QStringLiteral("Tables"));
            first = false;
            QString head = r.kind == RelationKind::TemporaryPreserve || r.kind == RelationKind::TemporaryDelete
                               ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ")
                               : QStringLiteral("CREATE TABLE ");
            head += id(r.name);
            if (r.kind == RelationKind::External) head += QStringLiteral(" EXTERNAL FILE ") + literal(r.externalFile);
            put(head);
            // Columns and keys are gathered first, since the comma after a line depends on whether
            // another item follows: of three items, the first two get one.
            QStringList items;
            for (const SnapshotColumn &c : r.columns) items << QStringLiteral("    ") + columnDefinition(c);
            for (const SnapshotConstraint &c : m_s.constraints) {
                // Primary and unique keys go into the table itself. Foreign keys and checks may
                // need other tables or routines and have sections of their own.
                if (c.relation != r.name || (c.type != QLatin1String("PRIMARY KEY") && c.type != QLatin1String("UNIQUE")))
                    continue;
                items << QStringLiteral("    ") + constraintPrefix(c) + c.type + QStringLiteral(" (") + indexColumns(c.index)
                             + u')' + usingIndex(c);
            }
            put(QStringLiteral("("));
            for (int i = 0; i < items.size(); ++i) put(i + 1 < items.size() ? items.at(i) + u',' : items.at(i));
            QString close = QStringLiteral(")");
            if (r.kind == RelationKind::TemporaryPreserve) close += QStringLiteral(" ON COMMIT PRESERVE ROWS");
            // Temporary tables differ only in when their rows vanish: at the end of the
            // transaction here, at the end of the connection with PRESERVE.
            if (r.kind == RelationKind::TemporaryDelete) close += QStringLiteral(" ON COMMIT DELETE ROWS");
            put(close + u';');
            put(QString());
        }
        // Identity columns go on from where the original's stopped.
        for (const SnapshotRelation &r : m_s.relations)
            for (const SnapshotColumn &c : r.columns) {
                // The query is skipped for ordinary columns and for identity columns whose
                // sequence is not in the snapshot. With initial value 1 and current value 120 the
                // column was created with START WITH 1 and is now moved to 120.
                const SnapshotSequence *q = c.identity ? m_sequenceByName.value(c.identitySequence) : nullptr;
                if (q && q->currentValue != q->initialValue)
                    put(QStringLiteral("ALTER TABLE ") + id(r.name) + QStringLiteral(" ALTER ") + id(c.name)
                        + QStringLiteral(" RESTART WITH ") + QString::number(q->currentValue) + u';');
            }
    }

    // Written as separate ALTER TABLE statements after all tables, so two tables may refer to each
    // other and the order of the tables does not matter.
    void foreignKeys()
    {
        bool first = true;
        for (const SnapshotConstraint &c : m_s.constraints) {
            if (c.type != QLatin1String("FOREIGN KEY")) continue;
            if (first) heading(QStringLiteral("Foreign keys"));
            first = false;
            const SnapshotConstraint *ref = m_constraintByName.value(c.referencedConstraint);
            // Both column lists come from indexes: the referring columns from the foreign key's
            // own index, the referred ones from the index of the key it points to. Their order
            // pairs them, first with first, so neither list may be sorted.
            QString line = QStringLiteral("ALTER TABLE ") + id(c.relation) + QStringLiteral(" ADD ") + constraintPrefix(c)
                           + QStringLiteral("FOREIGN KEY (") + indexColumns(c.index) + QStringLiteral(") REFERENCES ")
                           + (ref ? id(ref->relation) + QStringLiteral(" (") + indexColumns(ref->index) + u')' : QString());
            // RESTRICT is the catalogue's word for a key declared without a rule, so no clause is
            // written for it. Other rules, such as CASCADE or SET NULL, are copied as they are.
            if (c.updateRule != QLatin1String("RESTRICT") && !c.updateRule.isEmpty())
                line += QStringLiteral(" ON UPDATE ") + c.updateRule;
            if (c.deleteRule != QLatin1String("RESTRICT") && !c.deleteRule.isEmpty())
                line += QStringLiteral(" ON DELETE ") + c.deleteRule;
            put(line + usingIndex(c) + u';');
        }
    }

    // A parameter's type: a domain, TYPE OF a domain or a column, or a plain type.
    QString parameterType(const SnapshotParameter &p) const
    {
        const SnapshotField *f = field(p.fieldSource);
        // This test comes before the field lookup, because a type taken from a column is written
        // by table and column name and needs no field data.
        if (p.typeOf && !p.relationName.isEmpty())
            return QStringLiteral("TYPE OF COLUMN ") + id(p.relationName) + u'.' + id(p.columnName);
        if (!f) return id(p.fieldSource);
        // TYPE OF takes only the domain's data type, without its checks and NOT NULL. The plain
        // domain name below brings those too, so the two forms are not interchangeable.
        if (p.typeOf) return QStringLiteral("TYPE OF ") + id(f->name);
        return f->userDomain ? id(f->name) : declared(*f);
    }
    QString parameterTail(const SnapshotParameter &p) const
    {
        QString tail;
        if (p.notNull) tail += QStringLiteral(" NOT NULL");
        const SnapshotField *f = field(p.fieldSource);
        // A type taken from a column gets no COLLATE here. For a domain, the clause is written
        // only when the parameter's collation differs from the domain's, for the same reason as in
        // columnDefinition().
        if (f && p.relationName.isEmpty()) {
            if (!f->userDomain)
                tail += collate(*f, p.collationId);
            else if (p.collationId >= 0 && p.collationId != f->collationId && !collationOf(*f, p.collationId).isEmpty())
                tail += QStringLiteral(" COLLATE ") + collationOf(*f, p.collationId);
        }
        // The default closes the declaration, after NOT NULL and COLLATE. Its source must bring
        // its own "=" or DEFAULT, as only a blank is put before it.
        if (!p.defaultSource.isEmpty()) tail += u' ' + p.defaultSource;
        return tail;
    }
    // Inputs and outputs share one list in the snapshot, told apart by a flag. When none match,
    // the result is empty and the header leaves out the parentheses or the RETURNS part.
    QString parameterList(const SnapshotRoutine &r, bool outputs) const
    {
        QStringList items;
        for (const SnapshotParameter &p : r.parameters)
            if (p.output == outputs) items << id(p.name) + u' ' + parameterType(p) + parameterTail(p);
        return items.join(QStringLiteral(", "));
    }
    // The shell and the final body both use this header, with CREATE and ALTER as the verb. As
    // they come from one place the parameters stay the same, and what was built on the shell still
    // fits after the body is replaced.
    QString procedureHeader(const QString &verb, const SnapshotRoutine &p) const
    {
        QString head = verb + QStringLiteral(" PROCEDURE ") + id(p.name);
        const QString in = parameterList(p, false), out = parameterList(p, true);
        if (!in.isEmpty()) head += QStringLiteral(" (") + in + u')';
        if (!out.isEmpty()) head += QStringLiteral("\nRETURNS (") + out + u')';
        return head + QStringLiteral("\nAS");
    }
    QString functionHeader(const QString &verb, const SnapshotRoutine &f) const
    {
        QString head = verb + QStringLiteral(" FUNCTION ") + id(f.name);
        const QString in = parameterList(f, false);
        if (!in.isEmpty()) head += QStringLiteral(" (") + in + u')';
        // A function's result is kept among its parameters as the output one, and it is written
        // without a name.
        for (const SnapshotParameter &p : f.parameters)
            if (p.output) head += QStringLiteral("\nRETURNS ") + parameterType(p) + parameterTail(p);
        if (f.deterministic) head += QStringLiteral(" DETERMINISTIC");
        return head + QStringLiteral("\nAS");
    }
    // Leaves a note in the script in place of the routine, so its absence can be seen. Being a
    // comment, it needs no terminator even while "^" is in force.
    void externalRoutine(const QString &kind, const SnapshotRoutine &r)
    {
        put(QStringLiteral("/* ") + kind + u' ' + id(r.name)
            + QStringLiteral(" is external (a UDF or an external engine): not written */"));
    }

    // Functions and procedures with empty bodies, and package headers: everything they name may
    // now refer to them, and their own bodies can then refer to each other in any order.
    void routineShells()
    {
        if (m_s.functions.isEmpty() && m_s.procedures.isEmpty() && m_s.packages.isEmpty()) return;
        heading(QStringLiteral("Functions, procedures and package headers (bodies follow the views)"));
        setTerm();
        // Functions come before procedures, but with empty bodies this order carries no dependency
        // between the bodies.
        for (const SnapshotRoutine &f : m_s.functions) {
            if (f.external) { externalRoutine(QStringLiteral("Function"), f); continue; }
            put(functionHeader(QStringLiteral("CREATE"), f));
            put(QStringLiteral("BEGIN END^"));
            put(QString());
        }
        for (const SnapshotRoutine &p : m_s.procedures) {
            if (p.external) { externalRoutine(QStringLiteral("Procedure"), p); continue; }
            put(procedureHeader(QStringLiteral("CREATE"), p));
            // A selectable procedure stays selectable, so views may read from its shell.
            put(p.selectable ? QStringLiteral("BEGIN SUSPEND; END^") : QStringLiteral("BEGIN END^"));
            put(QString());
        }
        // Package headers hold declarations only, so they are written in full here; their bodies
        // wait for routineBodies().
        for (const SnapshotPackage &k : m_s.packages) {
            putSourceStatement(QStringLiteral("CREATE PACKAGE ") + id(k.name) + QStringLiteral(" AS"), k.headerSource,
                               QStringLiteral("^"));
            put(QString());
        }
        resetTerm();
    }

    void routineBodies()
    {
        bool any = false;
        for (const SnapshotRoutine &r : m_s.functions) any = any || !r.external;
        for (const SnapshotRoutine &r : m_s.procedures) any = any || !r.external;
        // Looks ahead for something to write, so that a database with only external routines and
        // packages without bodies does not get an empty section with two SET TERM lines.
        for (const SnapshotPackage &k : m_s.packages) any = any || !k.bodySource.isEmpty();
        if (!any) return;
        heading(QStringLiteral("Function, procedure and package bodies"));
        setTerm();
        for (const SnapshotRoutine &f : m_s.functions) {
            if (f.external) continue;
            // ALTER replaces the shell's empty body and leaves the function in place, so views
            // that already use it are not disturbed. The stored source follows the header's AS.
            putSourceStatement(functionHeader(QStringLiteral("ALTER"), f), f.source, QStringLiteral("^"));
            put(QString());
        }
        for (const SnapshotRoutine &p : m_s.procedures) {
            if (p.external) continue;
            putSourceStatement(procedureHeader(QStringLiteral("ALTER"), p), p.source, QStringLiteral("^"));
            put(QString());
        }
        for (const SnapshotPackage &k : m_s.packages) {
            if (k.bodySource.isEmpty()) continue;
            putSourceStatement(QStringLiteral("CREATE PACKAGE BODY ") + id(k.name) + QStringLiteral(" AS"), k.bodySource,
                               QStringLiteral("^"));
            put(QString());
        }
        resetTerm();
    }

    // Views after the views they read.
    void views()
    {
        // Only views get in, so the lookup in visit() passes over dependencies on tables and other
        // objects, which exist by now.
        QHash<QString, const SnapshotRelation *> byName;
        for (const SnapshotRelation &r : m_s.relations)
            if (r.kind == RelationKind::View) byName.insert(r.name, &r);
        if (byName.isEmpty()) return;
        heading(QStringLiteral("Views"));
        QSet<QString> done, visiting;
        // Depth-first walk that writes a view after those it reads: if A reads B and B reads C,
        // visiting A gives C, B, A. It is a std::function because the lambda has to call itself.
        std::function<void(const SnapshotRelation &)> visit = [&](const SnapshotRelation &v) {
            // done keeps a view from being written twice when several others read it. visiting
            // holds the views whose dependencies are still being followed, so a circle in the data
            // cannot make the recursion endless.
            if (done.contains(v.name) || visiting.contains(v.name)) return;
            visiting.insert(v.name);
            for (const QString &dep : m_s.viewDependencies.value(v.name))
                if (const SnapshotRelation *d = byName.value(dep)) visit(*d);
            visiting.remove(v.name);
            done.insert(v.name);
            QStringList cols;
            for (const SnapshotColumn &c : v.columns) cols << id(c.name);
            // The column names are listed explicitly, as a column made from an expression has no
            // name of its own in the SELECT.
            putSourceStatement(QStringLiteral("CREATE VIEW ") + id(v.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
                                   + QStringLiteral(") AS"),
                               v.viewSource, QStringLiteral(";"));
            put(QString());
        };
        for (const SnapshotRelation &r : m_s.relations)
            if (r.kind == RelationKind::View) visit(r);
    }

    void checks()
    {
        // One flag serves both loops, so domain checks and table checks share a single heading,
        // whichever comes first.
        bool first = true;
        for (const QString &name : m_s.domains) {
            const SnapshotField &f = *field(name);
            if (f.validationSource.isEmpty()) continue;
            if (first) heading(QStringLiteral("Checks"));
            first = false;
            // The source must begin with its CHECK keyword, because only ADD is written before it.
            // The whole statement is passed as source, so a check ending in a line comment still
            // gets its terminator on a new line.
            putSourceStatement(QString(), QStringLiteral("ALTER DOMAIN ") + id(name) + QStringLiteral(" ADD ") + f.validationSource.trimmed(),
                               QStringLiteral(";"));
        }
        for (const SnapshotConstraint &c : m_s.constraints) {
            if (c.type != QLatin1String("CHECK")) continue;
            if (first) heading(QStringLiteral("Checks"));
            first = false;
            putSourceStatement(QString(), QStringLiteral("ALTER TABLE ") + id(c.relation) + QStringLiteral(" ADD ")
                                              + constraintPrefix(c) + c.checkSource.trimmed(),
                               QStringLiteral(";"));
        }
    }

    void computedColumns()
    {
        bool first = true;
        for (const SnapshotRelation &r : m_s.relations) {
            if (r.kind == RelationKind::View) continue;
            for (const SnapshotColumn &c : r.columns) {
                const SnapshotField *f = field(c.fieldSource);
                if (!f || f->computedSource.isEmpty()) continue;
                if (first) heading(QStringLiteral("Computed columns"));
                first = false;
                // Replaces the NULL placeholder of columnDefinition(). The type is repeated so
                // that the column keeps the declared one and does not take the type of the
                // expression.
                putSourceStatement(QString(), QStringLiteral("ALTER TABLE ") + id(r.name) + QStringLiteral(" ALTER ") + id(c.name)
                                                  + QStringLiteral(" TYPE ") + declared(*f) + u' ' + computedBy(f->computedSource),
                                   QStringLiteral(";"));
            }
        }
    }

    void indexes()
    {
        bool first = true;
        for (const SnapshotIndex &i : m_s.indexes) {
            if (m_constraintIndexes.contains(i.name)) continue;   // made with its key
            if (first) heading(QStringLiteral("Indexes"));
            first = false;
            QString head = QStringLiteral("CREATE ") + (i.unique ? QStringLiteral("UNIQUE ") : QString())
                           + (i.descending ? QStringLiteral("DESCENDING ") : QString()) + QStringLiteral("INDEX ") + id(i.name)
                           + QStringLiteral(" ON ") + id(i.relation);
            // An index is built either on an expression or on columns; the expression, when
            // present, decides. It is stored text, so it goes through putSourceStatement, while a
            // column list can be closed directly.
            if (!i.expressionSource.isEmpty())
                putSourceStatement(QString(), head + u' ' + computedBy(i.expressionSource), QStringLiteral(";"));
            else
                put(head + QStringLiteral(" (") + indexColumns(i.name) + QStringLiteral(");"));
            // The index is created first and then switched off by a statement of its own.
            if (i.inactive) put(QStringLiteral("ALTER INDEX ") + id(i.name) + QStringLiteral(" INACTIVE;"));
        }
    }

    void triggers()
    {
        if (m_s.triggers.isEmpty()) return;
        heading(QStringLiteral("Triggers"));
        setTerm();
        for (const SnapshotTrigger &t : m_s.triggers) {
            const QString kind = IBTriggerEvents(t.type);
            // A type for which no event words come back cannot be written as a trigger header, so
            // a note takes its place.
            if (kind.isEmpty()) {
                put(QStringLiteral("/* Trigger ") + id(t.name) + QStringLiteral(" of type ") + QString::number(t.type)
                    + QStringLiteral(" (a DDL trigger) is not written */"));
                continue;
            }
            QString head = QStringLiteral("CREATE TRIGGER ") + id(t.name);
            // Triggers on database events, such as connecting, belong to no table and have no FOR
            // part.
            if (!t.relation.isEmpty()) head += QStringLiteral(" FOR ") + id(t.relation);
            head += QStringLiteral("\n") + (t.inactive ? QStringLiteral("INACTIVE ") : QStringLiteral("ACTIVE ")) + kind
                    + QStringLiteral(" POSITION ") + QString::number(t.position);
            // Unlike the routine headers, this head does not end in AS, so the stored trigger
            // source has to begin with it.
            putSourceStatement(head, t.source, QStringLiteral("^"));
            put(QString());
        }
        resetTerm();
    }

    // Translates the one-letter privilege codes of the catalogue. Role membership, "M", is missing
    // because grants() handles it before calling this; other unknown codes give an empty string,
    // which grants() turns into a note.
    static QString privilegeWord(const QString &p)
    {
        if (p == QLatin1String("S")) return QStringLiteral("SELECT");
        if (p == QLatin1String("I")) return QStringLiteral("INSERT");
        if (p == QLatin1String("U")) return QStringLiteral("UPDATE");
        if (p == QLatin1String("D")) return QStringLiteral("DELETE");
        if (p == QLatin1String("R")) return QStringLiteral("REFERENCES");
        if (p == QLatin1String("X")) return QStringLiteral("EXECUTE");
        if (p == QLatin1String("G")) return QStringLiteral("USAGE");
        return {};
    }
    // Object types of RDB$USER_PRIVILEGES (and grantee types): the word before the name.
    static QString objectWord(int type, bool grantee)
    {
        switch (type) {
        case 1: return QStringLiteral("VIEW ");
        case 2: return QStringLiteral("TRIGGER ");
        case 5: return QStringLiteral("PROCEDURE ");
        case 7: return QStringLiteral("EXCEPTION ");
        // The one code where the side matters: a user can receive a privilege but is not an object
        // one is granted on.
        case 8: return grantee ? QStringLiteral("USER ") : QString();
        case 9: return QStringLiteral("DOMAIN ");
        case 11: return QStringLiteral("CHARACTER SET ");
        case 13: return QStringLiteral("ROLE ");
        case 14: return QStringLiteral("SEQUENCE ");
        case 15: return QStringLiteral("FUNCTION ");
        case 17: return QStringLiteral("COLLATION ");
        case 18: return QStringLiteral("PACKAGE ");
        default: return {};
        }
    }

    void grants()
    {
        if (m_s.roles.isEmpty() && m_s.grants.isEmpty()) return;
        heading(QStringLiteral("Roles and grants"));
        // Roles come first, as the grants below may hand them out or name them as receivers.
        for (const SnapshotNamedText &r : m_s.roles) put(QStringLiteral("CREATE ROLE ") + id(r.name) + u';');
        for (const SnapshotGrant &g : m_s.grants) {
            // PUBLIC with the user type means everybody and must stay a bare keyword; with the
            // USER word before it, it would name a single user.
            const QString grantee = g.grantee == QLatin1String("PUBLIC") && g.granteeType == 8
                                        ? QStringLiteral("PUBLIC")
                                        : objectWord(g.granteeType, true) + id(g.grantee);
            // Membership of a role has its own grammar: no privilege word and no ON, and the right
            // to pass it on is called ADMIN OPTION instead of GRANT OPTION.
            if (g.privilege == QLatin1String("M")) {
                put(QStringLiteral("GRANT ") + id(g.object) + QStringLiteral(" TO ") + grantee
                    + (g.grantOption != 0 ? QStringLiteral(" WITH ADMIN OPTION") : QString()) + u';');
                continue;
            }
            const QString word = privilegeWord(g.privilege);
            if (word.isEmpty()) {
                put(QStringLiteral("/* Privilege ") + g.privilege + QStringLiteral(" on ") + id(g.object) + QStringLiteral(" to ")
                    + grantee + QStringLiteral(" is not written */"));
                continue;
            }
            QString object = objectWord(g.objectType, false);
            // The word is needed when a view receives a privilege, as in TO VIEW V, but not when
            // one is granted on it. So it is dropped here and not in objectWord().
            if (g.objectType == 0 || g.objectType == 1) object.clear();   // ON name for tables and views
            // A privilege may be limited to one column: code "U" with column PRICE on table ITEMS
            // gives GRANT UPDATE (PRICE) ON ITEMS.
            put(QStringLiteral("GRANT ") + word + (g.column.isEmpty() ? QString() : QStringLiteral(" (") + id(g.column) + u')')
                + QStringLiteral(" ON ") + object + id(g.object) + QStringLiteral(" TO ") + grantee
                + (g.grantOption != 0 ? QStringLiteral(" WITH GRANT OPTION") : QString()) + u';');
        }
    }

    // Objects without a description leave no trace. The flag is passed by reference through all
    // calls of comments(), so the heading appears once, before the first description actually
    // found.
    void comment(bool &first, const QString &what, const QString &description)
    {
        if (description.isEmpty()) return;
        if (first) heading(QStringLiteral("Descriptions"));
        first = false;
        putSourceStatement(QString(), QStringLiteral("COMMENT ON ") + what + QStringLiteral(" IS ") + literal(description),
                           QStringLiteral(";"));
    }

    void comments()
    {
        bool first = true;
        comment(first, QStringLiteral("DATABASE"), m_s.description);
        for (const QString &d : m_s.domains) comment(first, QStringLiteral("DOMAIN ") + id(d), field(d)->description);
        for (const SnapshotRelation &r : m_s.relations) {
            comment(first, (r.kind == RelationKind::View ? QStringLiteral("VIEW ") : QStringLiteral("TABLE ")) + id(r.name),
                    r.description);
            for (const SnapshotColumn &c : r.columns)
                comment(first, QStringLiteral("COLUMN ") + id(r.name) + u'.' + id(c.name), c.description);
        }
        for (const SnapshotIndex &i : m_s.indexes) comment(first, QStringLiteral("INDEX ") + id(i.name), i.description);
        for (const SnapshotSequence &q : m_s.sequences)
            if (!q.identity) comment(first, QStringLiteral("SEQUENCE ") + id(q.name), q.description);
        for (const SnapshotNamedText &e : m_s.exceptions) comment(first, QStringLiteral("EXCEPTION ") + id(e.name), e.description);
        for (const SnapshotRoutine &p : m_s.procedures) {
            comment(first, QStringLiteral("PROCEDURE ") + id(p.name), p.description);
            for (const SnapshotParameter &a : p.parameters)
                comment(first, QStringLiteral("PROCEDURE PARAMETER ") + id(p.name) + u'.' + id(a.name), a.description);
        }
        for (const SnapshotRoutine &f : m_s.functions) {
            comment(first, QStringLiteral("FUNCTION ") + id(f.name), f.description);
            for (const SnapshotParameter &a : f.parameters)
                if (!a.name.isEmpty())
                    comment(first, QStringLiteral("FUNCTION PARAMETER ") + id(f.name) + u'.' + id(a.name), a.description);
        }
        for (const SnapshotPackage &k : m_s.packages) comment(first, QStringLiteral("PACKAGE ") + id(k.name), k.description);
        for (const SnapshotTrigger &t : m_s.triggers) comment(first, QStringLiteral("TRIGGER ") + id(t.name), t.description);
        for (const SnapshotNamedText &r : m_s.roles) comment(first, QStringLiteral("ROLE ") + id(r.name), r.description);
    }

    // Both references belong to the caller, as do the elements the pointers in the tables below
    // lead to. The tables are filled in the constructor and only read afterwards.
    const SchemaSnapshot &m_s;
    QStringList &m_out;
    QHash<QString, const SnapshotConstraint *> m_constraintByName;
    QHash<QString, const SnapshotIndex *> m_indexByName;
    QHash<QString, const SnapshotSequence *> m_sequenceByName;
    QSet<QString> m_constraintIndexes;
};

} // namespace

// Works from the snapshot alone, without a connection, so the same snapshot gives the same script
// each time.
QStringList fullStructureScript(const SchemaSnapshot &schema, const QString &databaseName)
{
    QStringList lines;
    FullWriter(schema, lines).write(databaseName);
    return lines;
}

// The temporary snapshot lives until the inner call returns. That is long enough, because the
// result consists of strings of its own and keeps no pointer into it.
QStringList fullStructureScript(Connection &connection, const QString &databaseName)
{
    return fullStructureScript(readSchemaSnapshot(connection), databaseName);
}

// Starts from the request of the plain structure export and changes the title only, so changes to
// that request's other settings apply here too.
FileDialogRequest fullStructureSaveRequest()
{
    FileDialogRequest request = structureSaveRequest();
    request.title = QStringLiteral("Adja meg a teljes szerkezet SQL file nevét!");
    return request;
}

} // namespace kvarta
