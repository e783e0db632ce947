/*
 * Runs queries, commands, transactions and procedure calls of one connection over a shared ODBC
 * session. A statement gets its time-out, has its markers rewritten and parameters bound, is
 * registered for cancelling, and is then executed. Queries do this inside a callback given to a
 * cursor; the callback holds the session weakly, so a result set does not keep a closed connection
 * alive. Where output parameters are wanted, the remaining results are passed first. Session() is
 * the gate for the calls that need an open connection, and raises without one.
 */
#include "db/connection/odbc/KqOdbcConnectionProvider.h"

#include "core/DataSet.h"
#include "core/Logger.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SPParamList.h"
#include "db/connection/odbc/OdbcConnectionString.h"
#include "db/connection/odbc/OdbcCursor.h"
#include "db/connection/odbc/OdbcRowWriter.h"
#include "db/connection/odbc/OdbcSession.h"
#include "db/connection/odbc/OdbcStatement.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/SqlTextQueries.h"

namespace {

constexpr int kLoginTimeoutSeconds = 15;

// The parameters for the markers of a statement: by name (exact, then
// ignoring case), else the one at the marker's position. Without markers
// every parameter is bound in order, for statements written with "?".
std::vector<TKqExParameter *> ParametersForMarkers(const QStringList &ssNames, TKqExParameters &Params)
{
    std::vector<TKqExParameter *> bound;
    // No names means that the text has no ":name" markers, so the parameters go out in list order
    // and their number has to fit the "?" marks in the text.
    if (ssNames.isEmpty()) {
        for (qsizetype i = 0; i < Params.ParamCount(); ++i)
            bound.push_back(&Params.GetParam(i));
        return bound;
    }
    // The result follows the markers, not the parameter list. With the names x, y, x the parameter
    // x is bound at positions 1 and 3, and a parameter that no marker reaches is left out.
    for (qsizetype i = 0; i < ssNames.size(); ++i) {
        TKqExParameter *parameter = Params.ParamByName(ssNames.at(i));
        // Runs only when the exact name was not found, and stops at the first name that matches
        // without regard to case.
        for (qsizetype j = 0; !parameter && j < Params.ParamCount(); ++j) {
            if (Params.GetParam(j).ParamName.compare(ssNames.at(i), Qt::CaseInsensitive) == 0)
                parameter = &Params.GetParam(j);
        }
        // The fallback goes by the marker's index. With markers a, b and parameters a, z, the
        // marker b has no match by name and takes z, the parameter at index 1.
        if (!parameter && i < Params.ParamCount())
            parameter = &Params.GetParam(i);
        // Reached when neither the name nor the position gives a parameter, for example for a
        // third unmatched marker with only two parameters.
        if (!parameter)
            throw EVelqError(QStringLiteral("No value was given for the parameter :") + ssNames.at(i));
        bound.push_back(parameter);
    }
    return bound;
}

// Takes the connection and session as arguments instead of being a member, so that a cursor's
// callback can call it without holding the provider. The statement comes back already executed.
std::unique_ptr<TOdbcStatement> RunOdbcStatement(TKqExConnection &Connection, TOdbcSession &Session,
    const QString &sSql, TKqExParameters *Params, int nMaxRows, bool bQuery)
{
    auto statement = std::make_unique<TOdbcStatement>(Session);
    // In ODBC a query time-out of 0 means to wait without limit.
    statement->SetQueryTimeout(Connection.StatementTimeoutSuspended() ? 0 : GlobalOption().SqlTimeout);
    // Zero or a negative number sets no limit on the rows.
    if (nMaxRows > 0)
        statement->SetMaxRows(nMaxRows);
    QString sSent = sSql;
    // Without parameters the text is sent exactly as written, so a colon in it is not taken for a
    // marker.
    if (Params && Params->ParamCount() > 0) {
        QStringList ssNames;
        sSent = OdbcParameterMarkers(sSql, ssNames, Session.BackSlashEscape(), Session.DollarQuotes());
        statement->BindParameters(ParametersForMarkers(ssNames, *Params));
    }
    // Registered before execution, so another thread can cancel while ExecDirect blocks. The
    // registration ends when this function returns, so it does not cover rows fetched afterwards.
    const TCancelRegistration registration(Connection, *statement);
    statement->ExecDirect(sSent);
    // A batch may begin with results that have no columns, such as update counts; a query has to
    // pass these before it can fetch.
    if (bQuery)
        statement->MoveToResultWithColumns();
    return statement;
}

// Copies a parameter list (the data set may run its statement again later).
std::shared_ptr<TKqExParameters> CopyParameters(const TKqExParameters *Params)
{
    // Null stays null, so a statement without parameters is still run without them later.
    if (!Params)
        return nullptr;
    auto copy = std::make_shared<TKqExParameters>();
    CopyParametersInto(*Params, *copy);
    return copy;
}

// Rows of a result that the provider cannot write back refuse the write
// instead of keeping the change in memory only.
class TReadBackOnlyWriter : public IRowWriter
{
public:
    // The exception tells the caller that the change was not stored.
    void WriteRow(TRowChange &) override
    {
        throw EVelqError(QStringLiteral("The changes of this result cannot be written to the database"));
    }
};

// A stored procedure called through the ODBC call escape.
class TOdbcStoredProc : public TKqClientStoredProc
{
public:

