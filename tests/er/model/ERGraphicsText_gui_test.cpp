/*
 * Runs the text side of TERPainterGraphics on a real QPainter that paints into a white 300 x 120
 * image. The early tests read back the painter's font and render hints, or compare text measures
 * with each other and with Qt's own font metrics. The later ones paint and then look at pixels,
 * either comparing two images or taking the bounding box of the ink. Expectations on painted text
 * are bounds and tolerances rather than exact positions, because glyph shapes depend on the fonts
 * installed.
 */
#include "er/model/ERGraphics.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The box of the pixels that are not white; empty when there are none.
QRect InkBox(const QImage &Image)
{
    // A default QRect is null, and uniting it with a pixel gives just that pixel, so the first ink
    // found starts the box. QRect edges are inclusive: right() is the last inked column, not the
    // one after it.
    QRect Box;
    for (int y = 0; y < Image.height(); ++y) {
        for (int x = 0; x < Image.width(); ++x) {
            // The comparison is exact, so the pale edge pixels of antialiased glyphs count as ink
            // too.
            if (Image.pixel(x, y) != qRgb(255, 255, 255))
                Box |= QRect(x, y, 1, 1);
        }
    }
    return Box;
}

class ERGraphicsTextTest : public ::testing::Test
{
protected:
    ERGraphicsTextTest()
        : Image(300, 120, QImage::Format_RGB32)
    {
        // A QImage built from a size has undefined pixels; without the fill, leftovers would count
        // as ink.
        Image.fill(Qt::white);
    }

    QImage Image;
};

TEST_F(ERGraphicsTextTest, TextHintHoldsForEveryFont)
{
    QPainter Painter(&Image);
    TERPainterGraphics G(Painter);
    // The hint is set before the font each time, so a font chosen later has to take it over.
    G.SetTextHint(aaNone);
    G.SetFont(QStringLiteral("Tahoma"), 9, 96);
    EXPECT_TRUE(Painter.font().styleStrategy() & QFont::NoAntialias);
    EXPECT_FALSE(Painter.testRenderHint(QPainter::TextAntialiasing));
    G.SetTextHint(aaClearType);
    G.SetFont(QStringLiteral("Tahoma"), 12, 96);
    EXPECT_FALSE(Painter.font().styleStrategy() & QFont::NoAntialias);
    // Subpixel smoothing is told from plain antialiasing by this flag alone: it is absent for
    // aaClearType and present for aaAntiAlias below.
    EXPECT_FALSE(Painter.font().styleStrategy() & QFont::NoSubpixelAntialias);
    EXPECT_EQ(Painter.font().hintingPreference(), QFont::PreferFullHinting);
    EXPECT_TRUE(Painter.testRenderHint(QPainter::TextAntialiasing));
    G.SetTextHint(aaAntiAlias);
    G.SetFont(QStringLiteral("Tahoma"), 9, 96);
    EXPECT_TRUE(Painter.font().styleStrategy() & QFont::NoSubpixelAntialias);
    EXPECT_TRUE(Painter.testRenderHint(QPainter::TextAntialiasing));
    // Points become pixels at the document's resolution.
    EXPECT_EQ(Painter.font().pixelSize(), 12);
}

TEST_F(ERGraphicsTextTest, MeasuresTheWholeText)
{
    QPainter Painter(&Image);
    TERPainterGraphics G(Painter);
    G.SetFont(QStringLiteral("Tahoma"), 9, 96);
    const double h = G.StringHeight(QStringLiteral("A"));
    EXPECT_GT(h, 0);
    // An empty text is still one line high.
    EXPECT_DOUBLE_EQ(G.StringHeight(QString()), h);
    // The bound is 2.5 rather than 3, as line spacing need not equal the height of a single line.
    EXPECT_GT(G.StringHeight(QStringLiteral("A\nB\nC")), 2.5 * h);
    // The width of a text with breaks is that of its widest line, not the sum of its lines.
    EXPECT_DOUBLE_EQ(G.StringWidth(QStringLiteral("ab\nabcd")), G.StringWidth(QStringLiteral("abcd")));
    EXPECT_GT(G.StringWidth(QStringLiteral("a\tb")), G.StringWidth(QStringLiteral("ab")));
}

// Widths are kept per font: a new size, family or text hint measures anew,
// and going back finds the first measure again.
TEST_F(ERGraphicsTextTest, FontChangeMeasuresAnew)
{
    QPainter Painter(&Image);
    TERPainterGraphics G(Painter);
    const QString sText = QStringLiteral("CUSTOMER_ORDER");
    G.SetFont(QStringLiteral("Tahoma"), 9, 96);
    const double nSmall = G.StringWidth(sText);
    EXPECT_DOUBLE_EQ(G.StringWidth(sText), nSmall);
    G.SetFont(QStringLiteral("Tahoma"), 18, 96);
    const double nLarge = G.StringWidth(sText);
    EXPECT_GT(nLarge, 1.5 * nSmall);
    // The metrics are built from the font the painter holds after SetFont, so this also shows that
    // the painter and the measure use the same font.
    EXPECT_DOUBLE_EQ(nLarge, QFontMetricsF(Painter.font()).horizontalAdvance(sText));
    G.SetFont(QStringLiteral("Tahoma"), 9, 96);
    EXPECT_DOUBLE_EQ(G.StringWidth(sText), nSmall);
    // A font set on the painter behind the graphics' back is replaced.
    Painter.setFont(QFont(QStringLiteral("Tahoma"), 30));
    // The font asked for is the same as in the last SetFont call. Skipping the call on that ground
    // alone would leave the 30 point font on the painter.
    G.SetFont(QStringLiteral("Tahoma"), 9, 96);
    EXPECT_EQ(Painter.font().pixelSize(), 12);
    EXPECT_DOUBLE_EQ(G.StringWidth(sText), nSmall);
}

