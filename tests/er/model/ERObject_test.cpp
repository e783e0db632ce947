/*
 * Tests the geometry of diagram objects, the paper sizes of pages and the picture cache. An object
 * has two boxes: PPosition in screen pixels, used for hits and drags, and LPosition in stored
 * units of a tenth of a millimetre. L2P and P2L of the document convert between them. Many tests
 * write the pixel box directly, call Move, and then read what it stored in the logical box.
 * Objects react only on the document's current page, so several tests set the page first.
 */
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

void SetBox(TERPosition &Box, float nLeft, float nTop, float nWidth, float nHeight)
{
    Box.Left = nLeft;
    Box.Top = nTop;
    Box.Width = nWidth;
    Box.Height = nHeight;
}

bool OnGrid(const TERDocument &Doc, float nValue)
{
    // The grid is 25 units, or 2.5 millimetres. At 96 DPI and full scale that is 25 * 96 / 254 =
    // 9.45 pixels, so grid lines rarely fall on whole pixels.
    const double g = Doc.L2P(25);
    const double q = nValue / g;
    // The distance to the nearest whole step is compared with a tolerance, because the box holds
    // floats.
    return std::abs(q - std::round(q)) < 1e-4;
}

class ERObjectTest : public ::testing::Test
{
protected:
    TERDocument Doc;
};

TEST_F(ERObjectTest, DragHandlesOfASmallBox)
{
    auto *Shape = Doc.Add(std::make_unique<TERPageObject>(&Doc));
    SetBox(Shape->PPosition(), 100, 100, 20, 20);
    EXPECT_EQ(Shape->GetHandleSize(), 4);
    // The corner is at (120, 120), so (118, 118) is 2 pixels from it, within the handle size of 4.
    // Handle 8 is the bottom right corner, 0 the body and -1 no hit.
    EXPECT_EQ(Shape->GetDragHandle(118, 118), 8);
    EXPECT_EQ(Shape->GetDragHandle(110, 110), 0);
    EXPECT_EQ(Shape->GetDragHandle(130, 110), -1);
    // A point on the border is on the box; not so on another page.
    EXPECT_TRUE(Shape->IsOnXY(120, 120));
    Shape->SetPage(QStringLiteral("Other"));
    EXPECT_FALSE(Shape->IsOnXY(110, 110));
    EXPECT_EQ(Shape->GetDragHandle(110, 110), -1);
}

TEST_F(ERObjectTest, SnappedDragsMoveOnlyTheDraggedEdges)
{
    auto *Shape = Doc.Add(std::make_unique<TERPageObject>(&Doc));
    SetBox(Shape->PPosition(), 100, 100, 50, 50);
    int nHandle = 8;
    // The first two numbers are where the mouse was, the next two where it is now: the corner is
    // pulled by 13 and 7 pixels.
    Shape->Move(150, 150, 163, 157, nHandle, true);
    EXPECT_EQ(Shape->PPosition().Left, 100);
    EXPECT_EQ(Shape->PPosition().Top, 100);
    const TERPosition &L = Shape->LPosition();
    EXPECT_EQ(L.Left, Doc.P2L(100));
    EXPECT_TRUE(Doc.Modified);

    auto *Other = Doc.Add(std::make_unique<TERPageObject>(&Doc));
    SetBox(Other->PPosition(), 100, 100, 50, 50);
    nHandle = 1;
    // The top left corner goes to (93, 96), which is 9.84 and 10.16 grid steps. Both are nearest
    // to step 10, or 250 units.
    Other->Move(100, 100, 93, 96, nHandle, true);
    EXPECT_EQ(nHandle, 1);
    // The stored box keeps its right and bottom edges and has its left and
    // top on the 2.5 millimetre grid.
    const TERPosition &O = Other->LPosition();
    EXPECT_NEAR(O.Left + O.Width, Doc.P2L(150), 1);
    EXPECT_NEAR(O.Top + O.Height, Doc.P2L(150), 1);
    EXPECT_NEAR(O.Left, 250, 1);
    EXPECT_NEAR(O.Top, 250, 1);
}

TEST_F(ERObjectTest, SnapArithmeticOfTheBox)
{
    const float g = static_cast<float>(Doc.L2P(25));
    TERPosition Box;
    SetBox(Box, 100, 100, 50, 50);
    // ERBox::Move takes pixel distances and the grid step, so the snapping can be checked here
    // before anything is rounded into stored units.
    ERBox::Move(Box, 13, 7, 8, true, g);
    EXPECT_EQ(Box.Left, 100);
    EXPECT_EQ(Box.Top, 100);
    EXPECT_TRUE(OnGrid(Doc, Box.Left + Box.Width));
    EXPECT_TRUE(OnGrid(Doc, Box.Top + Box.Height));

    SetBox(Box, 100, 100, 50, 50);
    ERBox::Move(Box, -7, -4, 1, true, g);
    EXPECT_TRUE(OnGrid(Doc, Box.Left));
    EXPECT_TRUE(OnGrid(Doc, Box.Top));
    // The width takes up whatever snapping adds to or takes from the left edge, which keeps the
    // right edge at 150.
    EXPECT_FLOAT_EQ(Box.Left + Box.Width, 150);
    EXPECT_FLOAT_EQ(Box.Top + Box.Height, 150);
}

