#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The workspaces of the two storage modes and the rules the workspace dialog
// applies to them: the list of one mode in name or recent-use order, the name
// checks, and adding, copying, renaming, deleting and choosing, which ask the
// user through the input box and the message box of the shell services.
//
// A workspace of the registry mode is the key "Software\dovrakel\" + short
// name [+ "." + name] of the per-user store; one of the portable mode is the
// folder "Portable" [+ "." + name] beside the program. The empty name is the
// default workspace.
class TWorkspaceCatalog
{
public:
    enum TOrder
    {
        woName = 0,
        woUsing = 1
    };

    // Program folder and short name from the settings host.
    TWorkspaceCatalog();

    // An unwritable program folder: the registry mode only.
    void SetStoreAppMode(bool bStoreAppMode);
    bool IsStoreAppMode() const { return m_bStoreAppMode; }
    // Selects the mode (the registry in store-application mode) and rebuilds
    // the list.
    void SetPortableMode(bool bPortable);
    bool IsPortableMode() const { return m_bPortableMode; }
    // 0 by name, 1 by recent use; rebuilds the list.
    void SetOrder(int nOrder);
    int GetOrder() const { return m_nOrder; }
    // The recent-use lists as tab-separated text, newest first.
    void SetUsingOrderList_Reg(const QString &sText);
    QString GetUsingOrderList_Reg() const;
    void SetUsingOrderList_File(const QString &sText);
    QString GetUsingOrderList_File() const;

    // The workspace names of the selected mode in list order.
    const QStringList &Workspaces() const { return m_ssWorkspaces; }
    // Reads the names of the selected mode from storage and sorts them.
    void CreateList();
    void SortList(QStringList &ssNames) const;
    // Names in the selected mode's recent-use list first, newest first, then
    // the others by name, letter case ignored throughout.
    int CompareUsingOrder(const QString &sA, const QString &sB) const;
    // Index of the first entry equal to sName regardless of case, or -1.
    int SearchWorkspace(const QString &sName) const;
    // False when the name holds one of \ / : * ? " < > |.
    static bool ValidateWorkspace(const QString &sName);
    // The name, or "(デフォルトワークスペース)" for the default workspace.
    static QString DisplayName(const QString &sName);
    // Where a workspace of the selected mode is stored, as the list shows it
    // under the name.
    QString StorageText(const QString &sName) const;

    // The commands on the list entry nSelected (-1: none). Each returns the
    // entry to select afterwards. A failure of the storage is shown to the
    // user with its error; the list then shows what storage holds.
    int Add(int nSelected);
    int Copy(int nSelected);
    int Rename(int nSelected);
    int Delete(int nSelected);
    // The chosen name (empty for none or the default workspace), moved to the
    // front of the mode's recent-use list; an empty list is first announced.
    QString Choose(int nSelected);

private:
    QStringList &UsingOrderList();
    const QStringList &UsingOrderList() const;
    void MarkUsed(const QString &sName);
    // Asks for a name until one that is valid and not in the list, or Cancel
    // (false). An entry equal to *pUnchanged, when given, also ends it with
    // false.
    bool AskName(const QString &sMessage, QString &sText, const QString *pUnchanged) const;
    QString FolderOf(const QString &sName) const;
    QString KeyOf(const QString &sName) const;
    void CreateStorage(const QString &sName) const;
    void CopyStorage(const QString &sFrom, const QString &sTo) const;
    void MoveStorage(const QString &sFrom, const QString &sTo) const;
    void DeleteStorage(const QString &sName) const;
    // Runs a create or copy to sName: on success the name becomes the newest
    // used and the list is rebuilt; a failure is shown and changes nothing.
    int Stored(int nSelected, const QString &sName, const std::function<void()> &Work);
    // Shows a failure and rebuilds the list; returns the index of sSelect.
    int Failed(const QString &sError, const QString &sSelect);

    QString m_sProgramDir;
    QString m_sAppShortName;
    bool m_bStoreAppMode = false;
    bool m_bPortableMode = false;
    int m_nOrder = woName;
    QStringList m_ssUsingOrderList_Reg;
    QStringList m_ssUsingOrderList_File;
    QStringList m_ssWorkspaces;
};

// The sub-folders of sDir that are workspaces ("Portable" gives the empty
// name, "Portable.<name>" the name), and the same for the sub-key names of
// the vendor key (the short name, short name + "." + name). Both exact.
QStringList PortableWorkspaceNames(const QString &sDir);
QStringList RegistryWorkspaceNames(const QStringList &ssKeys, const QString &sAppShortName);

// The vendor key below which every registry workspace lies.
QString WorkspaceVendorKey();
