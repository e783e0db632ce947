/*
 * Reads the catalog of a real SQLite file through a connection with the native provider. Open()
 * connects and creates a small set of tables, an index and a view, and each test then compares the
 * lists the connection builds with what those statements declared. The statements have no IF NOT
 * EXISTS, so Open() can succeed once per database file, and a test keeps the connection reference
 * it returns.
 */
#include "NativeTestSupport.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "support/QtPrinters.h"

namespace {

// The base operations with names folded to lower case, as SQLite's own
// tools write them.
class TLowerCaseVendorOp : public TDBVendorOp
{
public:
    TLowerCaseVendorOp() { m_ciCaseIdentifier = ciLower; }
};

// The catalog calls of a connection to a SQLite file through the native
// provider and the base vendor operations.
class NativeCatalogSQLiteTest : public NativeProviderTest
{
protected:
    TKqExConnection &Open()
    {
        TKqExConnection &connection = NewConnection(QStringLiteral("ProviderName=sqlite;CreateForce=True;Database=")
            + m_Dir.filePath(QStringLiteral("catalog.db")));
        // Set before the connection opens, so lower-case folding applies from the first catalog
        // call.
        connection.SetVendorOp(&m_VendorOp);
        connection.Connect();
        // The set includes a key over two columns, an INTEGER PRIMARY KEY, for which SQLite builds
        // no index, a UNIQUE column, for which it does, and an AUTOINCREMENT, which makes SQLite
        // add its own table sqlite_sequence.
        for (const char *sSql : {
                 "CREATE TABLE customer (code VARCHAR(10), branch INTEGER, name VARCHAR(40) NOT NULL, "
                 "PRIMARY KEY (code, branch))",
                 "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_code VARCHAR(10) UNIQUE, price NUMERIC(10, 2), "
                 "qty NUMERIC(8), note TEXT, FOREIGN KEY (customer_code) REFERENCES customer(code))",
                 "CREATE INDEX ix_orders_note ON orders (note, qty)",
                 "CREATE VIEW order_view AS SELECT id, note FROM orders",
                 "CREATE TABLE seq (id INTEGER PRIMARY KEY AUTOINCREMENT)",
             })
            connection.ExecuteSQL(QString::fromLatin1(sSql));
        return connection;
    }

    TLowerCaseVendorOp m_VendorOp;
};

TEST_F(NativeCatalogSQLiteTest, TablesAndSchemasComeFromTheFile)
{
    TKqExConnection &connection = Open();
    EXPECT_TRUE(connection.CreateSchemaList().isEmpty());
    EXPECT_EQ(connection.SchemaMode(), smNonSchema);
    // sqlite_sequence is not listed even though system objects are asked for.
    EXPECT_EQ(connection.CreateTableList(QString(), true, true)->TableList().Keys(),
        (QStringList { QStringLiteral("customer"), QStringLiteral("order_view"), QStringLiteral("orders"),
            QStringLiteral("seq") }));
    const std::unique_ptr<TTableList> tables = connection.CreateTableList(QString(), false, false);
    // Without the view, customer, orders and seq remain.
    EXPECT_EQ(tables->Count(), 3);
    EXPECT_TRUE(
        connection.CreateTableList(QString(), true, true)->GetTableInfo(QStringLiteral("order_view"))->IsView());
    EXPECT_EQ(connection.GetTableType(QStringLiteral("order_view")), QStringLiteral("VIEW"));
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("ORDERS")), QStringLiteral("orders"));
}

TEST_F(NativeCatalogSQLiteTest, TheAutomaticIndexIsThePrimaryKey)
{
    TKqExConnection &connection = Open();
    // The columns of a composite key come in key order, joined by a comma; a view has no key and
    // gives an empty text.
    EXPECT_EQ(connection.GetTablePrimaryKey(QStringLiteral("customer")), QStringLiteral("code,branch"));
    EXPECT_EQ(connection.GetTablePrimaryKey(QStringLiteral("orders")), QStringLiteral("id"));
    EXPECT_EQ(connection.GetTablePrimaryKey(QStringLiteral("order_view")), QString());

    // Three indexes although SQLite keeps two: the key on id has none in the file and appears as
    // autoindex0, placed first.
    const std::unique_ptr<TIndexList> indexes = connection.CreateIndexList(QStringLiteral("orders"));
    ASSERT_EQ(indexes->Count(), 3);
    EXPECT_EQ(indexes->GetIndexInfo(0)->IndexName(), QStringLiteral("autoindex0"));
    EXPECT_TRUE(indexes->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_EQ(indexes->GetIndexInfo(0)->ColumnNameList(), QStringLiteral("id"));
    QStringList others;
    // Starts at 1, past the key. The other indexes are sorted before the comparison, so the test
    // does not depend on their order.
    for (qsizetype i = 1; i < indexes->Count(); ++i) {
        const auto index = indexes->GetIndexInfo(i);
        EXPECT_FALSE(index->IsPrimaryKey());
        others << index->IndexName() + u':' + index->ColumnNameList() + u':' + QString::number(index->IsUnique());
    }
    others.sort();
    EXPECT_EQ(others,
        (QStringList { QStringLiteral("ix_orders_note:note,qty:0"),
            QStringLiteral("sqlite_autoindex_orders_1:customer_code:1") }));
}

TEST_F(NativeCatalogSQLiteTest, ColumnDetailsCarryDeclaredTypesAndTheKey)
{
    TKqExConnection &connection = Open();
    const std::unique_ptr<TColumnList> columns = connection.CreateTableColumnDetailList(QStringLiteral("orders"));
    QStringList types;
    for (qsizetype i = 0; i < columns->Count(); ++i)
        types << columns->GetColumnInfo(i)->Name() + u' ' + columns->GetColumnInfo(i)->DataType();
    // Precision and scale appear as declared: price has both, qty the precision alone.
    EXPECT_EQ(types,
        (QStringList { QStringLiteral("id INTEGER"), QStringLiteral("customer_code VARCHAR(10)"),
            QStringLiteral("price NUMERIC(10, 2)"), QStringLiteral("qty NUMERIC(8)"), QStringLiteral("note TEXT") }));
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("id"));
    EXPECT_TRUE(connection.CreateTableColumnDetailList(QStringLiteral("customer"))
                    ->GetColumnInfo(QStringLiteral("name"))
                    ->IsNotNull());
    // An unknown table gives an empty list, not an exception.
    EXPECT_EQ(connection.CreateTableColumnDetailList(QStringLiteral("nowhere"))->Count(), 0);
}

// The table orders does declare a foreign key, yet the list stays empty with the base vendor
// operations. SQLite has no stored procedures, so that list is empty too.
TEST_F(NativeCatalogSQLiteTest, ForeignKeysAndConstraintsAreLeftToTheVendor)
{
    TKqExConnection &connection = Open();
    const std::unique_ptr<TFKList> fks = connection.CreateFkList(QString(), QStringLiteral("orders"));
    EXPECT_EQ(fks->Count(), 0);
    EXPECT_EQ(connection.CreateConstraintList(QStringLiteral("orders"))->Count(), 0);
    EXPECT_EQ(connection.CreateProcedureList(QString())->Count(), 0);
}

} // namespace
