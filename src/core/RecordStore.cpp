/*
 * Keeps packed records in large pages and their order in a separate list of row pointers, so
 * inserting or removing a row moves pointers and not record bytes. New records go at the end of
 * the last page, either packed from a buffer or written in place between OpenRecord and
 * CloseRecord. Each new record gets the next id, which IndexOfId turns back into a position.
 * Replaced and removed records stay in their pages until the pages are let go, so pointers to them
 * remain readable that long.
 */
#include "core/RecordStore.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {
constexpr qsizetype kPageSize = 1 << 20;
}

TRecordStore::TRecordStore(const TRecordLayout *layout)
    : m_pLayout(layout)
{
}

quint32 TRecordStore::IdOf(const char *row)
{
    quint32 id = 0;
    std::memcpy(&id, row, sizeof id);
    return id;
}

// Finds the space without taking it: nUsed moves on only in Allocate or CloseRecord. Until then
// another call may hand out the same bytes, so nothing else may be added while a record is open.
char *TRecordStore::Reserve(qsizetype size)
{
    if (m_pages.empty() || m_pages.back().nSize - m_pages.back().nUsed < size) {
        // A record larger than a page (a big blob) gets a page of its own.
        TPage page;
        page.nSize = std::max(kPageSize, size);
        // Left unfilled: a record is packed over every byte it takes, and
        // zeroing a fresh page per fetched block showed in fetch profiles.
        page.data = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(page.nSize));
        m_pages.push_back(std::move(page));
    }
    TPage &page = m_pages.back();
    return page.data.get() + page.nUsed;
}

char *TRecordStore::Allocate(qsizetype size)
{
    char *at = Reserve(size);
    m_pages.back().nUsed += size;
    return at;
}

char *TRecordStore::OpenRecord(qsizetype nSize, qsizetype &nRoom)
{
    m_pOpen = Reserve(nSize);
    // The caller may use all that is left of the page, not just the size it asked for.
    nRoom = m_pages.back().nSize - m_pages.back().nUsed;
    return m_pOpen;
}

char *TRecordStore::GrowRecord(qsizetype nUsed, qsizetype nSize, qsizetype &nRoom)
{
    const TPage &last = m_pages.back();
    // Measured from the record's start, since its bytes are not yet counted in nUsed.
    nRoom = last.data.get() + last.nSize - m_pOpen;
    if (nRoom >= nSize)
        return m_pOpen;
    // Too long for what is left of the page: move the record to a page
    // with room for twice its size, so a long value grows in few steps.
    const char *from = m_pOpen;
    // With 300 bytes used and 500 needed, 600 are asked for. That exceeds what the page has left,
    // so a new page is added; the old page's memory stays put, and the copy below can still read
    // from it.
    m_pOpen = Reserve(std::max(nSize, 2 * nUsed));
    std::memcpy(m_pOpen, from, static_cast<size_t>(nUsed));
    nRoom = m_pages.back().nSize - m_pages.back().nUsed;
    return m_pOpen;
}

qsizetype TRecordStore::CloseRecord(qsizetype nSize)
{
    const quint32 id = m_nNextId++;
    std::memcpy(m_pOpen, &id, sizeof id);
    // Only now are the record's bytes taken; the unused rest goes to the next record.
    m_pages.back().nUsed = m_pOpen - m_pages.back().data.get() + nSize;
    m_rows.push_back(std::exchange(m_pOpen, nullptr));
    if (m_bMapValid)
        m_idMap.emplace(id, Count() - 1);
    return Count() - 1;
}

const char *TRecordStore::Pack(const TRecordBuffer &record, quint32 id)
{
    char *row = Allocate(record.PackedSize());
    record.PackInto(row, id);
    return row;
}

qsizetype TRecordStore::Append(const TRecordBuffer &record)
{
    m_rows.push_back(Pack(record, m_nNextId++));
    if (m_bMapValid)
        m_idMap.emplace(IdOf(m_rows.back()), Count() - 1);
    return Count() - 1;
}

qsizetype TRecordStore::AppendPacked(const char *row, qsizetype nSize)
{
    char *copy = Allocate(nSize);
    std::memcpy(copy, row, static_cast<size_t>(nSize));
    const quint32 id = m_nNextId++;
    std::memcpy(copy, &id, sizeof id);
    m_rows.push_back(copy);
    if (m_bMapValid)
        m_idMap.emplace(id, Count() - 1);
    return Count() - 1;
}

