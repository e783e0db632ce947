/*
 * Checks small painted controls and drawing helpers mostly by rendering them into images and
 * looking at pixels. Labels are judged by how many pixels come near a colour, the picture control
 * by single pixels inside its opaque and transparent halves. Cursor loading and the colour and
 * text measuring helpers are checked by value. The theme name and the cursor table are global, so
 * the tests restore or free them.
 */
#include "settings/KqOption.h"
#include "ui/components/DragCopyCursor.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/NonStyleLabel.h"
#include "ui/components/TransparentWinImage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// How many pixels of an image are near a colour.
int CountNear(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 39, so antialiased glyph edges still count; white
            // never passes for red, as its green and blue are 255 away.
            n += std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40
                && std::abs(c.blue() - color.blue()) < 40;
        }
    return n;
}

QImage Grab(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    // A new QImage has undefined content, so the fill gives unpainted pixels a known colour.
    image.fill(Qt::white);
    w.render(&image);
    return image;
}

// Sets the global theme name for one scope and restores the saved one in the destructor, even when
// an assertion leaves the test early.
class TThemeName
{
public:
    explicit TThemeName(const QString &name)
        : m_sSaved(GlobalOption().GenThemeName)
    {
        GlobalOption().GenThemeName = name;
    }
    ~TThemeName() { GlobalOption().GenThemeName = m_sSaved; }

private:
    QString m_sSaved;
};

} // namespace

TEST(NonStyleLabelTest, OwnColourUnderAnyStyleAndEmbossedOnlyUnderTheSystemOne)
{
    TNonStyleLabel label(QStringLiteral("WARNING WARNING"));
    label.SetFontColor(Qt::red);
    QPalette pal = label.palette();
    // The palette's text colour is set to green so that a label taking its colour from there, and
    // not from SetFontColor, is caught.
    pal.setColor(QPalette::WindowText, Qt::green);
    label.setPalette(pal);
    label.resize(label.sizeHint());
    label.show();
    EXPECT_GT(CountNear(Grab(label), Qt::red), 10);
    EXPECT_EQ(CountNear(Grab(label), Qt::green), 0);

    // From here the label is disabled: under "Fusion" it keeps its red text, under "Windows" none
    // of the red remains.
    label.setEnabled(false);
    {
        const TThemeName other(QStringLiteral("Fusion"));
        EXPECT_GT(CountNear(Grab(label), Qt::red), 10);
    }
    {
        const TThemeName system(QStringLiteral("Windows"));
        EXPECT_EQ(CountNear(Grab(label), Qt::red), 0);
    }
}

TEST(NonStyleLabelTest, WordWrappedEndEllipsisShowsTheWordsThatFit)
{
    TNonStyleLabel label(QStringLiteral("one two three four five six seven eight nine ten"));
    label.SetWordWrap(true);
    label.SetAutoSize(false);
    label.SetEllipsisPosition(epEndEllipsis);
    // The height of a single line, so wrapping cannot help: 120 pixels force the ellipsis, while
    // 2000 hold the whole caption.
    const int nLine = QFontMetrics(label.font()).height();
    const QString shown = label.DisplayText(120, nLine);
    EXPECT_TRUE(shown.endsWith("...")) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("one")) << shown.toStdString();
    EXPECT_EQ(label.DisplayText(2000, nLine), label.Caption());
}

TEST(TransparentWinImageTest, TheParentShowsThroughAndANewPictureRepaints)
{
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, Qt::red);
    panel.setPalette(pal);
    panel.resize(120, 120);
    auto *badge = new TTransparentWinImage(&panel);
    // The default size equals the picture's, so picture and widget coordinates agree: x = 25 is in
    // the blue half, x = 75 in the transparent one.
    EXPECT_EQ(badge->size(), QSize(100, 100));
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The temporary painter ends with this statement, which releases the image before it is handed
    // on.
    QPainter(&picture).fillRect(0, 0, 50, 100, QColor(0, 0, 255));
    badge->SetPicture(picture);
    panel.show();
    QImage shot = Grab(panel);
    EXPECT_EQ(shot.pixelColor(75, 50), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(25, 50), QColor(0, 0, 255));

    picture.fill(QColor(0, 255, 0));
    badge->SetPicture(picture);
    EXPECT_EQ(Grab(panel).pixelColor(75, 50), QColor(0, 255, 0));

    // Without a parent only the picture is painted.
    TTransparentWinImage alone;
    QImage clear(100, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QPainter(&clear).fillRect(0, 0, 10, 10, Qt::blue);
    alone.SetPicture(clear);
    QImage target(100, 100, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps Qt from filling the target, so alpha 0 at (50, 50)
    // shows that the control painted nothing there itself.
    alone.render(&target, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(target.pixel(50, 50)), 0);
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::blue));
}

TEST(DragCopyCursorTest, LoadedAtStartAndFreedAtTheEnd)
{
    // An unloaded cursor falls back to the arrow, and freeing it must lead back to that same
    // state.
    EXPECT_EQ(ScreenCursor(crDragCopy).shape(), Qt::ArrowCursor);
    LoadDragCopyCursor();
    const QCursor cursor = ScreenCursor(crDragCopy);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    EXPECT_EQ(cursor.bitmap().size(), QSize(32, 32));
    FreeDragCopyCursor();
    EXPECT_EQ(ScreenCursor(crDragCopy).shape(), Qt::ArrowCursor);
}

TEST(GDIPlusHelperTest, ColoursPackAsArgbAndTextMeasuresAsTheFont)
{
    // TColor keeps red in its lowest byte, whereas the packed form is alpha, red, green, blue:
    // 0x000000FF with alpha 128 becomes 0x80FF0000.
    EXPECT_EQ(ColorToGPColor(0x000000FF, 128), 0x80FF0000u);
    // clWindow is a system colour index, so the expected value is built from its resolved RGB.
    const TColor window = ColorToRGB(clWindow);
    EXPECT_EQ(ColorToGPColor(clWindow, 255),
              0xFF000000u | quint32(GetRValue(window)) << 16 | quint32(GetGValue(window)) << 8 | GetBValue(window));

    QImage image(200, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    TGPGraphics2 g(painter);
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    // The reference metrics use the same image as device, because font height depends on the
    // device's resolution.
    EXPECT_NEAR(g.StringHeight("A", font), QFontMetricsF(font, &image).height(), 0.01);
    EXPECT_GT(g.StringWidth("12345678901234567890", font), 10 * g.StringWidth("1", font));
}
