/*
 * Turns the number in RDB$TRIGGER_TYPE into the words of a trigger header: the bits under
 * kKindMask first separate database triggers from table triggers, then each kind is decoded its
 * own way.
 */
#include "catalogue/triggerkind.h"

#include <QStringList>

namespace kvarta {

namespace {
const qint64 kDatabaseTrigger = 0x2000;
const qint64 kKindMask = 0x6000;
} // namespace

bool isDatabaseTriggerType(qint64 type) { return (type & kKindMask) == kDatabaseTrigger; }

QString ibTriggerKindText(qint64 type)
{
    if (isDatabaseTriggerType(type)) {
        static const char *const events[] = {"ON CONNECT", "ON DISCONNECT", "ON TRANSACTION START",
                                             "ON TRANSACTION COMMIT", "ON TRANSACTION ROLLBACK"};
        const qint64 event = type & ~kDatabaseTrigger;
        return event >= 0 && event < 5 ? QString::fromLatin1(events[event]) : QString();
    }
    if ((type & kKindMask) != 0 || type < 1 || type > 114) return {};
    // Type + 1: bit 0 tells AFTER from BEFORE, then one two-bit slot per event (1 INSERT,
    // 2 UPDATE, 3 DELETE).
    const qint64 code = type + 1;
    QStringList actions;
    for (int slot = 1; slot <= 3; ++slot) {
        // Type 18 gives code 19, binary 10011: slot 1 reads 1 (INSERT), slot 2 reads 2 (UPDATE),
        // slot 3 reads 0 and adds nothing; the set low bit makes it AFTER INSERT OR UPDATE.
        const qint64 action = (code >> (slot * 2 - 1)) & 3;
        if (action == 1) actions << QStringLiteral("INSERT");
        else if (action == 2) actions << QStringLiteral("UPDATE");
        else if (action == 3) actions << QStringLiteral("DELETE");
    }
    if (actions.isEmpty()) return {};
    return ((code & 1) ? QStringLiteral("AFTER ") : QStringLiteral("BEFORE ")) + actions.join(QStringLiteral(" OR "));
}

} // namespace kvarta
