/*
 * Checks the question asked when a connected database has no ER diagram, and what each answer
 * leads to. Opening the ER node shows the question; Assign goes on to a file dialog, Reverse to a
 * registered reverse window, and Cancel or closing ends it. A file that loads, or a reversed
 * diagram that gets saved, is attached to the connection and its path stored under the data
 * source's ERD setting. Question and dialogs block, so tests prepare the answers with Choose and
 * ScriptOpen before they call Open.
 */
#include "er/editor/frmERFileAction.h"

#include "core/MessageBoxFlags.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "support/FakeConnectionProvider.h"
#include "ui/components/FileDialog.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include "ERWindowFixture.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
const QString kFake
    = QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u;SavePassword=True;Password=p");

// An open dialog answering a file, or Cancel for none; it keeps the name it
// started at.
class TChoosingOpenDialog : public TOpenTextFileDialog
{
public:
    // An empty answer plays the user's Cancel.
    QString sAnswer;
    QString sStartedAt;
    bool Execute(QWidget *) override
    {
        // The starting name has to be read first, as the next line overwrites FileName with the
        // answer.
        sStartedAt = FileName;
        FileName = sAnswer;
        return !sAnswer.isEmpty();
    }
};

// A save dialog that the user cancels.
class TCancelledSaveDialog : public TSaveTextFileDialog
{
public:
    bool Execute(QWidget *) override { return false; }
};

class frmERFileActionTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TFakeDriver::Instance().Reset();
        // Made here and not with the fixture object, so that the provider is registered only after
        // the base set-up and can be withdrawn at a chosen point in TearDown.
        m_Registration.emplace();
        TKqExConnection::SetERDocumentFactory(ERDocumentFactory());
    }
    void TearDown() override
    {
        // The window goes first, while the document factory and the provider registration that its
        // connections use still exist. Queued events are run before those two are withdrawn, and
        // the base class comes last, in reverse of SetUp.
        m_Window.reset();
        QApplication::processEvents();
        TKqExConnection::SetERDocumentFactory(nullptr);
        m_Registration.reset();
        ERWindowFixture::TearDown();
    }

    // A main window whose tree holds the connected database "Fake" without a
    // diagram; its ER node.
    TSqlExItem &ERNodeOfConnectedDatabase()
    {
        // The base fixture's window is dropped before the settings root changes. The data source
        // is then written before the new window is built, so that its tree can show "Fake".
        m_Window.reset();
        SettingsHost().m_sSettingsRoot = kDevRoot;
        WriteDataSource(QStringLiteral("Fake"), kFake);
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList {QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev")}, false);
        RegisterERDocument(*m_Window);
        m_Window->resize(1200, 800);
        m_Window->show();
        // Expanding the database connects it, and the login form is answered with OK here instead
        // of being shown.
        m_Window->OnShowLoginForm = [](TfrmLogin &) { return int(mrOk); };
        TDBTreeNode *pDatabase = m_Window->DatabaseTree().FindItemDB(QStringLiteral("Fake"))->GetTreeNode();
        EXPECT_TRUE(m_Window->ExpandNode(pDatabase));
        // The ER node is found by its caption among the database's children. The returned item is
        // reached through the tree of m_Window, so the reference must not be used after that
        // window is gone.
        for (int i = 0; i < pDatabase->Count(); ++i) {
            if (pDatabase->Item(i)->Text() == QStringLiteral("ER図"))
                return *pDatabase->Item(i)->Data();
        }
        ADD_FAILURE() << "no ER node";
        // A reference has to be returned even on failure; the test is already marked as failed at
        // this point.
        return *pDatabase->Data();
    }
    TChoosingOpenDialog &ScriptOpen(const QString &sAnswer)
    {
        auto Dialog = std::make_unique<TChoosingOpenDialog>();
        Dialog->sAnswer = sAnswer;
        // The reference is taken before the dialog moves into the window. Moving the pointer does
        // not move the object, so the reference stays good until another dialog takes its place.
        TChoosingOpenDialog &Result = *Dialog;
        m_Window->EROpenDialog = std::move(Dialog);
        return Result;
    }
    // Answers the file-action question with the button's choice.
    static void Choose(TBitBtn *TfrmERFileAction::*Button)
    {
        // The member pointer is captured by value because the handler runs after Choose has
        // returned, once the dialog is open.
        WhenModal<TfrmERFileAction>([Button](TfrmERFileAction &Dialog) { (Dialog.*Button)->click(); });
    }
    static QString StoredERD()
    {
        // Opens the settings afresh, so it shows what was really stored and not what the
        // connection holds in memory.
        return CreateSettings(DataSourceParamsKeyPath(QStringLiteral("Fake")))->ReadString(QStringLiteral("ERD"), QString());
    }
    QString WriteDiagram(const QString &sName, const QByteArray &Text)
    {
        // The bytes are written as given, without the document's save routine, which allows files
        // that do not load.
        const QString sPath = m_Files.filePath(sName);
        QFile File(sPath);
        File.open(QIODevice::WriteOnly);
        File.write(Text);
        return sPath;
    }
    QString WriteGoodDiagram()
    {
        TERDocument Doc;
        const QString sPath = m_Files.filePath(QStringLiteral("assigned.kqer"));
        // An empty document written by the diagram window's own save routine, so the file is sure
        // to be in the format it reads.
        TfrmER::SaveDocument(sPath, Doc, nullptr);
        return sPath;
    }

    std::optional<TFakeProviderRegistration> m_Registration;
};

