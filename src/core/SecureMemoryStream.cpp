/*
 * Keeps a byte stream in one growing block of memory and wipes the bytes before the block is
 * freed, replaced or kept for reuse. Reads and writes start at the QIODevice position; a write
 * past the end goes through SetSize or ExtendUninitialized, which call Reserve for room. The rule
 * that ties the methods together is that bytes beyond m_nSize hold no content, since Release wipes
 * only the used length. One released mapping is shared by all streams of the process, under a
 * mutex.
 */
#include "core/SecureMemoryStream.h"

#include <cryptopp/misc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

TSecureMemoryStream::TSecureMemoryStream()
{
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TSecureMemoryStream::~TSecureMemoryStream()
{
    Release(m_Block, m_nSize);
}

namespace {

constexpr qint64 kHugePage = 2 * 1024 * 1024;
// From here on a block is mapped on its own.
constexpr qint64 kMappedMinSize = 4 * kHugePage;

// The largest released mapping, already wiped, kept for the next large
// content: backups and temporary saves repeat with much the same size, and
// the system fills a fresh mapping about as slowly as it is encrypted.
struct TSpareBlock
{
    std::mutex Lock;
    char *Data = nullptr;
    qint64 Capacity = 0;
};

TSpareBlock &Spare()
{
    static TSpareBlock spare;
    return spare;
}

} // namespace

TSecureMemoryStream::TBlock TSecureMemoryStream::Allocate(qint64 nCapacity)
{
    TBlock block;
    if (nCapacity < kMappedMinSize) {
        block.Data = static_cast<char *>(std::malloc(static_cast<std::size_t>(nCapacity)));
        if (!block.Data)
            throw std::bad_alloc();
        block.Capacity = nCapacity;
        return block;
    }
    // Whole huge pages at a huge-page boundary: the unaligned head and tail
    // of a larger mapping are given back at once.
    const qint64 capacity = (nCapacity + kHugePage - 1) / kHugePage * kHugePage;
    {
        TSpareBlock &spare = Spare();
        const std::lock_guard<std::mutex> lock(spare.Lock);
        // A spare larger than needed is taken whole and keeps its own capacity, because munmap
        // later needs the true length of the mapping.
        if (spare.Data && spare.Capacity >= capacity) {
            block.Data = std::exchange(spare.Data, nullptr);
            block.Capacity = std::exchange(spare.Capacity, 0);
            block.bMapped = true;
            return block;
        }
    }
    // One extra huge page leaves room to align the start. For 9 MiB the capacity is 10 MiB and 12
    // MiB are mapped; if that begins 0.5 MiB past a boundary, 1.5 MiB are unmapped in front and
    // 0.5 MiB behind.
    const std::size_t mapped = static_cast<std::size_t>(capacity + kHugePage);
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > begin)
        munmap(p, aligned - begin);
    const std::size_t tail = mapped - (aligned - begin) - static_cast<std::size_t>(capacity);
    if (tail > 0)
        munmap(reinterpret_cast<void *>(aligned + static_cast<std::uintptr_t>(capacity)), tail);
    madvise(reinterpret_cast<void *>(aligned), static_cast<std::size_t>(capacity), MADV_HUGEPAGE);
    block.Data = reinterpret_cast<char *>(aligned);
    block.Capacity = capacity;
    block.bMapped = true;
    return block;
}

void TSecureMemoryStream::Release(TBlock &Block, qint64 nUsed)
{
    if (!Block.Data)
        return;
    CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte *>(Block.Data), static_cast<std::size_t>(nUsed));
    if (!Block.bMapped) {
        std::free(Block.Data);
        Block = TBlock();
        return;
    }
    // The larger of this mapping and the spare is kept. With an 8 MiB spare and 16 MiB released,
    // the swap keeps the 16 MiB and leaves the 8 MiB to unmap after the lock is dropped; with no
    // spare, the swap leaves null and nothing is unmapped.
    TBlock unused = std::exchange(Block, TBlock());
    {
        TSpareBlock &spare = Spare();
        const std::lock_guard<std::mutex> lock(spare.Lock);
        if (spare.Capacity < unused.Capacity) {
            std::swap(spare.Data, unused.Data);
            std::swap(spare.Capacity, unused.Capacity);
        }
    }
    if (unused.Data)
        munmap(unused.Data, static_cast<std::size_t>(unused.Capacity));
}

void TSecureMemoryStream::Reserve(qint64 nCapacity)
{
    if (nCapacity <= m_Block.Capacity)
        return;
    // At least doubling keeps repeated small writes from copying the content each time: asking for
    // 300 bytes with a capacity of 256 gives 512.
    const qint64 grown = std::max<qint64>({ nCapacity, m_Block.Capacity * 2, 256 });
    // Allocated before the old block is touched, so a bad_alloc leaves the content and its size as
    // they were.
    TBlock next = Allocate(grown);
    if (m_nSize > 0)
        std::memcpy(next.Data, m_Block.Data, static_cast<std::size_t>(m_nSize));
    Release(m_Block, m_nSize);
    m_Block = next;
}

void TSecureMemoryStream::SetSize(qint64 nSize)
{
    if (nSize > m_nSize) {
        Reserve(nSize);
        std::memset(m_Block.Data + m_nSize, 0, static_cast<std::size_t>(nSize - m_nSize));
    } else if (nSize < m_nSize) {
        // The block keeps its capacity, so the dropped bytes must be wiped here; Release would no
        // longer reach them once m_nSize is smaller.
        CryptoPP::SecureWipeBuffer(
            reinterpret_cast<CryptoPP::byte *>(m_Block.Data + nSize), static_cast<std::size_t>(m_nSize - nSize));
    }
    m_nSize = nSize;
    if (pos() > m_nSize)
        seek(m_nSize);
}

// Unlike SetSize(0), this also gives up the block, so the next write allocates again.
void TSecureMemoryStream::Clear()
{
    Release(m_Block, m_nSize);
    m_nSize = 0;
    seek(0);
}

qint64 TSecureMemoryStream::readData(char *data, qint64 maxSize)
{
    const qint64 p = pos();
    // A position beyond the end makes the difference negative; the clamp turns that into a read of
    // 0 bytes.
    const qint64 n = std::clamp<qint64>(m_nSize - p, 0, maxSize);
    if (n > 0)
        std::memcpy(data, m_Block.Data + p, static_cast<std::size_t>(n));
    return n;
}

// nSize must not be below the current size, as nothing is wiped here. Growing may move the block,
// so use the returned pointer and not an earlier one.
char *TSecureMemoryStream::ExtendUninitialized(qint64 nSize)
{
    Reserve(nSize);
    m_nSize = nSize;
    return Memory();
}

qint64 TSecureMemoryStream::writeData(const char *data, qint64 maxSize)
{
    const qint64 p = pos();
    // A gap left by seeking past the end is filled with zeros first. With 10 bytes of content and
    // the position at 20, writing 5 bytes zeroes bytes 10 to 19 and ends with a size of 25.
    if (p > m_nSize)
        SetSize(p);
    if (p + maxSize > m_nSize)
        ExtendUninitialized(p + maxSize); // the bytes are written right below
    if (maxSize > 0)
        std::memcpy(m_Block.Data + p, data, static_cast<std::size_t>(maxSize));
    return maxSize;
}
