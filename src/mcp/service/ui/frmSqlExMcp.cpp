/*
 * Serves the MCP service's requests from the main window. StartMcpService hands the service a set
 * of lambdas, and a request then runs one of them: it looks up the active window or a named
 * connection and copies what it finds into the record or list the service passed in. Most database
 * reads go through RunOnConnection, which waits for the work, while StartSql passes its statement
 * to TVelqMcpSqlRunner and does not wait for rows. The lambdas point back at this object, so the
 * service has to be released before the object goes; m_bStarted tracks whether that is still due.
 */
#include "mcp/service/ui/frmSqlExMcp.h"

#include "core/AppMessageBox.h"
#include "core/DelimitedText.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SavePointName.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "er/editor/frmER.h"
#include "mcp/service/VelqMcpSqlExecution.h"
#include "mcp/service/VelqMcpSqlRunner.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/CatalogWait.h"
#include "shell/SqlExConnections.h"
#include "shell/frmSqlEx.h"
#include "table/ui/frmSqlTable.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Raised both when no document window is active and when the active one reports an empty window
// type.
const QString kNoTextWindow = QStringLiteral("ウィンドウが1つも開かれていません。\r\n"
                                             "Kq:SQL Dv-4 で SQL エディタまたはスクリプトエディタを開いてから実行してください。");
const QString kNoErWindow = QStringLiteral("ウィンドウが1つも開かれていません。\r\nKq:SQL Dv-4 で ER図を開いてから実行してください。");
const QString kReadOnlyEr
    = QStringLiteral("アクティブな ERエディタは読み取り専用で開かれているため、ER図のソースを設定できません。");
const QString kSetErCaption = QStringLiteral("MCP クライアントによる ER図の置き換え");
const QString kPatchErCaption = QStringLiteral("MCP クライアントによる ER図の修正");
const QString kStartFailed = QStringLiteral("MCP サーバー機能の開始に失敗しました。");

// Gives the message of a caught exception as a QString. An EVelqError carries its own text; the
// what() of any other exception is read as UTF-8. The pointer form of dynamic_cast yields null on
// a mismatch instead of raising, so this can be called inside a catch block.
QString MessageOf(const std::exception &e)
{
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    return pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
}

// Copies a plan tree depth first: a node's text, then each child into a record its parent's record
// creates. Siblings keep their order, and the recursion goes as deep as the plan is nested. A root
// with two leaves makes three calls, one for each node.
void CopyExplainNode(const TExplainNode &Node, TVelqMcpExplainNode &Record)
{
    Record.Text = Node.Text();
    for (const std::unique_ptr<TExplainNode> &Child : Node.Children())
        CopyExplainNode(*Child, *Record.CreateChild());
}

} // namespace

TfrmSqlExMcp::TfrmSqlExMcp(TfrmSqlEx &Main) : m_Main(Main) { }

// A StopMcpService call made earlier has cleared the flag, so the release is not repeated here.
TfrmSqlExMcp::~TfrmSqlExMcp()
{
    // The handlers hold this object: they may not outlive it.
    if (m_bStarted)
        StopMcpService();
}

// --- Shared checks and lookups -------------------------------------------------

void TfrmSqlExMcp::CheckMcpAvailable() const
{
    if (m_Main.IsCloseSequence())
        throw EVelqMcpBusyError(QStringLiteral("Kq:SQL Dv-4 は終了処理中です。"));
    // A modal dialog keeps the event loop running, so a request can still arrive while one is
    // open.
    if (QApplication::activeModalWidget())
        throw EVelqMcpBusyError(QStringLiteral(
            "Kq:SQL Dv-4 でダイアログが表示されています。\r\nダイアログを閉じてから、もう一度実行してください。"));
    // This is a count and not a flag because blocks can overlap: with two begun and one ended it
    // is 1, and requests are still refused.
    if (m_Main.McpBlockCount() > 0)
        throw EVelqMcpBusyError(QStringLiteral("Kq:SQL Dv-4 で他の操作 (パラメータの入力やデータベースへの接続など) "
                                               "が進行中です。\r\n操作が終わってから、もう一度実行してください。"));
}

