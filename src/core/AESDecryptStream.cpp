/*
 * Decrypts an input device into this in-memory stream. Init checks the header and hands over to
 * ReadV2 for version 2 or ReadV01 for versions 0 and 1, which read strictly forward. Both place
 * decrypted bytes in the stream before the final check has run, so the Clear in Init's catch block
 * is what keeps unverified data from the caller. An unknown header or version has its own
 * exception type, and Fail reports damage found later.
 */
#include "core/AESDecryptStream.h"

#include "core/AESEncryptStream.h"

#include <cryptopp/aes.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cstring>

using CryptoPP::byte;

namespace {

std::uint32_t GetLE32(const byte *p)
{
    // Built byte by byte, so host byte order and alignment don't matter: 40 0D 03 00 gives 200000.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

[[noreturn]] void Fail(const char *reason)
{
    throw TAESDecryptException(QStringLiteral("AES Decrypt Error.  (%1)").arg(QLatin1String(reason)));
}

} // namespace

TAESDecryptStream::TAESDecryptStream(QIODevice *InputStream)
    : m_InputStream(InputStream)
{
}

TAESDecryptStream::TAESDecryptStream(QIODevice *InputStream, const QString &sPassword)
    : TAESDecryptStream(InputStream)
{
    Init(sPassword);
}

qint64 TAESDecryptStream::Remaining() const
{
    return m_InputStream->size() - m_InputStream->pos();
}

void TAESDecryptStream::ReadExact(void *data, qint64 nLength)
{
    auto *p = static_cast<char *>(data);
    // A device may deliver less than asked, so reading goes on until the length is complete; both
    // 0 and an error count as a premature end.
    while (nLength > 0) {
        const qint64 got = m_InputStream->read(p, nLength);
        if (got <= 0)
            Fail("Unexpected end of stream");
        p += got;
        nLength -= got;
    }
}

void TAESDecryptStream::Init(const QString &sPassword)
{
    // Drops the content of an earlier Init, so a failure in the header checks also leaves the
    // stream empty.
    Clear();
    byte header[AESStreamFormat::kHeaderSize];
    const qint64 got = m_InputStream->read(reinterpret_cast<char *>(header), sizeof header);
    if (got != qint64(sizeof header) || std::memcmp(header, AESStreamFormat::kMagic, 6) != 0)
        throw TAESDecryptUnsupportedVersionException(QStringLiteral("Unknown file format."));
    const int version = header[6] | header[7] << 8;
    if (version > AESStreamFormat::kMaxVersion)
        throw TAESDecryptUnsupportedVersionException(
            QStringLiteral("Unsupported crypto file format. (version = %1)").arg(version));
    // Set before the body is read, because ReadV01 chooses its key and digest by it.
    m_nCryptVersion = version;
    try {
        if (version == 2)
            ReadV2(sPassword, header);
        else
            ReadV01(sPassword);
    } catch (...) {
        Clear();
        throw;
    }
    seek(0);
}

void TAESDecryptStream::ReadV2(const QString &sPassword, const unsigned char *header)
{
    using namespace AESStreamFormat;
    const qint64 r = Remaining();
    // Parameters and tag take 36 + 32 = 68 bytes and everything between them is ciphertext. A body
    // of 100 bytes therefore has n = 32, and one of exactly 68 is valid, empty content.
    if (r < kV2ParamSize + kV2TagSize || r - (kV2ParamSize + kV2TagSize) > kMaxFileSize)
        Fail("Body length error");
    const qint64 n = r - (kV2ParamSize + kV2TagSize);

    byte params[kV2ParamSize];
    ReadExact(params, sizeof params);
    const std::uint32_t iterations = GetLE32(params);
    // The count comes from the file and decides how long the derivation runs, so it is limited
    // before DeriveAesKeys and not left to the authentication, which needs the keys first.
    if (iterations < kV2MinIterations || iterations > kV2MaxIterations)
        Fail("KDF parameter error");
    // The parameters are the count in bytes 0 to 3, the salt in 4 to 19 and the initial counter
    // block in 20 to 35.
    const QByteArray salt(reinterpret_cast<const char *>(params + 4), 16);

    // One pass per cache-sized chunk: read, authenticate, decrypt in place.
    // A failed check wipes the whole content (Init), so no plain text of a
    // damaged file is ever handed out.
    const TAESKeys keys = DeriveAesKeys(sPassword, salt, iterations);
    CryptoPP::HMAC<CryptoPP::SHA256> mac(keys.MacKey.data(), keys.MacKey.size());
    // Header and parameters are authenticated too, in the order FlashV2 feeds them; another order
    // would give a different tag.
    mac.Update(header, kHeaderSize);
    mac.Update(params, sizeof params);
    CryptoPP::CTR_Mode<CryptoPP::AES>::Decryption ctr(keys.EncKey.data(), keys.EncKey.size(), params + 20);
    auto *data = reinterpret_cast<byte *>(ExtendUninitialized(n));
    for (qint64 done = 0; done < n;) {
        const qint64 k = std::min(n - done, kChunkSize);
        ReadExact(data + done, k);
        // The tag covers the ciphertext, so this must come before ProcessData overwrites the same
        // bytes with plain text.
        mac.Update(data + done, std::size_t(k));
        ctr.ProcessData(data + done, data + done, std::size_t(k));
        done += k;
    }
    byte storedTag[kV2TagSize];
    ReadExact(storedTag, sizeof storedTag);
    byte tag[kV2TagSize];
    mac.Final(tag);
    if (!ConstantTimeEquals(tag, sizeof tag, storedTag, sizeof storedTag))
        Fail("Authentication error");
}

void TAESDecryptStream::ReadV01(const QString &sPassword)
{
    const bool v1 = m_nCryptVersion == 1;
    const CryptoPP::SecByteBlock key
        = v1 ? TAESEncryptStream::MakeKey_v1(sPassword) : TAESEncryptStream::MakeKey_v0(sPassword);
    const qint64 digestSize = LegacyDigestSize(m_nCryptVersion);

    CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption ecb(key.data(), key.size());
    byte block[16];
    CryptoPP::SecByteBlock info(16);
    ReadExact(block, 16);
    ecb.ProcessData(info.data(), block, 16);
    // A wrong password almost surely yields other bytes here, so it is normally noticed before the
    // content is read.
    if (info[0] != 0 || info[1] != 0 || info[2] != 0 || info[3] != 0)
        Fail("Header check error");
    const qint64 m = qint64(GetLE32(info.data() + 6));

    CryptoPP::SecByteBlock iv(16);
    ReadExact(block, 16);
    ecb.ProcessData(iv.data(), block, 16);

    const qint64 r = Remaining();
    // m is the padded length, so it must be a positive multiple of 16, and the digest must still
    // fit behind it. It is checked before memory is reserved for it.
    if (m <= 0 || m % 16 != 0 || m > AESStreamFormat::kMaxFileSize || r < m + digestSize)
        Fail("Body length error");

    ReadExact(ExtendUninitialized(m), m);
    auto *data = reinterpret_cast<byte *>(Memory());
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cbc(key.data(), key.size(), iv.data());
    cbc.ProcessData(data, data, std::size_t(m));

    const int p = data[m - 1];
    // The last byte gives the padding length, and that many final bytes must all repeat it: m = 32
    // ending in twelve bytes of 12 leaves 20 bytes of data. The range check comes first, which
    // keeps the loop inside the last block.
    bool paddingOk = p >= 1 && p <= 16;
    for (int i = 1; paddingOk && i <= p; ++i)
        paddingOk = data[m - i] == p;
    if (!paddingOk)
        Fail("Padding check error");
    SetSize(m - p);

    // Sized for SHA-256; version 0 uses just the first 20 bytes. The digest covers the data
    // without padding, so SetSize has to come before it.
    byte stored[CryptoPP::SHA256::DIGESTSIZE];
    ReadExact(stored, digestSize);
    byte digest[CryptoPP::SHA256::DIGESTSIZE];
    LegacyDigest(m_nCryptVersion, data, std::size_t(size()), digest);
    if (!ConstantTimeEquals(digest, std::size_t(digestSize), stored, std::size_t(digestSize)))
        Fail("Hash check error");
}
