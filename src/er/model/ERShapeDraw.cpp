// Layout and drawing of shapes: thirteen figures, a text in one of nine
// places and a picture under the figure.
#include "core/Colors.h"
#include "er/model/ERDocument.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERPageKinds.h"

#include <QImage>
#include <QPainterPath>

#include <algorithm>
#include <optional>

namespace {

constexpr TColor clAttention = 10495;

// The picture of a shape, or none when the file gives no picture.
const QImage *PictureOf(TERDocument &Doc, const QString &sFileName)
{
    if (sFileName.isEmpty())
        return nullptr;
    const QImage *Image = Doc.ImageCache().GetImage(sFileName);
    return Image && Image->width() > 0 && Image->height() > 0 ? Image : nullptr;
}

// Fills then outlines each part of a figure with what the shape has of a
// brush and a pen; strokes are drawn only with a pen.
class TFigure
{
public:
    TFigure(TERGraphics &G, std::optional<TERBrush> Brush, std::optional<TERPen> Pen)
        : m_G(G)
        , m_Brush(std::move(Brush))
        , m_Pen(std::move(Pen))
    {
    }

    // The outline comes after the fill, which would otherwise cover the inner half of the pen's
    // width. The other methods that use both keep this order.
    void Rect(const QRectF &R) const
    {
        if (m_Brush)
            m_G.FillRect(*m_Brush, R);
        if (m_Pen)
            m_G.DrawRect(*m_Pen, R);
    }
    void Ellipse(const QRectF &R) const
    {
        if (m_Brush)
            m_G.FillEllipse(*m_Brush, R);
        if (m_Pen)
            m_G.DrawEllipse(*m_Pen, R);
    }
    void Polygon(const QList<QPointF> &Points) const
    {
        if (m_Brush)
            m_G.FillPolygon(*m_Brush, Points);
        if (m_Pen)
            m_G.DrawPolygon(*m_Pen, Points);
    }
    void Path(const QPainterPath &P) const
    {
        if (m_Brush)
            m_G.FillPath(*m_Brush, P);
        if (m_Pen)
            m_G.DrawPath(*m_Pen, P);
    }
    void RoundRect(const QRectF &R, double w, double h) const
    {
        if (m_Brush)
            FillRoundRect(m_G, *m_Brush, R, w, h);
        if (m_Pen)
            DrawRoundRect(m_G, *m_Pen, R, w, h);
    }
    // The brush alone, for a figure whose border must not be drawn.
    void Fill(const QRectF &R) const
    {
        if (m_Brush)
            m_G.FillRect(*m_Brush, R);
    }
    void Stroke(QPointF P1, QPointF P2) const
    {
        if (m_Pen)
            m_G.DrawLine(*m_Pen, P1, P2);
    }
    void StrokeRect(const QRectF &R) const
    {
        if (m_Pen)
            m_G.DrawRect(*m_Pen, R);
    }
    void StrokePath(const QPainterPath &P) const
    {
        if (m_Pen)
            m_G.DrawPath(*m_Pen, P);
    }

private:
    // Held by reference, so a figure must not outlive the graphics it draws on.
    TERGraphics &m_G;
    // An empty brush or pen switches off that half of the work, which spares DrawFigure from
    // testing for either.
    std::optional<TERBrush> m_Brush;
    std::optional<TERPen> m_Pen;
};

// Draws one figure in proportion to its box, so resizing the box stretches the figure. The
// exceptions are the circle of stRound, the head of stStickMan and the corner radii.
void DrawFigure(const TFigure &F, TERShapeType Type, const QRectF &Box, double nRoundCorner)
{
    const double L = Box.left();
    const double T = Box.top();
    const double W = Box.width();
    const double H = Box.height();
    // Turns fractions of the box into a point: in a box 200 by 100 at (10, 20), P(0.5, 1) is (110,
    // 120).
    const auto P = [&](double fx, double fy) { return QPointF(L + fx * W, T + fy * H); };
    switch (Type) {
    case stRectangle:
        F.Rect(Box);
        break;
    case stRoundRect:
        F.RoundRect(Box, nRoundCorner, nRoundCorner);
        break;
    case stEllipse:
        F.Ellipse(Box);
        break;
    case stRound: {
        // The shorter side gives the diameter, and the circle stays at the top left: a box 200 by
        // 100 holds a circle of 100 at its left end.
        const double d = std::min(W, H);
        F.Ellipse(QRectF(L, T, d, d));
        break;
    }
    case stCross:
        // The whole box is filled, but just the two diagonals are stroked, so no border appears.
        F.Fill(Box);
        F.Stroke(P(0, 0), P(1, 1));
        F.Stroke(P(1, 0), P(0, 1));
        break;
    case stStickMan: {
        // The head's radius is an eighth of the height. For a height of 240 the head takes 0 to
        // 60, the arms are at 90, the trunk ends at 160 and the legs reach 240.
        const double c = H / 8;
        const double x0 = L + W / 2;
        F.Ellipse(QRectF(x0 - c, T, 2 * c, 2 * c));
        F.Stroke(QPointF(L, T + 3 * c), QPointF(L + W, T + 3 * c));
        F.Stroke(QPointF(x0, T + 2 * c), QPointF(x0, T + 2 * H / 3));
        F.Stroke(QPointF(x0, T + 2 * H / 3), P(0, 1));
        F.Stroke(QPointF(x0, T + 2 * H / 3), P(1, 1));
        break;
    }
    case stAllowUpper:
        // The points run round from the tip, with the head one third of the length and the shaft
        // the middle third of the width. The other three arrows are the same figure turned.
        F.Polygon({P(0.5, 0), P(1, 1 / 3.0), P(2 / 3.0, 1 / 3.0), P(2 / 3.0, 1), P(1 / 3.0, 1), P(1 / 3.0, 1 / 3.0),
            P(0, 1 / 3.0)});
        break;
    case stAllowLower:
        F.Polygon({P(0.5, 1), P(1, 2 / 3.0), P(2 / 3.0, 2 / 3.0), P(2 / 3.0, 0), P(1 / 3.0, 0), P(1 / 3.0, 2 / 3.0),
            P(0, 2 / 3.0)});
        break;
    case stAllowLeft:
        F.Polygon({P(0, 0.5), P(1 / 3.0, 0), P(1 / 3.0, 1 / 3.0), P(1, 1 / 3.0), P(1, 2 / 3.0), P(1 / 3.0, 2 / 3.0),
            P(1 / 3.0, 1)});
        break;
    case stAllowRight:
        F.Polygon({P(1, 0.5), P(2 / 3.0, 0), P(2 / 3.0, 1 / 3.0), P(0, 1 / 3.0), P(0, 2 / 3.0), P(2 / 3.0, 2 / 3.0),
            P(2 / 3.0, 1)});
        break;
    case stDatabase: {
        // The two end ellipses are each a fifth of the height, so their middles lie at 0.1 and
        // 0.9, where the straight sides join them.
        const QRectF Top(L, T, W, 0.2 * H);
        const QRectF Bottom(L, T + 0.8 * H, W, 0.2 * H);
        QPainterPath Body;
        Body.arcMoveTo(Top, 180);
        ERArcTo(Body, Top, 180, 180);
        Body.lineTo(P(1, 0.9));
        ERArcTo(Body, Bottom, 0, 180);
        Body.lineTo(P(0, 0.1));
        Body.closeSubpath();
        F.Path(Body);
        // The half of the top ellipse that Body leaves out. It is stroked without a fill, as the
        // body is already filled.
        QPainterPath Rim;
        Rim.arcMoveTo(Top, 0);
        ERArcTo(Rim, Top, 0, 180);
        F.StrokePath(Rim);
        break;
    }
    case stMail:
        F.Rect(Box);
        F.Stroke(P(0, 0), P(0.5, 0.7));
        F.Stroke(P(1, 0), P(0.5, 0.7));
        // The lower folds stop at the flap: at 0.357 across, the flap line is 0.357 / 0.5 * 0.7,
        // or about 0.5, down.
        F.Stroke(P(0, 1), P(0.357, 0.5));
        F.Stroke(P(1, 1), P(0.643, 0.5));
        break;
    case stWindow: {
        F.RoundRect(Box, 0.03 * W, 0.03 * W);
        F.Stroke(P(0, 0.2), P(1, 0.2));
        // The lines from here on make a strip of three buttons hanging from the top edge, holding
        // a bar, a box and a cross. They stay above the title line at 0.2.
        F.Stroke(P(0.7, 0), P(0.7, 0.15));
        F.Stroke(P(0.785, 0), P(0.785, 0.17));
        F.Stroke(P(0.87, 0), P(0.87, 0.17));
        F.Stroke(P(0.99, 0), P(0.99, 0.15));
        F.Stroke(P(0.71, 0.17), P(0.98, 0.17));
        F.Stroke(P(0.98, 0.17), P(0.99, 0.15));
        F.Stroke(P(0.71, 0.17), P(0.7, 0.15));
        F.Stroke(P(0.72, 0.14), P(0.765, 0.14));
        F.StrokeRect(QRectF(P(0.805, 0.03), QSizeF(0.045 * W, 0.11 * H)));
        F.Stroke(P(0.9, 0.03), P(0.96, 0.14));
        F.Stroke(P(0.96, 0.03), P(0.9, 0.14));
        break;
    }
    }
}

} // namespace

