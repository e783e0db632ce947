/*
 * Checks the geometry that Fit gives a relationship: the resolved line mode, up to four points,
 * and the ranges in which its bends may move. The fixture builds boxes with known pixel edges, a
 * test adds a relationship between two of them, calls Fit and compares points worked out by hand.
 * Positions are ten-thousandths of a range, so a point is minimum + (maximum - minimum) * position
 * / 10000. Fit can also write to the stored position: it creates one, corrects it or drops it.
 * Entities have to be fitted before the relationships that join them.
 */
#include "support/ERRecordingGraphics.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// At 96 DPI and 100 % 254 logical units are 96 pixels. The parent box is
// (192, 192)-(384, 288); "right" sits beside it at (576, 192), "below" at
// (384, 576), "corner" diagonally at (576, 576).
constexpr double th = 9 * 0.92 * 96 / 72; // the fake's text height
// 50 logical units, or 18.9 pixels: the short straight piece at each end of the straight and free
// modes.
constexpr double stub = 50 * 96 / 254.0;
// 100 mm, or 377.95 pixels: how far lmKO and lmReverseKO may reach beyond a box. Position 2500 is
// a quarter of it, 94.5 pixels.
constexpr double mm100 = 96 * 1000 * 100 / 25400.0;

class ERRelationRouteTest : public ::testing::Test
{
protected:
    ERRelationRouteTest()
    {
        Doc.SetGraphics(&G);
        // Sizes and places are logical units: 508 is 192 pixels and 254 is 96.
        Add("PARENT", 508, 508, 508, 254);
        Add("RIGHT", 1524, 508, 508, 254);
        Add("BELOW", 1016, 1524, 508, 254);
        Add("CORNER", 1524, 1524, 508, 254);
    }

    TEREntity *Add(const char *pszName, int x, int y, int w, int h)
    {
        auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QString::fromUtf8(pszName), QString()));
        Entity->SetPosition(QStringLiteral("Main"), x, y, w, h);
        // Fits the box at once, because the routes tested later start from its pixel edges.
        Entity->Fit();
        return Entity;
    }

    TERRelation *Relation(const char *pszChild, TERRelLineMode Mode, int b1, int b2, int b3, const char *pszParent = "PARENT")
    {
        auto *Rel = Doc.Add(std::make_unique<TERRelation>(&Doc));
        Rel->SetEntityPName1(QString::fromUtf8(pszParent));
        Rel->SetEntityPName2(QString::fromUtf8(pszChild));
        // lmAuto with a negative b1 means no stored position, so that Fit meets the relationship
        // for the first time. Other calls store one on Main with both ends set to the right side.
        if (Mode != lmAuto || b1 >= 0)
            Rel->SetPosition(QStringLiteral("Main"), Mode, b1, b2, b3, QStringLiteral("R"), QStringLiteral("R"), QString());
        return Rel;
    }

    // Has to be declared before Doc, which is given its address: members are destroyed in reverse
    // order, so the graphics outlives the document.
    TERRecordingGraphics G;
    TERDocument Doc;
};

void ExpectPoint(const TERPoint &P, double x, double y, const char *pszWhich)
{
    // The tolerance is far below a pixel on purpose. Above the title of BELOW, 576 - 11.04 - 2 is
    // 562.96; lmVHV and the vertical straight mode end at the whole pixel 563, lmHV at 562.96, and
    // a wider tolerance would not tell them apart.
    EXPECT_NEAR(P.X, x, 1e-3) << pszWhich;
    EXPECT_NEAR(P.Y, y, 1e-3) << pszWhich;
}

