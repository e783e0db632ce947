/*
 * Tests TWorkspaceCatalog, which lists the workspaces of one mode and adds, copies, renames,
 * deletes and chooses them. Portable workspaces are folders in the program folder, Portable or
 * Portable.name; the others are registry keys that follow the same pattern. The tests create
 * workspaces directly in storage, queue the user's answers in the fake shell, call the catalog,
 * and then check its list, the messages shown and the storage itself, often through a second
 * catalog. An empty string stands for the default workspace. The current selection goes in as an
 * index and the new one comes back, with -1 for none.
 */
#include "SettingsFixture.h"
#include "core/MessageBoxFlags.h"
#include "settings/RegSettings.h"
#include "settings/Workspace.h"
#include "support/FakeShellServices.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Stands in messages where the default workspace's empty name would leave a gap.
const QString kDefault = QStringLiteral("(デフォルトワークスペース)");
const QString kInUse = QStringLiteral("既に使われているワークスペース名です。 - %1");

// ASSERT_TRUE returns from this function only, so a caller runs on after a failure, though the
// test is marked as failed. The file is closed on return, which makes the data visible to the code
// under test.
void WriteFile(const QString &sPath, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(sPath).absolutePath());
    QFile File(sPath);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Data);
}

QByteArray ReadFile(const QString &sPath)
{
    QFile File(sPath);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

} // namespace

// A program folder and a per-user store of their own; run once per mode.
class WorkspaceTest : public SettingsTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_ProgramDir.isValid());
        // Portable workspaces are looked up in this folder, so it must be set before a test builds
        // a catalog.
        SettingsHost().m_sProgramDir = m_ProgramDir.path();
    }
    void TearDown() override
    {
        SettingsHost().m_sProgramDir.clear();
        SettingsTest::TearDown();
    }

    // Creates a workspace of the mode directly in storage.
    void MakeWorkspace(bool bPortable, const QString &sName)
    {
        // The default workspace gets no dot: "" gives Portable, "a" gives Portable.a.
        const QString sSuffix = sName.isEmpty() ? QString() : QLatin1Char('.') + sName;
        if (bPortable) {
            ASSERT_TRUE(QDir().mkpath(m_ProgramDir.filePath(QStringLiteral("Portable") + sSuffix)));
            return;
        }
        TRegSettings Key;
        Key.Init(QStringLiteral("Software\\dovrakel\\Velq(x64)") + sSuffix, true);
        // The value stays with the data when a key is copied or renamed, so a test can tell which
        // workspace a key came from.
        Key.WriteString(QStringLiteral("Marker"), sName);
        Key.CloseKey();
    }

    // Setting the mode is enough to get the list: tests read Workspaces() from the result without
    // calling CreateList first.
    TWorkspaceCatalog Catalog(bool bPortable)
    {
        TWorkspaceCatalog Result;
        Result.SetPortableMode(bPortable);
        return Result;
    }

    // Input boxes take their replies from InputAnswers and message boxes from Answers, in order. A
    // nullopt input answer is a cancelled box. The calls are recorded and pile up until a test
    // clears them.
    TFakeShellServices m_Fake;
    QTemporaryDir m_ProgramDir;
};

TEST_F(WorkspaceTest, ListsOnlyTheWorkspacesOfEachMode)
{
    // Only the first two are workspaces. "portable.b" differs in letter case, "Portable." has no
    // name after the dot, and "Other" lacks the prefix.
    for (const char *p : { "Portable", "Portable.a", "portable.b", "Portable.", "Other" })
        ASSERT_TRUE(QDir().mkpath(m_ProgramDir.filePath(QString::fromUtf8(p))));
    EXPECT_EQ(Catalog(true).Workspaces(), QStringList({ QString(), QStringLiteral("a") }));

    // "Velq(x64)x" has the prefix but no dot, so it must not be listed as a workspace.
    for (const char *p : { "Velq(x64)", "Velq(x64).x", "Velq(x64)x", "Other" }) {
        TRegSettings Key;
        Key.Init(QStringLiteral("Software\\dovrakel\\") + QString::fromUtf8(p), true);
        Key.CloseKey();
    }
    EXPECT_EQ(Catalog(false).Workspaces(), QStringList({ QString(), QStringLiteral("x") }));
}

