#pragma once

#include "ui/components/TrendGraphData.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class TKqExConnection;

// The statistics of one reading, in the statement's column order: a name
// beginning with "_" is a cumulative counter, any other a current count.
using TPgStatRow = std::vector<std::pair<QString, double>>;

// The samples the performance graphs show: a ring of Count samples, oldest
// first, newest last. Counters are stored as their rise since the previous
// reading; the previous readings are kept as doubles, so counters beyond
// the precision of a float still give exact differences.
class TPgPerformanceRing
{
public:
    static constexpr int Count = 300;

    TPgPerformanceRing();

    const TTrendSources &Sources() const { return m_Sources; }
    const QHash<QString, double> &LastRawData() const { return m_LastRawData; }

    // The oldest sample, emptied, becomes the newest; its ticket names it
    // for Store while it stays in the ring.
    quint64 Rotate();
    // Takes a reading: the previous readings move on; the sample of the
    // ticket gets the counts and the counters' differences (none for a
    // counter read for the first time), unless it left the ring or the ring
    // was cleared since its rotation.
    void Store(quint64 nTicket, const TPgStatRow &Row);
    // Empties every sample; the previous readings stay, so the next sample
    // already has differences.
    void Clear();

private:
    TTrendSources m_Sources;
    QHash<QString, double> m_LastRawData;
    quint64 m_nSerial = 0;
    quint64 m_nClearedAt = 0;
};

// Where the sampler reads the statistics: taking the connection for a
// reading, and the reading itself on a worker thread.
class IPgStatSource
{
public:
    virtual ~IPgStatSource() = default;
    // Takes the connection for one reading without waiting; false when busy.
    virtual bool TryReserve() = 0;
    // Runs on the worker after TryReserve took the connection and gives it
    // back at its end; raises on failure.
    virtual TPgStatRow Read() = 0;
};

// The statistics statement on the connection Connection answers at each
// reading (none: nothing read), under its busy reservation.
std::unique_ptr<IPgStatSource> NewPgConnectionStatSource(std::function<TKqExConnection *()> Connection);

// The timer's work: each tick rotates a sample into the ring and reads the
// statistics into it on a worker. A tick that finds the connection busy, or
// the previous reading still running, leaves its sample empty, as does a
// failed reading.
class TPgPerformanceSampler : public QObject
{
    Q_OBJECT
public:
    explicit TPgPerformanceSampler(std::unique_ptr<IPgStatSource> Source, QObject *pParent = nullptr);
    // Waits for a reading still running.
    ~TPgPerformanceSampler() override;

    TPgPerformanceRing &Ring() { return m_Ring; }
    bool IsReading() const { return m_bReading; }

    void Tick();
    // Waits for a reading still running on the worker (its row still joins
    // the ring later, on this object's thread).
    void Wait();
    // Called after a reading joined the ring, on this object's thread.
    std::function<void()> OnSampled;

private:
    void Joined(quint64 nTicket, const std::optional<TPgStatRow> &Row);

    std::unique_ptr<IPgStatSource> m_Source;
    TPgPerformanceRing m_Ring;
    bool m_bReading = false;
    std::thread m_Worker;
};

class TDataSet;
// The statistics row of a result's current row: every column by name, its
// value as a double, NULL as 0.
TPgStatRow ReadPgStatRow(TDataSet &DataSet);
