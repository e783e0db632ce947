/*
 * Runs statements in the SQL editor window over real SQLite and PostgreSQL connections and checks
 * what happens to their results: tabs, fetching, cell editing, held edits, transactions and
 * closing. SqlQueryResults saves the option values, sets known ones and writes the old ones back
 * after destroying the window; SqlQueryGridEvents adds a small table with text, date, timestamp
 * and blob columns. A test typically calls Run, takes the rows from DataSet or DataSetList, acts
 * on the grid or menus, and compares the outcome with the database or with the calls recorded in
 * m_Shell. A new run replaces the result sets, so data set pointers are fetched again after it.
 */
#include "core/DataSet.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "core/Field.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/SqlQueryWindowFixture.h"
#include "editor/frmShowSql.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"
#include "support/LogCapture.h"
#include "support/TestServers.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/PlatformMessageBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/frmCalendar.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QStyleHints>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The options the tests change (fetch size and row limit: the base's).
auto Options()
{
    TKqOption &o = GlobalOption();
    // The tuple holds references: reading it copies the options out, and assigning to it writes
    // them back. The order and types here must agree with those of m_Saved.
    return std::tie(o.SqlRunOption, o.SqlUseCountConfirm, o.SqlOutputConsole, o.SqlCheckUpdateDeleteWhereCheck,
        o.SqlUpdatableResultSet, o.SqlBackgroundFetch, o.RSCachedUpdates, o.DBAutoTransaction);
}

// The editor window over a real connection, with the options of result
// editing and fetching put back after each test.
class SqlQueryResults : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        TKqOption &o = GlobalOption();
        // Saved before the lines below change the options; taken later, the test's own values
        // would be the ones restored.
        m_Saved = Options();
        o.SqlRunOption = roAll;
        o.SqlUseCountConfirm = false;
        o.SqlOutputConsole = false;
        o.SqlCheckUpdateDeleteWhereCheck = false;
        o.SqlUpdatableResultSet = true;
    }

    void TearDown() override
    {
        // The window is destroyed before the options change back, so no live window sees them
        // switch.
        m_Window.reset();
        Options() = m_Saved;
        SqlQueryWindowTest::TearDown();
    }

    TKqExConnection &OpenSqlite()
    {
        return Open(QStringLiteral("lite"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("r.db")));
    }

    // Polls while events keep running, which timers and queued results need in order to make
    // progress. The condition is asked once more at the end, so one that comes true just at the
    // time limit still counts.
    static bool WaitFor(const std::function<bool()> &fnDone, int nMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!fnDone() && timer.elapsed() < nMs)
            QTest::qWait(10);
        return fnDone();
    }

    // Plain values, not references, so this is a copy that later changes to the options do not
    // touch.
    std::tuple<TSqlRunOption, bool, bool, bool, bool, bool, bool, bool> m_Saved;
};

// Finds the open window that shows a statement, or returns null. A closed window may still be
// among the top-level widgets, hence the test for visibility.
TfrmShowSql *ShownSqlWindow()
{
    for (QWidget *pWidget : QApplication::topLevelWidgets())
        if (auto *pShow = qobject_cast<TfrmShowSql *>(pWidget); pShow && pShow->isVisible())
            return pShow;
    return nullptr;
}

} // namespace

TEST_F(SqlQueryResults, TabsKeepTheirViewStateColourChoiceAndShowTheirSqlOnADoublePress)
{
    TfrmSqlQuery &window = Window(OpenSqlite());
    Run(window, QStringLiteral("select 1 as a, 2 as b union all select 3, 4;\nselect 5 as c;\nselect 6 as d;"));
    QTabBar &tabs = *window.tabDataSetList;
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.tabText(2), QStringLiteral("No.3"));
    EXPECT_EQ(tabs.tabRect(0).width(), ResultTabWidth(tabs.width(), 3, 1.0));

    tabs.setCurrentIndex(0);
    // The choice belongs to the tab that is current now. The checks below leave the tab, see an
    // empty choice and no selection, and find both again on returning.
    window.SetColorChoiceFields(QStringLiteral("a"));
    TDataSet &first = *window.DataSetList()[0]->DataSet;
    first.Last();
    // The bookmark marks the last row, so a selection restored to the first row would be noticed.
    window.gridData->SetSelectedRows({ first.GetBookmark() });
    tabs.setCurrentIndex(1);
    EXPECT_EQ(window.ColorChoiceFields(), QString());
    EXPECT_EQ(window.gridData->SelectedCount(), 0);
    tabs.setCurrentIndex(0);
    EXPECT_EQ(window.ColorChoiceFields(), QStringLiteral("a"));
    EXPECT_EQ(window.gridData->SelectedRows(), QList<QByteArray> { first.GetBookmark() });

    // The press that changes the tab starts no double press.
    const QPoint second = tabs.tabRect(1).center();
    // The first tab is current at this point, so the first click only switches and the second must
    // not count as its pair.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, second);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, second);
    EXPECT_EQ(ShownSqlWindow(), nullptr);
    // Waiting out the double-click time keeps the next press from being paired with the previous
    // one.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The second tab is already current now, so both clicks land on the same tab and open its
    // statement.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, second);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, second);
    TfrmShowSql *pShow = ShownSqlWindow();
    ASSERT_NE(pShow, nullptr);
    EXPECT_EQ(pShow->windowTitle(), QStringLiteral("SQL : No.2"));
    // The statement comes without its semicolon and without the line break before it.
    EXPECT_EQ(pShow->GetSQL(), QStringLiteral("select 5 as c"));
    // Pictures are saved only when the environment variable names a directory; the checks do not
    // depend on them.
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR")) {
        window.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/tabs.png"));
        pShow->grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/showsql.png"));
    }
    pShow->close();

    // A press on the current tab, then one on another tab within the
    // double-click time: the tab changes, and no SQL window opens.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, second);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(0).center());
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(ShownSqlWindow(), nullptr);

    // Ctrl+PageDown on the last tab is consumed without effect.
    tabs.setCurrentIndex(2);
    // The keys go to the grid this time, not to the editor. The last tab does not wrap round to
    // the first.
    QTest::keyClick(window.gridData, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs.currentIndex(), 2);
    QTest::keyClick(window.gridData, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs.currentIndex(), 1);
}

