/*
 * Draws subtype symbols, comments, lines and shapes on a graphics object that records its calls
 * instead of painting. A test opens a document from text, fetches its object, calls Fit to compute
 * the pixel box and whatever hangs on it, and then draws and inspects the recorded calls by kind,
 * order, place and colour. The recorder's letters have a fixed width, so text results can be
 * worked out by hand. The subtype tests also follow key columns from a super-type through the
 * symbol into the category entity.
 */
#include "support/ERRecordingGraphics.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TCalls = QList<TERRecordingGraphics::TCall>;

// A document opened from text on the recording graphics. At 96 DPI and
// 100 % 254 logical units are 96 pixels.
class ERPageKindsTest : public ::testing::Test
{
protected:
    void Open(const QStringList &lines)
    {
        // The recorder is attached before the text is read, so that the document works with its
        // fixed metrics from the start.
        Doc.SetGraphics(&G);
        // The preamble supplies page Main, which the objects in the test texts place themselves
        // on.
        Doc.OpenDocument(QStringList{QStringLiteral("[Manager]"),
                             QStringLiteral("PageInfo=\"Main\",2,\"A3Landscape\",$FFFFFF")}
                + lines,
            QString());
    }
    template<typename T> T *First() const
    {
        // Takes the first match in document order, or null when the document has no object of the
        // type.
        for (TERObject *Object : Doc.Objects()) {
            if (auto *Found = dynamic_cast<T *>(Object))
                return Found;
        }
        return nullptr;
    }
    // The calls of one Draw of an object.
    TCalls Draw(TERObject *Object, bool bIsFocus = false, bool bColor = true)
    {
        // Calls pile up in the recorder; clearing them first leaves just those of this drawing.
        G.Calls.clear();
        Object->Draw(bIsFocus, bColor, false);
        return G.Calls;
    }
    static TCalls Only(const TCalls &calls, const QString &sOp)
    {
        TCalls result;
        for (const auto &c : calls) {
            if (c.sOp == sOp)
                result.append(c);
        }
        return result;
    }
    static int CountOf(const TCalls &calls, const QString &sOp) { return static_cast<int>(Only(calls, sOp).size()); }

    TERDocument Doc;
    TERRecordingGraphics G;
};

// --- Subtype symbol -------------------------------------------------------------

QStringList Hierarchy(const char *pszSuperKey, const char *pszSubtypeOfRelation = "SUB")
{
    // PERSON is the super-type, SUB the symbol and EMPLOYEE the category, whose PARENT_ID stands
    // for the key column ID under a role name. The first parameter is the key place of PERSON.ID,
    // "0" for the key or "-1" for none. The second is how the first relationship spells the
    // symbol. The last relationship names an entity that is not in the text, so the tests also run
    // with a dangling end.
    return {QStringLiteral("[Entity]"), QStringLiteral("PName=PERSON"), QStringLiteral("Position=\"Main\",100,100"),
        QStringLiteral("Field=\"人ID\",\"ID\",\"@INT\",\"NOT NULL\",%1,\"\",\"\",$FFFFFFFF,\"\"").arg(QLatin1String(pszSuperKey)),
        QStringLiteral("Field=\"名前\",\"NAME\",\"@VARCHAR(20)\",,,\"\",\"\",$FFFFFFFF,\"\""), QStringLiteral("[Subtype]"),
        QStringLiteral("PName=SUB"), QStringLiteral("Position=\"Main\",100,600"), QStringLiteral("[Entity]"),
        QStringLiteral("PName=EMPLOYEE"), QStringLiteral("Position=\"Main\",100,1000"),
        QStringLiteral("Field=\"親ID\",\"PARENT_ID\",\"@INT\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\""),
        QStringLiteral("Field=\"給与\",\"SALARY\",\"@INT\",,,\"\",\"\",$FFFFFFFF,\"\""), QStringLiteral("[Relation]"),
        QStringLiteral("Entity1=PERSON"), QStringLiteral("Entity2=") + QLatin1String(pszSubtypeOfRelation),
        QStringLiteral("Fields1=ID"), QStringLiteral("Fields2=ID"), QStringLiteral("[Relation]"),
        QStringLiteral("Entity1=SUB"), QStringLiteral("Entity2=EMPLOYEE"), QStringLiteral("Fields1=ID"),
        QStringLiteral("Fields2=PARENT_ID"), QStringLiteral("[Relation]"), QStringLiteral("Entity1=SUB"),
        QStringLiteral("Entity2=MISSING"), QStringLiteral("Fields1=ID"), QStringLiteral("Fields2=ID")};
}