    // "{? = call name(?, ?)}" with the return value first, then the others
    // in order.
    QString CallText(std::vector<TKqExParameter *> &Bound)
    {
        // Cleared first, so that a list used for an earlier call does not add to the bindings.
        Bound.clear();
        TKqExParameter *returnValue = nullptr;
        std::vector<TKqExParameter *> arguments;
        // Only the first return value gets the leading marker. A further one is treated like an
        // ordinary argument and keeps its place in the list.
        for (qsizetype i = 0; i < Params.ParamCount(); ++i) {
            TKqExParameter &p = Params.GetParam(i);
            if (p.Direction == pdReturnValue && !returnValue)
                returnValue = &p;
            else
                arguments.push_back(&p);
        }
        QStringList markers;
        for (size_t i = 0; i < arguments.size(); ++i)
            markers << QStringLiteral("?");
        // The bound order has to equal the order of the markers in the text, where the return
        // value's "?" stands before the call. The list p1, ret, p2 is therefore bound as ret, p1,
        // p2.
        if (returnValue)
            Bound.push_back(returnValue);
        Bound.insert(Bound.end(), arguments.begin(), arguments.end());
        // A procedure without parameters gives "{call name()}", with the parentheses kept.
        return (returnValue ? QStringLiteral("{? = call ") : QStringLiteral("{call ")) + sName + u'('
            + markers.join(QLatin1String(", ")) + QStringLiteral(")}");
    }
};

// CallText exists only on this provider's own procedure class, so an object set up by another
// provider is refused here instead of being cast blindly.
TOdbcStoredProc &AsOdbcProc(TKqStoredProc &StoredProc)
{
    auto *proc = dynamic_cast<TOdbcStoredProc *>(&StoredProc);
    if (!proc)
        throw EVelqError(QStringLiteral("The stored procedure belongs to another provider"));
    return *proc;
}

// Takes over the cursor and returns a data set that is already filled. An error while opening or
// fetching leaves through the exception, and the half-filled data set is destroyed with it.
std::unique_ptr<TDataSet> OpenClientSide(TKqExConnection &Connection, std::unique_ptr<TOdbcCursor> Cursor)
{
    auto dataSet = std::make_unique<TDataSet>();
    // The fetch size is set before Open; 0 or less keeps the data set's own default.
    if (GlobalOption().DBFetchSize > 0)
        dataSet->SetFetchRows(GlobalOption().DBFetchSize);
    dataSet->SetProviderCursor(std::move(Cursor));
    dataSet->Open();
    // Client-side: every row is read now, so the data set never goes back to
    // the driver and the connection is free for the next statement.
    dataSet->FetchAll();
    if (Connection.IsReadOnly() && Connection.Logger().IsStarted())
        Connection.Logger().WriteDebug(Connection.DatabaseName() + QLatin1String(" : Set readonly to DataSet."));
    return dataSet;
}

} // namespace

TKqConnectionProviderFactory RegisterOdbcConnectionProvider()
{
    return RegisterConnectionProvider(
        cpkOdbc, [](TKqExConnection &Connection) { return std::make_unique<TKqOdbcConnectionProvider>(Connection); });
}