TEST_F(WorkspaceTest, OrdersByNameOrByRecentUse)
{
    for (const char *p : { "d", "B", "c", "a" })
        MakeWorkspace(true, QString::fromUtf8(p));
    TWorkspaceCatalog Workspaces = Catalog(true);
    // Sorted without regard to case; a plain comparison by character code would put B first.
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "a", "B", "c", "d" }));
    // Entries are separated by tabs and matched without regard to case. "C" finds c, so c and a
    // lead, in the list's order, and the unlisted B and d follow by name. The result keeps the
    // spelling found in storage.
    Workspaces.SetUsingOrderList_File(QStringLiteral("C\ta"));
    Workspaces.SetOrder(TWorkspaceCatalog::woUsing);
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "c", "a", "B", "d" }));
    // The registry's recent-use list does not order the portable list.
    Workspaces.SetUsingOrderList_File(QString());
    // If this list were used, d would come first. The order is still woUsing, so the plain name
    // order comes from the empty portable list.
    Workspaces.SetUsingOrderList_Reg(QStringLiteral("d"));
    Workspaces.CreateList();
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "a", "B", "c", "d" }));
}

TEST_F(WorkspaceTest, RecentUseListsKeepBlanksAndTheDefaultWorkspace)
{
    TWorkspaceCatalog Workspaces = Catalog(false);
    // Holds three entries: "a b", the empty name between the two tabs, and "c". Splitting at
    // blanks or skipping empty parts would lose the first or the second.
    Workspaces.SetUsingOrderList_Reg(QStringLiteral("a b\t\tc"));
    EXPECT_EQ(Workspaces.Choose(-1), QString());
    // Choosing the default workspace moved its empty entry to the front instead of adding a second
    // one, hence the leading tab.
    EXPECT_EQ(Workspaces.GetUsingOrderList_Reg(), QStringLiteral("\ta b\tc"));
    // A list of the default workspace alone reads back as that one entry.
    Workspaces.SetUsingOrderList_File(QString());
    Workspaces.SetPortableMode(true);
    Workspaces.Choose(-1);
    // A single empty name joined by tabs would be an empty text, the same as a list with no
    // entries. The text must therefore be non-empty, and reading it back must give the one entry
    // again.
    Workspaces.SetUsingOrderList_File(Workspaces.GetUsingOrderList_File());
    Workspaces.Choose(-1);
    EXPECT_FALSE(Workspaces.GetUsingOrderList_File().isEmpty());
    Workspaces.SetUsingOrderList_File(Workspaces.GetUsingOrderList_File() + QStringLiteral("\tz"));
    // With a second entry the usual form is enough: the empty name, a tab, then z. Nothing of the
    // form used for the lone entry may remain.
    EXPECT_EQ(Workspaces.GetUsingOrderList_File(), QStringLiteral("\tz"));
}

