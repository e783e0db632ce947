/*
 * Drives the SQL query window against PostgreSQL, MySQL-protocol and SQLite databases and checks
 * what a run leaves behind: counters, result sets, dialogs, console lines and history. The fixture
 * puts the global options in a known state, and a test then opens a connection, creates a window
 * on it and runs a script. The effects are read back from the window and from the fake shell,
 * which records its calls and replies to message boxes from a queue. Options are process-wide and
 * the history folder is shared, so options changed by a test have to be put back and history is
 * compared as a difference.
 */
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/SqlQueryWindowFixture.h"
#include "editor/SqlRunChecks.h"
#include "editor/SqlRunHistory.h"
#include "editor/frmSqlHistory.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/SqlDirectives.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "support/TestServers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// One history folder for the tests of this file: each counts the lines it
// adds.
const QString &HistoryDataDir()
{
    // Both statics are built on the first call and live until the process ends. The path is built
    // from the directory object, so that has to be declared first.
    static QTemporaryDir dir;
    static const QString sPath = dir.path() + QLatin1Char('/');
    return sPath;
}

// Returns the non-empty lines of today's log. A file that can't be opened gives an empty list, so
// a count taken before the first run of the day is 0. The date is read on each call, so two counts
// can be compared only if both fall on the same day.
QStringList TodayHistory()
{
    QFile file(QDir(SqlRunHistoryDir()).filePath(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList ss = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // A text ending in a line break leaves an empty last piece: "a\r\nb\r\n" splits into "a", "b"
    // and "", and must count as 2.
    ss.removeAll(QString());
    return ss;
}

// Fixes the run options before a test and restores the saved ones after it. Tests may therefore
// change a saved option halfway through without resetting it themselves.
class SqlQueryRun : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        // The history window keeps its day count in a settings store of the test.
        m_sConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Must follow the read of the old value just above, or TearDown would restore the test's
        // own folder.
        qputenv("XDG_CONFIG_HOME", m_Dir.filePath(QStringLiteral("config")).toUtf8());
        m_Shell.sAppInternalDir = HistoryDataDir();
        TKqOption &o = GlobalOption();
        // Saved before the assignments below overwrite them. The values fill m_Saved by position.
        // SqlErrorAllToAfter is saved although no default is set here, because a test turns it on.
        m_Saved = { o.SqlRunOption, o.SqlHistoryMode, o.SqlErrorStop, o.SqlOutputConsole, o.SqlParameterMode,
            o.SqlCheckUpdateDeleteWhereCheck, o.SqlUseCountConfirm, o.SqlErrorAllToAfter };
        o.SqlRunOption = roAll;
        o.SqlHistoryMode = shmAll;
        o.SqlErrorStop = false;
        o.SqlOutputConsole = false;
        o.SqlParameterMode = spmNone;
        o.SqlCheckUpdateDeleteWhereCheck = true;
        o.SqlUseCountConfirm = false;
    }

    void TearDown() override
    {
        // The window is destroyed first, while the test's options, environment and base fixture
        // are still in place.
        m_Window.reset();
        TKqOption &o = GlobalOption();
        o.SqlRunOption = m_Saved.RunOption;
        o.SqlHistoryMode = m_Saved.HistoryMode;
        o.SqlErrorStop = m_Saved.bErrorStop;
        o.SqlOutputConsole = m_Saved.bConsole;
        o.SqlParameterMode = m_Saved.ParameterMode;
        o.SqlCheckUpdateDeleteWhereCheck = m_Saved.bWhereCheck;
        o.SqlUseCountConfirm = m_Saved.bCountConfirm;
        o.SqlErrorAllToAfter = m_Saved.bAllToAfter;
        SqlQueryWindowTest::TearDown();
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so both
        // cases end up unset.
        if (m_sConfigHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_sConfigHome);
    }

    // Starts a long statement, cancels it and checks the run ends in time
    // without the error dialog.
    void CancelRun(TfrmSqlQuery &Window, const QString &sSql)
    {
        // The 300 ms wait gives the statement time to start on the server. The timer starts only
        // at the cancel, so the 5 second limit measures the cancel itself; a 30 second sleep that
        // ran to its end would exceed it. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        Window.SetSql(sSql);
        ASSERT_TRUE(Window.RunQuery(rmNormalRun, true));
        QTest::qWait(300);
        QElapsedTimer timer;
        timer.start();
        Window.menuSqlCancelClick();
        WaitIdle(Window);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_TRUE(m_Shell.SqlErrorCalls.empty());
    }

    // Text of the newest message box, or an empty string if none was shown, so a missing message
    // fails a comparison instead of reading from an empty list.
    QString LastMessage() const
    {
        return m_Shell.MessageBoxCalls.empty() ? QString() : m_Shell.MessageBoxCalls.back().sText;
    }

    QByteArray m_sConfigHome;
    // The member order has to match the braces in SetUp. Several members are bool, so two swapped
    // ones would still compile and restore the wrong options.
    struct
    {
        TSqlRunOption RunOption;
        TSqlHistoryMode HistoryMode;
        bool bErrorStop;
        bool bConsole;
        TSqlParameterMode ParameterMode;
        bool bWhereCheck;
        bool bCountConfirm;
        bool bAllToAfter;
    } m_Saved {};
};

} // namespace

