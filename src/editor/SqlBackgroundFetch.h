#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class TDataSet;
class TKqExConnection;

// Reads the rest of a result set in slices on a worker thread while the
// window stays responsive: each slice takes the connection's busy
// reservation (a connection in use skips the slice), reads rows ahead for a
// given time, and its rows join the data set on this (the main) thread before
// the caller hears of it. One slice at a time.
class TSqlBackgroundFetch : public QObject
{
    Q_OBJECT
public:
    // nJoined rows joined; bMore: rows remain.
    using TSliceDone = std::function<void(int nJoined, bool bMore)>;
    // Rows joined while the slice goes on.
    using TSliceProgress = std::function<void(int nJoined)>;

    explicit TSqlBackgroundFetch(QObject *pParent = nullptr);
    // Waits for a running slice.
    ~TSqlBackgroundFetch() override;

    // Starts a slice of at most nMilliseconds and nMaxRows rows (0: no
    // limit); false when one runs or the connection is busy. With OnProgress
    // the rows read so far join every kProgressMs while the worker reads on.
    // The data set and the connection must live until the slice has ended
    // or Wait.
    bool StartSlice(TKqExConnection &Connection, TDataSet &DataSet, int nMilliseconds, int nMaxRows,
        TSliceDone OnDone, TSliceProgress OnProgress = {});
    bool Running() const { return m_bRunning; }
    // Ends a running slice after the block being read; OnDone still comes.
    void Stop() { m_bStop = true; }
    // Stops and waits for a running slice without telling its caller; its
    // rows join with the data set's next fetch.
    void Wait();

    static constexpr int kProgressMs = 30;

private:
    void Progress(quint64 nSlice);
    void Finished(quint64 nSlice, bool bEnd);

    std::thread m_Worker;
    bool m_bRunning = false;
    quint64 m_nSlice = 0;
    TDataSet *m_DataSet = nullptr;
    TSliceDone m_OnDone;
    TSliceProgress m_OnProgress;
    std::atomic<bool> m_bStop = false;
    // A progress join is queued to this thread and not yet run.
    std::atomic<bool> m_bProgressQueued = false;
};