// The relationship from the symbol to the category.
TERRelation *CategoryRelation(const TERDocument &Doc)
{
    for (TERObject *Object : Doc.Objects()) {
        auto *Relation = dynamic_cast<TERRelation *>(Object);
        if (Relation && Relation->EntityPName2() == QStringLiteral("EMPLOYEE"))
            return Relation;
    }
    return nullptr;
}

TEST_F(ERPageKindsTest, SubtypeKeyGrowsIntoTheCategoryKeepingItsRoleName)
{
    Open(Hierarchy("0"));
    Doc.Fit();
    auto *Sub = First<TERSubtype>();
    TEREntity *Person = Doc.SearchEntity(QStringLiteral("PERSON"));
    TEREntity *Employee = Doc.SearchEntity(QStringLiteral("EMPLOYEE"));
    // The symbol takes over the key of its super-type and leaves out NAME, which is not a key
    // column.
    EXPECT_EQ(Sub->Attributes().CommaPNames(), QStringLiteral("ID"));
    // A fixed box of 15 x 10 millimetres at the first fit.
    const TERPosition *Pos = Sub->GetPosition(QStringLiteral("Main"));
    EXPECT_EQ(Pos->Width, 150);
    EXPECT_EQ(Pos->Height, 100);
    // 150 units are 56.69 pixels; the pixel box is not rounded to whole pixels here.
    EXPECT_NEAR(Sub->PPosition().Width, 150 * 96 / 254.0, 0.01);

    auto SubId = std::make_unique<TERAttribute>();
    SubId->PName = QStringLiteral("SUB_ID");
    // Place 1 puts the new column second in the key, after ID at 0.
    SubId->KeyIdx = 1;
    Person->Attributes().AddAttribute(std::move(SubId));
    // Ending the update passes the changed key on, first to the symbol and from there to EMPLOYEE.
    Person->EndUpdate();

    EXPECT_EQ(Sub->Attributes().CommaPNames(), QStringLiteral("ID,SUB_ID"));
    // SUB_ID goes in behind the existing key column and ahead of SALARY. PARENT_ID is not renamed
    // to ID, because the relationship already pairs the two.
    EXPECT_EQ(Employee->Attributes().CommaPNames(), QStringLiteral("PARENT_ID,SUB_ID,SALARY"));
    EXPECT_EQ(Employee->GetAttribute(0)->LName, QStringLiteral("親ID"));
    EXPECT_EQ(Employee->GetPk(), QStringLiteral("PARENT_ID,SUB_ID"));
    // Both sides of the relationship grow together; the columns are matched by their place in
    // these lists.
    EXPECT_EQ(CategoryRelation(Doc)->Attributes1, QStringLiteral("ID,SUB_ID"));
    EXPECT_EQ(CategoryRelation(Doc)->Attributes2, QStringLiteral("PARENT_ID,SUB_ID"));
}

