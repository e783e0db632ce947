/*
 * Runs statements asynchronously on a connection over a fake driver and checks what reaches the
 * receiver, on which thread and how often. Texts such as "SLEEP 30000", "ROWS 55" or "FAIL
 * message" tell the driver how to behave. Collect builds a receiver that stores each completion in
 * m_Completions, and the Wait helpers hold a test until the completion, the idle state or the
 * driver's log entry it needs has appeared. Tests that cancel a running statement first wait for
 * it to show in the driver's log, since cancelling earlier is a different case.
 */
#include "ConnectionTestSupport.h"
#include "core/DataSet.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnectionThread.h"
#include "settings/KqOption.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <thread>

namespace {

// What one completion delivered.
struct TCompletion
{
    std::int32_t nAffected = 0;
    QString sError;
    // Shared because push_back copies the record, which a unique_ptr member would not allow.
    std::shared_ptr<TDataSet> DataSet;
    quint32 nMs = 0;
    quint32 nMsFetchAll = 0;
    bool bOnMainThread = false;
    // Kept to compare addresses; the worker may be gone by the time a test looks, so do not
    // dereference it.
    TKqExQueryThread *Worker = nullptr;
};

// Fixture with a connected connection and the list of completions received so far. Receivers from
// Collect write into this object, so none may run after it is destroyed.
class AsyncTest : public ConnectionTest
{
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        // The option is global and some tests change it, so TearDown puts the saved value back for
        // the tests that follow.
        m_bBackgroundFetch = GlobalOption().SqlBackgroundFetch;
        Conn().Connect();
    }
    void TearDown() override
    {
        GlobalOption().SqlBackgroundFetch = m_bBackgroundFetch;
        ConnectionTest::TearDown();
    }

    // Returns a receiver that records its arguments and then calls Then. Recording comes first, so
    // a follow-up statement sent from Then always finds its predecessor already in the list.
    TKqSqlTerminateEvent Collect(std::function<void(TKqExConnection &)> Then = nullptr)
    {
        return [this, Then](TKqExConnection &Connection, std::int32_t nAffected, const QString &sError,
                   std::unique_ptr<TDataSet> DataSet, quint32 nMs, quint32 nMsFetchAll) {
            TCompletion c;
            c.nAffected = nAffected;
            c.sError = sError;
            c.DataSet = std::move(DataSet);
            c.nMs = nMs;
            c.nMsFetchAll = nMsFetchAll;
            c.bOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Has to be read during the callback: the connection lets go of its worker once there
            // is nothing more to run.
            c.Worker = Connection.SqlThread();
            m_Completions.push_back(c);
            if (Then)
                Then(Connection);
        };
    }
    // Waits for at least n completions. A test that must rule out extra ones compares the exact
    // size afterwards.
    bool WaitForCompletions(size_t n, int nTimeoutMs = 5000)
    {
        return WaitUntil([&] { return m_Completions.size() >= n; }, nTimeoutMs);
    }
    // Waits until both the busy state and the worker are clear. Arrival of a completion is not
    // taken as proof of that, so tests wait for idle separately.
    bool WaitForIdle()
    {
        return WaitUntil([&] { return !Conn().IsBusySql() && !Conn().IsBusySqlThread(); });
    }
    // The entry must equal the whole statement text. Once it is there, the statement has reached
    // the driver and a cancel hits running work.
    bool WaitForStatement(const QString &sSql)
    {
        return WaitUntil([&] { return Driver().Log().contains(sSql); });
    }

    std::vector<TCompletion> m_Completions;
    bool m_bBackgroundFetch = false;
};

} // namespace

