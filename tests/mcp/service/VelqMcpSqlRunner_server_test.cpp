#include "McpSqlTestSupport.h"
#include "support/TestServers.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

QString Definition(const char *szProvider, const velqtest::TServerInfo &Server)
{
    return QStringLiteral("__ConnectionType=Internal;")
        + velqtest::NativeServerDefinition(QString::fromLatin1(szProvider), Server);
}

// A table (id, v) holding the one row (1, 1), named after the test, since
// the tests run at once on the same servers.
class McpSqlLiveTest : public McpSqlTest
{
protected:
    TKqExConnection &ConnectWithTable(const QString &sName, const QString &sDefinition)
    {
        TKqExConnection &c = Connect(sName, sDefinition);
        c.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + Table());
        c.ExecuteSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v INTEGER)").arg(Table()));
        c.ExecuteSQL(QStringLiteral("INSERT INTO %1 VALUES (1, 1)").arg(Table()));
        return c;
    }
    static QString Table()
    {
        return QStringLiteral("mcp_") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(20).toLower();
    }
    // The statement with "mcp_t" naming the test's table.
    static QString Sql(const char *szSql) { return QString::fromUtf8(szSql).replace(QStringLiteral("mcp_t"), Table()); }

    // The error of a request and how long it took.
    QString TimedError(const QString &sMethod, const TMcpJson &Params, qint64 &nMs)
    {
        QElapsedTimer timer;
        timer.start();
        const QString sError = Error(sMethod, Params);
        nMs = timer.elapsed();
        return sError;
    }

    static TMcpJson Timeout(int nSeconds) { return Members({ { "timeoutSeconds", nSeconds } }); }
};

} // namespace

TEST_F(McpSqlLiveTest, PermissionsAndTheAutomaticTransactionOnEachDatabase)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    const QString definitions[] = { Definition("PostgreSQL", pg), Definition("MySQL", my), SQLiteDefinition() };
    for (const QString &sDefinition : definitions) {
        SCOPED_TRACE(sDefinition.toStdString());
        TKqExConnection &c = ConnectWithTable(QStringLiteral("db"), sDefinition);
        TKqExConnection &second = Connect(QStringLiteral("second"), sDefinition);
        const QString sUpdate = Sql("UPDATE mcp_t SET v = 2");

        Option().McpSqlPermission = mspNone;
        Option().DBAutoTransaction = true;
        EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), QStringLiteral("SELECT 1")))
                        .contains(QStringLiteral("許可されていません。")));
        Option().McpSqlPermission = mspQueryOnly;
        EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), Sql("SELECT v FROM mcp_t")))
                      [QStringLiteral("csv")]
                          .ToString(),
            QStringLiteral("v\n1\n"));
        EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), sUpdate)).contains(QStringLiteral("\"UPDATE\"")));
        EXPECT_FALSE(c.InTransaction());

        Option().McpSqlPermission = mspAll;
        const TMcpJson updated = Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("db"), sUpdate));
        EXPECT_EQ(updated[QStringLiteral("rowsAffected")].ToInteger(0, 0, 10), 1);
        EXPECT_TRUE(updated[QStringLiteral("inTransaction")].ToBool());
        EXPECT_EQ(second.Query1(Sql("SELECT v FROM mcp_t")), QStringLiteral("1"));
        c.RollbackTrans();
        EXPECT_EQ(c.Query1(Sql("SELECT v FROM mcp_t")), QStringLiteral("1"));
    }
}

