/*
 * Sends made-up mouse and key events to a TERMouseEditor and checks what they do to a small ER
 * diagram held by a fake view. The editor, its TERMouseState and the view are shared by the
 * helpers and the tests: an event goes in through MouseDown, MouseMove, MouseUp or KeyDown, and
 * the outcome is read from the document, the mode and indexes in State, and the scroll position
 * and undo labels in View. Events carry pixels of the page while positions are stored in logical
 * units, so expected values pass through P2L(). Time is a plain counter, which makes scrolling by
 * elapsed time repeatable.
 */
#include "ERFakeMouseView.h"
#include "core/VelqError.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "support/OptionRestorer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Members are built in the order of their declaration, so State and View exist before Editor is
// bound to them. Options comes first and is destroyed last, so its lifetime encloses whatever the
// tests do to GlobalOption().
class ERMouseEditorTest : public ::testing::Test
{
protected:
    ERMouseEditorTest() : Editor(State, View)
    {
        // The lambda reads nTick at each call, so a test moves the clock by assigning to it. It is
        // installed in the constructor body, when nTick already has its starting value.
        Editor.GetTickCount = [this] { return nTick; };
    }

    TERDocument &Doc() { return View.Doc; }
    TEREntity *Entity(const char *pszName) { return Doc().SearchEntity(QString::fromLatin1(pszName)); }
    // Gives -1 for an object that is not in the document. The const_cast is there because the list
    // holds non-const pointers; the object itself is not touched. Indexes shift when something is
    // inserted in front, so take them afresh after an add.
    int IndexOf(const TERObject *Object) { return int(Doc().Objects().indexOf(const_cast<TERObject *>(Object))); }
    // Searches in list order, and new objects are put at index 0, so after an add this finds the
    // newest object of the type. Derived types match too, because of the dynamic_cast.
    template<typename T> T *First()
    {
        for (TERObject *Object : Doc().Objects())
            if (auto *Found = dynamic_cast<T *>(Object))
                return Found;
        return nullptr;
    }
    // A point inside an object's box, a few pixels in from its top-left.
    static QPoint Inside(const TERObject &Object)
    {
        // The box is read in pixels at the time of the call. A point taken before a zoom, a move
        // or a Fit() may no longer lie in the object.
        const TRect R = Object.GetPRect();
        return QPoint(R.Left + 12, R.Top + 12);
    }
    // The tests rely on no object of the starting page lying at this point; a change to the fake
    // document must keep it free.
    QPoint Empty() const { return QPoint(600, 380); }
    // No MouseMove is sent, so whatever a click changes comes from the press or the release alone.
    void Click(QPoint P, Qt::KeyboardModifiers Shift = Qt::NoModifier)
    {
        Editor.MouseDown(Qt::LeftButton, Shift, P.x(), P.y());
        Editor.MouseUp(Qt::LeftButton, Shift, P.x(), P.y());
    }
    // The halfway move makes the editor handle two steps in one drag, so a step that is measured
    // from the wrong point would show in the end position.
    void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Shift = Qt::NoModifier)
    {
        Editor.MouseDown(Qt::LeftButton, Shift, From.x(), From.y());
        Editor.MouseMove(Shift, (From.x() + To.x()) / 2, (From.y() + To.y()) / 2);
        Editor.MouseMove(Shift, To.x(), To.y());
        Editor.MouseUp(Qt::LeftButton, Shift, To.x(), To.y());
    }
    // Returns the list by value: a snapshot that later events do not change. To alter the
    // selection, go through Doc().SelectedObjects().
    QList<TERObject *> Selection() { return Doc().SelectedObjects(); }

    TOptionRestorer Options;
    TFakeMouseView View;
    TERMouseState State;
    TERMouseEditor Editor;
    quint64 nTick = 1000;
};

