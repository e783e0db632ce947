/*
 * These tests drive the filter panel of the table window and judge it by two things, the filter
 * text in the editor and the ids of the rows the data set still shows. Text reaches the editor
 * either typed in and applied, or built from a selected cell through the grid's popup menu. The
 * parameterised test runs the typed path on four products, while the others use one database each.
 * Every test starts its database first, then makes its table and opens the window.
 */
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/QtPrinters.h"
#include "table/ParsedExpression.h"
#include "table/SoftDeleteCondition.h"
#include "table/ui/DialogShot.h"
#include "table/ui/SqlTableFixture.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

using tabletest::TProduct;

class frmSqlTableFilter : public tabletest::TSqlTableFixture
{
protected:
    // The ids of the rows the data set shows, in order.
    static QList<int> Ids(TfrmSqlTable &Window)
    {
        // Walks the data set's own cursor, so the current row of the window changes. Hidden rows
        // are skipped by First and Next, which makes the list the filter's visible result.
        QList<int> ids;
        TDataSet &dataSet = *Window.GetDataSet();
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            ids << dataSet.FieldByName(QStringLiteral("id"))->AsInteger();
        // Callers rely on ending at the first row: the record count check below expects position 1
        // right after Ids.
        dataSet.First();
        return ids;
    }
    static QAction *Item(TfrmSqlTable &Window, const char *pName) { return PopupItem(Window, pName); }
    static void Select(TfrmSqlTable &Window, int nId, const char *pField)
    {
        // The row may be one the last filter hid.
        if (Window.GetDataSet()->Filtered())
            Window.ckUseFilter->click();
        // Clicking the box off only stops the filtering. The text stays in the editor, which is
        // what lets a later "add" extend it.
        SelectCell(Window, nId, pField);
    }
    // Filter by the selected cell: the filter text and the rows shown.
    std::pair<QString, QList<int>> FilterByCell(TfrmSqlTable &Window, int nId, const char *pField, bool bAdd = false)
    {
        // With bAdd the new condition is joined to the text already there, so "c is null" followed
        // by the empty cell n gives "c is null and n is null".
        Select(Window, nId, pField);
        Item(Window, bAdd ? "popmenuDBGridFilterAdd" : "popmenuDBGridFilter")->trigger();
        return { Window.memoFilter->text(), Ids(Window) };
    }
    QString Apply(TfrmSqlTable &Window, const QString &sFilter)
    {
        // Old messages go first, so the result holds only what this apply reported. An empty
        // result means the filter was accepted without a message.
        m_Fake.MessageBoxCalls.clear();
        Window.memoFilter->setText(sFilter);
        Window.btFilterApply->click();
        return m_Fake.MessageTexts().join(u'\n');
    }
};

// Kept apart from the plain fixture because TEST_P needs a parameter, while the TEST_F tests below
// use the base directly.
class frmSqlTableFilterLive : public frmSqlTableFilter, public ::testing::WithParamInterface<TProduct>
{
};

} // namespace

