/*
 * Turns the selected block into tab-separated text, row by row, and puts it on the clipboard.
 */
#include "ui/components/StringGridSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

QString StringGridSelectionText(const IStringGridSelection &grid)
{
    const QRect cells = grid.SelectedCells();
    QStringList rows;
    // An empty QRect has its bottom above its top, so neither loop runs and the text is empty.
    for (int nRow = cells.top(); nRow <= cells.bottom(); ++nRow) {
        QStringList row;
        for (int nCol = cells.left(); nCol <= cells.right(); ++nCol)
            row << grid.CellText(nCol, nRow);
        rows << row.join(QLatin1Char('\t'));
    }
    return rows.join(QStringLiteral("\r\n"));
}

void CopyStringGridSelection(const IStringGridSelection &grid)
{
    QGuiApplication::clipboard()->setText(StringGridSelectionText(grid));
}
