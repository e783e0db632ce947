#pragma once

#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

// A start of the main window in a world of its own: empty per-user settings
// and data folders, and the recording fake answering every message box. The
// options the start loads from those settings are put back afterwards.
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Options.emplace();
        Keep("XDG_CONFIG_HOME", m_Config);
        Keep("XDG_DATA_HOME", m_Data);
        qputenv("XDG_CONFIG_HOME", ConfigFolder().toUtf8());
        qputenv("XDG_DATA_HOME", DataFolder().toUtf8());
        QDir().mkpath(ProgramFolder());
        SettingsHost().m_sProgramDir = ProgramFolder();
    }
    void TearDown() override
    {
        Restore("XDG_CONFIG_HOME", m_Config);
        Restore("XDG_DATA_HOME", m_Data);
        EndPortableMode();
        SetStartupPassword(QString());
        SetWorkspaceName(QString());
        SettingsHost().m_sSettingsRoot.clear();
        SettingsHost().m_sProgramDir.clear();
        m_Options.reset();
    }
    QString ConfigFolder() const { return m_Dir.filePath(QStringLiteral("config")); }
    QString DataFolder() const { return m_Dir.filePath(QStringLiteral("data")); }
    // The folder the program counts as its own: the workspace list and the
    // portable folders lie there.
    QString ProgramFolder() const { return m_Dir.filePath(QStringLiteral("program")); }

    TFakeShellServices m_Fake;

private:
    struct TSaved
    {
        bool bSet = false;
        QByteArray value;
    };
    static void Keep(const char *pName, TSaved &saved)
    {
        saved.bSet = qEnvironmentVariableIsSet(pName);
        saved.value = qgetenv(pName);
    }
    static void Restore(const char *pName, const TSaved &saved)
    {
        if (saved.bSet)
            qputenv(pName, saved.value);
        else
            qunsetenv(pName);
    }

    std::optional<TOptionRestorer> m_Options;
    // Not the default name: after a main window the application name holds
    // blanks, which the XDG tools' scripts split paths at.
    QTemporaryDir m_Dir { QDir::tempPath() + QStringLiteral("/velq-shell-XXXXXX") };
    TSaved m_Config;
    TSaved m_Data;
};
