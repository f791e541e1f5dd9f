#include "catalogue/structurecheck.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "catalogue/fieldinfo.h"
#include "catalogue/ibcolumntype.h"
#include "catalogue/structureexport.h"
#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "util/prompt.h"
#include "util/textfile.h"

namespace kvarta {

namespace {

// Longest table name the script format carries; longer names would be cut to another table.
constexpr int maxTableName = 30;
// Longest key or index column list the format carries.
constexpr int maxKeyList = 130;
// Longest domain definition the format carries.
constexpr int maxDomainDef = 200;

[[noreturn]] void fail(int line, const QString &what)
{
    throw StructureScriptError(QStringLiteral("Struktúra leíró, %1. sor: %2").arg(line).arg(what));
}

bool isDriver(const QString &driver, const char *id) { return driver.compare(QLatin1String(id), Qt::CaseInsensitive) == 0; }

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

bool isName(const QString &s)
{
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"')) return true;
    if (s.isEmpty() || s.at(0).isDigit()) return false;
    for (const QChar c : s)
        if (!isNameChar(c)) return false;
    return true;
}

// Text with the '...' literals blanked out, so keywords are searched only in the SQL itself.
QString withoutLiterals(const QString &s)
{
    QString r = s;
    bool quote = false;
    for (QChar &c : r) {
        if (c == u'\'') {
            quote = !quote;
            continue;
        }
        if (quote) c = u' ';
    }
    return r;
}

// Position of a keyword standing as a separate word (outside literals), from position from; -1 when none.
int keywordAt(const QString &s, const QString &keyword, int from = 0)
{
    const QString plain = withoutLiterals(s);
    const QRegularExpression re(QStringLiteral("(?<![A-Z0-9_$])") + QRegularExpression::escape(keyword)
                                + QStringLiteral("(?![A-Z0-9_$])"));
    const QRegularExpressionMatch m = re.match(plain, from);
    return m.hasMatch() ? int(m.capturedStart()) : -1;
}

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

// The first word of s: up to a blank, "(" or ",".
QString firstWord(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i) != u' ' && s.at(i) != u'(' && s.at(i) != u',') ++i;
    return s.left(i);
}

// The text inside the parentheses opening at or after from (outside literals), with the end
// position; empty optional-like result (ok = false) when there is none or it is not closed.
QString parenthesised(const QString &s, int from, bool &ok, int *end = nullptr)
{
    ok = false;
    bool quote = false;
    int depth = 0, start = -1;
    for (int i = from; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\'') quote = !quote;
        if (quote) continue;
        if (c == u'(') {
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

// Splits at the commas outside parentheses and literals.
QStringList splitTopLevel(const QString &s)
{
    QStringList parts;
    bool quote = false;
    int depth = 0, start = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\'') quote = !quote;
        if (quote) continue;
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) {
            parts << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << s.mid(start).trimmed();
    return parts;
}

// A key or index column list as the check compares it: blanks, "(", ")" and ";" removed; every
// column must be a name.
QString keyList(const QString &text, int line)
{
    QString r;
    for (const QChar c : text)
        if (c != u'(' && c != u')' && c != u';' && c != u' ') r += c;
    // Blanks around the commas do not count, blanks inside a column name do.
    for (const QString &c : QString(text).remove(u'(').remove(u')').remove(u';').split(u','))
        if (c.trimmed().contains(u' ')) fail(line, QStringLiteral("hibás kulcs oszlop: \"%1\"").arg(c.trimmed()));
    if (r.isEmpty()) fail(line, QStringLiteral("hiányzik a kulcs oszlopainak listája"));
    if (r.size() > maxKeyList) fail(line, QStringLiteral("a kulcs oszloplistája hosszabb %1 karakternél").arg(maxKeyList));
    for (const QString &c : r.split(u','))
        if (!isName(c)) fail(line, QStringLiteral("hibás kulcs oszlop: \"%1\"").arg(c));
    return r;
}

QString checkedTableName(const QString &name, int line)
{
    if (!isName(name)) fail(line, QStringLiteral("hibás táblanév: \"%1\"").arg(name));
    if (name.size() > maxTableName)
        fail(line, QStringLiteral("a táblanév hosszabb %1 karakternél: %2").arg(maxTableName).arg(name));
    return name;
}

// Removes "CONSTRAINT <name> " when the name is one the server generated, so the key is created
// under a fresh name of the target database instead of colliding with one it made itself.
QString withoutGeneratedName(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("(?<![A-Z0-9_$])CONSTRAINT\\s+(\\S+)\\s+"));
    QString r = line;
    QRegularExpressionMatch m = re.match(withoutLiterals(r));
    if (m.hasMatch() && isGeneratedConstraintName(m.captured(1))) r.remove(m.capturedStart(), m.capturedLength());
    return r;
}

