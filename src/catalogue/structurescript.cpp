/*
 * Turns the lines of a structure script into classified statements whose names, keys and types can
 * be compared. readStructureStatements passes each line through one StructureLineReader, which
 * drops comments and upper-cases the SQL, and groups the lines into statements at the terminators.
 * classifyStructureStatement then finds the kind of a statement and extracts its names and column
 * lists, and structureTableItems splits the body of a CREATE TABLE. Both need prepared lines,
 * because their patterns know upper-case keywords only. canonicalColumnType brings the spellings
 * of a type to one form. Malformed input ends in a StructureScriptError.
 */
#include "catalogue/structurescript.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "catalogue/ibddl.h"
#include "db/sqlscanner.h"

namespace kvarta {

namespace {

// Longest table name the script format carries; longer names would be cut to another table.
constexpr int maxTableName = 30;
// Longest key or index column list the format carries.
constexpr int maxKeyList = 130;
// Longest domain definition the format carries.
constexpr int maxDomainDef = 200;

// Marked noreturn so that callers can go on using a value right after its check, and so that the
// cases of a switch can end in it without a break.
[[noreturn]] void fail(int line, const QString &what) { structureScriptFail(line, what); }

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

bool isName(const QString &s)
{
    // A quoted name is accepted by its two quotes, whatever stands between them. The minimum size
    // keeps a lone quote from counting as both.
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"')) return true;
    // An unquoted name may hold digits but not begin with one: A1 passes, 1A does not.
    if (s.isEmpty() || s.at(0).isDigit()) return false;
    for (const QChar c : s)
        if (!isNameChar(c)) return false;
    return true;
}

// Text with the contents of its literals and quoted names blanked out, so keywords are searched
// only in the SQL itself.
QString withoutLiterals(const QString &s)
{
    // Characters are overwritten, not removed, so the result has the length of s and a position
    // found in it is also valid in s. DEFAULT 'NOT NULL' keeps its quotes and gets eight blanks
    // between them.
    QString r = s;
    for (const SqlToken &t : sqlTokens(s)) {
        if (t.kind != SqlToken::String && t.kind != SqlToken::QuotedIdentifier) continue;
        // A literal still open at the end of the text has no closing quote to spare, so it is
        // blanked to its last character.
        const int last = t.open ? t.end() : t.end() - 1;   // the closing quote stays
        for (int i = t.start + 1; i < last; ++i) r[i] = u' ';
    }
    return r;
}

// Position of a keyword standing as a separate word (outside literals), from position from; -1 when none.
int keywordAt(const QString &s, const QString &keyword, int from = 0)
{
    // Each keyword's pattern is compiled once and kept. The guards on both sides treat digits, "_"
    // and "$" as part of a word, so PRIMARY is not found in PRIMARY_ID or MY$PRIMARY.
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(keyword);
    if (it == cache.end())
        it = cache.insert(keyword, QRegularExpression(QStringLiteral("(?<![A-Z0-9_$])") + QRegularExpression::escape(keyword)
                                                      + QStringLiteral("(?![A-Z0-9_$])")));
    const QString plain = withoutLiterals(s);
    const QRegularExpressionMatch m = it->match(plain, from);
    return m.hasMatch() ? int(m.capturedStart()) : -1;
}

// Whether s begins with the given words, with any run of blanks between them, followed by no
// further word character. s must be trimmed and in upper case. The words go into the pattern
// unescaped, so they may hold only letters and single blanks.
bool startsWithWords(const QString &s, const char *words)
{
    static QHash<QString, QRegularExpression> cache;
    const QString key = QLatin1String(words);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QString pattern = QStringLiteral("^") + key;
        pattern.replace(u' ', QStringLiteral("\\s+"));
        it = cache.insert(key, QRegularExpression(pattern + QStringLiteral("(?![A-Z0-9_$])")));
    }
    return it->match(s).hasMatch();
}

// The first word of s: a quoted name whole, else up to a blank, "(" or ",".
QString firstWord(const QString &s)
{
    if (s.startsWith(u'"')) {
        // A quoted name is one word, whatever it holds.
        SqlScanner scanner;
        scanner.begin(s);
        SqlToken t;
        // A quote that is not closed falls through to the plain scan below, so a damaged name
        // still gives a word for the error message.
        if (scanner.next(t) && !t.open) return s.left(t.length);
    }
    // For "T(A,B)" the word is "T". Text that begins with a blank or "(" gives an empty word,
    // which is why callers trim first.
    int i = 0;
    while (i < s.size() && s.at(i) != u' ' && s.at(i) != u'(' && s.at(i) != u',') ++i;
    return s.left(i);
}

// The text inside the parentheses opening at or after from (outside literals), with the end
// position; empty optional-like result (ok = false) when there is none or it is not closed.
QString parenthesised(const QString &s, int from, bool &ok, int *end = nullptr)
{
    // Scans tokens, so parentheses inside literals do not count; from must therefore not lie
    // inside a literal. In "KEY (A, F(B))" the inner pair takes the depth to 2 and back to 1, and
    // the result is "A, F(B)".
    ok = false;
    int depth = 0, start = -1;
    for (const SqlToken &t : sqlTokens(QStringView(s).mid(from))) {
        if (t.kind != SqlToken::Symbol) continue;
        // Token positions count from the start of the scanned part, so from is added to get back
        // to positions in s.
        const int i = from + t.start;
        const QChar c = s.at(i);
        if (c == u'(') {
            // Only the outermost "(" sets the start; it is tested before the depth rises.
            if (depth++ == 0) start = i + 1;
        } else if (c == u')' && depth > 0) {
            if (--depth == 0) {
                ok = true;
                if (end) *end = i;
                return s.mid(start, i - start);
            }
        }
    }
    return {};
}

// One piece of a list split at its top-level commas, trimmed, with the offset of its first
// character in the list.
struct ListPart {
    int start = 0;
    QString text;
};

ListPart listPart(const QString &s, int from, int to)
{
    while (from < to && s.at(from).isSpace()) ++from;
    // from now stands on the first character that is not blank, so the offset belongs to the text
    // and not to the blanks before it. A blank piece gives an empty text.
    return {from, s.mid(from, to - from).trimmed()};
}

// Splits at the commas outside parentheses and literals.
QVector<ListPart> splitTopLevel(const QString &s)
{
    // "A, NUMERIC(10,2), B" gives three parts, as the comma at depth 1 does not split. The piece
    // after the last comma is added in any case, so even an empty text gives one part, and callers
    // have to deal with empty ones.
    QVector<ListPart> parts;
    int depth = 0, start = 0;
    for (const SqlToken &t : sqlTokens(s)) {
        if (t.kind != SqlToken::Symbol) continue;
        const QChar c = s.at(t.start);
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) {
            parts << listPart(s, start, t.start);
            start = t.end();
        }
    }
    parts << listPart(s, start, int(s.size()));
    return parts;
}

