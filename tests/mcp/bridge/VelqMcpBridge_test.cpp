#include "McpBridgeProcess.h"
#include "mcp/protocol/VelqMcpDiscovery.h"
#include "support/McpTestEnv.h"
#include "support/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kNoInstance = QStringLiteral("MCP を有効にした Kq:SQL Dv-4 が1つも起動していません。");
// Built from kNoInstance at start-up, so that one must stay defined above it. Activation answers
// with both lines, the errors of single tools with the first line only.
const QString kNoInstanceHelp =
    kNoInstance + QStringLiteral("\r\nKq:SQL Dv-4 を起動し、オプションで MCP サーバー機能を有効にしてください。");

// A whole number of an answer, -1 when it is none.
qint64 Int(const TMcpJson &Json)
{
    // Row counts are never negative, so -1 cannot be taken for a real one.
    return Json.ToInteger(-1, -1, std::numeric_limits<qint64>::max());
}

// Builds the arguments of a tool call from pairs: { { "connection", "pg" } } gives
// {"connection":"pg"}. Names are read as Latin-1, while values are already TMcpJson and keep their
// type, which the bridge checks.
TMcpJson Args(std::initializer_list<std::pair<const char *, TMcpJson>> members)
{
    TMcpJson json = TMcpJson::Object();
    for (const auto &[szName, value] : members)
        json.Insert(QString::fromLatin1(szName), value);
    return json;
}

// GoogleTest makes a new object for each test, so the environment and the fixture file are set up
// anew every time.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file is closed, and so flushed, when SetUp returns, before a test body starts an
        // instance that reads it. A failed ASSERT here keeps the body from running.
        QFile fixture(Fixture());
        ASSERT_TRUE(fixture.open(QIODevice::WriteOnly));
        // Most keys are pipe method names with their canned result. "errors" maps a method to the
        // message it fails with, and "connected" lists the open connections. The empty
        // getCurrentSchema is needed for the notice about databases without schemas.
        fixture.write(R"({"getActiveWindowType":"sql editor","getActiveWindowText":"","getCurrentSchema":"","connected":["pg"],
            "listTables":[{"name":"emp","schemaName":"public","objectType":"TABLE","comment":""}],
            "getConnectionInfo":{"dbms":"PostgreSQL","version":"15","currentSchema":"public"},
            "errors":{"patchErSource":"hunk 1 does not match"}})");
    }
    QString Fixture() const { return m_Env.Path() + QStringLiteral("/fixture.json"); }
    QString Log(const QString &sName) const { return m_Env.Path() + QLatin1Char('/') + sName + QStringLiteral(".log"); }
    // A log that cannot be opened gives an empty list. The text after the last line feed counts as
    // an entry too, so a list normally ends with an empty one.
    QList<QByteArray> LoggedLines(const QString &sName) const
    {
        QFile log(Log(sName));
        return log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
    }

    // Outlives the processes that are local to a test body, since the fixture object is destroyed
    // after the body returns.
    TMcpTestEnv m_Env;
};

} // namespace