TEST_F(ERMouseEditorTest, ShiftPressOnEmptySpaceStartsARubberBandInAnyMode)
{
    // An add mode is armed first to show that Shift takes precedence: the press drops the mode and
    // starts the band instead of adding an entity.
    State.m_nMode = emAddEntity;
    const int nCount = Doc().Count();
    // A band around the page's top-left: both entities, the relationship
    // and the comment of this page; the other page's comment never.
    const QPoint End(Entity("ORDERS")->GetPRect().Right + 5, First<TERComment>()->GetPRect().Bottom + 5);
    Drag(QPoint(2, 2), End, Qt::ShiftModifier);
    EXPECT_EQ(Doc().Count(), nCount) << "no entity was added";
    EXPECT_EQ(State.m_nMode, emNormal);
    // -1 means that no band is being drawn any more once the button is released.
    EXPECT_EQ(State.m_nSelectX, -1);
    QStringList ssSelected;
    // The objects are turned into names so that the check does not depend on the order in which
    // the band collects them. Other kinds of objects give no name.
    for (TERObject *Object : Selection()) {
        if (auto *E = dynamic_cast<TEREntity *>(Object))
            ssSelected << E->PName();
        else if (auto *C = dynamic_cast<TERComment *>(Object))
            ssSelected << C->Comment;
        else if (dynamic_cast<TERRelation *>(Object))
            ssSelected << QStringLiteral("relation");
    }
    // The sort goes by character code, which puts capitals before small letters: "relation"
    // therefore comes last.
    ssSelected.sort();
    EXPECT_EQ(ssSelected, QStringList({ "CUSTOMER", "Note", "ORDERS", "relation" }));
    EXPECT_TRUE(View.Undo.isEmpty());
}

TEST_F(ERMouseEditorTest, ClicksSelectAndADragMovesTheSelection)
{
    TEREntity *Customer = Entity("CUSTOMER");
    TEREntity *Orders = Entity("ORDERS");
    struct TCase
    {
        const char *pszName;
        QList<TEREntity *> Before;
        TEREntity *Clicked;
        Qt::KeyboardModifiers Shift;
        QList<TEREntity *> After;
    };
    // The first row is what makes a group drag possible: a press on a member of the selection must
    // not reduce it to that member. In the last row the order counts too, as the clicked entity
    // goes behind the one already selected.
    const TCase Cases[] = {
        { "a selected one keeps the selection", { Customer, Orders }, Orders, Qt::NoModifier, { Customer, Orders } },
        { "an unselected one alone", { Customer }, Orders, Qt::NoModifier, { Orders } },
        { "Shift adds it", { Customer }, Orders, Qt::ShiftModifier, { Customer, Orders } },
    };
    for (const TCase &c : Cases) {
        Doc().SelectedObjects().clear();
        for (TEREntity *E : c.Before)
            Doc().SelectedObjects().append(E);
        Click(Inside(*c.Clicked), c.Shift);
        // Copied into a list of base pointers because lists of different element types cannot be
        // compared.
        QList<TERObject *> Expected(c.After.begin(), c.After.end());
        EXPECT_EQ(Selection(), Expected) << c.pszName;
        // The index names the object that was clicked, even when the selection holds others as
        // well.
        EXPECT_EQ(State.m_nSelectedIdx, IndexOf(c.Clicked)) << c.pszName;
    }

    // Both selected: dragging one moves the other by as much.
    Doc().SelectedObjects() = { Customer, Orders };
    const float nCustomerLeft = Customer->CurrentPosition()->Left;
    const float nOrdersLeft = Orders->CurrentPosition()->Left;
    // This value is in pixels, unlike the two entity positions above, which are in logical units.
    const float nLineStart = First<TERRelation>()->PDrawPoint1.X;
    View.Undo.clear();
    const QPoint From = Inside(*Orders);
    // The events are sent one by one rather than through Drag(), so that the relationship can be
    // examined while the button is still down.
    Editor.MouseDown(Qt::LeftButton, Qt::NoModifier, From.x(), From.y());
    Editor.MouseMove(Qt::NoModifier, From.x() + 40, From.y());
    // Both entities move by 40 pixels, so the start of the line does so too, whichever of them it
    // is attached to. The tolerance leaves room for rounding.
    EXPECT_NEAR(First<TERRelation>()->PDrawPoint1.X - nLineStart, 40, 1) << "the relationship follows the drag";
    Editor.MouseUp(Qt::LeftButton, Qt::NoModifier, From.x() + 40, From.y());
    const float nMoved = Orders->CurrentPosition()->Left - nOrdersLeft;
    EXPECT_NEAR(nMoved, Doc().P2L(40), 1);
    // Compared far more tightly than the distance itself: both boxes must get the same shift, or a
    // group would slowly lose its arrangement through rounding.
    EXPECT_FLOAT_EQ(Customer->CurrentPosition()->Left - nCustomerLeft, nMoved);
    EXPECT_EQ(View.Undo, QStringList({ "オブジェクトの移動・サイズ変更" })) << "one step per drag";
    EXPECT_FALSE(State.m_bObjectMovingFlag);
}