// Whether a definition line declares the column NOT NULL (identity columns count as such).
bool declaresNotNull(const QString &definition)
{
    return keywordAt(definition, QStringLiteral("IDENTITY")) >= 0
           || withoutLiterals(definition).contains(QRegularExpression(QStringLiteral("(?<![A-Z0-9_$])NOT\\s+NULL(?![A-Z0-9_$])")));
}

// One token of a type text: a word, a parenthesised group (with its text), or another character.
struct TypeToken {
    enum Kind { Word, Group, Other } kind;
    QString text;
};

QVector<TypeToken> typeTokens(const QString &s)
{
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
            if (!ok) {
                t.append({TypeToken::Other, s.mid(i)});
                break;
            }
            t.append({TypeToken::Group, inner});
            i = end + 1;
        } else {
            // Literals and the rest end what a type can be.
            t.append({TypeToken::Other, s.mid(i)});
            break;
        }
    }
    return t;
}

int number(const QString &text, const QString &type)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0)
        throw StructureScriptError(QStringLiteral("A(z) %1 hossza nem szám: \"%2\"").arg(type, text.trimmed()));
    return n;
}

} // namespace

QString prepareStructureLine(const QString &line, bool &inComment, bool &hasTerminator)
{
    hasTerminator = false;
    QString out;
    out.reserve(line.size());
    bool quote = false;
    for (int i = 0; i < line.size(); ++i) {
        QChar c = line.at(i);
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        if (inComment) {
            if (c == u'*' && next == u'/') {
                inComment = false;
                ++i;
                out += u' ';
            }
            continue;
        }
        if (c == u'\t') c = u' ';
        if (quote) {
            out += c;
            if (c == u'\'') quote = false;
            continue;
        }
        if (c == u'\'') {
            quote = true;
            out += c;
            continue;
        }
        if (c == u'/' && next == u'*') {
            inComment = true;
            ++i;
            continue;
        }
        if (c == u'-' && next == u'-') break;
        if (c == u';') hasTerminator = true;
        out += c.toUpper();
    }
    return out.trimmed();
}

QVector<StructureStatement> readStructureStatements(const QStringList &scriptLines)
{
    QVector<StructureStatement> result;
    StructureStatement current;
    bool inComment = false;
    int commentLine = 0;
    for (int n = 0; n < scriptLines.size(); ++n) {
        const bool wasInComment = inComment;
        bool terminator = false;
        const QString prepared = prepareStructureLine(scriptLines.at(n), inComment, terminator);
        if (inComment && !wasInComment) commentLine = n + 1;
        if (prepared.isEmpty()) continue;
        current.lines << prepared;
        current.lineNumbers << n + 1;
        if (terminator) {
            current.terminated = true;
            result << current;
            current = StructureStatement();
        }
    }
    if (inComment) fail(commentLine, QStringLiteral("a megjegyzés (\"/*\") nincs lezárva"));
    if (!current.lines.isEmpty()) result << current;
    return result;
}