// Gives a shape with a picture the picture's proportions, keeping its width. The base class goes
// first, so the height set here is the one that lasts.
void TERShape::Fit()
{
    TERPageObject::Fit();
    if (!m_Document)
        return;
    // A picture that cannot be read keeps the stored height.
    const QImage *Image = PictureOf(*m_Document, ImageFileName);
    if (!Image)
        return;
    TERPosition &PP = PPosition();
    // A picture of 400 by 300 in a shape 200 wide gives a height of 150. The logical height is
    // updated as well, so the stored size agrees with the pixels.
    PP.Height = static_cast<float>(static_cast<double>(Image->height()) / Image->width() * PP.Width);
    LPosition().Height = static_cast<float>(m_Document->P2L(PP.Height));
}

// Paints in layers: picture, figure, text, the mark for a picture that could not be read, then the
// focus extras. Later layers cover earlier ones, so the order matters.
void TERShape::Draw(bool bIsFocus, bool bColor, bool)
{
    if (!IsOnCurrentPage() || !m_Document->Graphics())
        return;
    TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    const auto [L, T, W, H] = BoxSides(PPosition());
    const QRectF Box(L, T, W, H);

    bool bPicture = false;
    if (const QImage *Image = PictureOf(Doc, ImageFileName)) {
        // The height follows from the picture and not from the box, so the image is not distorted
        // even if the two differ.
        G.DrawImage(*Image, QRectF(L, T, W, W * Image->height() / Image->width()));
        bPicture = true;
    }

    std::optional<TERPen> Pen;
    // With no line type or a width of 0 the pen stays empty, and TFigure then draws no strokes.
    if (LineType != ltNone && LineWidth != 0) {
        TERPen Outline;
        Outline.Color = bColor ? LineColor : GrayscaleColor(LineColor);
        // LineWidth counts half pixels at 96 DPI and full scale, so a width of 2 draws 1 pixel.
        Outline.Width = static_cast<float>(LineWidth * Doc.DPI() / 96.0 * Doc.Scale() / 200.0);
        Outline.Dash = ERDashPattern(LineType);
        Pen = Outline;
    }
    std::optional<TERBrush> Brush;
    // An alpha of 0 means no fill, which lets the picture show through the figure.
    if (BrushAlpha != 0) {
        TERBrush Fill;
        Fill.Color = bColor ? BrushColor : GrayscaleColor(BrushColor);
        Fill.Alpha = BrushAlpha;
        Brush = Fill;
    }
    // Text shrinks with the zoom: size 10 at 50 percent gives 10 * 0.5 * 0.92 = 4.6 points.
    const double nTextPoints = FontSize * Doc.Scale() / 100.0 * 0.92;
    const TERFontStyle Style{FontBold, FontItalic, FontUnderline};

    DrawFigure(TFigure(G, Brush, Pen), ShapeType, Box, Doc.L2P(RoundRectR));

    if (!Text.isEmpty()) {
        G.SetFont(FontName, nTextPoints, Doc.DPI(), Style);
        const double m = Doc.L2P(10);
        TERStringFormat Format;
        // TextAlign counts the nine places row by row from 0: 5 gives 2 across and 1 down.
        Format.Alignment = static_cast<TERStringFormat::TAlignment>(TextAlign % 3);
        Format.LineAlignment = static_cast<TERStringFormat::TAlignment>(TextAlign / 3);
        G.DrawString(Text, Box.adjusted(m, m, -m, -m), Format, bColor ? FontColor : GrayscaleColor(FontColor));
    }

    // A file is named but gave no usable picture, so a crossed frame is drawn over the shape, its
    // cross running from 5 to 95 percent of the box.
    if (!ImageFileName.isEmpty() && !bPicture) {
        TERPen Mark;
        Mark.Color = clAttention;
        Mark.Width = static_cast<float>(Doc.DPI() / 96.0 * Doc.Scale() / 100.0);
        DrawRoundRect(G, Mark, Box, W / 20, W / 20);
        G.DrawLine(Mark, QPointF(L + W / 20, T + H / 20), QPointF(L + 19 * W / 20, T + 19 * H / 20));
        G.DrawLine(Mark, QPointF(L + 19 * W / 20, T + H / 20), QPointF(L + W / 20, T + 19 * H / 20));
    }

    if (bIsFocus) {
        if (!ImageFileName.isEmpty()) {
            // The font must be set before the width is measured, or the name would not be centred
            // under the box.
            G.SetFont(FontName, nTextPoints, Doc.DPI(), Text.isEmpty() ? TERFontStyle() : Style);
            const double w = G.StringWidth(ImageFileName);
            G.DrawString(ImageFileName, QPointF(L + W / 2 - w / 2, T + H + 4),
                bColor ? clBlack : GrayscaleColor(FontColor));
        }
        DrawHandles();
    }
}
