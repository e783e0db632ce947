#pragma once

#include "db/connection/KqBusyReservation.h"
#include "script/JBridge.h"

#include <optional>

class TKqExConnection;

namespace KqScript {

// A statement, catalog read or fetch of a script, on the script thread: holds
// the connection's busy reservation for the call (so nothing else reaches
// the driver meanwhile), and lets Stop cancel what the server is doing.
// Raises the connection's busy error when another run holds it.
class TScriptStatementScope
{
public:
    explicit TScriptStatementScope(TKqExConnection &Connection);
    ~TScriptStatementScope();
    TScriptStatementScope(const TScriptStatementScope &) = delete;
    TScriptStatementScope &operator=(const TScriptStatementScope &) = delete;

private:
    TKqExConnection &m_Connection;
    TKqBusyReservation m_Reservation;
    std::optional<TKqRunScope> m_RunScope;
    std::optional<TScriptCancelScope> m_Cancel;
};

} // namespace KqScript
