/*
 * Tests the dialog that asks which open documents to save when the program closes. Execute(true)
 * stands for the end of the session and answers from the option GenOSEndSession without showing
 * anything; Execute(false) shows the dialog and waits for a button. Its return value says whether
 * to close, and the check marks left in the list say which documents to save. The fixture fills
 * the list with two documents that have a file and, between them, one that has none.
 */
#include "shell/frmAppCloseConfirm.h"

#include "settings/KqOption.h"
#include "shell/DocumentStub.h"
#include "ui/components/ModalResult.h"

#include "support/FakeShellServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A stub document with or without a file of its own.
class TFileDocument : public TfrmDocumentStub
{
public:
    TFileDocument(const QString &sFileName) : TfrmDocumentStub(QStringLiteral("sql editor")), m_sFile(sFileName) { }
    QString GetFileName() const override { return m_sFile; }

private:
    QString m_sFile;
};

class frmAppCloseConfirm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The option is global to the process, so it is saved here and put back in TearDown for
        // the tests that follow.
        m_SavedMode = GlobalOption().GenOSEndSession;
        Documents.push_back(std::make_unique<TFileDocument>(QStringLiteral("/w/a.sql")));
        Documents.push_back(std::make_unique<TFileDocument>(QString()));
        Documents.push_back(std::make_unique<TFileDocument>(QStringLiteral("/w/b.sql")));
        // The boxes start as false, true, false, the reverse of what goesSave must produce.
        for (const auto &pDocument : Documents)
            // Started against what the rule sets, so each check is seen.
            Dialog.AddFile(pDocument->GetFileName(), pDocument.get(), pDocument->GetFileName().isEmpty());
    }
    void TearDown() override { GlobalOption().GenOSEndSession = m_SavedMode; }

    // Reads the boxes in list order, so position 1 is the document without a file.
    std::vector<bool> Checks() const
    {
        std::vector<bool> checks;
        for (int i = 0; i < Dialog.GetFileList()->count(); ++i)
            checks.push_back(Dialog.GetChecked(i));
        return checks;
    }
    template <typename T> T *Child(const char *pName) { return Dialog.findChild<T *>(QLatin1String(pName)); }

    // The order of these members matters. The fake services exist before the dialog loads its
    // pictures, and the dialog is destroyed before the documents it points to.
    TFakeShellServices m_Fake;
    std::vector<std::unique_ptr<TFileDocument>> Documents;
    TfrmAppCloseConfirm Dialog;

private:
    TGenOSEndSession m_SavedMode = goesDialog;
};

} // namespace

TEST_F(frmAppCloseConfirm, TheEndOfTheSessionAnswersByTheOption)
{
    struct TCase
    {
        // Kept as a plain int so that the table can also hold 7, which is not a listed option.
        int nMode;
        int nResult;
        std::vector<bool> Checks;
    };
    const TCase Cases[] = {
        { goesNoSave, mrClose, { false, false, false } },
        { goesSave, mrClose, { true, false, true } },
        { goesNoEndSession, mrCancel, { false, true, false } },
        // A stored value outside the list keeps the program running.
        { 7, mrCancel, { false, true, false } },
    };
    for (const TCase &Case : Cases) {
        // Every round starts from false, true, false. The two cancelling cases expect exactly this
        // pattern, which proves that they leave the boxes alone.
        for (int i = 0; i < 3; ++i)
            Dialog.SetChecked(i, i == 1);
        GlobalOption().GenOSEndSession = TGenOSEndSession(Case.nMode);
        EXPECT_EQ(Dialog.Execute(true), Case.nResult) << Case.nMode;
        EXPECT_EQ(Checks(), Case.Checks) << Case.nMode;
        // The answer came without the dialog being left on screen.
        EXPECT_FALSE(Dialog.isVisible());
    }
}

