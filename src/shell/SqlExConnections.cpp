/*
 * Keeps the open connections in an unsorted list of name and shared owner, and runs the work that
 * callers ask for by database name. Lookups in the list go through Find, while connects and
 * transactions go through the tree node that the FindNode callback answers; an unset callback
 * reads as an unregistered name. Connections that could not be closed wait in a second list until
 * TryDisposeConnections finds them idle. Errors already shown to the user leave as EVelqAbort, so
 * callers must let that exception pass.
 */
#include "shell/SqlExConnections.h"

#include "core/AppMessageBox.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"

#include <algorithm>

namespace {

bool SameName(const QString &s1, const QString &s2)
{
    return s1.compare(s2, Qt::CaseInsensitive) == 0;
}

} // namespace

TSqlExConnections::TSqlExConnections() = default;

TSqlExConnections::~TSqlExConnections() = default;

std::vector<TSqlExConnections::TLine>::const_iterator TSqlExConnections::Find(const QString &sDatabaseName) const
{
    return std::find_if(m_lstConnections.begin(), m_lstConnections.end(),
        [&sDatabaseName](const TLine &line) { return SameName(line.first, sDatabaseName); });
}

void TSqlExConnections::Add(const QString &sDatabaseName, std::shared_ptr<TKqExConnection> Connection)
{
    const auto it = Find(sDatabaseName);
    // Replacing keeps the line's place and its first spelling: adding "SALES" after "Sales" leaves
    // one line, still named "Sales", with the new connection.
    if (it != m_lstConnections.end())
        m_lstConnections[size_t(it - m_lstConnections.begin())].second = std::move(Connection);
    else
        m_lstConnections.emplace_back(sDatabaseName, std::move(Connection));
}

std::shared_ptr<TKqExConnection> TSqlExConnections::Remove(const QString &sDatabaseName)
{
    const auto it = Find(sDatabaseName);
    if (it == m_lstConnections.end())
        return nullptr;
    // Copied before the erase, which destroys the line and ends the iterator.
    std::shared_ptr<TKqExConnection> connection = it->second;
    m_lstConnections.erase(it);
    return connection;
}

TKqExConnection *TSqlExConnections::GetConnection(const QString &sDatabaseName) const
{
    // The temporary owner ends with this statement, so the bare pointer is valid only while the
    // list or another owner holds the connection.
    return SharedConnection(sDatabaseName).get();
}

std::shared_ptr<TKqExConnection> TSqlExConnections::SharedConnection(const QString &sDatabaseName) const
{
    const auto it = Find(sDatabaseName);
    return it == m_lstConnections.end() ? nullptr : it->second;
}

QStringList TSqlExConnections::Names() const
{
    QStringList names;
    for (const TLine &line : m_lstConnections)
        names.append(line.first);
    return names;
}

TSqlExConnections::TSnapshot TSqlExConnections::Snapshot() const
{
    TSnapshot snapshot;
    // Copies the owners, so the list may change while a snapshot is in use without freeing a
    // connection in it.
    for (const TLine &line : m_lstConnections)
        snapshot.push_back(line.second);
    return snapshot;
}

bool TSqlExConnections::AnyInTransaction() const
{
    for (const TLine &line : m_lstConnections) {
        try {
            if (line.second && line.second->InTransaction())
                return true;
        } catch (const std::exception &) {
            // A connection going away meanwhile: the next one decides.
        }
    }
    return false;
}

bool TSqlExConnections::OpenDatabase(
    const QString &sDatabase, bool bLoginForm, const QString &sAsUserName, const QString &sAsPassword)
{
    ISqlExDatabaseNode *pNode = FindNode ? FindNode(sDatabase) : nullptr;
    if (!pNode)
        return false;
    // A failed connect leaves by exception; false is kept for a name without a node.
    ConnectShowingErrors([&] { pNode->Connect(bLoginForm, sAsUserName, sAsPassword); });
    return true;
}

void ConnectShowingErrors(const std::function<void()> &Connect)
{
    try {
        Connect();
    } catch (const EVelqAbort &) {
        // Stands ahead of the general handler so that a cancel is not shown as an error.
        throw;
    } catch (const std::exception &e) {
        ShellServices().MessageBoxes().ShowSqlError(
            ExceptionMessage(e), QStringLiteral("データベース接続でエラーが発生しました。"), QString(), nullptr);
        throw EVelqAbort();
    }
}

