/*
 * Keeps a tree of owned nodes under a hidden root and presents it to Qt as a one-column item
 * model. Calls on a node that add or remove rows go to the model's Insert and Remove, which
 * announce the rows around the change; other visible changes end in Changed. Model indexes carry
 * the raw node pointer, so an index must not be used after its node is gone. Selection and
 * expansion requests go out as signals, while reports from the view are stored without a signal,
 * so the two sides do not call each other in a loop.
 */
#include "shell/DBTreeModel.h"

#include "shell/SqlExItem.h"

#include <QMimeData>

namespace {

const QString kNodeMimeType = QStringLiteral("application/x-velq-dbtreenode");

} // namespace

TDBTreeNode::~TDBTreeNode() = default;

// Searches the siblings one by one, so the cost grows with the width of the branch. The hidden
// root gives 0; a node its parent no longer holds gives -1, as happens while Remove frees it.
int TDBTreeNode::Index() const
{
    if (!m_pParent)
        return 0;
    const auto &siblings = m_pParent->m_lstChildren;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

// Starts at -1 to leave the hidden root out of the count: a top node has one ancestor and gets 0,
// its child gets 1.
int TDBTreeNode::Level() const
{
    int nLevel = -1;
    for (const TDBTreeNode *p = m_pParent; p; p = p->m_pParent)
        ++nLevel;
    return nLevel;
}

void TDBTreeNode::SetText(const QString &sText)
{
    if (m_sText == sText)
        return;
    m_sText = sText;
    m_pModel->Changed(this);
}

void TDBTreeNode::SetImageIndex(int nIndex)
{
    if (m_nImageIndex == nIndex)
        return;
    m_nImageIndex = nIndex;
    m_pModel->Changed(this);
}

// The old object is freed by the assignment, at a moment when the node already holds the new one.
// The back pointer is set before the change is announced, because the view may read the data at
// once.
void TDBTreeNode::SetData(std::unique_ptr<TSqlExItem> Data)
{
    m_Data = std::move(Data);
    if (m_Data)
        m_Data->m_TreeNode = this;
    m_pModel->Changed(this);
}

// No change is signalled, and the object's m_TreeNode still names this node until the new owner
// sets it.
std::unique_ptr<TSqlExItem> TDBTreeNode::TakeData()
{
    return std::move(m_Data);
}

TDBTreeNode *TDBTreeNode::AddChild(const QString &sText, int nImageIndex, std::unique_ptr<TSqlExItem> Data)
{
    return m_pModel->Insert(this, sText, nImageIndex, std::move(Data));
}

void TDBTreeNode::DeleteChildren()
{
    // Without children the range would run from 0 to -1, which beginRemoveRows does not accept.
    if (!m_lstChildren.empty())
        m_pModel->Remove(this, 0, Count() - 1);
}

// The hidden root has no parent and stays. For other nodes Remove frees this object, so nothing
// may touch its members after the call.
void TDBTreeNode::Delete()
{
    if (m_pParent)
        m_pModel->Remove(m_pParent, Index(), Index());
}

void TDBTreeNode::SetExpanded(bool bExpanded)
{
    // An unchanged state sends no signal, so a repeated request does not reach the view.
    if (m_bExpanded == bExpanded)
        return;
    m_bExpanded = bExpanded;
    emit m_pModel->ExpandRequested(m_pModel->IndexOf(this), bExpanded);
}

void TDBTreeNode::Collapse(bool bRecurse)
{
    // Children are collapsed before their parent, so a branch opened again later shows its nodes
    // closed.
    if (bRecurse)
        for (const auto &child : m_lstChildren)
            child->Collapse(true);
    SetExpanded(false);
}

void TDBTreeNode::Repaint()
{
    m_pModel->Changed(this);
}

TDBTreeModel::TDBTreeModel(QObject *pParent)
    : QAbstractItemModel(pParent)
    , m_Root(new TDBTreeNode(this, nullptr))
{
    m_Root->m_bExpanded = true;
}

TDBTreeModel::~TDBTreeModel()
{
    // Data objects may look at the tree while they go; the tree is whole
    // until the last of them is freed.
    for (TDBTreeNode *pNode : AllNodes())
        pNode->m_Data.reset();
}

TDBTreeNode *TDBTreeModel::NodeOf(const QModelIndex &Index) const
{
    return Index.isValid() ? static_cast<TDBTreeNode *>(Index.internalPointer()) : nullptr;
}

QModelIndex TDBTreeModel::IndexOf(const TDBTreeNode *pNode) const
{
    // The hidden root maps to the invalid index, which is how Qt names the parent of the top rows.
    // Insert and Remove rely on this when they work directly below the root.
    if (!pNode || pNode == m_Root.get() || !pNode->m_pParent)
        return {};
    return createIndex(pNode->Index(), 0, const_cast<TDBTreeNode *>(pNode));
}

// Walks depth first and returns a snapshot. The pointers hold until nodes are next removed, so
// callers may change data while looping over it.
std::vector<TDBTreeNode *> TDBTreeModel::AllNodes() const
{
    std::vector<TDBTreeNode *> nodes;
    std::function<void(TDBTreeNode *)> walk = [&](TDBTreeNode *pNode) {
        for (const auto &child : pNode->m_lstChildren) {
            nodes.push_back(child.get());
            walk(child.get());
        }
    };
    walk(m_Root.get());
    return nodes;
}

void TDBTreeModel::Clear()
{
    m_Root->DeleteChildren();
}

void TDBTreeModel::Select(TDBTreeNode *pNode)
{
    m_pSelected = pNode;
    emit SelectRequested(IndexOf(pNode));
}

void TDBTreeModel::SetExpandedFromView(TDBTreeNode *pNode, bool bExpanded)
{
    if (pNode)
        pNode->m_bExpanded = bExpanded;
}

TDBTreeNode *TDBTreeModel::Insert(TDBTreeNode *pParent, const QString &sText, int nImageIndex,
                                  std::unique_ptr<TSqlExItem> Data)
{
    const int nRow = pParent->Count();
    // New nodes go to the end: with three children present the new row is 3, given as both first
    // and last.
    beginInsertRows(IndexOf(pParent), nRow, nRow);
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TDBTreeNode> node(new TDBTreeNode(this, pParent));
    node->m_sText = sText;
    node->m_nImageIndex = nImageIndex;
    node->m_Data = std::move(Data);
    if (node->m_Data)
        node->m_Data->m_TreeNode = node.get();
    TDBTreeNode *pNode = node.get();
    pParent->m_lstChildren.push_back(std::move(node));
    endInsertRows();
    return pNode;
}

// Both ends of the range are inclusive, and nFirst must not exceed nLast.
void TDBTreeModel::Remove(TDBTreeNode *pParent, int nFirst, int nLast)
{
    // Must come before the nodes are freed, or m_pSelected would point to a deleted node. No
    // SelectRequested is sent.
    for (int i = nFirst; i <= nLast; ++i)
        ForgetSelectionIn(pParent->Item(i));
    beginRemoveRows(IndexOf(pParent), nFirst, nLast);
    auto first = pParent->m_lstChildren.begin() + nFirst;
    auto last = pParent->m_lstChildren.begin() + nLast + 1;
    // Taken out first: a data object freed with its node sees a tree that
    // no longer holds it.
    std::vector<std::unique_ptr<TDBTreeNode>> removed(std::make_move_iterator(first), std::make_move_iterator(last));
    pParent->m_lstChildren.erase(first, last);
    endRemoveRows();
    // An emptied branch counts as collapsed, so a later Expand signals the view again; the hidden
    // root stays expanded.
    if (pParent->m_lstChildren.empty() && pParent != m_Root.get())
        pParent->m_bExpanded = false;
    removed.clear();
}

void TDBTreeModel::ForgetSelectionIn(const TDBTreeNode *pNode)
{
    // Climbs from the selected node to the root instead of searching the branch, so the cost is
    // only the depth of the selection.
    for (const TDBTreeNode *p = m_pSelected; p; p = p->m_pParent)
        if (p == pNode) {
            m_pSelected = nullptr;
            return;
        }
}

void TDBTreeModel::Changed(TDBTreeNode *pNode)
{
    const QModelIndex index = IndexOf(pNode);
    if (index.isValid())
        emit dataChanged(index, index);
}

QModelIndex TDBTreeModel::index(int nRow, int nColumn, const QModelIndex &Parent) const
{
    const TDBTreeNode *pParent = Parent.isValid() ? NodeOf(Parent) : m_Root.get();
    if (nColumn != 0 || nRow < 0 || nRow >= pParent->Count())
        return {};
    return createIndex(nRow, 0, pParent->Item(nRow));
}

QModelIndex TDBTreeModel::parent(const QModelIndex &Index) const
{
    const TDBTreeNode *pNode = NodeOf(Index);
    // A top node's parent is the hidden root, which IndexOf turns into the invalid index Qt
    // expects.
    return pNode ? IndexOf(pNode->m_pParent) : QModelIndex();
}

int TDBTreeModel::rowCount(const QModelIndex &Parent) const
{
    const TDBTreeNode *pNode = Parent.isValid() ? NodeOf(Parent) : m_Root.get();
    return pNode ? pNode->Count() : 0;
}

int TDBTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TDBTreeModel::hasChildren(const QModelIndex &Parent) const
{
    return rowCount(Parent) > 0;
}

QVariant TDBTreeModel::data(const QModelIndex &Index, int nRole) const
{
    const TDBTreeNode *pNode = NodeOf(Index);
    if (!pNode)
        return {};
    TSqlExItem *pItem = pNode->Data();
    switch (nRole) {
    case Qt::DisplayRole:
        return pNode->Text();
    case Qt::DecorationRole:
        // An image index of -1 means no picture; the null value also tells TextRect to reserve no
        // room for an icon.
        if (ImageProvider && pNode->ImageIndex() >= 0)
            return ImageProvider(pNode->ImageIndex());
        return {};
    case ImageIndexRole:
        return pNode->ImageIndex();
    case CommentRole:
        return pItem ? pItem->GetComment() : QString();
    case ColorRole:
        return pItem && ColorProvider ? ColorProvider(*pNode) : QColor();
    case FilterLineRole:
        return dynamic_cast<TSqlExItemFilter *>(pItem) != nullptr;
    // The filter text belongs to the schema's data object, so the filter line reads it from its
    // parent node.
    case FilterTextRole: {
        const TDBTreeNode *pParent = pNode->Parent();
        const auto *pSchema = pParent ? dynamic_cast<const TSqlExItemSC *>(pParent->Data()) : nullptr;
        return pSchema ? pSchema->Filter() : QString();
    }
    default:
        return {};
    }
}

Qt::ItemFlags TDBTreeModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Matches mimeData, which has nothing to offer for a node without data.
    if (NodeOf(Index)->Data())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TDBTreeModel::mimeTypes() const
{
    return { kNodeMimeType, QStringLiteral("text/plain") };
}

// Only the first index is dragged. The node travels as its address in decimal text, which has
// meaning only inside this process and while the node lives; other programs can use the plain item
// name.
QMimeData *TDBTreeModel::mimeData(const QModelIndexList &Indexes) const
{
    if (Indexes.isEmpty())
        return nullptr;
    const TDBTreeNode *pNode = NodeOf(Indexes.first());
    if (!pNode || !pNode->Data())
        return nullptr;
    auto *pMime = new QMimeData;
    // Receivers inside the program find the node through the model again.
    pMime->setData(kNodeMimeType, QByteArray::number(quintptr(pNode)));
    pMime->setText(pNode->Data()->ItemName());
    return pMime;
}
