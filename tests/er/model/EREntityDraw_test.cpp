/*
 * Checks the geometry and the drawing of an entity box without a real painter. The fixture gives a
 * document a recording graphics object and one entity with three columns; Fit computes the pixel
 * position and the column offsets from the page's view mode, scale and row limit, and Draw or
 * DrawShadow then leaves a list of calls that the tests search by operation or text. Fit has to
 * come after each change of a setting and before the drawing, since drawing uses what the last Fit
 * stored.
 */
#include "support/ERRecordingGraphics.h"
#include "core/Colors.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"


#include <gtest/gtest.h>

namespace {

// At 96 DPI, 100 % and 9 points the fake measures a character of the
// layout font (9 x 0.92 points) as 5.52 pixels; a row is 14.4 pixels.
constexpr double k = 5.52;
constexpr double kRow = 14.4;

// The document takes ownership of the entity, so Entity is a plain pointer that lives as long as
// Doc. G is declared before Doc and is therefore destroyed after it, which keeps the address given
// to SetGraphics valid for the document's whole life.
class EREntityDrawTest : public ::testing::Test
{
protected:
    EREntityDrawTest()
    {
        Doc.SetGraphics(&G);
        Doc.SetLogicalView(false);
        Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("ORD"), QStringLiteral("Order")));
        // The three columns differ on purpose: a NOT NULL key, a foreign key with the longest
        // name, and a column with the longest type but no logical name. The expected widths below
        // are counted from these texts, so changing one changes the figures in several tests.
        AddColumn("ID", "Ident", "INT", 0).NotNull = true;
        AddColumn("CUSTOMER_ID", "Cust", "INT", -1).IsFkFlag = true;
        AddColumn("NOTE", "", "VARCHAR(200)", -1);
        // Positions are stored in units of which 254 make 96 pixels at 96 DPI and 100 %, so 254
        // and 508 come out as Left 96 and Top 192.
        Entity->SetPosition(QStringLiteral("Main"), 254, 508);
    }

    TERAttribute &AddColumn(const char *pszPName, const char *pszLName, const char *pszType, int nKeyIdx)
    {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = QString::fromUtf8(pszPName);
        Attribute->LName = QString::fromUtf8(pszLName);
        Attribute->DataType = QString::fromUtf8(pszType);
        Attribute->KeyIdx = nKeyIdx;
        // The reference is taken before the move: the unique_ptr is emptied by it, but the
        // attribute stays where it is and the list now owns it. Callers can thus still set flags
        // on it.
        TERAttribute &result = *Attribute;
        Entity->Attributes().AddAttribute(std::move(Attribute));
        return result;
    }

    void SetMode(TERViewMode Mode) { Doc.GetCurrentPageInfo()->ViewMode = Mode; }

    void FitAndDraw(bool bIsFocus = false, bool bColor = true)
    {
        // Fit may measure texts through the same graphics object, so the record is cleared after
        // it and holds the calls of Draw alone.
        Entity->Fit();
        G.Calls.clear();
        Entity->Draw(bIsFocus, bColor, false);
    }

    TERRecordingGraphics G;
    TERDocument Doc;
    TEREntity *Entity = nullptr;
};

TEST_F(EREntityDrawTest, FitSizesEveryLevel)
{
    struct TCase
    {
        TERViewMode Mode;
        bool bBugFix;
        double nWidth;  // in characters, or pixels when nChars is false
        double nHeight; // pixels
        double nCol2;   // characters from Left; 0 when not set
        double nTypeLeft;
    };
    // Widths follow from the widest row plus 2 characters. "CUSTOMER_ID (FK)" has 16, giving 18;
    // "CUSTOMER_ID  INT (FK)" has 21, giving 23. With aligned types the type column starts at 12,
    // one past the longest name, and VARCHAR(200) adds 12, giving 26. Heights are one row per
    // shown column, with two rows for the first two modes.
    const TCase cases[] = {
        {vmEntity, true, 5 * k, 2 * kRow, 0, 0},
        {vmKey, true, 50, 2 * kRow, 0, 0},
        {vmAttribute, true, 18 * k, 3 * kRow, 0, 0},
        {vmAttrAndType, true, 23 * k, 3 * kRow, 0, 0},
        {vmAttrAndType2, true, 26 * k, 3 * kRow, 0, 12 * k},
        {vmAttrLandP, true, 22 * k, 3 * kRow, 0, 12 * k},
        {vmAttrLandPandType, true, 30 * k, 3 * kRow, 0, 0},
        {vmAttrLandPandType, false, 33 * k, 3 * kRow, 0, 19 * k},
        {vmAttrLandPandType2, true, 32 * k, 3 * kRow, 12 * k, 18 * k},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " bugfix " << c.bBugFix);
        SetMode(c.Mode);
        // The switch shows up in vmAttrLandPandType: on, the box is 30 characters wide; off, it is
        // 33 and the types are aligned at 19.
        Doc.SetBugFixEntityWidth(c.bBugFix);
        Entity->Fit();
        const TERPosition &PP = Entity->PPosition();
        EXPECT_NEAR(PP.Left, 96, 1e-3);
        EXPECT_NEAR(PP.Top, 192, 1e-3);
        EXPECT_NEAR(PP.Width, c.nWidth, 1e-3);
        EXPECT_NEAR(PP.Height, c.nHeight, 1e-3);
        if (c.nCol2 != 0) {
            EXPECT_NEAR(Entity->Col2Left(), 96 + c.nCol2, 1e-3);
        }
        if (c.nTypeLeft != 0) {
            EXPECT_NEAR(Entity->DataTypeLeft(), 96 + c.nTypeLeft, 1e-3);
        }
    }
}

