/*
 * Checks how the items of a connection definition turn into properties of the PostgreSQL backend.
 * Each case feeds a definition to a new backend and reads one property back, so no connection is
 * opened and no state passes between cases.
 */
#include "core/VelqError.h"
#include "db/connection/native/NativeBackend.h"

#include <gtest/gtest.h>

namespace {

// The text is split at each semicolon, so a value in a test definition cannot contain one. An
// EConvertError from applying the items passes through to the caller.
QString PropertyAfter(const QString &sDefinition, const QString &sProperty)
{
    std::unique_ptr<TNativeBackend> backend = CreatePostgreSQLBackend();
    backend->ApplyConnectionString(sDefinition.split(u';'), false);
    return backend->Property(sProperty);
}

TEST(PostgreSQLOptions, MapsDefinitionKeys)
{
    struct Case
    {
        const char *sDefinition;
        const char *sProperty;
        const char *sExpected;
    };
    // The lower-case sslmode holds the text for the client library, while SSLMode is the
    // enumerated form: REQUIRE gives require and smRequire, but verify-full has no enumerated name
    // and reads empty. An empty port falls back to 5432, and the password does not read back.
    const Case cases[] = {
        // TLS modes reach the client library as they are, never weakened.
        { "SSLMODE=verify-full", "sslmode", "verify-full" },
        { "SSLMODE=REQUIRE", "sslmode", "require" },
        { "SSLMODE=REQUIRE", "SSLMode", "smRequire" },
        { "SSLMODE=verify-full", "SSLMode", "" },
        { "SSLMODE=verify-full;SSLTrustServerCertificate=True", "sslmode", "verify-full" },
        { "SSLMODE=", "SSLCipherList", "ALL" },
        { "SSLMODE=disable", "SSLCipherList", "" },
        { "SSLMODE=require;SSLCACert=/ca.pem;SSLKey=/k.pem", "sslrootcert", "/ca.pem" },
        { "SSLMODE=require;SSLCACert=/ca.pem;SSLKey=/k.pem", "sslkey", "" },
        { "Port=", "Port", "5432" },
        { "Port=6543", "Port", "6543" },
        { "ServerName=db", "ConnectionTimeout", "15" },
        { "ServerName=db", "Charset", "UTF8" },
        { "ProtocolVersion=30", "ProtocolVersion", "pv30" },
        { "DBType=redshift;ProtocolVersion=30", "ProtocolVersion", "" },
        { "DBType=Redshift", "Provider", "Redshift" },
        { "IPVersion=V6", "IPVersion", "ivIPv6" },
        { "Password=secret", "Password", "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PropertyAfter(QString::fromLatin1(c.sDefinition), QString::fromLatin1(c.sProperty)),
            QString::fromLatin1(c.sExpected))
            << c.sDefinition << " " << c.sProperty;
    }
}

TEST(PostgreSQLOptions, RefusesValuesThatDoNotConvert)
{
    EXPECT_THROW(PropertyAfter(QStringLiteral("Port=54x"), QStringLiteral("Port")), EConvertError);
    // The property asked for is unrelated: the bad item already throws while the definition is
    // applied.
    EXPECT_THROW(PropertyAfter(QStringLiteral("SSLTrustServerCertificate=maybe"), QStringLiteral("Port")),
        EConvertError);
}

} // namespace
