/*
 * Works out how the items of the diagram's pop-up menu and of the edit menu appear at the moment a
 * menu opens. The caller passes the document, a TERMenuContext with the window's state and a state
 * record; the functions here set fields in that record and touch no menu themselves. Fields that
 * no rule reaches keep their earlier values, so the order of the steps and the early return in
 * ObjectMenuPopup affect the result. SetUndoRedo is shared, so that both menus word and enable
 * undo and redo alike.
 */
#include "er/editor/ERMenuRules.h"

#include "er/editor/ERUndoManager.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"

namespace {

// Called only while the diagram has the focus; without it the callers disable both items and leave
// their captions as they were.
void SetUndoRedo(const TERDocument &Doc, const TERMenuContext &Context, TERMenuItemState &Undo, TERMenuItemState &Redo)
{
    Undo.sCaption = ERMenuRules::UndoCaption(Context.Undo);
    Undo.bEnabled = Context.Undo.bCanUndo && !Doc.IsReadOnly();
    Redo.sCaption = ERMenuRules::RedoCaption(Context.Undo);
    Redo.bEnabled = Context.Undo.bCanRedo && !Doc.IsReadOnly();
}

} // namespace

// Copies the manager's answers into plain values, so that the caption and enabling rules need no
// undo manager.
TERUndoOffer TERUndoOffer::Of(const TERUndoManager &UndoManager)
{
    TERUndoOffer Offer;
    Offer.bCanUndo = UndoManager.CanUndo();
    Offer.bCanRedo = UndoManager.CanRedo();
    Offer.sUndoCaption = UndoManager.UndoCaption();
    Offer.sRedoCaption = UndoManager.RedoCaption();
    return Offer;
}

