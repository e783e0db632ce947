/*
 * Works out the user's data directory and builds the workspace folder beneath it, creating that
 * folder before its path is returned.
 */
#include "shell/StartupChoice.h"

#include "core/VelqError.h"

#include <QDir>

QString ApplicationDataFolder()
{
    const QString sData = qEnvironmentVariable("XDG_DATA_HOME");
    if (!sData.isEmpty())
        return QDir::cleanPath(sData);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString PrepareRegistryDataFolder(const QString &sAppShortName, const QString &sWorkspace)
{
    QString sFolder = ApplicationDataFolder() + QStringLiteral("/dovrakel/") + sAppShortName;
    // Short name "app" with workspace "w1" ends in "app.w1/"; an empty workspace adds no dot.
    if (!sWorkspace.isEmpty())
        sFolder += QLatin1Char('.') + sWorkspace;
    if (!QDir().mkpath(sFolder))
        throw EFileError(QStringLiteral("The data folder cannot be created: ") + sFolder);
    return sFolder + QLatin1Char('/');
}
