/*
 * Holds private copies of the entries and shows them to a view, one row per entry. Assign fills
 * the list and AssignTo hands it back; in between the button handlers change it, with AddNew and
 * CopyAdd going through Add and then, like Modify, through Sort. As a sort can give an entry
 * another row, Sort and Add remember the entry's pointer and look its row up again with IndexOf.
 * SelectRow is the one method that sets the selected row and reports it through
 * OnItemIndexChanged.
 */
#include "settings/ui/AiPersonaListModel.h"

#include <QCollator>

#include <algorithm>

TAiPersonaListModel::TAiPersonaListModel(qint32 &nDefaultIndex, bool bEmbedding, QObject *pParent)
    : QAbstractListModel(pParent)
    , m_nDefaultIndex(nDefaultIndex)
    , m_bEmbedding(bEmbedding)
{
}

TAiPersonaListModel::~TAiPersonaListModel() = default;

int TAiPersonaListModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : Count();
}

QVariant TAiPersonaListModel::data(const QModelIndex &Index, int nRole) const
{
    const TAiPersona *pItem = Index.isValid() ? Item(Index.row()) : nullptr;
    if (!pItem)
        return {};
    switch (nRole) {
    case Qt::DisplayRole:
        return pItem->Name;
    case IsDefaultRole:
        return Index.row() == m_nDefaultIndex;
    case ModelRole:
        return pItem->Model;
    case ServiceRole:
        return pItem->Service;
    case UrlRole:
        return pItem->Url;
    default:
        return {};
    }
}

void TAiPersonaListModel::Assign(const std::vector<std::unique_ptr<TAiPersona>> &Source, qint32 nDefaultIndex)
{
    beginResetModel();
    m_lstItems.clear();
    // A null entry in Source becomes a default-built one, so rows keep matching positions and no
    // stored pointer is null.
    for (const auto &pEntry : Source)
        m_lstItems.push_back(std::make_unique<TAiPersona>(pEntry ? *pEntry : TAiPersona()));
    // Kept as stored even beyond the list: the first entry added to an empty
    // list then becomes the default of the stored index 0.
    m_nDefaultIndex = nDefaultIndex;
    endResetModel();
    SetItemIndex(m_nDefaultIndex);
}

void TAiPersonaListModel::AssignTo(std::vector<std::unique_ptr<TAiPersona>> &Target) const
{
    const size_t nCount = m_lstItems.size();
    if (Target.size() > nCount)
        Target.resize(nCount);
    while (Target.size() < nCount)
        Target.push_back(std::make_unique<TAiPersona>());
    for (size_t i = 0; i < nCount; ++i) {
        // Entries already in Target are dereferenced here, so none of them may be null.
        TAiPersona &To = *Target[i];
        const TAiPersona &From = *m_lstItems[i];
        To.Name = From.Name;
        To.Service = From.Service;
        To.Url = From.Url;
        To.ApiKey = From.ApiKey;
        To.Model = From.Model;
        // For embedding models the target entry keeps what it held in these three fields.
        if (!m_bEmbedding) {
            To.MaxTokens = From.MaxTokens;
            To.Reasoning = From.Reasoning;
            To.AdditionalSystemText = From.AdditionalSystemText;
        }
    }
}

// Answers nullptr for a row outside the list, so callers can pass -1 for "none" unchecked. The
// pointer survives a sort, which moves only the unique_ptrs, and ends with the entry's removal or
// the next Assign.
TAiPersona *TAiPersonaListModel::Item(int nIndex) const
{
    return nIndex >= 0 && nIndex < Count() ? m_lstItems[size_t(nIndex)].get() : nullptr;
}

QStringList TAiPersonaListModel::Names() const
{
    QStringList names;
    for (const auto &pItem : m_lstItems)
        names << pItem->Name;
    return names;
}

void TAiPersonaListModel::SetItemIndex(int nIndex)
{
    if (nIndex != m_nItemIndex)
        SelectRow(nIndex);
}

void TAiPersonaListModel::SelectRow(int nIndex)
{
    // A number outside the list clears the selection: with 3 entries both 3 and -7 become -1.
    m_nItemIndex = nIndex >= 0 && nIndex < Count() ? nIndex : -1;
    if (OnItemIndexChanged)
        OnItemIndexChanged();
}