// Viewing a file whose super-type has no key must not strip the categories:
// only the super-type's own change reaches them.
TEST_F(ERPageKindsTest, SubtypeOfAKeylessSuperTypeLeavesTheCategoriesUntilTheSuperTypeChanges)
{
    Open(Hierarchy("-1"));
    Doc.Fit();
    // A second Fit shows that repeated layout does not wear the category down either.
    Doc.Fit();
    TEREntity *Employee = Doc.SearchEntity(QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(First<TERSubtype>()->AttributeCount(), 0);
    EXPECT_EQ(Employee->GetPk(), QStringLiteral("PARENT_ID"));
    EXPECT_EQ(CategoryRelation(Doc)->Attributes1, QStringLiteral("ID"));
    EXPECT_EQ(CategoryRelation(Doc)->Attributes2, QStringLiteral("PARENT_ID"));

    // Nothing was edited, but ending an update counts as a change of the super-type. Its missing
    // key now reaches EMPLOYEE, which loses PARENT_ID and keeps SALARY.
    Doc.SearchEntity(QStringLiteral("PERSON"))->EndUpdate();
    EXPECT_EQ(Employee->Attributes().CommaPNames(), QStringLiteral("SALARY"));
    EXPECT_EQ(CategoryRelation(Doc)->Attributes2, QString());
}

TEST_F(ERPageKindsTest, SubtypeNamedInAnotherCaseHasNoSuperType)
{
    // The relationship says "sub" while the symbol is called SUB. This lookup respects case, so
    // the symbol stays without a super-type and the category keeps its key.
    Open(Hierarchy("0", "sub"));
    Doc.Fit();
    EXPECT_EQ(First<TERSubtype>()->GetSuperType(), nullptr);
    EXPECT_EQ(First<TERSubtype>()->AttributeCount(), 0);
    EXPECT_EQ(Doc.SearchEntity(QStringLiteral("EMPLOYEE"))->GetPk(), QStringLiteral("PARENT_ID"));
}

TEST_F(ERPageKindsTest, SubtypeSymbolShowsItsFlagsInEachNotation)
{
    Open({QStringLiteral("[Subtype]"), QStringLiteral("PName=SUB"), QStringLiteral("Position=\"Main\",254,254")});
    auto *Sub = First<TERSubtype>();
    Sub->Fit();
    // Both flags are flipped between the two rows of a notation. IE goes from two strokes to none,
    // while IDEF1X draws two bars for the complete category and one for the incomplete.
    const struct
    {
        TERViewFormat Format;
        bool bShared;
        bool bComplete;
        int nLines;
    } cases[] = {{vfIE, false, false, 2}, {vfIE, true, true, 0}, {vfIDEF1X, false, true, 2}, {vfIDEF1X, true, false, 1}};
    for (const auto &c : cases) {
        Doc.SetViewFormat(c.Format);
        Sub->SharedMode = c.bShared;
        Sub->CompleteCategory = c.bComplete;
        const TCalls calls = Draw(Sub);
        EXPECT_EQ(CountOf(calls, QStringLiteral("Line")), c.nLines) << c.Format << c.bShared << c.bComplete;
        EXPECT_EQ(CountOf(calls, QStringLiteral("Handle")), 0);
    }
    // The IDEF1X circle of a complete category leaves room for two bars.
    Sub->CompleteCategory = true;
    // The format is still IDEF1X from the last case, and the circle is the second call of the
    // drawing.
    EXPECT_NEAR(Draw(Sub).at(1).Rect.height(), 0.9 * Sub->PPosition().Height, 0.01);
    const TCalls focused = Draw(Sub, true);
    ASSERT_EQ(CountOf(focused, QStringLiteral("Handle")), 4);
    // The box starts at 254 units, or 96 pixels, and is 100 units high: 96 + 37.8 = 133.8, rounded
    // to 134. The last handle is therefore the bottom left corner.
    EXPECT_EQ(focused.last().P1, QPointF(96, 134));
}

// --- Comment -----------------------------------------------------------------

// A comment 200 units wide is 76 pixels; letters of the 9-point font are
// 5.52 pixels wide on the recording graphics, so 11 fit beside the margins.
TEST_F(ERPageKindsTest, CommentBreaksItsTextIntoDisplayLines)
{
    Open({QStringLiteral("[Comment]"), QStringLiteral("Page=Main"), QStringLiteral("Left=0"), QStringLiteral("Top=0"),
        QStringLiteral("Width=200"), QStringLiteral("Height=200")});
    auto *Comment = First<TERComment>();
    // The texts hold escapes as they stand in a file. Leading breaks give empty lines, and a word
    // of 16 letters is cut after 11. In the last text a doubled backslash becomes one, an unknown
    // escape leaves its backslash but loses the letter, and a backslash at the end stays.
    const struct
    {
        const char *pszText;
        QStringList lines;
    } cases[] = {
        {"ab\\ncd", {QStringLiteral("ab"), QStringLiteral("cd")}},
        {"\\n\\nx", {QString(), QString(), QStringLiteral("x")}},
        {"ABCDEFGHIJKLMNOP", {QStringLiteral("ABCDEFGHIJK"), QStringLiteral("LMNOP")}},
        {"a\\\\b\\qc\\", {QStringLiteral("a\\b\\c\\")}},
    };
    for (const auto &c : cases) {
        Comment->Comment = QString::fromUtf8(c.pszText);
        // The display lines are made by Fit, so it has to run again after each change of the text.
        Comment->Fit();
        EXPECT_EQ(Comment->PStrings(), c.lines) << c.pszText;
    }
}

TEST_F(ERPageKindsTest, CommentHighlightsWholeLinesWithTheSearchText)
{
    Open({QStringLiteral("[Comment]"), QStringLiteral("Page=Main"), QStringLiteral("Left=0"), QStringLiteral("Top=0"),
        QStringLiteral("Width=200"), QStringLiteral("Height=200"), QStringLiteral("Comment=first\\nsecond line"),
        QStringLiteral("FontColor=$0000FF")});
    auto *Comment = First<TERComment>();
    Comment->Fit();
    // The search ignores case and finds the letters inside "second", but not in "first".
    Doc.FindAttributeText = QStringLiteral("COND");
    const TCalls calls = Draw(Comment);
    const TCalls fills = Only(calls, QStringLiteral("FillRect"));
    ASSERT_EQ(fills.size(), 1);
    const auto &Second = G.Text(QStringLiteral("second line"));
    EXPECT_EQ(fills.first().Rect.topLeft(), QPointF(std::round(Second.P1.x()), Second.P1.y()));
    // The bar covers the line's 11 letters, not just the four that match: 11 * 5.52 = 60.72,
    // rounded to 61 pixels.
    EXPECT_NEAR(fills.first().Rect.width(), ERRound(11 * 5.52), 0.01);
    EXPECT_EQ(Second.Color, clWhite);
    // The line without a match keeps the comment's own font colour.
    EXPECT_EQ(G.Text(QStringLiteral("first")).Color, 0x0000FF);
    EXPECT_EQ(CountOf(Draw(Comment, true), QStringLiteral("Handle")), 8);
}

// --- Line ----------------------------------------------------------------------

TEST_F(ERPageKindsTest, LineDrawnBackwardsIsFoundByItsEndsAndBody)
{
    // From (189, 189) back to (113, 151) in pixels.
    Open({QStringLiteral("[Line]"), QStringLiteral("Page=Main"), QStringLiteral("Left=500"), QStringLiteral("Top=500"),
        QStringLiteral("Width=-200"), QStringLiteral("Height=-100")});
    auto *Line = First<TERLine>();
    Line->Fit();
    // Handle 8 is the end of the line at (113, 151), even though it lies up and left of the start;
    // handle 1 is the start at (189, 189).
    EXPECT_EQ(Line->GetDragHandle(115, 149), 8);
    EXPECT_EQ(Line->GetDragHandle(187, 192), 1);
    // The middle of the line is its body. The next point is 10 pixels below it and misses,
    // although it is inside the line's bounding box.
    EXPECT_EQ(Line->GetDragHandle(151, 170), 0);
    EXPECT_EQ(Line->GetDragHandle(151, 180), -1);
    // The handles widen with the screen: 4 pixels at 96 pixels per inch, 6
    // at 120.
    EXPECT_EQ(Line->GetDragHandle(118, 151), -1);
    Doc.SetScreenPixelsPerInch(120);
    // The point is about 5 pixels right of the end, outside a reach of 4 and inside one of 6.
    EXPECT_EQ(Line->GetDragHandle(118, 151), 8);
    EXPECT_TRUE(Line->IsOnXY(151, 170));
    EXPECT_TRUE(Line->IsOnRange(100, 100, 200, 200));
}

TEST_F(ERPageKindsTest, SnappedDragsPutTheDraggedPointOnTheGrid)
{
    Open({QStringLiteral("[Line]"), QStringLiteral("Page=Main"), QStringLiteral("Left=503"), QStringLiteral("Top=497"),
        QStringLiteral("Width=211"), QStringLiteral("Height=-133")});
    auto *Line = First<TERLine>();
    Line->Fit();
    const TERPosition &LP = Line->LPosition();
    int nHandle = 8;
    // The mouse starts nowhere near the line: the handle is given, so only the distance of 7 and 3
    // pixels counts. The end starts off the grid, at 503 + 211 = 714 and 497 - 133 = 364.
    Line->Move(0, 0, 7, 3, nHandle, true);
    EXPECT_EQ(LP.Left, 503);
    EXPECT_EQ(LP.Top, 497);
    EXPECT_EQ(static_cast<int>(LP.Left + LP.Width) % 25, 0);
    EXPECT_EQ(static_cast<int>(LP.Top + LP.Height) % 25, 0);
    EXPECT_TRUE(Doc.Modified);

    // The end is copied now, because LP refers to the live box that the next drag changes.
    const float nEndX = LP.Left + LP.Width;
    const float nEndY = LP.Top + LP.Height;
    nHandle = 1;
    Line->Move(0, 0, 4, 4, nHandle, true);
    EXPECT_EQ(static_cast<int>(LP.Left) % 25, 0);
    EXPECT_EQ(static_cast<int>(LP.Top) % 25, 0);
    // Moving the start has to change width and height the other way, so that the end stays put;
    // one unit is allowed for rounding.
    EXPECT_NEAR(LP.Left + LP.Width, nEndX, 1);
    EXPECT_NEAR(LP.Top + LP.Height, nEndY, 1);
}

TEST_F(ERPageKindsTest, LineTerminatorsGrowWithWidthAndSize)
{
    Open({QStringLiteral("[Line]"), QStringLiteral("Page=Main"), QStringLiteral("Left=0"), QStringLiteral("Top=0"),
        QStringLiteral("StartLineTermType=1"), QStringLiteral("EndLineTermType=6")});
    auto *Line = First<TERLine>();
    Line->Fit();
    // Twenty units are 2 millimetres, or 7.56 pixels.
    const double nTwoMillimetres = 20 * 96 / 254.0;
    TCalls calls = Draw(Line);
    ASSERT_EQ(CountOf(calls, QStringLiteral("FillEllipse")), 1);
    // The first call is the line itself, the second the circle centred on its start.
    EXPECT_NEAR(calls.at(1).Rect.width(), nTwoMillimetres, 1e-6);
    EXPECT_EQ(calls.at(1).Rect.center(), QPointF(0, 0));
    // The filled diamond's diagonal lies along the line.
    const TCalls diamonds = Only(calls, QStringLiteral("FillPolygon"));
    ASSERT_EQ(diamonds.size(), 1);
    // The recorded width is that of the bounding box. A square turned so that its diagonal runs at
    // 45 degrees stands parallel to the axes, and its side is the diagonal divided by the root of
    // 2, about 5.35 pixels.
    EXPECT_NEAR(diamonds.first().Rect.width(), nTwoMillimetres / std::sqrt(2.0), 1e-6);

    Line->LineWidth = 2;
    Line->TermSize = 5;
    calls = Draw(Line);
    // Terminators scale with line width times terminal size, where a product of 3 gives the 2
    // millimetres above: 2 * 5 / 3 makes about 25.2 pixels.
    EXPECT_NEAR(calls.at(1).Rect.width(), nTwoMillimetres * 10 / 3, 1e-6);
    EXPECT_EQ(calls.first().nPenWidth, 1.0f);

    // Without a pen only the filled parts remain.
    Line->LineType = ltNone;
    // This arrow consists of strokes alone, so without a pen it vanishes, while the filled diamond
    // at the other end remains.
    Line->StartLineTermType = lttAllow;
    calls = Draw(Line);
    EXPECT_EQ(CountOf(calls, QStringLiteral("Line")), 0);
    EXPECT_EQ(CountOf(calls, QStringLiteral("FillPolygon")), 1);
}

TEST_F(ERPageKindsTest, LineDashesFollowItsType)
{
    Open({QStringLiteral("[Line]"), QStringLiteral("Page=Main"), QStringLiteral("Left=0"), QStringLiteral("Top=0")});
    auto *Line = First<TERLine>();
    Line->Fit();
    Line->EndLineTermType = lttAllow;
    Line->LineType = ltDashDot;
    const TCalls calls = Draw(Line, true);
    // One line is the body and two are the strokes of the arrow head.
    ASSERT_EQ(CountOf(calls, QStringLiteral("Line")), 3);
    EXPECT_EQ(calls.at(0).Dash, (QList<qreal>{6, 2, 2, 2}));
    // The head is drawn solid, as dashes would break up its short strokes.
    EXPECT_TRUE(calls.at(1).Dash.isEmpty());
    EXPECT_EQ(CountOf(calls, QStringLiteral("Handle")), 2);
}

// --- Shape ---------------------------------------------------------------------

QStringList ShapeText(const QString &sExtra = {})
{
    QStringList lines = {QStringLiteral("[Shape]"), QStringLiteral("Page=Main"), QStringLiteral("Left=0"),
        QStringLiteral("Top=0"), QStringLiteral("Width=400"), QStringLiteral("Height=100")};
    // Extra lines come in one string parted by bars. Splitting an empty string would add one empty
    // line, so that case is left out.
    if (!sExtra.isEmpty())
        lines += sExtra.split(QLatin1Char('|'));
    return lines;
}

TEST_F(ERPageKindsTest, ShapeTakesItsPictureHeightOrShowsThePlaceholder)
{
    QTemporaryDir Dir;
    QImage Picture(40, 30, QImage::Format_RGB32);
    Picture.fill(Qt::green);
    ASSERT_TRUE(Picture.save(Dir.filePath(QStringLiteral("pic.png"))));
    Open(ShapeText(QStringLiteral("ImageFileName=") + Dir.filePath(QStringLiteral("pic.png"))));
    auto *Shape = First<TERShape>();
    Shape->Fit();
    // The width of 400 is kept and the height follows the 40 x 30 picture: 400 * 30 / 40 = 300, in
    // place of the 100 in the text.
    EXPECT_EQ(Shape->LPosition().Height, 300);
    const TCalls calls = Draw(Shape);
    EXPECT_EQ(calls.first().sOp, QStringLiteral("Image"));

    Shape->ImageFileName = Dir.filePath(QStringLiteral("missing.png"));
    // A height that neither the text nor the picture would give shows that Fit leaves it alone
    // when the file is missing.
    Shape->LPosition().Height = 120;
    Shape->Fit();
    EXPECT_EQ(Shape->LPosition().Height, 120);
    TCalls marks;
    for (const auto &c : Draw(Shape, true)) {
        // The placeholder is picked out by its colour; the handles of the focused shape are left
        // out by name.
        if (c.Color == 10495 && c.sOp != QStringLiteral("Handle"))
            marks.append(c);
    }
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks.at(0).sOp, QStringLiteral("Path"));
    EXPECT_EQ(CountOf(marks, QStringLiteral("Line")), 2);
    const auto &Name = G.Text(Shape->ImageFileName);
    // The shape's top is 0, so its height is its bottom edge, and the file name starts 4 pixels
    // below that.
    EXPECT_EQ(Name.P1.y(), Shape->PPosition().Height + 4);
    EXPECT_FALSE(G.Text(Shape->ImageFileName).Style.bBold);
}