StructureStatementInfo classifyStructureStatement(const StructureStatement &statement)
{
    StructureStatementInfo info;
    if (statement.lines.isEmpty()) return info;
    const int line = statement.lineNumbers.first();
    const QString first = statement.lines.first();
    const auto startsDefinition = [](const QString &l) {
        return startsWithWords(l, "CREATE DOMAIN") || startsWithWords(l, "CREATE TABLE")
               || startsWithWords(l, "CREATE INDEX") || startsWithWords(l, "ALTER TABLE");
    };
    // A definition inside another statement means the ";" before it is missing.
    for (int i = 1; i < statement.lines.size(); ++i)
        if (startsDefinition(statement.lines.at(i)))
            fail(line, QStringLiteral("az utasítás nincs \";\"-vel lezárva a(z) %1. sor előtt").arg(statement.lineNumbers.at(i)));
    const QString text = statement.lines.join(u' ');

    if (startsWithWords(first, "CREATE DOMAIN")) {
        info.wtodo = QStringLiteral("DOMAIN");
        const int start = keywordAt(text, QStringLiteral("DOMAIN")) + 6;
        const int as = keywordAt(text, QStringLiteral("AS"), start);
        if (as < 0) fail(line, QStringLiteral("a domain definíciójából hiányzik az AS"));
        info.domainName = text.mid(start, as - start).trimmed();
        info.domainDef = text.mid(as + 2).trimmed();
        if (!isName(info.domainName)) fail(line, QStringLiteral("hibás domain név: \"%1\"").arg(info.domainName));
        if (info.domainDef.size() > maxDomainDef)
            fail(line, QStringLiteral("a domain definíciója hosszabb %1 karakternél").arg(maxDomainDef));
        try {
            canonicalColumnType(info.domainDef);   // a bad length is reported here, with the line
        } catch (const StructureScriptError &e) {
            fail(line, e.message());
        }
    } else if (startsWithWords(first, "CREATE TABLE")) {
        info.wtodo = QStringLiteral("CREATE");
        const QString rest = first.mid(keywordAt(first, QStringLiteral("TABLE")) + 5).trimmed();
        info.wtable = checkedTableName(firstWord(rest), line);
    } else if (startsWithWords(first, "CREATE INDEX")) {
        info.wtodo = QStringLiteral("INDEX");
        const QString rest = text.mid(keywordAt(text, QStringLiteral("INDEX")) + 5).trimmed();
        info.windex = rest.left(rest.indexOf(u' ') < 0 ? rest.size() : rest.indexOf(u' '));
        if (!isName(info.windex)) fail(line, QStringLiteral("hibás index név: \"%1\"").arg(info.windex));
        const int on = keywordAt(rest, QStringLiteral("ON"), int(info.windex.size()));
        if (on < 0) fail(line, QStringLiteral("az index definíciójából hiányzik az ON"));
        const QString target = rest.mid(on + 2).trimmed();
        int i = 0;
        while (i < target.size() && target.at(i) != u' ' && target.at(i) != u'(') ++i;
        info.wtable = checkedTableName(target.left(i), line);
        info.wkeydef = keyList(target.mid(i), line);
    } else if (startsWithWords(first, "ALTER TABLE") && keywordAt(text, QStringLiteral("PRIMARY")) >= 0
               && text.contains(QRegularExpression(QStringLiteral("PRIMARY\\s+KEY")))) {
        info.wtodo = QStringLiteral("PRIMARY");
        const QString rest = text.mid(keywordAt(text, QStringLiteral("TABLE")) + 5).trimmed();
        info.wtable = checkedTableName(firstWord(rest), line);
        const int c = keywordAt(text, QStringLiteral("CONSTRAINT"));
        const int pk = keywordAt(text, QStringLiteral("PRIMARY"));
        if (c >= 0 && c < pk) info.wconstraint = firstWord(text.mid(c + 10).trimmed());
        bool ok = false;
        const QString cols = parenthesised(text, pk, ok);
        if (!ok) fail(line, QStringLiteral("hiányzik az elsődleges kulcs oszloplistája"));
        info.wkeydef = keyList(cols, line);
    } else if (startsWithWords(first, "ALTER TABLE") && text.contains(QRegularExpression(QStringLiteral("FOREIGN\\s+KEY")))) {
        info.wtodo = QStringLiteral("FOREIGN");
        info.foreignLine = text;
    }
    if (info.wtodo != QLatin1String("NO") && !statement.terminated)
        fail(line, QStringLiteral("az utasítás nincs \";\"-vel lezárva a file végéig"));
    return info;
}

