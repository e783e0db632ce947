#pragma once

#include "core/AESCrypt.h"
#include "core/SecureMemoryStream.h"

// Writes the password-encrypted stream format. The caller writes the plain
// data into this device, calls Init with the password and then Flash, which
// writes the whole encrypted file to the output device at its position.
class TAESEncryptStream : public TSecureMemoryStream
{
public:
    // OutputStream is not owned. nVersion is 0, 1 or 2 (checked by Init).
    TAESEncryptStream(QIODevice *OutputStream, int nVersion);
    ~TAESEncryptStream() override;

    void Init(const QString &sPassword);
    // Raw key (32 bytes) and initialisation vector (16 bytes) of versions 0 and 1.
    void Init(const CryptoPP::SecByteBlock &Key, const CryptoPP::SecByteBlock &IV);
    void Flash();

    static CryptoPP::SecByteBlock MakeKey_v0(const QString &sKey);
    static CryptoPP::SecByteBlock MakeKey_v1(const QString &sKey);
    static CryptoPP::SecByteBlock MakeIV();

private:
    void FlashV2();
    void FlashV01();
    void WriteOut(const void *data, qint64 nLength);

    CryptoPP::SecByteBlock m_Key;
    CryptoPP::SecByteBlock m_IV;
    QIODevice *m_OutputStream;
    int m_nCryptVersion;
    QByteArray m_xbySalt;
    std::uint32_t m_nKdfIterations = 0;
    CryptoPP::SecByteBlock m_xbyEncKey;
    CryptoPP::SecByteBlock m_xbyMacKey;
};
