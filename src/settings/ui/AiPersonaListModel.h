#pragma once

#include "settings/AiPersona.h"

#include <QAbstractListModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The options dialog's working list of AI assistants or of embedding models:
// copies of the options' entries, edited freely and written back only on OK.
// It keeps the selected row and the default index (held by the dialog, so
// the model works on the dialog's field) on the same objects through every
// sort, add and removal.
class TAiPersonaListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum TRole
    {
        IsDefaultRole = Qt::UserRole + 1,
        ModelRole,
        ServiceRole,
        UrlRole,
    };

    // The editor of one entry: true on OK, with the entry written; false
    // leaves it as it was. Gets the names in use for its duplicate check.
    using TEditor = std::function<bool(TAiPersona &, const QStringList &)>;

    // bEmbedding: only the five fields an embedding model uses are written
    // back.
    TAiPersonaListModel(qint32 &nDefaultIndex, bool bEmbedding, QObject *pParent = nullptr);
    ~TAiPersonaListModel() override;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int nRole = Qt::DisplayRole) const override;

    // Copies every entry; the default entry becomes the selected one.
    void Assign(const std::vector<std::unique_ptr<TAiPersona>> &Source, qint32 nDefaultIndex);
    // Resizes Target to this list (entries that remain keep their identity,
    // new ones start empty) and copies the entries by position.
    void AssignTo(std::vector<std::unique_ptr<TAiPersona>> &Target) const;

    int Count() const { return int(m_lstItems.size()); }
    TAiPersona *Item(int nIndex) const;
    QStringList Names() const;
    qint32 DefaultIndex() const { return m_nDefaultIndex; }
    // -1 when nothing is selected.
    int ItemIndex() const { return m_nItemIndex; }
    void SetItemIndex(int nIndex);

    // The handlers of the list's buttons. Add, copy-add and modify run the
    // editor (on a copy, so a failing editor changes nothing) and answer
    // whether it accepted; the others need a selection and do nothing
    // without one, but set-default, which then clears the default.
    bool AddNew(const TEditor &Editor);
    bool CopyAdd(const TEditor &Editor);
    bool Modify(const TEditor &Editor);
    void Remove();
    void SetDefault();
    // By name, ignoring case, in the user's locale; the selected object and
    // the default object keep their marks.
    void Sort();

    // Fired whenever the selected row changes.
    std::function<void()> OnItemIndexChanged;

private:
    void Add(std::unique_ptr<TAiPersona> pItem);
    // Selects the row and tells the view, also when the number stays.
    void SelectRow(int nIndex);
    int IndexOf(const TAiPersona *pItem) const;

    qint32 &m_nDefaultIndex;
    bool m_bEmbedding;
    int m_nItemIndex = -1;
    std::vector<std::unique_ptr<TAiPersona>> m_lstItems;
};
