/*
 * Runs the MCP service inside the test process and talks to it over its own pipe as a client
 * would, checking exact answers, refusals, deadlines and the discovery entry on disk. The fixture
 * holds one configured service; a test starts it, a client thread sends request lines to the
 * instance's pipe name, and the main thread has to process events before a handler can run.
 * Handlers leave traces in the fixture's fields, which the tests read to tell whether and with
 * what a request was run. The last test calls the statement check directly and needs no running
 * service.
 */
#include "McpServiceTestSupport.h"
#include "core/TickCount.h"
#include "mcp/service/VelqMcpPipeServer.h"
#include "mcp/service/VelqMcpService.h"
#include "support/McpTestEnv.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// SetUp configures the service but does not start it, because several tests first install an
// observer or a clock, write a file, or occupy the pipe name. Calling Start in SetUp would break
// those.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Service.SetProgramFolder(m_Env.Path());
        m_Service.SetHandlers(Handlers());
    }

    // Handlers that are not assigned here stay empty, and the refusal cases for listSchemas and
    // executeSql depend on that. Returning by value lets a test add one more handler to its own
    // copy and install it again.
    TVelqMcpHandlers Handlers()
    {
        TVelqMcpHandlers h;
        h.OnCollectInfo = [](TVelqMcpInstance &inst) {
            inst.SetWorkspace(QStringLiteral("work"));
            inst.SetCaption(QStringLiteral("Velq - [Query-1]"));
        };
        // The count is the proof that a request really ran, or that a refused one did not.
        h.OnGetActiveWindowType = [this] {
            ++m_nTypeCalls;
            return QStringLiteral("sql editor");
        };
        // The message of the exception is expected back as the error text of the answer, as
        // request 12 below shows.
        h.OnGetErSource = []() -> QString { throw EVelqMcpWindowError(QStringLiteral("no ER editor")); };
        // Keeps the SQL as the handler receives it, after the service has trimmed it.
        h.OnCollectExplain = [this](const QString &, const QString &sql, TVelqMcpExplainNodeList &nodes) {
            m_sExplained = sql;
            nodes.CreateNode()->Text = QStringLiteral("Result");
        };
        return h;
    }

    // The answer to one line, parsed, as JSON text written with raw UTF-8.
    TMcpJson Ask(const QByteArray &line)
    {
        const QString sPipe = m_Service.Instance().PipeName();
        // The exchange waits for its answer while the request needs the main thread, so it runs on
        // a client thread; on the main thread it would wait for itself.
        const QStringList answers = OnClientThread([&] { return ExchangeLines(sPipe, { line }); });
        // value(0) gives an empty string when no answer came, where indexing an empty list would
        // be out of bounds.
        return TMcpJson::Parse(answers.value(0).toUtf8());
    }

    TMcpTestEnv m_Env;
    TVelqMcpService m_Service;
    int m_nTypeCalls = 0;
    QString m_sExplained;
};

TMcpJson Error(int nId, const QString &sMessage)
{
    return TMcpJson::Parse(TVelqMcpMessage::GetErrorText(nId, sMessage).toUtf8());
}

} // namespace

