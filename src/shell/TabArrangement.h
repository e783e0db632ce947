#pragma once

#include "core/Colors.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

// The arithmetic of the main window's tab strip, free of widgets: tab
// widths, moving between tabs, the recency badges and labels, the tab text
// and the tab colour rule. Pixel values are at 96 ppi (logical pixels).
class TTabArrangement
{
public:
    // The width the strip may take: client width less the strip's left and
    // the tab-list button, at least 8.
    static int AvailableWidth(int nClientWidth, int nTabLeft, int nTabListButtonWidth);
    // (e - 4) / tabs, between 4 and 250; 250 without tabs.
    static int TabWidth(int nAvailableWidth, int nTabCount);

    // Forwards wraps from the last tab to the first, backwards from the first
    // to the last; -1 without tabs.
    static int NextTabIndex(int nCurrent, int nTabCount, bool bBack);

    // The ranks closed up: ranked windows (>= 0) renumbered 0, 1, 2, ... in
    // their order, unranked ones (-1) kept. Ties keep the tab order.
    static void RenumberUseIndexes(std::vector<int> &nUseIndexes);
    // The badge each tab shows (-1 none) after renumbering: its rank when
    // between 0 and nMaxBadge (at most 10).
    static std::vector<int> Badges(const std::vector<int> &nUseIndexes, int nMaxBadge);
    // The tab list's recency label: "(Active)" for rank 0, "(1)" to "(7)",
    // nothing otherwise.
    static QString RecencyLabel(int nUseIndex);

    // A titled tab shows its title (with " *" while modified), any other its
    // short caption.
    static QString TabText(const QString &sTitle, bool bModified, const QString &sShortCaption);

    // What the colour rule reads of a document window.
    struct TColorSource
    {
        TColor TitleColor = clNone;
        QString sWindowType;
        bool bConnected = false;     // the window has a connection
        TColor ConnectionColor = clNone;
        QString sDatabaseName;       // the SQL editor's database box
    };
    // The colour of a tab: the window's own title colour; a SQL editor's
    // connection colour, or without one the "__Color" of its database's
    // stored definition (ReadDefinition gives the text without passwords);
    // the connection colour of table, procedure, designer and administration
    // windows; none (clNone) otherwise and for a missing or non-numeric value.
    static TColor TabColor(const TColorSource &Source,
                           const std::function<QString(const QString &sName)> &ReadDefinition);
    // The arrangements of the Window menu in an area: tiled as rows (each
    // window the full width) or as columns; minimised windows side by side
    // from the bottom left, a new row above when one is full.
    static std::vector<QRect> TileRects(const QSize &Area, int nCount, bool bRows);
    static std::vector<QRect> ArrangeIconRects(const QSize &Area, const QSize &Icon, int nCount);

    // The reader over the registered databases' store.
    static QString ReadStoredDefinition(const QString &sName);
};
