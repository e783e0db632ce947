/*
 * Implements the tools the bridge offers and registers them with the server. ConfigureServer binds
 * each catalog entry to a method found by its name; a call then wraps its arguments, has the
 * method forward them through Call to the selected instance, and turns the JSON answer into text.
 * The selected instance lives in TVelqMcpInstanceSelector and so lasts from one call to the next,
 * while the tool objects are made anew for each call. The gate at the end keeps the tools out of
 * the list until velq_activate reveals them.
 */
#include "VelqMcpTools.h"

#include "VelqMcpInstanceSelector.h"
#include "VelqMcpPipeClient.h"
#include "core/VelqError.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <atomic>
#include <cstring>

namespace {

// Limits in milliseconds, 10 s and 30 s, on the wait for an answer; tools that take
// timeout_seconds use SqlCallTimeout instead.
constexpr quint32 kShortCall = 10000;
constexpr quint32 kCatalogCall = 30000;

// Given as an ordinary answer by tools that can work without an instance. Tools that need one go
// through Call, where the selector raises its own text.
const QString kNoInstanceHelp = QStringLiteral(
    "MCP を有効にした Kq:SQL Dv-4 が1つも起動していません。\r\nKq:SQL Dv-4 を起動し、オプションで MCP サーバー機能を有効にしてください。");

std::atomic<bool> g_bGateEnabled { true };
// True from HideDeferredTools until the first reveal. Atomic like the gate flag, since the reveal
// happens on the thread that runs the tools.
std::atomic<bool> g_bToolsHidden { false };

// Builds a params object from name and value pairs, in the member names the instance expects;
// these often differ from the argument names of the tool.
TMcpJson Params(std::initializer_list<std::pair<const char *, TMcpJson>> members)
{
    TMcpJson json = TMcpJson::Object();
    for (const auto &[szName, value] : members)
        json.Insert(QString::fromLatin1(szName), value);
    return json;
}

QString Items(const TMcpJson &Result)
{
    return TVelqMcpMessage::GetItemsText(Result);
}

QString Value(const TMcpJson &Result, const char *szMember)
{
    return TVelqMcpMessage::GetStringValue(Result, QString::fromLatin1(szMember));
}

// szFormat is UTF-8 with %1 for the display name and %2 for the id. Both are filled in by one arg
// call, so a "%2" inside a display name is not replaced.
QString InstanceLine(const char *szFormat, const TVelqMcpInstance &Instance)
{
    return QString::fromUtf8(szFormat).arg(Instance.DisplayName(), Instance.InstanceId());
}

} // namespace

// --- Arguments ---------------------------------------------------------------

QString TVelqMcpToolArgs::String(const char *szName) const
{
    return m_Arguments[QString::fromLatin1(szName)].ToString();
}

// Falls back to 0. The range passed is that of int, so the cast loses nothing; CheckArguments has
// already refused a call whose argument does not fit its type.
int TVelqMcpToolArgs::Integer(const char *szName) const
{
    return static_cast<int>(m_Arguments[QString::fromLatin1(szName)].ToInteger(0, -2147483648LL, 2147483647LL));
}

bool TVelqMcpToolArgs::Boolean(const char *szName) const
{
    return m_Arguments[QString::fromLatin1(szName)].ToBool();
}

// --- Instance tools ----------------------------------------------------------

