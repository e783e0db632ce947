/*
 * Edits the rows of text grids, checks the column and index grids, and packs five grids into one
 * rebuild request. The functions reach the cells through IDesignCellTable, so they work alike on a
 * window's grid and on the in-memory TDesignCellTable. Row edits that move cells carry column 0
 * along and therefore end in GridNumbering. FillDesignRequest checks nothing itself and passes
 * over nameless rows, so faults are reported only if ValidateDesign runs first.
 * DesignRequestCopiesRows then looks at the filled request, not at the grids.
 */
#include "dbtools/DesignTableCells.h"

#include <algorithm>

namespace {

// In these messages %1 takes the grid row, which is also the number shown in column 0, and %2 the
// name or index entry concerned.
const QString kNoColumnName = QStringLiteral("カラム物理名が指定されていません。 - %1 行目");
const QString kDuplicateColumn = QStringLiteral("カラム物理名が重複しています。 - %1 行目(%2)");
const QString kNoDataType = QStringLiteral("データ型が指定されていません。 - %1 行目(%2)");
const QString kNoIndexName = QStringLiteral("インデックス名が指定されていません。 - %1 行目");
const QString kNoIndexColumns = QStringLiteral("インデックスのカラムが指定されていません。 - %1 行目(%2)");
const QString kUnknownIndexColumn
    = QStringLiteral("インデックスで指定されたカラムはカラム一覧に存在しません。 - %1 行目(%2)");

// Column 0 is swapped too, so callers renumber afterwards. Neither row is range-checked here.
void SwapRows(IDesignCellTable &Grid, int nRow1, int nRow2)
{
    for (int c = 0; c < Grid.ColCount(); ++c) {
        const QString s = Grid.Cell(c, nRow1);
        Grid.SetCell(c, nRow1, Grid.Cell(c, nRow2));
        Grid.SetCell(c, nRow2, s);
    }
}

// Nothing is trimmed: a cell holding just a blank counts as filled.
bool CellsEmpty(const IDesignCellTable &Grid, int nRow, std::initializer_list<int> Cols)
{
    return std::all_of(Cols.begin(), Cols.end(), [&](int c) { return Grid.Cell(c, nRow).isEmpty(); });
}

} // namespace

TDesignCellTable::TDesignCellTable(int nColCount, int nRowCount)
    : m_nColCount(nColCount)
{
    // Needs m_nColCount already set, as it gives the width of the rows it appends.
    SetRowCount(nRowCount);
}

// Rows come and go at the bottom, so the remaining ones keep their text. Each new row gets exactly
// m_nColCount empty cells; Cell and SetCell rely on that width when they check a column against
// m_nColCount alone.
void TDesignCellTable::SetRowCount(int nRowCount)
{
    while (m_lstRows.size() > nRowCount)
        m_lstRows.removeLast();
    while (m_lstRows.size() < nRowCount)
        m_lstRows.append(QStringList(m_nColCount));
}

QString TDesignCellTable::Cell(int nCol, int nRow) const
{
    if (nRow < 0 || nRow >= m_lstRows.size() || nCol < 0 || nCol >= m_nColCount)
        return QString();
    return m_lstRows.at(nRow).at(nCol);
}

void TDesignCellTable::SetCell(int nCol, int nRow, const QString &sText)
{
    if (nRow >= 0 && nRow < m_lstRows.size() && nCol >= 0 && nCol < m_nColCount)
        m_lstRows[nRow][nCol] = sText;
}

void TDesignCellTable::SetDataRows(const QList<QStringList> &lstRows)
{
    // One row more than the data, for the titles: two data rows give a RowCount of 3, and the
    // first text of the first row lands in column 1, row 1. Texts beyond the last column are
    // dropped by SetCell.
    SetRowCount(int(lstRows.size()) + 1);
    for (int r = 0; r < lstRows.size(); ++r)
        for (int c = 0; c < lstRows.at(r).size(); ++c)
            SetCell(c + 1, r + 1, lstRows.at(r).at(c));
}

// Expects nInsertRow from 1 up to the old RowCount(), the latter appending a row; 0 would push the
// titles down.
void GridInsertRow(IDesignCellTable &Grid, int nInsertRow)
{
    Grid.SetRowCount(Grid.RowCount() + 1);
    // Runs from the bottom up so that no row is overwritten before it is copied. With 4 rows and
    // an insert at 2, the grid grows to 5, row 4 takes row 3, row 3 takes row 2, and row 2 is then
    // cleared.
    for (int r = Grid.RowCount() - 1; r > nInsertRow; --r)
        for (int c = 0; c < Grid.ColCount(); ++c)
            Grid.SetCell(c, r, Grid.Cell(c, r - 1));
    for (int c = 0; c < Grid.ColCount(); ++c)
        Grid.SetCell(c, nInsertRow, QString());
    GridNumbering(Grid);
}

