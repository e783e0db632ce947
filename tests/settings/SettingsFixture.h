/*
 * Gives a test a settings store of its own by redirecting the configuration folder, and offers
 * helpers to read, plant or reload the store file. The environment variable and SettingsHost are
 * shared by the whole process, so SetUp has to run before a test opens settings, and TearDown
 * restores the variable. The folder itself goes when the fixture is destroyed, after TearDown.
 */
#pragma once

#include "settings/RegistryFile.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test gets its own empty per-user store: XDG_CONFIG_HOME points into a
// fresh temporary folder and the settings root is the default workspace's.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_OldConfig = qgetenv("XDG_CONFIG_HOME");
        // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
        // is what tells them apart for TearDown.
        m_bHadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Dir.path().toUtf8());
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
        SettingsHost().m_nWindowsVersion = 100;
    }

    void TearDown() override
    {
        if (m_bHadConfig)
            qputenv("XDG_CONFIG_HOME", m_OldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    static QString Root() { return SettingsHost().m_sSettingsRoot; }
    static QString StoreFileName() { return TRegistryFile::DefaultFileName(); }

    static QByteArray StoreText()
    {
        QFile File(StoreFileName());
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }

    static void WriteStoreText(const QByteArray &Text)
    {
        // The store's folder does not exist in a new temporary directory, and QFile does not
        // create folders.
        QDir().mkpath(QFileInfo(StoreFileName()).absolutePath());
        QFile File(StoreFileName());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Text);
    }

    // The store as another process sees it on disk.
    static std::shared_ptr<TRegistryFile> FreshView()
    {
        // Built directly and not through TRegistryFile::Open, so that it shares no unsaved changes
        // with this process's store.
        auto pFile = std::make_shared<TRegistryFile>(StoreFileName());
        pFile->Refresh();
        return pFile;
    }

    QTemporaryDir m_Dir;

private:
    QByteArray m_OldConfig;
    bool m_bHadConfig = false;
};

