/*
 * Checks which items of the object pop-up and the edit menu are enabled, visible or checked. The
 * rules take a document and a context of focus, clipboard, undo steps, connection and dragged
 * handle, and write their verdict into a state struct. A test arranges the selection, read-only
 * flag or route in the host's document, asks for the menu, and compares the state. Asking is not
 * free of effects, since it can give a relationship a route.
 */
#include "ERFakeCommandHost.h"
#include "er/editor/ERMenuRules.h"
#include "er/model/ERView.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a new fixture and so a newly opened document, which is why tests may delete
// routes or set read-only mode without putting anything back.
class ERMenuRulesTest : public ::testing::Test
{
protected:
    // Begins with a default state on every call, so nothing carries over from an earlier pop-up. A
    // test that needs preset values must call ObjectMenuPopup itself.
    TERObjectMenuState Popup(TERMenuContext Context = Focused())
    {
        TERObjectMenuState State;
        ERMenuRules::ObjectMenuPopup(H.Doc, Context, State);
        return State;
    }
    // A context in which neither focus, clipboard nor undo history holds an item back. Connection
    // and drag handle keep their defaults, and tests that depend on them set them on the copy they
    // get.
    static TERMenuContext Focused()
    {
        TERMenuContext Context;
        Context.bScrollBoxFocused = true;
        Context.bPastable = true;
        Context.Undo = {true, true, QStringLiteral("step"), QStringLiteral("next")};
        return Context;
    }
    TFakeCommandHost H;
};

// The two menus differ in read-only mode: the pop-up still offers copy and paste, the edit menu
// only paste.
TEST_F(ERMenuRulesTest, EditItemsFollowTheFocusAndReadOnlyMode)
{
    struct
    {
        const char *pszCase;
        bool bFocused;
        bool bReadOnly;
        // Undo, redo, cut, copy, paste of the pop-up, then of the edit menu.
        bool Popup[5];
        bool Edit[5];
    } const Cases[] = {
        {"focused", true, false, {true, true, true, true, true}, {true, true, true, true, true}},
        {"focus elsewhere", false, false, {false, false, false, false, false}, {false, false, false, false, false}},
        {"read-only", true, true, {false, false, false, true, true}, {false, false, false, false, true}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        // Something is selected in every case, so an empty selection cannot be the reason for a
        // disabled item.
        H.Select({H.Entity("CUSTOMER")});
        H.Doc.SetIsReadOnly(Case.bReadOnly);
        TERMenuContext Context = Focused();
        Context.bScrollBoxFocused = Case.bFocused;
        const TERObjectMenuState P = Popup(Context);
        TEREditMenuState E;
        ERMenuRules::EditMenuPopup(H.Doc, Context, E);
        // The order must match the columns of Popup and Edit in the table, since the loop below
        // pairs them by index.
        const TERMenuItemState *PopupItems[] = {&P.Undo, &P.Redo, &P.Cut, &P.Copy, &P.Paste};
        const TERMenuItemState *EditItems[] = {&E.Undo, &E.Redo, &E.Cut, &E.Copy, &E.Paste};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(PopupItems[i]->bEnabled, Case.Popup[i]) << "pop-up item " << i;
            EXPECT_EQ(EditItems[i]->bEnabled, Case.Edit[i]) << "edit item " << i;
        }
    }
}

// The step's name follows the caption only while that step can be taken: "Open" is left out when
// undo is not possible.
TEST_F(ERMenuRulesTest, UndoCaptionsNameTheStep)
{
    EXPECT_EQ(ERMenuRules::UndoCaption({true, false, QStringLiteral("オブジェクトの削除"), {}}),
        QStringLiteral("元に戻す(&U) - オブジェクトの削除"));
    EXPECT_EQ(ERMenuRules::UndoCaption({false, false, QStringLiteral("Open"), {}}), QStringLiteral("元に戻す(&U)"));
    EXPECT_EQ(ERMenuRules::RedoCaption({false, true, {}, QStringLiteral("頂点の削除")}),
        QStringLiteral("やり直し(&R) - 頂点の削除"));
    TEREditMenuState E;
    ERMenuRules::EditMenuPopup(H.Doc, TERMenuContext(), E);
    EXPECT_FALSE(E.FindAttributeCancel.bEnabled);
    // Cancelling the attribute search is offered only once the document holds a search text.
    H.Doc.FindAttributeText = QStringLiteral("ID");
    ERMenuRules::EditMenuPopup(H.Doc, TERMenuContext(), E);
    EXPECT_TRUE(E.FindAttributeCancel.bEnabled);
}