TEST_F(EREntityDrawTest, FitFollowsScaleRowLimitAndStoredSize)
{
    SetMode(vmAttrAndType2);
    Doc.SetScale(200);
    Entity->Fit();
    EXPECT_NEAR(Entity->PPosition().Width, 2 * 26 * k, 1e-3);
    EXPECT_NEAR(Entity->PPosition().Height, 2 * 3 * kRow, 1e-3);
    // Back to 100 % first, so that the row limits below are checked against unscaled figures.
    Doc.SetScale(100);

    // The rows that count for the aligned column are only the shown ones.
    Doc.SetMaxEntityRowShow(2);
    Entity->Fit();
    // With two rows NOTE is not shown and its VARCHAR(200) no longer counts. The widest type text
    // is then "INT (FK)" with 8 characters: 12 + 8 + 2 = 22 instead of 26.
    EXPECT_NEAR(Entity->PPosition().Width, (13 + 9) * k, 1e-3);
    EXPECT_NEAR(Entity->PPosition().Height, 2 * kRow, 1e-3);

    // A limit of zero still leaves a box one row high.
    Doc.SetMaxEntityRowShow(0);
    Entity->Fit();
    EXPECT_NEAR(Entity->PPosition().Height, kRow, 1e-3);

    Doc.SetMaxEntityRowShow(1000);
    // A stored size overrides the computed one: 2540 by 254 units are 960 by 96 pixels. The type
    // column and the height of the text rows still come from the columns, 3 x 14.4 = 43.2, so a
    // box can be larger or smaller than its text.
    Entity->SetPosition(QStringLiteral("Main"), 254, 508, 2540, 254);
    Entity->Fit();
    EXPECT_NEAR(Entity->PPosition().Width, 960, 1e-3);
    EXPECT_NEAR(Entity->PPosition().Height, 96, 1e-3);
    EXPECT_NEAR(Entity->DataTypeLeft(), 96 + 12 * k, 1e-3);
    EXPECT_NEAR(Entity->TextRowsHeight(), 3 * kRow, 1e-3);
}

TEST_F(EREntityDrawTest, DependenceNeedsAnIdentifyingRelationToTheExactName)
{
    auto *Relation = Doc.Add(std::make_unique<TERRelation>(&Doc));
    Relation->SetEntityPName1(QStringLiteral("CUSTOMER"));
    // Differs from the entity's ORD only in case and so must not count as its child end.
    Relation->SetEntityPName2(QStringLiteral("ord"));
    Relation->Dependence = true;
    Entity->Fit();
    EXPECT_FALSE(Entity->Dependence);
    Relation->SetEntityPName2(QStringLiteral("ORD"));
    Entity->Fit();
    EXPECT_TRUE(Entity->Dependence);
    // Fit has to clear the flag as well as set it; the entity must not stay dependent once the
    // relation stops being identifying.
    Relation->Dependence = false;
    Entity->Fit();
    EXPECT_FALSE(Entity->Dependence);

    // The same through the document's fit, which indexes the children once.
    Relation->Dependence = true;
    Relation->SetEntityPName2(QStringLiteral("ord"));
    Doc.Fit();
    EXPECT_FALSE(Entity->Dependence);
    // The name changes between two document fits, so an index of children kept from the first
    // would still say "ord" and miss the entity.
    Relation->SetEntityPName2(QStringLiteral("ORD"));
    Doc.Fit();
    EXPECT_TRUE(Entity->Dependence);
    Relation->Dependence = false;
    Doc.Fit();
    EXPECT_FALSE(Entity->Dependence);
}