TEST_F(ERMouseEditorTest, ASelectedRelationshipsHandleWinsOverTheEntityUnderIt)
{
    auto *Relation = First<TERRelation>();
    // A point of the line between the boxes, and a note entity in front
    // laid over it.
    std::optional<QPoint> OnLine;
    // Searches the bounding rectangle column by column for a pixel that is on the line and where
    // no other object is hit first. Both loop conditions test OnLine, so the search ends at the
    // first match.
    const TRect R = Relation->GetPRect();
    for (int x = R.Left; x <= R.Right && !OnLine; ++x)
        for (int y = R.Top; y <= R.Bottom && !OnLine; ++y)
            if (Relation->GetDragHandle(x, y) != -1 && Editor.GetXYObjectIdx(x, y) == IndexOf(Relation))
                OnLine = QPoint(x, y);
    // Fatal on failure, since the lines below dereference the optional.
    ASSERT_TRUE(OnLine);
    auto Note = std::make_unique<TEREntity>(&Doc(), QStringLiteral("NOTE"), QString());
    // Placing the top-left corner 10 pixels left of and above the point puts the point inside the
    // new box.
    Note->SetPosition(QStringLiteral("Main"), Doc().P2L(OnLine->x() - 10), Doc().P2L(OnLine->y() - 10));
    // Index 0 is the front of the drawing order. The document takes ownership, so the raw pointer
    // it returns is what the test keeps using.
    TERObject *Over = Doc().InsertObj(0, std::move(Note));
    Doc().Fit();
    const QPoint End = *OnLine;
    // Makes sure that the note really covers the point; otherwise the hit tests below would prove
    // nothing.
    ASSERT_NE(Over->GetDragHandle(End.x(), End.y()), -1);
    EXPECT_EQ(Editor.GetXYObjectIdx(End.x(), End.y()), 0);
    Doc().SelectedObjects() = { Relation };
    // Same point, different answer: being selected lifts the relationship above the front object.
    // Its index has grown by one through the insertion at 0, hence the new call of IndexOf().
    EXPECT_EQ(Editor.GetXYObjectIdx(End.x(), End.y()), IndexOf(Relation));
    // Count() is one past the last valid index. Both this and -1, the value for "nothing hit",
    // give a null pointer.
    EXPECT_EQ(Editor.GetERObject(Doc().Count()), nullptr);
    EXPECT_EQ(Editor.GetERObject(-1), nullptr);
}

TEST_F(ERMouseEditorTest, ReleaseSnapsSelectedBoxesUnlessAltIsHeld)
{
    GlobalOption().ERSnapObjectFlag = true;
    // An interval of 5 makes a grid of 50 logical units, ten units to the millimetre.
    GlobalOption().ERSnapObjectInterval = 5;
    TEREntity *Orders = Entity("ORDERS");
    struct TCase
    {
        Qt::KeyboardModifiers Shift;
        bool bReadOnly;
        float nLeft;
    };
    for (const TCase &c : { TCase { Qt::NoModifier, false, 1250 }, TCase { Qt::AltModifier, false, 1234 },
             TCase { Qt::NoModifier, true, 1234 } }) {
        // Put back in each round, because the first one leaves the box on the grid, where a snap
        // could no longer be seen.
        Orders->CurrentPosition()->Left = 1234;
        Doc().SetIsReadOnly(c.bReadOnly);
        Doc().Fit();
        Doc().SelectedObjects() = { Orders };
        const QPoint P = Inside(*Orders);
        // No move is sent between press and release: a plain click on a box that is off the grid
        // is enough to align it.
        Editor.MouseDown(Qt::LeftButton, c.Shift, P.x(), P.y());
        Editor.MouseUp(Qt::LeftButton, c.Shift, P.x(), P.y());
        EXPECT_EQ(Orders->CurrentPosition()->Left, c.nLeft) << int(c.Shift) << c.bReadOnly;
    }
}