// Checks the program's state first, then that the connection exists and is open, then that it is
// idle, so the client is told about the outermost obstacle. An unknown name and a known but
// disconnected one raise the same error. The answer holds only for the moment of the call: nothing
// is reserved here, so callers use the connection at once.
TKqExConnection &TfrmSqlExMcp::GetMcpConnection(const QString &sConnection) const
{
    CheckMcpAvailable();
    TKqExConnection *pConnection = m_Main.GetConnection(sConnection);
    if (!pConnection || !pConnection->Connected())
        throw EVelqMcpConnectionError(QStringLiteral("接続定義 \"%1\" は接続されていません。\r\n"
                                                     "Kq:SQL Dv-4 で対象のデータベースに接続してから実行してください。")
                                          .arg(sConnection));
    // Either kind of activity alone is enough to refuse the request.
    if (pConnection->IsBusySql() || pConnection->IsBusySqlClient())
        throw EVelqMcpBusyError(QStringLiteral("接続定義 \"%1\" は SQL を実行中です。\r\n"
                                               "Kq:SQL Dv-4 での実行が終わってから、もう一度実行してください。")
                                    .arg(sConnection));
    return *pConnection;
}

TfrmKqMdiClientBase *TfrmSqlExMcp::ActiveDocument() const
{
    // The current sub-window stays while another program has the focus.
    QMdiSubWindow *pSub = m_Main.MDIClientArea()->currentSubWindow();
    // With no sub-window, or with one whose widget is not a TfrmKqMdiClientBase, the result is
    // null, and each caller has to handle that.
    return pSub ? qobject_cast<TfrmKqMdiClientBase *>(pSub->widget()) : nullptr;
}

// Tries the window classes known to carry a connection, one after the other. A null result means
// either another kind of window or one of these whose connection is not set;
// GetMcpCurrentConnectionName turns both into an empty name.
TKqExConnection *TfrmSqlExMcp::ConnectionOfWindow(TfrmKqMdiClientBase &Window) const
{
    if (auto *pQuery = dynamic_cast<TfrmSqlQuery *>(&Window))
        return pQuery->Connection();
    if (auto *pTable = dynamic_cast<TfrmSqlTable *>(&Window))
        return pTable->Connection();
    if (auto *pProc = dynamic_cast<TfrmSqlStoredProc *>(&Window))
        return pProc->Connection();
    if (auto *pER = dynamic_cast<TfrmER *>(&Window))
        return pER->m_Connection;
    return nullptr;
}

QString TfrmSqlExMcp::GetMcpCurrentConnectionName() const
{
    TfrmKqMdiClientBase *pWindow = ActiveDocument();
    TKqExConnection *pConnection = pWindow ? ConnectionOfWindow(*pWindow) : nullptr;
    return pConnection ? pConnection->DatabaseName() : QString();
}

QString TfrmSqlExMcp::GetMcpActiveWindowType() const
{
    TfrmKqMdiClientBase *pWindow = ActiveDocument();
    return pWindow ? pWindow->GetWindowType() : QString();
}

TfrmKqMdiClientBase &TfrmSqlExMcp::GetMcpTextWindow() const
{
    CheckMcpAvailable();
    TfrmKqMdiClientBase *pWindow = ActiveDocument();
    if (!pWindow)
        throw EVelqMcpWindowError(kNoTextWindow);
    // The window's own answer decides here, not its class, so another window type that supports
    // editor text is accepted without a change to this method.
    if (pWindow->GetSupportsEditorText())
        return *pWindow;
    const QString sType = pWindow->GetWindowType();
    if (sType.isEmpty())
        throw EVelqMcpWindowError(kNoTextWindow);
    throw EVelqMcpWindowError(QStringLiteral("アクティブなウィンドウ (%1) はテキストエディタを持ちません。\r\n"
                                             "テキストを取得・設定できるのは SQL エディタ (sql editor) と "
                                             "スクリプトエディタ (script editor) だけです。")
                                  .arg(sType));
}

