/*
 * Checks how query results are stored, paged, compared and guarded, without a database server.
 * In-memory data sets supply field values that become result rows, and the cache turns those into
 * CSV pages under ids such as r1. Comparison tests build finished digest runs by hand and pass
 * them to the service's compare function. The remaining tests cover the read-only check on single
 * statements, the wording after a timeout, and save point names. Many expected texts are exact, so
 * a change of wording or format shows up here.
 */
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "mcp/service/VelqMcpService.h"
#include "mcp/service/VelqMcpSqlExecution.h"
#include "mcp/service/VelqMcpSqlRunner.h"
#include "sql/SqlSplitter.h"
#include "support/FakeVendorConnection.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The pointers are borrowed from the data set, in column order, and must not be used after it is
// gone.
std::vector<TField *> FieldsOf(const TDataSet &DataSet)
{
    std::vector<TField *> fields;
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        fields.push_back(DataSet.Fields(i));
    return fields;
}

// id, name, note with three rows: separators and NULL, empty and blank-led
// text, a 5,000-character value and a quotation mark.
std::unique_ptr<TVelqMcpResultSet> SampleResult()
{
    // The name column is wide enough for the 5,000 characters; the cut to 4,000 happens when the
    // rows are copied into the result.
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("id"), ftInteger);
    data.AddFieldDef(QStringLiteral("name"), ftString, 8000);
    data.AddFieldDef(QStringLiteral("note"), ftString, 100);
    data.CreateDataSet();
    data.AppendRecord({ 1, QStringLiteral("a,b"), QVariant() });
    // QString("") is empty but not null, unlike the QVariant() above that stands for NULL. The CSV
    // test depends on this difference.
    data.AppendRecord({ 2, QString(""), QStringLiteral(" x") });
    data.AppendRecord({ 3, QString(5000, QLatin1Char('x')), QStringLiteral("q\"r") });
    auto result = std::make_unique<TVelqMcpResultSet>();
    for (const TField *field : FieldsOf(data))
        result->Columns().push_back({ field->FieldName(), QStringLiteral("String") });
    // The cells take the values of the current record, so each one is copied before moving on. The
    // long value keeps 4,000 characters together with its full length of 5,000.
    for (data.First(); !data.Eof(); data.Next())
        result->AddRow(McpRowCells(FieldsOf(data), 4000));
    // Set apart from the rows added, because a result may count more rows than it keeps.
    result->SetRowCount(3);
    return result;
}

// One column and no rows, for the cache tests where the content does not matter or has to be
// empty.
std::unique_ptr<TVelqMcpResultSet> EmptyResult()
{
    auto result = std::make_unique<TVelqMcpResultSet>();
    result->Columns().push_back({ QStringLiteral("c"), QStringLiteral("Integer") });
    return result;
}