TEST_F(ERMouseEditorTest, DragsPanOnEmptySpaceAndInReadOnlyMode)
{
    // The mouse moves over the scroll box; the page slides under it.
    const auto ScreenDrag = [this](QPoint From, QPoint Delta) {
        // The point is fixed in screen coordinates once. Panning shifts the origin of the paint
        // box, so At() has to ask for it again at each event; with an origin stored beforehand the
        // later moves would be off by the distance already scrolled.
        const QPoint Screen = From + View.PaintBoxOrigin();
        const auto At = [&](QPoint P) { return P - View.PaintBoxOrigin(); };
        Editor.MouseDown(Qt::LeftButton, Qt::NoModifier, At(Screen).x(), At(Screen).y());
        Editor.MouseMove(Qt::NoModifier, At(Screen + Delta / 2).x(), At(Screen + Delta / 2).y());
        Editor.MouseMove(Qt::NoModifier, At(Screen + Delta).x(), At(Screen + Delta).y());
        Editor.MouseUp(Qt::LeftButton, Qt::NoModifier, At(Screen + Delta).x(), At(Screen + Delta).y());
    };
    TEREntity *Orders = Entity("ORDERS");
    const float nLeft = Orders->CurrentPosition()->Left;
    ScreenDrag(Empty(), QPoint(30, 20));
    // The view starts at 100 in both directions. The page follows the mouse, so dragging right and
    // down lowers the scroll position: 100 - 30 = 70 and 100 - 20 = 80.
    EXPECT_EQ(View.nPosH, 70);
    EXPECT_EQ(View.nPosV, 80);
    EXPECT_TRUE(View.Undo.isEmpty());

    Doc().SetIsReadOnly(true);
    // The entity is selected and the drag starts on it, which would move it in an editable
    // diagram. Here it pans instead, from 70 to 40.
    Doc().SelectedObjects() = { Orders };
    ScreenDrag(Inside(*Orders), QPoint(30, 0));
    EXPECT_EQ(Orders->CurrentPosition()->Left, nLeft) << "a read-only diagram never moves";
    EXPECT_EQ(View.nPosH, 40);
    EXPECT_TRUE(View.Undo.isEmpty());
    EXPECT_FALSE(Doc().Modified);

    // Nor does an add mode add anything to it.
    State.m_nMode = emAddEntity;
    const int nCount = Doc().Count();
    Click(Empty());
    EXPECT_EQ(Doc().Count(), nCount);
}

TEST_F(ERMouseEditorTest, ArrowKeysMoveAnEntityFiveMillimetresAtEveryZoomOrScroll)
{
    TEREntity *Orders = Entity("ORDERS");
    for (int nScale : { 50, 200 }) {
        // A step is 50 logical units, that is 5 millimetres, whatever the zoom. A step counted in
        // pixels would differ between 50 and 200 percent.
        View.SetScale(nScale);
        Click(Inside(*Orders));
        // Read after the click, so a snap on release would already be included and cannot be
        // mistaken for part of the key's step.
        const float nLeft = Orders->CurrentPosition()->Left;
        const float nTop = Orders->CurrentPosition()->Top;
        EXPECT_TRUE(Editor.KeyDown(Qt::Key_Right, Qt::NoModifier, true));
        EXPECT_TRUE(Editor.KeyDown(Qt::Key_Down, Qt::NoModifier, true));
        EXPECT_EQ(Orders->CurrentPosition()->Left, nLeft + 50) << nScale;
        EXPECT_EQ(Orders->CurrentPosition()->Top, nTop + 50) << nScale;
    }
    // Two keys at two zoom levels make four steps. The clicks in between record no move.
    EXPECT_EQ(View.Undo.count(QStringLiteral("オブジェクトの移動・サイズ変更")), 4);

    View.SetScale(100);
    // With one of these as the clicked object the arrow keys scroll the page instead of moving the
    // object.
    const QList<TERObject *> Others
        = { First<TERRelation>(), First<TERComment>(), First<TERShape>(), First<TERLine>() };
    for (TERObject *Object : Others) {
        State.m_nSelectedIdx = IndexOf(Object);
        // Reset for each object, so that each round shows one step of 32 pixels per direction: 100
        // - 32 = 68 to the left and 100 + 32 = 132 down.
        View.nPosH = 100;
        View.nPosV = 100;
        EXPECT_TRUE(Editor.KeyDown(Qt::Key_Left, Qt::NoModifier, true));
        EXPECT_TRUE(Editor.KeyDown(Qt::Key_Down, Qt::NoModifier, true));
        EXPECT_EQ(View.nPosH, 68);
        EXPECT_EQ(View.nPosV, 132);
    }
    EXPECT_FALSE(Editor.KeyDown(Qt::Key_Left, Qt::ShiftModifier, true));
    EXPECT_FALSE(Editor.KeyDown(Qt::Key_Left, Qt::NoModifier, false)) << "only while the diagram has the focus";
}

