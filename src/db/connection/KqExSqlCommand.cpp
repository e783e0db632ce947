/*
 * Provides the row-by-row fallback for sending many rows: each row's cells are put into the
 * parameters and Execute runs once. Sending does all the work before it returns, so finishing has
 * nothing to wait for.
 */
#include "db/connection/KqExSqlCommand.h"

std::int64_t TKqExSqlCommand::ExecuteArray(const TKqExParamRows &Rows, std::size_t &nWritten)
{
    nWritten = 0;
    TKqExParameters &params = Parameters();
    std::vector<TKqExParamCell> current;
    current.reserve(static_cast<std::size_t>(params.ParamCount()));
    for (qsizetype i = 0; i < params.ParamCount(); ++i)
        current.push_back({ params.GetParam(i).Value, params.GetParam(i).Bytes });
    auto put = [&params](const std::vector<TKqExParamCell> &Cells) {
        for (qsizetype i = 0; i < params.ParamCount() && i < static_cast<qsizetype>(Cells.size()); ++i) {
            params.GetParam(i).Value = Cells[static_cast<std::size_t>(i)].Value;
            params.GetParam(i).Bytes = Cells[static_cast<std::size_t>(i)].Bytes;
        }
    };
    std::int64_t nRows = 0;
    try {
        for (const std::vector<TKqExParamCell> &row : Rows) {
            put(row);
            nRows += Execute();
            // Counted only after Execute returns: if the third row throws, nWritten is 2.
            ++nWritten;
        }
    } catch (...) {
        // Gives the parameters back their original values before the error reaches the caller.
        put(current);
        throw;
    }
    put(current);
    return nRows;
}

bool TKqExSqlCommand::SendArray(const TKqExParamRows &Rows, std::size_t &nWritten)
{
    ExecuteArray(Rows, nWritten);
    return false;
}

std::int64_t TKqExSqlCommand::FinishArray(std::size_t &nWritten)
{
    nWritten = 0;
    return 0;
}
