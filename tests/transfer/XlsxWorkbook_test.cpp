/*
 * Builds workbooks through TXlsxWorkbook, saves them to a temporary directory and compares what
 * TXlsxReadBack finds in the file with what was set. This covers borders, merges, links, page
 * setup and document properties. The title test works on the workbook in memory and saves nothing.
 * Rows and columns are counted from 0 in the calls and from 1 in the cell references, so row 1,
 * column 1 is read back as "B2".
 */
#include "core/VelqError.h"
#include "support/XlsxReadBack.h"
#include "transfer/XlsxWorkbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using velqtest::TXlsxReadBack;

// Line style and weight as the table writers give them, and what the package
// shows for them.
TEST(XlsxWorkbookTest, BordersAreChangedCellByCellAndReadBack)
{
    struct TCase
    {
        // Style 1 turns from thin to medium as the weight grows from 1 to 2, and weight 0 means no
        // line at all, whatever the style.
        int nStyle, nWeight;
        const char *pExpected;
    } cases[] = { { 1, 1, "thin" }, { 1, 2, "medium" }, { 4, 1, "dashed" }, { 4, 2, "mediumDashed" }, { 1, 0, "" } };
    QTemporaryDir dir;
    TXlsxWorkbook book;
    TXlsxSheet &sheet = book.AddSheet(QStringLiteral("S"));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        sheet.SetText(i, 0, QStringLiteral("x"));
        const TXlsxBorder border = XlsxBorderOf(cases[i].nStyle, cases[i].nWeight);
        sheet.ChangeStyle(i, 0, i, 0, [&](TXlsxStyle &s) { s.Left = border; });
        // A second change starts from the first and keeps it.
        sheet.ChangeStyle(i, 0, i, 0, [](TXlsxStyle &s) { s.Bottom = xbThin; });
    }
    // The neighbour stays untouched; an equal format is shared.
    sheet.SetText(0, 1, QStringLiteral("y"));
    // Done after the loop, so B2 takes the finished format of A1 with both its left and bottom
    // lines; the two cells must then carry the same style index.
    sheet.SetStyle(1, 1, sheet.Style(0, 0));
    const QString sFile = dir.filePath(QStringLiteral("b.xlsx"));
    book.SaveToFile(sFile);
    const TXlsxReadBack back(sFile);
    // Stops the test here on a failed read, since StyleOf throws when there are no styles.
    ASSERT_TRUE(back.bOk);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].pExpected);
        EXPECT_EQ(back.StyleOf(QStringLiteral("A%1").arg(i + 1)).sBorders,
            QString::fromLatin1(cases[i].pExpected) + QStringLiteral(",,,thin"));
    }
    EXPECT_EQ(back.StyleOf(QStringLiteral("B1")).sBorders, QStringLiteral(",,,"));
    EXPECT_EQ(back.cells.value(QStringLiteral("B2")).nStyle, back.cells.value(QStringLiteral("A1")).nStyle);
}

// Titles are cut to 31 characters, forbidden characters become spaces and outer spaces go. A clash
// is found regardless of case and solved by the next free number: with "Emp" and "emp (2)"
// present, "EMP" becomes "EMP (3)". A blank title falls back to a numbered default. An apostrophe
// is kept inside a title but refused at either end.
TEST(XlsxWorkbookTest, CorrectedTitles)
{
    // Already at the full length, so a suffix has to displace text: 27 letters plus the 4
    // characters of " (2)" make 31 again.
    const QString s31 = QString(31, u'T');
    struct TCase
    {
        QStringList others; // titles of the sheets before
        QString sTitle;
        QString sExpected; // empty: refused
    } cases[] = {
        { {}, QString(40, u'a'), QString(31, u'a') },
        { { QStringLiteral("EMP") }, QStringLiteral("Emp"), QStringLiteral("Emp (2)") },
        { { QStringLiteral("Emp"), QStringLiteral("emp (2)") }, QStringLiteral("EMP"), QStringLiteral("EMP (3)") },
        { { s31 }, s31.toLower(), QString(27, u't') + QStringLiteral(" (2)") },
        { {}, QStringLiteral("  a/b*c[d]e?f:g\\h  "), QStringLiteral("a b c d e f g h") },
        { { QStringLiteral("x") }, QStringLiteral("   "), QStringLiteral("Sheet2") },
        { {}, QStringLiteral("O'Brien"), QStringLiteral("O'Brien") },
        { {}, QStringLiteral("'x"), QString() },
        { {}, QStringLiteral("x'"), QString() },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sTitle.toStdString());
        TXlsxWorkbook book;
        for (const QString &s : c.others)
            book.AddSheet(s);
        TXlsxSheet &sheet = book.AddSheet(QStringLiteral("Untitled"));
        if (c.sExpected.isEmpty()) {
            EXPECT_THROW(book.SetCorrectedTitle(sheet, c.sTitle), EVelqError);
            // A refused title must leave the old name in place.
            EXPECT_EQ(sheet.Name(), QStringLiteral("Untitled"));
        } else {
            EXPECT_EQ(book.SetCorrectedTitle(sheet, c.sTitle), c.sExpected);
            EXPECT_EQ(sheet.Name(), c.sExpected);
        }
    }
}