TEST_F(ERMouseEditorTest, KeysChangePagesAndZoom)
{
    struct TCase
    {
        int nKey;
        Qt::KeyboardModifiers Shift;
        // The return value of KeyDown. False does not mean that nothing happened: plain PageUp and
        // PageDown change the zoom and still return false.
        bool bUsed;
        int nScale;
        const char *pszPage;
    };
    // The rows build on each other, so their order matters. The second PageDown and the second
    // PageUp stay at the last and first page but still count as used. Plain PageUp and PageDown go
    // 100, 110, 100, 90 in steps of ten, and Ctrl+0 returns from 90 to 100. Shift or keypad flags
    // next to Ctrl make no difference.
    const TCase Cases[] = {
        { Qt::Key_PageDown, Qt::ControlModifier, true, 100, "Sheet2" },
        { Qt::Key_PageDown, Qt::ControlModifier, true, 100, "Sheet2" },
        { Qt::Key_PageUp, Qt::ControlModifier, true, 100, "Main" },
        { Qt::Key_PageUp, Qt::ControlModifier, true, 100, "Main" },
        { Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, true, 110, "Main" },
        { Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, true, 100, "Main" },
        { Qt::Key_PageUp, Qt::NoModifier, false, 110, "Main" },
        { Qt::Key_PageDown, Qt::NoModifier, false, 100, "Main" },
        { Qt::Key_PageDown, Qt::NoModifier, false, 90, "Main" },
        { Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, false, 100, "Main" },
        { Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier, false, 100, "Main" },
    };
    for (const TCase &c : Cases) {
        EXPECT_EQ(Editor.KeyDown(c.nKey, c.Shift, true), c.bUsed) << c.nKey;
        EXPECT_EQ(View.GetScale(), c.nScale) << c.nKey;
        EXPECT_EQ(Doc().CurrentPage(), QString::fromLatin1(c.pszPage)) << c.nKey;
    }
    EXPECT_FALSE(Editor.KeyDown(Qt::Key_Delete, Qt::NoModifier, true));
    // The editor hands the deletion to the view, which counts the requests, and reports the key as
    // not used.
    EXPECT_EQ(View.nDeletes, 1);
}