TEST_F(SqlQueryResults, BackgroundFetchReadsTheRestWhileTheWindowWorksAndFetchAllStopsAtTheLimit)
{
    TKqOption &o = GlobalOption();
    o.SqlBackgroundFetch = true;
    // A small fetch size against 20000 rows makes sure that most rows are still unread when Run
    // returns.
    o.DBFetchSize = 100;
    TfrmSqlQuery &window = Window(OpenSqlite());
    const QString sRows = QStringLiteral(
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 20000) select x from c");
    Run(window, sRows);
    TDataSet &rows = *window.DataSetList()[0]->DataSet;
    EXPECT_LT(rows.RecordCount(), 20000);
    EXPECT_TRUE(window.Timer_FetchDataSet->isActive());
    EXPECT_FALSE(window.pnlBackgroundFetch->isHidden());
    // A key in the grid puts the next slice off.
    QTest::keyClick(window.gridData, Qt::Key_Down);
    // After a key press the next slice waits 2000 ms, so that reading does not get in the way of
    // moving about in the grid.
    EXPECT_EQ(window.Timer_FetchDataSet->interval(), 2000);
    ASSERT_TRUE(WaitFor([&] { return rows.FetchedAll(); }));
    EXPECT_EQ(rows.RecordCount(), 20000);
    // Waited for on its own, since the last row can arrive before the timer has been stopped.
    EXPECT_TRUE(WaitFor([&] { return !window.Timer_FetchDataSet->isActive(); }));
    EXPECT_TRUE(window.pnlBackgroundFetch->isHidden());

    // Fetch all with a row limit from the first row stops at the limit.
    o.DBMaxRecords = 1000;
    // The limit is off for the run itself, and the result must still stop at 1000 when the rest is
    // fetched by the button.
    window.SetEnableMaxRecords(false);
    Run(window, sRows);
    TDataSet &limited = *window.DataSetList()[0]->DataSet;
    // Fewer rows than the limit must be held, otherwise the button would have nothing left to do.
    ASSERT_LT(limited.RecordCount(), 1000);
    // Stops the timed reading, so the rows added from here on come from the button.
    window.btStopBackgroundFetchClick();
    QTest::mouseClick(window.btFetchAll, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window.FetchAllRunning(); }));
    EXPECT_EQ(limited.RecordCount(), 1000);
    // Reading the rest did not move the cursor from the first row.
    EXPECT_EQ(limited.RecNo(), 1);
}

TEST_F(SqlQueryResults, FetchAllJoinsRowsInOrderWhileTheGridReadsOnAndEscEndsIt)
{
    TKqOption &o = GlobalOption();
    o.SqlBackgroundFetch = true;
    o.DBFetchSize = 100;
    o.DBMaxRecords = 0;
    TfrmSqlQuery &window = Window(OpenSqlite());
    // The query numbers its rows from 1, so each value equals its position and a misplaced row
    // shows at once.
    const QString sRows = QStringLiteral(
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < %1) select x from c");
    Run(window, sRows.arg(50000));
    TDataSet &rows = *window.DataSetList()[0]->DataSet;
    window.btStopBackgroundFetchClick();
    QTest::mouseClick(window.btFetchAll, Qt::LeftButton);
    // The click returns while the read is still going on; the move below is meant to happen during
    // it.
    ASSERT_TRUE(window.FetchAllRunning());
    // At once, while the read holds the connection's reservation: the grid's
    // own move past the rows held waits for the read and takes the rows as
    // they come, never finding the connection busy.
    rows.SetRecNo(20000);
    EXPECT_EQ(rows.Fields(0)->AsInteger(), 20000);
    ASSERT_TRUE(WaitFor([&] { return !window.FetchAllRunning(); }));
    ASSERT_EQ(rows.RecordCount(), 50000);
    EXPECT_TRUE(rows.FetchedAll());
    // The cursor stays where the grid put it, also after the rest of the rows has been added.
    EXPECT_EQ(rows.RecNo(), 20000);
    int nRecNo = 1;
    // Two readers supplied these rows. Going through all of them shows that none is missing,
    // doubled or out of place where their parts meet.
    for (rows.First(); !rows.Eof(); rows.Next(), ++nRecNo)
        ASSERT_EQ(rows.Fields(0)->AsInteger(), nRecNo);

    // The result is large enough for Esc to arrive long before the last row.
    Run(window, sRows.arg(5000000));
    TDataSet &many = *window.DataSetList()[0]->DataSet;
    window.btStopBackgroundFetchClick();
    QTest::mouseClick(window.btFetchAll, Qt::LeftButton);
    QTest::keyClick(window.gridData, Qt::Key_Escape);
    // The shorter limit of five seconds is part of the check: Esc has to end the read promptly.
    ASSERT_TRUE(WaitFor([&] { return !window.FetchAllRunning(); }, 5000));
    EXPECT_LT(many.RecordCount(), 5000000);
    EXPECT_FALSE(many.FetchedAll());
}

