#pragma once

#include "settings/SettingsHost.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace velqtest {

// A private, empty per-user settings store for the lifetime of the object:
// XDG_CONFIG_HOME points into a temporary folder and the settings root is
// the default workspace's; both are put back afterwards.
class TSettingsSandbox
{
public:
    TSettingsSandbox()
        : m_OldConfig(qgetenv("XDG_CONFIG_HOME"))
        , m_bHadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , m_sOldRoot(SettingsHost().m_sSettingsRoot)
    {
        qputenv("XDG_CONFIG_HOME", m_Dir.path().toUtf8());
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
    }
    ~TSettingsSandbox()
    {
        SettingsHost().m_sSettingsRoot = m_sOldRoot;
        if (m_bHadConfig)
            qputenv("XDG_CONFIG_HOME", m_OldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    TSettingsSandbox(const TSettingsSandbox &) = delete;
    TSettingsSandbox &operator=(const TSettingsSandbox &) = delete;

    static QString Root() { return SettingsHost().m_sSettingsRoot; }

private:
    QTemporaryDir m_Dir;
    QByteArray m_OldConfig;
    bool m_bHadConfig;
    QString m_sOldRoot;
};

} // namespace velqtest
