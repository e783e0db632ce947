/*
 * Turns mouse and key events on the diagram into selections, moves, new objects and scrolling. A
 * press runs through MouseDown, MouseMove and MouseUp, which share m_State: MouseDown sets the
 * mode, the hit index and the last mouse point, MouseMove works from the difference to that point,
 * and MouseUp snaps boxes, registers the undo step and resets the state. Objects are remembered by
 * their index in the document's list, where new ones go in at 0. Drawing, scrolling, dialogs and
 * undo go through m_View. Tables from a database are first read into a TERDroppedTable and only
 * then become entities.
 */
#include "er/editor/ERMouseEditor.h"

#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "er/generate/ERReverse.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "settings/KqOption.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <chrono>
#include <memory>

namespace {

const QString kMovedCaption = QStringLiteral("オブジェクトの移動・サイズ変更");

// A comment, shape or line: an object of one page.
bool OnOtherPage(const TERObject *Object, const QString &sCurrentPage)
{
    // An object that is no TERPageObject, such as an entity, is never reported as being on another
    // page.
    const auto *PageObject = dynamic_cast<const TERPageObject *>(Object);
    return PageObject && !ERSameText(PageObject->Page(), sCurrentPage);
}

// The steady clock cannot run backwards when the system time is changed, so the differences taken
// in EdgeScroll and MouseMove stay valid.
quint64 SteadyTicks()
{
    return quint64(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The snap grid of released boxes in logical units; 0 when snapping is off.
int ObjectSnapInterval()
{
    // Ten logical units make a millimetre, the scale by which 50 units are 5 millimetres in
    // MoveClickedObject; a setting of 5 gives a grid of 50.
    const TKqOption &Option = GlobalOption();
    return Option.ERSnapObjectFlag ? Option.ERSnapObjectInterval * 10 : 0;
}

int SnapLogical(float nValue, int s)
{
    return ERRound(nValue / s) * s;
}

// The order of the keys is their priority: the first one with a non-empty text wins, and empty
// text means that none had a comment.
QString CommentOf(const TCommentDictionary &Comments, const QStringList &Keys)
{
    for (const QString &sKey : Keys) {
        const QString sText = Comments.Get(sKey);
        if (!sText.isEmpty())
            return sText;
    }
    return QString();
}

} // namespace

TERMouseEditor::TERMouseEditor(TERMouseState &State, IERMouseEditorView &View)
    : GetTickCount(SteadyTicks)
    , m_State(State)
    , m_View(View)
{
}

TERDocument &TERMouseEditor::Doc() const
{
    return m_View.Document();
}

bool TERMouseEditor::ReadOnly() const
{
    return m_View.IsReadOnly();
}

// 25 logical units in pixels at the current zoom. The value stays fractional, because a rounded
// step would drift away from the logical grid over a long distance.
double TERMouseEditor::DragGrid() const
{
    return Doc().L2P(25);
}

int TERMouseEditor::SnapToGrid(int nValue, double g) const
{
    return ERRound(ERRound(nValue / g) * g);
}

// ---- Hit tests ----

int TERMouseEditor::GetXYObjectIdx(int nX, int nY) const
{
    // Selected relationships are tried first, so that their handles can still be taken where a box
    // lies over them. The second pass goes from index 0, the front-most object, and the result is
    // -1 when nothing is hit.
    const TERObjectList &Objects = Doc().Objects();
    for (int i = 0; i < Objects.size(); ++i)
        if (dynamic_cast<const TERRelation *>(Objects[i]) && Objects[i]->IsSelected()
            && Objects[i]->GetDragHandle(nX, nY) != -1)
            return i;
    for (int i = 0; i < Objects.size(); ++i)
        if (Objects[i] && Objects[i]->GetDragHandle(nX, nY) != -1)
            return i;
    return -1;
}

// Accepts -1 and outdated indexes and answers null, so the result of a hit test can be passed in
// unchecked.
TERObject *TERMouseEditor::GetERObject(int nIdx) const
{
    return nIdx >= 0 && nIdx < Doc().Count() ? Doc().GetObj(nIdx) : nullptr;
}

// Builds the selection anew for each mouse position, so objects drop out again when the rectangle
// shrinks. Sorting the corners lets it be drawn in any direction.
void TERMouseEditor::RangeSelect(int nX1, int nY1, int nX2, int nY2)
{
    TERDocument &Document = Doc();
    Document.SelectedObjects().clear();
    const float nLeft = float(std::min(nX1, nX2));
    const float nRight = float(std::max(nX1, nX2));
    const float nTop = float(std::min(nY1, nY2));
    const float nBottom = float(std::max(nY1, nY2));
    for (TERObject *Object : Document.Objects()) {
        if (!Object || OnOtherPage(Object, Document.CurrentPage()))
            continue;
        if (Object->IsOnRange(nLeft, nTop, nRight, nBottom))
            Document.SelectedObjects().append(Object);
    }
}

void TERMouseEditor::MouseCursorChange(int nX, int nY)
{
    // The first object in list order that offers a cursor wins, which is the front-most one.
    for (const TERObject *Object : Doc().Objects()) {
        if (!Object)
            continue;
        if (const std::optional<Qt::CursorShape> Shape = Object->MouseCursorChange(nX, nY)) {
            m_View.SetCursor(*Shape);
            return;
        }
    }
    m_View.SetCursor(Qt::ArrowCursor);
}

// ---- Press ----

void TERMouseEditor::ShowSelectedEntity(TERObject *Object)
{
    if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
        m_View.SetStatusText(0, QStringLiteral("選択中のエンティティ : %1 (%2)").arg(Entity->LName(), Entity->PName()));
    else
        m_View.SetStatusText(0, QString());
}

// Handles a press in three stages: the mode decides what was hit or added, then the selection and
// the property window follow nHit, and last the drag state is stored for MouseMove. The button
// flags are set first, because a question asked further down has to be able to take them back.
void TERMouseEditor::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int nX, int nY)
{
    TERDocument &Document = Doc();
    m_View.FocusDiagram();
    if (Button == Qt::LeftButton)
        m_State.m_bMouseLButtonDown = true;
    else if (Button == Qt::RightButton)
        m_State.m_bMouseRButtonDown = true;
    // Shift on empty ground starts a range selection. Shift on an object leaves the mode alone and
    // adds that object to the selection further down.
    if (Shift.testFlag(Qt::ShiftModifier) && GetXYObjectIdx(nX, nY) == -1)
        m_State.m_nMode = emSelect;

    // Index of the object pressed or added. It stays -1 for a range selection and for add modes on
    // a read-only diagram, and the selection is then cleared.
    int nHit = -1;
    switch (m_State.m_nMode) {
    case emNormal: {
        nHit = GetXYObjectIdx(nX, nY);
        if (TERObject *Object = GetERObject(nHit)) {
            ShowSelectedEntity(Object);
            // A lone object held with Alt jumps onto the drag grid; the
            // drag goes on from the snapped point.
            if (Document.SelectedObjects().isEmpty() && Shift.testFlag(Qt::AltModifier) && !ReadOnly()) {
                // The handle is read before the move, while the object still lies under the
                // pressed point; afterwards that point may miss it.
                m_State.m_nDragItemDragHandle = Object->GetDragHandle(nX, nY);
                const double g = DragGrid();
                const int nSnapX = SnapToGrid(nX, g);
                const int nSnapY = SnapToGrid(nY, g);
                Object->Move(nX, nY, nSnapX, nSnapY, m_State.m_nDragItemDragHandle, false);
                nX = nSnapX;
                nY = nSnapY;
            }
        }
        // With -1 here a drag pans the view instead of moving objects.
        m_State.m_nDragItemIdx = nHit;
        break;
    }
    case emSelect:
        m_State.m_nSelectX = nX;
        m_State.m_nSelectY = nY;
        m_State.m_nLastMouseX = nX;
        m_State.m_nLastMouseY = nY;
        m_View.Draw(false, true);
        break;
    default:
        // Clicks that would add something do nothing to a read-only diagram.
        if (!ReadOnly())
            nHit = AddObjectAt(Shift, nX, nY);
        break;
    }

    // A question of the property window takes the release that ends the
    // press: the press ends here, so that no drag follows a button let go.
    bool bAsked = false;
    if (nHit == -1) {
        bAsked = m_View.PropertyClear();
        m_State.m_nSelectedIdx = -1;
        if (!Document.SelectedObjects().isEmpty())
            Document.SelectedObjects().clear();
        m_View.Fit();
        m_View.Draw(false, true);
    } else {
        // A new object arrives here too: FinishAdd returns 0, its index, so it is selected like
        // one that was clicked.
        TERObject *Object = Document.GetObj(nHit);
        m_State.m_nLastMouseX = nX;
        m_State.m_nLastMouseY = nY;
        bAsked = m_View.PropertyFollow(Object);
        m_State.m_nSelectedIdx = nHit;
        m_State.m_nDragItemDragHandle = Object->GetDragHandle(nX, nY);
        // Pressing an object that is already selected keeps the whole selection, so that a group
        // can be dragged. Otherwise Shift adds the object and a plain press replaces the
        // selection.
        if (!Object->IsSelected()) {
            if (!Shift.testFlag(Qt::ShiftModifier))
                Document.SelectedObjects().clear();
            Document.SelectedObjects().append(Object);
        }
        m_View.Fit();
        m_View.Draw(false, true);
    }

    if (!ReadOnly())
        MouseCursorChange(nX, nY);
    m_State.m_nLastMouseX = nX;
    m_State.m_nLastMouseY = nY;
    m_State.m_nPasteBias = 0;
    // Resets what MouseUp would have reset. A start point of -1 stops MouseMove from selecting a
    // range, and returning here leaves the move timer unstarted.
    if (bAsked) {
        m_State.m_bMouseLButtonDown = false;
        m_State.m_bMouseRButtonDown = false;
        m_State.m_nSelectX = -1;
        m_State.m_nSelectY = -1;
        if (m_State.m_nMode == emSelect)
            m_State.m_nMode = emNormal;
        return;
    }
    m_View.StartMouseMoveTimer();
}

// Expects one of the add modes, since whatever the cases do not name is taken for a shape. Returns
// the index MouseDown is to select: 0 for a new object, the entity hit while a relationship is
// being picked, or -1.
int TERMouseEditor::AddObjectAt(Qt::KeyboardModifiers, int nX, int nY)
{
    TERDocument &Document = Doc();
    const TfrmERMode Mode = m_State.m_nMode;
    // An entity, view or subtype front-most at the click.
    const auto InsertBox = [&](std::unique_ptr<TEREntity> Box) {
        // The click is in pixels and positions are logical, hence P2L. The box is placed before it
        // enters the document.
        Box->SetPosition(Document.CurrentPage(), Document.P2L(nX), Document.P2L(nY));
        Document.InsertObj(0, std::move(Box));
    };
    switch (Mode) {
    case emAddEntity: {
        auto Entity = std::make_unique<TEREntity>(&Document, QString(), QString());
        Entity->ModifiedDateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        InsertBox(std::move(Entity));
        return FinishAdd(QStringLiteral("エンティティの追加"));
    }
    case emAddRelation1:
    case emAddRelation2:
        return AddRelation(nX, nY);
    case emAddComment:
        InsertPageObject(std::make_unique<TERComment>(&Document), nX, nY);
        return FinishAdd(QStringLiteral("コメントの追加"));
    case emAddView: {
        auto View = std::make_unique<TERView>(&Document, QString(), QString());
        View->LNameByComment = true;
        InsertBox(std::move(View));
        return FinishAdd(QStringLiteral("ビューの追加"));
    }
    case emAddSubtype:
        InsertBox(std::make_unique<TERSubtype>(&Document, QString(), QString()));
        return FinishAdd(QStringLiteral("サブタイプの追加"));
    case emAddLine:
        InsertPageObject(std::make_unique<TERLine>(&Document), nX, nY);
        return FinishAdd(QStringLiteral("線分の追加"));
    case emAddImage:
        return AddImage(nX, nY);
    default: {
        auto Shape = std::make_unique<TERShape>(&Document);
        // Relies on the shape modes from emAddShapeRectangle on having the same order as
        // TERShapeType: the distance from the first mode is the shape type. A change to one
        // enumeration has to be made in the other too.
        Shape->ShapeType = TERShapeType(Mode - emAddShapeRectangle);
        Shape->LPosition().Width = Shape->ShapeType == stStickMan ? 100 : 200;
        Shape->LPosition().Height = 200;
        InsertPageObject(std::move(Shape), nX, nY);
        return FinishAdd(QStringLiteral("シェイプの追加"));
    }
    }
}

void TERMouseEditor::InsertPageObject(std::unique_ptr<TERPageObject> Object, int nX, int nY)
{
    Object->SetPage(Doc().CurrentPage());
    // InsertObj takes over the ownership and leaves Object empty, so the plain pointer is kept for
    // the layout that follows.
    TERPageObject *Added = Object.get();
    Doc().InsertObj(0, std::move(Object));
    // Laid out at the page's corner, then moved to the click.
    Added->Fit();
    int nHandle = 0;
    // Move takes a start and an end point; starting from 0, 0 makes the click itself the distance
    // moved.
    Added->Move(0, 0, nX, nY, nHandle, false);
}

// Has to follow the insertion at index 0 directly, because the selected index, the drag index and
// the result all name that object. Modified is set first, as its value is passed on to the undo
// step.
int TERMouseEditor::FinishAdd(const QString &sCaption)
{
    Doc().Modified = true;
    m_View.RegistUndo(sCaption, Doc().Modified);
    // A drag that goes on with the button held moves the new object.
    m_State.m_nSelectedIdx = 0;
    m_State.m_nDragItemIdx = 0;
    m_State.m_nMode = emNormal;
    m_View.ShowModeMessage(QString());
    m_View.Fit();
    m_View.Draw(false, true);
    return 0;
}

// Takes two clicks. The first stores the parent's index and switches to emAddRelation2, the second
// finds the child and builds the relationship. A click that hits no entity changes neither the
// mode nor the stored index, so the user can simply click again.
int TERMouseEditor::AddRelation(int nX, int nY)
{
    TERDocument &Document = Doc();
    const int nHit = GetXYObjectIdx(nX, nY);
    m_View.Draw(false, true);
    auto *Hit = dynamic_cast<TEREntity *>(GetERObject(nHit));
    if (!Hit)
        return nHit;
    if (m_State.m_nMode == emAddRelation1) {
        m_State.m_nAddRelationIdx1 = nHit;
        m_State.m_nMode = emAddRelation2;
        m_View.ShowModeMessage(QStringLiteral("リレーションシップの子エンティティをクリックしてください。"));
        return nHit;
    }
    // Only an index was kept since the first click, so the parent is looked up again and its type
    // checked before use.
    auto *Parent = dynamic_cast<TEREntity *>(GetERObject(m_State.m_nAddRelationIdx1));
    if (!Parent)
        return nHit;
    const bool bParentSubtype = dynamic_cast<TERSubtype *>(Parent) != nullptr;
    const bool bChildSubtype = dynamic_cast<TERSubtype *>(Hit) != nullptr;
    auto Relation = std::make_unique<TERRelation>(&Document);
    Relation->SetEntityPName1(Parent->PName());
    Relation->SetEntityPName2(Hit->PName());
    // Attributes are matched only between boxes that are not subtypes, and only once both ends
    // have been named.
    if (!bParentSubtype && !bChildSubtype)
        Relation->AutoAttributeSet();
    const bool bSelf = ERSameText(Parent->PName(), Hit->PName());
    if (bSelf) {
        // A loop on the right side of the entity.
        Relation->SetPosition(Document.CurrentPage(), lmAuto, 7500, 2500, 9500, QStringLiteral("R"),
            QStringLiteral("R"), QString());
    }
    // The user is asked only if the option is on, the automatic matching left Attributes2 empty
    // and both ends are plain entities. The relationship is not in the document yet, so the dialog
    // works on it before it is inserted.
    if (!bParentSubtype && !bChildSubtype && GlobalOption().ERAddRelationMode && Relation->Attributes2.isEmpty()
        && !dynamic_cast<TERView *>(Parent) && !dynamic_cast<TERView *>(Hit))
        m_View.ShowAddRelAttributes(*Relation, *Parent, *Hit, bSelf);
    Document.InsertObj(0, std::move(Relation));
    // Runs after the insertion, so that the relationship is already in the document when the
    // subtype is refreshed. If both ends are subtypes, only the parent is refreshed here.
    if (auto *SubtypeParent = dynamic_cast<TERSubtype *>(Parent)) {
        SubtypeParent->BeginUpdate();
        SubtypeParent->EndUpdate();
    } else if (auto *SubtypeChild = dynamic_cast<TERSubtype *>(Hit)) {
        SubtypeChild->UpdateAttributes();
    }
    return FinishAdd(QStringLiteral("リレーションシップの追加"));
}

int TERMouseEditor::AddImage(int nX, int nY)
{
    TERDocument &Document = Doc();
    const auto EndMode = [this] {
        m_State.m_nMode = emNormal;
        m_View.ShowModeMessage(QString());
    };
    const std::optional<QString> sChosen = m_View.ChooseImageFile();
    // A cancelled choice ends the add mode and returns -1, so MouseDown goes on as for a click on
    // empty ground.
    if (!sChosen) {
        m_State.m_nSelectedIdx = -1;
        EndMode();
        m_View.Fit();
        m_View.Draw(false, true);
        return -1;
    }
    int nPictureWidth = 0;
    try {
        // The picture is read before a shape exists, so a failure leaves the document unchanged.
        // The mode is ended before the exception goes on, otherwise the next click would ask for
        // an image again.
        nPictureWidth = m_View.PictureWidth(*sChosen);
    } catch (...) {
        EndMode();
        throw;
    }
    auto Shape = std::make_unique<TERShape>(&Document);
    Shape->LineWidth = 0;
    // The width follows the picture up to 1500 units, or 150 millimetres, while the height starts
    // at 300 whatever the picture's proportions.
    Shape->LPosition().Width = float(std::min(Document.P2L(nPictureWidth), 1500));
    Shape->LPosition().Height = 300;
    Shape->BrushAlpha = 0;
    Shape->ShapeType = stRectangle;
    Shape->ImageFileName = *sChosen;
    if (QDir::isAbsolutePath(*sChosen)) {
        // When the view cannot make the path relative and hands back the same text, the absolute
        // path is kept.
        const QString sRelative = m_View.PathToRelative(*sChosen);
        if (sRelative != *sChosen)
            Shape->ImageFileName = sRelative;
    }
    InsertPageObject(std::move(Shape), nX, nY);
    return FinishAdd(QStringLiteral("シェイプの追加"));
}

// ---- Move ----

void TERMouseEditor::EdgeScroll(quint64 nTick, int &nX, int &nY)
{
    // One pixel for every 3 milliseconds since the last move, so the speed does not depend on how
    // often events arrive: 30 milliseconds scroll 10 pixels. MouseMove has to keep
    // m_nLastMouseMoveTick up to date for this.
    const int nStep = int((nTick - m_State.m_nLastMouseMoveTick) / 3);
    const QPoint Origin = m_View.PaintBoxOrigin();
    const QSize Box = m_View.ScrollBoxSize();
    // The mouse position is relative to the paint box. Adding its origin gives the place within
    // the visible scroll box, where a margin of 20 pixels at each side starts the scrolling.
    const int nBoxX = Origin.x() + nX;
    const int nBoxY = Origin.y() + nY;
    // The old positions are kept so that the correction below uses the distance really scrolled,
    // which may be less than nStep at the end of the range.
    const int nOldH = m_View.GetScrollPosH();
    const int nOldV = m_View.GetScrollPosV();
    if (nBoxX <= 20)
        m_View.SetScrollPosH(nOldH - nStep);
    else if (nBoxX >= Box.width() - 20)
        m_View.SetScrollPosH(nOldH + nStep);
    if (nBoxY <= 20)
        m_View.SetScrollPosV(nOldV - nStep);
    else if (nBoxY >= Box.height() - 20)
        m_View.SetScrollPosV(nOldV + nStep);
    // The page slid under the resting mouse by what was scrolled.
    nX += m_View.GetScrollPosH() - nOldH;
    nY += m_View.GetScrollPosV() - nOldV;
}

// Adds the relationships attached to the given boxes, because their lines change when a box moves
// even if they are not selected. One that is already in the list is not added twice.
QList<TERObject *> TERMouseEditor::WithTheirRelations(const QList<TERObject *> &Objects) const
{
    QSet<const TEREntity *> Boxes;
    for (const TERObject *Object : Objects)
        if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
            Boxes.insert(Entity);
    QList<TERObject *> Result = Objects;
    if (Boxes.isEmpty())
        return Result;
    for (TERObject *Object : Doc().Objects()) {
        const auto *Relation = dynamic_cast<const TERRelation *>(Object);
        if (Relation && !Objects.contains(Object)
            && (Boxes.contains(Relation->Entity1()) || Boxes.contains(Relation->Entity2())))
            Result.append(Object);
    }
    return Result;
}

// Depending on the state this extends a range selection, moves the selected objects or pans the
// view. A read-only diagram still allows selecting and panning, as neither changes an object.
void TERMouseEditor::MouseMove(Qt::KeyboardModifiers Shift, int nX, int nY)
{
    TERDocument &Document = Doc();
    const quint64 nTick = GetTickCount();
    // Comes first because it may change nX and nY, and everything below has to use the position
    // after scrolling.
    if (m_State.m_bMouseLButtonDown && !Document.SelectedObjects().isEmpty())
        EdgeScroll(nTick, nX, nY);

    const bool bAlt = Shift.testFlag(Qt::AltModifier);
    const auto Pan = [&] {
        // Does not update the last mouse point, so the next move is again measured from the point
        // where the diagram was taken hold of.
        if (nX != m_State.m_nLastMouseX || nY != m_State.m_nLastMouseY)
            m_View.ScrollBy(nX - m_State.m_nLastMouseX, nY - m_State.m_nLastMouseY);
    };
    // A start point other than -1 is the sign that a range selection is under way.
    if (m_State.m_nSelectX != -1) {
        RangeSelect(m_State.m_nSelectX, m_State.m_nSelectY, nX, nY);
        m_State.m_nLastMouseX = nX;
        m_State.m_nLastMouseY = nY;
        m_View.Draw(false, false);
    } else if (!ReadOnly()) {
        MouseCursorChange(nX, nY);
        if (m_State.m_bMouseLButtonDown && m_State.m_nMode != emSelect) {
            if (bAlt) {
                // Snapping the mouse point makes the objects move in whole grid steps: until the
                // pointer comes closer to the next grid point, the snapped position equals the
                // last one and nothing moves.
                const double g = DragGrid();
                nX = SnapToGrid(nX, g);
                nY = SnapToGrid(nY, g);
            }
            if ((nX != m_State.m_nLastMouseX || nY != m_State.m_nLastMouseY) && m_State.m_nMode == emNormal) {
                if (m_State.m_nDragItemIdx == -1) {
                    Pan();
                } else {
                    const QList<TERObject *> Moved = Document.SelectedObjects();
                    // Moved is what the user drags; Changed also holds the attached relationships.
                    // Those are not moved themselves, only laid out and drawn again.
                    const QList<TERObject *> Changed = WithTheirRelations(Moved);
                    // Where they were and where they go.
                    QRect Damaged;
                    for (const TERObject *Object : Changed)
                        Damaged |= Document.PaintedArea(*Object);
                    for (TERObject *Object : Moved)
                        Object->Move(m_State.m_nLastMouseX, m_State.m_nLastMouseY, nX, nY,
                            m_State.m_nDragItemDragHandle, bAlt);
                    // The new layout has to be done before the painted areas are read a second
                    // time, or the damaged area would miss the places the objects now cover.
                    m_View.FitObjects(Changed);
                    for (const TERObject *Object : Changed)
                        Damaged |= Document.PaintedArea(*Object);
                    m_View.DrawArea(GlobalOption().ERUseDraftMode, Damaged, Changed);
                    m_State.m_nLastMouseX = nX;
                    m_State.m_nLastMouseY = nY;
                    // Leaves the undo step to MouseUp, so that a whole drag becomes one step
                    // instead of one per mouse move.
                    m_State.m_bObjectMovingFlag = true;
                }
            }
        }
    } else if (m_State.m_bMouseLButtonDown && m_State.m_nMode != emSelect) {
        Pan();
    }
    m_View.ShowModeButtons(m_State.m_nMode);

    // Stored on every pass, also when nothing moved, so that EdgeScroll counts only the time since
    // the previous event.
    m_State.m_nLastMouseMoveTick = nTick;
    const quint64 nTook = GetTickCount() - nTick;
    // A pass that took less than a millisecond gives no rate, which also avoids dividing by zero.
    // 16 milliseconds show as 62.500fps.
    if (nTook >= 1)
        m_View.ShowFps(QString::asprintf("%.3ffps", 1000.0 / double(nTook)));
}

void TERMouseEditor::MouseMoveTimerTimer()
{
    // Repeats the last position, so that scrolling at the edge goes on while the button is held
    // and the mouse rests.
    if (m_State.m_bMouseLButtonDown)
        MouseMove(Qt::NoModifier, m_State.m_nLastMouseX, m_State.m_nLastMouseY);
}

// ---- Release ----

void TERMouseEditor::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int, int)
{
    // The order matters: boxes are snapped and positions checked before the undo step is
    // registered, so the step holds the final positions. Only then is the state of the press
    // cleared.
    TERDocument &Document = Doc();
    const int s = ObjectSnapInterval();
    // Alt leaves the boxes where the drag put them, since a drag with Alt follows its own grid.
    if (s > 0 && !ReadOnly() && !Shift.testFlag(Qt::AltModifier)) {
        for (TERObject *Object : Document.SelectedObjects()) {
            auto *Entity = dynamic_cast<TEREntity *>(Object);
            // Only entities, views and subtypes placed on the current page are snapped; for other
            // objects Position stays null and they are skipped.
            TERPosition *Position = Entity ? Entity->GetPosition(Document.CurrentPage()) : nullptr;
            if (!Position)
                continue;
            const int nLeft = SnapLogical(Position->Left, s);
            const int nTop = SnapLogical(Position->Top, s);
            // Comparing first keeps a box that already lies on the grid from marking the document
            // as modified.
            if (nLeft != Position->Left || nTop != Position->Top) {
                Position->Left = float(nLeft);
                Position->Top = float(nTop);
                Document.Modified = true;
            }
        }
    }
    Document.CheckERObjPos();
    if (m_State.m_bObjectMovingFlag) {
        m_View.RegistUndo(kMovedCaption, Document.Modified);
        m_State.m_bObjectMovingFlag = false;
    }
    if (Button == Qt::LeftButton)
        m_State.m_bMouseLButtonDown = false;
    else if (Button == Qt::RightButton)
        m_State.m_bMouseRButtonDown = false;
    m_State.m_nSelectX = -1;
    m_State.m_nSelectY = -1;
    if (m_State.m_nMode == emSelect)
        m_State.m_nMode = emNormal;
    m_View.Fit();
    m_View.Draw(false, true);
    m_View.StopMouseMoveTimer();
    m_View.ShowModeButtons(m_State.m_nMode);
}

