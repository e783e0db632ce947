#pragma once

#include "core/Colors.h"
#include "ui/components/TabControl.h"

#include <QTimer>

#include <functional>
#include <memory>

enum TCloseButtonMode
{
    cbmActive,
    cbmInactive,
    cbmClick
};

// What caused an overlay painting.
enum TOverlayMessage
{
    omPaint,
    omMouseMove,
    omLButtonDown,
    omLButtonUp,
    omMouseLeave
};

class QLabel;

// The tab strip of the main window's child windows and the ER pages: a close
// button at the right end of each tab (fixed tab widths of 50 and more), a
// coloured line on top of each tab, dragging the selected tab to another
// place (fixed tab widths), and a preview: while Shift is held, hovering over
// a tab switches to it until Shift is released or the mouse leaves.
class TTabInterface : public TTabControl
{
    Q_OBJECT
public:
    explicit TTabInterface(QWidget *pParent = nullptr);
    ~TTabInterface() override;

    bool ShowCloseButton() const { return m_bShowCloseButton; }
    void SetShowCloseButton(bool bShow);
    TColor CloseButtonColor() const { return m_nCloseButtonColor; }
    void SetCloseButtonColor(TColor color);

    // Close may be set false to keep the tab.
    std::function<void(int nCloseIndex, bool &bClose)> OnCloseButtonClick;
    std::function<void(int nCloseIndex)> OnCloseAfter;
    std::function<void()> OnTabMove;
    // Color starts as clNone, which draws no line.
    std::function<void(int nTabIndex, TColor &color)> OnTabColor;
    // The keyboard state the preview watches (the desktop's unless replaced).
    std::function<Qt::KeyboardModifiers()> KeyboardModifiers;

    // Selects a tab and fires OnChange; a negative index is ignored.
    void ChangeTab(int nTabIndex);
    bool IsPreviewMode() const { return m_bPreviewMode; }

    void PaintCloseButton(QPainter &painter, int nX, int nY, int nSize, TCloseButtonMode mode);
    // Works out the hot and pressed close buttons for the message and, with a
    // painter, draws the colour lines and close buttons over the tabs.
    void PaintOverlay(TOverlayMessage msg, QPainter *pPainter = nullptr);

    // Geometry, in logical pixels.
    static int CloseButtonSize(int nTabHeight);
    // The insertion slot for a drag to x; -1 for none (left of the strip, or
    // the selected tab's own edges).
    static int DragSlot(int x, int nTabWidth, int nTabCount, int nSelected);
    // Where the selected tab lands when dropped on a slot.
    static int DropIndex(int nSelected, int nSlot) { return nSlot < nSelected ? nSlot : nSlot - 1; }

    int ShownDragSlot() const { return m_nLastDragTabIdx; }
    int HotCloseButton() const { return m_nLastHithlightButtonIdx; }
    QWidget *PreviewWindow() const { return m_frmPreview.get(); }

protected:
    void paintEvent(QPaintEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void leaveEvent(QEvent *pEvent) override;

private:
    void ShiftKeyTimerTimer();
    void UpdatePreview(int nTabIndex, bool bFromTimer);
    void ShowPreviewWindow();
    void CloseSelectedTab();
    bool ShiftHeld() const;

    bool m_bShowCloseButton = true;
    TColor m_nCloseButtonColor = 0xA0A0A0;
    int m_nButtonX = 0;
    int m_nButtonY = 0;
    int m_nButtonSize = 0;
    int m_nClickButtonIdx = -1;
    int m_nLastHithlightButtonIdx = -1;
    bool m_bMouseDown = false;
    int m_nMouseDownX = 0;
    int m_nMouseDownY = 0;
    int m_nLastDragTabIdx = -1;
    int m_nLastMouseX = -1;
    int m_nLastMouseY = -1;
    int m_frmBackupPreviewIdx = -1;
    int m_nMouseOverTabIndex = -1;
    QTimer m_ShiftKeyTimer;
    std::unique_ptr<QWidget> m_frmPreview;
    QLabel *m_pPreviewLabel = nullptr;
    bool m_bPreviewMode = false;
    // Where the mouse was last seen; (-1, -1) after it left.
    QPoint m_CursorPos { -1, -1 };
};

// The form appearance's colour for the close buttons: under a custom style
// by the window colour's lightness, else by the dark scheme.
TColor TabCloseButtonColor(bool bCustomStyle, TColor windowColor, bool bGenDarkmode);
// Applies it to a tab strip from the installed form appearance.
void ApplyFormTabInterface(TTabInterface &tabs);
