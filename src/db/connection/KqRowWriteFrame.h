#pragma once

#include "db/connection/KqBusyReservation.h"

#include <QString>

#include <optional>

class TKqExConnection;

// Keeps one busy reservation of a connection from just before a grid row is
// written to just after, so that the savepoint set for the row, the row
// writer's statement and a rollback to the savepoint reach the driver with no
// other statement between them. The frame is begun and ended on the thread
// that posts the row (the main thread); every statement sent there meanwhile
// joins the reservation.
class TKqRowWriteFrame
{
public:
    TKqRowWriteFrame() = default;
    ~TKqRowWriteFrame() { End(); }
    TKqRowWriteFrame(const TKqRowWriteFrame &) = delete;
    TKqRowWriteFrame &operator=(const TKqRowWriteFrame &) = delete;

    // Reserves the connection (raising the busy error when another run holds
    // it) and runs "SAVEPOINT " + sSavePointName; a failure of that statement
    // ends the frame and is raised.
    void Begin(TKqExConnection &Connection, const QString &sSavePointName);
    bool Active() const { return m_pConnection != nullptr; }
    // The write failed: "ROLLBACK TO SAVEPOINT " + the name, then the frame
    // ends. The rollback's own failure is logged: the write's error is the
    // one the user must see.
    void RollBack();
    // With bRelease "RELEASE SAVEPOINT " + the name first (its failure is
    // raised after the frame has ended); then the reservation goes.
    void End(bool bRelease = false);

private:
    TKqExConnection *m_pConnection = nullptr;
    QString m_sSavePointName;
    TKqBusyReservation m_Reservation;
    std::optional<TKqRunScope> m_Scope;
};
