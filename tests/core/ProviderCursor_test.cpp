#include "core/ProviderCursor.h"
#include "core/RecordStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <type_traits>

namespace {

// One field of each kind; the variable-length ones are spread out so that
// NULLs can fall before, between and after them.
std::vector<TFieldDef> MixedDefs()
{
    std::vector<TFieldDef> defs;
    for (const TFieldType type : { ftInteger, ftWideString, ftFMTBcd, ftDateTime, ftBlob, ftBoolean, ftLargeint,
             ftTimeStampOffset, ftWideMemo }) {
        TFieldDef def;
        def.nDataType = type;
        defs.push_back(def);
    }
    return defs;
}

// A row as optional values: the variable-length fields as bytes, the others
// as numbers.
struct TRow
{
    std::optional<qint64> nInt;
    std::optional<QByteArray> sText;
    std::optional<QByteArray> sDecimal;
    std::optional<double> dWhen;
    std::optional<QByteArray> Bytes;
    std::optional<bool> bFlag;
    std::optional<qint64> nBig;
    std::optional<double> dWhenUtc;
    std::optional<QByteArray> sMemo;
};

constexpr qint16 kOffsetMinutes = -330;

// Sets the row's values with the setters both targets share; in place, the
// decimal takes more room than it needs, as a converter that cannot tell the
// length in advance asks.
template<typename TTarget> void SetFields(TTarget &target, const TRow &row)
{
    if (row.nInt)
        target.SetInt32(0, static_cast<qint32>(*row.nInt));
    if (row.sText)
        target.SetVar(1, *row.sText);
    if (row.sDecimal) {
        if constexpr (std::is_same_v<TTarget, TRowSink>) {
            char *p = target.VarSpace(2, row.sDecimal->size() + 40);
            std::memcpy(p, row.sDecimal->constData(), static_cast<size_t>(row.sDecimal->size()));
            target.CommitVar(2, row.sDecimal->size());
        } else {
            target.SetVar(2, *row.sDecimal);
        }
    }
    if (row.dWhen)
        target.SetDouble(3, *row.dWhen);
    if (row.Bytes)
        target.SetVar(4, *row.Bytes);
    if (row.bFlag)
        target.SetBool(5, *row.bFlag);
    if (row.nBig)
        target.SetInt64(6, *row.nBig);
    if (row.dWhenUtc)
        target.SetDateTimeOffset(7, *row.dWhenUtc, kOffsetMinutes);
    if (row.sMemo)
        target.SetVar(8, *row.sMemo);
}

void WriteInPlace(TRowSink &sink, const TRow &row)
{
    sink.StartRow();
    SetFields(sink, row);
    sink.FinishRow();
}

void WriteBuffered(TRowSink &sink, const TRow &row)
{
    SetFields(sink.BeginRow(), row);
    sink.EndRow();
}

// Every field of a stored record as the row it came from.
void ExpectRecord(const TRecordRef &r, const TRow &row)
{
    auto var = [&r](int field, const std::optional<QByteArray> &expected) {
        SCOPED_TRACE(field);
        ASSERT_EQ(r.IsNull(field), !expected);
        if (expected)
            EXPECT_EQ(r.Var(field).toByteArray(), *expected);
        else
            EXPECT_TRUE(r.Var(field).isEmpty());
    };
    EXPECT_EQ(r.IsNull(0), !row.nInt);
    if (row.nInt) {
        EXPECT_EQ(r.Int32(0), *row.nInt);
    }
    var(1, row.sText);
    var(2, row.sDecimal);
    EXPECT_EQ(r.IsNull(3), !row.dWhen);
    if (row.dWhen) {
        EXPECT_EQ(r.Double(3), *row.dWhen);
    }
    var(4, row.Bytes);
    EXPECT_EQ(r.IsNull(5), !row.bFlag);
    if (row.bFlag) {
        EXPECT_EQ(r.Bool(5), *row.bFlag);
    }
    EXPECT_EQ(r.IsNull(6), !row.nBig);
    if (row.nBig) {
        EXPECT_EQ(r.Int64(6), *row.nBig);
    }
    EXPECT_EQ(r.IsNull(7), !row.dWhenUtc);
    if (row.dWhenUtc) {
        EXPECT_EQ(r.Double(7), *row.dWhenUtc);
        EXPECT_EQ(r.OffsetMinutes(7), kOffsetMinutes);
    }
    var(8, row.sMemo);
}

} // namespace