TEST_F(ERMouseEditorTest, EachAddModePutsItsObjectAtTheClick)
{
    struct TCase
    {
        TfrmERMode Mode;
        const char *pszCaption;
        std::function<bool(TERObject *)> IsKind;
        // Compared only for objects that are not a TERMultiPageObject; the zeros in the table are
        // placeholders for the others.
        float nWidth;
    };
    // Makes a type test out of a typed null pointer. The pointer serves to deduce T and is never
    // dereferenced.
    const auto Kind = [](auto *Probe) {
        using T = std::remove_pointer_t<decltype(Probe)>;
        return [](TERObject *Object) { return dynamic_cast<T *>(Object) != nullptr; };
    };
    const TCase Cases[] = {
        { emAddEntity, "エンティティの追加", Kind((TEREntity *)nullptr), 0 },
        { emAddView, "ビューの追加", Kind((TERView *)nullptr), 0 },
        { emAddSubtype, "サブタイプの追加", Kind((TERSubtype *)nullptr), 0 },
        { emAddComment, "コメントの追加", Kind((TERComment *)nullptr), 200 },
        { emAddLine, "線分の追加", Kind((TERLine *)nullptr), 200 },
        { emAddShapeRectangle, "シェイプの追加", Kind((TERShape *)nullptr), 200 },
        { emAddShapeStickMan, "シェイプの追加", Kind((TERShape *)nullptr), 100 },
    };
    const QPoint P(500, 400);
    for (const TCase &c : Cases) {
        State.m_nMode = c.Mode;
        View.Undo.clear();
        // The press alone creates the object. The button stays down until the end of the round, as
        // the same gesture goes on to drag it.
        Editor.MouseDown(Qt::LeftButton, Qt::NoModifier, P.x(), P.y());
        TERObject *Added = Doc().GetObj(0);
        // Fatal on failure, as the checks that follow assume an object of this kind.
        ASSERT_TRUE(c.IsKind(Added)) << c.pszCaption;
        EXPECT_EQ(View.Undo, QStringList({ QString::fromUtf8(c.pszCaption) }));
        EXPECT_EQ(Selection(), QList<TERObject *>({ Added }));
        EXPECT_EQ(State.m_nMode, emNormal);
        EXPECT_TRUE(View.sPrompt.isEmpty());
        EXPECT_EQ(State.m_nSelectedIdx, 0);
        // A multi-page object has a position for each page it is shown on, so the page is passed
        // as a key. Other objects belong to one page and carry a single position.
        if (auto *Box = dynamic_cast<TERMultiPageObject *>(Added)) {
            EXPECT_EQ(Box->GetPosition(QStringLiteral("Main"))->Left, Doc().P2L(P.x())) << c.pszCaption;
            EXPECT_EQ(Box->GetPosition(QStringLiteral("Main"))->Top, Doc().P2L(P.y())) << c.pszCaption;
        } else {
            auto *PageObject = dynamic_cast<TERPageObject *>(Added);
            EXPECT_EQ(PageObject->Page(), QStringLiteral("Main"));
            EXPECT_NEAR(PageObject->LPosition().Left, Doc().P2L(P.x()), 3) << c.pszCaption;
            EXPECT_NEAR(PageObject->LPosition().Width, c.nWidth, 3) << c.pszCaption;
        }
        // The button still held: the drag moves the new object.
        const float nLeft = Added->GetPRect().Left;
        // No second press is needed: the new object is already selected and under the drag, so 20
        // pixels of mouse travel move it by 20 pixels.
        Editor.MouseMove(Qt::NoModifier, P.x() + 20, P.y());
        Editor.MouseUp(Qt::LeftButton, Qt::NoModifier, P.x() + 20, P.y());
        EXPECT_NEAR(Added->GetPRect().Left - nLeft, 20, 1) << c.pszCaption;
    }
    // New objects go to index 0, so the first view found is the one this test added.
    EXPECT_TRUE(dynamic_cast<TERView *>(First<TERView>())->LNameByComment);
}