namespace ERMenuRules {

QString UndoCaption(const TERUndoOffer &Offer)
{
    return QStringLiteral("元に戻す(&U)%1")
        .arg(Offer.bCanUndo ? QStringLiteral(" - ") + Offer.sUndoCaption : QString());
}

QString RedoCaption(const TERUndoOffer &Offer)
{
    return QStringLiteral("やり直し(&R)%1")
        .arg(Offer.bCanRedo ? QStringLiteral(" - ") + Offer.sRedoCaption : QString());
}

// The range is half open: MidpointHandle itself already belongs to the segment midpoints.
bool IsVertexHandle(int nHandle)
{
    return nHandle >= TERRelation::VertexHandle && nHandle < TERRelation::MidpointHandle;
}

// Rules that depend on the kind of object look at the first selected object alone; the others
// count only through the size of the selection. The final steps are skipped when a relationship
// lacks an end.
void ObjectMenuPopup(TERDocument &Doc, const TERMenuContext &Context, TERObjectMenuState &State)
{
    const bool bReadOnly = Doc.IsReadOnly();
    const QList<TERObject *> &Selected = Doc.SelectedObjects();
    TERObject *First = Selected.isEmpty() ? nullptr : Selected.first();

    // 1. The edit items follow the diagram's focus.
    if (Context.bScrollBoxFocused) {
        SetUndoRedo(Doc, Context, State.Undo, State.Redo);
        // Cut changes the document and so needs it writable; Copy needs only a selection.
        State.Cut.bEnabled = First && !bReadOnly;
        State.Copy.bEnabled = First != nullptr;
        State.Paste.bEnabled = Context.bPastable;
    } else {
        for (TERMenuItemState *pItem : {&State.Undo, &State.Redo, &State.Cut, &State.Copy, &State.Paste})
            pItem->bEnabled = false;
    }
    // 2.
    State.RelRemovePoint.bVisible = false;
    // 3. The selection.
    if (First) {
        State.AssignPage.bEnabled = !bReadOnly && dynamic_cast<TERMultiPageObject *>(First);
        State.MovePage.bEnabled = !bReadOnly && dynamic_cast<TERPageObject *>(First);
        State.Del.bEnabled = !bReadOnly;
        State.ToTop.bEnabled = !bReadOnly;
        State.ToLast.bEnabled = !bReadOnly;
        State.ViewQueryDesigner.bVisible = Selected.size() == 1 && dynamic_cast<TERView *>(First);
        State.RelLineMode.bVisible = false;
        State.RelTermPos.bVisible = false;
        if (auto *Relation = dynamic_cast<TERRelation *>(First)) {
            const TEREntity *Parent = Relation->Entity1();
            const TEREntity *Child = Relation->Entity2();
            // A relationship with a missing end leaves the rest as it was.
            if (!Parent || !Child)
                return;
            const QString &sPage = Doc.CurrentPage();
            // Position is read in both branches below, so a relationship without a route here gets
            // one before they run.
            TERRelationPosition *Position = Relation->GetPosition(sPage);
            if (!Position)
                Position = Relation->SetPosition(sPage, lmAuto, 5000, 5000, 5000, QStringLiteral("R"),
                    QStringLiteral("R"), QString());
            const bool bParentHere = Parent->GetPosition(sPage) != nullptr;
            const bool bChildHere = Child->GetPosition(sPage) != nullptr;
            // With both ends on the page the line mode can be chosen. Otherwise the terminal side
            // is offered, and its check mark comes from the end that is present: TermPos1 for the
            // parent, TermPos2 for the child. With neither end here the check mark keeps its last
            // value.
            if (bParentHere && bChildHere) {
                State.RelLineMode.bVisible = true;
                State.CheckedLineMode = Position->LineMode;
                State.RelRemovePoint.bVisible
                    = Position->LineMode == lmFreeConnect && IsVertexHandle(Context.nDragHandle);
            } else {
                State.RelTermPos.bVisible = true;
                if (bParentHere)
                    State.sCheckedTermPos = Position->TermPos1;
                else if (bChildHere)
                    State.sCheckedTermPos = Position->TermPos2;
            }
        }
    } else {
        for (TERMenuItemState *pItem : {&State.MovePage, &State.Del, &State.ToTop, &State.ToLast})
            pItem->bEnabled = false;
        for (TERMenuItemState *pItem :
            {&State.ViewQueryDesigner, &State.RelLineMode, &State.RelTermPos, &State.RelRemovePoint})
            pItem->bVisible = false;
    }
    // 4. Automatic size of an entity, view or subtype.
    State.EntityAutoSize.bVisible = false;
    // The cast also accepts views and subtypes, which derive from TEREntity. UseSize means a fixed
    // size, so the check mark is its opposite; without a position on this page the mark stays as
    // it was.
    if (const auto *Entity = dynamic_cast<const TEREntity *>(First)) {
        State.EntityAutoSize.bVisible = true;
        if (const TERPosition *Position = Entity->GetPosition(Doc.CurrentPage()))
            State.EntityAutoSize.bChecked = !Position->UseSize;
    }
    // 5.
    State.EntityOpenTable.bVisible
        = Context.bConnected && Selected.size() == 1 && dynamic_cast<const TEREntity *>(First);
    // 6. - 8.
    State.RelLineMode.bEnabled = !bReadOnly;
    // These steps set only bEnabled; whether an item is visible was decided above, so a hidden
    // item may well be enabled.
    State.RelTermPos.bEnabled = !bReadOnly;
    State.ObjProperty.bEnabled = Selected.size() == 1;
    for (TERMenuItemState *pItem : {&State.VarticalAlign, &State.HorizontalAlign, &State.ViewQueryDesigner,
             &State.EditListEntity, &State.EntityAutoSize})
        pItem->bEnabled = !bReadOnly;
}

void EditMenuPopup(const TERDocument &Doc, const TERMenuContext &Context, TEREditMenuState &State)
{
    if (Context.bScrollBoxFocused) {
        SetUndoRedo(Doc, Context, State.Undo, State.Redo);
        // Cut and Copy share one condition here: a selection in a writable document.
        const bool bCanTake = !Doc.SelectedObjects().isEmpty() && !Doc.IsReadOnly();
        State.Cut.bEnabled = bCanTake;
        State.Copy.bEnabled = bCanTake;
        State.Paste.bEnabled = Context.bPastable;
    } else {
        for (TERMenuItemState *pItem : {&State.Undo, &State.Redo, &State.Cut, &State.Copy, &State.Paste})
            pItem->bEnabled = false;
    }
    // Does not depend on the focus: a search text left in the document is enough.
    State.FindAttributeCancel.bEnabled = !Doc.FindAttributeText.isEmpty();
}

} // namespace ERMenuRules
