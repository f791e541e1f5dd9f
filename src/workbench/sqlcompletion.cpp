/*
 * Works out what can be offered while SQL is being typed: columns, table names and keywords that
 * begin with what is already there. The text is read as scanner tokens rather than parsed, so a
 * half-written statement still gives results. statementAround cuts one statement out of a longer
 * text, tablesNamedIn finds its tables and aliases, and completionCandidates matches these against
 * the catalogue it is given. Nothing is kept between calls except the constant word tables, which
 * are built on first use.
 */
#include "workbench/sqlcompletion.h"

#include <QSet>

#include "db/sqlscanner.h"

namespace kvarta {

// The list is built once, on the first call, and lives until the program ends, so callers may hold
// on to the reference.
const QStringList &sqlKeywords()
{
    // The adjacent literals join into one string, so each piece but the last must end in a blank:
    // without it YEAR and ACTIVE would fuse into YEARACTIVE.
    static const QStringList words = [] {
        // Standard SQL words shared by both servers, then Firebird's, then MySQL's.
        const char *const text =
            "ADD ALL ALTER AND ANY AS ASC AVG BEGIN BETWEEN BIGINT BLOB BOOLEAN BOTH BY CASCADE CASE CAST CHAR "
            "CHARACTER CHECK COALESCE COLLATE COLUMN COMMIT CONSTRAINT COUNT CREATE CROSS CURRENT_DATE "
            "CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATE DAY DEC DECIMAL DECLARE DEFAULT DELETE DESC "
            "DISTINCT DOUBLE DROP ELSE END ESCAPE EXISTS EXTRACT FALSE FETCH FLOAT FOR FOREIGN FROM FULL FUNCTION "
            "GRANT GROUP HAVING HOUR IF IN INDEX INNER INSERT INT INTEGER INTO IS JOIN KEY LEADING LEFT LIKE "
            "LOWER MAX MIN MINUTE MONTH NATURAL NOT NULL NULLIF NUMERIC ON OR ORDER OUTER PRECISION PRIMARY "
            "PROCEDURE REAL REFERENCES REVOKE RIGHT ROLLBACK ROWS SAVEPOINT SECOND SELECT SET SMALLINT SOME "
            "SUBSTRING SUM TABLE THEN TIME TIMESTAMP TO TRAILING TRIGGER TRIM TRUE UNION UNIQUE UPDATE UPPER "
            "USER USING VALUES VARCHAR VIEW WHEN WHERE WITH WORK YEAR "
            // Firebird
            "ACTIVE ADMIN AFTER ASCENDING AUTONOMOUS BEFORE BLOCK COMPUTED CONTAINING CSTRING DATABASE "
            "DESCENDING DOMAIN ENTRY_POINT EXCEPTION EXECUTE EXIT EXTERNAL FILTER FIRST GDSCODE GEN_ID "
            "GENERATOR IDENTITY INACTIVE INPUT_TYPE LIST MATCHING MERGE MODULE_NAME NEXT OUTPUT_TYPE PAGE "
            "PAGE_SIZE PARAMETER PASSWORD PLAN POSITION POST_EVENT RDB$DB_KEY RECREATE RELEASE RETURNING "
            "RETURNING_VALUES RETURNS ROW_COUNT SEGMENT SEQUENCE SHADOW SIMILAR SINGULAR SKIP SNAPSHOT "
            "SQLCODE STARTING SUSPEND TERM TRANSACTION VALUE VARIABLE WHILE "
            // MySQL / MariaDB
            "AUTO_INCREMENT CHANGE CHARSET COLUMNS DATABASES DATETIME DELAYED DESCRIBE DUPLICATE ENGINE ENUM "
            "EXPLAIN FIELDS FORCE FULLTEXT IGNORE INTERVAL KEYS KILL LIMIT LOAD LOCK LONGTEXT MEDIUMINT "
            "MEDIUMTEXT MODIFY OFFSET OPTIMIZE PROCESSLIST RENAME REPLACE SCHEMA SCHEMAS SHOW SIGNED SQL_CALC_FOUND_ROWS "
            "STATUS STRAIGHT_JOIN TABLES TEMPORARY TEXT TINYINT TINYTEXT TRUNCATE UNSIGNED UNLOCK USE VARBINARY "
            "VARIABLES WARNINGS ZEROFILL";
        QStringList all = QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
        // Completion offers the keywords in this order, so sorting here spares a sort at each
        // call.
        all.sort();
        all.removeDuplicates();
        return all;
    }();
    return words;
}

namespace {

bool isWordToken(const SqlToken &t) { return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedIdentifier; }

// Strips one quote character from each end of a quoted name. The size check leaves a lone quote
// character as it is.
QString tokenName(const QString &text, const SqlToken &t)
{
    const QString s = text.mid(t.start, t.length);
    if (t.kind == SqlToken::QuotedIdentifier && s.size() >= 2) return s.mid(1, s.size() - 2);
    return s;
}

// Words that end a table's alias position: a clause keyword is not an alias.
bool isClauseWord(const QString &upper)
{
    // The lookup is exact and the entries are upper case, so the caller has to upper-case the word
    // first.
    static const QSet<QString> words = {
        QStringLiteral("WHERE"),  QStringLiteral("JOIN"),   QStringLiteral("INNER"),  QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("FULL"),   QStringLiteral("OUTER"),  QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("ON"),    QStringLiteral("USING"),  QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),  QStringLiteral("HAVING"), QStringLiteral("UNION"),  QStringLiteral("SET"),
        QStringLiteral("VALUES"), QStringLiteral("LIMIT"),  QStringLiteral("ROWS"),   QStringLiteral("PLAN"),
        QStringLiteral("SELECT"), QStringLiteral("DEFAULT"), QStringLiteral("RETURNING"), QStringLiteral("FOR"),
        QStringLiteral("WITH"),   QStringLiteral("OFFSET"), QStringLiteral("FETCH"),  QStringLiteral("MATCHING")};
    return words.contains(upper);
}

} // namespace

