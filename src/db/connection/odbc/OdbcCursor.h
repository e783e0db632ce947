#pragma once

#include "core/ProviderCursor.h"

#include <functional>
#include <memory>

class IKqCancelableCommand;
class TKqExConnection;
class TOdbcStatement;

// Registers a statement with its connection for cancel while it works on the
// driver; the statement must outlive the registration.
class TCancelRegistration
{
public:
    TCancelRegistration(TKqExConnection &Connection, IKqCancelableCommand &Statement);
    ~TCancelRegistration();
    TCancelRegistration(const TCancelRegistration &) = delete;
    TCancelRegistration &operator=(const TCancelRegistration &) = delete;

private:
    TKqExConnection &m_Connection;
};

// The rows of an ODBC statement for a data set. Each opening runs the
// statement again through the run function; every trip to the driver takes
// the connection's busy reservation and registers the statement for cancel.
// The statement handle is released as soon as the last row is read.
class TOdbcCursor : public IProviderCursor
{
public:
    // Runs the statement and returns it positioned on its result.
    using TRunFunction = std::function<std::unique_ptr<TOdbcStatement>()>;

    // nMaxRows > 0 stops reading after that many rows.
    TOdbcCursor(TKqExConnection &Connection, TRunFunction Run, int nMaxRows);
    ~TOdbcCursor() override;

    // Called with the statement once its last row has been read, before it
    // is released (output parameters are readable then).
    void SetOnFinished(std::function<void(TOdbcStatement &Statement)> OnFinished)
    {
        m_OnFinished = std::move(OnFinished);
    }

    std::vector<TFieldDef> Open() override;
    bool FetchBlock(TRowSink &Sink, int nMaxRows) override;
    void Close() override;

private:
    TKqExConnection &m_Connection;
    TRunFunction m_Run;
    int m_nMaxRows;
    int m_nRead = 0;
    std::unique_ptr<TOdbcStatement> m_Statement;
    std::function<void(TOdbcStatement &Statement)> m_OnFinished;
};
