/*
 * Runs SQL tools of an MCP server against a SQLite database and checks the JSON or the exact error
 * text that comes back. Each test starts from the same filled table, sets the options it depends
 * on, then calls a tool by name through Result when it expects an answer or Error when it expects
 * a refusal. Conn reaches the same connection directly, as the user would, so a test can tell
 * limits placed on a tool call from the connection's own state. Several tests end by checking that
 * the connection is idle or writable again, since a tool call shares it with the user.
 */
#include "McpSqlTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

const QString kDb = QStringLiteral("lite");

// A SQLite file with a table t (id, name) of nRows rows.
class McpSqlRunnerTest : public McpSqlTest
{
protected:
    void SetUp() override
    {
        McpSqlTest::SetUp();
        TKqExConnection &c = Connect(kDb, SQLiteDefinition());
        c.ExecuteSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
        // The recursion stops at i = 2000, giving ids 1 to 2000 with the name 'n' followed by the
        // id. Expected rows and counts in the tests follow from this, so a change here breaks
        // them.
        c.ExecuteSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                    "INSERT INTO t SELECT i, 'n' || i FROM n"));
    }

    qint64 Int(const TMcpJson &json, const char *szName) const
    {
        return json[QString::fromLatin1(szName)].ToInteger(-1, -1, std::numeric_limits<qint64>::max());
    }
};

} // namespace

TEST_F(McpSqlRunnerTest, PermissionDecidesWhatRuns)
{
    // Even a plain SELECT is refused at this level.
    Option().McpSqlPermission = mspNone;
    EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(kDb, QStringLiteral("SELECT 1")))
                    .startsWith(QStringLiteral("Kq:SQL Dv-4 のオプションで、MCP サーバー機能からの SQL の実行が許可されていません。")));

    Option().McpSqlPermission = mspQueryOnly;
    const TMcpJson query = Result(QStringLiteral("executeSql"), SqlParams(kDb, QStringLiteral("SELECT id, name FROM t WHERE id <= 3")));
    // The comparison covers the order of the keys as well as their presence.
    EXPECT_EQ(query.Keys(), QStringList({ "statementType", "rowCount", "cachedRowCount", "columns", "executeMs", "totalMs",
                                "inTransaction", "returnedRows", "hasMore", "csv", "resultId" }));
    EXPECT_EQ(query[QStringLiteral("csv")].ToString(), QStringLiteral("id,name\n1,n1\n2,n2\n3,n3\n"));
    // The refused call above used up no identifier, so the first result set is r1.
    EXPECT_EQ(query[QStringLiteral("resultId")].ToString(), QStringLiteral("r1"));
    EXPECT_EQ(query[QStringLiteral("columns")].ToJson(),
        QStringLiteral(R"([{"name":"id","type":"Largeint"},{"name":"name","type":"WideMemo"}])"));
    const QString sRefused = Error(QStringLiteral("executeSql"), SqlParams(kDb, QStringLiteral("DELETE FROM t")));
    EXPECT_TRUE(sRefused.contains(QStringLiteral("に限られています。"))) << sRefused.toStdString();
    EXPECT_TRUE(sRefused.contains(QStringLiteral("\"DELETE\""))) << sRefused.toStdString();
    // The server holds the run to reading as well: query_only is back off.
    Conn(kDb).ExecuteSQL(QStringLiteral("UPDATE t SET name = 'z' WHERE id = 1"));

    Option().McpSqlPermission = mspAll;
    Option().DBAutoTransaction = true;
    // Ids 1991 to 2000 match, hence 10 affected rows. The trailing semicolon still counts as a
    // single statement, unlike the two SELECTs further down.
    const TMcpJson deleted = Result(QStringLiteral("executeSql"), SqlParams(kDb, QStringLiteral("DELETE FROM t WHERE id > 1990;")));
    // The elapsed time varies from run to run, so the measured value is put into the expected text
    // and the rest is compared exactly.
    EXPECT_EQ(deleted.ToJson(),
        QStringLiteral(R"({"statementType":"exec","rowsAffected":10,"executeMs":%1,"inTransaction":true})")
            .arg(Int(deleted, "executeMs")));
    // With DBAutoTransaction on, the DELETE opens a transaction through the shell, once, and
    // leaves it open for the user to end. The queries before it opened none.
    EXPECT_EQ(m_Shell.BeginTransCalls, std::vector<QString> { kDb });
    EXPECT_TRUE(Conn(kDb).InTransaction());
    Conn(kDb).RollbackTrans();

    EXPECT_EQ(Error(QStringLiteral("executeSql"), SqlParams(kDb, QStringLiteral("SELECT 1; SELECT 2"))),
        QStringLiteral("実行できるのは1つの文だけです。複数の文を実行する場合は、1つずつ実行してください。"));
    // The permission is still mspAll here: benchmarking accepts only reading queries whatever the
    // option allows.
    EXPECT_TRUE(Error(QStringLiteral("benchmarkSql"), SqlParams(kDb, QStringLiteral("UPDATE t SET name = 'x'")))
                    .startsWith(QStringLiteral("この操作で実行できるのは、データを読み取るだけのクエリー")));
}