// A key or index column list as the check compares it: the columns as the catalogue names them,
// joined by "," (blanks around the commas do not count). Every column must be a name.
QStringList keyColumns(const QString &text, int line)
{
    // Takes the list with or without its parentheses and closing ";", so "(A, B);" and "A, B" both
    // give A and B.
    QString list = text.trimmed();
    while (list.endsWith(u';')) list.chop(1);
    list = list.trimmed();
    if (list.startsWith(u'(') && list.endsWith(u')')) list = list.mid(1, list.size() - 2);
    QStringList columns;
    int length = 0;
    for (const ListPart &part : splitTopLevel(list)) {
        const QString c = part.text;
        // An entirely empty list leaves the loop here to be reported as missing. In "A,,B" the
        // empty column fails the name test instead.
        if (c.isEmpty() && columns.isEmpty() && list.trimmed().isEmpty()) break;
        // The second test catches two quoted names in a row: "A" "B" begins and ends with a quote
        // and so passes isName, but its first word is only "A".
        if (!isName(c) || firstWord(c) != c) fail(line, QStringLiteral("hibás kulcs oszlop: \"%1\"").arg(c));
        columns << IBNameOfWord(c);
        // Counts the length of the joined list, commas included, without building it: A and BC
        // give 1 + 3 = 4, the size of "A,BC".
        length += int(columns.last().size()) + (columns.size() > 1 ? 1 : 0);
    }
    if (columns.isEmpty()) fail(line, QStringLiteral("hiányzik a kulcs oszlopainak listája"));
    if (length > maxKeyList) fail(line, QStringLiteral("a kulcs oszloplistája hosszabb %1 karakternél").arg(maxKeyList));
    return columns;
}

QString keyList(const QString &text, int line) { return keyColumns(text, line).join(u','); }

// A table name of the script as the catalogue holds it.
QString checkedTableName(const QString &word, int line)
{
    if (!isName(word)) fail(line, QStringLiteral("hibás táblanév: \"%1\"").arg(word));
    // The limit is applied to the catalogue form of the name, not to the word as the script spells
    // it.
    const QString name = IBNameOfWord(word);
    if (name.size() > maxTableName)
        fail(line, QStringLiteral("a táblanév hosszabb %1 karakternél: %2").arg(maxTableName).arg(name));
    return name;
}

// The text after the first word of s (a quoted name counts as one word), trimmed.
QString afterFirstWord(const QString &s) { return s.mid(firstWord(s).size()).trimmed(); }

