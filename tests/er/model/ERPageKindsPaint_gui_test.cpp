/*
 * Runs the ER document's drawing code on real Qt output: a painter over an image, the picture
 * CreateBitmap returns, and PDF files from a print target. The tests share a fixture that places
 * objects by logical position and leaves them to the document. Checks cover sizes, counts, one
 * pixel and restored state; the look of the pictures is left to a person.
 */
#include "ERTestSupport.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERPrintTarget.h"
#include "er/model/ERView.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pictures are for a person to look at, never compared: they are written to
// the folder VELQ_ER_IMAGE_DIR names, when it is set.
void Keep(const QImage &Image, const char *pszName)
{
    const QString sDir = qEnvironmentVariable("VELQ_ER_IMAGE_DIR");
    if (!sDir.isEmpty())
        Image.save(sDir + QLatin1Char('/') + QLatin1String(pszName));
}

// A diagram of every page-object kind and of subtype symbols in both
// notations, on a painter at 96 pixels per inch and 100 %.
class ERPageKindsPaintTest : public ::testing::Test
{
protected:
    // The document takes ownership through the unique_ptr. The returned pointer only borrows the
    // object, so a test must not delete it.
    template<typename T> T *Add(double nLeft, double nTop, double nWidth, double nHeight)
    {
        auto *Object = Doc.Add(std::make_unique<T>(&Doc));
        Object->LPosition().Left = static_cast<float>(nLeft);
        Object->LPosition().Top = static_cast<float>(nTop);
        Object->LPosition().Width = static_cast<float>(nWidth);
        Object->LPosition().Height = static_cast<float>(nHeight);
        return Object;
    }

    // GoogleTest builds a new fixture for each test, so scale, selection and view format do not
    // carry over.
    TERDocument Doc;
};