TEST_F(ERObjectTest, ShrinkingStoresFiveMillimetresAndAPlainMoveKeepsTheSize)
{
    auto *Shape = Doc.Add(std::make_unique<TERPageObject>(&Doc));
    SetBox(Shape->PPosition(), 100, 100, 50, 50);
    int nHandle = 8;
    // The drag would leave a box of 5 x 5 pixels, about 13 units; the stored size stops at 50
    // units, which is 5 millimetres.
    Shape->Move(150, 150, 105, 105, nHandle, false);
    EXPECT_EQ(Shape->LPosition().Width, 50);
    EXPECT_EQ(Shape->LPosition().Height, 50);

    auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("E"), QString()));
    // The page is named here in capitals and looked up below in small letters; page names ignore
    // case.
    Entity->SetPosition(QStringLiteral("MAIN"), 300, 300);
    SetBox(Entity->PPosition(), 100, 100, 80, 40);
    nHandle = 0;
    Entity->Move(110, 110, 130, 120, nHandle, false);
    const TERPosition *P = Entity->GetPosition(QStringLiteral("main"));
    EXPECT_EQ(P->Left, Doc.P2L(120));
    EXPECT_EQ(P->Top, Doc.P2L(110));
    // An entity without a size of its own keeps it that way when moved: the 80 x 40 pixels on
    // screen must not be stored as a fixed size.
    EXPECT_EQ(P->Width, 0);
    EXPECT_FALSE(P->UseSize);
    // Dragging the right edge by 10 pixels does fix a size: 80 + 10 = 90 pixels, converted to
    // units.
    nHandle = 5;
    Entity->Move(200, 120, 210, 120, nHandle, false);
    EXPECT_TRUE(P->UseSize);
    EXPECT_EQ(P->Width, Doc.P2L(90));
}

// Moving a comment, shape or line by its body keeps its stored size: the
// size read back from the pixels of the drawn box would be off by the
// rounding, and the first drag would change it.
TEST_F(ERObjectTest, AMoveByTheBodyKeepsTheStoredSize)
{
    // At 73 percent and 96 DPI a width of 1003 units is about 276.7 pixels, so a size read back
    // from rounded pixels would differ.
    Doc.SetScale(73);
    auto *Shape = Doc.Add(std::make_unique<TERPageObject>(&Doc));
    // Without the current page the object would not take part in the move.
    Shape->SetPage(Doc.CurrentPage());
    TERPosition &L = Shape->LPosition();
    L.Left = 200;
    L.Top = 200;
    L.Width = 1003;
    L.Height = 457;
    // Fit derives the pixel box from the stored one, which was filled in directly above.
    Shape->Fit();
    // A copy, not a reference, since Move changes the box it is compared with.
    const TERPosition Before = Shape->PPosition();
    int nHandle = 0;
    Shape->Move(100, 100, 117, 109, nHandle, false);
    EXPECT_EQ(L.Width, 1003);
    EXPECT_EQ(L.Height, 457);
    EXPECT_EQ(Shape->PPosition().Width, Before.Width);
    EXPECT_EQ(Shape->PPosition().Height, Before.Height);
    EXPECT_EQ(Shape->PPosition().Left, Before.Left + 17);
}

TEST_F(ERObjectTest, PositionsPerPage)
{
    TERMultiPageObject Object(&Doc);
    Object.SetPosition(QStringLiteral("Main"), 10, 20);
    EXPECT_EQ(Object.GetPosition(QStringLiteral("main")), Object.GetPosition(QStringLiteral("Main")));
    // The page exists under another case, so its entry is updated: the count stays 1 and the first
    // spelling is kept. Giving a size also turns on UseSize.
    Object.SetPosition(QStringLiteral("MAIN"), 30, 40, 100, 50);
    EXPECT_EQ(Object.ShowPageCount(), 1);
    EXPECT_EQ(Object.LPositions().front().sPage, QStringLiteral("Main"));
    EXPECT_TRUE(Object.GetPosition(QStringLiteral("main"))->UseSize);
    Object.SetPosition(QStringLiteral("Sheet2"), 1, 2);
    EXPECT_EQ(Object.ShowPageCount(), 2);
    Object.DeletePosition(QStringLiteral("SHEET2"));
    // Deleting a page the object is not on does nothing.
    Object.DeletePosition(QStringLiteral("none"));
    EXPECT_EQ(Object.ShowPageCount(), 1);
    // Not on the current page: no hit, no handle, no move.
    Doc.Pages().Add(QStringLiteral("P2"), std::make_unique<TERPage>());
    Doc.SetCurrentPage(QStringLiteral("P2"));
    // The pixel box covers (5, 5), so the misses below come from the page and not from the place.
    SetBox(Object.PPosition(), 0, 0, 10, 10);
    EXPECT_FALSE(Object.IsOnXY(5, 5));
    EXPECT_EQ(Object.GetDragHandle(5, 5), -1);
}

