#include "ERRelationDocs.h"
#include "core/Colors.h"
#include "er/model/ERPage.h"

#include <gtest/gtest.h>

namespace {

using namespace ERRelationDocs;

// The fake measures the relationship font (9 x 0.92 points at 96 DPI) as
// 11.04 pixels high and 5.52 pixels a character; the thin pen is 0.5 pixels.
constexpr double th = 11.04;
constexpr double kChar = 5.52;
constexpr float kThin = 0.5f;
constexpr TColor clError = 10495;

class ERRelationDrawTest : public ::testing::Test
{
protected:
    TERRelation *Open(const QStringList &relation)
    {
        Doc.Clear();
        ERRelationDocs::Open(Doc, G, Manager() + Entities() + relation);
        return TheRelation(Doc);
    }

    // Draws the relationship alone and returns its calls.
    QList<TERRecordingGraphics::TCall> Draw(TERRelation *Relation, bool bIsFocus = false, bool bColor = true)
    {
        G.Calls.clear();
        Relation->Draw(bIsFocus, bColor, false);
        return G.Calls;
    }

    TEREntity *Entity(const char *pszName) const { return Doc.SearchEntity(QLatin1String(pszName)); }

    TERRecordingGraphics G;
    TERDocument Doc;
};

// The first n lines: the route.
QList<TERRecordingGraphics::TCall> RouteLines(const TERRecordingGraphics &G, int n)
{
    return G.Of(QStringLiteral("Line")).mid(0, n);
}

TEST_F(ERRelationDrawTest, ColourAndWidthOfTheLine)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    Relation->LineColor = 0x00AA00;
    Draw(Relation);
    for (const auto &Line : RouteLines(G, 3)) {
        EXPECT_EQ(Line.Color, 0x00AA00);
        EXPECT_FLOAT_EQ(Line.nPenWidth, kThin);
    }
    // Exactly one selected end entity triples the width; two objects do not.
    Doc.SelectedObjects() = {Entity("RIGHT")};
    Draw(Relation);
    EXPECT_FLOAT_EQ(RouteLines(G, 1).at(0).nPenWidth, 3 * kThin);
    Doc.SelectedObjects() = {Entity("RIGHT"), Entity("PARENT")};
    Draw(Relation);
    EXPECT_FLOAT_EQ(RouteLines(G, 1).at(0).nPenWidth, kThin);
    Doc.SelectedObjects() = {Relation};
    Draw(Relation);
    EXPECT_FLOAT_EQ(RouteLines(G, 1).at(0).nPenWidth, kThin);
    Doc.SelectedObjects().clear();

    // A relationship without columns in the document's colour, four times as
    // wide; monochrome converts that colour but never the line colour.
    Doc.SetNonAttributesRelationColor(0x0000FF);
    Relation->Attributes2.clear();
    Draw(Relation);
    EXPECT_EQ(RouteLines(G, 1).at(0).Color, 0x0000FF);
    EXPECT_FLOAT_EQ(RouteLines(G, 1).at(0).nPenWidth, 4 * kThin);
    Draw(Relation, false, false);
    EXPECT_EQ(RouteLines(G, 1).at(0).Color, ToMonochromeColor(0x0000FF));
    Relation->Attributes2 = QStringLiteral("PARENT_ID");
    Draw(Relation, false, false);
    EXPECT_EQ(RouteLines(G, 1).at(0).Color, 0x00AA00);
}

TEST_F(ERRelationDrawTest, ErrorIsThickRedWithACaptionBox)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    Relation->Error = true;
    Relation->ErrorMessage = QStringLiteral("Error");
    Relation->RelationCaption = QStringLiteral("places");
    Draw(Relation);
    for (const auto &Line : RouteLines(G, 3)) {
        EXPECT_EQ(Line.Color, clError);
        EXPECT_FLOAT_EQ(Line.nPenWidth, 4 * kThin);
    }
    // The caption box is centred between P2 (480, 240) and P3 (480, 216).
    const double w = 5 * kChar;
    const QRectF Box(480 - w / 2, 228 - th / 2, w, th);
    const auto Fill = G.Of(QStringLiteral("FillRect"));
    ASSERT_EQ(Fill.size(), 1);
    EXPECT_EQ(Fill.at(0).Rect, Box);
    EXPECT_EQ(Fill.at(0).Color, clWhite);
    const auto Frame = G.Of(QStringLiteral("Rect"));
    ASSERT_EQ(Frame.size(), 1);
    EXPECT_EQ(Frame.at(0).Rect, Box);
    EXPECT_FLOAT_EQ(Frame.at(0).nPenWidth, kThin);
    const auto Text = G.Text(QStringLiteral("Error"));
    EXPECT_EQ(Text.P1, QPointF(480 - 28 / 2.0, 228 - 11 / 2.0));
    EXPECT_EQ(Text.Color, clError);
    Draw(Relation, false, false);
    EXPECT_EQ(RouteLines(G, 1).at(0).Color, ToMonochromeColor(clError));

    // No caption and no error message: no box.
    Relation->Error = false;
    Relation->ErrorMessage.clear();
    Relation->RelationCaption.clear();
    Draw(Relation);
    EXPECT_TRUE(G.Of(QStringLiteral("FillRect")).isEmpty());
    EXPECT_TRUE(G.Of(QStringLiteral("Text")).isEmpty());
}

