#pragma once

#include <QString>
#include <QStringList>

class TIniSettings;
class TSettings;

// The start-up's choice of workspace and settings mode, and the folders
// that follow from it.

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
// (/Workspace <Workspace[:Portable]>)" for another mode.
TWorkspaceParam ParseWorkspaceParam(const QString &sParam);

// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share;
// without a trailing "/".
QString ApplicationDataFolder();
// The data folder of a workspace in registry mode, created when missing:
// <application data>/dovrakel/<short name>[.<workspace>]/ (ends with "/").
// Raises EFileError when it cannot be created.
QString PrepareRegistryDataFolder(const QString &sAppShortName, const QString &sWorkspace);
// The window caption's workspace decoration: "<name> " in front in portable
// mode, "[name] " in registry mode, " <Portable>" behind for the portable
// default workspace.
QString DecorateCaption(const QString &sCaption, const QString &sWorkspace, bool bPortable);

// The values of the workspace list file "Workspace.cini", section General.
struct TWorkspaceList
{
    bool bShowSelectForm = true;
    bool bPortableMode = false;
    QString sWorkspace;
    QString sUsingOrderList_Reg;
    QString sUsingOrderList_File;
    qint32 nOrder = 0;
    // One-shot: skip the selection at this start; always written back false.
    bool bStartup = false;
};
// Attaches the store to the list file without a password. A file that
// cannot be read is set aside as "<name>.damaged-<yyyyMMddHHmmss>" (never
// deleted), logged, and the list starts empty.
void OpenWorkspaceList(TIniSettings &ini, const QString &sFileName);
// bPortableDefault: PortableMode when the file does not say.
TWorkspaceList ReadWorkspaceList(TSettings &settings, bool bPortableDefault);
void WriteWorkspaceList(TSettings &settings, const TWorkspaceList &list);
