#pragma once

#include <QString>

// The arithmetic of the diagram view, apart from any widget: zoom limits and
// steps, page and scroll geometry, the grid, the wheel, the pinch, the tab
// width and the picture paths relative to the diagram's folder.
class TERViewMath
{
public:
    static constexpr int kMinScale = 20;
    static constexpr int kMaxScale = 200;
    // The margin around the page inside the scroll box, in pixels.
    static constexpr int kMargin = 100;

    // Nearest integer, halves to the even neighbour.
    static int Round(double dValue);
    static int ClampScale(int nScale);
    // The zoom track bar's position rounded to a multiple of 5 (remainders
    // 0 and 1 down, 2 to 4 up).
    static int TrackBarStep(int nPosition);
    // Pixels of a length in logical units (0.1 mm) at a screen resolution and zoom.
    static int PagePixels(int nLogical, int nPPI, int nScale);
    // The scroll position that keeps the view centre on the same point of
    // the page when the zoom changes from nOldScale to nNewScale.
    static int ScrollAfterZoom(int nPos, int nViewSize, int nOldScale, int nNewScale);
    // The number of grid lines across a page length in logical units (one
    // every 10 mm, from 0 to length div 100 + 1), and whether line n is solid.
    static int GridLineCount(int nLogical) { return nLogical / 100 + 2; }
    static bool GridLineSolid(int nLine) { return nLine % 5 == 0; }

    enum TWheelAction { waZoom, waScrollV, waScrollH };
    // What a wheel turn does with the option to scroll by wheel, the keys held
    // and the right button.
    static TWheelAction WheelAction(bool bWheelScroll, bool bCtrl, bool bShift, bool bRightButton);
    // Pixels one wheel notch scrolls.
    static int WheelScrollStep(int nPPI) { return nPPI / 3; }
    // The zoom a pinch gives: the start zoom times the change of the finger
    // distance, in steps of 5.
    static int PinchScale(int nStartScale, double dStartDistance, double dDistance);
    // The width of each page tab in a strip.
    static int TabWidth(int nStripWidth, int nTabs, int nPPI);

    // A path from the root ("/"), or a drive ("C:") or network share
    // ("\\srv") a diagram made on another system may keep.
    static bool IsAbsolutePath(const QString &sPath);
    // A path inside the diagram file's folder (compared with case, up to a
    // "/") loses that folder; any other path, and every path while there is
    // no file name, stays as it is.
    static QString PathToRelative(const QString &sFileName, const QString &sPath);
    // A relative path gets the diagram file's folder in front.
    static QString PathToAbsolute(const QString &sFileName, const QString &sPath);
};