TEST_F(ERRelationDrawTest, CaptionMatchingTheSearchIsHighlighted)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    Relation->RelationCaption = QStringLiteral("places Order");
    Doc.FindAttributeText = QStringLiteral("ORDER");
    Draw(Relation);
    EXPECT_EQ(G.Of(QStringLiteral("FillRect")).at(0).Color, clError);
    EXPECT_EQ(G.Text(QStringLiteral("places Order")).Color, clWhite);
    Draw(Relation, false, false);
    EXPECT_EQ(G.Of(QStringLiteral("FillRect")).at(0).Color, GrayscaleColor(clError));
    Doc.FindAttributeText = QStringLiteral("customer");
    Draw(Relation);
    EXPECT_EQ(G.Of(QStringLiteral("FillRect")).at(0).Color, clWhite);
    EXPECT_EQ(G.Text(QStringLiteral("places Order")).Color, 0);
}

TEST_F(ERRelationDrawTest, DashedOnlyWhereTheNotationAsks)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    struct TCase
    {
        TERViewFormat Format;
        bool bDashOption;
        bool bDependence;
        bool bDashed;
    };
    const TCase cases[] = {
        {vfIE, false, false, false},
        {vfIE, true, false, true},
        {vfIE, true, true, false},
        {vfIDEF1X, false, false, true},
        {vfIDEF1X, false, true, false},
    };
    for (const TCase &c : cases) {
        Doc.SetViewFormat(c.Format);
        Doc.SetUseNondependenceDashLine(c.bDashOption);
        Relation->Dependence = c.bDependence;
        Draw(Relation);
        const auto Lines = G.Of(QStringLiteral("Line"));
        for (const auto &Line : Lines.mid(0, 3))
            EXPECT_EQ(Line.Dash, c.bDashed ? QList<qreal>({3, 3}) : QList<qreal>()) << c.Format << c.bDashOption;
        // Symbols are never dashed.
        for (const auto &Line : Lines.mid(3))
            EXPECT_TRUE(Line.Dash.isEmpty());
    }
}

