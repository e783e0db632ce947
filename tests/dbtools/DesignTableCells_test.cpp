/*
 * Exercises the design grids through their cell tables alone, with no window involved. Each test
 * builds tables from string lists, calls one of the free functions for validating, pasting, moving
 * rows or filling a request, and then reads back cells, a fault or the request. Row 0 is the
 * header and column 0 the row number, so data starts at row 1 and column 1, and RowCount is one
 * more than the number of data rows. Cell and SetCurrent take the column before the row.
 */
#include "dbtools/DesignTableCells.h"

#include <gtest/gtest.h>

// The design window's grids as cell tables: the checks before a run, the
// grid operations and what the grids hand to the rebuild.

namespace {

// Builds a column grid whose width comes from DesignColumn::Count. The first string of a row lands
// in DesignColumn::Name, not in the number column, and a list shorter than the grid leaves the
// remaining cells empty.
TDesignCellTable Columns(const QList<QStringList> &lstRows)
{
    TDesignCellTable t(DesignColumn::Count);
    t.SetDataRows(lstRows);
    return t;
}

// Same for the index grid; the strings of a row are the name, the unique flag and the column list,
// in that order.
TDesignCellTable Indexes(const QList<QStringList> &lstRows)
{
    TDesignCellTable t(DesignIndex::Count);
    t.SetDataRows(lstRows);
    return t;
}

} // namespace

TEST(DesignTableCells, ValidateNamesTheFirstFaultWithItsRowAndCell)
{
    // The two names differ in case on purpose: index lists below write "id" or "NAME" and must
    // still match.
    const QList<QStringList> kTwoColumns { { QStringLiteral("ID"), QStringLiteral("integer") },
        { QStringLiteral("name"), QStringLiteral("text") } };
    struct TCase
    {
        const char *pWhat;
        QList<QStringList> lstColumns;
        QList<QStringList> lstIndexes;
        TDesignGridKind Grid;
        // Cell the fault points at; nRow counts data rows from 1 and is the same number the
        // message shows.
        int nCol;
        int nRow;
        QString sMessage;
    };
    // Where the faulty row has a name, the message ends with it in brackets, or with the index
    // entry that matched no column. The duplicate is reported on the later row in its own
    // spelling, so ID followed by id gives row 2 and "id". A column list of two blanks counts as
    // missing. In "name DESC, nmae(10)" the first entry passes once its sort order is set aside,
    // while the second is quoted whole, prefix length included.
    const TCase cases[] = {
        { "a new table's empty row", { {} }, {}, dgkColumns, DesignColumn::Name, 1,
            QStringLiteral("カラム物理名が指定されていません。 - 1 行目") },
        { "names differing in case",
            { { QStringLiteral("ID"), QStringLiteral("integer") },
                { QStringLiteral("id"), QStringLiteral("integer") } },
            {}, dgkColumns, DesignColumn::Name, 2, QStringLiteral("カラム物理名が重複しています。 - 2 行目(id)") },
        { "no data type", { { QStringLiteral("ID"), QStringLiteral("integer") }, { QStringLiteral("name") } }, {},
            dgkColumns, DesignColumn::DataType, 2, QStringLiteral("データ型が指定されていません。 - 2 行目(name)") },
        { "an index without a name", kTwoColumns, { { QString(), QString(), QStringLiteral("ID") } }, dgkIndex,
            DesignIndex::Name, 1, QStringLiteral("インデックス名が指定されていません。 - 1 行目") },
        { "an index without columns", kTwoColumns,
            { { QStringLiteral("ix1"), QStringLiteral("0"), QStringLiteral("id") },
                { QStringLiteral("ix2"), QStringLiteral("0"), QStringLiteral("  ") } },
            dgkIndex, DesignIndex::Columns, 2,
            QStringLiteral("インデックスのカラムが指定されていません。 - 2 行目(ix2)") },
        { "an unknown index column", kTwoColumns,
            { { QStringLiteral("ix1"), QStringLiteral("1"), QStringLiteral("id, nmae") } }, dgkIndex,
            DesignIndex::Columns, 1,
            QStringLiteral("インデックスで指定されたカラムはカラム一覧に存在しません。 - 1 行目(nmae)") },
        { "an unknown column with a sort order", kTwoColumns,
            { { QStringLiteral("ix1"), QStringLiteral("0"), QStringLiteral("name DESC, nmae(10)") } }, dgkIndex,
            DesignIndex::Columns, 1,
            QStringLiteral("インデックスで指定されたカラムはカラム一覧に存在しません。 - 1 行目(nmae(10))") },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pWhat);
        const auto fault = ValidateDesign(Columns(c.lstColumns), Indexes(c.lstIndexes));
        // Must stop the test here, since the lines below dereference the optional.
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->Grid, c.Grid);
        EXPECT_EQ(fault->nCol, c.nCol);
        EXPECT_EQ(fault->nRow, c.nRow);
        EXPECT_EQ(fault->sMessage, c.sMessage);
    }
    // What PostgreSQL and MySQL write for an index passes: a sort order and
    // nulls order, a prefix length, a quoted name, an expression with commas
    // inside, a name with a blank.
    const QList<QStringList> blank { { QStringLiteral("ID"), QStringLiteral("integer") },
        { QStringLiteral("Mixed Col"), QStringLiteral("text") } };
    // Only commas outside brackets separate entries, so this list has five; cutting at each comma
    // would turn coalesce(id, 0) into two broken names.
    EXPECT_FALSE(ValidateDesign(Columns(blank),
        Indexes({ { QStringLiteral("ix1"), QStringLiteral("0"),
            QStringLiteral("id DESC NULLS LAST, \"Mixed Col\"(10), coalesce(id, 0), lower((\"Mixed Col\")::text), "
                           "Mixed Col") } })));
    // An index row empty in name and columns ends the check: the bad row
    // below it is never looked at.
    EXPECT_FALSE(ValidateDesign(Columns(kTwoColumns),
        Indexes({ { QStringLiteral("ix1"), QStringLiteral("0"), QStringLiteral("ID,NAME") }, { QString(), QStringLiteral("1") },
            { QStringLiteral("bad"), QString(), QStringLiteral("nothere") } })));
}

