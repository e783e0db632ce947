/*
 * Takes snapshots of connections and turns them into the text rows of the status grid. The source
 * copies flags and counters of each connection into plain TConnectionState values, and
 * ConnectionStatusRows works from those values and the caller's tick alone, so it runs over any
 * IConnectionStatusSource.
 */
#include "dbtools/ConnectionStatus.h"

#include "db/connection/KqExConnection.h"
#include "shell/SqlExConnections.h"

TConnectionState ReadConnectionState(const QString &sDatabaseName, const TKqExConnection &Connection)
{
    TConnectionState state;
    state.sDatabaseName = sDatabaseName;
    // Separate reads, one after another: the values need not all belong to the same instant.
    state.bInTransaction = Connection.InTransaction();
    state.bFetching = Connection.IsBusySqlClient();
    state.bRunning = Connection.IsBusySql();
    state.nStartTick = Connection.AsyncSqlStartTime();
    state.nFetchCount = Connection.FetchCount();
    return state;
}

std::vector<TConnectionState> TMainWindowConnectionSource::OpenConnections() const
{
    std::vector<TConnectionState> states;
    // A name without a connection behind it gives no state.
    for (const QString &sName : m_Connections.Names())
        if (const TKqExConnection *pConnection = m_Connections.GetConnection(sName))
            states.push_back(ReadConnectionState(sName, *pConnection));
    return states;
}

std::vector<TConnectionState> TMainWindowConnectionSource::DisposingConnections() const
{
    std::vector<TConnectionState> states;
    for (const std::shared_ptr<TKqExConnection> &connection : m_Connections.DisposingConnections())
        if (connection)
            states.push_back(ReadConnectionState(connection->DatabaseName(), *connection));
    return states;
}

std::vector<TConnectionStatusRow> ConnectionStatusRows(const IConnectionStatusSource &Source, quint32 nNowTick)
{
    std::vector<TConnectionStatusRow> rows;
    // Start tick 4294967000 and now 1704 differ by 2000 in 32-bit arithmetic, so the row shows 2
    // seconds.
    for (const TConnectionState &state : Source.OpenConnections()) {
        // Unsigned: a tick count that wrapped round since the start still
        // gives the time between.
        const int nSeconds = int(quint32(nNowTick - state.nStartTick) / 1000);
        TConnectionStatusRow row;
        row.sDatabaseName = state.sDatabaseName;
        if (state.bInTransaction)
            row.sTransaction = QStringLiteral("トランザクション中");
        // Fetching is tested before running, so a connection with both flags set shows its row
        // count.
        if (state.bFetching)
            row.sStatus = QStringLiteral("SQLフェッチ中(%1 秒, %2レコード)").arg(nSeconds).arg(state.nFetchCount);
        else if (state.bRunning)
            row.sStatus = QStringLiteral("SQL実行中(%1 秒)").arg(nSeconds);
        else
            row.sStatus = QStringLiteral("アイドル");
        rows.push_back(row);
    }
    for (const TConnectionState &state : Source.DisposingConnections())
        rows.push_back({ state.sDatabaseName, QString(), QStringLiteral("廃棄処理待ち"), true });
    // Callers can rely on at least one row; the filler has empty texts and bDisposing false.
    if (rows.empty())
        rows.emplace_back();
    return rows;
}