TEST_F(AsyncTest, ThreeStatementRunReusesOneWorkerFromTheCallback)
{
    int nSent = 1;
    // The function refers to itself and to nSent by reference, so both must outlive the last
    // completion. The comparison uses the old value: 1 sends "ROWS 2", 2 sends "ROWS 3", and 3
    // sends nothing.
    std::function<void(TKqExConnection &)> next = [&](TKqExConnection &Connection) {
        if (nSent++ < 3)
            Connection.CreateResultSetAsync(
                QStringLiteral("ROWS %1").arg(nSent), nullptr, Collect(next), true, false, false);
    };
    Conn().CreateResultSetAsync(QStringLiteral("ROWS 1"), nullptr, Collect(next), true, false, false);
    ASSERT_TRUE(WaitForCompletions(3));
    ASSERT_TRUE(WaitForIdle());
    for (size_t i = 0; i < 3; ++i) {
        const TCompletion &c = m_Completions[i];
        EXPECT_TRUE(c.bOnMainThread);
        EXPECT_TRUE(c.sError.isEmpty()) << c.sError.toStdString();
        ASSERT_NE(c.DataSet, nullptr);
        // Statement n returns n rows, so the counts 1, 2, 3 also prove that results arrive in
        // order and are not mixed up.
        EXPECT_EQ(c.DataSet->RecordCount(), static_cast<int>(i + 1));
        EXPECT_EQ(c.Worker, m_Completions[0].Worker);
    }
    EXPECT_NE(m_Completions[0].Worker, nullptr);
    // The worker ends by itself when the callback sends nothing further.
    EXPECT_TRUE(WaitUntil([&] { return Conn().SqlThread() == nullptr; }));
    EXPECT_EQ(TKqExConnection::GetRunningCount(), 0);
}

TEST_F(AsyncTest, CancelDeliversOneCompletionAtOnceAndTheNextStatementRuns)
{
    Conn().CreateResultSetAsync(QStringLiteral("SLEEP 30000"), nullptr, Collect(), true, false, false);
    ASSERT_TRUE(WaitForStatement(QStringLiteral("SLEEP 30000")));
    EXPECT_TRUE(Conn().IsBusySql());
    QElapsedTimer timer;
    timer.start();
    Conn().CancelAsyncSql();
    // Checked without waiting: the completion has to be delivered inside CancelAsyncSql, not by a
    // later event.
    ASSERT_EQ(m_Completions.size(), 1u);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(m_Completions[0].sError, QStringLiteral("SQLを中断しました。"));
    EXPECT_EQ(m_Completions[0].DataSet, nullptr);
    EXPECT_TRUE(m_Completions[0].bOnMainThread);

    // Sent at once: it waits for the cancelled statement to give the
    // connection back, and its result goes to its own receiver only.
    Conn().CreateResultSetAsync(QStringLiteral("SELECT 1"), nullptr, Collect(), true, false, false);
    ASSERT_TRUE(WaitForCompletions(2));
    ASSERT_TRUE(WaitForIdle());
    // Gives a late second completion of the cancelled statement the chance to arrive before the
    // exact count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_Completions.size(), 2u);
    EXPECT_TRUE(m_Completions[1].sError.isEmpty()) << m_Completions[1].sError.toStdString();
    ASSERT_NE(m_Completions[1].DataSet, nullptr);
    EXPECT_EQ(m_Completions[1].DataSet->RecordCount(), 1);
    EXPECT_EQ(Driver().Overlaps(), 0);
}

TEST_F(AsyncTest, ReceiverThatStepsAsideDuringCancelHearsTheWorkersOutcome)
{
    Conn().CreateResultSetAsync(QStringLiteral("SLEEP 30000"), nullptr, Collect(), false, false, false);
    ASSERT_TRUE(WaitForStatement(QStringLiteral("SLEEP 30000")));
    // With no receiver set during the cancel, there is nobody to tell at once. Restoring it
    // afterwards lets the worker's own outcome through, so the text is the driver's "canceled"
    // instead of the connection's message.
    const TKqSqlTerminateEvent saved = Conn().OnSqlTerminate();
    Conn().SetOnSqlTerminate(nullptr);
    Conn().CancelAsyncSql();
    Conn().SetOnSqlTerminate(saved);
    EXPECT_TRUE(m_Completions.empty());
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_EQ(m_Completions[0].sError, QStringLiteral("canceled"));
    EXPECT_TRUE(Conn().CancelRequest());
}

