// Opening a table by its name from the database tree's pop-up menu.
#include "db/connection/KqExConnection.h"
#include "shell/CatalogWait.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <memory>

namespace {

const TSqlExItem *SelectedItem(const TDBTreeModel *pModel)
{
    const TDBTreeNode *pNode = pModel ? pModel->Selected() : nullptr;
    return pNode ? pNode->Data() : nullptr;
}

} // namespace

void TfrmSqlEx::ShowOpenTableCommand()
{
    const TSqlExItem *pItem = SelectedItem(m_TreeModel);
    TKqExConnection *pConnection = pItem ? GetConnection(pItem->DatabaseName()) : nullptr;
    if (!pConnection || !m_OpenTableWindow)
        return;
    // The schema to preselect: the database's current one, the schema's own,
    // or the schema part of the table's name.
    QString sSchema;
    if (dynamic_cast<const TSqlExItemSC *>(pItem)) {
        sSchema = pItem->ItemName();
    } else if (dynamic_cast<const TSqlExItemTB *>(pItem)) {
        QString sTable;
        pConnection->SepalateFullObjectName(pItem->ItemName(), sSchema, sTable);
    } else {
        auto Schema = std::make_shared<QString>();
        WaitForCatalogWork(*pConnection, [Schema, pConnection] { *Schema = pConnection->GetCurrentSchema(); });
        sSchema = *Schema;
    }
    const QString sFullTableName = m_OpenTableWindow(pConnection, sSchema);
    if (!sFullTableName.isEmpty())
        OpenTable(pConnection, sFullTableName);
}
