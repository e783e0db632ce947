// Layout, drawing and dragging of comments and lines.
#include "core/Colors.h"
#include "er/model/ERDocument.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERPageKinds.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Marks found text in comments and the two end handles of a focused line.
constexpr TColor clAttention = 10495;

// Pen width of outlines at the document's resolution and zoom, for a width
// setting of one.
double OutlineUnit(const TERDocument &Doc)
{
    return Doc.DPI() / 96.0 * Doc.Scale() / 200.0;
}

// Takes the limits in either order and excludes both, which leaves the ends of a segment to the
// handle tests.
bool StrictlyBetween(double v, double a, double b)
{
    return std::min(a, b) < v && v < std::max(a, b);
}

// A line's Width or Height is negative when its end lies left of or above its start. Left 50 with
// Width -30 becomes Left 20 with Width 30.
TERPosition Normalized(const TERPosition &P)
{
    TERPosition Box = P;
    Box.Left = std::min(P.Left, P.Left + P.Width);
    Box.Top = std::min(P.Top, P.Top + P.Height);
    Box.Width = std::abs(P.Width);
    Box.Height = std::abs(P.Height);
    return Box;
}

} // namespace

// --- Comment ------------------------------------------------------------------

void TERComment::Fit()
{
    TERPageObject::Fit();
    if (!m_Document || !m_Document->Graphics())
        return;
    TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    G.SetFont(Doc.FontName(), Doc.CalcFontSize() * 0.92, Doc.DPI());
    // One letter width in the document's font is kept free on each side: a box 200 wide with w = 8
    // wraps at 184. Draw indents the text by the same letter, rounded.
    const double w = G.StringWidth(QStringLiteral("A"));
    G.SetFont(FontName, FontSize * Doc.Scale() / 100.0 * 0.92, Doc.DPI(), TERFontStyle{FontBold, FontItalic, FontUnderline});
    const double nWrap = PPosition().Width - 2 * w;

    // Rebuilt from nothing on each Fit. Draw only reads these lines, so a change of text, font or
    // box shows its new wrapping after the next Fit.
    m_ssPStrings.clear();
    QString sLine;
    // A character that would overflow the line starts the next one; a line
    // is never left empty by an overflow.
    const auto Append = [&](QChar c) {
        if (!sLine.isEmpty() && G.StringWidth(sLine + c) > nWrap) {
            m_ssPStrings.append(sLine);
            sLine = QString(c);
        } else {
            sLine += c;
        }
    };
    const qsizetype n = Comment.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = Comment.at(i);
        if (c != QLatin1Char('\\')) {
            Append(c);
            ++i;
            continue;
        }
        const QChar Next = i + 1 < n ? Comment.at(i + 1) : QChar();
        if (Next == QLatin1Char('\\')) {
            Append(QLatin1Char('\\'));
        } else if (Next == QLatin1Char('n')) {
            // An explicit break stores the line even when it is empty, so two breaks in a row keep
            // a blank line between the texts.
            m_ssPStrings.append(sLine);
            sLine.clear();
        } else {
            sLine += QLatin1Char('\\');
        }
        i += 2;
    }
    // Text that ends in a break gets no extra blank line at its foot.
    if (!sLine.isEmpty())
        m_ssPStrings.append(sLine);
}

void TERComment::Draw(bool bIsFocus, bool bColor, bool)
{
    if (!IsOnCurrentPage() || !m_Document->Graphics())
        return;
    TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    const TERFontStyle Style = TERFontStyle{FontBold, FontItalic, FontUnderline};
    G.SetFont(Doc.FontName(), Doc.CalcFontSize() * 0.92, Doc.DPI(), Style);
    // c serves as the size of the folded corner and as the left text margin, and half of f as the
    // top margin. Both come from the document's font, so the comment's own font name and size do
    // not alter the frame.
    const double c = ERRound(G.StringWidth(QStringLiteral("A")));
    const double f = ERRound(G.StringHeight(QStringLiteral("A")));
    const auto [L, T, W, H] = BoxSides(PPosition());

    TERBrush Back;
    Back.Color = BkColor;
    // The bottom right corner is cut off by c. For a box of 100 by 60 at (0, 0) with c = 8, the
    // cut runs from (100, 52) to (92, 60).
    G.FillPolygon(Back, {QPointF(L, T), QPointF(L + W, T), QPointF(L + W, T + H - c), QPointF(L + W - c, T + H),
                            QPointF(L, T + H)});
    TERPen Frame;
    Frame.Color = bColor ? LineColor : GrayscaleColor(LineColor);
    Frame.Width = static_cast<float>(OutlineUnit(Doc));
    G.DrawLine(Frame, QPointF(L, T), QPointF(L + W, T));
    G.DrawLine(Frame, QPointF(L, T), QPointF(L, T + H));
    G.DrawLine(Frame, QPointF(L + W, T), QPointF(L + W, T + H - c));
    G.DrawLine(Frame, QPointF(L, T + H), QPointF(L + W - c, T + H));
    G.DrawLine(Frame, QPointF(L + W - c, T + H), QPointF(L + W, T + H - c));
    // Together with the diagonal before them, these two strokes close the triangle of the folded
    // corner.
    G.DrawLine(Frame, QPointF(L + W - c, T + H - c), QPointF(L + W - c, T + H));
    G.DrawLine(Frame, QPointF(L + W - c, T + H - c), QPointF(L + W, T + H - c));

    // The document's font was selected for measuring. The text needs the font that Fit wrapped it
    // with, or lines would not match the width they were broken for.
    G.SetFont(FontName, FontSize * Doc.Scale() / 100.0 * 0.92, Doc.DPI(), Style);
    const QRectF Box(L, T, W, H);
    const double x = L + c;
    double y = T + ERRound(0.5 * f);
    TERBrush Highlight;
    Highlight.Color = bColor ? clAttention : GrayscaleColor(clAttention);
    for (const QString &sLine : std::as_const(m_ssPStrings)) {
        TColor TextColor = FontColor;
        // The search sees one wrapped line at a time, and a hit marks the whole line, not just the
        // matching part.
        if (!Doc.FindAttributeText.isEmpty() && sLine.contains(Doc.FindAttributeText, Qt::CaseInsensitive)) {
            G.FillRect(Highlight, QRectF(ERRound(x), ERRound(y), ERRound(G.StringWidth(sLine)),
                                      ERRound(G.StringHeight(sLine))));
            TextColor = clWhite;
        }
        DrawTextFrom(G, sLine, x, y, TextColor, Box);
        // An empty line advances by the height of a space, which keeps it visible as a gap.
        y += ERRound(G.StringHeight(sLine.isEmpty() ? QStringLiteral(" ") : sLine));
    }
    if (bIsFocus)
        DrawHandles();
}