// A result of every kind of cell button: text, date, timestamp and blob.
class SqlQueryGridEvents : public SqlQueryResults
{
protected:
    TfrmSqlQuery &Shown()
    {
        TfrmSqlQuery &window = Window(OpenSqlite());
        window.show();
        // The second row has NULL in its date, timestamp and blob. Creating and filling the table
        // is a run of its own, so the select below becomes the current result.
        Run(window, QStringLiteral("create table g (id integer primary key, v text, d date, ts timestamp, b blob);\n"
                                   "insert into g values (1, 'a', '2024-01-02', '2024-01-02 03:04:05', x'0102'),"
                                   " (2, 'b', null, null, null);"));
        Run(window, QStringLiteral("select * from g order by id"));
        return window;
    }

    // The cell button follows the selection once the grid has settled.
    static void Select(TfrmSqlQuery &Window, const char *pField)
    {
        Window.gridData->SetSelectedField(Window.DataSet()->FieldByName(QLatin1String(pField)));
        QCoreApplication::processEvents();
    }

    // The grid option that keeps the cell editor open is what Enter and a double click toggle, so
    // it tells whether cells are being edited.
    static bool Editing(const TfrmSqlQuery &Window) { return Window.gridData->Options().testFlag(goAlwaysShowEditor); }
};

TEST_F(SqlQueryGridEvents, EnterAndDoubleClicksToggleCellEditingAndBinaryCellsOpenTheBlobEditor)
{
    TfrmSqlQuery &window = Shown();
    TKVDBGrid &grid = *window.gridData;
    grid.setFocus();
    Select(window, "v");
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_TRUE(Editing(window));
    EXPECT_TRUE(grid.InplaceEditorVisible());
    // The cell editor passes Enter on to the window's handler.
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    // Sent to the cell editor itself, which has the keyboard during editing, to check that the key
    // reaches the same toggle.
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(Editing(window));
    EXPECT_FALSE(grid.InplaceEditorVisible());

    Select(window, "b");
    QTest::keyClick(&grid, Qt::Key_Return);
    // A blob cell is not edited in place: Enter hands the field to the blob editor and leaves the
    // grid's editing mode off.
    EXPECT_EQ(m_Shell.BlobEditorFields, std::vector<QString> { QStringLiteral("b") });
    EXPECT_FALSE(Editing(window));

    Select(window, "v");
    // Worked out after the selection, because the grid may scroll to bring the field into view.
    const QPoint cell = grid.CellRect(grid.Col(), grid.Row()).center();
    // Two double clicks on the same cell switch editing on and then off again.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_TRUE(Editing(window));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_FALSE(Editing(window));
    // A double click on a title belongs to the title.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(grid.Col(), 0).center());
    EXPECT_FALSE(Editing(window));
}

TEST_F(SqlQueryGridEvents, ARealDoubleClickOnATitleWritesItsLabelIntoTheEditor)
{
    TfrmSqlQuery &window = Shown();
    TKVDBGrid &grid = *window.gridData;
    window.memoSql->setText(QString());
    // Lets the double-click time pass so that no earlier press is taken for the first half of this
    // one.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    // Through the window system, which delivers the second press as the
    // double click alone.
    QWidget *pTop = grid.window();
    // The click goes to the top-level window, so the place is converted to its coordinates. One
    // past the indicator is the second field, "v", after "id".
    const QPoint pos = grid.viewport()->mapTo(pTop, grid.CellRect(grid.IndicatorOffset() + 1, 0).center());
    QTest::mouseDClick(pTop->windowHandle(), Qt::LeftButton, {}, pos);
    EXPECT_EQ(window.memoSql->text(), QStringLiteral("v"));
}

TEST_F(SqlQueryGridEvents, TheTopLeftCellSelectsEveryRowAndATitleDoesNot)
{
    TfrmSqlQuery &window = Shown();
    TKVDBGrid &grid = *window.gridData;
    // The top-left cell exists only if the grid has a fixed column; without one the last click
    // would hit a title.
    ASSERT_GT(grid.FixedCols(), 0);
    // Cell (1, 0) is the title of the first field and selects nothing. Cell (0, 0) is the corner
    // and selects both rows.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(1, 0).center());
    EXPECT_EQ(grid.SelectedCount(), 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(0, 0).center());
    EXPECT_EQ(grid.SelectedCount(), 2);
}

