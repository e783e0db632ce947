#include "core/SecureMemoryStream.h"

#include <cryptopp/misc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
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
    const qint64 grown = std::max<qint64>({ nCapacity, static_cast<qint64>(m_Buffer.size()) * 2, 256 });
    CryptoPP::SecByteBlock next(static_cast<std::size_t>(grown));
    // Large buffers ask for huge pages before their first touch: filling
    // 100 MB page by page costs more than encrypting it.
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    if (grown >= qint64(4 * kHugePage)) {
        const auto begin = reinterpret_cast<std::uintptr_t>(next.data());
        const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = (begin + std::uintptr_t(grown)) & ~(kHugePage - 1);
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }
    if (m_nSize > 0)
        std::memcpy(next.data(), m_Buffer.data(), static_cast<std::size_t>(m_nSize));
    m_Buffer.swap(next); // the old block is wiped as it goes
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

char *TSecureMemoryStream::ExtendUninitialized(qint64 nSize)
{
    Reserve(nSize);
    m_nSize = nSize;
    return Memory();
}

qint64 TSecureMemoryStream::writeData(const char *data, qint64 maxSize)
{
    const qint64 p = pos();
    if (p > m_nSize)
        SetSize(p);
    if (p + maxSize > m_nSize)
        ExtendUninitialized(p + maxSize); // the bytes are written right below
    if (maxSize > 0)
        std::memcpy(m_Buffer.data() + p, data, static_cast<std::size_t>(maxSize));
    return maxSize;
}
