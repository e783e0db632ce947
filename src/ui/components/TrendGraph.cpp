/*
 * Draws a line chart into the image m_Bitmap and answers the mouse from what that drawing left
 * behind. Repaint() fits the value axis, redraws the image and schedules a paint; paintEvent()
 * then only copies the image. While drawing, DrawChart() stores each legend item's rectangle in
 * its series and the plot's edges in m_xMin and m_xMax, and the mouse handlers look positions up
 * in these. Changes to series, axes, caption or samples do not show until Repaint() or Draw()
 * runs.
 */
#include "ui/components/TrendGraph.h"

#include "ui/components/GDIPlusHelper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

// The first colour serves axes, grid and value labels, the second the background, the third the
// cross over a hidden series' legend line, the fourth the frame around the legend item under the
// mouse.
constexpr TColor PenColor = 0x559955;
constexpr TColor BrushColor = 0xF2F2F2;
constexpr TColor CrossColor = 0x004BFF;
constexpr TColor HoverColor = 0xDD5555;

// Steps a scale from its start while within the end; nothing for a step that
// would never get there.
template<typename F>
void ForEachStep(double from, double to, double step, F &&f)
{
    // Written as !(step > 0) so that NaN is refused along with zero and negative steps.
    if (!(step > 0) || !std::isfinite(step))
        return;
    for (int i = 0;; ++i) {
        // Multiplying instead of adding up keeps rounding errors from growing with the number of
        // steps.
        const double v = from + i * step;
        // The small tolerance keeps the last line when rounding puts it just past the end: 0 to 40
        // by 10 gives 0, 10, 20, 30 and 40. The end must be finite, or the loop would not stop.
        if (v > to + 1e-6 * step)
            break;
        f(v);
    }
}

} // namespace

const QString TTrendGraph::LegendHint =
    QStringLiteral("凡例をクリックすると表示/非表示を切り替えることができます。");

TTrendGraph::TTrendGraph(QWidget *parent)
    : QWidget(parent)
    , m_PenColor(ColorToQColor(PenColor))
    , m_BrushColor(ColorToQColor(BrushColor))
{
    // Without tracking, move events come only while a button is held, and neither the legend frame
    // nor the tool tip would follow the mouse.
    setMouseTracking(true);
    // Qt then erases nothing before a paint, so paintEvent() has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TTrendGraph::~TTrendGraph() = default;

TSeries &TTrendGraph::AddSeries(const QString &sDisplayName, const QString &sDataName, TColor clColor)
{
    // The list holds pointers, so the returned reference stays valid when later series make the
    // vector grow.
    m_SeriesList.push_back(std::make_unique<TSeries>(sDisplayName, sDataName, clColor));
    return *m_SeriesList.back();
}

// The free function does the work; without the leading :: the name would find this member instead.
void TTrendGraph::FitAxesY()
{
    ::FitAxesY(m_SeriesList, m_AxesX, m_AxesY, m_Sources);
}

QString TTrendGraph::DataText() const
{
    // Covers hidden series and samples older than the plotted ones too, unlike the picture.
    return TrendDataText(m_SeriesList, m_Sources);
}

void TTrendGraph::CopyToClipboardGraph() const
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(m_Bitmap);
}

void TTrendGraph::CopyToClipboardData() const
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(DataText());
}

void TTrendGraph::EnsureBitmap(int nWidth, int nHeight)
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = QSize(nWidth, nHeight) * ratio;
    if (m_Bitmap.size() == size)
        return;
    m_Bitmap = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_Bitmap.setDevicePixelRatio(ratio);
}

void TTrendGraph::Draw(QPainter &Canvas, int nWidth, int nHeight, bool bBuffered)
{
    if (!bBuffered) {
        DrawChart(Canvas, nWidth, nHeight, false);
        return;
    }
    EnsureBitmap(nWidth, nHeight);
    {
        // The block ends this painter before the image is used as a source.
        QPainter painter(&m_Bitmap);
        DrawChart(painter, nWidth, nHeight, false);
    }
    Canvas.drawImage(0, 0, m_Bitmap);
}

void TTrendGraph::Draw()
{
    // An image without width or height is null, and no painter can work on it.
    if (width() <= 0 || height() <= 0)
        return;
    EnsureBitmap(width(), height());
    QPainter painter(&m_Bitmap);
    DrawChart(painter, width(), height(), true);
}

void TTrendGraph::Repaint()
{
    // The fit comes first because DrawChart() reads the axis limits, and the drawing comes before
    // the scheduled paint that copies it.
    FitAxesY();
    Draw();
    update();
}