TfrmER &TfrmSqlExMcp::GetMcpErEditor() const
{
    CheckMcpAvailable();
    TfrmKqMdiClientBase *pWindow = ActiveDocument();
    if (!pWindow)
        throw EVelqMcpWindowError(kNoErWindow);
    if (auto *pER = dynamic_cast<TfrmER *>(pWindow))
        return *pER;
    // A window without a type name could not be named in the message below, so it is reported as
    // if no window were open.
    const QString sType = GetMcpActiveWindowType();
    if (sType.isEmpty())
        throw EVelqMcpWindowError(kNoErWindow);
    throw EVelqMcpWindowError(QStringLiteral("アクティブなウィンドウ (%1) は ERエディタではありません。\r\n"
                                             "ER図のソースを取得・設定できるのは ERエディタ (er editor) だけです。")
                                  .arg(sType));
}

// Scans the trimmed, non-blank lines until the verdict is clear. The first of them must begin with
// the header, matched with case; a later one must equal a section name, matched without case. For
// a blank line, "# Kq:ER FORMAT:1" and "[manager]", the blank is skipped, the second line sets
// bHeader, the third sets bSection, and the text passes. A text that opens with "[Manager]" stops
// at once with both flags false and is refused.
void TfrmSqlExMcp::CheckErSource(const QString &sText)
{
    bool bHeader = false;
    bool bSection = false;
    for (const QString &sRaw : SplitTextLines(sText)) {
        const QString sLine = sRaw.trimmed();
        if (sLine.isEmpty())
            continue;
        if (!bHeader) {
            if (!sLine.startsWith(QLatin1String("# Kq:ER FORMAT:")))
                break;
            bHeader = true;
        }
        if (sLine.compare(QLatin1String("[Manager]"), Qt::CaseInsensitive) == 0
            || sLine.compare(QLatin1String("[Document]"), Qt::CaseInsensitive) == 0) {
            bSection = true;
            // One section is enough, so the rest of the text is not looked at; this check says
            // nothing about its content.
            break;
        }
    }
    // A text with the header but no section runs through the whole loop and is caught here by
    // bSection; an empty text fails on both flags.
    if (!bHeader || !bSection)
        throw EVelqMcpWindowError(QStringLiteral(
            "ER図のソースとして解釈できません。\r\n先頭行は \"# Kq:ER FORMAT:\" で始まるヘッダコメントとし、"
            "[Manager] セクションを含む完全な .kqer 形式のテキストを指定してください。"));
}

void TfrmSqlExMcp::CollectActiveConnections(QStringList &ssNames) const
{
    // The list is emptied first, so names from an earlier use of it do not survive.
    ssNames.clear();
    const TSqlExConnections &Connections = m_Main.Connections();
    for (const QString &sName : Connections.Names()) {
        // A listed name need not have a connection object, hence the null test before Connected().
        const TKqExConnection *pConnection = Connections.GetConnection(sName);
        if (pConnection && pConnection->Connected())
            ssNames.append(sName);
    }
}

// Callers place their results in a shared_ptr that the work captures by value, so the storage
// lives as long as either the caller or a copy of the work holds it. They fill the service's
// records only after this returns, which keeps those records on the main thread.
void TfrmSqlExMcp::RunOnConnection(TKqExConnection &Connection, const std::function<void()> &Work)
{
    WaitForCatalogWork(Connection, Work);
}

// --- Service life ----------------------------------------------------------------

void TfrmSqlExMcp::StartMcpService()
{
    // With the option off this does nothing at all: a service that is already running is not
    // stopped here, ApplyMcpOption does that.
    if (!GlobalOption().McpEnabled)
        return;
    TVelqMcpService &Service = TVelqMcpService::GetInstance();
    Service.SetHandlers(CreateHandlers());
    // Raised before Start because the service already holds handlers that point to this object. If
    // Start raises, the destructor still sees the flag and releases the service.
    m_bStarted = true;
    Service.Start();
}

void TfrmSqlExMcp::StopMcpService()
{
    // Lowered before the release, so a TouchMcpService call arriving meanwhile does not ask for
    // the instance again.
    m_bStarted = false;
    TVelqMcpService::ReleaseInstance();
}

