/*
 * These tests exercise the data grid of the table window: row colours, searching, sorting by
 * title, cell editing and the popup items that depend on the database product. Row colours are
 * read by calling the grid's colour event for each record, and the sort triangle by counting
 * pixels in a grab of the grid. Most tests use a SQLite file, two need a live server, and one
 * feeds canned columns through a fake connection. Where the window loads again, a test waits for
 * the load before it reads keys or rows. Messages are collected by the fake host and cleared
 * before the step they are meant to prove.
 */
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "settings/KqOption.h"
#include "support/FakeVendorConnection.h"
#include "support/PopupShot.h"
#include "support/QtPrinters.h"
#include "table/SoftDeleteCondition.h"
#include "table/TableCondition.h"
#include "table/ui/DialogShot.h"
#include "table/ui/SqlTableFixture.h"
#include "ui/components/FindDialog.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QStyleHints>

namespace {

// The colour handed to the event before the window decides. A row that comes back with it was left
// uncoloured.
constexpr TColor kGridColor = 0x123456;

class frmSqlTableGrid : public tabletest::TSqlTableFixture
{
protected:
    void StartSqlite()
    {
        Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    }
    static QAction *Item(TfrmSqlTable &Window, const char *pName) { return PopupItem(Window, pName); }
    // The background the window chooses for each row, in row order.
    static QList<TColor> RowColours(TfrmSqlTable &Window)
    {
        // The event is called directly for each record, so no painting is needed. The colour goes
        // in by reference and is reset for every row, or one row's choice would leak into the
        // next.
        QList<TColor> colours;
        TDataSet &dataSet = *Window.GetDataSet();
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            TColor colour = kGridColor;
            Window.gridData->OnBkColorChoice(Window.gridData, &dataSet, nullptr, vtemShort, colour);
            colours << colour;
        }
        // Leaves the cursor on the first row, whatever row was current before.
        dataSet.First();
        return colours;
    }
    static void Select(TfrmSqlTable &Window, int nId, const char *pField) { SelectCell(Window, nId, pField); }
    // Answers the soft-delete dialog with sAnswer, noting what it was given.
    void AnswerSoftDeleteDialog(const QString &sAnswer)
    {
        // The callback stays registered after this method returns, so it holds its own copy of
        // sAnswer.
        IMainWindowService::TDbToolsDialogs dialogs;
        dialogs.ShowSoftDeleteDisabler = [this, sAnswer](QString &sCondition, TKqExConnection *pConnection,
                                             const QString &sTable, TDataSet *) {
            // Noted before sCondition is overwritten, so the entry shows the condition the dialog
            // was opened with. The form is condition, "conn" if the connection is the fixture's,
            // then the table.
            m_ssDialogCalls << sCondition + u'|' + (pConnection == m_pConnection ? QStringLiteral("conn") : QString())
                    + u'|' + sTable;
            sCondition = sAnswer;
            // True stands for a dialog closed with OK, after which the window takes over the new
            // sCondition.
            return true;
        };
        m_Window->RegisterDbToolsDialogs(dialogs);
    }
    // One entry for each time the dialog was asked for, so the list also proves how often it
    // appeared.
    QStringList m_ssDialogCalls;
};

// Greyed rows as 1-based row numbers.
QList<int> GreyRows(const QList<TColor> &Colours, TColor Grey)
{
    QList<int> rows;
    for (qsizetype i = 0; i < Colours.size(); ++i)
        if (Colours[i] == Grey)
            rows << int(i + 1);
    // The test tables number their ids from 1 in row order, so these row numbers can be read as
    // ids too.
    return rows;
}

} // namespace