// Sends one table of requests, good and bad, over a single connection and compares the parsed
// answers in order.
TEST_F(ServiceTest, AnswersMethodsAndRefusals)
{
    QFile spec(m_Env.Path() + QStringLiteral("/kqer_specification.enu.md"));
    ASSERT_TRUE(spec.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark, which the answer to request 10 must not
    // contain, while the two bytes of the accented letter must arrive as one character.
    spec.write("\xEF\xBB\xBF# spec \xC3\xA9");
    spec.close();
    m_Service.Start();

    const QString sParse = QStringLiteral("要求を解釈できませんでした。");
    const QString sNoHandler = QStringLiteral("この機能はこのインスタンスでは利用できません。");
    const QString sConnection = QStringLiteral("接続定義名 (connection) を指定してください。");
    // Lines that cannot be parsed are answered with id 0, even where an id can be read in them, as
    // in the one with the stray 0xFF byte. Method names are case-sensitive. Request 3 lacks both
    // connection and table name and is told of the connection first; a connection given as the
    // number 7 counts as missing. Without a handler listConnections gives an empty list, whereas
    // listSchemas is refused.
    const struct
    {
        QByteArray line;
        TMcpJson expected;
    } cases[] = {
        { R"({"id":1,"method":"ping"})", TMcpJson::Parse(R"({"id":1,"result":{"pong":true}})") },
        { R"({"id":7,"method":"Ping"})", Error(7, QStringLiteral("メソッド \"Ping\" は定義されていません。")) },
        { "hello", Error(0, sParse) },
        { "{\"id\":2,\"method\":\"p\xFFng\"}", Error(0, sParse) },
        { "[1]", Error(0, QStringLiteral("EMcpJsonError: 要求が JSON オブジェクトではありません。")) },
        { R"({"id":3,"method":"listTableColumns","params":{}})", Error(3, sConnection) },
        { R"({"id":4,"method":"listTableColumns","params":{"connection":"pg"}})", Error(4, QStringLiteral("テーブル名 (table_name) を指定してください。")) },
        { R"({"id":5,"method":"listTables","params":{"connection":7}})", Error(5, sConnection) },
        { R"({"id":6,"method":"listSchemas","params":{"connection":"pg"}})", Error(6, sNoHandler) },
        { R"({"id":8,"method":"listConnections"})", TMcpJson::Parse(R"({"id":8,"result":{"items":[]}})") },
        { R"({"id":9,"method":"getManual"})",
          Error(9, QStringLiteral("AIエージェント向け操作マニュアルのファイルが見つかりません。(%1/velq_manual_for_ai.md)").arg(m_Env.Path())) },
        { R"({"id":10,"method":"getErSpecification"})", TMcpJson::Parse(R"({"id":10,"result":{"text":"# spec \u00e9"}})") },
        { R"({"id":11,"method":"getActiveWindowType","timeout":5000})",
          TMcpJson::Parse(R"({"id":11,"result":{"activeWindowType":"sql editor"}})") },
        { R"({"id":12,"method":"getErSource"})", Error(12, QStringLiteral("no ER editor")) },
        { R"({"id":13,"method":"getExplain","params":{"connection":"pg","sql":"  "}})", Error(13, QStringLiteral("SQL (sql) を指定してください。")) },
        { R"({"id":14,"method":"getExplain","params":{"connection":"pg","sql":"SELECT 1 ;; "}})",
          TMcpJson::Parse(R"({"id":14,"result":{"items":[{"text":"Result"}]}})") },
        { R"({"id":15,"method":"executeSql","params":{"connection":"pg","sql":"SELECT 1"}})", Error(15, sNoHandler) },
    };
    // All on one connection: errors leave it usable, answers come in order.
    QList<QByteArray> lines;
    for (const auto &c : cases)
        lines << c.line;
    const QString sPipe = m_Service.Instance().PipeName();
    const QStringList answers = OnClientThread([&] { return ExchangeLines(sPipe, lines); });
    // Stops the test here on a missing answer, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Answers must be pure ASCII on the wire, although many messages are Japanese: other
        // characters travel as JSON escapes.
        for (const QChar c : answers[static_cast<qsizetype>(i)])
            ASSERT_LT(c.unicode(), 0x80);
        EXPECT_EQ(TMcpJson::Parse(answers[static_cast<qsizetype>(i)].toUtf8()), cases[i].expected) << cases[i].line.constData();
    }
    // Request 14 sent "SELECT 1 ;; ", so the trailing semicolons and spaces were gone before the
    // handler was called.
    EXPECT_EQ(m_sExplained, QStringLiteral("SELECT 1"));

    // Asked separately because the process id and pipe name differ from run to run and do not fit
    // the fixed table.
    const TMcpJson info = Ask(R"({"id":16,"method":"getInfo"})")[QStringLiteral("result")];
    EXPECT_EQ(info[QStringLiteral("pid")].ToInteger(0, 0, 1 << 30), ::getpid());
    EXPECT_EQ(info[QStringLiteral("workspace")].ToString(), QStringLiteral("work"));
    EXPECT_EQ(info[QStringLiteral("pipeName")].ToString(), sPipe);
}

TEST_F(ServiceTest, DeadlinesAndNestedCalls)
{
    // Arguments are the time-out and the current tick. A time-out of 3000 at tick 100000 gives
    // 102000, so 1000 ms are held back; a tiny time-out gives the current tick, not an earlier
    // one. Zero or less gives 0, which stands for no deadline.
    EXPECT_EQ(TVelqMcpService::ComputeRequestDeadline(3000, 100000), 102000u);
    EXPECT_EQ(TVelqMcpService::ComputeRequestDeadline(2000, 100000), 101000u);
    EXPECT_EQ(TVelqMcpService::ComputeRequestDeadline(1, 100000), 100000u);
    EXPECT_EQ(TVelqMcpService::ComputeRequestDeadline(0, 100000), 0u);
    EXPECT_EQ(TVelqMcpService::ComputeRequestDeadline(-5, 100000), 0u);
    // Atomic because the observer is called off the main thread: the waiting loop below processes
    // no events, yet has to see the flag change.
    std::atomic<bool> bArrived { false };
    m_Service.SetRequestObserver([&](const QByteArray &) { bArrived = true; });
    m_Service.Start();
    const QString sPipe = m_Service.Instance().PipeName();

    // The main thread is busy for 600 ms after the request arrived: one
    // with 1000 ms is refused unrun, one without a time-out waits and runs.
    for (const bool bTimeout : { true, false }) {
        const QByteArray line = bTimeout ? R"({"id":1,"method":"getActiveWindowType","timeout":1000})"
                                         : R"({"id":1,"method":"getActiveWindowType"})";
        const int nBefore = m_nTypeCalls;
        bArrived = false;
        QStringList answers;
        std::thread client([&] { answers = ExchangeLines(sPipe, { line }); });
        QElapsedTimer timer;
        timer.start();
        while (!bArrived && timer.elapsed() < 10000)
            QThread::msleep(1);
        // No events are processed during this sleep, so the request has arrived but cannot start.
        QThread::msleep(600);
        timer.restart();
        // Processing events here is what finally lets the waiting request be refused or run. The
        // timer was restarted so that the 600 ms do not count against the limit.
        while (answers.isEmpty() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        client.join();
        ASSERT_EQ(answers.size(), 1);
        if (bTimeout) {
            EXPECT_EQ(TMcpJson::Parse(answers[0].toUtf8()),
                      Error(1, QStringLiteral("Kq:SQL Dv-4 が他の処理の途中だったため、要求の期限までに処理を始められませんでした。\r\n要求は実行していません。")));
            EXPECT_EQ(m_nTypeCalls, nBefore);
        } else {
            EXPECT_EQ(m_nTypeCalls, nBefore + 1);
        }
    }

    // A handler that runs a nested event loop: a second request is refused,
    // getInfo still answers.
    TVelqMcpHandlers h = Handlers();
    QStringList nested, info;
    h.OnGetActiveWindowText = [&] {
        // Both clients connect while the first request is still inside this handler, so the server
        // has to serve several connections at once.
        std::thread second([&] { nested = ExchangeLines(sPipe, { R"({"id":2,"method":"getActiveWindowType"})" }); });
        std::thread third([&] { info = ExchangeLines(sPipe, { R"({"id":3,"method":"getInfo"})" }); });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!nested.isEmpty() && !info.isEmpty())
                loop.quit();
        });
        poll.start(10);
        // Ends the loop even if an answer never comes, so that a failure shows up in the checks
        // below.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        second.join();
        third.join();
        return QStringLiteral("text");
    };
    m_Service.SetHandlers(h);
    EXPECT_EQ(Ask(R"({"id":1,"method":"getActiveWindowText"})"), TMcpJson::Parse(R"({"id":1,"result":{"activeWindowText":"text"}})"));
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(TMcpJson::Parse(nested[0].toUtf8()),
              Error(2, QStringLiteral("Kq:SQL Dv-4 は別の MCP 要求を処理中です。\r\n処理が終わってから、もう一度実行してください。")));
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(TMcpJson::Parse(info[0].toUtf8())[QStringLiteral("id")].ToInteger(-1, -1, 10), 3);
    EXPECT_TRUE(TMcpJson::Parse(info[0].toUtf8()).Contains(QStringLiteral("result")));
}

