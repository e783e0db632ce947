/*
 * Exercises the pointer side of a relationship: which handle a point hits, how far the route
 * extends, which cursor it offers and what a drag writes back. Open loads one relationship as
 * document text, and its route in pixels is then queried with GetDragHandle or changed with Move.
 * Handles link the two, since the number a hit returns is what Move takes, and Move may rewrite
 * it. Drags are stored in the position of page Main as ten-thousandths of a range, so 5000 is its
 * middle. After Doc.Clear a test has to take a new pointer from Open.
 */
#include "ERRelationDocs.h"

#include <gtest/gtest.h>

namespace {

using namespace ERRelationDocs;

// Vertex i of a free route answers with kVertex + i. Midpoint i lies on the slanted part before
// vertex i and answers with kMidpoint + i, so a route with one vertex also has midpoint 1, after
// that vertex.
constexpr int kVertex = TERRelation::VertexHandle;
constexpr int kMidpoint = TERRelation::MidpointHandle;

class ERRelationHitTest : public ::testing::Test
{
protected:
    // One relationship on the fixture boxes.
    TERRelation *Open(const QStringList &relation)
    {
        ERRelationDocs::Open(Doc, G, Manager() + Entities() + relation);
        // Cleared after loading, so a later check of Modified sees only what the test's own Move
        // did.
        Doc.Modified = false;
        return TheRelation(Doc);
    }

    // Open hands both objects over together. Members are destroyed in reverse order, so with G
    // declared first the document goes before the graphics it was opened with.
    TERRecordingGraphics G;
    TERDocument Doc;
};

struct THit
{
    float x;
    float y;
    // -1 stands for a miss. Plain numbers are parts of the route: 1 at the parent, 3 at the child
    // in routes of three parts, and 4 for the slanted line of a straight or free route.
    int nHandle;
};

void ExpectHits(const TERRelation &Relation, std::initializer_list<THit> hits, const char *pszWhat)
{
    for (const THit &h : hits) {
        EXPECT_EQ(Relation.GetDragHandle(h.x, h.y), h.nHandle) << pszWhat << " at " << h.x << ", " << h.y;
        // IsOnXY has to agree with GetDragHandle at each point, so a miss in the table checks both
        // methods.
        EXPECT_EQ(Relation.IsOnXY(h.x, h.y), h.nHandle != -1) << pszWhat;
    }
}

TEST_F(ERRelationHitTest, HandlesOfEveryKindOfRoute)
{
    struct TCase
    {
        const char *pszWhat;
        QStringList relation;
        // The list only views an array, whose life is tied to cases because TCase is a plain
        // aggregate filled with braces. A constructor taking the list would leave it dangling
        // before the loop runs.
        std::initializer_list<THit> hits;
    };
    const TCase cases[] = {
        // (384, 240) - (480, 240) - (480, 216) - (576, 216): at a joint the
        // later segment wins.
        {"lmHVH", RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500),
            {{430, 240, 1}, {430, 244, 1}, {430, 245, -1}, {480, 240, 2}, {483, 228, 2}, {480, 216, 3},
                {530, 219, 3}, {700, 240, -1}}},
        // (288, 288) - (288, 624) - (384, 624): the segment into the child is 2.
        {"lmVH", RelationText("PARENT", "BELOW", lmVH, 5000, 5000, 5000),
            {{288, 400, 1}, {288, 624, 2}, {330, 624, 2}, {384, 624, 2}}},
        // (384, 240) - (480, 240) - (480, 576).
        {"lmHV", RelationText("PARENT", "BELOW", lmHV, 5000, 5000, 5000), {{430, 240, 1}, {480, 400, 2}, {480, 576, 2}}},
        // A loop out of the right side: (1152, 648) - (1170.9, 648) -
        // (1170.9, 667.2) - (1152, 667.2).
        {"self loop", RelationText("SELF", "SELF", lmAuto, 7500, 2500, 9500), {{1160, 648, 1}, {1171, 658, 2}, {1160, 667, 3}}},
        // Stubs (288, 288) - (288, 306.9) and (480, 557.1) - (480, 576); the
        // slanted segment between them does not drag.
        {"straight", RelationText("PARENT", "BELOW", lmAutoStraight, 5000, 5000, 5000),
            {{288, 298, 1}, {384, 432, 4}, {480, 566, 3}, {384, 400, -1}}},
        // (384, 240) - (402.9, 240) - vertex (480, 384) - (365.1, 624) - (384, 624).
        {"free connect", RelationText("PARENT", "BELOW", lmFreeConnect, 5000, 5000, 5000, "R", "R", "1270;1016"),
            {{390, 240, 1}, {480, 384, kVertex}, {441, 312, kMidpoint}, {423, 504, kMidpoint + 1}, {422, 276, 4},
                {375, 624, 3}, {600, 384, -1}}},
        // Page-out stubs: (384, 240) - (414.2, 240) from the parent; (384,
        // 624) - (353.8, 624) into the child.
        {"parent stub", RelationText("PARENT", "OTHER", lmAuto, 5000, 5000, 5000), {{400, 240, 1}, {430, 240, -1}}},
        {"child stub", RelationText("OTHER", "BELOW", lmAuto, 5000, 5000, 5000, "R", "L"), {{370, 624, 3}, {400, 624, -1}}},
    };
    for (const TCase &c : cases) {
        // Each case starts from an empty document, so the relationship of the round before cannot
        // be the one that is found.
        Doc.Clear();
        const TERRelation *Relation = Open(c.relation);
        // The next line dereferences the pointer, so a null one has to end the test here.
        ASSERT_TRUE(Relation) << c.pszWhat;
        ExpectHits(*Relation, c.hits, c.pszWhat);
    }
}

