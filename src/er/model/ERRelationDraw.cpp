/*
 * Paints a relationship on the document's current page. Draw settles the colour and line weight,
 * then paints the full route when both ends are on the page or hands over to DrawTerm for a
 * labelled stub when just one is. Both paths call Fit before reading the PDrawPoint fields,
 * because Fit lays out the route for the current page. End symbols from either path meet in
 * DrawMark, which builds them from steps away from the box and along its edge, so one set of
 * shapes serves four directions.
 */
#include "core/Colors.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <cmath>
#include <optional>

namespace {

constexpr TColor clRelationError = 10495;
constexpr TColor clHandle = 10495;
constexpr TColor clMidpointHandle = 9406335;

QPointF QtPoint(const TERPoint &P)
{
    return {P.X, P.Y};
}

QPointF Rounded(const TERPoint &P)
{
    return {static_cast<double>(ERRound(P.X)), static_cast<double>(ERRound(P.Y))};
}

// The way a line leaves from point A towards point B; none for equal points.
std::optional<TERMarkDirection> SideTowards(const TERPoint &A, const TERPoint &B)
{
    // X is compared first, so a slanted line counts as horizontal: from (0, 0) to (5, 50) the
    // answer is mdEast. North and south come out only when both X values are equal.
    if (B.X > A.X)
        return mdEast;
    if (B.X < A.X)
        return mdWest;
    if (B.Y < A.Y)
        return mdNorth;
    if (B.Y > A.Y)
        return mdSouth;
    return std::nullopt;
}

// Has to run before text is measured or symbols are drawn, since DrawMark takes its sizes from
// whatever font the graphics holds.
void SetRelationFont(const TERDocument &Doc, TERGraphics &G)
{
    G.SetFont(Doc.FontName(), Doc.CalcFontSize() * 0.92, Doc.DPI());
}

// Follows both screen resolution and zoom: 96 DPI at scale 100 gives 0.5, and at scale 200 gives
// 1.
double ThinPenWidth(const TERDocument &Doc)
{
    return Doc.DPI() / 96.0 * Doc.Scale() / 200.0;
}

} // namespace

