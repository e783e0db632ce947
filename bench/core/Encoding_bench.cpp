/*
 * Times detecting, decoding and loading the same Japanese text in four encodings. The text is
 * built once and shared; each run encodes it to bytes before its timed loop, and the benchmark
 * argument picks the encoding. Throughput counts the encoded bytes, whose number differs by
 * encoding, so the rates compare bytes and not characters.
 */
#include "core/EncodingList.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kTextBytes = 50 * 1024 * 1024;

// 50 MB (as UTF-8) of SQL with Japanese names, values and half-width
// katakana: what users open and import every day.
const QString &MixedJapaneseText()
{
    static const QString sText = [] {
        BuildEncodingList(932, QString());
        const QString sLine = QStringLiteral(
            "INSERT INTO 顧客マスタ (顧客ID, 氏名, ｼﾒｲ, 住所, note) VALUES (%1, '山田 太郎', 'ﾔﾏﾀﾞ ﾀﾛｳ', "
            "'東京都千代田区丸の内一丁目', 'plain ASCII comment text');\r\n");
        QString sAll;
        qsizetype nUtf8 = 0;
        // The size is counted in UTF-8 bytes, not in QString units: a kanji or half-width katakana
        // is one unit but three bytes, so sAll.size() would end the loop much later.
        for (int i = 0; nUtf8 < kTextBytes; ++i) {
            const QString sNumbered = sLine.arg(i);
            sAll += sNumbered;
            nUtf8 += sNumbered.toUtf8().size();
        }
        return sAll;
    }();
    return sText;
}

const TEncoding *EncodingOf(int64_t nIndex)
{
    // The index is the benchmark argument, so DenseRange(0, 3) on the benchmarks below must match
    // this list when a name is added or removed.
    static const char *const kNames[] = { "UTF-8N", "Shift_JIS", "EUC-JP", "ISO-2022-JP" };
    return GetEncodingByName(QString::fromLatin1(kNames[nIndex]));
}

void SetLabel(benchmark::State &state, const TEncoding *pEncoding)
{
    state.SetLabel(GetEncodingName(pEncoding).toStdString());
}

// Detection over the whole buffer, as callers that pass a file's bytes do.
void BM_DetectEncoding(benchmark::State &state)
{
    const TEncoding *pEncoding = EncodingOf(state.range(0));
    const QByteArray bytes = pEncoding->GetBytes(MixedJapaneseText());
    for (auto _ : state)
        benchmark::DoNotOptimize(DetectEncoding(bytes));
    // Checked once outside the timed loop, since the speed of a wrong answer would mean nothing.
    if (DetectEncoding(bytes) != pEncoding)
        state.SkipWithError("detected the wrong encoding");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    SetLabel(state, pEncoding);
}
BENCHMARK(BM_DetectEncoding)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_DecodeBytes(benchmark::State &state)
{
    const TEncoding *pEncoding = EncodingOf(state.range(0));
    const QByteArray bytes = pEncoding->GetBytes(MixedJapaneseText());
    for (auto _ : state)
        benchmark::DoNotOptimize(BytesToStringWithEncoding(bytes, pEncoding));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    SetLabel(state, pEncoding);
}
BENCHMARK(BM_DecodeBytes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The whole path of opening a file: read, detect, decode, split into lines.
void BM_LoadFileDetected(benchmark::State &state)
{
    const TEncoding *pEncoding = EncodingOf(state.range(0));
    const QByteArray bytes = pEncoding->GetBytes(MixedJapaneseText());
    QTemporaryDir dir;
    const QString sPath = dir.filePath(QStringLiteral("mixed.sql"));
    QFile file(sPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the test file");
        return;
    }
    // Closing writes out what QFile still buffers, before the loop reads the file back by its
    // path. The directory is declared before the file, so it is removed after the file object is
    // gone.
    file.close();
    QStringList lines;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadStringsWithEncoding(sPath, lines, nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    SetLabel(state, pEncoding);
}
BENCHMARK(BM_LoadFileDetected)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
