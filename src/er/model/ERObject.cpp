/*
 * Gives diagram objects their shared behaviour: hit testing, selection handles, dragging and
 * sorting. Stored boxes are in tenths of a millimetre, and Fit is the step that turns them into
 * the pixel boxes which hit tests, handles and drags use, so it has to run before those boxes are
 * read. A drag changes the pixel box through ERBox, converts the result back to the stored box,
 * then calls Fit again. Objects with one page compare it with the document's current page, while
 * multi-page objects look up their entry for that page; without a match they cannot be hit.
 */
#include "er/model/ERObject.h"

#include "core/TickCount.h"
#include "er/model/ERDocument.h"
#include "er/model/ERGraphics.h"

// Objects created within the same tick get equal LoadOrder values; the stable sorts below then
// leave them in list order. Document may be null, which is why the methods here test it before
// use.
TERObject::TERObject(TERDocument *Document)
    : LoadOrder(GetTickCount())
    , m_Document(Document)
{
}

void TERObject::Fit()
{
}

void TERObject::Draw(bool, bool, bool)
{
}

bool TERObject::IsOnXY(float, float) const
{
    return false;
}

TRect TERObject::GetPRect() const
{
    // Stands for an object that has no box.
    return {-1, -1, -1, -1};
}

bool TERObject::IsOnRange(float, float, float, float) const
{
    return false;
}

int TERObject::GetDragHandle(float nX, float nY) const
{
    // An object without handles can only be grabbed by its body, so the answer is 0 or -1. IsOnXY
    // is virtual, so a derived class that overrides only that gets a matching result here.
    return IsOnXY(nX, nY) ? 0 : -1;
}

void TERObject::Move(float, float, float, float, int &, bool)
{
}

std::optional<Qt::CursorShape> TERObject::MouseCursorChange(int, int) const
{
    return std::nullopt;
}

void TERObject::Load(const QStringList &, int)
{
}

void TERObject::Save(QStringList &ssSource, TERSaveMode) const
{
    // Derived classes call this after writing their own lines, which puts ZOrder at the end of
    // what they save.
    ssSource.append(QStringLiteral("ZOrder=") + QString::number(ZOrder));
}

void TERObject::NotifyRenameEntity(TEREntity *, const QString &, const QString &)
{
}

void TERObject::NotifyRenameAttributes(TEREntity *, const QString &, const QString &, const QString &)
{
}

bool TERObject::IsSelected() const
{
    // The selection holds non-const pointers, hence the cast; the object is only compared by
    // address.
    return m_Document && m_Document->SelectedObjects().contains(const_cast<TERObject *>(this));
}

int TERObject::GetHandleSize() const
{
    // Scales 4 pixels at 96 PPI to the screen in whole numbers: 120 PPI gives 5 and 144 gives 6.
    // Multiplying before dividing matters, as 4 / 96 alone would be 0.
    const int nPPI = m_Document ? m_Document->ScreenPixelsPerInch() : 96;
    return nPPI * 4 / 96;
}

std::optional<Qt::CursorShape> TERObject::BoxCursor(int nX, int nY) const
{
    // Handles belong to selected objects only, so an unselected box asks for no cursor even under
    // the pointer.
    if (!IsSelected())
        return std::nullopt;
    return ERBox::HandleCursor(GetDragHandle(static_cast<float>(nX), static_cast<float>(nY)));
}

// --- TERPageObject -----------------------------------------------------------

TERPageObject::TERPageObject(TERDocument *Document)
    : TERObject(Document)
    , m_sPage(Document ? Document->CurrentPage() : QString())
{
}

bool TERPageObject::IsOnCurrentPage() const
{
    return m_Document && ERSameText(m_sPage, m_Document->CurrentPage());
}

