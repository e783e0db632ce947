/*
 * Runs stored procedures through TSqlStoredProcThread on PostgreSQL and MariaDB servers and checks
 * what the callback receives and how the connection is held meanwhile. The fixture connects,
 * creates a schema with three procedures and later removes it. A test prepares a procedure, starts
 * a thread on it and pumps the event loop until the thread object is gone. The prepared procedures
 * belong to the fixture, so they and their results outlive the thread.
 */
#include "LiveVendorTest.h"
#include "core/DataSet.h"
#include "db/connection/KqDBException.h"
#include "db/connection/SPParamList.h"
#include "db/connection/SqlStoredProcThread.h"
#include "sql/KqExParameters.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>

namespace {

// Tells the user that SQL is running asynchronously and to wait a while. It is compared in full
// both with the exception of a refused statement and with the message a callback gets, so the two
// paths must use the same words.
const QString kBusy = QStringLiteral("現在非同期でSQLを実行中です。しばらくお待ち下さい。");

// The procedures of one product: one doubling its argument as a result row,
// one failing, one taking a second.
struct TProcProduct
{
    const char *sName;
    const char *sEnv;
    const char *sProvider;
    // Run one by one in this order, with %1 replaced by the schema name. The leading drop clears
    // what an interrupted run left behind, and MariaDB's "use %1" puts the unqualified procedures
    // into the new database.
    std::vector<const char *> Setup;
    const char *sTwice;
    const char *sFail;
    const char *sNap;
    const char *sTearDown;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const TProcProduct &Product, std::ostream *os)
{
    *os << Product.sName;
}

const TProcProduct kProducts[] = {
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL",
        { "drop schema if exists %1 cascade", "create schema %1",
            "create function %1.twice(a int) returns int language sql as 'select a * 2'",
            "create function %1.fail() returns int language plpgsql as"
            " $$ begin raise exception 'proc failed here'; end $$",
            "create function %1.nap() returns int language sql as 'select 1 from pg_sleep(1)'" },
        "%1.twice", "%1.fail", "%1.nap", "drop schema %1 cascade" },
    { "MariaDB", velqtest::kMySql, "MySQL",
        { "drop database if exists %1", "create database %1", "use %1",
            "create procedure twice(a int) begin select a * 2; end",
            "create procedure fail() begin signal sqlstate '45000' set message_text = 'proc failed here'; end",
            "create procedure nap() begin do sleep(1); select 1; end" },
        "%1.twice", "%1.fail", "%1.nap", "drop database %1" },
};

class SqlStoredProcThreadTest : public LiveVendorTest, public ::testing::WithParamInterface<TProcProduct>
{
protected:
    void SetUp() override
    {
        LiveVendorTest::SetUp();
        VELQ_TEST_SERVER(server, GetParam().sEnv);
        m_Connection = &Connect(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QString::fromLatin1(GetParam().sProvider), server));
        // Each test works in a schema of its own, so tests may run side by side.
        const QByteArray name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Twelve hex digits of the hash give a short name of 20 characters that is valid unquoted.
        // It is the same on every run of a test, so the drop in Setup finds leftovers of an
        // earlier run.
        m_sSchema = QStringLiteral("velq_sp_")
            + QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(12));
        for (const char *sSql : GetParam().Setup)
            m_Connection->ExecuteSQL(Named(sSql));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp ended early. The pointer is then still null,
        // and there is nothing to free or drop.
        if (m_Connection) {
            // The procedures go back to their provider before their schema is dropped and before
            // the base class tears down.
            for (auto &proc : m_lstProcs)
                m_Connection->ConnectionProvider()->FreeProc(std::move(proc));
            m_Connection->ExecuteSQL(Named(GetParam().sTearDown));
        }
        LiveVendorTest::TearDown();
    }

    TKqExConnection &Conn() { return *m_Connection; }
    QString Named(const char *sText) const { return QString::fromUtf8(sText).arg(m_sSchema); }

    // The procedure stays owned by m_lstProcs, so the reference holds until TearDown. Growth of
    // the vector moves the owning pointers, not the objects.
    TKqStoredProc &Prepare(const char *sName, std::optional<int> nArgument = std::nullopt)
    {
        TKqConnectionProvider &provider = *Conn().ConnectionProvider();
        m_lstProcs.push_back(provider.SetupStoredProc(Named(sName), TSPParamList()));
        TKqExParameters values;
        // The name a matches the argument of twice in both products. The other procedures take
        // none and get an empty list.
        if (nArgument)
            values.AddParam(QStringLiteral("a"), ftInteger, 0, *nArgument, pdInput);
        provider.SetupStoredProcParams(*m_lstProcs.back(), values);
        return *m_lstProcs.back();
    }

    // Starts a thread on the procedure; the callback, when given, is called
    // with the data set and message and flags its end.
    QPointer<TSqlStoredProcThread> Start(
        TKqStoredProc &Proc, bool bIsQuery, std::function<void(TDataSet *, const QString &)> OnComplete = nullptr)
    {
        auto *thread = new TSqlStoredProcThread; // frees itself when its run ends
        thread->SetConnection(&Conn());
        thread->SetStoredProcObject(&Proc);
        thread->SetIsQuery(bIsQuery);
        if (OnComplete) {
            // The callback captures the fixture, so a test has to wait for the thread before it
            // ends.
            thread->SetStoredProcComplateEvent([this, OnComplete](QObject *Sender, TSqlStoredProcThread &Thread,
                                                   TDataSet *DataSet, const QString &sError) {
                EXPECT_EQ(Sender, &Thread);
                OnComplete(DataSet, sError);
                m_bCompleted = true;
            });
        }
        m_bCompleted = false;
        thread->start();
        return thread;
    }

    // Polls for up to 30 seconds and returns the last state, so a time-out shows up as false.
    static bool WaitFor(const std::function<bool()> &Done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!Done() && timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // processEvents does not deliver deferred deletes in a hand-made loop like this one.
            // Without this call an object released by deleteLater would stay alive and WaitGone
            // would time out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return Done();
    }
    static bool WaitGone(const QPointer<TSqlStoredProcThread> &Thread)
    {
        return WaitFor([&Thread] { return Thread.isNull(); });
    }

    bool m_bCompleted = false;