TEST_F(McpSqlRunnerTest, ReadOnlyConnectionRefusesChanges)
{
    Connect(QStringLiteral("ro"), SQLiteDefinition(), true);
    EXPECT_EQ(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("ro"), QStringLiteral("UPDATE t SET name = 'x'"))),
        QStringLiteral("接続 \"ro\" は読み取り専用のため、クエリー以外の SQL は実行できません。"));
}

TEST_F(McpSqlRunnerTest, QueryOnlyHoldsInsideTheUsersTransaction)
{
    Option().McpSqlPermission = mspQueryOnly;
    TKqExConnection &c = Conn(kDb);
    const QString sQueryOnly = QStringLiteral("SELECT query_only FROM pragma_query_only");
    c.BeginTrans();
    c.ExecuteSQL(QStringLiteral("UPDATE t SET name = 'mine' WHERE id = 1"));
    EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(kDb, sQueryOnly))[QStringLiteral("csv")].ToString(),
        QStringLiteral("query_only\n1\n"));
    // The user's transaction goes on, able to write, and ends as the user says.
    EXPECT_TRUE(c.InTransaction());
    EXPECT_EQ(c.Query1(sQueryOnly), QStringLiteral("0"));
    c.ExecuteSQL(QStringLiteral("UPDATE t SET name = 'again' WHERE id = 2"));
    c.RollbackTrans();
    // Both updates are gone, which shows that the tool call neither committed nor split the user's
    // transaction.
    EXPECT_EQ(c.Query1(QStringLiteral("SELECT group_concat(name) FROM t WHERE id <= 2")), QStringLiteral("n1,n2"));
}

TEST_F(McpSqlRunnerTest, ACancelFromElsewhereEndsTheGuard)
{
    Option().McpSqlPermission = mspQueryOnly;
    // A Qt timer fires from the event loop, so the cancel arrives only if events are processed
    // while the tool call waits. The query counts up to a billion rows so that it is still running
    // after 300 ms.
    QTimer::singleShot(300, [this] { Conn(kDb).CancelAsyncSql(); });
    EXPECT_FALSE(Error(QStringLiteral("executeSql"),
        SqlParams(kDb,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) "
                           "SELECT count(*) FROM n")))
                     .isEmpty());
    QElapsedTimer timer;
    timer.start();
    // The run ends at once; the connection is free once the statement left.
    while (Conn(kDb).IsBusySql() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(TVelqMcpSqlRunner::ActiveCount(), 0);
    // query_only is off again: the user's change goes through.
    Conn(kDb).ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (5000, 'mine')"));
    EXPECT_EQ(Conn(kDb).Query1(QStringLiteral("SELECT name FROM t WHERE id = 5000")), QStringLiteral("mine"));
}

TEST_F(McpSqlRunnerTest, ExtensionsAreNeverLoadedForAnAgent)
{
    // The definition itself permits extensions, so the refusals below come from the tool call and
    // not from the connection's settings.
    Connect(QStringLiteral("ext"), SQLiteDefinition() + QStringLiteral(";EnableLoadExtension=True"));
    const QString sLoad = QStringLiteral("SELECT load_extension('/nonexistent/velq_probe.so')");
    // The two levels refuse at different points: query-only names the function in its own message,
    // while mspAll lets the statement reach SQLite, which answers "not authorized".
    const struct
    {
        TMcpSqlPermission Permission;
        const char *szError;
    } cases[] = {
        { mspQueryOnly, "拡張機能を読み込む関数 \"load_extension\" は実行できません。" },
        { mspAll, "not authorized" },
    };
    for (const auto &k : cases) {
        Option().McpSqlPermission = k.Permission;
        const QString sError = Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("ext"), sLoad));
        EXPECT_TRUE(sError.contains(QString::fromUtf8(k.szError))) << sError.toStdString();
    }
    // The user's own SQL may still load extensions, as the definition allows.
    try {
        // The library doesn't exist, so this call must fail too. What matters is that the error is
        // a different one from the authorization refusal.
        Conn(QStringLiteral("ext")).Query1(sLoad);
        ADD_FAILURE() << "a missing extension loaded";
    } catch (const std::exception &e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("not authorized"))) << e.what();
    }
}