bool isGeneratedConstraintName(const QString &name)
{
    // Besides Firebird's INTEG_nn: its RDB$ index names, SQL Server's PK__table__hex, MySQL's PRIMARY.
    static const QRegularExpression re(QStringLiteral("^(RDB\\$.*|PK__.+__[0-9A-F]+|PRIMARY)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return isServerGeneratedConstraintName(name.toUpper()) || re.match(name).hasMatch();
}

QString canonicalColumnType(const QString &definition)
{
    const QVector<TypeToken> t = typeTokens(definition.trimmed());
    if (t.isEmpty() || t.first().kind != TypeToken::Word) return {};
    int i = 0;
    const auto word = [&](int k) { return k < t.size() && t.at(k).kind == TypeToken::Word ? t.at(k).text : QString(); };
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
        const int s = a.size() > 1 ? number(a.at(1), keyword) : 0;
        return QStringLiteral("%1(%2,%3)").arg(keyword).arg(p).arg(s);
    }
    if (w == QLatin1String("FLOAT")) {
        const QStringList a = args(i);
        if (!a.isEmpty() && number(a.first(), w) > 7) return QStringLiteral("DOUBLE PRECISION");
        return w;
    }
    if (w == QLatin1String("REAL")) return QStringLiteral("FLOAT");
    if (w == QLatin1String("DOUBLE")) return QStringLiteral("DOUBLE PRECISION");
    if (w == QLatin1String("BLOB")) {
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
    if (!others.contains(w)) return {};
    const QStringList a = args(i);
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
    if (!ok) fail(line, QStringLiteral("a tábla oszloplistája hiányzik vagy nincs lezárva"));
    // The line an item starts on: the first script line that holds the item's first word.
    const auto itemLine = [&](const QString &item) {
        const QString head = firstWord(item);
        for (int i = 0; i < statement.lines.size(); ++i)
            if (keywordAt(statement.lines.at(i), head) >= 0) return statement.lineNumbers.at(i);
        return line;
    };
    for (const QString &part : splitTopLevel(body)) {
        if (part.isEmpty()) continue;
        StructureTableItem item;
        item.text = part;
        item.lineNumber = itemLine(part);
        const QString head = firstWord(part);
        if (head == QLatin1String("CONSTRAINT") || head == QLatin1String("PRIMARY")) {
            const int pk = keywordAt(part, QStringLiteral("PRIMARY"));
            if (head == QLatin1String("CONSTRAINT")) item.name = firstWord(part.mid(10).trimmed());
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
            item.name = head;
            item.definition = part.mid(head.size()).trimmed();
            if (!isName(item.name) || item.definition.isEmpty())
                fail(item.lineNumber, QStringLiteral("nem oszlopdefiníció: \"%1\"").arg(part));
            try {
                canonicalColumnType(item.definition);
            } catch (const StructureScriptError &e) {
                fail(item.lineNumber, e.message());
            }
        }
        items << item;
    }
    return items;
}

QStringList StructureCheck::run(const QStringList &scriptLines)
{
    m_wnewsql.clear();
    m_domain.clear();
    m_domaindef.clear();
    m_notnull.clear();
    m_mysqlNames.clear();
    m_driver = catalogueDriver();

    // The whole script is read first: a bad one is reported before anything is asked or made.
    const QVector<StructureStatement> statements = readStructureStatements(scriptLines);
    QVector<StructureStatementInfo> infos;
    QVector<QVector<StructureTableItem>> tableItems;
    for (const StructureStatement &st : statements) {
        infos << classifyStructureStatement(st);
        tableItems << (infos.last().wtodo == QLatin1String("CREATE") ? structureTableItems(st)
                                                                       : QVector<StructureTableItem>());
    }

    Tda &d = da();
    if (isDriver(m_driver, "IB")) {
        // Every foreign key is dropped; those of the script come back in script order.
        AktivQuery(*d.q_IBforeigns, true);
        for (d.q_IBforeigns->first(); !d.q_IBforeigns->eof(); d.q_IBforeigns->next())
            add(QStringLiteral("ALTER TABLE ") + catalogueName(*d.q_IBforeigns, QStringLiteral("TABLENAME"))
                + QStringLiteral(" DROP CONSTRAINT ") + catalogueName(*d.q_IBforeigns, QStringLiteral("FKEY")) + u';');
        d.q_IBforeigns->close();
        AktivQuery(*d.q_IBnotnull, true);
        for (d.q_IBnotnull->first(); !d.q_IBnotnull->eof(); d.q_IBnotnull->next())
            m_notnull << catalogueName(*d.q_IBnotnull, QStringLiteral("TABLA")) + u'.'
                             + catalogueName(*d.q_IBnotnull, QStringLiteral("MEZO"));
        d.q_IBnotnull->close();
    }

    for (int n = 0; n < statements.size(); ++n) {
        StructureStatementInfo info = infos.at(n);
        if (info.wtodo == QLatin1String("DOMAIN")) {
            m_domain << info.domainName;
            m_domaindef << info.domainDef;
        } else if (info.wtodo == QLatin1String("FOREIGN")) {
            add(withoutGeneratedName(info.foreignLine));
        }
        if (info.wtodo == QLatin1String("CREATE")) checkTable(statements.at(n), tableItems.at(n), info);
        if (info.wtodo == QLatin1String("PRIMARY")) checkPrimaryKey(info);
        if (info.wtodo == QLatin1String("INDEX")) checkIndex(info);
    }
    return m_wnewsql;
}

bool StructureCheck::tableExists(const QString &wtable)
{
    Tda &d = da();
    if (isDriver(m_driver, "MSSQL")) {
        QParamOpen(*d.q_MSobjectid, {QStringLiteral("POBJECTNAME")}, {wtable}, 0);
        const bool exists = !d.q_MSobjectid->isEmpty() && catalogueInt(*d.q_MSobjectid, QStringLiteral("AZONOSITO")) != 0;
        d.q_MSobjectid->close();
        return exists;
    }
    if (isDriver(m_driver, "IB")) {
        const bool exists = QParamOpen(*d.q_ibtable, {QStringLiteral("TNAME")}, {wtable}, 0) > 0;
        d.q_ibtable->close();
        return exists;
    }
    if (isDriver(m_driver, "MySQL")) {
        // Table names are case-sensitive on the server's file system, the script is upper case.
        Query &q = *d.q_sql;
        q.setSql({QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES"),
                  QStringLiteral(" WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = :tname")});
        QParamOpen(q, {QStringLiteral("TNAME")}, {wtable}, 0);
        const bool exists = !q.isEmpty();
        if (exists) m_mysqlNames.insert(wtable, q.asString(0));
        q.close();
        return exists;
    }
    return true;
}

QString StructureCheck::tableName(const QString &wtable) const { return m_mysqlNames.value(wtable, wtable); }

QString StructureCheck::scriptColumnType(const StructureTableItem &item, QString &domainName)
{
    const QString word = firstWord(item.definition);
    const int k = m_domain.indexOf(word);
    if (k >= 0) {
        domainName = word;
        return canonicalColumnType(m_domaindef.at(k));
    }
    const QString type = canonicalColumnType(item.definition);
    if (!type.isEmpty()) return type;
    if (isDriver(m_driver, "IB")) {
        // A domain the database has but the script does not define.
        Query &q = *da().q_IBDomain;
        QParamOpen(q, {QStringLiteral("DOMAINNAME")}, {word}, 0);
        if (!q.isEmpty()) {
            domainName = word;
            const QString t = canonicalColumnType(IBColumnTypeText(q, IBTypeLayout::Packed));
            q.close();
            return t;
        }
        q.close();
    }
    fail(item.lineNumber, QStringLiteral("ismeretlen típus vagy domain: \"%1\"").arg(word));
}

void StructureCheck::checkTable(const StructureStatement &st, const QVector<StructureTableItem> &items,
                                StructureStatementInfo &info)
{
    const QString &wtable = info.wtable;
    // Every column's type is known before anything is generated, also for a new table.
    QVector<QString> types(items.size()), domains(items.size());
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).kind == StructureTableItem::Column) types[i] = scriptColumnType(items.at(i), domains[i]);
    if (!tableExists(wtable)) {
        for (const QString &l : st.lines) add(withoutGeneratedName(l));
        return;
    }

    // The database's columns: comparable type, domain, NOT NULL, the stored name.
    struct Column {
        QString type, source, name;
        bool notNull = false;
    };
    QHash<QString, Column> columns;
    Tda &d = da();
    const bool ib = isDriver(m_driver, "IB"), ms = isDriver(m_driver, "MSSQL"), my = isDriver(m_driver, "MySQL");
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
            if (t == QLatin1String("VARCHAR") || t == QLatin1String("CHAR")) c.type = QStringLiteral("%1(%2)").arg(t).arg(len);
            else if (t == QLatin1String("INT")) c.type = QStringLiteral("INTEGER");
            else if (t == QLatin1String("BIGINT") || t == QLatin1String("SMALLINT") || t == QLatin1String("FLOAT")) c.type = t;
            else if (t == QLatin1String("DOUBLE")) c.type = QStringLiteral("DOUBLE PRECISION");
            else if (t == QLatin1String("DECIMAL"))
                c.type = QStringLiteral("DECIMAL(%1,%2)").arg(catalogueInt(q, QStringLiteral("NUMERIC_PRECISION")))
                             .arg(catalogueInt(q, QStringLiteral("NUMERIC_SCALE")));
            c.notNull = q.asString(QStringLiteral("IS_NULLABLE")) == QLatin1String("NO");
            columns.insert(c.name.toUpper(), c);
        }
        q.close();
    }

    for (int i = 0; i < items.size(); ++i) {
        const StructureTableItem &item = items.at(i);
        if (item.kind == StructureTableItem::PrimaryKey) {
            info.wtodo = QStringLiteral("PRIMARY");
            info.wconstraint = item.name;
            info.wkeydef = item.keydef;
            continue;
        }
        if (item.kind != StructureTableItem::Column) continue;
        const QString &wmezonev = item.name;
        const QString &domainName = domains.at(i);
        QString wtipus = types.at(i);
        const bool wnotnull = declaresNotNull(item.text);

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
                switch (catalogueInt(q, QStringLiteral("XTYPE"))) {
                case 167: now.type = QStringLiteral("VARCHAR(%1)").arg(catalogueInt(q, QStringLiteral("LENGTH"))); break;
                case 56: now.type = QStringLiteral("INTEGER"); break;
                case 52: now.type = QStringLiteral("SMALLINT"); break;
                case 62: now.type = QStringLiteral("FLOAT"); break;
                default: break;
                }
            }
            q.close();
            if (wtipus == QLatin1String("DOUBLE PRECISION")) wtipus = QStringLiteral("FLOAT");
        } else {
            const auto it = columns.constFind(wmezonev);
            if (it == columns.constEnd()) wnosuchfield = true;
            else now = *it;
            if (my && wtipus.startsWith(QLatin1String("NUMERIC"))) wtipus.replace(0, 7, QStringLiteral("DECIMAL"));
        }

        const QString table = tableName(wtable);
        if (wnosuchfield) {
            add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + item.text + u';');
            continue;
        }
        const QString column = now.name;
        // A column of the script's domain is left alone while the database column has that domain.
        const bool sameDomain = !domainName.isEmpty() && domainName == now.source;
        bool wkell = false;
        if (!sameDomain && !now.type.isEmpty() && now.type != wtipus) {
            wkell = true;
            if (ib)
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + column + wtype + u' '
                    + (domainName.isEmpty() ? wtipus : domainName) + u';');
            else if (my)
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" MODIFY COLUMN ") + column + u' ' + item.definition + u';');
            else
                add(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + column + u' ' + wtipus
                    + (wnotnull ? QStringLiteral(" NOT NULL;") : QStringLiteral(" NULL;")));
        }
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