void GridDeleteRow(IDesignCellTable &Grid, int nDeleteRow)
{
    // The title row and rows outside the grid are left alone.
    if (nDeleteRow < 1 || nDeleteRow >= Grid.RowCount())
        return;
    // The last data row is emptied instead of removed, so the grid keeps a row to type in. Its
    // number in column 0 stays.
    if (Grid.RowCount() <= 2) {
        for (int c = 1; c < Grid.ColCount(); ++c)
            Grid.SetCell(c, nDeleteRow, QString());
        return;
    }
    for (int r = nDeleteRow; r < Grid.RowCount() - 1; ++r)
        for (int c = 0; c < Grid.ColCount(); ++c)
            Grid.SetCell(c, r, Grid.Cell(c, r + 1));
    Grid.SetRowCount(Grid.RowCount() - 1);
    // Deleting at the bottom can leave the current row past the end, so it moves to the new last
    // row.
    if (Grid.CurrentRow() >= Grid.RowCount())
        Grid.SetCurrent(Grid.CurrentCol(), Grid.RowCount() - 1);
    GridNumbering(Grid);
}

void GridUpRow(IDesignCellTable &Grid, int nRow)
{
    // Row 1 cannot move up, since it would change places with the titles. The current cell follows
    // the moved row.
    if (nRow > 1 && nRow < Grid.RowCount()) {
        SwapRows(Grid, nRow, nRow - 1);
        Grid.SetCurrent(Grid.CurrentCol(), nRow - 1);
    }
    GridNumbering(Grid);
}

void GridDownRow(IDesignCellTable &Grid, int nRow)
{
    if (nRow >= 1 && nRow < Grid.RowCount() - 1) {
        SwapRows(Grid, nRow, nRow + 1);
        Grid.SetCurrent(Grid.CurrentCol(), nRow + 1);
    }
    GridNumbering(Grid);
}

void GridNumbering(IDesignCellTable &Grid)
{
    for (int r = 1; r < Grid.RowCount(); ++r)
        Grid.SetCell(0, r, QString::number(r));
}

void GridPaste(IDesignCellTable &Grid, const QString &sClipboard)
{
    QString sText = sClipboard;
    // The pairs have to go first: replacing single carriage returns earlier would turn one line
    // end into two and paste an empty line between rows.
    sText.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // A spreadsheet ends its range with a line break.
    if (sText.endsWith(u'\n'))
        sText.chop(1);
    // Split would still return one empty line here, and pasting it would wipe the current cell.
    if (sText.isEmpty())
        return;
    const QStringList ssLines = sText.split(u'\n');
    // Keeps the paste off the title row and the number column, even when the current cell is
    // there.
    const int nRow = std::max(1, Grid.CurrentRow());
    const int nCol = std::max(1, Grid.CurrentCol());
    // Pasting 3 lines from row 2 fills rows 2 to 4, so RowCount must be at least 5.
    if (nRow + int(ssLines.size()) > Grid.RowCount())
        Grid.SetRowCount(nRow + int(ssLines.size()));
    for (int k = 0; k < ssLines.size(); ++k) {
        const QStringList ssCells = ssLines.at(k).split(u'\t');
        // Cells that would pass the right edge are dropped; the grid grows only downwards.
        for (int i = 0; i < ssCells.size() && nCol + i < Grid.ColCount(); ++i)
            Grid.SetCell(nCol + i, nRow + k, ssCells.at(i));
    }
}

bool DesignRowEmpty(TDesignGridKind Kind, const IDesignCellTable &Grid, int nRow)
{
    using namespace DesignColumn;
    switch (Kind) {
    case dgkColumns:
        // Required is left out: a row where just that cell is set still counts as empty.
        return CellsEmpty(Grid, nRow, { Name, DataType, Key, Default, Option, Comment, OldValue });
    case dgkCheck:
        return CellsEmpty(Grid, nRow, { 1, 2 });
    default:
        // For the two foreign key grids this leaves out the delete and update rules, so a row
        // holding only rules counts as empty.
        return CellsEmpty(Grid, nRow, { 1, 2, 3, 4 });
    }
}

