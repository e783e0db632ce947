#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The workspace list file and the choice of workspace and settings mode that
// the start-up and the menu command make with it.

// The values of the section "General" of the workspace list file.
struct TWorkspaceValues
{
    bool bShowSelectForm = true;
    bool bPortableMode = false;
    QString sWorkspace;
    QString sUsingOrderList_Reg;
    QString sUsingOrderList_File;
    int nOrder = 0;
    bool bStartup = false;
};

// Shows the workspace dialog with the values (the registry mode only in
// store-application mode) and, on OK or not, puts the dialog's six values
// back; returns whether the user chose OK.
using TWorkspaceDialog = std::function<bool(TWorkspaceValues &Values, bool bStoreAppMode)>;

// True when the program folder cannot be written: the program then keeps
// its workspace list with the user's settings and has no portable mode.
bool IsStoreAppMode();
// The workspace list file: "Workspace.cini" in the program folder, or in
// store-application mode in $XDG_CONFIG_HOME/dovrakel/<short name>(setting)/,
// those folders created when missing.
QString WorkspaceListFileName(bool bStoreAppMode);

// The workspace pass of the command line: the argument after the first
// /WORKSPACE among arguments 1 to n (switch names ignore case); the
// arguments of /CONNECT, /CONNECTAS, /ADDDB, /SETDB and /DELDB are skipped.
// Empty when there is none.
QString ExecuteParamWorkspace(const QStringList &ssArguments);

struct TWorkspaceParam
{
    QString sWorkspace;
    bool bPortable = false;
};
// "name[:mode]" with the mode REGISTRY, R, PORTABLE or P in any case (no
// mode: registry). Raises EVelqError "ワークスペースの指定が正しくありません。
// (/Workspace <Workspace[:Portable]>)" for another mode, and for a name that
// could not be a workspace's folder or key name.
TWorkspaceParam ParseWorkspaceParam(const QString &sParam);

// The window caption's workspace decoration: "<name> " in front in portable
// mode, "[name] " in registry mode, " <Portable>" behind for the portable
// default workspace.
QString DecorateCaption(const QString &sCaption, const QString &sWorkspace, bool bPortable);

struct TWorkspaceStartup
{
    // False when the user closed the dialog without OK: start-up ends.
    bool bStarted = false;
    QString sParamWorkspace; // the argument of /WORKSPACE
    QString sWorkspace;
    bool bPortable = false;
    QString sCaption; // the caption with the workspace decoration
};

// The start-up's choice: reads the list file (one that cannot be read is set
// aside and the choice starts from an empty one), applies /WORKSPACE, shows
// the dialog when the values ask for it (with no dialog given, the workspace
// chosen last starts), writes the values back with
// "Startup" false, and starts the chosen workspace (StartPortableMode or
// SetWorkspaceName). Raises for a wrong /WORKSPACE and when the portable
// folder cannot be created.
TWorkspaceStartup StartupWorkspaceChoice(const QStringList &ssArguments, const QString &sFileName,
                                         bool bStoreAppMode, const QString &sCaption, const TWorkspaceDialog &Dialog);

// The menu command: shows the dialog over the list file's values, writes
// them back in both outcomes ("Startup" true after OK) and after OK starts a
// new instance of the program through StartInstance (none given: the running
// program, detached). Returns whether the user chose OK.
bool RunWorkspaceCommand(const QString &sFileName, bool bStoreAppMode, const TWorkspaceDialog &Dialog,
                         const std::function<void()> &StartInstance = {});
