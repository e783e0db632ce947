#pragma once

#include <QString>
#include <QStringList>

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