// Rows written in place read back exactly as rows packed from an editing
// buffer, NULLs and empty values included, in whichever fields they fall.
TEST(RowSink, InPlaceRowsMatchPackedBuffers)
{
    const std::vector<TFieldDef> defs = MixedDefs();
    const TRecordLayout layout(defs);
    const std::vector<TRow> rows = {
        { 7, "text", "-12.50", 45000.25, QByteArray("\x00\xff", 2), true, -(qint64(1) << 40), 45000.5, "memo" },
        {},
        { std::nullopt, std::nullopt, "0.01", std::nullopt, QByteArray("b"), false, std::nullopt, std::nullopt,
            std::nullopt },
        { -1, QByteArray(""), std::nullopt, -693593.0, std::nullopt, std::nullopt, 0, 0.0, QByteArray("") },
        { 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            "only the last" },
    };
    TRecordStore inPlace(&layout);
    TRecordStore buffered(&layout);
    TRowSink inPlaceSink(inPlace, layout);
    TRowSink bufferedSink(buffered, layout);
    for (const TRow &row : rows) {
        WriteInPlace(inPlaceSink, row);
        WriteBuffered(bufferedSink, row);
    }
    ASSERT_EQ(inPlace.Count(), static_cast<qsizetype>(rows.size()));
    EXPECT_EQ(inPlaceSink.RowCount(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectRecord(inPlace.Ref(static_cast<qsizetype>(i)), rows[i]);
        ExpectRecord(buffered.Ref(static_cast<qsizetype>(i)), rows[i]);
        EXPECT_EQ(inPlace.Id(static_cast<qsizetype>(i)), buffered.Id(static_cast<qsizetype>(i)));
    }
}

// Values that outgrow what is left of a page, and one larger than a page,
// move their row to a new page whole; rows already stored stay as they were.
TEST(RowSink, RowsThatOutgrowTheirPageMoveWhole)
{
    const TRecordLayout layout(MixedDefs());
    TRecordStore store(&layout);
    TRowSink sink(store, layout);
    std::vector<TRow> rows;
    for (int i = 0; i < 3000; ++i) {
        TRow row;
        row.nInt = i;
        row.sText = QByteArray(1000 + i % 7, static_cast<char>('a' + i % 26));
        row.Bytes = QByteArray(i % 3 == 0 ? 900 : 10, static_cast<char>(i));
        row.sMemo = QByteArray::number(i);
        if (i == 1500)
            row.Bytes = QByteArray(3 << 20, 'x');
        rows.push_back(row);
        WriteInPlace(sink, row);
    }
    ASSERT_EQ(store.Count(), 3000);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectRecord(store.Ref(static_cast<qsizetype>(i)), rows[i]);
    }
}

// A row its provider gave up on half-way (a value that did not convert)
// leaves nothing behind; the next row takes its place.
TEST(RowSink, UnfinishedRowIsNotStored)
{
    const TRecordLayout layout(MixedDefs());
    TRecordStore store(&layout);
    TRowSink sink(store, layout);
    sink.StartRow();
    sink.SetInt32(0, 1);
    sink.SetVar(1, "abandoned");
    TRow row;
    row.nInt = 2;
    row.sText = "kept";
    WriteInPlace(sink, row);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(sink.RowCount(), 1);
    ExpectRecord(store.Ref(0), row);
}
