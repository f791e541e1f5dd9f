#pragma once
// Runs a command of the command line with what it writes to its two streams caught as text.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "cli/commands.h"

struct CommandRun {
    int code = -1;
    QString out, err;

    // The text's lines, without the empty one after the last line end.
    static QStringList lines(const QString &text)
    {
        QStringList l = text.split(u'\n');
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    QStringList outLines() const { return lines(out); }
    QStringList errLines() const { return lines(err); }
};

// command(out, err) runs the command and returns its exit code.
template <typename Run>
CommandRun runCommand(Run &&command)
{
    CommandRun r;
    QTextStream os(&r.out), es(&r.err);
    r.code = command(os, es);
    os.flush();
    es.flush();
    return r;
}

inline CommandRun runCommand(kvarta::CommandFunction command, const QStringList &arguments)
{
    return runCommand([&](QTextStream &out, QTextStream &err) { return command(arguments, out, err); });
}
