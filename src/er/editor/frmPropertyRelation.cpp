// The relationship page of the property window: loading, the pick lists,
// the checks and the write-back with the NOT NULL questions.

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/ERRelationPage.h"
#include "er/editor/ERRelationPageData.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>

bool ERRelationHasSubtypeEnd(const TERRelation &Relation)
{
    // A missing end is a null pointer, for which dynamic_cast gives null, so it counts as no
    // subtype.
    return dynamic_cast<const TERSubtype *>(Relation.Entity1()) || dynamic_cast<const TERSubtype *>(Relation.Entity2());
}

TERRelation *TfrmProperty::ShownRelation() const
{
    return ShownKind() == pkRelation ? dynamic_cast<TERRelation *>(m_ERObj) : nullptr;
}

void TfrmProperty::LoadRelation()
{
    // Clears the edit mark on every way out, so that filling the controls does not pass for an
    // edit by the user.
    const auto Done = qScopeGuard([this] { m_bModified = false; });
    const TERRelation *Relation = ShownRelation();
    if (!Relation)
        return;
    TERRelationPage &Page = *pnlRelation;
    TERRelationGrid *pGrid = Page.gridRelAttributes;
    pGrid->ControlHide();
    const int nCol = pGrid->Col();
    pGrid->SetCol(0);
    // Runs before the guard above, as guards are destroyed in reverse order; a mark set by moving
    // the column back is therefore cleared too.
    const auto Restore = qScopeGuard([pGrid, nCol] { pGrid->SetCol(nCol); });

    const TERDocument *Document = Relation->Document();
    // Without a document the option lists are those for Oracle.
    Page.SetFkOptionLists(TERFkOptionLists::For(Document ? Document->RDBMSType() : rtOracle));
    // Remembered because SaveRelation writes the route of this page, even if the document has
    // moved on to another one.
    m_sRelCurrentPage = Document ? Document->CurrentPage() : QString();
    const bool bLogical = Document && Document->LogicalView();
    Page.SetEntityNames(ERRelationEndName(*Relation, true, bLogical), ERRelationEndName(*Relation, false, bLogical));
    TERRelationPageData Data;
    Data.Load(*Relation, m_sRelCurrentPage);
    Page.Put(Data);
    // InitRelAttribute reads the dependence box, so it follows Put. The stored rows go in last,
    // over any parent keys it has filled in.
    InitRelAttribute();
    Page.PutRows(Data.Rows);
    setWindowTitle(QStringLiteral("プロパティ : ") + ERRelationEndName(*Relation, true, true) + QStringLiteral(" - ")
        + ERRelationEndName(*Relation, false, true));
}

void TfrmProperty::InitRelAttribute()
{
    const TERRelation *Relation = ShownRelation();
    if (!Relation)
        return;
    TERRelationPage &Page = *pnlRelation;
    const TEREntity *Parent = Relation->Entity1();
    // Taken from the check box, not from the relationship, so a change not yet applied already
    // counts.
    const bool bDependent = Page.ckRelDependence->isChecked();
    const TERDocument *Document = Relation->Document();
    Page.SetPickLists(ERRelationPickList(Parent, false), ERRelationPickList(Relation->Entity2(), bDependent),
        Document && Document->LogicalView());
    // A missing parent has no key to fill in: its stored names stay.
    if (bDependent && Parent)
        Page.SetParentKeys(ERRelationParentKeys(*Parent));
    Page.cbRelAttribute1->setEnabled(!bDependent && !ShownReadOnly() && !ERRelationHasSubtypeEnd(*Relation));
}

void TfrmProperty::SaveRelation()
{
    TERRelation *Relation = ShownRelation();
    if (!Relation || ShownReadOnly())
        return;
    TERRelationPage &Page = *pnlRelation;
    TERRelationPageData Data;
    Page.Get(Data);
    // Brings the grid's cell control back on every way out, a refusal included.
    const auto Reshow = qScopeGuard([&Page] { Page.gridRelAttributes->ControlShow(); });
    const bool bLineModeOnly = ERRelationHasSubtypeEnd(*Relation);
    if (!bLineModeOnly) {
        // The pairs are checked when they are going to be written; a relationship with a subtype
        // end skips this, since only its line mode is saved. A refusal returns before Write and
        // SaveEnd, so the relationship stays unchanged.
        if (const auto Refusal = Data.Check()) {
            m_bSaveRefused = true;
            Page.ShowRefusal(*Refusal);
            AppMessageBox(Refusal->sMessage, MB_OK);
            return;
        }
    }
    // Write puts its questions through this callback and takes Yes as true. Its result tells
    // whether the remembered page had a route.
    const bool bRoute = Data.Write(*Relation, m_sRelCurrentPage, bLineModeOnly,
        [](const QString &sQuestion) { return AppMessageBox(sQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES; });
    if (!bRoute) {
        // The page of the load had no route: the page shown now is the one
        // the next save writes to.
        const TERDocument *Document = Relation->Document();
        m_sRelCurrentPage = Document ? Document->CurrentPage() : QString();
        const TERRelationPosition *Position = Relation->GetPosition(m_sRelCurrentPage);
        // No position on this page either is passed on as no line mode.
        Page.SetLineMode(Position ? std::optional(Position->LineMode) : std::nullopt);
    }
    SaveEnd(true);
}
