#pragma once

#include "core/FieldType.h"
#include "core/Logger.h"
#include "db/connection/InternalDBProviderType.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExConnection.h"
#include "sql/KqExParameters.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TColumnList;
class TProcList;
class TDataSet;
class TTableList;

// A database that exists only in a test: what vendor operations send to it is
// recorded, and it answers with results the test lays down beforehand. The
// operations of products without a server here are tested through it.

// A statement as the fake server received it.
struct TFakeStatement
{
    enum TKind
    {
        skQuery,
        skExecute,
    };
    TKind Kind = skQuery;
    QString sSql;
    // The parameters as bound: name, type, size, value (or bytes), direction.
    std::vector<TKqExParameter> Params;
};

// The columns and rows of a query result.
class TCannedResult
{
public:
    TCannedResult &Column(const QString &sName, TFieldType Type = ftString, int nSize = 0, bool bRequired = false);
    // One value per column, in column order; a null QVariant is NULL.
    TCannedResult &Row(const QVariantList &Values);
    // The result made by Make instead of the columns and rows (a large or
    // provider-read data set); called on the thread that runs the query.
    TCannedResult &MadeBy(std::function<std::unique_ptr<TDataSet>()> Make);
    // A new open data set on the first row.
    std::unique_ptr<TDataSet> Open() const;

private:
    struct TColumn
    {
        QString sName;
        TFieldType Type;
        int nSize;
        bool bRequired;
    };
    std::vector<TColumn> m_lstColumns;
    std::vector<QVariantList> m_lstRows;
    std::function<std::unique_ptr<TDataSet>()> m_Make;
};

// The fake server. Statements are matched against rules by text: the newest
// rule whose part occurs in the statement (case matters) answers; a rule added
// with bOnce answers one statement and is gone. A query that no rule answers
// gives an empty result without columns; any other statement affects no row.
class TFakeVendorServer
{
public:
    void AnswerQuery(const QString &sPart, TCannedResult Result, bool bOnce = false);
    // Affects nRows rows and puts OutValues (by parameter name) into the
    // output parameters of the statement.
    void AnswerExecute(const QString &sPart, int nRows, const QVariantMap &OutValues = {}, bool bOnce = false);
    // The statement fails with sMessage, as a database error would.
    void FailOn(const QString &sPart, const QString &sMessage, bool bOnce = false);

    // Called with each statement as it arrives, on the thread that sends it,
    // so a test can look at the sender's state at that moment.
    std::function<void(const TFakeStatement &)> OnReceive;

    // While held, a stored-procedure run waits at the hold until the test
    // releases it (or the run is cancelled), so the test can act during a
    // run.
    void HoldStoredProc();
    void ReleaseStoredProc();
    // A run waits at the hold now.
    bool StoredProcWaiting() const;
    // Counts the provider's CancelStoredProc calls. Any thread.
    std::atomic<int> nCancelStoredProc { 0 };
    // Statements that contain sPart are received, then wait until
    // ReleaseStatements (outside the server's lock, so others go on).
    void HoldStatements(const QString &sPart);
    void ReleaseStatements();
    // Used by the fake provider: waits while the hold is on.
    void WaitAtStoredProcHold();

    std::vector<TFakeStatement> Statements() const;
    // The text of every statement received, in order.
    QStringList Sqls() const;
    void ClearStatements();

    // The provider's catalog answers. Each call the provider receives is
    // recorded in ProviderCalls as "Name(arguments)", arguments joined by ",".
    QStringList ssSchemas;
    std::function<std::unique_ptr<TTableList>(const QString &sSchema)> OnTableList;
    // Full table name -> columns; unknown tables have none.
    std::function<std::unique_ptr<TColumnList>(const QString &sFullTableName)> OnColumnDetailList;
    std::function<std::unique_ptr<TProcList>(const QString &sSchema)> OnProcedureList;
    // Full table name -> primary-key columns as comma text.
    QHash<QString, QString> PrimaryKeys;
    QHash<QString, QVariant> Properties;
    QString sRDBMSName = QStringLiteral("FakeDB");
    QString sRDBMSVersion = QStringLiteral("1.0");
    TInternalDBProviderType ProviderType = iptUnknown;
    // What the provider reports as the server's position of the last error.
    int nLastErrorPosition = -1;
    QStringList ProviderCalls;
    // Provider calls (by name, as in ProviderCalls) that fail as a database
    // error would.
    QStringList FailingProviderCalls;

    // The server's transaction: BeginTrans opens it, CommitTrans (counted)
    // and RollbackTrans close it. With bStatementsOpenTransaction every
    // statement and catalog call opens it too, as on a driver that starts
    // transactions by itself.
    bool bInTransaction = false;
    bool bStatementsOpenTransaction = false;
    int nCommits = 0;

    // Used by the fake provider.
    std::unique_ptr<TDataSet> RunQuery(const QString &sSql, const TKqExParameters *Params);
    std::int32_t RunExecute(const QString &sSql, TKqExParameters *Params);

private:
    struct TRule
    {
        QString sPart;
        bool bOnce = false;
        bool bFail = false;
        QString sMessage;
        TCannedResult Result;
        int nRows = 0;
        QVariantMap OutValues;
    };
    // Records the statement and takes the rule that answers it, if any.
    bool Receive(TFakeStatement::TKind Kind, const QString &sSql, const TKqExParameters *Params, TRule &Rule);

    mutable std::mutex m_Mutex;
    std::condition_variable m_HoldReleased;
    bool m_bHoldStoredProc = false;
    int m_nWaitingAtHold = 0;
    QString m_sHeldStatements;
    std::vector<TRule> m_lstRules;
    std::vector<TFakeStatement> m_lstStatements;
};

// The texts of the lines of a log file (time stamp and level letter dropped),
// after stopping its writer.
QStringList LogTexts(TLogger &Logger, const QString &sFileName);

// A connection to a fake server, logging into a file of its own. While it lives, new connections of either provider
// kind reach its server.
class TFakeVendorConnection
{
public:
    // VendorOp (may be null) is set before connecting; a vendor chooser
    // installed by the test may replace it as the connection connects.
    // Without bConnect the test connects itself.
    explicit TFakeVendorConnection(TDBVendorOp *VendorOp = nullptr,
        const QString &sConnectionString = QStringLiteral("__ConnectionType=Internal;ProviderName=Fake"),
        bool bConnect = true);
    ~TFakeVendorConnection();
    TFakeVendorConnection(const TFakeVendorConnection &) = delete;
    TFakeVendorConnection &operator=(const TFakeVendorConnection &) = delete;

    TKqExConnection &Connection() { return *m_Connection; }
    TFakeVendorServer &Server() { return *m_Server; }
    // Every line written to the connection's log so far (the writer is
    // stopped first, so no line is written after this).
    QStringList LogLines();

private:
    void Unregister();

    std::unique_ptr<TFakeVendorServer> m_Server;
    TKqConnectionProviderFactory m_PreviousInternal;
    TKqConnectionProviderFactory m_PreviousOdbc;
    QTemporaryDir m_Dir;
    TLogger m_Logger;
    std::unique_ptr<TKqExConnection> m_Connection;
};