TEST_F(SqlQueryRun, PostgreSqlErrorsCountedOrStopTheRun)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    const QString sScript = QStringLiteral("select 1; select * from nosuch; select 2;");

    // Other tests in the process write to the same log, so only the growth is checked.
    const int nBefore = int(TodayHistory().size());
    Run(window, sScript);
    // Without the error stop the failure in the middle doesn't end the run: all 3 statements
    // count, 1 as an error, the two good ones leave 2 result sets, and the history gains 3 lines,
    // so the failed statement is logged too.
    EXPECT_EQ(window.SqlCount(), 3);
    EXPECT_EQ(window.SqlErrorCount(), 1);
    EXPECT_EQ(window.DataSetList().size(), 2u);
    // The editor selects the word the server complained about, not the whole statement.
    EXPECT_EQ(window.memoSql->SelText(), QStringLiteral("nosuch"));
    EXPECT_EQ(int(TodayHistory().size()) - nBefore, 3);
    // Errors that don't stop the run are summed up in one message at the end, and the per-error
    // dialog stays closed.
    EXPECT_EQ(LastMessage(), QStringLiteral("1 件のエラーが発生しました。"));
    EXPECT_EQ(m_Shell.nShowConsoleCount, 1);
    EXPECT_TRUE(m_Shell.SqlErrorCalls.empty());
    // No transaction was opened here, so no savepoint name is left; the next test covers the other
    // case.
    EXPECT_TRUE(window.PostgreSQLSavePointName().isEmpty());
    EXPECT_TRUE(window.btSqlRunAll->isEnabled());

    // The same counts when every statement is awaited in turn.
    Run(window, sScript, false);
    EXPECT_EQ(window.SqlCount(), 3);
    EXPECT_EQ(window.SqlErrorCount(), 1);
    EXPECT_EQ(window.DataSetList().size(), 2u);

    window.SetSqlErrorStop(true);
    for (bool bAsync : { true, false }) {
        // Cleared in each round, because exactly one dialog is expected per run.
        m_Shell.SqlErrorCalls.clear();
        const int nStart = int(TodayHistory().size());
        Run(window, sScript, bAsync);
        // The failed statement is included in the count and the third is never reached, hence 2.
        // Only one history line is added, although without the error stop the failed statement was
        // logged as well.
        EXPECT_EQ(window.SqlCount(), 2) << bAsync;
        EXPECT_EQ(int(TodayHistory().size()) - nStart, 1) << bAsync;
        ASSERT_EQ(m_Shell.SqlErrorCalls.size(), 1u) << bAsync;
        EXPECT_EQ(m_Shell.SqlErrorCalls[0].sSql, QStringLiteral("select * from nosuch"));
        EXPECT_EQ(window.LastErrorSql(), QStringLiteral("select * from nosuch"));
        EXPECT_EQ(window.DataSetList().size(), 1u);
    }

    // After a failed run of everything the next run starts after the caret,
    // and the box and the button say so.
    GlobalOption().SqlErrorAllToAfter = true;
    // The error stop set above is still on, so this run ends at its failure. It started as a run
    // of everything, the case in which the option moves the window to running after the caret.
    Run(window, sScript);
    EXPECT_EQ(window.RunOption(), roCaretAfter);
    // Compares the box index with the enum value, so the items must stay in the order of
    // TSqlRunOption.
    EXPECT_EQ(window.cmbRunOption->currentIndex(), int(roCaretAfter));
    // isVisibleTo tells whether the button would show with the window, so the check also holds
    // while the window itself is hidden.
    EXPECT_TRUE(window.btSqlRunAfter->isVisibleTo(&window));
    EXPECT_FALSE(window.btSqlRunAll->isVisibleTo(&window));
}

