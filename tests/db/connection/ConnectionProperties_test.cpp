/*
 * Checks that secrets are removed from connection properties, both as entries of their own and as
 * pairs inside a value that is itself a connection string. What remains must keep its order and
 * quoting.
 */
#include "db/connection/ConnectionProperties.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(ConnectionProperties, SecretNamesInAnyCaseAreDroppedOthersKept)
{
    // Case and blanks do not matter, but the whole name must match: "passfile" and "Velqx" merely
    // begin like a secret name and are kept.
    const struct
    {
        const char *pName;
        bool bSecret;
    } cases[] = {
        { "Password", true }, { "PASS WORD", true }, { "pass", true }, { "Pwd", true }, { "passphrase", true },
        { "Pass Phrase", true }, { "sslpassword", true }, { "__SSHPassword", true }, { "velq", true },
        { " PWD ", true }, { "Extended Properties", false }, { "User ID", false }, { "passfile", false },
        { "Persist Security Info", false }, { "Velqx", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSecretPropertyName(QString::fromLatin1(c.pName)), c.bSecret) << c.pName;
}

TEST(ConnectionProperties, ConnectionStringValuesLoseTheirSecretPairs)
{
    // The braces protect a semicolon, so {a;b} must go as one piece. In the quoted value the
    // doubled quotes belong to the inner pair, and the outer quotes stay.
    const struct
    {
        const char *pValue;
        const char *pExpected;
    } cases[] = {
        { "DSN=pg;UID=u;PWD={a;b};Port=5", "DSN=pg;UID=u;Port=5" },
        { "\"DSN=pg;Password=\"\"x\"\";UID=u\"", "\"DSN=pg;UID=u\"" },
        { "Driver={PostgreSQL Unicode};sslpassword=k", "Driver={PostgreSQL Unicode}" },
        { "DSN=pg;UID=u", "DSN=pg;UID=u" },
        { "plain value", "plain value" },
        { "a=b=c", "a=b=c" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithoutSecretPairs(QString::fromUtf8(c.pValue)), QString::fromUtf8(c.pExpected)) << c.pValue;

    const TConnectionPropertyList list { { QStringLiteral("DSN"), QStringLiteral("pg") },
        { QStringLiteral("PWD"), QStringLiteral("secret") },
        { QStringLiteral("Extended Properties"), QStringLiteral("\"PWD=secret;UID=u\"") } };
    const TConnectionPropertyList expected { { QStringLiteral("DSN"), QStringLiteral("pg") },
        { QStringLiteral("Extended Properties"), QStringLiteral("\"UID=u\"") } };
    EXPECT_EQ(WithoutSecrets(list), expected);
}
