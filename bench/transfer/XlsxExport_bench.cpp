#include "core/Utils.h"
#include "support/TransferRows.h"
#include "transfer/ExcelExporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An in-memory result set of int, text, decimal, timestamp and bytes into an
// xlsx file: the exporter beside a plain libxlsxwriter loop that writes the
// same cells with the same formats from values prepared beforehand. Both run
// in constant-memory mode; "peak_MiB" is how far the resident set grew above
// its level before the write (flat: the same for 100,000 and 1,000,000 rows).

namespace {

using velqbench::kFirstSerial;

QString Name(int i)
{
    return velqbench::RowName(i);
}
QByteArray Bytes(int i)
{
    return velqbench::RowBytes(i);
}
QString Amount(int i)
{
    return velqbench::RowAmount(i);
}

const TMemDataSet &Rows(int nRows)
{
    return velqbench::TransferRows(nRows);
}

// The resident set's growth in MiB since Reset: the kernel's high-water mark
// is put back to the current size first.
class TPeakMemory
{
public:
    TPeakMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_nStartKiB = Status("VmRSS:");
    }
    double GrowthMiB() const { return double(Status("VmHWM:") - m_nStartKiB) / 1024.0; }

private:
    static qint64 Status(const char *pKey)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(pKey))
                return line.mid(qstrlen(pKey)).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    qint64 m_nStartKiB = 0;
};

void Report(benchmark::State &State, double peakMiB)
{
    State.counters["rows/s"]
        = benchmark::Counter(double(State.iterations()) * double(State.range(0)), benchmark::Counter::kIsRate);
    State.counters["peak_MiB"] = peakMiB;
}

// The plain loop: the same cells straight through the library from values
// prepared beforehand.
class TPlainLoop
{
public:
    explicit TPlainLoop(int nRows)
    {
        for (int i = 0; i < nRows; ++i) {
            m_names.push_back(Name(i).toStdString());
            m_hex.push_back(Bytes(i).toHex().toUpper().toStdString());
            m_amounts.push_back(Amount(i).toDouble());
            m_serials.push_back(kFirstSerial + i / 86400.0);
        }
    }

    // Writes the workbook; false when the library fails.
    bool Write(const QString &sFileName) const
    {
        const QByteArray file = QFile::encodeName(sFileName);
        const QByteArray tmp = QFile::encodeName(GetTempDirectory());
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        lxw_format *header = workbook_add_format(wb);
        format_set_border(header, LXW_BORDER_THIN);
        format_set_bg_color(header, 0xC8FFC8);
        lxw_format *value = workbook_add_format(wb);
        format_set_border(value, LXW_BORDER_THIN);
        lxw_format *stamp = workbook_add_format(wb);
        format_set_border(stamp, LXW_BORDER_THIN);
        format_set_num_format(stamp, "yyyy/mm/dd hh:mm:ss");
        const char *titles[] = { "ID", "NAME", "AMOUNT", "CREATED", "DATA" };
        for (lxw_col_t c = 0; c < 5; ++c) {
            worksheet_set_column(ws, c, c, 12.5, nullptr);
            worksheet_write_string(ws, 0, c, titles[c], header);
        }
        worksheet_autofilter(ws, 0, 0, 0, 4);
        for (size_t i = 0; i < m_names.size(); ++i) {
            const lxw_row_t r = lxw_row_t(i + 1);
            worksheet_write_number(ws, r, 0, double(i), value);
            worksheet_write_string(ws, r, 1, m_names[i].c_str(), value);
            worksheet_write_number(ws, r, 2, m_amounts[i], value);
            worksheet_write_number(ws, r, 3, m_serials[i], stamp);
            worksheet_write_string(ws, r, 4, m_hex[i].c_str(), value);
        }
        return workbook_close(wb) == LXW_NO_ERROR;
    }

private:
    std::vector<std::string> m_names, m_hex;
    std::vector<double> m_amounts, m_serials;
};

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Before each export, untimed, the plain loop writes the same cells, so both
// meet the same load; "vs_plain" is the plain loop's time over the
// exporter's (1: as fast as the library alone).
void BM_XlsxExporter(benchmark::State &State)
{
    auto &ds = const_cast<TMemDataSet &>(Rows(int(State.range(0))));
    const TPlainLoop plain(int(State.range(0)));
    QTemporaryDir dir;
    double peak = 0;
    double dPlainMs = 0;
    double dExporterMs = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        if (!plain.Write(dir.filePath(QStringLiteral("plain.xlsx"))))
            State.SkipWithError("workbook_close failed");
        dPlainMs += Milliseconds(start);
        // Its pages are not written back while the exporter runs.
        QFile::remove(dir.filePath(QStringLiteral("plain.xlsx")));
        State.ResumeTiming();
        TPeakMemory memory;
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(TExcelExporter().Execute(&ds, dir.filePath(QStringLiteral("out.xlsx"))));
        dExporterMs += Milliseconds(start);
        peak = std::max(peak, memory.GrowthMiB());
    }
    Report(State, peak);
    State.counters["plain_ms"] = dPlainMs / double(State.iterations());
    State.counters["vs_plain"] = dExporterMs > 0 ? dPlainMs / dExporterMs : 0;
}

// The plain loop alone.
void BM_XlsxPlainLoop(benchmark::State &State)
{
    const TPlainLoop plain(int(State.range(0)));
    QTemporaryDir dir;
    double peak = 0;
    for (auto _ : State) {
        TPeakMemory memory;
        if (!plain.Write(dir.filePath(QStringLiteral("plain.xlsx"))))
            State.SkipWithError("workbook_close failed");
        peak = std::max(peak, memory.GrowthMiB());
    }
    Report(State, peak);
}

// The export on a worker while this thread serves a 16 ms timer, as the
// progress window runs it: "max_gap_ms" is the longest wait between ticks.
void BM_XlsxUiTimerLag(benchmark::State &State)
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    auto &ds = const_cast<TMemDataSet &>(Rows(int(State.range(0))));
    QTemporaryDir dir;
    qint64 nMaxGap = 0;
    for (auto _ : State) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { nMaxGap = std::max(nMaxGap, sinceTick.restart()); });
        std::unique_ptr<QThread> worker(
            QThread::create([&] { TExcelExporter().Execute(&ds, dir.filePath(QStringLiteral("lag.xlsx"))); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        sinceTick.start();
        ticker.start(16);
        worker->start();
        loop.exec();
        worker->wait();
    }
    State.counters["max_gap_ms"] = double(nMaxGap);
}

BENCHMARK(BM_XlsxExporter)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XlsxPlainLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XlsxUiTimerLag)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