TEST_F(SqlQueryRun, PostgreSqlSavepointsKeepTheTransactionUsable)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    // Inside a transaction PostgreSQL rejects every statement after an error until a rollback. The
    // last select can give the second result set only if the run went back to a savepoint after
    // the failure.
    connection.BeginTrans();
    Run(window, QStringLiteral("select 1; select * from nosuch; select 2;"));
    EXPECT_EQ(window.SqlErrorCount(), 1);
    EXPECT_EQ(window.DataSetList().size(), 2u);
    // The fixed prefix is followed by at least 16 upper-case hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velq_SP_[0-9A-F]{16,}$")).match(window.PostgreSQLSavePointName()).hasMatch())
        << window.PostgreSQLSavePointName().toStdString();
    // Sent in the same transaction after the run, this would fail if the transaction had been left
    // aborted.
    EXPECT_EQ(connection.Query1(QStringLiteral("select 5")), QStringLiteral("5"));
    connection.RollbackTrans();
}

TEST_F(SqlQueryRun, PostgreSqlCancelEndsTheRunQuietly)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    CancelRun(window, QStringLiteral("select pg_sleep(30)"));
    EXPECT_FALSE(connection.IsBusySql());
    EXPECT_EQ(connection.Query1(QStringLiteral("select 7")), QStringLiteral("7"));

    // The completion of a window closed meanwhile is dropped.
    window.SetSql(QStringLiteral("select pg_sleep(0.3)"));
    ASSERT_TRUE(window.RunQuery(rmNormalRun, true));
    // Destroys the window while its statement is still running; the connection outlives it and is
    // polled below.
    m_Window.reset();
    QElapsedTimer idle;
    idle.start();
    while (connection.IsBusySql() && idle.elapsed() < 5000)
        QTest::qWait(10);
    // Leaves the event loop running a little longer, so a completion that arrives late does so
    // within this test and not after it.
    QTest::qWait(50);
    EXPECT_FALSE(connection.IsBusySql());
}

TEST_F(SqlQueryRun, ForgettingTheConnectionCancelsTheRunAndClosesTheResults)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    // Leaves an open result set first, so that the empty list checked below shows something was
    // closed.
    Run(window, QStringLiteral("select 1 as a"));
    ASSERT_EQ(window.DataSetList().size(), 1u);
    window.SetSql(QStringLiteral("select pg_sleep(30)"));
    ASSERT_TRUE(window.RunQuery(rmNormalRun, true));
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    window.ForgetConnection();
    WaitIdle(window);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(window.DataSetList().empty());
    EXPECT_FALSE(window.GridDataVisible());
    // Abandoned, not closed: once the cancelled statement has ended the
    // session is usable again.
    QElapsedTimer idle;
    idle.start();
    // WaitIdle covers the window only. The connection may stay busy until the server has ended the
    // cancelled statement, so it is awaited separately, for at most 5 seconds.
    while (connection.IsBusySql() && idle.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.Query1(QStringLiteral("select 7")), QStringLiteral("7"));
}

