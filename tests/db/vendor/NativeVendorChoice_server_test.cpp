#include "core/DataSet.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>

namespace {

// The program's vendor list chooses an object for a live native connection
// once, as it connects, and later statements run with it in place.
TEST(NativeVendorChoice, ChoosesAnObjectForALiveConnection)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    {
        std::unique_ptr<TDBVendorOpList> list = TDBVendorOpList::CreateDefault();
        list->Install();
        TKqExConnection connection;
        connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
        connection.Connect();
        TDBVendorOp *chosen = connection.VendorOp();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(list->GetVendorOp(connection), chosen);
        EXPECT_EQ(connection.Query1(QStringLiteral("SELECT 6 * 7")), QStringLiteral("42"));
        connection.Disconnect();
    }
    RegisterConnectionProvider(cpkInternal, previous);
}

} // namespace