// The tool list holds only velq_activate until that tool is called, then the full set. A second
// bridge, started with the option, has the full set from the beginning.
TEST_F(BridgeTest, InitializesAndOpensTheToolsetThroughTheGate)
{
    TBridgeProcess bridge;
    TMcpJson params = TMcpJson::Object();
    params.Insert(QStringLiteral("protocolVersion"), QStringLiteral("2024-11-05"));
    const TMcpJson init = bridge.Request(QStringLiteral("initialize"), params)[QStringLiteral("result")];
    EXPECT_EQ(init[QStringLiteral("protocolVersion")].ToString(), QStringLiteral("2024-11-05"));
    EXPECT_EQ(init[QStringLiteral("serverInfo")].ToJson(),
              QStringLiteral(R"({"name":"velq-mcp-bridge","version":"0.1.0","description":"Bridge between MCP clients and the running Kq:SQL Dv-4 instances"})"));
    EXPECT_TRUE(init[QStringLiteral("capabilities")][QStringLiteral("tools")][QStringLiteral("listChanged")].ToBool());
    // The version above came back as it was sent; this one is not accepted and is answered with
    // 2025-11-25 instead of an error.
    params.Insert(QStringLiteral("protocolVersion"), QStringLiteral("1999-01-01"));
    EXPECT_EQ(bridge.Request(QStringLiteral("initialize"), params)[QStringLiteral("result")][QStringLiteral("protocolVersion")].ToString(),
              QStringLiteral("2025-11-25"));
    bridge.SendLine(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");

    EXPECT_EQ(bridge.ToolNames(), QStringList { QStringLiteral("velq_activate") });
    // Served by name before activation.
    bool bError = false;
    // The call fails for want of an instance, not because the tool is unknown or its schema_name
    // is empty.
    EXPECT_EQ(bridge.CallTool(QStringLiteral("velq_list_tables"), Args({ { "connection", "pg" }, { "schema_name", "" } }), &bError),
              QStringLiteral("Tool call Error class: \"EVelqMcpSelectionError\" - message: \"%1\"").arg(kNoInstance));
    EXPECT_TRUE(bError);

    EXPECT_EQ(bridge.CallTool(QStringLiteral("velq_activate"), TMcpJson::Object()),
              QStringLiteral("Kq:SQL Dv-4 のツールを使用できるようになりました。\r\n") + kNoInstanceHelp);
    // Request collects notifications only while it waits for an answer, so this holds only if the
    // bridge sends list_changed before it answers velq_activate.
    EXPECT_EQ(bridge.Notifications(), QStringList { QStringLiteral("notifications/tools/list_changed") });
    const TMcpJson tools = bridge.Request(QStringLiteral("tools/list"))[QStringLiteral("result")][QStringLiteral("tools")];
    // Both sides are compared as parsed JSON: white space in the golden file does not matter, but
    // a changed tool name, description or schema needs the file updated.
    QFile golden(velqtest::TestDataPath(QStringLiteral("mcp/bridge/data/tools_golden.json")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(tools, TMcpJson::Parse(golden.readAll()));

    EXPECT_TRUE(bridge.CallTool(QStringLiteral("velq_activate"), TMcpJson::Object())
                    .startsWith(QStringLiteral("Kq:SQL Dv-4 のツールはすでに使用できる状態です。\r\n")));
    // Activating twice changes nothing in the list, so no second notification may come.
    EXPECT_EQ(bridge.Notifications().size(), 1);

    // The option is accepted in upper case as well; the other tests pass it in lower case. With it
    // the list never changes, so activation sends no notification.
    TBridgeProcess all({ QStringLiteral("--ALL-TOOLS") });
    all.Initialize();
    EXPECT_EQ(all.ToolNames().size(), 30);
    EXPECT_TRUE(all.CallTool(QStringLiteral("velq_activate"), TMcpJson::Object())
                    .startsWith(QStringLiteral("Kq:SQL Dv-4 のツールはすでに使用できる状態です。")));
    EXPECT_TRUE(all.Notifications().isEmpty());
}

TEST_F(BridgeTest, AnswersMalformedInputAndKeepsServing)
{
    TBridgeProcess bridge;
    bridge.Initialize();
    // In the preview_rows case the value is the string "5", which must not be converted to an
    // integer. The last line is 64 * 1024 * 1024 + 12 bytes long, just over 64 MiB, and the bridge
    // must find the start of the next line after it.
    const struct
    {
        QByteArray line;
        int nCode;
        const char *szMessage; // start of the message
    } cases[] = {
        { "{not json", -32700, "Parse error" },
        { "[1,2]", -32600, "Invalid Request" },
        { R"({"jsonrpc":"2.0","id":5,"method":"resources/list"})", -32601, "Method not found" },
        { R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"velq_nothing"}})", -32602, "Tool [velq_nothing] not found" },
        { R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"velq_list_schemas","arguments":{}}})", -32602,
          "Missing required argument [connection]" },
        { R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"velq_execute_sql","arguments":{"connection":"pg","sql":"x","preview_rows":"5","timeout_seconds":0}}})",
          -32602, "Argument [preview_rows] of tool [velq_execute_sql] must be of type integer" },
        { QByteArray(64 * 1024 * 1024 + 10, ' ') + "{}", -32600, "Invalid Request" },
    };
    for (const auto &c : cases) {
        bridge.SendLine(c.line);
        // The answer has to be read before the ping: Request would take a message with another id
        // for a notification and drop its error. Reading by order also serves the lines that carry
        // no id.
        const TMcpJson answer = bridge.ReadMessage();
        // The bounds reach down to -40000 so that codes such as -32700 fit. A missing code gives
        // 0, which matches no case.
        EXPECT_EQ(answer[QStringLiteral("error")][QStringLiteral("code")].ToInteger(0, -40000, 0), c.nCode) << c.line.left(80).constData();
        EXPECT_TRUE(answer[QStringLiteral("error")][QStringLiteral("message")].ToString().startsWith(QString::fromUtf8(c.szMessage)))
            << answer.ToJson().toStdString();
        // Shows that the bad line neither ended the bridge nor put it out of step with its input.
        EXPECT_TRUE(bridge.Request(QStringLiteral("ping")).Contains(QStringLiteral("result")));
    }
}