TEST_F(SqlQueryRun, ChecksBeforeAnythingIsSent)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    // Removes tables left by a run that ended early, since the create statements would fail on
    // them.
    connection.ExecuteSQL(QStringLiteral("drop table if exists runchk_a, runchk_b"));
    connection.ExecuteSQL(QStringLiteral("create table runchk_a (x int)"));
    connection.ExecuteSQL(QStringLiteral("create table runchk_b (x int)"));
    TfrmSqlQuery &window = Window(connection);

    // Two UPDATEs, the first without WHERE: the question names both tables.
    m_Shell.Answers.push_back(IDCANCEL);
    window.SetSql(QStringLiteral("update runchk_a set x = 1; update runchk_b set x = 2 where x = 3"));
    // The queued Cancel answers the question, and the refusal reaches the caller as an exception,
    // not as a false result.
    EXPECT_THROW(window.RunQuery(rmNormalRun, true), EVelqAbort);
    EXPECT_EQ(LastMessage(),
        QStringLiteral("WHERE 句のない UPDATE または DELETE 文があります。実行してよろしいですか？\r\rテーブル名: runchk_a,runchk_b"));
    // The second button is the default, so pressing Enter by habit cancels.
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().nFlags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_FALSE(window.BusyAsyncSql());

    // Read-only: the INSERT is refused before it is sent.
    connection.SetIsReadOnly(true);
    window.SetSql(QStringLiteral("select 1; insert into runchk_a values (1)"));
    // Caught by hand so that the message can be compared; reaching the line after the call counts
    // as a failure. The harmless select in front doesn't let the script through.
    try {
        window.RunQuery(rmNormalRun, true);
        ADD_FAILURE() << "no refusal";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), SqlRunText::ReadOnlyQueryOnly);
    }
    connection.SetIsReadOnly(false);
    EXPECT_EQ(connection.Query1(QStringLiteral("select count(*) from runchk_a")), QStringLiteral("0"));

    // Busy: one wait, the message, false.
    {
        // The reservation keeps the connection busy until the end of this block, so the runs after
        // it are not held up.
        TKqBusyReservation reservation = connection.ReserveBusy();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(window.RunQuery(rmNormalRun, true));
        // The lower bound shows that the run waited for the connection before giving up.
        EXPECT_GE(timer.elapsed(), 300);
        EXPECT_EQ(LastMessage(), SqlRunText::ConnectionBusy);
    }

    // Comments only: nothing to run; an empty text: no message.
    m_Shell.MessageBoxCalls.clear();
    window.SetSql(QStringLiteral("-- nothing here"));
    // Having nothing to run is not a failure: the result is true both here and for the empty text.
    EXPECT_TRUE(window.RunQuery(rmNormalRun, true));
    EXPECT_EQ(LastMessage(), SqlRunText::NoSqlToRun);
    m_Shell.MessageBoxCalls.clear();
    window.SetSql(QString());
    EXPECT_TRUE(window.RunQuery(rmNormalRun, true));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());

    // A run during a run, and no database chosen.
    window.SetBusyAsyncSqlForTest(true);
    // Only the flag is set and no statement is running. It has to be cleared again before the next
    // check, which expects a different message.
    window.menuSqlRunClick();
    EXPECT_EQ(LastMessage(), SqlRunText::RunInProgress);
    window.SetBusyAsyncSqlForTest(false);
    // The first entry of the box stands for no database.
    window.cmbDatabase->setCurrentIndex(0);
    window.menuSqlRunClick();
    EXPECT_EQ(LastMessage(), SqlRunText::NoDatabase);
    connection.ExecuteSQL(QStringLiteral("drop table runchk_a, runchk_b"));
}

