#include "NativeTestSupport.h"

#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

namespace {

// The provider's own catalog lists, built from the server's catalog through
// the metadata listings, with the base vendor operations.
class NativeCatalogServerTest : public NativeProviderTest
{
protected:
    struct TProduct
    {
        QString sDefinition;
        QString sSchema;
        QString sDecimalType;
        QString sKeyIndex;
    };

    void Check(const TProduct &Product)
    {
        TKqExConnection &connection = NewConnection(Product.sDefinition);
        connection.SetVendorOp(&m_VendorOp);
        connection.Connect();
        const QString sSchema = Product.sSchema;
        for (const QString &sSql : { QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1"),
                 QStringLiteral("DROP VIEW IF EXISTS %1.d5_view"),
                 QStringLiteral("DROP TABLE IF EXISTS %1.d5_orders"),
                 QStringLiteral("CREATE TABLE %1.d5_orders (id int NOT NULL, line int NOT NULL, name varchar(20) NOT "
                                "NULL, price decimal(10, 2), PRIMARY KEY (id, line))"),
                 QStringLiteral("CREATE INDEX d5_ix ON %1.d5_orders (name, price)"),
                 QStringLiteral("CREATE VIEW %1.d5_view AS SELECT id FROM %1.d5_orders") })
            connection.ExecuteSQL(sSql.arg(sSchema));
        TKqConnectionProvider &provider = *connection.ConnectionProvider();
        const QString sTable = sSchema + QLatin1String(".d5_orders");

        EXPECT_TRUE(provider.CreateSchemaList().contains(sSchema));
        EXPECT_GE(provider.CreateTableList(sSchema, false, true)->IndexOf(sSchema, QStringLiteral("d5_view")), 0);
        EXPECT_LT(provider.CreateTableList(sSchema, false, false)->IndexOf(sSchema, QStringLiteral("d5_view")), 0);
        EXPECT_EQ(provider.GetTablePrimaryKey(sTable), QStringLiteral("id,line"));

        const std::unique_ptr<TColumnList> columns = provider.CreateTableColumnDetailList(sTable);
        ASSERT_EQ(columns->Count(), 4);
        EXPECT_EQ(columns->GetColumnInfo(QStringLiteral("name"))->DataType(), QStringLiteral("VARCHAR(20)"));
        EXPECT_TRUE(columns->GetColumnInfo(QStringLiteral("name"))->IsNotNull());
        EXPECT_EQ(columns->GetColumnInfo(QStringLiteral("price"))->DataType(), Product.sDecimalType);
        EXPECT_FALSE(columns->GetColumnInfo(QStringLiteral("price"))->IsNotNull());
        EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("id,line"));

        const std::unique_ptr<TIndexList> indexes = provider.CreateIndexList(sTable);
        QStringList found;
        for (qsizetype i = 0; i < indexes->Count(); ++i) {
            const auto index = indexes->GetIndexInfo(i);
            found << index->IndexName() + u':' + index->ColumnNameList() + u':' + QString::number(index->IsUnique());
        }
        found.sort();
        QStringList expected { QStringLiteral("d5_ix:name,price:0"), Product.sKeyIndex + QLatin1String(":id,line:1") };
        expected.sort();
        EXPECT_EQ(found, expected);
    }

    // Names in lower case stay bare, as both products write them.
    class TLowerCaseVendorOp : public TDBVendorOp
    {
    public:
        TLowerCaseVendorOp() { m_ciCaseIdentifier = ciLower; }
    } m_VendorOp;
};

TEST_F(NativeCatalogServerTest, PostgreSQL)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Check({ QStringLiteral("ProviderName=PostgreSQL;ServerName=%1;Port=%2;Database=%3;UserName=%4;Password=%5")
                .arg(pg.Host())
                .arg(pg.Port())
                .arg(pg.Database(), pg.User(), pg.Password()),
        QStringLiteral("d5meta"), QStringLiteral("NUMERIC(10, 2)"), QStringLiteral("d5_orders_pkey") });
}

TEST_F(NativeCatalogServerTest, MariaDB)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Check({ QStringLiteral("ProviderName=MySQL;ServerName=%1;Port=%2;UserName=%3;Password=%4;Database=%5")
                .arg(my.Host())
                .arg(my.Port())
                .arg(my.User(), my.Password(), my.Database()),
        my.Database(), QStringLiteral("DECIMAL(10, 2)"), QStringLiteral("PRIMARY") });
}

} // namespace
