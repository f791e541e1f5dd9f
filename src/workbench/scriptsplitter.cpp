#include "workbench/scriptsplitter.h"

namespace kvarta {

bool ScriptSplitter::feed(const QString &rawLine, bool isLastLine)
{
    QString sor = rawLine.trimmed();
    m_lastRaw = rawLine;
    if (!m_keepComments) {
        const int open = sor.indexOf(QLatin1String("/*"));
        const int close = sor.indexOf(QLatin1String("*/"));
        if (open >= 0) {
            sor = sor.left(open).trimmed();
            if (close < 0) {
                // The comment stays open; the text before it belongs to the statement now.
                if (!sor.isEmpty()) m_lines << sor;
                m_comment = true;
            }
        } else if (close >= 0 && m_comment) {
            sor = sor.mid(close + 2).trimmed();
            m_comment = false;
        }
    }
    if (!m_comment && !sor.isEmpty()) {
        m_lines << sor;
        if (m_lines.size() <= 2) {
            const QString upper = sor.toUpper();
            if (upper.contains(QLatin1String(" TRIGGER ")) && !upper.contains(QLatin1String("INACTIVE;")))
                m_trigger = true;
        }
    }
    m_ws = sor.isEmpty() ? QChar() : sor.back();
    return isLastLine || (m_ws == u';' && !m_trigger && !m_comment && !sor.isEmpty());
}

ScriptSplitter::Statement ScriptSplitter::takeStatement()
{
    Statement st;
    QChar ch = m_ws;
    while (ch == u';' && !m_lines.isEmpty() && !m_lines.back().isEmpty()) {
        QString &last = m_lines.back();
        last.chop(1);
        ch = last.isEmpty() ? QChar() : last.back();
    }
    if (!(m_lines.isEmpty() || (m_lines.size() == 1 && m_lines.front().isEmpty())))
        st.lines = m_lines;
    st.lastInputLine = m_lastRaw;
    m_lines.clear();
    return st;
}

QList<QStringList> splitScript(const QString &text, bool keepComments)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = t.split(u'\n');
    ScriptSplitter splitter(keepComments);
    QList<QStringList> out;
    for (int i = 0; i < lines.size(); ++i) {
        if (splitter.feed(lines.at(i), i == lines.size() - 1)) {
            const auto st = splitter.takeStatement();
            if (!st.lines.isEmpty()) out << st.lines;
        }
    }
    return out;
}

} // namespace kvarta
