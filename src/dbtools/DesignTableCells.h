#pragma once

#include "dbtools/DesignTableRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A table of text cells as the design window's grids are: row 0 holds the
// titles, column 0 the row numbers, the rest is data. The window hands its
// grids over through it; tests use the plain table below.
class IDesignCellTable
{
public:
    virtual ~IDesignCellTable() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int nRowCount) = 0;
    // A cell outside the table reads empty.
    virtual QString Cell(int nCol, int nRow) const = 0;
    virtual void SetCell(int nCol, int nRow, const QString &sText) = 0;
    virtual int CurrentCol() const = 0;
    virtual int CurrentRow() const = 0;
    virtual void SetCurrent(int nCol, int nRow) = 0;
};

// Cells in memory.
class TDesignCellTable : public IDesignCellTable
{
public:
    explicit TDesignCellTable(int nColCount, int nRowCount = 2);
    int ColCount() const override { return m_nColCount; }
    int RowCount() const override { return int(m_lstRows.size()); }
    void SetRowCount(int nRowCount) override;
    QString Cell(int nCol, int nRow) const override;
    void SetCell(int nCol, int nRow, const QString &sText) override;
    int CurrentCol() const override { return m_nCol; }
    int CurrentRow() const override { return m_nRow; }
    void SetCurrent(int nCol, int nRow) override
    {
        m_nCol = nCol;
        m_nRow = nRow;
    }
    // Fills the data rows from row 1 on (cell 0 of each row stays empty).
    void SetDataRows(const QList<QStringList> &lstRows);

private:
    int m_nColCount;
    QList<QStringList> m_lstRows;
    int m_nCol = 1;
    int m_nRow = 1;
};

// The window's five grids, and their columns.
enum TDesignGridKind
{
    dgkColumns,
    dgkIndex,
    dgkCheck,
    dgkFk,
    dgkFkPk,
};

namespace DesignColumn {
enum : int
{
    Name = 1,
    DataType,
    Required,
    Key,
    Default,
    Option,
    Comment,
    OldValue,
    Count
};
}
namespace DesignIndex {
enum : int
{
    Name = 1,
    Type,
    Columns,
    Option,
    Count
};
}
namespace DesignCheck {
enum : int
{
    Name = 1,
    Condition,
    Count
};
}
// gridFk: columns of this table, referenced table and columns; gridFkPk:
// the referenced columns of this table, the referencing table and columns.
namespace DesignFk {
enum : int
{
    Name = 1,
    Columns,
    Table,
    TableColumns,
    DeleteRule,
    UpdateRule,
    Count
};
}

// The grid operations of the design window (row numbers count data rows
// from 1, as the grid's rows do below its title row).
void GridInsertRow(IDesignCellTable &Grid, int nInsertRow);
void GridDeleteRow(IDesignCellTable &Grid, int nDeleteRow);
void GridUpRow(IDesignCellTable &Grid, int nRow);
void GridDownRow(IDesignCellTable &Grid, int nRow);
void GridNumbering(IDesignCellTable &Grid);
// The text cut into lines and each line at tabs only, from the current cell
// rightwards and downwards; the grid grows to take every line.
void GridPaste(IDesignCellTable &Grid, const QString &sClipboard);
// Whether the automatic removal may drop a row of that grid.
bool DesignRowEmpty(TDesignGridKind Kind, const IDesignCellTable &Grid, int nRow);

// The first fault of the column and index grids: the grid, the cell to put
// the user on and the message.
struct TDesignFault
{
    TDesignGridKind Grid = dgkColumns;
    int nCol = 1;
    int nRow = 1;
    QString sMessage;
};
std::optional<TDesignFault> ValidateDesign(const IDesignCellTable &Columns, const IDesignCellTable &Indexes);

// The rows of the grids into the request, each with a non-empty name.
void FillDesignRequest(TDesignTableRequest &Request, const IDesignCellTable &Columns, const IDesignCellTable &Indexes,
    const IDesignCellTable &Checks, const IDesignCellTable &Fks, const IDesignCellTable &FkPks);
// Whether the request copies the old table's rows into the new one.
bool DesignRequestCopiesRows(const TDesignTableRequest &Request);