// Returns the message of the error fn throws, so a test can compare it as text. Only the program's
// own error type is caught; any other exception escapes and fails the test, and a missing error
// shows as "<no error>".
QString Message(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(McpResultSet, CsvPagesCutLongCellsAndKeepNullApartFromEmpty)
{
    TVelqMcpResultCache cache;
    // Ids are numbered from r1 in each new cache.
    EXPECT_EQ(cache.Add(SampleResult()), QStringLiteral("r1"));
    // The page limit of 200 applies to the stored 4,000 characters, but the mark gives the length
    // of the original value.
    const QString sLong = QString(200, QLatin1Char('x')) + QStringLiteral("…(5000 chars)");
    const TMcpJson page = cache.CreateFetchJson(QStringLiteral("r1"), 0, 5, QString(), 200);
    EXPECT_EQ(page.Keys(), QStringList({ "resultId", "offset", "returnedRows", "rowCount", "cachedRowCount", "hasMore", "csv" }));
    EXPECT_EQ(page[QStringLiteral("returnedRows")].ToInteger(0, 0, 10), 3);
    EXPECT_FALSE(page[QStringLiteral("hasMore")].ToBool(true));
    // NULL is written as nothing, so the first row ends in a comma, while empty text is written as
    // a pair of quotes. Text that contains a comma or starts with a blank is quoted, and a
    // quotation mark inside is doubled.
    EXPECT_EQ(page[QStringLiteral("csv")].ToString(),
        QStringLiteral("id,name,note\n1,\"a,b\",\n2,\"\",\" x\"\n3,") + sLong + QStringLiteral(",\"q\"\"r\"\n"));

    // Column names match without regard to case, and the header shows the stored spelling. Offset
    // 2 leaves one row, though 20 were asked for.
    const TMcpJson wide = cache.CreateFetchJson(QStringLiteral("r1"), 2, 20, QStringLiteral("NAME"), 4000);
    EXPECT_EQ(wide[QStringLiteral("csv")].ToString(),
        QStringLiteral("name\n") + QString(4000, QLatin1Char('x')) + QStringLiteral("…(5000 chars)\n"));
}

// A cut never splits a character outside the basic plane: where the limit
// falls between its two halves the whole character goes, when stored and
// when a page or preview is cut.
TEST(McpResultSet, CutsKeepSurrogatePairsWhole)
{
    // Lengths count UTF-16 units: three characters, a blank and the two halves of the emoji make
    // 6.
    const QString sEmoji = QStringLiteral("日本語 😀");
    // 3,999 letters and the emoji make 4,001 units, so the storing limit of 4,000 falls between
    // its halves.
    const QString sStoredCut = QString(3999, QLatin1Char('x')) + QStringLiteral("😀");
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("s"), ftString, 8000);
    data.CreateDataSet();
    data.AppendRecord({ sEmoji });
    data.AppendRecord({ sStoredCut });
    auto result = std::make_unique<TVelqMcpResultSet>();
    result->Columns().push_back({ QStringLiteral("s"), QStringLiteral("String") });
    data.First();
    // The first row is added through ready-made cells and the second straight from the fields, so
    // both ways into a result are covered.
    result->AddRow(McpRowCells(FieldsOf(data), 4000));
    data.Next();
    result->AddFieldsRow(FieldsOf(data), 4000);
    result->SetRowCount(2);
    TVelqMcpResultCache cache;
    const QString sId = cache.Add(std::move(result));
    // A limit of 5 would end inside the emoji, so 4 units remain; a limit of 6 keeps everything
    // and adds no mark. The second row was already cut to 3,999 when stored, so a page limit of
    // 4,000 removes nothing more, yet the mark still reports 4,001.
    const struct
    {
        int nOffset;
        int nCellLimit;
        QString sCsv;
    } cases[] = {
        { 0, 5, QStringLiteral("s\n日本語 …(6 chars)\n") },
        { 0, 6, QStringLiteral("s\n日本語 😀\n") },
        { 1, 4000, QStringLiteral("s\n") + QString(3999, QLatin1Char('x')) + QStringLiteral("…(4001 chars)\n") },
    };
    for (const auto &c : cases) {
        const QString sCsv
            = cache.CreateFetchJson(sId, c.nOffset, 1, QString(), c.nCellLimit)[QStringLiteral("csv")].ToString();
        EXPECT_EQ(sCsv, c.sCsv) << c.nCellLimit;
    }
}

