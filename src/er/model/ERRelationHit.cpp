/*
 * Finds what part of a drawn relationship line lies under a point and turns drags into stored bend
 * positions. GetDragHandle compares the point with PDrawPoint1 to PDrawPoint4 and the free-connect
 * vertices, as Fit last left them; IsOnXY and MouseCursorChange build on its answer, and Move
 * takes the same handle numbers. Handles 1 to 3 are route segments, 4 is the body of a straight or
 * free line, and numbers from VertexHandle and MidpointHandle up carry an index. Move changes the
 * current page's position record but not the four drawn points, so Fit must run before a moved
 * bend shows.
 */
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <algorithm>
#include <cmath>

namespace {

// Both ends count as inside, and a and b may come in either order, since a route can run left or
// up.
bool Between(double v, double a, double b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

bool Near(double nX, double nY, double x, double y, int t)
{
    return std::abs(nX - x) <= t && std::abs(nY - y) <= t;
}

// The point lies within t of the segment A-B, measured across its major
// axis; a segment of no length is a point.
bool OnSegment(const TERPoint &A, const TERPoint &B, double nX, double nY, int t)
{
    // The division below cannot meet a zero: the first branch needs |dx| above |dy|, and the
    // second is reached with |dy| at least |dx| and not both zero. For A (0,0), B (100,50) and nX
    // 40 the line is at 20, so a tolerance of 4 accepts nY from 16 to 24.
    const double dx = B.X - A.X;
    const double dy = B.Y - A.Y;
    if (dx == 0 && dy == 0)
        return Near(nX, nY, A.X, A.Y, t);
    if (std::abs(dx) > std::abs(dy))
        return Between(nX, A.X, B.X) && std::abs(ERRound(A.Y + dy * (nX - A.X) / dx) - nY) <= t;
    return Between(nY, A.Y, B.Y) && std::abs(ERRound(A.X + dx * (nY - A.Y) / dy) - nX) <= t;
}

// A bend position from a coordinate in its drag range; a range of no length
// keeps the old position.
int BarPos(double v, float nMin, float nMax, int nOld)
{
    // Guards the division. A caller can also pass a value outside 0 to 10000 as nOld to learn that
    // the range was empty.
    if (nMax == nMin)
        return nOld;
    // The inverse of At() in the routing code: in a range of 100 to 300, 150 gives 50 * 10000 /
    // 200 = 2500. A reversed range works too, because both differences change sign. Drags past an
    // end stop at 0 or 10000.
    return std::clamp(ERRound((v - nMin) * 10000 / (nMax - nMin)), 0, 10000);
}

} // namespace

int TERRelation::HitTolerance() const
{
    // Scales with the screen density, taking 96 when there is no document: at 144 pixels per inch
    // it is 4.5 + 0.5 = 5 pixels.
    const int nPPI = m_Document ? m_Document->ScreenPixelsPerInch() : 96;
    return ERRound(nPPI * 3 / 96.0 + 0.5);
}

// Tells whether the first segment runs across, which decides the axis on which each handle is
// tested and moved. It relies on the mode Fit has resolved into PLineMode.
bool TERRelation::IsHorizontalFirst(bool bParentOn, bool bChildOn) const
{
    // Fit keeps the stored mode, possibly lmAuto, for a loop on one entity, so the mode cannot be
    // asked here; that loop leaves the side of the box horizontally.
    if (Entity1() == Entity2())
        return true;
    if (bParentOn && bChildOn) {
        switch (PLineMode) {
        case lmHVH:
        case lmHV:
        case lmKO:
        case lmReverseKO:
        case lmHorizontalStraight:
        case lmFreeConnect:
            return true;
        default:
            return false;
        }
    }
    // With one end on the page the mode is not resolved either, so the direction is read from the
    // stub itself.
    return PDrawPoint1.Y == PDrawPoint2.Y;
}

int TERRelation::GetDragHandle(float nX, float nY) const
{
    const TEREntity *Parent = Entity1();
    const TEREntity *Child = Entity2();
    if (!Parent || !Child || !m_Document)
        return -1;
    const bool bParentOn = Parent->CurrentPosition() != nullptr;
    const bool bChildOn = Child->CurrentPosition() != nullptr;
    if (!bParentOn && !bChildOn)
        return -1;
    const int t = HitTolerance();
    const TERPoint &P1 = PDrawPoint1;
    const TERPoint &P2 = PDrawPoint2;
    const TERPoint &P3 = PDrawPoint3;
    const TERPoint &P4 = PDrawPoint4;
    int nHandle = -1;
    // Just the stub of the end on this page can be grabbed, so handle 2 does not occur here.
    if (bParentOn != bChildOn) {
        if (bParentOn && std::abs(nY - P1.Y) <= t && Between(nX, P1.X, P2.X))
            nHandle = 1;
        if (bChildOn && std::abs(nY - P3.Y) <= t && Between(nX, P3.X, P4.X))
            nHandle = 3;
        return nHandle;
    }
    // Every test is made: where segments meet, the later one wins.
    if (IsHorizontalFirst(bParentOn, bChildOn)) {
        if (std::abs(nY - P1.Y) <= t && Between(nX, P1.X, P2.X))
            nHandle = 1;
        // The exact comparison holds for a bent route, where Fit copies one coordinate from point
        // 2 to point 3. The slanted middle of a straight route normally fails it and is left to
        // the segment test below.
        if (P2.X == P3.X && std::abs(nX - P2.X) <= t && Between(nY, P2.Y, P3.Y))
            nHandle = 2;
        // Fit sets point 4 to -1 for the three-point routes, which have no third segment.
        if (P4.X != -1 && std::abs(nY - P3.Y) <= t && Between(nX, P3.X, P4.X))
            nHandle = 3;
    } else {
        if (std::abs(nX - P1.X) <= t && Between(nY, P1.Y, P2.Y))
            nHandle = 1;
        if (P2.Y == P3.Y && std::abs(nY - P2.Y) <= t && Between(nX, P2.X, P3.X))
            nHandle = 2;
        if (P4.X != -1 && std::abs(nX - P3.X) <= t && Between(nY, P3.Y, P4.Y))
            nHandle = 3;
    }
    if (nHandle != -1)
        return nHandle;

    const TERRelationPosition *Pos = GetPosition(m_Document->CurrentPage());
    if (!Pos)
        return -1;
    // This is the stored mode, not PLineMode, so lmAutoStraight has to be listed beside the two
    // modes it resolves to.
    switch (Pos->LineMode) {
    case lmAutoStraight:
    case lmVerticalStraight:
    case lmHorizontalStraight:
        return OnSegment(P2, P3, nX, nY, t) ? 4 : -1;
    case lmFreeConnect: {
        TERPoint Last = P2;
        const int n = static_cast<int>(PDrawConnectLinePoints.size());
        // Walks the chain from point 2 through the n vertices to point 3, which makes n + 1
        // segments. Here the first match wins: a vertex goes before the midpoint of the segment
        // leading to it, and both go before the segment body. With two vertices, midpoint 2 lies
        // between the last vertex and point 3.
        for (int i = 0; i <= n; ++i) {
            const TERPoint &Next = i < n ? PDrawConnectLinePoints.at(i) : P3;
            if (i < n && Near(nX, nY, Next.X, Next.Y, t))
                return VertexHandle + i;
            if (Near(nX, nY, (Last.X + Next.X) / 2, (Last.Y + Next.Y) / 2, t))
                return MidpointHandle + i;
            if (OnSegment(Last, Next, nX, nY, t))
                return 4;
            Last = Next;
        }
        return -1;
    }
    default:
        return -1;
    }
}

bool TERRelation::IsOnXY(float nX, float nY) const
{
    return GetDragHandle(nX, nY) != -1;
}

TRect TERRelation::GetPRect() const
{
    // Point 4 is the unused -1 marker in these two modes, so the rectangle must end at point 3.
    const bool bThreePoint = PLineMode == lmVH || PLineMode == lmHV;
    const TERPoint *Start = &PDrawPoint1;
    // A loop on one entity also ends at point 3, because point 4 has the same X as point 1 and
    // would give a rectangle of no width.
    const TERPoint *End = m_sEntityPName1 == m_sEntityPName2 || bThreePoint ? &PDrawPoint3 : &PDrawPoint4;
    // With one end on another page only the stub of the other end is drawn;
    // the far end's points come from a box that is not on this page.
    const TEREntity *Parent = Entity1();
    const TEREntity *Child = Entity2();
    if (Parent && Child) {
        const bool bParentOn = Parent->CurrentPosition() != nullptr;
        const bool bChildOn = Child->CurrentPosition() != nullptr;
        if (bParentOn && !bChildOn) {
            End = &PDrawPoint2;
        } else if (bChildOn && !bParentOn) {
            Start = &PDrawPoint3;
            End = &PDrawPoint4;
        }
    }
    TRect Rect;
    Rect.Left = ERRound(std::min(Start->X, End->X));
    Rect.Top = ERRound(std::min(Start->Y, End->Y));
    Rect.Right = ERRound(std::max(Start->X, End->X));
    Rect.Bottom = ERRound(std::max(Start->Y, End->Y));
    return Rect;
}

// True when the used points of the line lie wholly inside the given rectangle, borders included.
// The caller must pass the smaller coordinates first, as they are not sorted here.
bool TERRelation::IsOnRange(float nX1, float nY1, float nX2, float nY2) const
{
    const TEREntity *Parent = Entity1();
    const TEREntity *Child = Entity2();
    if (!Parent || !Child || !m_Document)
        return false;
    const TERRelationPosition *Pos = GetPosition(m_Document->CurrentPage());
    if (!Pos)
        return false;
    const bool bParentOn = Parent->CurrentPosition() != nullptr;
    const bool bChildOn = Child->CurrentPosition() != nullptr;
    double nMinX = 0;
    double nMaxX = 0;
    double nMinY = 0;
    double nMaxY = 0;
    // Seeds the limits with a real point; the zeros they start with would otherwise pull the
    // extent to the page origin.
    auto Start = [&](const TERPoint &P) {
        nMinX = nMaxX = P.X;
        nMinY = nMaxY = P.Y;
    };
    // A coordinate of 0 stands for an unused point.
    auto Include = [&](const TERPoint &P) {
        if (P.X != 0) {
            nMinX = std::min<double>(nMinX, P.X);
            nMaxX = std::max<double>(nMaxX, P.X);
        }
        if (P.Y != 0) {
            nMinY = std::min<double>(nMinY, P.Y);
            nMaxY = std::max<double>(nMaxY, P.Y);
        }
    };
    if (bParentOn && bChildOn) {
        Start(PDrawPoint1);
        Include(PDrawPoint2);
        Include(PDrawPoint3);
        // The -1 marker in point 4 is not 0, so Include would take it as a real point. Asking the
        // stored mode is enough, since Fit does not resolve an automatic mode to either of these.
        if (Pos->LineMode != lmVH && Pos->LineMode != lmHV)
            Include(PDrawPoint4);
    } else if (bParentOn) {
        Start(PDrawPoint1);
        Include(PDrawPoint2);
    } else if (bChildOn) {
        Start(PDrawPoint3);
        Include(PDrawPoint4);
    } else {
        return false;
    }
    return nX1 <= nMinX && nMaxX <= nX2 && nY1 <= nMinY && nMaxY <= nY2;
}

// Applies a drag to the point nX, nY. nHandle is both input and output: grabbing a midpoint
// creates a vertex, and the handle then names that vertex so the next call moves it instead of
// inserting another.
void TERRelation::Move(float, float, float nX, float nY, int &nHandle, bool bSnap)
{
    TEREntity *Parent = Entity1();
    TEREntity *Child = Entity2();
    if (!Parent || !Child || !m_Document)
        return;
    TERDocument &Doc = *m_Document;
    TERRelationPosition *Pos = GetPosition(Doc.CurrentPage());
    if (!Pos)
        return;
    if (bSnap) {
        // Snaps to a grid of 25 logical units measured in pixels: with a grid of 10, 47 becomes
        // 50. The test on g keeps the division from a zero grid.
        const double g = Doc.L2P(25);
        if (g > 0) {
            nX = static_cast<float>(ERRound(ERRound(nX / g) * g));
            nY = static_cast<float>(ERRound(ERRound(nY / g) * g));
        }
    }
    const bool bParentOn = Parent->CurrentPosition() != nullptr;
    const bool bChildOn = Child->CurrentPosition() != nullptr;
    if (IsHorizontalFirst(bParentOn, bChildOn)) {
        const bool bPageOut = bParentOn != bChildOn;
        if (nHandle == 1) {
            Pos->BarPos1 = BarPos(nY, PBarPos1Min, PBarPos1MAX, Pos->BarPos1);
            if (bPageOut) {
                const TERPosition &Box = Parent->PPosition();
                // For a line that leaves the page, the half of the box the pointer is in picks the
                // side of the stub, so dragging across the centre flips it.
                Pos->TermPos1 = nX < Box.Left + Box.Width / 2 ? QStringLiteral("L") : QStringLiteral("R");
            }
        } else if (nHandle == 2 && PLineMode != lmFreeConnect) {
            // The -1 cannot come from a real range, so it marks an empty one and BarPos2 stays as
            // it was. It must not pass through the mirroring below, which would make it 10001.
            const int nPos = BarPos(nX, PBarPos2Min, PBarPos2MAX, -1);
            if (nPos != -1)
                Pos->BarPos2 = Pos->LineMode == lmReverseKO ? 10000 - nPos : nPos;
        } else if (nHandle == 3) {
            Pos->BarPos3 = BarPos(nY, PBarPos3Min, PBarPos3MAX, Pos->BarPos3);
            if (bPageOut) {
                const TERPosition &Box = Child->PPosition();
                Pos->TermPos2 = nX < Box.Left + Box.Width / 2 ? QStringLiteral("L") : QStringLiteral("R");
            }
        } else if (PLineMode == lmFreeConnect && nHandle >= VertexHandle) {
            const TERPoint Pixel{nX, nY};
            const QPoint Logical(Doc.P2L(nX), Doc.P2L(nY));
            QList<QPoint> &Logicals = Pos->ConnectPositions();
            if (nHandle >= MidpointHandle) {
                const int i = nHandle - MidpointHandle;
                // An index equal to the size is valid here, as it appends after the last vertex.
                // Both lists are checked before either changes, so the pixel vertices and the
                // stored logical ones stay in step.
                if (i > PDrawConnectLinePoints.size() || i > Logicals.size())
                    return;
                PDrawConnectLinePoints.insert(i, Pixel);
                Logicals.insert(i, Logical);
                nHandle -= MidpointHandle - VertexHandle;
            } else {
                const int i = nHandle - VertexHandle;
                if (i >= PDrawConnectLinePoints.size() || i >= Logicals.size())
                    return;
                PDrawConnectLinePoints[i] = Pixel;
                Logicals[i] = Logical;
            }
        }
    } else {
        // The axes are swapped when the line starts vertically: the outer segments slide along X
        // and the middle one along Y.
        if (nHandle == 1)
            Pos->BarPos1 = BarPos(nX, PBarPos1Min, PBarPos1MAX, Pos->BarPos1);
        else if (nHandle == 2)
            Pos->BarPos2 = BarPos(nY, PBarPos2Min, PBarPos2MAX, Pos->BarPos2);
        else if (nHandle == 3)
            Pos->BarPos3 = BarPos(nX, PBarPos3Min, PBarPos3MAX, Pos->BarPos3);
        // A line always meets a subtype symbol in its middle.
        if (dynamic_cast<TERSubtype *>(Child)) {
            // In lmVH the child end is placed by BarPos2, while in the four-point routes BarPos3
            // places it; 5000 is half of the 10000 scale.
            if (Pos->LineMode == lmVH || Pos->LineMode == lmHV)
                Pos->BarPos2 = 5000;
            else
                Pos->BarPos3 = 5000;
        }
    }
    Doc.Modified = true;
}

// Returns the cursor for the point, or nothing when the line asks for none. Segment cursors need a
// selected line, but the vertices and midpoints of a free line answer without selection.
std::optional<Qt::CursorShape> TERRelation::MouseCursorChange(int nX, int nY) const
{
    const TEREntity *Parent = Entity1();
    const TEREntity *Child = Entity2();
    if (!Parent || !Child)
        return std::nullopt;
    const int h = GetDragHandle(static_cast<float>(nX), static_cast<float>(nY));
    const bool bParentOn = Parent->CurrentPosition() != nullptr;
    const bool bChildOn = Child->CurrentPosition() != nullptr;
    if (IsSelected()) {
        const bool bHorizontal = IsHorizontalFirst(bParentOn, bChildOn);
        // A segment moves across its own direction, so a horizontal one gets the vertical sizing
        // cursor.
        if (h == 1 || h == 3)
            return bHorizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor;
        if (h == 2)
            return bHorizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
        if (h == 4)
            return Qt::PointingHandCursor;
    }
    if (bParentOn && bChildOn && PLineMode == lmFreeConnect && h >= VertexHandle)
        return Qt::SizeAllCursor;
    return std::nullopt;
}