// A one-line text at a point paints the pixels the painter's own text
// drawing paints, the first time and from the kept layout; a text wholly
// off the image paints nothing.
TEST_F(ERGraphicsTextTest, TextAtAPointPaintsAsThePainterDoes)
{
    // The text mixes Latin letters with a CJK character, which Tahoma lacks, so font fallback is
    // part of the comparison.
    const QString sText = QStringLiteral("TABLE_1 表1");
    QImage Expected = Image;
    {
        QPainter Painter(&Expected);
        TERPainterGraphics G(Painter);
        G.SetFont(QStringLiteral("Tahoma"), 9, 96);
        // drawText takes the baseline while DrawString takes the top of the text, hence the ascent
        // added to the same y of 20.
        Painter.drawText(QPointF(10, 20 + QFontMetricsF(Painter.font()).ascent()), sText);
    }
    // The first round draws the text once; the second draws it twice with one graphics object and
    // judges the second drawing.
    for (int nTimes = 1; nTimes <= 2; ++nTimes) {
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        TERPainterGraphics G(Painter);
        G.SetFont(QStringLiteral("Tahoma"), 9, 96);
        for (int i = 0; i < nTimes; ++i) {
            // Wiping between drawings matters: antialiased edges painted twice over each other
            // would come out darker than in the expected image.
            Image.fill(Qt::white);
            G.DrawString(sText, QPointF(10, 20), 0);
        }
        // One text lies far left of the image and one below its 120 rows; a stray pixel from
        // either would break the comparison.
        G.DrawString(sText, QPointF(-500, 20), 0);
        G.DrawString(sText, QPointF(10, 400), 0);
        // Painting is ended before the image is compared, so that nothing is still pending in the
        // painter.
        Painter.end();
        EXPECT_EQ(Image, Expected) << nTimes;
    }
}

TEST_F(ERGraphicsTextTest, DrawsIntoTheLayoutRectangle)
{
    const QString sLong = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    // Each call starts from a white image and a new painter, so the returned box holds the ink of
    // this one text.
    auto Draw = [&](const QString &sText, const QRectF &Rect, const TERStringFormat &Format) {
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        TERPainterGraphics G(Painter);
        G.SetFont(QStringLiteral("Tahoma"), 9, 96);
        G.DrawString(sText, Rect, Format, 0);
        Painter.end();
        return InkBox(Image);
    };
    TERStringFormat NoWrap;
    NoWrap.bNoWrap = true;
    const QRect Clipped = Draw(sLong, QRectF(10, 10, 40, 20), NoWrap);
    ASSERT_FALSE(Clipped.isEmpty());
    // The rectangle starts at 10 and is 40 wide, so ink may reach x = 50 at the furthest.
    EXPECT_LE(Clipped.right(), 50);
    NoWrap.bNoClip = true;
    // The same text in the same rectangle now runs past x = 60, which shows that the limit above
    // came from clipping and not from a short text.
    EXPECT_GT(Draw(sLong, QRectF(10, 10, 40, 20), NoWrap).right(), 60);

    // Wrapped at word boundaries: more lines, inside the rectangle's width.
    const QRect Wrapped = Draw(QStringLiteral("one two three four"), QRectF(10, 10, 60, 100), TERStringFormat());
    EXPECT_LE(Wrapped.right(), 70);
    // A single line of a 12 pixel font cannot have 20 rows of ink, so more than that means at
    // least two lines.
    EXPECT_GT(Wrapped.height(), 20);

    TERStringFormat Centre;
    Centre.Alignment = TERStringFormat::saCenter;
    Centre.LineAlignment = TERStringFormat::saCenter;
    const QRect Centred = Draw(QStringLiteral("WW"), QRectF(0, 0, 300, 120), Centre);
    EXPECT_NEAR(Centred.center().x(), 150, 3);
    // The vertical tolerance is wider because capitals have no descenders: the line is centred,
    // but its ink sits off the middle of the line.
    EXPECT_NEAR(Centred.center().y(), 60, 6);
    TERStringFormat Far;
    Far.Alignment = TERStringFormat::saFar;
    Far.LineAlignment = TERStringFormat::saFar;
    const QRect Corner = Draw(QStringLiteral("WW"), QRectF(0, 0, 300, 120), Far);
    EXPECT_GT(Corner.left(), 250);
    EXPECT_GT(Corner.top(), 90);

    // An ellipsis ends a line that does not fit.
    TERStringFormat Ellipsis;
    Ellipsis.bEllipsis = true;
    // The right edge is 10 + 80 = 90, and the ellipsis itself has to fit in front of it.
    EXPECT_LE(Draw(sLong, QRectF(10, 10, 80, 20), Ellipsis).right(), 90);
}

} // namespace
