/*
 * Encrypts the bytes collected in this in-memory stream and writes them to an output device. The
 * caller fills the stream and calls Init, in either order, and then Flash, which raises an error
 * if the keys are not set. Version 2 uses AES in CTR mode, followed by an HMAC over everything
 * written before it. Versions 0 and 1 use CBC mode with an encrypted length block in front and a
 * digest of the plain data behind. Each layout must match what TAESDecryptStream reads.
 */
#include "core/AESEncryptStream.h"

#include "core/CryptConstants.h"
#include "core/SecureRandom.h"

#include <cryptopp/aes.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <vector>

using CryptoPP::byte;

namespace {

void PutLE16(byte *p, std::uint32_t v)
{
    p[0] = byte(v);
    p[1] = byte(v >> 8);
}

void PutLE32(byte *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = byte(v >> (8 * i));
}

QByteArray StreamHeader(int nVersion)
{
    QByteArray header(AESStreamFormat::kHeaderSize, '\0');
    std::copy(std::begin(AESStreamFormat::kMagic), std::end(AESStreamFormat::kMagic), header.begin());
    // The version follows the six magic bytes, low byte first, so version 2 ends the header with
    // 02 00.
    PutLE16(reinterpret_cast<byte *>(header.data()) + 6, std::uint32_t(nVersion));
    return header;
}

// SHA-1 over the first k bytes of the UTF-16LE form of a k-character text:
// the exact input older files were written with.
void HalfUtf16Sha1(const QString &text, byte *digest)
{
    const qsizetype k = text.size();
    CryptoPP::SecByteBlock bytes(std::size_t(k) * 2);
    for (qsizetype i = 0; i < k; ++i) {
        const char16_t c = text.at(i).unicode();
        bytes[std::size_t(2 * i)] = byte(c);
        bytes[std::size_t(2 * i + 1)] = byte(c >> 8);
    }
    // Passes k and not 2k: a 10-character text makes 20 bytes, of which the first 10 are hashed.
    // Another length would change the version 0 key, and existing files would no longer open.
    CryptoPP::SHA1().CalculateDigest(digest, bytes.data(), std::size_t(k));
}

} // namespace

TAESEncryptStream::TAESEncryptStream(QIODevice *OutputStream, int nVersion)
    : m_OutputStream(OutputStream)
    , m_nCryptVersion(nVersion)
{
}

TAESEncryptStream::~TAESEncryptStream() = default;

// Joins all 20 bytes of one SHA-1 digest and the first 12 of a second to the 32 bytes an AES-256
// key needs. The decrypting stream calls this too, so both sides get the same key.
CryptoPP::SecByteBlock TAESEncryptStream::MakeKey_v0(const QString &sKey)
{
    CryptoPP::SecByteBlock key(32);
    byte digest[CryptoPP::SHA1::DIGESTSIZE];
    HalfUtf16Sha1(QString::fromUtf16(CryptConstants::kStreamV0Prefix1) + sKey, digest);
    std::copy(digest, digest + 20, key.begin());
    HalfUtf16Sha1(QString::fromUtf16(CryptConstants::kStreamV0Prefix2) + sKey, digest);
    std::copy(digest, digest + 12, key.begin() + 20);
    CryptoPP::SecureWipeArray(digest, sizeof digest);
    return key;
}