void TfrmSqlExMcp::ApplyMcpOption()
{
    // The running state is not compared with the option: an enabled option goes through
    // StartMcpService each time, a disabled one through StopMcpService.
    if (GlobalOption().McpEnabled) {
        try {
            StartMcpService();
        } catch (const std::exception &e) {
            const QString sMessage = MessageOf(e);
            GlobalLogger().Write(kStartFailed + QStringLiteral(" :") + sMessage);
            AppMessageBox(kStartFailed + QStringLiteral("\r\n") + sMessage, MB_OK | MB_ICONERROR);
        }
        return;
    }
    // While the count is raised, every handler that goes through CheckMcpAvailable refuses with
    // the busy error, so none of them begins new work while the service is being released.
    m_Main.BeginMcpBlock();
    // Ends the block on leaving the function, also when StopMcpService raises. Without that the
    // count would stay above zero and later requests would be refused as busy.
    struct TEnd
    {
        TfrmSqlEx &Main;
        ~TEnd() { Main.EndMcpBlock(); }
    } end { m_Main };
    StopMcpService();
}

void TfrmSqlExMcp::TouchMcpService()
{
    // With the flag down this is a no-op, so the main window may call it whether or not the
    // service is enabled.
    if (m_bStarted)
        TVelqMcpService::GetInstance().Touch();
}

// --- Handlers ----------------------------------------------------------------------

TVelqMcpHandlers TfrmSqlExMcp::CreateHandlers()
{
    // The lambdas capture this as a plain pointer and do not keep the object alive. Two pairs
    // share one method and differ in its last argument: all or only active connections, and
    // replacing or patching the diagram source.
    TVelqMcpHandlers h;
    h.OnCollectInfo = [this](TVelqMcpInstance &Instance) { CollectInfo(Instance); };
    h.OnCollectConnections = [this](QStringList &ssNames, QStringList &ssTexts) { CollectConnections(ssNames, ssTexts, false); };
    h.OnCollectActiveConnections
        = [this](QStringList &ssNames, QStringList &ssTexts) { CollectConnections(ssNames, ssTexts, true); };
    h.OnCollectSchemas = [this](const QString &sConnection, QStringList &ssList) { CollectSchemas(sConnection, ssList); };
    h.OnGetCurrentSchema = [this](const QString &sConnection) { return GetCurrentSchema(sConnection); };
    h.OnCollectConnectionInfo
        = [this](const QString &sConnection, TVelqMcpConnectionInfo &Info) { CollectConnectionInfo(sConnection, Info); };
    h.OnOpenSqlEditor = [this](const QString &sConnection, const QString &sSql) { return OpenSqlEditor(sConnection, sSql); };
    h.OnGetCurrentConnection = [this] { return GetMcpCurrentConnectionName(); };
    h.OnGetActiveWindowType = [this] { return GetMcpActiveWindowType(); };
    h.OnGetActiveWindowText = [this] { return GetActiveWindowText(); };
    h.OnSetActiveWindowText = [this](const QString &sText) { SetActiveWindowText(sText); };
    h.OnGetErSource = [this] { return GetErSource(); };
    h.OnSetErSource = [this](const QString &sText) { SetErSource(sText, false); };
    h.OnPatchErSource = [this](const QString &sPatch) { SetErSource(sPatch, true); };
    h.OnCollectTables = [this](const QString &sConnection, const QString &sSchema, TVelqMcpTableInfoList &List) {
        CollectTables(sConnection, sSchema, List);
    };
    h.OnCollectColumns = [this](const QString &sConnection, const QString &sSchema, const QString &sTable,
                                TVelqMcpColumnInfoList &List) { CollectColumns(sConnection, sSchema, sTable, List); };
    h.OnCollectIndexes = [this](const QString &sConnection, const QString &sSchema, const QString &sTable,
                                TVelqMcpIndexInfoList &List) { CollectIndexes(sConnection, sSchema, sTable, List); };
    h.OnCollectForeignKeys = [this](const QString &sConnection, const QString &sSchema, const QString &sTable,
                                    TVelqMcpForeignKeyInfoList &List) { CollectForeignKeys(sConnection, sSchema, sTable, List); };
    h.OnCollectExplain = [this](const QString &sConnection, const QString &sSql, TVelqMcpExplainNodeList &Nodes) {
        CollectExplain(sConnection, sSql, Nodes);
    };
    h.OnCollectSqlError = [this](TVelqMcpSqlErrorInfo &Info) { CollectSqlError(Info); };
    h.OnStartSql = [this](TVelqMcpSqlExecution &Execution) { StartSql(Execution); };
    return h;
}

