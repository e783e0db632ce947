/*
 * Carries parameters between a caller's set and the copy a prepared procedure keeps, and hands
 * freeing and cached updates to the objects themselves. Setup copies the caller's values in before
 * a run, and receiving copies the procedure's values back over the caller's.
 */
#include "db/connection/KqClientConnectionProvider.h"

#include "core/DataSet.h"
#include "core/VelqError.h"

void CopyParametersInto(const TKqExParameters &From, TKqExParameters &To)
{
    // From and To must be different objects, because clearing the target first would empty the
    // source as well.
    To.Clear();
    for (qsizetype i = 0; i < From.ParamCount(); ++i) {
        const TKqExParameter &p = From.GetParam(i);
        // Bytes is not an argument of AddParam, so it is set through the reference the call
        // returns.
        To.AddParam(p.ParamName, p.DataType, p.Size, p.Value, p.Direction).Bytes = p.Bytes;
    }
}

TKqClientStoredProc &TKqClientConnectionProvider::ClientProc(TKqStoredProc &StoredProc)
{
    auto *proc = dynamic_cast<TKqClientStoredProc *>(&StoredProc);
    if (!proc)
        throw EVelqError(QStringLiteral("The stored procedure belongs to another provider"));
    return *proc;
}

void TKqClientConnectionProvider::DoSetupStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters)
{
    CopyParametersInto(Parameters, ClientProc(StoredProc).Params);
}

void TKqClientConnectionProvider::DoReceiveStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters)
{
    CopyParametersInto(ClientProc(StoredProc).Params, Parameters);
}

void TKqClientConnectionProvider::DoFreeProc(std::unique_ptr<TKqStoredProc> StoredProc)
{
    StoredProc.reset();
}

void TKqClientConnectionProvider::DoApplyUpdate(TDataSet &DataSet)
{
    DataSet.ApplyUpdates();
}

void TKqClientConnectionProvider::DoCancelUpdate(TDataSet &DataSet)
{
    DataSet.CancelUpdates();
}
