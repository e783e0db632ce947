// CSV/TSV imports from the database tree's pop-up menu and the database
// menu: the table import, the import with table creation and the batch
// import, through the dialogs the program's entry registers.
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "shell/CatalogWait.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QMenu>

#include <memory>

namespace {

// Accepts a missing model and gives null when no node is selected, so the callers' own tests cover
// both cases.
const TSqlExItem *SelectedImportItem(const TDBTreeModel *pModel)
{
    const TDBTreeNode *pNode = pModel ? pModel->Selected() : nullptr;
    return pNode ? pNode->Data() : nullptr;
}

} // namespace

// Both items keep object names by which the menu can be rearranged later, and their commands run
// inside GuardHandler.
void TfrmSqlEx::SetupImportMenu(QMenu *pMenu)
{
    QAction *menuDBBatchImport = pMenu->addAction(QStringLiteral("連続インポート(&I)..."));
    menuDBBatchImport->setObjectName(QStringLiteral("menuDBBatchImport"));
    QAction *menuDBImportWithCreateTable
        = pMenu->addAction(QStringLiteral("CSV/TSVファイルからテーブル作成（インポート） ..."));
    menuDBImportWithCreateTable->setObjectName(QStringLiteral("menuDBImportWithCreateTable"));
    connect(menuDBBatchImport, &QAction::triggered, this, [this] { GuardHandler([this] { BatchImportCommand(); }); });
    connect(menuDBImportWithCreateTable, &QAction::triggered, this,
        [this] { GuardHandler([this] { ImportWithCreateTableCommand(); }); });
}

// Fetches an empty result set of the selected table to describe its columns, then opens the import
// dialog on it. Read-only connections are turned away before a query is sent.
void TfrmSqlEx::TableImportCommand()
{
    const TSqlExItem *pItem = SelectedImportItem(m_TreeModel);
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection || pConnection->IsReadOnly() || !dynamic_cast<const TSqlExItemTB *>(pItem))
        return;
    const QString sFullTableName = pItem->ItemName();
    // A lambda that held a unique_ptr itself could not be copied. The shared holder makes it
    // copyable and gives the work a place to leave the result set for the code after the wait.
    auto Target = std::make_shared<std::unique_ptr<TDataSet>>();
    // The condition 0=1 is never true, so the query returns the columns without a row. For S.T the
    // text is "select * from S.T where 0=1". The table name is captured by value, so the work does
    // not depend on the tree item.
    WaitForCatalogWork(*pConnection, [Target, pConnection, sFullTableName] {
        *Target = pConnection->CreateResultSet(QStringLiteral("select * from ") + sFullTableName
            + QStringLiteral(" where 0=1"));
    });
    // Target owns the data set, and the dialog gets only a reference. The reference is good for
    // the length of this call and should not be kept beyond it.
    ShowTableImport(this, **Target, *pConnection, sFullTableName);
}

void TfrmSqlEx::ImportWithCreateTableCommand()
{
    const TSqlExItem *pItem = SelectedImportItem(m_TreeModel);
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pItem || !pConnection || !m_ImportDialogs.ImportWithCreateTable)
        return;
    // The contents are rebuilt whatever the dialog did, because no result is looked at here.
    m_ImportDialogs.ImportWithCreateTable(*pConnection);
    // The new table shows under the database node.
    if (TSqlExItemDB *pDB = m_DatabaseTree->FindItemDB(pItem->DatabaseName()))
        pDB->SetupDBContents();
}

void TfrmSqlEx::BatchImportCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection || pConnection->IsReadOnly() || !m_ImportDialogs.BatchImport)
        return;
    // Must come before the dialog. No result is used, so the import is stopped at this point only
    // if the call throws.
    ConfirmProductionDatabase(pConnection);
    m_ImportDialogs.BatchImport(*pConnection);
}

// TableImportCommand also comes through here, so with no dialog registered it ends in the base
// version.
int TfrmSqlEx::ShowTableImport(
    QWidget *pParent, TDataSet &DataSet, TKqExConnection &Connection, const QString &sFullTableName)
{
    if (!m_ImportDialogs.ImportTable)
        return IMainWindowService::ShowTableImport(pParent, DataSet, Connection, sFullTableName);
    return m_ImportDialogs.ImportTable(pParent, DataSet, Connection, sFullTableName);
}

int TfrmSqlEx::ShowCreateTestData(
    QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName, TDataSet &DataSet)
{
    if (!m_TransferDialogs.CreateTestData)
        return IMainWindowService::ShowCreateTestData(pOwner, Connection, sFullTableName, DataSet);
    return m_TransferDialogs.CreateTestData(pOwner, Connection, sFullTableName, DataSet);
}

// The three field lists are non-const references through which the dialog can return the chosen
// columns, rows and values.
int TfrmSqlEx::ShowPivotTableCondition(QWidget *pOwner, TDataSet &DataSet, QStringList &ssColumnFields,
    QStringList &ssRowFields, QStringList &ssValueFields)
{
    if (!m_TransferDialogs.PivotTableCondition)
        return IMainWindowService::ShowPivotTableCondition(pOwner, DataSet, ssColumnFields, ssRowFields, ssValueFields);
    return m_TransferDialogs.PivotTableCondition(pOwner, DataSet, ssColumnFields, ssRowFields, ssValueFields);
}

// The runner is handed back as a shared_ptr, so the caller shares ownership and can keep it after
// this call.
std::shared_ptr<TRunQueryToCsv> TfrmSqlEx::ShowRunQueryToCsv(QWidget *pOwner)
{
    if (!m_TransferDialogs.RunQueryToCsv)
        return IMainWindowService::ShowRunQueryToCsv(pOwner);
    return m_TransferDialogs.RunQueryToCsv(pOwner);
}