// Runs no availability check, so the instance can still be described while a dialog is open or a
// block is held.
void TfrmSqlExMcp::CollectInfo(TVelqMcpInstance &Instance)
{
    Instance.SetWorkspace(GetWorkspaceName());
    Instance.SetAppShortName(m_Main.AppShortName());
    Instance.SetCaption(m_Main.windowTitle());
    Instance.SetVersion(m_Main.Version());
    Instance.SetPortable(IsPortableMode());
    CollectActiveConnections(Instance.Connections());
}

// The names have to be complete before the connection strings are read, since the strings are
// looked up by those names. Like CollectInfo, this runs no availability check.
void TfrmSqlExMcp::CollectConnections(QStringList &ssNames, QStringList &ssConnectionStrings, bool bActive)
{
    if (bActive)
        CollectActiveConnections(ssNames);
    else
        ssNames = m_Main.EnumDatabase(true);
    // Passwords are blanked; a name without a stored definition (an ODBC
    // data source) gets an empty text.
    ReadMaskedDataSources(ssNames, ssConnectionStrings);
}

void TfrmSqlExMcp::CollectSchemas(const QString &sConnection, QStringList &ssList)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    // Filled on the connection's worker and read here after the wait; the caller's list is not
    // touched from the worker.
    const auto Result = std::make_shared<QStringList>();
    RunOnConnection(Connection, [&Connection, Result] { *Result = Connection.CreateSchemaList(); });
    ssList = *Result;
}

QString TfrmSqlExMcp::GetCurrentSchema(const QString &sConnection)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    const auto Result = std::make_shared<QString>();
    RunOnConnection(Connection, [&Connection, Result] { *Result = Connection.GetCurrentSchema(); });
    return *Result;
}

void TfrmSqlExMcp::CollectConnectionInfo(const QString &sConnection, TVelqMcpConnectionInfo &Info)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    const auto Result = std::make_shared<TVelqMcpConnectionInfo>();
    // The three reads form one piece of work, so they share one reservation and no other statement
    // gets between them.
    RunOnConnection(Connection, [&Connection, Result] {
        Result->Dbms = Connection.GetRDBMSName();
        Result->Version = Connection.GetRDBMSVersion();
        Result->CurrentSchema = Connection.GetCurrentSchema();
    });
    Info.Name = sConnection;
    Info.Dbms = Result->Dbms;
    Info.Version = Result->Version;
    Info.CurrentSchema = Result->CurrentSchema;
}

QString TfrmSqlExMcp::OpenSqlEditor(const QString &sConnection, const QString &sSql)
{
    // Needed although GetMcpConnection checks the same: with an empty connection name that method
    // is not called, and the editor opens without a connection. With a name, the check simply runs
    // twice.
    CheckMcpAvailable();
    TKqExConnection *pConnection = sConnection.isEmpty() ? nullptr : &GetMcpConnection(sConnection);
    return m_Main.NewSqlEditor(pConnection, sSql)->Caption();
}

QString TfrmSqlExMcp::GetActiveWindowText()
{
    return GetMcpTextWindow().GetEditorText();
}

void TfrmSqlExMcp::SetActiveWindowText(const QString &sText)
{
    GetMcpTextWindow().SetEditorText(sText);
}

QString TfrmSqlExMcp::GetErSource()
{
    return GetMcpErEditor().GetSourceText();
}

void TfrmSqlExMcp::SetErSource(const QString &sText, bool bPatch)
{
    TfrmER &Editor = GetMcpErEditor();
    // Only writing is refused; GetErSource also reads from a read-only editor.
    if (Editor.GetReadOnly())
        throw EVelqMcpWindowError(kReadOnlyEr);
    // A patch is first applied to the editor's source, so the check below judges the full
    // resulting text and not the patch. SetSourceText comes last: a text that fails the check
    // leaves the diagram as it was.
    const QString sSource = bPatch ? Editor.GetPatchedSourceText(sText) : sText;
    CheckErSource(sSource);
    Editor.SetSourceText(sSource, bPatch ? kPatchErCaption : kSetErCaption);
}