TEST(DesignTableCells, PasteKeepsEmptyCellsAndBlanksInPlaceAndGrowsTheGrid)
{
    TDesignCellTable t = Columns({ { QStringLiteral("keep") } });
    // Paste starts at the current cell, so "keep" is overwritten rather than pushed down.
    t.SetCurrent(DesignColumn::Name, 1);
    // Three lines go into a grid with one data row, so two rows are added; the closing line break
    // does not add a fourth. Six tabs carry "the name" from Name to Comment, which only works if
    // empty fields keep their place. The comma and blank in numeric(10, 2) are not separators.
    GridPaste(t, QStringLiteral("id\tinteger\t1\r\nname\t\t\t\t\t\tthe name\r\nprice\tnumeric(10, 2)\r\n"));
    ASSERT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.Cell(DesignColumn::Name, 1), QStringLiteral("id"));
    EXPECT_EQ(t.Cell(DesignColumn::Required, 1), QStringLiteral("1"));
    EXPECT_EQ(t.Cell(DesignColumn::DataType, 2), QString());
    EXPECT_EQ(t.Cell(DesignColumn::Comment, 2), QStringLiteral("the name"));
    EXPECT_EQ(t.Cell(DesignColumn::DataType, 3), QStringLiteral("numeric(10, 2)"));
    // From the current cell rightwards.
    t.SetCurrent(DesignColumn::Comment, 3);
    // One line pasted into the last row fills Comment and the OldValue cell to its right without
    // adding a row.
    GridPaste(t, QStringLiteral("price\torg.price"));
    EXPECT_EQ(t.Cell(DesignColumn::Comment, 3), QStringLiteral("price"));
    EXPECT_EQ(t.Cell(DesignColumn::OldValue, 3), QStringLiteral("org.price"));
    EXPECT_EQ(t.RowCount(), 4);
}

TEST(DesignTableCells, RowOperationsMoveWholeRowsAndKeepOneRow)
{
    TDesignCellTable t = Columns({ { QStringLiteral("a") }, { QStringLiteral("b") }, { QStringLiteral("c") } });
    // The new row takes position 2 and b moves to 3. The number column is rewritten too, so c, now
    // in row 4, reads "4".
    GridInsertRow(t, 2);
    EXPECT_EQ(t.RowCount(), 5);
    EXPECT_EQ(t.Cell(DesignColumn::Name, 2), QString());
    EXPECT_EQ(t.Cell(DesignColumn::Name, 3), QStringLiteral("b"));
    EXPECT_EQ(t.Cell(0, 4), QStringLiteral("4"));
    // Back to a, b, c, which the moves below start from.
    GridDeleteRow(t, 2);
    t.SetCurrent(1, 3);
    // Swaps rows 3 and 2, giving a, c, b; the current row follows the moved row from 3 to 2.
    GridUpRow(t, 3);
    EXPECT_EQ(t.Cell(DesignColumn::Name, 2), QStringLiteral("c"));
    EXPECT_EQ(t.Cell(DesignColumn::Name, 3), QStringLiteral("b"));
    EXPECT_EQ(t.CurrentRow(), 2);
    GridDownRow(t, 3); // the last row stays
    EXPECT_EQ(t.Cell(DesignColumn::Name, 3), QStringLiteral("b"));
    GridUpRow(t, 1); // so does the first
    EXPECT_EQ(t.Cell(DesignColumn::Name, 1), QStringLiteral("a"));

    // Deleting the only data row leaves it empty.
    TDesignCellTable one = Columns({ { QStringLiteral("id"), QStringLiteral("integer"), QStringLiteral("1") } });
    GridNumbering(one);
    GridDeleteRow(one, 1);
    // Header plus one row: the row is cleared instead of removed, and it keeps its number.
    EXPECT_EQ(one.RowCount(), 2);
    EXPECT_EQ(one.Cell(DesignColumn::Name, 1), QString());
    EXPECT_EQ(one.Cell(DesignColumn::Required, 1), QString());
    EXPECT_EQ(one.Cell(0, 1), QStringLiteral("1"));
}