void TERPageObject::Fit()
{
    if (!m_Document)
        return;
    // Each value is rounded by itself, so the right edge is rounded left plus rounded width. With
    // left 10.4 and width 10.4 it lies at 20, not at the 21 that rounding 20.8 would give.
    m_PPosition.Left = static_cast<float>(ERRound(m_Document->L2P(m_LPosition.Left)));
    m_PPosition.Top = static_cast<float>(ERRound(m_Document->L2P(m_LPosition.Top)));
    m_PPosition.Width = static_cast<float>(ERRound(m_Document->L2P(m_LPosition.Width)));
    m_PPosition.Height = static_cast<float>(ERRound(m_Document->L2P(m_LPosition.Height)));
}

namespace {

TRect BoxRect(const TERPosition &P)
{
    // Right and bottom are rounded from the sums rather than built from a rounded size.
    return {ERRound(P.Left), ERRound(P.Top), ERRound(P.Left + P.Width), ERRound(P.Top + P.Height)};
}

bool BoxInside(const TERPosition &P, float nX1, float nY1, float nX2, float nY2)
{
    // Touching edges count as inside. The corners must come in order, nX1 <= nX2 and nY1 <= nY2,
    // or an ordinary box fails the test.
    return nX1 <= P.Left && P.Left + P.Width <= nX2 && nY1 <= P.Top && P.Top + P.Height <= nY2;
}

// Stored sizes below 5 millimetres become 5 millimetres.
float AtLeastMinimum(float nValue)
{
    // This also catches the zero or negative size left when an edge is dragged past the opposite
    // one.
    return nValue <= 50 ? 50 : nValue;
}

} // namespace

TRect TERPageObject::GetPRect() const
{
    return BoxRect(m_PPosition);
}

bool TERPageObject::IsOnXY(float nX, float nY) const
{
    // The pixel box stays filled in while another page is shown, so without this test a hidden
    // object could be hit.
    if (!IsOnCurrentPage())
        return false;
    const TERPosition &P = m_PPosition;
    return P.Left <= nX && nX <= P.Left + P.Width && P.Top <= nY && nY <= P.Top + P.Height;
}

bool TERPageObject::IsOnRange(float nX1, float nY1, float nX2, float nY2) const
{
    return IsOnCurrentPage() && BoxInside(m_PPosition, nX1, nY1, nX2, nY2);
}

int TERPageObject::GetDragHandle(float nX, float nY) const
{
    if (!IsOnCurrentPage())
        return -1;
    return ERBox::DragHandle(m_PPosition, static_cast<float>(GetHandleSize()), nX, nY);
}

void TERPageObject::Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap)
{
    if (!m_Document)
        return;
    // The drag step is applied in pixels, with a snapping grid of 25 stored units, which is 2.5
    // millimetres. nHandle is passed on by value and stays as the caller set it.
    ERBox::Move(m_PPosition, nX - nLastX, nY - nLastY, nHandle, bSnap, m_Document->L2P(25));
    m_LPosition.Left = static_cast<float>(m_Document->P2L(m_PPosition.Left));
    m_LPosition.Top = static_cast<float>(m_Document->P2L(m_PPosition.Top));
    // A move by the body keeps the stored size: read back from the drawn
    // pixels it would be off by their rounding.
    if (nHandle != 0) {
        m_LPosition.Width = AtLeastMinimum(static_cast<float>(m_Document->P2L(m_PPosition.Width)));
        m_LPosition.Height = AtLeastMinimum(static_cast<float>(m_Document->P2L(m_PPosition.Height)));
    }
    // Rebuilds the pixel box from what was stored, so that a size raised to the minimum shows at
    // once.
    Fit();
    m_Document->Modified = true;
}

std::optional<Qt::CursorShape> TERPageObject::MouseCursorChange(int nX, int nY) const
{
    return BoxCursor(nX, nY);
}

