/*
 * Shows the connections supplied by an IConnectionStatusSource in a grid that a one-second timer
 * refills. Each tick runs RefreshStatus, which has the source and the current tick count turned
 * into rows, writes them into the cells and notes where the connections waiting for disposal
 * begin. The grid's DrawCell reads that row number at paint time to choose the text colour, so
 * m_nFirstDisposingRow is the state the two share.
 */
#include "dbtools/frmConnectionStatus.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "dbtools/ConnectionStatus.h"
#include "ui/components/SmallDialog.h"
#include "ui/components/StringGrid.h"

#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The colour of the rows of connections waiting for disposal.
const QColor kDisposingColor(127, 135, 143);

// The grid draws its header; the other cells are filled with its colour
// and written 6 pixels in and 2 down, the disposal rows in grey.
class TConnectionStatusGrid : public TStringGrid
{
public:
    using TStringGrid::TStringGrid;
    // Counted in grid rows, so the first data row is 1. 0 means no connection is waiting, which is
    // free for that use because row 0 is the header.
    int m_nFirstDisposingRow = 0;

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override
    {
        if (ARow < FixedRows() || ACol < FixedCols()) {
            TStringGrid::DrawCell(ACol, ARow, ARect, AState);
            return;
        }
        QPainter &painter = *Canvas();
        painter.fillRect(ARect, Color().isValid() ? Color() : palette().color(QPalette::Base));
        painter.save();
        // Everything from this row down turns grey, so the rows have to arrive with those waiting
        // for disposal last. With 3 open connections and 2 waiting, the value is 4 and rows 4 and
        // 5 are grey.
        if (m_nFirstDisposingRow > 0 && ARow >= m_nFirstDisposingRow)
            painter.setPen(kDisposingColor);
        else
            painter.setPen(palette().color(QPalette::Text));
        painter.drawText(ARect.adjusted(6, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Cells(ACol, ARow));
        painter.restore();
    }
};

} // namespace

// Source must not be null, because the first RefreshStatus dereferences it before the constructor
// ends. That first fill uses the default tick clock; a replaced GetTickCount counts from the next
// refresh.
TfrmConnectionStatus::TfrmConnectionStatus(std::unique_ptr<IConnectionStatusSource> Source, QWidget *pParent)
    : QWidget(pParent, Qt::Window | Qt::WindowStaysOnTopHint)
    , GetTickCount([] { return ::GetTickCount(); })
    , m_Source(std::move(Source))
{
    setObjectName(QStringLiteral("frmConnectionStatus"));
    setWindowTitle(QStringLiteral("データベース接続の状況一覧"));
    auto *pLayout = new QVBoxLayout(this);
    auto *Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *pPanelLayout = new QVBoxLayout(Panel1);
    Label1 = new QLabel(QStringLiteral("各接続中データベースの状態を表示します。"), Panel1);
    Label2 = new QLabel(QStringLiteral("「廃棄処理待ち」は外見上は切断されているという扱いですが、"
                                       "実際にはSQLの処理終了を待っている接続です。"),
        Panel1);
    Label2->setWordWrap(true);
    pPanelLayout->addWidget(Label1);
    pPanelLayout->addWidget(Label2);
    pLayout->addWidget(Panel1);

    auto *pGrid = new TConnectionStatusGrid(this);
    gridConnectionStatus = pGrid;
    gridConnectionStatus->setObjectName(QStringLiteral("gridConnectionStatus"));
    gridConnectionStatus->SetColCount(4);
    gridConnectionStatus->SetFixedCols(1);
    gridConnectionStatus->SetFixedRows(1);
    gridConnectionStatus->SetRowCount(2);
    gridConnectionStatus->SetDefaultRowHeight(18);
    const int nWidths[] = { 10, 300, 118, 175 };
    for (int i = 0; i < 4; ++i)
        gridConnectionStatus->SetColWidths(i, nWidths[i]);
    gridConnectionStatus->SetOptions(gridConnectionStatus->Options() | goColSizing);
    pLayout->addWidget(gridConnectionStatus, 1);
    resize(640, 260);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { GuardHandler([this] { RefreshStatus(); }); });
    Timer1->start();
    // The timer first fires after a full second, so the grid is filled once here.
    RefreshStatus();
}

TfrmConnectionStatus::~TfrmConnectionStatus() = default;

void TfrmConnectionStatus::showEvent(QShowEvent *pEvent)
{
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; the appearance is applied only when the program itself shows the window.
    if (!pEvent->spontaneous()) {
        ShellServices().FormAppearance().ApplyForm(this);
        SetThemeColor(*this);
    }
    QWidget::showEvent(pEvent);
}

void TfrmConnectionStatus::RefreshStatus()
{
    const std::vector<TConnectionStatusRow> rows = ConnectionStatusRows(*m_Source, GetTickCount());
    // Valid because the constructor creates the grid as this type; gridConnectionStatus must not
    // be pointed at another kind of grid.
    auto *pGrid = static_cast<TConnectionStatusGrid *>(gridConnectionStatus);
    // One row more than the connections, for the header, and at least 2 so that a row remains
    // below the fixed one when there are no connections.
    pGrid->SetRowCount(std::max(2, int(rows.size()) + 1));
    pGrid->SetCells(1, 0, QStringLiteral("データベース名"));
    pGrid->SetCells(2, 0, QStringLiteral("トランザクション"));
    pGrid->SetCells(3, 0, QStringLiteral("ステータス"));
    pGrid->m_nFirstDisposingRow = 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        const TConnectionStatusRow &row = rows[i];
        pGrid->SetCells(1, i + 1, row.sDatabaseName);
        pGrid->SetCells(2, i + 1, row.sTransaction);
        pGrid->SetCells(3, i + 1, row.sStatus);
        if (row.bDisposing && pGrid->m_nFirstDisposingRow == 0)
            pGrid->m_nFirstDisposingRow = i + 1;
    }
    pGrid->InvalidateGrid();
}
