#include "McpSqlTestSupport.h"

namespace {

// A whole number of an answer, -1 when it is none.
qint64 Int(const TMcpJson &Json)
{
    return Json.ToInteger(-1, -1, std::numeric_limits<qint64>::max());
}

const QString kDb = QStringLiteral("lite");

// SQL of nRows rows: the row number i, then nColumns columns each holding the
// same text sValueSql, then a last column that only row nOddRow changes.
QString WideSql(int nRows, int nColumns, const QString &sValueSql, int nOddRow = 0)
{
    QString sSql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
                                  "v(s) AS (SELECT %2) SELECT i")
                       .arg(nRows)
                       .arg(sValueSql);
    for (int c = 1; c <= nColumns; ++c)
        sSql += QStringLiteral(", s AS c%1").arg(c);
    return sSql + QStringLiteral(", i = %1 AS odd FROM n, v ORDER BY i").arg(nOddRow);
}

class McpSqlBoundsTest : public McpSqlTest
{
protected:
    void SetUp() override
    {
        McpSqlTest::SetUp();
        Connect(kDb, SQLiteDefinition());
    }
};

} // namespace

// Keeping every value of 10,000 rows of 150 columns per side took more than a
// gigabyte: the values stop at the text budget, the digests go on. 3,000 such
// rows already pass the budget.
TEST_F(McpSqlBoundsTest, WideComparisonKeepsValuesWithinTheTextBudget)
{
    const QString sValue = QStringLiteral("replace(hex(zeroblob(100)), '0', 'x')"); // 200 characters
    const QString sA = WideSql(3000, 150, sValue);
    const QString sB = WideSql(3000, 150, sValue, 2990);
    const TMcpJson answer = Result(QStringLiteral("compareResults"),
        SqlParams(kDb, sA, Members({ { "sqlB", sB }, { "ordered", true }, { "timeoutSeconds", 600 } })));
    EXPECT_EQ(Int(answer[QStringLiteral("differentRowPositions")]), 1);
    EXPECT_EQ(Int(answer[QStringLiteral("firstDifferentRowNumber")]), 2990);
    EXPECT_EQ(Int(answer[QStringLiteral("a")][QStringLiteral("rowCount")]), 3000);
    // Row 2,990 lies past the rows whose values were kept: a row takes about
    // 60,000 bytes (150 cells of 200 characters), so the 128 MiB of one side
    // hold 2,236 rows.
    EXPECT_FALSE(answer.Contains(QStringLiteral("samplesA")));
    EXPECT_EQ(answer[QStringLiteral("note")].ToString(),
        QStringLiteral("相違のある行の一部は、値を保持していない位置 (先頭 2236 行より後) にあるため例に含めていません。"));

    // Within the rows kept, samples still come with their values.
    const TMcpJson early = Result(QStringLiteral("compareResults"),
        SqlParams(kDb, WideSql(3, 2, QStringLiteral("'v'")),
            Members({ { "sqlB", WideSql(3, 2, QStringLiteral("'v'"), 2) }, { "ordered", true } })));
    EXPECT_EQ(early[QStringLiteral("samplesB")].ToString(), QStringLiteral("i,c1,c2,odd\n2,v,v,1\n"));
    EXPECT_FALSE(early.Contains(QStringLiteral("note")));
}

// Non-ASCII text travels as \uXXXX, six bytes a character: 200 rows of 16
// cells of 4,000 such characters would make a 77 MB line, past the 64 MiB a
// pipe line may have. Pages come cut, with hasMore, until every row is read.
TEST_F(McpSqlBoundsTest, WidePagesAreCutToFitOneAnswerLine)
{
    const QString sValue = QStringLiteral("replace(hex(zeroblob(2000)), '0', 'あ')"); // 4,000 characters
    const TMcpJson run = Result(QStringLiteral("executeSql"),
        SqlParams(kDb, WideSql(200, 16, sValue), Members({ { "previewRows", 50 } })));
    EXPECT_EQ(Int(run[QStringLiteral("returnedRows")]), 50);
    const QString sId = run[QStringLiteral("resultId")].ToString();

    QStringList ssRows;
    int nPages = 0;
    for (bool bMore = true; bMore && nPages < 200; ++nPages) {
        TMcpJson request = TMcpJson::Object();
        request.Insert(QStringLiteral("id"), 1);
        request.Insert(QStringLiteral("method"), QStringLiteral("fetchRows"));
        request.Insert(QStringLiteral("params"),
            Members({ { "resultId", sId }, { "offset", ssRows.size() }, { "limit", 200 }, { "maxCellChars", 4000 } }));
        const QString sLine = OnClientThread([&] { return m_Service.DispatchRequest(request.ToJsonBytes()); });
        EXPECT_LE(sLine.toUtf8().size(), TVelqMcpPipeStream::kDefaultMaxLineLength);
        const TMcpJson page = TMcpJson::Parse(sLine.toUtf8())[QStringLiteral("result")];
        const QStringList ssLines = page[QStringLiteral("csv")].ToString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(ssLines.size(), 1) << sLine.left(300).toStdString();
        EXPECT_EQ(Int(page[QStringLiteral("returnedRows")]), ssLines.size() - 1);
        ssRows += ssLines.mid(1);
        bMore = page[QStringLiteral("hasMore")].ToBool();
    }
    EXPECT_GT(nPages, 1);
    // Every row arrives whole, once, in order.
    ASSERT_EQ(ssRows.size(), 200);
    const QString sCell(4000, QChar(0x3042));
    for (int r = 0; r < 200; ++r) {
        const QStringList cells = ssRows[r].split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 18) << r;
        EXPECT_EQ(cells[0], QString::number(r + 1));
        EXPECT_EQ(cells[16], sCell);
    }
}

TEST(McpResultCache, RefusesARowTooWideForAnyAnswer)
{
    // 1,000 cells of 4,000 non-ASCII characters: one row alone is too wide.
    auto result = std::make_unique<TVelqMcpResultSet>();
    for (int c = 0; c < 1000; ++c)
        result->Columns().push_back({ QStringLiteral("c%1").arg(c), QStringLiteral("WideMemo") });
    const TVelqMcpRow row(1000, TVelqMcpCell { QString(4000, QChar(0x3042)), false, 4000 });
    result->AddRow(row);
    result->AddRow(row);
    result->SetRowCount(2);
    TVelqMcpResultCache cache;
    const QString sId = cache.Add(std::move(result));
    try {
        cache.CreateFetchJson(sId, 0, 200, QString(), 4000);
        ADD_FAILURE() << "a page was served";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("offset (0) の行は、1回の応答に収まる大きさ (16777216 バイト) を超えています。\r\n"
                                              "columns で列を絞るか、max_cell_chars を小さくして取得してください。"));
    }
    // Fewer columns or shorter cells of the same rows are served.
    EXPECT_EQ(Int(cache.CreateFetchJson(sId, 0, 200, QStringLiteral("c1,c2"), 4000)[QStringLiteral("returnedRows")]), 2);
    EXPECT_EQ(Int(cache.CreateFetchJson(sId, 1, 200, QString(), 200)[QStringLiteral("returnedRows")]), 1);
}
