#pragma once

#include "settings/SettingsHost.h"

#include <QByteArray>
#include <QString>

namespace velqtest {

// While it lives, the per-user settings store is a fresh one in the folder
// given (the default workspace's root); the earlier store comes back after.
class TOwnSettingsStore
{
public:
    explicit TOwnSettingsStore(const QString &sFolder)
        : m_bHadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , m_savedConfig(qgetenv("XDG_CONFIG_HOME"))
        , m_sSavedRoot(SettingsHost().m_sSettingsRoot)
    {
        qputenv("XDG_CONFIG_HOME", sFolder.toUtf8());
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
    }
    ~TOwnSettingsStore()
    {
        SettingsHost().m_sSettingsRoot = m_sSavedRoot;
        if (m_bHadConfig)
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    TOwnSettingsStore(const TOwnSettingsStore &) = delete;
    TOwnSettingsStore &operator=(const TOwnSettingsStore &) = delete;

private:
    bool m_bHadConfig;
    QByteArray m_savedConfig;
    QString m_sSavedRoot;
};

} // namespace velqtest