// Tables and comments are read in one piece of work and joined afterwards by the table list's own
// strings.
void TfrmSqlExMcp::CollectTables(const QString &sConnection, const QString &sSchema, TVelqMcpTableInfoList &List)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    struct TResult
    {
        std::unique_ptr<TTableList> Tables;
        std::unique_ptr<TCommentDictionary> Comments;
    };
    const auto Result = std::make_shared<TResult>();
    RunOnConnection(Connection, [&Connection, Result, sSchema] {
        Result->Tables = Connection.CreateTableList(sSchema, false, true);
        Result->Comments = Connection.CreateTableCommentList(sSchema, cmComment);
    });
    for (qsizetype i = 0; i < Result->Tables->Count(); ++i) {
        const std::shared_ptr<TTableInfo> Info = Result->Tables->GetTableInfo(i);
        // Skipping an entry does not shift the others, because the same index i addresses both the
        // info and the name used for the comment.
        if (!Info)
            continue;
        TVelqMcpTableInfo *pRecord = List.CreateTable();
        pRecord->Name = Info->TableName;
        pRecord->SchemaName = Info->SchemaName;
        pRecord->ObjectType = Info->ObjectType();
        // The lookup key is the list's string at i, not Info->TableName. Without a comment list
        // the comment stays empty and the tables are still returned.
        pRecord->Comment = Result->Comments ? Result->Comments->Get(Result->Tables->TableList().Strings(i)) : QString();
    }
}

void TfrmSqlExMcp::CollectColumns(
    const QString &sConnection, const QString &sSchema, const QString &sTable, TVelqMcpColumnInfoList &List)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    // Built before the work starts and captured by value, so the query and the error message use
    // the same name.
    const QString sFullName = Connection.SafedFullObjectName(sSchema, sTable);
    const auto Result = std::make_shared<std::unique_ptr<TColumnList>>();
    RunOnConnection(Connection, [&Connection, Result, sFullName] { *Result = Connection.CreateTableColumnDetailList(sFullName); });
    const TColumnList *pColumns = Result->get();
    // A missing list and a list without columns are both reported as an unknown table, since a
    // mistyped name would otherwise look like a table with no columns.
    if (!pColumns || pColumns->Count() == 0)
        throw EVelqMcpObjectNotFoundError(QStringLiteral("テーブル \"%1\" が見つからないか、列を取得できませんでした。\r\n"
                                                         "テーブル名とスキーマ名を確認してください。")
                                              .arg(sFullName));
    // The key columns come as one comma-separated text. For "ID, CODE" a blank left before the
    // second name would make the comparison with the column CODE fail, so each name is trimmed.
    QStringList ssKeys = ReadDelimitedText(pColumns->PrimaryKeys(), QLatin1Char(','), true);
    for (QString &sKey : ssKeys)
        sKey = sKey.trimmed();
    for (qsizetype i = 0; i < pColumns->Count(); ++i) {
        const std::shared_ptr<TColumnInfo> Info = pColumns->GetColumnInfo(i);
        if (!Info)
            continue;
        TVelqMcpColumnInfo *pRecord = List.CreateColumn();
        pRecord->Name = Info->Name();
        pRecord->DataType = Info->DataType();
        pRecord->NotNull = Info->IsNotNull();
        pRecord->DefaultValue = Info->DefalutValue();
        pRecord->IsVirtualColumn = Info->IsVirtualColumn();
        pRecord->VirtualColumnDef = Info->VirtualColumnDef();
        // Case is ignored, so a key listed as "id" marks the column "ID".
        pRecord->IsPrimaryKey = ssKeys.contains(Info->Name(), Qt::CaseInsensitive);
        pRecord->Comment = Info->DBComment();
    }
}

