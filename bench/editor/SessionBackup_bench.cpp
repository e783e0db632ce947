// One session backup run over 20 SQL editors of 1 MB each in the main
// window, offscreen. Goals: the run under 1 s, the main thread under 5 ms an
// editor, and a 16 ms UI timer never more than 50 ms late meanwhile.

#include "editor/frmSqlQuery.h"
#include "shell/BackupVelq.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/EditorBench.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kEditors = 20;
constexpr qsizetype kEditorBytes = 1024 * 1024;

// About 1 MB of UTF-8: Japanese statements, line by line.
QString EditorText(int n)
{
    const QString sLine = QStringLiteral("select 顧客番号, 氏名, '東京都千代田区' as 住所 from 顧客 where 番号 = %1;\r\n").arg(n);
    const qsizetype nLineBytes = sLine.toUtf8().size();
    QString sText;
    sText.reserve(kEditorBytes / nLineBytes * sLine.size() + sLine.size());
    for (qsizetype nBytes = 0; nBytes < kEditorBytes; nBytes += nLineBytes)
        sText += sLine;
    return sText;
}

// The main window's own source of records, each call timed: what the run
// costs the main thread, in all and at most in one call.
struct TMainCost
{
    qint64 nNs = 0;
    qint64 nMaxNs = 0;
    void Add(qint64 n)
    {
        nNs += n;
        nMaxNs = std::max(nMaxNs, n);
    }
};

TBackupVelq::TSource Timed(TBackupVelq::TSource Source, TMainCost &Cost)
{
    return { [Count = std::move(Source.TabCount), &Cost] {
                QElapsedTimer Timer;
                Timer.start();
                const int n = Count();
                Cost.Add(Timer.nsecsElapsed());
                return n;
            },
             [Record = std::move(Source.Record), &Cost](int i) {
                 QElapsedTimer Timer;
                 Timer.start();
                 auto Result = Record(i);
                 Cost.Add(Timer.nsecsElapsed());
                 return Result;
             } };
}

} // namespace

static void BM_SessionBackup_20x1MB(benchmark::State &state)
{
    EnsureApplication();
    QTemporaryDir Dir;
    qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", Dir.filePath(QStringLiteral("data")).toUtf8());
    TfrmSqlEx Window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Bench") }, false);
    RegisterSqlQueryDocument(Window);
    Window.resize(1000, 700);
    Window.show();
    // The first showing opened one editor already.
    while (Window.TabWindowCount() < kEditors)
        Window.NewSqlEditor();
    for (int i = 0; i < kEditors; ++i)
        qobject_cast<TfrmSqlQuery *>(Window.TabWindow(i))->SetSql(EditorText(i));
    QApplication::processEvents();

    TMainCost Main;
    qint64 nRunNs = 0;
    qint64 nLateMs = 0;
    TBackupVelq Backup({ Dir.filePath(QStringLiteral("backup")), QStringLiteral("bench"), QString(), false }, &Window,
                       Timed(Window.SessionBackupSource(), Main), [] { return QString(); });
    QString sError;
    Backup.OnRunEnded = [&](const QString &sRunError) { sError = sRunError; };
    QTimer UiTimer;
    UiTimer.setTimerType(Qt::PreciseTimer);
    UiTimer.setInterval(16);
    QElapsedTimer SinceTick;
    QObject::connect(&UiTimer, &QTimer::timeout, [&] {
        nLateMs = std::max(nLateMs, SinceTick.restart() - 16);
    });
    for (auto _ : state) {
        QElapsedTimer Run;
        Run.start();
        SinceTick.start();
        UiTimer.start();
        Backup.BackupSession();
        // The UI timer wakes the loop at least every 16 ms.
        while (Backup.Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        UiTimer.stop();
        nRunNs += Run.nsecsElapsed();
        if (!sError.isEmpty()) {
            state.SkipWithError(sError.toStdString().c_str());
            break;
        }
    }
    const double dRuns = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["run ms"] = double(nRunNs) / dRuns / 1e6;
    state.counters["main ms/editor"] = double(Main.nNs) / dRuns / kEditors / 1e6;
    state.counters["main ms (max call)"] = double(Main.nMaxNs) / 1e6;
    state.counters["timer late ms (max)"] = double(nLateMs);
    state.counters["MB"] = double(kEditors * kEditorBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SessionBackup_20x1MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
