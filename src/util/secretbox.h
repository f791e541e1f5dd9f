#pragma once
// Real, reversible encryption of short secrets (saved passwords) with a key kept in a file of
// its own, readable only by the user.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kvarta {

class SecretBox {
public:
    // The key lives in keyFilePath; it is created on the first seal() and read afterwards.
    explicit SecretBox(QString keyFilePath);

    // "{sb1}" + URL-safe base64 (no padding) of nonce + ciphertext; never contains ";" or a
    // line break. Throws InOutError when the key file cannot be read or written.
    QString seal(const QString &plain);
    // The plain text, or no value for a damaged or foreign text (or when no key exists yet).
    // Throws InOutError when the key file exists but cannot be read or is not a key.
    std::optional<QString> open(const QString &sealed) const;

    static bool isSealed(const QString &text);
    // <user config folder>/kvarta/secret.key (AppConfigLocation).
    static QString defaultKeyFilePath();

    static QString prefix() { return QStringLiteral("{sb1}"); }

private:
    // Reads the key if the file exists; false when it does not.
    bool loadKey() const;
    void createKey();

    QString m_keyFilePath;
    mutable QByteArray m_key;
};

} // namespace kvarta