StructureCheck::KeyNow StructureCheck::primaryKeyNow(const QString &wtable)
{
    KeyNow k;
    Tda &d = da();
    Query *q = nullptr;
    QString nameCol, colCol;
    if (isDriver(m_driver, "IB")) {
        q = d.q_IBtablekeys;
        QParamOpen(*q, {QStringLiteral("PKEYTYPE"), QStringLiteral("PTABLE")}, {QStringLiteral("PRIMARY KEY"), wtable}, 0);
        nameCol = QStringLiteral("RDB$CONSTRAINT_NAME");
        colCol = QStringLiteral("RDB$FIELD_NAME");
    } else if (isDriver(m_driver, "MSSQL")) {
        q = d.q_sql;
        q->setSql({QStringLiteral("SELECT i.name INDEXNAME, c.name COLNAME"),
                   QStringLiteral("  FROM sys.indexes i"),
                   QStringLiteral("  JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"),
                   QStringLiteral("  JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id"),
                   QStringLiteral(" WHERE i.object_id = OBJECT_ID(:ptable) AND i.is_primary_key = 1"),
                   QStringLiteral(" ORDER BY ic.key_ordinal")});
        QParamOpen(*q, {QStringLiteral("PTABLE")}, {wtable}, 0);
        nameCol = QStringLiteral("INDEXNAME");
        colCol = QStringLiteral("COLNAME");
    } else if (isDriver(m_driver, "MySQL")) {
        return indexNow(wtable, QStringLiteral("PRIMARY"));
    } else {
        return k;
    }
    for (q->first(); !q->eof(); q->next()) {
        k.exists = true;
        k.name = catalogueName(*q, nameCol);
        if (!k.columns.isEmpty()) k.columns += u',';
        k.columns += catalogueName(*q, colCol).toUpper();
    }
    q->close();
    return k;
}

