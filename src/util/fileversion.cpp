/*
 * Formats the build's version macros as dotted text, given for a path only when it resolves to the
 * running executable.
 */
#include "util/fileversion.h"

#include "version.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kvarta {

QString programVersion()
{
    return QString::asprintf("%d.%d.%d.%d", KVARTA_VERSION_MAJOR, KVARTA_VERSION_MINOR,
                             KVARTA_VERSION_PATCH, KVARTA_VERSION_TWEAK);
}

QString FileVersion(const QString &fileName)
{
    if (!QCoreApplication::instance() || fileName.isEmpty())
        return QString();
    // Resolves links and relative parts before comparing; empty when the file does not exist.
    const QString wanted = QFileInfo(fileName).canonicalFilePath();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (wanted.isEmpty() || wanted != self)
        return QString();
    return programVersion();
}

} // namespace kvarta