TVelqMcpInstanceTool::TToolMethod TVelqMcpInstanceTool::FindMethod(const char *szToolName)
{
    // Ties the catalog names to methods. A tool added to the catalog needs a line here as well, or
    // ConfigureServer raises; velq_activate is absent because it is registered separately.
    static const struct
    {
        const char *szName;
        TToolMethod Method;
    } kMethods[] = {
        { "velq_list_instances", &TVelqMcpInstanceTool::ListInstances },
        { "velq_select_instance", &TVelqMcpInstanceTool::SelectInstance },
        { "velq_current_instance", &TVelqMcpInstanceTool::CurrentInstance },
        { "velq_instance_info", &TVelqMcpInstanceTool::InstanceInfo },
        { "velq_list_connections", &TVelqMcpInstanceTool::CreateConnectionsResult },
        { "velq_list_active_connections", &TVelqMcpInstanceTool::CreateActiveConnectionsResult },
        { "velq_active_window_type", &TVelqMcpInstanceTool::CreateActiveWindowTypeResult },
        { "velq_active_window_get_text", &TVelqMcpInstanceTool::CreateActiveWindowTextResult },
        { "velq_active_window_set_text", &TVelqMcpInstanceTool::CreateSetActiveWindowTextResult },
        { "velq_get_er_source", &TVelqMcpInstanceTool::CreateGetErSourceResult },
        { "velq_set_er_source", &TVelqMcpInstanceTool::CreateSetErSourceResult },
        { "velq_patch_er_source", &TVelqMcpInstanceTool::CreatePatchErSourceResult },
        { "velq_read_kqer_specification", &TVelqMcpInstanceTool::CreateReadKqerSpecificationResult },
        { "velq_read_manual", &TVelqMcpInstanceTool::CreateReadManualResult },
        { "velq_current_connection", &TVelqMcpInstanceTool::CreateCurrentConnectionResult },
        { "velq_connection_info", &TVelqMcpInstanceTool::CreateConnectionInfoResult },
        { "velq_open_sql_editor", &TVelqMcpInstanceTool::CreateOpenSqlEditorResult },
        { "velq_list_schemas", &TVelqMcpInstanceTool::CreateSchemasResult },
        { "velq_current_schema", &TVelqMcpInstanceTool::CreateCurrentSchemaResult },
        { "velq_list_tables", &TVelqMcpInstanceTool::CreateTableListResult },
        { "velq_list_table_columns", &TVelqMcpInstanceTool::CreateTableColumnListResult },
        { "velq_list_indexes", &TVelqMcpInstanceTool::CreateIndexListResult },
        { "velq_list_foreign_keys", &TVelqMcpInstanceTool::CreateForeignKeyListResult },
        { "velq_get_explain", &TVelqMcpInstanceTool::CreateExplainResult },
        { "velq_get_error", &TVelqMcpInstanceTool::CreateSqlErrorResult },
        { "velq_execute_sql", &TVelqMcpInstanceTool::CreateExecuteSqlResult },
        { "velq_fetch_rows", &TVelqMcpInstanceTool::CreateFetchRowsResult },
        { "velq_benchmark_sql", &TVelqMcpInstanceTool::CreateBenchmarkSqlResult },
        { "velq_compare_results", &TVelqMcpInstanceTool::CreateCompareResultsResult },
    };
    // Compares characters, not pointers, as the name comes from the catalog's own strings. Null
    // tells the caller that no method exists.
    for (const auto &m : kMethods)
        if (std::strcmp(m.szName, szToolName) == 0)
            return m.Method;
    return nullptr;
}

// The way to the instance for all tools that need one. The selection is resolved anew on each
// call, so a choice made by velq_select_instance counts from the next call on. Raises when no
// instance can be chosen, or when the pipe client fails.
TMcpJson TVelqMcpInstanceTool::Call(const QString &sMethod, const TMcpJson &JsonParams, quint32 nTimeout)
{
    // The pipe name is copied out at once, because the instance pointer is valid only until the
    // next refresh.
    const QString sPipe = TVelqMcpInstanceSelector::GetInstance().GetSelectedOrRaise()->PipeName();
    TVelqMcpPipeClient client(sPipe);
    return client.CreateCallResult(sMethod, JsonParams, nTimeout);
}

QString TVelqMcpInstanceTool::ListInstances(const TVelqMcpToolArgs &)
{
    TVelqMcpInstanceSelector &selector = TVelqMcpInstanceSelector::GetInstance();
    // Refreshes first, so that the count and the summary below describe the same list.
    const int nCount = selector.Refresh();
    if (nCount == 0)
        return kNoInstanceHelp;
    return QStringLiteral("%1 個のインスタンスが起動しています。\r\n").arg(nCount)
        + selector.GetInstances().GetSummaryText(selector.SelectedId());
}