void TfrmSqlExMcp::CollectIndexes(
    const QString &sConnection, const QString &sSchema, const QString &sTable, TVelqMcpIndexInfoList &List)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    const QString sFullName = Connection.SafedFullObjectName(sSchema, sTable);
    const auto Result = std::make_shared<std::unique_ptr<TIndexList>>();
    RunOnConnection(Connection, [&Connection, Result, sFullName] { *Result = Connection.CreateIndexList(sFullName); });
    // No list means an empty answer and not an error, unlike CollectColumns, which refuses a table
    // it cannot find.
    if (!*Result)
        return;
    for (qsizetype i = 0; i < (*Result)->Count(); ++i) {
        const std::shared_ptr<TIndexInfo> Info = (*Result)->GetIndexInfo(i);
        if (!Info)
            continue;
        TVelqMcpIndexInfo *pRecord = List.CreateIndex();
        pRecord->Name = Info->IndexName();
        pRecord->IsPrimaryKey = Info->IsPrimaryKey();
        pRecord->IsUnique = Info->IsUnique();
        pRecord->IsUniqueConstraint = Info->IsUniqueConstraint();
        pRecord->Option = Info->Option();
        const TNamedList &Columns = Info->ColumnList();
        for (qsizetype j = 0; j < Columns.Count(); ++j) {
            TVelqMcpIndexColumnInfo *pColumn = pRecord->CreateIndexColumn();
            pColumn->Name = Columns.Strings(j);
            // A column without these properties, or with an object of another class, keeps the
            // record's initial values for both flags.
            if (const auto Props = std::dynamic_pointer_cast<TIndexColumnProperties>(Columns.Objects(j))) {
                pColumn->Descending = Props->IsDescending;
                pColumn->IsInclude = Props->IsInclude;
            }
        }
    }
}

// Asks for the keys twice, once with the table on the referring side and once on the referenced
// side, and merges both lists into one.
void TfrmSqlExMcp::CollectForeignKeys(
    const QString &sConnection, const QString &sSchema, const QString &sTable, TVelqMcpForeignKeyInfoList &List)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    const QString sFullName = Connection.SafedFullObjectName(sSchema, sTable);
    struct TResult
    {
        std::unique_ptr<TFKList> Children; // this table refers to others
        std::unique_ptr<TFKList> Parents; // others refer to this table
    };
    const auto Result = std::make_shared<TResult>();
    RunOnConnection(Connection, [&Connection, Result, sFullName] {
        Result->Children = Connection.CreateFkList(QString(), sFullName);
        Result->Parents = Connection.CreateFkList(sFullName, QString());
    });
    // Outgoing keys are added first. A table with two keys to others and one key pointing at it
    // gives three records; a missing list on one side does not drop the other's.
    for (const TFKList *pList : { Result->Children.get(), Result->Parents.get() }) {
        if (!pList)
            continue;
        for (qsizetype i = 0; i < pList->Count(); ++i) {
            const std::shared_ptr<TFKInfo> Info = pList->GetFkInfo(i);
            if (!Info)
                continue;
            // Filled outside the list because its key decides whether it goes in: CreateForeignKey
            // is called only once ContainsKey has found no equal key.
            TVelqMcpForeignKeyInfo Record;
            Record.Name = Info->FkName;
            Record.PkSchemaName = Info->PkSchemaName;
            Record.PkTableName = Info->PkTableName;
            Record.PkColumns = Info->PkColumns;
            Record.FkSchemaName = Info->FkSchemaName;
            Record.FkTableName = Info->FkTableName;
            Record.FkColumns = Info->FkColumns;
            Record.DeleteRule = Info->DeleteRule;
            Record.UpdateRule = Info->UpdateRule;
            // A key from the table to itself is found from both sides.
            if (!List.ContainsKey(Record.GetKey()))
                *List.CreateForeignKey() = Record;
        }
    }
}