TEST_F(EREntityDrawTest, AnEntityOffThePageIsNeitherFittedNorDrawn)
{
    Entity->Fit();
    // A copy, not a reference: the values must survive the Fit below to be compared with its
    // result.
    const TERPosition Before = Entity->PPosition();
    Doc.Pages().Add(QStringLiteral("Other"), std::make_unique<TERPage>());
    Doc.SetCurrentPage(QStringLiteral("Other"));
    // Moves the entity on Main while Other is current. A Fit that ignored the page would set Left
    // to 960 and fail the comparison.
    Entity->SetPosition(QStringLiteral("Main"), 2540, 2540);
    Entity->Fit();
    EXPECT_EQ(Entity->PPosition().Left, Before.Left);
    EXPECT_EQ(Entity->PPosition().Width, Before.Width);
    G.Calls.clear();
    Entity->Draw(true, true, false);
    Entity->DrawShadow();
    EXPECT_TRUE(G.Calls.isEmpty());
}

TEST_F(EREntityDrawTest, ColoursInColourAndMonochrome)
{
    Entity->Color = 0x3080F0;
    Entity->BkColor = 0x202020;
    Entity->Tag = QStringLiteral("master");
    Doc.SetShowTag(true);
    SetMode(vmAttrAndType);
    for (bool bColor : {true, false}) {
        SCOPED_TRACE(bColor ? "colour" : "monochrome");
        FitAndDraw(false, bColor);
        // Monochrome uses two conversions: the title and key name go through ToMonochromeColor,
        // while types, tag and frame go through GrayscaleColor. The lambda covers the second
        // group.
        const auto Grey = [&](TColor c) { return bColor ? c : GrayscaleColor(c); };
        EXPECT_EQ(G.Text(QStringLiteral("ORD")).Color, bColor ? 0x3080F0 : ToMonochromeColor(0x3080F0));
        EXPECT_EQ(G.Text(QStringLiteral("ID")).Color, bColor ? 0x3080F0 : ToMonochromeColor(0x3080F0));
        EXPECT_EQ(G.Text(QStringLiteral("  INT")).Color, Grey(13158));
        EXPECT_EQ(G.Text(QStringLiteral("  INT (FK)")).Color, Grey(13158));
        EXPECT_EQ(G.Text(QStringLiteral(" <master>")).Color, Grey(7053621));
        // NOT NULL marks are recorded as Rect too; the frame is the first of them.
        const auto Frame = G.Of(QStringLiteral("Rect")).first();
        EXPECT_EQ(Frame.Color, Grey(0x3080F0));
        EXPECT_FLOAT_EQ(Frame.nPenWidth, 0.5f);
        EXPECT_TRUE(Frame.Dash.isEmpty());
        // The box keeps its own background in both.
        EXPECT_EQ(G.Of(QStringLiteral("FillRect")).first().Color, 0x202020);
    }
    SetMode(vmAttrLandP);
    FitAndDraw();
    EXPECT_EQ(G.Text(QStringLiteral(" Order")).Color, 7930010);
    EXPECT_EQ(G.Text(QStringLiteral("  Cust (FK)")).Color, 7930010);
}