// One SHA-256 of the UTF-8 password, whose 32 bytes fit an AES-256 key exactly. ReadV01 depends on
// the same result.
CryptoPP::SecByteBlock TAESEncryptStream::MakeKey_v1(const QString &sKey)
{
    QByteArray utf8 = sKey.toUtf8();
    CryptoPP::SecByteBlock key(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256().CalculateDigest(
        key.data(), reinterpret_cast<const byte *>(utf8.constData()), std::size_t(utf8.size()));
    WipeBytes(utf8);
    return key;
}

// One AES block of random bytes, drawn anew by each Init with a password, so equal content does
// not give equal ciphertext.
CryptoPP::SecByteBlock TAESEncryptStream::MakeIV()
{
    CryptoPP::SecByteBlock iv(16);
    SecureRandomBytes(iv.data(), iv.size());
    return iv;
}

void TAESEncryptStream::Init(const QString &sPassword)
{
    switch (m_nCryptVersion) {
    case 2: {
        // Kept in a member because FlashV2 writes the count into the stream, where the reader
        // needs it to derive the same keys.
        m_nKdfIterations = AESStreamFormat::kV2Iterations;
        // Reusing the salt of the same password lets every save after the
        // first hit the key cache; the nonce is still fresh per file.
        m_xbySalt = FindCachedSalt(sPassword);
        // Empty means that no derivation of this password is cached. The length must stay 16, the
        // room between the count and the nonce in the parameters.
        if (m_xbySalt.isEmpty())
            m_xbySalt = SecureRandomBytes(16);
        TAESKeys keys = DeriveAesKeys(sPassword, m_xbySalt, m_nKdfIterations);
        m_xbyEncKey = keys.EncKey;
        m_xbyMacKey = keys.MacKey;
        break;
    }
    case 1:
        Init(MakeKey_v1(sPassword), MakeIV());
        break;
    case 0:
        Init(MakeKey_v0(sPassword), MakeIV());
        break;
    default:
        throw EVelqError(QStringLiteral("Unsupported crypto file format. (version = %1)").arg(m_nCryptVersion));
    }
}

void TAESEncryptStream::Init(const CryptoPP::SecByteBlock &Key, const CryptoPP::SecByteBlock &IV)
{
    if (Key.size() != 32 || IV.size() != 16)
        throw EVelqError(QStringLiteral("TAESEncryptStream: invalid key or initialization vector."));
    m_Key = Key;
    m_IV = IV;
}

// The two formats keep their keys in separate members, so each branch checks its own for being
// empty.
void TAESEncryptStream::Flash()
{
    if (m_nCryptVersion == 2)
        FlashV2();
    else
        FlashV01();
}

void TAESEncryptStream::WriteOut(const void *data, qint64 nLength)
{
    // A short write counts as a failure. What was written before it stays in the device, so an
    // exception from Flash can leave an incomplete stream behind.
    if (m_OutputStream->write(static_cast<const char *>(data), nLength) != nLength)
        throw EVelqError(QStringLiteral("TAESEncryptStream: write error. (%1)").arg(m_OutputStream->errorString()));
}

void TAESEncryptStream::FlashV2()
{
    using namespace AESStreamFormat;
    if (m_xbyEncKey.empty() || m_xbyMacKey.empty())
        throw EVelqError(QStringLiteral("TAESEncryptStream: not initialized."));
    // The overhead is 8 + 36 + 32 = 76 bytes; subtracting it keeps the finished stream, not just
    // the data, within the limit.
    if (size() > kMaxFileSize - kV2Overhead)
        throw EVelqError(QStringLiteral("TAESEncryptStream: data too large."));

    const QByteArray header = StreamHeader(2);
    byte params[kV2ParamSize];
    PutLE32(params, m_nKdfIterations);
    std::copy(m_xbySalt.cbegin(), m_xbySalt.cend(), params + 4);
    // Drawn anew in each Flash because a reused salt means the same keys again. CTR mode under one
    // key must not repeat a nonce, or two streams would share their key stream.
    SecureRandomBytes(params + 20, 16);

    CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption ctr(m_xbyEncKey.data(), m_xbyEncKey.size(), params + 20);
    CryptoPP::HMAC<CryptoPP::SHA256> mac(m_xbyMacKey.data(), m_xbyMacKey.size());
    mac.Update(reinterpret_cast<const byte *>(header.constData()), std::size_t(header.size()));
    mac.Update(params, sizeof params);
    WriteOut(header.constData(), header.size());
    WriteOut(params, sizeof params);

    // Ciphertext goes through this buffer, so the plain data in memory stays unchanged. 100000
    // bytes take two rounds, 65536 and 34464; for an empty stream the loop is skipped and the tag
    // follows the parameters directly.
    std::vector<byte> chunk(std::size_t(std::min(size(), kChunkSize)));
    const byte *plain = reinterpret_cast<const byte *>(Memory());
    for (qint64 done = 0; done < size();) {
        const std::size_t n = std::size_t(std::min(size() - done, kChunkSize));
        ctr.ProcessData(chunk.data(), plain + done, n);
        mac.Update(chunk.data(), n);
        WriteOut(chunk.data(), qint64(n));
        done += qint64(n);
    }
    byte tag[kV2TagSize];
    mac.Final(tag);
    WriteOut(tag, sizeof tag);
}

void TAESEncryptStream::FlashV01()
{
    using namespace AESStreamFormat;
    if (m_Key.empty() || m_IV.empty())
        throw EVelqError(QStringLiteral("TAESEncryptStream: not initialized."));
    const qint64 digestSize = LegacyDigestSize(m_nCryptVersion);
    const qint64 length = size();
    // Always 1 to 16, never 0, so the reader can rely on finding padding: 20 bytes get 12 and
    // become 32, while 32 bytes get a whole block and become 48.
    const qint64 padding = 16 - length % 16;
    const qint64 padded = length + padding;
    if (kHeaderSize + 32 + padded + digestSize > kMaxFileSize)
        throw EVelqError(QStringLiteral("TAESEncryptStream: data too large."));

    const QByteArray header = StreamHeader(m_nCryptVersion);
    WriteOut(header.constData(), header.size());

    CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption ecb(m_Key.data(), m_Key.size());
    byte info[16] = { 0, 0, 0, 0, 0x20, 0x00 };
    // The reader takes the padded length from this offset and expects the first four bytes to be
    // zero. The random tail makes the encrypted block differ between files of equal length.
    PutLE32(info + 6, std::uint32_t(padded));
    SecureRandomBytes(info + 10, 6);
    byte block[16];
    ecb.ProcessData(block, info, 16);
    WriteOut(block, 16);
    // The initialization vector is stored encrypted, while the CBC cipher below starts from its
    // plain form; the reader decrypts it first.
    ecb.ProcessData(block, m_IV.data(), 16);
    WriteOut(block, 16);

    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cbc(m_Key.data(), m_Key.size(), m_IV.data());
    const byte *plain = reinterpret_cast<const byte *>(Memory());
    // Whole blocks go through the loop and the rest into the last block: a length of 20 gives full
    // = 16 and 4 bytes over. The chunk size is a multiple of 16, so each call gets complete blocks
    // and the cipher carries its chain to the next.
    const qint64 full = length - length % 16;
    std::vector<byte> chunk(std::size_t(std::min(std::max<qint64>(full, 16), kChunkSize)));
    for (qint64 done = 0; done < full;) {
        const std::size_t n = std::size_t(std::min(full - done, kChunkSize));
        cbc.ProcessData(chunk.data(), plain + done, n);
        WriteOut(chunk.data(), qint64(n));
        done += qint64(n);
    }
    CryptoPP::SecByteBlock last(16);
    // Filled with the padding value first, then overwritten from the front by the remaining data:
    // for 20 bytes, 4 of data and twelve of value 12. With nothing left over, the block is all
    // padding.
    std::fill(last.begin(), last.end(), byte(padding));
    std::copy(plain + full, plain + length, last.begin());
    cbc.ProcessData(block, last.data(), 16);
    WriteOut(block, 16);

    byte digest[CryptoPP::SHA256::DIGESTSIZE];
    // Taken over the data without its padding, because the reader strips the padding before it
    // compares.
    LegacyDigest(m_nCryptVersion, plain, std::size_t(length), digest);
    WriteOut(digest, digestSize);
}
