#include "shell/KeepAliveThread.h"

#include "core/DataSet.h"
#include "core/TickCount.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"

#include "support/FakeConnectionProvider.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

TEST(KeepAliveThreadTest, ElapsedTicksCountAcrossAWrap)
{
    EXPECT_EQ(TKeepAliveThread::ElapsedTicks(1500u, 500u), 1000u);
    EXPECT_EQ(TKeepAliveThread::ElapsedTicks(100u, 0xFFFFFF00u), 356u);
    EXPECT_EQ(TKeepAliveThread::ElapsedTicks(7u, 7u), 0u);
}

TEST(KeepAliveThreadTest, EachProductGetsItsStatementOnlyPastTheThreshold)
{
    TDBVendorOp_Oracle oracle;
    TDBVendorOp_DB2 db2;
    TDBVendorOp_DB2_AS400 as400;
    TDBVendorOp_PostgreSQL postgres;
    struct TCase
    {
        TDBVendorOp *pVendor;
        const char *sSql;
    };
    const TCase cases[] = {
        { &oracle, "select 1 from DUAL" },
        { &as400, "select 1 from DUAL" },
        { &db2, "select 1 from SYSIBM.SYSDUMMY1" },
        { &postgres, "select 1" },
        { nullptr, "select 1" },
    };
    for (const TCase &c : cases) {
        TFakeVendorConnection fake(c.pVendor);
        TKqExConnection &connection = fake.Connection();
        connection.SetVendorOp(c.pVendor);
        fake.Server().ClearStatements();
        const quint32 nLast = 0xFFFFFC00u; // 1024 ms before the counter wraps
        connection.SetLastExecuteTickCount(nLast);
        // 20.000 s idle earns nothing at a 20 s threshold, 20.001 s does.
        EXPECT_FALSE(TKeepAliveThread::Probe(connection, nLast + 20000u, 20000u));
        EXPECT_TRUE(fake.Server().Sqls().isEmpty());
        EXPECT_TRUE(TKeepAliveThread::Probe(connection, nLast + 20001u, 20000u));
        EXPECT_EQ(fake.Server().Sqls(), QStringList { QLatin1String(c.sSql) });
    }
}

TEST(KeepAliveThreadTest, AFailingOrTakenConnectionIsLeftAlone)
{
    TFakeVendorConnection fake;
    TKqExConnection &connection = fake.Connection();
    fake.Server().ClearStatements();
    fake.Server().FailOn(QStringLiteral("select 1"), QStringLiteral("server closed the connection"));
    connection.SetLastExecuteTickCount(0);
    // The failure is swallowed and shown nowhere; the connection stays
    // connected and free for the dropped-connection check, and counts as
    // used, so the next probe waits a whole interval.
    TFakeShellServices shell;
    EXPECT_TRUE(TKeepAliveThread::Probe(connection, 100000u, 1000u));
    EXPECT_EQ(fake.Server().Sqls(), QStringList { QStringLiteral("select 1") });
    EXPECT_TRUE(connection.Connected());
    EXPECT_FALSE(connection.IsBusySql());
    EXPECT_LE(TKeepAliveThread::ElapsedTicks(GetTickCount(), connection.LastExecuteTickCount()), 1000u);
    EXPECT_FALSE(TKeepAliveThread::Probe(connection, GetTickCount(), 1000u));
    EXPECT_TRUE(shell.MessageBoxCalls.empty());
    EXPECT_TRUE(shell.SqlErrorCalls.empty());

    fake.Server().ClearStatements();
    connection.SetLastExecuteTickCount(0);
    TKqBusyReservation held = connection.TryReserveBusy();
    ASSERT_TRUE(held.IsHeld());
    EXPECT_FALSE(TKeepAliveThread::Probe(connection, 100000u, 1000u));
    EXPECT_TRUE(fake.Server().Sqls().isEmpty());
}

// The thread over the fake driver: idle connections are probed after the
// interval, never during a long statement, never with the option off, and
// never on top of a statement of the main thread.
class KeepAliveRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TFakeDriver::Instance().Reset();
        Connection = std::make_shared<TKqExConnection>();
        Connection->SetDatabaseName(QStringLiteral("db1"));
        Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL"));
        Connection->Connect();
    }
    void TearDown() override
    {
        Thread.reset();
        // Snapshots handed back to the main thread are let go here.
        QCoreApplication::processEvents();
        Connection.reset();
    }

    void Start(bool bEnabled)
    {
        Thread = std::make_unique<TKeepAliveThread>(
            [this] { return TKeepAliveThread::TConnectionSnapshot { Connection }; },
            [this, bEnabled] {
                ++nCycles;
                return TKeepAliveThread::TSettings { bEnabled, 1 };
            });
        Thread->start();
    }
    int Probes() const { return int(TFakeDriver::Instance().Log().count(QStringLiteral("select 1"))); }
    // Serves the main thread's queue for a while, as the window would.
    static void Pump(int nMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < nMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }

    TFakeProviderRegistration Registration;
    std::shared_ptr<TKqExConnection> Connection;
    std::unique_ptr<TKeepAliveThread> Thread;
    std::atomic<int> nCycles { 0 };
};

TEST_F(KeepAliveRunTest, IdleConnectionIsProbedOnlyAfterTheInterval)
{
    Connection->SetLastExecuteTickCount(GetTickCount());
    Start(true);
    Pump(700);
    EXPECT_EQ(Probes(), 0);
    Pump(2200);
    EXPECT_GE(Probes(), 1);
    EXPECT_LE(Probes(), 2);
    EXPECT_EQ(TFakeDriver::Instance().Overlaps(), 0);
}

TEST_F(KeepAliveRunTest, NothingWithTheOptionOff)
{
    Connection->SetLastExecuteTickCount(GetTickCount() - 100000u);
    Start(false);
    Pump(2500);
    EXPECT_GE(nCycles.load(), 2);
    EXPECT_EQ(Probes(), 0);
}

TEST_F(KeepAliveRunTest, NoProbeDuringALongStatementAndNoOverlapWithTheMainThread)
{
    Connection->SetLastExecuteTickCount(GetTickCount() - 100000u);
    // The main thread keeps the connection busy: a long statement first,
    // then short ones back to back.
    std::atomic<bool> bDone { false };
    QString sError;
    Connection->ExecuteSQLAsync(QStringLiteral("SLEEP 2500"), nullptr,
        [&](TKqExConnection &, std::int32_t, const QString &sErrorMessage, std::unique_ptr<TDataSet>, quint32,
            quint32) {
            sError = sErrorMessage;
            bDone = true;
        });
    Start(true);
    Pump(2000);
    EXPECT_EQ(Probes(), 0);
    ASSERT_TRUE(WaitUntil([&] { return bDone.load(); }, 5000));
    EXPECT_TRUE(sError.isEmpty());
    for (int i = 0; i < 40; ++i) {
        try {
            Connection->ExecuteSQL(QStringLiteral("SLEEP 30"));
        } catch (const std::exception &) {
            // The probe held the connection at that moment: refused, not overlapped.
        }
        QCoreApplication::processEvents();
        Connection->SetLastExecuteTickCount(GetTickCount() - 100000u);
    }
    EXPECT_EQ(TFakeDriver::Instance().Overlaps(), 0);
}

} // namespace
