/*
 * Keeps one text in one file: loading reads it whole, and saving makes the folder if needed, then
 * writes the text through a SafeFileWriter.
 */
#include "workbench/commanddraft.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "util/safefile.h"

namespace kvarta {

QString CommandDraft::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/command-area.sql");
}

QString CommandDraft::load() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool CommandDraft::save(const QString &text)
{
    m_error.clear();
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        m_error = QStringLiteral("Cannot create the folder of ") + m_path;
        return false;
    }
    SafeFileWriter w(m_path);
    // The chain stops at the first step that fails, so commit is reached only after the write has
    // reported success.
    if (!w.open() || !w.write(text.toUtf8()) || !w.commit()) {
        m_error = w.errorString();
        return false;
    }
    return true;
}

} // namespace kvarta
