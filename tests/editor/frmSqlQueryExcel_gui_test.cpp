/*
 * Runs SQL in a query window, fires the Excel commands by key, button or menu item, and reads the
 * written workbooks back. The fixture puts the Excel options into a known state and points the
 * window's Excel component at a work folder of the test. Finished workbooks arrive in the shell's
 * DesktopOpenedFiles in the order of the commands, so the tests pick them by index; message boxes
 * are recorded by the shell as well. Both lists grow through a test, which ties the expected
 * counts and BookN names to the order of the steps.
 */
#include "editor/SqlQueryExportFixture.h"

#include "core/MessageBoxFlags.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/TestServers.h"
#include "support/XlsxReadBack.h"
#include "transfer/DBFriendOfExcel.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The spreadsheet commands of the SQL editor: workbooks go to a folder of
// the test and the desktop opener is the recording shell's.
class ResultExcel : public SqlQueryExportTest
{
protected:
    void SetUp() override
    {
        // Path() comes from the base class, so the base is set up before the folder is made.
        SqlQueryExportTest::SetUp();
        TKqOption &o = GlobalOption();
        SetOption(o.ExcelTitle_DBName, false);
        SetOption(o.ExcelTitle_UserId, false);
        SetOption(o.ExcelTitle_TimeStamp, false);
        // Tests that expect one sheet for several sets switch this off or use the single-sheet
        // automatic mode.
        SetOption(o.ExcelSqlMultiSheet, true);
        // The fill checks on even data rows depend on this.
        SetOption(o.ExcelChangeEvenColor, true);
        SetOption(o.ExcelFontName, QString());
        SetOption(o.ExcelColumnTitleType, ctFieldName);
        SetOption(o.SqlErrorStop, true);
        // Shown() hands this same folder to the component, and WorkFiles() lists it.
        QDir().mkpath(Path("work"));
    }

    // Keyboard focus needs an active window, so the window is shown, activated and waited for. The
    // check is an EXPECT because gtest's ASSERT macros return without a value and do not compile
    // in a function that returns a reference.
    TfrmSqlQuery &Shown(TKqExConnection &Connection)
    {
        TfrmSqlQuery &window = Window(Connection);
        window.ExcelComponent().SetWorkFolder(Path("work"));
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // The files left in the work folder: the opened workbooks only.
    QStringList WorkFiles() const { return QDir(Path("work")).entryList(QDir::Files, QDir::Name); }

    // Gives null when the window has no action of that name; callers that trigger the result at
    // once count on the name being there.
    static QAction *Item(TfrmSqlQuery &Window, const char *pName)
    {
        return Window.findChild<QAction *>(QLatin1String(pName));
    }
};

} // namespace

