/*
 * Runs one seven-statement script, with a select that fails on purpose, against SQLite and several
 * database servers, and compares the log with an expected text. SetUp opens the connection for the
 * current product. Script builds the text for a separator, and Run writes it to a file, executes
 * it and returns the log, leaving the counts in the two members. When there is no connection the
 * tests return at once.
 */
#include "TransferServerFixture.h"
#include "core/Encoding.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "support/TestServers.h"
#include "transfer/ScriptRunner.h"

#include <QFile>

namespace {

struct TRunnerProduct
{
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    const char *pszProvider;
    // The script writes ID and S in capitals without quotes. PostgreSQL folds unquoted names to
    // lower case, so its header alone differs.
    const char *pszHeader; // the column names as the server reports them
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRunnerProduct. Failures then show the name instead of raw bytes.
void PrintTo(const TRunnerProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

const TRunnerProduct kProducts[] = {
    { "SQLite", nullptr, nullptr, "|ID|S|" },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL", "|id|s|" },
    { "MariaDB", velqtest::kMySql, "MySQL", "|ID|S|" },
    { "Firebird", velqtest::kFirebird, "Interbase", "|ID|S|" },
};

class ScriptRunnerServerTest : public velqtest::TransferServerTest, public ::testing::WithParamInterface<TRunnerProduct>
{
protected:
    void SetUp() override
    {
        velqtest::TransferServerTest::SetUp();
        const TRunnerProduct &product = GetParam();
        if (!product.pszEnv) {
            ConnectSqlite();
            return;
        }
        VELQ_TEST_SERVER(server, product.pszEnv);
        if (QLatin1String(product.pszProvider) == QLatin1String("Interbase"))
        {
            // One database file per test: the tests run in parallel processes.
            QString sFile = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
            // A parameterised test's name holds a slash, as in
            // "ErrorStopEndsTheRunAtTheFailingStatement/Firebird", which in a file name would be
            // taken for a folder.
            sFile.replace(QLatin1Char('/'), QLatin1Char('_'));
            m_connection = OpenServer(server, QStringLiteral("Interbase"), QStringLiteral("script_%1.fdb").arg(sFile));
        } else
            Connect(QStringLiteral("__ConnectionType=Internal;")
                + velqtest::NativeServerDefinition(QString::fromLatin1(product.pszProvider), server));
    }

    // The script's statements, each ended by the separator.
    static QString Script(const QString &sTable, TMultiSqlSeparator Separator)
    {
        // The data tests two traps: the bar in 'a|b' must be escaped in the log table, and the
        // semicolon in 'x;y' must not split the statement. The sixth statement names a column that
        // does not exist, and the seventh shows whether the run went on.
        const QStringList statements = {
            QStringLiteral("-- the table\ncreate table %1 (ID integer, S varchar(20))"),
            QStringLiteral("insert into %1 (ID, S) values (1, 'a|b')"),
            QStringLiteral("insert into %1 (ID, S) values (2, 'x;y')"),
            QStringLiteral("select ID, S from %1 order by ID"),
            QStringLiteral("update %1 set S = 'z' where ID = 2"),
            QStringLiteral("select nosuch from %1"),
            QStringLiteral("insert into %1 (ID, S) values (3, 'after')"),
        };
        QString sScript;
        for (const QString &sStatement : statements) {
            sScript += sStatement.arg(sTable);
            sScript += Separator == mssSemicolon ? QStringLiteral(";\r\n")
                : Separator == mssSlash          ? QStringLiteral("\r\n/\r\n")
                                                 : QStringLiteral("\r\ngo\r\n");
        }
        return sScript;
    }

    // Runs the script file through the runner into a new log; the log's text.
    QString Run(const QString &sScript, TMultiSqlSeparator Separator, bool bErrorStop, bool &bOk)
    {
        const QString sFile = WriteFile(QStringLiteral("script.sql"), TEncoding::UTF8()->GetBytes(sScript));
        const QString sLog = Path(QStringLiteral("script.log"));
        // Opening an existing log appends to it, so without this the second separator's log would
        // still hold the first one's lines.
        QFile::remove(sLog);
        TScriptRunner runner(m_connection.get());
        runner.m_Encoding = GetDefaultEncoding();
        runner.m_SqlSeparator = Separator;
        {
            // The inner block ends the writer's life before the file is read back, so that the log
            // is complete by then.
            const auto log = TScriptLogWriter::Open(sLog, runner.m_Encoding);
            // With bErrorStop a failing statement throws here. The counts are then not copied and
            // bOk keeps the caller's value.
            bOk = runner.RunScript(sFile, log.get(), bErrorStop);
            m_nSuccess = runner.m_nSuccessCount;
            m_nFailure = runner.m_nFailureCount;
        }
        QFile file(sLog);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return GetDefaultEncoding()->GetString(file.readAll());
    }

    int m_nSuccess = 0;
    int m_nFailure = 0;
};

TEST_P(ScriptRunnerServerTest, EverySeparatorGivesTheGoldenLog)
{
    if (!m_connection)
        return;
    const TRunnerProduct &product = GetParam();
    const struct
    {
        TMultiSqlSeparator Separator;
        int nFailureLine;
    } runs[] = { { mssSemicolon, 7 }, { mssSlash, 12 }, { mssGO, 12 } };
    int nRun = 0;
    for (const auto &run : runs) {
        SCOPED_TRACE(run.Separator);
        // Each run creates its table, so a shared name would make the second create fail.
        const QString sTable = QStringLiteral("script_t%1").arg(++nRun);
        m_tables << sTable;
        bool bOk = true;
        QString sLog = Run(Script(sTable, run.Separator), run.Separator, false, bOk);
        // One failure makes the whole result false even though the run continued: six of the seven
        // statements succeed.
        EXPECT_FALSE(bOk);
        EXPECT_EQ(m_nSuccess, 6);
        EXPECT_EQ(m_nFailure, 1);
        // The server's own error text stands between the line and the statement.
        const QString sFailurePrefix = QStringLiteral("SQLの実行に失敗しました (%1 行目): ").arg(run.nFailureLine);
        const qsizetype nFailure = sLog.indexOf(sFailurePrefix);
        // Has to stop the test here, because the replacement below would work with a position of
        // -1.
        ASSERT_GE(nFailure, 0) << sLog.toStdString();
        const qsizetype nFailureEnd = sLog.indexOf(QStringLiteral("\r\nselect nosuch"), nFailure);
        sLog.replace(nFailure, nFailureEnd - nFailure, sFailurePrefix + QStringLiteral("<error>"));
        // The integer column gets the right-aligned rule "---:" and the text column a plain one.
        // The failed statement is logged after its error, and the insert behind it still appears.
        const QString sExpected = QStringLiteral("Statement: CREATE\r\n"
                                                 "SQLの実行に成功しました。\r\n"
                                                 "Statement: INSERT\r\n"
                                                 "1 件を操作しました。\r\n"
                                                 "Statement: INSERT\r\n"
                                                 "1 件を操作しました。\r\n"
                                                 "Statement: SELECT\r\n"
                                                 "%2\r\n"
                                                 "|---:|---|\r\n"
                                                 "|1|a\\|b|\r\n"
                                                 "|2|x;y|\r\n"
                                                 "2 件の結果セットを取得しました。\r\n"
                                                 "Statement: UPDATE\r\n"
                                                 "1 件を操作しました。\r\n"
                                                 "Statement: SELECT\r\n"
                                                 "%3<error>\r\n"
                                                 "select nosuch from %1%4\r\n"
                                                 "Statement: INSERT\r\n"
                                                 "1 件を操作しました。\r\n")
                                      .arg(sTable, QString::fromLatin1(product.pszHeader), sFailurePrefix,
                                          // the slash and GO forms send the statement's line break
                                          run.Separator == mssSemicolon ? QString() : QStringLiteral("\r\n"));
        EXPECT_EQ(sLog, sExpected);
    }
}

TEST_P(ScriptRunnerServerTest, ErrorStopEndsTheRunAtTheFailingStatement)
{
    if (!m_connection)
        return;
    m_tables << QStringLiteral("script_stop");
    bool bOk = true;
    try {
        // With the stop flag set, the failure has to arrive as an exception. The two inserts
        // before it stay in the table, so the final count is 2; the third insert would have made
        // it 3.
        Run(Script(QStringLiteral("script_stop"), mssSemicolon), mssSemicolon, true, bOk);
        FAIL() << "the run went on";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("SQLの実行に失敗しました (7 行目): "))) << e.what();
    }
    // The statement after the failure never ran.
    EXPECT_EQ(m_connection->Query1(QStringLiteral("select count(*) from script_stop")), QStringLiteral("2"));
}

// The product name becomes the end of the test name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Products, ScriptRunnerServerTest, ::testing::ValuesIn(kProducts),
    [](const ::testing::TestParamInfo<TRunnerProduct> &info) { return std::string(info.param.pszName); });

} // namespace
