/*
 * Lists workspaces kept either as registry sub-keys or as folders beside the program, and runs the
 * user's commands on them. Two free functions turn stored names into workspace names, and FolderOf
 * and KeyOf turn them back, so both directions must follow one naming rule. The portable flag
 * selects the storage and the recent-use list in use. A command asks through AskName or a message
 * box, changes storage, then brings the list in memory into line by a new read or by editing one
 * entry. Entry indexes refer to that list and can go stale when it is rebuilt.
 */
#include "settings/Workspace.h"

#include "core/AppMessageBox.h"
#include "core/DelimitedText.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "settings/RegSettings.h"
#include "settings/SettingsHost.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Serves both as the folder name of the default workspace and as the prefix of the named ones;
// existing folders are no longer found if it changes.
const QString kPortable = QStringLiteral("Portable");
const QString kTitle = QStringLiteral("ワークスペース名");
const QString kPrompt = QStringLiteral("ワークスペース名は空にすることもできます。(デフォルトワークスペース)");
// Names the same characters that ValidateWorkspace tests; the two must be changed together.
const QString kForbidden = QStringLiteral("ワークスペース名に \\/:*?\"<>| は使用できません。");
const QString kInUse = QStringLiteral("既に使われているワークスペース名です。 - %1");
const QString kDeleteQuestion = QStringLiteral("ワークスペースを削除してもよろしいですか？ - %1");
const QString kEmptyRegistry = QStringLiteral("レジストリにデフォルトワークスペースを作成して起動します。");
const QString kEmptyPortable
    = QStringLiteral("ポータブルモードでデフォルトワークスペース(.\\Portable フォルダ)を作成して起動します。");

fs::path PathOf(const QString &s)
{
    // toStdString gives UTF-8, which a POSIX path takes over byte for byte.
    return fs::path(s.toStdString());
}

// Joins action, path and system message into one text. ec must hold an error, since its message is
// the reason the user reads.
[[noreturn]] void RaiseFileError(const QString &sWhat, const QString &sPath, const std::error_code &ec)
{
    throw EFileError(QStringLiteral("%1: %2: %3").arg(sWhat, sPath, QString::fromLocal8Bit(ec.message())));
}

// Runs Work on the vendor key and writes what it changed.
void WithVendorKey(const std::function<void(TRegSettings &)> &Work)
{
    TRegSettings Vendor;
    Vendor.Init(WorkspaceVendorKey(), true);
    Work(Vendor);
    Vendor.CloseKey();
}

