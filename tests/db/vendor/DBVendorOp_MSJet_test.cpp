/*
 * Checks the Jet vendor operation against a fake connection whose server properties, keys and
 * failures are set before the call under test. Each operation is passed by address to the fake
 * built right after it, and is then used directly or, for name quoting, through the connection.
 * Results are checked by return value and, for driver acceptance and key failures, by the log
 * lines.
 */
#include "FakeVendorConnection.h"
#include "db/vendor/DBVendorOp_MSJet.h"

#include <gtest/gtest.h>

namespace {

const char *const kOdbc = "__ConnectionType=ODBC;DSN=access";

} // namespace

TEST(MSJetVendorOpTest, NativeAccessOrADriverNamingMsJet)
{
    struct TCase
    {
        const char *sDefinition;
        TInternalDBProviderType ProviderType;
        const char *sDbmsName;
        bool bAccepted;
    };
    // The native provider is accepted with an empty DBMS name. ODBC is judged by that name alone:
    // "ms jet 4.0" passes, so neither case nor trailing text matters.
    const TCase cases[] = {
        { "__ConnectionType=Internal;ProviderName=Access", iptAccess, "", true },
        { kOdbc, iptUnknown, "MS Jet", true },
        { kOdbc, iptUnknown, "ms jet 4.0", true },
        { kOdbc, iptUnknown, "ACCESS", false },
        { kOdbc, iptUnknown, "", false },
    };
    for (const TCase &c : cases) {
        // A new operation and fake for each case keep the log line of an accepted case from
        // showing up in a refused one.
        TDBVendorOp_MSJet vendorOp;
        TFakeVendorConnection fake(&vendorOp, QLatin1String(c.sDefinition));
        fake.Server().ProviderType = c.ProviderType;
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(c.sDbmsName));
        EXPECT_EQ(vendorOp.ValidateDriver(fake.Connection()), c.bAccepted) << c.sDbmsName;
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : Microsoft Jet Database Engine")), c.bAccepted);
    }
}

TEST(MSJetVendorOpTest, NamesAreQuotedInSquareBrackets)
{
    TDBVendorOp_MSJet vendorOp;
    TFakeVendorConnection fake(&vendorOp, QLatin1String(kOdbc));
    TKqExConnection &conn = fake.Connection();
    EXPECT_EQ(conn.SafedFullObjectName(QString(), QStringLiteral("order details")), QStringLiteral("[order details]"));
    EXPECT_EQ(conn.SafedFullObjectName(QString(), QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
    EXPECT_EQ(conn.SafedFullObjectName(QString(), QStringLiteral("ORDERS")), QStringLiteral("ORDERS"));
    QString sSchema;
    QString sTable;
    // Splitting undoes the quoting: the dot inside [my.db] does not separate, and ]] becomes a
    // single bracket.
    conn.SepalateFullObjectName(QStringLiteral("[my.db].[a]]b]"), sSchema, sTable);
    EXPECT_EQ(sSchema, QStringLiteral("my.db"));
    EXPECT_EQ(sTable, QStringLiteral("a]b"));
}

TEST(MSJetVendorOpTest, PrimaryKeyFromTheDriverAndEmptyWhenItFails)
{
    TDBVendorOp_MSJet vendorOp;
    TFakeVendorConnection fake(&vendorOp, QLatin1String(kOdbc));
    TKqExConnection &conn = fake.Connection();
    fake.Server().PrimaryKeys.insert(QStringLiteral("[order lines]"), QStringLiteral("a,b"));
    EXPECT_EQ(vendorOp.GetTablePrimaryKey(conn, QStringLiteral("[order lines]")), QStringLiteral("a,b"));
    EXPECT_EQ(vendorOp.GetTablePrimaryKey(conn, QStringLiteral("NOKEY")), QString());

    // The key stays registered, so the empty result comes from the failure alone. Only the log
    // line tells it from a table without a key.
    fake.Server().FailingProviderCalls << QStringLiteral("GetTablePrimaryKey");
    EXPECT_EQ(vendorOp.GetTablePrimaryKey(conn, QStringLiteral("[order lines]")), QString());
    EXPECT_TRUE(fake.LogLines().contains(QStringLiteral("Primary key of [order lines] : GetTablePrimaryKey failed")));
}
