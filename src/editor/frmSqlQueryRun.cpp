// Running a script in the SQL editor: the run command and its checks,
// cutting the text into statements, sending them one after another, their
// completion, cancel and the run history.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/connection/SavePointName.h"
#include "db/vendor/ConnectionDirectives.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "editor/SqlRunChecks.h"
#include "editor/SqlRunHistory.h"
#include "table/TableGridRules.h"
#include "editor/frmExplain.h"
#include "editor/frmParam.h"
#include "editor/frmRunCTE.h"
#include "editor/frmSqlHistory.h"
#include "shell/frmConsole.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlDirectives.h"
#include "sql/SqlQuerySupport.h"
#include "sql/SqlSplitter.h"
#include "sql/SqlScanner.h"
#include "sql/SqlTextQueries.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridRules.h"
#include "ui/components/Toast.h"
#include "transfer/RunQueryToCsv.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Looks at the vendor, not at the provider that carries the connection, so RunQuery also tests
// InternalDBProviderType before it uses the native timeout statement. A null VendorOp gives false.
bool IsPostgreSql(const TKqExConnection &Connection)
{
    return dynamic_cast<TDBVendorOp_PostgreSQL *>(Connection.VendorOp()) != nullptr;
}

TSqlQuoteRules QuoteRules(TKqExConnection &Connection)
{
    return ConnectionSqlDialect(Connection).Quoting;
}

} // namespace

// ---- Commands

void TfrmSqlQuery::CreateRunActions()
{
    // The four run buttons share one handler. What gets run depends on m_RunOption at the time of
    // the click, not on which button was pressed.
    for (QToolButton *pButton : { btSqlRun, btSqlRunDDL, btSqlRunAfter, btSqlRunAll })
        connect(pButton, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlRunClick(); }); });
    connect(btSqlCancel, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlCancelClick(); }); });
    // The toolbar's "CSV" is the SQL menu's run into files.
    connect(btSqlRunCSV, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlRunToCSVClick(); }); });
    // The history button is built here and placed directly after the cancel button. If the
    // toolbar's layout is not a QBoxLayout, the button still exists as a child of the toolbar but
    // is not put into the layout.
    auto *pHistory = new QToolButton(pnlToolbar);
    pHistory->setObjectName(QStringLiteral("btSqlRunHistory"));
    pHistory->setText(QStringLiteral("履歴"));
    pHistory->setToolTip(QStringLiteral("SQL実行履歴 ..."));
    pHistory->setAutoRaise(true);
    if (auto *pLayout = qobject_cast<QBoxLayout *>(pnlToolbar->layout()))
        pLayout->insertWidget(pLayout->indexOf(btSqlCancel) + 1, pHistory);
    connect(pHistory, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlHistoryClick(); }); });
    // Only created here. RunQuery starts it once a run has something to send, and EndRun or
    // FailRun stops it, so the label refreshes once a second just while a run is open.
    timerSqlExecuteStatus = new QTimer(this);
    timerSqlExecuteStatus->setObjectName(QStringLiteral("timerSqlExecuteStatus"));
    timerSqlExecuteStatus->setInterval(1000);
    connect(timerSqlExecuteStatus, &QTimer::timeout, this, &TfrmSqlQuery::UpdateExecuteStatus);
}

// The fetching state is asked for first and the plain busy state second, so the record count is
// shown whenever the client is fetching. When neither holds, the label is emptied.
void TfrmSqlQuery::UpdateExecuteStatus()
{
    QString sStatus;
    if (m_Connection && m_Connection->IsBusySqlClient())
        sStatus = QStringLiteral("SQLフェッチ中(%1レコード)...").arg(m_Connection->FetchCount());
    else if (m_Connection && m_Connection->IsBusySql())
        sStatus = QStringLiteral("SQL実行中...");
    // The running statement stays at the front of m_SqlList until it completes, so finished plus
    // listed gives the total. With 2 finished and 3 still listed, the total is 5 and the label
    // shows (3/5). A single statement gets no counter.
    const int nTotal = m_nSqlCount + int(m_SqlList.size());
    if (!sStatus.isEmpty() && nTotal > 1)
        sStatus += QStringLiteral(" (%1/%2)").arg(m_nSqlCount + 1).arg(nTotal);
    lbExecuteStatus->setText(sStatus);
}

// Returns true when the key was taken as the run command. Enter is accepted with whatever
// modifiers are passed in, while Ctrl+E needs exactly Ctrl and the option that enables it.
bool TfrmSqlQuery::RunKeyDown(int nKey, Qt::KeyboardModifiers Modifiers)
{
    const bool bEnter = nKey == Qt::Key_Return || nKey == Qt::Key_Enter;
    const bool bCtrlE = nKey == Qt::Key_E && Modifiers == Qt::ControlModifier && GlobalOption().SqlExecCtrlE;
    if (!bEnter && !bCtrlE)
        return false;
    menuSqlRunClick();
    return true;
}