TEST(McpResultSet, FieldTextIsLocaleFreeAndDigestsSeparateColumns)
{
    TFormatSettings local = TFormatSettings::Invariant();
    // Separators unlike the expected ones, so a conversion that used the default settings would
    // show, for example as 1,5 instead of 1.5.
    local.DecimalSeparator = u',';
    local.DateSeparator = u'.';
    local.TimeSeparator = u'.';
    const TFormatSettings previous = DefaultFormatSettings();
    // The setting is shared by the whole process and is put back further down. Keep fatal checks
    // out of the lines between, as they would leave the test before that.
    SetDefaultFormatSettings(local);

    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("d"), ftDate);
    data.AddFieldDef(QStringLiteral("t"), ftTime);
    data.AddFieldDef(QStringLiteral("ts"), ftDateTime);
    data.AddFieldDef(QStringLiteral("ts0"), ftTimeStamp);
    data.AddFieldDef(QStringLiteral("f"), ftFloat);
    data.AddFieldDef(QStringLiteral("b"), ftBlob);
    data.CreateDataSet();
    // Only the third value has milliseconds: 70 of them must come out as .070, while the fourth
    // value shows no fraction at all.
    data.AppendRecord({ QDate(2024, 2, 3), QTime(4, 5, 6), QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6, 70)),
        QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)), 1.5, QByteArray("abc") });
    data.First();
    const TVelqMcpRow row = McpRowCells(FieldsOf(data), 200);
    QStringList texts;
    for (const TVelqMcpCell &cell : row)
        texts << cell.Value;
    EXPECT_EQ(texts, QStringList({ "2024-02-03", "04:05:06", "2024-02-03 04:05:06.070", "2024-02-03 04:05:06", "1.5",
                         "<BINARY 3 bytes>" }));
    bool bNull = false;
    // With true the blob is represented by a digest of its content, here the well-known MD5 of
    // "abc", so two blobs of equal size can still be told apart.
    EXPECT_EQ(McpFieldText(*data.Fields(5), true, bNull), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    SetDefaultFormatSettings(previous);

    TMemDataSet digest;
    digest.AddFieldDef(QStringLiteral("a"), ftInteger);
    digest.AddFieldDef(QStringLiteral("b"), ftString, 10);
    digest.AddFieldDef(QStringLiteral("c"), ftString, 10);
    digest.CreateDataSet();
    // NULL, "ab" and "a", "b" read the same when simply joined, so the digest has to mark NULL and
    // the column borders.
    digest.AppendRecord({ 1, QVariant(), QStringLiteral("ab") });
    digest.AppendRecord({ 1, QStringLiteral("a"), QStringLiteral("b") });
    digest.First();
    const QString sFirst = McpRowDigest(FieldsOf(digest));
    // A fixed value, so that any change in how a row is turned into a digest is noticed.
    EXPECT_EQ(sFirst, QStringLiteral("e120b53304298dd14d85fe2699c2cd0a"));
    digest.Next();
    EXPECT_NE(McpRowDigest(FieldsOf(digest)), sFirst);
}

TEST(McpResultSet, LongResultsReadBackEveryValueWhole)
{
    // Enough text for the cache to spread the values over several blocks.
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("id"), ftInteger);
    data.AddFieldDef(QStringLiteral("text"), ftString, 8000);
    data.CreateDataSet();
    auto result = std::make_unique<TVelqMcpResultSet>();
    for (const TField *field : FieldsOf(data))
        result->Columns().push_back({ field->FieldName(), QStringLiteral("String") });
    QString sExpected = QStringLiteral("id,text\n");
    for (int i = 0; i < 100; ++i) {
        // Lengths run from 3,000 to 4,980. Values up to i = 25 (3,500) fit the page limit, those
        // from i = 26 are cut by the page, and those from i = 51 (4,020) were cut when stored as
        // well.
        const QString sText = QString(3000 + i * 20, QChar(u'a' + i % 26));
        // Every seventh row from i = 3 is NULL, so the blocks also hold cells without text. The
        // new record becomes the current one, which the next line reads.
        data.AppendRecord({ i, i % 7 == 3 ? QVariant() : QVariant(sText) });
        result->AddFieldsRow(FieldsOf(data), 4000);
        sExpected += QString::number(i) + QLatin1Char(',') + (i % 7 == 3 ? QString() : sText.left(3500));
        // The mark shows the full length, such as 4,980 for the last row, even though only 4,000
        // characters of it were stored.
        if (i % 7 != 3 && sText.size() > 3500)
            sExpected += QStringLiteral("…(%1 chars)").arg(sText.size());
        sExpected += QLatin1Char('\n');
    }
    result->SetRowCount(100);
    TVelqMcpResultCache cache;
    const QString sId = cache.Add(std::move(result));
    QString sCsv;
    // Pages start at 0, 30, 60 and 90; the last one asks for 30 rows and gets 10.
    for (int nOffset = 0; nOffset < 100; nOffset += 30) {
        const QString sPage
            = cache.CreateFetchJson(sId, nOffset, 30, QString(), 3500)[QStringLiteral("csv")].ToString();
        // Each page repeats the header, so from the second page on it is dropped up to the first
        // line end. No value here contains a line end that could confuse this.
        sCsv += nOffset == 0 ? sPage : sPage.mid(sPage.indexOf(QLatin1Char('\n')) + 1);
    }
    EXPECT_EQ(sCsv, sExpected);
}

