/*
 * Adds close buttons, coloured lines, dragging and a Shift preview to the tab strip. The mouse
 * handlers record the pointer in m_CursorPos, run PaintOverlay without a painter to work out the
 * hot and pressed buttons, and ask for a repaint; paintEvent then runs the same routine with a
 * painter. A release is judged by the state the press and the last overlay pass left behind, so
 * that state is reset only after the test. The preview works by really selecting the hovered tab
 * and remembering the one to go back to.
 */
#include "ui/components/TabInterface.h"

#include "core/Logger.h"
#include "core/ShellServices.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Pen widths in the Parts are at 96 PPI; logical pixels are that already.
int PenWidth(int nAt96)
{
    return std::max(1, nAt96);
}

} // namespace

TTabInterface::TTabInterface(QWidget *pParent)
    : TTabControl(pParent)
    , m_frmPreview(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint
                                                           | Qt::WindowStaysOnTopHint
                                                           | Qt::WindowDoesNotAcceptFocus))
{
    KeyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    // Releasing Shift moves no mouse, so the key is polled every 50 ms while the pointer is over
    // the strip.
    m_ShiftKeyTimer.setInterval(50);
    connect(&m_ShiftKeyTimer, &QTimer::timeout, this, &TTabInterface::ShiftKeyTimerTimer);

    const QString sCaption = QStringLiteral("プレビュー");
    m_frmPreview->setWindowTitle(sCaption);
    m_frmPreview->setAttribute(Qt::WA_ShowWithoutActivating);
    m_frmPreview->setWindowOpacity(128 / 255.0);
    auto *pLayout = new QVBoxLayout(m_frmPreview.get());
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pPreviewLabel = new QLabel(sCaption);
    m_pPreviewLabel->setAlignment(Qt::AlignCenter);
    pLayout->addWidget(m_pPreviewLabel);
}

TTabInterface::~TTabInterface() = default;

void TTabInterface::SetShowCloseButton(bool bShow)
{
    m_bShowCloseButton = bShow;
    update();
}

void TTabInterface::SetCloseButtonColor(TColor color)
{
    m_nCloseButtonColor = color;
    update();
}

void TTabInterface::ChangeTab(int nTabIndex)
{
    if (nTabIndex < 0)
        return;
    // Selected first, so that the OnChange handler reads the new TabIndex. OnChange fires even
    // when the tab was selected already.
    SetTabIndex(nTabIndex);
    if (OnChange)
        OnChange();
}

int TTabInterface::CloseButtonSize(int nTabHeight)
{
    // Keeps the proportion of 13 to 18 in whole pixels: a height of 24 gives 312 / 18 = 17. Height
    // 0 means automatic and takes 13.
    return nTabHeight == 0 ? 13 : nTabHeight * 13 / 18;
}

int TTabInterface::DragSlot(int x, int nTabWidth, int nTabCount, int nSelected)
{
    if (x < 0 || nTabWidth <= 0)
        return -1;
    // Slots are the gaps between tabs, from 0 to the tab count; half a width is added to round to
    // the nearest gap. With width 100, four tabs and tab 1 selected, x = 260 gives 310 / 100 =
    // slot 3, x = 140 gives slot 1, the tab's own left edge and so -1, and x = 900 is held at 4.
    const int s = std::min((x + nTabWidth / 2) / nTabWidth, nTabCount);
    return s == nSelected || s == nSelected + 1 ? -1 : s;
}

