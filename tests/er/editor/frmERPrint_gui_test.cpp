/*
 * Sends a two-page diagram through printing, PDF output and the page image, and checks the files,
 * the clipboard and the editor's state afterwards. The printer and save dialogs are replaced
 * through members of the editor, and the launcher that would show a finished file just records its
 * path. The selection and image dialogs are real ones, answered by WhenModal, which is set up
 * before the command that opens them.
 */
#include "er/editor/frmER.h"

#include "core/MessageBoxFlags.h"
#include "er/editor/ERPageOutput.h"
#include "er/editor/frmERCreateBitmap.h"
#include "er/editor/frmERPrintSelectedPages.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/FileDialog.h"
#include "ui/components/ImageControls.h"

#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A save dialog that answers from the test and keeps what it was offered.
class TScriptedPdfDialog : public TSaveTextFileDialog
{
public:
    // An empty answer stands for a cancelled dialog.
    QString sAnswer;
    QString sOfferedName;
    QString sOfferedFolder;
    bool Execute(QWidget *) override
    {
        // FileName carries the proposal in and the answer out, so the proposal has to be saved
        // before it is overwritten.
        sOfferedName = FileName;
        sOfferedFolder = InitialDir;
        FileName = sAnswer;
        return !sAnswer.isEmpty();
    }
};

// Gives -1 for a file that cannot be opened, which differs from a PDF without pages.
int PdfPages(const QString &sFileName)
{
    QFile File(sFileName);
    if (!File.open(QIODevice::ReadOnly))
        return -1;
    // The lookahead skips the page tree node: two "/Type /Page" objects and one "/Type /Pages"
    // count as 2. This needs page objects that are stored uncompressed.
    return int(QString::fromLatin1(File.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

// A diagram of two pages with one small entity near the top left of Main.
class frmERPrintTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        Doc.Pages().Add(QStringLiteral("Sub"), std::make_unique<TERPage>());
        AddNamedEntity(Doc, QStringLiteral("SMALL"), {})->SetPosition(QStringLiteral("Main"), 100, 100);
        m_frmER = OpenDiagram(Doc);
        ASSERT_NE(m_frmER, nullptr);
        // The editor's own document is used from here on, since Doc ends with this method.
        m_frmER->Document().SetCurrentPage(QStringLiteral("Main"));
        // The launcher captures this fixture, so TearDown() has to replace it before the fixture
        // is gone.
        SetFileManagerLauncher({[this](const QUrl &Url) {
                                    m_ssShown << Url.toLocalFile();
                                    return true;
                                },
            {}});
    }
    void TearDown() override
    {
        SetFileManagerLauncher({});
        ERWindowFixture::TearDown();
    }
    // The page-selection dialog answered with a name display.
    template<typename T> void ChooseView(QRadioButton *T::*pView)
    {
        // T is deduced from the member pointer and is the class that declares the button; for an
        // inherited button that is the base class.
        WhenModal<T>([pView](T &frm) {
            (frm.*pView)->setChecked(true);
            frm.btPrint->click();
        });
    }
    // The editor takes over the dialog, so the returned reference lasts until PdfSaveDialog is
    // replaced, for instance by the next call.
    TScriptedPdfDialog &ScriptPdf(const QString &sAnswer)
    {
        auto Dialog = std::make_unique<TScriptedPdfDialog>();
        Dialog->sAnswer = sAnswer;
        TScriptedPdfDialog &Result = *Dialog;
        m_frmER->PdfSaveDialog = std::move(Dialog);
        return Result;
    }

    TfrmER *m_frmER = nullptr;
    QStringList m_ssShown;
};

// The sheet count is pages times name displays: 2 x 1 for either one alone, 2 x 2 = 4 for both.
TEST_F(frmERPrintTest, PrintsEachPageOncePerNameDisplay)
{
    struct
    {
        const char *pszCase;
        QRadioButton *TfrmERPrintSelectedPages::*pView;
        int nSheets;
    } const Cases[] = {
        {"logical names only", &TfrmERPrintSelectedPages::rbLogicalView, 2},
        {"physical names only", &TfrmERPrintSelectedPages::rbPhysicalView, 2},
        {"both", &TfrmERPrintSelectedPages::rbLogicalViewAndPhysicalView, 4},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        const QString sPdf = m_Files.filePath(QStringLiteral("printed.pdf"));
        // A file left by the case before could otherwise pass for this one's output.
        QFile::remove(sPdf);
        int nDialogs = 0;
        // Stands in for the printer dialog: true means accepted, and the PDF format makes the
        // pages countable without a printer.
        m_frmER->PrintDialog = [&](QPrinter &Printer) {
            ++nDialogs;
            Printer.setOutputFormat(QPrinter::PdfFormat);
            Printer.setOutputFileName(sPdf);
            return true;
        };
        ChooseView(Case.pView);
        m_frmER->menuFilePrintClick();
        // Printing both displays still asks for the printer just once.
        EXPECT_EQ(nDialogs, 1);
        EXPECT_EQ(PdfPages(sPdf), Case.nSheets);
    }
    // A cancelled printer dialog prints nothing.
    const QString sNone = m_Files.filePath(QStringLiteral("none.pdf"));
    // The output file is set even though the dialog is cancelled, so that any printing would leave
    // a file to be found.
    m_frmER->PrintDialog = [&](QPrinter &Printer) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(sNone);
        return false;
    };
    ChooseView(&TfrmERPrintSelectedPages::rbLogicalView);
    m_frmER->menuFilePrintClick();
    EXPECT_FALSE(QFile::exists(sNone));
    EXPECT_FALSE(m_frmER->GetModified());
}