TKqOdbcConnectionProvider::TKqOdbcConnectionProvider(TKqExConnection &Connection)
    : TKqClientConnectionProvider(Connection)
{
}

// The session is shared with row writers and can outlive the provider. Its message callback
// captures this object, so it has to be removed before the object goes away.
TKqOdbcConnectionProvider::~TKqOdbcConnectionProvider()
{
    if (m_Session)
        m_Session->SetOnInfo(nullptr);
}

// Covers both cases without a connection: no session was ever made, or the session exists but is
// disconnected.
TOdbcSession &TKqOdbcConnectionProvider::Session() const
{
    if (!m_Session || !m_Session->IsConnected())
        throw EVelqError(QStringLiteral("Not connected"));
    return *m_Session;
}

std::unique_ptr<TOdbcStatement> TKqOdbcConnectionProvider::RunStatement(
    const QString &sSql, TKqExParameters *Params, int nMaxRows, bool bQuery)
{
    return RunOdbcStatement(Connection(), Session(), sSql, Params, nMaxRows, bQuery);
}

void TKqOdbcConnectionProvider::DoConnect(const QString &sConnectionString)
{
    // Converted before anything is changed, so an exception here leaves the current session as it
    // was.
    const QString sOdbc = OleDbStringToOdbcConnectionString(sConnectionString);
    // A row writer may still hold the old session, which must no longer report messages to this
    // provider.
    if (m_Session)
        m_Session->SetOnInfo(nullptr);
    // A new object is made instead of connecting the old one again. Cursors refer weakly to the
    // session they were created with, so an old result set cannot run its statement on the new
    // connection.
    m_Session = std::make_shared<TOdbcSession>();
    // Stored before connecting, so the text is available even when Connect raises.
    m_sOdbcConnectionString = sOdbc;
    m_Session->Connect(sOdbc, Connection().IsReadOnly(), kLoginTimeoutSeconds);
    // Installed once Connect has returned. The callback captures this provider, which is why the
    // destructor and the next DoConnect take it out again.
    m_Session->SetOnInfo([this](const TOdbcDiagRecord &Record) {
        TKqInfoMessage message;
        message.Description = Record.sMessage;
        message.SqlState = Record.sSqlState;
        message.NativeError = Record.nNativeError;
        TKqEventStatus status = esOK;
        DoInfoMessage(message, status);
    });
}

// Only the connection is closed; the session object stays, so DoIsConnected and DoGetUserId can
// still ask it.
void TKqOdbcConnectionProvider::DoDisconnect()
{
    if (m_Session)
        m_Session->Disconnect();
}

bool TKqOdbcConnectionProvider::DoIsConnected() const
{
    return m_Session && m_Session->IsConnected();
}

bool TKqOdbcConnectionProvider::DoInTransaction() const
{
    return m_Session && m_Session->InTransaction();
}

std::int32_t TKqOdbcConnectionProvider::DoExecuteSQL(const QString &sSql, TKqExParameters *Params)
{
    // A parameter list, even an empty one, takes the route through a command object, which works
    // on its own copy of the parameters. A null list runs the statement directly.
    if (Params) {
        std::unique_ptr<TKqExSqlCommand> command = CreateSqlCommand();
        command->SetConnection(&Connection());
        command->SetSql(sSql);
        CopyParametersInto(*Params, command->Parameters());
        return command->Execute();
    }
    const std::unique_ptr<TOdbcStatement> statement = RunStatement(sSql, nullptr, 0, false);
    return std::int32_t(statement->RowCount());
}