TEST_F(SqlQueryGridEvents, DateCellButtonsPickOnTheCalendarAndOthersOpenTheBlobEditor)
{
    TfrmSqlQuery &window = Shown();
    TKVDBGrid &grid = *window.gridData;
    TDataSet &rows = *window.DataSet();
    // One round with the calendar: the field, what is picked, whether OK or Cancel is pressed, and
    // the value the cell must then hold. An invalid time leaves the time control alone.
    struct TCase
    {
        const char *pField;
        QDate Date;
        QTime Time;
        bool bOk;
        QDateTime Expected;
    };
    // A date field takes midnight, a timestamp takes the chosen time, and a cancelled choice
    // leaves the stored value of row 1.
    const TCase cases[] = {
        { "d", QDate(2025, 3, 4), QTime(), true, QDateTime(QDate(2025, 3, 4), QTime(0, 0)) },
        { "ts", QDate(2025, 3, 4), QTime(6, 7, 8), true, QDateTime(QDate(2025, 3, 4), QTime(6, 7, 8)) },
        { "ts", QDate(2030, 1, 1), QTime(1, 2, 3), false, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)) },
    };
    for (const TCase &c : cases) {
        // Drops the edit left by the previous round, so every case starts from the stored first
        // row.
        rows.Cancel();
        rows.First();
        Select(window, c.pField);
        EXPECT_EQ(grid.Columns()->Items(rows.FieldByName(QLatin1String(c.pField))->Index())->ButtonStyle(), cbmEllipsis);
        ASSERT_TRUE(grid.EllipsisButton()->isVisible()) << c.pField;
        bool bTimeEnabled = false;
        // Queued before the click, because the click does not return until the calendar closes.
        // The timer fires inside the dialog's own event loop, where the calendar is the active
        // modal widget.
        QTimer::singleShot(0, [&] {
            auto *pCalendar = qobject_cast<TfrmCalendar *>(QApplication::activeModalWidget());
            ASSERT_NE(pCalendar, nullptr);
            bTimeEnabled = pCalendar->TimePicker->isEnabled();
            pCalendar->Calendar->setSelectedDate(c.Date);
            if (c.Time.isValid())
                pCalendar->TimePicker->setTime(c.Time);
            if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR") && c.Time.isValid())
                pCalendar->grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/calendar.png"));
            (c.bOk ? pCalendar->btOk : pCalendar->btCancel)->click();
        });
        grid.EllipsisButton()->click();
        // The time can be chosen for the timestamp field but not for the plain date.
        EXPECT_EQ(bTimeEnabled, QLatin1String(c.pField) == QLatin1String("ts"));
        // The row is in edit state after Cancel too, although its value has not changed.
        EXPECT_EQ(rows.State(), dsEdit);
        EXPECT_EQ(DateTimeToQDateTime(rows.FieldByName(QLatin1String(c.pField))->AsDateTime()), c.Expected) << c.pField;
    }
    rows.Cancel();
    // Text of SQLite is a memo and gets the button too; a number does not.
    EXPECT_EQ(grid.Columns()->Items(rows.FieldByName(QStringLiteral("id"))->Index())->ButtonStyle(), cbmAuto);
    Select(window, "b");
    // The button on a blob cell opens the blob editor instead of the calendar.
    grid.EllipsisButton()->click();
    EXPECT_EQ(m_Shell.BlobEditorFields, std::vector<QString> { QStringLiteral("b") });
}

TEST_F(SqlQueryGridEvents, ADoubleClickOnACompileErrorListPutsTheCaretOnTheError)
{
    TfrmSqlQuery &window = Window(OpenSqlite());
    window.show();
    // Imitates a list of compile errors with columns for line, column and message, so that no
    // server with stored procedures is needed.
    Run(window, QStringLiteral("select 2 as \"行\", 4 as \"列\", 'boom' as \"メッセージ\""));
    // The mark makes the window treat this ordinary result as an error list; it must follow the
    // run that produced the rows.
    window.SetStoredProcErrorDataSetForTest(true);
    window.memoSql->setText(QStringLiteral("create procedure p\nbegin xyz;\nend"));
    TKVDBGrid &grid = *window.gridData;
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(grid.FixedCols(), 1).center());
    EXPECT_EQ(window.memoSql->Row(), 1);
    EXPECT_EQ(window.memoSql->Col(), 3);
    // In an error list the double click moves the caret and does not start cell editing.
    EXPECT_FALSE(grid.Options().testFlag(goAlwaysShowEditor));
}

