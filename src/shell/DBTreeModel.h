#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

class TSqlExItem;
class TDBTreeModel;

// One node of the database tree: a text, an image index, the node's data
// object (owned) and its children. Nodes are changed only through their
// model, so that a view over it follows every change.
class TDBTreeNode
{
public:
    TDBTreeNode(const TDBTreeNode &) = delete;
    TDBTreeNode &operator=(const TDBTreeNode &) = delete;
    ~TDBTreeNode();

    const QString &Text() const { return m_sText; }
    int ImageIndex() const { return m_nImageIndex; }
    TSqlExItem *Data() const { return m_Data.get(); }
    TDBTreeNode *Parent() const { return m_pParent; }
    int Count() const { return int(m_lstChildren.size()); }
    bool HasChildren() const { return !m_lstChildren.empty(); }
    TDBTreeNode *Item(int nIndex) const { return m_lstChildren.at(size_t(nIndex)).get(); }
    TDBTreeNode *GetFirstChild() const { return HasChildren() ? Item(0) : nullptr; }
    // Position among the parent's children.
    int Index() const;
    // 0 for the top nodes (the root "データベース").
    int Level() const;
    bool Expanded() const { return m_bExpanded; }
    TDBTreeModel &Owner() const { return *m_pModel; }

    void SetText(const QString &sText);
    void SetImageIndex(int nIndex);
    // The node takes the object and becomes its node; none frees the old one.
    void SetData(std::unique_ptr<TSqlExItem> Data);
    // Hands the data object out without freeing it.
    std::unique_ptr<TSqlExItem> TakeData();
    TDBTreeNode *AddChild(const QString &sText, int nImageIndex = -1, std::unique_ptr<TSqlExItem> Data = {});
    // Deletes the children (their data objects with them).
    void DeleteChildren();
    // Deletes this node from its parent; the node is gone afterwards.
    void Delete();
    void SetExpanded(bool bExpanded);
    void Expand() { SetExpanded(true); }
    // Collapses the node and, with bRecurse, every node below it.
    void Collapse(bool bRecurse);
    // Shows the node changed (a comment or colour that the view draws).
    void Repaint();

private:
    friend class TDBTreeModel;
    TDBTreeNode(TDBTreeModel *pModel, TDBTreeNode *pParent) : m_pModel(pModel), m_pParent(pParent) { }

    TDBTreeModel *m_pModel;
    TDBTreeNode *m_pParent;
    QString m_sText;
    int m_nImageIndex = -1;
    bool m_bExpanded = false;
    std::unique_ptr<TSqlExItem> m_Data;
    std::vector<std::unique_ptr<TDBTreeNode>> m_lstChildren;
};

// The model of the database tree: the nodes under one hidden root, their
// expanded state and the selected node. The state lives here so that the
// tree works without a view (tests, headless callers); a view follows the
// requests the model signals and reports the user's expansions back.
class TDBTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum TRole
    {
        ImageIndexRole = Qt::UserRole + 1,
        CommentRole,
        ColorRole, // the colour mark as a QColor, invalid for none
        FilterLineRole, // the node is a schema's filter line
        FilterTextRole, // the filter of the filter line's schema
    };

    explicit TDBTreeModel(QObject *pParent = nullptr);
    ~TDBTreeModel() override;

    // The hidden root; its children are the tree's top nodes.
    TDBTreeNode *Root() const { return m_Root.get(); }
    TDBTreeNode *NodeOf(const QModelIndex &Index) const;
    QModelIndex IndexOf(const TDBTreeNode *pNode) const;
    // Every node in display order (parents before their children).
    std::vector<TDBTreeNode *> AllNodes() const;
    // Deletes every node.
    void Clear();

    TDBTreeNode *Selected() const { return m_pSelected; }
    // Selects the node (none clears the selection) and tells the view.
    void Select(TDBTreeNode *pNode);
    // What the view reports: the user selected or expanded a node.
    void SetSelectedFromView(TDBTreeNode *pNode) { m_pSelected = pNode; }
    void SetExpandedFromView(TDBTreeNode *pNode, bool bExpanded);

    // The pictures of the image indexes.
    std::function<QIcon(int nImageIndex)> ImageProvider;
    // The colour mark of a node with data; none gives no mark.
    std::function<QColor(const TDBTreeNode &Node)> ColorProvider;

    QModelIndex index(int nRow, int nColumn, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Index) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int nRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;

signals:
    // The view is to expand or collapse the node's row.
    void ExpandRequested(const QModelIndex &Index, bool bExpanded);
    // The view is to make the node current (an invalid index: none).
    void SelectRequested(const QModelIndex &Index);

private:
    friend class TDBTreeNode;
    TDBTreeNode *Insert(TDBTreeNode *pParent, const QString &sText, int nImageIndex, std::unique_ptr<TSqlExItem> Data);
    void Remove(TDBTreeNode *pParent, int nFirst, int nLast);
    void Changed(TDBTreeNode *pNode);
    // Forgets the selection when it lies inside the branch of pNode.
    void ForgetSelectionIn(const TDBTreeNode *pNode);

    std::unique_ptr<TDBTreeNode> m_Root;
    TDBTreeNode *m_pSelected = nullptr;
};