TEST_F(frmERFileActionTest, EachWayOfClosingGivesItsChoice)
{
    const struct
    {
        const char *pszCase;
        TBitBtn *TfrmERFileAction::*Button; // none: the window is closed
        TERFileAction Expected;
    } cases[] = {
        {"assign", &TfrmERFileAction::btAssign, eraAssign},
        {"reverse", &TfrmERFileAction::btReverse, eraReverse},
        {"cancel", &TfrmERFileAction::btCancel, eraNoAction},
        {"closed", nullptr, eraNoAction},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        // Emptied for each case so that the list compared in the handler holds this dialog alone.
        m_Fake.ApplyFormCalls.clear();
        WhenModal<TfrmERFileAction>([&c, this](TfrmERFileAction &Dialog) {
            EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("ER図ファイルに対するアクション"));
            EXPECT_EQ(Dialog.parentWidget(), m_Window.get());
            EXPECT_EQ(m_Fake.ApplyFormCalls, std::vector<QWidget *> {&Dialog});
            Shoot(Dialog, QStringLiteral("frmERFileAction.png"));
            // Without a button the handler ends with the dialog still open, and closing it must
            // count as no action, just like Cancel.
            if (c.Button)
                (Dialog.*c.Button)->click();
        });
        EXPECT_EQ(m_Window->ShowERFileAction(), c.Expected);
    }
}

