/*
 * Works out the state of the diagram menu from a document and carries out the menu's commands on
 * it. DiagramMenuPopup only reads the document and fills in check marks, enabled and visible
 * flags. Most commands change one setting and then call Changed, which redraws through m_Host and,
 * unless the document is read-only, marks it modified and records an undo step.
 */
#include "er/editor/ERDiagramMenu.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/ERObjectCommands.h"
#include "er/generate/EREstimateRelation.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"

namespace {

// The caption of each display level, by TERViewMode. The last two levels
// share one caption.
const char *const kViewLevelCaptions[] = {
    "「エンティティ表示」へ切り替え",
    "「キー表示」へ切り替え",
    "「属性表示」へ切り替え",
    "「属性とデータ型表示」へ切り替え",
    "「属性とデータ型表示(位置揃え)」へ切り替え",
    "「属性（論理名と物理名）」へ切り替え",
    "「属性（論理名と物理名）とデータ型」へ切り替え",
    "「属性（論理名と物理名）とデータ型」へ切り替え",
};

} // namespace

namespace ERMenuRules {

void DiagramMenuPopup(const TERDocument &Doc, TERDiagramMenuState &State)
{
    const bool bReadOnly = Doc.IsReadOnly();
    State.DrawLName.bChecked = Doc.LogicalView();
    State.ShowPageoutRelation.bChecked = Doc.ShowPageoutRelation();
    State.ShowCommonAttributes.bChecked = Doc.ShowCommonAttributes();
    // The index of an item is the setting's value, so the order of the items must follow those
    // values; a value outside the range leaves them all unchecked.
    for (int i = 0; i < int(State.DecodeDomains.size()); ++i)
        State.DecodeDomains[size_t(i)].bChecked = Doc.DecodeDomain() == i;
    const TERPage *Page = Doc.GetCurrentPageInfo();
    // Without a current page no level is checked. The index equals the TERViewMode number here
    // too.
    for (int i = 0; i < int(State.ViewLevels.size()); ++i)
        State.ViewLevels[size_t(i)].bChecked = Page && int(Page->ViewMode) == i;
    State.FormatIDEF1X.bChecked = Doc.ViewFormat() == vfIDEF1X;
    State.FormatIE.bChecked = Doc.ViewFormat() == vfIE;
    State.UseNondependenceDashLine.bChecked = Doc.UseNondependenceDashLine();
    // The dashed line option can be switched only while the IE format is on; its check mark still
    // shows the stored setting.
    State.UseNondependenceDashLine.bEnabled = State.FormatIE.bChecked;
    // Locking and unlocking share one place in the menu: just one of the two is visible. Locking
    // also waits until the document has no unsaved changes.
    State.LockEdit.bVisible = !bReadOnly;
    State.LockEdit.bEnabled = !Doc.Modified;
    State.UnlockEdit.bVisible = bReadOnly;
    for (TERMenuItemState *Item : {&State.EditAdd, &State.Page, &State.ViewLevel, &State.Format, &State.Resync})
        Item->bEnabled = !bReadOnly;
}

QString ViewLevelUndoCaption(TERViewMode Mode)
{
    const int n = int(Mode);
    // A mode outside the table gives a null string. The captions are narrow UTF-8 literals, hence
    // fromUtf8.
    return n >= 0 && n < int(std::size(kViewLevelCaptions)) ? QString::fromUtf8(kViewLevelCaptions[n]) : QString();
}

} // namespace ERMenuRules

TERDocument &TERDiagramCommands::Doc()
{
    return m_Host.Document();
}

// Common end of the commands, to be called after the setting has changed, since it redraws with
// the new value.
void TERDiagramCommands::Changed(const QString &sCaption)
{
    m_Host.Fit();
    m_Host.Draw(false, true);
    // The redraw comes before this test, so commands without a read-only check of their own still
    // take effect on screen in a locked document, but leave neither a modified mark nor an undo
    // step.
    if (Doc().IsReadOnly())
        return;
    Doc().Modified = true;
    m_Host.RegistUndo(sCaption, true);
}