TEST_F(ERRelationHitTest, ToleranceFollowsTheScreenResolution)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    // The segment runs at y 240, so y 245 is five pixels off: outside a tolerance of 4 and inside
    // the 5 that holds at 144 pixels per inch. The route itself is the same in both checks.
    EXPECT_EQ(Relation->HitTolerance(), 4);
    EXPECT_EQ(Relation->GetDragHandle(430, 245), -1);
    Doc.SetScreenPixelsPerInch(144);
    EXPECT_EQ(Relation->HitTolerance(), 5);
    EXPECT_EQ(Relation->GetDragHandle(430, 245), 1);
}

TEST_F(ERRelationHitTest, ZeroLengthSegmentIsAPoint)
{
    TERRelation *Relation = Open(RelationText("PARENT", "BELOW", lmAutoStraight, 5000, 5000, 5000));
    const TERPoint P{700, 450};
    // Overwrites two fitted points so that the slanted part, handle 4, has no length. A distance
    // to a line usually divides by that length, so this input needs an answer of its own.
    Relation->PDrawPoint2 = P;
    Relation->PDrawPoint3 = P;
    // Three pixels off on both axes is 4.24 in a straight line, beyond the tolerance of 4, yet it
    // is a hit. The tolerance therefore counts per axis and not as a circle, while 5 on one axis
    // is enough to miss.
    EXPECT_EQ(Relation->GetDragHandle(P.X + 3, P.Y - 3), 4);
    EXPECT_EQ(Relation->GetDragHandle(P.X + 5, P.Y - 3), -1);
}

TEST_F(ERRelationHitTest, RectangleAndRangeOfRoutes)
{
    struct TCase
    {
        const char *pszWhat;
        QStringList relation;
        // Rect is written as left, top, right, bottom in rounded pixels, but the two QRectF values
        // below it take a width and a height. Inside of the loop case thus ends at x 1175 and
        // TooSmall at 1170, just short of the bend at 1170.9.
        TRect Rect;
        QRectF Inside;
        QRectF TooSmall;
    };
    const TCase cases[] = {
        {"self loop", RelationText("SELF", "SELF", lmAuto, 7500, 2500, 9500), {1152, 648, 1171, 667},
            QRectF(1150, 640, 25, 30), QRectF(1150, 640, 20, 30)},
        // The unused fourth point (-1, -1) is left out of the extent.
        {"three points", RelationText("PARENT", "BELOW", lmVH, 5000, 5000, 5000), {288, 288, 384, 624},
            QRectF(280, 280, 110, 350), QRectF(290, 280, 100, 350)},
        // Only the stub on this page counts.
        {"page-out stub", RelationText("PARENT", "OTHER", lmAuto, 5000, 5000, 5000), {384, 240, 414, 240},
            QRectF(380, 235, 40, 10), QRectF(380, 235, 30, 10)},
    };
    for (const TCase &c : cases) {
        Doc.Clear();
        const TERRelation *Relation = Open(c.relation);
        EXPECT_EQ(Relation->GetPRect(), c.Rect) << c.pszWhat;
        // Turns the rectangle into the two corners that IsOnRange takes. The whole route has to
        // lie inside; TooSmall still overlaps it but cuts off one side, and must be refused.
        auto OnRange = [&](const QRectF &R) {
            return Relation->IsOnRange(static_cast<float>(R.left()), static_cast<float>(R.top()),
                static_cast<float>(R.right()), static_cast<float>(R.bottom()));
        };
        EXPECT_TRUE(OnRange(c.Inside)) << c.pszWhat;
        EXPECT_FALSE(OnRange(c.TooSmall)) << c.pszWhat;
    }
}