// Takes over whole pages where it can and copies only the records in the other store's last page,
// which that store keeps for its next rows. Both stores must use the same layout, and the rows get
// new ids in their old order.
void TRecordStore::TakeRecords(TRecordStore &other)
{
    if (other.m_rows.empty())
        return;
    // The records in the last page are the last ones: pages fill in order.
    const TPage &last = other.m_pages.back();
    // Compared as integers, because ordering pointers into different allocations is not defined.
    const auto lastBegin = reinterpret_cast<quintptr>(last.data.get());
    const auto inLast = [&](const char *row) {
        const auto at = reinterpret_cast<quintptr>(row);
        return at >= lastBegin && at < lastBegin + static_cast<quintptr>(last.nSize);
    };
    size_t nMoved = other.m_rows.size();
    while (nMoved > 0 && inLast(other.m_rows[nMoved - 1]))
        --nMoved;
    m_rows.reserve(m_rows.size() + other.m_rows.size());
    for (size_t i = 0; i < nMoved; ++i) {
        // The pages become this store's: the record takes an id of its own.
        char *row = const_cast<char *>(other.m_rows[i]);
        const quint32 id = m_nNextId++;
        std::memcpy(row, &id, sizeof id);
        m_rows.push_back(row);
        if (m_bMapValid)
            m_idMap.emplace(id, Count() - 1);
    }
    // Before this store's own last page, which new records keep filling.
    const auto moveEnd = other.m_pages.end() - 1;
    // Moving a page hands over its memory without relocating it, so the row pointers taken above
    // stay valid.
    m_pages.insert(m_pages.empty() ? m_pages.end() : m_pages.end() - 1,
        std::make_move_iterator(other.m_pages.begin()), std::make_move_iterator(moveEnd));
    other.m_pages.erase(other.m_pages.begin(), moveEnd);
    for (size_t i = nMoved; i < other.m_rows.size(); ++i)
        AppendPacked(other.m_rows[i], m_pLayout->PackedSize(other.m_rows[i]));
    other.m_rows.clear();
    other.m_pages.back().nUsed = 0;
    other.m_pOpen = nullptr;
    other.m_idMap.clear();
    other.m_bMapValid = false;
}

void TRecordStore::Insert(qsizetype pos, const TRecordBuffer &record)
{
    // At the end the new highest id keeps the ids ascending; anywhere else it lands before a lower
    // one, and the binary search can no longer be used.
    if (pos >= Count()) {
        Append(record);
        return;
    }
    m_rows.insert(m_rows.begin() + pos, Pack(record, m_nNextId++));
    m_bIdsSorted = false;
    PositionsMoved();
}

// Stores the pointer itself and keeps the record's id, so its bytes must live as long as the row
// does.
void TRecordStore::InsertPacked(qsizetype pos, const char *row)
{
    pos = std::clamp<qsizetype>(pos, 0, Count());
    m_rows.insert(m_rows.begin() + pos, row);
    // The order holds only if both neighbours fit: putting id 3 between 2 and 4 keeps it, putting
    // it before 2 does not.
    m_bIdsSorted
        = m_bIdsSorted && (pos == 0 || Id(pos - 1) < IdOf(row)) && (pos + 1 >= Count() || IdOf(row) < Id(pos + 1));
    PositionsMoved();
}

const char *TRecordStore::Replace(qsizetype pos, const TRecordBuffer &record)
{
    const char *previous = Row(pos);
    // The new version keeps the old id, so lookups still find the row. The old bytes are left
    // alone, and the returned pointer can be given to SetRow to bring them back.
    m_rows[static_cast<size_t>(pos)] = Pack(record, IdOf(previous));
    return previous;
}

// Neither the id map nor the order flag is updated, so the row must carry the same id as the one
// it replaces.
void TRecordStore::SetRow(qsizetype pos, const char *row)
{
    m_rows[static_cast<size_t>(pos)] = row;
}

void TRecordStore::Remove(qsizetype pos)
{
    m_rows.erase(m_rows.begin() + pos);
    PositionsMoved();
}

// Uses a binary search while the ids ascend, otherwise a map built on the first lookup after it
// became invalid. Returns -1 for an id that is not in the list.
qsizetype TRecordStore::IndexOfId(quint32 id) const
{
    if (m_bIdsSorted) {
        const auto it = std::lower_bound(
            m_rows.begin(), m_rows.end(), id, [](const char *row, quint32 wanted) { return IdOf(row) < wanted; });
        return it != m_rows.end() && IdOf(*it) == id ? it - m_rows.begin() : -1;
    }
    if (!m_bMapValid) {
        m_idMap.clear();
        m_idMap.reserve(m_rows.size());
        for (qsizetype pos = 0; pos < Count(); ++pos)
            m_idMap.emplace(Id(pos), pos);
        m_bMapValid = true;
    }
    const auto it = m_idMap.find(id);
    return it == m_idMap.end() ? -1 : it->second;
}

// Empties the store but keeps one page of the standard size, the latest such, to spare the next
// fill an allocation; oversized pages are freed. All earlier row pointers become invalid, and ids
// go on counting from where they were.
void TRecordStore::ClearForReuse()
{
    std::vector<TPage> pages;
    pages.swap(m_pages);
    const auto reusable = std::find_if(pages.rbegin(), pages.rend(), [](const TPage &page) {
        return page.nSize == kPageSize;
    });
    TPage kept;
    if (reusable != pages.rend())
        kept = std::move(*reusable);
    pages.clear();
    m_rows.clear();
    m_pOpen = nullptr;
    m_idMap.clear();
    m_bMapValid = false;
    m_bIdsSorted = true;
    if (kept.data) {
        kept.nUsed = 0;
        m_pages.push_back(std::move(kept));
    }
}

void TRecordStore::Clear()
{
    m_rows.clear();
    // Unlike ClearForReuse, this gives back the row list's memory and every page.
    m_rows.shrink_to_fit();
    m_pages.clear();
    m_pOpen = nullptr;
    m_idMap.clear();
    m_bMapValid = false;
    m_bIdsSorted = true;
}

qsizetype TRecordStore::MemoryBytes() const
{
    qsizetype bytes = static_cast<qsizetype>(m_rows.capacity() * sizeof(const char *));
    // Counts pages at their full size, used or not; the id map is left out.
    for (const TPage &page : m_pages)
        bytes += page.nSize;
    return bytes;
}