// The data set returned has read its rows already, so the flag for moving in both directions is
// not needed and is ignored. The connection is captured by reference and has to outlive the data
// set.
std::unique_ptr<TDataSet> TKqOdbcConnectionProvider::DoCreateResultSet(
    const QString &sSql, TKqExParameters *Params, bool, std::int32_t nMaxRecords, bool bCachedUpdates)
{
    const int nMaxRows = nMaxRecords;
    const std::weak_ptr<TOdbcSession> session = m_Session;
    // The callback may run again after the caller's list is gone, so it owns a copy. The shared
    // pointer keeps the copy alive as long as the callback.
    const std::shared_ptr<TKqExParameters> params = CopyParameters(Params);
    TKqExConnection &connection = Connection();
    // Raises before anything is built when there is no session.
    Session();
    // Nothing is executed at this point: the callback runs the statement when the cursor needs it,
    // and checks the session again each time.
    auto cursor = std::make_unique<TOdbcCursor>(
        connection,
        [session, params, sSql, nMaxRows, &connection] {
            const std::shared_ptr<TOdbcSession> open = session.lock();
            if (!open || !open->IsConnected())
                throw EVelqError(QStringLiteral("Not connected"));
            return RunOdbcStatement(connection, *open, sSql, params.get(), nMaxRows, true);
        },
        nMaxRows);
    std::unique_ptr<TDataSet> dataSet = OpenClientSide(connection, std::move(cursor));
    // A result of one table writes its changes back to it; any other result
    // refuses them rather than keeping them in memory only.
    const QString sTable = TKqExConnection::IsUpdatableQuery(sSql) ? GetFirstTableName(sSql) : QString();
    // There are three outcomes. A result with a known table gets the real writer, any other result
    // with cached updates gets the refusing one, and the rest get none.
    if (!sTable.isEmpty())
        dataSet->SetRowWriter(std::make_shared<TOdbcRowWriter>(connection, m_Session, sTable));
    else if (bCachedUpdates)
        dataSet->SetRowWriter(std::make_shared<TReadBackOnlyWriter>());
    dataSet->SetCachedUpdates(bCachedUpdates);
    return dataSet;
}

void TKqOdbcConnectionProvider::DoBeginTrans()
{
    // Indexed by the connection's isolation value, which has to lie from 0 to 3 in this order: the
    // value 2 picks oiRepeatableRead. A change to that enumeration has to be repeated here.
    static const TOdbcIsolation kLevels[] = { oiReadUncommitted, oiReadCommitted, oiRepeatableRead, oiSerializable };
    Session().BeginTrans(kLevels[Connection().IsolationLebel()]);
}

void TKqOdbcConnectionProvider::DoCommitTrans()
{
    Session().CommitTrans();
}

void TKqOdbcConnectionProvider::DoRollbackTrans()
{
    Session().RollbackTrans();
}

QString TKqOdbcConnectionProvider::DoGetUserId()
{
    const QString sUser = OdbcConnectionStringValue(m_sOdbcConnectionString, QStringLiteral("UID"));
    // The string the provider connected with comes first. Without a session there is nothing more
    // to ask, so the empty name is returned.
    if (!sUser.isEmpty() || !m_Session)
        return sUser;
    // A user named by the data source itself.
    return OdbcConnectionStringValue(m_Session->CompletedConnectionString(), QStringLiteral("UID"));
}

std::unique_ptr<TKqExSqlCommand> TKqOdbcConnectionProvider::DoCreateSqlCommand()
{
    return std::make_unique<TKqExSqlCommand_Odbc>();
}

// Only describes the call: the parameters get a name, type and direction but a null value, which
// the caller fills in before running the procedure.
std::unique_ptr<TKqStoredProc> TKqOdbcConnectionProvider::DoSetupStoredProc(
    const QString &sStoredProcName, const TSPParamList &ParamList)
{
    auto proc = std::make_unique<TOdbcStoredProc>();
    proc->sName = sStoredProcName;
    for (qsizetype i = 0; i < ParamList.GetCount(); ++i) {
        const std::shared_ptr<TSPParamInfo> info = ParamList.GetParamInfo(i);
        const TParamDirection direction = info->Direction();
        // The four listed directions are kept, pdUnknown among them; any other value becomes
        // pdInput.
        proc->Params.AddParam(ParamList.ParamList().Strings(i), info->FieldType(), 0, QVariant(),
            direction == pdUnknown || direction == pdOutput || direction == pdInputOutput || direction == pdReturnValue
                ? direction
                : pdInput);
    }
    return proc;
}