// Looks for FROM, JOIN, UPDATE and INTO and reads the names that follow. "FROM a x, b JOIN c"
// gives a with alias x, then b and c with empty aliases. A subquery's bracket after FROM yields no
// name, and the scan simply goes on to the FROM inside it.
QVector<TableReference> tablesNamedIn(const QString &statement)
{
    QVector<SqlToken> tokens;
    for (const SqlToken &t : sqlTokens(statement)) {
        // With blanks gone, the neighbour of a token is always at the next index, however the
        // statement is spaced or broken into lines.
        if (!t.isBlank()) tokens << t;
    }
    QVector<TableReference> out;
    // Does no range check, so i must be a valid index; isSymbol below checks the upper bound
    // itself.
    auto upperAt = [&](int i) { return statement.mid(tokens.at(i).start, tokens.at(i).length).toUpper(); };
    auto isSymbol = [&](int i, QChar c) {
        return i < tokens.size() && tokens.at(i).kind == SqlToken::Symbol && statement.at(tokens.at(i).start) == c;
    };
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i).kind != SqlToken::Word) continue;
        const QString w = upperAt(i);
        // Only FROM takes a comma-separated list; after the other words a single table is read.
        const bool listed = w == QLatin1String("FROM");
        if (!listed && w != QLatin1String("JOIN") && w != QLatin1String("UPDATE") && w != QLatin1String("INTO")) continue;
        int j = i + 1;
        for (;;) {
            if (j >= tokens.size() || !isWordToken(tokens.at(j))) break;
            TableReference ref;
            ref.table = tokenName(statement, tokens.at(j));
            ++j;
            // owner.table / schema.table: the last part names the table.
            while (isSymbol(j, u'.') && j + 1 < tokens.size() && isWordToken(tokens.at(j + 1))) {
                ref.table = tokenName(statement, tokens.at(j + 1));
                j += 2;
            }
            if (j < tokens.size() && tokens.at(j).kind == SqlToken::Word && upperAt(j) == QLatin1String("AS")) ++j;
            // A quoted name is taken as an alias even if it spells a clause word. In "UPDATE t
            // SET" the bare SET is refused, so t gets no alias.
            if (j < tokens.size() && isWordToken(tokens.at(j))
                && (tokens.at(j).kind == SqlToken::QuotedIdentifier || !isClauseWord(upperAt(j)))) {
                ref.alias = tokenName(statement, tokens.at(j));
                ++j;
            }
            out << ref;
            if (!listed || !isSymbol(j, u',')) break;
            ++j;
        }
        // The loop's increment then lands on the first token not consumed, so a JOIN that ended
        // the table list is examined in its turn.
        i = j - 1;
    }
    return out;
}

