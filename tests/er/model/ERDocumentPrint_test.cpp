/*
 * Prints a three-page document to a recording target and checks the order of the job's steps, the
 * sheets drawn and the placing of headers and footers. A probe object in the document notes the
 * page, view and resolution each time it is drawn. Printing changes the document's page, scale,
 * DPI, view and graphics for a while, so the tests also check that these come back, after a
 * failure as well.
 */
#include "support/ERRecordingGraphics.h"
#include "ERRecordingPrintTarget.h"
#include "ERTestSupport.h"
#include "er/model/ERDocument.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using ERTest::TDrawProbe;

class ERDocumentPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The screen graphics differ from the print target's, so drawing that goes to the wrong
        // one is noticed.
        Doc.SetGraphics(&Screen);
        Doc.OpenDocument({QStringLiteral("[Manager]"), QStringLiteral("PageInfo=\"Main\",2,\"A1Landscape\",$FFFFFF"),
                             QStringLiteral("PageInfo=\"Second\",2,\"B4Portrait\",$E0E0E0"),
                             QStringLiteral("PageInfo=\"Third\",2,\"A4Portrait\",$FFFFFF"),
                             QStringLiteral("LogicalView=0")},
            QString());
        // 80 is not the default scale of 100, and the view is physical, so a reset to defaults
        // can't pass for a proper restore.
        Doc.SetScale(80);
        Probe = Doc.Add(std::make_unique<TDrawProbe>(&Doc));
    }

    void ExpectStateKept()
    {
        // Each value is one that printing has to change for its sheets, so a restore that is left
        // out shows here.
        EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("Main"));
        EXPECT_EQ(Doc.Scale(), 80);
        EXPECT_EQ(Doc.DPI(), 96);
        EXPECT_FALSE(Doc.LogicalView());
        EXPECT_EQ(Doc.Graphics(), &Screen);
    }

    TERDocument Doc;
    TERRecordingGraphics Screen;
    TDrawProbe *Probe = nullptr;
    TERRecordingPrintTarget Printer;
};

TEST_F(ERDocumentPrintTest, EachPageAndViewIsOneSheetOnItsPaper)
{
    Printer.nPPIY = 300;
    Doc.Print(Printer, {QStringLiteral("Main"), QStringLiteral("Second")}, QStringLiteral("/home/me/diagrams/sales.kqer"),
        true, true, false, false);
    // Two pages in two views make four sheets but only three "page" steps, since "begin" already
    // opens the first sheet. The paper is set before the job begins and again before each new
    // sheet, because the sheet takes the paper in force when it starts.
    EXPECT_EQ(Printer.Steps,
        (QStringList{QStringLiteral("paper 8 2"), QStringLiteral("title sales.kqer"), QStringLiteral("begin"),
            QStringLiteral("paper 8 2"), QStringLiteral("page"), QStringLiteral("paper 12 1"), QStringLiteral("page"),
            QStringLiteral("paper 12 1"), QStringLiteral("page"), QStringLiteral("end")}));
    EXPECT_EQ(Probe->Sheets,
        (QStringList{QStringLiteral("Main logical 49 300 colour"), QStringLiteral("Main physical 49 300 colour"),
            QStringLiteral("Second logical 100 300 colour"), QStringLiteral("Second physical 100 300 colour")}));
    // No drawing may reach the screen while a job runs.
    EXPECT_TRUE(Screen.Calls.isEmpty());
    ExpectStateKept();
}

TEST_F(ERDocumentPrintTest, HeaderAndFooterCarryTheNameAloneAndThePageNumbers)
{
    Doc.SetHeaderLeft(QStringLiteral("%FileName%"));
    Doc.SetHeaderRight(QStringLiteral("%PageNo%/%PageCount%"));
    // A doubled percent sign prints as one, so "100%%" becomes "100%" and doesn't start a
    // placeholder.
    Doc.SetFooterCenter(QStringLiteral("%PageName% %ProjectName% 100%% %Author%"));
    Doc.SetProjectName(QStringLiteral("Sales"));
    Doc.SetAuthor(QStringLiteral("Kim"));
    // With no colour setting on the printer the sheet is drawn in mono.
    Printer.Color.reset();
    // The path uses backslashes here and slashes in the test above; both must be cut down to the
    // file name.
    Doc.Print(Printer, {QStringLiteral("Second")}, QStringLiteral("C:\\work\\sales.kqer"), false, true, true, false);
    EXPECT_EQ(Printer.Steps.at(1), QStringLiteral("title sales.kqer"));
    EXPECT_EQ(Probe->Sheets, QStringList{QStringLiteral("Second logical 100 600 mono")});

    const auto &Calls = Printer.G.Calls;
    ASSERT_GE(Calls.size(), 2);
    EXPECT_EQ(Calls.at(1).sOp, QStringLiteral("FillRect"));
    EXPECT_EQ(Calls.at(1).Color, 0xE0E0E0);
    EXPECT_EQ(Calls.at(1).Rect, QRectF(0, 0, 1000, 700));
    EXPECT_EQ(Printer.G.Text(QStringLiteral("sales.kqer")).P1, QPointF(0, 0));
    // The right header ends at the page's right edge: B4 portrait is 2470
    // units wide, 5835 pixels at 600 pixels per inch.
    const auto &PageNo = Printer.G.Text(QStringLiteral("2/3"));
    // The recorded position is the text's left edge. "2/3" has three characters, each counted as
    // half the pixel size, so adding 1.5 pixel sizes gives the right edge.
    EXPECT_NEAR(PageNo.P1.x() + 3 * Printer.G.nPixelSize / 2, 2470 * 600 / 254.0, 1e-6);
    const auto &Footer = Printer.G.Text(QStringLiteral("Second Sales 100% Kim"));
    // Adding one text height to the top gives the bottom edge: 3540 units at 254 to the inch and
    // 600 pixels per inch is about 8362 pixels.
    EXPECT_NEAR(Footer.P1.y() + Printer.G.nPixelSize, 3540 * 600 / 254.0, 1e-6);
    EXPECT_EQ(Footer.Color, 0);
}

TEST_F(ERDocumentPrintTest, PageThatIsNoPageEndsTheJobAndGivesTheStateBack)
{
    // Main is drawn before the unknown page is met, so one sheet exists by then and the job must
    // be aborted, not ended.
    EXPECT_THROW(Doc.Print(Printer, {QStringLiteral("Main"), QStringLiteral("Nowhere")}, QStringLiteral("x.kqer"),
                     false, true, false, false),
        EERError);
    EXPECT_EQ(Printer.Steps.last(), QStringLiteral("abort"));
    EXPECT_EQ(Probe->Sheets.size(), 1);
    ExpectStateKept();

    // Nothing to print: no job at all.
    TERRecordingPrintTarget Idle;
    // With both view flags off there are no sheets, and the target must not be touched at all.
    Doc.Print(Idle, {QStringLiteral("Main")}, QStringLiteral("x.kqer"), false, false, false, false);
    EXPECT_TRUE(Idle.Steps.isEmpty());
}

} // namespace