void TERDiagramCommands::SetViewLevel(TERViewMode Mode)
{
    TERPage *Page = Doc().GetCurrentPageInfo();
    // Returns before any change, so a refused command causes no redraw either.
    if (Doc().IsReadOnly() || !Page)
        return;
    Page->ViewMode = Mode;
    Changed(ERMenuRules::ViewLevelUndoCaption(Mode));
}

void TERDiagramCommands::SetViewFormat(TERViewFormat Format)
{
    if (Doc().IsReadOnly())
        return;
    Doc().SetViewFormat(Format);
    Changed(Format == vfIDEF1X ? QStringLiteral("IDEF1X表記へ切り替え") : QStringLiteral("IE表記へ切り替え"));
}

void TERDiagramCommands::ToggleNondependenceDashLine()
{
    if (Doc().IsReadOnly())
        return;
    Doc().SetUseNondependenceDashLine(!Doc().UseNondependenceDashLine());
    Changed(QStringLiteral("「非依存リレーションシップを点線で描く」の切り替え"));
}

void TERDiagramCommands::ToggleLogicalView()
{
    // There is no read-only test here, so the names can be switched in a locked document too;
    // Changed then just redraws.
    const bool bLogical = !Doc().LogicalView();
    Doc().SetLogicalView(bLogical);
    Changed(bLogical ? QStringLiteral("論理名表示へ切り替え") : QStringLiteral("物理名表示へ切り替え"));
}

void TERDiagramCommands::SetDecodeDomain(int nValue)
{
    // Choosing the value already set would otherwise mark the document modified and add an undo
    // step that undoes nothing.
    if (Doc().DecodeDomain() == nValue)
        return;
    Doc().SetDecodeDomain(nValue);
    Changed(QStringLiteral("型ドメインのデコード表示変更"));
}

void TERDiagramCommands::SetNonAttributesRelationToRed(bool bOn)
{
    // The model's "none" is -1: 0 would draw those relationships black.
    Doc().SetNonAttributesRelationColor(bOn ? kNonAttributesRelationColor : TColor(-1));
    // Draws directly instead of calling Changed: this colour neither marks the document modified
    // nor enters the undo history.
    m_Host.Draw(false, true);
}

void TERDiagramCommands::ToggleShowPageoutRelation()
{
    if (Doc().IsReadOnly())
        return;
    Doc().SetShowPageoutRelation(!Doc().ShowPageoutRelation());
    Changed(QStringLiteral("他ページのエンティティへのリレーションシップを表示するかの切り替え"));
}

void TERDiagramCommands::ToggleShowCommonAttributes()
{
    Doc().SetShowCommonAttributes(!Doc().ShowCommonAttributes());
    Changed(QStringLiteral("「共通列を表示」の切り替え"));
}

// Answers how many relationships were added, 0 when the document is read-only or nothing was
// found.
int TERDiagramCommands::EstimateRelation(TColor Color)
{
    if (Doc().IsReadOnly())
        return 0;
    const int n = TEREstimateRelation::EstimateRelation(Doc(), Color);
    // Leaves before anything is marked, so a fruitless estimate adds no undo step.
    if (n <= 0) {
        AppMessageBox(QStringLiteral("リレーションシップは追加されませんでした。"), MB_OK);
        return 0;
    }
    const TERObjectList &Objects = Doc().Objects();
    // Relies on the new relationships standing at the end of the list: with 12 objects and n = 3
    // they are at 9, 10 and 11. They join the existing selection, and the contains test prevents
    // double entries.
    for (qsizetype i = Objects.size() - n; i < Objects.size(); ++i)
        if (!Doc().SelectedObjects().contains(Objects[i]))
            Doc().SelectedObjects().append(Objects[i]);
    m_Host.Fit();
    m_Host.Draw(false, true);
    // Done here and not through Changed, because the message comes between marking the document
    // and recording the undo step.
    Doc().Modified = true;
    AppMessageBox(QStringLiteral("%1 個のリレーションシップを推定して追加しました。").arg(n), MB_OK);
    m_Host.RegistUndo(QStringLiteral("リレーションシップの推定"), true);
    return n;
}
