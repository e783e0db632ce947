/*
 * Hands out a connection's single reservation as numbered tokens and lets nested calls on one
 * thread share it. A guard first looks up the thread's current run and joins it if that run still
 * holds the reservation; otherwise it takes a token and opens a scope, so that calls below it join
 * in turn. The owner changes under the mutex, and two atomic flags mirror it for readers that do
 * not lock.
 */
#include "db/connection/KqBusyReservation.h"

#include "db/connection/KqDBException.h"

#include <chrono>
#include <utility>
#include <vector>

namespace {

struct TRunEntry
{
    const TKqBusyState *State;
    quint64 nToken;
};

// Scopes nest in the order they are opened on a thread.
thread_local std::vector<TRunEntry> t_Runs;

} // namespace

quint64 TKqBusyState::TryAcquire(bool bExplicit)
{
    const std::lock_guard lock(m_Mutex);
    if (m_nOwner != 0)
        return 0;
    m_nOwner = m_nNextToken++;
    // Stored before the busy flag, so a reader that sees busy also sees this reserved value.
    m_bReserved.store(bExplicit, std::memory_order_release);
    m_bBusy.store(true, std::memory_order_release);
    return m_nOwner;
}

quint64 TKqBusyState::Acquire(bool bExplicit, int nTimeoutMs)
{
    std::unique_lock lock(m_Mutex);
    if (!m_Released.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_nOwner == 0; }))
        return 0;
    m_nOwner = m_nNextToken++;
    m_bReserved.store(bExplicit, std::memory_order_release);
    m_bBusy.store(true, std::memory_order_release);
    return m_nOwner;
}

void TKqBusyState::Release(quint64 nToken)
{
    {
        const std::lock_guard lock(m_Mutex);
        // Tokens count up and are not handed out again, so a late release cannot free a newer
        // run's reservation.
        if (nToken == 0 || m_nOwner != nToken)
            return;
        m_nOwner = 0;
        m_bReserved.store(false, std::memory_order_release);
        m_bBusy.store(false, std::memory_order_release);
    }
    m_Released.notify_all();
}

bool TKqBusyState::IsHeldBy(quint64 nToken) const
{
    const std::lock_guard lock(m_Mutex);
    return nToken != 0 && m_nOwner == nToken;
}

quint64 CurrentRunToken(const TKqBusyState &State)
{
    // The innermost run wins: after scopes A=1, B=2, A=3 the answer for A is 3.
    for (auto it = t_Runs.rbegin(); it != t_Runs.rend(); ++it) {
        if (it->State == &State)
            return it->nToken;
    }
    return 0;
}

TKqRunScope::TKqRunScope(const TKqBusyState &State, quint64 nToken)
{
    t_Runs.push_back({ &State, nToken });
}

TKqRunScope::~TKqRunScope()
{
    // Drops the newest entry without checking it, so scopes must end in reverse order on their own
    // thread.
    t_Runs.pop_back();
}

TKqBusyReservation::TKqBusyReservation(TKqBusyState &State, quint64 nToken)
    : m_State(nToken ? &State : nullptr)
    , m_nToken(nToken)
{
}

TKqBusyReservation::TKqBusyReservation(TKqBusyReservation &&Other) noexcept
    : m_State(std::exchange(Other.m_State, nullptr))
    , m_nToken(std::exchange(Other.m_nToken, 0))
{
}

TKqBusyReservation &TKqBusyReservation::operator=(TKqBusyReservation &&Other) noexcept
{
    if (this != &Other) {
        Release();
        m_State = std::exchange(Other.m_State, nullptr);
        m_nToken = std::exchange(Other.m_nToken, 0);
    }
    return *this;
}

void TKqBusyReservation::Release()
{
    if (m_State)
        m_State->Release(m_nToken);
    m_State = nullptr;
    m_nToken = 0;
}

TKqBusyGuard::TKqBusyGuard(TKqBusyState &State)
{
    const quint64 nCurrent = CurrentRunToken(State);
    if (nCurrent != 0 && State.IsHeldBy(nCurrent)) {
        m_nToken = nCurrent;
        return;
    }
    m_nToken = State.TryAcquire(false);
    if (m_nToken == 0)
        throw TKqDBException(KqConnectionText::BusySql());
    m_Owned = TKqBusyReservation(State, m_nToken);
    // Declared after m_Owned and so destroyed first: the thread leaves the run before the
    // reservation is given back.
    m_Scope.emplace(State, m_nToken);
}
