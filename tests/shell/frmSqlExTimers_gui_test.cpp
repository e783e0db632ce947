/*
 * These GUI tests drive the main window's periodic work by hand instead of waiting for its timers.
 * A test either calls HeartBeatTick with a chosen phase or raises the timeout signal of a timer
 * found by object name, then looks at the toolbar, the log, the focus or the recorded message
 * boxes. The tests that talk to PostgreSQL also use a real connection, so that running statements,
 * transactions and a lost session are genuine. The remaining tests start a window without
 * databases and check toolbar layout, mouse clicks and wheel handling.
 */
#include "core/MessageBoxFlags.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/SqlExStatusBar.h"
#include "support/LogCapture.h"
#include "support/TestServers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class frmSqlExTimers : public MainWindowServerFixture
{
protected:
    // The file is placed in the caller's temporary directory, so that directory must stay in scope
    // for as long as the database is used.
    static QString Sqlite(const QTemporaryDir &Dir, const QString &sName)
    {
        return QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=")
            + Dir.filePath(sName + QStringLiteral(".db"));
    }
    // The heart, its count and the in-transaction mark after one tick at a
    // phase: "H" or "-", the count, "T" or "-", and the next interval.
    static QString Tick(TfrmSqlEx &Window, int nPhase)
    {
        // The tick has to come first, because the widgets read on the next lines show what it has
        // just set. "H1- 50" therefore reads: heart shown, one statement running, no transaction
        // mark, next tick in 50 ms. isHidden() asks for the widget's own hidden state, so the
        // answer does not depend on whether its parents are on screen.
        const int nInterval = Window.HeartBeatTick(nPhase);
        return QString(Window.HeartBeatImage()->isHidden() ? u'-' : u'H') + Window.HeartBeatLabel()->text()
            + QString(Window.InTransactionMark()->isHidden() ? u'-' : u'T') + u' ' + QString::number(nInterval);
    }
    // Stands in for one expiry of TimerInterval. A failed assertion here leaves only this helper,
    // and the calling test goes on.
    static void RunHousekeeping(TfrmSqlEx &Window)
    {
        auto *pTimer = Window.findChild<QTimer *>(QStringLiteral("TimerInterval"));
        ASSERT_NE(pTimer, nullptr);
        // Signals can be invoked by name through the meta-object, so the connected handlers run
        // now, without waiting for the interval.
        QMetaObject::invokeMethod(pTimer, "timeout");
    }
    // Keeps the order in which the lines were logged, which lets a caller check the sequence of
    // statements by index.
    static QStringList SqlLines(TLogCapture &Log)
    {
        QStringList ssLines;
        for (const QString &sLine : Log.Lines(QStringLiteral("I")))
            if (sLine.startsWith(QStringLiteral("SQL: ")))
                ssLines << sLine;
        return ssLines;
    }
};

} // namespace

