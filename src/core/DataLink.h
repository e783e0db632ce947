#pragma once

#include "core/DataSet.h"

class TDataSource;

// Follows a data set for a control that shows a window of its records: the
// buffer rows. The window holds up to BufferCount records around the current
// one and moves as little as it can when the current record moves; the
// distance it moved is what DataSetScrolled reports (positive towards later
// records). Subclasses override the notifications they care about.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_pSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    // The source has a data set and it is open.
    bool Active() const { return m_bActive; }
    bool Editing() const;

    int BufferCount() const { return m_nBufferCount; }
    void SetBufferCount(int count);
    // Records in the window (at most BufferCount).
    int RecordCount() const;
    // Buffer row of the current record. Setting another row makes the data
    // set's fields read that row's record until it is set back.
    int ActiveRecord() const;
    void SetActiveRecord(int row);
    // Position of buffer row 0 among the data set's visible records.
    qsizetype FirstRecord() const { return m_nFirst; }

    // For TDataSource.
    void DataEvent(TDataEvent event, qintptr info);

protected:
    virtual void ActiveChanged() { }
    virtual void DataSetChanged() { }
    virtual void DataSetScrolled(int distance) { (void)distance; }
    // field is nullptr when the record changed as a whole.
    virtual void RecordChanged(TField *field) { (void)field; }
    virtual void UpdateData() { }
    virtual void LayoutChanged() { }
    virtual void EditingChanged() { }

private:
    // Moves the window to hold the current record; returns the distance.
    int UpdateWindow();

    TDataSource *m_pSource = nullptr;
    bool m_bActive = false;
    int m_nBufferCount = 1;
    qsizetype m_nFirst = 0;
    int m_nPeekRow = -1;
};
