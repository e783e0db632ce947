#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

// One driver connection runs one statement at a time. Every path that reaches
// the driver (a synchronous call, a worker's run, the keep-alive probe, a
// reserved run of the MCP service) first takes the connection's single busy
// reservation; whoever finds it taken by another run is refused. The
// statements of one run (a call that makes nested calls, the jobs a worker
// runs for a reservation it was handed) join the reservation their thread
// already works in, through the thread's run scope.

// The reservation of one connection. Tokens name runs; 0 names none.
class TKqBusyState
{
public:
    TKqBusyState() = default;
    TKqBusyState(const TKqBusyState &) = delete;
    TKqBusyState &operator=(const TKqBusyState &) = delete;

    // Takes the reservation for a new run: its token, or 0 when another run
    // holds it. bExplicit marks a reservation made ahead of a run (IsReserved).
    quint64 TryAcquire(bool bExplicit);
    // Waits up to nTimeoutMs for the reservation; 0 when it stayed taken.
    quint64 Acquire(bool bExplicit, int nTimeoutMs);
    // Gives the reservation of nToken back; nothing when nToken does not hold it.
    void Release(quint64 nToken);

    bool IsHeldBy(quint64 nToken) const;
    // Some run holds the reservation.
    bool IsBusy() const { return m_bBusy.load(std::memory_order_acquire); }
    // The holder reserved ahead of its run.
    bool IsReserved() const { return m_bReserved.load(std::memory_order_acquire); }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Released;
    quint64 m_nOwner = 0;
    quint64 m_nNextToken = 1;
    std::atomic<bool> m_bBusy { false };
    std::atomic<bool> m_bReserved { false };
};

// The run the calling thread works in on that connection, or 0.
quint64 CurrentRunToken(const TKqBusyState &State);

// While it lives, the calling thread works in the run of nToken: statements
// it sends on that connection join the run instead of taking a reservation.
class TKqRunScope
{
public:
    TKqRunScope(const TKqBusyState &State, quint64 nToken);
    ~TKqRunScope();
    TKqRunScope(const TKqRunScope &) = delete;
    TKqRunScope &operator=(const TKqRunScope &) = delete;
};

// An owned reservation: released when released explicitly or destroyed.
class TKqBusyReservation
{
public:
    TKqBusyReservation() = default;
    TKqBusyReservation(TKqBusyState &State, quint64 nToken);
    ~TKqBusyReservation() { Release(); }
    TKqBusyReservation(TKqBusyReservation &&Other) noexcept;
    TKqBusyReservation &operator=(TKqBusyReservation &&Other) noexcept;
    TKqBusyReservation(const TKqBusyReservation &) = delete;
    TKqBusyReservation &operator=(const TKqBusyReservation &) = delete;

    bool IsHeld() const { return m_nToken != 0; }
    quint64 Token() const { return m_nToken; }
    void Release();

private:
    TKqBusyState *m_State = nullptr;
    quint64 m_nToken = 0;
};

// The entry of one statement path: joins the run the calling thread works in
// when that run holds the reservation, else takes the reservation for the
// guard's lifetime. Raises TKqDBException with the busy text when another run
// holds it.
class TKqBusyGuard
{
public:
    explicit TKqBusyGuard(TKqBusyState &State);
    TKqBusyGuard(const TKqBusyGuard &) = delete;
    TKqBusyGuard &operator=(const TKqBusyGuard &) = delete;

    // The token of the run the guarded statements belong to.
    quint64 Token() const { return m_nToken; }

private:
    quint64 m_nToken = 0;
    TKqBusyReservation m_Owned;
    std::optional<TKqRunScope> m_Scope;
};
