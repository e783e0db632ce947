/*
 * Opens a schema node over a real connection and compares its folders, counts and images with
 * objects the test has just created. Each test passes its setup statements to Open, attaches a
 * node with Schema, opens that node and reads the result back through Children. PostgreSQL,
 * MariaDB and Firebird need a configured server, while SQLite works on a file in a temporary
 * folder. Objects on a shared server carry a prefix of their own, and the tests drop leftovers
 * before creating them.
 */
#include "shell/SqlExItem.h"

#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOpList.h"
#include "shell/DBTreeImages.h"

#include "DatabaseTreeFixture.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The schema contents as the tree shows them, read from a live server.
class SchemaContentsTest : public DatabaseTreeTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it saves the tree options that are overwritten below. In the
        // other order its TearDown would put back the test's values.
        DatabaseTreeTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        GlobalOption().GenEnumSystemTable = false;
        GlobalOption().GenDBTreeShowOtherObjects = false;
        GlobalOption().GenDBTreeShowTableComment = false;
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of their making: the connection, then the vendor
        // operations, then the provider and settings of the base.
        m_Connection.reset();
        m_VendorOps.reset();
        DatabaseTreeTest::TearDown();
    }

    // Replaces any earlier connection; the returned reference is valid until TearDown or the next
    // call.
    TKqExConnection &Open(const QString &sDefinition, const QStringList &ssSetup)
    {
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        m_Connection->Connect();
        for (const QString &sSql : ssSetup)
            m_Connection->ExecuteSQL(sSql);
        // Drops any table list read before or during the setup, so that the tree sees the tables
        // just created.
        m_Connection->ClearTableListCache();
        return *m_Connection;
    }

    // Call Open first, since the node's item receives the raw pointer of the current connection.
    // The node owns the item; the fixture keeps the connection.
    TSqlExItemSC &Schema(const QString &sSchema)
    {
        TDBTreeNode *pNode = m_Host.Model.Root()->AddChild(sSchema, kImgSchema);
        pNode->SetData(
            std::make_unique<TSqlExItemSC>(nullptr, &m_Host, QStringLiteral("db"), m_Connection.get(), sSchema));
        // A placeholder that gives the unopened node a child. Opening the schema replaces it,
        // which is why the folders start at index 0.
        pNode->AddChild(QStringLiteral("#dummy"));
        return *static_cast<TSqlExItemSC *>(pNode->Data());
    }

    // The texts of a folder's children, lower-cased, with the image of each.
    static QStringList Children(const TDBTreeNode *pFolder)
    {
        // Lower case lets one expected text serve all servers: Firebird stores an unquoted
        // b7c_orders as B7C_ORDERS, and with image 6 both give "b7c_orders [6]".
        QStringList ssNames;
        for (int i = 0; i < pFolder->Count(); ++i)
            ssNames << QStringLiteral("%1 [%2]").arg(pFolder->Item(i)->Text().toLower()).arg(pFolder->Item(i)->ImageIndex());
        return ssNames;
    }

    TRecordingTreeHost m_Host;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::unique_ptr<TKqExConnection> m_Connection;
};

} // namespace

