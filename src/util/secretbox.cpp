/*
 * Seals short texts with libsodium's secret-key authenticated encryption and opens them again.
 * seal() packs nonce, authentication tag and ciphertext into one buffer, and open() takes it apart
 * by the same offsets. Both get the key through loadKey(), which caches it in m_key. Just seal()
 * may create a missing key, since a new key could not open anything sealed earlier.
 */
#include "util/secretbox.h"

#include "util/errors.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

namespace kvarta {

namespace {

void initSodium()
{
    // The result is kept for the whole process, so after a failure each later construction throws
    // too.
    static const int rc = sodium_init();  // once per process; later calls would return 1
    if (rc < 0)
        throw InOutError(QStringLiteral("The cryptographic library could not be initialised."));
}

constexpr auto kBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

SecretBox::SecretBox(QString keyFilePath) : m_keyFilePath(std::move(keyFilePath))
{
    initSodium();
}

bool SecretBox::isSealed(const QString &text) { return text.startsWith(prefix()); }

QString SecretBox::defaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/secret.key");
}

bool SecretBox::loadKey() const
{
    // Once cached, the key is not read again: a key file replaced later has no effect on this
    // object.
    if (!m_key.isEmpty())
        return true;
    QFile f(m_keyFilePath);
    // A missing file must stay distinct from an unreadable one: false lets seal() create a key,
    // while the exceptions below keep it from replacing a key file that exists.
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw InOutError(QStringLiteral("Cannot read the key file \"%1\": %2")
                             .arg(m_keyFilePath, f.errorString()));
    const QByteArray key = f.readAll();
    // The libsodium calls read exactly this many bytes from m_key without knowing its length, so
    // any other size has to be refused here.
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw InOutError(
            QStringLiteral("The key file \"%1\" does not hold a key.").arg(m_keyFilePath));
    m_key = key;
    return true;
}

void SecretBox::createKey()
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));

    const QFileInfo info(m_keyFilePath);
    if (!QDir().mkpath(info.absolutePath()))
        throw InOutError(QStringLiteral("Cannot create the folder of the key file \"%1\".")
                             .arg(m_keyFilePath));
    SafeFileWriter f(m_keyFilePath);
    // The temporary file gets the final permissions before any key byte is written to it.
    if (!f.open() || !f.device()->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !f.write(key) || !f.commit()) {
        // Copied before cancelWriting(): when setPermissions() failed, the text comes from the
        // device itself, whose error could change.
        const QString why = f.errorString();
        f.cancelWriting();
        sodium_memzero(key.data(), size_t(key.size()));
        throw InOutError(
            QStringLiteral("Cannot write the key file \"%1\": %2").arg(m_keyFilePath, why));
    }
    // Set only after commit() succeeded, so seal() never uses a key that was not stored.
    m_key = key;
    sodium_memzero(key.data(), size_t(key.size()));
}

QString SecretBox::seal(const QString &plain)
{
    if (!loadKey())
        createKey();
    const QByteArray message = plain.toUtf8();
    // With a 24-byte nonce and a 16-byte tag, a text of 10 UTF-8 bytes makes a box of 50 bytes: 67
    // base64 characters, 72 with the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under the same key. It is not secret and travels in front of the
    // ciphertext; sealing the same text twice gives different results.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    return prefix() + QString::fromLatin1(box.toBase64(kBase64Options));
}

std::optional<QString> SecretBox::open(const QString &sealed) const
{
    if (!isSealed(sealed))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        sealed.mid(prefix().size()).toLatin1(),
        kBase64Options | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &box = *decoded;
    // Keeps the lengths computed below from going negative. A box of exactly this size is valid
    // and holds an empty text.
    if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    if (!loadKey())
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // The tag is checked as part of this call, so an altered box or a different key ends in no
    // value instead of garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

} // namespace kvarta
