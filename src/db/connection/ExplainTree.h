#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// One step of an execution plan.
class TExplainNode
{
public:
    // A node with that parent and text. It does not enter itself into the
    // parent's children: TExplainTree::AddChild does that.
    TExplainNode(TExplainNode *ParentNode, const QString &sText);

    const QString &Text() const { return m_sText; }
    void SetText(const QString &sText) { m_sText = sText; }
    TExplainNode *Parent() const { return m_Parent; }
    const std::vector<std::unique_ptr<TExplainNode>> &Children() const { return m_lstChildren; }
    // Whatever the filler attaches while it builds the plan; the node only
    // holds the value, so a shared object lives on after the tree is freed.
    const QVariant &Data() const { return m_Data; }
    void SetData(const QVariant &Data) { m_Data = Data; }
    // Number of ancestors: 0 for a root.
    int Level() const;

private:
    friend class TExplainTree;

    QString m_sText;
    TExplainNode *m_Parent;
    std::vector<std::unique_ptr<TExplainNode>> m_lstChildren;
    QVariant m_Data;
};

// The plan of one statement: root steps with their children, plus every node
// in the order of adding (so a parent always precedes its children).
class TExplainTree
{
public:
    TExplainTree() = default;
    TExplainTree(const TExplainTree &) = delete;
    TExplainTree &operator=(const TExplainTree &) = delete;

    // Appends a node to the children of ParentNode, or to the roots when
    // ParentNode is null, and to the flat list. On failure the tree is as before.
    TExplainNode *AddChild(TExplainNode *ParentNode, const QString &sText);
    // The node at a 0-based position of the flat list; EListError outside it.
    TExplainNode *GetItem(qsizetype nIdx) const;
    qsizetype Count() const { return m_lstItems.size(); }
    // The first root, or null for an empty tree.
    TExplainNode *TopItem() const;
    const std::vector<std::unique_ptr<TExplainNode>> &Roots() const { return m_lstRoots; }

private:
    std::vector<std::unique_ptr<TExplainNode>> m_lstRoots;
    std::vector<TExplainNode *> m_lstItems;
};

// One table that the plan accesses, with the indexes it uses on it.
class TExplainTableAccess
{
public:
    QString TableName;
    // The alias under which the statement uses the table; may be empty.
    QString TableAlias;
    QStringList IndexNames;
};

// Side information of one plan request.
class TExplainInfo
{
public:
    // Set by the caller: the filler also collects table and index usage.
    bool UseTableInfo() const { return m_bUseIndexInfo; }
    void SetUseTableInfo(bool bUse) { m_bUseIndexInfo = bUse; }
    // Texts the plan view marks in a node's text (full scans and the like).
    QStringList &MarkTokens() { return m_ssMarkTokens; }
    const QStringList &MarkTokens() const { return m_ssMarkTokens; }
    QList<std::shared_ptr<TExplainTableAccess>> &TableAccessList() { return m_TableAccessList; }
    const QList<std::shared_ptr<TExplainTableAccess>> &TableAccessList() const { return m_TableAccessList; }

private:
    bool m_bUseIndexInfo = false;
    QStringList m_ssMarkTokens;
    QList<std::shared_ptr<TExplainTableAccess>> m_TableAccessList;
};