TEST_F(SqlQueryResults, TheRunOptionPanelFloatsUnderTheRunButtonWhileTheMouseStaysNear)
{
    GlobalOption().DBMaxRecords = 500;
    TfrmSqlQuery &window = Window(OpenSqlite());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The cursor is placed in screen coordinates, so each centre is converted to them.
    const auto centreOf = [](const QWidget *pWidget) { return pWidget->mapToGlobal(pWidget->rect().center()); };
    window.SetRunOption(roCaretPos);
    QCursor::setPos(centreOf(window.btShowRunOption));
    window.btShowRunOption->click();
    ASSERT_TRUE(window.pnlRunOption->isVisible());
    // The panel's corner lies at the lower left corner of the run button, expressed in the
    // window's coordinates.
    EXPECT_EQ(window.pnlRunOption->pos(), window.btSqlRun->mapTo(&window, QPoint(0, window.btSqlRun->height())));
    EXPECT_EQ(window.ckSqlDisableMaxRecords->text(), QStringLiteral("結果セット最大行数(500)の制限を一時的に無効化"));
    // Stopping at an error can be chosen when all statements are run, as the end of the test
    // shows, but not for the single one at the caret.
    EXPECT_FALSE(window.ckSqlErrorStop->isEnabled());
    EXPECT_TRUE(window.Timer_pnlRunOption->isActive());
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        window.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/runoption.png"));

    struct TStep
    {
        QPoint At;
        bool bShown;
    };
    // Over the run button or the panel itself the panel stays. The last point, near the lower left
    // corner of the window, is away from both and hides it.
    const TStep steps[] = { { centreOf(window.btSqlRun), true }, { centreOf(window.pnlRunOption), true },
        { window.mapToGlobal(QPoint(5, window.height() - 5)), false } };
    for (const TStep &step : steps) {
        QCursor::setPos(step.At);
        // The timer's handler is called directly after each move, so the test does not have to
        // wait for the interval.
        window.Timer_pnlRunOptionTimer();
        EXPECT_EQ(window.pnlRunOption->isVisible(), step.bShown) << step.At.x() << "," << step.At.y();
    }
    EXPECT_FALSE(window.Timer_pnlRunOption->isActive());

    window.SetRunOption(roAll);
    window.btShowRunOption->click();
    EXPECT_TRUE(window.ckSqlErrorStop->isEnabled());
}

TEST_F(SqlQueryResults, SelectAllReadsTheRestUnderTheConnectionsReservation)
{
    TKqOption &o = GlobalOption();
    o.SqlBackgroundFetch = true;
    o.DBFetchSize = 100;
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    Run(window,
        QStringLiteral(
            "with recursive c(x) as (select 1 union all select x + 1 from c where x < 20000) select x from c"));
    // The background read must be out of the way, so that Ctrl+A is what brings in the remaining
    // rows.
    window.btStopBackgroundFetchClick();
    TDataSet &rows = *window.DataSetList()[0]->DataSet;
    const int nBefore = rows.RecordCount();
    ASSERT_LT(nBefore, 20000);
    {
        // Another run holds the connection: nothing is read until Esc.
        const TKqBusyReservation other = connection.TryReserveBusy();
        ASSERT_TRUE(other.IsHeld());
        // Posted before Ctrl+A, because that key waits for the connection inside its own handler.
        // The queued Esc is delivered during the wait and ends it; sent afterwards, it would come
        // too late.
        QCoreApplication::postEvent(window.gridData, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QTest::keyClick(window.gridData, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(rows.RecordCount(), nBefore);
        // After Esc the rows already held are still selected.
        EXPECT_EQ(window.gridData->SelectedCount(), nBefore);
    }
    // The block above has ended and released the reservation, so the same key can now read
    // everything.
    QTest::keyClick(window.gridData, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(rows.FetchedAll());
    EXPECT_EQ(window.gridData->SelectedCount(), 20000);
    // Select all gave its own reservation back when it finished.
    EXPECT_FALSE(connection.IsBusySql());
}

TEST_F(SqlQueryResults, SqliteEditsPersistAndCachedEditsApplyOrDiscard)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    Run(window, QStringLiteral("create table t (id integer primary key, v text);\ninsert into t values (1, 'a'), (2, 'b');"));
    Run(window, QStringLiteral("select * from t"));
    TDataSet *pRows = window.DataSet();
    ASSERT_NE(pRows, nullptr);
    {
        TLogCapture log;
        pRows->Edit();
        pRows->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("x"));
        pRows->Post();
        // The capture covers this one edit, so its last information line should be the statement
        // that wrote the row.
        const QStringList lines = log.Lines(QStringLiteral("I"));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("SQL: UPDATE"))) << lines.last().toStdString();
    }
    // Asked through the connection, not the data set, to show that the value is in the table.
    EXPECT_EQ(connection.Query1(QStringLiteral("select v from t where id = 1")), QStringLiteral("x"));

    // Set before a new run, whose data set then holds its edits back instead of writing them on
    // Post.
    GlobalOption().RSCachedUpdates = true;
    Run(window, QStringLiteral("select * from t"));
    pRows = window.DataSet();
    pRows->Edit();
    pRows->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("cached"));
    pRows->Post();
    EXPECT_TRUE(window.UpdateDataCached());
    EXPECT_FALSE(window.btApplyUpdates->isHidden());
    window.menuSqlCancelUpdatesClick();
    EXPECT_FALSE(window.UpdateDataCached());
    // Cancelling brings back "x", the value the row had when it was read, not the original 'a'.
    EXPECT_EQ(pRows->FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("x"));
    pRows->Edit();
    pRows->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("applied"));
    pRows->Post();
    // Post has stored the edit in the window alone; the table changes only with the apply command
    // below.
    EXPECT_EQ(connection.Query1(QStringLiteral("select v from t where id = 1")), QStringLiteral("x"));
    window.menuSqlApplyUpdatesClick();
    EXPECT_TRUE(window.btApplyUpdates->isHidden());
    EXPECT_EQ(connection.Query1(QStringLiteral("select v from t where id = 1")), QStringLiteral("applied"));
}

