#pragma once

#include "core/RecordLayout.h"

#include <memory>
#include <unordered_map>
#include <vector>

// The records of a data set, packed one after another in large pages, with
// one pointer per record giving their order. A changed record is packed
// again at the end of the pages; earlier versions stay readable until Clear,
// which is what cached updates rely on to restore them.
class TRecordStore
{
public:
    explicit TRecordStore(const TRecordLayout *layout);

    qsizetype Count() const { return static_cast<qsizetype>(m_rows.size()); }
    const char *Row(qsizetype pos) const { return m_rows[static_cast<size_t>(pos)]; }
    TRecordRef Ref(qsizetype pos) const { return TRecordRef(m_pLayout, Row(pos)); }
    quint32 Id(qsizetype pos) const { return IdOf(Row(pos)); }
    static quint32 IdOf(const char *row);

    // Packs a record under a new id and puts it at a position (Append: last).
    qsizetype Append(const TRecordBuffer &record);
    void Insert(qsizetype pos, const TRecordBuffer &record);
    // Appends a byte copy of a packed record of another store with the same
    // layout, under a new id.
    qsizetype AppendPacked(const char *row, qsizetype nSize);
    // Moves every record of another store with the same layout, filled by
    // appending only, to the end of this one under new ids. Its pages move
    // along without copying, except the last, which is still being filled:
    // its records are copied and the page stays with the other store, empty.
    void TakeRecords(TRecordStore &other);
    // Puts back a record packed earlier (kept by the caller), under its own id.
    void InsertPacked(qsizetype pos, const char *row);
    // Packs a new version of the record at pos under the same id and returns
    // the previous version, which stays readable.
    const char *Replace(qsizetype pos, const TRecordBuffer &record);
    void SetRow(qsizetype pos, const char *row);
    void Remove(qsizetype pos);
    // The position of the record with this id, or -1.
    qsizetype IndexOfId(quint32 id) const;
    void Clear();
    // Drops every record but keeps one page of the usual size for the
    // records to come: a store refilled block by block then takes no fresh
    // memory (and its page faults) for each block.
    void ClearForReuse();

    // A record written in place at the end of the pages, one at a time:
    // OpenRecord gives room for at least nSize bytes (nRoom: how many),
    // GrowRecord as much keeping the nUsed bytes written (the record may
    // move: use the pointer it returns), and CloseRecord appends the first
    // nSize bytes under a new id.
    char *OpenRecord(qsizetype nSize, qsizetype &nRoom);
    char *GrowRecord(qsizetype nUsed, qsizetype nSize, qsizetype &nRoom);
    qsizetype CloseRecord(qsizetype nSize);

    // Bytes held: pages and the order vector.
    qsizetype MemoryBytes() const;

private:
    const char *Pack(const TRecordBuffer &record, quint32 id);
    char *Allocate(qsizetype size);
    // The free tail of the last page, at least size bytes long.
    char *Reserve(qsizetype size);
    void PositionsMoved() { m_bMapValid = false; }

    struct TPage
    {
        std::unique_ptr<char[]> data;
        qsizetype nSize = 0;
        qsizetype nUsed = 0;
    };

    const TRecordLayout *m_pLayout;
    std::vector<TPage> m_pages;
    std::vector<const char *> m_rows;
    char *m_pOpen = nullptr;
    quint32 m_nNextId = 1;
    // Ids grow along the order while records are only appended; after an
    // insert in the middle, lookups go through a map rebuilt on demand.
    bool m_bIdsSorted = true;
    mutable bool m_bMapValid = false;
    mutable std::unordered_map<quint32, qsizetype> m_idMap;
};
