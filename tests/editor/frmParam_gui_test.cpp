/*
 * Drives the SQL parameter window through its grid, buttons and keys, and checks that the grid and
 * the shared parameter store agree. The fixture starts each test with an empty store and a freshly
 * shown form. Most tests then call Store, which fills the store and has the form copy it into the
 * grid. From there they act on the grid and read cells back as text, with row 0 as the header and
 * one empty input row after the parameters. The last test goes on to a PostgreSQL server to see
 * which types and values reach it.
 */
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "editor/SqlQueryToolsFixture.h"
#include "editor/frmParam.h"
#include "sql/ParamManager.h"
#include "support/TestServers.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/CtrlGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ParamWindow : public SqlQueryToolsTest
{
protected:
    void SetUp() override
    {
        SqlQueryToolsTest::SetUp();
        // The statements in these tests mark parameters as :name, so colon mode has to be set
        // before any of them is parsed.
        SetOption(GlobalOption().SqlParameterMode, spmCollon);
        // The store outlives a single test. Clearing it before the form is built lets the grid
        // start with nothing but its input row.
        GetParamManager().Clear();
        m_Form = std::make_unique<TfrmParam>();
        m_Form->resize(520, 360);
        m_Form->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The form goes before the store is cleared and the base fixture is torn down, so it never
        // outlives what it works on.
        m_Form.reset();
        GetParamManager().Clear();
        SqlQueryToolsTest::TearDown();
    }

    TCtrlGrid &Grid() { return *m_Form->gridParams; }
    // Gives name, type name, null flag ("0" or "1") and value, in that order; column 0 is left
    // out.
    QStringList Row(int nRow) { return { Grid().Cells(1, nRow), Grid().Cells(2, nRow), Grid().Cells(3, nRow), Grid().Cells(4, nRow) }; }
    void Key(Qt::Key key)
    {
        Grid().setFocus();
        QTest::keyClick(Grid().viewport(), key);
    }
    // Fills the store with rows of the given types (by number) and values.
    void Store(const QList<std::tuple<QString, int, bool, QString>> &lstRows)
    {
        // Type numbers count from 1: 1 gives ftString itself, 3 the type two places after it,
        // which the grid shows as 32bit 整数. AddParam touches the store alone, so ParamsToGrid must
        // follow or the grid would still show the old rows.
        TParamManager &params = GetParamManager();
        params.Clear();
        for (const auto &[sName, nType, bNull, sValue] : lstRows)
            params.AddParam(sName, TFieldType(ftString + nType - 1), bNull, sValue);
        m_Form->ParamsToGrid();
    }

    std::unique_ptr<TfrmParam> m_Form;
};

TEST_F(ParamWindow, InputRowGrowsAndEmptyRowsGo)
{
    // Two rows mean the header and the empty input row, which already carries the default type and
    // a null flag of 0.
    EXPECT_EQ(Grid().RowCount(), 2);
    EXPECT_EQ(Row(1), QStringList({ QString(), QStringLiteral("文字列"), QStringLiteral("0"), QString() }));
    Grid().SetCells(1, 1, QStringLiteral("a"));
    Grid().SetCol(1);
    Grid().SetRow(1);
    // Down on the last row appends a new input row once the current one has a name: 2 rows become
    // 3, then 4 after "b".
    Key(Qt::Key_Down);
    ASSERT_EQ(Grid().RowCount(), 3);
    EXPECT_EQ(Grid().Cells(2, 2), QStringLiteral("文字列"));
    Grid().SetCells(1, 2, QStringLiteral("b"));
    Key(Qt::Key_Down);
    ASSERT_EQ(Grid().RowCount(), 4);
    // A row whose name was cleared goes on the next Up or Down.
    Grid().SetCells(1, 1, QStringLiteral("  "));
    // Row 1 holds only blanks and counts as nameless, so it is dropped and "b" moves up from row 2
    // to row 1. GridParamCount leaves out the input row, hence 1.
    Key(Qt::Key_Up);
    EXPECT_EQ(Grid().Cells(1, 1), QStringLiteral("b"));
    EXPECT_EQ(m_Form->GridParamCount(), 1);
}