// Looks at no more than maxChars on each side of the offset, which bounds the scan in a long text.
// An offset outside the text is moved to its nearest end.
QString statementAround(const QString &text, int offset, int maxChars)
{
    offset = qBound(0, offset, int(text.size()));
    const int from = qMax(0, offset - maxChars);
    const int to = qMin(int(text.size()), offset + maxChars);
    const QString window = text.mid(from, to - from);
    const int at = offset - from;
    int start = 0, end = int(window.size());
    for (const SqlToken &t : sqlTokens(window)) {
        if (t.kind != SqlToken::Terminator) continue;
        // A cursor right behind a terminator belongs to the next statement. For "a;b;c" with
        // offset 3 and a large enough maxChars, the first terminator moves start to 2 and the
        // second sets end to 3, giving "b".
        if (t.end() <= at) start = t.end();
        else {
            end = t.start;
            break;
        }
    }
    return window.mid(start, end - start);
}

// Only the last token matters, as the text is taken to end at the cursor. A literal that is
// already closed there does not count.
bool endsInsideCommentOrLiteral(const QString &text)
{
    const QVector<SqlToken> tokens = sqlTokens(text);
    if (tokens.isEmpty()) return false;
    const SqlToken &t = tokens.last();
    if (t.kind == SqlToken::LineComment) return true;   // runs to the end of the line
    return t.open && (t.kind == SqlToken::BlockComment || t.kind == SqlToken::String || t.kind == SqlToken::QuotedIdentifier);
}

// Without a qualifier the order is columns of the statement's tables, then tables, then keywords.
// An empty prefix matches every name.
QStringList completionCandidates(const CompletionCatalogue &catalogue, const QString &statement,
                                 const QString &qualifier, const QString &prefix)
{
    QStringList out;
    QSet<QString> columnsSeen;   // upper-cased: the same column of two tables is offered once
    auto offerColumn = [&](const QString &name) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive)) return;
        const QString key = name.toUpper();
        if (columnsSeen.contains(key)) return;
        columnsSeen.insert(key);
        out << name;
    };
    const QVector<TableReference> refs = tablesNamedIn(statement);
    if (!qualifier.isEmpty()) {
        const QStringList *cols = nullptr;
        for (const TableReference &r : refs) {
            // Tables without an alias cannot match here, since the qualifier is not empty.
            if (r.alias.compare(qualifier, Qt::CaseInsensitive) == 0) {
                cols = catalogue.columnsOf(r.table);
                break;
            }
        }
        // Reached when no alias matched or the aliased table has no known columns: the qualifier
        // is then tried as a table name.
        if (!cols) cols = catalogue.columnsOf(qualifier);
        if (cols) {
            for (const QString &c : *cols) offerColumn(c);
        }
        // After a qualifier only columns make sense, so an unknown one gives an empty list rather
        // than tables and keywords.
        return out;
    }
    for (const TableReference &r : refs) {
        if (const QStringList *cols = catalogue.columnsOf(r.table)) {
            for (const QString &c : *cols) offerColumn(c);
        }
    }
    // Table names are unique already; one that is also a column name is offered once.
    for (const QString &t : catalogue.tables) {
        // The emptiness test saves upper-casing each matching table name when no column was
        // offered.
        if (t.startsWith(prefix, Qt::CaseInsensitive) && (columnsSeen.isEmpty() || !columnsSeen.contains(t.toUpper())))
            out << t;
    }
    // Keywords are upper case: a table or column of the same name stands for it.
    for (const QString &k : sqlKeywords()) {
        if (k.startsWith(prefix, Qt::CaseInsensitive) && !catalogue.columns.contains(k) && !columnsSeen.contains(k))
            out << k;
    }
    return out;
}

} // namespace kvarta