TEST(McpResultSet, CacheServesTheLastResultsAndRefusesBadPages)
{
    TVelqMcpResultCache cache;
    // Eleven results with a limit of ten push out r1, so r2 is the oldest left and r11 holds the
    // sample rows.
    for (int i = 0; i < 11; ++i)
        cache.Add(i == 10 ? SampleResult() : EmptyResult());
    EXPECT_EQ(cache.Count(), 10);
    EXPECT_EQ(Message([&] { cache.CreateFetchJson(QStringLiteral("r1"), 0, 5, QString(), 200); }),
        QStringLiteral("結果セット \"r1\" は見つかりません。\r\n保持しているのは直近の 10 件の結果セットだけです。"
                       "velq_execute_sql で実行し直してください。"));
    // Three rows have offsets 0 to 2, so 3 is refused although it is just one past the last row.
    EXPECT_TRUE(Message([&] { cache.CreateFetchJson(QStringLiteral("r11"), 3, 5, QString(), 200); })
                    .startsWith(QStringLiteral("offset (3) が保持している行数 (3) を超えています。\r\n")));
    // An empty result is the exception: offset 0 equals its row count and still gives a page, with
    // the header alone.
    const TMcpJson empty = cache.CreateFetchJson(QStringLiteral("r2"), 0, 5, QString(), 200);
    EXPECT_EQ(empty[QStringLiteral("returnedRows")].ToInteger(-1, -1, 10), 0);
    EXPECT_FALSE(empty[QStringLiteral("hasMore")].ToBool(true));
    EXPECT_EQ(empty[QStringLiteral("csv")].ToString(), QStringLiteral("c\n"));
    // The blank after the comma is not part of the name, as the message shows.
    EXPECT_EQ(Message([&] { cache.CreateFetchJson(QStringLiteral("r11"), 0, 5, QStringLiteral("id, nope"), 200); }),
        QStringLiteral("列 \"nope\" は結果セットにありません。"));
    // Columns come in the order asked for, and a name may be quoted. The first row has NULL in
    // note, so its line is ",1".
    EXPECT_EQ(cache.CreateFetchJson(QStringLiteral("r11"), 0, 1, QStringLiteral("NOTE,\"Id\""), 200)[QStringLiteral("csv")]
                  .ToString(),
        QStringLiteral("note,id\n,1\n"));
}

TEST(McpResultSet, CacheDropsOldestResultsBeyondItsTextBudget)
{
    // Measured from a real result, so the budget is exactly two of them however the text is
    // stored.
    const qint64 nOne = SampleResult()->TextBytes();
    TVelqMcpResultCache cache(nOne * 2);
    cache.Add(SampleResult());
    cache.Add(SampleResult());
    // Reaching the budget exactly drops nothing; only the third result goes beyond it.
    EXPECT_EQ(cache.Count(), 2);
    cache.Add(SampleResult());
    EXPECT_EQ(cache.Count(), 2);
    // The oldest went and the others kept their ids, so r2 is still found under its own name.
    EXPECT_TRUE(Message([&] { cache.CreateFetchJson(QStringLiteral("r1"), 0, 1, QString(), 200); }).contains(QStringLiteral("r1")));
    EXPECT_EQ(cache.CreateFetchJson(QStringLiteral("r2"), 0, 1, QString(), 200)[QStringLiteral("resultId")].ToString(),
        QStringLiteral("r2"));
}

namespace {

// A digest run with one column per name and one row per text; the digest of
// a row is its text, and only the first nCached rows keep their values.
std::shared_ptr<TVelqMcpSqlExecution> HashRun(const QStringList &Columns, const QStringList &Rows, int nCached = 10000)
{
    // Built directly in digest mode; no SQL is run, and the statement text is just a placeholder.
    auto run = TVelqMcpSqlExecution::Create(QStringLiteral("db"), QStringLiteral("SELECT"), msmHash);
    for (const QString &sName : Columns)
        run->ResultSet()->Columns().push_back({ sName, QStringLiteral("String") });
    for (int i = 0; i < Rows.size(); ++i) {
        // Each digest carries its row index, counted from 0, so a difference can be traced back to
        // its row.
        run->RowHashes().push_back({ Rows[i], i });
        // Rows past nCached leave a digest but no values, as in a run larger than the cache. Each
        // column of a row gets the same text.
        if (i < nCached)
            run->ResultSet()->AddRow(TVelqMcpRow(Columns.size(), TVelqMcpCell { Rows[i], false, qint32(Rows[i].size()) }));
    }
    // Counts all rows, including those whose values were not kept.
    run->ResultSet()->SetRowCount(static_cast<qint32>(Rows.size()));
    return run;
}

} // namespace