TEST_F(ResultExcel, KeysButtonsAndItemsWriteTheShownAndAllResultSets)
{
    TKqExConnection &connection = OpenSqlite();
    // An empty file is enough: its base name becomes the sheet name checked below, and the SQL to
    // run is given separately.
    QFile sqlFile(Path("月次集計.sql"));
    ASSERT_TRUE(sqlFile.open(QIODevice::WriteOnly));
    sqlFile.close();
    TfrmSqlQuery &window = Shown(connection);
    window.LoadFromFile(Path("月次集計.sql"));
    // Two statements give two result sets. The first has three rows, so there is an even data row
    // for the fill check.
    Run(window, QStringLiteral("select 1 as a, 'x' as b union all select 2, 'y' union all select 3, 'z';\r\n"
                               "select 'p' as c;"));
    ASSERT_EQ(window.DataSetList().size(), 2u);
    // The single-set command takes the shown set, so the tab is chosen explicitly.
    window.tabDataSetList->setCurrentIndex(0);
    window.gridData->SetBackgroundColorIndex(bciGreen);

    EXPECT_EQ(window.btExcel->toolTip(), QStringLiteral("表示中の結果セットを Excel へ出力 (Ctrl+L)"));
    EXPECT_TRUE(window.btExcelAll->toolTip().startsWith(QStringLiteral("全ての結果セットを Excel へ出力 (Shift+Ctrl+L) \r")));
    EXPECT_EQ(window.btCrossTable->toolTip(), QStringLiteral("クロス集計出力 (Excel 出力)"));
    EXPECT_EQ(window.btDesigner->toolTip(), QStringLiteral("デザイナ - Active Query Builder (Ctrl+D)"));
    // Under xvfb-run with VELQ_SCREENSHOT_DIR: the result panel and its buttons.
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty()) {
        EXPECT_TRUE(window.pnlResult->grab().save(sDir + QStringLiteral("/sqleditor-result-excel.png")));
    }
    for (const char *pName : { "menuSqlToExcel", "menuSqlToExcelAll", "menuSqlToExcelPivotTable", "popmenuSqlToExcel",
             "popmenuSqlToExcelAll", "popmenuSqlToExcelPivotTable", "menuSqlDesigner" })
        EXPECT_NE(Item(window, pName), nullptr) << pName;

    // Ctrl+L in the SQL text: the shown set, named after the file.
    window.memoSql->setFocus();
    QTest::keyClick(window.memoSql, Qt::Key_L, Qt::ControlModifier);
    // An ASSERT, because reading index 0 below needs the workbook to exist.
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 1u) << LastMessage().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), window.memoSql);
    {
        const velqtest::TXlsxReadBack book(m_Shell.DesktopOpenedFiles[0]);
        ASSERT_TRUE(book.bOk);
        EXPECT_EQ(book.sheetNames, QStringList { QStringLiteral("月次集計") });
        // No title line is switched on, so one heading row stands above the data: 'x' is in row 2
        // and 'y' in row 3 of column b.
        EXPECT_EQ(book.cells.value(QStringLiteral("B3")).sValue, QStringLiteral("y"));
        // The second data row takes the green background's even-row fill.
        EXPECT_EQ(book.StyleOf(QStringLiteral("B3")).sFillColor, QStringLiteral("FFE6FFE6"));
    }

    // Shift+Ctrl+L plays the key macro in the SQL text, and is the
    // all-result-sets output in the grid.
    QTest::keyClick(window.memoSql, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    // Still one workbook: with the focus in the text, this key writes none.
    EXPECT_EQ(m_Shell.DesktopOpenedFiles.size(), 1u);
    window.gridData->setFocus();
    QTest::keyClick(window.gridData, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 2u) << LastMessage().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), window.gridData);
    // Going through both sets leaves the first one shown, as before the command.
    EXPECT_EQ(window.DataSet(), window.DataSetList()[0]->DataSet.get());
    // Sheets count from 1 and follow the order of the statements. The SQL has no title directive,
    // so A1 starts with the statement itself.
    for (const int nSheet : { 1, 2 }) {
        const velqtest::TXlsxReadBack book(m_Shell.DesktopOpenedFiles[1], nSheet);
        ASSERT_TRUE(book.bOk);
        EXPECT_EQ(book.sheetNames.size(), 2);
        EXPECT_TRUE(book.cells.value(QStringLiteral("A1")).sValue.startsWith(
            nSheet == 1 ? QStringLiteral("select 1 as a") : QStringLiteral("select 'p' as c")))
            << book.cells.value(QStringLiteral("A1")).sValue.toStdString();
    }
    // The all-sets command leaves no data title behind on the component.
    EXPECT_TRUE(window.ExcelComponent().DataTitle().isEmpty());

    // The button on one sheet.
    SetOption(GlobalOption().ExcelSqlMultiSheet, false);
    window.btExcelAll->click();
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 3u);
    // Two sets but one sheet: the changed option takes effect on the next command, without a new
    // window.
    EXPECT_EQ(velqtest::TXlsxReadBack(m_Shell.DesktopOpenedFiles[2]).sheetNames.size(), 1);
    // Three commands gave three numbered files, and nothing else stays in the folder.
    EXPECT_EQ(WorkFiles(), (QStringList { "Book1.xlsx", "Book2.xlsx", "Book3.xlsx" }));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << LastMessage().toStdString();
}

TEST_F(ResultExcel, WithoutAResultSetEachCommandWarns)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Shown(connection);
    // No SQL has been run, so there is no result set. Each click has to give its own message,
    // hence three calls below.
    for (QToolButton *pButton : { window.btExcel, window.btExcelAll, window.btCrossTable })
        pButton->click();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 3u);
    for (const auto &call : m_Shell.MessageBoxCalls) {
        EXPECT_EQ(call.sText, QStringLiteral("結果セットが存在しません"));
        EXPECT_EQ(call.nFlags, MB_OK | MB_ICONEXCLAMATION);
    }
    EXPECT_TRUE(m_Shell.DesktopOpenedFiles.empty());
}

