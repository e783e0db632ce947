#include "core/SecureMemoryStream.h"

#include <cryptopp/misc.h>

#include <algorithm>
#include <cstring>

TSecureMemoryStream::TSecureMemoryStream()
{
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TSecureMemoryStream::~TSecureMemoryStream() = default;

void TSecureMemoryStream::Reserve(qint64 nCapacity)
{
    if (nCapacity <= static_cast<qint64>(m_Buffer.size()))
        return;
    // Grow geometrically; SecByteBlock wipes the old block when it moves.
    const qint64 grown = std::max<qint64>(nCapacity, static_cast<qint64>(m_Buffer.size()) * 2);
    m_Buffer.Grow(static_cast<std::size_t>(std::max<qint64>(grown, 256)));
}

void TSecureMemoryStream::SetSize(qint64 nSize)
{
    if (nSize > m_nSize) {
        Reserve(nSize);
        std::memset(m_Buffer.data() + m_nSize, 0, static_cast<std::size_t>(nSize - m_nSize));
    } else if (nSize < m_nSize) {
        CryptoPP::SecureWipeBuffer(m_Buffer.data() + nSize, static_cast<std::size_t>(m_nSize - nSize));
    }
    m_nSize = nSize;
    if (pos() > m_nSize)
        seek(m_nSize);
}

void TSecureMemoryStream::Clear()
{
    m_Buffer.CleanNew(0);
    m_nSize = 0;
    seek(0);
}

qint64 TSecureMemoryStream::readData(char *data, qint64 maxSize)
{
    const qint64 p = pos();
    const qint64 n = std::clamp<qint64>(m_nSize - p, 0, maxSize);
    if (n > 0)
        std::memcpy(data, m_Buffer.data() + p, static_cast<std::size_t>(n));
    return n;
}

qint64 TSecureMemoryStream::writeData(const char *data, qint64 maxSize)
{
    const qint64 p = pos();
    if (p + maxSize > m_nSize)
        SetSize(p + maxSize);
    std::memcpy(m_Buffer.data() + p, data, static_cast<std::size_t>(maxSize));
    return maxSize;
}