TEST_F(ParamWindow, NullAndValueExcludeEachOther)
{
    Store({ { QStringLiteral("a"), 3, false, QStringLiteral("5") } });
    Grid().SetRow(1);
    // SetEditText takes the path of a user's edit, unlike SetCells: setting the flag to 1 wipes
    // the 5, and typing 7 afterwards puts the flag back to 0.
    Grid().SetEditText(3, 1, QStringLiteral("1"));
    EXPECT_EQ(Grid().Cells(4, 1), QString());
    Grid().SetEditText(4, 1, QStringLiteral("7"));
    EXPECT_EQ(Grid().Cells(3, 1), QStringLiteral("0"));
    // The hosted check box empties the value of the current row.
    m_Form->ckIsNull->SetChecked(false);
    // The box was just unchecked, so this click turns it on, and the 7 typed above has to go.
    m_Form->ckIsNull->Click();
    EXPECT_EQ(Grid().Cells(4, 1), QString());
}

TEST_F(ParamWindow, SortCopyPasteAndClearKeepEveryField)
{
    Store({ { QStringLiteral("b"), 9, false, QStringLiteral("2024/01/02") }, { QStringLiteral("c"), 3, true, QString() },
        { QStringLiteral("a"), 1, false, QStringLiteral("x y") } });
    // The names are stored as b, c, a, so descending order differs from the stored one. Whole rows
    // are compared because type, flag and value must travel with the name.
    m_Form->btReverseSort->click();
    EXPECT_EQ(Row(1), QStringList({ "c", "32bit 整数", "1", "" }));
    EXPECT_EQ(Row(2), QStringList({ "b", "日付型", "0", "2024/01/02" }));
    EXPECT_EQ(Row(3), QStringList({ "a", "文字列", "0", "x y" }));
    // Cutting leaves the header and the input row. The paste then has only the clipboard text to
    // rebuild types, null flags and values from.
    m_Form->btCutAll->click();
    EXPECT_EQ(Grid().RowCount(), 2);
    m_Form->btPasteAll->click();
    EXPECT_EQ(Row(1), QStringList({ "c", "32bit 整数", "1", "" }));
    EXPECT_EQ(Row(3), QStringList({ "a", "文字列", "0", "x y" }));
    m_Form->btSort->click();
    EXPECT_EQ(Grid().Cells(1, 1), QStringLiteral("a"));

    // Text without the header: the store's message, nothing changes.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\t文字列\t\tz"));
    // The refused paste leaves 5 rows: header, a, b, c and the input row.
    m_Form->btPasteAll->click();
    ASSERT_FALSE(m_Shell.MessageBoxCalls.empty());
    EXPECT_EQ(Grid().RowCount(), 5);
    EXPECT_EQ(Row(1), QStringList({ "a", "文字列", "0", "x y" }));

    // Row 3 is c after the ascending sort. Once it is removed the cursor stays on 3, which is now
    // the input row.
    Grid().SetRow(3);
    m_Form->btClearOne->click();
    EXPECT_EQ(Grid().RowCount(), 4);
    EXPECT_EQ(Grid().Row(), 3);
    m_Form->btClear->click();
    Grid().SetCells(1, 1, QStringLiteral("typed"));
    // With one row left there is nothing to remove, so the row is reset to its defaults and the
    // count stays at 2.
    m_Form->btClearOne->click();
    EXPECT_EQ(Grid().RowCount(), 2);
    EXPECT_EQ(Row(1), QStringList({ QString(), QStringLiteral("文字列"), QStringLiteral("0"), QString() }));
}

TEST_F(ParamWindow, NewParametersOfAStatementAndActivation)
{
    Store({ { QStringLiteral("old"), 1, false, QStringLiteral("v") } });
    // "old" is already known, so only n1 and n2 are added: header, old, n1, n2 and input row make
    // 5. The cursor goes to the first new one, row 2. The second call finds nothing new and
    // returns false.
    EXPECT_TRUE(m_Form->IncludeParam(QStringLiteral("select :old, :n1, :n2"), false));
    EXPECT_EQ(Grid().RowCount(), 5);
    EXPECT_EQ(Grid().Row(), 2);
    EXPECT_EQ(Grid().Cells(1, 2), QStringLiteral("n1"));
    EXPECT_FALSE(m_Form->IncludeParam(QStringLiteral("select :n1"), false));

    // A value set meanwhile (a directive) shows at activation.
    GetParamManager().SetParameter(QStringLiteral("n2"), QStringLiteral("42"), false, ftInteger);
    m_Form->FormActivate();
    EXPECT_EQ(Row(3), QStringList({ "n2", "32bit 整数", "0", "42" }));
}