TEST_F(ERRelationDrawTest, EndSymbolsInBothNotations)
{
    // P1 (384, 240) leaves east; P4 (576, 216) is entered from the west.
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    const double s = th / 2;

    // IE zero-or-one at the parent: a bar s + 1 out and a circle beyond it;
    // zero-or-more at the child: a crow's foot and a circle.
    Draw(Relation);
    auto Lines = G.Of(QStringLiteral("Line")).mid(3);
    ASSERT_EQ(Lines.size(), 4);
    EXPECT_EQ(Lines.at(0).P1, QPointF(384 + s + 1, 240 - s));
    EXPECT_EQ(Lines.at(0).P2, QPointF(384 + s + 1, 240 + s));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Lines.at(i).P1, QPointF(576 - s, 216));
    EXPECT_EQ(Lines.at(1).P2, QPointF(576, 216));
    const auto Circles = G.Of(QStringLiteral("Ellipse"));
    ASSERT_EQ(Circles.size(), 2);
    EXPECT_EQ(Circles.at(0).Rect, QRectF(384 + s + 1, 240 - s / 2, s, s));
    EXPECT_EQ(G.Of(QStringLiteral("FillEllipse")).at(0).Color, clWhite);

    // IE fixed N: the crow's foot alone, no text.
    Relation->RelationType1 = rtNoDraw;
    Relation->RelationType2 = rtFixedN;
    Relation->Cardinarity2 = QStringLiteral("3");
    Draw(Relation);
    EXPECT_EQ(G.Of(QStringLiteral("Line")).size(), 3 + 3);
    EXPECT_TRUE(G.Of(QStringLiteral("Ellipse")).isEmpty());
    EXPECT_TRUE(G.Of(QStringLiteral("Text")).isEmpty());

    // IDEF1X fixed N: a dot and the cardinality text, h = 4 pixels.
    Doc.SetViewFormat(vfIDEF1X);
    Draw(Relation);
    const auto Dots = G.Of(QStringLiteral("FillEllipse"));
    ASSERT_EQ(Dots.size(), 1);
    EXPECT_EQ(Dots.at(0).Rect, QRectF(576 - 8, 212, 8, 8));
    EXPECT_EQ(G.Text(QStringLiteral("3")).P1, QPointF(576 - 8 - kChar, 220));

    // IDEF1X zero-or-one: an open diamond at the parent, a dot and "Z" at a
    // child; one-or-more: a dot and "P"; exactly one: nothing.
    Relation->RelationType1 = rtZeroOne;
    Relation->RelationType2 = rtOneUpper;
    Draw(Relation);
    EXPECT_EQ(G.Of(QStringLiteral("Line")).size(), 3 + 5);
    EXPECT_EQ(G.Of(QStringLiteral("Line")).at(3).P2, QPointF(388, 244));
    EXPECT_EQ(G.Text(QStringLiteral("P")).P1, QPointF(576 - 8 - kChar, 220));
    Relation->RelationType1 = rtOne;
    Relation->RelationType2 = rtZeroOne;
    Draw(Relation);
    EXPECT_EQ(G.Of(QStringLiteral("Line")).size(), 3);
    EXPECT_EQ(G.Text(QStringLiteral("Z")).P1, QPointF(576 - 8 - kChar, 220));
}

TEST_F(ERRelationDrawTest, SymbolDirectionsOfVerticalAndLoopRoutes)
{
    // Down from (288, 288) into the child top at (480, 576): the child end
    // gets its symbol twice, both pointing up into the line.
    TERRelation *Relation = Open(RelationText("PARENT", "BELOW", lmVHV, 5000, 5000, 5000));
    Relation->RelationType1 = rtOne;
    Relation->RelationType2 = rtFixedN;
    Draw(Relation);
    const double s = th / 2;
    const auto Lines = G.Of(QStringLiteral("Line")).mid(3);
    ASSERT_EQ(Lines.size(), 1 + 3 + 3);
    EXPECT_EQ(Lines.at(0).P1, QPointF(288 - s, 288 + s + 1));
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(Lines.at(i).P1, QPointF(480, 576 - s));

    // A loop has both ends on the right side.
    Relation = Open(RelationText("SELF", "SELF", lmAuto, 7500, 2500, 9500));
    Relation->RelationType1 = rtOne;
    Relation->RelationType2 = rtOne;
    Draw(Relation);
    const auto Bars = G.Of(QStringLiteral("Line")).mid(3);
    ASSERT_EQ(Bars.size(), 2);
    EXPECT_EQ(Bars.at(0).P1.x(), 1152 + s + 1);
    EXPECT_EQ(Bars.at(1).P1.x(), 1152 + s + 1);

    // Three-point route: the child symbol at P3 (384, 624), towards P2.
    Relation = Open(RelationText("PARENT", "BELOW", lmVH, 5000, 5000, 5000));
    Relation->RelationType1 = rtNoDraw;
    Relation->RelationType2 = rtOne;
    Draw(Relation);
    const auto Lines3 = G.Of(QStringLiteral("Line"));
    ASSERT_EQ(Lines3.size(), 2 + 1);
    EXPECT_EQ(Lines3.at(2).P1, QPointF(384 - s - 1, 624 + s));
}

TEST_F(ERRelationDrawTest, SubtypeEndsHaveNoSymbols)
{
    TERRelation *Relation = Open(RelationText("PARENT", "SUB", lmVHV, 5000, 5000, 5000));
    Draw(Relation);
    EXPECT_EQ(G.Of(QStringLiteral("Line")).size(), 3);
    EXPECT_TRUE(G.Of(QStringLiteral("Ellipse")).isEmpty());
}