TEST(McpCompare, ReportsOrderColumnsAndDifferencesBeyondTheCachedRows)
{
    const auto a = HashRun({ "x" }, { "1", "2", "3" });
    // The same run on both sides. The key list also shows that an unordered comparison without
    // differences adds no sample or position members.
    TMcpJson same = TVelqMcpService::CreateMcpCompareJson(*a, *a, false);
    EXPECT_EQ(same.Keys(), QStringList({ "identical", "ordered", "a", "b", "columnsMatch", "rowsOnlyInA", "rowsOnlyInB" }));
    EXPECT_TRUE(same[QStringLiteral("identical")].ToBool());

    const auto reversed = HashRun({ "X" }, { "3", "2", "1" });
    // Without order only the content counts, so 3, 2, 1 is the same as 1, 2, 3.
    EXPECT_TRUE(TVelqMcpService::CreateMcpCompareJson(*a, *reversed, false)[QStringLiteral("identical")].ToBool());
    const TMcpJson ordered = TVelqMcpService::CreateMcpCompareJson(*a, *reversed, true);
    EXPECT_FALSE(ordered[QStringLiteral("identical")].ToBool(true));
    // Row 2 holds "2" on both sides, so only rows 1 and 3 differ. Positions are reported from 1,
    // and the samples list the differing rows of each side under its own header.
    EXPECT_EQ(ordered[QStringLiteral("differentRowPositions")].ToInteger(0, 0, 10), 2);
    EXPECT_EQ(ordered[QStringLiteral("firstDifferentRowNumber")].ToInteger(0, 0, 10), 1);
    EXPECT_EQ(ordered[QStringLiteral("samplesA")].ToString(), QStringLiteral("x\n1\n3\n"));
    EXPECT_EQ(ordered[QStringLiteral("samplesB")].ToString(), QStringLiteral("X\n3\n1\n"));

    const auto alias = HashRun({ "y" }, { "1", "2", "3" });
    const TMcpJson aliased = TVelqMcpService::CreateMcpCompareJson(*a, *alias, false);
    // A different column name does not make the rows differ. It is reported on its own, with the
    // names of both sides.
    EXPECT_TRUE(aliased[QStringLiteral("identical")].ToBool());
    EXPECT_FALSE(aliased[QStringLiteral("columnsMatch")].ToBool(true));
    EXPECT_EQ(aliased[QStringLiteral("columnsA")].ToString(), QStringLiteral("x"));
    EXPECT_EQ(aliased[QStringLiteral("columnsB")].ToString(), QStringLiteral("y"));

    QStringList rows;
    // Rows 0 to 10,001 are two more than HashRun keeps values for, so changing the last one makes
    // a difference that is known by digest alone.
    for (int i = 0; i < 10002; ++i)
        rows << QString::number(i);
    const auto big = HashRun({ "x" }, rows);
    rows[10001] = QStringLiteral("changed");
    const auto late = HashRun({ "x" }, rows);
    const TMcpJson far = TVelqMcpService::CreateMcpCompareJson(*big, *late, true);
    // Index 10,001 is reported as row 10,002.
    EXPECT_EQ(far[QStringLiteral("firstDifferentRowNumber")].ToInteger(0, 0, 100000), 10002);
    // There are no values to show for that row, so the samples are left out and a note gives the
    // reason.
    EXPECT_FALSE(far.Contains(QStringLiteral("samplesA")));
    EXPECT_EQ(far[QStringLiteral("note")].ToString(),
        QStringLiteral("相違のある行の一部は、値を保持していない位置 (先頭 10000 行より後) にあるため例に含めていません。"));
}

