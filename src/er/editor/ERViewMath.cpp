/*
 * Computes zoom, scroll, wheel and tab values and converts picture paths, all from its arguments
 * and without any state. Results are not limited to the zoom range unless the caller uses
 * ClampScale.
 */
#include "er/editor/ERViewMath.h"

#include <algorithm>
#include <cmath>

int TERViewMath::Round(double dValue)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(dValue));
}

int TERViewMath::ClampScale(int nScale)
{
    return std::clamp(nScale, kMinScale, kMaxScale);
}

int TERViewMath::TrackBarStep(int nPosition)
{
    // 101 becomes 104 - 4 = 100, and 102 becomes 105 - 0 = 105.
    return (nPosition + 3) - ((nPosition + 3) % 5);
}

int TERViewMath::PagePixels(int nLogical, int nPPI, int nScale)
{
    // Dividing by 10.0 first keeps the whole chain in floating point. A length of 2100 at 96 PPI
    // and 100 % gives 793.7, so 794.
    return Round(nLogical / 10.0 * nPPI * 10 / 254 * nScale / 100);
}

int TERViewMath::ScrollAfterZoom(int nPos, int nViewSize, int nOldScale, int nNewScale)
{
    const double dRatio = static_cast<double>(nNewScale) / nOldScale;
    // The margin does not grow with the zoom, so it is taken off before scaling and added back
    // after. Position 100 in a view of 800, going from 100 to 200, has its centre at 400, then
    // 800, and scrolls to 500. The result can be negative.
    const double dCentre = nPos - kMargin + nViewSize / 2.0;
    return Round(dCentre * dRatio + kMargin - nViewSize / 2.0);
}

TERViewMath::TWheelAction TERViewMath::WheelAction(bool bWheelScroll, bool bCtrl, bool bShift, bool bRightButton)
{
    if (bWheelScroll) {
        if (bCtrl)
            return waZoom;
        if (bShift)
            return waScrollH;
        if (bRightButton)
            return waZoom;
        return waScrollV;
    }
    // Without the scroll option a plain turn zooms, and Ctrl decides before Shift and the right
    // button are looked at.
    if (bCtrl)
        return bShift ? waScrollH : waScrollV;
    if (bShift)
        return bRightButton ? waScrollV : waZoom;
    if (bRightButton)
        return waScrollV;
    return waZoom;
}

int TERViewMath::PinchScale(int nStartScale, double dStartDistance, double dDistance)
{
    // A start of 100 with the distance going from 200 to 233 gives 116.5, rounded to 116, then
    // 115. The start distance must not be zero.
    return Round(Round(nStartScale / dStartDistance * dDistance) / 5.0) * 5;
}

int TERViewMath::TabWidth(int nStripWidth, int nTabs, int nPPI)
{
    const int nMax = Round(200.0 * nPPI / 96);
    if (nTabs <= 0)
        return nMax;
    // A strip of 604 pixels with 4 tabs gives 150 each.
    return std::min(nMax, (nStripWidth - 4) / nTabs);
}

bool TERViewMath::IsAbsolutePath(const QString &sPath)
{
    // A diagram made on another system may keep a drive or a network share.
    return sPath.startsWith(QLatin1Char('/'))
        || (sPath.size() >= 2 && (sPath.at(1) == QLatin1Char(':') || sPath.startsWith(QLatin1String("\\\\"))));
}

namespace {

// The folder of the diagram file with its closing "/", empty without a file.
QString FolderOf(const QString &sFileName)
{
    const qsizetype nSlash = sFileName.lastIndexOf(QLatin1Char('/'));
    return nSlash < 0 ? QString() : sFileName.left(nSlash + 1);
}

} // namespace

QString TERViewMath::PathToRelative(const QString &sFileName, const QString &sPath)
{
    const QString sFolder = FolderOf(sFileName);
    // The folder ends in "/", so "/d/er/" does not match "/d/er2/x.png".
    if (sFolder.isEmpty() || !IsAbsolutePath(sPath) || !sPath.startsWith(sFolder, Qt::CaseSensitive))
        return sPath;
    return sPath.mid(sFolder.size());
}

QString TERViewMath::PathToAbsolute(const QString &sFileName, const QString &sPath)
{
    const QString sFolder = FolderOf(sFileName);
    // An empty path stays empty; otherwise it would turn into the folder itself.
    if (sFolder.isEmpty() || sPath.isEmpty() || IsAbsolutePath(sPath))
        return sPath;
    return sFolder + sPath;
}
