/*
 * Collects PostgreSQL statistics for the graphs, one sample per tick. Tick rotates the ring,
 * reserves the connection and starts a worker that reads one row; the row returns through a queued
 * call to Joined, which stores it under the ticket of its tick. The ring is thus changed only
 * outside the worker, and m_bReading keeps a second reading from starting before the first has
 * joined.
 */
#include "dbadmin/panel/PgPerformanceRing.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/PgRoleStatements.h"

#include <QMetaObject>

TPgPerformanceRing::TPgPerformanceRing()
{
    m_Sources.resize(Count);
}

quint64 TPgPerformanceRing::Rotate()
{
    TTrendSample Sample = m_Sources.takeFirst();
    Sample.clear();
    m_Sources.append(std::move(Sample));
    // Tickets start at 1, so the initial m_nClearedAt of 0 shuts none out.
    return ++m_nSerial;
}

void TPgPerformanceRing::Store(quint64 nTicket, const TPgStatRow &Row)
{
    // The age counts the rotations since the ticket: ticket 7 at serial 9 has age 2 and so index
    // 297 of 300.
    const quint64 nAge = m_nSerial - nTicket;
    TTrendSample *pSample = nullptr;
    if (nTicket > m_nClearedAt && nAge < quint64(m_Sources.size()))
        pSample = &m_Sources[m_Sources.size() - 1 - qsizetype(nAge)];
    for (const auto &[sName, Value] : Row) {
        if (!sName.startsWith(u'_')) {
            if (pSample)
                pSample->insert(sName, float(Value));
        } else if (const auto it = m_LastRawData.constFind(sName); it != m_LastRawData.constEnd()) {
            // Subtracts as doubles and narrows only the difference: 1000 followed by 1040 stores
            // 40.
            if (pSample)
                pSample->insert(sName, float(Value - *it));
        }
        // Remembered even when the sample is gone, so the next difference spans just one reading.
        m_LastRawData.insert(sName, Value);
    }
}

void TPgPerformanceRing::Clear()
{
    for (TTrendSample &Sample : m_Sources)
        Sample.clear();
    m_nClearedAt = m_nSerial;
}

namespace {

class TPgConnectionStatSource : public IPgStatSource
{
public:
    explicit TPgConnectionStatSource(std::function<TKqExConnection *()> Connection)
        : m_GetConnection(std::move(Connection))
    {
    }

    bool TryReserve() override
    {
        // Asked anew for each reading, so a changed connection is picked up.
        m_pConnection = m_GetConnection();
        if (!m_pConnection || !m_pConnection->Connected())
            return false;
        m_Reservation = m_pConnection->TryReserveBusy();
        return m_Reservation.IsHeld();
    }
    TPgStatRow Read() override
    {
        // Moved into a local so that the reservation ends with this call, also when it raises. The
        // data set, declared last, is destroyed before the scope and the reservation.
        TKqBusyReservation Reservation = std::move(m_Reservation);
        const TKqRunScope Scope(m_pConnection->BusyState(), Reservation.Token());
        const std::unique_ptr<TDataSet> DataSet
            = m_pConnection->CreateResultSet(QLatin1String(kPgStatisticsSql), nullptr, false);
        if (DataSet->Eof())
            throw EVelqError(QStringLiteral("The statistics statement gave no row"));
        return ReadPgStatRow(*DataSet);
    }

private:
    std::function<TKqExConnection *()> m_GetConnection;
    TKqExConnection *m_pConnection = nullptr;
    TKqBusyReservation m_Reservation;
};

} // namespace

std::unique_ptr<IPgStatSource> NewPgConnectionStatSource(std::function<TKqExConnection *()> Connection)
{
    return std::make_unique<TPgConnectionStatSource>(std::move(Connection));
}

TPgStatRow ReadPgStatRow(TDataSet &DataSet)
{
    TPgStatRow Row;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &Field = *DataSet.Fields(i);
        // A sum over no rows is NULL in SQL and counts as 0 here.
        Row.emplace_back(Field.FieldName(), Field.IsNull() ? 0.0 : Field.AsFloat());
    }
    return Row;
}

TPgPerformanceSampler::TPgPerformanceSampler(std::unique_ptr<IPgStatSource> Source, QObject *pParent)
    : QObject(pParent)
    , m_Source(std::move(Source))
{
}

TPgPerformanceSampler::~TPgPerformanceSampler()
{
    // The worker uses m_Source and this object, so it must end before the members go.
    Wait();
}

void TPgPerformanceSampler::Wait()
{
    if (m_Worker.joinable())
        m_Worker.join();
}

void TPgPerformanceSampler::Tick()
{
    const quint64 nTicket = m_Ring.Rotate();
    // The order matters: while a reading runs, TryReserve must not touch the source the worker is
    // using.
    if (m_bReading || !m_Source->TryReserve())
        return;
    // The last worker has already posted its result, so this join is short. It is needed because
    // assigning to a thread that is still joinable ends the program.
    Wait();
    m_bReading = true;
    m_Worker = std::thread([this, nTicket] {
        std::optional<TPgStatRow> Row;
        try {
            Row = m_Source->Read();
        } catch (const std::exception &e) {
            // Sampling never reports: the sample stays empty.
            GlobalLogger().WriteDebug(QStringLiteral("Performance sample : ") + ExceptionMessage(e));
        } catch (...) {
            GlobalLogger().WriteDebug(QStringLiteral("Performance sample : unknown failure"));
        }
        QMetaObject::invokeMethod(
            this, [this, nTicket, Row] { Joined(nTicket, Row); }, Qt::QueuedConnection);
    });
}

void TPgPerformanceSampler::Joined(quint64 nTicket, const std::optional<TPgStatRow> &Row)
{
    // Cleared after a failed reading too, or no later tick would read again.
    m_bReading = false;
    if (Row)
        m_Ring.Store(nTicket, *Row);
    if (OnSampled)
        OnSampled();
}
