/*
 * Runs the ER diagram window's menu commands inside a real main window and checks what they leave
 * in the document, the undo steps, the modified mark and the recorded message boxes. SetUp
 * registers dialogs whose answers come from the fixture, then opens commands.kqer; tests mostly
 * choose items by object name through Choose, which runs the menu's rules first. The AI tests send
 * their request to a local HTTP server, and its answer comes back later through a worker thread,
 * so they wait for it with ERAiWaitUntil. An accepted answer passes the difference dialog and ends
 * as one undo step.
 */
#include "er/editor/frmER.h"

#include "ai/AiAssistant.h"
#include "core/MessageBoxFlags.h"
#include "editor/frmDiff.h"
#include "er/editor/ERAiModify.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "settings/AiPersona.h"
#include "settings/SettingsHost.h"
#include "support/AiPersonaOptions.h"
#include "support/FakeHttpServer.h"
#include "support/PopupShot.h"
#include "tablespec/ui/frmEREntitySpecification.h"
#include "tablespec/ui/frmEREntitySpecificationCSV.h"
#include "ui/components/ImageControls.h"

#include "ERWindowFixture.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

#include "ERAiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

const QString kFailure = QStringLiteral("AIによるER図の修正に失敗しました。ER図は変更されません。");



// The command diagram opened from the main window, with the generation and
// AI dialogs the test answers.
class frmERMenuERTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        // After the main window's start, which loads the options.
        m_Personas.emplace(QStringList { QStringLiteral("fake") });
        RegisterAiServices();
        IMainWindowService::TAiDialogs Dialogs;
        // Plays the user in the request dialog: the count shows whether a command got this far,
        // and m_bERAiOk is the button pressed.
        Dialogs.ERAi = [this](QWidget *, QString &sRequest) {
            ++m_nERAiShown;
            sRequest = QStringLiteral("Rename NAME");
            return m_bERAiOk;
        };
        Dialogs.ERAiLogicalName = [this](QWidget *, TERDocument &Doc) {
            // The name is written whatever the result is, so a cancelled run also tries to change
            // the document.
            Doc.SearchEntity(QStringLiteral("CUSTOMER"))->SetLName(QStringLiteral("顧客"));
            return m_nLogicalNameResult;
        };
        m_Window->RegisterAiDialogs(Dialogs);
        IMainWindowService::TERToolDialogs Tools;
        Tools.EREstimateRelation = [](QWidget *, TColor &Color) {
            Color = 0x0000FF;
            return true;
        };
        m_Window->RegisterERToolDialogs(Tools);
        m_frmER = OpenDataDiagram(QStringLiteral("commands.kqer"));
        ASSERT_NE(m_frmER, nullptr);
        // Drops anything recorded while the diagram opened, so tests can count messages from zero.
        m_Fake.MessageBoxCalls.clear();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the personas came after the base fixture's start and go before its
        // end.
        m_Personas.reset();
        ERWindowFixture::TearDown();
    }
    TERDocument &Doc() { return m_frmER->Document(); }
    // Gives null for a name that no action has; Choose checks for that.
    QAction *Item(const char *pszName) { return m_frmER->findChild<QAction *>(QString::fromLatin1(pszName)); }
    // Opens the diagram menu (its rules run) and chooses the item.
    void Choose(const char *pszName)
    {
        // Emitting the signal runs the rules without a popup on the screen. They must come before
        // trigger(), which does nothing on an item they have disabled.
        m_frmER->menuER->aboutToShow();
        QAction *pAction = Item(pszName);
        // Leaves only Choose when it fails; the calling test goes on.
        ASSERT_NE(pAction, nullptr) << pszName;
        pAction->trigger();
    }
    // Tests compare this count before and after a command, to see whether it recorded a step.
    int Steps() { return m_frmER->UndoManager().Count(); }
    // Writes the diagram-format description beside the program and points the persona
    // at the fake server.
    void SetUpAi()
    {
        QFile Spec(TERAiModify::SpecificationFileName());
        ASSERT_TRUE(Spec.open(QIODevice::WriteOnly));
        Spec.write("# format\n");
        // Closed at once so that the text is on disk before the AI command reads it.
        Spec.close();
        // Entry 0 is the one persona SetUp made, and the server's address is known only while it
        // runs.
        TAiPersonaOptions::At(0).Url = m_Server.Url(QStringLiteral("/v1"));
    }
    // Presses OK on the difference dialog once it is up.
    void AcceptReview()
    {
        // Polls, because the dialog opens only after the server's answer has arrived. Call this
        // before the command; the timer belongs to the window and ends with it.
        auto *pTimer = new QTimer(m_frmER);
        QObject::connect(pTimer, &QTimer::timeout, pTimer, [this, pTimer] {
            if (auto *pDiff = qobject_cast<TfrmDiff *>(QApplication::activeModalWidget())) {
                // Read before the click, which closes the dialog.
                m_sReviewCaption = pDiff->windowTitle();
                pTimer->deleteLater();
                pDiff->btOk->click();
            }
        });
        pTimer->start(20);
    }

    TfrmER *m_frmER = nullptr;
    int m_nERAiShown = 0;
    bool m_bERAiOk = true;
    int m_nLogicalNameResult = IDOK;
    QString m_sReviewCaption;
    FakeHttpServer m_Server;
    // Optional so that SetUp and TearDown decide its lifetime: it must start after the main window
    // has loaded the options.
    std::optional<TAiPersonaOptions> m_Personas;
};