TEST(DesignTableCells, EmptyRowAnswersLookAtTheirGridsCells)
{
    TDesignCellTable c = Columns({ { QString(), QString(), QStringLiteral("1") }, { QString(), QStringLiteral("int") } });
    EXPECT_TRUE(DesignRowEmpty(dgkColumns, c, 1)); // the required cell is not looked at
    EXPECT_FALSE(DesignRowEmpty(dgkColumns, c, 2));
    TDesignCellTable fk(DesignFk::Count);
    // Only the delete rule is filled, and a rule alone does not make a foreign key row count as
    // used.
    fk.SetDataRows({ { QString(), QString(), QString(), QString(), QStringLiteral("CASCADE") } });
    EXPECT_TRUE(DesignRowEmpty(dgkFk, fk, 1));
}

// Both foreign key grids share one cell layout, but which side is the parent depends on the grid
// the row comes from.
TEST(DesignTableCells, TheGridsFillTheRequestBySide)
{
    TDesignTableRequest r;
    TDesignCellTable checks(DesignCheck::Count);
    // The second row is blank and must not reach the request, hence one check below.
    checks.SetDataRows({ { QStringLiteral("ck_price"), QStringLiteral("price > 0") }, {} });
    TDesignCellTable fks(DesignFk::Count);
    // Here the edited table is the child: org_id is its own column, and hr.org with id is the
    // parent side.
    fks.SetDataRows({ { QStringLiteral("fk_org"), QStringLiteral("org_id"), QStringLiteral("hr.org"),
        QStringLiteral("id"), QStringLiteral("CASCADE"), QString() } });
    TDesignCellTable fkPks(DesignFk::Count);
    // Here the edited table is the parent, so the same cells swap roles: id becomes the parent
    // column, and hr.task with emp_id the child side.
    fkPks.SetDataRows({ { QStringLiteral("fk_task"), QStringLiteral("id"), QStringLiteral("hr.task"),
        QStringLiteral("emp_id"), QString(), QStringLiteral("SET NULL") } });
    FillDesignRequest(r,
        Columns({ { QStringLiteral("id"), QStringLiteral("integer"), QStringLiteral("1"), QStringLiteral("1"),
                      QString(), QString(), QStringLiteral("key"), QStringLiteral("org.id") },
            { QStringLiteral("org_id"), QStringLiteral("integer"), QStringLiteral("0") } }),
        Indexes({ { QStringLiteral("ix"), QString(), QStringLiteral("org_id") } }), checks, fks, fkPks);
    // The size checks are ASSERTs because at() on a missing entry would abort the run.
    ASSERT_EQ(r.lstColumns.size(), 2);
    // The flag cells hold text: "1" in the required cell becomes true, and "0" in the second row
    // becomes false.
    EXPECT_TRUE(r.lstColumns.at(0).bNotNull);
    EXPECT_EQ(r.lstColumns.at(0).sKey, QStringLiteral("1"));
    EXPECT_EQ(r.lstColumns.at(0).sOldValue, QStringLiteral("org.id"));
    EXPECT_FALSE(r.lstColumns.at(1).bNotNull);
    ASSERT_EQ(r.lstChecks.size(), 1);
    ASSERT_EQ(r.lstForeignKeys.size(), 1);
    EXPECT_EQ(r.lstForeignKeys.at(0).sParentTable, QStringLiteral("hr.org"));
    EXPECT_EQ(r.lstForeignKeys.at(0).sParentColumns, QStringLiteral("id"));
    EXPECT_EQ(r.lstForeignKeys.at(0).sChildColumns, QStringLiteral("org_id"));
    EXPECT_EQ(r.lstForeignKeys.at(0).sDeleteRule, QStringLiteral("CASCADE"));
    ASSERT_EQ(r.lstReferencingKeys.size(), 1);
    EXPECT_EQ(r.lstReferencingKeys.at(0).sChildTable, QStringLiteral("hr.task"));
    EXPECT_EQ(r.lstReferencingKeys.at(0).sChildColumns, QStringLiteral("emp_id"));
    EXPECT_EQ(r.lstReferencingKeys.at(0).sParentColumns, QStringLiteral("id"));
    EXPECT_EQ(r.lstReferencingKeys.at(0).sUpdateRule, QStringLiteral("SET NULL"));
    EXPECT_TRUE(DesignRequestCopiesRows(r));
    // Nothing else in the request changes, so the flag alone turns the answer to no.
    r.bTemporary = true;
    EXPECT_FALSE(DesignRequestCopiesRows(r));
}