void TERMouseEditor::DblClick()
{
    // The presses of the double click have already set the index; -1 means they fell on empty
    // ground.
    if (m_State.m_nSelectedIdx != -1)
        m_View.PropertyShow();
}

// ---- Keys ----

void TERMouseEditor::MoveClickedObject(int nDx, int nDy)
{
    // Moves the object clicked last, not the whole selection. The directions are -1, 0 or 1 on
    // each axis.
    TERDocument &Document = Doc();
    auto *Entity = dynamic_cast<TEREntity *>(GetERObject(m_State.m_nSelectedIdx));
    TERPosition *Position = Entity ? Entity->GetPosition(Document.CurrentPage()) : nullptr;
    if (ReadOnly() || !Position) {
        // Anything else scrolls the view by a third of an inch.
        const int nStep = m_View.PixelsPerInch() / 3;
        m_View.SetScrollPosH(m_View.GetScrollPosH() + nDx * nStep);
        m_View.SetScrollPosV(m_View.GetScrollPosV() + nDy * nStep);
        return;
    }
    const float nLeft = Position->Left;
    const float nTop = Position->Top;
    const float nStep = float(Document.L2P(50));
    // Move works with pixel points, so the step is given as a path from the box's own corner; only
    // the distance between the two points counts.
    const float nX = Entity->PPosition().Left;
    const float nY = Entity->PPosition().Top;
    int nHandle = 0;
    Entity->Move(nX, nY, nX + nDx * nStep, nY + nDy * nStep, nHandle, false);
    // The pixel round trip may lose a unit; the step is 5 millimetres at
    // every zoom.
    Position->Left = nLeft + float(nDx * 50);
    Position->Top = nTop + float(nDy * 50);
    Document.CheckERObjPos();
    Document.Modified = true;
    m_View.RegistUndo(kMovedCaption, Document.Modified);
    m_View.Fit();
    m_View.Draw(false, true);
}

