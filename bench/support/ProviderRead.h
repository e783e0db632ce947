#pragma once

#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"

#include <QString>

#include <memory>

namespace velqbench {

// The provider's own read of a result: every row through a unidirectional
// data set, the text and blob values of bench_fetch's rows touched. Returns
// the bytes of those values.
inline qint64 ReadForward(TKqExConnection &Connection, const QString &sSql)
{
    std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(sSql, nullptr, false);
    qint64 nBytes = 0;
    for (; !dataSet->Eof(); dataSet->Next())
        nBytes += dataSet->Fields(1)->BlobSize() + dataSet->Fields(4)->BlobSize();
    return nBytes;
}

} // namespace velqbench
