/*
 * Checks how a SQL window filters the result it shows and colours its marker box, using a SQLite
 * table in a file under m_Dir. Each test gets its window from Shown() and then works the real
 * controls: a condition comes from a grid cell or is typed into the box, is applied by button or
 * key, and is judged by the rows the data set still gives. The record numbers and row lists in the
 * tests rest on the sort order of the query in Shown().
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "editor/SqlQueryToolsFixture.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A SQLite result of four rows: X NULL in one, Y a real, S text with a
// quote.
class ResultFilter : public SqlQueryToolsTest
{
protected:
    // SQLite sorts NULL first, so "order by y, x" gives X as NULL, 2, 1, 3: the two rows with Y =
    // 1.5, then 2.5, then 4. A changed row or sort key shifts the record numbers and expected
    // lists of the tests.
    TfrmSqlQuery &Shown()
    {
        TKqExConnection &connection = Open(QStringLiteral("lite"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("f.db")));
        Exec(connection, { QStringLiteral("create table t (x int, y real, s varchar(10))"),
                             QStringLiteral("insert into t values (null, 1.5, 'a'), (1, 2.5, 'it''s'), (2, 1.5, 'b'), (3, 4, 'c')") });
        TfrmSqlQuery &window = Window(connection);
        window.show();
        Run(window, QStringLiteral("select x as X, y as Y, s as S from t order by y, x"), false);
        return window;
    }

    // Sets or adds a condition from the cell of the column in record nRecNo.
    static void FilterFromCell(TfrmSqlQuery &Window, int nRecNo, const char *pField, bool bAdd)
    {
        // Record numbers count from 1, so record 1 is the row with X NULL. Row and column must
        // both be current before the click, because the handler is told nothing but bAdd.
        Window.DataSet()->SetRecNo(nRecNo);
        Window.gridData->SetSelectedField(Window.DataSet()->FieldByName(QLatin1String(pField)));
        Window.popmenuDBGridFilterClick(bAdd);
    }
};

TEST_F(ResultFilter, ConditionsFromCellsFilterTheRows)
{
    TfrmSqlQuery &window = Shown();
    ASSERT_EQ(window.DataSet()->RecordCount(), 4);
    FilterFromCell(window, 1, "X", false);
    EXPECT_TRUE(window.cbUseFilter->isChecked());
    EXPECT_TRUE(window.pnlFilter->isVisible());
    EXPECT_EQ(window.memoFilter->text(), QStringLiteral("X is null"));
    EXPECT_EQ(window.DataSet()->RecordCount(), 1);
    EXPECT_EQ(window.DataSetList()[0]->Filter, QStringLiteral("X is null"));

    // Unfiltered again, then the number cell of the third row is added.
    window.cbUseFilter->click();
    EXPECT_EQ(window.DataSet()->RecordCount(), 4);
    EXPECT_FALSE(window.pnlFilter->isVisible());
    // Switching the filter off left its text in the box, so the new condition is joined to it with
    // "and". Y = 1.5 alone would keep two rows; the joined condition keeps one.
    FilterFromCell(window, 2, "Y", true);
    EXPECT_EQ(window.memoFilter->text(), QStringLiteral("X is null and Y = 1.5"));
    EXPECT_EQ(window.DataSet()->RecordCount(), 1);

    window.cbUseFilter->click();
    // Without bAdd the old text is replaced. The quote in the cell value is doubled to keep the
    // literal whole, and the row left is the one with X = 1.
    FilterFromCell(window, 3, "S", false);
    EXPECT_EQ(window.memoFilter->text(), QStringLiteral("S = 'it''s'"));
    EXPECT_EQ(window.DataSet()->RecordCount(), 1);
    EXPECT_EQ(window.DataSet()->FieldByName(QStringLiteral("X"))->AsString(), QStringLiteral("1"));
}

TEST_F(ResultFilter, ErrorsSelectTheirPlaceAndShowEveryRow)
{
    TfrmSqlQuery &window = Shown();
    window.cbUseFilter->click();
    window.memoFilter->setText(QStringLiteral("Y = 1.5"));
    window.btFilterApply->click();
    EXPECT_EQ(window.DataSet()->RecordCount(), 2);

    // Drops earlier calls, so the count below belongs to the failing text alone.
    m_Shell.MessageBoxCalls.clear();
    window.memoFilter->setText(QStringLiteral("x ="));
    window.btFilterApply->click();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(window.DataSet()->RecordCount(), 4);
    // The expression breaks off where a value is expected, so the caret goes to 3, just past the
    // last character.
    EXPECT_EQ(window.memoFilter->SelStart(), 3);
    window.memoFilter->setText(QStringLiteral("Y = 1.5 and @"));
    window.btFilterApply->click();
    EXPECT_EQ(window.memoFilter->SelText(), QStringLiteral("@"));
    EXPECT_EQ(window.DataSet()->RecordCount(), 4);
    // A failed apply shows all four rows but leaves the stored filter at the last condition that
    // worked.
    EXPECT_EQ(window.DataSetList()[0]->Filter, QStringLiteral("Y = 1.5"));

    // Ctrl+Enter applies; a plain Enter is a line break.
    window.memoFilter->setText(QStringLiteral("Y = 2.5"));
    // Position 7 is the end of "Y = 2.5", so the line break trails the condition and does not
    // split it.
    window.memoFilter->SetSelection(7, 0);
    window.memoFilter->setFocus();
    QTest::keyClick(window.memoFilter, Qt::Key_Return);
    EXPECT_TRUE(window.memoFilter->text().contains(u'\n') || window.memoFilter->text().contains(u'\r'));
    EXPECT_EQ(window.DataSet()->RecordCount(), 4);
    QTest::keyClick(window.memoFilter, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.DataSet()->RecordCount(), 1);
    // None of the filtering above counts as another statement: this is still the one run from
    // Shown().
    EXPECT_EQ(window.SqlCount(), 1);
}

TEST_F(ResultFilter, OnlyTrueHidesNothingAndARowTheExpressionFailsOnStays)
{
    // Rows in order: X NULL, 2, 1, 3; the first is current when applied.
    struct TCase
    {
        const char *pFilter;
        QList<int> Shown; // X of the rows left, NULL as -1
    };
    // For "X > 1" the NULL row drops out, as its comparison gives NULL. In the last case X = 1
    // gives -6 and goes, while X = 3 gives 6 and stays.
    const TCase cases[] = {
        { "X > 1", { 2, 3 } },
        // A number or NULL is no true.
        { "X + 0", {} },
        // The row with X = 2 divides by zero: it stays.
        { "6 / (X - 2) > 0", { 2, 3 } },
    };
    TfrmSqlQuery &window = Shown();
    window.cbUseFilter->click();
    for (const TCase &c : cases) {
        window.memoFilter->setText(QLatin1String(c.pFilter));
        window.btFilterApply->click();
        TDataSet &rows = *window.DataSet();
        QList<int> shown;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const TField *pX = rows.FieldByName(QStringLiteral("X"));
            // No expected list holds -1, so a NULL row wrongly kept fails the comparison instead
            // of passing for a number.
            shown << (pX->IsNull() ? -1 : pX->AsInteger());
        }
        EXPECT_EQ(shown, c.Shown) << c.pFilter;
    }
}

TEST_F(ResultFilter, MarkerPatternsColourTheBox)
{
    TfrmSqlQuery &window = Shown();
    const QColor normal = window.txMarker->palette().color(QPalette::Base);
    // The bracket is never closed, so the pattern is invalid: the box changes colour, yet the grid
    // still gets the text as typed.
    window.txMarker->setText(QStringLiteral("/[/"));
    EXPECT_EQ(window.txMarker->palette().color(QPalette::Base), QColor(0xFF, 0x99, 0xA0));
    EXPECT_EQ(window.gridData->Marker(), QStringLiteral("/[/"));
    window.txMarker->setText(QStringLiteral("/it.s/"));
    EXPECT_EQ(window.txMarker->palette().color(QPalette::Base), normal);
    window.txMarker->clear();
    EXPECT_EQ(window.txMarker->palette().color(QPalette::Base), normal);
    EXPECT_EQ(window.gridData->Marker(), QString());
}

} // namespace