TEST_F(EREntityDrawTest, TitleRowsAndMarks)
{
    SetMode(vmAttrAndType);
    Entity->GetAttribute(2)->Enable = false;
    // Without this the disabled NOTE would be left out of the rows and there would be nothing to
    // strike through.
    Doc.SetShowDisableAttributes(true);
    FitAndDraw(true);
    // 9 points at 96 DPI are 12 pixels, and 12 x 0.92 = 11.04. Half of that, 5.52, is the width of
    // one character, the same value as k.
    const double th = 9 * 96 / 72.0 * 0.92; // the drawing font's pixel size
    const double c = th / 2;
    const TERPosition &PP = Entity->PPosition();

    // The title sits on the top edge.
    EXPECT_EQ(G.Text(QStringLiteral("ORD")).P1, QPointF(PP.Left, PP.Top - th));
    // Key row, then the separator, then the others.
    EXPECT_NEAR(G.Text(QStringLiteral("ID")).P1.y(), PP.Top + 1, 1e-3);
    EXPECT_NEAR(G.Text(QStringLiteral("CUSTOMER_ID")).P1.y(), PP.Top + kRow + 1, 1e-3);
    // "  INT" is the type text of the ID row alone, because the other INT carries "(FK)". It
    // starts after the left margin c and the rounded width of the two characters of ID.
    EXPECT_NEAR(G.Text(QStringLiteral("  INT")).P1.x(), PP.Left + c + ERRound(2 * c), 1e-3);
    const auto Lines = G.Of(QStringLiteral("Line"));
    ASSERT_FALSE(Lines.isEmpty());
    // The separator is the last line recorded, so the strike lines of NOTE have to be drawn before
    // it.
    EXPECT_NEAR(Lines.last().P1.y(), PP.Top + kRow, 1e-3);

    // NOT NULL square for ID only.
    int nSquares = 0;
    for (const auto &Rect : G.Of(QStringLiteral("Rect"))) {
        // The frame is also a Rect; the mark is told from it by being narrower than one character,
        // 5.52 pixels.
        if (Rect.Rect.width() < c) {
            ++nSquares;
            EXPECT_NEAR(Rect.Rect.x(), PP.Left + c / 3, 1e-3);
            EXPECT_NEAR(Rect.Rect.height(), th / 3, 1e-3);
        }
    }
    EXPECT_EQ(nSquares, 1);

    // The disabled NOTE is struck through its name and its type.
    int nStrikes = 0;
    const double yNote = G.Text(QStringLiteral("NOTE")).P1.y();
    for (const auto &Line : Lines) {
        // A strike runs half a text height below the top of its row's text, which sets it apart
        // from the separator.
        if (qFuzzyCompare(Line.P1.y(), yNote + th / 2))
            ++nStrikes;
    }
    EXPECT_EQ(nStrikes, 2);

    const auto Handles = G.Of(QStringLiteral("Handle"));
    ASSERT_EQ(Handles.size(), 8);
    for (const auto &Handle : Handles)
        EXPECT_EQ(Handle.Color, 10495);
    // An empty sOp means that no such text was recorded: all three rows fit, so the marker must
    // not appear.
    EXPECT_TRUE(G.Text(QStringLiteral("<続きあり>")).sOp.isEmpty());
}

TEST_F(EREntityDrawTest, SearchHighlightsTheTitleAndRowsByEitherName)
{
    SetMode(vmAttribute);
    // Mixed case on purpose, since the search ignores case. The row's name and its "(FK)" turn
    // white together.
    Doc.FindAttributeText = QStringLiteral("cUsT");
    FitAndDraw();
    const TERPosition &PP = Entity->PPosition();
    EXPECT_EQ(G.Text(QStringLiteral("CUSTOMER_ID")).Color, clWhite);
    EXPECT_EQ(G.Text(QStringLiteral(" (FK)")).Color, clWhite);
    EXPECT_EQ(G.Text(QStringLiteral("ID")).Color, 0);
    const auto Fills = G.Of(QStringLiteral("FillRect"));
    // The box background is a FillRect as well, so the highlight is found by its colour and not by
    // its place in the list.
    const auto Hit = std::find_if(Fills.begin(), Fills.end(), [](const auto &f) { return f.Color == 10495; });
    ASSERT_NE(Hit, Fills.end());
    const double c = 9 * 96 / 72.0 * 0.92 / 2;
    EXPECT_NEAR(Hit->Rect.x(), PP.Left + c / 2, 1e-3);
    // The bar is inset by half a character on each side: with a box of 18 x 5.52 = 99.36 pixels it
    // is 93.84 wide.
    EXPECT_NEAR(Hit->Rect.width(), PP.Width - c, 1e-3);

    // Only the logical name matches; physical names shown.
    Doc.FindAttributeText = QStringLiteral("ident");
    FitAndDraw();
    EXPECT_EQ(G.Text(QStringLiteral("ID")).Color, clWhite);

    Doc.FindAttributeText = QStringLiteral("or");
    FitAndDraw();
    EXPECT_EQ(G.Text(QStringLiteral("ORD")).Color, clWhite);
}

