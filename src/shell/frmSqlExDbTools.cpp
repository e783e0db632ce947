// The database object tools' dialogs, the table editor's value dialogs and the
// map window as the main window offers them: the seam's members forward to
// what the program's entry registered, and the tree's pop-up writes template
// statements for a table into a new editor. The object sources, the current
// schema and the connection-status window of the database menu and the tree
// go through the tools' registered windows too.
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "shell/DBTreeModel.h"
#include "shell/KqMdiClientBase.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "ui/components/ModalResult.h"

#include <QMenu>
#include <QScopedValueRollback>

// Two kinds of members share the same groups of callbacks. Those that answer the service interface
// test their callback first and otherwise use the IMainWindowService version, so a caller gets an
// answer with nothing registered; the clear, follow and detach calls do nothing in that case. The
// commands take their target from the tree's selection and return silently when the node does not
// fit, there is no connection or the callback they need is unset. After the schema or table
// comment windows, caches and tree are refreshed only on an OK result.
bool TfrmSqlEx::CreateSqlStatement(
    QWidget *pParent, TKqExConnection *pConnection, const QString &sFullTableName, QString &sSql)
{
    if (!m_DbToolsDialogs.CreateSqlStatement)
        return IMainWindowService::CreateSqlStatement(pParent, pConnection, sFullTableName, sSql);
    return m_DbToolsDialogs.CreateSqlStatement(pParent, pConnection, sFullTableName, sSql);
}

bool TfrmSqlEx::DesignQuery(
    QWidget *pOwner, QWidget *pEditor, TKqExConnection &Connection, const QString &sDatabaseName, QString &sSql)
{
    if (!m_QueryBuilderWindows.DesignQuery)
        return IMainWindowService::DesignQuery(pOwner, pEditor, Connection, sDatabaseName, sSql);
    return m_QueryBuilderWindows.DesignQuery(pOwner, pEditor, Connection, sDatabaseName, sSql);
}

// Has no fallback to the base version: without a registered builder the call simply has no effect.
void TfrmSqlEx::ClearQueryBuilder()
{
    if (m_QueryBuilderWindows.ClearQueryBuilder)
        m_QueryBuilderWindows.ClearQueryBuilder();
}

int TfrmSqlEx::ShowCreateSourceString(QWidget *pOwner, const QString &sSql)
{
    if (!m_DbToolsDialogs.ShowCreateSourceString)
        return IMainWindowService::ShowCreateSourceString(pOwner, sSql);
    return m_DbToolsDialogs.ShowCreateSourceString(pOwner, sSql);
}

bool TfrmSqlEx::ShowSoftDeleteDisabler(
    QString &sCondition, TKqExConnection *pConnection, const QString &sFullTableName, TDataSet *pDataSet)
{
    if (!m_DbToolsDialogs.ShowSoftDeleteDisabler)
        return IMainWindowService::ShowSoftDeleteDisabler(sCondition, pConnection, sFullTableName, pDataSet);
    return m_DbToolsDialogs.ShowSoftDeleteDisabler(sCondition, pConnection, sFullTableName, pDataSet);
}

bool TfrmSqlEx::InputTableAlias(QWidget *pParent, const QString &sContents, QString &sAlias)
{
    if (!m_DbToolsDialogs.InputTableAlias)
        return IMainWindowService::InputTableAlias(pParent, sContents, sAlias);
    return m_DbToolsDialogs.InputTableAlias(pParent, sContents, sAlias);
}

void TfrmSqlEx::ShowBlobEditor(TDataSource *pDataSource, const QString &sFieldName)
{
    // Returning the base call ends this void method, so the base version and the registered editor
    // do not both run for one request.
    if (!m_TableValueDialogs.ShowBlobEditor)
        return IMainWindowService::ShowBlobEditor(pDataSource, sFieldName);
    m_TableValueDialogs.ShowBlobEditor(pDataSource, sFieldName);
}

// An unset callback makes this a no-op, unlike ShowBlobEditor, which hands the request to the base
// version.
void TfrmSqlEx::FollowBlobEditor(TDataSource *pDataSource, const QString &sFieldName)
{
    if (m_TableValueDialogs.FollowBlobEditor)
        m_TableValueDialogs.FollowBlobEditor(pDataSource, sFieldName);
}

void TfrmSqlEx::DetachBlobEditor()
{
    if (m_TableValueDialogs.DetachBlobEditor)
        m_TableValueDialogs.DetachBlobEditor();
}

bool TfrmSqlEx::ShowFieldChoiceColor(QWidget *pOwner, TDataSet &DataSet, QString &sFields)
{
    if (!m_TableValueDialogs.ShowFieldChoiceColor)
        return IMainWindowService::ShowFieldChoiceColor(pOwner, DataSet, sFields);
    return m_TableValueDialogs.ShowFieldChoiceColor(pOwner, DataSet, sFields);
}

// ssGeometries is a non-const reference, so the window can pass changed geometries back through
// it; the popups and the CRS name are input only.
int TfrmSqlEx::ShowMapGeometries(
    QStringList &ssGeometries, const QStringList &ssPopups, bool bEditMode, const QString &sCrsName)
{
    if (!m_MapWindow)
        return IMainWindowService::ShowMapGeometries(ssGeometries, ssPopups, bEditMode, sCrsName);
    return m_MapWindow(ssGeometries, ssPopups, bEditMode, sCrsName);
}