TEST_F(ERRelationRouteTest, RouteOfEveryMode)
{
    struct TCase
    {
        const char *pszChild;
        TERRelLineMode Mode;
        // Only the second position varies between cases; the other two are 5000, the middle of
        // their ranges.
        int b2;
        TERRelLineMode Resolved;
        // x and y of the four points in turn. Routes with three points keep (-1, -1) in the
        // fourth.
        double p[8];
        // Minimum and maximum for each of the three positions, in the order of the ranges array in
        // the loop below. Position 2 of lmVHV ends at the top of the child's title, 576 - th, and
        // not at the box.
        double range[6];
    };
    const TCase cases[] = {
        // Beside each other: horizontal; down-right below: vertical.
        {"RIGHT", lmAuto, 5000, lmHVH, {384, 240, 480, 240, 480, 240, 576, 240}, {192, 288, 384, 576, 192, 288}},
        {"BELOW", lmAuto, 5000, lmVHV, {288, 288, 288, 288 + (576 - th - 288) / 2, 480, 288 + (576 - th - 288) / 2, 480, 563},
            {192, 384, 288, 576 - th, 384, 576}},
        // A tie of the distances without overlap is vertical.
        {"CORNER", lmAutoStraight, 5000, lmVerticalStraight, {288, 288, 288, 288 + stub, 672, 563 - stub, 672, 563},
            {192, 384, 288, 576 - th, 576, 768}},
        {"RIGHT", lmAutoStraight, 5000, lmHorizontalStraight, {384, 240, 384 + stub, 240, 576 - stub, 240, 576, 240},
            {192, 288, 384, 576, 192, 288}},
        {"BELOW", lmVH, 2500, lmVH, {288, 288, 288, 600, 384, 600, -1, -1}, {192, 384, 576, 672, -1, -1}},
        {"BELOW", lmHV, 2500, lmHV, {384, 240, 432, 240, 432, 576 - th - 2, -1, -1}, {192, 288, 384, 576, -1, -1}},
        {"RIGHT", lmKO, 2500, lmKO, {384, 240, 768 + mm100 / 4, 240, 768 + mm100 / 4, 240, 768, 240},
            {192, 288, 768, 768 + mm100, 192, 288}},
        {"RIGHT", lmReverseKO, 2500, lmReverseKO, {192, 240, 192 - mm100 / 4, 240, 192 - mm100 / 4, 240, 576, 240},
            {192, 288, 192 - mm100, 192, 192, 288}},
        {"RIGHT", lmFreeConnect, 0, lmFreeConnect, {384, 240, 384 + stub, 240, 576 - stub, 240, 576, 240},
            {192, 288, 0, 0, 192, 288}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pszChild << " mode " << int(c.Mode));
        TERRelation *Rel = Relation(c.pszChild, c.Mode, 5000, c.b2, 5000);
        Rel->Fit();
        EXPECT_EQ(Rel->PLineMode, c.Resolved);
        ExpectPoint(Rel->PDrawPoint1, c.p[0], c.p[1], "P1");
        ExpectPoint(Rel->PDrawPoint2, c.p[2], c.p[3], "P2");
        ExpectPoint(Rel->PDrawPoint3, c.p[4], c.p[5], "P3");
        ExpectPoint(Rel->PDrawPoint4, c.p[6], c.p[7], "P4");
        const float ranges[] = {Rel->PBarPos1Min, Rel->PBarPos1MAX, Rel->PBarPos2Min, Rel->PBarPos2MAX,
            Rel->PBarPos3Min, Rel->PBarPos3MAX};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(ranges[i], c.range[i], 1e-3) << "range bound " << i;
        // Removes the relationship, so each case has the document to itself.
        Doc.DelAndFreeObj(Rel);
    }
}

TEST_F(ERRelationRouteTest, UpwardAndLeftwardRoutesAndTheEntityLevel)
{
    TERRelation *Rel = Relation("PARENT", lmVHV, 5000, 5000, 5000, "BELOW");
    Rel->Fit();
    // From BELOW (384, 576)-(576, 672) up to PARENT: leaves above the title.
    ExpectPoint(Rel->PDrawPoint1, 480, 576 - th - 2, "P1");
    ExpectPoint(Rel->PDrawPoint4, 288, 288, "P4");
    // At this level no title sits above the box, so the same route now starts at its top edge, y
    // 576, without the gap of 2 pixels.
    Doc.GetCurrentPageInfo()->ViewMode = vmEntity;
    Rel->Fit();
    ExpectPoint(Rel->PDrawPoint1, 480, 576, "P1 at the entity level");

    // The parent stands to the right here, so the route leaves its left edge at 576 and enters the
    // child's right edge at 384.
    TERRelation *Left = Relation("PARENT", lmHVH, 5000, 5000, 5000, "RIGHT");
    Left->Fit();
    ExpectPoint(Left->PDrawPoint1, 576, 240, "P1");
    ExpectPoint(Left->PDrawPoint2, 480, 240, "P2");
    ExpectPoint(Left->PDrawPoint4, 384, 240, "P4");
}