TEST_F(AsyncTest, CancelBeforeTheStatementStartsRunsNothing)
{
    // Hold the connection so the job waits for it, then cancel the job.
    TKqBusyReservation holder = Conn().ReserveBusy();
    Conn().ExecuteSQLAsync(QStringLiteral("UPDATE never"), nullptr, Collect());
    Conn().CancelAsyncSql();
    // Released only after the cancel, so the job is already cancelled when the connection becomes
    // available to it.
    holder.Release();
    ASSERT_TRUE(WaitForIdle());
    QCoreApplication::processEvents();
    ASSERT_EQ(m_Completions.size(), 1u);
    EXPECT_EQ(m_Completions[0].sError, QStringLiteral("SQLを中断しました。"));
    EXPECT_FALSE(Driver().Log().contains(QStringLiteral("UPDATE never")));
}

TEST_F(AsyncTest, FetchFailureDeliversTheMessageWithTheRowsFetched)
{
    // With background fetching off the worker reads the rows itself, so the failure happens before
    // the completion is delivered.
    GlobalOption().SqlBackgroundFetch = false;
    Conn().CreateResultSetAsync(QStringLiteral("FAILFETCH 25"), nullptr, Collect(), true, false, false);
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_EQ(m_Completions[0].sError, QStringLiteral("connection lost while fetching"));
    // An error and a data set can arrive together; a receiver must not assume that one excludes
    // the other.
    ASSERT_NE(m_Completions[0].DataSet, nullptr);
    EXPECT_EQ(m_Completions[0].DataSet->RecordCount(), 25);
}

TEST_F(AsyncTest, BackgroundFetchLeavesTheRestToTheReceiver)
{
    for (const bool bBackground : { false, true }) {
        m_Completions.clear();
        GlobalOption().SqlBackgroundFetch = bBackground;
        Conn().CreateResultSetAsync(QStringLiteral("ROWS 55"), nullptr, Collect(), true, false, false);
        ASSERT_TRUE(WaitForCompletions(1));
        ASSERT_TRUE(WaitForIdle());
        const TCompletion &c = m_Completions[0];
        ASSERT_NE(c.DataSet, nullptr);
        // RecordCount counts rows fetched so far. Of 55 rows, the worker reads a first batch of 10
        // with background fetching on, and the full 55 with it off.
        EXPECT_EQ(c.DataSet->RecordCount(), bBackground ? 10 : 55);
        // Even after reading to the end, the worker hands the data set over positioned on its
        // first row.
        EXPECT_EQ(c.DataSet->RecNo(), 1);
        // No further fetching took place in the worker, so both times are equal.
        if (bBackground)
            EXPECT_EQ(c.nMsFetchAll, c.nMs);
        else
            EXPECT_GE(c.nMsFetchAll, c.nMs);
        // The receiver fetches the rest on its own thread.
        c.DataSet->Last();
        EXPECT_EQ(c.DataSet->RecordCount(), 55);
    }
}

TEST_F(AsyncTest, ExecuteDeliversAffectedRowsOrTheError)
{
    // The follow-up has no receiver, so its failure is reported to nobody and must not disturb the
    // connection.
    Conn().ExecuteSQLAsync(QStringLiteral("UPDATE t"), nullptr, Collect([](TKqExConnection &Connection) {
        Connection.ExecuteSQLAsync(QStringLiteral("FAIL constraint violated"), nullptr, nullptr);
    }));
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_EQ(m_Completions[0].nAffected, 1);
    EXPECT_EQ(m_Completions[0].DataSet, nullptr);
    // Lets the unreceived statement finish first; otherwise the next one would be sent while it
    // still runs.
    ASSERT_TRUE(WaitForIdle());

    Conn().ExecuteSQLAsync(QStringLiteral("FAIL constraint violated"), nullptr, Collect());
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_EQ(m_Completions[1].nAffected, 0);
    EXPECT_EQ(m_Completions[1].sError, QStringLiteral("constraint violated"));
}