TEST_F(ResultExcel, CrossTabAsksItsDialogThenAddsItsSheet)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Shown(connection);
    Run(window, QStringLiteral("select 'a' as k, 1 as v union all select 'b', 2 union all select 'a', 5"));
    // The dialog hook captures nAnswer and nAsked by reference, so a later change of nAnswer also
    // changes what the installed hook returns.
    int nAnswer = 2;
    int nAsked = 0;
    // Rows and values are filled in even when the answer is 2, so it is the return value that
    // stops the output.
    m_Shell.TransferDialogs.PivotTableCondition
        = [&](QWidget *, TDataSet &, QStringList &, QStringList &ssRows, QStringList &ssValues) {
              ++nAsked;
              ssRows = QStringList { QStringLiteral("k") };
              // A value is written as field, colon, function. SUM over v by k would give 1 + 5 = 6
              // for 'a' and 2 for 'b'; the test looks for the sheet and does not check the sums.
              ssValues = QStringList { QStringLiteral("v:SUM") };
              return nAnswer;
          };
    window.btCrossTable->click();
    EXPECT_EQ(nAsked, 1);
    EXPECT_TRUE(m_Shell.DesktopOpenedFiles.empty());

    // From here on the dialog is accepted, and the command goes on to write.
    nAnswer = 1;
    // The cross-tab is written once without and once with the database name in the title.
    for (const bool bTitle : { false, true }) {
        SetOption(GlobalOption().ExcelTitle_DBName, bTitle);
        Item(window, "popmenuSqlToExcelPivotTable")->trigger();
    }
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 2u) << LastMessage().toStdString();
    for (const QString &sFile : m_Shell.DesktopOpenedFiles) {
        const velqtest::TXlsxReadBack book(sFile);
        ASSERT_TRUE(book.bOk);
        EXPECT_TRUE(book.sheetNames.contains(QStringLiteral("クロス集計"))) << book.sheetNames.join(u',').toStdString();
    }
    // The pivot titles columns by display label.
    EXPECT_EQ(window.ExcelComponent().TitleType(), ctDisplayLabel);
    // The refused dialog used up no file name: the first accepted one is Book1.
    EXPECT_EQ(WorkFiles(), (QStringList { "Book1.xlsx", "Book2.xlsx" }));
}

TEST_F(ResultExcel, AutomaticOutputPutsTheRunsQueriesIntoOneWorkbook)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Shown(connection);
    EXPECT_EQ(window.menuAutoOutputExcelMulti->text(), QStringLiteral("結果セットをExcelへ自動出力(複数シート)(&Y)"));
    window.menuAutoOutputExcelMulti->trigger();
    EXPECT_EQ(window.AutoOutputExcel(), aoeExcelSheetMulti);
    // Three statements but two sheets: "create table" returns no result set. The new table is
    // empty, so the last select returns no rows and still gets its sheet. Its line break and the
    // following space come back as a single space in the title.
    Run(window, QStringLiteral("--*DATATITLE 売上\r\nselect 1 as a;\r\ncreate table t (x integer);\r\nselect 2 as b\r\n from t;"));
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 1u) << LastMessage().toStdString();
    const velqtest::TXlsxReadBack first(m_Shell.DesktopOpenedFiles[0], 1);
    ASSERT_TRUE(first.bOk) << m_Shell.DesktopOpenedFiles[0].toStdString() << " " << WorkFiles().join(u',').toStdString();
    // The DATATITLE comment names both the sheet and the title in A1.
    EXPECT_EQ(first.sheetNames.value(0), QStringLiteral("売上"));
    EXPECT_EQ(first.sheetNames.size(), 2);
    EXPECT_EQ(first.cells.value(QStringLiteral("A1")).sValue, QStringLiteral("売上"));
    const velqtest::TXlsxReadBack second(m_Shell.DesktopOpenedFiles[0], 2);
    // One line, no line-break mark.
    EXPECT_EQ(second.cells.value(QStringLiteral("A1")).sValue, QStringLiteral("select 2 as b from t"));

    // One sheet; a failing run writes nothing.
    window.menuAutoOutputExcelSingle->trigger();
    Run(window, QStringLiteral("select 1 as a;\r\nselect 2 as b;"));
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 2u);
    // ExcelSqlMultiSheet is still true from SetUp, yet there is one sheet: the menu's mode decides
    // for automatic output, not that option.
    EXPECT_EQ(velqtest::TXlsxReadBack(m_Shell.DesktopOpenedFiles[1]).sheetNames.size(), 1);
    // The first select succeeds and the second fails. SetUp turned SqlErrorStop on, so the run
    // ends there, and the set already fetched is not written either.
    Run(window, QStringLiteral("select 1 as a;\r\nselect * from no_such_table;"));
    EXPECT_EQ(m_Shell.DesktopOpenedFiles.size(), 2u);
    EXPECT_EQ(WorkFiles(), (QStringList { "Book1.xlsx", "Book2.xlsx" }));
}

TEST_F(ResultExcel, DesignerButtonRunsTheDesignerCommand)
{
    TKqExConnection &connection = OpenSqlite();
    TfrmSqlQuery &window = Shown(connection);
    window.SetSql(QStringLiteral("select 1"));
    // The hook stands in for the designer window: it replaces the SQL and returns true, after
    // which the editor must hold the new text.
    m_Shell.QueryBuilderWindows.DesignQuery = [](QWidget *, QWidget *, TKqExConnection &, const QString &, QString &sSql) {
        sSql = QStringLiteral("select 2");
        return true;
    };
    window.btDesigner->click();
    EXPECT_EQ(m_Shell.DesignQueryCalls, QStringList { QStringLiteral("lite") });
    EXPECT_EQ(window.Sql(), QStringLiteral("select 2"));
}