// Merges, links, page fit, header, footer and properties reach the file;
// a merged block keeps each cell's own borders.
TEST(XlsxWorkbookTest, MergesLinksPageSetupAndProperties)
{
    QTemporaryDir dir;
    TXlsxWorkbook book;
    book.sAuthor = QStringLiteral("山田");
    book.dtCreated = QDateTime(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC);
    TXlsxStyle base;
    base.sFontName = QStringLiteral("游ゴシック");
    base.dFontSize = 9;
    base.bShrink = true;
    book.SetBaseStyle(base);
    TXlsxSheet &list = book.AddSheet(QStringLiteral("List"));
    TXlsxSheet &target = book.AddSheet(QStringLiteral("O'Brien"));
    list.SetText(0, 0, QStringLiteral("go"));
    // Inside a quoted sheet name an apostrophe is doubled, so the sheet O'Brien is written as
    // 'O''Brien'.
    list.SetLink(0, 0, QStringLiteral("'O''Brien'!A1"));
    list.ChangeStyle(0, 0, 0, 0, [](TXlsxStyle &s) {
        s.bUnderline = true;
        // Blue sits in the high byte here and red in the low one, so the file shows "FF0000FF":
        // opaque alpha, no red, no green, full blue.
        s.FontColor = 0xFF0000;
    });
    list.SetText(1, 1, QStringLiteral("merged"));
    list.MergeCells(1, 1, 2, 2);
    // Only the left column of the block, B2 and B3, gets this line, and the next call treats C2
    // and C3 alone. The checks below would show it if merging spread one cell's format over the
    // block.
    list.ChangeStyle(1, 1, 2, 1, [](TXlsxStyle &s) { s.Left = xbMedium; });
    list.ChangeStyle(1, 2, 2, 2, [](TXlsxStyle &s) {
        s.Right = xbMedium;
        s.VAlign = xvaTop;
    });
    list.bFitToPage = true;
    // Zero leaves the number of pages in height open, while the width is expected to stay at one
    // page.
    list.nFitToHeight = 0;
    list.sHeaderLeft = QStringLiteral("L");
    list.sHeaderRight = QStringLiteral("&D");
    list.sFooterCenter = QStringLiteral("&P/&N");
    list.SetColumnWidthPoints(0, 180);
    target.sHeaderCenter = QStringLiteral("C    &D");
    target.SetText(0, 0, QStringLiteral("here"));
    const QString sFile = dir.filePath(QStringLiteral("m.xlsx"));
    book.SaveToFile(sFile);

    const TXlsxReadBack back(sFile);
    ASSERT_TRUE(back.bOk);
    EXPECT_EQ(back.sheetNames, (QStringList { QStringLiteral("List"), QStringLiteral("O'Brien") }));
    EXPECT_EQ(back.links.value(QStringLiteral("A1")), QStringLiteral("'O''Brien'!A1"));
    EXPECT_EQ(back.cells.value(QStringLiteral("A1")).sValue, QStringLiteral("go"));
    EXPECT_TRUE(back.StyleOf(QStringLiteral("A1")).bUnderline);
    EXPECT_EQ(back.StyleOf(QStringLiteral("A1")).sFontColor, QStringLiteral("FF0000FF"));
    EXPECT_EQ(back.merges, QStringList { QStringLiteral("B2:C3") });
    for (const char *pRef : { "B2", "B3" })
        EXPECT_EQ(back.StyleOf(QLatin1String(pRef)).sBorders, QStringLiteral("medium,,,")) << pRef;
    for (const char *pRef : { "C2", "C3" }) {
        EXPECT_EQ(back.StyleOf(QLatin1String(pRef)).sBorders, QStringLiteral(",medium,,")) << pRef;
        EXPECT_EQ(back.StyleOf(QLatin1String(pRef)).sVertical, QStringLiteral("top")) << pRef;
    }
    // The change to B2 set only a border, so its font and shrink setting must come from the base
    // style.
    EXPECT_EQ(back.StyleOf(QStringLiteral("B2")).sFontName, QStringLiteral("游ゴシック"));
    EXPECT_EQ(back.StyleOf(QStringLiteral("B2")).dFontSize, 9);
    EXPECT_TRUE(back.StyleOf(QStringLiteral("B2")).bShrink);
    EXPECT_TRUE(back.bFitToPage);
    EXPECT_EQ(back.nFitToWidth, 1);
    EXPECT_EQ(back.nFitToHeight, 0);
    // "&L" and "&R" open the left and right sections, so the text reads as "L" on the left and the
    // date code on the right. Centred text needs no such mark, as the footer shows.
    EXPECT_EQ(back.sHeader, QStringLiteral("&LL&R&D"));
    EXPECT_EQ(back.sFooter, QStringLiteral("&P/&N"));
    ASSERT_EQ(back.widths.size(), 1u);
    // Widths are stored in characters of 7 pixels, and a pixel is 0.75 points: 180 points are 240
    // pixels, or about 34.29 characters. The tolerance is one pixel.
    EXPECT_NEAR(back.widths[0] * 7 * 0.75, 180, 0.75); // the file counts the padding in
    EXPECT_EQ(back.sCreator, QStringLiteral("山田"));
    EXPECT_EQ(back.sLastModifiedBy, QStringLiteral("山田"));
    EXPECT_EQ(back.sCreated, QStringLiteral("2026-12-01T08:30:00Z"));

    // Page setup belongs to each sheet, so the second one shows its own header and none of the
    // page fit set on the first.
    const TXlsxReadBack second(sFile, 2);
    EXPECT_EQ(second.sHeader, QStringLiteral("C    &D"));
    EXPECT_FALSE(second.bFitToPage);
}

} // namespace
