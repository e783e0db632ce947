#pragma once

#include "db/connection/NamedList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The engine's sorted, case-insensitive name lists (schemas, tables,
// procedures): keys in AnsiCompareText order, the order
// SortedStringsIndexOfText searches, each with an optional shared item. A
// key added twice keeps its first item. Adding is cheap: the list sorts
// itself on the next read, so a whole schema can be added in one go.
class TAssistNameList
{
public:
    void Add(const QString &sKey, std::shared_ptr<TCatalogItem> Item = nullptr);

    qsizetype Count() const;
    const QStringList &Keys() const;
    const QString &Strings(qsizetype nIdx) const { return Keys().at(nIdx); }
    const std::shared_ptr<TCatalogItem> &Objects(qsizetype nIdx) const;
    // -1 when absent.
    qsizetype IndexOf(const QString &sKey) const;
    bool Contains(const QString &sKey) const { return IndexOf(sKey) >= 0; }

    // The split of a key the engine made with its SepalateFullObjectName,
    // remembered so that a warm request splits nothing.
    struct TSplit
    {
        QString sSchema;
        QString sName;
        QString sUpperSchema;
        bool bDone = false;
    };
    TSplit &Split(qsizetype nIdx) const;

    // The marker item of a schema whose objects are always loaded.
    static std::shared_ptr<TCatalogItem> Marker();

private:
    void Sort() const;

    mutable QStringList m_ssKeys;
    mutable std::vector<std::shared_ptr<TCatalogItem>> m_Items;
    mutable std::vector<TSplit> m_Splits;
    mutable bool m_bSorted = true;
};
