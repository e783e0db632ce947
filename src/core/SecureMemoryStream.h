#pragma once

#include <QIODevice>

#include <cryptopp/secblock.h>

// A random-access memory device whose storage is wiped whenever it is
// released or moved, for plain data that must not linger in freed memory.
// It is open for reading and writing from construction, without Qt's read
// buffer (which would keep another copy of the data).
class TSecureMemoryStream : public QIODevice
{
public:
    TSecureMemoryStream();
    ~TSecureMemoryStream() override;

    qint64 size() const override { return m_nSize; }
    bool isSequential() const override { return false; }

    // The content, valid until the next write or resize.
    const char *Memory() const { return reinterpret_cast<const char *>(m_Buffer.data()); }
    char *Memory() { return reinterpret_cast<char *>(m_Buffer.data()); }

    // Sets the content length; new bytes are zero, dropped bytes are wiped.
    void SetSize(qint64 nSize);
    // Wipes and drops the whole content.
    void Clear();

protected:
    // Sets a larger content length without clearing the new bytes, for a
    // caller that fills them at once.
    char *ExtendUninitialized(qint64 nSize);

    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void Reserve(qint64 nCapacity);

    CryptoPP::SecByteBlock m_Buffer;
    qint64 m_nSize = 0;
};
