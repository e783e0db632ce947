/*
 * Creates the same table, index and view on PostgreSQL, MariaDB and embedded Firebird and checks
 * what the provider's catalog reports of them. A test describes its product in a TProduct and
 * passes it to Check(), which connects, runs the set-up statements, creates the objects and
 * compares the lists. Differences in schema, in the case of stored names and in the name of the
 * key index are data in TProduct, so the checks themselves are shared.
 */
#include "FirebirdTestSupport.h"
#include "NativeTestSupport.h"
#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QDir>
#include <QFile>

namespace {

// The base operations folding names to a chosen case.
class TCaseVendorOp : public TDBVendorOp
{
public:
    void SetCase(TCaseIdentifier Case) { m_ciCaseIdentifier = Case; }
};

// A table ORDERS (id, line, name varchar(20) not null, price decimal(10, 2),
// key d5_pk on id and line), an index d5_ix on name and price, and a view on
// the table, with what the product's catalog says of them.
struct TProduct
{
    QString sDefinition;
    // Empty where no schema is used: names then get no prefix and the schema list is not checked.
    QString sSchema;
    TCaseIdentifier Case = ciLower;
    // Run before the fixture is created.
    QStringList ssSetup;
    QString sDecimalType;
    // The key columns, and the indexes as "name:columns:unique".
    QString sKey;
    // Must be in sorted order, capitals first, since Check() sorts what it found before comparing;
    // hence PRIMARY ahead of d5_ix on MariaDB.
    QStringList ssIndexes;
};

// The provider's own catalog lists, built from the server's catalog through
// the metadata listings, with the base vendor operations.
class NativeCatalogServerTest : public NativeProviderTest
{
protected:
    void Check(const TProduct &Product)
    {
        m_VendorOp.SetCase(Product.Case);
        TKqExConnection &connection = NewConnection(Product.sDefinition);
        connection.SetVendorOp(&m_VendorOp);
        connection.Connect();
        const QString sPrefix = Product.sSchema.isEmpty() ? QString() : Product.sSchema + u'.';
        for (const QString &sSql : Product.ssSetup)
            connection.ExecuteSQL(sSql);
        // The index and the view need the table, so the order counts. arg() fills both %1 in the
        // view statement, and the names go unquoted so that the server folds them its own way.
        for (const char *sSql : { "CREATE TABLE %1d5_orders (id int NOT NULL, line int NOT NULL, name varchar(20) NOT "
                                  "NULL, price decimal(10, 2), CONSTRAINT d5_pk PRIMARY KEY (id, line))",
                 "CREATE INDEX d5_ix ON %1d5_orders (name, price)",
                 "CREATE VIEW %1d5_view AS SELECT id FROM %1d5_orders" })
            connection.ExecuteSQL(QString::fromLatin1(sSql).arg(sPrefix));
        TKqConnectionProvider &provider = *connection.ConnectionProvider();
        // The name as the server stored it: the unquoted d5_orders became D5_ORDERS on Firebird.
        const QString sTable = connection.SafedFullObjectName(
            Product.sSchema, Product.Case == ciLower ? QStringLiteral("d5_orders") : QStringLiteral("D5_ORDERS"));

        if (!Product.sSchema.isEmpty()) {
            EXPECT_TRUE(provider.CreateSchemaList().contains(Product.sSchema));
        }
        // The position is negative for a missing name. The view is looked up in lower case for
        // Firebird too, where it is stored as D5_VIEW, so the look-up must bridge the case.
        EXPECT_GE(
            provider.CreateTableList(Product.sSchema, false, true)->IndexOf(Product.sSchema, QStringLiteral("d5_view")),
            0);
        EXPECT_LT(provider.CreateTableList(Product.sSchema, false, false)
                      ->IndexOf(Product.sSchema, QStringLiteral("d5_view")),
            0);
        EXPECT_EQ(provider.GetTablePrimaryKey(sTable), Product.sKey);

        const std::unique_ptr<TColumnList> columns = provider.CreateTableColumnDetailList(sTable);
        ASSERT_EQ(columns->Count(), 4);
        EXPECT_EQ(columns->GetColumnInfo(QStringLiteral("name"))->DataType(), QStringLiteral("VARCHAR(20)"));
        EXPECT_TRUE(columns->GetColumnInfo(QStringLiteral("name"))->IsNotNull());
        EXPECT_EQ(columns->GetColumnInfo(QStringLiteral("price"))->DataType(), Product.sDecimalType);
        EXPECT_FALSE(columns->GetColumnInfo(QStringLiteral("price"))->IsNotNull());
        EXPECT_EQ(columns->PrimaryKeys(), Product.sKey);

        const std::unique_ptr<TIndexList> indexes = provider.CreateIndexList(sTable);
        QStringList found;
        for (qsizetype i = 0; i < indexes->Count(); ++i) {
            const auto index = indexes->GetIndexInfo(i);
            found << index->IndexName() + u':' + index->ColumnNameList() + u':' + QString::number(index->IsUnique());
        }
        found.sort();
        EXPECT_EQ(found, Product.ssIndexes);
    }

    TCaseVendorOp m_VendorOp;
};

// Dropping the schema with CASCADE removes what an earlier run left. The key's index bears the
// constraint name d5_pk.
TEST_F(NativeCatalogServerTest, PostgreSQL)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Check({ velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg),
        QStringLiteral("d5meta"), ciLower,
        { QStringLiteral("DROP SCHEMA IF EXISTS d5meta CASCADE"), QStringLiteral("CREATE SCHEMA d5meta") },
        QStringLiteral("NUMERIC(10, 2)"), QStringLiteral("id,line"),
        { QStringLiteral("d5_ix:name,price:0"), QStringLiteral("d5_pk:id,line:1") } });
}

// The database serves as the schema and is kept, so the view and the table are dropped one by one.
// MariaDB names the key index PRIMARY, whatever the constraint is called.
TEST_F(NativeCatalogServerTest, MariaDB)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Check({ velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my),
        my.Database(), ciLower,
        { QStringLiteral("DROP VIEW IF EXISTS d5_view"), QStringLiteral("DROP TABLE IF EXISTS d5_orders") },
        QStringLiteral("DECIMAL(10, 2)"), QStringLiteral("id,line"),
        { QStringLiteral("PRIMARY:id,line:1"), QStringLiteral("d5_ix:name,price:0") } });
}

TEST_F(NativeCatalogServerTest, FirebirdEmbedded)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("d5_catalog.fdb"));
    // CREATE DATABASE fails on an existing file, so one from an earlier run goes first.
    QFile::remove(sFile);
    CreateFirebirdDatabase(sFile, QStringLiteral("SYSDBA"), QString());
    // An ASSERT in a helper leaves only the helper, so the test has to stop here itself when the
    // database was not created.
    ASSERT_FALSE(HasFatalFailure());
    Check({ QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Database=") + sFile, QString(), ciUpper, {},
        QStringLiteral("DECIMAL(10, 2)"), QStringLiteral("ID,LINE"),
        { QStringLiteral("D5_IX:NAME,PRICE:0"), QStringLiteral("D5_PK:ID,LINE:1") } });
}

} // namespace