TEST_F(EREntityDrawTest, DependentNoDdlAndShadow)
{
    Entity->NoDDL = true;
    auto *Relation = Doc.Add(std::make_unique<TERRelation>(&Doc));
    Relation->SetEntityPName2(QStringLiteral("ORD"));
    Relation->Dependence = true;
    FitAndDraw();
    const double th = 9 * 96 / 72.0 * 0.92;
    ASSERT_EQ(G.Of(QStringLiteral("Path")).size(), 1);
    // A dependent entity is outlined by a Path instead of a Rect, and NoDDL makes the line dashed.
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces.
    EXPECT_EQ(G.Of(QStringLiteral("Path")).first().Dash, (QList<qreal>{2, 2}));
    // A Rect that is recorded here may only be the small NOT NULL mark, never a frame.
    EXPECT_TRUE(G.Of(QStringLiteral("Rect")).isEmpty() || G.Of(QStringLiteral("Rect")).first().Rect.width() < th);

    G.Calls.clear();
    Entity->DrawShadow();
    ASSERT_EQ(G.Calls.size(), 1);
    EXPECT_EQ(G.Calls.first().sOp, QStringLiteral("FillPath"));
    EXPECT_EQ(G.Calls.first().Color, 12632256);
    EXPECT_NEAR(G.Calls.first().Rect.x(), Entity->PPosition().Left + th / 3, 1e-3);

    Relation->Dependence = false;
    // DrawShadow picks its shape from the entity's Dependence, which changes only when Fit reads
    // the relation again.
    Entity->Fit();
    G.Calls.clear();
    Entity->DrawShadow();
    EXPECT_EQ(G.Calls.first().sOp, QStringLiteral("FillRect"));
}

TEST_F(EREntityDrawTest, ContinuedMarkerOnRowLimitAndOverflow)
{
    SetMode(vmAttribute);
    struct TCase
    {
        int nMaxRows;
        bool bUseSize;
        QStringList Drawn;
    };
    // The last case limits by size instead of count: 50 units are about 18.9 pixels, so one row of
    // 14.4 fits and a second, ending at 28.8, does not. It has to stay last, because the stored
    // size would carry over into later cases.
    const TCase cases[] = {
        {0, false, {}},
        {2, false, {"ID", "CUSTOMER_ID"}},
        {1000, true, {"ID"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.nMaxRows);
        Doc.SetMaxEntityRowShow(c.nMaxRows);
        if (c.bUseSize)
            Entity->SetPosition(QStringLiteral("Main"), 254, 508, 1000, 50);
        FitAndDraw();
        QStringList Drawn;
        for (const auto &Text : G.Of(QStringLiteral("Text"))) {
            // Leaves the column names only, by dropping the title, the marker and the "(FK)" texts
            // that begin with a space.
            if (Text.sText != QStringLiteral("ORD") && !Text.sText.startsWith(QLatin1Char('<'))
                && !Text.sText.startsWith(QLatin1Char(' ')))
                Drawn.append(Text.sText);
        }
        EXPECT_EQ(Drawn, c.Drawn);
        const auto Marker = G.Text(QStringLiteral("<続きあり>"));
        EXPECT_EQ(Marker.sOp, QStringLiteral("Text"));
        const TERPosition &PP = Entity->PPosition();
        EXPECT_NEAR(Marker.P1.y(), PP.Top + PP.Height + 1, 1e-3);
        // Clipping is expected only with a stored size; a box sized by the row count is not
        // clipped.
        EXPECT_EQ(G.Of(QStringLiteral("Clip")).size(), c.bUseSize ? 1 : 0);
    }
}

TEST_F(EREntityDrawTest, PenWidthFollowsDpiAndScale)
{
    Doc.SetDPI(144);
    Doc.SetScale(150);
    FitAndDraw();
    // The pen is 0.5 at 96 DPI and 100 %, and both factors apply: 0.5 x 144 / 96 x 1.5 = 1.125.
    EXPECT_FLOAT_EQ(G.Of(QStringLiteral("Rect")).first().nPenWidth, 1.125f);
}

TEST_F(EREntityDrawTest, DraftModeCrossesTheBox)
{
    Entity->Fit();
    G.Calls.clear();
    // The third argument asks for the draft: the two diagonals of the box replace the rows, so no
    // column text may be recorded.
    Entity->Draw(false, true, true);
    const TERPosition &PP = Entity->PPosition();
    const auto Lines = G.Of(QStringLiteral("Line"));
    ASSERT_EQ(Lines.size(), 2);
    EXPECT_NEAR(Lines[0].P1.x(), PP.Left, 1e-3);
    EXPECT_NEAR(Lines[0].P1.y(), PP.Top, 1e-3);
    EXPECT_NEAR(Lines[0].P2.x(), PP.Left + PP.Width, 1e-3);
    EXPECT_NEAR(Lines[0].P2.y(), PP.Top + PP.Height, 1e-3);
    EXPECT_TRUE(G.Text(QStringLiteral("ID")).sOp.isEmpty());
}

} // namespace