TEST_F(SqlQueryResults, PostgreSqlEditsBeginATransactionAndAFailedWriteKeepsItUsable)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection
        = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    GlobalOption().DBAutoTransaction = true;
    TfrmSqlQuery &window = Window(connection);
    // Removes a table that an interrupted earlier test may have left on the server.
    connection.ExecuteSQL(QStringLiteral("drop table if exists velq_b8c"));
    // The unique column lets the test provoke a failing write further down.
    connection.ExecuteSQL(QStringLiteral("create table velq_b8c (id int primary key, v text unique)"));
    connection.ExecuteSQL(QStringLiteral("insert into velq_b8c values (1, 'a'), (2, 'b')"));

    // No transaction could begin: the row is refused, not committed.
    Run(window, QStringLiteral("select * from velq_b8c order by id"));
    TDataSet *pRows = window.DataSet();
    ASSERT_NE(pRows, nullptr);
    pRows->Edit();
    pRows->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("lost"));
    // The shell has no handler for beginning a transaction yet, so none begins and Post has to
    // throw.
    EXPECT_THROW(pRows->Post(), std::exception);
    // Leaves the edit state after the failed Post, so that the row can be edited anew.
    pRows->Cancel();
    EXPECT_EQ(connection.Query1(QStringLiteral("select v from velq_b8c where id = 1")), QStringLiteral("a"));

    // From now on the request for a transaction really begins one on this connection.
    m_Shell.OnBeginTrans = [&connection](const QString &) { connection.BeginTrans(); };
    TLogCapture log;
    pRows->Edit();
    pRows->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("c"));
    pRows->Post();
    EXPECT_TRUE(connection.InTransaction());
    EXPECT_EQ(m_State->Panels.value(0), QStringLiteral("トランザクションを開始しました - [pg]"));
    // A duplicate fails, and the transaction goes on.
    pRows->Next();
    pRows->Edit();
    pRows->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("c"));
    // The value "c" already stands in the first row, so the unique constraint refuses it.
    EXPECT_THROW(pRows->Post(), std::exception);
    pRows->Cancel();
    // PostgreSQL rejects further statements in a transaction after an error unless it goes back to
    // a savepoint. That this query works and still sees "c" shows the failure did not spoil the
    // transaction.
    EXPECT_EQ(connection.Query1(QStringLiteral("select v from velq_b8c where id = 1")), QStringLiteral("c"));
    connection.RollbackTrans();
    // The rollback also takes back the first edit, so it had been made inside the transaction.
    EXPECT_EQ(connection.Query1(QStringLiteral("select v from velq_b8c where id = 1")), QStringLiteral("a"));
    // The whole log is searched, since other statements can follow the update.
    bool bLogged = false;
    for (const QString &sLine : log.Lines(QStringLiteral("I")))
        bLogged = bLogged || sLine.startsWith(QStringLiteral("SQL: UPDATE"));
    EXPECT_TRUE(bLogged);
    connection.ExecuteSQL(QStringLiteral("drop table velq_b8c"));
}

TEST_F(SqlQueryResults, SqlMenuShowsTheWindowsSwitchesWhenItOpens)
{
    TfrmSqlQuery &window = Window(OpenSqlite());
    GlobalOption().DBMaxRecords = 500;
    window.SetRunOption(roCaretAfter);
    // Calls the handler for opening the menu, which brings visibility, checks and captions up to
    // date. Options changed later show only after it is called again.
    window.menuSqlClick();
    EXPECT_FALSE(window.menuSqlApplyUpdates->isVisible());
    EXPECT_TRUE(window.menuSqlErrorStop->isVisible());
    EXPECT_TRUE(window.menuSqlCaretAfterRun->isChecked());
    EXPECT_FALSE(window.menuSqlAllRun->isChecked());
    EXPECT_EQ(window.menuSqlDisableMaxRecords->text(), QStringLiteral("結果セット最大行数(500)の制限を一時的に無効化"));
    EXPECT_FALSE(window.menuSqlCloseResultSet->isEnabled());
    // The item turns the limit off for this window; the option itself keeps its 500.
    window.menuSqlDisableMaxRecords->trigger();
    EXPECT_FALSE(window.EnableMaxRecords());

    // Pretends that edits are held, so that the apply item shows without a real change to a row.
    window.SetUpdateDataCachedForTest(true);
    window.SetRunOption(roCaretPos);
    // With no limit set there is nothing to lift, and the item for it disappears.
    GlobalOption().DBMaxRecords = 0;
    window.menuSqlClick();
    EXPECT_TRUE(window.menuSqlApplyUpdates->isVisible());
    EXPECT_FALSE(window.menuSqlErrorStop->isVisible());
    EXPECT_FALSE(window.menuSqlDisableMaxRecords->isVisible());
    window.menuSqlAllRun->trigger();
    EXPECT_EQ(window.RunOption(), roAll);
}