// The result does not tell whether something happened: plain Page Up zooms and still answers
// false, while Ctrl with Page Up answers true even on the first tab, where the page stays.
bool TERMouseEditor::KeyDown(int nKey, Qt::KeyboardModifiers Shift, bool bScrollBoxActive)
{
    // Masks out other flags such as the keypad modifier, which Qt may set for arrow keys and would
    // otherwise make them look modified.
    const Qt::KeyboardModifiers Modifiers
        = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool bCtrl = Modifiers.testFlag(Qt::ControlModifier);
    const bool bNone = Modifiers == Qt::NoModifier;
    switch (nKey) {
    case Qt::Key_PageUp:
        if (bCtrl) {
            if (m_View.PageTabIndex() > 0)
                m_View.SetPageTabIndex(m_View.PageTabIndex() - 1);
            return true;
        }
        if (bNone)
            m_View.SetScale(m_View.GetScale() + 10);
        return false;
    case Qt::Key_PageDown:
        if (bCtrl) {
            if (m_View.PageTabIndex() < m_View.PageTabCount() - 1)
                m_View.SetPageTabIndex(m_View.PageTabIndex() + 1);
            return true;
        }
        if (bNone)
            m_View.SetScale(m_View.GetScale() - 10);
        return false;
    case Qt::Key_0:
        // Needs Ctrl alone, whereas the zoom keys below also accept Ctrl together with Shift,
        // which many keyboards need to type a plus.
        if (Modifiers == Qt::ControlModifier)
            m_View.SetScale(100);
        return false;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (bCtrl) {
            m_View.SetScale(m_View.GetScale() + 10);
            return true;
        }
        return false;
    case Qt::Key_Minus:
        if (bCtrl) {
            m_View.SetScale(m_View.GetScale() - 10);
            return true;
        }
        return false;
    case Qt::Key_Delete:
        if (bNone)
            m_View.DeleteCommand();
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrow keys belong to the diagram only while its scroll box is active; otherwise false is
        // returned and nothing moves.
        if (!bNone || !bScrollBoxActive)
            return false;
        // Turns the key into a direction: Left is -1, 0 and Down is 0, 1.
        MoveClickedObject(nKey == Qt::Key_Left ? -1 : nKey == Qt::Key_Right ? 1 : 0,
            nKey == Qt::Key_Up ? -1 : nKey == Qt::Key_Down ? 1 : 0);
        return true;
    default:
        return false;
    }
}

