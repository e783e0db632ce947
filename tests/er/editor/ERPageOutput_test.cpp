/*
 * Checks the arithmetic that sizes a page image and the file name and folder proposed for a PDF,
 * using plain numbers and strings without a document.
 */
#include "er/editor/ERPageOutput.h"

#include <gtest/gtest.h>

namespace {

TEST(ERPageOutput, ZoomMarginAndSize)
{
    // A3 landscape (4200 x 2970 units) at 96 pixels per inch: 640 pixels are
    // a zoom of 640 * 100 / (96 * 4200 / 254) = 64000 / 1587 = 40.
    EXPECT_EQ(ERPageOutput::ImageZoom(640, 96, 4200), 40);
    EXPECT_EQ(ERPageOutput::ImageZoom(4096, 96, 4200), 258);
    EXPECT_EQ(ERPageOutput::Margin(96, 100), 37);
    // The 37 pixels of full size are scaled and cut: 37 * 40 / 100 = 14.8, so 14.
    EXPECT_EQ(ERPageOutput::Margin(96, 40), 14);
    // Clipping ends one margin of 14 past the drawn edge, 120 + 14 = 134 and 80 + 14 = 94, but
    // never past the page. An empty rectangle leaves two margins, 28.
    struct
    {
        const char *pszCase;
        bool bClip;
        QRect Drawn;
        QSize Size;
    } const Cases[] = {
        {"whole page", false, QRect(0, 0, 100, 100), QSize(640, 452)},
        {"clipped to the objects", true, QRect(QPoint(0, 0), QPoint(120, 80)), QSize(134, 94)},
        {"nothing drawn", true, QRect(), QSize(28, 28)},
        {"beyond the page", true, QRect(QPoint(0, 0), QPoint(900, 900)), QSize(640, 452)},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        EXPECT_EQ(ERPageOutput::ImageSize(640, 4200, 2970, Case.bClip, Case.Drawn, 14), Case.Size);
    }
}

TEST(ERPageOutput, PdfNameProposal)
{
    // Only the last suffix is replaced. A file name that is nothing but a suffix proposes no name,
    // though its folder still counts.
    struct
    {
        const char *pszFile;
        const char *pszName;
        const char *pszFolder;
    } const Cases[] = {
        {"/data/a.b.kqer", "a.b.pdf", "/data"},
        {"/data/model.kqer", "model.pdf", "/data"},
        {"/data/plain", "plain.pdf", "/data"},
        {"/data/.kqer", "", "/data"},
        {"", "", ""},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszFile);
        EXPECT_EQ(ERPageOutput::PdfFileName(QString::fromUtf8(Case.pszFile)), QString::fromUtf8(Case.pszName));
        EXPECT_EQ(ERPageOutput::PdfFolder(QString::fromUtf8(Case.pszFile)), QString::fromUtf8(Case.pszFolder));
    }
}

} // namespace
