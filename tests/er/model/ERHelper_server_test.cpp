/*
 * Connects to live PostgreSQL and MySQL-type servers and to a new SQLite file, and counts the data
 * types offered for each connection. The native provider and the vendor list are installed before
 * a test connects, since the connection picks its vendor object from them.
 */
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "er/model/ERHelper.h"
#include "support/TestServers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The data-type pick list of a live connection follows the vendor object the
// connection chose as it connected.
class ERHelperLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Register hands back the factory it replaces; TearDown puts it back so that later tests
        // find the earlier provider.
        m_PreviousFactory = TKqNativeConnectionProvider::Register();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
    }
    void TearDown() override { RegisterConnectionProvider(cpkInternal, m_PreviousFactory); }

    qsizetype TypeCount(const QString &sDefinition)
    {
        TKqExConnection Connection;
        Connection.SetDatabaseName(QStringLiteral("live"));
        Connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        Connection.Connect();
        // The list is asked for after Connect, as there is no chosen vendor before it.
        return TERHelper::CreateDataTypes(Connection).size();
    }

    QTemporaryDir m_Dir;

private:
    TKqConnectionProviderFactory m_PreviousFactory;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
};

TEST_F(ERHelperLiveTest, PostgreSQLAndMariaDBHaveListsSQLiteNone)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    EXPECT_EQ(TypeCount(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg)), 37);
    EXPECT_EQ(TypeCount(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my)), 27);
    // SQLite creates its file in the temporary directory. The connection works, yet its vendor has
    // no pick list, so the count is 0.
    EXPECT_EQ(TypeCount(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath("t.db")), 0);
}

} // namespace