QString TVelqMcpInstanceTool::SelectInstance(const TVelqMcpToolArgs &Args)
{
    // A key that matches no instance, or several, raises inside Select, so inst is not null here.
    const TVelqMcpInstance *inst = TVelqMcpInstanceSelector::GetInstance().Select(Args.String("instance"));
    return InstanceLine("インスタンス \"%1\" (id=%2) を選択しました。", *inst);
}

QString TVelqMcpInstanceTool::CurrentInstance(const TVelqMcpToolArgs &)
{
    TVelqMcpInstanceSelector &selector = TVelqMcpInstanceSelector::GetInstance();
    // GetSelected has just read the list again, so the two cases below can use GetInstances
    // without another refresh.
    if (const TVelqMcpInstance *inst = selector.GetSelected())
        return InstanceLine("選択中のインスタンス: \"%1\" (id=%2)", *inst);
    if (selector.GetInstances().Count() > 0)
        return selector.NotSelectedText();
    return kNoInstanceHelp;
}

QString TVelqMcpInstanceTool::InstanceInfo(const TVelqMcpToolArgs &)
{
    // Filled from the instance's own answer, not from the discovery list, so the text shows its
    // state at this moment.
    TVelqMcpInstance inst;
    inst.LoadFromJson(Call(QStringLiteral("getInfo"), TMcpJson(), kShortCall));
    return QStringLiteral("インスタンス id=%1 の現在の状態\r\n%2").arg(inst.InstanceId(), inst.GetSummaryText());
}

QString TVelqMcpInstanceTool::CreateConnectionsResult(const TVelqMcpToolArgs &)
{
    return Items(Call(QStringLiteral("listConnections"), TMcpJson(), kShortCall));
}

QString TVelqMcpInstanceTool::CreateActiveConnectionsResult(const TVelqMcpToolArgs &)
{
    return Items(Call(QStringLiteral("listActiveConnections"), TMcpJson(), kShortCall));
}

QString TVelqMcpInstanceTool::CreateActiveWindowTypeResult(const TVelqMcpToolArgs &)
{
    return Value(Call(QStringLiteral("getActiveWindowType"), TMcpJson(), kShortCall), "activeWindowType");
}

QString TVelqMcpInstanceTool::CreateActiveWindowTextResult(const TVelqMcpToolArgs &)
{
    return Value(Call(QStringLiteral("getActiveWindowText"), TMcpJson(), kShortCall), "activeWindowText");
}

QString TVelqMcpInstanceTool::CreateSetActiveWindowTextResult(const TVelqMcpToolArgs &Args)
{
    const QString sText = Args.String("text");
    // The result is not needed: a failure raises, so the message below is reached only after the
    // text was set. Its count is in UTF-16 units, so a character outside the basic plane counts as
    // 2.
    Call(QStringLiteral("setActiveWindowText"), Params({ { "text", sText } }), kShortCall);
    return QStringLiteral("アクティブなウィンドウのエディタに %1 文字を設定しました。").arg(sText.size());
}

QString TVelqMcpInstanceTool::CreateGetErSourceResult(const TVelqMcpToolArgs &)
{
    return Value(Call(QStringLiteral("getErSource"), TMcpJson(), kShortCall), "erSource");
}

QString TVelqMcpInstanceTool::CreateSetErSourceResult(const TVelqMcpToolArgs &Args)
{
    const QString sSource = Args.String("source");
    // The tool's argument is named source, but the instance receives it as text, as it does the
    // patch in patchErSource.
    Call(QStringLiteral("setErSource"), Params({ { "text", sSource } }), kShortCall);
    return QStringLiteral("アクティブな ERエディタの ER図を、指定されたソース (%1 文字) で置き換えました。\r\n"
                          "ファイルへは保存していません。利用者は「元に戻す」で置き換え前の状態に戻せます。")
        .arg(sSource.size());
}