TEST(McpCompare, AverageRoundsHalvesToEven)
{
    // 10.5 goes down to 10 and 11.5 up to 12, both to the even neighbour, where plain rounding up
    // would give 11 for the first. 33 / 3 is exact and stays 11.
    EXPECT_EQ(TVelqMcpService::RoundHalfEven(21, 2), 10);
    EXPECT_EQ(TVelqMcpService::RoundHalfEven(23, 2), 12);
    EXPECT_EQ(TVelqMcpService::RoundHalfEven(33, 3), 11);
}

namespace {

// Splits the text and runs the read-only check on its one statement. Split controls how the text
// is cut into tokens and Dialect how they are judged, so a test can combine them freely.
bool ReadOnly(const TSqlDialect &Split, const TVelqMcpSqlDialect &Dialect, const QString &sSql, QString &sReason)
{
    TSqlDataList statements;
    SplitSqlStatements(sSql, statements, Split, 1, static_cast<int>(sSql.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
    // Anything but one statement is refused here, which also keeps front() from being called on an
    // empty list.
    if (statements.size() != 1) {
        sReason = QStringLiteral("%1 statements").arg(statements.size());
        return false;
    }
    return IsReadOnlyStatement(Dialect, *statements.front(), sReason);
}

} // namespace

TEST(McpReadOnlyStatement, RefusesWhatCouldWriteOrReadDifferently)
{
    const TSqlDialect other = TSqlDialect::ForFamily(spfOther);
    const TSqlDialect pg = TSqlDialect::ForFamily(spfPostgreSQL);
    // No database is named, so this dialect has to refuse whatever databases read differently.
    TVelqMcpSqlDialect plain;
    TVelqMcpSqlDialect mysql;
    mysql.bMySql = true;
    TVelqMcpSqlDialect postgres;
    postgres.ReadOnly.Family = rofPostgreSQL;
    const struct
    {
        // References, so the dialects above must stay alive as long as the table.
        const TSqlDialect &Split;
        const TVelqMcpSqlDialect &Dialect;
        const char *szSql;
        const char *szReason; // empty: passes
    } cases[] = {
        { other, plain, "(SELECT 1)", "" },
        { other, plain, "SELECT 1 -- x", "" },
        { other, plain, "EXPLAIN SELECT 1", "\"EXPLAIN\" で始まる文は実行できません。" },
        { other, plain, "SELECT * INTO x FROM t", "キーワード \"INTO\"" },
        { pg, plain, "WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", "キーワード \"DELETE\"" },
        { pg, plain, "SELECT $$x$$", "($ で始まる文字列・識別子)" },
        { other, plain, "SELECT 'a\\b'", "(バックスラッシュを含む文字列・識別子)" },
        { other, plain, "SELECT q'[a]' FROM dual", "(q'[...]' 形式の文字列)" },
        { other, plain, "SELECT 1 --x", "(後ろに空白の続かない --)" },
        { other, plain, "SELECT 1 /*! , 2 */", "(実行されるコメント /*! */)" },
        { other, plain, "SELECT /* a /* b */ 1", "(入れ子になったコメント)" },
        { other, plain, "SELECT 1 /* x", "(閉じていないコメント)" },
        { other, mysql, "SELECT 1 # c", "" },
        { other, mysql, "SELECT a#b FROM t", "(識別子の途中の #)" },
        { other, plain, "UPDATE t SET a = 1", "\"UPDATE\" で始まる文は実行できません。" },
        { other, plain, "TABLE t", "指定された SQL は結果セットを返すクエリーではありません。" },
        { pg, postgres, "TABLE t", "" },
        { pg, postgres, "SELECT pg_catalog.pg_terminate_backend(1)", "効果が残る \"pg_terminate_backend\"" },
    };
    for (const auto &c : cases) {
        QString sReason;
        const bool bPass = ReadOnly(c.Split, c.Dialect, QString::fromUtf8(c.szSql), sReason);
        const QString sExpected = QString::fromUtf8(c.szReason);
        EXPECT_EQ(bPass, sExpected.isEmpty()) << c.szSql << ": " << sReason.toStdString();
        // Any text contains an empty one, so for passing cases the check above is the one that
        // counts.
        EXPECT_TRUE(sReason.contains(sExpected)) << c.szSql << ": " << sReason.toStdString();
    }
    QString sReason;
    ReadOnly(other, plain, QStringLiteral("SELECT 1 --x"), sReason);
    // The table compares fragments; this pins one complete message, including its advice to
    // rewrite the SQL.
    EXPECT_EQ(sReason, QStringLiteral("データベースによって解釈が異なり、更新を伴わないことを確認できない記述 (後ろに空白の続かない --) "
                                      "が含まれています。\r\nこの記述を使わずに書き直してください。"));
}

TEST(McpReadOnlyStatement, TSqlWordsPassOnlyInBrackets)
{
    // Declared before the fake connection, which is given a pointer to it.
    TDBVendorOp_SQLServer vendor;
    TFakeVendorConnection fake(&vendor);
    const TVelqMcpSqlDialect dialect = TVelqMcpSqlDialect::Of(fake.Connection());
    // Here the dialect is worked out from the connection's vendor instead of being set by hand as
    // in the test above.
    EXPECT_TRUE(dialect.bTSql);
    const TSqlDialect split = TSqlDialect::ForFamily(spfSqlServer);
    QString sReason;
    // In brackets the word is a plain column name. Bare, it could begin a SET statement, because
    // T-SQL does not need a semicolon between statements.
    EXPECT_TRUE(ReadOnly(split, dialect, QStringLiteral("SELECT [set] FROM t"), sReason)) << sReason.toStdString();
    EXPECT_FALSE(ReadOnly(split, dialect, QStringLiteral("SELECT set FROM t"), sReason));
    EXPECT_TRUE(sReason.contains(QStringLiteral("\"set\""))) << sReason.toStdString();
}

TEST(McpTimeoutMessage, SaysWhatTheCancelMayHaveLeft)
{
    // The run is not marked done, so the message can only say that the cancel was not confirmed.
    // The steps below change this same run one state at a time, so their order matters.
    auto run = TVelqMcpSqlExecution::Create(QStringLiteral("db"), QStringLiteral("UPDATE t SET a = 1"), msmExecute);
    EXPECT_TRUE(TVelqMcpService::BuildTimeoutMessage(*run, 7).contains(QStringLiteral("取り消しの完了を確認できませんでした。")));
    run->SetDone();
    run->InTransaction = true;
    EXPECT_TRUE(TVelqMcpService::BuildTimeoutMessage(*run, 7).contains(QStringLiteral("接続はトランザクション中です。")));
    // Done, outside a transaction and not rolled back: whatever the statement changed has been
    // committed, and the user must be told.
    run->InTransaction = false;
    EXPECT_TRUE(TVelqMcpService::BuildTimeoutMessage(*run, 7).contains(QStringLiteral("確定 (コミット) されています。")));
    run->RolledBack = true;
    // After a rollback nothing is left to warn about, so the whole message is the time limit and
    // the general advice.
    EXPECT_EQ(TVelqMcpService::BuildTimeoutMessage(*run, 7),
        QStringLiteral("SQL の実行が制限時間 (7 秒) を超えたため取り消しました。\r\n"
                       "時間のかかる SQL の場合は timeout_seconds を延ばすか、条件を絞り込んでください。"));
    // Zero stands for no choice and gives 60 seconds, while 1,000 is brought down to the maximum
    // of 600.
    EXPECT_EQ(TVelqMcpService::ClampTimeoutSeconds(0), 60);
    EXPECT_EQ(TVelqMcpService::ClampTimeoutSeconds(1000), 600);
}

TEST(McpSavePoint, NameIsUpperHexOfClockAndTwoRandoms)
{
    const QString sName = TVelqMcpSqlRunner::NewSavePointName();
    // At least 16 upper-case hex digits must follow the prefix, with no upper bound on the length.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velq_SP_[0-9A-F]{16,}$")).match(sName).hasMatch()) << sName.toStdString();
    // Two names made right after each other must differ, or a later save point could be mistaken
    // for an earlier one.
    EXPECT_NE(TVelqMcpSqlRunner::NewSavePointName(), sName);
}
