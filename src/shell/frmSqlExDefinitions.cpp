// Registering databases from the main window: the database menu and the
// tree's pop-up menu open the definition list window.
#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QMenu>

namespace {

const QString kAddDatabaseCaption = QStringLiteral("データベースの追加と削除(&D)...");

} // namespace

void TfrmSqlEx::SetupDefinitionMenu(QMenu *pMenu)
{
    QAction *menuSqlAddDatabase = pMenu->addAction(kAddDatabaseCaption);
    menuSqlAddDatabase->setObjectName(QStringLiteral("menuSqlAddDatabase"));
    connect(menuSqlAddDatabase, &QAction::triggered, this, [this] { GuardHandler([this] { ShowDatabaseList(); }); });
}

void TfrmSqlEx::ShowTreeMenu(const QPoint &Pos)
{
    QMenu menu(this);
    QAction *popmenuDBAddDatabase = menu.addAction(kAddDatabaseCaption);
    connect(popmenuDBAddDatabase, &QAction::triggered, this, [this] { GuardHandler([this] { ShowDatabaseList(); }); });
    if (TreeMenuOpensTableByName()) {
        QAction *popmenuShowOpenTableWindow = menu.addAction(QStringLiteral("テーブル名を指定して開く ..."));
        popmenuShowOpenTableWindow->setObjectName(QStringLiteral("popmenuShowOpenTableWindow"));
        connect(popmenuShowOpenTableWindow, &QAction::triggered, this,
            [this] { GuardHandler([this] { ShowOpenTableCommand(); }); });
    }
    if (TreeMenuCreatesQuery()) {
        QAction *popmenuDBCreateQuery = menu.addAction(QStringLiteral("SQLの生成..."));
        popmenuDBCreateQuery->setObjectName(QStringLiteral("popmenuDBCreateQuery"));
        connect(popmenuDBCreateQuery, &QAction::triggered, this,
            [this] { GuardHandler([this] { CreateQueryCommand(); }); });
    }
    if (auto *pTable = SelectedTableItem()) {
        QAction *popmenuTableWithCondition = menu.addAction(QStringLiteral("条件を指定して開く..."));
        popmenuTableWithCondition->setObjectName(QStringLiteral("popmenuTableWithCondition"));
        // Always a new window, the condition dialog first; no reuse.
        connect(popmenuTableWithCondition, &QAction::triggered, this, [this, pTable] {
            GuardHandler([this, pTable] {
                OpenTable(pTable->Connection(), pTable->ItemName(), pTable->GetObjectType(), pTable->GetComment(),
                    GlobalOption().DBMaxRecords, true);
            });
        });
    }
    AddImportTreeItems(menu);
    AddTableSpecificationTreeItems(menu);
    AddAiTreeItems(menu);
    AddDbToolsTreeItems(menu);
    AddTransactionTreeItems(menu);
    if (!SelectedDatabaseName().isEmpty()) {
        QAction *popmenuDBERReverse = menu.addAction(QStringLiteral("ER図のリバース生成(&E)..."));
        connect(popmenuDBERReverse, &QAction::triggered, this, [this] { GuardHandler([this] { ERReverseCommand(); }); });
    }
    AddAddonTreeItems(menu);
    SettingPopMenuOwnerDraw(&menu);
    menu.exec(treeDatabase->viewport()->mapToGlobal(Pos));
}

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

TKqExConnection *TfrmSqlEx::SelectedDatabaseConnection() const
{
    for (const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr; pNode; pNode = pNode->Parent())
        if (const TSqlExItem *pItem = pNode->Data(); pItem && pItem->Connection())
            return pItem->Connection();
    return nullptr;
}

std::optional<QString> TfrmSqlEx::SelectedItemName() const
{
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    if (const TSqlExItem *pItem = pNode ? pNode->Data() : nullptr)
        return pItem->ItemName();
    return std::nullopt;
}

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
