/*
 * Gives an SQL editor a host without a real main window: lookups of a database lead to one
 * borrowed connection, while the other calls return fixed answers or do nothing.
 */
#pragma once

#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryHost.h"

// The main window as an editor run needs it: one open database.
namespace velqbench {

class TBenchSqlQueryHost : public ISqlQueryHost
{
public:
    explicit TBenchSqlQueryHost(TKqExConnection &Connection)
        : m_Connection(Connection)
    {
    }
    QStringList EnumDatabase() const override { return { m_Connection.DatabaseName() }; }
    // The name is ignored, so an unknown or empty one also gets this connection and the result is
    // never null.
    TKqExConnection *GetConnection(const QString &) const override { return &m_Connection; }
    TKqExConnection *SelectedConnection() const override { return nullptr; }
    QList<TfrmKqMdiClientBase *> DocumentsByActivation() const override { return {}; }
    void SetStatusBarText(int, const QString &) override { }
    int WindowsVersion() const override { return 100; }
    bool IsCloseSequence() const override { return false; }
    bool IsTempLoadMode() const override { return false; }
    bool IsPreviewMode() const override { return false; }
    bool MaxViewMode() const override { return false; }
    void EntryFileHistory(const QString &) override { }
    void SetupTabControl() override { }
    void NewDocument() override { }
    void OpenDocument() override { }
    void OpenFile(const QString &) override { }
    QStringList FileHistory() const override { return {}; }
    bool IsStoreAppMode() const override { return false; }

private:
    // Not owned: the connection must outlive the host. As a reference member it also lets the
    // const GetConnection return a non-const pointer.
    TKqExConnection &m_Connection;
};

} // namespace velqbench