TEST_F(BridgeTest, ToolsReachTheSelectedInstance)
{
    TInstanceProcess a(Fixture(), Log(QStringLiteral("a")), QStringLiteral("work"), QStringLiteral("Velq - [A]"));
    ASSERT_TRUE(a.Ready());
    // The instance found below belongs to workspace "work", so the "a" of the first option must
    // not stay in force: the later, empty value replaces it, whatever the case of the option name.
    TBridgeProcess bridge({ QStringLiteral("--WORKSPACE=a"), QStringLiteral("--workspace=") });
    bridge.Initialize();
    // With a single instance running, activation selects it without velq_select_instance; the
    // calls below rely on that.
    EXPECT_EQ(bridge.CallTool(QStringLiteral("velq_activate"), TMcpJson::Object()),
              QStringLiteral("Kq:SQL Dv-4 のツールを使用できるようになりました。\r\n操作対象のインスタンス: \"Velq - [A]\" (id=work:%1)").arg(a.Pid()));

    const auto call = [&](const char *szTool, const TMcpJson &args) { return bridge.CallTool(QString::fromLatin1(szTool), args); };
    EXPECT_EQ(call("velq_active_window_type", TMcpJson::Object()), QStringLiteral("sql editor"));
    EXPECT_EQ(call("velq_list_tables", Args({ { "connection", "pg" }, { "schema_name", "public" } })),
              QStringLiteral(R"([{"name":"emp","schemaName":"public","objectType":"TABLE","comment":""}])"));
    // The fixture's current schema is an empty string, which the client gets as this notice rather
    // than as an empty text.
    EXPECT_EQ(call("velq_current_schema", Args({ { "connection", "pg" } })), QStringLiteral("(このデータベースはスキーマの概念を持ちません)"));
    // The answer begins with the connection name from the call, which the fixture's object does
    // not hold.
    EXPECT_EQ(call("velq_connection_info", Args({ { "connection", "pg" } })),
              QStringLiteral(R"({"name":"pg","dbms":"PostgreSQL","version":"15","currentSchema":"public"})"));
    EXPECT_EQ(call("velq_active_window_set_text", Args({ { "text", "" } })), QStringLiteral("アクティブなウィンドウのエディタに 0 文字を設定しました。"));
    // The count is in UTF-16 units: this character lies outside the basic plane and takes a
    // surrogate pair, hence 2.
    EXPECT_EQ(call("velq_active_window_set_text", Args({ { "text", QString::fromUtf8("😀") } })),
              QStringLiteral("アクティブなウィンドウのエディタに 2 文字を設定しました。"));
    // The instance returns the text set just before, not the empty one of the fixture.
    EXPECT_EQ(call("velq_active_window_get_text", TMcpJson::Object()), QString::fromUtf8("😀"));
    // The message under "errors" in the fixture comes back behind the error class and the bridge's
    // own prefix.
    EXPECT_EQ(call("velq_patch_er_source", Args({ { "patch", "@@\n+x\n" } })),
              QStringLiteral("Tool call Error class: \"EVelqMcpPipeError\" - message: \"Kq:SQL Dv-4 のインスタンスがエラーを返しました。: hunk 1 does not match\""));
    // arg() replaces both %1 with the same pid. What follows the connections is left open, hence
    // startsWith.
    EXPECT_TRUE(call("velq_instance_info", TMcpJson::Object())
                    .startsWith(QStringLiteral("インスタンス id=work:%1 の現在の状態\r\nid=work:%1  workspace=work  pid=%1  \"Velq - [A]\"  Velq  connections: pg  ").arg(a.Pid())));

    // What reaches the pipe: renamed parameters and the time-outs.
    call("velq_list_table_columns", Args({ { "connection", "pg" }, { "schema_name", "s" }, { "table_name", "t" } }));
    // sql_a goes out as plain "sql", but sql_b as "sqlB". The time-out of 0 is passed on as it is,
    // while the pipe call itself gets 90000 ms.
    call("velq_compare_results", Args({ { "connection", "pg" }, { "sql_a", "A" }, { "sql_b", "B" }, { "ordered", true }, { "timeout_seconds", 0 } }));
    call("velq_execute_sql", Args({ { "connection", "pg" }, { "sql", "S" }, { "preview_rows", 5 }, { "timeout_seconds", 1 } }));
    // The instance still receives 601, but the pipe wait is capped at 600 s plus 30 s, 630000 ms.
    // The call above, with 1 s, gives 1000 + 30000 = 31000 ms.
    call("velq_benchmark_sql", Args({ { "connection", "pg" }, { "sql", "S" }, { "repeat", 2 }, { "timeout_seconds", 601 } }));
    call("velq_fetch_rows", Args({ { "result_id", "r1" }, { "offset", 0 }, { "limit", 20 }, { "columns", "" }, { "max_cell_chars", 0 } }));
    // Read once, after the last call has been answered, so that all requests are in the log.
    const QList<QByteArray> lines = LoggedLines(QStringLiteral("a"));
    // The needles begin after the request id and run to the closing braces, so they fix the names,
    // order and values of all parameters but not the number of the request.
    const auto logged = [&](const QByteArray &needle) {
        for (const QByteArray &line : lines)
            if (line.contains(needle))
                return true;
        return false;
    };
    EXPECT_TRUE(logged(R"("method":"getActiveWindowType","timeout":10000,"params":{}})"));
    EXPECT_TRUE(logged(R"("method":"listTables","timeout":30000,"params":{"connection":"pg","schema":"public"}})"));
    EXPECT_TRUE(logged(R"("method":"listTableColumns","timeout":30000,"params":{"connection":"pg","schema":"s","table":"t"}})"));
    EXPECT_TRUE(logged(R"("method":"compareResults","timeout":90000,"params":{"connection":"pg","sql":"A","sqlB":"B","ordered":true,"timeoutSeconds":0}})"));
    EXPECT_TRUE(logged(R"("method":"executeSql","timeout":31000,"params":{"connection":"pg","sql":"S","previewRows":5,"timeoutSeconds":1}})"));
    EXPECT_TRUE(logged(R"("method":"benchmarkSql","timeout":630000,"params":{"connection":"pg","sql":"S","repeat":2,"timeoutSeconds":601}})"));
    EXPECT_TRUE(logged(R"("method":"fetchRows","timeout":10000,"params":{"resultId":"r1","offset":0,"limit":20,"columns":"","maxCellChars":0}})"));
}

