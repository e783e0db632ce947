#include "ERWindowFixture.h"
#include "er/editor/frmERCreateBitmap.h"
#include "er/editor/frmERPrintSelectedPages.h"
#include "er/model/ERPage.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

// The page-image, print and PDF commands come with later work: the dialogs
// are driven as those commands will drive them.
using frmERCreateBitmapTest = ERWindowFixture;

TEST_F(frmERCreateBitmapTest, DefaultsAndTheMetafileRuleOnColourDepth)
{
    TfrmERCreateBitmap frm(m_Window.get());
    EXPECT_EQ(frm.Format, cfMetafile);
    EXPECT_EQ(frm.ERWidth, 1024);
    EXPECT_TRUE(frm.PageClipping);
    EXPECT_EQ(frm.PixelFormat, pf24bit);
    EXPECT_TRUE(frm.rbFormatMetafile->isChecked() && frm.rbWidth1024->isChecked() && frm.rbColor24->isChecked());
    EXPECT_FALSE(frm.rbColor4->isEnabled());
    EXPECT_FALSE(frm.rbColor16->isEnabled());
    EXPECT_EQ(frm.rbColor1->text(), QStringLiteral("グレースケール"));
    frm.show();
    Shoot(frm, QStringLiteral("frmERCreateBitmap.png"));

    frm.rbFormatBitmap->click();
    EXPECT_EQ(frm.Format, cfBitmap);
    EXPECT_EQ(frm.rbColor1->text(), QStringLiteral("モノクロ"));
    EXPECT_TRUE(frm.rbColor16->isEnabled());
    frm.rbColor16->click();
    EXPECT_EQ(frm.PixelFormat, pf16bit);
    frm.rbFormatMetafile->click();
    EXPECT_TRUE(frm.rbColor24->isChecked());
    EXPECT_EQ(frm.PixelFormat, pf24bit);
    EXPECT_FALSE(frm.rbColor4->isEnabled());
    EXPECT_FALSE(frm.rbColor16->isEnabled());
    frm.rbFormatBitmap->click();
    EXPECT_TRUE(frm.rbColor24->isChecked());
    EXPECT_EQ(frm.PixelFormat, pf24bit);

    // The first option gives one bit under either format.
    for (QRadioButton *pFormat : { frm.rbFormatMetafile, frm.rbFormatBitmap }) {
        pFormat->click();
        frm.rbColor24->click();
        frm.rbColor1->click();
        EXPECT_EQ(frm.PixelFormat, pf1bit) << qPrintable(pFormat->text());
    }

    const std::pair<QRadioButton *, int> widths[] = { { frm.rbWidth640, 640 }, { frm.rbWidth800, 800 },
        { frm.rbWidth2048, 2048 }, { frm.rbWidth4096, 4096 }, { frm.rbWidth1024, 1024 } };
    for (const auto &[pButton, nWidth] : widths) {
        pButton->click();
        EXPECT_EQ(frm.ERWidth, nWidth);
    }
    frm.ckPageClipping->click();
    EXPECT_FALSE(frm.PageClipping);
}

namespace {

class frmERPrintSelectedPagesTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        m_Doc.Pages().Add(QStringLiteral("Sub"), std::make_unique<TERPage>())->SetPaperSize(psA4Portrait);
        m_Doc.Pages().Add(QStringLiteral("Third"), std::make_unique<TERPage>());
    }
    // Shows the dialog for the document, acts, and closes it with the
    // print button; the modal result.
    int Show(TfrmERPrintSelectedPages &frm, std::function<void()> Act)
    {
        QTimer::singleShot(0, &frm, [&frm, Act] {
            Act();
            frm.btPrint->click();
        });
        return frm.ShowModalPrintSelectedPages(m_Doc);
    }

    TERDocument m_Doc;
};

} // namespace