// Counts by line starts, only for the message to the user. In the lines "--- a", "+++ b", "@@ -1
// +1 @@", "-old", "+new" the first two come before a hunk and are skipped, which leaves 1 hunk, 1
// added and 1 removed.
TVelqMcpInstanceTool::TPatchCounts TVelqMcpInstanceTool::CountPatch(const QString &sPatch)
{
    // The pair comes first in the pattern, so that a carriage return with its line feed is one
    // break and not two.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
    TPatchCounts counts;
    bool bInHunk = false;
    for (const QString &sLine : sPatch.split(kLineBreak)) {
        if (sLine.startsWith(QLatin1String("@@"))) {
            bInHunk = true;
            ++counts.nHunks;
        } else if (bInHunk && sLine.startsWith(QLatin1Char('+'))) {
            ++counts.nAdded;
        } else if (bInHunk && sLine.startsWith(QLatin1Char('-'))) {
            ++counts.nRemoved;
        }
    }
    return counts;
}

QString TVelqMcpInstanceTool::CreatePatchErSourceResult(const TVelqMcpToolArgs &Args)
{
    const QString sPatch = Args.String("patch");
    // Sent before counting: if the instance refuses the patch, this raises and no success is
    // reported.
    Call(QStringLiteral("patchErSource"), Params({ { "text", sPatch } }), kShortCall);
    const TPatchCounts counts = CountPatch(sPatch);
    return QStringLiteral("アクティブな ERエディタの ER図にパッチを適用しました。(ハンク %1 個、追加 %2 行、削除 %3 行)\r\n"
                          "ファイルへは保存していません。利用者は「元に戻す」で適用前の状態に戻せます。\r\n"
                          "手元の ER図のソースは古くなっています。続けて修正する場合は、同じ変更を反映するか velq_get_er_source で取得し直してください。")
        .arg(counts.nHunks)
        .arg(counts.nAdded)
        .arg(counts.nRemoved);
}

// Prefers the file next to the program, which needs no running instance, and otherwise asks the
// selected instance for the same text. Only when both fail does it raise, with the path as %1 and
// the reason of the second failure as %2 of sMissingFormat.
QString TVelqMcpInstanceTool::ReadDocument(const QString &sFileName, const QString &sMethod, const QString &sMissingFormat)
{
    // The program's own folder, not the working directory, which depends on whoever started the
    // bridge.
    const QString sPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + sFileName;
    QFile file(sPath);
    if (file.open(QIODevice::ReadOnly)) {
        QStringDecoder decoder(QStringConverter::Utf8);
        // The decoded data becomes a QString within this return, while the decoder still exists.
        return decoder.decode(file.readAll());
    }
    try {
        return Value(Call(sMethod, TMcpJson(), kShortCall), "text");
    } catch (const std::exception &e) {
        // Replaces the error of the call, for instance that no instance is running, by one that
        // also names the file that could not be opened.
        throw EFileError(sMissingFormat.arg(sPath, McpExceptionMessage(e)));
    }
}

QString TVelqMcpInstanceTool::CreateReadKqerSpecificationResult(const TVelqMcpToolArgs &)
{
    // The format must keep both %1 and %2, since ReadDocument fills in the path and the reason
    // together.
    return ReadDocument(QStringLiteral("kqer_specification.enu.md"), QStringLiteral("getErSpecification"),
                        QStringLiteral("ER図ファイルのフォーマット定義ファイル (%1) が見つかりません。\r\n"
                                       "velqmcp を velq と同じフォルダに配置するか、Kq:SQL Dv-4 を起動してから実行してください。\r\n%2"));
}

QString TVelqMcpInstanceTool::CreateReadManualResult(const TVelqMcpToolArgs &)
{
    return ReadDocument(QStringLiteral("velq_manual_for_ai.md"), QStringLiteral("getManual"),
                        QStringLiteral("AIエージェント向け操作マニュアルのファイル (%1) が見つかりません。\r\n"
                                       "velqmcp を velq と同じフォルダに配置するか、Kq:SQL Dv-4 を起動してから実行してください。\r\n%2"));
}