TEST_F(BridgeTest, SelectsAmongInstances)
{
    // Both instances share a workspace, so only the pid tells them apart.
    TInstanceProcess a(Fixture(), Log(QStringLiteral("a")), QStringLiteral("work"), QStringLiteral("A"));
    TInstanceProcess b(Fixture(), Log(QStringLiteral("b")), QStringLiteral("work"), QStringLiteral("B"));
    ASSERT_TRUE(a.Ready() && b.Ready());
    TBridgeProcess bridge({ QStringLiteral("--all-tools") });
    bridge.Initialize();
    const auto call = [&](const char *szTool, const TMcpJson &args) { return bridge.CallTool(QString::fromLatin1(szTool), args); };

    const QString sNotSelected = call("velq_active_window_type", TMcpJson::Object());
    // The pid after "id=work:" is not compared, because the test does not fix which instance is
    // listed first.
    EXPECT_TRUE(sNotSelected.startsWith(QStringLiteral(
        "Tool call Error class: \"EVelqMcpSelectionError\" - message: \"インスタンスが選択されていません。\r\nvelq_list_instances で候補を確認し、velq_select_instance で選択してください。\r\n[1] id=work:")));
    EXPECT_TRUE(sNotSelected.contains(QStringLiteral("\r\n[2] id=work:")));
    EXPECT_TRUE(call("velq_list_instances", TMcpJson::Object()).startsWith(QStringLiteral("2 個のインスタンスが起動しています。\r\n[1] ")));
    const QString sActivated = call("velq_activate", TMcpJson::Object());
    EXPECT_TRUE(sActivated.startsWith(QStringLiteral(
        "Kq:SQL Dv-4 のツールはすでに使用できる状態です。\r\nKq:SQL Dv-4 が複数起動しています。velq_select_instance でどのインスタンスを操作するか選択してください。\r\n[1] id=work:")));
    EXPECT_TRUE(sActivated.contains(QStringLiteral("\r\n[2] id=work:")));

    // A bare pid is enough, and the blanks around it are ignored.
    EXPECT_EQ(call("velq_select_instance", Args({ { "instance", QStringLiteral(" %1 ").arg(a.Pid()) } })),
              QStringLiteral("インスタンス \"A\" (id=work:%1) を選択しました。").arg(a.Pid()));
    // The workspace matches without regard to case but fits two instances. The refused call must
    // leave the earlier selection of A in place, which the next check shows.
    EXPECT_TRUE(call("velq_select_instance", Args({ { "instance", "WORK" } }))
                    .contains(QStringLiteral("ワークスペース \"WORK\" では複数のインスタンスが起動しています。")));
    EXPECT_EQ(call("velq_current_instance", TMcpJson::Object()), QStringLiteral("選択中のインスタンス: \"A\" (id=work:%1)").arg(a.Pid()));
    EXPECT_EQ(call("velq_active_window_type", TMcpJson::Object()), QStringLiteral("sql editor"));
    EXPECT_TRUE(LoggedLines(QStringLiteral("b")).join().trimmed().isEmpty()); // nothing reached b

    // Taken before the kill, since QProcess reports a pid of 0 once the process has ended.
    const quint32 nPidA = a.Pid();
    a.Kill();
    // A is gone and B is the only one left, so the bridge moves to it without a new selection.
    // Only the killed process could have removed its own discovery entry, so the bridge has to
    // delete the stale file.
    EXPECT_EQ(call("velq_active_window_type", TMcpJson::Object()), QStringLiteral("sql editor"));
    EXPECT_EQ(call("velq_current_instance", TMcpJson::Object()), QStringLiteral("選択中のインスタンス: \"B\" (id=work:%1)").arg(b.Pid()));
    EXPECT_FALSE(QFile::exists(TVelqMcpDiscovery::GetEntryFileName(nPidA)));
}

