#pragma once

#include "settings/WorkspaceChoice.h"

#include <QString>

// The start-up's choice of workspace and settings mode, and the folders
// that follow from it.

// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share;
// without a trailing "/".
QString ApplicationDataFolder();
// The data folder of a workspace in registry mode, created when missing:
// <application data>/dovrakel/<short name>[.<workspace>]/ (ends with "/").
// Raises EFileError when it cannot be created.
QString PrepareRegistryDataFolder(const QString &sAppShortName, const QString &sWorkspace);