StructureCheck::KeyNow StructureCheck::indexNow(const QString &wtable, const QString &windex)
{
    KeyNow k;
    k.name = windex;
    Tda &d = da();
    Query *q = nullptr;
    QString colCol;
    if (isDriver(m_driver, "IB")) {
        q = d.q_IBindex;
        QParamOpen(*q, {QStringLiteral("INDEXNAME")}, {windex}, 0);
        colCol = QStringLiteral("FIELD_NAME");
    } else if (isDriver(m_driver, "MSSQL")) {
        q = d.q_sql;
        q->setSql({QStringLiteral("SELECT c.name COLNAME"),
                   QStringLiteral("  FROM sys.indexes i"),
                   QStringLiteral("  JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"),
                   QStringLiteral("  JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id"),
                   QStringLiteral(" WHERE i.object_id = OBJECT_ID(:ptable) AND i.name = :pindexname"),
                   QStringLiteral("   AND ic.is_included_column = 0"),
                   QStringLiteral(" ORDER BY ic.key_ordinal")});
        QParamOpen(*q, {QStringLiteral("PTABLE"), QStringLiteral("PINDEXNAME")}, {wtable, windex}, 0);
        colCol = QStringLiteral("COLNAME");
    } else if (isDriver(m_driver, "MySQL")) {
        q = d.q_sql;
        q->setSql({QStringLiteral("SELECT COLUMN_NAME COLNAME"),
                   QStringLiteral("  FROM information_schema.STATISTICS"),
                   QStringLiteral(" WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = :ptable"),
                   QStringLiteral("   AND UPPER(INDEX_NAME) = :pindexname"),
                   QStringLiteral(" ORDER BY SEQ_IN_INDEX")});
        QParamOpen(*q, {QStringLiteral("PTABLE"), QStringLiteral("PINDEXNAME")}, {wtable, windex}, 0);
        colCol = QStringLiteral("COLNAME");
    } else {
        return k;
    }
    for (q->first(); !q->eof(); q->next()) {
        k.exists = true;
        if (!k.columns.isEmpty()) k.columns += u',';
        k.columns += catalogueName(*q, colCol).toUpper();
    }
    q->close();
    return k;
}