TEST_F(ERObjectTest, CursorPerHandleOnlyWhenSelected)
{
    auto *Shape = Doc.Add(std::make_unique<TERPageObject>(&Doc));
    SetBox(Shape->PPosition(), 100, 100, 40, 40);
    EXPECT_FALSE(Shape->MouseCursorChange(120, 120).has_value());
    Doc.SelectedObjects().append(Shape);
    // The box runs from 100 to 140 with its middle at 120. Opposite handles share a cursor, as
    // they resize along the same line.
    const struct
    {
        int x, y;
        Qt::CursorShape Cursor;
    } cases[] = {{120, 120, Qt::SizeAllCursor}, {100, 100, Qt::SizeFDiagCursor}, {140, 140, Qt::SizeFDiagCursor},
        {120, 100, Qt::SizeVerCursor}, {120, 140, Qt::SizeVerCursor}, {140, 100, Qt::SizeBDiagCursor},
        {100, 140, Qt::SizeBDiagCursor}, {100, 120, Qt::SizeHorCursor}, {140, 120, Qt::SizeHorCursor}};
    for (const auto &c : cases)
        EXPECT_EQ(Shape->MouseCursorChange(c.x, c.y), c.Cursor) << c.x << "," << c.y;
    EXPECT_FALSE(Shape->MouseCursorChange(300, 300).has_value());
}

TEST(ERPage, PaperSizes)
{
    TERPage Page;
    EXPECT_EQ(Page.PaperSize(), psA3Landscape);
    EXPECT_EQ(Page.Width(), 4100);
    // B1 portrait is not kept as a page size; the page ends up as A4 landscape.
    Page.SetPaperSize(psB1Portrait);
    EXPECT_EQ(Page.PaperSize(), psA4Landscape);
    // The page is 10 millimetres smaller than the paper in each direction: A4 is 297 x 210
    // millimetres, which gives 2870 x 2000 units.
    EXPECT_EQ(Page.Width(), 2870);
    EXPECT_EQ(Page.Height(), 2000);
    EXPECT_EQ(Page.PaperSizeCaption(), QStringLiteral("A4 横"));
    EXPECT_EQ(TERPage::StrToPaperSize(QStringLiteral("a2portrait")), psA2Portrait);
    // A name is matched without regard to case, and an unknown one gives A3 landscape.
    EXPECT_EQ(TERPage::StrToPaperSize(QStringLiteral("Letter")), psA3Landscape);
    Page.SetPaperSizeText(QStringLiteral("b2portrait"));
    EXPECT_EQ(Page.PaperSizeText(), QStringLiteral("B2Portrait"));
    EXPECT_EQ(Page.PaperSizeCaption(), QStringLiteral("B2 縦"));
    EXPECT_EQ(Page.Height(), 7180);
}

QSize ImageSize(const QImage *Image)
{
    // A missing picture becomes an invalid size, so a failed load shows as a mismatch instead of a
    // null access.
    return Image ? Image->size() : QSize();
}

TEST(ERImageCache, LoadsOnceAndReloadsOnRequest)
{
    QTemporaryDir dir;
    TERDocument Doc;
    // Relative picture names are looked up beside the document, so it needs a file name first.
    Doc.SetFileName(dir.filePath(QStringLiteral("diagram.kqer")));
    TERImageCache &Cache = Doc.ImageCache();
    const QString sPicture = dir.filePath(QStringLiteral("pic.png"));

    EXPECT_EQ(Cache.GetImage(QStringLiteral("pic.png")), nullptr);
    // A miss is not remembered: once the file exists, the next request loads it.
    EXPECT_EQ(Cache.GetImage(QStringLiteral("pic.png")), nullptr);
    ASSERT_TRUE(QImage(4, 3, QImage::Format_RGB32).save(sPicture));
    EXPECT_EQ(ImageSize(Cache.GetImage(QStringLiteral("pic.png"))), QSize(4, 3));
    ASSERT_TRUE(QImage(8, 5, QImage::Format_RGB32).save(sPicture));
    // The file now holds 8 x 5 pixels, but the kept picture is returned, and it is found under
    // another case too.
    EXPECT_EQ(ImageSize(Cache.GetImage(QStringLiteral("PIC.png"))), QSize(4, 3));
    Cache.Reload(QStringLiteral("pic.png"));
    EXPECT_EQ(ImageSize(Cache.GetImage(QStringLiteral("pic.png"))), QSize(8, 5));
    // An absolute name is read as it is.
    EXPECT_EQ(ImageSize(Cache.GetImage(sPicture)), QSize(8, 5));
    // A drive letter path counts as absolute and is not joined to the document's directory.
    EXPECT_EQ(Cache.ResolvePath(QStringLiteral("C:\\x.png")), QStringLiteral("C:\\x.png"));
}

} // namespace
