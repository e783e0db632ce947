#pragma once

#include <QString>

#include <vector>

class TKqExConnection;
class TSqlExConnections;

// What the connection-status window shows of one connection, read from it
// as it stands (no lock, no database call).
struct TConnectionState
{
    QString sDatabaseName;
    bool bInTransaction = false;
    bool bFetching = false; // the worker reads rows to the client
    bool bRunning = false; // a statement runs or is reserved
    quint32 nStartTick = 0; // when the statement started
    int nFetchCount = 0; // rows read so far
};

// The connections the status window lists: the open ones, in the main
// window's order, then those waiting for disposal.
class IConnectionStatusSource
{
public:
    virtual ~IConnectionStatusSource() = default;
    virtual std::vector<TConnectionState> OpenConnections() const = 0;
    virtual std::vector<TConnectionState> DisposingConnections() const = 0;
};

TConnectionState ReadConnectionState(const QString &sDatabaseName, const TKqExConnection &Connection);

// The connections the main window holds.
class TMainWindowConnectionSource : public IConnectionStatusSource
{
public:
    explicit TMainWindowConnectionSource(const TSqlExConnections &Connections)
        : m_Connections(Connections)
    {
    }
    std::vector<TConnectionState> OpenConnections() const override;
    std::vector<TConnectionState> DisposingConnections() const override;

private:
    const TSqlExConnections &m_Connections;
};

// One line of the status grid below its header.
struct TConnectionStatusRow
{
    QString sDatabaseName;
    QString sTransaction;
    QString sStatus;
    bool bDisposing = false;
};

// The lines below the header: one per open connection, then one per
// connection waiting for disposal; one empty line when there are none.
// Seconds are whole ones since the start tick, on the 32-bit tick clock
// (nNowTick as GetTickCount gives it).
std::vector<TConnectionStatusRow> ConnectionStatusRows(const IConnectionStatusSource &Source, quint32 nNowTick);