// Returns at the first fault, going through the columns before the indexes, because the index
// check needs the full list of column names. A nameless column row is a fault, even an entirely
// empty one, so such rows have to be removed beforehand.
std::optional<TDesignFault> ValidateDesign(const IDesignCellTable &Columns, const IDesignCellTable &Indexes)
{
    QStringList ssNames;
    for (int r = 1; r < Columns.RowCount(); ++r) {
        const QString sName = Columns.Cell(DesignColumn::Name, r);
        if (sName.isEmpty())
            return TDesignFault { dgkColumns, DesignColumn::Name, r, kNoColumnName.arg(r) };
        // Names differing only in case count as duplicates: "Id" in row 1 and "ID" in row 3 give a
        // fault on row 3.
        if (ssNames.contains(sName, Qt::CaseInsensitive))
            return TDesignFault { dgkColumns, DesignColumn::Name, r, kDuplicateColumn.arg(r).arg(sName) };
        if (Columns.Cell(DesignColumn::DataType, r).isEmpty())
            return TDesignFault { dgkColumns, DesignColumn::DataType, r, kNoDataType.arg(r).arg(sName) };
        ssNames << sName;
    }
    for (int r = 1; r < Indexes.RowCount(); ++r) {
        const QString sName = Indexes.Cell(DesignIndex::Name, r);
        const QString sColumns = Indexes.Cell(DesignIndex::Columns, r).trimmed();
        // A row with neither name nor columns ends the index check and is no fault.
        if (sName.trimmed().isEmpty() && sColumns.isEmpty())
            break;
        if (sName.isEmpty())
            return TDesignFault { dgkIndex, DesignIndex::Name, r, kNoIndexName.arg(r) };
        if (sColumns.isEmpty())
            return TDesignFault { dgkIndex, DesignIndex::Columns, r, kNoIndexColumns.arg(r).arg(sName) };
        // An expression names no one column: the server checks it.
        for (const TIndexColumn &Item : SplitIndexColumns(sColumns, ssNames)) {
            if (!Item.bExpression && !ssNames.contains(Item.sName, Qt::CaseInsensitive))
                return TDesignFault { dgkIndex, DesignIndex::Columns, r,
                    kUnknownIndexColumn.arg(r).arg((Item.sName + Item.sSuffix).trimmed()) };
        }
    }
    return std::nullopt;
}

void FillDesignRequest(TDesignTableRequest &Request, const IDesignCellTable &Columns, const IDesignCellTable &Indexes,
    const IDesignCellTable &Checks, const IDesignCellTable &Fks, const IDesignCellTable &FkPks)
{
    for (int r = 1; r < Columns.RowCount(); ++r) {
        const auto cell = [&](int c) { return Columns.Cell(c, r); };
        if (cell(DesignColumn::Name).isEmpty())
            continue;
        // The values follow the member order of TColumn. Required holds "1" when set; other text
        // reads as not required.
        Request.lstColumns.append({ cell(DesignColumn::Name), cell(DesignColumn::DataType),
            cell(DesignColumn::Required) == QLatin1String("1"), cell(DesignColumn::Key), cell(DesignColumn::Default),
            cell(DesignColumn::Option), cell(DesignColumn::Comment), cell(DesignColumn::OldValue) });
    }
    for (int r = 1; r < Indexes.RowCount(); ++r) {
        const auto cell = [&](int c) { return Indexes.Cell(c, r); };
        if (!cell(DesignIndex::Name).isEmpty())
            Request.lstIndexes.append({ cell(DesignIndex::Name), cell(DesignIndex::Type), cell(DesignIndex::Columns),
                cell(DesignIndex::Option) });
    }
    for (int r = 1; r < Checks.RowCount(); ++r) {
        if (!Checks.Cell(DesignCheck::Name, r).isEmpty())
            Request.lstChecks.append({ Checks.Cell(DesignCheck::Name, r), Checks.Cell(DesignCheck::Condition, r) });
    }
    using DesignFk::DeleteRule, DesignFk::Name, DesignFk::Table, DesignFk::TableColumns, DesignFk::UpdateRule;
    // DesignFk::Columns stays qualified because the parameter Columns already has that name.
    for (int r = 1; r < Fks.RowCount(); ++r) {
        const auto cell = [&](int c) { return Fks.Cell(c, r); };
        // The referenced side comes first, then the referencing one. Here the table being designed
        // is the referencing side, so its own name is left empty.
        if (!cell(Name).isEmpty())
            Request.lstForeignKeys.append({ cell(Name), cell(Table), cell(TableColumns), QString(), cell(DesignFk::Columns),
                cell(DeleteRule), cell(UpdateRule) });
    }
    for (int r = 1; r < FkPks.RowCount(); ++r) {
        const auto cell = [&](int c) { return FkPks.Cell(c, r); };
        // The same order with the roles turned round: the designed table is now the referenced
        // one, and the grid's Table is the one that holds the key.
        if (!cell(Name).isEmpty())
            Request.lstReferencingKeys.append({ cell(Name), QString(), cell(DesignFk::Columns), cell(Table), cell(TableColumns),
                cell(DeleteRule), cell(UpdateRule) });
    }
}

bool DesignRequestCopiesRows(const TDesignTableRequest &Request)
{
    // A temporary table copies no rows, whatever old values its columns carry.
    if (Request.bTemporary)
        return false;
    // One column with an old value is enough.
    return std::any_of(Request.lstColumns.begin(), Request.lstColumns.end(),
        [](const TDesignTableRequest::TColumn &Column) { return !Column.sOldValue.isEmpty(); });
}