TEST_P(frmSqlTableFilterLive, FilterShowsMatchingRowsStaysOnReloadAndLeavesNoExpressionAfterAnError)
{
    if (!StartProduct(GetParam()))
        GTEST_SKIP() << "no server";
    const QString sName = Unique("flt");
    const QString sTable = MakeTable(QString(), sName, 0, QStringLiteral(", price integer, note varchar(10)"));
    // Only Apple (150) and Apricot (300) meet both parts of the first filter. Avocado fails on its
    // price of 50, Banana and Cherry on their first letter.
    const char *const kRows[] = { "1, 'Apple', 150, '10'", "2, 'Avocado', 50, '20'", "3, 'Banana', 200, 'abc'",
        "4, 'Apricot', 300, '40'", "5, 'Cherry', 120, null" };
    for (const char *pRow : kRows)
        m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name, price, note) values (%2)").arg(sTable, QLatin1String(pRow)));
    TfrmSqlTable *pWindow = OpenFromTree(sName);
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;
    ASSERT_TRUE(window.ckUseFilter->isEnabled());

    window.ckUseFilter->click();
    EXPECT_TRUE(window.pnlFilter->isVisible());
    EXPECT_EQ(Apply(window, QStringLiteral("price > 100 and name like 'A%'")), QString());
    EXPECT_EQ(Ids(window), (QList<int> { 1, 4 }));
    window.UpdateDataSetRecordCount();
    // Reads as current row, rows shown and rows in total: row 1 of the 2 that pass, out of 5
    // loaded. Next then moves only the first number.
    EXPECT_EQ(window.lbRecordCount->text(), QStringLiteral("1/2 < 5"));
    window.GetDataSet()->Next();
    window.UpdateDataSetRecordCount();
    EXPECT_EQ(window.lbRecordCount->text(), QStringLiteral("2/2 < 5"));
    SaveDialogShot(*window.window(), QStringLiteral("table-filter-panel.png"));

    // The refresh loads the rows again, so the ids may be read only after the load has ended. The
    // filter must still hold for the new rows.
    window.menuTableRefreshClick();
    WaitLoaded(window);
    EXPECT_TRUE(window.GetDataSet()->Filtered());
    EXPECT_EQ(Ids(window), (QList<int> { 1, 4 }));

    // Errors leave no expression; a syntax error is selected in the editor.
    EXPECT_EQ(Apply(window, QString()), QStringLiteral("式がありません"));
    EXPECT_EQ(window.FilterExpression(), nullptr);
    EXPECT_NE(Apply(window, QStringLiteral("price > 100 and )")), QString());
    EXPECT_EQ(window.FilterExpression(), nullptr);
    EXPECT_FALSE(window.memoFilter->SelText().isEmpty());
    EXPECT_TRUE(QStringLiteral("price > 100 and )").contains(window.memoFilter->SelText()));
    // The syntax is valid here, but id - id is 0 in every row, so the failure comes from the
    // division and not from the parser.
    EXPECT_NE(Apply(window, QStringLiteral("price / (id - id) > 0")), QString());
    EXPECT_EQ(window.FilterExpression(), nullptr);

    // A row the filter cannot judge ('abc' is no number) stays; NULL goes.
    EXPECT_EQ(Apply(window, QStringLiteral("note > 15")), QString());
    // The notes 20 and 40 exceed 15 and 10 does not, which leaves rows 2 and 4 beside the unjudged
    // row 3.
    EXPECT_EQ(Ids(window), (QList<int> { 2, 3, 4 }));

    window.ckUseFilter->click();
    EXPECT_FALSE(window.pnlFilter->isVisible());
    EXPECT_FALSE(window.GetDataSet()->Filtered());
    EXPECT_EQ(Ids(window).size(), 5);
}

// SQLite runs from a file and names no server, hence the null pointer; the other products name the
// server they need.
INSTANTIATE_TEST_SUITE_P(Products, frmSqlTableFilterLive,
    ::testing::Values(TProduct { "SQLite", nullptr }, TProduct { "PostgreSQL", velqtest::kPostgres },
        TProduct { "MariaDB", velqtest::kMySql }, TProduct { "Firebird", velqtest::kFirebird }));

TEST_F(frmSqlTableFilter, FilterByCellQuotesItsValueFollowsTheBinaryModeAndSurvivesAGermanLocale)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sName = Unique("fbc");
    const QString sTable = MakeTable(QString(), sName, 0,
        QStringLiteral(", c varchar(10), n integer, x numeric(5,1), b bytea, dt timestamp, d date"));
    // Row 1 leaves every extra column null, so filtering by its cells must give "is null" and not
    // a comparison with an empty value.
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name) values (1, 'a')").arg(sTable));
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name, c, n, x, b, dt, d) values (2, 'b', 'O''Hara', 12, 1.5, "
                                             "'\\x0102', '2024-03-05 10:20:30.123', '2024-03-05')")
                                  .arg(sTable));
    m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 (id, name, c, n) values (3, 'c', 'ab  ', 13)").arg(sTable));
    TfrmSqlTable *pWindow = Open(sTable);
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;

    EXPECT_EQ(FilterByCell(window, 1, "c"), std::make_pair(QStringLiteral("c is null"), QList<int> { 1 }));
    EXPECT_TRUE(window.ckUseFilter->isChecked());
    EXPECT_TRUE(window.pnlFilter->isVisible());
    EXPECT_EQ(FilterByCell(window, 1, "n", true), std::make_pair(QStringLiteral("c is null and n is null"), QList<int> { 1 }));
    EXPECT_EQ(FilterByCell(window, 2, "c"), std::make_pair(QStringLiteral("c = 'O''Hara'"), QList<int> { 2 }));
    EXPECT_EQ(FilterByCell(window, 2, "n"), std::make_pair(QStringLiteral("n = 12"), QList<int> { 2 }));
    // A condition that is already present is added again as it is; duplicates are not folded.
    EXPECT_EQ(FilterByCell(window, 2, "n", true), std::make_pair(QStringLiteral("n = 12 and n = 12"), QList<int> { 2 }));
    // Trailing blanks go from the text; only fixed-length values compare
    // without them, so the row of a variable-length one is not shown.
    EXPECT_EQ(FilterByCell(window, 3, "c").first, QStringLiteral("c = 'ab'"));
    // The expected '0102' is the hex form of the bytes 01 02, so the mode has to be hex before the
    // check means anything.
    ASSERT_EQ(window.gridData->BinaryExpressionMode(), bemHex);
    EXPECT_EQ(FilterByCell(window, 2, "b"), std::make_pair(QStringLiteral("b = '0102'"), QList<int> { 2 }));
    Item(window, "popmenuDBGridBlobBase64Display")->trigger();
    EXPECT_EQ(window.FilterRuntime().BinaryExpressionMode(), bemBase64);
    // The popup handler is called by hand because the menu is never opened here, and the check
    // marks are read after it has run.
    window.popmenuDBGridPopup();
    EXPECT_TRUE(Item(window, "popmenuDBGridBlobBase64Display")->isChecked());
    EXPECT_FALSE(Item(window, "popmenuDBGridBlobHexDisplay")->isChecked());
    // The same two bytes 01 02 are AQI= in Base64, so the text changes with the mode while the row
    // found stays the same.
    EXPECT_EQ(FilterByCell(window, 2, "b"), std::make_pair(QStringLiteral("b = 'AQI='"), QList<int> { 2 }));

    // Numbers keep the point, dates come back to their row, in German.
    const TFormatSettings oldSettings = DefaultFormatSettings();
    // Both the Qt default locale and the format settings are global to the process. The three
    // results are collected first and compared only after both are restored.
    const QLocale oldLocale;
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    SetDefaultFormatSettings(TFormatSettings::FromLocale(german));
    const auto number = FilterByCell(window, 2, "x");
    const auto stamp = FilterByCell(window, 2, "dt");
    const auto day = FilterByCell(window, 2, "d");
    SetDefaultFormatSettings(oldSettings);
    QLocale::setDefault(oldLocale);
    EXPECT_EQ(number, std::make_pair(QStringLiteral("x = 1.5"), QList<int> { 2 }));
    // Only the row is compared for the dates, since the text depends on the format; it is printed
    // if the check fails. The timestamp carries .123 seconds and must still find its row.
    EXPECT_EQ(stamp.second, QList<int> { 2 }) << stamp.first.toStdString();
    EXPECT_EQ(day.second, QList<int> { 2 }) << day.first.toStdString();
}