void TTabInterface::PaintCloseButton(QPainter &painter, int nX, int nY, int nSize, TCloseButtonMode mode)
{
    try {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ToQColor(clSilver), 1));
        painter.setBrush(ToQColor(m_nCloseButtonColor));
        painter.drawRoundedRect(QRect(nX, nY, nSize, nSize), 1, 1);
        // The size test also keeps the division by nSize - 3 from being one by zero. The red part
        // falls from 255 on the first line to 155 on the last.
        if (mode != cbmInactive && nSize > 3) {
            for (int e = 0; e <= nSize - 3; ++e) {
                painter.setPen(QColor(255 - e * 100 / (nSize - 3), 100, 100));
                painter.drawLine(nX + 1, nY + e + 1, nX + nSize - 2, nY + e + 1);
            }
        }
        // The pressed cross sits one pixel further right and down, and grey lines along the top
        // and left edges make the button look sunken.
        if (mode == cbmClick) {
            painter.setPen(QPen(QColor(0xDC, 0xDC, 0xDC), 2));
            painter.drawLine(nX + 4, nY + 4, nX + nSize - 3, nY + nSize - 3);
            painter.drawLine(nX + nSize - 3, nY + 4, nX + 4, nY + nSize - 3);
            painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
            painter.drawLine(nX + 1, nY + 1, nX + nSize - 2, nY + 1);
            painter.drawLine(nX + 1, nY + 1, nX + 1, nY + nSize - 2);
        } else {
            painter.setPen(QPen(Qt::white, 2));
            painter.drawLine(nX + 3, nY + 3, nX + nSize - 4, nY + nSize - 4);
            painter.drawLine(nX + nSize - 4, nY + 3, nX + 3, nY + nSize - 4);
        }
        painter.restore();
    } catch (const std::exception &e) {
        // Balances the save above, so the caller's painter goes on with its own settings; the
        // exception is logged here and does not leave the paint event.
        painter.restore();
        GlobalLogger().WriteError(QStringLiteral("Close button not painted: ") + QString::fromUtf8(e.what()));
    }
}

void TTabInterface::PaintOverlay(TOverlayMessage msg, QPainter *pPainter)
{
    // The colour lines belong to painting alone; the passes for mouse messages skip them.
    if (pPainter && OnTabColor) {
        for (int i = 0; i < TabCount(); ++i) {
            TColor color = clNone;
            OnTabColor(i, color);
            if (color == clNone)
                continue;
            const QRect r = TabRect(i);
            pPainter->setPen(QPen(ToQColor(color), PenWidth(i == TabIndex() ? 2 : 1)));
            pPainter->drawLine(r.x() + 2, r.y() + 1, r.x() + r.width() - 2, r.y() + 1);
        }
    }
    // An automatic width is 0 and so falls under this test too. A button size of -1 makes the
    // release handler's test fail, so nothing can be closed while no buttons are shown.
    if (!m_bShowCloseButton || TabWidth() < 50) {
        m_nButtonSize = -1;
        m_nLastHithlightButtonIdx = -1;
        return;
    }
    // Stays -1 unless the pointer is found on a button below, which is how a release can tell.
    m_nButtonX = -1;
    m_nButtonY = -1;
    const int n = CloseButtonSize(TabHeight());
    int nHot = -1;
    for (int i = 0; i < TabCount(); ++i) {
        const QRect r = TabRect(i);
        // Two pixels are left at the right edge: a tab at x = 100, 80 wide, with a 13 pixel button
        // puts it at 165.
        const int x = r.x() + r.width() - n - 2;
        const int y = 6;
        TCloseButtonMode mode = i == TabIndex() ? cbmActive : cbmInactive;
        if (QRect(x, y, n, n).contains(m_CursorPos)) {
            // Only a press sets the pressed button. Later moves keep it, so sliding off the button
            // and back shows it pressed again.
            if (msg == omLButtonDown)
                m_nClickButtonIdx = i;
            mode = i == m_nClickButtonIdx ? cbmClick : cbmActive;
            m_nButtonX = x;
            m_nButtonY = y;
            m_nButtonSize = n;
            nHot = i;
        }
        if (pPainter)
            PaintCloseButton(*pPainter, x, y, n, mode);
    }
    m_nLastHithlightButtonIdx = nHot;
}

void TTabInterface::paintEvent(QPaintEvent *pEvent)
{
    // The tabs come first, as the overlay and the drop mark lie on top of them.
    TTabControl::paintEvent(pEvent);
    QPainter painter(this);
    PaintOverlay(omPaint, &painter);
    if (m_nLastDragTabIdx >= 0 && TabWidth() > 0) {
        // A slot's mark stands at the left edge of the tab with that index: slot 3 at width 100 is
        // drawn at x = 302.
        const int x = m_nLastDragTabIdx * TabWidth() + 2;
        painter.setPen(QPen(Qt::red, PenWidth(4)));
        painter.drawLine(x, 0, x, TabHeight() != 0 ? TabHeight() + 2 : height());
    }
}