TEST_F(BridgeTest, ReadsDocumentsBesideTheProgram)
{
    const QString sDir = m_Env.Path() + QStringLiteral("/bin");
    QDir().mkpath(sDir);
    const QString sCopy = sDir + QStringLiteral("/velqmcp");
    // The bridge looks for documents in the folder of its own executable, so it runs from a copy
    // with the manual beside it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELQMCP_PROGRAM), sCopy));
    QFile manual(sDir + QStringLiteral("/velq_manual_for_ai.md"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    // The first three bytes are a UTF-8 byte order mark, which must not appear in the answer; the
    // last three are the character 日.
    manual.write("\xEF\xBB\xBF# Manual \xE6\x97\xA5");
    // Closing flushes the text to disk before the bridge reads it.
    manual.close();
    {
        TBridgeProcess bridge({ QStringLiteral("--all-tools") }, sCopy);
        bridge.Initialize();
        EXPECT_EQ(bridge.CallTool(QStringLiteral("velq_read_manual"), TMcpJson::Object()), QString::fromUtf8("# Manual 日"));
        // No such document was written, so the error gives the full path that was tried. An
        // instance could have supplied the document too, hence the sentence about none running at
        // the end.
        EXPECT_EQ(bridge.CallTool(QStringLiteral("velq_read_kqer_specification"), TMcpJson::Object()),
                  QStringLiteral("Tool call Error class: \"EFileError\" - message: \"ER図ファイルのフォーマット定義ファイル (%1/kqer_specification.enu.md) が見つかりません。\r\n"
                                 "velqmcp を velq と同じフォルダに配置するか、Kq:SQL Dv-4 を起動してから実行してください。\r\n%2\"")
                      .arg(sDir, kNoInstance));
    }
}

TEST_F(BridgeTest, EndsWithItsInput)
{
    TInstanceProcess a(Fixture(), Log(QStringLiteral("a")), QString(), QStringLiteral("A"));
    ASSERT_TRUE(a.Ready());
    QProcess bridge;
    bridge.start(QStringLiteral(VELQMCP_PROGRAM), { QStringLiteral("--all-tools") });
    ASSERT_TRUE(bridge.waitForStarted(5000));
    // The input is closed right after this one request, sent without a handshake. The bridge must
    // still finish the call and write the answer before it exits with 0.
    bridge.write(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"velq_active_window_type","arguments":{}}})" "\n");
    bridge.closeWriteChannel();
    ASSERT_TRUE(bridge.waitForFinished(10000));
    EXPECT_EQ(bridge.exitCode(), 0);
    EXPECT_TRUE(bridge.readAllStandardOutput().contains(R"("text":"sql editor")"));

    // Started with its standard input shut: a line on standard error, exit 1.
    QProcess shut;
    // With sh -c, the first argument after the script becomes $0, here the bridge's path. 0<&-
    // closes the standard input, and exec puts the bridge in place of the shell, so the exit code
    // and error text are its own.
    shut.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("exec \"$0\" 0<&-"), QStringLiteral(VELQMCP_PROGRAM) });
    ASSERT_TRUE(shut.waitForFinished(10000));
    EXPECT_EQ(shut.exitCode(), 1);
    EXPECT_EQ(shut.readAllStandardError(), QByteArray("EVelqError: standard input is not open\n"));
}