TEST_F(AsyncTest, ReceiverFailureDoesNotStopTheWorker)
{
    bool bThrown = false;
    // The first receiver records nothing itself. The one completion awaited below therefore
    // belongs to "UPDATE b", which shows that the worker survived the exception.
    Conn().ExecuteSQLAsync(QStringLiteral("UPDATE a"), nullptr,
        [&](TKqExConnection &Connection, std::int32_t, const QString &, std::unique_ptr<TDataSet>, quint32, quint32) {
            Connection.ExecuteSQLAsync(QStringLiteral("UPDATE b"), nullptr, Collect());
            bThrown = true;
            throw EVelqError(QStringLiteral("receiver failed"));
        });
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_TRUE(bThrown);
    EXPECT_TRUE(m_Completions[0].sError.isEmpty());
}

TEST_F(AsyncTest, RunningCountFollowsRunsAndDisposing)
{
    Conn().ExecuteSQLAsync(QStringLiteral("SLEEP 30000"), nullptr, Collect());
    ASSERT_TRUE(WaitForStatement(QStringLiteral("SLEEP 30000")));
    EXPECT_EQ(TKqExConnection::GetRunningCount(), 1);
    // Takes the connection out of the count while its statement still runs. The later end of that
    // run must not subtract again, or the count would read -1.
    Conn().SetDisposing(true);
    EXPECT_EQ(TKqExConnection::GetRunningCount(), 0);
    Conn().CancelAsyncSql();
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(TKqExConnection::GetRunningCount(), 0);
}

TEST_F(AsyncTest, BusyConnectionRefusesOtherCallersButNotNamesOrState)
{
    Conn().ExecuteSQLAsync(QStringLiteral("SLEEP 30000"), nullptr, Collect());
    ASSERT_TRUE(WaitForStatement(QStringLiteral("SLEEP 30000")));
    // Calls that need the database, made from the main thread while the worker holds the
    // connection. Each has to throw the busy message instead of waiting.
    const std::vector<std::function<void()>> refused = {
        [&] { Conn().ExecuteSQL(QStringLiteral("UPDATE x")); },
        [&] { Conn().CreateResultSet(QStringLiteral("SELECT 1")); },
        [&] { Conn().BeginTrans(); },
        [&] { Conn().GetUserId(); },
        [&] { Conn().Disconnect(); },
        [&] { Conn().Disconnect(true); },
        [&] { Conn().ConnectionProvider()->CreateSchemaList(); },
    };
    for (const auto &call : refused) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const TKqDBException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("現在非同期でSQLを実行中です。しばらくお待ち下さい。"));
        }
    }
    // The refused calls must leave no trace: two refused disconnects keep the connection open and
    // the refused BeginTrans opens no transaction.
    EXPECT_TRUE(Conn().Connected());
    EXPECT_FALSE(Conn().InTransaction());
    EXPECT_EQ(Conn().SafedFullObjectName(QStringLiteral("S"), QStringLiteral("T")), QStringLiteral("S.T"));
    // Answers false here rather than throwing.
    EXPECT_FALSE(Conn().IsSupport(dbfSchema));
    EXPECT_FALSE(Conn().TryReserveBusy().IsHeld());
    Conn().CancelAsyncSql();
    ASSERT_TRUE(WaitForIdle());
    // A single entry proves that none of the refused calls got as far as the driver.
    EXPECT_EQ(Driver().Log(), QStringList { "SLEEP 30000" });
}

TEST_F(AsyncTest, ReservedRunSendsItsJobThroughTheReservation)
{
    TKqBusyReservation reservation = Conn().ReserveBusy();
    EXPECT_TRUE(Conn().IsBusyReserved());
    // Written by the other thread and read by the test, hence atomic.
    std::atomic<bool> bOtherRefused { false };
    // Runs as a statement reaches the driver and tries the connection from a thread without the
    // token. That attempt must be refused even though the reservation's own statements pass.
    Driver().BeforeStatement = [&](const QString &) {
        std::thread other([&] {
            // Caught inside the thread, because an exception leaving a std::thread function
            // terminates the program.
            try {
                Conn().ExecuteSQL(QStringLiteral("UPDATE other"));
            } catch (const TKqDBException &) {
                bOtherRefused = true;
            }
        });
        other.join();
    };
    {
        // Presents the token on this thread, so its statements are accepted despite the
        // reservation. The asynchronous job sent inside the scope is covered as well, although the
        // scope may close before the job runs.
        const TKqRunScope scope(Conn().BusyState(), reservation.Token());
        Conn().ExecuteSQL(QStringLiteral("SAVEPOINT s"));
        Conn().CreateResultSetAsync(QStringLiteral("SELECT 1"), nullptr, Collect(), false, false, false);
    }
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_TRUE(m_Completions[0].sError.isEmpty()) << m_Completions[0].sError.toStdString();
    EXPECT_TRUE(bOtherRefused);
    // Still reserved after the job: the receiver reads its rows in the run.
    EXPECT_TRUE(Conn().IsBusyReserved());
    reservation.Release();
    EXPECT_FALSE(Conn().IsBusySql());
}