namespace {

// Answers the real question box shown under a display: saves the screen with
// it as the file named by VELQ_SHOT_DIR, then presses Cancel.
void ShootQuestionAndCancel(const QString &sFileName)
{
    // Must be called before the box opens, since the box blocks its caller. The timer then fires
    // within the box's event loop, after half a second for it to be drawn.
    QTimer::singleShot(500, [sFileName] {
        QWidget *pBox = QApplication::activeModalWidget();
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            qEnvironmentVariable("VELQ_SHOT_DIR") + u'/' + sFileName);
        if (pBox)
            QTest::keyClick(pBox, Qt::Key_Escape);
    });
}

} // namespace

TEST_F(SqlQueryResults, EditsHeldLocallyAreNeverDroppedWithoutTheQuestion)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    Run(window, QStringLiteral("create table t (id integer primary key, v text);\ninsert into t values (1, 'a');"));
    GlobalOption().RSCachedUpdates = true;
    // Two result sets, so the test can see that a cancelled close keeps the tabs, the data and the
    // colour choice together.
    const QString sTwoSets = QStringLiteral("select * from t;\nselect 2 as b;");
    Run(window, sTwoSets);
    ASSERT_EQ(window.tabDataSetList->count(), 2);
    window.tabDataSetList->setCurrentIndex(0);
    window.SetColorChoiceFields(QStringLiteral("v"));
    TDataSet *pRows = window.DataSet();
    pRows->Edit();
    pRows->FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("held"));
    pRows->Post();
    ASSERT_TRUE(window.UpdateDataCached());

    // Every way of closing the result sets asks; Cancel keeps everything.
    QAction *pHide = window.menuSql->findChild<QAction *>(QStringLiteral("menuSqlCloseResultSet"));
    ASSERT_NE(pHide, nullptr);
    // The menu item just returns after Cancel, while the three kinds of run give up by throwing
    // EVelqAbort.
    const std::vector<std::pair<const char *, std::function<void()>>> closers = {
        { "hide", [&] { pHide->trigger(); } },
        { "plan", [&] { EXPECT_THROW(window.RunQuery(rmExplain, false), EVelqAbort); } },
        { "cte", [&] { EXPECT_THROW(window.RunQuery(rmRunCTE, true), EVelqAbort); } },
        { "run", [&] { EXPECT_THROW(window.RunQuery(rmNormalRun, true), EVelqAbort); } },
    };
    for (const auto &[pName, fnClose] : closers) {
        // Cleared for each round, so exactly one question must come from each way of closing.
        m_Shell.MessageBoxCalls.clear();
        m_Shell.Answers = { IDCANCEL };
        fnClose();
        ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u) << pName;
        EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？"));
        EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_OKCANCEL | MB_ICONQUESTION) << pName;
        EXPECT_EQ(window.tabDataSetList->count(), 2) << pName;
        EXPECT_TRUE(window.UpdateDataCached()) << pName;
        EXPECT_TRUE(window.GridDataVisible()) << pName;
        // The same data set object is still current: the result was kept, not closed and read
        // again.
        EXPECT_EQ(window.DataSet(), pRows) << pName;
        EXPECT_EQ(pRows->FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("held")) << pName;
        // A run that was called off at the question must not leave the window marked as busy.
        EXPECT_FALSE(window.BusyAsyncSql()) << pName;
    }
    EXPECT_EQ(window.ColorChoiceFields(), QStringLiteral("v"));
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR")) {
        // The real message box replaces the recording one for the picture. It is a local object,
        // so m_Shell has to be put back before this block ends.
        TUiMessageBoxService boxes;
        ShellServices().SetMessageBoxes(&boxes);
        window.show();
        QTest::qWait(200);
        ShootQuestionAndCancel(QStringLiteral("unapplied_edits_question.png"));
        pHide->trigger();
        ShellServices().SetMessageBoxes(&m_Shell);
        EXPECT_EQ(window.tabDataSetList->count(), 2);
    }

    // OK drops the edits unsent, hides the result area and forgets the
    // colour choices: the next run's first tab starts without one.
    m_Shell.Answers = { IDOK };
    pHide->trigger();
    EXPECT_EQ(window.tabDataSetList->count(), 0);
    EXPECT_TRUE(window.DataSetList().empty());
    EXPECT_FALSE(window.UpdateDataCached());
    EXPECT_FALSE(window.GridDataVisible());
    EXPECT_TRUE(window.btApplyUpdates->isHidden());
    // The table still has the first value, so the held edit was dropped and not sent.
    EXPECT_EQ(connection.Query1(QStringLiteral("select v from t")), QStringLiteral("a"));
    Run(window, sTwoSets);
    ASSERT_EQ(window.tabDataSetList->count(), 2);
    EXPECT_EQ(window.tabDataSetList->currentIndex(), 1);
    // The last tab is current after a run, so the first is chosen to check that it did not inherit
    // the earlier colour choice.
    window.tabDataSetList->setCurrentIndex(0);
    EXPECT_EQ(window.ColorChoiceFields(), QString());
}