TEST_F(ERRelationRouteTest, SubtypesAttachAtTheBoxTop)
{
    // A subtype symbol has no title: vertical routes meet its box top, also
    // at levels where an entity's title sits above the box.
    auto *Sub = Doc.Add(std::make_unique<TERSubtype>(&Doc, QStringLiteral("SUB"), QString()));
    // 2540 logical units are 960 pixels, the y that each subtype case expects.
    Sub->SetPosition(QStringLiteral("Main"), 1016, 2540, 508, 254);
    Sub->Fit();
    // The cases mean something only at a level where titles sit above the box; otherwise an entity
    // and a subtype would be met at the same place.
    ASSERT_EQ(Doc.GetCurrentPageInfo()->ViewMode, vmAttribute);
    struct TCase
    {
        const char *pszParent;
        const char *pszChild;
        TERRelLineMode Mode;
        // Counted from 1 like the names of the points, hence the - 1 at the lookup. A route ends
        // at point 4, or at point 3 for lmHV.
        int nPoint;
        double y;
    };
    const TCase cases[] = {
        {"PARENT", "SUB", lmVHV, 4, 960},
        {"PARENT", "SUB", lmVerticalStraight, 4, 960},
        {"PARENT", "SUB", lmHV, 3, 960},
        {"SUB", "PARENT", lmVHV, 1, 960},
        {"SUB", "PARENT", lmVH, 1, 960},
        // An ordinary child: 2 pixels above its title.
        {"PARENT", "BELOW", lmVHV, 4, 563},
        {"PARENT", "BELOW", lmHV, 3, 576 - th - 2},
    };
    for (const TCase &c : cases) {
        TERRelation *Rel = Relation(c.pszChild, c.Mode, 5000, 5000, 5000, c.pszParent);
        Rel->Fit();
        const std::array<TERPoint, 4> points = {Rel->PDrawPoint1, Rel->PDrawPoint2, Rel->PDrawPoint3, Rel->PDrawPoint4};
        EXPECT_NEAR(points.at(c.nPoint - 1).Y, c.y, 1e-3) << c.pszParent << " -> " << c.pszChild << " mode " << c.Mode;
        Doc.DelAndFreeObj(Rel);
    }
}

TEST_F(ERRelationRouteTest, ChildEndIsPulledOntoTheParentEnd)
{
    // The parent end is at x 384. Position 26 puts the child end at 384 + 192 * 0.0026 = 384.5,
    // less than a pixel away, so Fit lines the two up and stores 0 in place of 26.
    TERRelation *Rel = Relation("BELOW", lmVHV, 10000, 5000, 26);
    Rel->Fit();
    EXPECT_NEAR(Rel->PDrawPoint3.X, 384, 1e-3);
    EXPECT_EQ(Rel->GetPosition(QStringLiteral("Main"))->BarPos3, 0);

    // Beyond one pixel nothing moves.
    Rel->SetPosition(QStringLiteral("Main"), lmVHV, 10000, 5000, 60, QStringLiteral("R"), QStringLiteral("R"), QString());
    Rel->Fit();
    EXPECT_NEAR(Rel->PDrawPoint3.X, 384 + 192 * 0.006, 1e-3);
    EXPECT_EQ(Rel->GetPosition(QStringLiteral("Main"))->BarPos3, 60);

    // A child of no width keeps its bend position.
    Add("THIN", 1016, 1524, 0, 254);
    // 9990 puts the parent end at 383.8, again within a pixel. With a range of no length a pixel
    // offset cannot be turned back into a position, so 26 has to stay.
    TERRelation *Thin = Relation("THIN", lmVHV, 9990, 5000, 26);
    Thin->Fit();
    EXPECT_NEAR(Thin->PDrawPoint3.X, 384, 1e-3);
    EXPECT_EQ(Thin->GetPosition(QStringLiteral("Main"))->BarPos3, 26);
}

