#pragma once
// The saved-connections file BELEP.INI: one line per connection,
//   database;server;user;password
// server and user scrambled with Kodol; the password sealed with SecretBox (lines written by
// older versions, with the password scrambled too, are still read).
#include <QString>
#include <QStringList>
#include <QVector>

namespace kvarta {

struct Tlogins {
    QString dbserver;
    QString dbname;
    QString dbuser;
    QString password;
};

// "BELEP.INI", relative to the current folder.
QString belepFileName();

// The key file that seals saved passwords; SecretBox::defaultKeyFilePath() unless set (tests).
QString loginKeyFilePath();
void setLoginKeyFilePath(const QString &path);   // empty: back to the default

// Field reader: drops one leading ";" of prest, then takes (and removes) the characters up to
// the next ";" or the end. Missing fields come back empty.
QString egyadat(QString &prest);

// One line of the file and back. A sealed password that cannot be opened (other key, damaged)
// comes back empty.
QString loginLine(const Tlogins &entry);
Tlogins parseLoginLine(const QString &line);

// The saved connections of the file, in file order; none when the file does not exist. Lines
// shorter than three characters are skipped; any line end and any bytes are tolerated.
// Throws InOutError when the file exists but cannot be read.
QVector<Tlogins> readLogins(const QString &path);

// Why the entry cannot be saved (a ";" would split its line when read back); empty when it can.
QString loginSaveRefusal(const Tlogins &entry);

// Adds the entry, or updates server, user and password of the entry with exactly the same
// database text. Returns true when it was added.
bool storeLogin(QVector<Tlogins> &logins, const Tlogins &entry);

// Rewrites the file whole, CR LF line ends. Throws InOutError on failure.
void writeLogins(const QString &path, const QVector<Tlogins> &logins);

// The character set of Firebird text in NONE columns remembered for a saved connection, by its
// database text (the program's settings; BELEP.INI keeps its four fields). Empty when none is
// remembered or the remembered name is not a known set.
QString savedNoneCharset(const QString &dbname);
void saveNoneCharset(const QString &dbname, const QString &charset);

} // namespace kvarta
