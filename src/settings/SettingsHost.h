#pragma once

#include <QString>

// What the settings layer takes from the application shell. The shell fills
// it at start-up, before any store is opened; tests fill it themselves.
struct TSettingsHost
{
    // The text every settings key path begins with; always ends with "\".
    QString m_sSettingsRoot;
    // The program's short name, which names the registry-mode root.
    QString m_sAppShortName = QStringLiteral("Velq(x64)");
    // Major x 10 + minor of the host system; below 60 the option defaults
    // use the older fonts. There is no such system here, so it stays 100.
    qint32 m_nWindowsVersion = 100;
    // The folder of the program file, which holds the portable folders and
    // the workspace list; empty: the running program's folder.
    QString m_sProgramDir;
};

TSettingsHost &SettingsHost();

// m_sProgramDir, or the running program's folder when it is empty.
QString ProgramDir();

// The registry-mode settings root: "Software\dovrakel\" + short name, then
// "." and the workspace name when one is named, then "\".
QString RegistrySettingsRoot(const QString &sAppShortName, const QString &sWorkspace);
