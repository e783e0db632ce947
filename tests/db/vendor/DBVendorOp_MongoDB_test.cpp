/*
 * Checks which connections the MongoDB vendor operation claims and how little it supports once
 * claimed. A fake connection supplies the definition and the server's provider type, and records
 * statements and provider calls. The recorded traffic matters as much as the return values, since
 * key lookups and a refused schema change must leave it empty.
 */
#include "FakeVendorConnection.h"
#include "db/connection/KqDBException.h"
#include "db/vendor/DBVendorOp_MongoDB.h"

#include <gtest/gtest.h>

TEST(MongoDBVendorOpTest, OnlyNativeMongoDBConnectionsAreClaimed)
{
    const std::pair<const char *, TInternalDBProviderType> cases[] = {
        { "__ConnectionType=Internal;ProviderName=MongoDB", iptMongoDB },
        { "__ConnectionType=Internal;ProviderName=PostgreSQL", iptPostgreSQL },
        { "__ConnectionType=ODBC;DSN=mongo", iptMongoDB },
    };
    for (const auto &[sDefinition, ProviderType] : cases) {
        TDBVendorOp_MongoDB vendorOp;
        TFakeVendorConnection fake(&vendorOp, QLatin1String(sDefinition));
        fake.Server().ProviderType = ProviderType;
        // The ODBC provider has no native family, whatever the server says.
        const bool bExpected = fake.Connection().IsInternalConnection() && ProviderType == iptMongoDB;
        EXPECT_EQ(vendorOp.ValidateDriver(fake.Connection()), bExpected) << sDefinition;
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : MongoDB")), bExpected);
    }
}

TEST(MongoDBVendorOpTest, CollectionsAreKeyedByIdAndOnlySchemasAreSupported)
{
    TDBVendorOp_MongoDB vendorOp;
    TFakeVendorConnection fake(&vendorOp, QStringLiteral("__ConnectionType=Internal;ProviderName=MongoDB"));
    TKqExConnection &conn = fake.Connection();
    EXPECT_EQ(vendorOp.GetTablePrimaryKey(conn, QStringLiteral("db.orders")), QStringLiteral("_id"));
    EXPECT_EQ(vendorOp.GetTablePrimaryKey(conn, QStringLiteral("anything")), QStringLiteral("_id"));
    // The loop steps through the enum by value, so a function added between these two ids is
    // expected to be unsupported until this condition names it.
    for (int n = dbfSchema; n <= dbfSchemaColumnListDictionary; ++n)
        EXPECT_EQ(vendorOp.IsSupport(conn, TDBOpFunctionId(n)), n == dbfSchema || n == dbfChangeSchema) << n;
    // dbfChangeSchema counts as supported just above, yet this call must throw, and before
    // anything is sent.
    EXPECT_THROW(vendorOp.SetCurrentSchema(conn, QStringLiteral("other")), TKqDBException);
    EXPECT_TRUE(fake.Server().Sqls().isEmpty());
    EXPECT_TRUE(fake.Server().ProviderCalls.isEmpty());
}
