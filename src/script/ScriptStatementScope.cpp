#include "script/ScriptStatementScope.h"

#include "db/connection/KqExConnection.h"

namespace KqScript {

TScriptStatementScope::TScriptStatementScope(TKqExConnection &Connection)
    : m_Connection(Connection)
    , m_Reservation(Connection.ReserveBusy())
{
    m_RunScope.emplace(Connection.BusyState(), m_Reservation.Token());
    m_Cancel.emplace([&Connection] { Connection.CancelAsyncSql(); });
}

TScriptStatementScope::~TScriptStatementScope()
{
    m_Cancel.reset();
    // A cancel meant this call only; the script's next statement runs.
    if (m_Connection.CancelRequest())
        m_Connection.ClearCancelRequest();
}

} // namespace KqScript
