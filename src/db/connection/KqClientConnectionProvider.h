#pragma once

#include "db/connection/KqConnectionProvider.h"
#include "sql/KqExParameters.h"

#include <QString>

#include <memory>

// A stored procedure as the native and ODBC providers prepare it: its name,
// its own copy of the parameters between setting them up and reading them
// back, and the result set of a query-like run.
class TKqClientStoredProc : public TKqStoredProc
{
public:
    QString sName;
    TKqExParameters Params;
    std::unique_ptr<TDataSet> Result;
};

// What the providers that talk to a driver themselves share: procedures that
// keep a copy of their parameters and are freed by dropping them, and result
// sets that hold their cached updates and write them back on their own.
class TKqClientConnectionProvider : public TKqConnectionProvider
{
public:
    using TKqConnectionProvider::TKqConnectionProvider;

protected:
    // The procedure this provider prepared; raises for another provider's.
    static TKqClientStoredProc &ClientProc(TKqStoredProc &StoredProc);

    void DoSetupStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters) override;
    void DoReceiveStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters) override;
    void DoFreeProc(std::unique_ptr<TKqStoredProc> StoredProc) override;
    void DoApplyUpdate(TDataSet &DataSet) override;
    void DoCancelUpdate(TDataSet &DataSet) override;
};

// Every parameter of From, values and bytes included, replaces those of To.
void CopyParametersInto(const TKqExParameters &From, TKqExParameters &To);
