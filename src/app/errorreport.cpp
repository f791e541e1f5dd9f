/*
 * Turns the object an error came from into readable text: errorReport() joins its class name,
 * object name and parent chain into one sentence and puts the message in a second entry.
 */
#include "app/errorreport.h"

#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace kvarta {

QString senderClassName(const QObject *sender)
{
    if (!sender) return {};
    QString name = QString::fromLatin1(sender->metaObject()->className());
    const int sep = name.lastIndexOf(QLatin1String("::"));
    // For "kvarta::Query" the separator is at 6, so the name is taken from 8: "Query".
    if (sep >= 0) name = name.mid(sep + 2);
    return name;
}

QString parentChain(const QObject *sender)
{
    const auto *w = qobject_cast<const QWidget *>(sender);
    // A window may have an owner as its parent, but it sits in no container.
    if (!w || w->isWindow()) return {};
    QStringList names;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QString n = p->objectName();
        if (!n.isEmpty() && !n.startsWith(QLatin1String("qt_"))) names << n;
        // Checked after the name was added, so the window closes the chain and its owner stays
        // out.
        if (p->isWindow()) break;
    }
    return names.join(u'/');
}

QStringList errorReport(const QObject *sender, const QString &exceptionClass, const QString &message)
{
    QString first = QStringLiteral("The ");
    if (sender) {
        first += senderClassName(sender) + QStringLiteral(" named ") + sender->objectName()
                 + QStringLiteral(" on (") + parentChain(sender) + u')';
    } else {
        first += QStringLiteral("application");
    }
    first += QStringLiteral(" raised a(n) ") + exceptionClass + QStringLiteral(" exception. Original message:");
    return {first, message};
}

} // namespace kvarta