// ---- Tables from the database tree ----

void TERMouseEditor::SplitLogicalNameAndComment(const QString &sText, QString &sLName, QString &sComment)
{
    // The first tab or line break ends the logical name, and trimming removes the break itself
    // from the rest. A first line Customer followed by All buyers gives the name Customer and the
    // comment All buyers; text without a break is all name.
    const qsizetype nBreak = sText.indexOf(QRegularExpression(QStringLiteral("[\\t\\r\\n]")));
    if (nBreak < 0) {
        sLName = sText.trimmed();
        sComment.clear();
        return;
    }
    sLName = sText.left(nBreak).trimmed();
    sComment = sText.mid(nBreak).trimmed();
}

// Reads from the connection alone and uses neither the document nor the view, because
// AddEntityFromTable runs it as catalog work that may be on another thread.
TERDroppedTable TERMouseEditor::ReadCatalog(TKqExConnection &Connection, const QString &sFullTableName, bool bView)
{
    TERDroppedTable Table;
    Connection.SepalateFullObjectName(sFullTableName, Table.SchemaName, Table.TableName);
    TDBVendorOp &Vendor = *Connection.VendorOp();
    // The database's own comments, also while a diagram lends the
    // connection its names.
    const std::unique_ptr<TCommentDictionary> Comments = Vendor.CreateTableCommentList(Connection, Table.SchemaName);
    const QString sQualified
        = Table.SchemaName.isEmpty() ? Table.TableName : Table.SchemaName + QLatin1Char('.') + Table.TableName;
    // The keys go from the name as it was given, through the escaped and the plain qualified
    // forms, to the bare table name, which is the least specific.
    Table.Comment = CommentOf(*Comments,
        { sFullTableName, Connection.SafedFullObjectName(Table.SchemaName, Table.TableName), sQualified, Table.TableName });
    // For a view only the source is needed, since its attributes are made from the query later;
    // key and columns stay empty.
    if (bView) {
        Table.Source = Connection.GetSource(sFullTableName, QStringLiteral("VIEW"), QString());
        return Table;
    }
    Table.PrimaryKey = Connection.GetTablePrimaryKey(sFullTableName);
    const std::unique_ptr<TColumnList> Columns = Connection.CreateTableColumnDetailList(sFullTableName);
    const std::unique_ptr<TCommentDictionary> ColumnComments = Vendor.CreateTableColumnComment(Connection, sFullTableName);
    for (qsizetype i = 0; i < Columns->Count(); ++i) {
        const std::shared_ptr<TColumnInfo> Column = Columns->GetColumnInfo(i);
        Table.Columns.push_back({ Column->Name(), Column->DataType(), Column->IsNotNull(), Column->DefalutValue(),
            ColumnComments->Get(Column->Name()) });
    }
    return Table;
}