// 200 rows of 16 cells of 4,000 non-ASCII characters make a page of 77 MB as
// \uXXXX text, past the 64 MiB of one pipe line: pages come cut, with
// hasMore, and the next offsets bring the rest.
TEST_F(BridgeTest, AWidePageArrivesWholeAcrossPages)
{
    // The part before the first colon is the connection name, used as "lite" in the tool call
    // below.
    const QString sDefinition = QStringLiteral("lite:__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
        + m_Env.Path() + QStringLiteral("/wide.db");
    TInstanceProcess a(Fixture(), Log(QStringLiteral("a")), QString(), QStringLiteral("A"),
                       { QStringLiteral("--connection=") + sDefinition });
    ASSERT_TRUE(a.Ready());
    TBridgeProcess bridge({ QStringLiteral("--all-tools") });
    bridge.Initialize();
    // hex(zeroblob(2000)) gives 4,000 zeros, each replaced by あ. The recursive part numbers the
    // rows 1 to 200, and %1 becomes 16 times the column s, so a row has 17 columns.
    const QString sSql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200), "
                                        "v(s) AS (SELECT replace(hex(zeroblob(2000)), '0', 'あ')) SELECT i, %1 FROM n, v ORDER BY i")
                             .arg(QStringList(16, QStringLiteral("s")).join(QStringLiteral(", ")));
    const QString sRun = bridge.CallTool(QStringLiteral("velq_execute_sql"),
        Args({ { "connection", "lite" }, { "sql", sSql }, { "preview_rows", 0 }, { "timeout_seconds", 60 } }));
    // A result is a JSON object, an error plain text, so the first character tells them apart
    // before parsing.
    ASSERT_TRUE(sRun.startsWith(QLatin1Char('{'))) << sRun.toStdString();
    const QString sId = TMcpJson::Parse(sRun.toUtf8())[QStringLiteral("resultId")].ToString();

    QStringList ssRows;
    int nPages = 0;
    // One row takes 16 * 4,000 * 6 = 384,000 bytes as escapes, so at most 174 rows fit in 64 MiB
    // and a second page is needed. The bound of 200 pages ends the loop if hasMore never turns
    // false.
    for (bool bMore = true; bMore && nPages < 200; ++nPages) {
        // Starts as true, so the check below passes only when CallTool has stored a false flag.
        bool bError = true;
        const QString sText = bridge.CallTool(QStringLiteral("velq_fetch_rows"),
            Args({ { "result_id", sId }, { "offset", ssRows.size() }, { "limit", 200 }, { "columns", "" }, { "max_cell_chars", 4000 } }),
            &bError);
        ASSERT_FALSE(bError) << sText.left(300).toStdString();
        const TMcpJson page = TMcpJson::Parse(sText.toUtf8());
        // The first line is the CSV header, and the empty part after the last line feed is
        // skipped. Requiring more than one line means each page brings a row, so the offset, the
        // number of rows so far, moves on.
        const QStringList ssLines = page[QStringLiteral("csv")].ToString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(ssLines.size(), 1);
        EXPECT_EQ(Int(page[QStringLiteral("returnedRows")]), ssLines.size() - 1);
        ssRows += ssLines.mid(1);
        bMore = page[QStringLiteral("hasMore")].ToBool();
    }
    EXPECT_GT(nPages, 1);
    ASSERT_EQ(ssRows.size(), 200);
    const QString sCell(4000, QChar(0x3042));
    // The row numbers prove that no row was lost, repeated or reordered where pages meet, and the
    // last cell that rows were not cut short. Cells hold no commas or quotes, so a plain split is
    // enough.
    for (int r = 0; r < 200; ++r) {
        const QStringList cells = ssRows[r].split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 17) << r;
        EXPECT_EQ(cells[0], QString::number(r + 1));
        EXPECT_EQ(cells[16], sCell);
    }
}
