/*
 * Times turning stored values into text: a blob preview, a float and a WKB geometry. The two field
 * runs store one value in a memory data set and convert that same field again and again, so
 * building the set is not timed. The geometry run assembles its WKB bytes by hand first.
 */
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/Geometry.h"
#include "core/MemDataSet.h"

#include <benchmark/benchmark.h>

#include <bit>

// The grid converts every painted cell: a display-mode blob preview must cost
// the same whatever the value's size.
static void BM_FieldValueToText_BlobPreview(benchmark::State &state)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("B"), ftBlob);
    ds.CreateDataSet();
    ds.Append();
    ds.Fields(0)->SetAsBytes(QByteArray(state.range(0), 'x'));
    ds.Post();
    const TField &field = *ds.Fields(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(FieldValueToText(field, vtemShort, bemHex, nullptr, false, false, bsTrueFalse));
}
// From 200 bytes to 16 MiB: the three times should stay close together if the preview ignores the
// blob's size.
BENCHMARK(BM_FieldValueToText_BlobPreview)->Arg(200)->Arg(1 << 20)->Arg(16 << 20);

static void BM_FieldValueToText_Float(benchmark::State &state)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("F"), ftFloat);
    ds.CreateDataSet();
    ds.AppendRecord({ 1234.5678901234 });
    const TField &field = *ds.Fields(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(FieldValueToText(field, vtemShort, bemHex, nullptr, false, false, bsTrueFalse));
}
BENCHMARK(BM_FieldValueToText_Float);

// A line string of N points, as a map layer would hold.
static void BM_WkbToWkt_LineString(benchmark::State &state)
{
    const auto points = static_cast<std::uint32_t>(state.range(0));
    QByteArray wkb;
    // The leading 1 marks little-endian WKB, so the numbers that follow are written low byte first
    // by shifts, whatever the host's own order.
    wkb.append(char(1));
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wkb.append(char((v >> (8 * i)) & 0xFF));
    };
    put32(2);
    put32(points);
    // Each point is an x and a y, hence two doubles a point: 1000 points give 1 + 4 + 4 + 16000 =
    // 16009 bytes.
    for (std::uint32_t i = 0; i < points * 2; ++i) {
        const auto bits = std::bit_cast<std::uint64_t>(139.691706 + i * 0.000123);
        for (int b = 0; b < 8; ++b)
            wkb.append(char((bits >> (8 * b)) & 0xFF));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(WkbToWkt(wkb, true));
    state.SetBytesProcessed(state.iterations() * wkb.size());
}
BENCHMARK(BM_WkbToWkt_LineString)->Arg(1000);
