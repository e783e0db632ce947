/*
 * Computes the points of a relationship line from the fitted boxes of its two entities and the
 * stored position for the current page. Fit creates that position if it is absent, handles the
 * case of one end on another page and the loop on one entity, then resolves automatic modes and
 * lays out the chosen route. Stored bends are fractions of 10000 over a range; the ranges are kept
 * in the PBarPos fields so that a drag can be converted back. Both entities must be fitted first,
 * because their pixel boxes are read here.
 */
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <algorithm>
#include <cmath>

namespace {

// The box of an entity as last fitted, with its derived edges.
struct TBox
{
    double L, T, W, H, R, B, cx, cy;

    explicit TBox(const TERPosition &P)
        : L(P.Left)
        , T(P.Top)
        , W(P.Width)
        , H(P.Height)
        , R(P.Left + P.Width)
        , B(P.Top + P.Height)
        , cx(P.Left + P.Width / 2)
        , cy(P.Top + P.Height / 2)
    {
    }
};

// Maps 0 to 10000 onto the way from a to c: 2500 between 100 and 300 gives 150.
double At(int b, double a, double c)
{
    return a + (c - a) * b / 10000;
}

// Picks a sideways route when the centres are further apart across than down, or when the boxes
// share some height, since then no vertical gap is left between them. Centres 50 apart across and
// 80 down still give a horizontal route if both boxes are 100 high. Edges that merely touch do not
// count as sharing.
bool PrefersHorizontal(const TBox &b1, const TBox &b2)
{
    const bool bOverlap = b1.T < b2.B && b2.T < b1.B;
    return std::abs(b2.cx - b1.cx) > std::abs(b2.cy - b1.cy) || bOverlap;
}

TERPoint Pt(double x, double y)
{
    return {static_cast<float>(x), static_cast<float>(y)};
}

} // namespace