TEST_F(ParamWindow, PickerOnlyInValuesOfDateRows)
{
    Store({ { QStringLiteral("s"), 1, false, QString() }, { QStringLiteral("d"), 9, false, QStringLiteral("nonsense") },
        { QStringLiteral("t"), 11, true, QString() } });
    struct TCase
    {
        int nCol;
        int nRow;
        bool bShown;
    };
    // The button needs both the value column and a date or date-time row. Type 9 in column 1 hides
    // it, while the type 11 row shows it even though its value is null.
    for (const TCase &c : { TCase { 4, 1, false }, TCase { 4, 2, true }, TCase { 1, 2, false }, TCase { 4, 3, true } }) {
        Grid().SetCol(c.nCol);
        Grid().SetRow(c.nRow);
        m_Form->UpdatePickerButton();
        EXPECT_EQ(m_Form->btPicker->isVisible(), c.bShown) << c.nCol << "," << c.nRow;
    }
    // An unreadable value starts the calendar now; the choice is written back.
    const TFormatSettings oldFormat = DefaultFormatSettings();
    // The default format settings outlive this test, so the previous ones are put back on its last
    // line.
    SetDefaultFormatSettings(TFormatSettings::Invariant());
    Grid().SetCol(4);
    Grid().SetRow(2);
    TDateTime started = 0;
    // Takes the place of the calendar dialog: Value comes in as the starting date and goes out as
    // the choice, and true accepts it.
    m_Form->OnPickDateTime = [&](TDateTime &Value, bool bTime) {
        EXPECT_FALSE(bTime);
        started = Value;
        Value = QDateTimeToDateTime(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        return true;
    };
    m_Form->btPickerClick();
    // A TDateTime counts in days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_NEAR(started, Now(), 1.0 / 24);
    EXPECT_EQ(Grid().Cells(4, 2), QStringLiteral("2024/02/29"));
    // The choice reaches the store without a call to SaveParam. Store indexes start at 0, so 1 is
    // the parameter in grid row 2.
    EXPECT_EQ(GetParamManager().GetParamValue(1).toDate(), QDate(2024, 2, 29));
    SetDefaultFormatSettings(oldFormat);
}

TEST_F(ParamWindow, PostgreSqlTypesAndBadValues)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection
        = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    Exec(connection, { QStringLiteral("drop table if exists xv"), QStringLiteral("create table xv (v int)") });
    TfrmSqlQuery &window = Window(connection);
    struct TCase
    {
        int nType;
        QString sValue;
        QString sPgType;
    };
    const TCase cases[] = { { 3, QStringLiteral("7"), QStringLiteral("integer") },
        { 5, QStringLiteral("True"), QStringLiteral("boolean") }, { 9, QStringLiteral("2024/01/02"), QStringLiteral("date") },
        { 11, QStringLiteral("2024/01/02 03:04:05"), QStringLiteral("timestamp without time zone") } };
    for (const TCase &c : cases) {
        Store({ { QStringLiteral("v"), c.nType, false, c.sValue } });
        m_Form->SaveParam();
        // pg_typeof names the type the server sees for the parameter, so a value sent as plain
        // text would fail here even if it looked right.
        Run(window, QStringLiteral("select pg_typeof(:v)::text"), false);
        ASSERT_EQ(window.DataSetList().size(), 1u) << c.nType;
        EXPECT_EQ(window.DataSetList()[0]->DataSet->Fields(0)->AsString(), c.sPgType);
    }
    // A value that is no integer: the run names it, sends nothing, keeps it.
    Store({ { QStringLiteral("v"), 3, false, QStringLiteral("abc") } });
    m_Shell.MessageBoxCalls.clear();
    Run(window, QStringLiteral("insert into xv values (:v)"), false);
    EXPECT_EQ(window.SqlErrorCount(), 1);
    EXPECT_TRUE(window.LastErrorMessage().contains(QStringLiteral("abc"))) << window.LastErrorMessage().toStdString();
    // The table was created empty and the earlier runs only selected, so a count of 0 shows that
    // the insert did not happen.
    Run(window, QStringLiteral("select count(*) from xv"), false);
    EXPECT_EQ(window.DataSetList()[0]->DataSet->Fields(0)->AsString(), QStringLiteral("0"));
    EXPECT_EQ(Grid().Cells(4, 1), QStringLiteral("abc"));
}

} // namespace
