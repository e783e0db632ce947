#include "LiveVendorTest.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"

TEST_F(LiveVendorTest, OdbcPostgreSQLIsRecognisedWithoutSessionSetUp)
{
    VELQ_TEST_SERVER(odbc, velqtest::kOdbcPostgres);
    TKqExConnection &connection = Connect(OdbcDefinition(odbc));
    ASSERT_TRUE(dynamic_cast<TDBVendorOp_PostgreSQL *>(connection.VendorOp()));
    EXPECT_FALSE(connection.Query1(QStringLiteral("show application_name")).startsWith(QLatin1String("Kq:SQL")));
    EXPECT_EQ(connection.Query1(QStringLiteral("show client_encoding")), QStringLiteral("UTF8"));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("DB : PostgreSQL")));
}