namespace {

// Gives null for a missing model, no selection or a node of another kind. A node without data is
// covered too, because dynamic_cast of a null pointer yields null, so callers need just one test.
const TSqlExItemTB *SelectedTable(const TDBTreeModel *pModel)
{
    const TDBTreeNode *pNode = pModel ? pModel->Selected() : nullptr;
    return pNode ? dynamic_cast<const TSqlExItemTB *>(pNode->Data()) : nullptr;
}

} // namespace

// The selected table gives the database name, the name gives the connection, and
// CreateSqlStatement fills the text. The editor is created last, so a cancelled dialog leaves no
// empty window behind.
void TfrmSqlEx::CreateQueryCommand()
{
    const TSqlExItemTB *pItem = SelectedTable(m_TreeModel);
    TKqExConnection *pConnection = pItem ? GetConnection(pItem->DatabaseName()) : nullptr;
    if (!pConnection)
        return;
    // The dialog may outlive a tree rebuild: keep the name, not the item.
    const QString sItemName = pItem->ItemName();
    QString sSql;
    // Calls the member and not the callback, so the base version answers when no dialog is
    // registered.
    if (!CreateSqlStatement(this, pConnection, sItemName, sSql))
        return;
    TfrmKqMdiClientBase *pDocument = NewSqlEditor(pConnection, sSql);
    pDocument->SetCaption(QStringLiteral("Query - ") + sItemName);
    // Formatting is optional: the editor already holds the statement and its caption at this
    // point.
    if (m_DbToolsDialogs.FormatSqlEditor)
        m_DbToolsDialogs.FormatSqlEditor(pDocument);
}

void TfrmSqlEx::ObjectSourceCommand()
{
    // The connection is searched upwards from the selected node, so the command works from a node
    // below the database as well as from the database itself.
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection || !pConnection->Connected() || !m_ObjectToolWindows.ObjectSource)
        return;
    m_ObjectToolWindows.ObjectSource(*pConnection);
}

void TfrmSqlEx::ChangeCurrentSchemaCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection || !pConnection->Connected() || !m_ObjectToolWindows.ChangeCurrentSchema)
        return;
    // Declared outside the block because it is read after the guard has restored the console flag.
    // The guard restores the flag as well when the window throws.
    int nResult = mrCancel;
    {
        // What the server says while the schema changes is not for the console.
        const QScopedValueRollback<bool> quiet(m_bConsoleMessageCancel, true);
        nResult = m_ObjectToolWindows.ChangeCurrentSchema(*pConnection);
    }
    if (nResult != mrOk)
        return;
    // Climbs to the enclosing database node: from a table below a schema below a database it
    // passes two nodes and stops at the third. That node is selected before the reload, because
    // the reload rebuilds what lies beneath it. m_TreeModel needs no test here, since without a
    // model there was no connection and the command has already returned.
    for (TDBTreeNode *pNode = m_TreeModel->Selected(); pNode; pNode = pNode->Parent())
        if (dynamic_cast<TSqlExItemDB *>(pNode->Data())) {
            m_TreeModel->Select(pNode);
            ReloadCurrentCommand();
            return;
        }
}

void TfrmSqlEx::ConnectionStatusCommand()
{
    if (m_ObjectToolWindows.ConnectionStatus)
        m_ObjectToolWindows.ConnectionStatus();
}

// Needs no connection: the name of the selected database is passed on as it is, and it is empty
// when no item is selected.
void TfrmSqlEx::CompareSchemaCommand()
{
    if (m_ObjectToolWindows.CompareSchema)
        m_ObjectToolWindows.CompareSchema(SelectedDatabaseName());
}

void TfrmSqlEx::EditTableCommentsCommand()
{
    TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    auto *pSchema = pNode ? dynamic_cast<TSqlExItemSC *>(pNode->Data()) : nullptr;
    if (!pSchema || !pSchema->Connection() || !m_ObjectToolWindows.EditTableComments)
        return;
    // The tree's own comment commands keep going when the editor fails.
    try {
        if (m_ObjectToolWindows.EditTableComments(*pSchema->Connection(), pSchema->ItemName()) != mrOk)
            return;
        // The cached table list is dropped before the node reloads, since a reload served from the
        // cache could bring back the old comments.
        pSchema->Connection()->ClearTableListCache();
        pSchema->Reload();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Table comments: ") + QString::fromUtf8(e.what()));
    }
}

void TfrmSqlEx::EditTableAndColumnCommentCommand()
{
    const TDBTreeNode *pNode = m_TreeModel ? m_TreeModel->Selected() : nullptr;
    const auto *pTable = pNode ? dynamic_cast<const TSqlExItemTB *>(pNode->Data()) : nullptr;
    if (!pTable || !pTable->Connection() || !m_ObjectToolWindows.EditComment)
        return;
    // A failure ends in the log and not with the caller. Exceptions not derived from
    // std::exception still pass through.
    try {
        m_ObjectToolWindows.EditComment(*pTable->Connection(), pTable->ItemName());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Table and column comments: ") + QString::fromUtf8(e.what()));
    }
}

// Turns the dialog's integer result into a bool, where IDOK alone counts as true. pOwner reaches
// the base version only; the callback takes no owner.
bool TfrmSqlEx::EditTableComment(QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName)
{
    if (!m_ObjectToolWindows.EditComment)
        return IMainWindowService::EditTableComment(pOwner, Connection, sFullTableName);
    return m_ObjectToolWindows.EditComment(Connection, sFullTableName) == IDOK;
}
