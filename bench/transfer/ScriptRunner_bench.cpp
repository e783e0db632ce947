/*
 * Generated INSERT scripts run through TScriptRunner against SQLite files; one case measures
 * speed, the other memory and timer gaps. Both go through RunScript(), which opens the database,
 * creates table t and holds the run in one transaction. Given a place for the gap, it moves the
 * run to a worker thread while the calling thread serves a timer. The provider and the vendor
 * operations must be in place before that, so each case installs them first and restores the
 * provider at its end. File names carry the run number or the row count to keep the runs of a case
 * apart.
 */
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/PeakRss.h"
#include "transfer/ScriptRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

// A script of one-row INSERTs into a new SQLite table run through the script
// runner with transaction control and a log, beside the database's own client
// reading the same statements between BEGIN; and COMMIT;. Counters: the ratio
// of the two wall clocks, the peak memory growth from 100,000 to 300,000
// statements, and the longest gap of a 16 ms timer on the calling thread
// while the run goes on on a worker (as the dialog runs it).

namespace {

QCoreApplication &App()
{
    // QCoreApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "velq_bench_transfer";
    static char *argv[] = { name, nullptr };
    // Only one application object may exist, so one that is already there is used and none is
    // made.
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

QByteArray Inserts(int nRows)
{
    QByteArray script;
    // A line takes 33 bytes plus the number twice: row 300,000 needs 33 + 12 = 45. So 48 a row
    // spares the array from growing, up to numbers of seven digits.
    script.reserve(nRows * 48);
    for (int i = 1; i <= nRows; ++i)
        script += "insert into t values (" + QByteArray::number(i) + ", 'row " + QByteArray::number(i) + "');\n";
    return script;
}

void WriteFile(const QString &sPath, const QByteArray &bytes)
{
    QFile file(sPath);
    // A short write ends the program as well, since a cut script would falsify the figures.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(sPath));
}

struct TSqliteRun
{
    std::unique_ptr<TKqExConnection> Connection;

    explicit TSqliteRun(const QString &sDb)
    {
        Connection = std::make_unique<TKqExConnection>();
        Connection->SetDatabaseName(QStringLiteral("bench"));
        Connection->SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=") + sDb);
        Connection->Connect();
        // Created before RunScript() begins its transaction; the client's script does the same
        // ahead of its BEGIN.
        Connection->ExecuteSQL(QStringLiteral("create table t (n integer, s varchar(40))"));
    }
};

// The runner over the script with transaction control and a log; on a worker
// when pnMaxGapMs is given, measuring the calling thread's timer meanwhile.
void RunScript(const QString &sDb, const QString &sScript, const QString &sLog, qint64 *pnMaxGapMs = nullptr)
{
    // Declared first and so destroyed last, after the runner and the log.
    TSqliteRun db(sDb);
    TKqExConnection &connection = *db.Connection;
    TScriptRunner runner(&connection);
    runner.m_Encoding = TUTF8NEncoding::GetEncoding();
    const auto log = TScriptLogWriter::Open(sLog, runner.m_Encoding);
    // Begun and committed on the calling thread; in the worker case only the script itself runs
    // elsewhere.
    connection.BeginTrans();
    if (!pnMaxGapMs) {
        runner.RunScript(sScript, log.get(), true);
    } else {
        // The timer and the event loop below need an application object.
        App();
        // Written by the worker and read by the timer's handler on this thread, hence atomic.
        std::atomic<bool> bDone { false };
        // Taken before the worker exists and kept until after join(); the worker opens its run
        // scope with this token.
        const TKqBusyReservation reservation = connection.ReserveBusy();
        // Captures by reference, which holds because join() comes before any of the captured
        // objects is destroyed.
        std::thread worker([&] {
            const TKqRunScope scope(connection.BusyState(), reservation.Token());
            runner.RunScript(sScript, log.get(), true);
            // The worker only raises the flag. The loop and the timer belong to the calling
            // thread, which polls the flag at each tick.
            bDone = true;
        });
        QEventLoop loop;
        QTimer timer;
        QElapsedTimer clock;
        clock.start();
        qint64 nLast = 0;
        *pnMaxGapMs = 0;
        // Ticks at 16, 32 and 90 ms give gaps of 16, 16 and 58, so 58 is kept. The gap is recorded
        // before the flag is tested, so the wait up to the last tick counts too.
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            const qint64 nNow = clock.elapsed();
            *pnMaxGapMs = std::max(*pnMaxGapMs, nNow - nLast);
            nLast = nNow;
            if (bDone)
                loop.quit();
        });
        timer.start(16);
        loop.exec();
        // Needed before the thread object is destroyed, and it also ensures that the worker is
        // done before the commit.
        worker.join();
    }
    connection.CommitTrans();
}