TEST_F(ERRelationHitTest, CursorOfEachHandle)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    // A segment offers no cursor until its relationship is selected, although the point does hit
    // handle 1.
    EXPECT_FALSE(Relation->MouseCursorChange(430, 240));
    Doc.SelectedObjects() = {Relation};
    // The cursor shows the direction in which a part can move, across its own run: a horizontal
    // segment goes up and down, a vertical one left and right.
    EXPECT_EQ(Relation->MouseCursorChange(430, 240), Qt::SizeVerCursor);
    EXPECT_EQ(Relation->MouseCursorChange(483, 228), Qt::SizeHorCursor);
    EXPECT_EQ(Relation->MouseCursorChange(530, 219), Qt::SizeVerCursor);
    EXPECT_FALSE(Relation->MouseCursorChange(700, 240));

    Doc.Clear();
    Relation = Open(RelationText("PARENT", "BELOW", lmVH, 5000, 5000, 5000));
    Doc.SelectedObjects() = {Relation};
    EXPECT_EQ(Relation->MouseCursorChange(288, 400), Qt::SizeHorCursor);
    EXPECT_EQ(Relation->MouseCursorChange(330, 624), Qt::SizeVerCursor);

    Doc.Clear();
    Relation = Open(RelationText("PARENT", "BELOW", lmAutoStraight, 5000, 5000, 5000));
    EXPECT_FALSE(Relation->MouseCursorChange(384, 432));
    Doc.SelectedObjects() = {Relation};
    EXPECT_EQ(Relation->MouseCursorChange(384, 432), Qt::PointingHandCursor);

    // Vertices and midpoints show the move cursor selected or not.
    Doc.Clear();
    Relation = Open(RelationText("PARENT", "BELOW", lmFreeConnect, 5000, 5000, 5000, "R", "R", "1270;1016"));
    EXPECT_EQ(Relation->MouseCursorChange(480, 384), Qt::SizeAllCursor);
    EXPECT_EQ(Relation->MouseCursorChange(441, 312), Qt::SizeAllCursor);
}

TEST_F(ERRelationHitTest, DraggingBendsStaysInRange)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    TERRelationPosition *Pos = Relation->GetPosition(QStringLiteral("Main"));
    // Move takes the handle by reference and can change it, so it needs a variable and not a
    // literal.
    int h = 2;
    // The bend may run from x 384 to 576, stored as 0 to 10000. A target far beyond either end has
    // to stop at the bound instead of storing a position outside the range.
    Relation->Move(0, 0, 100000, 240, h, false);
    EXPECT_EQ(Pos->BarPos2, 10000);
    EXPECT_TRUE(Doc.Modified);
    Relation->Move(0, 0, -100000, 240, h, false);
    EXPECT_EQ(Pos->BarPos2, 0);
    h = 1;
    Relation->Move(0, 0, 430, 100000, h, false);
    EXPECT_EQ(Pos->BarPos1, 10000);
    h = 3;
    Relation->Move(0, 0, 530, -100000, h, false);
    EXPECT_EQ(Pos->BarPos3, 0);

    // (485 - 384) / 192 without snapping; snapped to the 2.5 mm grid, 482.
    h = 2;
    Relation->Move(0, 0, 485, 240, h, false);
    EXPECT_EQ(Pos->BarPos2, 5260);
    Relation->Move(0, 0, 485, 240, h, true);
    // Repeats the snapping step by step: 25 logical units are 9.449 pixels, 485 / 9.449 = 51.33
    // rounds to 51 steps, these are 481.9 pixels and round to 482, and 98 / 192 gives 5104.
    // Leaving out one of the roundings can shift the last digits.
    EXPECT_EQ(Pos->BarPos2, ERRound((ERRound(ERRound(485 / Doc.L2P(25)) * Doc.L2P(25)) - 384) * 10000 / 192.0));
    EXPECT_EQ(Pos->BarPos2, 5104);

    // A drag range of no length keeps the position.
    Relation->PBarPos1MAX = Relation->PBarPos1Min;
    h = 1;
    Pos->BarPos1 = 1234;
    Relation->Move(0, 0, 430, 250, h, false);
    EXPECT_EQ(Pos->BarPos1, 1234);
}