TEST_F(frmSqlExTimers, TheHeartBeatsWhileAStatementRunsAndTheMarkShowsATransaction)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmSqlEx &Window
        = StartWindow({ { QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg) } });
    TKqExConnection *pPg = Window.GetConnection(QStringLiteral("pg"));
    ASSERT_NE(pPg, nullptr);
    // The idle state: no heart, an empty count, no mark and the slow pace of 500 ms.
    EXPECT_EQ(Tick(Window, 50), QStringLiteral("-- 500"));

    bool bDone = false;
    // The sleep of 1.5 seconds keeps the statement running while the ticks below are checked. The
    // callback writes to the local bDone, so the test has to wait for it before it ends.
    pPg->ExecuteSQLAsync(QStringLiteral("select pg_sleep(1.5)"), nullptr,
        [&](TKqExConnection &, std::int32_t, const QString &, std::unique_ptr<TDataSet>, quint32, quint32) {
            bDone = true;
        });
    // The statement starts asynchronously, so a tick taken straight away could still find nothing
    // running.
    ASSERT_TRUE(QTest::qWaitFor([] { return TKqExConnection::GetRunningCount() > 0; }, 2000));
    // While the statement runs, the phase decides only about the picture: shown at 50, hidden at
    // 150, shown again at 250. The count of 1 and the fast pace stay the same through all three.
    EXPECT_EQ(Tick(Window, 50), QStringLiteral("H1- 50"));
    EXPECT_EQ(Tick(Window, 150), QStringLiteral("-1- 50"));
    EXPECT_EQ(Tick(Window, 250), QStringLiteral("H1- 50"));
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty()) {
        QWidget *pToolbar = Window.findChild<QWidget *>(QStringLiteral("pnlToolbar"));
        EXPECT_TRUE(pToolbar->grab().save(sDir + QStringLiteral("/toolbar-heartbeat.png")));
    }
    // The timer itself takes the fast pace.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.HeartBeatTimer()->interval() == 50; }, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bDone; }, 5000));
    EXPECT_EQ(Tick(Window, 50), QStringLiteral("-- 500"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.HeartBeatTimer()->interval() == 500; }, 2000));

    // An open transaction blinks its own mark without a heart or a count. Phase 500 shows it and
    // asks for 50 ms, phase 1500 hides it and asks for 500 ms.
    Window.BeginTrans(QStringLiteral("pg"));
    EXPECT_EQ(Tick(Window, 500), QStringLiteral("-T 50"));
    EXPECT_EQ(Tick(Window, 1500), QStringLiteral("-- 500"));
    Window.RollbackTrans(QStringLiteral("pg"));
    // Phase 500 again, the one that showed the mark above, so its absence comes from the rollback
    // and not from the blinking.
    EXPECT_EQ(Tick(Window, 500), QStringLiteral("-- 500"));
}

TEST_F(frmSqlExTimers, PostedRowsReachTheLogOnceAsSql)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    QTemporaryDir Files;
    // A table of this process on the shared server.
    const QString sPgTable = QStringLiteral("timer_rows_%1").arg(QCoreApplication::applicationPid());
    const QList<std::pair<QString, QString>> Databases { { QStringLiteral("lite"),
                                                             Sqlite(Files, QStringLiteral("lite")) },
        { QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg) } };
    TfrmSqlEx &Window = StartWindow(Databases);
    for (const auto &[sName, sDefinition] : Databases) {
        TKqExConnection *pConnection = Window.GetConnection(sName);
        ASSERT_NE(pConnection, nullptr) << sName.toStdString();
        const QString sTable = sName == QLatin1String("pg") ? sPgTable : QStringLiteral("timer_rows");
        // Clears a table that an earlier, interrupted run may have left under the same name.
        pConnection->ExecuteSQL(QStringLiteral("drop table if exists ") + sTable);
        pConnection->ExecuteSQL(
            QStringLiteral("create table %1 (id integer primary key, name varchar(20))").arg(sTable));
        pConnection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'one'), (2, 'two')").arg(sTable));
        // The order by id fixes which row is which: the edit below hits row 1, and Next() moves on
        // to row 2, which is deleted.
        std::unique_ptr<TDataSet> DataSet = pConnection->CreateResultSet(
            QStringLiteral("select * from %1 order by id").arg(sTable), nullptr, true, false, true);
        DataSet->Edit();
        DataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("uno"));
        DataSet->Post();
        DataSet->Next();
        DataSet->Delete();
        pConnection->ConnectionProvider()->ApplyUpdate(*DataSet);

        // Created after ApplyUpdate, so that the lines counted below belong to the housekeeping
        // runs.
        TLogCapture Log;
        RunHousekeeping(Window);
        // The second run must add nothing. If the first one left the statements in place, the log
        // would hold four lines instead of two.
        RunHousekeeping(Window);
        const QStringList ssLines = SqlLines(Log);
        ASSERT_EQ(ssLines.size(), 2) << sName.toStdString() << ssLines.join(u'\n').toStdString();
        EXPECT_TRUE(ssLines[0].startsWith(QStringLiteral("SQL: UPDATE "))) << ssLines[0].toStdString();
        EXPECT_TRUE(ssLines[1].startsWith(QStringLiteral("SQL: DELETE FROM "))) << ssLines[1].toStdString();
        // The housekeeping has already taken the statements from the connection, so nothing is
        // left to take here.
        EXPECT_TRUE(pConnection->TakeGeneratedStatements().isEmpty());
        pConnection->ExecuteSQL(QStringLiteral("drop table ") + sTable);
    }
}

