#pragma once

#include "core/Colors.h"

#include <QRect>
#include <QString>

#include <functional>

class QColor;
class QEvent;
class QImage;
class QPainter;
class QStyle;
class QStyleOptionButton;
class QStyleOptionComboBox;
class QStyleOptionComplex;
class QStyleOptionMenuItem;
class QStyleOptionSpinBox;
class QStyleOptionTab;
class QStyleOptionToolButton;
class QWidget;
class TImageList;

// The dark painters of the program style: they draw widgets that carry a
// recorded light state (made dark by ApplyDarkMode) in the dark palette,
// read at each paint. Everything else is left to the base style.

// A widget the dark painters draw: it carries a recorded state, or it is a
// part that Qt made inside such a widget later (a combo box's list, a tab
// bar's scroll button, a maximised window's buttons) with no window between
// them other than a pop-up.
bool IsDarkMarked(const QWidget *widget);

// The push button and the combo box under the mouse; none when there is none
// or it was destroyed.
QWidget *HotDarkButton();
QWidget *HotDarkComboBox();
// Follows the mouse over push buttons and combo boxes: the style feeds every
// event of those widgets here.
void TrackDarkHot(QWidget *widget, const QEvent *event);

// Drawing helpers; colours are resolved at each call.
// The background a widget's parent shows, or the dark background.
QColor DarkParentBackground(const QWidget *widget);
void FillDarkRound(QPainter &painter, const QRect &rect, TColor color);
// The rectangle in the parent's background, the rounded face over it.
void FillDarkRoundOnParent(QPainter &painter, const QWidget *widget, const QRect &rect, TColor color);
void FrameDarkRound(QPainter &painter, const QRect &rect, TColor color);
// A 1-pixel frame; clNone stands for the border colour.
void FrameDarkRect(QPainter &painter, const QRect &rect, TColor color = clNone);
void DrawDarkRightSeparator(QPainter &painter, const QRect &rect);
void DrawDarkTopLine(QPainter &painter, const QRect &rect);
void DrawDarkSideArrow(QPainter &painter, const QRect &rect, bool bLeft, TColor color);
void DrawDarkSideArrowButton(QPainter &painter, const QRect &rect, bool bLeft, bool bEnabled, bool bPressed);
void DrawDarkVerticalArrowButton(QPainter &painter, const QRect &rect, bool bUp, bool bEnabled, bool bPressed);
void DrawDropArrow(QPainter &painter, const QRect &rect, bool bEnabled);
// A glyph (from the image list, else a cell of the bitmap) and a caption,
// centred together; the caller has set the font and the pen.
void DrawGlyphAndCaption(QPainter &painter, const QRect &rect, const QString &sCaption, const TImageList *pImages,
    int nImageIndex, bool bDrawImageEnabled, const QImage &glyph, int nNumGlyphs, bool bDisabled, bool bPressed);

enum TMenuBarButtonKind
{
    mbkMinimize,
    mbkRestore,
    mbkClose
};
void DrawMenuBarButton(QPainter &painter, const QRect &rect, TMenuBarButtonKind kind, bool bDisabled, bool bHot);

// Widget painters, for marked widgets.
void DrawDarkPushButton(QPainter &painter, const QStyleOptionButton &option, const QWidget *widget);
// Flat, with hot and pressed faces; the scroll buttons of a tab bar and the
// month buttons of a calendar as side-arrow buttons. The label of a plain
// tool button is left to the base style.
void DrawDarkToolButton(
    QPainter &painter, const QStyleOptionToolButton &option, const QWidget *widget, const QStyle &base);
// A tab's face: the selected one in the sub-background standing higher, the
// others in the background; answers the tab's rectangle and fill colour.
QRect DrawDarkTabShape(
    QPainter &painter, const QWidget *tabBar, const QRect &rect, bool bSelected, TColor *pFill = nullptr);
void DrawDarkTabLabel(QPainter &painter, const QStyleOptionTab &option, const QWidget *tabBar);
void DrawDarkComboBox(
    QPainter &painter, const QStyleOptionComboBox &option, const QWidget *widget, const QStyle &style);
void DrawDarkSpinBox(QPainter &painter, const QStyleOptionSpinBox &option, const QWidget *widget, const QStyle &style);
// A field's background with a 1-pixel border.
void DrawDarkFieldFrame(QPainter &painter, const QRect &rect, bool bFill);
// A status bar: background, sections drawn by the caller (nothing drawn
// here when it has none), a separator after each but the last, a top line.
void DrawDarkStatusBar(QPainter &painter, const QRect &bar, const QList<QRect> &sections,
    const std::function<void(int nIndex, const QRect &rect)> &drawSection);
// The submenu arrow of a menu item, over what the base style drew.
void DrawDarkSubmenuArrow(QPainter &painter, const QStyleOptionMenuItem &option);
void DrawDarkMdiControls(
    QPainter &painter, const QStyleOptionComplex &option, const QWidget *widget, const QStyle &style);