TEST_F(frmERPrintTest, PdfOutputProposesTheDiagramsNameAndShowsTheFile)
{
    const QString sPdf = m_Files.filePath(QStringLiteral("out.pdf"));
    TScriptedPdfDialog &Dialog = ScriptPdf(sPdf);
    ChooseView(&TfrmERPdfSelectedPages::rbLogicalViewAndPhysicalView);
    m_frmER->menuFilePDFClick();
    EXPECT_EQ(Dialog.sOfferedName, QStringLiteral("dialogs.pdf"));
    EXPECT_EQ(Dialog.sOfferedFolder, m_Files.path());
    EXPECT_EQ(PdfPages(sPdf), 4);
    EXPECT_EQ(m_ssShown, QStringList({sPdf}));

    // A folder that does not exist: the error, and no file.
    const QString sBad = m_Files.filePath(QStringLiteral("missing/out.pdf"));
    ScriptPdf(sBad);
    ChooseView(&TfrmERPdfSelectedPages::rbLogicalView);
    // The error leaves the command as an exception, so the caller has to deal with it.
    EXPECT_THROW(m_frmER->menuFilePDFClick(), EVelqError);
    EXPECT_FALSE(QFile::exists(sBad));

    // A new diagram proposes no name and no folder; a cancel writes nothing.
    auto *frmNew = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmNew, nullptr);
    auto NewDialog = std::make_unique<TScriptedPdfDialog>();
    // Taken before the move, because NewDialog is null afterwards. Its answer stays empty, which
    // makes this run a cancel.
    TScriptedPdfDialog &Offered = *NewDialog;
    frmNew->PdfSaveDialog = std::move(NewDialog);
    ChooseView(&TfrmERPdfSelectedPages::rbLogicalView);
    frmNew->menuFilePDFClick();
    EXPECT_TRUE(Offered.sOfferedName.isEmpty());
    EXPECT_TRUE(Offered.sOfferedFolder.isEmpty());
    // Still the one file of the first run: neither the failed output nor the cancelled one was
    // shown.
    EXPECT_EQ(m_ssShown.size(), 1);
}

TEST_F(frmERPrintTest, PageImageClipsToTheObjectsAndGivesTheZoomBack)
{
    const int nZoom = m_frmER->GetScale();
    // Copied before the command changes the zoom, so it can serve both for the expected size and
    // for the comparison afterwards.
    const TRect Box = m_frmER->Document().SearchEntity(QStringLiteral("SMALL"))->GetPRect();
    const TERPage *Page = m_frmER->Document().GetCurrentPageInfo();
    const int nImageZoom = ERPageOutput::ImageZoom(640, 96, Page->Width());
    const int nMargin = ERPageOutput::Margin(96, nImageZoom);
    WhenModal<TfrmERCreateBitmap>([](TfrmERCreateBitmap &frm) {
        frm.rbWidth640->click();
        frm.rbFormatBitmap->click();
        // click() toggles the box, so it is used just when clipping is still off.
        if (!frm.ckPageClipping->isChecked())
            frm.ckPageClipping->click();
        frm.btOk->click();
    });
    m_frmER->menuEditCreateBitmapClick();
    const QImage Image = QApplication::clipboard()->image();
    // The box is measured at the editor's zoom and rescaled to the image's. With a right edge of
    // 200 at zoom 100, an image zoom of 50 and a margin of 10, the width would be 200 * 50 / 100 +
    // 10 = 110. Two pixels are allowed for rounding.
    EXPECT_NEAR(Image.width(), Box.Right * nImageZoom / nZoom + nMargin, 2);
    EXPECT_NEAR(Image.height(), Box.Bottom * nImageZoom / nZoom + nMargin, 2);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({QStringLiteral("ER図をクリップボードにコピーしました。")}));
    // Drawing the image needs another zoom, so the editor's scale, the document's scale and the
    // entity's box all have to be back at their old values.
    EXPECT_EQ(m_frmER->GetScale(), nZoom);
    EXPECT_EQ(m_frmER->Document().Scale(), nZoom);
    EXPECT_EQ(m_frmER->Document().SearchEntity(QStringLiteral("SMALL"))->GetPRect(), Box);
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        Image.save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/er-page-image.png"));

    // The drawing: SVG beside the same picture.
    WhenModal<TfrmERCreateBitmap>([](TfrmERCreateBitmap &frm) {
        frm.rbFormatMetafile->click();
        frm.btOk->click();
    });
    m_frmER->menuEditCreateBitmapClick();
    // The clipboard owns this data, so the pointer is good until the clipboard's contents change.
    const QMimeData *pData = QApplication::clipboard()->mimeData();
    ASSERT_NE(pData, nullptr);
    // Both formats sit in the same clipboard entry, so a program that cannot read SVG can still
    // paste the picture.
    EXPECT_TRUE(pData->data(QStringLiteral("image/svg+xml")).startsWith("<?xml"));
    EXPECT_TRUE(pData->hasImage());
    EXPECT_FALSE(m_frmER->GetModified());
}

} // namespace