TEST_F(SqlQueryRun, ProductionDatabaseCancelSendsNothing)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pgprod"),
        velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server) + QStringLiteral(";__DatabaseType=production"));
    // Checked first, because without the production mark the insert would be sent without a
    // question.
    ASSERT_TRUE(connection.IsProductionDatabase());
    connection.ExecuteSQL(QStringLiteral("drop table if exists runprod"));
    connection.ExecuteSQL(QStringLiteral("create table runprod (x int)"));
    TfrmSqlQuery &window = Window(connection);
    m_Shell.Answers.push_back(IDCANCEL);
    window.SetSql(QStringLiteral("insert into runprod values (1)"));
    EXPECT_THROW(window.RunQuery(rmNormalRun, true), EVelqAbort);
    EXPECT_EQ(LastMessage(), QStringLiteral("このデータベースは本番環境（または注意が必要なデータベース）です。"
                                            "検索処理以外のSQLを実行してもよろしいですか？\r\rpgprod"));
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().nFlags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(connection.Query1(QStringLiteral("select count(*) from runprod")), QStringLiteral("0"));
    connection.ExecuteSQL(QStringLiteral("drop table runprod"));
}

TEST_F(SqlQueryRun, ConsoleLinesNoticesAndParameters)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    GlobalOption().SqlOutputConsole = true;
    Run(window, QStringLiteral("select 1 union all select 2"));
    Run(window, QStringLiteral("do $$ begin raise notice 'x'; end $$"));
    // Gives a notice that is delivered through the event loop time to arrive.
    QTest::qWait(50);
    const std::vector<QString> &lines = m_Shell.ConsoleLines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("SQL   : select 1 union all select 2")), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("SQL   : 2 件選択しました。")), lines.end());
    // Counted rather than searched for, so a notice written twice fails. The line carries the
    // connection's name, pg.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("OK    : [pg]: x")), 1);

    GlobalOption().SqlParameterMode = spmCollon;
    int nShown = 0;
    // The handler captures a local by reference, so the previous one is put back right after the
    // run.
    const TShowParameterWindowHandler previous = SetShowParameterWindowHandler([&](bool bModal) {
        EXPECT_FALSE(bModal);
        ++nShown;
    });
    Run(window, QStringLiteral("select :undefined_p_run"));
    SetShowParameterWindowHandler(previous);
    EXPECT_EQ(nShown, 1);
    // An undefined parameter counts as an error of its statement, and the parameter window opens
    // once, not modally.
    EXPECT_EQ(window.SqlErrorCount(), 1);
    EXPECT_EQ(window.LastErrorMessage(), SqlRunText::UndefinedParameter);
}

TEST_F(SqlQueryRun, MariaDbErrorLineAndCancelKeepsSession)
{
    VELQ_TEST_SERVER(server, velqtest::kMySql);
    TKqExConnection &connection = Open(QStringLiteral("my"), velqtest::NativeServerDefinition(QStringLiteral("MySQL"), server));
    TfrmSqlQuery &window = Window(connection);
    Run(window, QStringLiteral("select 1;\nselect 2\nfrom dual\nwhere ))\n;"));
    EXPECT_EQ(window.SqlErrorCount(), 1);
    // Here the whole line is selected. It is the third line of the failing statement but the
    // fourth of the script, so the position within the statement has to be moved by where the
    // statement starts.
    EXPECT_EQ(window.memoSql->SelText(), QStringLiteral("where ))"));

    // A user variable lives as long as its session. Reading 5 after the cancel shows that the
    // session was kept and not replaced by a new connection.
    connection.ExecuteSQL(QStringLiteral("set @velq_kept = 5"));
    CancelRun(window, QStringLiteral("select sleep(30)"));
    EXPECT_EQ(connection.Query1(QStringLiteral("select @velq_kept")), QStringLiteral("5"));
}