// Takes its margins from text sizes: seven digit widths on the left for the value labels, 1.3 text
// heights on top for caption and legend. Axes and grid are drawn first and the series last, so the
// lines lie over the grid.
void TTrendGraph::DrawChart(QPainter &Canvas, int nWidth, int nHeight, bool bOwnCanvas)
{
    TGPGraphics2 g(Canvas);
    const qreal ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const QFont base = font();
    QFont F(base.family());
    // Qt reports a point size of -1 for a font set in pixels; 9 points stand in then.
    F.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : 9);
    QFont S(F);
    S.setPointSizeF(F.pointSizeF() * 0.7);
    const qreal d = g.StringWidth(QStringLiteral("12345678901234567890"), F) / 20;
    const qreal h = g.StringHeight(QStringLiteral("A"), F);
    const qreal hs = g.StringHeight(QStringLiteral("A"), S);

    Canvas.fillRect(QRectF(0, 0, nWidth, nHeight), m_BrushColor);

    const qreal left = 7 * d;
    const qreal right = nWidth - 1;
    const qreal top = 1.3 * h;
    const qreal bottom = nHeight - 1;
    const int nCount = m_AxesX.Count;
    const double range = double(m_AxesY.Max) - m_AxesY.Min;
    // An empty, reversed or non-finite range leaves out value grid and series, while the caption
    // and legend are still drawn.
    const bool bValues = range > 0 && std::isfinite(range);
    const qreal xStep = nCount > 0 ? (right - left) / nCount : 0;
    const qreal yStep = bValues ? (bottom - top) / range : 0;
    if (bOwnCanvas) {
        // Only the control's own drawing sets these, so a drawing for another device does not
        // shift the tool tip lookup.
        m_xMin = left;
        m_xMax = right;
    }

    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QPen(m_PenColor, 1));
    Canvas.drawLine(QPointF(right, top), QPointF(right, bottom));
    Canvas.drawLine(QPointF(right, bottom), QPointF(left, bottom));
    Canvas.drawLine(QPointF(left, bottom), QPointF(left, top));

    if (nCount > 0) {
        // xStep is the width of one sample. With a Count of 100, a SubScale of 1 and a Scale of 10
        // this gives 101 short ticks, then 11 full grid lines.
        ForEachStep(0, nCount, m_AxesX.SubScale, [&](double i) {
            Canvas.drawLine(QPointF(left + i * xStep, bottom), QPointF(left + i * xStep, bottom - 3));
        });
        ForEachStep(0, nCount, m_AxesX.Scale, [&](double i) {
            Canvas.drawLine(QPointF(left + i * xStep, bottom), QPointF(left + i * xStep, top));
        });
    }
    if (bValues) {
        // FitAxesY() makes both scales equal, and ticks would then coincide with the grid lines.
        if (m_AxesY.SubScale != m_AxesY.Scale)
            ForEachStep(m_AxesY.Min, m_AxesY.Max, m_AxesY.SubScale, [&](double v) {
                Canvas.drawLine(QPointF(right, bottom - v * yStep), QPointF(right - 3, bottom - v * yStep));
            });
        ForEachStep(m_AxesY.Min, m_AxesY.Max, m_AxesY.Scale, [&](double v) {
            const qreal y = bottom - v * yStep;
            // The first step is exactly Min, so the comparison reliably leaves the bottom line
            // without a label.
            if (v != m_AxesY.Min) {
                const QString label = TrendValueText(v);
                g.DrawString(label, S, left - g.StringWidth(label, S), y - hs / 2, m_PenColor);
            }
            Canvas.setPen(QPen(m_PenColor, 1));
            Canvas.drawLine(QPointF(right, y), QPointF(left, y));
        });
    }

    g.DrawString(m_sCaption, F, 2, 0, Qt::black);
    qreal x = 2 + g.StringWidth(m_sCaption + QStringLiteral("AAAAAA"), F);
    const qreal a = g.StringWidth(QStringLiteral("A"), F);
    const qreal lineWidth = ppi * 2 / 96;
    for (size_t i = 0; i < m_SeriesList.size(); ++i) {
        TSeries &series = *m_SeriesList[i];
        // The width is not known until the name has been measured, so it is filled in below.
        series.m_LegendsRect = QRectF(x, 0, 0, h);
        Canvas.setRenderHint(QPainter::Antialiasing, false);
        Canvas.setPen(QPen(ColorToQColor(series.Color), lineWidth));
        Canvas.drawLine(QPointF(x, h / 2), QPointF(x + a, h / 2));
        // A hidden series keeps its legend item, crossed out, so that a click can bring it back.
        if (!series.Visible) {
            Canvas.setPen(QPen(ColorToQColor(CrossColor), lineWidth));
            Canvas.drawLine(QPointF(x + 0.2 * a, h / 2 - 0.3 * a), QPointF(x + 0.8 * a, h / 2 + 0.3 * a));
            Canvas.drawLine(QPointF(x + 0.2 * a, h / 2 + 0.3 * a), QPointF(x + 0.8 * a, h / 2 - 0.3 * a));
        }
        x += a + a / 2;
        g.DrawString(series.DisplayName, F, x, 0, Qt::black);
        x += g.StringWidth(series.DisplayName, F);
        series.m_LegendsRect.setWidth(x - series.m_LegendsRect.x());
        if (int(i) == m_nMouseOnSeriesIdx) {
            Canvas.setRenderHint(QPainter::Antialiasing, true);
            Canvas.setPen(QPen(ColorToQColor(HoverColor), ppi / 96));
            Canvas.setBrush(Qt::NoBrush);
            Canvas.drawRect(series.m_LegendsRect.adjusted(0, ppi / 96, 0, 0));
        }
        x += g.StringWidth(QStringLiteral("AA"), F);
    }

    if (!m_Sources || !bValues || nCount <= 0)
        return;
    // Only the newest Count samples are looked at, however long the list.
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    // Negative when there are fewer samples than slots: 30 samples with a Count of 100 give -70,
    // so the first 70 steps are skipped and the newest sample still lands in the last slot.
    const qsizetype offset = m_Sources->size() - nCount;
    const qreal slot = (right - left) / nCount;
    auto yOf = [&](float v) { return bottom - v / range * (bottom - top); };
    // Backwards, so that the first series is drawn last and lies on top.
    for (auto it = m_SeriesList.rbegin(); it != m_SeriesList.rend(); ++it) {
        const TSeries &series = **it;
        if (!series.Visible)
            continue;
        Canvas.setPen(QPen(ColorToQColor(series.Color), lineWidth));
        qreal lineX = left + slot / 2;
        // The loop header moves lineX on, so a skipped segment still takes up its slot. Points sit
        // in the middle of their slots.
        for (int j = 1; j < nCount; ++j, lineX += slot) {
            const qsizetype k = offset + j - 1;
            if (k < 0)
                continue;
            const TTrendSample &earlier = m_Sources->at(k);
            const TTrendSample &later = m_Sources->at(k + 1);
            const auto e = earlier.constFind(series.DataName);
            const auto l = later.constFind(series.DataName);
            // A series absent from either sample gets a gap here, not a line across it.
            if (e == earlier.cend() || l == later.cend())
                continue;
            const qreal y1 = yOf(*e);
            const qreal y2 = yOf(*l);
            // A value that cannot be placed skips its segment only.
            if (!std::isfinite(y1) || !std::isfinite(y2))
                continue;
            Canvas.drawLine(QPointF(lineX, y1), QPointF(lineX + slot, y2));
        }
    }
}