TEST_F(frmSqlTableGrid, SoftDeletedRowsGreyByTheStoredConditionAndTheBoxSwitchesLikeTheMenu)
{
    StartSqlite();
    const QString sTable = MakeTable(QString(), QStringLiteral("t"), 4, QStringLiteral(", deleted_flag integer default 0"));
    m_pConnection->ExecuteSQL(QStringLiteral("update t set deleted_flag = 1 where id in (2, 3)"));
    TfrmSqlTable *pWindow = OpenFromTree(QStringLiteral("t"));
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;
    const TColor light = RGBColor(0xCC, 0xCC, 0xCC);

    // Nothing stored: the box asks for a condition, stored for the database.
    AnswerSoftDeleteDialog(QStringLiteral("deleted_flag = 1"));
    window.ckSoftDeleteDisabler->click();
    // The empty part before the first bar shows that no condition was stored when the dialog
    // opened.
    EXPECT_EQ(m_ssDialogCalls, QStringList { QStringLiteral("|conn|") + sTable });
    EXPECT_TRUE(window.menuTableSoftDeleteDisabler->isChecked());
    EXPECT_TRUE(window.ckSoftDeleteDisabler->isChecked());
    // The condition is stored under the database and not under the table, which is why table t2
    // can use it further down.
    EXPECT_EQ(ReadSoftDeleteCondition(QStringLiteral("Db")), QStringLiteral("deleted_flag = 1"));
    EXPECT_EQ(GreyRows(RowColours(window), light), (QList<int> { 2, 3 }));
    SaveDialogShot(*window.window(), QStringLiteral("table-soft-delete.png"));

    // The palette belongs to the whole application, so the colours are collected under the dark
    // one and compared after the old one is back. With a dark base the same rows turn to the
    // darker grey 0x66 instead of 0xCC.
    const QPalette oldPalette = QApplication::palette();
    QPalette dark = oldPalette;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    const QList<TColor> darkColours = RowColours(window);
    QApplication::setPalette(oldPalette);
    EXPECT_EQ(GreyRows(darkColours, RGBColor(0x66, 0x66, 0x66)), (QList<int> { 2, 3 }));

    // Menu item and check box show one state, so switching by the menu must also clear the box and
    // give all four rows their plain colour back.
    window.menuTableSoftDeleteDisabler->trigger();
    EXPECT_FALSE(window.ckSoftDeleteDisabler->isChecked());
    EXPECT_EQ(RowColours(window), QList<TColor>(4, kGridColor));

    // A column the table lacks greys nothing; a condition that does not
    // parse is reported and greys nothing either.
    WriteSoftDeleteCondition(QStringLiteral("Db"), QStringLiteral("no_such_column = 1"));
    window.ckSoftDeleteDisabler->click();
    // The switch stays on even though nothing is greyed; a missing column is not reported as an
    // error.
    EXPECT_TRUE(window.menuTableSoftDeleteDisabler->isChecked());
    EXPECT_EQ(RowColours(window), QList<TColor>(4, kGridColor));
    // Switched off before the stored text changes, so that the next trigger switches on and meets
    // the broken condition.
    window.ckSoftDeleteDisabler->click();
    WriteSoftDeleteCondition(QStringLiteral("Db"), QStringLiteral("deleted_flag = "));
    m_Fake.MessageBoxCalls.clear();
    window.menuTableSoftDeleteDisabler->trigger();
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(RowColours(window), QList<TColor>(4, kGridColor));
    window.menuTableSoftDeleteDisabler->trigger();

    // The option greys at opening when a condition is stored.
    WriteSoftDeleteCondition(QStringLiteral("Db"), QStringLiteral("deleted_flag = 1"));
    // Set before the second window opens, because the option is applied at opening. Both rows of
    // t2 are greyed since its flag defaults to 1.
    GlobalOption().TableSoftDeleteDefault = true;
    MakeTable(QString(), QStringLiteral("t2"), 2, QStringLiteral(", deleted_flag integer default 1"));
    TfrmSqlTable *pSecond = Open(QStringLiteral("t2"));
    ASSERT_TRUE(pSecond);
    EXPECT_TRUE(pSecond->ckSoftDeleteDisabler->isChecked());
    EXPECT_EQ(GreyRows(RowColours(*pSecond), light), (QList<int> { 1, 2 }));
}

