/*
 * Tests the choice of a workspace at start-up: by the command line switch, by the workspace list
 * file or by a dialog. The free functions that find and parse the switch and decorate the caption
 * are tested alone first. The fixture then gives each test a program folder of its own, passes a
 * recording dialog to StartupWorkspaceChoice or RunWorkspaceCommand, and reads the list file back
 * to see what was written. Portable mode and the workspace name are global state that a start
 * changes, so TearDown resets both.
 */
#include "SettingsFixture.h"
#include "core/VelqError.h"
#include "settings/IniSettings.h"
#include "settings/WorkspaceChoice.h"
#include "support/FakeShellServices.h"
#include "support/LogCapture.h"

#include <optional>

namespace {

// Compared as a whole with the exception's message, so the wording here and in the program must
// change together.
const QString kParamError = QStringLiteral("ワークスペースの指定が正しくありません。(/Workspace <Workspace[:Portable]>)");

// Puts a program name first, as in a real argument list. Args({}) is thus a command line with no
// switches, not an empty list.
QStringList Args(std::initializer_list<const char *> args)
{
    QStringList ssArgs { QStringLiteral("velq") };
    for (const char *p : args)
        ssArgs << QString::fromUtf8(p);
    return ssArgs;
}

// A file that can't be opened and an empty file both give an empty array, so compare the result
// with non-empty content.
QByteArray ReadFile(const QString &sPath)
{
    QFile File(sPath);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

} // namespace

TEST(WorkspaceParam, FindsTheWorkspaceSwitch)
{
    EXPECT_EQ(ExecuteParamWorkspace(Args({ "/WORKSPACE", "Dev" })), QStringLiteral("Dev"));
    EXPECT_EQ(ExecuteParamWorkspace(Args({ "a.sql", "/workspace", "Dev:p" })), QStringLiteral("Dev:p"));
    // In this line and the next nothing follows the switch, so there is no value to return. A null
    // and an empty QString compare equal, so the check accepts either.
    EXPECT_EQ(ExecuteParamWorkspace(Args({ "/SETDB", "/WORKSPACE" })), QString());
    EXPECT_EQ(ExecuteParamWorkspace(Args({ "/WORKSPACE" })), QString());
    // The first of two switches wins, and another switch before it does not end the search.
    EXPECT_EQ(ExecuteParamWorkspace(Args({ "/EXIT", "/WORKSPACE", "A", "/WORKSPACE", "B" })), QStringLiteral("A"));
}

TEST(WorkspaceParam, ParsesNameAndMode)
{
    struct TCase
    {
        const char *pParam;
        const char *pWorkspace; // nullptr: the switch's error
        bool bPortable;
    };
    // The mode after the colon is p or Portable, r or Registry, in either letter case. No colon,
    // or nothing after it, means the registry. ":p" is the default workspace in portable mode. An
    // unknown mode such as X and a name holding a slash or an asterisk are errors.
    const TCase cases[] { { "Dev", "Dev", false },      { "Dev:p", "Dev", true },   { "Dev:Portable", "Dev", true },
                          { "Dev:r", "Dev", false },    { "Dev:REGISTRY", "Dev", false }, { ":p", "", true },
                          { "Dev:", "Dev", false },     { "a.b c", "a.b c", false }, { "Dev:X", nullptr, false },
                          { "../x:p", nullptr, false }, { "a*b", nullptr, false } };
    for (const TCase &c : cases) {
        try {
            const TWorkspaceParam param = ParseWorkspaceParam(QString::fromUtf8(c.pParam));
            // Reached only when parsing did not throw. A row that expects the error must stop
            // here, since fromUtf8(nullptr) would give a null string and look like the default
            // workspace's name.
            ASSERT_NE(c.pWorkspace, nullptr) << c.pParam;
            EXPECT_EQ(param.sWorkspace, QString::fromUtf8(c.pWorkspace)) << c.pParam;
            EXPECT_EQ(param.bPortable, c.bPortable) << c.pParam;
        } catch (const EVelqError &e) {
            // Also catches the opposite case: a row with an expected name fails here if the parser
            // throws.
            EXPECT_EQ(c.pWorkspace, nullptr) << c.pParam;
            EXPECT_EQ(e.Message(), kParamError);
        }
    }
}

TEST(WorkspaceParam, DecoratesTheCaption)
{
    const QString sCaption = QStringLiteral("Kq");
    // Angle brackets mark portable mode and square brackets the registry. The default workspace
    // has no name to show, so it adds "<Portable>" after the caption in portable mode and nothing
    // in registry mode.
    EXPECT_EQ(DecorateCaption(sCaption, QStringLiteral("W"), true), QStringLiteral("<W> Kq"));
    EXPECT_EQ(DecorateCaption(sCaption, QStringLiteral("W"), false), QStringLiteral("[W] Kq"));
    EXPECT_EQ(DecorateCaption(sCaption, QString(), true), QStringLiteral("Kq <Portable>"));
    EXPECT_EQ(DecorateCaption(sCaption, QString(), false), sCaption);
}

// A program folder of its own holding the workspace list file.
class WorkspaceChoiceTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_ProgramDir.isValid());
        // Has to come before WorkspaceListFileName(false), which places the list file in the
        // program folder.
        SettingsHost().m_sProgramDir = m_ProgramDir.path();
        m_sFileName = WorkspaceListFileName(false);
    }
    void TearDown() override
    {
        // Tests may end with a portable workspace running. Without these two calls the mode and
        // the name would carry over into the next test in the same process.
        EndPortableMode();
        SetWorkspaceName(QString());
        SettingsHost().m_sProgramDir.clear();
        SettingsTest::TearDown();
    }

    void WriteList(const TWorkspaceValues &Values)
    {
        // Writes the file key by key without going through the code under test. nOrder is not
        // written, so the value a caller gives for it never reaches the file.
        TIniSettings Ini;
        Ini.Init(m_sFileName, QStringLiteral("General"), QString());
        Ini.WriteBool(QStringLiteral("ShowSelectForm"), Values.bShowSelectForm);
        Ini.WriteBool(QStringLiteral("PortableMode"), Values.bPortableMode);
        Ini.WriteString(QStringLiteral("Workspace"), Values.sWorkspace);
        Ini.WriteString(QStringLiteral("UsingOrderList_File"), Values.sUsingOrderList_File);
        Ini.WriteBool(QStringLiteral("Startup"), Values.bStartup);
        Ini.Save();
    }

    std::optional<TWorkspaceValues> ReadList()
    {
        TIniSettings Ini;
        Ini.Init(m_sFileName, QStringLiteral("General"), QString());
        // Startup serves as the sign that a list was written at all; without it the other values
        // would just be the defaults below.
        if (!Ini.ValueExists(QStringLiteral("Startup")))
            return std::nullopt;
        TWorkspaceValues Values;
        Values.bShowSelectForm = Ini.ReadBool(QStringLiteral("ShowSelectForm"), false);
        Values.bPortableMode = Ini.ReadBool(QStringLiteral("PortableMode"), false);
        Values.sWorkspace = Ini.ReadString(QStringLiteral("Workspace"), QString());
        Values.sUsingOrderList_File = Ini.ReadString(QStringLiteral("UsingOrderList_File"), QString());
        // The default of -1 lets a test tell a stored order of 0 from a missing key.
        Values.nOrder = Ini.ReadInteger(QStringLiteral("Order"), -1);
        Values.bStartup = Ini.ReadBool(QStringLiteral("Startup"), true);
        return Values;
    }

    // A dialog that records what it was shown and answers as told.
    TWorkspaceDialog Dialog(bool bOk, const QString &sChoice = QString(), bool bPortable = false)
    {
        // Captures the fixture by pointer and the answers by value, so the returned dialog may be
        // kept as long as the fixture lives.
        return [this, bOk, sChoice, bPortable](TWorkspaceValues &Values, bool bStoreAppMode) {
            // Copied before the values are overwritten, so a test sees what the caller passed in.
            m_Shown.push_back(Values);
            m_bShownStoreApp = bStoreAppMode;
            // Changes the values even when bOk is false. That lets tests tell a caller that drops
            // a cancelled dialog's values, as start-up does, from one that stores them, as the
            // menu command does.
            Values.sWorkspace = sChoice;
            Values.bPortableMode = bPortable;
            Values.sUsingOrderList_File = QStringLiteral("recent");
            return bOk;
        };
    }

    TWorkspaceStartup Start(const QStringList &ssArgs, const TWorkspaceDialog &Dlg)
    {
        return StartupWorkspaceChoice(ssArgs, m_sFileName, false, QStringLiteral("Kq"), Dlg);
    }

    QTemporaryDir m_ProgramDir;
    QString m_sFileName;
    // One entry for each time the dialog was shown; an empty vector proves it was skipped.
    std::vector<TWorkspaceValues> m_Shown;
    bool m_bShownStoreApp = false;
};

