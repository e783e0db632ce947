#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TKqExConnection;

// Tree images of a database node that the connection services set or test.
enum TSqlExDatabaseImage
{
    dbiNotConnected = 1,
    dbiConnected = 2,
    dbiInTransaction = 11,
    dbiReadOnly = 15,
};

// What the connection services ask of the tree node of a registered
// database (the main window's database tree answers it).
class ISqlExDatabaseNode
{
public:
    virtual ~ISqlExDatabaseNode() = default;
    // The node's connection (none when never connected).
    virtual TKqExConnection *NodeConnection() const = 0;
    // Connects when not connected; raises, a user's cancel as a silent abort.
    virtual void Connect(bool bLoginForm, const QString &sAsUserName, const QString &sAsPassword) = 0;
    // Disconnects and empties the node; a declined question is a silent abort.
    virtual bool Close() = 0;
    virtual int NodeImageIndex() const = 0;
    virtual void SetNodeImageIndex(int nIndex) = 0;
    virtual void SelectNode() = 0;
    // Collapses the node with all that lies below it.
    virtual void CollapseNode() = 0;
};

// Runs a connect; a failure other than the user's cancel is shown in the SQL
// error dialog and then ends in a silent abort.
void ConnectShowingErrors(const std::function<void()> &Connect);

// The connections the main window holds, by registered database name, and
// the services around them: the open-by-name service, transactions by name,
// the check for connections the server dropped, the delayed disposal of
// connections that could not be closed at once, the production question and
// the MCP block. Main thread only; no widget.
//
// Connections are held by shared owners: the keep-alive thread's copy keeps
// a connection that is closed meanwhile alive until the copy is let go (on
// the main thread).
class TSqlExConnections
{
public:
    using TSnapshot = std::vector<std::shared_ptr<TKqExConnection>>;

    // The node of a registered database by name (without regard to case);
    // none when no database of that name is registered.
    std::function<ISqlExDatabaseNode *(const QString &sDatabaseName)> FindNode;
    // The node that holds a connection; none when none does.
    std::function<ISqlExDatabaseNode *(TKqExConnection *Connection)> NodeOfConnection;
    // Serves pending events (the main window's event loop; none in tests).
    std::function<void()> ProcessEvents;

    TSqlExConnections();
    ~TSqlExConnections();
    TSqlExConnections(const TSqlExConnections &) = delete;
    TSqlExConnections &operator=(const TSqlExConnections &) = delete;

    // ---- m_Connections: one line per connected database, unsorted.

    // A line for the name; an older line of that name now holds Connection.
    void Add(const QString &sDatabaseName, std::shared_ptr<TKqExConnection> Connection);
    // Takes the line of the name out (without regard to case); its connection,
    // or none.
    std::shared_ptr<TKqExConnection> Remove(const QString &sDatabaseName);
    TKqExConnection *GetConnection(const QString &sDatabaseName) const;
    std::shared_ptr<TKqExConnection> SharedConnection(const QString &sDatabaseName) const;
    QStringList Names() const;
    int Count() const { return int(m_lstConnections.size()); }
    // Every connection, for the keep-alive thread.
    TSnapshot Snapshot() const;
    // Whether a connection is in a transaction, asked in list order; one
    // that fails to answer counts as not in one.
    bool AnyInTransaction() const;

    // ---- Services by name

    // Connects the registered database through its node. False when no
    // database of that name is registered. A connect error is shown in the SQL
    // error dialog, then ends in a silent abort; a silent abort passes on.
    bool OpenDatabase(const QString &sDatabase, bool bLoginForm, const QString &sAsUserName = QString(),
        const QString &sAsPassword = QString());
    // Each answers the connection worked on, or none for an unregistered name.
    // The database must be connected.
    TKqExConnection *BeginTrans(const QString &sDatabase);
    TKqExConnection *CommitTrans(const QString &sDatabase) { return EndTrans(sDatabase, true); }
    TKqExConnection *RollbackTrans(const QString &sDatabase) { return EndTrans(sDatabase, false); }

    // Closes every connection that reports itself dropped, with one message
    // each; ends in a silent abort when it found one.
    void CheckDatabaseConnections();

    // ---- Disposal

    // Keeps a connection that could not be closed at once until it is idle.
    void AddDisposing(std::shared_ptr<TKqExConnection> Connection);
    const TSnapshot &DisposingConnections() const { return m_lstDisposing; }
    // Disconnects and lets go of every waiting connection that runs no
    // statement. Errors pass on (the timer ignores them and retries).
    void TryDisposeConnections();

    // ---- Production databases and the MCP block

    // Asks before work on a production database; anything but OK is a silent
    // abort. Nothing for none or for other databases.
    static void ConfirmProductionDatabase(TKqExConnection *Connection);
    void BeginMcpBlock() { ++m_nMcpBlockCount; }
    void EndMcpBlock()
    {
        if (m_nMcpBlockCount > 0)
            --m_nMcpBlockCount;
    }
    int McpBlockCount() const { return m_nMcpBlockCount; }

private:
    // Commits or rolls back; the node's image then shows it connected.
    TKqExConnection *EndTrans(const QString &sDatabase, bool bCommit);

    using TLine = std::pair<QString, std::shared_ptr<TKqExConnection>>;
    std::vector<TLine>::const_iterator Find(const QString &sDatabaseName) const;

    std::vector<TLine> m_lstConnections;
    TSnapshot m_lstDisposing;
    int m_nMcpBlockCount = 0;
};