void TERMouseEditor::AddEntityFromTable(
    TKqExConnection &Connection, const QString &sFullTableName, bool bView, int nX, int nY)
{
    Doc().SelectedObjects().clear();
    // The worker may outlive a cancelled wait: it writes into its own copy.
    auto Result = std::make_shared<TERDroppedTable>();
    // The connection is captured by reference and has to stay alive until the work has ended. The
    // other values are captured by copy, and the editor itself is not captured.
    m_View.RunCatalogWork(Connection, [Result, &Connection, sFullTableName, bView] {
        *Result = ReadCatalog(Connection, sFullTableName, bView);
    });
    AddEntityFromCatalog(*Result, bView, nX, nY);
}

// Builds the entity from data already read, so no database is needed here. The new object goes to
// the front, becomes the only selected one and is registered as one undo step.
void TERMouseEditor::AddEntityFromCatalog(const TERDroppedTable &Table, bool bView, int nX, int nY)
{
    TERDocument &Document = Doc();
    Document.SelectedObjects().clear();
    QString sPName = Table.TableName;
    // Doubles as a flag: 1 means the name was free. If ORDERS exists, ORDERS_2 is tried, then
    // ORDERS_3 and so on, and the logical name gets the same number in brackets.
    int i = 1;
    if (Document.SearchEntity(sPName)) {
        i = 2;
        while (Document.SearchEntity(Table.TableName + QLatin1Char('_') + QString::number(i)))
            ++i;
        sPName = Table.TableName + QLatin1Char('_') + QString::number(i);
    }
    QString sLName;
    QString sComment;
    SplitLogicalNameAndComment(Table.Comment, sLName, sComment);
    // A table without a comment shows its physical name as the logical one. The suffix uses the
    // original table name here, so the number is not added twice.
    if (sLName.isEmpty())
        sLName = Table.TableName;
    if (i > 1)
        sLName += QStringLiteral(" (") + QString::number(i) + QLatin1Char(')');

    std::unique_ptr<TEREntity> Entity;
    if (bView) {
        auto View = std::make_unique<TERView>(&Document, sPName, sLName);
        View->Comment = sComment;
        // The query has to be set before UpdateAttribute, as a view brings no column list from the
        // catalog.
        View->Query = ERViewQuery(Table.Source);
        View->UpdateAttribute();
        Entity = std::move(View);
    } else {
        Entity = std::make_unique<TEREntity>(&Document, sPName, sLName);
        Entity->Comment = sComment;
        QStringList ssKeys = Table.PrimaryKey.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The key arrives as one text separated by commas, so blanks around the names have to go
        // before they are compared.
        for (QString &sKey : ssKeys)
            sKey = sKey.trimmed();
        for (const TERDroppedColumn &Column : Table.Columns) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = Column.Name;
            SplitLogicalNameAndComment(Column.Comment, Attribute->LName, Attribute->Comment);
            if (Attribute->LName.isEmpty())
                Attribute->LName = Column.Name;
            Attribute->DataType = Column.DataType;
            Attribute->NotNull = Column.NotNull;
            Attribute->DefaultValue = Column.DefaultValue;
            // KeyIdx is the place in the primary key counted from 0, or -1 outside it: with the
            // key ORDER_ID, LINE_NO the column LINE_NO gets 1. An exact match is preferred, and
            // the loop that ignores case runs only when there is none.
            Attribute->KeyIdx = int(ssKeys.indexOf(Column.Name, 0));
            if (Attribute->KeyIdx < 0) {
                for (int k = 0; k < ssKeys.size(); ++k)
                    if (ERSameText(ssKeys[k], Column.Name))
                        Attribute->KeyIdx = k;
            }
            Entity->Attributes().AddAttribute(std::move(Attribute));
        }
    }

    int nLeft = Document.P2L(nX);
    int nTop = Document.P2L(nY);
    // Puts the box on the same grid that MouseUp uses for released boxes, so it does not jump at a
    // later release.
    if (const int s = ObjectSnapInterval(); s > 0) {
        nLeft = SnapLogical(float(nLeft), s);
        nTop = SnapLogical(float(nTop), s);
    }
    Entity->SetPosition(Document.CurrentPage(), float(nLeft), float(nTop));
    // Entity is empty after the insertion, so the selection takes the pointer that InsertObj
    // returns.
    TERObject *Added = Document.InsertObj(0, std::move(Entity));
    Document.SelectedObjects().append(Added);
    Document.Modified = true;
    m_View.RegistUndo(QStringLiteral("エンティティの追加"), Document.Modified);
    m_View.Fit();
    m_View.Draw(false, true);
}