TEST_F(ERPageKindsTest, ShapeWithoutPenOrFillDrawsNeitherOutlinesNorInnerStrokes)
{
    Open(ShapeText(QStringLiteral("BrushAlpha=0")));
    auto *Shape = First<TERShape>();
    Shape->Fit();
    const QStringList penOps = {QStringLiteral("Line"), QStringLiteral("Rect"), QStringLiteral("Ellipse"),
        QStringLiteral("Polygon"), QStringLiteral("Path")};
    // Walking the types by number relies on the enumerators from stRectangle to stWindow following
    // each other without gaps.
    for (int Type = stRectangle; Type <= stWindow; ++Type) {
        Shape->ShapeType = static_cast<TERShapeType>(Type);
        Shape->LineType = ltSolid;
        Shape->BrushAlpha = 0;
        for (const auto &c : Draw(Shape))
            EXPECT_FALSE(c.sOp.startsWith(QStringLiteral("Fill"))) << Type;
        Shape->BrushAlpha = 128;
        // There are two ways to have no pen: the line type none with a width of 1, and a solid
        // line with a width of 0.
        for (bool bNoLine : {true, false}) {
            Shape->LineType = bNoLine ? ltNone : ltSolid;
            Shape->LineWidth = bNoLine ? 1 : 0;
            const TCalls calls = Draw(Shape);
            for (const auto &c : calls)
                EXPECT_FALSE(penOps.contains(c.sOp)) << Type << c.sOp.toStdString();
            // The fill has to remain, with the brush's alpha; a shape that drew nothing would pass
            // the check above.
            EXPECT_FALSE(calls.isEmpty());
            EXPECT_EQ(calls.first().nAlpha, 128);
        }
        // The last round left the width at 0, which would take the outline away from the next
        // type.
        Shape->LineWidth = 1;
    }
    Shape->ShapeType = stStickMan;
    Shape->LineType = ltNone;
    // The brush alpha is still 128 from the loop. The head is the one part of the figure that can
    // be filled; body and limbs are strokes and go with the pen.
    const TCalls head = Draw(Shape);
    ASSERT_EQ(head.size(), 1);
    EXPECT_EQ(head.first().sOp, QStringLiteral("FillEllipse"));
}

