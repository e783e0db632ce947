/*
 * Answers the SQL editor's requests by passing them on to the main window. The window is looked up
 * through ShellServices() on every call, so the host holds no pointer to it and has no state to
 * keep in step. Each method has its own fallback for a missing main window: an empty result, a
 * mode that is off, a command that does nothing, or success where the base class also reports
 * success. The ISqlQueryHost defaults further down serve hosts that override just the pure virtual
 * methods.
 */
#include "editor/SqlQueryHost.h"

#include "core/ShellServices.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/DataSourceStore.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/ConnectionNames.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

// Answers from the main window: its tree's databases with the ODBC data
// sources, its open connections and the database of the tree's selection.
// Without a main window the registered names come straight from the
// definition store.
class TMainWindowHost : public ISqlQueryHost
{
public:
    QStringList EnumDatabase() const override
    {
        if (const TfrmSqlEx *pMain = Main())
            return pMain->EnumDatabase(true);
        QStringList ssNames;
        CreateSettings(DataSourcesKeyPath(), true)->GetValueNames(ssNames);
        // The sub-tree option is read once and captured, so that a single rule holds for the whole
        // sort; the comparison depends on it, and a rule changing midway would break the strict
        // order std::sort needs.
        const bool bSubTree = GlobalOption().GenDBTreeUsingSubTree;
        std::sort(ssNames.begin(), ssNames.end(), [bSubTree](const QString &a, const QString &b) {
            return CompareConnectionNames(a, b, bSubTree) < 0;
        });
        return ssNames;
    }
    TKqExConnection *GetConnection(const QString &sDatabaseName) const override
    {
        const TfrmSqlEx *pMain = Main();
        return pMain ? pMain->GetConnection(sDatabaseName) : nullptr;
    }
    TKqExConnection *SelectedConnection() const override
    {
        TfrmSqlEx *pMain = Main();
        if (!pMain)
            return nullptr;
        // A schema, folder or table selected below a database stands for it.
        for (TDBTreeNode *pNode = pMain->TreeModel().Selected(); pNode; pNode = pNode->Parent()) {
            // The nearest database node ends the walk, even when its connection is null. A
            // selection with no database node above it runs out of parents and gives none.
            if (const auto *pDB = dynamic_cast<const TSqlExItemDB *>(pNode->Data()))
                return pDB->Connection();
        }
        return nullptr;
    }
    QList<TfrmKqMdiClientBase *> DocumentsByActivation() const override
    {
        QList<TfrmKqMdiClientBase *> documents;
        TfrmSqlEx *pMain = Main();
        auto *pArea = pMain ? pMain->findChild<QMdiArea *>() : nullptr;
        if (!pArea)
            return documents;
        const QList<QMdiSubWindow *> subs = pArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        // Qt lists the windows in the order they were activated, the latest last, so walking
        // backwards puts the most recent first. Sub-windows whose widget is not a
        // TfrmKqMdiClientBase are left out.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>((*it)->widget()))
                documents << pDocument;
        return documents;
    }
    void SetStatusBarText(int nIndex, const QString &sText) override
    {
        if (TfrmSqlEx *pMain = Main())
            pMain->SetStatusBarText(nIndex, sText);
    }
    int WindowsVersion() const override
    {
        TfrmSqlEx *pMain = Main();
        return pMain ? pMain->WindowsVersion() : 100;
    }
    // In these mode queries the first Main() guards the second: without a main window no mode is
    // in force.
    bool IsCloseSequence() const override { return Main() && Main()->IsCloseSequence(); }
    bool IsTempLoadMode() const override { return Main() && Main()->IsTempLoadMode(); }
    // KeepUseIndex() counts as a preview just in the asRun state; in other application states the
    // answer is false whatever it returns.
    bool IsPreviewMode() const override { return Main() && Main()->AppState() == asRun && Main()->KeepUseIndex(); }
    bool MaxViewMode() const override { return Main() && Main()->MaxViewMode(); }
    void EntryFileHistory(const QString &sFileName) override
    {
        if (TfrmSqlEx *pMain = Main())
            pMain->EntryFileHistory(sFileName);
    }
    void SetupTabControl() override
    {
        if (TfrmSqlEx *pMain = Main())
            pMain->SetupTabControl();
    }
    void NewDocument() override
    {
        if (TfrmSqlEx *pMain = Main())
            pMain->NewDocument();
    }
    void OpenDocument() override
    {
        if (TfrmSqlEx *pMain = Main())
            pMain->OpenDocument();
    }
    void OpenFile(const QString &sFileName) override
    {
        // No encoding is named here, as the interface leaves its detection to OpenFile.
        if (TfrmSqlEx *pMain = Main())
            pMain->OpenFile(sFileName, nullptr);
    }
    QStringList FileHistory() const override
    {
        const TfrmSqlEx *pMain = Main();
        return pMain ? pMain->FileHistory() : QStringList();
    }
    bool IsStoreAppMode() const override { return Main() && Main()->IsStoreAppMode(); }
    bool OpenDatabase(const QString &sDatabaseName) override
    {
        TfrmSqlEx *pMain = Main();
        // Without a main window this reports success, like the base class, although GetConnection
        // then still returns null. Callers must therefore test the connection as well as this
        // result.
        return !pMain || pMain->OpenDatabase(sDatabaseName, true, false);
    }
    // Asynchronous runs are the default without a main window, the same answer as in the base
    // class.
    bool UseAsyncSQL() const override { return !Main() || Main()->UseAsyncSQL(); }
    void CheckDatabaseConnections() override
    {
        if (TfrmSqlEx *pMain = Main())
            pMain->CheckDatabaseConnections();
    }
    std::unique_ptr<TColumnList> CreateTableColumnList(const QString &sDatabaseName, const QString &sTableName) override
    {
        TfrmSqlEx *pMain = Main();
        // Opening comes before GetConnection, which hands out open connections only. With no main
        // window there is nothing to open, so the result is null rather than the success
        // OpenDatabase reports.
        if (!pMain || !pMain->OpenDatabase(sDatabaseName, true, false))
            return nullptr;
        TKqExConnection *pConnection = pMain->GetConnection(sDatabaseName);
        if (!pConnection)
            return nullptr;
        // The catalog read runs on a worker while the main window waits.
        std::unique_ptr<TColumnList> List;
        // The lambda fills the local List by reference, so RunCatalogWork must not return before
        // the work has ended. The list stays null if the work never assigns it.
        pMain->RunCatalogWork(*pConnection, [&] { List = pConnection->CreateTableColumnList(sTableName); });
        return List;
    }
    void OpenTable(TKqExConnection *pConnection, const QString &sFullTableName) override
    {
        if (TfrmSqlEx *pMain = Main())
            pMain->OpenTable(pConnection, sFullTableName);
    }
    TDBTreeModel *DatabaseTreeModel() const override
    {
        TfrmSqlEx *pMain = Main();
        return pMain ? &pMain->TreeModel() : nullptr;
    }

private:
    // The cast is null both when there is no main window and when it is of another class, so the
    // callers' fallbacks cover both cases.
    static TfrmSqlEx *Main() { return qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow()); }
};

} // namespace

// Works through the host's own virtual methods, so a host that overrides just GetConnection gets a
// working column list. The catalog read runs on the calling thread here, whereas TMainWindowHost
// hands it to a worker. The caller owns the list.
std::unique_ptr<TColumnList> ISqlQueryHost::CreateTableColumnList(const QString &sDatabaseName, const QString &sTableName)
{
    if (!OpenDatabase(sDatabaseName))
        return nullptr;
    TKqExConnection *pConnection = GetConnection(sDatabaseName);
    return pConnection ? pConnection->CreateTableColumnList(sTableName) : nullptr;
}

// TMainWindowHost does not override this, so its token counts also take this route, through the
// main window service instead of a TfrmSqlEx pointer.
void ISqlQueryHost::SetStatusBarTextAITokens(const QString &sModelName, int nInputTokens, int nOutputTokens)
{
    ShellServices().MainWindow().SetStatusBarTextAITokens(sModelName, nInputTokens, nOutputTokens);
}

// Each call makes a new host owned by the caller. It may be created before the main window exists,
// since the lookup happens on use.
std::unique_ptr<ISqlQueryHost> MainWindowSqlQueryHost()
{
    return std::make_unique<TMainWindowHost>();
}