TEST_F(WorkspaceChoiceTest, TheSwitchStartsWithoutTheDialog)
{
    struct TCase
    {
        QStringList ssArgs;
        bool bDialog;
        QString sWorkspace;
        bool bPortable;
        QString sCaption;
    };
    // The last row has a switch without a value, so start-up asks the dialog, which answers
    // "chosen". The rows share one folder and the global state, so the second row also shows that
    // a registry start replaces the portable mode left by the first.
    const TCase cases[] {
        { Args({ "/WORKSPACE", "test:p" }), false, QStringLiteral("test"), true, QStringLiteral("<test> Kq") },
        { Args({ "/workspace", "test" }), false, QStringLiteral("test"), false, QStringLiteral("[test] Kq") },
        { Args({ "/SETDB", "/WORKSPACE" }), true, QStringLiteral("chosen"), false, QStringLiteral("[chosen] Kq") },
    };
    for (const TCase &c : cases) {
        m_Shown.clear();
        const TWorkspaceStartup Result = Start(c.ssArgs, Dialog(true, QStringLiteral("chosen")));
        EXPECT_TRUE(Result.bStarted);
        EXPECT_EQ(m_Shown.size(), c.bDialog ? 1u : 0u) << c.ssArgs.join(' ').toStdString();
        EXPECT_EQ(Result.sWorkspace, c.sWorkspace);
        EXPECT_EQ(Result.bPortable, c.bPortable);
        EXPECT_EQ(Result.sCaption, c.sCaption);
        EXPECT_EQ(IsPortableMode(), c.bPortable);
        EXPECT_EQ(GetWorkspaceName(), c.sWorkspace);
        const auto Stored = ReadList();
        ASSERT_TRUE(Stored);
        EXPECT_FALSE(Stored->bStartup);
        EXPECT_EQ(Stored->sWorkspace, c.sWorkspace);
        EXPECT_EQ(Stored->bPortableMode, c.bPortable);
    }
    // Starting test:p in the first row created this folder; no step of the test makes it.
    EXPECT_TRUE(QFileInfo(m_ProgramDir.filePath(QStringLiteral("Portable.test"))).isDir());

    // A bad value leaves start-up as an exception and does not fall back to the dialog.
    // ADD_FAILURE is reached only if nothing was thrown.
    for (const char *p : { "test:x", "a/b" }) {
        try {
            Start(Args({ "/WORKSPACE", p }), Dialog(true));
            ADD_FAILURE() << p;
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), kParamError);
        }
    }
}