TEST_F(ERPageKindsTest, ShapeTextStandsInsideTheMillimetreInsetByItsAlignment)
{
    Open(ShapeText(QStringLiteral("Text=a\\nb|TextAlign=$5|FontBold=1|FontColor=$00FF00")));
    auto *Shape = First<TERShape>();
    Shape->Fit();
    Draw(Shape);
    // The escape in the file has become a real line break, and the text reaches the graphics as
    // one string.
    ASSERT_TRUE(Shape->Text.contains(QLatin1Char('\n')));
    const auto &Text = G.Text(Shape->Text);
    // The inset is 10 units, one millimetre, which is 3.78 pixels on each side.
    const double m = 10 * 96 / 254.0;
    EXPECT_NEAR(Text.Rect.left(), m, 1e-6);
    EXPECT_NEAR(Text.Rect.right(), Shape->PPosition().Width - m, 1e-6);
    // TextAlign 5 stands for right aligned and vertically centred.
    EXPECT_EQ(G.LastFormat.Alignment, TERStringFormat::saFar);
    EXPECT_EQ(G.LastFormat.LineAlignment, TERStringFormat::saCenter);
    EXPECT_TRUE(Text.Style.bBold);
    EXPECT_EQ(Text.Color, 0x00FF00);
}

} // namespace
