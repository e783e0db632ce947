#include "ERTestSupport.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A page drawn under a clip shows inside the clip exactly what the whole
// page drawn shows there, though objects outside it are skipped, and
// nothing outside it.
TEST(ERDocumentClipTest, AClippedDrawHasTheWholeDrawsPixels)
{
    TERDocument Doc;
    ERTest::AddEntity(Doc, "CUSTOMER", { { "ID", 0, true }, { "NAME" } })->SetPosition(QStringLiteral("Main"), 100, 200);
    ERTest::AddEntity(Doc, "ORDERS", { { "ORDER_ID", 0, true }, { "CUST_ID" } })
        ->SetPosition(QStringLiteral("Main"), 1600, 900);
    ERTest::AddRelation(Doc, "CUSTOMER", "ORDERS", "ID", "CUST_ID");
    // A loop on the right of its entity reaches far past both ends.
    ERTest::AddRelation(Doc, "CUSTOMER", "CUSTOMER", "ID", "ID")
        ->SetPosition(QStringLiteral("Main"), lmAuto, 7500, 2500, 9500, QStringLiteral("R"), QStringLiteral("R"), QString());
    auto *Note = Doc.Add(std::make_unique<TERComment>(&Doc));
    Note->Comment = QStringLiteral("A note far down the page");
    Note->LPosition().Left = 200;
    Note->LPosition().Top = 1500;
    // Drawn first, a box of the user's size clips its rows within the clip.
    ERTest::AddEntity(Doc, "SIZED", { { "ID", 0, true }, { "NAME" } })
        ->SetPosition(QStringLiteral("Main"), 1000, 1300, 600, 300);

    const auto Render = [&Doc](const QRect *Clip) {
        QImage Image(1000, 700, QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        Doc.SetCanvas(&Painter);
        Doc.Fit();
        Doc.Fit();
        if (Clip)
            Painter.setClipRect(*Clip);
        Doc.Draw(true, true, false);
        Doc.SetCanvas(nullptr);
        return Image;
    };
    Doc.SelectedObjects() = { Doc.GetObj(0), Doc.GetObj(2) };
    const QImage Whole = Render(nullptr);
    for (const QRect &Clip : { QRect(0, 0, 1000, 700), QRect(300, 150, 200, 200), QRect(60, 40, 90, 60),
             QRect(600, 300, 120, 150), QRect(0, 500, 400, 200), QRect(900, 0, 100, 100) }) {
        const QImage Clipped = Render(&Clip);
        int nDiffering = 0;
        int nInk = 0;
        int nOutside = 0;
        for (int y = 0; y < Whole.height(); ++y)
            for (int x = 0; x < Whole.width(); ++x) {
                if (!Clip.contains(x, y)) {
                    nOutside += Clipped.pixel(x, y) != qRgb(255, 255, 255);
                    continue;
                }
                nDiffering += Whole.pixel(x, y) != Clipped.pixel(x, y);
                nInk += Whole.pixel(x, y) != qRgb(255, 255, 255);
            }
        EXPECT_EQ(nDiffering, 0) << Clip.x() << "," << Clip.y() << " with " << nInk << " inked pixels";
        EXPECT_EQ(nOutside, 0) << Clip.x() << "," << Clip.y();
    }
}

} // namespace