TEST_F(frmERFileActionTest, AssigningAFileFromTheTreeStoresAndAttachesIt)
{
    TSqlExItem &Node = ERNodeOfConnectedDatabase();
    TKqExConnection *pConnection = Node.Connection();
    ASSERT_NE(pConnection, nullptr);
    ASSERT_TRUE(pConnection->ERFileName().isEmpty());

    // Cancelled question, then a cancelled file choice: nothing changes.
    Choose(&TfrmERFileAction::btCancel);
    // Open reports true even when the user backs out, so the checks have to look at the connection
    // and the stored setting instead.
    EXPECT_TRUE(Node.Open());
    Choose(&TfrmERFileAction::btAssign);
    ScriptOpen(QString());
    EXPECT_TRUE(Node.Open());
    EXPECT_TRUE(pConnection->ERFileName().isEmpty());
    EXPECT_TRUE(StoredERD().isEmpty());

    // A file that does not load: its error, nothing assigned.
    const QString sBad = WriteDiagram(QStringLiteral("bad.kqer"), "[Manager]\r\nPageInfo=\"Main\"\r\n");
    Choose(&TfrmERFileAction::btAssign);
    ScriptOpen(sBad);
    // The PageInfo line lacks its view level, so loading fails. The error reaches the caller, and
    // neither the file name, the document nor the setting may be left behind.
    EXPECT_THROW(Node.Open(), EVelqError);
    EXPECT_TRUE(pConnection->ERFileName().isEmpty());
    EXPECT_EQ(pConnection->ERDocument(), nullptr);
    EXPECT_TRUE(StoredERD().isEmpty());

    const QString sGood = WriteGoodDiagram();
    Choose(&TfrmERFileAction::btAssign);
    TChoosingOpenDialog &Dialog = ScriptOpen(sGood);
    EXPECT_TRUE(Node.Open());
    // The file dialog starts without a name, as no diagram is assigned yet.
    EXPECT_TRUE(Dialog.sStartedAt.isEmpty());
    EXPECT_EQ(pConnection->ERFileName(), sGood);
    EXPECT_NE(pConnection->ERDocument(), nullptr);
    EXPECT_EQ(StoredERD(), sGood);
    // The node shows the bare file name, while the connection and the setting keep the full path.
    EXPECT_EQ(Node.GetComment(), QStringLiteral("<assigned.kqer>"));

    // Now assigned, the node opens the file instead of asking.
    const int nTabs = m_Window->TabWindowCount();
    // No answer is prepared this time, since the question must not appear. The new tab is at index
    // nTabs because indexes start at 0.
    EXPECT_TRUE(Node.Open());
    ASSERT_EQ(m_Window->TabWindowCount(), nTabs + 1);
    EXPECT_EQ(m_Window->TabWindow(nTabs)->GetFileName(), sGood);
}

TEST_F(frmERFileActionTest, AReverseEngineeredDiagramIsSavedAndAssigned)
{
    TSqlExItem &Node = ERNodeOfConnectedDatabase();
    TKqExConnection *pConnection = Node.Connection();
    ASSERT_NE(pConnection, nullptr);
    // The reverse dialog stands in: a diagram window made over a file (saved
    // in place) or a new one (whose save the user cancels).
    const QString sMade = WriteGoodDiagram();
    // Captured by reference below, so changing it later switches the same registered callback from
    // the cancelled save to the saved one.
    bool bCancelSave = true;
    std::vector<QString> reversed;
    m_Window->RegisterERReverseWindow([&](const QString &sDatabaseName) -> QWidget * {
        reversed.push_back(sDatabaseName);
        if (bCancelSave) {
            auto *frmER = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
            frmER->SaveDialog = std::make_unique<TCancelledSaveDialog>();
            // Marks the new diagram as changed, so that there is something to save and the
            // cancelled dialog comes into play.
            frmER->Document().Modified = true;
            return frmER;
        }
        auto *frmER = qobject_cast<TfrmER *>(m_Window->OpenFile(sMade, nullptr));
        // A project name that the file on disk does not have yet. Finding it there at the end
        // proves that the diagram was saved and not merely assigned.
        frmER->Document().SetProjectName(QStringLiteral("reversed"));
        frmER->Document().Modified = true;
        return frmER;
    });

    Choose(&TfrmERFileAction::btReverse);
    EXPECT_TRUE(Node.Open());
    // The callback receives the database's name in the tree. Although it ran, the cancelled save
    // means that nothing is assigned.
    EXPECT_EQ(reversed, std::vector<QString> {QStringLiteral("Fake")});
    EXPECT_TRUE(pConnection->ERFileName().isEmpty());
    EXPECT_TRUE(StoredERD().isEmpty());

    bCancelSave = false;
    Choose(&TfrmERFileAction::btReverse);
    EXPECT_TRUE(Node.Open());
    EXPECT_EQ(reversed.size(), 2u);
    EXPECT_EQ(pConnection->ERFileName(), sMade);
    EXPECT_EQ(StoredERD(), sMade);
    ASSERT_NE(pConnection->ERDocument(), nullptr);
    QFile Saved(sMade);
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Saved.readAll().contains("ProjectName=reversed"));
}

} // namespace
