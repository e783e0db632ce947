#pragma once

#include "ui/components/CustomGrid.h"
#include "ui/components/StringGridSelection.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

// A grid of texts, each cell with an optional object. Only the cells that
// were set are stored.
class TStringGrid : public TCustomGrid, public IStringGridSelection
{
    Q_OBJECT
public:
    explicit TStringGrid(QWidget *parent = nullptr);

    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString &Value);
    QVariant Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, const QVariant &Value);
    // A whole column or row as a list as long as the grid's lines.
    QStringList Cols(int Index) const;
    void SetCols(int Index, const QStringList &Value);
    QStringList Rows(int Index) const;
    void SetRows(int Index, const QStringList &Value);

    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;

    // What copying the selection reads: the selected block and its cells.
    QRect SelectedCells() const override;
    QString CellText(int nCol, int nRow) const override { return Cells(nCol, nRow); }

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    void SizeChanged(int OldColCount, int OldRowCount) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;

private:
    struct TCell
    {
        QString Text;
        QVariant Object;
        bool IsEmpty() const { return Text.isEmpty() && !Object.isValid(); }
    };
    using TRowCells = QHash<int, TCell>;

    const TCell *Find(int ACol, int ARow) const;
    TCell &Ensure(int ACol, int ARow);
    void DropIfEmpty(int ACol, int ARow);
    void CheckStringCell(int ACol, int ARow, const char *What) const;

    QHash<int, TRowCells> m_hRows;
};
