#pragma once

#include <QObject>

#include <functional>
#include <thread>

class TDataSet;

// Reads rows of a data set ahead on a thread of its own, one slice at a time:
// the reading a grid falls back on for a result no connection's worker reads
// for it. The rows join the data set on this object's thread before the
// caller hears of the slice.
class TGridReadAhead : public QObject
{
    Q_OBJECT
public:
    // bMore: rows remain.
    using TSliceDone = std::function<void(bool bMore)>;

    explicit TGridReadAhead(QObject *pParent = nullptr);
    // Waits for a running slice; its rows join with the data set's next fetch.
    ~TGridReadAhead() override;

    // Starts a slice of about nMilliseconds; false while one runs. The data
    // set must live until Done has run.
    bool StartSlice(TDataSet &DataSet, int nMilliseconds, TSliceDone Done);

private:
    void Finished(bool bEnd);

    std::thread m_Worker;
    TDataSet *m_DataSet = nullptr;
    TSliceDone m_Done;
};