void StructureCheck::checkPrimaryKey(const StructureStatementInfo &info)
{
    const QString &wtable = info.wtable;
    const QString &wkeydef = info.wkeydef;
    const bool ib = isDriver(m_driver, "IB"), my = isDriver(m_driver, "MySQL");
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
        now = indexNow(wtable, info.wconstraint);
    }
    if (!now.exists && !byTable) {
        // The table's key under another name would refuse a second one.
        const KeyNow other = primaryKeyNow(wtable);
        if (other.exists) {
            now = other;
            now.columns = QStringLiteral("\x1f");   // differs from every list: drop it, add the script's
        }
    }
    const auto drop = [&] {
        add(my ? QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP PRIMARY KEY;")
               : QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP CONSTRAINT ") + now.name + u';');
    };
    bool wnosuchindex = !now.exists;
    if (now.exists && now.columns != wkeydef) {
        drop();
        wnosuchindex = true;
    }
    if (wnosuchindex) {
        const bool named = !info.wconstraint.isEmpty() && !isGeneratedConstraintName(info.wconstraint);
        add(QStringLiteral("ALTER TABLE ") + table
            + (named ? QStringLiteral(" ADD CONSTRAINT ") + info.wconstraint : QStringLiteral(" ADD"))
            + QStringLiteral(" PRIMARY KEY (") + wkeydef + QStringLiteral(");"));
    }
}

void StructureCheck::checkIndex(const StructureStatementInfo &info)
{
    const bool ib = isDriver(m_driver, "IB");
    if (!ib) tableExists(info.wtable);
    const QString table = tableName(info.wtable);
    const KeyNow now = indexNow(info.wtable, info.windex);
    bool wnosuchindex = !now.exists;
    if (now.exists && now.columns != info.wkeydef) {
        add(ib ? QStringLiteral("DROP INDEX ") + info.windex + u';'
               : QStringLiteral("DROP INDEX ") + info.windex + QStringLiteral(" ON ") + table + u';');
        wnosuchindex = true;
    }
    if (wnosuchindex)
        add(QStringLiteral("CREATE INDEX ") + info.windex + QStringLiteral(" ON ") + table + u'(' + info.wkeydef
            + QStringLiteral(");"));
}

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
