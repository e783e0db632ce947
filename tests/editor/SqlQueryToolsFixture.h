/*
 * Gives editor tests a private settings root and configuration folder, and undoes what they
 * change. SetUp lets the base fixture go first, because the configuration path is built from
 * m_Dir, and sets the environment variable before it computes the settings root. Option changes
 * made through SetOption pile up as undo steps in m_Restore, which TearDown runs once the base has
 * destroyed the window.
 */
#pragma once

#include "editor/SqlQueryWindowFixture.h"
#include "settings/KqOption.h"
#include "settings/RegistryFile.h"
#include "settings/SettingsHost.h"

#include <functional>
#include <vector>

// The SQL editor window over native connections with a settings store of
// its own and options set per test; everything is put back afterwards.
class SqlQueryToolsTest : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        m_sConfigHome = qgetenv("XDG_CONFIG_HOME");
        // An unset variable and an empty one both read back as an empty array, so this flag tells
        // them apart.
        m_bHadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Dir.filePath(QStringLiteral("config")).toUtf8());
        m_sSettingsRoot = SettingsHost().m_sSettingsRoot;
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
        TKqOption &o = GlobalOption();
        SetOption(o.SqlOutputConsole, false);
        SetOption(o.SqlUseCountConfirm, false);
        SetOption(o.SqlParameterMode, spmNone);
        SetOption(o.SqlRunOption, roCaretPos);
    }

    void TearDown() override
    {
        SqlQueryWindowTest::TearDown();
        // Newest first: a field set to spmNone in SetUp and spmCollon in a test gets spmNone back,
        // then its original value.
        for (auto it = m_Restore.rbegin(); it != m_Restore.rend(); ++it)
            (*it)();
        SettingsHost().m_sSettingsRoot = m_sSettingsRoot;
        if (m_bHadConfigHome)
            qputenv("XDG_CONFIG_HOME", m_sConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    template <typename T> void SetOption(T &Field, const T &Value)
    {
        // Holds the field by reference, so the field must outlive TearDown; the old value is
        // copied before the assignment below.
        m_Restore.push_back([&Field, Old = Field] { Field = Old; });
        Field = Value;
    }

    // Runs statements one by one on the connection, failing the test on error.
    static void Exec(TKqExConnection &Connection, const QStringList &ssSql)
    {
        for (const QString &sSql : ssSql)
            Connection.ExecuteSQL(sSql);
    }

    QString LastMessage() const
    {
        return m_Shell.MessageBoxCalls.empty() ? QString() : m_Shell.MessageBoxCalls.back().sText;
    }

private:
    QByteArray m_sConfigHome;
    bool m_bHadConfigHome = false;
    QString m_sSettingsRoot;
    std::vector<std::function<void()>> m_Restore;
};