void BM_ScriptRunnerSqliteInserts(benchmark::State &State)
{
    const auto previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    QTemporaryDir dir;
    constexpr int kRows = 100000;
    const QByteArray inserts = Inserts(kRows);
    const QString sScript = dir.filePath(QStringLiteral("inserts.sql"));
    WriteFile(sScript, inserts);
    const QString sClientScript = dir.filePath(QStringLiteral("client.sql"));
    // The same INSERTs inside one transaction, as in RunScript(). Without BEGIN, SQLite would
    // commit each statement by itself and the ratio would mean little.
    WriteFile(sClientScript, "create table t (n integer, s varchar(40));\nBEGIN;\n" + inserts + "COMMIT;\n");

    double dClientSeconds = 0;
    double dRunnerSeconds = 0;
    int nRun = 0;
    for (auto _ : State) {
        ++nRun;
        const QString sDb = dir.filePath(QStringLiteral("runner%1.db").arg(nRun));
        const QString sLog = dir.filePath(QStringLiteral("runner%1.log").arg(nRun));
        QElapsedTimer clock;
        // Covers all of RunScript(): opening the database, creating the table, the log and the
        // commit.
        clock.start();
        RunScript(sDb, sScript, sLog);
        dRunnerSeconds += clock.nsecsElapsed() / 1e9;

        // The client runs with the benchmark's timing paused and has its own clock, which includes
        // starting the process.
        State.PauseTiming();
        QElapsedTimer clientClock;
        clientClock.start();
        QProcess client;
        client.start(QStringLiteral("sqlite3"),
            { dir.filePath(QStringLiteral("client%1.db").arg(nRun)), QStringLiteral(".read ") + sClientScript });
        if (!client.waitForFinished(600000) || client.exitCode() != 0)
            State.SkipWithError("sqlite3 failed");
        dClientSeconds += clientClock.nsecsElapsed() / 1e9;
        State.ResumeTiming();
    }
    State.counters["statements/s"]
        = benchmark::Counter(static_cast<double>(State.iterations()) * kRows, benchmark::Counter::kIsRate);
    // Above 1 the runner is the slower one: 3 s against the client's 2 s gives 1.5. Zero stands
    // for no client time.
    State.counters["x_sqlite3_client"] = dClientSeconds > 0 ? dRunnerSeconds / dClientSeconds : 0;
    RegisterConnectionProvider(cpkInternal, previous);
}
BENCHMARK(BM_ScriptRunnerSqliteInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory of 300,000 statements above the peak of 100,000, and the
// longest gap of the calling thread's 16 ms timer while the run is on a worker.
void BM_ScriptRunnerMemoryAndUiGap(benchmark::State &State)
{
    const auto previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> vendorOps = TDBVendorOpList::CreateDefault();
    vendorOps->Install();
    QTemporaryDir dir;
    for (auto _ : State) {
        qint64 nPeak[2] = {};
        qint64 nMaxGapMs = 0;
        int nIndex = 0;
        // The smaller script must come first, as nPeak[1] - nPeak[0] is taken as the growth.
        for (const int nRows : { 100000, 300000 }) {
            const QString sScript = dir.filePath(QStringLiteral("m%1.sql").arg(nRows));
            WriteFile(sScript, Inserts(nRows));
            // Reset after the script is written, so the peak of building it is not the one read
            // below.
            velqbench::ResetPeakRss();
            qint64 nGap = 0;
            // Passing &nGap is what selects the worker branch.
            RunScript(dir.filePath(QStringLiteral("m%1.db").arg(nRows)), sScript,
                dir.filePath(QStringLiteral("m%1.log").arg(nRows)), &nGap);
            nPeak[nIndex++] = velqbench::PeakRss();
            nMaxGapMs = std::max(nMaxGapMs, nGap);
        }
        // Peaks of 80 and 83 MiB give 3. A value near zero means that memory does not follow the
        // length of the script.
        State.counters["rss_growth_MB"] = static_cast<double>(nPeak[1] - nPeak[0]) / (1024.0 * 1024.0);
        State.counters["max_ui_gap_ms"] = static_cast<double>(nMaxGapMs);
    }
    RegisterConnectionProvider(cpkInternal, previous);
}
// One iteration: the counters are assigned, not summed, and the file names hold only the row
// count, so a second pass would use the same names again.
BENCHMARK(BM_ScriptRunnerMemoryAndUiGap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