// Fetches the plan on the worker and copies it afterwards. PostgreSQL refuses further statements
// in a transaction after one has failed, so there the request is bracketed by a savepoint. This
// happens only inside an open transaction, because SAVEPOINT is an error outside one.
void TfrmSqlExMcp::CollectExplain(const QString &sConnection, const QString &sSql, TVelqMcpExplainNodeList &Nodes)
{
    TKqExConnection &Connection = GetMcpConnection(sConnection);
    // A failing plan request would abort the user's PostgreSQL transaction:
    // a savepoint keeps it usable.
    const bool bSavePoint = dynamic_cast<TDBVendorOp_PostgreSQL *>(Connection.VendorOp()) && Connection.InTransaction();
    struct TResult
    {
        TExplainTree Tree;
        TExplainInfo Info;
    };
    const auto Result = std::make_shared<TResult>();
    RunOnConnection(Connection, [&Connection, Result, sSql, bSavePoint] {
        // A second savepoint of the same name would hide one the user had set, so every request
        // asks for a new name.
        const QString sName = bSavePoint ? NewSavePointName() : QString();
        // Stands before the try block: if setting the savepoint fails, there is nothing to roll
        // back to and the error goes straight out.
        if (bSavePoint)
            Connection.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sName);
        Result->Info.SetUseTableInfo(false);
        try {
            Connection.GetExplain(sSql, Result->Tree, Result->Info);
        } catch (...) {
            // Rolling back to the savepoint lifts the aborted state and keeps what the user did
            // earlier in the transaction. A failure of the rollback itself is only logged, so the
            // rethrow below still reports why the plan failed.
            if (bSavePoint) {
                try {
                    Connection.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sName);
                } catch (const std::exception &e) {
                    GlobalLogger().Write(QStringLiteral("MCP: rolling back to the savepoint: ") + MessageOf(e));
                }
            }
            throw;
        }
        // The plan is already in Result at this point, so a failed release is logged and does not
        // cost the client its answer.
        if (bSavePoint) {
            try {
                Connection.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sName);
            } catch (const std::exception &e) {
                GlobalLogger().Write(QStringLiteral("MCP: releasing the savepoint: ") + MessageOf(e));
            }
        }
    });
    // A plan may have several roots; each becomes a top-level node of its own.
    for (const std::unique_ptr<TExplainNode> &Root : Result->Tree.Roots())
        CopyExplainNode(*Root, *Nodes.CreateNode());
}

// Reads the error the SQL editor remembers and runs nothing. No availability check is made, so the
// error can be fetched while a dialog is still showing.
void TfrmSqlExMcp::CollectSqlError(TVelqMcpSqlErrorInfo &Info)
{
    TfrmKqMdiClientBase *pWindow = ActiveDocument();
    if (!pWindow)
        throw EVelqMcpWindowError(kNoTextWindow);
    auto *pQuery = dynamic_cast<TfrmSqlQuery *>(pWindow);
    if (!pQuery)
        throw EVelqMcpWindowError(QStringLiteral("アクティブなウィンドウ (%1) は SQL エディタではありません。\r\n"
                                                 "SQL の実行エラーを取得できるのは SQL エディタ (sql editor) だけです。")
                                      .arg(GetMcpActiveWindowType()));
    // There is no separate error state: an empty message is what counts as no error.
    Info.HasError = !pQuery->LastErrorMessage().isEmpty();
    Info.ErrorMessage = pQuery->LastErrorMessage();
    Info.Sql = pQuery->LastErrorSql();
    Info.Caption = pQuery->Caption();
}

void TfrmSqlExMcp::StartSql(TVelqMcpSqlExecution &Execution)
{
    // Called only for its checks, which raise before a run is created; the returned reference is
    // not used. The runner gets a shared pointer instead, because the run goes on after this
    // method has returned.
    GetMcpConnection(Execution.Connection);
    TVelqMcpSqlRunner::Start(m_Main.Connections().SharedConnection(Execution.Connection), Execution);
}

void RegisterMcpService(TfrmSqlEx &Main)
{
    // The four controls share ownership, so the object lives until the last of them is dropped,
    // and its destructor then releases a service that is still started. It keeps a reference to
    // Main, which therefore has to outlive the controls.
    const auto Mcp = std::make_shared<TfrmSqlExMcp>(Main);
    // The controls are matched by position: start, stop, apply option, touch. All four lambdas
    // take no argument and return nothing, so a swapped pair is easy to miss.
    Main.RegisterMcpServiceControls({
        [Mcp] { Mcp->StartMcpService(); },
        [Mcp] { Mcp->StopMcpService(); },
        [Mcp] { Mcp->ApplyMcpOption(); },
        [Mcp] { Mcp->TouchMcpService(); },
    });
}