TEST_P(WorkspaceTest, AsksForNamesUntilOneIsFree)
{
    const bool bPortable = GetParam();
    MakeWorkspace(bPortable, QString());
    TWorkspaceCatalog Workspaces = Catalog(bPortable);

    // The blanks around the name are trimmed. The nullopt would end the asking if the name were
    // refused.
    m_Fake.InputAnswers = { QStringLiteral(" a "), std::nullopt };
    int nSelected = Workspaces.Add(0);
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ QString(), QStringLiteral("a") }));
    // The default workspace sorts first, so the new one is at index 1.
    EXPECT_EQ(nSelected, 1);
    EXPECT_EQ(Workspaces.Choose(nSelected), QStringLiteral("a"));

    struct TCase
    {
        const char *pEntry;
        QString sMessage; // empty: accepted
    };
    // "A" clashes with the existing a because case is ignored, the empty entry clashes with the
    // default workspace, and the slash is not allowed in a name.
    const TCase cases[] {
        { "A", kInUse.arg(QStringLiteral("A")) },
        { "", kInUse.arg(kDefault) },
        { "x/y", QStringLiteral("ワークスペース名に \\/:*?\"<>| は使用できません。") },
    };
    for (const TCase &c : cases) {
        m_Fake.MessageBoxCalls.clear();
        m_Fake.InputBoxCalls.clear();
        // The first answer is refused and the second cancels the box that comes up again. Add then
        // returns the selection it was given.
        m_Fake.InputAnswers = { QString::fromUtf8(c.pEntry), std::nullopt };
        EXPECT_EQ(Workspaces.Add(1), 1) << c.pEntry;
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u) << c.pEntry;
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, c.sMessage);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & MB_ICONMASK, MB_ICONWARNING);
        // Asked again, starting with the entry.
        ASSERT_EQ(m_Fake.InputBoxCalls.size(), 2u);
        EXPECT_EQ(m_Fake.InputBoxCalls[1].sText, QString::fromUtf8(c.pEntry));
    }
    EXPECT_EQ(m_Fake.InputBoxCalls[0].sCaption, QStringLiteral("ワークスペース名"));

    // Copying a to the empty name beside the default workspace is refused too.
    m_Fake.MessageBoxCalls.clear();
    m_Fake.InputAnswers = { QString(), std::nullopt };
    Workspaces.Copy(1);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kInUse.arg(kDefault));

    // Renaming a to A is a name in use; renaming to the same text ends silently.
    m_Fake.MessageBoxCalls.clear();
    // The first answer differs from the current name only in case and is still refused. The second
    // equals it, which ends the renaming without a message; the empty queue below shows that both
    // were used.
    m_Fake.InputAnswers = { QStringLiteral("A"), QStringLiteral("a") };
    EXPECT_EQ(Workspaces.Rename(1), 1);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kInUse.arg(QStringLiteral("A")));
    EXPECT_TRUE(m_Fake.InputAnswers.empty());
    EXPECT_EQ(Catalog(bPortable).Workspaces(), QStringList({ QString(), QStringLiteral("a") }));
}