TEST_F(SchemaContentsTest, PostgreSQLFoldersFilterAndReload)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // Starts by dropping the schema, since a run that stopped early leaves it behind. The names
    // are chosen for the filter below: some begin with "order", others do not.
    Open(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg),
         { QStringLiteral("DROP SCHEMA IF EXISTS b7ctree CASCADE"), QStringLiteral("CREATE SCHEMA b7ctree"),
           QStringLiteral("CREATE TABLE b7ctree.orders (id int PRIMARY KEY)"),
           QStringLiteral("CREATE TABLE b7ctree.order_items (id int)"),
           QStringLiteral("CREATE TABLE b7ctree.customer (id int)"),
           QStringLiteral("CREATE VIEW b7ctree.order_view AS SELECT id FROM b7ctree.orders"),
           QStringLiteral("CREATE MATERIALIZED VIEW b7ctree.order_summary AS SELECT count(*) AS n FROM b7ctree.orders"),
           QStringLiteral("CREATE TABLE b7ctree.measure (id int, d date) PARTITION BY RANGE (d)"),
           QStringLiteral("CREATE TABLE b7ctree.measure_2024 PARTITION OF b7ctree.measure "
                          "FOR VALUES FROM ('2024-01-01') TO ('2025-01-01')"),
           QStringLiteral("CREATE TABLE b7ctree.measure_2025 PARTITION OF b7ctree.measure "
                          "FOR VALUES FROM ('2025-01-01') TO ('2026-01-01')"),
           QStringLiteral("CREATE FUNCTION b7ctree.order_total(int) RETURNS int LANGUAGE sql AS 'select $1'"),
           QStringLiteral("CREATE FUNCTION b7ctree.customer_name() RETURNS text LANGUAGE sql AS 'select ''x'''") });
    TSqlExItemSC &schema = Schema(QStringLiteral("b7ctree"));
    TDBTreeNode *pSchema = schema.GetTreeNode();
    ASSERT_TRUE(schema.Open());
    QStringList ssFolders;
    for (int i = 0; i < pSchema->Count(); ++i)
        ssFolders << pSchema->Item(i)->Text();
    // The later checks rely on these positions: 1 tables, 2 views, 3 materialized views, 5
    // procedures. Six tables were created but four are counted, because the two partitions of
    // measure are left out. A folder with nothing in it, such as the synonyms, shows no count.
    EXPECT_EQ(ssFolders, QStringList({ QStringLiteral("フィルタ"), QStringLiteral("テーブル (4)"),
                                       QStringLiteral("ビュー (1)"), QStringLiteral("マテリアライズドビュー (1)"),
                                       QStringLiteral("シノニム"), QStringLiteral("ストアドプロシージャ (2)") }));
    // Sorted here because the order in which the server returns names is not under test. The
    // partitioned table measure has image 22 where the plain tables have 6.
    QStringList ssTables = Children(pSchema->Item(1));
    ssTables.sort();
    EXPECT_EQ(ssTables, QStringList({ QStringLiteral("customer [6]"), QStringLiteral("measure [22]"),
                                      QStringLiteral("order_items [6]"), QStringLiteral("orders [6]") }));
    EXPECT_EQ(Children(pSchema->Item(3)), QStringList { QStringLiteral("order_summary [6]") });
    EXPECT_EQ(pSchema->Item(3)->Item(0)->Data()->GetObjectType(), QStringLiteral("MATERIALIZED VIEW"));

    // Both nodes are expanded before the filter is set, so that the checks below can tell whether
    // the reload keeps the table folder open and leaves the view folder closed.
    pSchema->Expand();
    pSchema->Item(1)->Expand();
    // Text between two slashes is a regular expression that ignores case. ^ORD keeps orders and
    // order_items and drops customer and measure; of the two functions only order_total is left.
    schema.SetFilter(QStringLiteral("/^ORD/"));
    ssTables = Children(pSchema->Item(1));
    ssTables.sort();
    EXPECT_EQ(ssTables, QStringList({ QStringLiteral("order_items [6]"), QStringLiteral("orders [6]") }));
    EXPECT_EQ(pSchema->Item(5)->Text(), QStringLiteral("ストアドプロシージャ (1)"));
    EXPECT_TRUE(pSchema->Item(1)->Expanded());
    EXPECT_FALSE(pSchema->Item(2)->Expanded());

    // A lone slash is a plain substring, found in no name here.
    schema.SetFilter(QStringLiteral("/"));
    // With no match the text loses its count altogether instead of showing a zero.
    EXPECT_EQ(pSchema->Item(1)->Text(), QStringLiteral("テーブル"));
    EXPECT_FALSE(pSchema->Item(1)->HasChildren());
    m_Connection->ExecuteSQL(QStringLiteral("DROP SCHEMA b7ctree CASCADE"));
}