TEST_F(SqlQueryResults, AutomaticColumnWidthsMeasureRowsFarDown)
{
    GlobalOption().DBAutoDefaultColWidth = true;
    TfrmSqlQuery &window = Window(OpenSqlite());
    // The only long value stands in row 700.
    Run(window, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 800) "
                               "select case when i = 700 then '%1' else 'x' end as v from n")
                    .arg(QString(60, u'w')));
    // All 800 rows must be loaded, otherwise row 700 could not have been measured.
    ASSERT_EQ(window.DataSet()->RecordCount(), 800);
    const int nLong = window.gridData->fontMetrics().horizontalAdvance(QString(60, u'w'));
    // The first column after the indicator must be at least as wide as the 60 letters in the
    // grid's font. A width taken from the first rows, which hold just "x", would be far too small.
    EXPECT_GE(window.gridData->ColWidths(window.gridData->IndicatorOffset()), nLong);
}

TEST_F(SqlQueryResults, TheGridIsReadOnlyUnlessUpdatableResultsAreOnAndTheConnectionIsWritable)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Window(connection);
    Run(window, QStringLiteral("create table t (id integer primary key, v text);\ninsert into t values (1, 'a');"));
    struct TCase
    {
        bool bUpdatable;
        bool bReadOnlyConnection;
        bool bEditable;
    };
    // A cell can be edited only with the option on and a connection that accepts writes. Each of
    // the last two cases takes away one of the two.
    for (const TCase &c : { TCase { true, false, true }, TCase { false, false, false }, TCase { true, true, false } }) {
        GlobalOption().SqlUpdatableResultSet = c.bUpdatable;
        connection.SetIsReadOnly(c.bReadOnlyConnection);
        // Both settings are changed before the run, so that the new result is opened under them.
        Run(window, QStringLiteral("select * from t"));
        ASSERT_NE(window.DataSet(), nullptr);
        window.gridData->SetSelectedField(window.DataSet()->FieldByName(QStringLiteral("v")));
        // Grid, data set and current cell are asked separately, because each has its own answer to
        // whether it can be changed.
        EXPECT_EQ(window.gridData->ReadOnly(), !c.bUpdatable || c.bReadOnlyConnection) << c.bUpdatable << c.bReadOnlyConnection;
        EXPECT_EQ(window.DataSet()->CanModify(), c.bEditable) << c.bUpdatable << c.bReadOnlyConnection;
        EXPECT_EQ(window.gridData->CurrentCellReadOnly(), !c.bEditable) << c.bUpdatable << c.bReadOnlyConnection;
    }
    connection.SetIsReadOnly(false);
}

TEST_F(SqlQueryResults, ResultSetSearchMarksTheSearchedText)
{
    TfrmSqlQuery &window = Window(OpenSqlite());
    Run(window, QStringLiteral("select 'x' as a, 'xAbCx' as b union all select 'abc', 'y'"));
    // "abc" is found inside 'xAbCx', so the search looks within the text and ignores case. That
    // cell, in the first row, comes before the exact match in the second row.
    ASSERT_TRUE(window.FindDialogFind(QStringLiteral("abc"), true, true));
    EXPECT_EQ(window.gridData->SelectedField()->FieldName(), QStringLiteral("b"));
    EXPECT_EQ(window.txMarker->text(), QStringLiteral("abc"));
    EXPECT_EQ(window.gridData->Marker(), QStringLiteral("abc"));
}

TEST_F(SqlQueryResults, CommandsWithoutTheirWorkAreOffAndRowColouringOpensItsDialog)
{
    TfrmSqlQuery &window = Window(OpenSqlite());
    window.menuSqlClick();
    for (QAction *pItem : { window.menuAutoOutputExcelSingle, window.menuAutoOutputExcelMulti, window.menuAutoOutputExceIgnore })
        EXPECT_TRUE(pItem->isEnabled()) << pItem->objectName().toStdString();
    // In a new window the choice that ignores the automatic output is the one checked.
    EXPECT_TRUE(window.menuAutoOutputExceIgnore->isChecked());

    QAction *pColour = window.menuSql->findChild<QAction *>(QStringLiteral("menuColorChoice"));
    ASSERT_NE(pColour, nullptr);
    ASSERT_TRUE(pColour->isEnabled());
    // Nothing has been run yet, so the command reports the missing result and does not open its
    // dialog.
    pColour->trigger();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("結果セットが存在しません"));
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(m_Shell.FieldChoiceColorCalls.empty());

    Run(window, QStringLiteral("select 1 as a, 2 as b"));
    EXPECT_TRUE(window.btSqlRunCSV->isEnabled());
    EXPECT_TRUE(window.btSqlRun->isEnabled());
    window.SetColorChoiceFields(QStringLiteral("a"));
    // The answers are used up in order: the empty one is a cancel, the second sets a new choice.
    m_Shell.FieldChoiceColorAnswers = { std::nullopt, QStringLiteral("b,a") };
    pColour->trigger();
    EXPECT_EQ(window.ColorChoiceFields(), QStringLiteral("a"));
    pColour->trigger();
    EXPECT_EQ(window.ColorChoiceFields(), QStringLiteral("b,a"));
    // Each call passes the current choice to the dialog. It is "a" both times, because the
    // cancelled first call changed nothing.
    EXPECT_EQ(m_Shell.FieldChoiceColorCalls, (std::vector<QString> { QStringLiteral("a"), QStringLiteral("a") }));
    // The single message is the one from before the run; with a result present the command shows
    // none.
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
}