private:
    TKqExConnection *m_Connection = nullptr;
    QString m_sSchema;
    std::vector<std::unique_ptr<TKqStoredProc>> m_lstProcs;
};

TEST_P(SqlStoredProcThreadTest, FailureReachesTheCallbackWithTheConnectionFree)
{
    // The count covers the whole process, so it is compared with its value before the start and
    // not with zero.
    const std::int32_t nRunning = TKqExConnection::GetRunningCount();
    QString sError = QStringLiteral("none");
    const auto thread = Start(Prepare(GetParam().sFail), true, [&](TDataSet *DataSet, const QString &sMessage) {
        EXPECT_EQ(DataSet, nullptr);
        sError = sMessage;
        EXPECT_EQ(TKqExConnection::GetRunningCount(), nRunning);
        // A query from inside the callback would be refused as busy if the run still held the
        // connection.
        EXPECT_EQ(Conn().Query1(QStringLiteral("select 7")), QStringLiteral("7"));
    });
    ASSERT_TRUE(WaitGone(thread));
    EXPECT_TRUE(m_bCompleted);
    EXPECT_TRUE(sError.contains(QLatin1String("proc failed here"))) << sError.toStdString();
    EXPECT_FALSE(Conn().IsBusySql());
}

TEST_P(SqlStoredProcThreadTest, QueryHandsOverTheOpenedProcedureObject)
{
    TDataSet *result = nullptr;
    const auto thread = Start(Prepare(GetParam().sTwice, 21), true, [&](TDataSet *DataSet, const QString &sMessage) {
        EXPECT_EQ(sMessage, QString());
        // Only the pointer is kept. It can be read after the thread is gone because the fixture
        // still owns the procedure.
        result = DataSet;
    });
    ASSERT_TRUE(WaitGone(thread));
    // Still the procedure's own result after the callback: nothing was copied
    // or freed behind the caller.
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Active());
    EXPECT_EQ(result->Fields(0)->AsInteger(), 42);
}

TEST_P(SqlStoredProcThreadTest, RunHoldsTheConnectionAndCountsUnlessDisposing)
{
    const std::int32_t nRunning = TKqExConnection::GetRunningCount();
    // Without a callback.
    ASSERT_EQ(Conn().AsyncSqlStartTime(), 0u);
    auto thread = Start(Prepare(GetParam().sNap), true);
    // Waits for both signs of a started run. The procedure sleeps for one second, which leaves
    // time to see the hold and try a statement against it.
    ASSERT_TRUE(WaitFor([this] { return Conn().IsBusySql() && Conn().AsyncSqlStartTime() != 0; }));
    EXPECT_EQ(TKqExConnection::GetRunningCount(), nRunning + 1);
    try {
        Conn().ExecuteSQL(QStringLiteral("select 1"));
        ADD_FAILURE() << "a statement ran beside the procedure";
    } catch (const TKqDBException &e) {
        EXPECT_EQ(e.Message(), kBusy);
    }
    ASSERT_TRUE(WaitGone(thread));
    EXPECT_FALSE(Conn().IsBusySql());
    EXPECT_EQ(TKqExConnection::GetRunningCount(), nRunning);

    // While disposing, a run still holds the connection but is left out of the count, so nRunning
    // is expected during the nap and not nRunning + 1.
    Conn().SetDisposing(true);
    thread = Start(Prepare(GetParam().sNap), true, [](TDataSet *, const QString &) {});
    ASSERT_TRUE(WaitFor([this] { return Conn().IsBusySql(); }));
    EXPECT_EQ(TKqExConnection::GetRunningCount(), nRunning);
    ASSERT_TRUE(WaitGone(thread));
    EXPECT_EQ(TKqExConnection::GetRunningCount(), nRunning);
    Conn().SetDisposing(false);
}

TEST_P(SqlStoredProcThreadTest, ConnectionHeldByAnotherRunIsReportedBusy)
{
    const std::int32_t nRunning = TKqExConnection::GetRunningCount();
    TKqStoredProc &proc = Prepare(GetParam().sTwice, 1);
    QString sError;
    // Starts as true, so the check below fails if the callback never came.
    bool bHadDataSet = true;
    {
        // The reservation lives until the thread is gone, so the run meets a held connection
        // throughout. The refusal has to arrive through the callback, as no exception could reach
        // the test from the thread.
        const TKqBusyReservation reservation = Conn().ReserveBusy();
        const auto thread = Start(proc, true, [&](TDataSet *DataSet, const QString &sMessage) {
            bHadDataSet = DataSet != nullptr;
            sError = sMessage;
        });
        ASSERT_TRUE(WaitGone(thread));
    }
    EXPECT_TRUE(m_bCompleted);
    EXPECT_FALSE(bHadDataSet);
    EXPECT_EQ(sError, kBusy);
    EXPECT_EQ(TKqExConnection::GetRunningCount(), nRunning);
}

// The product name becomes part of the test name that SetUp hashes, so the same test gets a
// different schema name for each product.
INSTANTIATE_TEST_SUITE_P(Products, SqlStoredProcThreadTest, ::testing::ValuesIn(kProducts),
    [](const ::testing::TestParamInfo<TProcProduct> &Info) { return std::string(Info.param.sName); });

} // namespace