TEST_P(WorkspaceTest, AddsCopiesRenamesAndDeletes)
{
    const bool bPortable = GetParam();
    MakeWorkspace(bPortable, QStringLiteral("a"));
    const QString sFolderA = m_ProgramDir.filePath(QStringLiteral("Portable.a"));
    if (bPortable) {
        WriteFile(sFolderA + QStringLiteral("/Setting.cini"), "settings");
        WriteFile(sFolderA + QStringLiteral("/sub/doc.sql"), "select 1");
    }
    TWorkspaceCatalog Workspaces = Catalog(bPortable);
    // Both lists start alike, so the check after renaming shows which one the catalog changed.
    Workspaces.SetUsingOrderList_File(QStringLiteral("a"));
    Workspaces.SetUsingOrderList_Reg(QStringLiteral("a"));

    m_Fake.InputAnswers = { QStringLiteral("c") };
    int nSelected = Workspaces.Copy(0);
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "a", "c" }));
    EXPECT_EQ(nSelected, 1);
    m_Fake.InputAnswers = { QStringLiteral("b") };
    nSelected = Workspaces.Rename(nSelected);
    // Renamed in place, not sorted again.
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "a", "b" }));
    EXPECT_EQ(nSelected, 1);
    // The registry's list is joined in front of the portable one. After the copy to c and the
    // renaming, the mode's own list reads c, a and the other still a: portable gives "a" + "c\ta",
    // registry "c\ta" + "a".
    EXPECT_EQ(Workspaces.GetUsingOrderList_Reg() + Workspaces.GetUsingOrderList_File(),
              bPortable ? QStringLiteral("ac\ta") : QStringLiteral("c\taa"));

    if (bPortable) {
        const QString sFolderB = m_ProgramDir.filePath(QStringLiteral("Portable.b"));
        EXPECT_EQ(ReadFile(sFolderB + QStringLiteral("/Setting.cini")), "settings");
        EXPECT_EQ(ReadFile(sFolderB + QStringLiteral("/sub/doc.sql")), "select 1");
        EXPECT_FALSE(QFileInfo::exists(m_ProgramDir.filePath(QStringLiteral("Portable.c"))));
        // Hidden folders are included so that a temporary folder left by the copy or the renaming
        // would show up.
        EXPECT_EQ(QDir(m_ProgramDir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({ "Portable.a", "Portable.b" }));
    } else {
        // Reads the registry through a new view, so the check does not depend on what the catalog
        // holds. The marker still says "a", which proves the data went from a through c to b.
        const auto pStore = FreshView();
        EXPECT_EQ(pStore->Value(QStringLiteral("Software\\dovrakel\\Velq(x64).b"), QStringLiteral("Marker"))->sText,
                  QStringLiteral("a"));
        EXPECT_TRUE(pStore->KeyExists(QStringLiteral("Software\\dovrakel\\Velq(x64).a")));
        EXPECT_FALSE(pStore->KeyExists(QStringLiteral("Software\\dovrakel\\Velq(x64).c")));
    }

    // Deleting asks first; Cancel keeps the workspace.
    m_Fake.Answers = { IDCANCEL, IDOK };
    // Cancel keeps the selection, and a completed deletion returns -1 even though b is still in
    // the list.
    EXPECT_EQ(Workspaces.Delete(0), 0);
    EXPECT_EQ(Workspaces.Delete(0), -1);
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().sText, QStringLiteral("ワークスペースを削除してもよろしいですか？ - a"));
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "b" }));
    EXPECT_EQ(Catalog(bPortable).Workspaces(), QStringList({ "b" }));
}

TEST_F(WorkspaceTest, DeletingLeavesDataOutsideTheWorkspace)
{
    // The registry workspace's data folder and what a portable folder's link
    // points to both stay.
    const QString sData = m_Dir.filePath(QStringLiteral("data/dovrakel/Velq(x64).a"));
    WriteFile(sData + QStringLiteral("/Console.log"), "log");
    MakeWorkspace(false, QStringLiteral("a"));
    MakeWorkspace(true, QStringLiteral("a"));
    const QString sFolder = m_ProgramDir.filePath(QStringLiteral("Portable.a"));
    // The link needs Portable.a to exist already, so the workspace is made first. symlink()
    // returns 0 on success.
    ASSERT_EQ(symlink(sData.toLocal8Bit().constData(), (sFolder + QStringLiteral("/data")).toLocal8Bit().constData()),
              0);

    m_Fake.InputAnswers = { QStringLiteral("b") };
    TWorkspaceCatalog Portable = Catalog(true);
    Portable.Copy(0);
    // The copy holds the link itself, not a copy of what it points to.
    EXPECT_TRUE(QFileInfo(m_ProgramDir.filePath(QStringLiteral("Portable.b/data"))).isSymLink());

    m_Fake.Answers = { IDOK, IDOK, IDOK };
    TWorkspaceCatalog Registry = Catalog(false);
    Registry.Delete(0);
    // Searched by name each time, because a deletion shifts the indices of the entries behind it.
    Portable.Delete(Portable.SearchWorkspace(QStringLiteral("a")));
    Portable.Delete(Portable.SearchWorkspace(QStringLiteral("b")));
    EXPECT_TRUE(Registry.Workspaces().isEmpty());
    EXPECT_TRUE(Portable.Workspaces().isEmpty());
    // The log must outlive three deletions: the registry workspace with the same name as the
    // folder, the portable folder holding the link, and the copy holding another link to it.
    EXPECT_EQ(ReadFile(sData + QStringLiteral("/Console.log")), "log");
}