TEST_F(ERRelationDrawTest, HandlesWhenFocused)
{
    TERRelation *Relation = Open(RelationText("PARENT", "RIGHT", lmHVH, 5000, 5000, 2500));
    Draw(Relation, true);
    const auto Handles = G.Of(QStringLiteral("Handle"));
    ASSERT_EQ(Handles.size(), 4);
    EXPECT_EQ(Handles.at(2).P1, QPointF(480, 216));
    EXPECT_EQ(Handles.at(2).Color, clError);

    Relation = Open(RelationText("PARENT", "BELOW", lmVH, 5000, 5000, 5000));
    Draw(Relation, true);
    EXPECT_EQ(G.Of(QStringLiteral("Handle")).size(), 3);

    // Free connect: the four points, a midpoint per segment, each vertex.
    Relation = Open(RelationText("PARENT", "BELOW", lmFreeConnect, 5000, 5000, 5000, "R", "R", "1270;1016"));
    Draw(Relation, true);
    const auto Free = G.Of(QStringLiteral("Handle"));
    ASSERT_EQ(Free.size(), 4 + 2 + 1);
    EXPECT_EQ(Free.at(4).Color, 9406335);
    EXPECT_EQ(Free.at(5).Color, 9406335);
    EXPECT_EQ(Free.at(6).P1, QPointF(480, 384));
    EXPECT_EQ(Free.at(6).Color, clError);
    // The polyline runs P1-P2, P2-vertex, vertex-P3, P3-P4.
    EXPECT_EQ(G.Of(QStringLiteral("Line")).at(2).P1, QPointF(480, 384));
    Draw(Relation, false);
    EXPECT_TRUE(G.Of(QStringLiteral("Handle")).isEmpty());
}

TEST_F(ERRelationDrawTest, PageOutStubs)
{
    // The parent stub (384, 240) - (414.2, 240) with the child's name.
    TERRelation *Relation = Open(RelationText("PARENT", "OTHER", lmAuto, 5000, 5000, 5000));
    Relation->RelationType1 = rtOne;
    Draw(Relation, true);
    const double pageOut = 96 / 2.54 * 0.8;
    auto Lines = G.Of(QStringLiteral("Line"));
    ASSERT_EQ(Lines.size(), 2);
    EXPECT_NEAR(Lines.at(0).P2.x(), 384 + pageOut, 1e-3);
    const auto Label = G.Text(QStringLiteral("L_OTHER"));
    EXPECT_NEAR(Label.P1.x(), 384 + pageOut, 1e-3);
    EXPECT_NEAR(Label.P1.y(), 240 - th / 2, 1e-3);
    EXPECT_EQ(G.Of(QStringLiteral("Handle")).size(), 2);

    // "L": the label ends at the stub end; the physical name without the
    // logical view.
    Relation->SetTermPos1(QStringLiteral("Main"), QStringLiteral("L"));
    Doc.SetLogicalView(false);
    Draw(Relation);
    const auto Left = G.Text(QStringLiteral("OTHER"));
    EXPECT_NEAR(Left.P1.x(), 192 - pageOut - 5 * kChar, 1e-3);
    EXPECT_NEAR(G.Of(QStringLiteral("Line")).at(1).P1.x(), 192 - th / 2 - 1, 1e-3);

    // Any other side: the stub alone (from where the last side left it).
    Relation->SetTermPos1(QStringLiteral("Main"), QStringLiteral("X"));
    Draw(Relation);
    EXPECT_EQ(G.Of(QStringLiteral("Line")).size(), 1);
    EXPECT_TRUE(G.Of(QStringLiteral("Text")).isEmpty());

    // The child end on this page, with the parent's name.
    Relation = Open(RelationText("OTHER", "BELOW", lmAuto, 5000, 5000, 5000, "R", "L"));
    Draw(Relation);
    EXPECT_FALSE(G.Text(QStringLiteral("OTHER")).sOp.isEmpty());
    EXPECT_EQ(G.Of(QStringLiteral("Line")).at(0).P1, QPointF(384, 624));

    Doc.SetShowPageoutRelation(false);
    Draw(Relation);
    EXPECT_TRUE(G.Calls.isEmpty());
}

TEST_F(ERRelationDrawTest, NothingWithoutBothEntities)
{
    TERRelation *Relation = Open(RelationText("PARENT", "NOBODY", lmHVH, 5000, 5000, 5000));
    Draw(Relation, true);
    EXPECT_TRUE(G.Calls.isEmpty());
}

} // namespace