// Recomputes the whole route and leaves it in the PDraw and PBarPos fields and PLineMode. It can
// also change the stored position: creating or deleting it, nudging BarPos3, or setting the sides
// of a free line.
void TERRelation::Fit()
{
    if (!m_Document || !m_Document->Graphics())
        return;
    TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    // The font must be set before measuring, since th is the title height used to keep lines clear
    // of entity titles.
    G.SetFont(Doc.FontName(), Doc.CalcFontSize() * 0.92, Doc.DPI());
    const double th = G.StringHeight(QStringLiteral("A"));
    TEREntity *Parent = Entity1();
    TEREntity *Child = Entity2();
    if (!Parent || !Child)
        return;
    const QString &sPage = Doc.CurrentPage();
    const bool bParentOn = Parent->CurrentPosition() != nullptr;
    const bool bChildOn = Child->CurrentPosition() != nullptr;
    TERRelationPosition *Pos = GetPosition(sPage);
    // With neither end on this page there is no line, so a position left for the page is dropped.
    if (!bParentOn && !bChildOn) {
        if (Pos)
            DeletePosition(sPage);
        else
            PLineMode = lmAuto;
        return;
    }

    const TBox b1(Parent->PPosition());
    const TBox b2(Child->PPosition());
    const int nDPI = Doc.DPI();
    const int nScale = Doc.Scale();
    if (!Pos) {
        // Defaults for a loop on one entity: it leaves three quarters of the way down the side and
        // returns near the bottom.
        int nPos1 = 7500;
        int nPos2 = 2500;
        int nPos3 = 9500;
        if (!IsSelfRelation()) {
            const TERPage *Page = Doc.GetCurrentPageInfo();
            // Page sizes come in 254 units to the inch and are cut to whole inches, with at least
            // one so the divisions below are valid: a width of 2100 gives 8 inches, or 768 pixels
            // at 96 DPI.
            const double pageW = std::max(1, Page ? Page->Width() / 254 : 1) * nDPI;
            const double pageH = std::max(1, Page ? Page->Height() / 254 : 1) * nDPI;
            if (PrefersHorizontal(b1, b2)) {
                // Each end starts out at the other box's place on the page, so lines to different
                // entities tend to spread along a side. A child centre at 192 on a page 768 high
                // gives 2500.
                nPos1 = static_cast<int>(b2.cy / pageH * 10000);
                nPos3 = static_cast<int>(b1.cy / pageH * 10000);
            } else {
                nPos1 = static_cast<int>(b2.cx / pageW * 10000);
                nPos3 = static_cast<int>(b1.cx / pageW * 10000);
            }
            nPos2 = 10000 - nPos1;
            // Keeps the defaults off the corners. nPos2 was taken from the unclamped nPos1, so an
            // nPos1 of 0 gives 500 and 9500.
            nPos1 = std::clamp(nPos1, 500, 9500);
            nPos2 = std::clamp(nPos2, 500, 9500);
            nPos3 = std::clamp(nPos3, 500, 9500);
        }
        Pos = SetPosition(sPage, lmAuto, nPos1, nPos2, nPos3, QStringLiteral("R"), QStringLiteral("R"), QString());
    }
    // A local copy: the resolved mode goes to PLineMode while the position keeps lmAuto, so the
    // route can change direction when a box moves.
    TERRelLineMode Mode = Pos->LineMode;
    const int bp1 = Pos->BarPos1;
    const int bp2 = Pos->BarPos2;
    const int bp3 = Pos->BarPos3;
    // One pixel at 96 DPI and 100 percent, scaled with both.
    const double tol = nDPI / 96.0 * nScale / 100.0;
    const double stub = Doc.L2P(50);
    // 100 mm at full scale: 96 * 1000 * 100 / 25400 is about 378 pixels.
    const double mm100 = static_cast<double>(nDPI * 1000 * nScale) / 25400;
    auto SetRanges = [&](double a1, double c1, double a2, double c2, double a3, double c3) {
        PBarPos1Min = static_cast<float>(a1);
        PBarPos1MAX = static_cast<float>(c1);
        PBarPos2Min = static_cast<float>(a2);
        PBarPos2MAX = static_cast<float>(c2);
        PBarPos3Min = static_cast<float>(a3);
        PBarPos3MAX = static_cast<float>(c3);
    };

    if (bParentOn != bChildOn) {
        // One end on another page: a stub out of the side each end names.
        PBarPos1Min = static_cast<float>(b1.T);
        PBarPos1MAX = static_cast<float>(b1.B);
        PBarPos3Min = static_cast<float>(b2.T);
        PBarPos3MAX = static_cast<float>(b2.B);
        const double pageOut = nDPI / 2.54 * 0.8 * nScale / 100;
        // Places both stubs, even that of the end not on this page; readers must choose by which
        // end is present. A side other than R or L leaves the two points as they were.
        auto Stub = [&](const QString &sSide, const TBox &b, int bp, TERPoint &OnBox, TERPoint &Outer) {
            const double y = At(bp, b.T, b.B);
            if (sSide == QStringLiteral("R")) {
                OnBox = Pt(b.R, y);
                Outer = Pt(b.R + pageOut, y);
            } else if (sSide == QStringLiteral("L")) {
                OnBox = Pt(b.L, y);
                Outer = Pt(b.L - pageOut, y);
            }
        };
        Stub(Pos->TermPos1, b1, bp1, PDrawPoint1, PDrawPoint2);
        Stub(Pos->TermPos2, b2, bp3, PDrawPoint3, PDrawPoint4);
        PLineMode = Mode;
        return;
    }

    if (Parent == Child) {
        const double mm20 = static_cast<double>(nDPI * 200 * nScale) / 25400;
        // The loop may reach up to 20 mm out from the right side, about 76 pixels at 96 DPI and
        // full scale.
        SetRanges(b1.T, b1.B, b1.R, b1.R + mm20, b1.T, b1.B);
        PDrawPoint1 = Pt(ERRound(b1.R), At(bp1, b1.T, b1.B));
        PDrawPoint2 = Pt(At(bp2, b1.R, b1.R + mm20), PDrawPoint1.Y);
        PDrawPoint3 = Pt(PDrawPoint2.X, At(bp3, b1.T, b1.B));
        PDrawPoint4 = Pt(PDrawPoint1.X, PDrawPoint3.Y);
        PDrawConnectLinePoints.clear();
        PLineMode = Mode;
        return;
    }

    const bool bHorizontal = PrefersHorizontal(b1, b2);
    if (Mode == lmAuto)
        Mode = bHorizontal ? lmHVH : lmVHV;
    else if (Mode == lmAutoStraight)
        Mode = bHorizontal ? lmHorizontalStraight : lmVerticalStraight;

    // Equal centres count as up and left, so each case below has exactly two variants.
    const bool bUp = b2.cy <= b1.cy;
    const bool bLeft = b2.cx <= b1.cx;
    const bool bEntityLevel = Doc.GetCurrentPageInfo() && Doc.GetCurrentPageInfo()->ViewMode == vmEntity;
    // Where the page shows more than entities, a title stands above the box and a line from above
    // must stop at it; subtype symbols have no such title.
    auto TitleTop = [&](const TEREntity *Entity, const TBox &b) {
        return bEntityLevel || dynamic_cast<const TERSubtype *>(Entity) ? b.T : b.T - th - 2;
    };
    // Pulls the child end onto the parent end when they are within a pixel,
    // keeping BarPos3 in step with the pulled end.
    auto Align = [&](double q, double p, double lo, double hi, double origin, double extent) {
        // With a tolerance of 1, a child end at 100.6 moves to a parent end at 100. On a side
        // starting at 50 and 200 long, BarPos3 then becomes 50 / 200 * 10000 = 2500. The clamp
        // keeps the end on the child's side.
        if (p > q - tol && p < q + tol) {
            q = std::clamp(p, std::min(lo, hi), std::max(lo, hi));
            if (extent != 0)
                Pos->BarPos3 = ERRound((q - origin) / extent * 10000);
        }
        return q;
    };
    // Marks point 4 as unused; hit testing compares its X with -1.
    const TERPoint None{-1, -1};
    // The free-connect case appends, so without this the vertices would pile up at each Fit.
    PDrawConnectLinePoints.clear();

    switch (Mode) {
    case lmVHV:
    case lmVerticalStraight: {
        // The middle bar slides in the gap between the boxes, less the title height of the lower
        // one. It is measured from the upper box whichever end that is.
        if (bUp)
            SetRanges(b1.L, b1.R, b2.B, b1.T - th, b2.L, b2.R);
        else
            SetRanges(b1.L, b1.R, b1.B, b2.T - th, b2.L, b2.R);
        const double x1 = At(bp1, b1.L, b1.R);
        const double y1 = bUp ? TitleTop(Parent, b1) : b1.B;
        const double x3 = Align(At(bp3, b2.L, b2.R), x1, b2.L, b2.R, b2.L, b2.W);
        PDrawPoint1 = Pt(x1, y1);
        if (Mode == lmVHV) {
            PDrawPoint2 = Pt(x1, bUp ? At(bp2, b2.B, b1.T - th) : At(bp2, b1.B, b2.T - th));
            PDrawPoint3 = Pt(x3, PDrawPoint2.Y);
            PDrawPoint4 = Pt(x3, bUp ? b2.B : ERRound(TitleTop(Child, b2)));
        } else {
            // A straight route has a fixed stub at each box and a direct, possibly slanted, line
            // between the stubs.
            PDrawPoint2 = Pt(x1, bUp ? y1 - stub : y1 + stub);
            PDrawPoint4 = Pt(x3, bUp ? b2.B : ERRound(TitleTop(Child, b2)));
            PDrawPoint3 = Pt(x3, bUp ? PDrawPoint4.Y + stub : PDrawPoint4.Y - stub);
        }
        break;
    }
    case lmHVH:
    case lmHorizontalStraight: {
        if (bLeft)
            SetRanges(b1.T, b1.B, b2.R, b1.L, b2.T, b2.B);
        else
            SetRanges(b1.T, b1.B, b1.R, b2.L, b2.T, b2.B);
        const double y1 = At(bp1, b1.T, b1.B);
        const double x1 = bLeft ? b1.L : b1.R;
        const double y3 = Align(At(bp3, b2.T, b2.B), y1, b2.T, b2.B, b2.T, b2.H);
        PDrawPoint1 = Pt(x1, y1);
        if (Mode == lmHVH) {
            PDrawPoint2 = Pt(bLeft ? At(bp2, b2.R, b1.L) : At(bp2, b1.R, b2.L), y1);
            // Point 3 copies this X exactly, which the hit test needs to recognise the middle
            // segment.
            PDrawPoint3 = Pt(PDrawPoint2.X, y3);
            PDrawPoint4 = Pt(bLeft ? b2.R : b2.L, y3);
        } else {
            PDrawPoint2 = Pt(bLeft ? x1 - stub : x1 + stub, y1);
            PDrawPoint4 = Pt(bLeft ? b2.R : b2.L, y3);
            PDrawPoint3 = Pt(bLeft ? PDrawPoint4.X + stub : PDrawPoint4.X - stub, y3);
        }
        break;
    }
    case lmVH:
        // The child end sits on the side of its box, so BarPos2 runs along the child's height.
        // BarPos3 is unused, and its range of no length keeps it unchanged in a drag.
        SetRanges(b1.L, b1.R, b2.T, b2.B, -1, -1);
        PDrawPoint1 = Pt(At(bp1, b1.L, b1.R), bUp ? TitleTop(Parent, b1) : b1.B);
        PDrawPoint2 = Pt(PDrawPoint1.X, At(bp2, b2.T, b2.B));
        PDrawPoint3 = Pt(bLeft ? b2.R : b2.L, PDrawPoint2.Y);
        PDrawPoint4 = None;
        break;
    case lmHV:
        SetRanges(b1.T, b1.B, b2.L, b2.R, -1, -1);
        PDrawPoint1 = Pt(bLeft ? b1.L : b1.R, At(bp1, b1.T, b1.B));
        PDrawPoint2 = Pt(At(bp2, b2.L, b2.R), PDrawPoint1.Y);
        PDrawPoint3 = Pt(PDrawPoint2.X, bUp ? b2.B : TitleTop(Child, b2));
        PDrawPoint4 = None;
        break;
    case lmKO: {
        // Both ends leave on the right, so the bar must start beyond whichever box reaches
        // further.
        const double lo = std::max(b1.R, b2.R);
        SetRanges(b1.T, b1.B, lo, lo + mm100, b2.T, b2.B);
        PDrawPoint1 = Pt(b1.R, At(bp1, b1.T, b1.B));
        PDrawPoint2 = Pt(At(bp2, lo, lo + mm100), PDrawPoint1.Y);
        PDrawPoint3 = Pt(PDrawPoint2.X, At(bp3, b2.T, b2.B));
        PDrawPoint4 = Pt(b2.R, PDrawPoint3.Y);
        break;
    }
    case lmReverseKO: {
        const double hi = std::min(b1.L, b2.L);
        const double lo = hi - mm100;
        SetRanges(b1.T, b1.B, lo, hi, b2.T, b2.B);
        PDrawPoint1 = Pt(b1.L, At(bp1, b1.T, b1.B));
        // Measured from the right end: with a range of 100 to 500, a BarPos2 of 2500 gives 400.
        // Move mirrors the value to match.
        PDrawPoint2 = Pt(hi - (hi - lo) * bp2 / 10000, PDrawPoint1.Y);
        PDrawPoint3 = Pt(PDrawPoint2.X, At(bp3, b2.T, b2.B));
        PDrawPoint4 = Pt(b2.L, PDrawPoint3.Y);
        break;
    }
    case lmFreeConnect: {
        SetRanges(b1.T, b1.B, 0, 0, b2.T, b2.B);
        for (const QPoint &Vertex : Pos->ConnectPositions())
            PDrawConnectLinePoints.append(Pt(Doc.L2P(Vertex.x()), Doc.L2P(Vertex.y())));
        // Each end faces its nearest vertex, or the other box's centre when there are no vertices.
        const double f = PDrawConnectLinePoints.isEmpty() ? b2.cx : PDrawConnectLinePoints.first().X;
        const double l = PDrawConnectLinePoints.isEmpty() ? b1.cx : PDrawConnectLinePoints.last().X;
        const double y1 = At(bp1, b1.T, b1.B);
        const double y4 = At(bp3, b2.T, b2.B);
        const bool bStartLeft = f <= b1.cx;
        const double x1 = ERRound(bStartLeft ? b1.L : b1.R);
        PDrawPoint1 = Pt(x1, y1);
        PDrawPoint2 = Pt(bStartLeft ? x1 - stub : x1 + stub, y1);
        // The chosen side is stored, so the stub keeps it if the other end is later absent from
        // the page.
        Pos->TermPos1 = bStartLeft ? QStringLiteral("L") : QStringLiteral("R");
        const bool bEndLeft = l <= b2.cx;
        const double x4 = ERRound(bEndLeft ? b2.L : b2.R);
        PDrawPoint4 = Pt(x4, y4);
        PDrawPoint3 = Pt(bEndLeft ? x4 - stub : x4 + stub, y4);
        Pos->TermPos2 = bEndLeft ? QStringLiteral("L") : QStringLiteral("R");
        break;
    }
    default:
        break;
    }
    PLineMode = Mode;
}