TEST_F(WorkspaceTest, StorageFailuresAreShownAndTheListFollowsStorage)
{
    MakeWorkspace(true, QStringLiteral("a"));
    // The catalog reads its list before b exists. Its own check for names in use therefore passes,
    // and the renaming fails only at the folder.
    TWorkspaceCatalog Workspaces = Catalog(true);
    // Someone else took the new name meanwhile (another letter case is a
    // different folder here).
    MakeWorkspace(true, QStringLiteral("b"));
    m_Fake.InputAnswers = { QStringLiteral("b") };
    EXPECT_EQ(Workspaces.Rename(0), 0);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("Portable.b"))) << m_Fake.MessageBoxCalls[0].sText.toStdString();
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & MB_ICONMASK, MB_ICONERROR);
    // The list is read again after the failure, so the folder made behind the catalog's back now
    // appears.
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "a", "b" }));

    // A file in the way of the new folder: creating and copying fail and
    // leave the list as it was.
    WriteFile(m_ProgramDir.filePath(QStringLiteral("Portable.c")), "file");
    // One answer each for Add and Copy: a storage failure shows its message and does not ask for
    // another name.
    m_Fake.InputAnswers = { QStringLiteral("c"), QStringLiteral("c") };
    EXPECT_EQ(Workspaces.Add(1), 1);
    EXPECT_EQ(Workspaces.Copy(1), 1);
    // One message from the renaming above, one from Add and one from Copy.
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 3u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[2].sText.contains(QStringLiteral("Portable.c")));
    EXPECT_EQ(Workspaces.Workspaces(), QStringList({ "a", "b" }));
    EXPECT_EQ(ReadFile(m_ProgramDir.filePath(QStringLiteral("Portable.c"))), "file");
    // A failed copy must not leave a partial folder behind, not even a hidden one.
    EXPECT_EQ(QDir(m_ProgramDir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({ "Portable.a", "Portable.b" }));
}

TEST_F(WorkspaceTest, ChoosingInAnEmptyListAnnouncesTheDefaultWorkspace)
{
    for (const bool bPortable : { false, true }) {
        m_Fake.MessageBoxCalls.clear();
        TWorkspaceCatalog Workspaces = Catalog(bPortable);
        ASSERT_TRUE(Workspaces.Workspaces().isEmpty());
        // With nothing to select, Choose falls back to the default workspace and tells the user
        // once where it will be created.
        EXPECT_EQ(Workspaces.Choose(-1), QString());
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText,
                  bPortable ? QStringLiteral("ポータブルモードでデフォルトワークスペース(.\\Portable フォルダ)を作成して起動します。")
                            : QStringLiteral("レジストリにデフォルトワークスペースを作成して起動します。"));
    }
}

TEST_F(WorkspaceTest, StoreAppModeKeepsTheRegistry)
{
    MakeWorkspace(true, QString());
    TWorkspaceCatalog Workspaces;
    Workspaces.SetStoreAppMode(true);
    // Has no effect once store app mode is on, although a Portable folder exists. StorageText
    // therefore names a registry key.
    Workspaces.SetPortableMode(true);
    EXPECT_FALSE(Workspaces.IsPortableMode());
    EXPECT_EQ(Workspaces.StorageText(QStringLiteral("w")),
              QStringLiteral("    \\\\HKEY_CURRENT_USER\\Software\\dovrakel\\Velq(x64).w"));
}

// Runs only the TEST_P tests, once per mode, and names the runs Registry and Portable. The TEST_F
// tests run once, must not call GetParam(), and choose their mode themselves.
INSTANTIATE_TEST_SUITE_P(Modes, WorkspaceTest, ::testing::Values(false, true),
                         [](const auto &Info) { return Info.param ? "Portable" : "Registry"; });
