/*
 * Writes a Japanese SQL script in UTF-8 or Shift_JIS to a temporary folder and times a fresh
 * editor window working on it. One path opens the file without naming its encoding and relates the
 * growth of resident memory to the file size. The other names the encoding, opens and saves, and
 * relates that time to a raw read and atomic write of the same file. Both set up the application
 * and the encoding list first, and discard each window while the clock is paused.
 */
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "editor/frmSqlQuery.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

void EnsureApplication()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static too.
    static int argc = 1;
    static char name[] = "velq_bench_editor";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = [] {
        // The platform is read when the application is constructed, so the default has to be set
        // before; a value already given wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
}

// Resident memory of the process in bytes.
double ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string sKey;
    while (status >> sKey)
    {
        if (sKey == "VmRSS:")
        {
            double dKb = 0;
            status >> dKb;
            // The kernel gives the figure in kB: 2048 becomes 2,097,152 bytes.
            return dKb * 1024;
        }
        // Skips the rest of the line, so that the next read starts at a key again.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// A script of about nBytes in the encoding: Japanese statements, line by line.
QString WriteScript(const QTemporaryDir &dir, const TEncoding &encoding, qint64 nBytes)
{
    const QString sLine = QStringLiteral("select 顧客番号, 氏名, '東京都千代田区' as 住所 from 顧客 where 番号 = 12345;\r\n");
    const QByteArray line = encoding.GetBytes(sLine);
    QByteArray bytes;
    bytes.reserve(nBytes + line.size());
    bytes += encoding.GetPreamble();
    // Whole encoded lines are appended, so no character is cut and the file exceeds nBytes by less
    // than one line.
    while (bytes.size() < nBytes)
        bytes += line;
    const QString sPath = dir.filePath(QStringLiteral("script.sql"));
    QFile file(sPath);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return sPath;
}

// Opens a 20 MB script in a new editor window. Goals: under 2 s, and the
// window holding it under 4 times the file size (the "memory/file" counter).
void OpenScript(benchmark::State &state, const TEncoding &encoding)
{
    EnsureApplication();
    BuildEncodingList(932, QString());
    constexpr qint64 kFileSize = 20 * 1024 * 1024;
    QTemporaryDir dir;
    const QString sPath = WriteScript(dir, encoding, kFileSize);
    double dGrowth = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Taken before the window is built, so the window's own memory counts as growth although
        // its construction is not timed.
        const double dBefore = ResidentBytes();
        auto window = std::make_unique<TfrmSqlQuery>();
        state.ResumeTiming();
        window->OpenSqlAndShow(nullptr, sPath, nullptr);
        // Handles events left pending by the opening, so their cost falls inside the timed part.
        QApplication::processEvents();
        state.PauseTiming();
        // Overwritten each round, so the counter shows the last one: a growth of 60 MB for the 20
        // MB file gives 3.
        dGrowth = ResidentBytes() - dBefore;
        benchmark::DoNotOptimize(window->memoSql->length());
        window.reset();
        state.ResumeTiming();
    }
    state.counters["memory/file"] = dGrowth / kFileSize;
}

// The floor: read the bytes and write them back through an atomic save.
qint64 PlainCopyNs(const QString &sPath)
{
    QElapsedTimer timer;
    timer.start();
    QFile in(sPath);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    in.close();
    // QSaveFile writes to a temporary file and replaces the target only at commit, so the content
    // stays the same for the editor's turn.
    QSaveFile out(sPath);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    out.commit();
    return timer.nsecsElapsed();
}

// Opening the script in an editor window and saving it unchanged, against
// the plain copy ("x plain copy"). Goals: UTF-8 within 15x, Shift_JIS 30x.
void OpenAndSave(benchmark::State &state, const char *pszEncoding)
{
    EnsureApplication();
    BuildEncodingList(932, QString());
    const TEncoding *pEncoding = GetEncodingByName(QString::fromLatin1(pszEncoding));
    QTemporaryDir dir;
    const QString sPath = WriteScript(dir, *pEncoding, 50 * 1024 * 1024);
    qint64 nPlainNs = 0;
    qint64 nEditorNs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        nPlainNs += PlainCopyNs(sPath);
        auto window = std::make_unique<TfrmSqlQuery>();
        state.ResumeTiming();
        // A separate timer, because the ratio needs the editor's time as a number within the run.
        QElapsedTimer timer;
        timer.start();
        window->OpenSqlAndShow(nullptr, sPath, pEncoding);
        window->menuFileSaveClick();
        nEditorNs += timer.nsecsElapsed();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    // Both sums cover the same rounds, so 1,500 ms against 100 ms gives 15. The lower bound of 1
    // avoids a division by zero.
    state.counters["x plain copy"] = double(nEditorNs) / double(std::max<qint64>(1, nPlainNs));
}

} // namespace

static void BM_OpenSqlAndShow_ShiftJis(benchmark::State &state)
{
    // Owned here, because OpenScript only borrows the encoding by reference.
    const std::unique_ptr<TEncoding> sjis = TEncoding::GetEncoding(932);
    OpenScript(state, *sjis);
}
BENCHMARK(BM_OpenSqlAndShow_ShiftJis)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_OpenSqlAndShow_Utf8(benchmark::State &state)
{
    OpenScript(state, *TEncoding::UTF8());
}
BENCHMARK(BM_OpenSqlAndShow_Utf8)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_OpenAndSave_Utf8(benchmark::State &state)
{
    OpenAndSave(state, "UTF-8");
}
BENCHMARK(BM_OpenAndSave_Utf8)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_OpenAndSave_ShiftJis(benchmark::State &state)
{
    OpenAndSave(state, "Shift_JIS");
}
BENCHMARK(BM_OpenAndSave_ShiftJis)->Unit(benchmark::kMillisecond)->Iterations(2);