void TERPageObject::DrawHandles() const
{
    TERGraphics *G = m_Document ? m_Document->Graphics() : nullptr;
    if (!G)
        return;
    const TERPosition &P = m_PPosition;
    const double l = P.Left;
    const double t = P.Top;
    const double r = P.Left + P.Width;
    const double b = P.Top + P.Height;
    const double mx = P.Left + P.Width / 2;
    const double my = P.Top + P.Height / 2;
    // The points are the same eight spots that ERBox::DragHandle tests, so a handle is grabbed
    // where it is drawn.
    for (const QPointF &Point : {QPointF(l, t), QPointF(mx, t), QPointF(r, t), QPointF(r, my), QPointF(r, b),
             QPointF(mx, b), QPointF(l, b), QPointF(l, my)})
        G->DrawHandle(Point, 10495);
}

// --- TERMultiPageObject ------------------------------------------------------

TERMultiPageObject::TERMultiPageObject(TERDocument *Document)
    : TERObject(Document)
{
}

TERPosition *TERMultiPageObject::GetPosition(const QString &sPage) const
{
    // The returned box belongs to its entry. It is held by pointer, so it stays valid when the
    // vector grows, but not after DeletePosition removes the entry.
    for (const TERPagePosition &entry : m_ssLPositions) {
        if (ERSameText(entry.sPage, sPage))
            return entry.Position.get();
    }
    return nullptr;
}

TERPosition *TERMultiPageObject::SetPosition(const QString &sPage, float nX, float nY)
{
    TERPosition *Position = GetPosition(sPage);
    if (!Position) {
        // CreatePositionObject is virtual, so a derived class decides which position type its new
        // entries hold.
        m_ssLPositions.push_back(TERPagePosition{sPage, CreatePositionObject()});
        Position = m_ssLPositions.back().Position.get();
    }
    // An entry that was already there keeps its size and UseSize; a caller that wants the layout
    // size back has to clear UseSize itself.
    Position->Left = nX;
    Position->Top = nY;
    return Position;
}

TERPosition *TERMultiPageObject::SetPosition(const QString &sPage, float nX, float nY, float nWidth, float nHeight)
{
    TERPosition *Position = SetPosition(sPage, nX, nY);
    Position->Width = nWidth;
    Position->Height = nHeight;
    Position->UseSize = true;
    return Position;
}

void TERMultiPageObject::DeletePosition(const QString &sPage)
{
    for (auto it = m_ssLPositions.begin(); it != m_ssLPositions.end(); ++it) {
        if (ERSameText(it->sPage, sPage)) {
            // The erase invalidates the iterator, so the loop must end here.
            m_ssLPositions.erase(it);
            return;
        }
    }
}

void TERMultiPageObject::RenamePositionPage(const QString &sOldPage, const QString &sNewPage)
{
    // sNewPage should not be in the list yet: with two entries of one name, GetPosition finds only
    // the earlier.
    for (TERPagePosition &entry : m_ssLPositions) {
        if (ERSameText(entry.sPage, sOldPage)) {
            entry.sPage = sNewPage;
            return;
        }
    }
}

TERPosition *TERMultiPageObject::CurrentPosition() const
{
    return m_Document ? GetPosition(m_Document->CurrentPage()) : nullptr;
}

TRect TERMultiPageObject::GetPRect() const
{
    return BoxRect(m_PPosition);
}

bool TERMultiPageObject::IsOnXY(float nX, float nY) const
{
    if (!CurrentPosition())
        return false;
    // Uses the same rounded rectangle that GetPRect reports, so the hit area and the reported area
    // agree.
    const TRect r = BoxRect(m_PPosition);
    return r.Left <= nX && nX <= r.Right && r.Top <= nY && nY <= r.Bottom;
}

bool TERMultiPageObject::IsOnRange(float nX1, float nY1, float nX2, float nY2) const
{
    return CurrentPosition() && BoxInside(m_PPosition, nX1, nY1, nX2, nY2);
}

