#pragma once

#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

// Connection facts of the throwaway servers that scripts/test-servers.sh
// starts, read from environment variables of the form
// "host=127.0.0.1 port=5433 user=velq password=... database=velq".
namespace velqtest {

inline constexpr const char *kPostgres = "VELQ_TEST_PG";
inline constexpr const char *kMySql = "VELQ_TEST_MYSQL";
inline constexpr const char *kFirebird = "VELQ_TEST_FB";          // server on a loopback port
inline constexpr const char *kFirebirdEmbedded = "VELQ_TEST_FB_EMBEDDED"; // folder for .fdb files
inline constexpr const char *kOdbcPostgres = "VELQ_TEST_ODBC_PG";
inline constexpr const char *kOdbcMySql = "VELQ_TEST_ODBC_MYSQL";
inline constexpr const char *kOdbcSqlite = "VELQ_TEST_ODBC_SQLITE";
// FreeTDS data sources of a port nobody listens on and of one the test
// listens on without answering (no SQL Server runs here).
inline constexpr const char *kOdbcTds = "VELQ_TEST_ODBC_TDS";
// The throwaway SSH server for tunnels: host, port, user (the account it
// runs as), key (plain RSA client key), pass_key with passphrase, ppk (the
// plain key in PuTTY's format), host_key (its public host key),
// known_hosts and putty_host_keys (that key as OpenSSH's and PuTTY's lists
// hold it), log (the server's log).
inline constexpr const char *kSsh = "VELQ_TEST_SSH";

struct TServerInfo
{
    QString sEnvName;
    QString sRaw;
    QMap<QString, QString> values; // every key=value of the variable

    QString Host() const { return values.value(QStringLiteral("host")); }
    int Port() const { return values.value(QStringLiteral("port")).toInt(); }
    QString User() const { return values.value(QStringLiteral("user")); }
    QString Password() const { return values.value(QStringLiteral("password")); }
    QString Database() const { return values.value(QStringLiteral("database")); }
    QString Value(const QString &key) const { return values.value(key); }
};

// A native connection definition reaching the server as the given provider
// ("PostgreSQL", "MySQL", "Interbase"), in the server's own database unless
// another is named.
QString NativeServerDefinition(
    const QString &sProvider, const TServerInfo &Server, const QString &sDatabase = QString());

// Parses "k=v k=v"; values hold no spaces.
TServerInfo ParseServerInfo(const QString &envName, const QString &raw);
std::optional<TServerInfo> FindServer(const char *envName);
// True when VELQ_REQUIRE_SERVERS=1: a missing server then fails a test.
bool ServersRequired();

} // namespace velqtest

// Declares `var` as the server's facts, or skips the test (fails it when
// servers are required) naming the missing variable.
#define VELQ_TEST_SERVER(var, envName)                                                    \
    const auto var##_found = ::velqtest::FindServer(envName);                             \
    if (!var##_found) {                                                                   \
        if (::velqtest::ServersRequired())                                                \
            FAIL() << "test server missing: " << envName << " is not set";                \
        GTEST_SKIP() << "no test server: " << envName << " is not set";                   \
    }                                                                                     \
    const ::velqtest::TServerInfo &var = *var##_found