// Whether a definition line declares the column NOT NULL (identity columns count as such).
bool declaresNotNull(const QString &definition)
{
    // NOT and NULL may have any number of blanks between them. The text is searched with its
    // literals blanked, so DEFAULT 'NOT NULL' does not make a column NOT NULL.
    static const QRegularExpression notNull(QStringLiteral("(?<![A-Z0-9_$])NOT\\s+NULL(?![A-Z0-9_$])"));
    return keywordAt(definition, QStringLiteral("IDENTITY")) >= 0
           || withoutLiterals(definition).contains(notNull);
}

// One token of a type text: a word, a parenthesised group (with its text), or another character.
struct TypeToken {
    enum Kind { Word, Group, Other } kind;
    QString text;
};

QVector<TypeToken> typeTokens(const QString &s)
{
    // "VARCHAR(20) DEFAULT 'X'" gives the word VARCHAR, the group "20", the word DEFAULT and one
    // last token with the rest. Only blanks are skipped, because prepare() has already turned tabs
    // into them.
    QVector<TypeToken> t;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == u' ') {
            ++i;
        } else if (isNameChar(c)) {
            int j = i;
            while (j < s.size() && isNameChar(s.at(j))) ++j;
            t.append({TypeToken::Word, s.mid(i, j - i)});
            i = j;
        } else if (c == u'(') {
            bool ok = false;
            int end = 0;
            const QString inner = parenthesised(s, i, ok, &end);
            // A parenthesis that is not closed takes the rest of the text along as one unusable
            // token, which also ends the loop.
            if (!ok) {
                t.append({TypeToken::Other, s.mid(i)});
                break;
            }
            t.append({TypeToken::Group, inner});
            // Continues behind the closing parenthesis, so nested groups stay inside the text of
            // the outer one.
            i = end + 1;
        } else {
            // Literals and the rest end what a type can be.
            t.append({TypeToken::Other, s.mid(i)});
            break;
        }
    }
    return t;
}

// Reads a length, precision or subtype. Text that is not a number, a negative value and one too
// large for int are all refused; zero passes. The error carries no line number, as none is known
// here: callers that have one catch it and add the line.
int number(const QString &text, const QString &type)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0)
        throw StructureScriptError(QStringLiteral("A(z) %1 hossza nem szám: \"%2\"").arg(type, text.trimmed()));
    return n;
}

} // namespace

void structureScriptFail(int line, const QString &what)
{
    throw StructureScriptError(QStringLiteral("Struktúra leíró, %1. sor: %2").arg(line).arg(what));
}

QString structureWithoutLiterals(const QString &s) { return withoutLiterals(s); }

QString structureNormalizedText(const QString &text)
{
    // A reader of its own, so that an open comment or a changed terminator in the script being
    // read has no effect here. The lines still share it, since a comment may run over several of
    // them.
    StructureLineReader reader;
    QStringList prepared;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString &l : text.split(lineBreak)) {
        bool terminator = false;
        const QString p = reader.prepare(l, terminator);
        if (!p.isEmpty()) prepared << p;
    }
    // Blanks are collapsed outside literals and quoted names only.
    const QString joined = prepared.join(u' ');
    QString out;
    for (const SqlToken &t : sqlTokens(joined)) {
        const QStringView piece = QStringView(joined).mid(t.start, t.length);
        if (t.kind == SqlToken::Space) {
            // Blanks after "(" are dropped here and those before ")" are taken back below, so
            // "check ( a > 0 )" and "CHECK (A > 0)" both become "CHECK (A > 0)".
            if (!out.isEmpty() && !out.endsWith(u'(')) out += u' ';
        } else if (piece == u")" && out.endsWith(u' ')) {
            out.chop(1);
            out += piece;
        } else {
            out += piece;
        }
    }
    return out.trimmed();
}

QString StructureLineReader::prepare(const QString &line, bool &hasTerminator)
{
    hasTerminator = false;
    QString out;
    out.reserve(line.size());
    // The scanner is a member and keeps an open comment or literal from one line to the next.
    // Lines must therefore be passed once each and in script order; this also keeps m_lineNo right
    // for openLine().
    m_scanner.begin(line, ++m_lineNo);
    SqlToken t;
    while (m_scanner.next(t)) {
        const QStringView text = QStringView(line).mid(t.start, t.length);
        switch (t.kind) {
        case SqlToken::LineComment:
            break;
        case SqlToken::BlockComment:
            // A comment begun on an earlier line left its blank there already, so its continuation
            // adds none.
            if (!t.continued) out += u' ';   // keeps the words on its two sides apart
            break;
        case SqlToken::String:
        case SqlToken::QuotedIdentifier:
            // Literals and quoted names keep their case because it is part of their value; the
            // rest is upper-cased further down.
            out += text;
            break;
        case SqlToken::Terminator:
            hasTerminator = true;
            out += text;
            break;
        default:
            for (const QChar c : text) out += c.toUpper();
        }
    }
    out.replace(u'\t', u' ');
    return out.trimmed();
}