// The main thread processes no events between the request and Stop, so the handler cannot run;
// Stop itself has to release the waiting call.
TEST_F(ServiceTest, StopEndsAWaitingCallQuickly)
{
    m_Service.Start();
    const QString sPipe = m_Service.Instance().PipeName();
    QStringList answers;
    std::thread client([&] { answers = ExchangeLines(sPipe, { R"({"id":1,"method":"getActiveWindowType"})" }); });
    QThread::msleep(200); // the request now waits for the main thread
    QElapsedTimer timer;
    timer.start();
    m_Service.Stop();
    EXPECT_LT(timer.elapsed(), 500);
    client.join();
    // The client still gets a line back instead of a connection that just closes.
    EXPECT_EQ(answers.size(), 1);
    EXPECT_FALSE(m_Service.IsActive());
    EXPECT_FALSE(QFile::exists(TVelqMcpDiscovery::GetEntryFileName(m_Service.Instance().Pid())));
}

TEST_F(ServiceTest, DiscoveryEntryFollowsStartTouchAndStop)
{
    TDateTime dtNow = EncodeDateTime(2025, 1, 2, 3, 4, 5, 0);
    // A TDateTime counts days, so one second is 1/86400.
    const TDateTime dtSecond = 1.0 / 86400;
    // The clock reads dtNow by reference: changing the variable below moves the service's time
    // without sleeping.
    m_Service.SetClock([&] { return dtNow; });
    const QString sEntry = TVelqMcpDiscovery::GetEntryFileName(m_Service.Instance().Pid());
    auto entryActivated = [&] {
        QFile f(sEntry);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // The JSON text begins after the first three bytes of the file. A file that cannot be
        // opened gives an empty string.
        return TMcpJson::Parse(f.readAll().mid(3))[QStringLiteral("lastActivatedAt")].ToString();
    };

    // A name taken by another server: raises, no entry, stopped.
    {
        // Lives only in this block, so the name is free again when the service starts below.
        TVelqMcpPipeServer other(m_Service.Instance().PipeName(), [](const QByteArray &) { return QString(); });
        other.Start();
        EXPECT_THROW(m_Service.Start(), EVelqMcpPipeError);
        EXPECT_FALSE(m_Service.IsActive());
        EXPECT_FALSE(QFile::exists(sEntry));
    }

    m_Service.Touch(); // stopped: nothing
    m_Service.Start();
    const TDateTime dtStarted = m_Service.Instance().Started();
    EXPECT_EQ(entryActivated(), McpDateTimeToIso8601(m_Service.Instance().LastActivated()));
    // With the file deleted, a second write by Start would show as the file coming back.
    QFile::remove(sEntry);
    m_Service.Start(); // already active: writes nothing
    EXPECT_FALSE(QFile::exists(sEntry));

    dtNow += 6 * dtSecond;
    m_Service.Touch();
    EXPECT_EQ(entryActivated(), McpDateTimeToIso8601(dtNow));
    const QString sWritten = entryActivated();
    // The previous Touch, 6 seconds after the start, rewrote the file. This one follows 2 seconds
    // later: the time in memory moves on, but the file keeps the earlier value, which limits how
    // often it is written.
    dtNow += 2 * dtSecond;
    m_Service.Touch();
    EXPECT_EQ(entryActivated(), sWritten);
    EXPECT_EQ(m_Service.Instance().LastActivated(), dtNow);

    m_Service.Stop();
    EXPECT_FALSE(QFile::exists(sEntry));
    dtNow += 60 * dtSecond;
    m_Service.Start();
    EXPECT_TRUE(QFile::exists(sEntry));
    // A restart creates the entry anew but keeps the original start time, though the clock has
    // moved on by 60 seconds.
    EXPECT_EQ(m_Service.Instance().Started(), dtStarted);
    EXPECT_EQ(Ask(R"({"id":1,"method":"ping"})"), TMcpJson::Parse(R"({"id":1,"result":{"pong":true}})"));
}