TEST_F(ERMenuRulesTest, ReadOnlyPopupKeepsOnlyCopyAndViewing)
{
    H.Select({H.Entity("CUSTOMER"), H.Entity("ORDERS")});
    H.Doc.SetIsReadOnly(true);
    const TERObjectMenuState S = Popup();
    EXPECT_TRUE(S.Copy.bEnabled);
    for (const TERMenuItemState *pItem : {&S.Cut, &S.Del, &S.ToTop, &S.ToLast, &S.VarticalAlign, &S.HorizontalAlign,
             &S.AssignPage, &S.MovePage, &S.EditListEntity, &S.EntityAutoSize})
        EXPECT_FALSE(pItem->bEnabled);
    // This follows from the number of objects and not from read-only mode: a view and an entity
    // together lose the item in a writable document too.
    EXPECT_FALSE(S.ObjProperty.bEnabled) << "two objects selected";
}

// A comment is moved to a page, while entities and views are assigned to pages; assigning stays
// enabled even with nothing selected. The query designer needs a view on its own, and the
// properties need exactly one object.
TEST_F(ERMenuRulesTest, SelectionDecidesThePageAndKindItems)
{
    TERComment *Comment = H.First<TERComment>();
    TERView *View = H.First<TERView>();
    struct
    {
        const char *pszCase;
        QList<TERObject *> Selection;
        bool bAssign, bMove, bDel, bDesigner, bAutoSize, bProperty;
    } const Cases[] = {
        {"entity", {H.Entity("CUSTOMER")}, true, false, true, false, true, true},
        {"comment", {Comment}, false, true, true, false, false, true},
        {"view alone", {View}, true, false, true, true, true, true},
        {"view and entity", {View, H.Entity("ORDERS")}, true, false, true, false, true, false},
        {"nothing", {}, true, false, false, false, false, false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        H.Select(Case.Selection);
        const TERObjectMenuState S = Popup();
        EXPECT_EQ(S.AssignPage.bEnabled, Case.bAssign);
        EXPECT_EQ(S.MovePage.bEnabled, Case.bMove);
        EXPECT_EQ(S.Del.bEnabled, Case.bDel);
        // Shares the column of Del, because both depend only on whether something is selected.
        EXPECT_EQ(S.ToTop.bEnabled, Case.bDel);
        EXPECT_EQ(S.ViewQueryDesigner.bVisible, Case.bDesigner);
        EXPECT_EQ(S.EntityAutoSize.bVisible, Case.bAutoSize);
        EXPECT_EQ(S.ObjProperty.bEnabled, Case.bProperty);
        // No case selects a relationship, so both of its submenus must stay hidden.
        EXPECT_FALSE(S.RelLineMode.bVisible);
        EXPECT_FALSE(S.RelTermPos.bVisible);
    }
    // The automatic size is checked while the box takes its drawn size.
    H.Select({H.Entity("CUSTOMER")});
    EXPECT_TRUE(Popup().EntityAutoSize.bChecked);
    // The flag belongs to the position on one page, so it is set on Main, the page the menu is
    // asked for.
    H.Entity("CUSTOMER")->GetPosition(QStringLiteral("Main"))->UseSize = true;
    EXPECT_FALSE(Popup().EntityAutoSize.bChecked);
}

TEST_F(ERMenuRulesTest, RelationshipItems)
{
    // Without a route on this page the relationship gets the default one.
    TERRelation *Unrouted = H.Relation("ORDERS", "ITEM");
    // Removes the stored route so that the menu has to supply one; the assertion after it makes
    // sure that none is left.
    Unrouted->DeletePosition(QStringLiteral("Main"));
    ASSERT_EQ(Unrouted->GetPosition(QStringLiteral("Main")), nullptr);
    H.Select({Unrouted});
    // Opening the menu is what creates the route: it was null before this call and is present
    // after it.
    TERObjectMenuState S = Popup();
    const TERRelationPosition *Route = Unrouted->GetPosition(QStringLiteral("Main"));
    ASSERT_NE(Route, nullptr);
    EXPECT_EQ(Route->LineMode, lmAuto);
    EXPECT_EQ(QList<int>({Route->BarPos1, Route->BarPos2, Route->BarPos3}), QList<int>({5000, 5000, 5000}));
    EXPECT_EQ(Route->TermPos1 + Route->TermPos2, QStringLiteral("RR"));
    EXPECT_TRUE(S.RelLineMode.bVisible);
    EXPECT_FALSE(S.RelTermPos.bVisible);
    EXPECT_EQ(S.CheckedLineMode, lmAuto);

    // This relationship has a route already, so the checked mode comes from that route and not
    // from the default.
    H.Select({H.Relation("CUSTOMER", "ORDERS")});
    EXPECT_EQ(Popup().CheckedLineMode, lmVHV);

    // The parent on another page: the child's side is the one offered.
    H.Select({H.Relation("PRODUCT", "ITEM")});
    S = Popup();
    EXPECT_FALSE(S.RelLineMode.bVisible);
    EXPECT_TRUE(S.RelTermPos.bVisible);
    EXPECT_EQ(S.sCheckedTermPos, QStringLiteral("L"));
    // Read-only mode disables both submenus, whichever of them applies to the relationship.
    H.Doc.SetIsReadOnly(true);
    S = Popup();
    EXPECT_FALSE(S.RelTermPos.bEnabled);
    EXPECT_FALSE(S.RelLineMode.bEnabled);
}

// A handle number is a base plus an index, so VertexHandle + 1 names a vertex and MidpointHandle +
// 1 the middle of a segment. The item needs both a vertex handle and the free route: the last case
// has a real vertex handle and is refused for its mode alone.
TEST_F(ERMenuRulesTest, RemoveVertexOnlyOnAFreeRouteVertex)
{
    TERRelation *Relation = H.Relation("CUSTOMER", "ORDERS");
    H.Select({Relation});
    struct
    {
        const char *pszCase;
        TERRelLineMode Mode;
        int nHandle;
        bool bShown;
    } const Cases[] = {
        {"vertex", lmFreeConnect, TERRelation::VertexHandle + 1, true},
        {"segment midpoint", lmFreeConnect, TERRelation::MidpointHandle + 1, false},
        {"bend", lmFreeConnect, 2, false},
        {"vertex of another mode", lmVHV, TERRelation::VertexHandle, false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        // The same relationship is used throughout, so the mode must be set anew for each case.
        Relation->SetLineMode(QStringLiteral("Main"), Case.Mode);
        TERMenuContext Context = Focused();
        Context.nDragHandle = Case.nHandle;
        EXPECT_EQ(Popup(Context).RelRemovePoint.bVisible, Case.bShown);
    }
}

// The connection alone is not enough: with it in place, two entities, a comment or an empty
// selection still hide the item.
TEST_F(ERMenuRulesTest, OpenTableOnlyForOneEntityOnAConnectedConnection)
{
    struct
    {
        const char *pszCase;
        QList<TERObject *> Selection;
        bool bConnected;
        bool bShown;
    } const Cases[] = {
        {"one entity, connected", {H.Entity("CUSTOMER")}, true, true},
        {"not connected", {H.Entity("CUSTOMER")}, false, false},
        {"two entities", {H.Entity("CUSTOMER"), H.Entity("ORDERS")}, true, false},
        {"a comment", {H.First<TERComment>()}, true, false},
        {"nothing", {}, true, false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        H.Select(Case.Selection);
        TERMenuContext Context = Focused();
        Context.bConnected = Case.bConnected;
        EXPECT_EQ(Popup(Context).EntityOpenTable.bVisible, Case.bShown);
    }
}

TEST_F(ERMenuRulesTest, RelationshipWithAMissingEndLeavesTheLaterItemsAsTheyWere)
{
    H.Select({H.Relation("CUSTOMER", "GHOST")});
    // Filled by hand instead of through Popup, because the point is that these values survive the
    // call. EntityAutoSize is preset to visible, so a rule that went on to hide it would be
    // noticed.
    TERObjectMenuState S;
    S.ObjProperty.bEnabled = false;
    S.EntityAutoSize.bVisible = true;
    S.EditListEntity.bEnabled = false;
    ERMenuRules::ObjectMenuPopup(H.Doc, Focused(), S);
    EXPECT_FALSE(S.ObjProperty.bEnabled);
    EXPECT_TRUE(S.EntityAutoSize.bVisible);
    EXPECT_FALSE(S.EditListEntity.bEnabled);
    // Items decided before the missing end matters are still written: both submenus are hidden and
    // deletion is enabled.
    EXPECT_FALSE(S.RelLineMode.bVisible);
    EXPECT_FALSE(S.RelTermPos.bVisible);
    EXPECT_TRUE(S.Del.bEnabled);
}

} // namespace