TEST_F(frmSqlTableGrid, EqualValuesShareAColourInEveryWindowFindWalksTheCellsAndTheMarkerShowsABadPattern)
{
    StartSqlite();
    MakeTable(QString(), QStringLiteral("t"), 0);
    MakeTable(QString(), QStringLiteral("u"), 0);
    // Both tables get the same rows. Names 1 and 3 are equal for the colour check, and only row 4
    // contains "abc" in some case for the search.
    for (const char *pTable : { "t", "u" })
        for (const char *pRow : { "1, 'A'", "2, 'B'", "3, 'A'", "4, 'xABCx'" })
            m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name) values (%2)").arg(QLatin1String(pTable), QLatin1String(pRow)));
    TfrmSqlTable *pWindow = Open(QStringLiteral("t"));
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;

    Select(window, 1, "name");
    Item(window, "popmenuColorFields")->trigger();
    const QList<TColor> colours = RowColours(window);
    ASSERT_EQ(colours.size(), 4);
    EXPECT_NE(colours[0], kGridColor);
    EXPECT_EQ(colours[0], colours[2]);
    EXPECT_NE(colours[0], colours[1]);
    TfrmSqlTable *pOther = Open(QStringLiteral("u"));
    ASSERT_TRUE(pOther);
    Select(*pOther, 1, "name");
    Item(*pOther, "popmenuColorFields")->trigger();
    // The second window shows another table, yet equal values get equal colours, so the colour
    // must follow from the value and not from the window.
    EXPECT_EQ(RowColours(*pOther), colours);
    // Cancelling returns the grid to its plain colour for all rows, which the start value of
    // RowColours makes visible.
    pOther->menuColorChoiceCancel->trigger();
    EXPECT_EQ(RowColours(*pOther), QList<TColor>(4, kGridColor));

    Item(window, "popmenuDBGridCopyColumnName")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("id\tname"));

    // Find: upper case found in any case, then the end is reported.
    Select(window, 1, "id");
    window.FindDialog->SetFindText(QStringLiteral("abc"));
    window.menuEditFindClick();
    window.FindDialog->OnFind();
    // The match moves both the record and the selected column: row 4, column name, although the
    // search began in column id.
    EXPECT_EQ(window.GetDataSet()->FieldByName(QStringLiteral("id"))->AsInteger(), 4);
    EXPECT_EQ(window.gridData->SelectedField()->FieldName(), QStringLiteral("name"));
    m_Fake.MessageBoxCalls.clear();
    // Row 4 holds the only match, so searching on from it reaches the end and gives exactly one
    // message.
    window.menuEditFindNextClick(true);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("全て検索しました。") });

    // On the column tab the cells of its grid are searched.
    window.pageMain->setCurrentWidget(window.Sheet(TfrmSqlTable::shField));
    TStringGrid &fields = *window.gridField;
    ASSERT_GT(fields.RowCount(), 2);
    window.menuEditFindClick();
    window.FindDialog->SetFindText(QStringLiteral("NAM"));
    m_Fake.MessageBoxCalls.clear();
    window.FindDialog->OnFind();
    // The found cell becomes the current cell of the column grid, so its text is read through Col
    // and Row. "NAM" again matches the lower case name.
    EXPECT_TRUE(fields.Cells(fields.Col(), fields.Row()).contains(QStringLiteral("name"))) << fields.Row();
    window.menuEditFindNextClick(true);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("全て検索しました。") });
    window.FindDialog->hide();
    window.pageMain->setCurrentWidget(window.Sheet(TfrmSqlTable::shData));

    // The normal background is read from the widget instead of being assumed. "/[a/" has an
    // unclosed bracket and is no valid pattern, so the field changes colour; closing the bracket
    // must bring the old colour back.
    const QColor normal = window.txMarker->palette().color(QPalette::Base);
    window.txMarker->setText(QStringLiteral("/[a/"));
    EXPECT_EQ(window.txMarker->palette().color(QPalette::Base), QColor(255, 153, 160));
    window.txMarker->setText(QStringLiteral("/[a]/"));
    EXPECT_EQ(window.txMarker->palette().color(QPalette::Base), normal);

    // Enter switches the editing mode; the top-left cell selects every row.
    Select(window, 1, "name");
    window.gridData->setFocus();
    QTest::keyClick(window.gridData, Qt::Key_Return);
    EXPECT_TRUE(window.gridData->Options().testFlag(goAlwaysShowEditor));
    ASSERT_TRUE(window.gridData->InplaceEditor());
    // While editing, the key has to go to the cell editor and no longer to the grid. Its Enter
    // must end the mode that the first Enter began.
    QTest::keyClick(window.gridData->InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(window.gridData->Options().testFlag(goAlwaysShowEditor));
    // Cell (0, 0) is the corner where title row and indicator column meet. One click there selects
    // all four records.
    QTest::mouseClick(window.gridData->viewport(), Qt::LeftButton, {}, window.gridData->CellRect(0, 0).center());
    EXPECT_EQ(window.gridData->SelectedCount(), 4);
    window.gridData->ClearSelection();

    // The starting value is remembered because only the change matters: the menu must flip the
    // global option, and the grid must follow it.
    const bool bFocusMarker = GlobalOption().DBShowFocusMarker;
    Item(window, "popmenuDBGridFocusMarker")->trigger();
    EXPECT_NE(GlobalOption().DBShowFocusMarker, bFocusMarker);
    EXPECT_EQ(window.gridData->ShowFocusMarker(), GlobalOption().DBShowFocusMarker);

    window.menuTableChangeOrientation->trigger();
    EXPECT_EQ(window.gridData->Orientation(), goVertical);
}

