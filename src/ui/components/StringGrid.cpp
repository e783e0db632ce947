/*
 * Keeps the grid's texts and objects in a hash of rows, each a hash of cells by column, so memory
 * follows the filled cells and not the grid's size. The setters write through Ensure and then call
 * DropIfEmpty, which together keep the rule that no stored cell is empty and no stored row is
 * without cells. Readers go through Find, which adds nothing, and take a missing cell as an empty
 * text or an invalid object. When columns or rows are moved or cut off, the hooks re-key or prune
 * the same hash so that it stays in step with the grid.
 */
#include "ui/components/StringGrid.h"

#include "ui/components/InplaceEdit.h"

#include <QPainter>

namespace {

// Text starts this far from the cell's left and top edges.
constexpr int TextMargin = 2;

} // namespace

TStringGrid::TStringGrid(QWidget *parent)
    : TCustomGrid(parent)
{
}

void TStringGrid::CheckStringCell(int ACol, int ARow, const char *What) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
        throw EGridIndexError(
            QStringLiteral("Grid index out of range: %1[%2, %3]").arg(QLatin1String(What)).arg(ACol).arg(ARow));
}

// The pointer leads into the hash, so it holds only until the next change to the stored cells.
const TStringGrid::TCell *TStringGrid::Find(int ACol, int ARow) const
{
    const auto row = m_hRows.constFind(ARow);
    if (row == m_hRows.cend())
        return nullptr;
    const auto cell = row->constFind(ACol);
    return cell == row->cend() ? nullptr : &*cell;
}

// Both lookups insert a default entry where none exists. The callers therefore follow each write
// with DropIfEmpty, or clearing an unset cell would leave an empty entry behind.
TStringGrid::TCell &TStringGrid::Ensure(int ACol, int ARow)
{
    return m_hRows[ARow][ACol];
}

void TStringGrid::DropIfEmpty(int ACol, int ARow)
{
    auto row = m_hRows.find(ARow);
    if (row == m_hRows.end())
        return;
    auto cell = row->find(ACol);
    if (cell != row->end() && cell->IsEmpty())
        row->erase(cell);
    // A row goes with its last cell.
    if (row->isEmpty())
        m_hRows.erase(row);
}

QString TStringGrid::Cells(int ACol, int ARow) const
{
    CheckStringCell(ACol, ARow, "Cells");
    const TCell *cell = Find(ACol, ARow);
    return cell ? cell->Text : QString();
}

void TStringGrid::SetCells(int ACol, int ARow, const QString &Value)
{
    CheckStringCell(ACol, ARow, "Cells");
    Ensure(ACol, ARow).Text = Value;
    DropIfEmpty(ACol, ARow);
    InvalidateCell(ACol, ARow);
    // An editor open on this very cell would go on showing the old text. It is refreshed only when
    // its text differs, so storing what it already shows leaves it alone.
    if (InplaceEditor() && EditorMode() && ACol == Col() && ARow == Row() && InplaceEditor()->text() != Value)
        InplaceEditor()->UpdateContents();
}

QVariant TStringGrid::Objects(int ACol, int ARow) const
{
    CheckStringCell(ACol, ARow, "Objects");
    const TCell *cell = Find(ACol, ARow);
    return cell ? cell->Object : QVariant();
}

void TStringGrid::SetObjects(int ACol, int ARow, const QVariant &Value)
{
    CheckStringCell(ACol, ARow, "Objects");
    // No repaint follows, since DrawCell draws the text and not the object.
    Ensure(ACol, ARow).Object = Value;
    DropIfEmpty(ACol, ARow);
}

QStringList TStringGrid::Cols(int Index) const
{
    // Row 0 stands in for the row here, so a grid without rows throws as well.
    CheckStringCell(Index, 0, "Cols");
    QStringList list;
    list.reserve(RowCount());
    for (int r = 0; r < RowCount(); ++r) {
        const TCell *cell = Find(Index, r);
        list << (cell ? cell->Text : QString());
    }
    return list;
}

void TStringGrid::SetCols(int Index, const QStringList &Value)
{
    CheckStringCell(Index, 0, "Cols");
    for (int r = 0; r < RowCount(); ++r) {
        // A short list clears the rest and surplus entries are ignored: with three rows, a list of
        // one text fills row 0 and empties rows 1 and 2. Objects stay, and keep their cells
        // stored.
        Ensure(Index, r).Text = r < Value.size() ? Value.at(r) : QString();
        DropIfEmpty(Index, r);
    }
    InvalidateCol(Index);
}

QStringList TStringGrid::Rows(int Index) const
{
    CheckStringCell(0, Index, "Rows");
    QStringList list;
    list.reserve(ColCount());
    for (int c = 0; c < ColCount(); ++c) {
        const TCell *cell = Find(c, Index);
        list << (cell ? cell->Text : QString());
    }
    return list;
}

void TStringGrid::SetRows(int Index, const QStringList &Value)
{
    CheckStringCell(0, Index, "Rows");
    for (int c = 0; c < ColCount(); ++c) {
        Ensure(c, Index).Text = c < Value.size() ? Value.at(c) : QString();
        DropIfEmpty(c, Index);
    }
    InvalidateRow(Index);
}

QString TStringGrid::GetEditText(int ACol, int ARow)
{
    return Cells(ACol, ARow);
}

void TStringGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    // Writes straight to the store and not through SetCells, so the in-place editor is not
    // refreshed from here.
    Ensure(ACol, ARow).Text = Value;
    DropIfEmpty(ACol, ARow);
    InvalidateCell(ACol, ARow);
}

void TStringGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    if (const TCell *cell = Find(ACol, ARow); cell && !cell->Text.isEmpty())
        Canvas()->drawText(ARect.adjusted(TextMargin, 0, -TextMargin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           cell->Text);
    TCustomGrid::DrawCell(ACol, ARow, ARect, AState);
}

// Cells outside the new counts are gone, as a grid that shrinks loses them.
void TStringGrid::SizeChanged(int, int)
{
    // The old counts passed in are ignored; the pruning compares with the counts the grid reports
    // now. Erasing returns the next entry, so each pass either erases or steps on, never both.
    for (auto row = m_hRows.begin(); row != m_hRows.end();) {
        if (row.key() >= RowCount()) {
            row = m_hRows.erase(row);
            continue;
        }
        for (auto cell = row->begin(); cell != row->end();)
            cell = cell.key() >= ColCount() ? row->erase(cell) : std::next(cell);
        row = row->isEmpty() ? m_hRows.erase(row) : std::next(row);
    }
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    for (TRowCells &row : m_hRows) {
        // The cells are collected in a fresh hash because re-keying in place could overwrite a
        // cell that has not been moved yet.
        TRowCells moved;
        moved.reserve(row.size());
        for (auto cell = row.cbegin(); cell != row.cend(); ++cell)
            moved.insert(TGridAxis::MovedIndex(cell.key(), FromIndex, ToIndex), cell.value());
        row = std::move(moved);
    }
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex)
{
    QHash<int, TRowCells> moved;
    moved.reserve(m_hRows.size());
    for (auto row = m_hRows.cbegin(); row != m_hRows.cend(); ++row)
        moved.insert(TGridAxis::MovedIndex(row.key(), FromIndex, ToIndex), row.value());
    m_hRows = std::move(moved);
}

QRect TStringGrid::SelectedCells() const
{
    const TGridRect selection = Selection();
    // QRect built from two corner points counts both as inside, so Left 1 and Right 3 give a width
    // of 3.
    return QRect(QPoint(selection.Left, selection.Top), QPoint(selection.Right, selection.Bottom));
}