TEST_F(ERPageKindsPaintTest, EveryKindOnARealPainter)
{
    // With 254 logical units to 96 pixels, the image covers about 3968 by 2645 units. Objects
    // placed further out would be missing from the picture.
    QImage Image(1500, 1000, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    Doc.SetCanvas(&Painter);

    // Subtype symbols: IE exclusive and shared, IDEF1X complete and not, in
    // colour and grey.
    const TERViewFormat formats[] = {vfIE, vfIE, vfIDEF1X, vfIDEF1X};
    for (int i = 0; i < 4; ++i) {
        for (bool bColor : {true, false}) {
            // Each symbol lives on the stack and is not added to the document, so it is fitted and
            // drawn directly here. The view format is set first so that Fit and Draw both see it;
            // the last one set, vfIDEF1X, stays in force for Doc.Draw.
            TERSubtype Sub(&Doc, QStringLiteral("SUB%1").arg(i), QString());
            Sub.SetPosition(QStringLiteral("Main"), 100 + i * 300, bColor ? 100 : 300);
            Sub.SharedMode = i == 1;
            Sub.CompleteCategory = i == 2;
            Sub.Color = 0x800000;
            Sub.BkColor = 0xC0FFFF;
            Doc.SetViewFormat(formats[i]);
            Sub.Fit();
            Sub.Draw(i == 0, bColor, false);
        }
    }

    // Comments: wrapped text with a break, a search hit, focused.
    Doc.FindAttributeText = QStringLiteral("hit");
    auto *Comment = Add<TERComment>(1400, 100, 400, 250);
    // The text holds a backslash followed by n, not a real line feed, so the comment object has to
    // interpret the escape itself.
    Comment->Comment = QStringLiteral("A note with a long first line that wraps\\nsearch hit here\\\\done");
    Comment->BkColor = 0xE0FFFF;
    Comment->LineColor = 0x404040;
    auto *Bold = Add<TERComment>(2200, 100, 400, 200);
    Bold->Comment = QStringLiteral("太字のコメント\\n二行目");
    Bold->FontBold = true;
    Bold->FontColor = 0x0000C0;

    // Lines: every terminator at both ends, each dash style.
    for (int t = lttNone; t <= lttFillDiamond; ++t) {
        auto *Line = Add<TERLine>(200 + t * 150, 1000, 100, 500);
        Line->StartLineTermType = static_cast<TERLineTermType>(t);
        Line->EndLineTermType = static_cast<TERLineTermType>(t);
        // Odd t gives a solid line; even t cycles through styles 2 to 4, for example t = 2 gives 2
        // + 1 = 3 and t = 6 gives 2 again.
        Line->LineType = t % 2 ? ltSolid : static_cast<TERLineType>(2 + t / 2 % 3);
        Line->LineWidth = 1 + t % 3;
        Line->LineColor = 0x0000A0 * (t % 2);
    }
    // Negative sizes put the far end up and to the left, at (1200, 1200).
    auto *Backwards = Add<TERLine>(1500, 1500, -300, -300);
    Backwards->StartLineTermType = lttFillAllow;
    Backwards->EndLineTermType = lttRound;

    // The thirteen shapes, each with its text in another place.
    for (int s = stRectangle; s <= stWindow; ++s) {
        // Seven shapes to a row: s = 9 lands in column 2 of row 1, at (1200, 2200).
        auto *Shape = Add<TERShape>(200 + s % 7 * 500, 1700 + s / 7 * 500, 400, 350);
        Shape->ShapeType = static_cast<TERShapeType>(s);
        Shape->Text = QStringLiteral("図形 %1").arg(s);
        Shape->TextAlign = static_cast<TERTextAlign>(s % 9);
        Shape->BrushColor = 0x80C0FF;
        Shape->BrushAlpha = s % 3 == 0 ? 120 : 255;
        Shape->LineWidth = 1 + s % 3;
        // Remainder 1 is mapped to 0, so style 1 does not occur here.
        Shape->LineType = static_cast<TERLineType>(s % 5 == 1 ? 0 : s % 5);
    }
    auto *Missing = Add<TERShape>(3300, 2200, 400, 300);
    Missing->ImageFileName = QStringLiteral("no-such-picture.png");

    Doc.SelectedObjects() << Comment << Missing << Backwards;
    Doc.Fit();
    Doc.Draw(true, true, false);
    Painter.end();
    // A picture that cannot be loaded must not change the height of its shape.
    EXPECT_EQ(Missing->LPosition().Height, 300);
    // Only a lower bound, since wrapping depends on the font: two lines or more before the break
    // and one after it.
    EXPECT_GE(Comment->PStrings().size(), 3);
    Keep(Image, "page-kinds.png");
}

TEST_F(ERPageKindsPaintTest, PageImageFitsThePageToTheWidthAndGivesTheStateBack)
{
    // Set explicitly so that the checks below can tell a restored scale from one left by the page
    // image.
    Doc.SetScale(150);
    Doc.SetHeaderCenter(QStringLiteral("%FileName% %PageNo%/%PageCount%"));
    Doc.SetFooterRight(QStringLiteral("%Date% %Time%"));
    auto *Shape = Add<TERShape>(1000, 1000, 1500, 800);
    Shape->ShapeType = stDatabase;
    Shape->Text = QStringLiteral("DB");
    auto *Probe = Doc.Add(std::make_unique<ERTest::TDrawProbe>(&Doc));
    Doc.GetCurrentPageInfo()->SetColor(0xF0F0FF);

    const QImage Image = Doc.CreateBitmap(QStringLiteral("Main"), 1000, QStringLiteral("sales.kqer"), true, true);
    EXPECT_EQ(Image.size(), QSize(1000, 700));
    EXPECT_EQ(Image.format(), QImage::Format_RGB888);
    EXPECT_EQ(Probe->Sheets, QStringList{QStringLiteral("Main logical 64 96 colour")});
    EXPECT_EQ(Doc.Scale(), 150);
    // No canvas was set before the call, so none may remain after it.
    EXPECT_EQ(Doc.Graphics(), nullptr);
    // The page colour fills the picture.
    EXPECT_EQ(Image.pixelColor(999, 350), QColor(0xFF, 0xF0, 0xF0));
    Keep(Image, "page-image.png");

    // State must also be restored when the call throws for an unknown page.
    EXPECT_THROW(Doc.CreateBitmap(QStringLiteral("Nowhere"), 1000, QString(), false, false), EERError);
    EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("Main"));
    EXPECT_EQ(Doc.Scale(), 150);
}

TEST_F(ERPageKindsPaintTest, PdfHoldsOneSheetPerPageAndView)
{
    Doc.Pages().Add(QStringLiteral("Second"), std::make_unique<TERPage>());
    auto *Shape = Add<TERShape>(500, 500, 800, 400);
    Shape->Text = QStringLiteral("printed");
    // Declared before File, so the file is closed before the folder is removed.
    QTemporaryDir Dir;
    const QString sFile = Dir.filePath(QStringLiteral("diagram.pdf"));
    {
        // The inner block destroys the target before the file is read.
        TERPdfPrintTarget Printer(sFile, 300);
        Doc.Print(Printer, {QStringLiteral("Main"), QStringLiteral("Second")}, sFile, true, true, false, true);
    }
    QFile File(sFile);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character, so binary streams cannot upset the search.
    const QString sPdf = QString::fromLatin1(File.readAll());
    EXPECT_TRUE(sPdf.startsWith(QStringLiteral("%PDF")));
    // The [^s] keeps out the /Pages tree node. Two pages in two views make four sheets.
    EXPECT_EQ(sPdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 4);

    // A job that fails leaves no file behind.
    const QString sFailed = Dir.filePath(QStringLiteral("failed.pdf"));
    {
        TERPdfPrintTarget Printer(sFailed, 300);
        EXPECT_THROW(Doc.Print(Printer, {QStringLiteral("Main"), QStringLiteral("Nowhere")}, sFailed, false, true,
                         false, false),
            EERError);
    }
    EXPECT_FALSE(QFile::exists(sFailed));
}

} // namespace