// Each position is computed from its right-hand neighbour, starting at the toolbar's right edge,
// so one control that is off shows up in the checks after it.
TEST_F(frmSqlExTimers, TheToolbarKeepsItsRightHandControlsInPlace)
{
    TfrmSqlEx &Window = StartWindow({});
    QComboBox *pPersona = Window.AiPersonaBox();
    pPersona->show();
    const auto button = [&](const char *pName) {
        return Window.findChild<QToolButton *>(QLatin1String(pName));
    };
    // Two widths show that the controls follow the right edge; fixed positions could pass at one
    // width but not at both.
    for (const int nWidth : { 900, 1600 }) {
        Window.resize(nWidth, 700);
        QApplication::processEvents();
        QWidget *pToolbar = Window.findChild<QWidget *>(QStringLiteral("pnlToolbar"));
        const int nRight = pToolbar->width();
        QLabel *pHeart = Window.HeartBeatImage();
        // With a toolbar 900 wide and a heart 16 wide, x must be 900 - 16 - 3 = 881. A home page
        // button 24 wide then starts at 881 - 24 - 5 = 852.
        EXPECT_EQ(pHeart->x(), nRight - pHeart->width() - 3) << nWidth;
        EXPECT_EQ(Window.HeartBeatLabel()->x(), nRight - Window.HeartBeatLabel()->width() - 2) << nWidth;
        EXPECT_EQ(button("btHomepage")->x(), pHeart->x() - button("btHomepage")->width() - 5) << nWidth;
        EXPECT_EQ(button("btHelp")->x(), button("btHomepage")->x() - button("btHomepage")->width()) << nWidth;
        EXPECT_EQ(button("btWorkspace")->x(), button("btHelp")->x() - button("btHelp")->width()) << nWidth;
        EXPECT_EQ(pPersona->x(), button("btWorkspace")->x() - pPersona->width()) << nWidth;
        // QRect::right() is the last column inside the rectangle, so a strict "less than" means
        // that the two controls do not overlap.
        EXPECT_LT(Window.TransactionListButton()->geometry().right(), pPersona->x()) << nWidth;
        const TSqlExStatusBar *pStatus = Window.findChild<TSqlExStatusBar *>();
        int nOthers = 0;
        for (int i = 1; i < pStatus->PanelCount(); ++i)
            nOthers += pStatus->PanelWidth(i);
        // Panel 0 takes what the others leave, less 10. In a bar 900 wide whose other panels add
        // up to 300, it is 590 wide.
        EXPECT_EQ(pStatus->PanelWidth(0), pStatus->width() - nOthers - 10) << nWidth;
        if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty()) {
            EXPECT_TRUE(Window.grab().save(sDir + QStringLiteral("/main-window-%1.png").arg(nWidth)));
        }
    }
}

TEST_F(frmSqlExTimers, AClickOnTheHeartOpensTheConnectionStatus)
{
    TfrmSqlEx &Window = StartWindow({});
    int nShown = 0;
    IMainWindowService::TObjectToolWindows Tools;
    Tools.ConnectionStatus = [&nShown] { ++nShown; };
    Window.RegisterObjectToolWindows(std::move(Tools));
    QWidget *pToolbar = Window.findChild<QWidget *>(QStringLiteral("pnlToolbar"));
    // The heart is hidden while nothing runs; its place still answers.
    ASSERT_TRUE(Window.HeartBeatImage()->isHidden());
    // The click goes to the toolbar, at the place where the hidden heart would be, because the
    // heart itself is not there to receive it.
    QTest::mouseClick(pToolbar, Qt::LeftButton, {}, Window.HeartBeatImage()->geometry().center());
    EXPECT_EQ(nShown, 1);
    // A click elsewhere on the toolbar must leave the count at 1.
    QTest::mouseClick(pToolbar, Qt::LeftButton, {}, QPoint(pToolbar->width() / 2, 50));
    EXPECT_EQ(nShown, 1);
}

