// Registering databases from the main window: the database menu (and the
// tree's pop-up menu) open the definition list window.
#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QMenu>

// Opens the registered definition list window from a menu item and then brings the tree, its
// colours and the tabs up to date. The selection helpers that other commands build on live here
// too. They start at the tree's selected node, accept a missing model or node, and answer with
// null, an empty string or no value. SelectedDatabaseConnection climbs through the parents, while
// the others look at the selected node alone.
void TfrmSqlEx::SetupDefinitionMenu(QMenu *pMenu)
{
    QAction *menuSqlAddDatabase = pMenu->addAction(QStringLiteral("データベースの追加と削除(&D)..."));
    menuSqlAddDatabase->setObjectName(QStringLiteral("menuSqlAddDatabase"));
    connect(menuSqlAddDatabase, &QAction::triggered, this, [this] { GuardHandler([this] { ShowDatabaseList(); }); });
}

// A table whose database is not connected counts as no selection, so a non-null result comes with
// a live connection.
TSqlExItemTB *TfrmSqlEx::SelectedTableItem() const
{
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    auto *pItem = pNode ? dynamic_cast<TSqlExItemTB *>(pNode->Data()) : nullptr;
    return pItem && pItem->Connection() && pItem->Connection()->Connected() ? pItem : nullptr;
}

QString TfrmSqlEx::SelectedDatabaseName() const
{
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    const TSqlExItem *pItem = pNode ? pNode->Data() : nullptr;
    return pItem ? pItem->DatabaseName() : QString();
}

// The nearest connection wins: the search begins at the node itself and goes up until an item has
// one.
TKqExConnection *TfrmSqlEx::SelectedDatabaseConnection() const
{
    for (const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr; pNode; pNode = pNode->Parent())
        if (const TSqlExItem *pItem = pNode->Data(); pItem && pItem->Connection())
            return pItem->Connection();
    return nullptr;
}

// No value means no item is selected, which a caller can tell apart from an item with an empty
// name.
std::optional<QString> TfrmSqlEx::SelectedItemName() const
{
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    if (const TSqlExItem *pItem = pNode ? pNode->Data() : nullptr)
        return pItem->ItemName();
    return std::nullopt;
}

// The refresh below runs even when no window is registered.
void TfrmSqlEx::ShowDatabaseList()
{
    if (m_DefinitionListWindow)
        m_DefinitionListWindow();
    // The window stored every change at once: the tree, its colours and the
    // tabs follow the store now.
    ReloadDB();
    UpdateDatabaseTreeColor();
    SetupTabControl();
}
