/*
 * Shows the whole text of a grid cell too narrow for it, and lets a row's comment be edited in a
 * multi-line dialog. ShowGridCellHint finds the cell under the mouse, measures its text with
 * ERGridHintSize, lets ERGridHintPosition choose the place and passes that point to the hint
 * window. InputGridComment stands apart from that path and changes a cell only after the dialog is
 * accepted.
 */
#include "er/editor/ERGridCellHint.h"

#include "ui/components/HintWindow.h"
#include "ui/components/StringGrid.h"
#include "ui/components/frmMultiLineInput.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScreen>

#include <algorithm>

QPoint ERGridHintPosition(const QRect &CellOnScreen, const QSize &HintSize, const QRect &Desktop)
{
    // QRect::bottom() is the last row inside the cell, so one more pixel puts the hint directly
    // below it. With a desktop from 0 to 1000, a cell at 900 and a hint 300 wide, x becomes 700; a
    // hint wider than the desktop starts at its left edge.
    QPoint Pos(CellOnScreen.left(), CellOnScreen.bottom() + 1);
    if (Pos.x() + HintSize.width() > Desktop.x() + Desktop.width())
        Pos.setX(std::max(Desktop.left(), Desktop.x() + Desktop.width() - HintSize.width()));
    if (Pos.y() + HintSize.height() > Desktop.y() + Desktop.height())
        Pos.setY(CellOnScreen.top() - HintSize.height());
    return Pos;
}

QSize ERGridHintSize(const QString &sText, const QFontMetrics &Metrics)
{
    // As the hint window sizes itself, so that the position keeps it whole.
    int nWidth = 0;
    // One pixel plus the font height and 2 for each line: two lines of a 15 pixel font give 1 + 17
    // + 17 = 35.
    int nHeight = 1;
    for (QString sLine : sText.split(u'\n')) {
        sLine.remove(u'\r');
        nWidth = std::max(nWidth, Metrics.horizontalAdvance(sLine));
        nHeight += Metrics.height() + 2;
    }
    return { std::max(1, nWidth + Metrics.horizontalAdvance(u'A')), nHeight };
}

void ShowGridCellHint(TStringGrid &Grid, const QPoint &At, QWidget *pPopupParent)
{
    const TGridCoord Cell = Grid.MouseCoord(At.x(), At.y());
    if (Cell.X < 0 || Cell.Y < 0) {
        Grid.viewport()->unsetCursor();
        return;
    }
    Grid.viewport()->setCursor(Qt::ArrowCursor);
    const QRect Rect = Grid.CellRect(Cell.X, Cell.Y);
    const QString sText = Grid.Cells(Cell.X, Cell.Y);
    if (sText.isEmpty() || QFontMetrics(Grid.font()).horizontalAdvance(sText) < Rect.width()) {
        FreeHintWindow();
        return;
    }
    TfrmHintWindow *pHint = GetHintWindow(pPopupParent);
    // Mouse moves within a cell arrive in quick succession, so a hint already showing this text is
    // left as it stands.
    if (pHint->isVisible() && pHint->memoHint()->toPlainText() == sText)
        return;
    const QRect OnScreen(Grid.viewport()->mapToGlobal(Rect.topLeft()), Rect.size());
    const QScreen *pScreen = Grid.screen();
    // Without a screen the desktop becomes a huge square starting at the cell, so that neither
    // edge shifts the hint.
    const QRect Desktop = pScreen ? pScreen->availableGeometry() : QRect(OnScreen.topLeft(), QSize(1 << 20, 1 << 20));
    const QPoint Pos = ERGridHintPosition(OnScreen, ERGridHintSize(sText, QFontMetrics(pHint->memoHint()->font())), Desktop);
    ShowHintWindow(Pos.x(), Pos.y(), sText, 0);
}

bool InputGridComment(TStringGrid &Grid, int nRow, int nLNameCol, int nPNameCol, int nCommentCol, QWidget *pParent)
{
    Grid.HideEditor();
    QString sName = Grid.Cells(nLNameCol, nRow);
    if (sName.isEmpty())
        sName = Grid.Cells(nPNameCol, nRow);
    if (sName.isEmpty())
        sName = QStringLiteral("Column-%1").arg(nRow);
    QString sText = Grid.Cells(nCommentCol, nRow);
    if (!InputMultiLine(sText, QStringLiteral("%1 のコメントを入力してください").arg(sName), pParent))
        return false;
    Grid.SetCells(nCommentCol, nRow, sText);
    return true;
}