TEST_F(frmERMenuERTest, ReadOnlySwitchesOnlyShowAndDecodingInEffectRecordsNoStep)
{
    SavePopupShot(*m_frmER->menuER, *m_Window, QStringLiteral("er_menu.png"), m_frmER->menuERViewLevel);
    const int nSteps = Steps();
    // None is already the decoding of this diagram, so choosing it again must not count as a
    // change.
    Choose("menuERDecodeDomain_None");
    EXPECT_EQ(Steps(), nSteps) << "the decoding in effect";

    m_frmER->SetReadOnly(true);
    const bool bLogical = Doc().LogicalView();
    const bool bCommon = Doc().ShowCommonAttributes();
    const bool bPageout = Doc().ShowPageoutRelation();
    // While read-only, the first two switches still turn the view, without a step or a modified
    // mark; the third is refused.
    Choose("menuERDrawLName");
    Choose("menuERShowCommonAttributes");
    Choose("menuERShowPageoutRelation");
    EXPECT_NE(Doc().LogicalView(), bLogical);
    EXPECT_NE(Doc().ShowCommonAttributes(), bCommon);
    EXPECT_EQ(Doc().ShowPageoutRelation(), bPageout) << "page-out does nothing";
    EXPECT_EQ(Steps(), nSteps);
    EXPECT_FALSE(m_frmER->GetModified());
    // Item states are set when the menu opens, so the rules run again before they are read.
    m_frmER->menuER->aboutToShow();
    EXPECT_FALSE(m_frmER->menuERViewLevel->menuAction()->isEnabled());
    EXPECT_FALSE(m_frmER->menuERLockEdit->isVisible());
    EXPECT_TRUE(m_frmER->menuERUnlockEdit->isVisible());
    Choose("menuERUnlockEdit");
    EXPECT_FALSE(m_frmER->GetReadOnly());
}

TEST_F(frmERMenuERTest, LevelUndoRestoresThatPageAndTheMenuFollowsTheDocument)
{
    m_frmER->menuER->aboutToShow();
    EXPECT_TRUE(m_frmER->menuERLockEdit->isEnabled());
    // The modes of both pages are kept, to show that the undo restores the current page and leaves
    // Sheet2 alone.
    const TERViewMode Sheet2 = Doc().GetPageInfo(QStringLiteral("Sheet2"))->ViewMode;
    const TERViewMode Main = Doc().GetCurrentPageInfo()->ViewMode;
    // If the page already showed keys only, the switch below would prove nothing.
    ASSERT_NE(Main, vmKey);
    Choose("menuERViewLevelKey");
    EXPECT_EQ(Doc().GetCurrentPageInfo()->ViewMode, vmKey);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("「キー表示」へ切り替え"));
    m_frmER->menuER->aboutToShow();
    EXPECT_TRUE(Item("menuERViewLevelKey")->isChecked());
    EXPECT_FALSE(m_frmER->menuERLockEdit->isEnabled()) << "no lock while modified";

    Choose("menuERFormatIDEF1X");
    m_frmER->menuER->aboutToShow();
    EXPECT_TRUE(m_frmER->menuERFormatIDEF1X->isChecked());
    EXPECT_FALSE(m_frmER->menuERUseNondependenceDashLine->isEnabled());

    // Two undos for two steps: first the IDEF1X format, then the key level.
    m_frmER->menuEditUndoClick();
    m_frmER->menuEditUndoClick();
    EXPECT_EQ(Doc().GetCurrentPageInfo()->ViewMode, Main);
    EXPECT_EQ(Doc().GetPageInfo(QStringLiteral("Sheet2"))->ViewMode, Sheet2);
}