TEST_F(frmSqlExTimers, TheFilterBoxHoldsTheTreeStillAndLosesTheFocusWhenItsLineGoes)
{
    TfrmSqlEx &Window = StartWindow({});
    TDBTreeView *pTree = Window.DatabaseTreeView();
    // Enough rows to overflow the view. Without a scroll range the wheel could not move the bar,
    // and the checks below would prove nothing, hence the assertion on the maximum.
    for (int i = 0; i < 80; ++i)
        Window.TreeModel().Root()->AddChild(QStringLiteral("node %1").arg(i));
    pTree->expandAll();
    QApplication::processEvents();
    QScrollBar *pBar = pTree->verticalScrollBar();
    ASSERT_GT(pBar->maximum(), 0);
    // Turns the wheel one notch down (-120) over the tree and answers whether the bar moved.
    // sendEvent delivers synchronously, so the value can be compared right after it.
    const auto wheel = [&] {
        QWidget *pViewport = pTree->viewport();
        const int nBefore = pBar->value();
        QWheelEvent Event(QPointF(20, 20), pViewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pViewport, &Event);
        return pBar->value() != nBefore;
    };
    // No box: the tree scrolls as before.
    EXPECT_TRUE(wheel());
    QLineEdit *pFilter = Window.FilterBox();
    pFilter->setGeometry(0, 0, 80, 20);
    pFilter->show();
    Window.activateWindow();
    // A widget has the keyboard focus only in an active window, so hasFocus() would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    pFilter->setFocus();
    ASSERT_TRUE(pFilter->hasFocus());
    EXPECT_FALSE(wheel());
    // No filter line under the box: the housekeeping gives the tree the focus.
    RunHousekeeping(Window);
    EXPECT_FALSE(pFilter->hasFocus());
}

TEST_F(frmSqlExTimers, ADroppedConnectionIsReportedOnceByItsTimer)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg);
    TfrmSqlEx &Window = StartWindow({ { QStringLiteral("pg"), sDefinition } });
    auto *pTimer = Window.findChild<QTimer *>(QStringLiteral("timerCheckDatabaseConnections"));
    ASSERT_NE(pTimer, nullptr);
    EXPECT_EQ(pTimer->interval(), 10000);
    EXPECT_TRUE(pTimer->isActive());
    TKqExConnection *pVictim = Window.GetConnection(QStringLiteral("pg"));
    // Asks for the server process behind this connection while it still works; the process is
    // ended below.
    const QString sPid = pVictim->Query1(QStringLiteral("select pg_backend_pid()"));
    const auto Admin = Outside(sDefinition);
    // Sent over the second connection, since a session that ends itself could not return the
    // answer. With a timeout of 20000 ms the function waits for the process to be gone, so "true"
    // means that the session has really ended.
    ASSERT_EQ(Admin->Query1(QStringLiteral("select pg_terminate_backend(%1, 20000)::text").arg(sPid)),
        QStringLiteral("true"));
    // The first statement after the loss fails, which is where the client side meets the broken
    // connection.
    EXPECT_ANY_THROW(pVictim->ExecuteSQL(QStringLiteral("select 1")));
    // Cleared after the failing statement, so that only messages raised by the timer are counted.
    m_Fake.MessageBoxCalls.clear();
    QMetaObject::invokeMethod(pTimer, "timeout");
    // The second expiry must stay silent: the list below holds one text, not two.
    QMetaObject::invokeMethod(pTimer, "timeout");
    EXPECT_EQ(m_Fake.MessageTexts(),
        QStringList {
            QStringLiteral("データベース接続がサーバー（または通信経路）側の問題により切断されました。: pg") });
    EXPECT_TRUE(m_Fake.SqlErrorCalls.empty());
    EXPECT_EQ(Window.GetConnection(QStringLiteral("pg")), nullptr);
}