TEST_F(SqlQueryRun, SqliteRunShowsResultsAndHistoryWindowListsThem)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("run.db")));
    TfrmSqlQuery &window = Window(connection);
    Run(window, QStringLiteral("create table t (a int);\ninsert into t values (1), (2);\nselect *\nfrom t;"));
    EXPECT_EQ(window.SqlErrorCount(), 0);
    // Of the three statements only the select gives a result set, with the two inserted rows. The
    // ASSERT protects the index access below.
    ASSERT_EQ(window.DataSetList().size(), 1u);
    EXPECT_EQ(window.DataSetList()[0]->RecordCount, 2);
    EXPECT_EQ(window.tabDataSetList->count(), 1);

    TfrmSqlHistory history(nullptr);
    QString sOpened;
    history.OnOpenSql = [&](const QString &sSql) { sOpened = sSql; };
    history.show();
    history.txSearch->setText(QStringLiteral("from t"));
    QTest::mouseClick(history.btSearch, Qt::LeftButton);
    // Other tests share the history, so further matches are allowed.
    ASSERT_GE(history.lstSqlHistory->count(), 1);
    // The list shows a line break as a backslash and an n to keep an entry on one row, while the
    // text box and the opened SQL hold a real CR LF.
    EXPECT_TRUE(history.lstSqlHistory->item(0)->text().endsWith(QStringLiteral("select *\\nfrom t")));
    EXPECT_EQ(history.memoSql->text(), QStringLiteral("select *\r\nfrom t"));
    QTest::mouseClick(history.btSqlEdit, Qt::LeftButton);
    EXPECT_EQ(sOpened, QStringLiteral("select *\r\nfrom t"));
    // Pictures are saved only if the variable names a folder; an ordinary run skips this.
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR")) {
        window.show();
        QTest::qWait(100);
        window.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/run.png"));
        history.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/history.png"));
    }
}

TEST_F(SqlQueryRun, ExecuteStatusCountsTheStatements)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    TfrmSqlQuery &window = Window(connection);
    window.SetSql(QStringLiteral("select 1; select pg_sleep(2); select 2;"));
    ASSERT_TRUE(window.RunQuery(rmNormalRun, true));
    // At 1.3 seconds the run is inside the 2 second sleep of the second statement, so the status
    // reads 2 of 3.
    QTest::qWait(1300);
    EXPECT_EQ(window.lbExecuteStatus->text(), QStringLiteral("SQL実行中... (2/3)"));
    WaitIdle(window);
    EXPECT_EQ(window.lbExecuteStatus->text(), QString());
}

TEST_F(SqlQueryRun, TheErrorDialogShowsTheSqlOfTheStatementThatFailed)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("err.db")));
    TfrmSqlQuery &window = Window(connection);
    // An earlier run's failure, counted without the dialog.
    Run(window, QStringLiteral("select * from nosuch_earlier"));
    EXPECT_EQ(window.SqlErrorCount(), 1);
    ASSERT_TRUE(m_Shell.SqlErrorCalls.empty());

    // A good statement, then one that cannot be sent (its directive refuses a
    // SELECT): the dialog shows the refused statement.
    Run(window, QStringLiteral("select 1;\n-- * BackupToTempTable\nselect 2;"));
    // The dialog opens although the error stop is off, unlike for the earlier failure, which the
    // server reported. It must not show that earlier statement.
    ASSERT_EQ(m_Shell.SqlErrorCalls.size(), 1u);
    EXPECT_EQ(m_Shell.SqlErrorCalls[0].sError, QStringLiteral("BackupToTempTable 疑似命令はDROP TABLEステートメントでのみ使用できます。"));
    EXPECT_TRUE(m_Shell.SqlErrorCalls[0].sSql.contains(QStringLiteral("select 2")))
        << m_Shell.SqlErrorCalls[0].sSql.toStdString();
    EXPECT_EQ(window.DataSetList().size(), 1u);

    // With the error stop, the failed statement's own SQL.
    m_Shell.SqlErrorCalls.clear();
    window.SetSqlErrorStop(true);
    Run(window, QStringLiteral("select 1; select * from nosuch_later; select 3;"));
    ASSERT_EQ(m_Shell.SqlErrorCalls.size(), 1u);
    EXPECT_EQ(m_Shell.SqlErrorCalls[0].sSql, QStringLiteral("select * from nosuch_later"));
}