TKqExConnection *TSqlExConnections::BeginTrans(const QString &sDatabase)
{
    ISqlExDatabaseNode *pNode = FindNode ? FindNode(sDatabase) : nullptr;
    if (!pNode)
        return nullptr;
    pNode->SelectNode();
    TKqExConnection *connection = pNode->NodeConnection();
    if (!connection)
        throw EVelqError(QStringLiteral("データベースに接続されていません。 - %1").arg(sDatabase));
    if (connection->IsReadOnly())
        throw EVelqError(QStringLiteral("読み取り専用の接続ではトランザクションは開始できません"));
    // Transactions do not nest here: a call during an open one starts nothing and only sets the
    // image again.
    if (!connection->InTransaction())
        connection->BeginTrans();
    pNode->SetNodeImageIndex(dbiInTransaction);
    return connection;
}

TKqExConnection *TSqlExConnections::EndTrans(const QString &sDatabase, bool bCommit)
{
    ISqlExDatabaseNode *pNode = FindNode ? FindNode(sDatabase) : nullptr;
    if (!pNode)
        return nullptr;
    pNode->SelectNode();
    TKqExConnection *connection = pNode->NodeConnection();
    if (connection) {
        if (bCommit)
            connection->CommitTrans();
        else
            connection->RollbackTrans();
    }
    // A commit or rollback that throws skips this line, so the node keeps its earlier image.
    pNode->SetNodeImageIndex(dbiConnected);
    return connection;
}

void TSqlExConnections::CheckDatabaseConnections()
{
    int nDropped = 0;
    try {
        // Walked by name from the last line, since a close takes lines out.
        const QStringList names = Names();
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            // The shared copy keeps the connection alive through Close, as its name is still
            // needed for the message. A name whose line has gone meanwhile gives null and is
            // skipped.
            const std::shared_ptr<TKqExConnection> connection = SharedConnection(names.at(i));
            if (!connection || connection->Connected())
                continue;
            ISqlExDatabaseNode *pNode = NodeOfConnection ? NodeOfConnection(connection.get()) : nullptr;
            if (!pNode || pNode->NodeImageIndex() == dbiNotConnected)
                continue;
            // Counted before Close, so the final abort is raised even when the closing throws.
            ++nDropped;
            pNode->SelectNode();
            pNode->Close();
            if (ProcessEvents)
                ProcessEvents();
            pNode->CollapseNode();
            pNode->SelectNode();
            AppMessageBox(QStringLiteral("データベース接続がサーバー（または通信経路）側の問題により切断されました。: %1")
                              .arg(connection->DatabaseName()),
                MB_OK);
        }
    } catch (const std::exception &) {
        // The walk ends; what was found so far still aborts the caller.
    }
    if (nDropped > 0)
        throw EVelqAbort();
}

void TSqlExConnections::AddDisposing(std::shared_ptr<TKqExConnection> Connection)
{
    // Dropping null here lets TryDisposeConnections use its entries without a test.
    if (Connection)
        m_lstDisposing.push_back(std::move(Connection));
}

void TSqlExConnections::TryDisposeConnections()
{
    for (qsizetype i = qsizetype(m_lstDisposing.size()) - 1; i >= 0; --i) {
        // Disconnect may have led to other changes of the list, so the index is tested anew on
        // each pass.
        if (size_t(i) >= m_lstDisposing.size())
            continue;
        const std::shared_ptr<TKqExConnection> connection = m_lstDisposing[size_t(i)];
        if (connection->IsBusySql() || connection->IsBusySqlThread())
            continue;
        connection->Disconnect(true);
        // Looked up by value because the index may no longer fit after Disconnect. If Disconnect
        // throws, the entry stays for the next try.
        const auto it = std::find(m_lstDisposing.begin(), m_lstDisposing.end(), connection);
        if (it != m_lstDisposing.end())
            m_lstDisposing.erase(it);
    }
}

void TSqlExConnections::ConfirmProductionDatabase(TKqExConnection *Connection)
{
    if (!Connection || !Connection->IsProductionDatabase())
        return;
    ShellServices().MainWindow().ConfirmProductionDatabase(Connection->DatabaseName());
}
