/*
 * Keeps a plan in two views: a tree in which each node owns its children, and a flat list of plain
 * pointers in order of adding. AddChild fills both, and no method here removes a node.
 */
#include "db/connection/ExplainTree.h"

#include "core/ListErrors.h"

TExplainNode::TExplainNode(TExplainNode *ParentNode, const QString &sText)
    : m_sText(sText)
    , m_Parent(ParentNode)
{
}

int TExplainNode::Level() const
{
    int nLevel = 0;
    for (const TExplainNode *p = m_Parent; p; p = p->m_Parent)
        ++nLevel;
    return nLevel;
}

TExplainNode *TExplainTree::AddChild(TExplainNode *ParentNode, const QString &sText)
{
    // ParentNode must belong to this tree, or the flat list would point at a node another tree
    // owns.
    auto node = std::make_unique<TExplainNode>(ParentNode, sText);
    TExplainNode *pNode = node.get();
    // Room in the flat list first, so that nothing can fail once the node sits
    // in its parent's children.
    m_lstItems.reserve(m_lstItems.size() + 1);
    (ParentNode ? ParentNode->m_lstChildren : m_lstRoots).push_back(std::move(node));
    // Cannot reallocate, thanks to the reserve above.
    m_lstItems.push_back(pNode);
    return pNode;
}

TExplainNode *TExplainTree::GetItem(qsizetype nIdx) const
{
    // Checked before the cast, which would turn a negative index into a huge one.
    CheckListIndex(nIdx, Count());
    return m_lstItems[static_cast<size_t>(nIdx)];
}

TExplainNode *TExplainTree::TopItem() const
{
    return m_lstRoots.empty() ? nullptr : m_lstRoots.front().get();
}