TEST_F(SqlQueryRun, ADatabaseNoLongerRegisteredIsReportedAndNothingIsSent)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("gone.db")));
    m_State->bOpenRegisteredOnly = true;
    TfrmSqlQuery &window = Window(connection);
    window.show();
    // The definition is deleted while the window still names it.
    m_State->ssDatabases.clear();
    m_State->Connections.clear();
    window.SetSql(QStringLiteral("create table created_anyway (x int)"));
    // The same checks run for both ways of starting a run; the name tells in a failure message
    // which one it was.
    const std::vector<std::pair<const char *, std::function<void()>>> runs = {
        { "RunQuery", [&] { EXPECT_FALSE(window.RunQuery(rmNormalRun, true)); } },
        { "Run command", [&] { window.menuSqlRunClick(); } },
    };
    for (const auto &[pName, fnRun] : runs) {
        m_Shell.MessageBoxCalls.clear();
        m_State->ssOpenDatabaseCalls.clear();
        // Focus starts in the editor in each round, so finding it on the database box afterwards
        // shows that the run moved it.
        window.memoSql->setFocus();
        fnRun();
        EXPECT_EQ(m_State->ssOpenDatabaseCalls, QStringList { QStringLiteral("lite") }) << pName;
        ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u) << pName;
        EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("データベースが見つかりません。")) << pName;
        EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONEXCLAMATION) << pName;
        EXPECT_EQ(window.focusWidget(), window.cmbDatabase) << pName;
        EXPECT_FALSE(window.BusyAsyncSql()) << pName;
    }
    // Asks the database file itself: a count of 0 shows that the create statement never arrived.
    EXPECT_EQ(connection.Query1(QStringLiteral("select count(*) from sqlite_master where name = 'created_anyway'")),
        QStringLiteral("0"));
}

TEST_F(SqlQueryRun, ConsoleLogLinesFollowTheirOwnOption)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("log.db")));
    TfrmSqlQuery &window = Window(connection);
    const QString sQuery = QStringLiteral("SQL   : select 1 union all select 2");
    const QString sSelected = QStringLiteral("SQL   : 2 件選択しました。");
    const QString sFailed = QStringLiteral("SQL   : select * from nosuch_log");
    // Goes through all four combinations, to show that neither option affects the other's output.
    for (const bool bConsole : { false, true }) {
        for (const bool bLog : { false, true }) {
            GlobalOption().SqlOutputConsole = bConsole;
            GlobalOption().SqlOutputConsoleLogFile = bLog;
            m_Shell.ConsoleLines.clear();
            m_Shell.ConsoleLogLines.clear();
            Run(window, QStringLiteral("select 1 union all select 2; select * from nosuch_log"));
            // The error text comes from the database library, so it is taken from the window, and
            // the next line makes sure it isn't empty.
            const QString sError = QStringLiteral("SQL   : ") + window.LastErrorMessage();
            ASSERT_FALSE(window.LastErrorMessage().isEmpty());
            // With the console option on, both statements are listed, each group after an empty
            // line. With it off, the good statement is left out but the failed one and its error
            // still appear: 3 lines instead of 6.
            const std::vector<QString> console = bConsole
                ? std::vector<QString> { QString(), sQuery, sSelected, QString(), sFailed, sError }
                : std::vector<QString> { QString(), sFailed, sError };
            EXPECT_EQ(m_Shell.ConsoleLines, console) << bConsole << bLog;
            // The log has no empty lines and follows only its own option: 4 lines with the console
            // on or off, and none, not even the error, when it is off.
            const std::vector<QString> log
                = bLog ? std::vector<QString> { sQuery, sSelected, sFailed, sError } : std::vector<QString> {};
            EXPECT_EQ(m_Shell.ConsoleLogLines, log) << bConsole << bLog;
        }
    }
}