int TERMultiPageObject::GetDragHandle(float nX, float nY) const
{
    if (!CurrentPosition())
        return -1;
    return ERBox::DragHandle(m_PPosition, static_cast<float>(GetHandleSize()), nX, nY);
}

void TERMultiPageObject::Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap)
{
    TERPosition *Position = CurrentPosition();
    // A position found here also proves that m_Document is set, so the lines below use it without
    // a test.
    if (!Position)
        return;
    ERBox::Move(m_PPosition, nX - nLastX, nY - nLastY, nHandle, bSnap, m_Document->L2P(25));
    Position->Left = static_cast<float>(m_Document->P2L(m_PPosition.Left));
    Position->Top = static_cast<float>(m_Document->P2L(m_PPosition.Top));
    // Only a resize stores a size and sets UseSize. A move by the body leaves a box sized by the
    // layout in that state.
    if (nHandle != 0) {
        Position->Width = AtLeastMinimum(static_cast<float>(m_Document->P2L(m_PPosition.Width)));
        Position->Height = AtLeastMinimum(static_cast<float>(m_Document->P2L(m_PPosition.Height)));
        Position->UseSize = true;
    }
    // This class declares no Fit, so a derived class must supply the one that refreshes the pixel
    // box; the one inherited from TERObject does nothing.
    Fit();
    m_Document->Modified = true;
}

std::optional<Qt::CursorShape> TERMultiPageObject::MouseCursorChange(int nX, int nY) const
{
    return BoxCursor(nX, nY);
}

std::unique_ptr<TERPosition> TERMultiPageObject::CreatePositionObject() const
{
    return std::make_unique<TERPosition>();
}

// --- ERBox -------------------------------------------------------------------

