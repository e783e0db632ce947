#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

// Points the MCP discovery folder and the pipe folder at a fresh temporary
// folder for one test, and puts the old values back afterwards. The folder
// name stays short: socket paths are limited to 107 bytes.
class TMcpTestEnv
{
public:
    TMcpTestEnv() : m_Dir(QStringLiteral("/tmp/vmcp-XXXXXX"))
    {
        Save("XDG_DATA_HOME");
        Save("XDG_RUNTIME_DIR");
        QDir().mkpath(DataHome());
        QDir().mkpath(RuntimeDir());
        QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv("XDG_DATA_HOME", QFile::encodeName(DataHome()).constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir()).constData(), 1);
    }
    ~TMcpTestEnv()
    {
        for (int i = 0; i < 2; ++i) {
            if (m_bHad[i])
                ::setenv(m_szNames[i], m_Old[i].constData(), 1);
            else
                ::unsetenv(m_szNames[i]);
        }
    }
    TMcpTestEnv(const TMcpTestEnv &) = delete;
    TMcpTestEnv &operator=(const TMcpTestEnv &) = delete;

    QString Path() const { return m_Dir.path(); }
    QString DataHome() const { return m_Dir.path() + QStringLiteral("/d"); }
    QString RuntimeDir() const { return m_Dir.path() + QStringLiteral("/r"); }

private:
    void Save(const char *szName)
    {
        const int i = m_nSaved++;
        m_szNames[i] = szName;
        m_bHad[i] = qEnvironmentVariableIsSet(szName);
        m_Old[i] = qgetenv(szName);
    }

    QTemporaryDir m_Dir;
    int m_nSaved = 0;
    const char *m_szNames[2] = {};
    bool m_bHad[2] = {};
    QByteArray m_Old[2];
};