TEST_F(frmSqlTableFilter, SwitchWithoutDataRaisesAndCompletionListsColumnsThenKeywords)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    MakeTable(QString(), QStringLiteral("t"), 2, QStringLiteral(", price integer default 0 not null, pretty varchar(5)"));
    // Opening on the column tab means no data has been fetched, which the null data set below
    // confirms.
    GlobalOption().TableInitialTab = TfrmSqlTable::shField;
    TfrmSqlTable *pWindow = Open(QStringLiteral("t"));
    ASSERT_TRUE(pWindow);
    TfrmSqlTable &window = *pWindow;
    ASSERT_EQ(window.GetDataSet(), nullptr);
    EXPECT_FALSE(window.ckUseFilter->isEnabled());
    try {
        // The handler is called directly because a click on a disabled box does nothing.
        window.ckUseFilterClick();
        ADD_FAILURE() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("データが取得されていません。データタブを表示して下さい。"));
    }
    EXPECT_FALSE(window.ckUseFilter->isChecked());

    window.pageMain->setCurrentWidget(window.Sheet(TfrmSqlTable::shData));
    WaitLoaded(window);
    ASSERT_TRUE(window.GetDataSet());
    TCodeListupList list;
    list.SetPrefix(QStringLiteral("PR"));
    window.memoFilterCodeListup(list, QStringLiteral("PR"));
    QStringList ssItems;
    for (int i = 0; i < list.Count(); ++i)
        ssItems << list.Item(i).Code + u'|' + QString::number(list.Item(i).ImageIdx);
    // Each entry is joined as code and image index. The prefix is in upper case and the columns in
    // lower case, so the match ignores case.
    EXPECT_EQ(ssItems.mid(0, 2), (QStringList { QStringLiteral("price|10"), QStringLiteral("pretty|-1") }));
    TCodeListupList all;
    window.memoFilterCodeListup(all, QString());
    QStringList ssAll;
    for (int i = 0; i < all.Count(); ++i)
        ssAll << all.Item(i).Code + u'|' + QString::number(all.Item(i).ImageIdx);
    EXPECT_EQ(ssAll.mid(0, 1), QStringList { QStringLiteral("id|0") });
    // Without a prefix only the two ends of the list are checked: the first column at the top and
    // the four keywords, in alphabetical order, at the bottom.
    EXPECT_EQ(ssAll.mid(ssAll.size() - 4),
        (QStringList { QStringLiteral("and|6"), QStringLiteral("not|6"), QStringLiteral("null|6"), QStringLiteral("or|6") }));
}