QString TVelqMcpInstanceTool::CreateCurrentConnectionResult(const TVelqMcpToolArgs &)
{
    return Value(Call(QStringLiteral("getCurrentConnection"), TMcpJson(), kShortCall), "currentConnection");
}

QString TVelqMcpInstanceTool::CreateConnectionInfoResult(const TVelqMcpToolArgs &Args)
{
    // Hands the whole result object to the client as JSON text, as its members are not a plain
    // list that Items could show.
    return Call(QStringLiteral("getConnectionInfo"), Params({ { "connection", Args.String("connection") } }), kCatalogCall).ToJson();
}

QString TVelqMcpInstanceTool::CreateOpenSqlEditorResult(const TVelqMcpToolArgs &Args)
{
    // The result is kept, since the instance chooses the caption that the message shows.
    const TMcpJson result = Call(QStringLiteral("openSqlEditor"),
                                 Params({ { "connection", Args.String("connection") }, { "sql", Args.String("sql") } }), kShortCall);
    return QStringLiteral("SQLエディタ \"%1\" を開きました。\r\n"
                          "このウィンドウがアクティブになったため、以降の velq_active_window_get_text / velq_active_window_set_text はこのエディタを対象とします。")
        .arg(Value(result, "caption"));
}

QString TVelqMcpInstanceTool::CreateSchemasResult(const TVelqMcpToolArgs &Args)
{
    return Items(Call(QStringLiteral("listSchemas"), Params({ { "connection", Args.String("connection") } }), kCatalogCall));
}

QString TVelqMcpInstanceTool::CreateCurrentSchemaResult(const TVelqMcpToolArgs &Args)
{
    const QString sSchema = Value(
        Call(QStringLiteral("getCurrentSchema"), Params({ { "connection", Args.String("connection") } }), kCatalogCall),
        "currentSchema");
    // An empty name means that this database has no schemas; the client gets a sentence saying so
    // rather than an empty text.
    return sSchema.isEmpty() ? QStringLiteral("(このデータベースはスキーマの概念を持ちません)") : sSchema;
}

QString TVelqMcpInstanceTool::CreateTableListResult(const TVelqMcpToolArgs &Args)
{
    // The tool's schema_name goes out as schema. No value is checked here, so an empty schema is
    // passed on as it is.
    return Items(Call(QStringLiteral("listTables"),
                      Params({ { "connection", Args.String("connection") }, { "schema", Args.String("schema_name") } }),
                      kCatalogCall));
}

// Shared by the column, index and foreign key lists, which address a table in the same way; a
// changed member name affects all three.
static TMcpJson TableParams(const TVelqMcpToolArgs &Args)
{
    return Params({ { "connection", Args.String("connection") },
                    { "schema", Args.String("schema_name") },
                    { "table", Args.String("table_name") } });
}

QString TVelqMcpInstanceTool::CreateTableColumnListResult(const TVelqMcpToolArgs &Args)
{
    return Items(Call(QStringLiteral("listTableColumns"), TableParams(Args), kCatalogCall));
}

QString TVelqMcpInstanceTool::CreateIndexListResult(const TVelqMcpToolArgs &Args)
{
    return Items(Call(QStringLiteral("listIndexes"), TableParams(Args), kCatalogCall));
}

QString TVelqMcpInstanceTool::CreateForeignKeyListResult(const TVelqMcpToolArgs &Args)
{
    return Items(Call(QStringLiteral("listForeignKeys"), TableParams(Args), kCatalogCall));
}

QString TVelqMcpInstanceTool::CreateExplainResult(const TVelqMcpToolArgs &Args)
{
    // The tool passes no timeout_seconds, so the plan has to arrive within the fixed 30 s.
    return Items(Call(QStringLiteral("getExplain"),
                      Params({ { "connection", Args.String("connection") }, { "sql", Args.String("sql") } }), kCatalogCall));
}

