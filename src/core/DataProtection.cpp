/*
 * Seals short byte strings under a key kept in a per-user file and opens them again. A sealed blob
 * is one version byte, a 12-byte nonce, the ciphertext and a 16-byte tag, in that order. Protect
 * gets its key through ReadOrCreateKey, while Unprotect uses ReadKey alone, so a lost key file is
 * not silently replaced by an attempt to open a blob. The key is read from disk again for each
 * call, and an unusable key or a blob that fails its checks comes back as an empty optional.
 */
#include "core/DataProtection.h"

#include "core/SecureRandom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <unistd.h>

namespace {

constexpr int kKeySize = 32;
constexpr char kBlobVersion = 1;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

const CryptoPP::byte *Bytes(const QByteArray &b)
{
    return reinterpret_cast<const CryptoPP::byte *>(b.constData());
}

} // namespace

TDataProtection::TDataProtection(QString sKeyFile)
    : m_sKeyFile(sKeyFile.isEmpty() ? DefaultKeyFile() : std::move(sKeyFile))
{
}

QString TDataProtection::DefaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/dovrakel/dataprotection.key");
}

std::optional<CryptoPP::SecByteBlock> TDataProtection::ReadKey() const
{
    QFile file(m_sKeyFile);
    // The exact size test makes a truncated or overlong file count as no key at all.
    if (!QFileInfo(m_sKeyFile).isFile() || file.size() != kKeySize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    CryptoPP::SecByteBlock key(kKeySize);
    if (file.read(reinterpret_cast<char *>(key.data()), kKeySize) != kKeySize)
        return std::nullopt;
    return key;
}

std::optional<CryptoPP::SecByteBlock> TDataProtection::ReadOrCreateKey() const
{
    if (auto key = ReadKey())
        return key;
    if (QFileInfo::exists(m_sKeyFile))
        return std::nullopt; // a damaged key is never replaced: that would orphan what it sealed

    const QString dir = QFileInfo(m_sKeyFile).absolutePath();
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir))
            return std::nullopt;
        // Only a directory made here is narrowed to its owner; one that existed keeps its
        // permissions.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Written under a temporary name (mode 0600) and linked into place, so
    // that two processes racing here both end up with the one key that won.
    QTemporaryFile temp(dir + QStringLiteral("/.dataprotection-XXXXXX"));
    if (!temp.open())
        return std::nullopt;
    CryptoPP::SecByteBlock key(kKeySize);
    SecureRandomBytes(key.data(), key.size());
    // The data must be on disk before the link below, or the final name could point at a partly
    // written key.
    if (temp.write(reinterpret_cast<const char *>(key.data()), kKeySize) != kKeySize || !temp.flush()
        || ::fsync(temp.handle()) != 0)
        return std::nullopt;
    ::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(m_sKeyFile).constData());
    // link fails when the name exists already, so the loser of a race reads the winner's key here.
    // The temporary name goes away with temp; the linked file stays.
    return ReadKey();
}

std::optional<QByteArray> TDataProtection::Protect(const CryptoPP::SecByteBlock &Data, const QByteArray &Entropy) const
{
    const auto key = ReadOrCreateKey();
    if (!key)
        return std::nullopt;
    // Five data bytes give a blob of 1 + 12 + 5 + 16 = 34 bytes.
    QByteArray blob(1 + kNonceSize + qsizetype(Data.size()) + kTagSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<CryptoPP::byte *>(blob.data());
    out[0] = kBlobVersion;
    // Each blob needs a fresh nonce: GCM breaks down when one repeats under the same key.
    SecureRandomBytes(out + 1, kNonceSize);
    CryptoPP::GCM<CryptoPP::AES>::Encryption gcm;
    gcm.SetKeyWithIV(key->data(), key->size(), out + 1, kNonceSize);
    gcm.EncryptAndAuthenticate(out + 1 + kNonceSize, out + 1 + kNonceSize + Data.size(), kTagSize, out + 1, kNonceSize,
        Bytes(Entropy), std::size_t(Entropy.size()), Data.data(), Data.size());
    return blob;
}

std::optional<CryptoPP::SecByteBlock> TDataProtection::Unprotect(
    const QByteArray &Blob, const QByteArray &Entropy) const
{
    // The shortest blob accepted has 29 bytes and holds empty data. The test also keeps the
    // unsigned length below from wrapping around.
    if (Blob.size() < 1 + kNonceSize + kTagSize || Blob.at(0) != kBlobVersion)
        return std::nullopt;
    const auto key = ReadKey();
    if (!key)
        return std::nullopt;
    const std::size_t length = std::size_t(Blob.size()) - 1 - kNonceSize - kTagSize;
    const CryptoPP::byte *in = Bytes(Blob);
    CryptoPP::SecByteBlock data(length);
    CryptoPP::GCM<CryptoPP::AES>::Decryption gcm;
    gcm.SetKeyWithIV(key->data(), key->size(), in + 1, kNonceSize);
    if (!gcm.DecryptAndVerify(data.data(), in + 1 + kNonceSize + length, kTagSize, in + 1, kNonceSize, Bytes(Entropy),
            std::size_t(Entropy.size()), in + 1 + kNonceSize, length))
        return std::nullopt;
    return data;
}