TEST_F(McpSqlLiveTest, PostgreSQLKeepsTheTransactionAndReadOnlyRunsServerSide)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    c.ExecuteSQL(QStringLiteral("DROP SEQUENCE IF EXISTS mcp_s"));
    c.ExecuteSQL(QStringLiteral("CREATE SEQUENCE mcp_s"));

    c.BeginTrans();
    c.ExecuteSQL(Sql("UPDATE mcp_t SET v = 3"));
    EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT 1 / 0")))
                    .contains(QStringLiteral("division by zero")));
    // The failure went back to the savepoint: the transaction still works.
    const TMcpJson after = Result(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), Sql("SELECT v FROM mcp_t")));
    EXPECT_EQ(after[QStringLiteral("csv")].ToString(), QStringLiteral("v\n3\n"));
    EXPECT_TRUE(after[QStringLiteral("inTransaction")].ToBool());
    c.RollbackTrans();

    Option().McpSqlPermission = mspQueryOnly;
    EXPECT_TRUE(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT setval('mcp_s', 5)")))
                    .contains(QStringLiteral("read-only transaction")));
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(c.Query1(QStringLiteral("SELECT last_value FROM mcp_s")), QStringLiteral("1"));
}

TEST_F(McpSqlLiveTest, TimeOutsSayWhatWasLeftBehind)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    const QString sPlain = QStringLiteral("SQL の実行が制限時間 (1 秒) を超えたため取り消しました。\r\n"
                                          "時間のかかる SQL の場合は timeout_seconds を延ばすか、条件を絞り込んでください。");
    ConnectWithTable(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    TKqExConnection &mysql = ConnectWithTable(QStringLiteral("my"), Definition("MySQL", my));
    qint64 nMs = 0;
    const struct
    {
        const char *szConnection;
        const char *szSql;
    } sleeps[] = { { "pg", "SELECT pg_sleep(5)" }, { "my", "SELECT SLEEP(5)" } };
    for (const auto &s : sleeps) {
        const QString sName = QString::fromLatin1(s.szConnection);
        EXPECT_EQ(TimedError(QStringLiteral("executeSql"), SqlParams(sName, QString::fromLatin1(s.szSql), Timeout(1)), nMs), sPlain);
        EXPECT_LT(nMs, 2000) << s.szSql;
        EXPECT_EQ(Result(QStringLiteral("executeSql"), SqlParams(sName, QStringLiteral("SELECT 7 AS n")))[QStringLiteral("csv")].ToString(),
            QStringLiteral("n\n7\n"));
    }

    const QString sCommitted = TimedError(QStringLiteral("executeSql"),
        SqlParams(QStringLiteral("pg"), Sql("UPDATE mcp_t SET v = v + 1 WHERE id = (SELECT 1 FROM pg_sleep(5))"), Timeout(1)),
        nMs);
    EXPECT_TRUE(sCommitted.contains(QStringLiteral("接続はトランザクション中ではないため、反映された更新は確定 (コミット) されています。")))
        << sCommitted.toStdString();

    Option().DBAutoTransaction = true;
    const QString sOpen = TimedError(
        QStringLiteral("executeSql"), SqlParams(QStringLiteral("my"), Sql("UPDATE mcp_t SET v = SLEEP(5)"), Timeout(1)), nMs);
    EXPECT_TRUE(sOpen.contains(QStringLiteral("接続はトランザクション中です。"))) << sOpen.toStdString();
    EXPECT_TRUE(mysql.InTransaction());
    mysql.RollbackTrans();
}

TEST_F(McpSqlLiveTest, StoppingTheServiceEndsTheWait)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Connect(QStringLiteral("pg"), Definition("PostgreSQL", pg));
    QTimer::singleShot(300, [this] { m_Service.Stop(); });
    EXPECT_EQ(Error(QStringLiteral("executeSql"), SqlParams(QStringLiteral("pg"), QStringLiteral("SELECT pg_sleep(2)"))),
        QStringLiteral("Kq:SQL Dv-4 の MCP サーバー機能が停止されたため、SQL の完了を待つのをやめました。"));
    // The statement goes on in the program and ends there.
    QElapsedTimer timer;
    timer.start();
    while (TVelqMcpSqlRunner::ActiveCount() > 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(TVelqMcpSqlRunner::ActiveCount(), 0);
    EXPECT_FALSE(Conn(QStringLiteral("pg")).IsBusySql());
}