QString TVelqMcpInstanceTool::CreateSqlErrorResult(const TVelqMcpToolArgs &)
{
    return Call(QStringLiteral("getSqlError"), TMcpJson(), kShortCall).ToJson();
}

QString TVelqMcpInstanceTool::CreateExecuteSqlResult(const TVelqMcpToolArgs &Args)
{
    // Used twice: the instance gets it as its limit, and the bridge derives its own longer wait
    // from it. With 120 the bridge waits 150000 ms, so an answer that comes shortly after the
    // instance's limit is still received.
    const int nSeconds = Args.Integer("timeout_seconds");
    return Call(QStringLiteral("executeSql"),
                Params({ { "connection", Args.String("connection") },
                         { "sql", Args.String("sql") },
                         { "previewRows", Args.Integer("preview_rows") },
                         { "timeoutSeconds", nSeconds } }),
                SqlCallTimeout(nSeconds))
        .ToJson();
}

QString TVelqMcpInstanceTool::CreateFetchRowsResult(const TVelqMcpToolArgs &Args)
{
    // Reads from a result named by its id, not from a connection, and passes offset, limit and
    // max_cell_chars on without a range check.
    return Call(QStringLiteral("fetchRows"),
                Params({ { "resultId", Args.String("result_id") },
                         { "offset", Args.Integer("offset") },
                         { "limit", Args.Integer("limit") },
                         { "columns", Args.String("columns") },
                         { "maxCellChars", Args.Integer("max_cell_chars") } }),
                kShortCall)
        .ToJson();
}

QString TVelqMcpInstanceTool::CreateBenchmarkSqlResult(const TVelqMcpToolArgs &Args)
{
    // The wait does not grow with repeat: 60 seconds give 90000 ms whether the statement runs once
    // or ten times.
    const int nSeconds = Args.Integer("timeout_seconds");
    return Call(QStringLiteral("benchmarkSql"),
                Params({ { "connection", Args.String("connection") },
                         { "sql", Args.String("sql") },
                         { "repeat", Args.Integer("repeat") },
                         { "timeoutSeconds", nSeconds } }),
                SqlCallTimeout(nSeconds))
        .ToJson();
}

QString TVelqMcpInstanceTool::CreateCompareResultsResult(const TVelqMcpToolArgs &Args)
{
    const int nSeconds = Args.Integer("timeout_seconds");
    // The two statements travel as sql and sqlB, and one wait derived from timeout_seconds covers
    // both of them.
    return Call(QStringLiteral("compareResults"),
                Params({ { "connection", Args.String("connection") },
                         { "sql", Args.String("sql_a") },
                         { "sqlB", Args.String("sql_b") },
                         { "ordered", Args.Boolean("ordered") },
                         { "timeoutSeconds", nSeconds } }),
                SqlCallTimeout(nSeconds))
        .ToJson();
}

// --- Gate --------------------------------------------------------------------

void TVelqMcpToolGate::SetEnabled(bool bEnabled)
{
    // Takes effect only if called before ConfigureServer, which reads the flag once through
    // HideDeferredTools; a later change neither hides nor reveals tools.
    g_bGateEnabled = bEnabled;
}

// Leaves velq_activate as the one listed tool, the client's way to the others. With the gate off
// nothing changes, and all tools stay listed as registered.
void TVelqMcpToolGate::HideDeferredTools(TMCPToolsConfig &ToolsConfig)
{
    if (!g_bGateEnabled)
        return;
    for (const auto &tool : ToolsConfig.Tools())
        tool->Disabled = tool->Name() != QLatin1String("velq_activate");
    // Set after the loop, so that a reveal finds the flag only when all tools are marked.
    g_bToolsHidden = true;
}