void TAiPersonaListModel::Add(std::unique_ptr<TAiPersona> pItem)
{
    const TAiPersona *pAdded = pItem.get();
    beginInsertRows(QModelIndex(), Count(), Count());
    m_lstItems.push_back(std::move(pItem));
    endInsertRows();
    Sort();
    // Sort has just restored the former selection, so the new entry is selected after it;
    // OnItemIndexChanged therefore fires twice.
    SelectRow(IndexOf(pAdded));
}

bool TAiPersonaListModel::AddNew(const TEditor &Editor)
{
    auto pNew = std::make_unique<TAiPersona>();
    if (!Editor(*pNew, Names()))
        return false;
    Add(std::move(pNew));
    return true;
}

bool TAiPersonaListModel::CopyAdd(const TEditor &Editor)
{
    const TAiPersona *pSelected = Item(m_nItemIndex);
    if (!pSelected)
        return false;
    auto pCopy = std::make_unique<TAiPersona>(*pSelected);
    pCopy->Name.clear();
    if (!Editor(*pCopy, Names()))
        return false;
    Add(std::move(pCopy));
    return true;
}

bool TAiPersonaListModel::Modify(const TEditor &Editor)
{
    TAiPersona *pSelected = Item(m_nItemIndex);
    if (!pSelected)
        return false;
    TAiPersona Edited(*pSelected);
    if (!Editor(Edited, Names()))
        return false;
    *pSelected = Edited;
    const QModelIndex Changed = index(m_nItemIndex);
    Q_EMIT dataChanged(Changed, Changed);
    Sort();
    return true;
}

void TAiPersonaListModel::Remove()
{
    const int nRemoved = m_nItemIndex;
    if (!Item(nRemoved))
        return;
    beginRemoveRows(QModelIndex(), nRemoved, nRemoved);
    m_lstItems.erase(m_lstItems.begin() + nRemoved);
    // With the default at 3, removing row 1 moves it to 2, removing row 3 hands it to row 0, and
    // removing row 4 leaves it. This is done before endRemoveRows, so a view that reads
    // IsDefaultRole in answer finds the new index.
    if (nRemoved == m_nDefaultIndex)
        m_nDefaultIndex = m_lstItems.empty() ? -1 : 0;
    else if (nRemoved < m_nDefaultIndex)
        --m_nDefaultIndex;
    endRemoveRows();
    // The row that took the removed one's place, else the new last one.
    SelectRow(std::min(nRemoved, Count() - 1));
    // The mark may have passed to a row the removal did not touch, so that row is announced
    // separately.
    if (m_nDefaultIndex >= 0) {
        const QModelIndex Default = index(m_nDefaultIndex);
        Q_EMIT dataChanged(Default, Default);
    }
}

void TAiPersonaListModel::SetDefault()
{
    m_nDefaultIndex = m_nItemIndex;
    // The old and the new default row both change their answer to IsDefaultRole; one signal over
    // the whole range covers them.
    if (Count() > 0)
        Q_EMIT dataChanged(index(0), index(Count() - 1));
}

void TAiPersonaListModel::Sort()
{
    const TAiPersona *pSelected = Item(m_nItemIndex);
    // A default index still beyond the list gives nullptr here and ends as -1 below.
    const TAiPersona *pDefault = Item(m_nDefaultIndex);
    const QModelIndexList OldPersistent = persistentIndexList();
    std::vector<const TAiPersona *> PersistentItems;
    for (const QModelIndex &Index : OldPersistent)
        PersistentItems.push_back(Item(Index.row()));

    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
    Q_EMIT layoutAboutToBeChanged();
    // Stable, so names the collator finds equal keep their present order.
    std::stable_sort(m_lstItems.begin(), m_lstItems.end(),
        [&Collator](const auto &a, const auto &b) { return Collator.compare(a->Name, b->Name) < 0; });
    QModelIndexList NewPersistent;
    for (const TAiPersona *pItem : PersistentItems)
        NewPersistent << index(IndexOf(pItem));
    changePersistentIndexList(OldPersistent, NewPersistent);
    Q_EMIT layoutChanged();

    m_nDefaultIndex = IndexOf(pDefault);
    SelectRow(IndexOf(pSelected));
}

// Compares addresses, not contents, so two entries with the same name stay distinct; nullptr gives
// -1.
int TAiPersonaListModel::IndexOf(const TAiPersona *pItem) const
{
    const auto it = std::find_if(
        m_lstItems.begin(), m_lstItems.end(), [pItem](const auto &pEntry) { return pEntry.get() == pItem; });
    return pItem && it != m_lstItems.end() ? int(it - m_lstItems.begin()) : -1;
}