void TERRelation::Draw(bool bIsFocus, bool bColor, bool bDraftMode)
{
    TEREntity *Parent = Entity1();
    TEREntity *Child = Entity2();
    if (!Parent || !Child || !m_Document || !m_Document->Graphics())
        return;
    TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    // Cleared on each drawing so that a caption that has since been removed does not leave its old
    // margins behind.
    m_DrawnOverhang = QMargins();

    TColor Color = LineColor;
    int nFactor = 1;
    // An error outranks the rest. Next comes a relationship with columns missing at either end,
    // which gets the document's own colour and weight unless that colour is -1, which turns the
    // distinction off. Otherwise LineColor stays, and the line is tripled when the sole selected
    // object is one of its two entities.
    if (Error) {
        Color = bColor ? clRelationError : ToMonochromeColor(clRelationError);
        nFactor = 4;
    } else if ((!Attributes1.isEmpty() && !Attributes2.isEmpty()) || Doc.NonAttributesRelationColor() == -1) {
        const QList<TERObject *> &Selected = Doc.SelectedObjects();
        if (Selected.size() == 1 && (Selected.first() == Parent || Selected.first() == Child))
            nFactor = 3;
    } else {
        Color = bColor ? Doc.NonAttributesRelationColor() : ToMonochromeColor(Doc.NonAttributesRelationColor());
        nFactor = 4;
    }

    const bool bParentOn = Parent->CurrentPosition() != nullptr;
    const bool bChildOn = Child->CurrentPosition() != nullptr;
    if (bParentOn != bChildOn) {
        if (!Doc.ShowPageoutRelation())
            return;
        if (bParentOn)
            DrawTerm1(bIsFocus, bColor, bDraftMode, Color);
        else
            DrawTerm2(bIsFocus, bColor, bDraftMode, Color);
        return;
    }
    // Both flags are equal from here on, so testing the parent covers the child too.
    if (!bParentOn)
        return;

    // Fit can create or drop this page's position, so the position is fetched only afterwards and
    // may still be null.
    Fit();
    const TERRelationPosition *Pos = GetPosition(Doc.CurrentPage());
    if (!Pos)
        return;
    const TERRelLineMode PageMode = Pos->LineMode;
    // These two modes have a single bend: PDrawPoint2 is the corner and PDrawPoint3 is already the
    // child end, so PDrawPoint4 must not be drawn.
    const bool bThreePoint = PageMode == lmVH || PageMode == lmHV;
    SetRelationFont(Doc, G);
    TERBrush Brush;
    Brush.Color = Color;
    TERPen Pen;
    Pen.Color = Color;
    Pen.Width = static_cast<float>(ThinPenWidth(Doc) * nFactor);
    if (!Dependence && (Doc.ViewFormat() == vfIDEF1X || Doc.UseNondependenceDashLine()))
        Pen.Dash = {3, 3};

    G.DrawLine(Pen, QtPoint(PDrawPoint1), QtPoint(PDrawPoint2));
    // The free vertices sit between PDrawPoint2 and PDrawPoint3, and the first and last segments
    // stay the same as in the other modes. With no vertices this is one line from PDrawPoint2 to
    // PDrawPoint3.
    if (PageMode == lmFreeConnect) {
        TERPoint Last = PDrawPoint2;
        for (const TERPoint &Vertex : std::as_const(PDrawConnectLinePoints)) {
            G.DrawLine(Pen, QtPoint(Last), QtPoint(Vertex));
            Last = Vertex;
        }
        G.DrawLine(Pen, QtPoint(Last), QtPoint(PDrawPoint3));
    } else {
        G.DrawLine(Pen, QtPoint(PDrawPoint2), QtPoint(PDrawPoint3));
    }
    if (!bThreePoint)
        G.DrawLine(Pen, QtPoint(PDrawPoint3), QtPoint(PDrawPoint4));

    // Symbols and the caption frame keep the thin width, so the factor for errors or selection
    // thickens the route alone.
    TERPen ThinPen;
    ThinPen.Color = Color;
    ThinPen.Width = static_cast<float>(ThinPenWidth(Doc));

    // Caption at the middle of the line.
    const QString sCaption = ErrorMessage.isEmpty() ? RelationCaption : ErrorMessage;
    if (!sCaption.isEmpty()) {
        QPointF A = QtPoint(PDrawPoint2);
        QPointF B = QtPoint(PDrawPoint3);
        const qsizetype n = PDrawConnectLinePoints.size();
        // A free-connect caption goes on a segment near the middle of the vertex chain. With 4
        // vertices it lies between vertices 1 and 2, with 3 between 0 and 1, and with a single one
        // between PDrawPoint2 and that vertex.
        if (PageMode == lmFreeConnect && n == 1) {
            B = QtPoint(PDrawConnectLinePoints.first());
        } else if (PageMode == lmFreeConnect && n > 1) {
            A = QtPoint(PDrawConnectLinePoints.at(n / 2 - 1));
            B = QtPoint(PDrawConnectLinePoints.at(n / 2));
        }
        const double mx = (A.x() + B.x()) / 2;
        const double my = (A.y() + B.y()) / 2;
        const double w = G.StringWidth(sCaption);
        const double h = G.StringHeight(sCaption);
        // A caption containing the search text, in either case, is shown as white text on a filled
        // box.
        const bool bFound = !Doc.FindAttributeText.isEmpty() && sCaption.contains(Doc.FindAttributeText, Qt::CaseInsensitive);
        TERBrush BoxBrush;
        BoxBrush.Color = !bFound ? clWhite : bColor ? clRelationError : GrayscaleColor(clRelationError);
        const QRectF Box(mx - w / 2, my - h / 2, w, h);
        // The caption's middle lies on the route.
        const int nHalfW = int(std::ceil(w / 2)) + 1;
        const int nHalfH = int(std::ceil(h / 2)) + 1;
        // The box can stick out past the route by half its size on either side, rounded up with
        // one spare pixel: a width of 41 gives 22.
        m_DrawnOverhang = QMargins(nHalfW, nHalfH, nHalfW, nHalfH);
        G.FillRect(BoxBrush, Box);
        G.DrawRect(ThinPen, Box);
        G.DrawString(sCaption,
            QPointF(mx - ERRound(w) / 2.0, my - ERRound(G.StringHeight(QStringLiteral("A"))) / 2.0),
            bFound ? clWhite : Color);
    }

    // End symbols; a subtype's lines meet its symbol bare.
    if (!dynamic_cast<TERSubtype *>(Parent) && !dynamic_cast<TERSubtype *>(Child)) {
        // Equal points have no direction, so a zero-length end segment gets no symbol.
        auto Mark = [&](std::optional<TERMarkDirection> Side, const TERPoint &At, bool bParent) {
            if (!Side)
                return;
            const TERRelationType Type = bParent ? RelationType1 : RelationType2;
            const QString &sCardinarity = bParent ? Cardinarity1 : Cardinarity2;
            DrawMark(*Side, At.X, At.Y, Type, bParent, sCardinarity, ThinPen, Brush);
        };
        // Both ends of a self relation are marked as leaving the right side of the box, whatever
        // the points say.
        if (IsSelfRelation()) {
            Mark(mdEast, PDrawPoint1, true);
            Mark(mdEast, PDrawPoint4, false);
        } else if (bThreePoint) {
            Mark(SideTowards(PDrawPoint1, PDrawPoint2), PDrawPoint1, true);
            // The direction is read from the child's box back to the bend, so that it points out
            // of the box. With points (10, 10), (50, 10) and (50, 80) the parent side is east and
            // the child side north.
            Mark(SideTowards(PDrawPoint3, PDrawPoint2), PDrawPoint3, false);
        } else {
            const std::optional<TERMarkDirection> ParentSide = SideTowards(PDrawPoint1, PDrawPoint2);
            Mark(ParentSide, PDrawPoint1, true);
            if (ParentSide == mdNorth)
                Mark(mdSouth, PDrawPoint4, false);
            else if (ParentSide == mdSouth)
                Mark(mdNorth, PDrawPoint4, false);
            Mark(SideTowards(PDrawPoint4, PDrawPoint3), PDrawPoint4, false);
        }
    }

    // Handles come last so that they lie on top of the line, the caption and the symbols.
    if (bIsFocus) {
        G.DrawHandle(Rounded(PDrawPoint1), clHandle);
        G.DrawHandle(Rounded(PDrawPoint2), clHandle);
        G.DrawHandle(Rounded(PDrawPoint3), clHandle);
        if (!bThreePoint)
            G.DrawHandle(Rounded(PDrawPoint4), clHandle);
        // Midpoint handles are drawn before the vertex handles, so a vertex stays visible where
        // they overlap. Two vertices give three midpoints, counting the segments to PDrawPoint2
        // and PDrawPoint3.
        if (PageMode == lmFreeConnect) {
            TERPoint Last = PDrawPoint2;
            for (const TERPoint &Vertex : std::as_const(PDrawConnectLinePoints)) {
                G.DrawHandle(QPointF((Last.X + Vertex.X) / 2, (Last.Y + Vertex.Y) / 2), clMidpointHandle);
                Last = Vertex;
            }
            G.DrawHandle(QPointF((Last.X + PDrawPoint3.X) / 2, (Last.Y + PDrawPoint3.Y) / 2), clMidpointHandle);
            for (const TERPoint &Vertex : std::as_const(PDrawConnectLinePoints))
                G.DrawHandle(QtPoint(Vertex), clHandle);
        }
    }
}

