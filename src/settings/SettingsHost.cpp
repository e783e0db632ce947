/*
 * Keeps the process's single host record and builds the registry root and program folder paths.
 */
#include "settings/SettingsHost.h"

#include <QCoreApplication>

TSettingsHost &SettingsHost()
{
    static TSettingsHost host;
    return host;
}

QString RegistrySettingsRoot(const QString &sAppShortName, const QString &sWorkspace)
{
    // "Velq(x64)" with workspace "Work" gives "Software\dovrakel\Velq(x64).Work\"; without one,
    // the dot is left out.
    QString sRoot = QStringLiteral("Software\\dovrakel\\") + sAppShortName;
    if (!sWorkspace.isEmpty())
        sRoot += QLatin1Char('.') + sWorkspace;
    return sRoot + QLatin1Char('\\');
}

QString ProgramDir()
{
    const QString &sDir = SettingsHost().m_sProgramDir;
    return sDir.isEmpty() ? QCoreApplication::applicationDirPath() : sDir;
}
