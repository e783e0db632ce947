#pragma once

#include "core/Colors.h"
#include "er/editor/ERMenuRules.h"
#include "er/model/ERTypes.h"

#include <array>

class IERCommandHost;
class TERDocument;

// The diagram menu's items whose state follows the document when it opens.
// The highlight item is not here: its check is the window's own.
struct TERDiagramMenuState
{
    TERMenuItemState LockEdit, UnlockEdit, EditAdd, Page, ViewLevel, Format, Resync;
    TERMenuItemState FormatIDEF1X, FormatIE, UseNondependenceDashLine;
    TERMenuItemState DrawLName, ShowPageoutRelation, ShowCommonAttributes;
    // By display level (TERViewMode) and by decoding value (0, 1, 2).
    std::array<TERMenuItemState, 8> ViewLevels;
    std::array<TERMenuItemState, 3> DecodeDomains;
};

namespace ERMenuRules {

void DiagramMenuPopup(const TERDocument &Doc, TERDiagramMenuState &State);

// The undo caption of switching the current page to a display level.
QString ViewLevelUndoCaption(TERViewMode Mode);

} // namespace ERMenuRules

// The diagram menu's display switches and the relationship estimation on a
// window's document. A switch that changes saved document state marks the
// document modified before it records its one undo step, so that the step
// and a later close know of the change; in read-only mode the display
// switches only show, and the others do nothing.
class TERDiagramCommands
{
public:
    explicit TERDiagramCommands(IERCommandHost &Host) : m_Host(Host) { }

    // The current page's display level.
    void SetViewLevel(TERViewMode Mode);
    void SetViewFormat(TERViewFormat Format);
    void ToggleNondependenceDashLine();
    void ToggleLogicalView();
    // Nothing when the value is already in effect.
    void SetDecodeDomain(int nValue);
    // Relationships without attribute pairs drawn red while bOn; not saved,
    // no undo step.
    void SetNonAttributesRelationToRed(bool bOn);
    void ToggleShowPageoutRelation();
    void ToggleShowCommonAttributes();
    // Adds the relationships guessed from key names in the colour, selects
    // them and tells how many; the number added.
    int EstimateRelation(TColor Color);

    // The highlight colour of relationships without attribute pairs.
    static constexpr TColor kNonAttributesRelationColor = 0x000028FF;

private:
    TERDocument &Doc();
    // Refit, redraw, and unless read-only mark modified and record the step.
    void Changed(const QString &sCaption);

    IERCommandHost &m_Host;
};
