#pragma once

#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SPParamList.h"
#include "sql/KqExParameters.h"

#include <QStringList>

// Runs a routine through the provider's stored-procedure objects: Params go
// in and come back with the output values. With bIsQuery the texts of the
// first column of its rows come back.
inline QStringList RunStoredProc(TKqExConnection &Connection, const QString &sName, TKqExParameters &Params, bool bIsQuery)
{
    TKqConnectionProvider &provider = *Connection.ConnectionProvider();
    TSPParamList list;
    for (qsizetype i = 0; i < Params.ParamCount(); ++i) {
        const TKqExParameter &p = Params.GetParam(i);
        list.AddParamInfo(p.ParamName, p.DataType, QString(), p.Direction, false);
    }
    std::unique_ptr<TKqStoredProc> proc = provider.SetupStoredProc(sName, list);
    provider.SetupStoredProcParams(*proc, Params);
    QStringList rows;
    if (TDataSet *dataSet = provider.ExecStoredProc(*proc, bIsQuery)) {
        for (; !dataSet->Eof(); dataSet->Next())
            rows << dataSet->Fields(0)->AsString();
    }
    provider.ReceiveStoredProcParams(*proc, Params);
    provider.FreeProc(std::move(proc));
    return rows;
}
