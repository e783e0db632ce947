#pragma once

#include "core/AESCrypt.h"
#include "core/SecureMemoryStream.h"

// Reads the password-encrypted stream format. After a successful Init the
// device holds the plain data, positioned at 0; after a failed one it is
// empty. Nothing of the plain text is kept unless the whole file checks out.
class TAESDecryptStream : public TSecureMemoryStream
{
public:
    // InputStream is not owned and must be random access (file, buffer).
    explicit TAESDecryptStream(QIODevice *InputStream);
    TAESDecryptStream(QIODevice *InputStream, const QString &sPassword);

    // Reads from the input's position to its end; raises TAESDecryptException.
    void Init(const QString &sPassword);

    int CryptVersion() const { return m_nCryptVersion; }

private:
    void ReadExact(void *data, qint64 nLength);
    void ReadV2(const QString &sPassword, const unsigned char *header);
    void ReadV01(const QString &sPassword);
    qint64 Remaining() const;

    QIODevice *m_InputStream;
    int m_nCryptVersion = 1;
};