TEST_F(ERRelationRouteTest, SelfLoopAndPageOutStub)
{
    TERRelation *Self = Relation("PARENT", lmAuto, 5000, 5000, 10000);
    Self->Fit();
    // A loop may reach 20 mm, or 75.6 pixels, out of the box; position 5000 puts its outer side
    // 37.8 pixels from the edge.
    const double mm20 = 96 * 200 * 100 / 25400.0;
    ExpectPoint(Self->PDrawPoint1, 384, 240, "P1");
    ExpectPoint(Self->PDrawPoint2, 384 + mm20 / 2, 240, "P2");
    ExpectPoint(Self->PDrawPoint3, 384 + mm20 / 2, 288, "P3");
    ExpectPoint(Self->PDrawPoint4, 384, 288, "P4");

    Doc.Pages().Add(QStringLiteral("Other"), std::make_unique<TERPage>());
    TEREntity *Away = Add("AWAY", 1000, 1000, 500, 250);
    // Add has placed AWAY on Main. Taking it off leaves only the parent there, which makes the
    // relationship a page-out stub.
    Away->DeletePosition(QStringLiteral("Main"));
    Away->SetPosition(QStringLiteral("Other"), 1000, 1000);
    TERRelation *Out = Relation("AWAY", lmVHV, 2500, 5000, 5000);
    Out->SetTermPos1(QStringLiteral("Main"), QStringLiteral("L"));
    Out->Fit();
    // A page-out stub is 8 mm long, or 30.24 pixels, whatever its positions are. Position 2500
    // only sets its height: 192 + 24 = 216.
    const double pageOut = 96 / 2.54 * 0.8;
    ExpectPoint(Out->PDrawPoint1, 192, 216, "P1");
    ExpectPoint(Out->PDrawPoint2, 192 - pageOut, 216, "P2");
}

TEST_F(ERRelationRouteTest, FirstAppearanceAndDroppedPosition)
{
    TERRelation *Rel = Relation("RIGHT", lmAuto, -1, 0, 0);
    Rel->Fit();
    const TERRelationPosition *Pos = Rel->GetPosition(QStringLiteral("Main"));
    ASSERT_NE(Pos, nullptr);
    const int pageH = Doc.GetCurrentPageInfo()->Height() / 254 * 96;
    // 240 is the middle of the parent, taken as a share of the page height. On a page 960 pixels
    // high n would be 2500, giving 2500, 7500 and 2500; the clamp holds the values between 500 and
    // 9500.
    const int n = static_cast<int>(240.0 / pageH * 10000);
    EXPECT_EQ(Pos->BarPos1, std::clamp(n, 500, 9500));
    EXPECT_EQ(Pos->BarPos2, std::clamp(10000 - n, 500, 9500));
    EXPECT_EQ(Pos->BarPos3, std::clamp(n, 500, 9500));
    EXPECT_EQ(Pos->TermPos1, QStringLiteral("R"));

    TERRelation *Self = Relation("PARENT", lmAuto, -1, 0, 0);
    Self->Fit();
    Pos = Self->GetPosition(QStringLiteral("Main"));
    ASSERT_NE(Pos, nullptr);
    // A loop without a stored position gets fixed values and does not depend on the page height.
    EXPECT_EQ((std::array<int, 3>{Pos->BarPos1, Pos->BarPos2, Pos->BarPos3}), (std::array<int, 3>{7500, 2500, 9500}));

    // Neither end on the page: the position goes, the route stays.
    Doc.Pages().Add(QStringLiteral("Other"), std::make_unique<TERPage>());
    Rel->SetPosition(QStringLiteral("Other"), lmVHV, 1, 2, 3, QStringLiteral("R"), QStringLiteral("R"), QString());
    // Copied before Fit, to show that the points survive the loss of the position.
    const TERPoint Before = Rel->PDrawPoint1;
    Doc.SetCurrentPage(QStringLiteral("Other"));
    Rel->Fit();
    EXPECT_EQ(Rel->GetPosition(QStringLiteral("Other")), nullptr);
    EXPECT_EQ(Rel->PDrawPoint1.X, Before.X);

    // A missing entity changes nothing.
    TERRelation *Orphan = Relation("NOBODY", lmVHV, 1, 2, 3);
    Doc.SetCurrentPage(QStringLiteral("Main"));
    Orphan->Fit();
    // -1 is the value of a point that was never computed. Unlike entities that are merely on
    // another page, a missing one leaves the stored position in place.
    EXPECT_EQ(Orphan->PDrawPoint1.X, -1);
    EXPECT_EQ(Orphan->GetPosition(QStringLiteral("Main"))->BarPos1, 1);
}

} // namespace
