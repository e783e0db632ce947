#pragma once

#include "core/ListErrors.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

// Base of every entry of the catalog lists, so that one name list can hold any
// of them and a getter can check the kind it hands out.
class TCatalogItem
{
public:
    virtual ~TCatalogItem() = default;
};

// Keys that each carry one item, in the order of adding. Duplicate keys are
// allowed; lookups compare keys without regard to case. Items are shared: a
// copy of the list, or an entry taken out of it, stays valid after the list
// that made it is gone.
class TNamedList
{
public:
    qsizetype Count() const { return static_cast<qsizetype>(m_lstEntries.size()); }

    // The key and the item at a 0-based position; EListError outside the list.
    const QString &Strings(qsizetype nIdx) const { return Entry(nIdx).sKey; }
    const std::shared_ptr<TCatalogItem> &Objects(qsizetype nIdx) const { return Entry(nIdx).Item; }
    // The item at nIdx as a T; EInvalidCast when it is another kind of entry.
    template<class T> std::shared_ptr<T> ItemAs(qsizetype nIdx) const;

    void AddObject(const QString &sKey, std::shared_ptr<TCatalogItem> Item);
    // Takes the entry at nFrom out and puts it back at nTo.
    void Move(qsizetype nFrom, qsizetype nTo);
    void Clear() { m_lstEntries.clear(); }

    // The first position whose key equals sKey without regard to case, or -1.
    qsizetype IndexOf(const QString &sKey) const;
    QStringList Keys() const;

    // Orders the entries by key with a stable sort; items move with their keys.
    template<class Less> void SortByKey(Less less);

private:
    struct TEntry
    {
        QString sKey;
        std::shared_ptr<TCatalogItem> Item;
    };

    const TEntry &Entry(qsizetype nIdx) const;

    std::vector<TEntry> m_lstEntries;
};

template<class T> std::shared_ptr<T> TNamedList::ItemAs(qsizetype nIdx) const
{
    const std::shared_ptr<TCatalogItem> &item = Objects(nIdx);
    auto typed = std::dynamic_pointer_cast<T>(item);
    if (item && !typed)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return typed;
}

template<class Less> void TNamedList::SortByKey(Less less)
{
    std::stable_sort(m_lstEntries.begin(), m_lstEntries.end(),
        [&less](const TEntry &a, const TEntry &b) { return less(a.sKey, b.sKey); });
}

// Upper-cases ASCII letters and drops every quote character (double quote,
// square brackets, backquote), so "[dbo].[Orders]", "dbo"."orders" and
// DBO.ORDERS give the same key.
QString NormalizeObjectNameKey(const QString &sName);

// Orders entries keyed by schema-qualified names: quote characters are
// ignored, keys without a schema come first, then schemas and names in
// dictionary order (see DictionaryCompareStr).
void SortByQualifiedName(TNamedList &list);

// Common part of the catalog lists: one name list whose items are TItem.
template<class TItem> class TCatalogList
{
public:
    qsizetype Count() const { return m_ssList.Count(); }

protected:
    // The item at a 0-based position; EListError outside the list,
    // EInvalidCast when the entry there is not a TItem.
    std::shared_ptr<TItem> Item(qsizetype nIdx) const { return m_ssList.template ItemAs<TItem>(nIdx); }

    TNamedList m_ssList;
};