void TTrendGraph::paintEvent(QPaintEvent *)
{
    if (m_Bitmap.isNull())
        Draw();
    QPainter painter(this);
    painter.drawImage(rect(), m_Bitmap);
}

void TTrendGraph::resizeEvent(QResizeEvent *event)
{
    // The samples are unchanged, so the axis is not refitted, and Qt itself repaints after a
    // resize.
    Draw();
    QWidget::resizeEvent(event);
}

int TTrendGraph::SeriesAt(const QPointF &pos) const
{
    for (size_t i = 0; i < m_SeriesList.size(); ++i) {
        const QRectF &r = m_SeriesList[i]->m_LegendsRect;
        if (pos.x() >= r.left() && pos.x() <= r.right() && pos.y() >= r.top() && pos.y() <= r.bottom())
            return int(i);
    }
    return -1;
}

void TTrendGraph::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const QPointF pos = event->position();
    const int nIdx = SeriesAt(pos);
    if (nIdx != m_nMouseOnSeriesIdx) {
        // Stored before the redraw, since DrawChart() frames the item with this index.
        m_nMouseOnSeriesIdx = nIdx;
        Repaint();
    }
    QString hint;
    if (nIdx >= 0) {
        hint = LegendHint;
    } else if (m_Sources) {
        const int nSample = TrendSampleIndexAt(pos.x(), m_xMin, m_xMax, int(m_Sources->size()), m_AxesX.Count);
        if (nSample >= 0)
            hint = TrendHintText(m_SeriesList, m_Sources->at(nSample));
    }
    // The hint's lines are CR-separated; tool tips break at LF.
    hint.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (hint != toolTip()) {
        setToolTip(hint);
        // A tip already on screen would keep its old text; one not yet shown is left to Qt's usual
        // delay.
        if (QToolTip::isVisible())
            QToolTip::showText(event->globalPosition().toPoint(), hint, this);
    }
}

void TTrendGraph::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    const int nIdx = SeriesAt(event->position());
    if (nIdx < 0)
        return;
    m_SeriesList[size_t(nIdx)]->Visible = !m_SeriesList[size_t(nIdx)]->Visible;
    // The refit looks at visible series only, so hiding the one with the largest values lets the
    // others use the height.
    Repaint();
}

void TTrendGraph::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_nMouseOnSeriesIdx < 0)
        return;
    // No move event follows once the mouse has left, so the legend frame has to be removed here.
    m_nMouseOnSeriesIdx = -1;
    Repaint();
}
