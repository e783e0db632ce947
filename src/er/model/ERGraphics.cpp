/*
 * Carries out drawing calls through a QPainter and offers helpers for rounded rectangles and
 * clipped text. SetFont and SetTextHint lead to ApplyFont, which keeps the painter's font, the
 * metrics and the text cache in step. Measured widths and shaped lines are cached per font and
 * hint, so repeated texts cost little. Shapes set their own pen and brush first, so no call relies
 * on what an earlier one left behind. Single-line texts, lines and images that lie wholly outside
 * a device of known size are skipped.
 */
#include "er/model/ERGraphics.h"

#include "core/Colors.h"

#include <algorithm>

#include <QColor>
#include <QImage>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

QColor ColorToGPColor(TColor Color)
{
    const TColor rgb = ColorToRGB(Color);
    // Red sits in the lowest byte and blue in the third, so the value 255 becomes pure red.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Takes clockwise angles measured from the right-hand point of the ellipse: a start of 180 with a
// sweep of 90 runs from the left point to the top one.
void ERArcTo(QPainterPath &Path, const QRectF &Rect, double nStartAngle, double nSweepAngle)
{
    // Qt's angles run counter-clockwise.
    Path.arcTo(Rect, -nStartAngle, -nSweepAngle);
}

// w and h are the full diameters of the corner ellipses, not radii, and should not exceed the size
// of Rect, or the corners overlap. For a Rect 100 wide at x 0 with w 10, the straight top edge
// runs from 5 to 95. The outline goes clockwise from the left side of the top left corner.
QPainterPath RoundRectPath(const QRectF &Rect, double w, double h)
{
    const double x = Rect.x();
    const double y = Rect.y();
    const double r = x + Rect.width();
    const double b = y + Rect.height();
    QPainterPath Path;
    Path.setFillRule(Qt::OddEvenFill);
    Path.arcMoveTo(QRectF(x, y, w, h), 180);
    ERArcTo(Path, QRectF(x, y, w, h), 180, 90);
    Path.lineTo(r - w / 2, y);
    ERArcTo(Path, QRectF(r - w, y, w, h), 270, 90);
    Path.lineTo(r, b - h / 2);
    ERArcTo(Path, QRectF(r - w, b - h, w, h), 0, 90);
    Path.lineTo(x + w / 2, b);
    ERArcTo(Path, QRectF(x, b - h, w, h), 90, 90);
    Path.closeSubpath();
    return Path;
}

void DrawRoundRect(TERGraphics &Graphics, const TERPen &Pen, const QRectF &Rect, double w, double h)
{
    Graphics.DrawPath(Pen, RoundRectPath(Rect, w, h));
}

void FillRoundRect(TERGraphics &Graphics, const TERBrush &Brush, const QRectF &Rect, double w, double h)
{
    Graphics.FillPath(Brush, RoundRectPath(Rect, w, h));
}

void DrawTextFrom(TERGraphics &Graphics, const QString &sText, double x, double y, TColor Color, const QRectF &Rect)
{
    // The text may use the space from the given point to the bottom right corner of Rect; a point
    // at or below the bottom edge leaves no height and draws nothing.
    const QRectF Layout(QPointF(x, y), Rect.bottomRight());
    if (Layout.height() <= 0)
        return;
    Graphics.DrawString(sText, Layout, TERStringFormat(), Color);
}

namespace {

// Past this many kept texts of one font the font's cache starts again, so an
// editor open for days does not keep every text it ever showed.
constexpr qsizetype nMaxCachedTexts = 100000;

// A text of one line without tabs takes the quick paths of measuring and
// drawing.
bool IsSimpleLine(const QString &sText)
{
    return !sText.contains(QLatin1Char('\n')) && !sText.contains(QLatin1Char('\r')) && !sText.contains(QLatin1Char('\t'));
}

// Used both for measuring and for drawing text that is not a simple line, so that tabs take the
// same room in both.
constexpr int nTextFlags = Qt::TextExpandTabs;

// Devices of a fixed size: what lies wholly outside them is never seen.
QRectF FixedDeviceRect(const QPainter &Painter)
{
    const QPaintDevice *pDevice = Painter.device();
    if (!pDevice)
        return {};
    switch (pDevice->devType()) {
    case QInternal::Image:
    case QInternal::Pixmap:
    case QInternal::Widget:
        return QRectF(0, 0, pDevice->width(), pDevice->height());
    default:
        // The empty rectangle stands for an unknown size; IsOutside then reports false and
        // everything gets drawn.
        return {};
    }
}

} // namespace

TERPainterGraphics::TERPainterGraphics(QPainter &Painter, TERTextCache *pTextCache)
    : m_Painter(Painter)
    , m_Font(Painter.font())
    , m_Metrics(m_Font)
    , m_TextCaches(pTextCache ? *pTextCache : m_OwnTextCache)
    , m_DeviceRect(FixedDeviceRect(Painter))
{
    m_Painter.setRenderHint(QPainter::Antialiasing, true);
    // Set here already, because StringWidth and DrawString use this pointer and may be called
    // before a first SetFont.
    m_pTextCache = &m_TextCaches.m_Fonts[m_Font.key() + QString::number(m_TextHint)];
}

// The size is at least one pixel because QFont accepts no pixel size of zero. For example, 9
// points at 96 DPI give 12 pixels.
void TERPainterGraphics::SetFont(const QString &sFamily, double nPoints, int nDPI, TERFontStyle Style)
{
    // Pixels at the document's resolution, not the device's.
    const int nPixelSize = std::max(1, ERRound(nPoints * nDPI / 72.0));
    // Skips the costly font change if nothing differs. The painter's own font is compared too,
    // since restoring a saved painter state can bring back an older font while m_Font stays the
    // same.
    if (sFamily == m_sFamily && nPixelSize == m_nPixelSize && Style.bBold == m_Style.bBold
        && Style.bItalic == m_Style.bItalic && Style.bUnderline == m_Style.bUnderline && m_Painter.font() == m_Font)
        return;
    m_sFamily = sFamily;
    m_nPixelSize = nPixelSize;
    m_Style = Style;
    ApplyFont();
}

void TERPainterGraphics::SetTextHint(TERAntiAliasType Hint)
{
    m_TextHint = Hint;
    ApplyFont();
}

// The painter's font, m_Font, m_Metrics and m_pTextCache have to change together; otherwise widths
// of one font would be stored and found under another. Without a family name it starts from the
// painter's current font, and without a pixel size it keeps that font's size.
void TERPainterGraphics::ApplyFont()
{
    QFont Font = m_sFamily.isEmpty() ? m_Painter.font() : QFont(m_sFamily);
    if (m_nPixelSize > 0)
        Font.setPixelSize(m_nPixelSize);
    Font.setBold(m_Style.bBold);
    Font.setItalic(m_Style.bItalic);
    Font.setUnderline(m_Style.bUnderline);
    switch (m_TextHint) {
    case aaNone:
        Font.setStyleStrategy(QFont::NoAntialias);
        Font.setHintingPreference(QFont::PreferDefaultHinting);
        break;
    case aaAntiAlias:
        // Grey-scale smoothing, the same on every screen and in print.
        Font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
        Font.setHintingPreference(QFont::PreferDefaultHinting);
        break;
    case aaClearType:
        // Sub-pixel smoothing fitted to the pixel grid.
        Font.setStyleStrategy(QFont::PreferAntialias);
        Font.setHintingPreference(QFont::PreferFullHinting);
        break;
    }
    m_Painter.setFont(Font);
    m_Painter.setRenderHint(QPainter::TextAntialiasing, m_TextHint != aaNone);
    m_Font = Font;
    m_Metrics = QFontMetricsF(m_Font);
    // The key leaves out the hinting preference, which changes advances.
    m_pTextCache = &m_TextCaches.m_Fonts[m_Font.key() + QString::number(m_TextHint)];
}

bool TERPainterGraphics::IsOutside(const QRectF &Box) const
{
    if (m_DeviceRect.isEmpty())
        return false;
    // The box is mapped through the painter's transform first, because the device rectangle is in
    // device units while callers pass drawing coordinates.
    return !m_Painter.combinedTransform().mapRect(Box).intersects(m_DeviceRect);
}

double TERPainterGraphics::StringWidth(const QString &sText) const
{
    const auto Found = m_pTextCache->Widths.constFind(sText);
    if (Found != m_pTextCache->Widths.cend())
        return *Found;
    const double nWidth = IsSimpleLine(sText) ? m_Metrics.horizontalAdvance(sText) : m_Metrics.size(nTextFlags, sText).width();
    // Emptying the cache before the insert keeps the new width in it and bounds its size.
    if (m_pTextCache->Widths.size() >= nMaxCachedTexts)
        m_pTextCache->Widths.clear();
    m_pTextCache->Widths.insert(sText, nWidth);
    return nWidth;
}

// For a simple line the height depends on the font alone, so an empty text is as high as a full
// one.
double TERPainterGraphics::StringHeight(const QString &sText) const
{
    return IsSimpleLine(sText) ? m_Metrics.height() : m_Metrics.size(nTextFlags, sText).height();
}

// Point is the top left corner of the text. Simple lines are drawn from cached glyphs; texts with
// line breaks or tabs go through QPainter's own layout.
void TERPainterGraphics::DrawString(const QString &sText, QPointF Point, TColor Color)
{
    if (!IsSimpleLine(sText)) {
        m_Painter.setPen(ColorToGPColor(Color));
        m_Painter.drawText(QRectF(Point, m_Metrics.size(nTextFlags, sText)),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | nTextFlags, sText);
        return;
    }
    // A margin of one line height all round covers glyphs reaching past
    // their advance.
    const double h = m_Metrics.height();
    if (IsOutside(QRectF(Point, QSizeF(StringWidth(sText), h)).adjusted(-h, -h, h, h)))
        return;
    m_Painter.setPen(ColorToGPColor(Color));
    QHash<QString, TShapedLine> &Lines = m_pTextCache->Lines;
    // The text alone is the key: the colour comes from the pen at drawing time, so one shaped line
    // serves all colours.
    auto Found = Lines.find(sText);
    if (Found == Lines.end()) {
        if (Lines.size() >= nMaxCachedTexts)
            Lines.clear();
        QTextLayout Layout(sText, m_Font);
        Layout.beginLayout();
        const QTextLine Line = Layout.createLine();
        Layout.endLayout();
        Found = Lines.insert(sText, {Layout.glyphRuns(), Line.ascent()});
    }
    // The baseline sits one ascent of the font below the point, even where a
    // fallback font for some characters makes the line taller.
    const QPointF Origin = Point + QPointF(0, m_Metrics.ascent() - Found->nAscent);
    for (const QGlyphRun &Run : std::as_const(Found->Runs))
        m_Painter.drawGlyphRun(Origin, Run);
}

void TERPainterGraphics::DrawString(const QString &sText, const QRectF &Rect, const TERStringFormat &Format, TColor Color)
{
    static constexpr Qt::AlignmentFlag horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr Qt::AlignmentFlag vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // The formats index the tables above directly, so their values must be 0 to 2 in the order of
    // the entries.
    int nFlags = horizontal[Format.Alignment] | vertical[Format.LineAlignment] | nTextFlags;
    if (!Format.bNoWrap)
        nFlags |= Qt::TextWordWrap;
    if (Format.bNoClip)
        nFlags |= Qt::TextDontClip;
    QString sShown = sText;
    if (Format.bEllipsis) {
        // Each line that does not fit ends with an ellipsis.
        QStringList lines = sText.split(QLatin1Char('\n'));
        // Lines are cut one by one, since eliding the whole text at once would treat it as a
        // single line. Wrapping is switched off afterwards because the cut lines fit the width.
        for (QString &sLine : lines)
            sLine = m_Metrics.elidedText(sLine, Qt::ElideRight, Rect.width());
        sShown = lines.join(QLatin1Char('\n'));
        nFlags &= ~Qt::TextWordWrap;
    }
    m_Painter.setPen(ColorToGPColor(Color));
    m_Painter.drawText(Rect, nFlags, sShown);
}

// Clears the brush as well, or an outline would be filled with the brush of the previous fill.
void TERPainterGraphics::UsePen(const TERPen &Pen)
{
    QPen QtPen(ColorToGPColor(Pen.Color));
    QtPen.setWidthF(Pen.Width);
    if (!Pen.Dash.isEmpty())
        QtPen.setDashPattern(Pen.Dash);
    m_Painter.setPen(QtPen);
    m_Painter.setBrush(Qt::NoBrush);
}

void TERPainterGraphics::UseBrush(const TERBrush &Brush)
{
    // Without this the last pen would draw an outline round the filled shape.
    m_Painter.setPen(Qt::NoPen);
    const auto Translucent = [&Brush](TColor Color) {
        QColor QtColor = ColorToGPColor(Color);
        // Keeps the alpha in the range QColor accepts: 300 becomes 255 and -5 becomes 0.
        QtColor.setAlpha(std::clamp(Brush.Alpha, 0, 255));
        return QtColor;
    };
    if (Brush.bGradient) {
        // The colours run from left to right across GradientRect, whatever its height; parts of a
        // shape beyond it take the nearest end colour.
        QLinearGradient Gradient(Brush.GradientRect.topLeft(), Brush.GradientRect.topRight());
        Gradient.setColorAt(0, Translucent(Brush.Color));
        Gradient.setColorAt(1, Translucent(Brush.Color2));
        m_Painter.setBrush(Gradient);
    } else {
        m_Painter.setBrush(Translucent(Brush.Color));
    }
}

void TERPainterGraphics::DrawLine(const TERPen &Pen, QPointF P1, QPointF P2)
{
    // The margin gives the box an area. A level line has no height, and QRectF::intersects reports
    // false for such a box, so the line would be skipped; a pen of 0.5 makes the box 5 high.
    const double w = Pen.Width + 2;
    if (IsOutside(QRectF(P1, P2).normalized().adjusted(-w, -w, w, w)))
        return;
    UsePen(Pen);
    m_Painter.drawLine(P1, P2);
}

void TERPainterGraphics::DrawRect(const TERPen &Pen, const QRectF &Rect)
{
    UsePen(Pen);
    m_Painter.drawRect(Rect);
}

void TERPainterGraphics::FillRect(const TERBrush &Brush, const QRectF &Rect)
{
    UseBrush(Brush);
    m_Painter.drawRect(Rect);
}

void TERPainterGraphics::DrawEllipse(const TERPen &Pen, const QRectF &Rect)
{
    UsePen(Pen);
    m_Painter.drawEllipse(Rect);
}

void TERPainterGraphics::FillEllipse(const TERBrush &Brush, const QRectF &Rect)
{
    UseBrush(Brush);
    m_Painter.drawEllipse(Rect);
}

void TERPainterGraphics::DrawPolygon(const TERPen &Pen, const QList<QPointF> &Points)
{
    // QPainter joins the last point to the first, so callers need not repeat it.
    UsePen(Pen);
    m_Painter.drawPolygon(Points.constData(), static_cast<int>(Points.size()));
}

void TERPainterGraphics::FillPolygon(const TERBrush &Brush, const QList<QPointF> &Points)
{
    UseBrush(Brush);
    m_Painter.drawPolygon(Points.constData(), static_cast<int>(Points.size()));
}

void TERPainterGraphics::DrawPath(const TERPen &Pen, const QPainterPath &Path)
{
    UsePen(Pen);
    m_Painter.drawPath(Path);
}

void TERPainterGraphics::FillPath(const TERBrush &Brush, const QPainterPath &Path)
{
    UseBrush(Brush);
    m_Painter.drawPath(Path);
}

void TERPainterGraphics::SetClip(const QRectF &Rect)
{
    // Within the clip of the caller (a part of the page being redrawn),
    // which the reset brings back.
    m_Painter.save();
    m_Painter.setClipRect(Rect, m_Painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

// Needs exactly one earlier SetClip. It brings back the painter's pen, brush and font as well as
// its clip, but not m_Font, which is why SetFont compares the two.
void TERPainterGraphics::ResetClip()
{
    m_Painter.restore();
}

void TERPainterGraphics::DrawImage(const QImage &Image, const QRectF &Rect)
{
    if (IsOutside(Rect))
        return;
    // Saving the state confines the smooth scaling to this image. The image is stretched to fill
    // Rect, so the caller has to keep the proportions.
    m_Painter.save();
    m_Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_Painter.drawImage(Rect, Image);
    m_Painter.restore();
}

void TERPainterGraphics::DrawHandle(QPointF Point, TColor Color)
{
    m_Painter.setPen(Qt::NoPen);
    m_Painter.setBrush(ColorToGPColor(Color));
    // A square of 5 centred on the pixel at Point: for x 100 it runs from 98 to 103. Its size in
    // drawing units is fixed and does not depend on the document's zoom.
    m_Painter.drawRect(QRectF(Point.x() - 2, Point.y() - 2, 5, 5));
}