namespace {

// Marker pixels of the title cell's triangle corner, in its upper and lower
// halves: an ascending (horizontal) or left-pointing (vertical) triangle is
// wider below or on its left.
std::pair<int, int> TrianglePixels(TfrmSqlTable &Window, int nCol, int nRow, bool bSplitRows)
{
    TKVDBGrid &grid = *Window.gridData;
    // The viewport is grabbed because CellRect counts in its coordinates, so cell positions can be
    // used as pixel positions in the image.
    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.CellRect(nCol, nRow);
    const QColor marker(0x7F, 0x87, 0x8F);
    int nFirst = 0;
    int nSecond = 0;
    // Scans 12 rows by 13 columns at the top right of the cell. Split by rows, the upper 5 rows
    // count as first and the lower 7 as second; split by columns, the left 7 count as first and
    // the right 6 as second.
    for (int y = cell.top(); y < cell.top() + 12; ++y)
        for (int x = cell.right() - 12; x <= cell.right(); ++x)
            if (image.pixelColor(x, y) == marker)
                (bSplitRows ? y < cell.top() + 5 : x < cell.right() - 5) ? ++nFirst : ++nSecond;
    return { nFirst, nSecond };
}

void DoubleClick(TfrmSqlTable &Window, int nCol, int nRow)
{
    TKVDBGrid &grid = *Window.gridData;
    // The event is sent to the top-level window and not to the viewport, so Qt itself picks the
    // widget under the point. That is why the cell centre has to be mapped to window coordinates.
    QWidget *pTop = grid.window();
    const QPoint pos = grid.viewport()->mapTo(pTop, grid.CellRect(nCol, nRow).center());
    QTest::mouseDClick(pTop->windowHandle(), Qt::LeftButton, {}, pos);
}

} // namespace

TEST_F(frmSqlTableGrid, TitleDoubleClickSortsAgainReversesAndTheTriangleFlips)
{
    StartSqlite();
    MakeTable(QString(), QStringLiteral("t"), 3);
    TfrmSqlTable *pWindow = Open(QStringLiteral("t"));
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;
    window.activateWindow();
    // Data columns begin after the indicator column if there is one. Column id comes first, so one
    // further is name.
    const int nNameCol = window.gridData->IndicatorOffset() + 1;
    // Longer than the double-click interval, so that a new double click is not taken together with
    // the clicks before it.
    const int nWait = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;

    QTest::qWait(nWait);
    DoubleClick(window, nNameCol, 0);
    WaitLoaded(window);
    // The key is checked as a first entry and not as the only one, so more keys may follow the
    // clicked column.
    ASSERT_GE(window.SortKeys().ItemCount(), 1);
    EXPECT_EQ(window.SortKeys().Items(0)->ColumnName, QStringLiteral("name"));
    EXPECT_FALSE(window.SortKeys().Items(0)->Desc);
    EXPECT_TRUE(window.Sql().contains(QStringLiteral("order by"), Qt::CaseInsensitive)) << window.Sql().toStdString();
    const auto ascending = TrianglePixels(window, nNameCol, 0, true);
    // An ascending triangle points up and is therefore wider in its lower part, the second count.
    EXPECT_GT(ascending.second, ascending.first);
    SaveDialogShot(*window.window(), QStringLiteral("table-sort-triangle.png"));

    QTest::qWait(nWait);
    // The same title again keeps the column and only reverses its direction, so the triangle now
    // has more pixels in the upper part.
    DoubleClick(window, nNameCol, 0);
    WaitLoaded(window);
    EXPECT_TRUE(window.SortKeys().Items(0)->Desc);
    const auto descending = TrianglePixels(window, nNameCol, 0, true);
    EXPECT_GT(descending.first, descending.second);

    // Vertical: a descending key points right.
    window.ChangeOrientationClick();
    QApplication::processEvents();
    // In vertical orientation the titles run down the left side, so column and row change places:
    // the name title is now cell (0, nNameCol). The split is by columns, and a triangle pointing
    // right is wider on its left, the first count.
    const auto right = TrianglePixels(window, 0, nNameCol, false);
    EXPECT_GT(right.first, right.second);
}

