#pragma once

#include "editor/SqlQueryHost.h"

#include <QMap>

// The main window as the SQL editor sees it: databases, documents and modes
// set by the test, status panels recorded.
class TFakeSqlQueryHost : public ISqlQueryHost
{
public:
    struct TState
    {
        QStringList ssDatabases;
        QList<TfrmKqMdiClientBase *> Documents;
        QMap<int, QString> Panels;
        QStringList ssHistory;
        int nWindowsVersion = 100;
        bool bCloseSequence = false;
        bool bTempLoadMode = false;
        bool bStoreAppMode = false;
        // The main window's File commands, in call order ("new", "open",
        // "open <file>").
        QStringList ssFileCommands;
        // Open connections by database name, and the run mode.
        QMap<QString, TKqExConnection *> Connections;
        bool bUseAsyncSQL = true;
        // OpenDatabase answers as the main window does: true only for a
        // registered name (ssDatabases, any letter case). Otherwise it
        // answers true. Its calls, by name.
        bool bOpenRegisteredOnly = false;
        QStringList ssOpenDatabaseCalls;
        // Tables opened in a table window, and the tree dragged from.
        QStringList ssOpenedTables;
        TDBTreeModel *pTreeModel = nullptr;
    };

    // The state outlives the window that owns the host.
    explicit TFakeSqlQueryHost(std::shared_ptr<TState> State)
        : m_State(std::move(State))
    {
    }

    QStringList EnumDatabase() const override { return m_State->ssDatabases; }
    TKqExConnection *GetConnection(const QString &sName) const override { return m_State->Connections.value(sName); }
    TKqExConnection *SelectedConnection() const override { return nullptr; }
    QList<TfrmKqMdiClientBase *> DocumentsByActivation() const override { return m_State->Documents; }
    void SetStatusBarText(int nIndex, const QString &sText) override { m_State->Panels[nIndex] = sText; }
    int WindowsVersion() const override { return m_State->nWindowsVersion; }
    bool IsCloseSequence() const override { return m_State->bCloseSequence; }
    bool IsTempLoadMode() const override { return m_State->bTempLoadMode; }
    bool IsPreviewMode() const override { return false; }
    bool MaxViewMode() const override { return false; }
    void EntryFileHistory(const QString &sFileName) override { m_State->ssHistory << sFileName; }
    void SetupTabControl() override { }
    void NewDocument() override { m_State->ssFileCommands << QStringLiteral("new"); }
    void OpenDocument() override { m_State->ssFileCommands << QStringLiteral("open"); }
    void OpenFile(const QString &sFileName) override { m_State->ssFileCommands << QStringLiteral("open ") + sFileName; }
    // Newest first, each file once.
    QStringList FileHistory() const override
    {
        QStringList ssFiles;
        for (auto it = m_State->ssHistory.crbegin(); it != m_State->ssHistory.crend(); ++it)
            if (!ssFiles.contains(*it))
                ssFiles << *it;
        return ssFiles;
    }
    bool IsStoreAppMode() const override { return m_State->bStoreAppMode; }
    bool UseAsyncSQL() const override { return m_State->bUseAsyncSQL; }
    bool OpenDatabase(const QString &sName) override
    {
        m_State->ssOpenDatabaseCalls << sName;
        return !m_State->bOpenRegisteredOnly || m_State->ssDatabases.contains(sName, Qt::CaseInsensitive);
    }
    void OpenTable(TKqExConnection *, const QString &sFullTableName) override { m_State->ssOpenedTables << sFullTableName; }
    TDBTreeModel *DatabaseTreeModel() const override { return m_State->pTreeModel; }

private:
    std::shared_ptr<TState> m_State;
};