QVector<StructureStatement> readStructureStatements(const QStringList &scriptLines)
{
    QVector<StructureStatement> result;
    StructureStatement current;
    StructureLineReader reader;
    // Groups prepared lines into statements. The cut is made at line ends: a line holding a
    // terminator goes whole into the statement it closes.
    QString terminatorNow = QStringLiteral(";");
    for (int n = 0; n < scriptLines.size(); ++n) {
        bool terminator = false;
        const QString prepared = reader.prepare(scriptLines.at(n), terminator);
        // Lines that were blank or held only a comment are left out, yet the numbers stored below
        // still match the script because they come from n.
        if (prepared.isEmpty()) continue;
        current.lines << prepared;
        current.lineNumbers << n + 1;
        if (terminator) {
            current.terminated = true;
            // SET TERM changes the terminator of the lines after it.
            QString joined = current.lines.join(u' ').trimmed();
            const QString term = terminatorNow;
            // setTermArgument gets the statement without the terminator that ends it: "SET TERM ^
            // ;" is passed as "SET TERM ^" and makes "^" the next terminator.
            if (joined.endsWith(term)) joined.chop(term.size());
            const QString next = setTermArgument(joined);
            if (!next.isEmpty()) {
                // The two copies must change together: the reader uses its own to recognise the
                // end of a statement, this one is for cutting it off.
                terminatorNow = next;
                reader.setTerminator(next);
            }
            result << current;
            current = StructureStatement();
        }
    }
    // Input that ends inside a literal, quoted name or comment is reported at the line where that
    // was opened, since everything after it was swallowed.
    if (reader.insideOpen()) {
        switch (reader.openKind()) {
        case SqlToken::String: fail(reader.openLine(), QStringLiteral("a szöveg (\"'\") nincs lezárva"));
        case SqlToken::QuotedIdentifier: fail(reader.openLine(), QStringLiteral("az idézőjeles név nincs lezárva"));
        default: fail(reader.openLine(), QStringLiteral("a megjegyzés (\"/*\") nincs lezárva"));
        }
    }
    // Lines left without a terminator are kept with terminated still false. Whether that is an
    // error depends on the kind of statement, which classifyStructureStatement decides.
    if (!current.lines.isEmpty()) result << current;
    return result;
}