void TTabInterface::mouseMoveEvent(QMouseEvent *pEvent)
{
    TTabControl::mouseMoveEvent(pEvent);
    const QPoint pos = pEvent->position().toPoint();
    m_CursorPos = pos;
    // Move events that repeat the last position change neither the preview nor the drag.
    if (pos.x() != m_nLastMouseX || pos.y() != m_nLastMouseY) {
        m_nMouseOverTabIndex = IndexOfTabAt(pos.x(), pos.y());
        UpdatePreview(m_nMouseOverTabIndex, false);
        m_ShiftKeyTimer.start();
        // A drag starts only more than 10 pixels sideways from the press, so a slightly shaky
        // click stays a click: pressed at 50, it starts at 39 or 61. Without a fixed width the
        // slots cannot be computed and there is no drag.
        if (TabWidth() != 0 && m_bMouseDown && (pos.x() < m_nMouseDownX - 10 || pos.x() > m_nMouseDownX + 10)) {
            setCursor(Qt::DragMoveCursor);
            const int s = DragSlot(pos.x(), TabWidth(), TabCount(), TabIndex());
            if (s != m_nLastDragTabIdx) {
                m_nLastDragTabIdx = s;
                update();
            }
        }
        m_nLastMouseX = pos.x();
        m_nLastMouseY = pos.y();
    }
    PaintOverlay(omMouseMove);
    update();
}

void TTabInterface::mousePressEvent(QMouseEvent *pEvent)
{
    if (pEvent->button() != Qt::LeftButton) {
        TTabControl::mousePressEvent(pEvent);
        return;
    }
    const QPoint pos = pEvent->position().toPoint();
    m_CursorPos = pos;
    m_bMouseDown = true;
    m_nMouseDownX = pos.x();
    m_nMouseDownY = pos.y();
    // The pressed tab is selected even when the press hits its close button. Closing relies on
    // this, as CloseSelectedTab takes the selected tab.
    const int nTab = IndexOfTabAt(pos.x(), pos.y());
    if (nTab >= 0)
        ChangeTab(nTab);
    PaintOverlay(omLButtonDown);
    update();
}

void TTabInterface::mouseReleaseEvent(QMouseEvent *pEvent)
{
    if (pEvent->button() != Qt::LeftButton) {
        TTabControl::mouseReleaseEvent(pEvent);
        return;
    }
    const QPoint pos = pEvent->position().toPoint();
    m_CursorPos = pos;
    m_bMouseDown = false;
    unsetCursor();
    // A drag with a valid slot wins over a close button under the pointer.
    if (m_nLastDragTabIdx >= 0) {
        // Tab 1 dropped on slot 3 lands at index 2, because taking it out shifts the tabs behind
        // it down by one.
        const int nFrom = TabIndex();
        if (nFrom >= 0)
            moveTab(nFrom, DropIndex(nFrom, m_nLastDragTabIdx));
        m_nLastDragTabIdx = -1;
        if (OnTabMove)
            OnTabMove();
    } else if (m_bShowCloseButton && m_nButtonSize > 0 && m_nButtonX >= 0 && m_nClickButtonIdx >= 0
               && m_nLastHithlightButtonIdx == m_nClickButtonIdx
               && QRect(m_nButtonX, m_nButtonY, m_nButtonSize, m_nButtonSize).contains(pos)) {
        // Only the pressed close button closes: a press elsewhere and a
        // release over another tab's hot button keep every tab.
        CloseSelectedTab();
    }
    // Cleared after the test above but before the overlay pass, so a button still under the
    // pointer turns from pressed to hot.
    m_nClickButtonIdx = -1;
    PaintOverlay(omLButtonUp);
    update();
}

void TTabInterface::leaveEvent(QEvent *pEvent)
{
    TTabControl::leaveEvent(pEvent);
    // A point outside every button, so the overlay pass below finds none hot.
    m_CursorPos = QPoint(-1, -1);
    m_nMouseOverTabIndex = -1;
    // The negative index ends a running preview whether or not Shift is still held.
    UpdatePreview(-1, true);
    m_ShiftKeyTimer.stop();
    PaintOverlay(omMouseLeave);
    update();
}

