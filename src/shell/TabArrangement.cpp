/*
 * Calculates tab sizes, tab order, captions, colours and window rectangles without keeping state
 * between calls. Recency ranks should go through RenumberUseIndexes before Badges and
 * RecencyLabel, which compare them with fixed limits and take 0 as the active window. TabColor
 * reaches stored definitions only through the function passed to it, and ReadStoredDefinition has
 * the matching signature.
 */
#include "shell/TabArrangement.h"

#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"

#include <QStringList>

#include <algorithm>

int TTabArrangement::AvailableWidth(int nClientWidth, int nTabLeft, int nTabListButtonWidth)
{
    return std::max(8, nClientWidth - nTabLeft - nTabListButtonWidth);
}

int TTabArrangement::TabWidth(int nAvailableWidth, int nTabCount)
{
    if (nTabCount <= 0)
        return 250;
    // A width of 1000 with 3 tabs gives 996 / 3 = 332, capped to 250; with 10 tabs it gives 99.
    return std::clamp((nAvailableWidth - 4) / nTabCount, 4, 250);
}

int TTabArrangement::NextTabIndex(int nCurrent, int nTabCount, bool bBack)
{
    if (nTabCount <= 0)
        return -1;
    // An index past the end is pulled back first: with 3 tabs, 7 gives min(7, 3) - 1 = 2.
    if (bBack)
        return nCurrent <= 0 ? nTabCount - 1 : std::min(nCurrent, nTabCount) - 1;
    // No current tab (-1) leads to 0; with 3 tabs, 2 gives 3 % 3 = 0.
    return (std::max(nCurrent, -1) + 1) % nTabCount;
}

void TTabArrangement::RenumberUseIndexes(std::vector<int> &nUseIndexes)
{
    // Sorts tab positions, not the ranks themselves, so that each new rank can be written back to
    // its own tab. {5, -1, 2, 5} sorts to positions 2, 0, 3 and becomes {1, -1, 0, 2}.
    std::vector<size_t> ranked;
    for (size_t i = 0; i < nUseIndexes.size(); ++i)
        if (nUseIndexes[i] >= 0)
            ranked.push_back(i);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](size_t a, size_t b) { return nUseIndexes[a] < nUseIndexes[b]; });
    for (size_t n = 0; n < ranked.size(); ++n)
        nUseIndexes[ranked[n]] = int(n);
}

std::vector<int> TTabArrangement::Badges(const std::vector<int> &nUseIndexes, int nMaxBadge)
{
    const int nMax = std::min(nMaxBadge, 10);
    std::vector<int> badges;
    badges.reserve(nUseIndexes.size());
    for (int u : nUseIndexes)
        badges.push_back(u >= 0 && u <= nMax ? u : -1);
    return badges;
}

QString TTabArrangement::RecencyLabel(int nUseIndex)
{
    if (nUseIndex == 0)
        return QStringLiteral("(Active)");
    if (nUseIndex >= 1 && nUseIndex <= 7)
        return QStringLiteral("(%1)").arg(nUseIndex);
    return QString();
}

QString TTabArrangement::TabText(const QString &sTitle, bool bModified, const QString &sShortCaption)
{
    if (sTitle.isEmpty())
        return sShortCaption;
    return bModified ? sTitle + QStringLiteral(" *") : sTitle;
}

TColor TTabArrangement::TabColor(const TColorSource &Source,
                                 const std::function<QString(const QString &sName)> &ReadDefinition)
{
    if (Source.TitleColor != clNone)
        return Source.TitleColor;
    if (Source.sWindowType == QLatin1String("sql editor")) {
        // A connected editor is settled here even if its connection colour is clNone; the stored
        // definition is not consulted.
        if (Source.bConnected)
            return Source.ConnectionColor;
        if (Source.sDatabaseName.isEmpty() || !ReadDefinition)
            return clNone;
        TColor color = clNone;
        return ReadDefinitionColor(ReadDefinition(Source.sDatabaseName), color) ? color : clNone;
    }
    static const QStringList ssConnected { QStringLiteral("table editor"), QStringLiteral("stored procedure launcher"),
                                           QStringLiteral("design table"), QStringLiteral("control panel") };
    if (ssConnected.contains(Source.sWindowType))
        return Source.bConnected ? Source.ConnectionColor : clNone;
    return clNone;
}

std::vector<QRect> TTabArrangement::TileRects(const QSize &Area, int nCount, bool bRows)
{
    std::vector<QRect> rects;
    const int nSpan = bRows ? Area.height() : Area.width();
    for (int i = 0; i < nCount; ++i) {
        // The last window takes what the division leaves over.
        const int nStart = nSpan * i / nCount;
        // The same formula gives this end and the next start, so the tiles meet without gaps: 100
        // across 3 windows gives 0-33, 33-66 and 66-100.
        const int nEnd = nSpan * (i + 1) / nCount;
        rects.push_back(bRows ? QRect(0, nStart, Area.width(), nEnd - nStart)
                              : QRect(nStart, 0, nEnd - nStart, Area.height()));
    }
    return rects;
}

std::vector<QRect> TTabArrangement::ArrangeIconRects(const QSize &Area, const QSize &Icon, int nCount)
{
    std::vector<QRect> rects;
    // At least one icon goes in a row, even when it is wider than the area. In a 500 x 300 area,
    // 160 x 30 icons go 3 to a row, and icon 4 lands at x 160, y 240.
    const int nPerRow = std::max(1, Area.width() / std::max(1, Icon.width()));
    for (int i = 0; i < nCount; ++i)
        rects.push_back(QRect(QPoint((i % nPerRow) * Icon.width(), Area.height() - (i / nPerRow + 1) * Icon.height()),
                              Icon));
    return rects;
}

QString TTabArrangement::ReadStoredDefinition(const QString &sName)
{
    return ReadDataSource(sName, false, false);
}
