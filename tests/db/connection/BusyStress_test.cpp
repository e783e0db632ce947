/*
 * Floods one connection with statements from several sources and then balances the counts. For
 * each source, run plus refused must equal sent, and the driver's log must hold as many entries as
 * statements were run. The async source feeds itself: its completion handler sends the next
 * statement. The threads must be joined and the last completion awaited before the sums, or the
 * counts would still be moving.
 */
#include "ConnectionTestSupport.h"
#include "core/DataSet.h"
#include "db/connection/KqDBException.h"

#include <QCoreApplication>

#include <thread>

namespace {

// Sent and settled statements of one source.
struct TTally
{
    std::atomic<int> nSent { 0 };
    std::atomic<int> nRun { 0 };
    std::atomic<int> nRefused { 0 };
};

// Matches the whole text. Another error is counted neither as run nor as refused, so it shows up
// as a gap in that source's balance.
bool IsBusyText(const QString &s)
{
    return s == QStringLiteral("現在非同期でSQLを実行中です。しばらくお待ち下さい。");
}

} // namespace

// Statements from the main thread, the worker, a keep-alive-style thread and
// one more thread at one connection: each is run or refused with the busy
// text, none vanishes, and the driver never sees two at once.
TEST_F(ConnectionTest, StatementsFromEveryThreadNeverMeetOnTheDriver)
{
    constexpr int kMain = 300;
    constexpr int kAsync = 300;
    constexpr int kKeepAlive = 200;
    constexpr int kOther = 200;
    Conn().Connect();
    TTally main, async, keepAlive, other;

    // Declared empty first because the two lambdas need each other: onDone calls sendAsync, and
    // sendAsync passes onDone.
    std::function<void()> sendAsync;
    TKqSqlTerminateEvent onDone
        = [&](TKqExConnection &, std::int32_t, const QString &sError, std::unique_ptr<TDataSet>, quint32, quint32) {
              if (sError.isEmpty())
                  ++async.nRun;
              else if (IsBusyText(sError))
                  ++async.nRefused;
              if (async.nSent.load() < kAsync)
                  sendAsync();
          };
    sendAsync = [&] {
        // n runs from 0 to 299, so even numbers open 150 result sets and odd ones execute 150
        // statements.
        const int n = async.nSent++;
        if (n % 2)
            Conn().ExecuteSQLAsync(QStringLiteral("ASYNC %1").arg(n), nullptr, onDone);
        else
            Conn().CreateResultSetAsync(QStringLiteral("ASYNC %1").arg(n), nullptr, onDone, false, false, false);
    };

    std::thread keepAliveThread([&] {
        for (int i = 0; i < kKeepAlive; ++i) {
            ++keepAlive.nSent;
            TKqBusyReservation reservation = Conn().TryReserveBusy();
            if (!reservation.IsHeld()) {
                ++keepAlive.nRefused;
                continue;
            }
            // The scope carries the token of the reservation already held, under which the
            // statement below is meant to run. Being declared later, it ends before the
            // reservation does.
            const TKqRunScope scope(Conn().BusyState(), reservation.Token());
            Conn().ExecuteSQL(QStringLiteral("KEEPALIVE"));
            ++keepAlive.nRun;
        }
    });
    std::thread otherThread([&] {
        for (int i = 0; i < kOther; ++i) {
            ++other.nSent;
            try {
                Conn().ExecuteSQL(QStringLiteral("OTHER"));
                ++other.nRun;
            } catch (const TKqDBException &e) {
                if (IsBusyText(e.Message()))
                    ++other.nRefused;
            }
        }
    });

    sendAsync();
    for (int i = 0; i < kMain; ++i) {
        ++main.nSent;
        try {
            Conn().ExecuteSQL(QStringLiteral("MAIN"));
            ++main.nRun;
        } catch (const TKqDBException &e) {
            if (IsBusyText(e.Message()))
                ++main.nRefused;
        }
        // Lets events queued for this thread be handled between statements, so async work can mix
        // with the main loop.
        QCoreApplication::processEvents();
    }
    keepAliveThread.join();
    otherThread.join();
    ASSERT_TRUE(WaitUntil([&] { return async.nRun + async.nRefused == kAsync; }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return !Conn().IsBusySql() && !Conn().IsBusySqlThread(); }));

    int nRunTotal = 0;
    for (const TTally *t : { &main, &async, &keepAlive, &other }) {
        EXPECT_EQ(t->nRun + t->nRefused, t->nSent);
        nRunTotal += t->nRun;
    }
    EXPECT_EQ(main.nSent + async.nSent + keepAlive.nSent + other.nSent, kMain + kAsync + kKeepAlive + kOther);
    EXPECT_EQ(Driver().Log().size(), nRunTotal);
    // Without this the balance would also hold if every async statement had been refused.
    EXPECT_GT(async.nRun.load(), 0);
    EXPECT_EQ(Driver().Overlaps(), 0);
}