bool TVelqMcpToolGate::RevealDeferredTools(TMCPToolsConfig &ToolsConfig)
{
    // Tests and clears in one step, so one reveal follows each hiding. A second velq_activate, or
    // one with the gate off, gets false and sends no notification.
    if (!g_bToolsHidden.exchange(false))
        return false;
    for (const auto &tool : ToolsConfig.Tools())
        tool->Disabled = false;
    return true;
}

// Reveals the tools if they are still hidden, then tells the client which instance they will work
// on, so that it knows whether velq_select_instance is needed next.
QString TVelqMcpGateTool::Activate()
{
    QString sText;
    // Without a McpConfig nothing can be revealed, and the answer is the same as for tools already
    // in the list.
    if (McpConfig && TVelqMcpToolGate::RevealDeferredTools(*McpConfig)) {
        sText = QStringLiteral("Kq:SQL Dv-4 のツールを使用できるようになりました。");
        // Sent only when the list has really changed, and after the tools were marked, so a client
        // that asks for the list in response gets all of them.
        if (ResponseQueue)
            ResponseQueue->SendNotification(QStringLiteral("notifications/tools/list_changed"));
    } else {
        sText = QStringLiteral("Kq:SQL Dv-4 のツールはすでに使用できる状態です。");
    }
    sText += QStringLiteral("\r\n");
    TVelqMcpInstanceSelector &selector = TVelqMcpInstanceSelector::GetInstance();
    // GetSelected also adopts a sole running instance, so the choice is left to the user only when
    // several are running.
    if (const TVelqMcpInstance *inst = selector.GetSelected())
        return sText + InstanceLine("操作対象のインスタンス: \"%1\" (id=%2)", *inst);
    if (selector.GetInstances().Count() > 0)
        return sText
            + QStringLiteral("Kq:SQL Dv-4 が複数起動しています。velq_select_instance でどのインスタンスを操作するか選択してください。\r\n")
            + selector.GetInstances().GetSummaryText(selector.SelectedId());
    return sText + kNoInstanceHelp;
}

// Has to run before the server starts, as registration takes no lock. It raises if a catalog entry
// has no method, so such a gap shows at the start and not at the first call.
void TVelqMcpServerConfigurator::ConfigureServer(TMcpStdioServer &JRPCServer)
{
    TMCPServerInfo &info = JRPCServer.ServerInfo();
    info.Name = QStringLiteral("velq-mcp-bridge");
    info.Version = QStringLiteral("0.1.0");
    info.Description = QStringLiteral("Bridge between MCP clients and the running Kq:SQL Dv-4 instances");
    // Announced in the initialize answer, because velq_activate later notifies the client of a
    // changed list.
    info.bToolsListChanged = true;

    TMCPToolsConfig &tools = JRPCServer.ToolsConfig();
    for (const TVelqMcpToolInfo &toolInfo : VelqMcpToolCatalog()) {
        if (std::strcmp(toolInfo.szName, "velq_activate") == 0) {
            // Holding tools by reference is fine: it is a member of the server and also owns this
            // function, so it outlives each call.
            tools.Register(toolInfo, [&tools](const TMcpJson &, TMCPResponseQueue *ResponseQueue) {
                TVelqMcpGateTool tool;
                tool.McpConfig = &tools;
                tool.ResponseQueue = ResponseQueue;
                return tool.Activate();
            });
            continue;
        }
        const TVelqMcpInstanceTool::TToolMethod method = TVelqMcpInstanceTool::FindMethod(toolInfo.szName);
        if (!method)
            throw EVelqError(QStringLiteral("No operation for the tool %1").arg(QString::fromLatin1(toolInfo.szName)));
        // The method pointer is copied into the function. Each call makes its own tool object, so
        // nothing is carried over between calls except the selector's state.
        tools.Register(toolInfo, [method](const TMcpJson &Arguments, TMCPResponseQueue *) {
            TVelqMcpInstanceTool tool;
            return (tool.*method)(TVelqMcpToolArgs(Arguments));
        });
    }
    // Comes after the loop because it marks only tools that are already registered.
    TVelqMcpToolGate::HideDeferredTools(tools);
}
