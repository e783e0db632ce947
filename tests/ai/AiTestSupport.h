#pragma once

#include "core/VelqError.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace velqtest {

// The message a call raises, or "(no error)".
inline QString AiErrorOf(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// Sets an environment variable and restores it when the test ends.
class TEnvGuard
{
public:
    TEnvGuard(const char *pName, const QByteArray &Value)
        : m_pName(pName), m_Old(qgetenv(pName)), m_bHad(qEnvironmentVariableIsSet(pName))
    {
        qputenv(pName, Value);
    }
    ~TEnvGuard()
    {
        if (m_bHad)
            qputenv(m_pName, m_Old);
        else
            qunsetenv(m_pName);
    }
    TEnvGuard(const TEnvGuard &) = delete;
    TEnvGuard &operator=(const TEnvGuard &) = delete;

private:
    const char *m_pName;
    QByteArray m_Old;
    bool m_bHad;
};

} // namespace velqtest
