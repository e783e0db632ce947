/*
 * Renders a gradient into a cached image and paints the widget from it. The setters only store a
 * value and ask for a repaint; the work waits until paintEvent or Bitmap calls UpdateBitmap. That
 * compares the resolved colours, the direction and the size with those of the last rendering and
 * picks one of two renderers when something differs.
 */
#include "ui/components/GradationBox.h"

#include <QPainter>

namespace {

QColor ToQColor(TColor rgb)
{
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Channel c of a + num x (b - a) / den, truncated toward zero, low 8 bits.
int Mix(int a, int b, int num, int den)
{
    // The product comes before the division to keep precision: from 200 to 100 at step 1 of 3,
    // -100 / 3 gives -33 and the result is 167.
    return (a + num * (b - a) / den) & 0xFF;
}

TColor MixColor(TColor a, TColor b, int num, int den)
{
    return RGBColor(Mix(GetRValue(a), GetRValue(b), num, den), Mix(GetGValue(a), GetGValue(b), num, den),
                    Mix(GetBValue(a), GetBValue(b), num, den));
}

// A linear fade from s to e along the rows (vertical) or columns: the first
// line is s and the last e.
QImage RenderLinear(QSize size, TColor s, TColor e, bool bVertical)
{
    QImage image(size, QImage::Format_RGB32);
    const int nSteps = bVertical ? size.height() : size.width();
    QPainter painter(&image);
    for (int i = 0; i < nSteps; ++i) {
        const QColor c = ToQColor(MixColor(s, e, i, std::max(1, nSteps - 1)));
        if (bVertical)
            painter.fillRect(0, i, size.width(), 1, c);
        else
            painter.fillRect(i, 0, 1, size.height(), c);
    }
    return image;
}

} // namespace

TGradationBox::TGradationBox(QWidget *pParent)
    : QWidget(pParent)
{
    // The image covers the whole widget, so Qt need not erase the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradationBox::SetColor1(TColor color)
{
    m_Color1 = color;
    update();
}

void TGradationBox::SetColor2(TColor color)
{
    m_Color2 = color;
    update();
}

void TGradationBox::SetColor3(TColor color)
{
    m_Color3 = color;
    if (m_Direction == diVerticalHorizon)
        update();
}

void TGradationBox::SetColor4(TColor color)
{
    m_Color4 = color;
    if (m_Direction == diVerticalHorizon)
        update();
}

void TGradationBox::SetDirection(diDirection direction)
{
    m_Direction = direction;
    update();
}

void TGradationBox::SetHighQualityOnly(bool bValue)
{
    m_bHighQualityOnly = bValue;
    update();
}

void TGradationBox::SetReverse(bool bValue)
{
    m_bReverse = bValue;
    update();
}

const QImage &TGradationBox::Bitmap()
{
    UpdateBitmap();
    return m_Bitmap;
}

QImage TGradationBox::RenderVerticalHorizon(QSize size, TColor s, TColor e, TColor c3, TColor c4)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return image;
    QPainter painter(&image);
    for (int y = 0; y < h; y += 8) {
        // The left edge fades from s to c3 and the right edge from e to c4; each row then blends
        // between the two. A block takes the colour of its top-left corner and the divisor is the
        // full extent, so the far corners are approached but not reached: with a height of 16, the
        // second row of blocks stands at 8 / 16, halfway.
        const TColor left = MixColor(s, c3, y, h);
        const TColor right = MixColor(e, c4, y, h);
        for (int x = 0; x < w; x += 8)
            painter.fillRect(x, y, 8, 8, ToQColor(MixColor(left, right, x, w)));
    }
    return image;
}

void TGradationBox::UpdateBitmap()
{
    // Reverse swaps the first two colours only. As the swapped values are what gets compared
    // below, the flag needs no stored copy of its own.
    const TColor s = ColorToRGB(m_bReverse ? m_Color2 : m_Color1);
    const TColor e = ColorToRGB(m_bReverse ? m_Color1 : m_Color2);
    const TColor c3 = ColorToRGB(m_Color3);
    const TColor c4 = ColorToRGB(m_Color4);
    // Comparing resolved colours also catches a system colour that changed while its TColor
    // constant stayed the same.
    if (!m_Bitmap.isNull() && m_Bitmap.size() == size() && m_BackDirection == m_Direction && m_nBackColor1 == s
        && m_nBackColor2 == e && m_nBackColor3 == c3 && m_nBackColor4 == c4)
        return;
    m_nBackColor1 = s;
    m_nBackColor2 = e;
    m_nBackColor3 = c3;
    m_nBackColor4 = c4;
    m_BackDirection = m_Direction;
    ++m_nRenderCount;
    if (width() <= 0 || height() <= 0) {
        // A size without area gives a null image, which a painter could not be opened on.
        m_Bitmap = QImage(size(), QImage::Format_RGB32);
        return;
    }
    switch (m_Direction) {
    case diVertical:
        m_Bitmap = RenderLinear(size(), s, e, true);
        break;
    case diHorizon:
        m_Bitmap = RenderLinear(size(), s, e, false);
        break;
    case diVerticalHorizon:
        m_Bitmap = RenderVerticalHorizon(size(), s, e, c3, c4);
        break;
    }
}

void TGradationBox::paintEvent(QPaintEvent *)
{
    UpdateBitmap();
    QPainter painter(this);
    painter.drawImage(0, 0, m_Bitmap);
    if (OnPaint)
        OnPaint(painter);
}