TEST_F(SchemaContentsTest, MariaDBTablesAndViews)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Open(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my),
         { QStringLiteral("DROP VIEW IF EXISTS b7c_order_view"), QStringLiteral("DROP TABLE IF EXISTS b7c_orders"),
           QStringLiteral("CREATE TABLE b7c_orders (id int PRIMARY KEY)"),
           QStringLiteral("CREATE VIEW b7c_order_view AS SELECT id FROM b7c_orders") });
    TSqlExItemSC &schema = Schema(my.Database());
    ASSERT_TRUE(schema.Open());
    // The database belongs to the server's configuration and may hold other tables, so the filter
    // narrows the folders to this test's objects. Without slashes it is a plain substring.
    schema.SetFilter(QStringLiteral("b7c_"));
    const TDBTreeNode *pSchema = schema.GetTreeNode();
    EXPECT_EQ(Children(pSchema->Item(1)), QStringList { QStringLiteral("b7c_orders [6]") });
    EXPECT_EQ(Children(pSchema->Item(2)), QStringList { QStringLiteral("b7c_order_view [6]") });
    m_Connection->ExecuteSQL(QStringLiteral("DROP VIEW b7c_order_view"));
    m_Connection->ExecuteSQL(QStringLiteral("DROP TABLE b7c_orders"));
}

TEST_F(SchemaContentsTest, SQLiteFileTablesAndViews)
{
    QTemporaryDir dir;
    // The file does not exist yet, and CreateForce=True has it created on connecting.
    Open(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + dir.filePath(QStringLiteral("t.sqlite3")),
         { QStringLiteral("CREATE TABLE orders (id integer PRIMARY KEY)"), QStringLiteral("CREATE TABLE customer (id integer)"),
           QStringLiteral("CREATE VIEW order_view AS SELECT id FROM orders") });
    const QStringList ssSchemas = m_Connection->CreateSchemaList();
    // Uses the schema name the connection itself reports, or an empty one if it reports none.
    TSqlExItemSC &schema = Schema(ssSchemas.isEmpty() ? QString() : ssSchemas.first());
    ASSERT_TRUE(schema.Open());
    const TDBTreeNode *pSchema = schema.GetTreeNode();
    // No filter is needed, as the new file holds only the objects made above.
    EXPECT_EQ(pSchema->Item(1)->Text(), QStringLiteral("テーブル (2)"));
    EXPECT_EQ(Children(pSchema->Item(2)), QStringList { QStringLiteral("order_view [6]") });
}

TEST_F(SchemaContentsTest, FirebirdTablesAndViews)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("b7c_tree.fdb"));
    // Removes a database left by an earlier run, which would otherwise be in the way of creating
    // it again. The server and the test must see the folder under the same path.
    QFile::remove(sFile);
    CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(sFile), fb.User(), fb.Password());
    // A failed ASSERT inside a helper returns only from that helper, so the test has to check for
    // it here before it tries to connect.
    ASSERT_FALSE(HasFatalFailure());
    Open(velqtest::NativeServerDefinition(QStringLiteral("Interbase"), fb, sFile),
         { QStringLiteral("CREATE TABLE b7c_orders (id int NOT NULL PRIMARY KEY)"),
           QStringLiteral("CREATE VIEW b7c_order_view AS SELECT id FROM b7c_orders") });
    TSqlExItemSC &schema = Schema(QString());
    ASSERT_TRUE(schema.Open());
    // The names are stored in upper case, so this lower-case pattern matches them only because the
    // filter ignores case.
    schema.SetFilter(QStringLiteral("/^b7c_/"));
    const TDBTreeNode *pSchema = schema.GetTreeNode();
    EXPECT_EQ(Children(pSchema->Item(1)), QStringList { QStringLiteral("b7c_orders [6]") });
    EXPECT_EQ(Children(pSchema->Item(2)), QStringList { QStringLiteral("b7c_order_view [6]") });
    // Disconnects first so that the server lets go of the file before it is deleted.
    m_Connection->Disconnect();
    QFile::remove(sFile);
}