// --- Line ---------------------------------------------------------------------

double TERLine::TermPixels() const
{
    // With LineWidth 1 and TermSize 3 this is exactly L2P(20), so terminators grow with the line's
    // width as well as with the zoom.
    return m_Document ? m_Document->L2P(20) * LineWidth * TermSize / 3.0 : 0;
}

void TERLine::Draw(bool bIsFocus, bool bColor, bool)
{
    if (!IsOnCurrentPage() || !m_Document->Graphics())
        return;
    TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    const TERPosition &PP = PPosition();
    const QPointF Start(PP.Left, PP.Top);
    const QPointF End(PP.Left + PP.Width, PP.Top + PP.Height);
    const TColor Color = bColor ? LineColor : GrayscaleColor(LineColor);

    // ltNone drops the strokes but not every fill: solid terminators still appear, and a round one
    // still paints its white disc.
    const bool bPen = LineType != ltNone;
    TERPen TermPen;
    TermPen.Color = Color;
    TermPen.Width = static_cast<float>(LineWidth * OutlineUnit(Doc));
    // The dash pattern goes to the segment alone; terminator outlines keep the undashed pen.
    TERPen SegmentPen = TermPen;
    SegmentPen.Dash = ERDashPattern(LineType);
    TERBrush White;
    White.Color = clWhite;
    TERBrush Solid;
    Solid.Color = Color;

    // Drawn before the terminators, so that their fills cover the ends of the segment.
    if (bPen)
        G.DrawLine(SegmentPen, Start, End);

    const double s = TermPixels();
    const auto Terminator = [&](TERLineTermType Type, QPointF Point, QPointF Direction) {
        // Zero when both ends coincide. Turned divides by it, so each case that calls Turned tests
        // it first.
        const double nLength = std::hypot(Direction.x(), Direction.y());
        // A point turned by the angle (degrees) from the direction scaled to
        // the given length, measured from the terminator's point.
        const auto Turned = [&](double nAngle, double nScaled) {
            const double a = Direction.x() / nLength * nScaled;
            const double b = Direction.y() / nLength * nScaled;
            const double t = qDegreesToRadians(nAngle);
            // For a direction of (10, 0), a length of 6 and an angle of 30, a is 6 and b is 0,
            // which puts the point 5.2 to the right and 3 up, as y grows downwards.
            return QPointF(Point.x() + std::cos(t) * a + std::sin(t) * b, Point.y() - std::sin(t) * a + std::cos(t) * b);
        };
        const QRectF Circle(Point.x() - s / 2, Point.y() - s / 2, s, s);
        switch (Type) {
        case lttNone:
            break;
        case lttRound:
            G.FillEllipse(White, Circle);
            if (bPen)
                G.DrawEllipse(TermPen, Circle);
            break;
        case lttFillRound:
            G.FillEllipse(Solid, Circle);
            break;
        case lttAllow:
            if (bPen && nLength > 0) {
                G.DrawLine(TermPen, Point, Turned(30, s));
                G.DrawLine(TermPen, Point, Turned(-30, s));
            }
            break;
        case lttFillAllow:
            if (nLength > 0)
                G.FillPolygon(Solid, {Point, Turned(30, s), Turned(-30, s)});
            break;
        case lttDiamond:
        case lttFillDiamond: {
            if (nLength == 0 || (Type == lttDiamond && !bPen))
                break;
            const QList<QPointF> Corners = {Turned(0, s / 2), Turned(90, s / 2), Turned(180, s / 2), Turned(270, s / 2)};
            G.FillPolygon(Type == lttDiamond ? White : Solid, Corners);
            if (Type == lttDiamond)
                G.DrawPolygon(TermPen, Corners);
            break;
        }
        }
    };
    // Each end gets the direction that leads into the segment, so the barbs of an arrow open back
    // along the line.
    Terminator(StartLineTermType, Start, End - Start);
    Terminator(EndLineTermType, End, Start - End);

    if (bIsFocus) {
        G.DrawHandle(Start, clAttention);
        G.DrawHandle(End, clAttention);
    }
}