// Returns null for a call without a result set. Otherwise the data set belongs to StoredProc, so
// the caller must not delete it, and the pointer holds only until the procedure is run again.
TDataSet *TKqOdbcConnectionProvider::DoExecStoredProc(TKqStoredProc &StoredProc, bool bIsQuery)
{
    TOdbcStoredProc &proc = AsOdbcProc(StoredProc);
    // Drops the data set of the previous run first, since its callback refers to the same
    // procedure object.
    proc.Result.reset();
    TKqExConnection &connection = Connection();
    if (!bIsQuery) {
        std::vector<TKqExParameter *> bound;
        const QString sCall = proc.CallText(bound);
        auto statement = std::make_unique<TOdbcStatement>(Session());
        statement->SetQueryTimeout(GlobalOption().SqlTimeout);
        statement->BindParameters(bound);
        const TCancelRegistration registration(connection, *statement);
        statement->ExecDirect(sCall);
        // ODBC drivers may deliver output parameters only after the last result, so the results
        // are passed over before the values are read.
        while (SQL_SUCCEEDED(SQLMoreResults(statement->Handle())))
            ;
        statement->ReadOutputParameters();
        return nullptr;
    }
    const std::weak_ptr<TOdbcSession> session = m_Session;
    const int nMaxRows = GlobalOption().DBMaxRecords;
    // A plain pointer is enough because the procedure owns the data set that uses it through
    // Result.
    TOdbcStoredProc *procPtr = &proc;
    auto cursor = std::make_unique<TOdbcCursor>(
        connection,
        [session, procPtr, nMaxRows, &connection] {
            const std::shared_ptr<TOdbcSession> open = session.lock();
            if (!open || !open->IsConnected())
                throw EVelqError(QStringLiteral("Not connected"));
            std::vector<TKqExParameter *> bound;
            // The call text and bindings are built anew on each run, so a repeated run takes the
            // parameters as they are then.
            const QString sCall = procPtr->CallText(bound);
            auto statement = std::make_unique<TOdbcStatement>(*open);
            statement->SetQueryTimeout(GlobalOption().SqlTimeout);
            if (nMaxRows > 0)
                statement->SetMaxRows(nMaxRows);
            statement->BindParameters(bound);
            const TCancelRegistration registration(connection, *statement);
            statement->ExecDirect(sCall);
            statement->MoveToResultWithColumns();
            return statement;
        },
        nMaxRows);
    // Has to be set before OpenClientSide, which reads the rows to the end. Output parameters are
    // read only after the results behind the rows have been passed.
    cursor->SetOnFinished([](TOdbcStatement &Statement) {
        while (SQL_SUCCEEDED(SQLMoreResults(Statement.Handle())))
            ;
        Statement.ReadOutputParameters();
    });
    proc.Result = OpenClientSide(connection, std::move(cursor));
    return proc.Result.get();
}

void TKqOdbcConnectionProvider::DoCancelStoredProc(TKqStoredProc &)
{
    // The procedure's statement is the one registered while it runs.
    Connection().CancelAsyncSQLCommand();
}

QVariant TKqOdbcConnectionProvider::DoGetDatabaseProperty(const QString &sPropertyName)
{
    // The properties the vendor checks read, under their OLE DB names.
    static const struct
    {
        const char *sName;
        SQLUSMALLINT nInfo;
    } kProperties[] = {
        { "DBMS Name", SQL_DBMS_NAME },
        { "DBMS Version", SQL_DBMS_VER },
        { "Data Source Name", SQL_DATA_SOURCE_NAME },
        { "Server Name", SQL_SERVER_NAME },
        { "User Name", SQL_USER_NAME },
        { "Provider Name", SQL_DRIVER_NAME },
        { "Provider Version", SQL_DRIVER_VER },
        { "Driver ODBC Version", SQL_DRIVER_ODBC_VER },
    };
    for (const auto &property : kProperties) {
        // Names are compared without regard to case, so "dbms name" finds the first entry.
        if (sPropertyName.compare(QLatin1String(property.sName), Qt::CaseInsensitive) == 0)
            return Session().GetInfoText(property.nInfo);
    }
    // Not part of the table, because the session answers it by its own call and not as an
    // information text.
    if (sPropertyName.compare(QLatin1String("Current Catalog"), Qt::CaseInsensitive) == 0)
        return Session().CurrentCatalog();
    // An unknown name gives an empty text and no error.
    return QString();
}

