/*
 * Runs catalog questions against PostgreSQL, MariaDB and Firebird servers and checks both the
 * answers and whether they came from the connection's cache. The fixture installs the vendor
 * operations, opens connections that log to one file, and reads that file back to see which
 * statements were sent. The tests share a pattern: ask once, call NewStatements to move past what
 * is logged so far, ask again in another spelling, and expect no new statement.
 */
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QDir>
#include <QFile>

namespace {

// Connections through the native provider with the program's vendor list,
// each logging into a file of the test so that statements can be counted.
class ConnectionCatalogTest : public NativeProviderTest
{
protected:
    // The vendor list is installed and the logger started here, before a test body can open a
    // connection.
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_sLogFile = m_Dir.filePath(QStringLiteral("velq.log"));
        m_Logger.Start(m_sLogFile);
    }

    // The vendor list is released only after the base teardown has run, so it still exists during
    // that step.
    void TearDown() override
    {
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
    }

    // The logger is attached before Connect, so whatever the connection logs while connecting
    // lands in the file too. Tests that count statements therefore call NewStatements once first
    // and ignore the result.
    TKqExConnection &Open(const QString &sDefinition)
    {
        TKqExConnection &connection = NewConnection(sDefinition);
        connection.SetLogger(&m_Logger);
        connection.Connect();
        return connection;
    }

    static QString PostgreSQLDefinition(const velqtest::TServerInfo &Server)
    {
        return velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server);
    }

    static QString MySQLDefinition(const velqtest::TServerInfo &Server)
    {
        return velqtest::NativeServerDefinition(QStringLiteral("MySQL"), Server);
    }

    // The statements the connection has logged since the last call.
    QStringList NewStatements()
    {
        // Stopping the writer puts every buffered line into the file.
        m_Logger.Terminate();
        // Reading goes on from a line index counted from the top of the file, so this restart has
        // to append to the log and not empty it.
        m_Logger.Start(m_sLogFile);
        QFile file(m_sLogFile);
        QStringList statements;
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
            // Lines before m_nLinesSeen were handed out by earlier calls.
            for (qsizetype i = m_nLinesSeen; i < lines.size(); ++i) {
                // The marker is 20 characters long, so mid(nAt + 20) leaves just the SQL text.
                // Lines without it are ignored, and so are lines ending in "ms", which means a
                // statement that itself ends in these letters would not be counted.
                const qsizetype nAt = lines.at(i).indexOf(QLatin1String(" : CreateResultSet_:"));
                if (nAt >= 0 && !lines.at(i).endsWith(QLatin1String("ms")))
                    statements << lines.at(i).mid(nAt + 20);
            }
            // The text ends with a line break, so split yields an empty last element. Two logged
            // lines give a size of 3, and 2 is the index at which the next call must start.
            m_nLinesSeen = lines.size() - 1;
        }
        return statements;
    }

    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    TLogger m_Logger;
    QString m_sLogFile;
    // Index of the first log line not yet looked at; it only grows when the file could be opened.
    qsizetype m_nLinesSeen = 0;
};

TEST_F(ConnectionCatalogTest, PostgreSQLTablesAndNamesAreAskedOnce)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(PostgreSQLDefinition(pg));
    // Lays down two tables and a view in d5cat, one table needing quotes for its mixed case, and a
    // lower-case table in public that can be found without naming its schema.
    for (const char *sSql : { "DROP SCHEMA IF EXISTS d5cat CASCADE", "CREATE SCHEMA d5cat",
             "CREATE TABLE d5cat.orders (id int PRIMARY KEY, price numeric(10,2))",
             "CREATE TABLE d5cat.\"Mixed\" (id int)", "CREATE VIEW d5cat.order_view AS SELECT id FROM d5cat.orders",
             "DROP TABLE IF EXISTS public.d5_lower", "CREATE TABLE public.d5_lower (id int)" })
        connection.ExecuteSQL(QString::fromLatin1(sSql));
    NewStatements();

    // The count of 3 is the two tables plus the view; with the last argument false, the view is
    // left out and 2 remain. The second list is asked for as D5CAT and still sends nothing, so the
    // cache ignores case and serves the narrower list from the wider one.
    const std::unique_ptr<TTableList> tables = connection.CreateTableList(QStringLiteral("d5cat"), false, true);
    EXPECT_EQ(tables->Count(), 3);
    EXPECT_FALSE(NewStatements().isEmpty());
    EXPECT_EQ(connection.CreateTableList(QStringLiteral("D5CAT"), false, false)->Count(), 2);
    EXPECT_TRUE(NewStatements().isEmpty());
    // A list already handed out must keep its entries when the connection's cache is cleared.
    connection.ClearTableListCache();
    EXPECT_EQ(tables->GetTableInfo(QStringLiteral("d5cat.orders"))->TableName, QStringLiteral("orders"));

    // Typed in the wrong case, the name is found in the second pass; the
    // second question is answered from the cache.
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("D5_LOWER")), QStringLiteral("public.d5_lower"));
    EXPECT_FALSE(NewStatements().isEmpty());
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("d5_Lower")), QStringLiteral("public.d5_lower"));
    EXPECT_TRUE(NewStatements().isEmpty());
    // A name that needs quotes comes back with them. One that is not found is no error: it comes
    // back in upper case and unquoted, as the next check shows.
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("d5cat.MIXED")), QStringLiteral("d5cat.\"Mixed\""));
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("d5_nowhere")), QStringLiteral("D5_NOWHERE"));

    const std::unique_ptr<TIndexList> indexes = connection.CreateIndexList(QStringLiteral("d5cat.orders"));
    ASSERT_GE(indexes->Count(), 1);
    EXPECT_TRUE(indexes->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_EQ(connection.GetTablePrimaryKey(QStringLiteral("d5cat.orders")), QStringLiteral("id"));
}