TEST_F(frmSqlTableGrid, LargeTextColumnsRefuseSortingButWideMemosSort)
{
    SettingsHost().m_sSettingsRoot = tabletest::kDevRoot;
    TDBVendorOp vendor;
    TFakeVendorConnection fake(&vendor);
    fake.Connection().SetDatabaseName(QStringLiteral("fake"));
    // Any select on the table gets this one row with three kinds of text column, so the types can
    // be tested without a real server.
    fake.Server().AnswerQuery(QStringLiteral("SELECT * FROM"),
        TCannedResult().Column(QStringLiteral("m"), ftMemo).Column(QStringLiteral("c"), ftOraClob)
            .Column(QStringLiteral("w"), ftWideMemo).Row({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    auto window = std::make_unique<TfrmSqlTable>();
    window->ShowEx(&fake.Connection(), QStringLiteral("s.t"), QStringLiteral("TABLE"), QString(), -1, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Loading(); }, 5000));
    TColumns &columns = *window->gridData->Columns();
    ASSERT_EQ(columns.Count(), 3) << window->Sql().toStdString() << (window->GetDataSet() ? " data" : " none");
    const int nWait = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    for (int i = 0; i < 2; ++i) {
        QTest::qWait(nWait);
        m_Fake.MessageBoxCalls.clear();
        // Two title clicks in quick succession make up a double click. The handler is called
        // directly, and the pair must give a single message and leave the sort keys empty.
        window->gridDataTitleClick(columns.Items(i));
        window->gridDataTitleClick(columns.Items(i));
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("このデータ型ではソートは行えません") }) << i;
        EXPECT_EQ(window->SortKeys().ItemCount(), 0);
    }
    QTest::qWait(nWait);
    // The wide memo is the counterexample: the same two clicks now produce a sort key.
    window->gridDataTitleClick(columns.Items(2));
    window->gridDataTitleClick(columns.Items(2));
    ASSERT_EQ(window->SortKeys().ItemCount(), 1);
    EXPECT_EQ(window->SortKeys().Items(0)->ColumnName, QStringLiteral("w"));
    // Sorting loads the data again, and the window is a local object, so the load has to end
    // before the test does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Loading(); }, 5000));
    window->RemoveCloseQuery();
}