TEST_F(AsyncTest, FreeingTheConnectionStopsItsWorkerWithoutCallbacks)
{
    Conn().ExecuteSQLAsync(QStringLiteral("SLEEP 30000"), nullptr, Collect());
    ASSERT_TRUE(WaitForStatement(QStringLiteral("SLEEP 30000")));
    QElapsedTimer timer;
    timer.start();
    // Must interrupt the 30 second statement and come back in under 2 seconds.
    m_Connection.reset();
    EXPECT_LT(timer.elapsed(), 2000);
    // A completion still queued for the freed connection would show up here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_Completions.empty());
}

TEST_F(AsyncTest, AsynchronousDisconnectAndItsCancel)
{
    // Returns only when the connection is closed, although a worker does the closing; the state is
    // checked without waiting.
    Conn().Disconnect(true);
    EXPECT_FALSE(Conn().Connected());
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 : Disconnect Database end")), 1);

    Conn().Connect();
    Driver().nDisconnectDelayMs = 300;
    // Fires 50 ms into a disconnect that takes 300 ms. For that, Disconnect(true) has to process
    // events while it waits.
    QTimer::singleShot(50, [this] { Conn().CancelAsyncSql(); });
    try {
        Conn().Disconnect(true);
        ADD_FAILURE() << "not cancelled";
    } catch (const TKqDBException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("SQLを中断しました。"));
    }
    // The worker still disconnects; freeing the connection waits for it.
    m_Connection.reset();
    // One entry from the first disconnect and one from the cancelled one; destruction adds no
    // third.
    EXPECT_EQ(Driver().Log().count(QStringLiteral("disconnect")), 2);
}

TEST_F(AsyncTest, ConnectThreadConnectsReportsAndGivesUp)
{
    Conn().Disconnect();
    {
        TKqExConnectThread thread(Conn());
        thread.start();
        thread.wait();
        EXPECT_TRUE(thread.Error().isEmpty());
        EXPECT_TRUE(Conn().Connected());
    }
    {
        TKqExConnection failing;
        Driver().bFailConnect = true;
        TKqExConnectThread thread(failing);
        thread.start();
        thread.wait();
        // A failed connect is kept as text in the thread, to be read after wait(), and does not
        // leave run() as an exception.
        EXPECT_EQ(thread.Error(), QStringLiteral("server refused the connection"));
        Driver().bFailConnect = false;
    }
    // Other connections in this test may still own a provider, so the checks compare with this
    // baseline and not with zero.
    const int nAliveBefore = Driver().nProvidersAlive.load();
    Driver().nConnectDelayMs = 200;
    auto connection = std::make_unique<TKqExConnection>();
    auto thread = std::make_unique<TKqExConnectThread>(*connection);
    thread->start();
    // One more live provider means the thread is inside Connect, held there by the 200 ms delay,
    // so Abandon meets a connect in progress.
    ASSERT_TRUE(WaitUntil([&] { return Driver().nProvidersAlive.load() == nAliveBefore + 1; }));
    TKqExConnectThread::Abandon(std::move(thread), std::move(connection));
    // The thread frees the connection (and its provider) once Connect returns.
    EXPECT_TRUE(WaitUntil([&] { return Driver().nProvidersAlive.load() == nAliveBefore; }));
}