TEST_F(ConnectionCatalogTest, PostgreSQLCurrentSchemaIsAskedOncePerResultSetQuery)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(PostgreSQLDefinition(pg));
    EXPECT_EQ(connection.GetCurrentSchema(), QStringLiteral("public"));
    // Drops the statements of connecting and of the first question, so that the check below sees
    // only later ones.
    NewStatements();
    EXPECT_EQ(connection.GetCurrentSchema(), QStringLiteral("public"));
    // A statement run through ExecuteSQL leaves the remembered schema valid. It also does not show
    // up in NewStatements, which picks out only the CreateResultSet_ lines.
    connection.ExecuteSQL(QStringLiteral("SET application_name = 'd5'"));
    EXPECT_EQ(connection.GetCurrentSchema(), QStringLiteral("public"));
    EXPECT_TRUE(NewStatements().isEmpty());

    // A result set query may have changed the schema, so the next question goes to the server
    // again. Two questions follow, but only one "select current_schema()" is logged, after the
    // SELECT 1 itself.
    connection.CreateResultSet(QStringLiteral("SELECT 1"));
    EXPECT_EQ(connection.GetCurrentSchema(), QStringLiteral("public"));
    EXPECT_EQ(connection.GetCurrentSchema(), QStringLiteral("public"));
    EXPECT_EQ(NewStatements(), (QStringList { QStringLiteral("SELECT 1"), QStringLiteral("select current_schema()") }));
}

TEST_F(ConnectionCatalogTest, MariaDBTablesNamesAndCurrentDatabaseAreAskedOnce)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(MySQLDefinition(my));
    for (const char *sSql : { "DROP TABLE IF EXISTS d5c_orders", "CREATE TABLE d5c_orders (id int PRIMARY KEY)" })
        connection.ExecuteSQL(QString::fromLatin1(sSql));
    // Databases are schemas or catalogs, as the vendor operations chose.
    const QString sDatabase = connection.GetCurrentSchema();
    EXPECT_TRUE(sDatabase.isEmpty() || sDatabase == my.Database());
    NewStatements();
    EXPECT_EQ(connection.GetCurrentSchema(), sDatabase);
    EXPECT_TRUE(NewStatements().isEmpty());

    // The database may hold other tables, so this test looks for its own table by name and does
    // not compare counts.
    const std::unique_ptr<TTableList> tables = connection.CreateTableList(sDatabase, false, true);
    const QString sFullName = connection.SafedFullObjectName(sDatabase, QStringLiteral("d5c_orders"));
    EXPECT_TRUE(tables->GetTableInfo(sFullName));
    NewStatements();
    // The upper-case database name must hit the list cached under the original spelling.
    EXPECT_TRUE(connection.CreateTableList(sDatabase.toUpper(), false, true)->GetTableInfo(sFullName));
    EXPECT_TRUE(NewStatements().isEmpty());

    // The first lookup may ask the server, and its statements are discarded. The second uses yet
    // another spelling and must be answered without any.
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("D5C_Orders")), sFullName);
    NewStatements();
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("d5c_ORDERS")), sFullName);
    EXPECT_TRUE(NewStatements().isEmpty());
    EXPECT_EQ(connection.GetTablePrimaryKey(sFullName), QStringLiteral("id"));
}

TEST_F(ConnectionCatalogTest, FirebirdTablesAndNamesAreAskedOnce)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("d5_connection.fdb"));
    // A file left by an earlier run would make creating the database or its tables fail.
    QFile::remove(sFile);
    CreateFirebirdDatabase(sFile, QStringLiteral("SYSDBA"), QString());
    // A fatal assertion inside a helper only leaves the helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    TKqExConnection &connection = Open(QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Database=") + sFile);
    // Firebird stores an unquoted name in upper case, so this table is D5_ORDERS and its column
    // ID. The quoted name below keeps its mixed case.
    connection.ExecuteSQL(QStringLiteral("CREATE TABLE d5_orders (id int NOT NULL PRIMARY KEY)"));
    connection.ExecuteSQL(QStringLiteral("CREATE TABLE \"D5_Mixed\" (id int)"));
    NewStatements();

    // There are no views in this database, so both settings of the last argument give the same two
    // tables.
    EXPECT_EQ(connection.CreateTableList(QString(), false, true)->Count(), 2);
    EXPECT_EQ(connection.CreateTableList(QString(), false, false)->Count(), 2);
    // Found only in the catalog's own spelling: the mixed-case name comes
    // back quoted, which a name that is not found never does.
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("d5_mixed")), QStringLiteral("\"D5_Mixed\""));
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("d5_Orders")), QStringLiteral("D5_ORDERS"));
    NewStatements();
    EXPECT_EQ(connection.NormalizeTableName(QStringLiteral("D5_orders")), QStringLiteral("D5_ORDERS"));
    // The second argument differs from the earlier calls, yet the cached list still serves it.
    EXPECT_EQ(connection.CreateTableList(QString(), true, true)->Count(), 2);
    EXPECT_TRUE(NewStatements().isEmpty());
    EXPECT_EQ(connection.GetTablePrimaryKey(QStringLiteral("D5_ORDERS")), QStringLiteral("ID"));
}

} // namespace