TEST_F(WorkspaceChoiceTest, TheDialogChoosesAndItsValuesAreWrittenBack)
{
    // Created before the start so that it catches the first line, the name of the list file.
    TLogCapture Log;
    ASSERT_TRUE(QDir().mkpath(m_ProgramDir.filePath(QStringLiteral("Portable"))));
    // No list file yet: the dialog is shown with the defaults, the portable
    // mode following the folder.
    TWorkspaceStartup Result = Start(Args({}), Dialog(true, QStringLiteral("w"), true));
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_TRUE(m_Shown[0].bShowSelectForm);
    EXPECT_TRUE(m_Shown[0].bPortableMode);
    EXPECT_FALSE(m_bShownStoreApp);
    EXPECT_TRUE(Result.bStarted);
    EXPECT_EQ(Result.sCaption, QStringLiteral("<w> Kq"));
    auto Stored = ReadList();
    ASSERT_TRUE(Stored);
    EXPECT_EQ(Stored->sUsingOrderList_File, QStringLiteral("recent"));
    // ReadList gives -1 for a missing key, so 0 shows that the order was written too.
    EXPECT_EQ(Stored->nOrder, 0);
    // The whole list is compared, which fixes the order of the messages and allows no other
    // information line.
    EXPECT_EQ(Log.Lines(QStringLiteral("I")),
              QStringList({ QStringLiteral("ワークスペースファイル名=") + m_sFileName,
                            QStringLiteral("ワークスペース選択画面の表示開始"),
                            QStringLiteral("ワークスペース選択画面の表示完了"), QStringLiteral("ポータブルモードの開始(w)") }));

    // The dialog closed without OK ends start-up and writes nothing.
    m_Shown.clear();
    WriteList({ true, false, QStringLiteral("old"), {}, {}, 0, false });
    Result = Start(Args({}), Dialog(false, QStringLiteral("new")));
    EXPECT_FALSE(Result.bStarted);
    ASSERT_EQ(m_Shown.size(), 1u);
    // The dialog was offered the stored name. The "new" it entered before closing is dropped, and
    // the file still says "old".
    EXPECT_EQ(m_Shown[0].sWorkspace, QStringLiteral("old"));
    EXPECT_EQ(ReadList()->sWorkspace, QStringLiteral("old"));

    // Startup set by the menu command skips the dialog once.
    m_Shown.clear();
    WriteList({ true, false, QStringLiteral("next"), {}, {}, 0, true });
    // This dialog would have answered with an empty name, so the "[next]" caption can only come
    // from the list file.
    Result = Start(Args({}), Dialog(true));
    EXPECT_TRUE(m_Shown.empty());
    EXPECT_EQ(Result.sCaption, QStringLiteral("[next] Kq"));
    // Cleared by the start itself; left set, it would skip the dialog on the following start as
    // well.
    EXPECT_FALSE(ReadList()->bStartup);
}