TEST_F(frmAppCloseConfirm, ButtonsCheckAndEnd)
{
    // With this option the end of a session would close without saving, but Execute(false) must
    // ask all the same.
    GlobalOption().GenOSEndSession = goesNoSave;
    // The dialog shows whenever the session is not ending.
    QTimer::singleShot(0, &Dialog, [this] {
        ASSERT_TRUE(Dialog.isVisible());
        QTest::mouseClick(Child<QPushButton>("btAllCheck"), Qt::LeftButton);
        EXPECT_EQ(Checks(), (std::vector<bool> { true, true, true }));
        QTest::mouseClick(Child<QPushButton>("btAllUncheck"), Qt::LeftButton);
        EXPECT_EQ(Checks(), (std::vector<bool> { false, false, false }));
        // A press on the text of an item toggles it; on its check box the
        // list's own handling does.
        QListWidget *pList = Dialog.GetFileList();
        const QRect Item = pList->visualItemRect(pList->item(2));
        // The row height plus 20 pixels moves the click past the check box at the left edge and
        // onto the text.
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, QPoint(Item.height() + 20, Item.center().y()));
        EXPECT_EQ(Checks(), (std::vector<bool> { false, false, true }));
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, QPoint(Item.height() + 20, Item.center().y()));
        EXPECT_FALSE(Dialog.GetChecked(2));
        // The third click checks the item again, so that the accepted list differs from the
        // cleared one.
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, QPoint(Item.height() + 20, Item.center().y()));
        QTest::mouseClick(Child<QPushButton>("btOk"), Qt::LeftButton);
    });
    // The lambda queued above runs in the dialog's own event loop, and its click on btOk ends this
    // call.
    EXPECT_EQ(Dialog.Execute(false), mrClose);
    EXPECT_EQ(Checks(), (std::vector<bool> { false, false, true }));

    QTimer::singleShot(0, &Dialog, [this] { QTest::mouseClick(Child<QPushButton>("btCancel"), Qt::LeftButton); });
    EXPECT_EQ(Dialog.Execute(false), mrCancel);

    QElapsedTimer Elapsed;
    QTimer::singleShot(0, &Dialog, [this, &Elapsed] {
        // Started just before the click, so the time needed to show the dialog does not count
        // towards the 300 ms below.
        Elapsed.start();
        QTest::mouseClick(Child<QPushButton>("BitBtn2"), Qt::LeftButton);
    });
    EXPECT_EQ(Dialog.Execute(false), mrClose);
    EXPECT_GE(Elapsed.elapsed(), 300);
    // BitBtn2 closes with nothing to save: it cleared the box of item 2 that was still checked
    // from the first run.
    EXPECT_EQ(Checks(), (std::vector<bool> { false, false, false }));

    QTimer::singleShot(0, &Dialog, [this] { QTest::mouseClick(Child<QPushButton>("BitBtn1"), Qt::LeftButton); });
    EXPECT_EQ(Dialog.Execute(false), mrClose);
    // BitBtn1 is the opposite and checks the whole list before closing.
    EXPECT_EQ(Checks(), (std::vector<bool> { true, true, true }));
}

TEST_F(frmAppCloseConfirm, ShowsItsHintsPicturesAndLook)
{
    EXPECT_EQ(Child<QPushButton>("btOk")->toolTip(), QStringLiteral("チェックしたドキュメントのみ保存して終了します。"));
    EXPECT_EQ(Child<QPushButton>("BitBtn2")->toolTip(), QStringLiteral("上記リストのドキュメントをすべて保存せず終了します。"));
    std::vector<QString> Pictures;
    // The pictures are loaded while the dialog is constructed, and the comparison below fixes
    // their order as well as their names.
    for (const auto &Load : m_Fake.PictureLoads)
        Pictures.push_back(Load.sModuleName + QLatin1Char('/') + Load.sItemName);
    EXPECT_EQ(Pictures, (std::vector<QString> { QStringLiteral("Common/ok"), QStringLiteral("Common/cancel"),
                                                QStringLiteral("Common/check_all"), QStringLiteral("Common/uncheck_all") }));
    // A row leads back to the document it was added with, even when that document has no file
    // name.
    EXPECT_EQ(Dialog.GetWindow(1), Documents[1].get());
    Dialog.show();
    EXPECT_EQ(m_Fake.ApplyFormCalls.back(), &Dialog);
    const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sScreens.isEmpty()) {
        EXPECT_TRUE(Dialog.grab().save(sScreens + QStringLiteral("/frmAppCloseConfirm.png")));
    }
}