TEST_F(ERMouseEditorTest, RelationshipsFromParentToChildAndToItself)
{
    GlobalOption().ERAddRelationMode = true;
    TEREntity *Customer = Entity("CUSTOMER");
    // Adding takes two clicks: the first mode waits for the parent, the second for the child. A
    // click that hits no entity leaves the current step waiting.
    State.m_nMode = emAddRelation1;
    Click(Empty());
    EXPECT_EQ(State.m_nMode, emAddRelation1) << "empty space chooses no parent";
    Click(Inside(*Customer));
    EXPECT_EQ(State.m_nMode, emAddRelation2);
    EXPECT_EQ(View.sPrompt, QStringLiteral("リレーションシップの子エンティティをクリックしてください。"));
    const int nCount = Doc().Count();
    Click(Empty());
    EXPECT_EQ(State.m_nMode, emAddRelation2) << "a child click on empty space keeps the mode";
    EXPECT_EQ(Doc().Count(), nCount);

    // The parent is clicked again as the child, which makes a relationship of the entity to
    // itself.
    Click(Inside(*Customer));
    auto *Self = dynamic_cast<TERRelation *>(Doc().GetObj(0));
    ASSERT_NE(Self, nullptr);
    EXPECT_EQ(Self->EntityPName1(), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(Self->EntityPName2(), QStringLiteral("CUSTOMER"));
    // The route is kept per page. A line from a box back to itself needs a set route of its own,
    // and both ends are put on the right side.
    const TERRelationPosition *Route = Self->GetPosition(QStringLiteral("Main"));
    ASSERT_NE(Route, nullptr);
    EXPECT_EQ(Route->BarPos1, 7500);
    EXPECT_EQ(Route->BarPos2, 2500);
    EXPECT_EQ(Route->BarPos3, 9500);
    EXPECT_EQ(Route->TermPos1, QStringLiteral("R"));
    EXPECT_EQ(Route->TermPos2, QStringLiteral("R"));
    // The two clicks count as a single undo step, recorded when the relationship exists.
    EXPECT_EQ(View.Undo, QStringList({ "リレーションシップの追加" }));
    EXPECT_EQ(View.AddRelAsked, QList<bool>({ true })) << "offered with the key columns disabled";
    EXPECT_EQ(State.m_nMode, emNormal);
}

TEST_F(ERMouseEditorTest, EdgeScrollingGoesByAThirdOfTheMillisecondsSinceTheLastMove)
{
    TEREntity *Orders = Entity("ORDERS");
    const QPoint P = Inside(*Orders);
    Editor.MouseDown(Qt::LeftButton, Qt::NoModifier, P.x(), P.y());
    // Set after the press, so that the press cannot overwrite it. With the clock at 1090 the next
    // move sees 90 milliseconds gone by.
    State.m_nLastMouseMoveTick = 1000;
    nTick = 1090;
    // 10 pixels from the scroll box's right edge.
    const int nX = 800 - 10 - 8 + View.nPosH;
    // With nPosH at 100, nX is 882. 90 milliseconds divided by three give 30 pixels, so the scroll
    // position goes from 100 to 130.
    Editor.MouseMove(Qt::NoModifier, nX, P.y());
    EXPECT_EQ(View.nPosH, 130);
    EXPECT_EQ(State.m_nLastMouseX, nX + 30) << "the mouse stays over the same point of the page";
    nTick = 1150;
    // The timer keeps the scrolling going while the mouse rests at the edge. The move above has
    // set the last tick to 1090, so 60 milliseconds have passed and the page goes on by 20, from
    // 130 to 150.
    Editor.MouseMoveTimerTimer();
    EXPECT_EQ(View.nPosH, 150);
    Editor.MouseUp(Qt::LeftButton, Qt::NoModifier, nX, P.y());
    EXPECT_FALSE(View.bTimer);
}

TEST_F(ERMouseEditorTest, PicturesAndCatalogErrorsAddNothing)
{
    const int nCount = Doc().Count();
    State.m_nMode = emAddImage;
    View.ImageFile = QStringLiteral("/tmp/notes.txt");
    // The file is not a picture, so the click throws. The mode still returns to normal, or the
    // next click would try to add the same file again.
    EXPECT_THROW(Click(QPoint(300, 300)), EVelqError);
    EXPECT_EQ(Doc().Count(), nCount);
    EXPECT_EQ(State.m_nMode, emNormal);

    State.m_nMode = emAddImage;
    View.ImageFile = QStringLiteral("/home/u/pics/logo.png");
    // The mode has to be armed again, as the failed attempt cleared it. The press is enough to add
    // the shape.
    Editor.MouseDown(Qt::LeftButton, Qt::NoModifier, 300, 300);
    auto *Shape = dynamic_cast<TERShape *>(Doc().GetObj(0));
    ASSERT_NE(Shape, nullptr);
    // The directory is dropped; the shape stores the bare file name.
    EXPECT_EQ(Shape->ImageFileName, QStringLiteral("logo.png"));
    // The picture's 800 pixels are converted to logical units and capped at 1500.
    EXPECT_EQ(Shape->LPosition().Width, std::min(Doc().P2L(800), 1500));
    // No fill and no border, so nothing but the picture itself is drawn.
    EXPECT_EQ(Shape->BrushAlpha, 0);
    EXPECT_EQ(Shape->LineWidth, 0);
    EXPECT_EQ(View.Undo.last(), QStringLiteral("シェイプの追加"));
}

TEST_F(ERMouseEditorTest, ADroppedTableTakesAFreeNameAndItsComments)
{
    Entity("ORDERS");
    // ORDERS and ORDERS_2 are now both taken, so the dropped table gets the suffix 3. The physical
    // name takes it as "_3", the logical name as " (3)".
    Doc().Add(std::make_unique<TEREntity>(&Doc(), QStringLiteral("ORDERS_2"), QString()));
    Doc().SelectedObjects() = { Entity("CUSTOMER") };
    TERDroppedTable Table;
    Table.TableName = QStringLiteral("ORDERS");
    // KeyIdx is the place in this list, not in the column order: B is 0, A is 1, and C, which is
    // not part of the key, gets -1.
    Table.PrimaryKey = QStringLiteral("B,A");
    // A column comment is split at the first line break or tab: the part before becomes the
    // logical name, the rest the comment. C has nothing before the tab, so its logical name falls
    // back to the column name.
    Table.Columns = { { "A", "integer", true, "", "Customer name\nFull name of the customer" },
        { "B", "integer", true, "0", "" }, { "C", "text", false, "", "\tonly a comment" } };
    Editor.AddEntityFromCatalog(Table, false, 400, 300);
    auto *Added = dynamic_cast<TEREntity *>(Doc().GetObj(0));
    ASSERT_NE(Added, nullptr);
    EXPECT_EQ(Added->PName(), QStringLiteral("ORDERS_3"));
    EXPECT_EQ(Added->LName(), QStringLiteral("ORDERS (3)"));
    EXPECT_EQ(Selection(), QList<TERObject *>({ Added }));
    // Fatal on failure, because the attributes are then read by index.
    ASSERT_EQ(Added->AttributeCount(), 3);
    EXPECT_EQ(Added->GetAttribute(0)->LName, QStringLiteral("Customer name"));
    EXPECT_EQ(Added->GetAttribute(0)->Comment, QStringLiteral("Full name of the customer"));
    EXPECT_EQ(Added->GetAttribute(0)->KeyIdx, 1);
    EXPECT_EQ(Added->GetAttribute(1)->KeyIdx, 0);
    EXPECT_EQ(Added->GetAttribute(1)->DefaultValue, QStringLiteral("0"));
    EXPECT_EQ(Added->GetAttribute(2)->KeyIdx, -1);
    EXPECT_EQ(Added->GetAttribute(2)->LName, QStringLiteral("C"));
    EXPECT_EQ(Added->GetAttribute(2)->Comment, QStringLiteral("only a comment"));
    EXPECT_EQ(View.Undo, QStringList({ "エンティティの追加" }));

    // A view keeps its query from the first whole SELECT or WITH.
    TERDroppedTable ViewTable;
    // The name contains the letters of WITH. The search must match whole words, or the query would
    // be cut from the middle of the view's name.
    ViewTable.TableName = QStringLiteral("V_WITHDRAWALS");
    ViewTable.Comment = QStringLiteral("Withdrawals\r\nper account");
    ViewTable.Source = QStringLiteral("CREATE VIEW v_withdrawals AS WITH w AS (SELECT 1 AS n) SELECT n FROM w");
    Editor.AddEntityFromCatalog(ViewTable, true, 400, 300);
    // This local hides the fixture's member of the same name, which is why the undo list is
    // reached through this->View below.
    auto *View = dynamic_cast<TERView *>(Doc().GetObj(0));
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(View->Query, QStringLiteral("WITH w AS (SELECT 1 AS n) SELECT n FROM w"));
    EXPECT_EQ(View->LName(), QStringLiteral("Withdrawals"));
    EXPECT_EQ(View->Comment, QStringLiteral("per account"));
    EXPECT_EQ(this->View.Undo.last(), QStringLiteral("エンティティの追加"));

    // With snapping on, the drop point goes onto the snap grid.
    GlobalOption().ERSnapObjectFlag = true;
    GlobalOption().ERSnapObjectInterval = 5;
    TERDroppedTable Snapped;
    Snapped.TableName = QStringLiteral("SNAPPED");
    Editor.AddEntityFromCatalog(Snapped, false, 123, 77);
    // The cast to a reference throws for an object of another type, so it needs no null check.
    const TERPosition *Place = dynamic_cast<TEREntity &>(*Doc().GetObj(0)).GetPosition(Doc().CurrentPage());
    ASSERT_NE(Place, nullptr);
    // A remainder of 0 puts the value on the 50-unit grid. At most 25 units, half a grid step,
    // from the drop point means that the nearest line was taken and not just the one before it.
    for (const auto &[nGot, nPixel] : { std::pair { Place->Left, 123 }, { Place->Top, 77 } }) {
        EXPECT_EQ(std::fmod(nGot, 50.0f), 0) << nPixel;
        EXPECT_LE(std::abs(nGot - Doc().P2L(nPixel)), 25) << nPixel;
    }
}

} // namespace