TEST_F(WorkspaceChoiceTest, AnUnreadableListIsSetAsideAndTheChoiceGoesOn)
{
    for (const bool bMenu : { false, true }) {
        // Removes the file set aside in the first pass; the second pass would otherwise find two
        // and fail the count below.
        for (const QString &sOld : QDir(m_ProgramDir.path()).entryList({ QStringLiteral("*.damaged-*") }))
            QFile::remove(m_ProgramDir.filePath(sOld));
        {
            // The block closes the file before start-up runs, so the bytes are on disk when they
            // are read.
            QFile File(m_sFileName);
            ASSERT_TRUE(File.open(QIODevice::WriteOnly));
            File.write("not a settings file");
        }
        TLogCapture Log;
        bool bStarted = false;
        if (bMenu)
            EXPECT_TRUE(RunWorkspaceCommand(m_sFileName, false, Dialog(true, QStringLiteral("m")),
                                            [&bStarted] { bStarted = true; }));
        else
            EXPECT_TRUE(Start(Args({}), Dialog(true)).bStarted);
        const QStringList ssAside = QDir(m_ProgramDir.path()).entryList({ QStringLiteral("Workspace.cini.damaged-*") });
        ASSERT_EQ(ssAside.size(), 1);
        EXPECT_EQ(ReadFile(m_ProgramDir.filePath(ssAside[0])), "not a settings file");
        EXPECT_TRUE(Log.Lines(QStringLiteral("E")).join('\n').contains(ssAside[0]));
        const auto Stored = ReadList();
        ASSERT_TRUE(Stored);
        // The menu command leaves Startup set for the instance it launches, while start-up itself
        // writes it as false.
        EXPECT_EQ(Stored->bStartup, bMenu);
        EXPECT_EQ(bStarted, bMenu);
    }
}

TEST_F(WorkspaceChoiceTest, TheMenuCommandWritesBothOutcomes)
{
    WriteList({ true, false, QStringLiteral("old"), {}, {}, 0, false });
    int nStarts = 0;
    // Cancelling here still stores "other", unlike at start-up, but leaves Startup false and
    // launches nothing.
    EXPECT_FALSE(RunWorkspaceCommand(m_sFileName, true, Dialog(false, QStringLiteral("other")), [&] { ++nStarts; }));
    EXPECT_TRUE(m_bShownStoreApp);
    auto Stored = ReadList();
    EXPECT_EQ(Stored->sWorkspace, QStringLiteral("other"));
    EXPECT_FALSE(Stored->bStartup);
    EXPECT_EQ(nStarts, 0);
    EXPECT_TRUE(RunWorkspaceCommand(m_sFileName, false, Dialog(true, QStringLiteral("w")), [&] { ++nStarts; }));
    EXPECT_TRUE(ReadList()->bStartup);
    EXPECT_EQ(nStarts, 1);
}

TEST_F(WorkspaceChoiceTest, AFailedSaveIsLoggedAndTheChoiceStarts)
{
    // The list file's folder is gone.
    m_sFileName = m_ProgramDir.filePath(QStringLiteral("gone/Workspace.cini"));
    TLogCapture Log;
    // The switch supplies the name, so the start needs nothing from the file; saving the list
    // afterwards is what fails.
    const TWorkspaceStartup Result = Start(Args({ "/WORKSPACE", "w" }), Dialog(true));
    EXPECT_TRUE(Result.bStarted);
    EXPECT_EQ(Result.sWorkspace, QStringLiteral("w"));
    EXPECT_TRUE(Log.Lines(QStringLiteral("E")).join('\n').contains(QStringLiteral("workspace list file was not saved")));
}

TEST_F(WorkspaceChoiceTest, StoreAppModeKeepsTheListWithTheUser)
{
    // In this mode the list lies under the user's folder instead of the program folder. The call
    // also creates that folder, which the next line relies on.
    EXPECT_EQ(WorkspaceListFileName(true), m_Dir.filePath(QStringLiteral("dovrakel/Velq(x64)(setting)/Workspace.cini")));
    EXPECT_TRUE(QFileInfo(m_Dir.filePath(QStringLiteral("dovrakel/Velq(x64)(setting)"))).isDir());
    // Outside store app mode this folder turns the default to portable, as an earlier test shows.
    // Here the dialog must still be offered registry mode.
    ASSERT_TRUE(QDir().mkpath(m_ProgramDir.filePath(QStringLiteral("Portable"))));
    const TWorkspaceStartup Result
        = StartupWorkspaceChoice(Args({}), WorkspaceListFileName(true), true, QStringLiteral("Kq"), Dialog(true));
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_FALSE(m_Shown[0].bPortableMode);
    EXPECT_TRUE(m_bShownStoreApp);
    EXPECT_FALSE(Result.bPortable);
}
