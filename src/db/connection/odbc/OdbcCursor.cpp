/*
 * Runs an ODBC statement for a data set and hands its rows on in blocks. Open gets a fresh
 * statement from the run function, FetchBlock reads from it until the rows or the row limit run
 * out, and the statement is then released, so a further FetchBlock returns false until Open is
 * called again.
 */
#include "db/connection/odbc/OdbcCursor.h"

#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/odbc/OdbcStatement.h"

TCancelRegistration::TCancelRegistration(TKqExConnection &Connection, IKqCancelableCommand &Statement)
    : m_Connection(Connection)
{
    m_Connection.SetAsyncSQLCommand(&Statement);
}

TCancelRegistration::~TCancelRegistration()
{
    m_Connection.SetAsyncSQLCommand(nullptr);
}

TOdbcCursor::TOdbcCursor(TKqExConnection &Connection, TRunFunction Run, int nMaxRows)
    : m_Connection(Connection)
    , m_Run(std::move(Run))
    , m_nMaxRows(nMaxRows)
{
}

TOdbcCursor::~TOdbcCursor() = default;

std::vector<TFieldDef> TOdbcCursor::Open()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    // The old statement goes first, so a run that throws leaves the cursor closed.
    m_Statement.reset();
    m_nRead = 0;
    m_Statement = m_Run();
    return m_Statement->DescribeColumns();
}

bool TOdbcCursor::FetchBlock(TRowSink &Sink, int nMaxRows)
{
    if (!m_Statement)
        return false;
    const TKqBusyGuard guard(m_Connection.BusyState());
    bool bMore = true;
    {
        const TCancelRegistration registration(m_Connection, *m_Statement);
        for (int i = 0; i < nMaxRows && bMore; ++i) {
            // The count runs on across blocks: with a limit of 10, the eleventh turn ends here
            // without a fetch.
            bMore = (m_nMaxRows <= 0 || m_nRead < m_nMaxRows) && m_Statement->Fetch();
            if (bMore) {
                m_Statement->ReadRow(Sink.BeginRow());
                Sink.EndRow();
                ++m_nRead;
            }
        }
        if (!bMore && m_OnFinished)
            m_OnFinished(*m_Statement);
    }
    // Freed only once no cancel can reach it any more.
    if (!bMore)
        Close();
    return bMore;
}

void TOdbcCursor::Close()
{
    m_Statement.reset();
}
