/*
 * Supplies the key derivation, digests, comparison and wiping that the encrypting and decrypting
 * streams share. A password and salt pass through PBKDF2 to one master key, from which two
 * labelled HMACs make the encryption key and the authentication key. Finished keys go into a
 * mutex-guarded cache. FindCachedSalt and DeriveAesKeys work as a pair: a writer that reuses the
 * remembered salt finds its keys there instead of deriving them again.
 */
#include "core/AESCrypt.h"

#include "core/CryptConstants.h"

#include <QMutex>
#include <QMutexLocker>

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <vector>

int FileCryptVersion = 2;

int SelectFileCryptVersion(int nCurrent)
{
    // Either side can raise the version and neither can lower it: a file at 2 stays at 2 under a
    // setting of 1. A file at 0 with a setting of 1 gives 1, so version 0 is never selected.
    return (nCurrent > 1 || FileCryptVersion > 1) ? 2 : 1;
}

void WipeBytes(QByteArray &data)
{
    // Overwrites before clear(), which would only release the memory. The array should be the sole
    // owner of its buffer, since data() detaches a shared one and the wipe would then reach only
    // the new copy.
    if (!data.isEmpty())
        CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte *>(data.data()), std::size_t(data.size()));
    data.clear();
}

CryptoPP::SecByteBlock Pbkdf2HmacSha256(const QByteArray &Password, const QByteArray &Salt, int Iterations, int Length)
{
    // Checked while still signed: a negative value cast to an unsigned type below would become a
    // huge length or count.
    if (Iterations <= 0 || Length <= 0)
        throw EVelqError(QStringLiteral("Pbkdf2HmacSha256: invalid argument."));
    CryptoPP::SecByteBlock out(static_cast<std::size_t>(Length));
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> kdf;
    kdf.DeriveKey(out.data(), out.size(), 0, reinterpret_cast<const CryptoPP::byte *>(Password.constData()),
        std::size_t(Password.size()), reinterpret_cast<const CryptoPP::byte *>(Salt.constData()),
        std::size_t(Salt.size()), static_cast<unsigned int>(Iterations));
    return out;
}

CryptoPP::SecByteBlock HmacSha256(const CryptoPP::SecByteBlock &Key, const QByteArray &Data)
{
    CryptoPP::HMAC<CryptoPP::SHA256> mac(Key.data(), Key.size());
    mac.Update(reinterpret_cast<const CryptoPP::byte *>(Data.constData()), std::size_t(Data.size()));
    CryptoPP::SecByteBlock out(CryptoPP::SHA256::DIGESTSIZE);
    mac.Final(out.data());
    return out;
}

int LegacyDigestSize(int nVersion)
{
    return nVersion == 0 ? int(CryptoPP::SHA1::DIGESTSIZE) : int(CryptoPP::SHA256::DIGESTSIZE);
}

// The digest buffer must hold LegacyDigestSize(nVersion) bytes, 20 for version 0 and 32 otherwise.
void LegacyDigest(int nVersion, const unsigned char *data, std::size_t nLength, unsigned char *digest)
{
    if (nVersion == 0)
        CryptoPP::SHA1().CalculateDigest(digest, data, nLength);
    else
        CryptoPP::SHA256().CalculateDigest(digest, data, nLength);
}

bool ConstantTimeEquals(const unsigned char *a, std::size_t nA, const unsigned char *b, std::size_t nB)
{
    if (nA != nB)
        return false;
    // Collects the differing bits of all positions: 0x41 against 0x43 leaves 0x02, and no later
    // match can clear it.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < nA; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool ConstantTimeEquals(const CryptoPP::SecByteBlock &a, const CryptoPP::SecByteBlock &b)
{
    return ConstantTimeEquals(a.data(), a.size(), b.data(), b.size());
}

namespace {

// Password hash, salt and count together identify an entry; the two keys are its result.
struct TAESKeyCacheEntry
{
    CryptoPP::SecByteBlock xbyPasswordHash;
    QByteArray xbySalt;
    std::uint32_t nIterations = 0;
    CryptoPP::SecByteBlock xbyEncKey;
    CryptoPP::SecByteBlock xbyMacKey;
};

constexpr std::size_t kMaxCacheEntries = 8;

// Shared by the main thread and the shell's backup thread; the derivation
// itself runs outside the lock. Entries wipe their keys when destroyed.
struct TAESKeyCache
{
    QMutex Lock;
    std::vector<TAESKeyCacheEntry> Entries; // oldest first
};

TAESKeyCache &KeyCache()
{
    static TAESKeyCache cache;
    return cache;
}

// Lets the cache recognise a password without storing its text.
CryptoPP::SecByteBlock PasswordHash(const QString &sPassword)
{
    QByteArray utf8 = sPassword.toUtf8();
    CryptoPP::SecByteBlock hash(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256().CalculateDigest(
        hash.data(), reinterpret_cast<const CryptoPP::byte *>(utf8.constData()), std::size_t(utf8.size()));
    WipeBytes(utf8);
    return hash;
}

// Different labels turn the same master key into unrelated 32-byte keys. Changing a label would
// make existing version 2 streams fail authentication.
CryptoPP::SecByteBlock LabelKey(const CryptoPP::SecByteBlock &master, const char *label)
{
    return HmacSha256(master, QByteArray(label));
}

} // namespace

QByteArray FindCachedSalt(const QString &sPassword)
{
    const CryptoPP::SecByteBlock hash = PasswordHash(sPassword);
    TAESKeyCache &cache = KeyCache();
    QMutexLocker locker(&cache.Lock);
    for (auto it = cache.Entries.rbegin(); it != cache.Entries.rend(); ++it) {
        // Entries with another count, left by reading such a file, are passed over because new
        // streams are written with kV2Iterations.
        if (it->nIterations == AESStreamFormat::kV2Iterations && ConstantTimeEquals(it->xbyPasswordHash, hash))
            return it->xbySalt;
    }
    return {};
}

TAESKeys DeriveAesKeys(const QString &sPassword, const QByteArray &Salt, std::uint32_t Iterations)
{
    const CryptoPP::SecByteBlock hash = PasswordHash(sPassword);
    TAESKeyCache &cache = KeyCache();
    {
        QMutexLocker locker(&cache.Lock);
        for (auto it = cache.Entries.rbegin(); it != cache.Entries.rend(); ++it) {
            if (it->nIterations == Iterations && it->xbySalt == Salt && ConstantTimeEquals(it->xbyPasswordHash, hash))
                return { it->xbyEncKey, it->xbyMacKey };
        }
    }

    QByteArray utf8 = sPassword.toUtf8();
    const CryptoPP::SecByteBlock master = Pbkdf2HmacSha256(utf8, Salt, static_cast<int>(Iterations), 32);
    WipeBytes(utf8);
    TAESKeys keys { LabelKey(master, CryptConstants::kStreamEncLabel),
        LabelKey(master, CryptConstants::kStreamMacLabel) };

    QMutexLocker locker(&cache.Lock);
    // A ninth entry pushes out the oldest. Two threads may have derived the same keys at once; the
    // duplicate entry holds equal keys and only takes up a slot.
    if (cache.Entries.size() >= kMaxCacheEntries)
        cache.Entries.erase(cache.Entries.begin());
    cache.Entries.push_back({ hash, Salt, Iterations, keys.EncKey, keys.MacKey });
    return keys;
}