StructureStatementInfo classifyStructureStatement(const StructureStatement &statement)
{
    StructureStatementInfo info;
    if (statement.lines.isEmpty()) return info;
    const int line = statement.lineNumbers.first();
    const QString first = statement.lines.first();
    // Group 1 is set when UNIQUE is present and group 3 holds the direction word; both are read in
    // the INDEX branch.
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?((ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX(?![A-Z0-9_$])"));
    // Recognises a line that opens one of the definitions handled here. From the second line of a
    // statement on, such a line shows that two statements have run together.
    const auto startsDefinition = [](const QString &l) {
        return startsWithWords(l, "CREATE DOMAIN") || startsWithWords(l, "CREATE TABLE")
               || createIndex.match(l).hasMatch() || startsWithWords(l, "ALTER TABLE");
    };
    // A definition inside another statement means the ";" before it is missing.
    for (int i = 1; i < statement.lines.size(); ++i)
        if (startsDefinition(statement.lines.at(i)))
            fail(line, QStringLiteral("az utasítás nincs \";\"-vel lezárva a(z) %1. sor előtt").arg(statement.lineNumbers.at(i)));
    QString text = statement.lines.join(u' ');
    if (statement.terminated && text.endsWith(u';')) text.chop(1);
    // statementText is kept without the ";", while text gets one back, so the branches below can
    // count on its presence and strip it where it would disturb.
    info.statementText = text.trimmed();
    text += u';';

    // The kind is decided by the first line of the statement alone. Names and clauses mostly come
    // from the joined text and may stand on later lines.
    if (startsWithWords(first, "CREATE DOMAIN")) {
        info.wtodo = QStringLiteral("DOMAIN");
        const QString rest = text.mid(keywordAt(text, QStringLiteral("DOMAIN")) + 6).trimmed();
        const QString word = firstWord(rest);
        // Both faults are caught by one test and told apart afterwards: without any AS the keyword
        // is reported missing, otherwise whatever stands before it is reported as a bad name.
        if (!isName(word) || !startsWithWords(afterFirstWord(rest), "AS")) {
            const int as = keywordAt(rest, QStringLiteral("AS"));
            if (as < 0) fail(line, QStringLiteral("a domain definíciójából hiányzik az AS"));
            fail(line, QStringLiteral("hibás domain név: \"%1\"").arg(rest.left(as).trimmed()));
        }
        info.domainName = IBNameOfWord(word);
        info.domainDef = afterFirstWord(rest).mid(2).trimmed();
        if (info.domainDef.size() > maxDomainDef)
            fail(line, QStringLiteral("a domain definíciója hosszabb %1 karakternél").arg(maxDomainDef));
        try {
            canonicalColumnType(info.domainDef);   // a bad length is reported here, with the line
        } catch (const StructureScriptError &e) {
            fail(line, e.message());
        }
    } else if (startsWithWords(first, "CREATE TABLE")) {
        info.wtodo = QStringLiteral("CREATE");
        // The table name is taken from the first line, so it has to follow CREATE TABLE there; an
        // empty word fails the name check. The columns are left to structureTableItems.
        const QString rest = first.mid(keywordAt(first, QStringLiteral("TABLE")) + 5).trimmed();
        info.wtable = checkedTableName(firstWord(rest), line);
    } else if (const QRegularExpressionMatch m = createIndex.match(first); m.hasMatch()) {
        info.wtodo = QStringLiteral("INDEX");
        info.indexUnique = !m.captured(1).isEmpty();
        info.indexDescending = m.captured(3).startsWith(QLatin1String("DESC"));
        // The match was made on the first line, but its end is also valid in text, because the
        // joined text begins with that line.
        const QString rest = text.mid(m.capturedEnd()).trimmed();
        const QString word = firstWord(rest);
        if (!isName(word)) fail(line, QStringLiteral("hibás index név: \"%1\"").arg(word));
        info.windex = IBNameOfWord(word);
        const QString afterName = afterFirstWord(rest);
        if (!startsWithWords(afterName, "ON")) fail(line, QStringLiteral("az index definíciójából hiányzik az ON"));
        QString target = afterName.mid(2).trimmed();
        const QString tableWord = firstWord(target);
        info.wtable = checkedTableName(tableWord, line);
        // The table word ends at "(", so "T(A,B)" and "T (A,B)" both leave "(A,B)".
        target = target.mid(tableWord.size()).trimmed();
        // An index on an expression fills indexExpression and leaves keyColumns and wkeydef unset.
        // The expression is normalised so that case, comments and spacing do not count.
        if (startsWithWords(target, "COMPUTED")) {
            target = target.mid(8).trimmed();
            if (startsWithWords(target, "BY")) target = target.mid(2).trimmed();
            if (target.endsWith(u';')) target.chop(1);
            if (target.trimmed().isEmpty()) fail(line, QStringLiteral("hiányzik az index kifejezése"));
            info.indexExpression = structureNormalizedText(target);
        } else {
            info.keyColumns = keyColumns(target, line);
            info.wkeydef = info.keyColumns.join(u',');
        }
    } else if (startsWithWords(first, "ALTER TABLE")) {
        // ALTER TABLE t ADD [CONSTRAINT c] PRIMARY KEY | UNIQUE | FOREIGN KEY | CHECK ...
        const QString rest = text.mid(keywordAt(text, QStringLiteral("TABLE")) + 5).trimmed();
        const QString tableWord = firstWord(rest);
        QString clause = afterFirstWord(rest);
        QString constraintWord;
        // Only the clause after ADD can name a constraint directly. With any other action
        // keyword() is false throughout, and the statement is judged by the wider searches below.
        bool adds = startsWithWords(clause, "ADD");
        if (adds) {
            clause = clause.mid(3).trimmed();
            if (startsWithWords(clause, "CONSTRAINT")) {
                clause = clause.mid(10).trimmed();
                constraintWord = firstWord(clause);
                clause = afterFirstWord(clause);
            }
        }
        const auto keyword = [&](const char *words) { return adds && startsWithWords(clause, words); };
        // The key's column list: the first parenthesised text from position from on.
        const auto takeKeyColumns = [&](const QString &in, int from, const QString &what) {
            bool ok = false;
            const QString cols = parenthesised(in, from, ok);
            if (!ok) fail(line, QStringLiteral("hiányzik %1 oszloplistája").arg(what));
            info.keyColumns = keyColumns(cols, line);
            info.wkeydef = info.keyColumns.join(u',');
        };
        // Apart from a clause that begins with PRIMARY KEY, this accepts one further on in the
        // statement, as in "ADD ID INTEGER, ADD CONSTRAINT PK_T PRIMARY KEY (ID)". The other
        // constraint kinds are ruled out first, so that a CHECK or UNIQUE clause does not land
        // here.
        if (keyword("PRIMARY KEY")
            || (!keyword("FOREIGN KEY") && !keyword("UNIQUE") && !keyword("CHECK")
                && keywordAt(text, QStringLiteral("PRIMARY")) >= 0
                && text.contains(QRegularExpression(QStringLiteral("PRIMARY\\s+KEY"))))) {
            info.wtodo = QStringLiteral("PRIMARY");
            info.wtable = checkedTableName(tableWord, line);
            if (!constraintWord.isEmpty()) {
                info.wconstraint = IBNameOfWord(constraintWord);
            } else {
                // For a key further on in the statement, the name is the word after CONSTRAINT,
                // provided that stands before PRIMARY. In the example above this gives PK_T.
                const int c = keywordAt(text, QStringLiteral("CONSTRAINT"));
                const int pk = keywordAt(text, QStringLiteral("PRIMARY"));
                if (c >= 0 && c < pk) info.wconstraint = IBNameOfWord(firstWord(text.mid(c + 10).trimmed()));
            }
            // The search starts at PRIMARY so that earlier parentheses, such as the length in
            // VARCHAR(10), are not taken for the column list.
            takeKeyColumns(text, keywordAt(text, QStringLiteral("PRIMARY")), QStringLiteral("az elsődleges kulcs"));
        } else if (keyword("UNIQUE")) {
            info.wtodo = QStringLiteral("UNIQUE");
            info.wtable = checkedTableName(tableWord, line);
            info.wconstraint = IBNameOfWord(constraintWord);
            takeKeyColumns(clause, 0, QStringLiteral("az egyedi kulcs"));
        } else if (keyword("CHECK")) {
            info.wtodo = QStringLiteral("CHECK");
            info.wtable = checkedTableName(tableWord, line);
            info.wconstraint = IBNameOfWord(constraintWord);
            QString check = clause;
            // The CHECK keyword stays in the text; only the ";" goes.
            if (check.endsWith(u';')) check.chop(1);
            info.checkText = structureNormalizedText(check);
        } else if (text.contains(QRegularExpression(QStringLiteral("FOREIGN\\s+KEY")))) {
            info.wtodo = QStringLiteral("FOREIGN");
            // A foreign key is kept as the whole statement with its ";" and is not taken apart
            // into table and columns.
            info.foreignLine = text;
        }
    }
    // Other statements, marked "NO", may end with the file. Any of the kinds recognised above must
    // be terminated, since the rest of it could be missing.
    if (info.wtodo != QLatin1String("NO") && !statement.terminated)
        fail(line, QStringLiteral("az utasítás nincs \";\"-vel lezárva a file végéig"));
    return info;
}

// Reduces the type at the start of a definition to one spelling, so that types can be compared as
// strings. What follows the type, such as DEFAULT or NOT NULL, is ignored. An empty result means
// that the text does not begin with a known type, which is the case for most domain names; a known
// type with bad arguments throws.
QString canonicalColumnType(const QString &definition)
{
    const QVector<TypeToken> t = typeTokens(definition.trimmed());
    if (t.isEmpty() || t.first().kind != TypeToken::Word) return {};
    int i = 0;
    const auto word = [&](int k) { return k < t.size() && t.at(k).kind == TypeToken::Word ? t.at(k).text : QString(); };
    // Takes the arguments at position k and moves k past them. Without a group there, the list is
    // empty and k stays, so the caller reads on at the same token.
    const auto args = [&](int &k) -> QStringList {
        if (k < t.size() && t.at(k).kind == TypeToken::Group) {
            QStringList a = t.at(k).text.split(u',');
            for (QString &s : a) s = s.trimmed();
            ++k;
            return a;
        }
        return {};
    };
    QString w = word(i++);
    // NATIONAL CHARACTER VARYING(20) becomes NCHARACTER, then NCHAR, and with VARYING ends as
    // VARCHAR(20). National and ordinary character types thus compare as equal.
    if (w == QLatin1String("NATIONAL")) w = QStringLiteral("N") + word(i++);
    if (w == QLatin1String("NCHARACTER")) w = QStringLiteral("NCHAR");
    bool varying = w == QLatin1String("VARCHAR") || w == QLatin1String("NVARCHAR") || w == QLatin1String("VARCHAR2");
    if ((w == QLatin1String("CHAR") || w == QLatin1String("CHARACTER") || w == QLatin1String("NCHAR"))
        && word(i) == QLatin1String("VARYING")) {
        varying = true;
        ++i;
    }
    if (varying) {
        const QStringList a = args(i);
        if (a.size() != 1) throw StructureScriptError(QStringLiteral("A VARCHAR hossza hiányzik vagy hibás: \"%1\"").arg(definition));
        if (a.first() == QLatin1String("MAX")) return QStringLiteral("VARCHAR(MAX)");
        return QStringLiteral("VARCHAR(%1)").arg(number(a.first(), QStringLiteral("VARCHAR")));
    }
    if (w == QLatin1String("CHAR") || w == QLatin1String("CHARACTER") || w == QLatin1String("NCHAR")) {
        const QStringList a = args(i);
        if (a.size() > 1) throw StructureScriptError(QStringLiteral("A CHAR hossza hibás: \"%1\"").arg(definition));
        // CHAR without a length means one character in SQL, so CHAR and CHAR(1) give the same
        // result.
        return QStringLiteral("CHAR(%1)").arg(a.isEmpty() ? 1 : number(a.first(), QStringLiteral("CHAR")));
    }
    if (w == QLatin1String("INT") || w == QLatin1String("INTEGER")) return QStringLiteral("INTEGER");
    if (w == QLatin1String("SMALLINT")) return w;
    if (w == QLatin1String("BIGINT") || w == QLatin1String("INT64")) return QStringLiteral("BIGINT");
    if (w == QLatin1String("NUMERIC") || w == QLatin1String("DECIMAL") || w == QLatin1String("DEC")) {
        const QString keyword = w == QLatin1String("NUMERIC") ? w : QStringLiteral("DECIMAL");
        const QStringList a = args(i);
        if (a.isEmpty()) return keyword;
        if (a.size() > 2) throw StructureScriptError(QStringLiteral("A(z) %1 pontossága hibás: \"%2\"").arg(keyword, definition));
        const int p = number(a.at(0), keyword);
        // A missing scale is zero: DEC(10) and DECIMAL(10,0) both give "DECIMAL(10,0)". Without
        // any arguments the bare keyword has been returned above.
        const int s = a.size() > 1 ? number(a.at(1), keyword) : 0;
        return QStringLiteral("%1(%2,%3)").arg(keyword).arg(p).arg(s);
    }
    if (w == QLatin1String("FLOAT")) {
        const QStringList a = args(i);
        // FLOAT(7) stays FLOAT and FLOAT(8) becomes DOUBLE PRECISION.
        if (!a.isEmpty() && number(a.first(), w) > 7) return QStringLiteral("DOUBLE PRECISION");
        return w;
    }
    if (w == QLatin1String("REAL")) return QStringLiteral("FLOAT");
    if (w == QLatin1String("DOUBLE")) return QStringLiteral("DOUBLE PRECISION");
    if (w == QLatin1String("BLOB")) {
        // The subtype can come as the second argument or after SUB_TYPE, as a word or a number:
        // BLOB(80,1), BLOB SUB_TYPE TEXT and BLOB SUB_TYPE 1 all give "BLOB SUB_TYPE 1". A plain
        // BLOB has subtype 0.
        int sub = 0;
        const QStringList a = args(i);
        if (a.size() > 1) sub = number(a.at(1), w);
        if (word(i) == QLatin1String("SUB_TYPE")) {
            const QString s = word(i + 1);
            if (s == QLatin1String("TEXT")) sub = 1;
            else if (s == QLatin1String("BINARY")) sub = 0;
            else sub = number(s, QStringLiteral("BLOB SUB_TYPE"));
        }
        return QStringLiteral("BLOB SUB_TYPE %1").arg(sub);
    }
    if (w == QLatin1String("BOOL")) return QStringLiteral("BOOLEAN");
    // Types compared as written (with their arguments), on whichever server knows them.
    static const QSet<QString> others = {
        QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"), QStringLiteral("BOOLEAN"),
        QStringLiteral("TEXT"), QStringLiteral("CSTRING"), QStringLiteral("INT128"), QStringLiteral("DECFLOAT"),
        QStringLiteral("TINYINT"), QStringLiteral("MEDIUMINT"), QStringLiteral("DATETIME"), QStringLiteral("YEAR"),
        QStringLiteral("TINYTEXT"), QStringLiteral("MEDIUMTEXT"), QStringLiteral("LONGTEXT"), QStringLiteral("TINYBLOB"),
        QStringLiteral("MEDIUMBLOB"), QStringLiteral("LONGBLOB"), QStringLiteral("BINARY"), QStringLiteral("VARBINARY"),
        QStringLiteral("ENUM"), QStringLiteral("SET"), QStringLiteral("JSON"), QStringLiteral("BIT"), QStringLiteral("SERIAL"),
        QStringLiteral("MONEY"), QStringLiteral("SMALLMONEY"), QStringLiteral("DATETIME2"), QStringLiteral("SMALLDATETIME"),
        QStringLiteral("DATETIMEOFFSET"), QStringLiteral("UNIQUEIDENTIFIER"), QStringLiteral("NTEXT"), QStringLiteral("IMAGE"),
        QStringLiteral("XML"), QStringLiteral("ROWVERSION"), QStringLiteral("SQL_VARIANT"), QStringLiteral("MEMO")};
    // An unknown word is no error here, since a column may name a domain in place of a type.
    if (!others.contains(w)) return {};
    const QStringList a = args(i);
    // The arguments were trimmed, so DATETIME2( 3 ) and DATETIME2(3) compare as equal.
    return a.isEmpty() ? w : w + u'(' + a.join(u',') + u')';
}

QVector<StructureTableItem> structureTableItems(const StructureStatement &statement)
{
    QVector<StructureTableItem> items;
    const QString text = statement.lines.join(u' ');
    bool ok = false;
    const int open = text.indexOf(u'(');
    const QString body = open < 0 ? QString() : parenthesised(text, open, ok);
    const int line = statement.lineNumbers.value(0);
    // One message covers both a missing "(" and one that is not closed, as ok stays false in
    // either case.
    if (!ok) fail(line, QStringLiteral("a tábla oszloplistája hiányzik vagy nincs lezárva"));
    // The line an item starts on, from where its first character stands in the joined text; the
    // items come in order, so one pass over the lines finds them all.
    QVector<int> lineStarts;
    int offset = 0;
    for (const QString &l : statement.lines) {
        lineStarts << offset;
        // The extra 1 is the blank that joins two lines. Lines of 15 and 10 characters put the
        // starts at 0, 16 and 27.
        offset += int(l.size()) + 1;
    }
    int lineIndex = 0;
    for (const ListPart &piece : splitTopLevel(body)) {
        const QString &part = piece.text;
        if (part.isEmpty()) continue;
        // The offset counts from the start of the body, which lies one character behind the
        // opening parenthesis of the joined text.
        const int at = open + 1 + piece.start;
        while (lineIndex + 1 < lineStarts.size() && lineStarts.at(lineIndex + 1) <= at) ++lineIndex;
        StructureTableItem item;
        item.text = part;
        item.lineNumber = statement.lineNumbers.value(lineIndex, line);
        const QString head = firstWord(part);
        if (head == QLatin1String("CONSTRAINT") || head == QLatin1String("PRIMARY")) {
            const int pk = keywordAt(part, QStringLiteral("PRIMARY"));
            if (head == QLatin1String("CONSTRAINT")) item.name = firstWord(part.mid(10).trimmed());
            // A named UNIQUE, FOREIGN KEY or CHECK constraint fails this test and keeps only its
            // name, text and line. An item that begins with PRIMARY but has no KEY is refused
            // instead.
            if (pk >= 0 && part.contains(QRegularExpression(QStringLiteral("PRIMARY\\s+KEY")))) {
                bool hasCols = false;
                const QString cols = parenthesised(part, pk, hasCols);
                if (!hasCols) fail(item.lineNumber, QStringLiteral("hiányzik az elsődleges kulcs oszloplistája"));
                item.kind = StructureTableItem::PrimaryKey;
                item.keydef = keyList(cols, item.lineNumber);
            } else if (head == QLatin1String("PRIMARY")) {
                fail(item.lineNumber, QStringLiteral("nem értelmezhető: \"%1\"").arg(part));
            }
        } else if (head == QLatin1String("UNIQUE") || head == QLatin1String("FOREIGN") || head == QLatin1String("CHECK")) {
            // Other table-level constraints are not compared.
        } else {
            item.kind = StructureTableItem::Column;
            item.name = IBNameOfWord(head);
            item.definition = part.mid(head.size()).trimmed();
            // Holds the type keyword, or the domain's name when the column is based on one.
            item.typeWord = firstWord(item.definition);
            item.notNull = declaresNotNull(part);
            item.computed = keywordAt(item.definition, QStringLiteral("COMPUTED")) >= 0
                            || keywordAt(item.definition, QStringLiteral("GENERATED")) >= 0;
            if (!isName(head) || item.definition.isEmpty())
                fail(item.lineNumber, QStringLiteral("nem oszlopdefiníció: \"%1\"").arg(part));
            try {
                // Called only for its errors, so that a bad length is reported with the item's own
                // line rather than the first line of the statement. Computed columns are left out,
                // as an expression may stand where the type would be.
                if (!item.computed) canonicalColumnType(item.definition);
            } catch (const StructureScriptError &e) {
                fail(item.lineNumber, e.message());
            }
        }
        // Constraints that are not compared are added too, so the list holds every item that is
        // not empty, in script order.
        items << item;
    }
    return items;
}

} // namespace kvarta
