/*
 * Sizes and draws the symbol of a subtype in one of two notations. Fit turns the logical position
 * into pixels and may ask for the attributes to be rebuilt from the super-type; Draw then picks
 * Draw_IDEF1X or Draw_IE by the document's view format and adds corner handles on focus. Both
 * drawing methods rely on Draw having checked the document, its graphics and the position.
 */
#include "core/Colors.h"
#include "er/model/ERDocument.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERView.h"

#include <algorithm>

namespace {

constexpr TColor clHandle = 10495;

bool HasKeyAttribute(const TEREntity &Entity)
{
    const TERAttributeList &Attributes = Entity.Attributes();
    return std::any_of(Attributes.begin(), Attributes.end(), [](const TERAttribute *a) { return a->KeyIdx != -1; });
}

// The pen and fill of a symbol: its colours, or their greys.
struct TSymbolPaint
{
    TERPen Pen;
    TERBrush Brush;

    TSymbolPaint(const TEREntity &Symbol, bool bColor)
    {
        Pen.Color = bColor ? Symbol.Color : GrayscaleColor(Symbol.Color);
        Pen.Width = 1;
        Brush.Color = bColor ? Symbol.BkColor : GrayscaleColor(Symbol.BkColor);
    }
};

} // namespace

void TERSubtype::Fit()
{
    if (TERPosition *Pos = m_Document ? CurrentPosition() : nullptr) {
        // Without a size of its own the symbol gets 150 by 100 logical units, written into the
        // stored position.
        if (!Pos->UseSize) {
            Pos->Width = 150;
            Pos->Height = 100;
        }
        TERPosition &PP = PPosition();
        PP.Left = static_cast<float>(m_Document->L2P(Pos->Left));
        PP.Top = static_cast<float>(m_Document->L2P(Pos->Top));
        PP.Width = static_cast<float>(m_Document->L2P(Pos->Width));
        PP.Height = static_cast<float>(m_Document->L2P(Pos->Height));
    }
    // Only a super-type key is pushed on from here: rebuilding from a
    // super-type without one would strip the categories' keys and the
    // relationships' column lists at every repaint. An explicit change of the
    // super-type still reaches the categories through its EndUpdate.
    if (AttributeCount() == 0) {
        const TEREntity *SuperType = GetSuperType();
        if (SuperType && HasKeyAttribute(*SuperType))
            UpdateAttributes();
    }
}

void TERSubtype::Draw(bool bIsFocus, bool bColor, bool)
{
    if (!m_Document || !m_Document->Graphics() || !CurrentPosition())
        return;
    if (m_Document->ViewFormat() == vfIDEF1X)
        Draw_IDEF1X(bColor);
    else
        Draw_IE(bColor);
    if (bIsFocus) {
        const TERPosition &PP = PPosition();
        const double l = ERRound(PP.Left);
        const double t = ERRound(PP.Top);
        const double r = ERRound(PP.Left + PP.Width);
        const double b = ERRound(PP.Top + PP.Height);
        for (const QPointF &Point : {QPointF(l, t), QPointF(r, t), QPointF(r, b), QPointF(l, b)})
            m_Document->Graphics()->DrawHandle(Point, clHandle);
    }
}

void TERSubtype::Draw_IE(bool bColor)
{
    TERGraphics &G = *m_Document->Graphics();
    const TSymbolPaint P(*this, bColor);
    const auto [L, T, W, H] = BoxSides(PPosition());
    QPainterPath Outline;
    const QRectF Box(L, T, W, H);
    Outline.arcMoveTo(Box, 180);
    // The half ellipse spans the full box, so it ends at mid-height on the right; the straight
    // lines then close the shape along the bottom.
    ERArcTo(Outline, Box, 180, 180);
    Outline.lineTo(L + W, T + H);
    Outline.lineTo(L, T + H);
    Outline.closeSubpath();
    G.FillPath(P.Brush, Outline);
    G.DrawPath(P.Pen, Outline);
    // An unshared subtype gets a cross: two lines from the bottom corners, meeting on the vertical
    // centre line.
    if (!SharedMode) {
        G.DrawLine(P.Pen, QPointF(L, T + H), QPointF(L + 0.95 * W, T + 0.3 * H));
        G.DrawLine(P.Pen, QPointF(L + W, T + H), QPointF(L + 0.05 * W, T + 0.3 * H));
    }
}

void TERSubtype::Draw_IDEF1X(bool bColor)
{
    TERGraphics &G = *m_Document->Graphics();
    const TSymbolPaint P(*this, bColor);
    const auto [L, T, W, H] = BoxSides(PPosition());
    // A complete category needs room for a second line: with a height of 100 the circle is 90
    // across and the lines lie at 90 and 100. Otherwise the circle takes the full height and
    // stands on the single line.
    const double d = CompleteCategory ? 0.9 * H : H;
    const QRectF Circle(L + (W - d) / 2, T, d, d);
    G.FillEllipse(P.Brush, Circle);
    G.DrawEllipse(P.Pen, Circle);
    if (CompleteCategory)
        G.DrawLine(P.Pen, QPointF(L, T + 0.9 * H), QPointF(L + W, T + 0.9 * H));
    G.DrawLine(P.Pen, QPointF(L, T + H), QPointF(L + W, T + H));
}
