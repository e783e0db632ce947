#include "support/TestServers.h"

#include <QStringList>

namespace velqtest {

TServerInfo ParseServerInfo(const QString &envName, const QString &raw)
{
    TServerInfo info;
    info.sEnvName = envName;
    info.sRaw = raw;
    const QStringList parts = raw.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0)
            info.values.insert(part.left(eq), part.mid(eq + 1));
    }
    return info;
}

std::optional<TServerInfo> FindServer(const char *envName)
{
    const QString raw = qEnvironmentVariable(envName);
    if (raw.trimmed().isEmpty())
        return std::nullopt;
    return ParseServerInfo(QString::fromLatin1(envName), raw);
}

bool ServersRequired()
{
    return qEnvironmentVariable("VELQ_REQUIRE_SERVERS") == QLatin1String("1");
}

} // namespace velqtest