TEST_F(McpSqlRunnerTest, RowLimitsPreviewAndPaging)
{
    Option().DBMaxRecords = 500;
    // DBMaxRecords caps the rows kept, not the rows counted: 2000 are reported and 500 cached. A
    // preview of 0 leaves out the csv but still hands back a resultId for paging.
    const TMcpJson none = Result(QStringLiteral("executeSql"),
        SqlParams(kDb, QStringLiteral("SELECT * FROM t ORDER BY id"), Members({ { "previewRows", 0 } })));
    EXPECT_EQ(Int(none, "rowCount"), 2000);
    EXPECT_EQ(Int(none, "cachedRowCount"), 500);
    EXPECT_EQ(Int(none, "returnedRows"), 0);
    EXPECT_TRUE(none[QStringLiteral("hasMore")].ToBool());
    EXPECT_FALSE(none.Contains(QStringLiteral("csv")));
    const TMcpJson many = Result(QStringLiteral("executeSql"),
        SqlParams(kDb, QStringLiteral("SELECT id FROM t ORDER BY id"), Members({ { "previewRows", 100 } })));
    // A request for 100 preview rows is cut to 50.
    EXPECT_EQ(Int(many, "returnedRows"), 50);

    const QString sId = none[QStringLiteral("resultId")].ToString();
    // The offset counts from zero, so 498 starts at id 499, and the cache ends at 500: two rows
    // come back for a limit of 5, with nothing more to fetch although the query counted 2000. The
    // identifier is accepted with blanks around it, the column name matches in any case, and the
    // first result outlives the second query.
    const TMcpJson page = Result(QStringLiteral("fetchRows"),
        Members({ { "resultId", QStringLiteral(" %1 ").arg(sId) }, { "offset", 498 }, { "limit", 5 }, { "columns", "NAME" } }));
    EXPECT_EQ(page[QStringLiteral("csv")].ToString(), QStringLiteral("name\nn499\nn500\n"));
    EXPECT_FALSE(page[QStringLiteral("hasMore")].ToBool(true));

    EXPECT_EQ(Error(QStringLiteral("fetchRows"), Members({ { "resultId", " " } })),
        QStringLiteral("結果セットの識別子 (result_id) を指定してください。"));
    EXPECT_EQ(Error(QStringLiteral("executeSql"), SqlParams(kDb, QStringLiteral("  "))), QStringLiteral("SQL (sql) を指定してください。"));
    EXPECT_EQ(Error(QStringLiteral("executeSql"), SqlParams(QString(), QStringLiteral("SELECT 1"))),
        QStringLiteral("接続定義名 (connection) を指定してください。"));
    EXPECT_FALSE(Conn(kDb).IsBusySql());
    EXPECT_FALSE(Conn(kDb).InTransaction());
}

TEST_F(McpSqlRunnerTest, BenchmarkAndCompare)
{
    const TMcpJson bench = Result(QStringLiteral("benchmarkSql"),
        SqlParams(kDb, QStringLiteral("SELECT * FROM t"), Members({ { "repeat", 3 } })));
    EXPECT_EQ(bench.Keys(), QStringList({ "runs", "rowCount", "columnCount", "minTotalMs", "avgTotalMs", "maxTotalMs" }));
    EXPECT_EQ(bench[QStringLiteral("runs")].Count(), 3);
    EXPECT_EQ(Int(bench, "rowCount"), 2000);

    const QString sSql = QStringLiteral("SELECT id, name FROM t WHERE id <= 5 ORDER BY id");
    const TMcpJson same = Result(QStringLiteral("compareResults"), SqlParams(kDb, sSql, Members({ { "sqlB", sSql } })));
    EXPECT_TRUE(same[QStringLiteral("identical")].ToBool());
    EXPECT_FALSE(same.Contains(QStringLiteral("samplesA")));
    const TMcpJson order = Result(QStringLiteral("compareResults"),
        SqlParams(kDb, sSql,
            Members({ { "sqlB", QStringLiteral("SELECT id, name FROM t WHERE id <= 5 ORDER BY id DESC") }, { "ordered", true } })));
    // Ids 1 to 5 against 5 to 1 agree only in the middle, at 3, so four positions differ.
    EXPECT_EQ(Int(order, "differentRowPositions"), 4);
    // Samples hold differing rows only and stop at three: 5, 4, then 2, with the matching 3
    // skipped and the last difference, 1, left out.
    EXPECT_EQ(order[QStringLiteral("samplesB")].ToString(), QStringLiteral("id,name\n5,n5\n4,n4\n2,n2\n"));
}

TEST_F(McpSqlRunnerTest, ComparisonStopsPastAMillionRows)
{
    // The condition tests i before adding one, so the last row is 1000001, exactly one past the
    // limit.
    const QString sMillion = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i <= 1000000) SELECT i FROM n");
    EXPECT_EQ(Error(QStringLiteral("compareResults"), SqlParams(kDb, sMillion, Members({ { "sqlB", "SELECT 1" } }))),
        QStringLiteral("結果セットの行数が比較できる上限 (1000000 行) を超えました。\r\nWHERE 句で絞り込むか、集計した結果どうしを比較してください。"));
    // Giving up partway through the rows must not leave the statement running on the connection.
    EXPECT_FALSE(Conn(kDb).IsBusySql());
}
