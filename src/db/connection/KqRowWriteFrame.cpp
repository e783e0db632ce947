/*
 * Holds a connection's busy reservation and a savepoint around the writing of one row. Begin
 * reserves, enters the run scope and sets the savepoint; RollBack goes back to it and finishes
 * through End. A non-null m_pConnection marks the frame as active, so RollBack and End do nothing
 * without one.
 */
#include "db/connection/KqRowWriteFrame.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"

void TKqRowWriteFrame::Begin(TKqExConnection &Connection, const QString &sSavePointName)
{
    End();
    m_Reservation = Connection.ReserveBusy();
    m_Scope.emplace(Connection.BusyState(), m_Reservation.Token());
    m_pConnection = &Connection;
    m_sSavePointName = sSavePointName;
    try {
        // The pointer and name are already set, so End in the catch block finds an active frame
        // and gives the reservation back.
        Connection.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sSavePointName);
    } catch (...) {
        End();
        throw;
    }
}

void TKqRowWriteFrame::RollBack()
{
    if (!m_pConnection)
        return;
    try {
        m_pConnection->ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_sSavePointName);
    } catch (const EVelqError &e) {
        GlobalLogger().WriteError(e.Message());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    End();
}

void TKqRowWriteFrame::End(bool bRelease)
{
    if (!m_pConnection)
        return;
    TKqExConnection *pConnection = std::exchange(m_pConnection, nullptr);
    std::exception_ptr releaseError;
    if (bRelease) {
        try {
            pConnection->ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + m_sSavePointName);
        } catch (...) {
            releaseError = std::current_exception();
        }
    }
    // Undone in the reverse order of Begin: the scope was built with the reservation's token.
    m_Scope.reset();
    m_Reservation.Release();
    m_sSavePointName.clear();
    if (releaseError)
        std::rethrow_exception(releaseError);
}