// Both entity-definition dialogs open modally over the window's diagram,
// owned by the window, listing its entities; the diagram stays unchanged.
TEST_F(frmERMenuERTest, EntityDefinitionItemsOpenTheirDialogs)
{
    const QList<QAction *> Items = m_frmER->menuER->actions();
    const qsizetype nAt = Items.indexOf(Item("menuERResync"));
    // indexOf gives -1 for an item that is not there, and nAt + 1 would then point at the menu's
    // first item.
    ASSERT_GE(nAt, 0);
    EXPECT_EQ(Items.value(nAt + 1)->text(), QStringLiteral("エンティティ定義書を出力する(&S)..."));
    EXPECT_EQ(Items.value(nAt + 2)->text(), QStringLiteral("エンティティ定義CSVを出力する(&C)..."));
    const int nSteps = Steps();
    const struct
    {
        const char *pszItem;
        const char *pszDialog;
    } cases[] = { { "menuERTableSpecification", "frmEREntitySpecification" },
        { "CSVC1", "frmEREntitySpecificationCSV" } };
    for (const auto &c : cases) {
        QString sShown;
        QStringList ssListed;
        const TERDocument *pDocument = nullptr;
        // Set before Choose, which does not return while the modal dialog is open; the timer fires
        // inside the dialog's own event loop.
        QTimer::singleShot(0, m_frmER, [&] {
            auto *pDialog = qobject_cast<TEREntityDialogBase *>(QApplication::activeModalWidget());
            // Nothing is recorded then, so the checks after Choose fail on empty values.
            if (!pDialog)
                return;
            sShown = pDialog->objectName();
            pDocument = pDialog->m_Document;
            EXPECT_EQ(pDialog->parentWidget(), m_frmER);
            for (int i = 0; i < pDialog->lstEntity->count(); ++i)
                ssListed << pDialog->lstEntity->item(i)->text();
            pDialog->btClose->click();
        });
        Choose(c.pszItem);
        EXPECT_EQ(sShown, QLatin1String(c.pszDialog));
        // Only the address is compared: the dialog must work on the window's own document, not on
        // a copy.
        EXPECT_EQ(pDocument, &Doc());
        EXPECT_EQ(ssListed, (QStringList { "CUSTOMER", "ITEM", "ORDERS", "PRODUCT", "V_CUST" })) << c.pszItem;
    }
    EXPECT_EQ(Steps(), nSteps);
    EXPECT_FALSE(m_frmER->GetModified());
}

TEST_F(frmERMenuERTest, EstimationSaysNoneOrSelectsTheAddedRelationships)
{
    const int nSteps = Steps();
    Choose("menuEREstimateRelation");
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("リレーションシップは追加されませんでした。") });
    EXPECT_EQ(Steps(), nSteps);

    TfrmER *frmEstimate = OpenDataDiagram(QStringLiteral("estimate.kqer"));
    ASSERT_NE(frmEstimate, nullptr);
    // Opening the second diagram may have recorded messages of its own, and the list still holds
    // the one from the first.
    m_Fake.MessageBoxCalls.clear();
    frmEstimate->menuEREstimateRelation->trigger();
    const TERObjectList &Objects = frmEstimate->Document().Objects();
    // Added relationships go to the end of the object list, so the last two objects are the new
    // ones, and the selection must be exactly these.
    EXPECT_EQ(frmEstimate->Document().SelectedObjects(), (QList<TERObject *> { Objects[Objects.size() - 2], Objects.last() }));
    EXPECT_EQ(frmEstimate->UndoManager().UndoCaption(), QStringLiteral("リレーションシップの推定"));
    EXPECT_TRUE(frmEstimate->GetModified());
}

TEST_F(frmERMenuERTest, LogicalNamesAreMarkedModifiedWithTheirStep)
{
    // The cancelled run comes first and must add no step, although its dialog wrote the name.
    m_nLogicalNameResult = IDCANCEL;
    const int nSteps = Steps();
    Choose("menuERAiLogicalName");
    EXPECT_EQ(Steps(), nSteps);
    m_nLogicalNameResult = IDOK;
    Choose("menuERAiLogicalName");
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("AIアシスタントによる論理名の設定"));
    EXPECT_TRUE(m_frmER->GetModified());
    m_frmER->menuEditUndoClick();
    // Both runs wrote this name, so after the undo neither may have left it in the document.
    EXPECT_NE(Doc().SearchEntity(QStringLiteral("CUSTOMER"))->LName(), QStringLiteral("顧客"));
}

TEST_F(frmERMenuERTest, DisabledAssistantEndsAtTheQuestion)
{
    GlobalOption().AiEnabled = false;
    // Answers the question about the disabled assistant with No; neither the request dialog nor
    // the server may be reached after that.
    m_Fake.Answers.push_back(IDNO);
    m_frmER->btAiAssistant->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(QStringLiteral("AIアシスタントの機能が無効化されています。")));
    EXPECT_EQ(m_nERAiShown, 0);
    EXPECT_TRUE(m_Server.Requests().isEmpty());
}

