/*
 * Turns a test server's environment variable into a TServerInfo through FindServer and
 * ParseServerInfo, and that into a connection definition.
 */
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
        // Splits at the first equals sign, so "password=a=b" gives "a=b"; parts without a key or a
        // sign are dropped.
        if (eq > 0)
            info.values.insert(part.left(eq), part.mid(eq + 1));
    }
    return info;
}

std::optional<TServerInfo> FindServer(const char *envName)
{
    const QString raw = qEnvironmentVariable(envName);
    // A variable of blanks only counts as missing.
    if (raw.trimmed().isEmpty())
        return std::nullopt;
    return ParseServerInfo(QString::fromLatin1(envName), raw);
}

bool ServersRequired()
{
    return qEnvironmentVariable("VELQ_REQUIRE_SERVERS") == QLatin1String("1");
}

QString NativeServerDefinition(const QString &sProvider, const TServerInfo &Server, const QString &sDatabase)
{
    // Each arg call fills the lowest places left, so the calls must keep this order.
    return QStringLiteral("ProviderName=%1;ServerName=%2;Port=%3;UserName=%4;Password=%5;Database=%6")
        .arg(sProvider, Server.Host())
        .arg(Server.Port())
        .arg(Server.User(), Server.Password(), sDatabase.isEmpty() ? Server.Database() : sDatabase);
}

} // namespace velqtest