TEST_F(ERRelationHitTest, ReverseKOBarCountsFromTheRight)
{
    TERRelation *Relation = Open(RelationText("PARENT", "BELOW", lmReverseKO, 5000, 5000, 5000));
    int h = 2;
    // The range of this mode ends at the parent's left edge, x 192, and is 377.95 pixels long.
    // Position 5000 puts the bend at about x 3; 20 pixels further right is 169 from the edge, or
    // about 4470, so moving right lowers the value.
    Relation->Move(0, 0, Relation->PDrawPoint2.X + 20, Relation->PDrawPoint2.Y, h, false);
    EXPECT_LT(Relation->GetPosition(QStringLiteral("Main"))->BarPos2, 5000);
}

TEST_F(ERRelationHitTest, PageOutEndFlipsSides)
{
    TERRelation *Relation = Open(RelationText("PARENT", "OTHER", lmAuto, 5000, 5000, 5000));
    TERRelationPosition *Pos = Relation->GetPosition(QStringLiteral("Main"));
    int h = 1;
    // The parent spans x 192 to 384 with its middle at 288. Dragging to 200 picks the left side
    // and to 300 the right, while y 250 is stored as 58 / 96, or 6042.
    Relation->Move(0, 0, 200, 250, h, false);
    EXPECT_EQ(Pos->TermPos1, QStringLiteral("L"));
    EXPECT_EQ(Pos->BarPos1, ERRound((250 - 192) * 10000 / 96.0));
    Relation->Move(0, 0, 300, 250, h, false);
    EXPECT_EQ(Pos->TermPos1, QStringLiteral("R"));

    Doc.Clear();
    Relation = Open(RelationText("OTHER", "BELOW", lmAuto, 5000, 5000, 5000, "R", "R"));
    Pos = Relation->GetPosition(QStringLiteral("Main"));
    h = 3;
    Relation->Move(0, 0, 400, 600, h, false);
    EXPECT_EQ(Pos->TermPos2, QStringLiteral("L"));
    // Once the route is fitted again, the stub meets the left edge of BELOW at x 384, so the new
    // side also reaches the drawn points.
    Relation->Fit();
    EXPECT_FLOAT_EQ(Relation->PDrawPoint3.X, 384);
}

TEST_F(ERRelationHitTest, MidpointDragInsertsOneVertexAndGoesOn)
{
    TERRelation *Relation = Open(RelationText("PARENT", "BELOW", lmFreeConnect, 5000, 5000, 5000, "R", "R", "1270;1016"));
    // A reference to the live list and not a copy, so the checks below see what each Move stores.
    const QList<QPoint> &Logical = Relation->GetPosition(QStringLiteral("Main"))->ConnectPositions();
    int h = Relation->GetDragHandle(423, 504);
    ASSERT_EQ(h, kMidpoint + 1);
    Relation->Move(0, 0, 500, 500, h, false);
    // The first Move turns the midpoint into a real vertex and changes h to match. With the old
    // handle the next Move of the same drag would insert another vertex; with the new one it
    // shifts vertex 1 and the count stays at 2.
    EXPECT_EQ(h, kVertex + 1);
    ASSERT_EQ(Relation->PDrawConnectLinePoints.size(), 2);
    ASSERT_EQ(Logical.size(), 2);
    EXPECT_EQ(Logical.at(1), QPoint(Doc.P2L(500), Doc.P2L(500)));
    Relation->Move(0, 0, 520, 510, h, false);
    EXPECT_EQ(h, kVertex + 1);
    EXPECT_EQ(Relation->PDrawConnectLinePoints.size(), 2);
    ASSERT_EQ(Logical.size(), 2);
    EXPECT_EQ(Logical.at(0), QPoint(1270, 1016));
    EXPECT_EQ(Logical.at(1), QPoint(Doc.P2L(520), Doc.P2L(510)));
    EXPECT_FLOAT_EQ(Relation->PDrawConnectLinePoints.at(1).X, 520);
}