// The interactive checks come before RunQuery, because RunQuery closes the open result sets early
// on. Declining to drop unapplied edits aborts here, while the grid still holds them.
void TfrmSqlQuery::menuSqlRunClick()
{
    if (m_bBusyAsyncSql) {
        AppMessageBox(SqlRunText::RunInProgress, MB_OK | MB_ICONWARNING);
        return;
    }
    memoSql->PulldownClose();
    if (cmbDatabase->currentText().isEmpty()) {
        AppMessageBox(SqlRunText::NoDatabase, MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return;
    }
    if (m_bUpdateDataCached) {
        if (AppMessageBox(SqlRunText::UnappliedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            throw EVelqAbort();
        m_bUpdateDataCached = false;
    }
    // Offers a separator or mode that fits the text, at most one question per pass. Procedure mode
    // is left before a separator is switched. The flag is set whatever the answer was, so the user
    // is not asked again until it is cleared.
    if (!m_bConfirmedStoredProcMode) {
        const QString sText = Sql();
        const TMultiSqlSeparator Suggested = SearchSqlSeparator(sText, mssSemicolon);
        QString sType, sSchema, sName;
        if (Suggested == mssSlash && m_MultiSqlSeparator != mssSlash) {
            if (AppMessageBox(QStringLiteral("SQLの区切り文字を \"/\" のみの行に切り替えますか？"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
                if (m_RunOption == roProcedureDDL)
                    SetRunOption(roCaretPos);
                SetSqlSeparator(mssSlash);
            }
        } else if (Suggested == mssGO && m_MultiSqlSeparator != mssGO) {
            if (AppMessageBox(QStringLiteral("SQLの区切り文字を \"GO\" のみの行に切り替えますか？"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
                if (m_RunOption == roProcedureDDL)
                    SetRunOption(roCaretPos);
                SetSqlSeparator(mssGO);
            }
        } else if (Suggested == mssSemicolon && m_MultiSqlSeparator != mssSemicolon && m_RunOption != roProcedureDDL
            && CheckCreateProcedure(sText, sType, sSchema, sName)) {
            if (AppMessageBox(QStringLiteral("ストアドプロシージャの実行には「プロシージャ」モードを利用します。\r「プロシージャ」モードに切り替えますか？"),
                    MB_YESNO | MB_ICONQUESTION)
                == IDYES)
                SetRunOption(roProcedureDDL);
        }
        m_bConfirmedStoredProcMode = true;
    }
    RunQuery(rmNormalRun, m_pHost->UseAsyncSQL());
    gridData->update();
}

// Skips the unapplied-edits and separator questions of the normal run. A missing database is still
// caught, since RunQuery makes that check itself.
void TfrmSqlQuery::menuSqlRunToCSVClick()
{
    if (m_bBusyAsyncSql) {
        AppMessageBox(SqlRunText::RunInProgress, MB_OK | MB_ICONWARNING);
        return;
    }
    memoSql->PulldownClose();
    RunQuery(rmExportCsv, m_pHost->UseAsyncSQL());
    gridData->update();
}

void TfrmSqlQuery::menuSqlCancelClick()
{
    // The pointer is copied first because CancelSql processes events, during which m_Connection
    // may change. The wait below then stays with the connection that was running.
    TKqExConnection *pConnection = m_Connection;
    CancelSql();
    if (!pConnection)
        return;
    // CancelSql has already waited up to two seconds before asking the server to stop. This adds
    // up to about five more, pumping events so that the completion can be delivered, and only then
    // tells the user that the statement has not stopped.
    QElapsedTimer timer;
    timer.start();
    while (pConnection->IsBusySql() && timer.elapsed() < 4999) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    // The MySQL cancel kills the query and keeps the session, so no session
    // values need replaying.
    if (pConnection->IsBusySql())
        AppMessageBox(SqlRunText::CancelNotStopped, MB_OK | MB_ICONINFORMATION);
}

void TfrmSqlQuery::menuSqlHistoryClick()
{
    auto *pHistory = new TfrmSqlHistory(this);
    pHistory->show();
}

// ---- Run

bool TfrmSqlQuery::RunQuery(TQueryRunMode RunMode, bool bAsync, const QString &sSqlText)
{
    // Returns false only when the run could not begin for want of a database or a free connection.
    // An empty script or a dismissed CSV window also gives true, and an asynchronous run returns
    // true as soon as its first statement has been handled.
    txTime->clear();
    lbRecordCount->clear();
    const QString sDatabase = cmbDatabase->currentText();
    if (sDatabase.isEmpty()) {
        AppMessageBox(SqlRunText::NoDatabase, MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return false;
    }
    // A name no registered database has any more (a definition deleted
    // meanwhile, a restored session) is reported below, once the result sets
    // are closed; a failed connect has shown its error and aborts.
    m_pHost->OpenDatabase(sDatabase);
    // rmCompare2 keeps the result sets that are already open; the other modes start from an empty
    // window.
    if (RunMode != rmCompare2)
        CloseDataSets();
    TKqExConnection *pConnection = Connection();
    if (!pConnection) {
        AppMessageBox(SqlRunText::DatabaseNotFound, MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return false;
    }
    TKqExConnection &connection = *pConnection;
    m_sPostgreSQL_SavePointName.clear();
    // A statement that is just finishing gets 300 ms and one round of event processing, so that
    // its completion can arrive, before the run is refused.
    if (connection.IsBusySql()) {
        QThread::msleep(300);
        QCoreApplication::processEvents();
        if (connection.IsBusySql()) {
            AppMessageBox(SqlRunText::ConnectionBusy, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    // A handler that is already installed is left alone, so repeated runs do not replace it.
    if (!connection.OnInfoMessage())
        connection.SetOnInfoMessage(ConsoleInfoMessageHandler());

    // The range handed to the splitter is 1-based and inclusive, while the editor's SelStart is
    // 0-based. SelStart 10 with SelLength 5 gives nStart 11 and nEnd 15. Without a selection the
    // range is the whole text, and the run option together with nCaret decides which statements
    // are taken.
    QString sText;
    int nStart = 1;
    int nEnd = 0;
    int nCaret = 1;
    TSqlRunOption RunOption = m_RunOption;
    // Text passed in by the caller has no place in the editor, so m_SourceSqlEditor becomes null
    // and later errors are not marked there.
    if (!sSqlText.isEmpty()) {
        sText = sSqlText;
        nEnd = int(sText.size());
        RunOption = roAll;
        m_SourceSqlEditor = nullptr;
    } else {
        sText = Sql();
        m_SourceSqlEditor = memoSql;
        nCaret = memoSql->SelStart() + 1;
        // A selection overrides the run option: whatever is selected runs completely, even in
        // caret mode.
        if (memoSql->SelLength() > 0) {
            nStart = memoSql->SelStart() + 1;
            nEnd = memoSql->SelStart() + memoSql->SelLength();
            RunOption = roAll;
        } else {
            nEnd = int(sText.size());
            if (RunMode == rmExplain || RunMode == rmRunCTE)
                RunOption = roCaretPos;
        }
    }
    // The options of a run into files last for this run only; only the
    // statement at the caret asks for its file name instead.
    m_frmRunQueryToCSV.reset();
    // The file options are asked for before anything is split or sent. Closing that window without
    // a result ends the run quietly. For roCaretPos the member stays empty, which is how
    // DoSqlTerminate knows to ask for a file name.
    if (RunMode == rmExportCsv && RunOption != roCaretPos) {
        m_frmRunQueryToCSV = ShellServices().MainWindow().ShowRunQueryToCsv(this);
        if (!m_frmRunQueryToCSV)
            return true;
        ShellServices().MainWindow().OpenWithDesktop(m_frmRunQueryToCSV->m_Settings.sFolder);
    }
    if (RunMode == rmExportCsv && connection.InternalDBProviderType() == iptODBC)
        bAsync = false;

    ClearSqlList();
    const TSqlDialect dialect = ConnectionSqlDialect(connection);
    SplitSqlStatements(
        sText, m_SqlList, dialect, nStart, nEnd, nCaret, RunMode, RunOption, m_MultiSqlSeparator, ShiftDown());

    if (RunMode == rmRunCTE && !m_SqlList.empty()) {
        // This and the later refusals clear the list before throwing, so that no statement stays
        // queued after a run that never started.
        if (m_SqlList.front()->WithSubqueryAliasList().isEmpty()) {
            ClearSqlList();
            throw EVelqError(SqlRunText::NotCte);
        }
        TSqlData &first = *m_SqlList.front();
        TfrmRunCTE dialog(this);
        // OnShowRunCTE, when set, takes the place of the modal call: the dialog is prepared the
        // same way, then the hook supplies the result code. Both ways end in the same Accepted
        // test.
        const int nResult = OnShowRunCTE
            ? (dialog.Prepare(&connection, first, first.WithSubqueryAliasList(), first.WithSubqueryAlias(),
                   memoSql->MatchMode()),
                  OnShowRunCTE(dialog))
            : dialog.ShowModalEx(&connection, first, first.WithSubqueryAliasList(), first.WithSubqueryAlias(),
                  memoSql->MatchMode());
        if (nResult != QDialog::Accepted) {
            ClearSqlList();
            throw EVelqAbort();
        }
        try {
            first.SetWithSubqueryAlias(dialog.GetSelectedCTE());
            first.SetSql(dialog.GetSql());
        } catch (...) {
            ClearSqlList();
            throw;
        }
        // The dialog's SQL has replaced the text, so the statement keyword is set to match; the
        // history, transaction and SQL Server checks later go by this keyword.
        first.SetStatement(QStringLiteral("SELECT"));
        first.SetSqlRewrite(true);
    }
    // Explain never enters the run loop. Each statement gets its own window, with directives
    // applied and colons separated as in a real run, and the list is emptied before returning.
    if (RunMode == rmExplain) {
        int nCount = 0;
        try {
            for (const auto &pSql : m_SqlList) {
                ApplySqlDirectives(connection, pSql->Directives(), *pSql);
                const QString sSql = SeparateColonFromDigits(pSql->Sql(), nullptr, dialect.Quoting);
                (new TfrmExplain(this))->ShowEx(&connection, sSql, this);
                ++nCount;
            }
        } catch (...) {
            ClearSqlList();
            throw;
        }
        ClearSqlList();
        if (GlobalOption().SqlUseCountConfirm && nCount > 1)
            AppMessageBox(QStringLiteral("%1 件の SQL の実行計画を取得しました。").arg(nCount), MB_OK);
        return true;
    }

    const TKqOption &option = GlobalOption();
    // The whole list is checked before the first statement is sent, so a refusal or a declined
    // question leaves nothing half executed.
    const TSqlRunCheck check = CheckRunStatements(m_SqlList, option.SqlCheckUpdateDeleteWhereCheck, dialect.Quoting);
    if (check.bSchemaChange)
        m_pHost->SetStatusBarText(0, SqlRunText::SchemaChanged);
    try {
        if (connection.IsReadOnly())
            CheckReadOnlyStatements(m_SqlList, check, dialect.Quoting);
        // Asked only if at least one statement is something other than a query. MB_DEFBUTTON2
        // makes Cancel the default, so a stray Enter does not start the run.
        if (connection.IsProductionDatabase() && !check.bAllQuery
            && AppMessageBox(ProductionQuestion(sDatabase), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            throw EVelqAbort();
        if (check.bNoWhere
            && AppMessageBox(NoWhereQuestion(check.ssTables), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            throw EVelqAbort();
    } catch (...) {
        ClearSqlList();
        throw;
    }
    // Prepared once per run. DoSqlRequest takes it out with the first statement it frames, so
    // later statements do not repeat the timeout setting.
    m_sRunSetupSql.clear();
    if (IsPostgreSql(connection) && connection.InternalDBProviderType() == iptPostgreSQL)
        m_sRunSetupSql = TDBVendorOp_PostgreSQL::StatementTimeoutSql(option.SqlTimeout);

    m_bCancelRequest = false;
    EnableControls(false);
    if (m_SqlList.empty()) {
        EnableControls(true);
        // Blank text ends without a message. Text that holds no statement, such as a script of
        // comments only, gets the warning.
        if (!sText.trimmed().isEmpty())
            AppMessageBox(SqlRunText::NoSqlToRun, MB_OK | MB_ICONWARNING);
        return true;
    }
    m_nSqlTime = 0;
    m_nSqlCount = 0;
    m_nSqlErrorCount = 0;
    m_nResultSetCount = 0;
    ForgetAutoOutputExcel();
    // Parameter sets retired by earlier statements are released only here, after the busy check
    // above has shown that the connection is no longer working on one.
    m_RetiredParameters.clear();
    timerSqlExecuteStatus->start();
    if (bAsync) {
        // Set before the first request so that, if sending it fails, OnSqlTerminate already sees
        // an asynchronous run and can go on to the next statement when errors do not stop the run.
        m_bBusyAsyncSql = true;
        try {
            DoSqlRequest(connection, *m_SqlList.front(), true);
        } catch (const EVelqAbort &) {
            throw;
        } catch (const std::exception &e) {
            OnSqlTerminate(&connection, 0, ExceptionMessage(e), nullptr, 0, 0);
        }
        // From here the completions drive the run: each call of OnSqlTerminate removes the
        // finished statement and sends the next one.
        return true;
    }
    // Gives the controls back on every way out of the synchronous part, including the rethrown
    // abort.
    struct TControlsBack
    {
        TfrmSqlQuery *pWindow;
        ~TControlsBack() { pWindow->EnableControls(true); }
    } controlsBack { this };
    m_nSyncRecordsAffected = 0;
    m_sSyncErrorMessage.clear();
    m_nSyncMilliSecond = 0;
    m_SyncDataSet.reset();
    // DoSqlRequest leaves the statement at the front and OnSqlTerminate removes it, so each pass
    // shortens the list by at least one. Calling only the former would repeat the same statement
    // forever.
    while (!m_SqlList.empty()) {
        bool bStop = false;
        try {
            DoSqlRequest(connection, *m_SqlList.front(), false);
        } catch (const EVelqAbort &) {
            ClearSqlList();
            throw;
        } catch (const std::exception &e) {
            // The exception is turned into text and passed on, so that a synchronous failure takes
            // the same path through OnSqlTerminate as an asynchronous one.
            m_sSyncErrorMessage = ExceptionMessage(e);
            bStop = m_bSqlErrorStop;
        }
        OnSqlTerminate(&connection, m_nSyncRecordsAffected, m_sSyncErrorMessage, std::move(m_SyncDataSet),
            m_nSyncMilliSecond, m_nSyncMilliSecond);
        m_sSyncErrorMessage.clear();
        if (bStop || m_bCancelRequest)
            ClearSqlList();
    }
    return true;
}

// Prepares one statement and runs or sends it. It neither removes the statement from m_SqlList nor
// reports its result; that is left to OnSqlTerminate in a run and to DoSqlTerminate in DoSqlSync.
void TfrmSqlQuery::DoSqlRequest(TKqExConnection &Connection, TSqlData &SqlData, bool bAsync)
{
    // A failure before the statement reaches the server marks the statement,
    // never the place of an older error.
    Connection.GetLastError() = TSqlErrorInfo();
    // RunQuery has checked its list already, but DoSqlSync comes here directly, so the rule is
    // also kept for each single statement.
    if (Connection.IsReadOnly() && SqlData.SqlType() != stQuery)
        throw EVelqError(SqlRunText::ReadOnlyStatement);
    try {
        ApplySqlDirectives(Connection, SqlData.Directives(), SqlData);
    } catch (...) {
        // A directive fails before the server has seen anything, so there is no error position to
        // use and the whole statement is selected.
        if (m_SourceSqlEditor)
            m_SourceSqlEditor->SetSelection(SqlData.StartPos(), SqlData.Length());
        throw;
    }
    const TKqOption &option = GlobalOption();
    const QString &sStatement = SqlData.Statement();
    const QString sDatabase = Connection.DatabaseName();
    auto beginTransaction = [&] {
        ShellServices().MainWindow().BeginTrans(sDatabase);
        const QString sMessage = SqlRunText::TransactionBegun.arg(sDatabase);
        m_pHost->SetStatusBarText(0, sMessage);
        TfrmToast::ShowToast(sMessage, 1);
    };
    // Must stay before the savepoint below: PostgreSQL accepts SAVEPOINT only inside a
    // transaction, so one opened here has to be in place when InTransaction is asked again.
    if (!Connection.InTransaction() && option.DBAutoTransaction
        && IsStatementOf(sStatement, { "INSERT", "UPDATE", "DELETE", "MERGE" }))
        beginTransaction();
    // Procedure mode has its own option and covers everything except CREATE, ALTER and DROP, since
    // a call can change data without starting with one of the keywords above.
    if (!Connection.InTransaction() && m_RunOption == roProcedureDDL && option.DBAutoTransactionProcedure
        && !IsStatementOf(sStatement, { "CREATE", "ALTER", "DROP" }))
        beginTransaction();

    // The statement timeout, the savepoint and the rollback to it travel
    // with the statement to the worker.
    TKqStatementFrame frame;
    if (!m_sRunSetupSql.isEmpty())
        frame.ssBefore << std::exchange(m_sRunSetupSql, QString());
    // In PostgreSQL a failed statement leaves the transaction refusing further commands until a
    // rollback. Returning to a savepoint set just before the statement undoes only that statement
    // and keeps the earlier work.
    if (IsPostgreSql(Connection) && Connection.InTransaction()) {
        m_sPostgreSQL_SavePointName = NewSavePointName();
        frame.ssBefore << QStringLiteral("SAVEPOINT ") + m_sPostgreSQL_SavePointName;
        frame.sAfterError = QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_sPostgreSQL_SavePointName;
    }

    QString sSql = SqlData.Sql();
    // A use count above one means that something else, such as a completion not yet destroyed,
    // still holds the set. It is parked in m_RetiredParameters rather than given up, because the
    // worker was handed only a raw pointer.
    if (m_Parameters && m_Parameters.use_count() > 1)
        m_RetiredParameters.push_back(m_Parameters);
    m_Parameters.reset();
    const TSqlQuoteRules rules = QuoteRules(Connection);
    if (UsesSqlParameters(SqlData, option.SqlParameterMode, m_RunOption, rules.bBackSlashEscape)) {
        if (option.SqlParameterMode == spmCollonAndAt)
            sSql = ConvertAtParamToColon(sSql, rules);
        TParamManager &params = GetParamManager();
        // An undefined parameter stops the statement before it is sent, and the parameter window
        // is opened so that the value can be entered.
        if (TfrmParam::GetInstance().IncludeParam(sSql, rules)) {
            ShowParameterWindow(false);
            throw EVelqError(SqlRunText::UndefinedParameter);
        }
        m_Parameters = std::make_shared<TKqExParameters>();
        // Each rewrite that moves characters adds its map to the statement. MarkSqlError relies on
        // these maps to bring a server position back to the text in the editor, so a new rewrite
        // step here needs one as well.
        TPositionMap map;
        params.ApplyParam(sSql, *m_Parameters, rules, &map);
        SqlData.SourcePositionList().append(map);
    }
    if (sSql.contains(QLatin1Char(':'))) {
        TPositionMap map;
        sSql = SeparateColonFromDigits(sSql, &map, rules);
        SqlData.SourcePositionList().append(map);
    }
    // SELECT INTO on SQL Server fills a new table and returns no rows, so it has to go through the
    // execute path. This must stay above bQuery, which is read from the changed type.
    if (dynamic_cast<TDBVendorOp_SQLServer *>(Connection.VendorOp()) && SqlData.SqlType() == stQuery
        && sStatement == QLatin1String("SELECT") && IsSelectInto(sSql))
        SqlData.SetSqlType(stExec);
    if (IsPostgreSql(Connection))
        CheckEmptySelectList(sSql);
    if (option.SqlOutputConsole) {
        ShellServices().MainWindow().WriteConsole(QString());
        ShellServices().MainWindow().WriteConsole(SqlRunText::ConsoleSql + sSql);
    }
    WriteRunConsoleLog(SqlRunText::ConsoleSql + sSql);

    const bool bQuery = SqlData.SqlType() == stQuery;
    if (bQuery)
        ShellServices().MainWindow().DetachBlobEditor();
    // The record limit applies to queries only, and not to SQL that already limits its own rows.
    // An export into files can also switch it off, so that the files receive the full result.
    const bool bUseMaxRecord = bQuery && m_bEnableMaxRecords && !Connection.IsRowLimitQuery(sSql)
        && !(m_frmRunQueryToCSV && m_frmRunQueryToCSV->SqlDisableMaxRecord());
    if (!bAsync) {
        // An export reads the rows once from start to end, so it asks for a result set that need
        // not scroll backwards; the asynchronous call below does the same.
        RunStatementSync(Connection, sSql, SqlData.RunMode() != rmExportCsv, frame, bQuery, bUseMaxRecord);
        return;
    }
    // A completion for a window that has closed meanwhile is dropped; the
    // parameters live until the worker is done with them.
    auto completion = [self = QPointer<TfrmSqlQuery>(this), keep = m_Parameters](TKqExConnection &Conn,
                          std::int32_t Rows, const QString &sError, std::unique_ptr<TDataSet> DataSet, quint32 nMs,
                          quint32 nMsAll) {
        if (self)
            self->OnSqlTerminate(&Conn, Rows, sError, std::move(DataSet), nMs, nMsAll);
    };
    if (bQuery) {
        m_bCachedUpdates = option.RSCachedUpdates;
        Connection.CreateResultSetAsync(sSql, m_Parameters.get(), completion, SqlData.RunMode() != rmExportCsv,
            bUseMaxRecord, m_bCachedUpdates, frame);
    } else {
        Connection.ExecuteSQLAsync(sSql, m_Parameters.get(), completion, frame);
    }
    m_bBusyAsyncSql = true;
}

// Runs the statement on the worker and returns when it has ended, leaving its outcome in the
// m_Sync members for the caller. A failure is thrown, but only after those members are filled.
void TfrmSqlQuery::RunStatementSync(TKqExConnection &Connection, const QString &sSql, bool bBidirectional,
    const TKqStatementFrame &Frame, bool bQuery, bool bUseMaxRecord)
{
    m_nSyncRecordsAffected = 0;
    m_sSyncErrorMessage.clear();
    m_SyncDataSet.reset();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TDataSet> dataSet;
    std::int32_t nRows = 0;
    QString sError;
    TKqExParameters *pParams = m_Parameters.get();
    // Held until the method returns, so the connection counts as busy from before the worker
    // starts until the results have been stored.
    const TKqBusyReservation reservation = Connection.ReserveBusy();
    RunReservedOnWorker(Connection, reservation, [&] {
        try {
            Connection.RunFramed(Frame, [&] {
                if (bQuery)
                    dataSet = Connection.CreateResultSet(sSql, pParams, bBidirectional, bUseMaxRecord, false);
                else
                    nRows = Connection.ExecuteSQL(sSql, pParams);
            });
        } catch (const std::exception &e) {
            // The exception is kept as text inside the worker's function and thrown again below on
            // the calling thread. The last argument of the call is the action that cancels the
            // statement.
            sError = ExceptionMessage(e);
        }
    }, [&Connection] { Connection.CancelAsyncSql(); });
    // Stored before the throw, so a failed statement still reports the time it took.
    m_nSyncMilliSecond = quint32(timer.elapsed());
    m_nSyncRecordsAffected = nRows;
    m_SyncDataSet = std::move(dataSet);
    if (!sError.isEmpty())
        throw TKqDBException(sError);
}

// Runs one statement outside a run. It never touches m_SqlList and calls DoSqlTerminate directly,
// so the work at the end of a run, such as EndRun and the closing messages, does not take place.
// With stop on error set, a failure is thrown to the caller.
void TfrmSqlQuery::DoSqlSync(TKqExConnection *pConnection, const QString &sSql, TSqlType SqlType, TQueryRunMode RunMode)
{
    m_nSyncRecordsAffected = 0;
    m_sSyncErrorMessage.clear();
    m_SyncDataSet.reset();
    m_nSyncMilliSecond = 0;
    if (!pConnection)
        throw EVelqError(SqlRunText::DatabaseNotFound);
    auto sqlData = std::make_unique<TSqlData>();
    sqlData->SetSql(sSql);
    // The keyword is the first token after blanks and comments, in upper case: a comment line
    // followed by "select 1" gives SELECT. The automatic transaction and the history go by this
    // word.
    sqlData->SetStatement(GetSqlToken(sSql, SkipBlanksAndComments(sSql, 1), false, QuoteRules(*pConnection)).toUpper());
    sqlData->SetSqlType(SqlType);
    sqlData->SetRunMode(RunMode);
    try {
        DoSqlRequest(*pConnection, *sqlData, false);
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &e) {
        m_sSyncErrorMessage = ExceptionMessage(e);
    }
    DoSqlTerminate(pConnection, std::move(sqlData), m_nSyncRecordsAffected, m_sSyncErrorMessage,
        std::move(m_SyncDataSet), m_nSyncMilliSecond, m_nSyncMilliSecond);
}

// Ownership passes to the caller and the member is left empty, so a second call without another
// statement in between returns null.
std::unique_ptr<TDataSet> TfrmSqlQuery::TakeSyncDataSet()
{
    return std::move(m_SyncDataSet);
}

// ---- Completion

void TfrmSqlQuery::OnSqlTerminate(TKqExConnection *pConnection, std::int32_t RecordsAffected,
    const QString &sErrorMessage, std::unique_ptr<TDataSet> DataSet, quint32 nMilliSecond, quint32 nMilliSecondFetchAll)
{
    // Tells who sends the next statement: this method in an asynchronous run, the loop in RunQuery
    // in a synchronous one.
    const bool bAsync = m_bBusyAsyncSql;
    // The SQL the error dialog shows: the statement that failed, never one
    // of an earlier statement or run.
    QString sErrorSql;
    try {
        // A completion that finds the list already cleared has no statement to close. It returns,
        // and its result set is destroyed with the parameter.
        if (m_SqlList.empty())
            return;
        // Taken off the list before it is processed, so the emptiness test below speaks only of
        // statements still to come. Mode and SQL are copied first because sqlData is moved into
        // DoSqlTerminate.
        std::unique_ptr<TSqlData> sqlData = std::move(m_SqlList.front());
        m_SqlList.erase(m_SqlList.begin());
        const TQueryRunMode RunMode = sqlData->RunMode();
        if (!sErrorMessage.isEmpty())
            sErrorSql = sqlData->Sql();
        DoSqlTerminate(pConnection, std::move(sqlData), RecordsAffected, sErrorMessage, std::move(DataSet),
            nMilliSecond, nMilliSecondFetchAll);
        if (m_SqlList.empty() || m_bCancelRequest) {
            // Comes before the message boxes below, which process events while they are open: by
            // then the controls are usable again and the busy flag is cleared.
            EndRun();
            AutoOutputExcelAtRunEnd();
            AddRunRestrePoint();
            // Cleared before ShowPLSQLError, which sets it again if this run produced compile
            // errors.
            if (pConnection && !pConnection->IsBusySql())
                m_bStoredProcErrorDataSet = false;
            if (pConnection && !pConnection->IsBusySql() && RunMode == rmNormalRun)
                if (auto *pOracle = dynamic_cast<TDBVendorOp_Oracle *>(pConnection->VendorOp())) {
                    // Oracle holds DBMS_OUTPUT lines in the session, so they are read on the same
                    // connection until none is left, and only when no other statement is using it.
                    QString sLine;
                    while (pOracle->DbmsOutputGetLine(*pConnection, sLine))
                        WriteRunConsole(QStringLiteral("OK    : [") + pConnection->DatabaseName() + QStringLiteral("]: ") + sLine);
                }
            ShowPLSQLError();
            if (GlobalOption().SqlUseCountConfirm && m_nSqlCount > 1 && !m_bScriptRun)
                AppMessageBox(m_nResultSetCount > 0
                        ? QStringLiteral("%1 件の SQL を実行しました。\r%2 件の結果セットを取得しました。").arg(m_nSqlCount).arg(m_nResultSetCount)
                        : QStringLiteral("%1 件の SQL を実行しました。").arg(m_nSqlCount),
                    MB_OK);
            // When errors do not stop the run they have only been written to the console as they
            // occurred, so the console is opened and the number is reported once at the end.
            if (!m_bSqlErrorStop && m_nSqlErrorCount > 0 && !m_bScriptRun) {
                ShellServices().MainWindow().ShowConsole(true);
                AppMessageBox(SqlRunText::ErrorCount.arg(m_nSqlErrorCount), MB_OK | MB_ICONWARNING);
            }
        } else if (bAsync && pConnection) {
            // A statement that cannot be sent is the one the dialog shows.
            sErrorSql = m_SqlList.front()->Sql();
            // If sending fails, the exception goes to the handler below and ends the run through
            // FailRun.
            DoSqlRequest(*pConnection, *m_SqlList.front(), true);
        }
        m_bLastTerminate = true;
    } catch (const EVelqAbort &) {
        // An abort carries no message, so the run is closed without an error dialog.
        FailRun(QString(), QString());
    } catch (const std::exception &e) {
        FailRun(ExceptionMessage(e), sErrorSql);
    }
}

// Closes a run that finished or was cancelled. After a cancel, unsent statements may still be
// listed; the next RunQuery clears them. The background fetch starts only after the busy flag and
// the status timer are off.
void TfrmSqlQuery::EndRun()
{
    EnableControls(true);
    m_bBusyAsyncSql = false;
    timerSqlExecuteStatus->stop();
    lbExecuteStatus->clear();
    m_SoftDeleteDisabler->ResetCache();
    StartBackgroundFetch();
    Guarded([this] { SoftDeleteAfterRun(); });
}

// Closes a run that ended with an exception. An empty message means there is nothing to show, and
// after a cancel the error is not shown either, since it is likely to be the result of the cancel
// itself.
void TfrmSqlQuery::FailRun(const QString &sMessage, const QString &sErrorSql)
{
    m_bLastTerminate = false;
    EnableControls(true);
    m_bBusyAsyncSql = false;
    timerSqlExecuteStatus->stop();
    lbExecuteStatus->clear();
    // The option box and the run button show the option the next run uses.
    if (m_RunOption == roAll && GlobalOption().SqlErrorAllToAfter)
        SetRunOption(roCaretAfter);
    if (!m_bCancelRequest && !sMessage.isEmpty()) {
        ShowPLSQLError();
        ShellServices().MessageBoxes().ShowSqlError(sMessage, QString(), sErrorSql, this);
    }
    // Emptying the list also ends the loop of a synchronous RunQuery, so no statement after the
    // failed one is sent.
    ClearSqlList();
    // A failed run writes no spreadsheet.
    ForgetAutoOutputExcel();
    Guarded([this] { m_pHost->CheckDatabaseConnections(); });
}

// Accounts for one finished statement: times, error, history, then its result set or row count. A
// failed statement throws when errors stop the run, and the caller ends the run; otherwise it is
// logged and processing goes on.
void TfrmSqlQuery::DoSqlTerminate(TKqExConnection *pConnection, std::unique_ptr<TSqlData> SqlData,
    std::int32_t RecordsAffected, const QString &sErrorMessage, std::unique_ptr<TDataSet> DataSet,
    quint32 nMilliSecond, quint32 nMilliSecondFetchAll)
{
    const TKqOption &option = GlobalOption();
    // Adds up over the run, using the time that includes fetching all rows. Statements of 1500 ms
    // and 250 ms show 1.750.
    m_nSqlTime += nMilliSecondFetchAll;
    ++m_nSqlCount;
    txTime->setText(QString::asprintf("%.3f", m_nSqlTime / 1000.0));

    if (!sErrorMessage.isEmpty()) {
        ++m_nSqlErrorCount;
        m_sLastErrorMessage = sErrorMessage;
        m_sLastErrorSql = SqlData->Sql();
        if (m_SourceSqlEditor && pConnection)
            MarkSqlError(*pConnection, *SqlData);
        // Without console output the SQL is not on the console yet (the
        // console log has it when it is kept).
        if (!option.SqlOutputConsole) {
            ShellServices().MainWindow().WriteConsole(QString());
            ShellServices().MainWindow().WriteConsole(SqlRunText::ConsoleSql + SqlData->Sql());
        }
        const QString sLine = SqlRunText::ConsoleSql + sErrorMessage;
        WriteRunConsole(sLine, true);
        GlobalLogger().WriteError(sErrorMessage);
        // Leaves before the beep and the history below, so a failed statement can enter the
        // history only when errors do not stop the run.
        if (m_bSqlErrorStop)
            throw TKqDBException(sErrorMessage);
    } else {
        m_sLastErrorMessage.clear();
        m_sLastErrorSql.clear();
    }
    if (option.SqlUseBeep)
        QApplication::beep();
    if (IsSqlHistoryTarget(SqlData->Statement(), option.SqlHistoryMode))
        AppendSqlRunHistory(SqlData->Sql());

    if (DataSet) {
        const int nRecordCount = DataSet->Active() ? DataSet->RecordCount() : 0;
        const QString sSelected = SelectedRowsConsoleLine(nRecordCount, option.DBMaxRecords);
        if (option.SqlOutputConsole)
            ShellServices().MainWindow().WriteConsole(sSelected);
        WriteRunConsoleLog(sSelected);
        if (SqlData->RunMode() != rmExportCsv && option.SqlOutputConsoleRows > 0 && DataSet->Active())
            ::WriteDataSetToConsole(*DataSet, option.SqlOutputConsoleRows, NullDisplayText());
        // A result set that is not open has nothing to export or display, so it ends here after
        // its line of zero rows.
        if (!DataSet->Active())
            return;
        if (SqlData->RunMode() == rmExportCsv) {
            if (!m_frmRunQueryToCSV) {
                ExportCsvWithFileDialog(*DataSet, *SqlData);
                return;
            }
            // Off the UI thread under the progress window, whose Cancel (and
            // Esc) ends the file and the rest of the run.
            int nCount = -1;
            // nCount stays at -1 unless the export returns a count, so -1 stands for a cancelled
            // export. Setting m_bCancelRequest then makes OnSqlTerminate end the run instead of
            // sending the next statement.
            RunExport(*DataSet, [&](const TIntervalCallback &Callback) {
                nCount = m_frmRunQueryToCSV->ExportCSV(*DataSet, *SqlData, Callback);
            });
            if (nCount == -1) {
                m_bCancelRequest = true;
                m_pHost->SetStatusBarText(0, QStringLiteral("エクスポート処理はキャンセルされました。"));
                return;
            }
            const QString sMessage = QStringLiteral("%1 件エクスポートしました。").arg(nCount);
            m_pHost->SetStatusBarText(0, sMessage);
            TfrmToast::ShowToast(sMessage, 1);
            return;
        }
        for (int i = 0; i < DataSet->FieldCount(); ++i)
            DataSet->Fields(i)->SetVisible(true);
        // Rows stay editable only if the option is on and the query is one that can be updated.
        // MongoDB results are exempt from this rule, but not from the read-only connection rule
        // that follows.
        if (!DataSet->ReadOnly() && pConnection && pConnection->InternalDBProviderType() != iptMongoDB
            && !(option.SqlUpdatableResultSet && TKqExConnection::IsUpdatableQuery(SqlData->Sql())))
            DataSet->SetReadOnly(true);
        // A read-only connection's rows are never offered for editing only
        // for the server to refuse the post.
        if (pConnection && pConnection->IsReadOnly())
            DataSet->SetReadOnly(true);
        CorrectDisplayLabels(*DataSet);
        ApplyCaptionsToDataSet(*DataSet, *SqlData);
        ++m_nResultSetCount;
        auto data = std::make_unique<TDataSetData>();
        data->Sql = SqlData->Sql();
        data->Title = SqlData->Title();
        data->RecordCount = nRecordCount;
        data->Time = qint32(nMilliSecond);
        data->AllTime = qint32(nMilliSecondFetchAll);
        // Moved last: DataSet is null from here on, so everything that needs it, including the
        // labels and captions, has to be done above.
        data->DataSet = std::move(DataSet);
        // Results of a comparison go to their own handler and never reach AddDataSet or the
        // automatic spreadsheet here.
        if (SqlData->RunMode() == rmCompare1 || SqlData->RunMode() == rmCompare2) {
            TakeCompareResult(std::move(data), SqlData->RunMode(), pConnection);
            return;
        }
        NoteAutoOutputExcel(AddDataSet(std::move(data)), *SqlData);
        return;
    }

    const QString sLine = AffectedRowsConsoleLine(SqlData->Statement(), RecordsAffected, !sErrorMessage.isEmpty());
    if (!sLine.isEmpty())
        WriteRunConsole(sLine);
    // Reached with an error only when errors do not stop the run. The console line has been
    // written, but neither a restore nor a success status may follow.
    if (!sErrorMessage.isEmpty())
        return;
    if (SqlData->RestoreFromTempTable() && pConnection)
        RestoreFromTempTable(*pConnection, *SqlData, [](const QString &sMessage) { AppMessageBox(sMessage, MB_OK | MB_ICONWARNING); });
    QString sStatus;
    if (m_RunOption == roProcedureDDL)
        sStatus = QStringLiteral("SQLの実行 : プロシージャ（ストアドプロシージャ）を実行しました");
    else if (RecordsAffected > 0)
        sStatus = QStringLiteral("SQLの実行 : %1 件のレコードを更新しました。").arg(RecordsAffected);
    else
        sStatus = QStringLiteral("SQLの実行 : 更新レコードはありません。");
    m_pHost->SetStatusBarText(0, sStatus);
    // The modes that can run many statements get the status bar text only, so that a long script
    // does not raise one toast after another.
    if (m_RunOption == roProcedureDDL || (m_RunOption != roCaretAfter && m_RunOption != roAll))
        TfrmToast::ShowToast(sStatus, 1);
}

// Selects the place of the error as precisely as the server reported it: the token at a position,
// else the whole line, else the whole statement.
void TfrmSqlQuery::MarkSqlError(TKqExConnection &Connection, const TSqlData &SqlData)
{
    const TSqlErrorInfo error = Connection.GetLastError();
    const QString sText = m_SourceSqlEditor->text();
    if (error.Position >= 1) {
        // StartPos is 0-based and p is 1-based. With StartPos 20 and p 8, the token is read at
        // character 28 of the text and the selection starts at offset 27.
        const int p = SqlData.ConvertSourcePosition(error.Position);
        const QString sToken = GetErrorTokenText(sText, SqlData.StartPos() + p, QuoteRules(Connection));
        m_SourceSqlEditor->SetSelection(SqlData.StartPos() + p - 1, int(sToken.size()));
    } else if (error.Line < 0) {
        m_SourceSqlEditor->SetSelection(SqlData.StartPos(), SqlData.Length());
    } else {
        m_SourceSqlEditor->SetSelection(SqlData.StartPos(), 0);
        const int nRow = m_SourceSqlEditor->Row() + error.Line - 1;
        m_SourceSqlEditor->SetCaret(nRow, 0);
        m_SourceSqlEditor->SetSelection(m_SourceSqlEditor->SelStart(), int(m_SourceSqlEditor->LineText(nRow).size()));
    }
}

void TfrmSqlQuery::WriteRunConsole(const QString &sLine, bool bError)
{
    ShellServices().MainWindow().WriteConsole(sLine);
    WriteRunConsoleLog(sLine, bError);
}

// Writes to the log only when the option is on. Empty lines, used as spacing on the console, are
// left out.
void TfrmSqlQuery::WriteRunConsoleLog(const QString &sLine, bool bError)
{
    if (GlobalOption().SqlOutputConsoleLogFile && !sLine.isEmpty())
        ShellServices().MainWindow().WriteConsoleLog(sLine, bError);
}

void TfrmSqlQuery::ClearSqlList()
{
    m_SqlList.clear();
}

// ---- Cancel and compile errors

void TfrmSqlQuery::CancelSql()
{
    // Set before the wait, so a statement that completes by itself in the meantime ends the run in
    // OnSqlTerminate and no further one is sent. A synchronous run sees the flag in its own loop.
    m_bCancelRequest = true;
    QElapsedTimer timer;
    timer.start();
    // Up to two seconds are given for a normal end, with events processed so that the completion
    // can arrive. Only a statement still running after that is cancelled on the connection.
    while (m_bBusyAsyncSql && timer.elapsed() < 2000) {
        QCoreApplication::processEvents();
        if (m_bBusyAsyncSql)
            QThread::msleep(50);
    }
    if (m_bBusyAsyncSql && m_Connection) {
        // The statement may still use its parameters on the worker.
        if (m_Parameters)
            m_RetiredParameters.push_back(m_Parameters);
        m_Connection->CancelAsyncSql();
    }
    TfrmToast::CloseToast();
}

// Result sets are freed second because CancelSql processes events, and a completion arriving then
// can still add one.
void TfrmSqlQuery::ForgetConnection()
{
    CancelSql();
    FreeDataSets();
}

// Shows the compile errors of the procedure in the editor as an extra result set. It applies only
// in procedure mode and does nothing if the text is not a CREATE of a procedure or no errors are
// recorded.
void TfrmSqlQuery::ShowPLSQLError()
{
    if (m_RunOption != roProcedureDDL || !m_Connection)
        return;
    // Only Oracle keeps compile errors in these views; on another product the
    // query would only fail (and in a PostgreSQL transaction abort it).
    if (!dynamic_cast<TDBVendorOp_Oracle *>(m_Connection->VendorOp()))
        return;
    try {
        QString sType, sOwner, sName;
        if (!CheckCreateProcedure(Sql(), sType, sOwner, sName))
            return;
        std::unique_ptr<TDataSet> dataSet = m_Connection->CreateResultSet(PLSQLErrorQuery(sOwner, sName), nullptr, true);
        if (!dataSet || dataSet->RecordCount() == 0)
            return;
        m_nMemoHeightRatio = 0.8;
        dataSet->SetReadOnly(true);
        auto data = std::make_unique<TDataSetData>();
        data->Title = QStringLiteral("PL/SQL Errors");
        // -1 stands in for both times, as no statement of the script was timed for this result
        // set.
        data->Time = -1;
        data->AllTime = -1;
        data->RecordCount = dataSet->RecordCount();
        data->DataSet = std::move(dataSet);
        AddDataSet(std::move(data));
        gridData->SetReadOnly(true);
        m_bStoredProcErrorDataSet = true;
    } catch (const std::exception &e) {
        // Only logged, because this also runs while another error is being handled in FailRun, and
        // a failure here must not take that error's place.
        GlobalLogger().WriteDebug(QStringLiteral("ShowPLSQLError : ") + ExceptionMessage(e));
    }
}