namespace ERBox {

int DragHandle(const TERPosition &Box, float c, float nX, float nY)
{
    // The numbers run row by row: 1, 2, 3 along the top, 4 and 5 at the left and right middle, 6,
    // 7, 8 along the bottom.
    const float L = Box.Left;
    const float T = Box.Top;
    const float R = L + Box.Width;
    const float B = T + Box.Height;
    const float M = L + Box.Width / 2;
    const float C = T + Box.Height / 2;
    const auto near = [c](float p, float v) { return v - c <= p && p <= v + c; };
    // Handles are tested before the body, and the bottom right one first, so it wins where zones
    // overlap. In a 6 by 6 box at 0,0 with c = 4, the centre 3,3 gives 8, which lets a tiny box be
    // enlarged again.
    if (near(nY, B)) {
        if (near(nX, R))
            return 8;
        if (near(nX, M))
            return 7;
        if (near(nX, L))
            return 6;
    }
    if (near(nY, C)) {
        if (near(nX, R))
            return 5;
        if (near(nX, L))
            return 4;
    }
    if (near(nY, T)) {
        if (near(nX, R))
            return 3;
        if (near(nX, M))
            return 2;
        if (near(nX, L))
            return 1;
    }
    // Reached also when a row matched but no handle in it did. Points on the edge count as body;
    // points just outside, between handles, give -1.
    if (L <= nX && nX <= R && T <= nY && nY <= B)
        return 0;
    return -1;
}

void Move(TERPosition &Box, float dx, float dy, int nHandle, bool bSnap, float g)
{
    const auto add = [](float &v, float d) { v = static_cast<float>(ERRound(v + d)); };
    // Goes to the nearest grid line: with g = 24, 37 becomes 48. g must not be 0 when bSnap is
    // set, and as it may be fractional, so may the result.
    const auto snap = [g](float v) { return static_cast<float>(ERRound(v / g)) * g; };
    const auto snapLeft = [&] {
        const float nLeft = snap(Box.Left);
        // Width is corrected before Left is overwritten, which keeps the right edge in place. Left
        // 37 and width 63 with g = 24 become 48 and 52, and the right edge stays at 100.
        Box.Width -= nLeft - Box.Left;
        Box.Left = nLeft;
    };
    const auto snapTop = [&] {
        const float nTop = snap(Box.Top);
        Box.Height -= nTop - Box.Top;
        Box.Top = nTop;
    };
    // Here the left edge stays and the width takes up the change: left 10 and width 63 end at 73,
    // which snaps to 72 with g = 24, so the width becomes 62.
    const auto snapRight = [&] { Box.Width = snap(Box.Left + Box.Width) - Box.Left; };
    const auto snapBottom = [&] { Box.Height = snap(Box.Top + Box.Height) - Box.Top; };

    switch (nHandle) {
    case 0:
        add(Box.Left, dx);
        add(Box.Top, dy);
        if (bSnap) {
            // Only the top left corner snaps; the size is kept, so the other edges may lie off the
            // grid.
            Box.Left = snap(Box.Left);
            Box.Top = snap(Box.Top);
        }
        break;
    case 1:
        // Moving an edge by dx and changing the size by -dx holds the opposite edge: left 10 and
        // width 90 with dx = 5 become 15 and 85, still ending at 100. The other left and top
        // handles work the same way.
        add(Box.Left, dx);
        add(Box.Top, dy);
        add(Box.Width, -dx);
        add(Box.Height, -dy);
        if (bSnap) {
            snapLeft();
            snapTop();
        }
        break;
    case 2:
        add(Box.Top, dy);
        add(Box.Height, -dy);
        if (bSnap)
            snapTop();
        break;
    case 3:
        add(Box.Top, dy);
        add(Box.Width, dx);
        add(Box.Height, -dy);
        if (bSnap) {
            snapTop();
            snapRight();
        }
        break;
    case 4:
        add(Box.Left, dx);
        add(Box.Width, -dx);
        if (bSnap)
            snapLeft();
        break;
    case 5:
        add(Box.Width, dx);
        if (bSnap)
            snapRight();
        break;
    case 6:
        add(Box.Left, dx);
        add(Box.Width, -dx);
        add(Box.Height, dy);
        if (bSnap) {
            snapLeft();
            snapBottom();
        }
        break;
    case 7:
        add(Box.Height, dy);
        if (bSnap)
            snapBottom();
        break;
    case 8:
        add(Box.Width, dx);
        add(Box.Height, dy);
        if (bSnap) {
            snapRight();
            snapBottom();
        }
        break;
    // Handle -1 ends here and leaves the box unchanged.
    default:
        break;
    }
}

std::optional<Qt::CursorShape> HandleCursor(int nHandle)
{
    // Opposite handles share a cursor, since they pull along the same axis.
    switch (nHandle) {
    case 0: return Qt::SizeAllCursor;
    case 1:
    case 8: return Qt::SizeFDiagCursor;
    case 2:
    case 7: return Qt::SizeVerCursor;
    case 3:
    case 6: return Qt::SizeBDiagCursor;
    case 4:
    case 5: return Qt::SizeHorCursor;
    default: return std::nullopt;
    }
}

} // namespace ERBox

// --- TERObjectList -------------------------------------------------------------

void TERObjectList::SortZOrder()
{
    // Both sorts read the two objects in each comparison, so the list must hold no empty slots
    // when they run.
    std::stable_sort(begin(), end(), [](const TERObject *a, const TERObject *b) {
        if (a->ZOrder != b->ZOrder)
            return a->ZOrder > b->ZOrder;
        // The signed difference keeps the order when the tick count wraps: 0xFFFFFFF0 minus 0x10
        // is -32 as a signed number, so the earlier object still comes first. It holds while the
        // two values lie less than 2^31 apart.
        return static_cast<qint32>(a->LoadOrder - b->LoadOrder) < 0;
    });
}

void TERObjectList::SortLoadOrder()
{
    std::stable_sort(begin(), end(), [](const TERObject *a, const TERObject *b) {
        return static_cast<qint32>(a->LoadOrder - b->LoadOrder) < 0;
    });
}