TEST_F(frmERMenuERTest, AnAcceptedChangeIsOneStepAndKeepsRelativePictures)
{
    SetUpAi();
    QImage Picture(8, 8, QImage::Format_RGB32);
    Picture.fill(Qt::red);
    // Saved before the change, because the reload that follows an accepted answer has to find the
    // picture by its relative name.
    ASSERT_TRUE(Picture.save(m_Files.filePath(QStringLiteral("pic.png"))));
    const QString sBefore = m_frmER->GetSourceText();
    m_Server.SetHandler([](const TFakeHttpRequest &) {
        return ERAiAnswer(QStringLiteral("```diff\n@@ -10,1 +10,1 @@\n-LName=Customer\n+LName=Client\n```"), 300);
    });
    AcceptReview();
    m_frmER->menuERModifyAI->trigger();
    EXPECT_EQ(m_nERAiShown, 1);
    // The command returns while the request is still running, so the task panel can be checked
    // right away.
    EXPECT_TRUE(m_frmER->pnlTask->isVisible());
    EXPECT_EQ(m_frmER->lbTask->text(), QStringLiteral("AIに質問中..."));
    Shoot(*m_Window, QStringLiteral("er_ai_task_panel.png"));
    // Waits for both the end of the run and the closing message, as the checks below read the
    // message and the changed document.
    ASSERT_TRUE(ERAiWaitUntil([&] { return !m_frmER->AiModify().Running() && m_Fake.MessageBoxCalls.size() == 1; }));
    EXPECT_FALSE(m_frmER->pnlTask->isVisible());
    EXPECT_EQ(m_sReviewCaption, QStringLiteral("AIによるER図の修正差分を確認してください。"));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("AIによるER図の修正を完了しました。") });
    EXPECT_EQ(Doc().SearchEntity(QStringLiteral("CUSTOMER"))->LName(), QStringLiteral("Client"));
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("AIアシスタントによる修正"));
    EXPECT_TRUE(m_frmER->GetModified());
    // The reload keeps the window's file: pictures beside it still load.
    EXPECT_EQ(Doc().FileName(), m_frmER->GetFileName());
    EXPECT_NE(Doc().ImageCache().GetImage(QStringLiteral("pic.png")), nullptr);
    EXPECT_TRUE(m_Window->StatusBarText(0).contains(QStringLiteral("fake-model"))) << m_Window->StatusBarText(0).toStdString();
    m_frmER->menuEditUndoClick();
    // One undo must give back the whole text, character for character.
    EXPECT_EQ(m_frmER->GetSourceText(), sBefore);
}

TEST_F(frmERMenuERTest, CancelAndCloseDropTheLateAnswer)
{
    SetUpAi();
    m_Server.SetHandler([](const TFakeHttpRequest &) { return ERAiAnswer(QStringLiteral("```\n+x\n```"), 500); });
    const int nSteps = Steps();
    m_frmER->menuERModifyAI->trigger();
    // The QPointer turns null when the thread object is deleted, so the test can wait for the end
    // of the thread without touching a dead object.
    QPointer<TAiExecuteThread> Thread = m_frmER->AiModify().AiExecuteThread();
    ASSERT_TRUE(Thread);
    QTest::mouseClick(m_frmER->btTaskCancel, Qt::LeftButton);
    EXPECT_FALSE(m_frmER->pnlTask->isVisible());
    // A cancel has no error text to add, so the message ends with the two carriage returns.
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { kFailure + QStringLiteral("\r\r") });
    // Only when the thread is gone can the count below show that its answer brought no second
    // message.
    ASSERT_TRUE(ERAiWaitUntil([&] { return Thread.isNull(); }));
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u) << "the late answer is dropped";
    EXPECT_EQ(Steps(), nSteps);

    m_Fake.MessageBoxCalls.clear();
    m_frmER->menuERModifyAI->trigger();
    Thread = m_frmER->AiModify().AiExecuteThread();
    ASSERT_TRUE(Thread);
    QPointer<TfrmER> Window = m_frmER;
    // Closes the frame around the diagram if there is one, otherwise the window itself. From here
    // on the test reads m_Fake and not m_frmER, which closing may delete.
    m_frmER->parentWidget() ? m_frmER->parentWidget()->close() : m_frmER->close();
    ASSERT_TRUE(ERAiWaitUntil([&] { return Thread.isNull(); }));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList()) << "nothing reaches the closed window";
}

TEST_F(frmERMenuERTest, AMissingSpecificationHidesThePanelWithItsError)
{
    // Another test may have written the description beside the program, so it is removed first.
    QFile::remove(TERAiModify::SpecificationFileName());
    m_frmER->menuERModifyAI->trigger();
    // Checked without waiting: the missing file is reported before the command returns, and no
    // request goes out.
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("kqer_specification.jpn.md")));
    EXPECT_FALSE(m_frmER->pnlTask->isVisible());
    EXPECT_TRUE(m_Server.Requests().isEmpty());
}

} // namespace