void TERRelation::DrawTerm1(bool bIsFocus, bool, bool, TColor Color)
{
    DrawTerm(true, bIsFocus, Color);
}

void TERRelation::DrawTerm2(bool bIsFocus, bool, bool, TColor Color)
{
    DrawTerm(false, bIsFocus, Color);
}

// Draws the stub for the end that is on the page and labels it with the name of the entity at the
// other end. It calls Fit itself because Draw returns from the stub case before reaching its own
// call.
void TERRelation::DrawTerm(bool bParentEnd, bool bIsFocus, TColor Color)
{
    if (!m_Document || !m_Document->Graphics())
        return;
    Fit();
    TERDocument &Doc = *m_Document;
    const TERRelationPosition *Pos = GetPosition(Doc.CurrentPage());
    const TEREntity *Other = bParentEnd ? Entity2() : Entity1();
    if (!Pos || !Other)
        return;
    TERGraphics &G = *Doc.Graphics();
    SetRelationFont(Doc, G);
    TERPen Pen;
    Pen.Color = Color;
    Pen.Width = static_cast<float>(ThinPenWidth(Doc));
    TERBrush Brush;
    Brush.Color = Color;
    // The parent stub uses points 1 and 2 and the child stub points 3 and 4, in both cases with
    // the box end first.
    const TERPoint &OnBox = bParentEnd ? PDrawPoint1 : PDrawPoint3;
    const TERPoint &Outer = bParentEnd ? PDrawPoint2 : PDrawPoint4;
    const QString &sSide = bParentEnd ? Pos->TermPos1 : Pos->TermPos2;

    G.DrawLine(Pen, QtPoint(OnBox), QtPoint(Outer));
    const bool bRight = sSide == QStringLiteral("R");
    // A side other than "R" or "L" leaves a bare line with neither label nor symbol.
    if (bRight || sSide == QStringLiteral("L")) {
        const QString sLabel = Doc.LogicalView() ? Other->LName() : Other->PName();
        const double w = G.StringWidth(sLabel);
        const double h = G.StringHeight(sLabel);
        // The label continues outward from the stub's end. On the left with Outer.X at 200 and a
        // width of 60, it spans 140 to 200.
        const QRectF Box(bRight ? Outer.X : Outer.X - w, Outer.Y - h / 2, w, h);
        TERBrush White;
        White.Color = clWhite;
        G.FillRect(White, Box);
        G.DrawString(sLabel, Box.topLeft(), Color);
        const TERRelationType Type = bParentEnd ? RelationType1 : RelationType2;
        const QString &sCardinarity = bParentEnd ? Cardinarity1 : Cardinarity2;
        if (bRight)
            DrawMarkE(OnBox.X, OnBox.Y, Type, bParentEnd, sCardinarity, Pen, Brush);
        else
            DrawMarkW(OnBox.X, OnBox.Y, Type, bParentEnd, sCardinarity, Pen, Brush);
    }
    if (bIsFocus) {
        G.DrawHandle(Rounded(OnBox), clHandle);
        G.DrawHandle(Rounded(Outer), clHandle);
    }
}

