#pragma once

#include "core/VelqError.h"

#include <QByteArray>
#include <QString>

#include <cryptopp/secblock.h>

#include <cstdint>

// Errors of reading an encrypted stream: damaged data or a wrong password.
class TAESDecryptException : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// Not a stream of this format at all, or one of a later version.
class TAESDecryptUnsupportedVersionException : public TAESDecryptException
{
public:
    using TAESDecryptException::TAESDecryptException;
};

// Layout of the encrypted stream: an 8-byte header ("KVCRPT" and a 16-bit
// little-endian version) followed by the version's body.
namespace AESStreamFormat {
inline constexpr char kMagic[6] = { 'K', 'V', 'C', 'R', 'P', 'T' };
inline constexpr int kHeaderSize = 8;
inline constexpr int kMaxVersion = 2;
inline constexpr int kV2ParamSize = 36; // iteration count, salt, nonce
inline constexpr int kV2TagSize = 32;
inline constexpr int kV2Overhead = kHeaderSize + kV2ParamSize + kV2TagSize;
inline constexpr std::uint32_t kV2Iterations = 200000;
inline constexpr std::uint32_t kV2MinIterations = 10000;
inline constexpr std::uint32_t kV2MaxIterations = 10000000;
inline constexpr qint64 kMaxFileSize = 2147483647;
// Bulk data is processed in pieces of this size, so each stays in cache.
inline constexpr qint64 kChunkSize = 64 * 1024;
} // namespace AESStreamFormat

// Version of newly written streams unless a file already has a higher one:
// set once at start-up (flags.txt key "FileCryptVersion", 1 or 2).
extern int FileCryptVersion;

// 2 when the current file or the setting asks for version 2, else 1.
int SelectFileCryptVersion(int nCurrent);

// PBKDF2 with HMAC-SHA-256; raises for a non-positive count or length.
CryptoPP::SecByteBlock Pbkdf2HmacSha256(const QByteArray &Password, const QByteArray &Salt, int Iterations, int Length);

CryptoPP::SecByteBlock HmacSha256(const CryptoPP::SecByteBlock &Key, const QByteArray &Data);

// Compares every byte whatever the content, so timing tells nothing.
bool ConstantTimeEquals(const unsigned char *a, std::size_t nA, const unsigned char *b, std::size_t nB);
bool ConstantTimeEquals(const CryptoPP::SecByteBlock &a, const CryptoPP::SecByteBlock &b);

struct TAESKeys
{
    CryptoPP::SecByteBlock EncKey;
    CryptoPP::SecByteBlock MacKey;
};

// The version-2 keys of a password, salt and count, remembered in a small
// process-wide cache so that repeated saves skip the slow derivation.
TAESKeys DeriveAesKeys(const QString &sPassword, const QByteArray &Salt, std::uint32_t Iterations);

// The salt of the newest cached derivation of this password at the default
// count, or empty when there is none.
QByteArray FindCachedSalt(const QString &sPassword);

// The digest of the plain data that versions 0 (SHA-1) and 1 (SHA-256) store.
int LegacyDigestSize(int nVersion);
void LegacyDigest(int nVersion, const unsigned char *data, std::size_t nLength, unsigned char *digest);

// Wipes a buffer that held key material or plain text.
void WipeBytes(QByteArray &data);