TEST_F(frmSqlTableGrid, PostgreSqlOffersInfinityOnDateCellsOnlyAndPostsIt)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sName = Unique("inf");
    const QString sTable = MakeTable(QString(), sName, 1, QStringLiteral(", ts timestamp, d date"));
    m_pConnection->ExecuteSQL(QStringLiteral("update %1 set ts = '2024-01-02 03:04:05.678'").arg(sTable));
    TfrmSqlTable *pWindow = Open(sTable);
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;

    // A click on a time with milliseconds lets the cell editor show them.
    const QString sLongTime = DefaultFormatSettings().LongTimeFormat;
    // Looks the column up by field name at each call, so no column pointer is kept. An unknown
    // name gives null.
    const auto column = [&](const char *pName) {
        TColumns &columns = *window.gridData->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.Items(i)->FieldName() == QLatin1String(pName))
                return columns.Items(i);
        return static_cast<TColumn *>(nullptr);
    };
    window.gridDataCellClick(column("ts"));
    // The format is a global setting: a cell with .678 seconds adds ".zzz" to it, and a click on
    // another column has to take that away again.
    EXPECT_EQ(DefaultFormatSettings().LongTimeFormat, sLongTime + QStringLiteral(".zzz"));
    window.gridDataCellClick(column("name"));
    EXPECT_EQ(DefaultFormatSettings().LongTimeFormat, sLongTime);

    Select(window, 1, "name");
    window.popmenuDBGridPopup();
    // Visibility follows the product and enabling follows the cell. PostgreSQL never shows the
    // zero date here, while infinity is shown but greyed on a text cell.
    EXPECT_FALSE(Item(window, "popmenuDBGridInputZeroDate")->isVisible());
    EXPECT_TRUE(Item(window, "popmenuDBGridInputInfinity")->isVisible());
    EXPECT_FALSE(Item(window, "popmenuDBGridInputInfinity")->isEnabled());
    Select(window, 1, "ts");
    // Run again after each change of cell, because the items take their state from the cell
    // selected at that moment.
    window.popmenuDBGridPopup();
    ASSERT_TRUE(Item(window, "popmenuDBGridInputInfinity")->isEnabled());
    Item(window, "popmenuDBGridInputInfinity")->trigger();
    window.GetDataSet()->Post();
    // Counted by a query on the server, so it proves that the value was posted and not merely
    // shown in the grid.
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from %1 where ts = 'infinity'").arg(sTable)), QStringLiteral("1"));

    // Ctrl+D on the grid: today into the date cell.
    Select(window, 1, "d");
    window.gridData->setFocus();
    QTest::keyClick(window.gridData, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(window.GetDataSet()->FieldByName(QStringLiteral("d"))->AsDateTime(), DateOf(Now()));
    // Today's date was only entered, not posted. Cancelling drops the edit before the next cell is
    // selected.
    window.GetDataSet()->Cancel();
    Select(window, 1, "ts");
    SavePopupShot(*window.popmenuDBGrid, *window.gridData, QStringLiteral("table-grid-popup.png"));
}

TEST_F(frmSqlTableGrid, MariaDbOffersTheZeroDateAndPadsZeroFillColumns)
{
    VELQ_TEST_SERVER(server, velqtest::kMySql);
    Start(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), server));
    const QString sName = Unique("zf");
    const QString sTable = MakeTable(QString(), sName, 0,
        QStringLiteral(", z5 int(5) unsigned zerofill, z int unsigned zerofill, d date"));
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name, z5, z) values (1, 'a', 42, 42)").arg(sTable));
    // Set before the window opens, since the zero date item is expected only with this option on.
    GlobalOption().MySQLUsingZeroDate = true;
    TfrmSqlTable *pWindow = Open(sTable);
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;

    QString sText;
    window.OnFieldGetText(*window.GetDataSet()->FieldByName(QStringLiteral("z5")), sText, vtemShort);
    // The declared width decides the padding: z5 is int(5), so 42 becomes 00042. Column z gives no
    // width and gets the 10 digits of an unsigned int, 0000000042.
    EXPECT_EQ(sText, QStringLiteral("00042"));
    window.OnFieldGetText(*window.GetDataSet()->FieldByName(QStringLiteral("z")), sText, vtemShort);
    EXPECT_EQ(sText, QStringLiteral("0000000042"));

    Select(window, 1, "name");
    window.popmenuDBGridPopup();
    // The mirror image of PostgreSQL: the zero date is visible and waits for a date cell, while
    // infinity is hidden altogether.
    EXPECT_TRUE(Item(window, "popmenuDBGridInputZeroDate")->isVisible());
    EXPECT_FALSE(Item(window, "popmenuDBGridInputZeroDate")->isEnabled());
    EXPECT_FALSE(Item(window, "popmenuDBGridInputInfinity")->isVisible());
    Select(window, 1, "d");
    window.popmenuDBGridPopup();
    EXPECT_TRUE(Item(window, "popmenuDBGridInputZeroDate")->isEnabled());
}