// Tests the box around the segment, edges included, not the distance to the segment itself;
// GetDragHandle makes that finer test.
bool TERLine::IsOnXY(float nX, float nY) const
{
    if (!IsOnCurrentPage())
        return false;
    const TERPosition Box = Normalized(PPosition());
    return Box.Left <= nX && nX <= Box.Left + Box.Width && Box.Top <= nY && nY <= Box.Top + Box.Height;
}

// Holds only when the whole segment lies in the range. A range with its corners reversed matches
// nothing.
bool TERLine::IsOnRange(float nX1, float nY1, float nX2, float nY2) const
{
    if (!IsOnCurrentPage())
        return false;
    const TERPosition Box = Normalized(PPosition());
    return nX1 <= Box.Left && Box.Left + Box.Width <= nX2 && nY1 <= Box.Top && Box.Top + Box.Height <= nY2;
}

// The result is 8 for the end, 1 for the start, 0 for the segment between them and -1 for a miss.
// Move expects the same numbers.
int TERLine::GetDragHandle(float nX, float nY) const
{
    if (!IsOnCurrentPage())
        return -1;
    const int nPPI = m_Document->ScreenPixelsPerInch();
    const int e = ERRound(nPPI * 4 / 96.0 + 0.5);
    const auto [L, T, W, H] = BoxSides(PPosition());
    const auto Near = [](double v, double c, double d) { return std::abs(v - c) <= d; };
    // Tested before the start, so on a line too short to tell the two apart it is the end that
    // gets dragged.
    if (Near(nX, L + W, e) && Near(nY, T + H, e))
        return 8;
    if (Near(nX, L, e) && Near(nY, T, e))
        return 1;
    // Across the segment by height and by width, so that a flat or a steep
    // segment can be met anywhere along it.
    const double d = e / 2;
    // From (0, 0) to (100, 50), a y of 20 puts the segment at x = 40, and nX is compared with
    // that. A level line has H = 0 and is left to the next test, which also keeps the division
    // valid.
    if (H != 0 && StrictlyBetween(nY, T, T + H) && Near(nX, L + W * (nY - T) / H, d))
        return 0;
    if (W != 0 && StrictlyBetween(nX, L, L + W) && Near(nY, T + H * (nX - L) / W, d))
        return 0;
    return -1;
}

void TERLine::Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap)
{
    if (!m_Document)
        return;
    // The grid step is 25 logical units. At 96 DPI and a scale of 100 that is about 9.45 pixels,
    // so 20 snaps to 18.9, which P2L turns into 50.
    const double g = m_Document->L2P(25);
    const auto Snap = [g](double v) { return ERRound(v / g) * g; };
    const double dx = nX - nLastX;
    const double dy = nY - nLastY;
    TERPosition &PP = PPosition();
    double L = PP.Left;
    double T = PP.Top;
    double W = PP.Width;
    double H = PP.Height;
    switch (nHandle) {
    case 0:
        L += dx;
        T += dy;
        if (bSnap) {
            L = Snap(L);
            T = Snap(T);
        }
        break;
    case 1: {
        const double nEndX = L + W;
        const double nEndY = T + H;
        L += dx;
        T += dy;
        if (bSnap) {
            L = Snap(L);
            T = Snap(T);
        }
        // Worked out after snapping, so the end point stays put wherever the start lands.
        W = nEndX - L;
        H = nEndY - T;
        break;
    }
    case 8:
        W += dx;
        H += dy;
        if (bSnap) {
            // The end point is snapped rather than the width, so it meets the grid even when the
            // start is off it.
            W = Snap(L + W) - L;
            H = Snap(T + H) - T;
        }
        break;
    default:
        // Another handle, such as the -1 of a miss, moves nothing and leaves Modified alone.
        return;
    }
    PP.Left = static_cast<float>(L);
    PP.Top = static_cast<float>(T);
    PP.Width = static_cast<float>(W);
    PP.Height = static_cast<float>(H);
    TERPosition &LP = LPosition();
    // The end point is converted as a point, so that a snapped end stays on
    // the grid whatever the rounding of the start.
    LP.Left = static_cast<float>(m_Document->P2L(L));
    LP.Top = static_cast<float>(m_Document->P2L(T));
    LP.Width = static_cast<float>(m_Document->P2L(L + W) - LP.Left);
    LP.Height = static_cast<float>(m_Document->P2L(T + H) - LP.Top);
    Fit();
    m_Document->Modified = true;
}
