/*
 * Provides a two-page dialog that shows proposed logical names in grids and lets the user edit
 * them before they are written. The constructor builds both pages from sheet descriptions but
 * leaves them without data; a derived dialog fills them with FillGrid and reads them back with
 * GridRows in its Apply. OK runs Apply and then closes. The grid builder and the cell selector are
 * free functions, so other forms can use them as well.
 */
#include "ai/ui/AiLogicalNamePreviewBase.h"

#include "core/HandlerGuard.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/StringGrid.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// Header i goes to grid column i + 1, because column 0 is the fixed one. With four headers the
// grid has five columns, and nEditCol and the key columns are counted in that numbering, so the
// last header is column 4.
TStringGrid *CreateAiLogicalNameGrid(QWidget *pParent, const char *pszName, const QStringList &Headers,
    const QList<int> &Widths, int nEditCol, const QList<int> &RuleKeyCols)
{
    auto *pGrid = new TStringGrid(pParent);
    pGrid->setObjectName(QLatin1String(pszName));
    pGrid->SetColCount(int(Headers.size()) + 1);
    pGrid->SetRowCount(2);
    pGrid->SetFixedCols(1);
    pGrid->SetFixedRows(1);
    pGrid->SetColWidths(0, 16);
    for (int i = 0; i < Headers.size(); ++i) {
        pGrid->SetCells(i + 1, 0, Headers.at(i));
        // A header without a width of its own gets 240.
        pGrid->SetColWidths(i + 1, Widths.value(i, 240));
    }
    pGrid->SetOptions(pGrid->Options() | goColSizing | goThumbTracking);
    // goEditing applies to the whole grid, so it is switched on or off each time a cell is
    // selected to confine editing to one column.
    pGrid->OnSelectCell = [nEditCol](TCustomGrid *pSender, int nCol, int, bool &) {
        const TGridOptions options = pSender->Options();
        pSender->SetOptions(nCol == nEditCol ? options | goEditing : options & ~TGridOptions(goEditing));
    };
    if (!RuleKeyCols.isEmpty()) {
        pGrid->OnDrawCell = [pGrid, RuleKeyCols](TCustomGrid *, int nCol, int nRow, const QRect &Rect, TGridDrawState) {
            // The last row is left out because the comparison below reads row nRow + 1. Fixed
            // cells get no rule either.
            if (nCol < pGrid->FixedCols() || nRow < pGrid->FixedRows() || nRow >= pGrid->RowCount() - 1)
                return;
            // With key values A, A, B in rows 1 to 3, row 1 equals row 2 and gets no rule, row 2
            // differs from row 3 and gets one, and row 3 is the last.
            const bool bEnd = std::any_of(RuleKeyCols.begin(), RuleKeyCols.end(),
                [&](int nKey) { return pGrid->Cells(nKey, nRow) != pGrid->Cells(nKey, nRow + 1); });
            if (!bEnd)
                return;
            QPainter &painter = *pGrid->Canvas();
            painter.save();
            painter.setPen(ColorToQColor(0x6BA135));
            // Each cell draws only its own piece; together the pieces form a line across the row.
            painter.drawLine(Rect.left(), Rect.bottom(), Rect.right(), Rect.bottom());
            painter.restore();
        };
    }
    return pGrid;
}

void SelectAiLogicalNameCell(QTabWidget &Pages, QWidget &Page, TStringGrid &Grid, int nRow)
{
    // The page comes first, since a grid on a hidden page cannot take the focus. The logical name
    // is expected in the last column.
    Pages.setCurrentWidget(&Page);
    Grid.SetRow(nRow);
    Grid.SetCol(Grid.ColCount() - 1);
    Grid.setFocus();
}

TAiLogicalNamePreviewBase::TAiLogicalNamePreviewBase(
    QWidget *pOwner, const QString &sCaption, const TAiLogicalNameSheet &Sheet1, const TAiLogicalNameSheet &Sheet2)
    : TSmallDialog(PopupParent(pOwner))
{
    setWindowTitle(sCaption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    GradationBox1 = CreateDialogBackground(*this);
    PageControl1 = new QTabWidget(GradationBox1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Sheet and grid are references to the member pointers, so one lambda sets up both pages. The
    // header count passed as the edit column makes the last column the editable one.
    const auto page = [this](const TAiLogicalNameSheet &Sheet, QWidget *&pSheet, TStringGrid *&pGrid) {
        pSheet = new QWidget(PageControl1);
        pSheet->setObjectName(QLatin1String(Sheet.pszSheetName));
        pGrid = CreateAiLogicalNameGrid(
            pSheet, Sheet.pszGridName, Sheet.Headers, Sheet.Widths, int(Sheet.Headers.size()), Sheet.RuleKeyCols);
        auto *pLayout = new QVBoxLayout(pSheet);
        pLayout->setContentsMargins(2, 2, 2, 2);
        pLayout->addWidget(pGrid);
        PageControl1->addTab(pSheet, Sheet.sCaption);
    };
    page(Sheet1, sheet1, grid1);
    page(Sheet2, sheet2, grid2);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);
    // OK writes first; the shared button set-up only closes.
    btOk->disconnect(this);
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->addWidget(PageControl1, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    resize(960, 560);
}

void TAiLogicalNamePreviewBase::FormShow()
{
    PageControl1->setCurrentIndex(0);
}

void TAiLogicalNamePreviewBase::btOkClick()
{
    // Whatever happens while writing, the dialog ends with OK.
    const auto close = qScopeGuard([this] { done(mrOk); });
    Apply();
}

void TAiLogicalNamePreviewBase::FillGrid(TStringGrid &Grid, const QList<QStringList> &Rows)
{
    // One row is added for the header: three entries give four rows, and an empty list leaves only
    // the header.
    Grid.SetRowCount(int(Rows.size()) + 1);
    for (int nRow = 0; nRow < Rows.size(); ++nRow)
        for (int nCol = 0; nCol < Rows.at(nRow).size(); ++nCol)
            Grid.SetCells(nCol + 1, nRow + 1, Rows.at(nRow).at(nCol));
}

// The reverse of FillGrid: it skips the header row and the fixed column and keeps the row order,
// so entry n is grid row n + 1. Each row has ColCount() - 1 texts, blank cells included.
QList<QStringList> TAiLogicalNamePreviewBase::GridRows(const TStringGrid &Grid)
{
    QList<QStringList> rows;
    for (int nRow = 1; nRow < Grid.RowCount(); ++nRow) {
        QStringList row;
        for (int nCol = 1; nCol < Grid.ColCount(); ++nCol)
            row << Grid.Cells(nCol, nRow);
        rows << row;
    }
    return rows;
}