TEST_F(ResultExcel, PostgreSqlShownAllAndAutomaticOutputReadBack)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(QStringLiteral("live"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    // SetUp switched both off; here the titles are to carry the connection name and the user.
    SetOption(GlobalOption().ExcelTitle_DBName, true);
    SetOption(GlobalOption().ExcelTitle_UserId, true);
    TfrmSqlQuery &window = Shown(connection);
    Run(window, QStringLiteral("--*DATATITLE 一覧\r\nselect n, 'r' || n as t from generate_series(1, 3) as n;\r\n"
                               "select 'x'\r\n    as s;"));
    ASSERT_EQ(window.DataSetList().size(), 2u);
    window.tabDataSetList->setCurrentIndex(0);
    window.btExcel->click();
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 1u) << LastMessage().toStdString();
    {
        const velqtest::TXlsxReadBack book(m_Shell.DesktopOpenedFiles[0]);
        ASSERT_TRUE(book.bOk);
        EXPECT_EQ(book.sheetNames, QStringList { QStringLiteral("一覧") });
        const QString sTitle = book.cells.value(QStringLiteral("A1")).sValue;
        // Data title first, then connection and user in brackets, such as "一覧 - [live(name)]".
        EXPECT_EQ(sTitle, QStringLiteral("一覧 - [live(%1)]").arg(connection.GetUserId())) << sTitle.toStdString();
        // The title takes row 1 and the headings row 2, so r1 is in row 3 and r2 in row 4, one row
        // lower than in an untitled workbook.
        EXPECT_EQ(book.cells.value(QStringLiteral("B4")).sValue, QStringLiteral("r2"));
        // The grid's blue background: the even rows' fill.
        EXPECT_EQ(book.StyleOf(QStringLiteral("B4")).sFillColor, QStringLiteral("FFD9E6FF"));
    }
    // The order fixes the indexes used below: the two-sheet workbook is file 1, the one-sheet
    // workbook file 2.
    for (const bool bMulti : { true, false }) {
        SetOption(GlobalOption().ExcelSqlMultiSheet, bMulti);
        Item(window, "popmenuSqlToExcelAll")->trigger();
    }
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 3u);
    EXPECT_EQ(velqtest::TXlsxReadBack(m_Shell.DesktopOpenedFiles[1]).sheetNames.value(0), QStringLiteral("一覧"));
    // Each sheet: the data title, then the set's one-line statement.
    const velqtest::TXlsxReadBack second(m_Shell.DesktopOpenedFiles[1], 2);
    EXPECT_EQ(second.cells.value(QStringLiteral("A1")).sValue, QStringLiteral("live(%1)").arg(connection.GetUserId()));
    EXPECT_EQ(second.cells.value(QStringLiteral("A2")).sValue, QStringLiteral("select 'x' as s"));
    EXPECT_EQ(velqtest::TXlsxReadBack(m_Shell.DesktopOpenedFiles[2]).sheetNames.size(), 1);

    // The cross-tab over the titled set.
    m_Shell.TransferDialogs.PivotTableCondition
        = [](QWidget *, TDataSet &, QStringList &, QStringList &ssRows, QStringList &ssValues) {
              // The rows r1 to r3 are distinct, so each label has a single n to sum.
              ssRows = QStringList { QStringLiteral("t") };
              ssValues = QStringList { QStringLiteral("n:SUM") };
              return 1;
          };
    window.btCrossTable->click();
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 4u) << LastMessage().toStdString();
    EXPECT_TRUE(velqtest::TXlsxReadBack(m_Shell.DesktopOpenedFiles[3]).sheetNames.contains(QStringLiteral("クロス集計")));

    // Automatic output was off until now, which is why the first run above added no workbook.
    window.menuAutoOutputExcelMulti->trigger();
    Run(window, QStringLiteral("select 1 as a;\r\nselect 2 as b;"));
    ASSERT_EQ(m_Shell.DesktopOpenedFiles.size(), 5u) << LastMessage().toStdString();
    const velqtest::TXlsxReadBack automatic(m_Shell.DesktopOpenedFiles[4], 2);
    // The loop above left ExcelSqlMultiSheet at false; the two sheets come from the automatic mode
    // chosen in the menu.
    EXPECT_EQ(automatic.sheetNames.size(), 2);
    // The end of a run names the database, never the user.
    EXPECT_EQ(automatic.cells.value(QStringLiteral("A1")).sValue, QStringLiteral("live"));
    EXPECT_EQ(WorkFiles(), (QStringList { "Book1.xlsx", "Book2.xlsx", "Book3.xlsx", "Book4.xlsx", "Book5.xlsx" }));
}
