/*
 * Builds the small pieces of Firebird DDL that larger scripts are put together from. The clause
 * functions start with a blank and return an empty string when there is nothing to say, so a
 * caller can append the result without testing it. IBTriggerHeader combines the quoted names, the
 * state, the decoded events and the position into one line.
 */
#include "catalogue/ibddl.h"

#include <QStringList>

#include "db/sqlidentifier.h"

namespace kvarta {

QString IBName(const QString &name) { return sqlIdentifier(name, DatabaseKind::Firebird); }

QString IBNameOfWord(const QString &word)
{
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // quote. With it, "A""b" in quotes comes back as A"b.
    if (word.size() >= 2 && word.startsWith(u'"') && word.endsWith(u'"'))
        return word.mid(1, word.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return word;
}

QString IBCharacterSetClause(const QString &characterSet, const QString &databaseCharacterSet)
{
    if (characterSet.isEmpty() || characterSet == databaseCharacterSet) return {};
    return QStringLiteral(" CHARACTER SET ") + IBName(characterSet);
}

QString IBCollateClause(const QString &collation, int collationId)
{
    // Id 0 is the default collation of its character set, so naming it would add nothing.
    if (collation.isEmpty() || collationId == 0) return {};
    return QStringLiteral(" COLLATE ") + IBName(collation);
}

QString IBReferenceActions(const QString &updateRule, const QString &deleteRule)
{
    // The comparison is exact, so rules have to arrive trimmed and in upper case; other text
    // produces no clause.
    const auto action = [](const QString &rule) {
        return rule == QLatin1String("CASCADE") || rule == QLatin1String("SET NULL") || rule == QLatin1String("SET DEFAULT");
    };
    QString r;
    if (action(updateRule)) r += QStringLiteral(" ON UPDATE ") + updateRule;
    if (action(deleteRule)) r += QStringLiteral(" ON DELETE ") + deleteRule;
    return r;
}

// There is no upper bound, so types from 0x4000 on count as well, although IBTriggerEvents has no
// wording for them.
bool IBIsDatabaseTrigger(qint64 type) { return type >= 0x2000; }

QString IBTriggerEvents(qint64 type)
{
    // Database triggers: 8192 + the event.
    static const char *const database[] = {"ON CONNECT", "ON DISCONNECT", "ON TRANSACTION START",
                                           "ON TRANSACTION COMMIT", "ON TRANSACTION ROLLBACK"};
    // The low part indexes the table: 8194 - 8192 = 2 gives ON TRANSACTION START. An index past
    // the last entry yields an empty string.
    if (type >= 0x2000 && type < 0x4000) {
        const qint64 event = type - 0x2000;
        return event >= 0 && event < 5 ? QString::fromLatin1(database[event]) : QString();
    }
    // Table triggers: type + 1 holds BEFORE/AFTER in bit 0 and up to three events (1 INSERT,
    // 2 UPDATE, 3 DELETE) in two bits each from bit 1 on.
    if (type < 1 || type > 114) return {};
    // Type 17 gives t = 18, binary 10010: bit 0 is clear, the first pair is 1 and the second 2,
    // hence BEFORE INSERT OR UPDATE. Type 114, the upper limit, fills all three pairs and reads
    // AFTER INSERT OR UPDATE OR DELETE.
    const int t = int(type) + 1;
    QStringList events;
    for (int slot = 0; slot < 3; ++slot) {
        switch ((t >> (slot * 2 + 1)) & 3) {
        case 1: events << QStringLiteral("INSERT"); break;
        case 2: events << QStringLiteral("UPDATE"); break;
        case 3: events << QStringLiteral("DELETE"); break;
        default: break;
        }
    }
    if (events.isEmpty()) return {};
    return ((t & 1) ? QStringLiteral("AFTER ") : QStringLiteral("BEFORE ")) + events.join(QStringLiteral(" OR "));
}

QString IBTriggerHeader(const QString &name, const QString &relation, qint64 type, bool inactive, int position)
{
    QString header = QStringLiteral("CREATE TRIGGER ") + IBName(name);
    if (!IBIsDatabaseTrigger(type) && !relation.isEmpty()) header += QStringLiteral(" FOR ") + IBName(relation);
    header += inactive ? QStringLiteral(" INACTIVE ") : QStringLiteral(" ACTIVE ");
    header += IBTriggerEvents(type);
    header += QStringLiteral(" POSITION ") + QString::number(position);
    return header;
}

} // namespace kvarta
