#pragma once
// The two-line report the main window's error handler keeps of the last uncaught error.
#include <QString>
#include <QStringList>

class QObject;

namespace kvarta {

// The sender's class name without namespace ("QToolButton", "Query").
QString senderClassName(const QObject *sender);

// Names of the containers the sender sits in, nearest first, joined by "/". Only widgets have
// containers: the walk follows parent widgets up to and including the sender's window, and
// passes over parents without a name and Qt's own structural widgets ("qt_..."), which are
// not controls of ours. Non-widget objects (queries, connections, menu actions) give "".
QString parentChain(const QObject *sender);

// Line 1: "The <class> named <name> on (<chain>) raised a(n) <exception class> exception.
// Original message:"; line 2: the message. Without a sender the first line speaks of
// "The application".
QStringList errorReport(const QObject *sender, const QString &exceptionClass, const QString &message);

} // namespace kvarta
