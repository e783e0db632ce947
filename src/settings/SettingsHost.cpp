#include "settings/SettingsHost.h"

TSettingsHost &SettingsHost()
{
    static TSettingsHost host;
    return host;
}

QString RegistrySettingsRoot(const QString &sAppShortName, const QString &sWorkspace)
{
    QString sRoot = QStringLiteral("Software\\dovrakel\\") + sAppShortName;
    if (!sWorkspace.isEmpty())
        sRoot += QLatin1Char('.') + sWorkspace;
    return sRoot + QLatin1Char('\\');
}
