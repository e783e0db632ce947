#pragma once

#include "script/JObject.h"

#include <memory>

class TDataSet;
class TField;
class TKqExConnection;

namespace KqScript {

// The script class "KqResultSet": walks and edits the rows of a data set.
//
// Two kinds: one a script opened with executeQuery owns its data set and is
// used on the script thread, each fetch and write under its connection's
// reservation (Stop cancels it); one over a window's data set borrows it and
// runs on the main thread. Once the data set or the connection is gone, every
// call fails with the invalid-access text.
class TKqResultSet : public TJObject
{
public:
    // A data set the object owns, opened on pConnection.
    TKqResultSet(std::unique_ptr<TDataSet> DataSet, TKqExConnection *pConnection);
    // A window's data set: borrowed; Alive expires with it (none: trusted).
    TKqResultSet(TDataSet *pDataSet, std::weak_ptr<const void> Alive);
    ~TKqResultSet() override;

    bool MainThread() const override { return !m_bAutoRelease; }
    TDataSet *DataSetOrNull() const { return m_Dataset; }

private:
    void RegistMethods();
    // The data set; raises the invalid-access error when it is gone.
    TDataSet &DataSet() const;
    // Runs Work on the data set, under the connection's reservation when the
    // object owns it (the call may fetch or write through the driver).
    TJValue Guarded(const std::function<TJValue(TDataSet &)> &Work) const;
    // The field a getFieldValue/setFieldValue argument names, or none for a
    // kind that names no field.
    TField *ValueField(const TJValue &Arg) const;
    // The field an isNull/setNull/getField... argument names.
    TField &NamedField(const TJValueList &Args, const char *pMethod) const;

    TDataSet *m_Dataset = nullptr;
    bool m_bAutoRelease = true;
    TKqExConnection *m_Connection = nullptr;
    std::weak_ptr<const void> m_ConnectionAlive;
    std::weak_ptr<const void> m_DataSetAlive;
    bool m_bCheckDataSet = false;
};

// One CSV line of the current row: text fields between the quote mark
// (doubled inside), other fields bare, NULL empty; joined by ",".
QString CsvRecord(const TDataSet &DataSet, const QString &sQuote);

} // namespace KqScript