void TERRelation::DrawMarkN(double nX, double nY, TERRelationType RelationType, bool bParent,
    const QString &sCardinarity, const TERPen &Pen, const TERBrush &Brush) const
{
    DrawMark(mdNorth, nX, nY, RelationType, bParent, sCardinarity, Pen, Brush);
}

void TERRelation::DrawMarkS(double nX, double nY, TERRelationType RelationType, bool bParent,
    const QString &sCardinarity, const TERPen &Pen, const TERBrush &Brush) const
{
    DrawMark(mdSouth, nX, nY, RelationType, bParent, sCardinarity, Pen, Brush);
}

void TERRelation::DrawMarkE(double nX, double nY, TERRelationType RelationType, bool bParent,
    const QString &sCardinarity, const TERPen &Pen, const TERBrush &Brush) const
{
    DrawMark(mdEast, nX, nY, RelationType, bParent, sCardinarity, Pen, Brush);
}

void TERRelation::DrawMarkW(double nX, double nY, TERRelationType RelationType, bool bParent,
    const QString &sCardinarity, const TERPen &Pen, const TERBrush &Brush) const
{
    DrawMark(mdWest, nX, nY, RelationType, bParent, sCardinarity, Pen, Brush);
}

// Places one symbol with its base at (nX, nY) on the box edge and grows it outward. The vfIE
// format gets crow's feet, bars and circles; other formats get a dot or diamond with an optional
// letter. Sizes derive from the current font's text height, so the symbols scale with the text.
void TERRelation::DrawMark(TERMarkDirection Direction, double nX, double nY, TERRelationType RelationType,
    bool bParent, const QString &sCardinarity, const TERPen &Pen, const TERBrush &Brush) const
{
    if (!m_Document || !m_Document->Graphics() || RelationType == rtNoDraw)
        return;
    TERGraphics &G = *m_Document->Graphics();
    // Unit steps away from the box (out) and along its edge (across).
    double ox = 0;
    double oy = 0;
    switch (Direction) {
    case mdNorth:
        oy = -1;
        break;
    case mdSouth:
        oy = 1;
        break;
    case mdEast:
        ox = 1;
        break;
    case mdWest:
        ox = -1;
        break;
    }
    // Swapping the components gives the axis along the edge: north (0, -1) becomes (-1, 0) and
    // east (1, 0) becomes (0, 1). Its sign does not matter because the shapes are symmetric about
    // the line.
    const double ax = oy;
    const double ay = ox;
    // For an east mark at (100, 50), 10 out and -5 across is (110, 45).
    auto At = [&](double out, double across) {
        return QPointF(nX + ox * out + ax * across, nY + oy * out + ay * across);
    };
    const QPointF Origin(nX, nY);

    if (m_Document->ViewFormat() == vfIE) {
        const double s = G.StringHeight(QStringLiteral("A")) / 2;
        // The foot has its apex s out on the line and its toes on the box edge. A text height of
        // 12 gives s = 6, so the toes are 6 to either side.
        if (RelationType == rtZeroUpper || RelationType == rtOneUpper || RelationType == rtFixedN) {
            const QPointF Apex = At(s, 0);
            G.DrawLine(Pen, Apex, Origin);
            G.DrawLine(Pen, Apex, At(0, s));
            G.DrawLine(Pen, Apex, At(0, -s));
        }
        if (RelationType == rtZeroOne || RelationType == rtOne || RelationType == rtOneUpper)
            G.DrawLine(Pen, At(s + 1, -s), At(s + 1, s));
        if (RelationType == rtZeroOne || RelationType == rtZeroUpper) {
            // The circle starts where the bar would be: with s = 6 its centre is 10 out and it
            // covers 7 to 13. The white fill hides the route beneath, so the circle must follow
            // the line.
            const QPointF Centre = At(s + 1 + s / 2, 0);
            const QRectF Circle(Centre.x() - s / 2, Centre.y() - s / 2, s, s);
            TERBrush White;
            White.Color = clWhite;
            G.FillEllipse(White, Circle);
            G.DrawEllipse(Pen, Circle);
        }
        return;
    }

    const double h = ERRound(G.StringHeight(QStringLiteral("A")) / 3);
    if (RelationType == rtOne)
        return;
    // Only the parent end gets the open diamond, reaching 2 * h from the box. At the child end
    // rtZeroOne falls through to the dot with the letter Z.
    if (RelationType == rtZeroOne && bParent) {
        const QPointF Far = At(2 * h, 0);
        const QPointF Side1 = At(h, h);
        const QPointF Side2 = At(h, -h);
        G.DrawLine(Pen, Origin, Side1);
        G.DrawLine(Pen, Side1, Far);
        G.DrawLine(Pen, Far, Side2);
        G.DrawLine(Pen, Side2, Origin);
        G.DrawLine(Pen, Origin, Far);
        return;
    }
    const QPointF Centre = At(h, 0);
    // The centre is one radius out, so the dot just touches the box edge.
    G.FillEllipse(Brush, QRectF(Centre.x() - h, Centre.y() - h, 2 * h, 2 * h));
    QString sLetter;
    if (RelationType == rtZeroOne)
        sLetter = QStringLiteral("Z");
    else if (RelationType == rtOneUpper)
        sLetter = QStringLiteral("P");
    else if (RelationType == rtFixedN)
        sLetter = sCardinarity;
    // No letter remains for rtZeroUpper, or for rtFixedN with an empty cardinality, and the dot
    // stands alone.
    if (sLetter.isEmpty())
        return;
    // The letter sits beyond the dot and to one side of the line. DrawString takes the top left
    // corner, so north subtracts the text height and west the text width: with nX = 100, h = 5 and
    // a letter 8 wide, west starts at 82 and ends at 90.
    QPointF TopLeft;
    switch (Direction) {
    case mdNorth:
        TopLeft = QPointF(nX + h, nY - 2 * h - ERRound(G.StringHeight(QStringLiteral("Z"))));
        break;
    case mdSouth:
        TopLeft = QPointF(nX + h, nY + 2 * h);
        break;
    case mdEast:
        TopLeft = QPointF(nX + 2 * h, nY + h);
        break;
    case mdWest:
        TopLeft = QPointF(nX - 2 * h - G.StringWidth(sLetter), nY + h);
        break;
    }
    G.DrawString(sLetter, TopLeft, Brush.Color);
}
