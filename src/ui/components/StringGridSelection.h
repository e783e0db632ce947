#pragma once

#include <QRect>
#include <QString>

// What copying a string grid's selection reads; the string grid implements
// it. The selection is a block of cells in column and row indexes, right and
// bottom inclusive (QRect's own right() and bottom()).
class IStringGridSelection
{
public:
    virtual ~IStringGridSelection() = default;
    virtual QRect SelectedCells() const = 0;
    virtual QString CellText(int nCol, int nRow) const = 0;
};

// The selected cells, TAB between the cells of a row, CR LF between rows, no
// break after the last row.
QString StringGridSelectionText(const IStringGridSelection &grid);
// Replaces the clipboard's text with that.
void CopyStringGridSelection(const IStringGridSelection &grid);
