#pragma once

#include "er/model/ERRelation.h"

#include <QString>

class TERDocument;
class TERUndoManager;

// How one menu item is to be shown.
struct TERMenuItemState
{
    // Empty: the caption the item has.
    QString sCaption;
    bool bEnabled = true;
    bool bVisible = true;
    bool bChecked = false;
};

// What the undo history offers at the moment a menu opens.
struct TERUndoOffer
{
    bool bCanUndo = false;
    bool bCanRedo = false;
    QString sUndoCaption;
    QString sRedoCaption;

    static TERUndoOffer Of(const TERUndoManager &UndoManager);
};

// The window's state a menu's rules read besides the document.
struct TERMenuContext
{
    // The diagram's scroll box has the keyboard focus.
    bool bScrollBoxFocused = false;
    // The clipboard holds something the diagram can paste.
    bool bPastable = false;
    // The handle the last press on the diagram took.
    int nDragHandle = -1;
    // The window has a connection and it is connected.
    bool bConnected = false;
    TERUndoOffer Undo;
};

// The object pop-up menu of the diagram. A rule that does not touch an
// item leaves it as it was at the last opening, so the record is kept by
// the window from one opening to the next.
struct TERObjectMenuState
{
    TERMenuItemState Undo, Redo, Cut, Copy, Paste;
    TERMenuItemState AssignPage, MovePage, Del, ToTop, ToLast;
    TERMenuItemState VarticalAlign, HorizontalAlign, ViewQueryDesigner;
    TERMenuItemState RelLineMode, RelTermPos, RelRemovePoint;
    // The radio item checked in the line-mode submenu.
    TERRelLineMode CheckedLineMode = lmAuto;
    // The side checked in the terminal submenu: "R" or "L" (anything else
    // checks neither).
    QString sCheckedTermPos;
    TERMenuItemState EntityAutoSize, EntityOpenTable, ObjProperty, EditListEntity;
};

// The edit menu's items whose state depends on the moment it opens.
struct TEREditMenuState
{
    TERMenuItemState Undo, Redo, Cut, Copy, Paste, FindAttributeCancel;
};

namespace ERMenuRules {

// "元に戻す(&U)" and "やり直し(&R)" followed by " - " and the step's caption.
QString UndoCaption(const TERUndoOffer &Offer);
QString RedoCaption(const TERUndoOffer &Offer);

// The pop-up's rules for the selection. A selected relationship with no
// route on the current page is given one first (automatic line, bars at
// 5000, both terminals "R"), so the document may change.
void ObjectMenuPopup(TERDocument &Doc, const TERMenuContext &Context, TERObjectMenuState &State);

void EditMenuPopup(const TERDocument &Doc, const TERMenuContext &Context, TEREditMenuState &State);

// A free-connect vertex handle (not a segment midpoint).
bool IsVertexHandle(int nHandle);

} // namespace ERMenuRules