void TTabInterface::CloseSelectedTab()
{
    // Kept from before the deletion, so OnCloseAfter gets the index the closed tab had, which
    // another tab may hold by then.
    const int nIndex = TabIndex();
    if (nIndex < 0)
        return;
    bool bClose = true;
    if (OnCloseButtonClick)
        OnCloseButtonClick(nIndex, bClose);
    if (!bClose)
        return;
    DeleteTab(nIndex);
    if (OnCloseAfter)
        OnCloseAfter(nIndex);
}

bool TTabInterface::ShiftHeld() const
{
    return KeyboardModifiers && (KeyboardModifiers() & Qt::ShiftModifier);
}

void TTabInterface::ShiftKeyTimerTimer()
{
    // From the timer a preview can only end, never begin or switch.
    UpdatePreview(m_nMouseOverTabIndex, true);
}

// Starts, switches or ends the preview; m_frmBackupPreviewIdx is -1 while none runs. With tab 0
// selected, hovering over tab 2 with Shift stores 0 and selects 2; releasing Shift selects 0
// again, resets the index to -1 and hides the window.
void TTabInterface::UpdatePreview(int nTabIndex, bool bFromTimer)
{
    m_bPreviewMode = false;
    if (!ShiftHeld() || nTabIndex < 0) {
        if (m_frmBackupPreviewIdx >= 0) {
            ChangeTab(m_frmBackupPreviewIdx);
            m_frmBackupPreviewIdx = -1;
            m_frmPreview->hide();
        }
        return;
    }
    if (bFromTimer)
        return;
    // Stored on the first hover only; otherwise moving on to a third tab would make the second the
    // one to go back to.
    if (m_frmBackupPreviewIdx < 0)
        m_frmBackupPreviewIdx = TabIndex();
    // Set before ChangeTab, so an OnChange handler that asks IsPreviewMode sees a preview and not
    // a lasting switch.
    m_bPreviewMode = true;
    ChangeTab(nTabIndex);
    // Selects once more, in case an OnChange handler moved the selection.
    SetTabIndex(nTabIndex);
    // Over the original tab there is nothing to preview, yet the preview goes on and its stored
    // index stays.
    if (nTabIndex == m_frmBackupPreviewIdx)
        m_frmPreview->hide();
    else
        ShowPreviewWindow();
}

void TTabInterface::ShowPreviewWindow()
{
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 3);
    m_pPreviewLabel->setFont(font);
    const QWidget *pMain = ShellServices().MainWindow().MainWindow();
    if (!pMain)
        pMain = window();
    // Placed with the size it had before, then sized to its caption.
    const QRect main = pMain->frameGeometry();
    m_frmPreview->move(main.left() + (main.width() - m_frmPreview->width()) / 2,
                       main.top() + (main.height() - m_frmPreview->height()) / 2);
    const QFontMetrics metrics(font);
    // A quarter is added around the caption: a text 400 pixels wide gets a window of 500.
    m_frmPreview->resize(metrics.horizontalAdvance(m_pPreviewLabel->text()) * 5 / 4, metrics.height() * 5 / 4);
    m_frmPreview->show();
}

TColor TabCloseButtonColor(bool bCustomStyle, TColor windowColor, bool bGenDarkmode)
{
    // Both greys have equal red, green and blue parts, so the byte order of TColor does not matter
    // here.
    if (bCustomStyle)
        return ToMonochromeColor(windowColor) == clWhite ? 0xA0A0A0 : 0x505050;
    return bGenDarkmode ? 0x505050 : 0xA0A0A0;
}

void ApplyFormTabInterface(TTabInterface &tabs)
{
    const IFormAppearanceService &appearance = ShellServices().FormAppearance();
    // The colour is stored in the strip, so a later change of style or scheme shows only after
    // another call.
    tabs.SetCloseButtonColor(
        TabCloseButtonColor(appearance.IsCustomStyleActive(), appearance.GetThemeColor(), appearance.GenDarkmode()));
}