TEST_F(frmERPrintSelectedPagesTest, StartsWithEveryPageAndTheNameDisplayTheDocumentDraws)
{
    for (const bool bLogical : { true, false }) {
        m_Doc.SetLogicalView(bLogical);
        TfrmERPrintSelectedPages frm(m_Window.get());
        QStringList ssPapers;
        EXPECT_EQ(Show(frm,
                      [&] {
                          for (int i = 0; i < frm.ltPages->count(); ++i)
                              ssPapers << frm.ltPages->item(i)->data(Qt::UserRole).toString();
                          frm.ltPages->setCurrentRow(1);
                          Shoot(frm, QStringLiteral("frmERPrintSelectedPages.png"));
                          EXPECT_EQ(frm.ltPages->visualItemRect(frm.ltPages->item(0)).height(),
                              TfrmERPrintSelectedPages::ItemHeight(frm.ltPages->font()));
                      }),
            mrOk);
        EXPECT_EQ(ssPapers, (QStringList { QStringLiteral("A3 横"), QStringLiteral("A4 縦"), QStringLiteral("A3 横") }));
        EXPECT_TRUE((bLogical ? frm.rbLogicalView : frm.rbPhysicalView)->isChecked());
        EXPECT_FALSE(frm.ckPrintBkColor->isChecked());
        EXPECT_FALSE(frm.ckPrintEntytyShadow->isChecked());
        QStringList ssPages;
        frm.ListSelectedPages(ssPages);
        EXPECT_EQ(ssPages, (QStringList { QStringLiteral("Main"), QStringLiteral("Sub"), QStringLiteral("Third") }));
    }
}

TEST_F(frmERPrintSelectedPagesTest, SelectionButtonsAndAnEmptySelection)
{
    m_Doc.SetCurrentPage(QStringLiteral("main"));
    struct TCase
    {
        const char *pName;
        std::function<void(TfrmERPrintSelectedPages &)> Act;
        QStringList ssPages;
    } cases[] = {
        { "current page only", [](TfrmERPrintSelectedPages &frm) { frm.btCurrentPageOnly->click(); },
            { QStringLiteral("Main") } },
        { "none", [](TfrmERPrintSelectedPages &frm) { frm.btUnselectAll->click(); }, {} },
        { "none, then all",
            [](TfrmERPrintSelectedPages &frm) {
                frm.btUnselectAll->click();
                frm.btSelectAll->click();
            },
            { QStringLiteral("Main"), QStringLiteral("Sub"), QStringLiteral("Third") } },
    };
    for (const TCase &Case : cases) {
        SCOPED_TRACE(Case.pName);
        TfrmERPrintSelectedPages frm(m_Window.get());
        EXPECT_EQ(Show(frm, [&] { Case.Act(frm); }), mrOk);
        QStringList ssPages { QStringLiteral("kept") };
        frm.ListSelectedPages(ssPages);
        EXPECT_EQ(ssPages, QStringList { QStringLiteral("kept") } + Case.ssPages);
    }
}

TEST_F(frmERPrintSelectedPagesTest, PdfDialogDiffersOnlyInItsCaptions)
{
    TfrmERPrintSelectedPages frmPrint(m_Window.get());
    TfrmERPdfSelectedPages frmPdf(m_Window.get());
    EXPECT_EQ(frmPrint.windowTitle(), QStringLiteral("ER図の印刷"));
    EXPECT_EQ(frmPrint.btPrint->text(), QStringLiteral("印刷..."));
    EXPECT_EQ(frmPdf.windowTitle(), QStringLiteral("PDF出力"));
    EXPECT_EQ(frmPdf.btPrint->text(), QStringLiteral("PDF出力..."));
    EXPECT_EQ(frmPdf.btClose->text(), QStringLiteral("閉じる(&C)"));
    frmPrint.show();
    frmPdf.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frmPdf));
    Shoot(frmPdf, QStringLiteral("frmERPdfSelectedPages.png"));
    EXPECT_EQ(frmPrint.btPrint->x() < frmPrint.btClose->x(), frmPdf.btPrint->x() < frmPdf.btClose->x());
    int nResult = -1;
    QTimer::singleShot(0, &frmPdf, [&] { frmPdf.btClose->click(); });
    nResult = frmPdf.ShowModalPrintSelectedPages(m_Doc);
    EXPECT_EQ(nResult, mrCancel);
}
