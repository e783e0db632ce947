#pragma once

#include "mcp/protocol/VelqMcpProtocol.h"

// Sends one request to an instance's pipe over a new connection and returns
// the answer's result object. Raises EVelqMcpPipeError.
class TVelqMcpPipeClient
{
public:
    static constexpr int kConnectTimeout = 2000;

    explicit TVelqMcpPipeClient(const QString &sPipeName) : m_sPipeName(sPipeName) {}

    const QString &PipeName() const { return m_sPipeName; }

    // A null JsonParams stands for {}.
    TMcpJson CreateCallResult(const QString &sMethod, const TMcpJson &JsonParams, quint32 nTimeout);
    TMcpJson CreateCallResult(const QString &sMethod, quint32 nTimeout);
    TMcpJson CreateCallResultForConnection(const QString &sMethod, const QString &sConnection, quint32 nTimeout);
    TMcpJson CreateCallResultForSchema(const QString &sMethod, const QString &sConnection, const QString &sSchema,
                                       quint32 nTimeout);
    TMcpJson CreateCallResultForTable(const QString &sMethod, const QString &sConnection, const QString &sSchema,
                                      const QString &sTable, quint32 nTimeout);

private:
    QString m_sPipeName;
    int m_nNextId = 1;
};

// Milliseconds the bridge waits for an SQL method with the tool's
// "timeout_seconds": 90 s for 0 or less, the time plus 30 s up to 600 s,
// else 630 s.
quint32 SqlCallTimeout(int nTimeoutSeconds);
