/*
 * Turns the lines of the saved-connections file into Tlogins entries and back, and keeps each
 * connection's NONE character set in the program's settings. Reading cuts a line into fields with
 * egyadat and decodes them; writing goes through lineWith, which seals the password, so old
 * scrambled passwords become sealed when the file is next rewritten. The key file path is shared
 * by both directions and looked up on each call. Entries are changed in memory by storeLogin and
 * reach the disk only through writeLogins.
 */
#include "db/savedconnections.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include "db/textcharset.h"

#include "util/errors.h"
#include "util/scrambler.h"
#include "util/secretbox.h"
#include "util/textfile.h"

namespace kvarta {

namespace {

// The settings key of a connection's character set: the database text is a path with "/" in it,
// which settings would take for groups.
QString charsetKey(const QString &dbname)
{
    // For example C:/a.fdb becomes C%3A%2Fa.fdb, a single key with no group in it.
    return QStringLiteral("savedConnections/charset/") + QString::fromLatin1(QUrl::toPercentEncoding(dbname));
}

// One path for the whole program, handed out by reference so that the setter can assign to it;
// empty means the default key file.
QString &keyPathSetting()
{
    static QString path;
    return path;
}

QString openPassword(const QString &stored, const SecretBox &box)
{
    if (!SecretBox::isSealed(stored)) return DeKodol(stored);
    return box.open(stored).value_or(QString());
}

} // namespace

QString belepFileName() { return QStringLiteral("BELEP.INI"); }

QString loginKeyFilePath()
{
    return keyPathSetting().isEmpty() ? SecretBox::defaultKeyFilePath() : keyPathSetting();
}

void setLoginKeyFilePath(const QString &path) { keyPathSetting() = path; }

QString egyadat(QString &prest)
{
    if (prest.startsWith(u';')) prest.remove(0, 1);
    const int end = prest.indexOf(u';');
    const QString field = end < 0 ? prest : prest.left(end);
    // The ";" that ended the field stays in prest and is dropped by the next call. From "a;;u;p"
    // the calls give "a", then an empty field, then "u", then "p".
    prest.remove(0, field.size());
    return field;
}

static Tlogins parseWith(const QString &line, const SecretBox &box)
{
    QString rest = line;
    Tlogins e;
    e.dbname = egyadat(rest);
    e.dbserver = DeKodol(egyadat(rest));
    e.dbuser = DeKodol(egyadat(rest));
    e.password = openPassword(egyadat(rest), box);
    return e;
}

Tlogins parseLoginLine(const QString &line)
{
    const SecretBox box(loginKeyFilePath());
    return parseWith(line, box);
}

static QString lineWith(const Tlogins &entry, SecretBox &box)
{
    // An empty password is left as an empty field, with nothing sealed.
    const QString password = entry.password.isEmpty() ? QString() : box.seal(entry.password);
    return entry.dbname + u';' + Kodol(entry.dbserver) + u';' + Kodol(entry.dbuser) + u';' + password;
}

QString loginLine(const Tlogins &entry)
{
    SecretBox box(loginKeyFilePath());
    return lineWith(entry, box);
}

QVector<Tlogins> readLogins(const QString &path)
{
    QVector<Tlogins> logins;
    if (!QFileInfo::exists(path)) return logins;
    const TextFileContent content = readTextFile(path);
    // One box serves all lines, so the key path is looked up once per file.
    const SecretBox box(loginKeyFilePath());
    for (const QString &line : content.lines) {
        if (line.size() < 3) continue;
        logins << parseWith(line, box);
    }
    return logins;
}

QString loginSaveRefusal(const Tlogins &entry)
{
    // The password is not checked, as lineWith writes it only in sealed form.
    if (entry.dbname.contains(u';') || entry.dbserver.contains(u';') || entry.dbuser.contains(u';'))
        return QStringLiteral("A kapcsolat adatai nem tartalmazhatnak pontosvesszőt (;).\n"
                              "Az adatbázis, a szerver és a felhasználó nevéből törölje, majd mentse újra!");
    return {};
}

bool storeLogin(QVector<Tlogins> &logins, const Tlogins &entry)
{
    for (Tlogins &e : logins) {
        // The comparison is case-sensitive and the first match is updated in place, so the order
        // of the file is kept.
        if (e.dbname == entry.dbname) {
            e.dbserver = entry.dbserver;
            e.dbuser = entry.dbuser;
            e.password = entry.password;
            return false;
        }
    }
    logins << entry;
    return true;
}

// The vector is all that the file will hold: a line that readLogins skipped is gone after this.
void writeLogins(const QString &path, const QVector<Tlogins> &logins)
{
    SecretBox box(loginKeyFilePath());
    QStringList lines;
    for (const Tlogins &e : logins) lines << lineWith(e, box);
    writeTextFile(path, lines);
}

QString savedNoneCharset(const QString &dbname)
{
    // saveNoneCharset stores the name as given; an unknown one is turned into an empty string only
    // here.
    return TextCharset::canonicalName(QSettings().value(charsetKey(dbname)).toString());
}

void saveNoneCharset(const QString &dbname, const QString &charset)
{
    QSettings().setValue(charsetKey(dbname), charset);
}

} // namespace kvarta