// Linear search that returns the first match, so of two entries differing only in case the earlier
// one wins.
int IndexIgnoringCase(const QStringList &ss, const QString &sName)
{
    for (qsizetype i = 0; i < ss.size(); ++i) {
        if (ss[i].compare(sName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace

QString WorkspaceVendorKey()
{
    return QStringLiteral("Software\\dovrakel");
}

QStringList PortableWorkspaceNames(const QString &sDir)
{
    QStringList ssNames;
    const QString sPrefix = kPortable + QLatin1Char('.');
    // QDir leaves out hidden entries without the Hidden filter, so the dot-named work folder of
    // CopyStorage does not appear here.
    for (const QString &sFolder : QDir(sDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (sFolder == kPortable)
            ssNames << QString();
        // "Portable." alone is no workspace: the default one is "Portable".
        else if (sFolder.startsWith(sPrefix) && sFolder.size() > sPrefix.size())
            ssNames << sFolder.mid(sPrefix.size());
    }
    return ssNames;
}

// With the short name "App", the keys "App", "App.Test" and "Apple" give the empty name and
// "Test"; "Apple" fails the test for the prefix "App." and is skipped.
QStringList RegistryWorkspaceNames(const QStringList &ssKeys, const QString &sAppShortName)
{
    QStringList ssNames;
    const QString sPrefix = sAppShortName + QLatin1Char('.');
    for (const QString &sKey : ssKeys) {
        if (sKey == sAppShortName)
            ssNames << QString();
        else if (sKey.startsWith(sPrefix) && sKey.size() > sPrefix.size())
            ssNames << sKey.mid(sPrefix.size());
    }
    return ssNames;
}

TWorkspaceCatalog::TWorkspaceCatalog()
    : m_sProgramDir(ProgramDir())
    , m_sAppShortName(SettingsHost().m_sAppShortName)
{
}

void TWorkspaceCatalog::SetStoreAppMode(bool bStoreAppMode)
{
    // The flag is set first because SetPortableMode reads it. When the registry mode is already
    // selected, the list is not read again.
    m_bStoreAppMode = bStoreAppMode;
    if (bStoreAppMode && m_bPortableMode)
        SetPortableMode(false);
}

void TWorkspaceCatalog::SetPortableMode(bool bPortable)
{
    // A request for portable mode in store-application mode selects the registry without an error,
    // so callers read the result from IsPortableMode.
    m_bPortableMode = bPortable && !m_bStoreAppMode;
    CreateList();
}

void TWorkspaceCatalog::SetOrder(int nOrder)
{
    // A number other than woUsing, such as 7 from an edited file, falls back to name order.
    m_nOrder = nOrder == woUsing ? woUsing : woName;
    CreateList();
}

// Stores the names without sorting again. For them to count in the displayed order, they must be
// set before the next CreateList, which SetOrder and SetPortableMode both call.
void TWorkspaceCatalog::SetUsingOrderList_Reg(const QString &sText)
{
    m_ssUsingOrderList_Reg = ReadDelimitedText(sText, QLatin1Char('\t'), true);
}

QString TWorkspaceCatalog::GetUsingOrderList_Reg() const
{
    return WriteDelimitedText(m_ssUsingOrderList_Reg, QLatin1Char('\t'), true);
}

void TWorkspaceCatalog::SetUsingOrderList_File(const QString &sText)
{
    m_ssUsingOrderList_File = ReadDelimitedText(sText, QLatin1Char('\t'), true);
}

QString TWorkspaceCatalog::GetUsingOrderList_File() const
{
    return WriteDelimitedText(m_ssUsingOrderList_File, QLatin1Char('\t'), true);
}

QStringList &TWorkspaceCatalog::UsingOrderList()
{
    return m_bPortableMode ? m_ssUsingOrderList_File : m_ssUsingOrderList_Reg;
}

const QStringList &TWorkspaceCatalog::UsingOrderList() const
{
    return m_bPortableMode ? m_ssUsingOrderList_File : m_ssUsingOrderList_Reg;
}

// Builds the names in a local list and assigns it last, so an exception while reading storage
// leaves the previous list in place.
void TWorkspaceCatalog::CreateList()
{
    QStringList ssNames;
    if (m_bPortableMode) {
        ssNames = PortableWorkspaceNames(m_sProgramDir);
    } else {
        QStringList ssKeys;
        WithVendorKey([&](TRegSettings &Vendor) { Vendor.GetKeyNames(ssKeys); });
        ssNames = RegistryWorkspaceNames(ssKeys, m_sAppShortName);
    }
    SortList(ssNames);
    m_ssWorkspaces = ssNames;
}

void TWorkspaceCatalog::SortList(QStringList &ssNames) const
{
    if (m_nOrder == woUsing) {
        // Names that differ only in case compare as equal in both orders; the stable sort keeps
        // them in the sequence storage gave them.
        std::stable_sort(ssNames.begin(), ssNames.end(),
                         [this](const QString &a, const QString &b) { return CompareUsingOrder(a, b) < 0; });
        return;
    }
    std::stable_sort(ssNames.begin(), ssNames.end(), [](const QString &a, const QString &b) {
        // Case is folded before the locale's comparison so that letter case does not affect the
        // order.
        return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
    });
}

// Gives a negative, zero or positive result like a string comparison. With the recent list B, A,
// the names A, B, C, D sort as B, A, C, D: A against B gives 1 - 0 = 1, so B goes first, and C and
// D are absent from the list and follow by name.
int TWorkspaceCatalog::CompareUsingOrder(const QString &sA, const QString &sB) const
{
    const int nA = IndexIgnoringCase(UsingOrderList(), sA);
    const int nB = IndexIgnoringCase(UsingOrderList(), sB);
    if (nA >= 0 && nB >= 0)
        return nA - nB;
    if (nA >= 0)
        return -1;
    if (nB >= 0)
        return 1;
    return sA.compare(sB, Qt::CaseInsensitive);
}

int TWorkspaceCatalog::SearchWorkspace(const QString &sName) const
{
    return IndexIgnoringCase(m_ssWorkspaces, sName);
}

// The empty name passes, since it means the default workspace. A dot is allowed too: "a.b" is
// stored as "Portable.a.b" and read back as "a.b", because only the first prefix is cut off. The
// colon has to stay forbidden because the command line uses it to separate name and mode.
bool TWorkspaceCatalog::ValidateWorkspace(const QString &sName)
{
    static const QString sForbidden = QStringLiteral("\\/:*?\"<>|");
    return std::none_of(sName.begin(), sName.end(), [](QChar c) { return sForbidden.contains(c); });
}

QString TWorkspaceCatalog::DisplayName(const QString &sName)
{
    return sName.isEmpty() ? QStringLiteral("(デフォルトワークスペース)") : sName;
}

QString TWorkspaceCatalog::StorageText(const QString &sName) const
{
    const QString sSuffix = sName.isEmpty() ? QString() : QLatin1Char('.') + sName;
    if (m_bPortableMode)
        return QStringLiteral("    ") + QDir::toNativeSeparators(m_sProgramDir + QLatin1Char('/') + kPortable) + sSuffix;
    return QStringLiteral("    \\\\HKEY_CURRENT_USER\\Software\\dovrakel\\") + m_sAppShortName + sSuffix;
}

// The inverse of PortableWorkspaceNames: "Test" gives "Portable.Test" and the empty name gives
// "Portable" without a dot.
QString TWorkspaceCatalog::FolderOf(const QString &sName) const
{
    return m_sProgramDir + QLatin1Char('/') + kPortable + (sName.isEmpty() ? QString() : QLatin1Char('.') + sName);
}

// The inverse of RegistryWorkspaceNames. The result is relative to the vendor key, as the calls
// inside WithVendorKey need it; CreateStorage puts the vendor key in front itself.
QString TWorkspaceCatalog::KeyOf(const QString &sName) const
{
    return m_sAppShortName + (sName.isEmpty() ? QString() : QLatin1Char('.') + sName);
}

void TWorkspaceCatalog::MarkUsed(const QString &sName)
{
    QStringList &ssList = UsingOrderList();
    // Removes every spelling of the name, not just the first, so the list holds it once
    // afterwards. Marking "A" in a, B, A leaves A, B, with the spelling used last.
    for (int n = IndexIgnoringCase(ssList, sName); n >= 0; n = IndexIgnoringCase(ssList, sName))
        ssList.removeAt(n);
    ssList.prepend(sName);
}

bool TWorkspaceCatalog::AskName(const QString &sMessage, QString &sText, const QString *pUnchanged) const
{
    // sText goes in as the proposed entry and comes out trimmed; after a refusal the loop offers
    // the refused text again. When the result is false, callers must ignore sText.
    for (;;) {
        if (!ShellServices().MessageBoxes().InputBox(kTitle, sMessage, sText, false))
            return false;
        sText = sText.trimmed();
        // Has to come before the search: the unchanged name is itself in the list and would
        // otherwise be reported as in use.
        if (pUnchanged != nullptr && sText == *pUnchanged)
            return false;
        if (!ValidateWorkspace(sText))
            AppMessageBox(kForbidden, MB_ICONWARNING);
        else if (SearchWorkspace(sText) >= 0)
            AppMessageBox(kInUse.arg(DisplayName(sText)), MB_ICONWARNING);
        else
            return true;
    }
}

void TWorkspaceCatalog::CreateStorage(const QString &sName) const
{
    if (!m_bPortableMode) {
        TRegSettings Key;
        Key.Init(WorkspaceVendorKey() + QLatin1Char('\\') + KeyOf(sName), true);
        Key.CloseKey();
        return;
    }
    const QString sFolder = FolderOf(sName);
    std::error_code ec;
    // create_directory returns false with no error code when the folder already exists, so
    // file_exists is put in to give the message a reason.
    if (!fs::create_directory(PathOf(sFolder), ec))
        RaiseFileError(QStringLiteral("The workspace folder cannot be created"), sFolder,
                       ec ? ec : std::make_error_code(std::errc::file_exists));
}

void TWorkspaceCatalog::CopyStorage(const QString &sFrom, const QString &sTo) const
{
    if (!m_bPortableMode) {
        WithVendorKey([&](TRegSettings &Vendor) { Vendor.CopyKey(KeyOf(sFrom), KeyOf(sTo)); });
        return;
    }
    const QString sSource = FolderOf(sFrom);
    const QString sTarget = FolderOf(sTo);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as an
    // occupied name.
    if (fs::exists(fs::symlink_status(PathOf(sTarget), ec)))
        RaiseFileError(QStringLiteral("The workspace folder cannot be copied"), sTarget,
                       std::make_error_code(std::errc::file_exists));
    // Copied into a hidden folder first and renamed at the end, so a failed
    // copy leaves no half workspace behind. Symbolic links are copied as
    // links, never followed.
    QTemporaryDir Work(m_sProgramDir + QStringLiteral("/.workspace-copy-XXXXXX"));
    // The work folder lies in the program folder so that the final rename stays within one
    // directory tree. QTemporaryDir deletes it on leaving the method, along with a partial copy if
    // one is left.
    if (!Work.isValid())
        throw EFileError(QStringLiteral("The workspace folder cannot be copied: %1: %2").arg(sTarget, Work.errorString()));
    const fs::path Staged = PathOf(Work.path()) / "copy";
    // A workspace folder that is itself a link is copied as a link. Relative link text still
    // resolves after the rename, because source and target share the same parent folder.
    if (fs::is_symlink(PathOf(sSource), ec))
        fs::copy_symlink(PathOf(sSource), Staged, ec);
    else
        fs::copy(PathOf(sSource), Staged, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec)
        fs::rename(Staged, PathOf(sTarget), ec);
    if (ec)
        RaiseFileError(QStringLiteral("The workspace folder cannot be copied"), sSource, ec);
}

void TWorkspaceCatalog::MoveStorage(const QString &sFrom, const QString &sTo) const
{
    if (!m_bPortableMode) {
        WithVendorKey([&](TRegSettings &Vendor) { Vendor.MoveKey(KeyOf(sFrom), KeyOf(sTo)); });
        return;
    }
    const QString sTarget = FolderOf(sTo);
    std::error_code ec;
    // rename() would replace an empty folder of that name.
    if (fs::exists(fs::symlink_status(PathOf(sTarget), ec)))
        ec = std::make_error_code(std::errc::file_exists);
    else
        fs::rename(PathOf(FolderOf(sFrom)), PathOf(sTarget), ec);
    // Reports both cases, the occupied name and a failed rename, with the target path.
    if (ec)
        RaiseFileError(QStringLiteral("The workspace folder cannot be renamed"), sTarget, ec);
}

void TWorkspaceCatalog::DeleteStorage(const QString &sName) const
{
    if (!m_bPortableMode) {
        WithVendorKey([&](TRegSettings &Vendor) { Vendor.DeleteKey(KeyOf(sName)); });
        return;
    }
    // remove_all removes a symbolic link itself, never what it points to.
    const QString sFolder = FolderOf(sName);
    std::error_code ec;
    // A folder that no longer exists is no error for remove_all, so it counts as deleted.
    fs::remove_all(PathOf(sFolder), ec);
    if (ec)
        RaiseFileError(QStringLiteral("The workspace folder cannot be deleted"), sFolder, ec);
}

// Used after a failed rename or delete, where storage may have changed in part, so the list is
// read again instead of being kept.
int TWorkspaceCatalog::Failed(const QString &sError, const QString &sSelect)
{
    AppMessageBox(sError, MB_ICONERROR);
    try {
        CreateList();
    } catch (const EVelqError &e) {
        // With storage unreadable, an empty list replaces the outdated one, and the search below
        // then returns -1.
        m_ssWorkspaces.clear();
        AppMessageBox(e.Message(), MB_ICONERROR);
    }
    return SearchWorkspace(sSelect);
}

int TWorkspaceCatalog::Stored(int nSelected, const QString &sName, const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const EVelqError &e) {
        AppMessageBox(e.Message(), MB_ICONERROR);
        return nSelected;
    }
    // Marked before the list is rebuilt, so that in recent-use order the new name already sorts to
    // the front. CreateList stands outside the try block, so its errors go to the caller.
    MarkUsed(sName);
    CreateList();
    return SearchWorkspace(sName);
}

int TWorkspaceCatalog::Add(int nSelected)
{
    QString sName;
    // An empty entry is accepted as long as the default workspace is not in the list yet.
    if (!AskName(kPrompt, sName, nullptr))
        return nSelected;
    return Stored(nSelected, sName, [&] { CreateStorage(sName); });
}

int TWorkspaceCatalog::Copy(int nSelected)
{
    if (nSelected < 0 || nSelected >= m_ssWorkspaces.size())
        return nSelected;
    // Taken as a copy because Stored replaces the list the index refers to. The source name is
    // also the proposed entry, and confirming it unchanged ends the command like Cancel.
    const QString sSource = m_ssWorkspaces[nSelected];
    QString sName = sSource;
    if (!AskName(QString(), sName, &sSource))
        return nSelected;
    return Stored(nSelected, sName, [&] { CopyStorage(sSource, sName); });
}

int TWorkspaceCatalog::Rename(int nSelected)
{
    if (nSelected < 0 || nSelected >= m_ssWorkspaces.size())
        return nSelected;
    const QString sOld = m_ssWorkspaces[nSelected];
    QString sName = sOld;
    if (!AskName(kPrompt, sName, &sOld))
        return nSelected;
    try {
        MoveStorage(sOld, sName);
    } catch (const EVelqError &e) {
        return Failed(e.Message(), sOld);
    }
    // The entry is replaced in place without sorting, so nSelected still points at it.
    m_ssWorkspaces[nSelected] = sName;
    return nSelected;
}

int TWorkspaceCatalog::Delete(int nSelected)
{
    if (nSelected < 0 || nSelected >= m_ssWorkspaces.size())
        return nSelected;
    // A copy, since Failed rebuilds the list and still needs the name to find the entry again.
    const QString sName = m_ssWorkspaces[nSelected];
    if (AppMessageBox(kDeleteQuestion.arg(DisplayName(sName)), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return nSelected;
    try {
        DeleteStorage(sName);
    } catch (const EVelqError &e) {
        return Failed(e.Message(), sName);
    }
    m_ssWorkspaces.removeAt(nSelected);
    return -1;
}

QString TWorkspaceCatalog::Choose(int nSelected)
{
    if (m_ssWorkspaces.isEmpty())
        AppMessageBox(m_bPortableMode ? kEmptyPortable : kEmptyRegistry, MB_ICONINFORMATION);
    // No selection and an index out of range both give the empty name, the default workspace. No
    // storage is created here.
    const QString sName = nSelected >= 0 && nSelected < m_ssWorkspaces.size() ? m_ssWorkspaces[nSelected] : QString();
    MarkUsed(sName);
    return sName;
}