TEST_F(ERRelationHitTest, SlantedSegmentDragChangesNothing)
{
    TERRelation *Relation = Open(RelationText("PARENT", "BELOW", lmAutoStraight, 4000, 5000, 6000));
    // A copy by value, since Move works on the position object itself and a pointer would compare
    // it with its own changed values.
    const TERRelationPosition Before = *Relation->GetPosition(QStringLiteral("Main"));
    // Positions 4000 and 6000 put the ends at x 268.8 and 499.2, whose middle is again 384, so the
    // point (384, 432) still finds the slanted part.
    int h = Relation->GetDragHandle(384, 432);
    ASSERT_EQ(h, 4);
    Relation->Move(0, 0, 300, 500, h, false);
    const TERRelationPosition *After = Relation->GetPosition(QStringLiteral("Main"));
    EXPECT_EQ(After->BarPos1, Before.BarPos1);
    EXPECT_EQ(After->BarPos2, Before.BarPos2);
    EXPECT_EQ(After->BarPos3, Before.BarPos3);
    EXPECT_EQ(h, 4);
}

TEST_F(ERRelationHitTest, SubtypeChildIsMetInTheMiddle)
{
    TERRelation *Relation = Open(RelationText("PARENT", "SUB", lmVHV, 5000, 5000, 2000));
    TERRelationPosition *Pos = Relation->GetPosition(QStringLiteral("Main"));
    int h = 3;
    Relation->Move(0, 0, 400, 900, h, false);
    // The drag to x 400 is not followed: a subtype symbol is met at its middle, whatever the
    // target was.
    EXPECT_EQ(Pos->BarPos3, 5000);
    Pos->BarPos3 = 2000;
    h = 1;
    Relation->Move(0, 0, 300, 300, h, false);
    // Dragging the parent's end also puts the child's end back to 5000, although handle 3 was not
    // touched.
    EXPECT_EQ(Pos->BarPos3, 5000);

    Doc.Clear();
    Relation = Open(RelationText("PARENT", "SUB", lmVH, 5000, 2000, 5000));
    Pos = Relation->GetPosition(QStringLiteral("Main"));
    h = 1;
    Relation->Move(0, 0, 300, 500, h, false);
    // lmVH has two parts only, so the child's end is stored in BarPos2 here and not in BarPos3.
    EXPECT_EQ(Pos->BarPos2, 5000);
}

TEST_F(ERRelationHitTest, MissingEntityAnswersNothing)
{
    TERRelation *Relation = Open(RelationText("PARENT", "NOBODY", lmHVH, 5000, 5000, 5000));
    EXPECT_EQ(Relation->GetDragHandle(384, 240), -1);
    EXPECT_FALSE(Relation->IsOnXY(384, 240));
    // Even a range far larger than the page does not contain the relationship, because without
    // both entities there is no route to test.
    EXPECT_FALSE(Relation->IsOnRange(-10000, -10000, 10000, 10000));
    EXPECT_FALSE(Relation->MouseCursorChange(384, 240));
    int h = 1;
    Relation->Move(0, 0, 400, 280, h, false);
    EXPECT_EQ(Relation->GetPosition(QStringLiteral("Main"))->BarPos1, 5000);
    // A drag that does nothing must not mark the document as changed either.
    EXPECT_FALSE(Doc.Modified);
}

} // namespace