// The first word decides, after leading comments and an opening parenthesis. Comments stay in the
// returned statement, and trailing semicolons are cut. Any semicolon left refuses the statement,
// even inside a literal as in SELECT ';'. A parenthesis may lead to SELECT but not to INSERT.
TEST(VelqMcpService, ChecksExplainStatements)
{
    const QString sSemicolon = QStringLiteral("実行計画を取得できるのは1つの文だけです。\r\nセミコロン (;) を含まない、1つの文を指定してください。");
    const QString sWord = QStringLiteral(
        "実行計画を取得できるのは SELECT / WITH / INSERT / UPDATE / DELETE / MERGE / REPLACE / VALUES / TABLE で始まる文だけです。\r\n"
        "ANALYZE などの EXPLAIN のオプションや、先頭の MySQL 実行コメント (/*! */)・入れ子のコメントは指定できません。");
    const struct
    {
        const char *szSql;
        const char *szStatement; // null: refused
        // Chooses which of the two messages a refused statement must give; it has no meaning for
        // accepted ones.
        bool bSemicolon;
    } cases[] = {
        { "SELECT 1 ;; ", "SELECT 1", false },
        { "(SELECT 1)", "(SELECT 1)", false },
        { "-- c\nSELECT 1", "-- c\nSELECT 1", false },
        { "# c\n/* x */ with t as (select 1) select * from t", "# c\n/* x */ with t as (select 1) select * from t", false },
        { "update t set a = 1", "update t set a = 1", false },
        { "SELECT ';'", nullptr, true },
        { "(INSERT INTO t VALUES (1))", nullptr, false },
        { "/*! x */ SELECT 1", nullptr, false },
        { "/* a /* b */ SELECT 1", nullptr, false },
        { "/* open SELECT 1", nullptr, false },
        { "EXPLAIN ANALYZE SELECT 1", nullptr, false },
        { "1SELECT", nullptr, false },
        { "", nullptr, false },
    };
    for (const auto &c : cases) {
        QString sStatement, sMessage;
        const bool bOk = TVelqMcpService::CheckExplainStatement(QString::fromUtf8(c.szSql), sStatement, sMessage);
        EXPECT_EQ(bOk, c.szStatement != nullptr) << c.szSql;
        if (bOk)
            EXPECT_EQ(sStatement, QString::fromUtf8(c.szStatement));
        else
            EXPECT_EQ(sMessage, c.bSemicolon ? sSemicolon : sWord) << c.szSql;
    }
}