QString TKqOdbcConnectionProvider::DoGetRDBMSName()
{
    return Session().GetInfoText(SQL_DBMS_NAME);
}

QString TKqOdbcConnectionProvider::DoGetRDBMSVersion()
{
    return Session().GetInfoText(SQL_DBMS_VER);
}

TConnectionPropertyList TKqOdbcConnectionProvider::DoConnectionProperties()
{
    TOdbcSession &session = Session();
    // The completed string is preferred because the driver may have added attributes from the data
    // source; the provider's own string serves when it is empty.
    const QString sText
        = session.CompletedConnectionString().isEmpty() ? m_sOdbcConnectionString : session.CompletedConnectionString();
    TConnectionPropertyList properties;
    for (const QString &sItem : OdbcConnectionStringItems(sText)) {
        // Splits at the first "=", so "A=b=c" gives the name A and the value "b=c". Items without
        // "=" or with nothing before it are skipped.
        const qsizetype nAt = sItem.indexOf(u'=');
        if (nAt > 0)
            properties.append({ sItem.left(nAt).trimmed(), sItem.mid(nAt + 1) });
    }
    properties.append({ QStringLiteral("Driver Name"), session.GetInfoText(SQL_DRIVER_NAME) });
    properties.append({ QStringLiteral("Driver Version"), session.GetInfoText(SQL_DRIVER_VER) });
    properties.append({ QStringLiteral("DBMS Name"), session.GetInfoText(SQL_DBMS_NAME) });
    properties.append({ QStringLiteral("DBMS Version"), session.GetInfoText(SQL_DBMS_VER) });
    return properties;
}

// ---- Command

std::int32_t TKqExSqlCommand_Odbc::Execute()
{
    TKqExConnection *connection = Connection();
    if (!connection)
        throw EVelqError(QStringLiteral("The command has no connection"));
    // Held until the method returns, so the connection counts as busy through execution and the
    // reading of output values.
    const TKqBusyGuard guard(connection->BusyState());
    // The cast gives null both when the connection has no provider and when it has one of another
    // kind.
    auto *provider = dynamic_cast<TKqOdbcConnectionProvider *>(connection->ConnectionProvider());
    if (!provider)
        throw EVelqError(QStringLiteral("Not connected"));
    connection->CountStatement();
    TOdbcSession &session = provider->Session();
    auto statement = std::make_unique<TOdbcStatement>(session);
    statement->SetQueryTimeout(provider->StatementTimeout());
    QString sSql = Sql();
    if (Parameters().ParamCount() > 0) {
        QStringList ssNames;
        sSql = OdbcParameterMarkers(Sql(), ssNames, session.BackSlashEscape(), session.DollarQuotes());
        statement->BindParameters(ParametersForMarkers(ssNames, Parameters()));
    }
    {
        // CancelExecute reads m_Running from another thread, so it is set under the same mutex.
        const std::lock_guard lock(m_Mutex);
        m_Running = statement.get();
    }
    // Clears the pointer on normal return and on exceptions alike. It is declared after the
    // statement and so is destroyed before it, which means that m_Running does not point to a
    // destroyed statement.
    struct TClear
    {
        TKqExSqlCommand_Odbc &Command;
        ~TClear()
        {
            const std::lock_guard lock(Command.m_Mutex);
            Command.m_Running = nullptr;
        }
    } clear { *this };
    // The second way to cancel: the registration serves a cancel through the connection, m_Running
    // one through this command.
    const TCancelRegistration registration(*connection, *statement);
    statement->ExecDirect(sSql);
    // Read before SQLMoreResults moves on, so the count returned is that of the first result.
    const SQLLEN nRows = statement->RowCount();
    // Output values arrive once every result has been passed.
    while (SQL_SUCCEEDED(SQLMoreResults(statement->Handle())))
        ;
    statement->ReadOutputParameters();
    return std::int32_t(nRows);
}

// The mutex is held during the cancel call. TClear needs the same mutex, so Execute cannot destroy
// the statement meanwhile. Without a running statement the call does nothing.
void TKqExSqlCommand_Odbc::CancelExecute()
{
    const std::lock_guard lock(m_Mutex);
    if (m_Running)
        m_Running->CancelCommand();
}
