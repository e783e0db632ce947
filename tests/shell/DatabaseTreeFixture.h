/*
 * Gives the tree tests a host that records what nodes ask to open, and a fixture that cuts them
 * off from the real settings. SetUp points the configuration folder and the settings root at
 * places of the test's own, then registers the native connection provider and copies the tree
 * options. TearDown puts all of it back, so a test may change options and definitions freely.
 * Classes derived from the fixture have to call both.
 */
#pragma once

#include "db/connection/DataSourceStore.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"

#include "support/FakeShellServices.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A host of the tree's node objects that records what they ask to open.
class TRecordingTreeHost : public ISqlExTreeHost
{
public:
    TDBTreeModel Model;
    QStringList Opened;
    int nCatalogWorks = 0;

    TDBTreeModel &TreeModel() override { return Model; }
    // Counts the request and then lets the base class do the work, so catalog reads still happen
    // in the tests.
    void RunCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work) override
    {
        ++nCatalogWorks;
        ISqlExTreeHost::RunCatalogWork(Connection, Work);
    }
    void OpenTableWindow(TKqExConnection *, const QString &sName, const QString &sType, const QString &) override
    {
        Opened << QStringLiteral("table %1 %2").arg(sName, sType);
    }
    void OpenStoredProcWindow(TKqExConnection *, const QString &sName, const QString &sOverloadId) override
    {
        Opened << QStringLiteral("proc %1 %2").arg(sName, sOverloadId);
    }
};

// An empty per-user store of its own, the recording shell services, and the
// tree options put back after each test.
class DatabaseTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept apart from the value because qgetenv gives an empty array for an unset variable
        // too, and TearDown must unset it in that case instead of setting it to nothing.
        m_bHadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        m_OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Dir.filePath(QStringLiteral("config")).toUtf8());
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).TreeTest\\");
        // Comes after the new root is in place, so that definitions cached under the previous root
        // do not answer the test's reads.
        ClearDataSourceCache();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        const TKqOption &option = GlobalOption();
        // Filled by position: the order here must match the members of TTreeOptions, four of which
        // are bool and could be swapped without a compile error.
        m_Option = { option.GenDBTreeUsingSubTree, option.GenDBTreeShowTableComment, option.GenDBTreeShowOtherObjects,
                     option.GenEnumSystemTable, option.GenDBTreeOpenLevel };
    }
    void TearDown() override
    {
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        TKqOption &option = GlobalOption();
        option.GenDBTreeUsingSubTree = m_Option.bSubTree;
        option.GenDBTreeShowTableComment = m_Option.bComments;
        option.GenDBTreeShowOtherObjects = m_Option.bOthers;
        option.GenEnumSystemTable = m_Option.bSystem;
        option.GenDBTreeOpenLevel = m_Option.nOpenLevel;
        ClearDataSourceCache();
        SettingsHost().m_sSettingsRoot.clear();
        if (m_bHadConfig)
            qputenv("XDG_CONFIG_HOME", m_OldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // The default definition is enough for a name to appear in the tree. A test that connects
    // supplies a real one.
    static void Register(const QString &sName, const QString &sDefinition = QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=x"))
    {
        WriteDataSource(sName, sDefinition);
    }

    // Google Test makes a new fixture object for each test, so every test gets its own folder,
    // removed after TearDown.
    QTemporaryDir m_Dir;
    TFakeShellServices m_Fake;

private:
    TKqConnectionProviderFactory m_PreviousNative;
    bool m_bHadConfig = false;
    QByteArray m_OldConfig;
    struct TTreeOptions
    {
        bool bSubTree;
        bool bComments;
        bool bOthers;
        bool bSystem;
        int nOpenLevel;
    } m_Option {};
};
