#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;
class QWidget;
class TStringGrid;

// Where a hint window of a size shows for a cell (screen coordinates): at
// the cell's bottom left, moved left to end at the desktop's right edge when
// it would pass it, and above the cell when it would pass the bottom.
QPoint ERGridHintPosition(const QRect &CellOnScreen, const QSize &HintSize, const QRect &Desktop);
// The size the hint window takes for a text, line by line.
QSize ERGridHintSize(const QString &sText, const QFontMetrics &Metrics);

// The mouse over a grid's viewport: outside any cell the cursor is reset;
// over a cell whose text is narrower than the cell the hint window goes;
// otherwise it shows the whole text with no time-out.
void ShowGridCellHint(TStringGrid &Grid, const QPoint &At, QWidget *pPopupParent);

// Asks for the comment of a grid row in several lines, captioned with the
// row's logical name, else its physical name, else "Column-" and its number.
// On OK the cell takes the text and the answer is true.
bool InputGridComment(TStringGrid &Grid, int nRow, int nLNameCol, int nPNameCol, int nCommentCol, QWidget *pParent);
