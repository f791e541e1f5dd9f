// The saved-connections file BELEP.INI read from arbitrary bytes (any encoding, any line end,
// damaged sealed passwords).
#include "db/savedconnections.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace kvarta;

namespace {
struct Folder {
    QTemporaryDir dir;
    QString file;
    Folder()
    {
        setLoginKeyFilePath(dir.filePath(QStringLiteral("key")));
        file = dir.filePath(QStringLiteral("BELEP.INI"));
        // A key and a sealed password of its own, so that the fuzzer can reach opening them.
        QVector<Tlogins> one{{QStringLiteral("server"), QStringLiteral("db.fdb"), QStringLiteral("SYSDBA"), QStringLiteral("pw")}};
        writeLogins(dir.filePath(QStringLiteral("sealed.ini")), one);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folder folder;
    QFile f(folder.file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();
    const QVector<Tlogins> logins = readLogins(folder.file);
    for (const Tlogins &l : logins) loginLine(l);
    return 0;
}
