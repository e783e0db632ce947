/*
 * These tests run the MySQL vendor code against a real MariaDB server, once through the native
 * connection and once through ODBC, and expect the same results from both. Set-up installs the
 * connection provider and vendor objects, then creates a database whose name is derived from the
 * test name; tear-down drops it and puts the previous provider back. Each test creates its objects
 * by plain SQL, reads them through the vendor object and compares the result with the server's own
 * wording. Options that change how a vendor object works are set before the connection that should
 * follow them is opened.
 */
#include "MySqlVendorFixture.h"
#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/ProcList.h"
#include "db/connection/SqlErrorInfo.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/TestServers.h"

#include <QCryptographicHash>

namespace {

// A way to the throwaway MariaDB server.
struct TMySqlRoute
{
    // Names the route in failure output and becomes the suffix of the test name.
    const char *sName;
    // Key under which the settings of the test server for this route are looked up.
    const char *sEnv;
    // The definition of a connection to the server's velq database.
    QString (*Definition)(const velqtest::TServerInfo &Server);
    // Must match the provider that Register installs, because tear-down uses this kind to put the
    // earlier factory back.
    TKqConnectionProviderKind Kind;
    // Installs the provider and hands back the factory that was registered before it.
    TKqConnectionProviderFactory (*Register)();
};

// GoogleTest finds this overload by argument lookup and prints the route's name instead of the raw
// bytes of the struct.
void PrintTo(const TMySqlRoute &Route, std::ostream *os)
{
    *os << Route.sName;
}

// The data source name comes from the server settings, and host and port are left to the ODBC
// configuration behind it.
QString OdbcDefinition(const velqtest::TServerInfo &Server)
{
    return QStringLiteral("__ConnectionType=ODBC;DataSource=") + Server.Value(QStringLiteral("dsn"))
        + QStringLiteral(";UserName=") + Server.User() + QStringLiteral(";Password=") + Server.Password();
}

QString NativeDefinition(const velqtest::TServerInfo &Server)
{
    return QStringLiteral("__ConnectionType=Internal;")
        + velqtest::NativeServerDefinition(QStringLiteral("MySQL"), Server);
}

const TMySqlRoute kRoutes[] = {
    { "native", velqtest::kMySql, NativeDefinition, cpkInternal, TKqNativeConnectionProvider::Register },
    { "odbc", velqtest::kOdbcMySql, OdbcDefinition, cpkOdbc, RegisterOdbcConnectionProvider },
};

// Each test works in a database of its own, so tests may run side by side.
class MySqlServerTest : public ::testing::TestWithParam<TMySqlRoute>
{
protected:
    void SetUp() override
    {
        // If set-up ends early here, GoogleTest still runs TearDown, which is why that method
        // copes with an empty database name, no connections and no saved factory.
        VELQ_TEST_SERVER(server, GetParam().sEnv);
        m_Server = server;
        m_PreviousFactory = GetParam().Register();
        m_VendorOps->Install();
        // For a parameterised test the name includes the route, as in
        // CommentsSourcesAndPlans/native, so the two routes hash to different databases. The hash
        // is cut to 16 hex digits, giving a fixed 19-character name with the prefix, well within
        // the 64 characters MySQL allows.
        const QByteArray name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_sDatabase = QStringLiteral("v3_")
            + QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(16));
        TKqExConnection &connection = Open();
        // An aborted run can leave the database behind under the same name, so it is dropped
        // before it is created.
        connection.ExecuteSQL(QLatin1String("drop database if exists ") + m_sDatabase);
        connection.ExecuteSQL(
            QLatin1String("create database ") + m_sDatabase + QLatin1String(" character set utf8mb4"));
        Use(connection);
    }
    void TearDown() override
    {
        // The drop needs a live connection, so it has to come before the list is cleared.
        if (!m_sDatabase.isEmpty() && !m_lstConnections.empty()) {
            try {
                m_lstConnections.front()->ExecuteSQL(QLatin1String("drop database if exists ") + m_sDatabase);
            } catch (const std::exception &e) {
                // Records the failure without leaving the method, so the connections are still
                // closed and the factory is still restored.
                ADD_FAILURE() << e.what();
            }
        }
        // Connections are destroyed while the provider that made them is still the registered one.
        m_lstConnections.clear();
        if (m_PreviousFactory)
            RegisterConnectionProvider(GetParam().Kind, m_PreviousFactory);
    }

    // A new connection to the server, its vendor object chosen as it
    // connects.
    TKqExConnection &Open(bool bReadOnly = false)
    {
        auto connection = std::make_unique<TKqExConnection>();
        connection->SetDatabaseName(QStringLiteral("mysql"));
        connection->SetConnectionString(GetParam().Definition(m_Server));
        // Name, definition and read-only flag must all be set before Connect, as they decide how
        // the session is opened.
        connection->SetIsReadOnly(bReadOnly);
        connection->Connect();
        // The list owns the connections through pointers. References returned earlier therefore
        // stay valid when a further Open makes the vector grow.
        m_lstConnections.push_back(std::move(connection));
        return *m_lstConnections.back();
    }
    // A new connection has no current database, so a test that uses bare table names on it must
    // call this first.
    void Use(TKqExConnection &Connection) { Connection.ExecuteSQL(QLatin1String("use ") + m_sDatabase); }
    // The first connection, working in the test's database.
    TKqExConnection &Conn() { return *m_lstConnections.front(); }
    // Throws instead of returning null, so that a wrongly chosen vendor object ends the test with
    // a clear message.
    static TDBVendorOp_MySQL &VendorOf(TKqExConnection &Connection)
    {
        auto *vendor = dynamic_cast<TDBVendorOp_MySQL *>(Connection.VendorOp());
        if (!vendor)
            throw EVelqError(QStringLiteral("no MySQL vendor object"));
        return *vendor;
    }
    // Qualifies a table with the test's database, the form expected by vendor objects that use
    // schemas.
    QString Full(const char *sTable) { return m_sDatabase + u'.' + QLatin1String(sTable); }
    void Run(std::initializer_list<const char *> Statements)
    {
        for (const char *sSql : Statements)
            Conn().ExecuteSQL(QString::fromUtf8(sSql));
    }

    TMySqlOptionScope m_Options;
    velqtest::TServerInfo m_Server;
    TKqConnectionProviderFactory m_PreviousFactory;
    // Declared before the connections, so it is destroyed after them, since each connection works
    // with a vendor object.
    std::unique_ptr<TDBVendorOpList> m_VendorOps = TDBVendorOpList::CreateDefault();
    QString m_sDatabase;
    std::vector<std::unique_ptr<TKqExConnection>> m_lstConnections;
};

// Covers the kinds of default that are easy to confuse: text, numbers, none at all, an explicit
// null, the text 'NULL', a function call and a virtual column. In column b the C++ escapes leave
// two backslashes in the SQL, which the server reads as one, so the stored value is it's \x.
const char *const kColumnTable
    = "create table tdef (id int(11) unsigned not null auto_increment primary key, a varchar(20) default 'abc',"
      " b varchar(20) default 'it''s \\\\x', c int default 0, e timestamp null, f timestamp not null default"
      " current_timestamp on update current_timestamp, g varchar(10) default null, h varchar(10) not null,"
      " v int as (c + 1) virtual, dc decimal(10,2) default 3.50, nl varchar(5) default 'NULL') comment 'columns'";

} // namespace

TEST_P(MySqlServerTest, SessionIsSetUpOnceAndReplayedAfterAReset)
{
    // POSIX zone strings count westwards, so JST-9 means nine hours ahead of UTC and must be sent
    // as +09:00. The zone is set before Open because the session is prepared while connecting; the
    // connection made in SetUp is too early for it.
    const TScopedTimeZone zone("JST-9");
    TKqExConnection &connection = Open();
    TDBVendorOp_MySQL &vendor = VendorOf(connection);
    EXPECT_TRUE(vendor.UsingSchema());
    // The list must hold exactly one statement, which shows that connecting did not record the
    // set-up twice.
    EXPECT_EQ(connection.MySQLSessionData(), QStringList { QStringLiteral("SET time_zone = '+09:00'") });
    EXPECT_EQ(connection.Query1(QStringLiteral("select @@time_zone")), QStringLiteral("+09:00"));
    EXPECT_EQ(vendor.GetRDBMSName(connection), QStringLiteral("MariaDB"));

    // Changes the zone directly to stand in for a session that lost its settings. The replay must
    // bring +09:00 back from the recorded statement.
    connection.ExecuteSQL(QStringLiteral("SET time_zone = '+00:00'"));
    vendor.ReproductionSessionData(connection);
    EXPECT_EQ(connection.Query1(QStringLiteral("select @@time_zone")), QStringLiteral("+09:00"));

    // Sends the bytes 0a ff through the server and back as hex, which shows that the expression is
    // a valid literal and keeps a byte that is not text.
    EXPECT_EQ(
        connection.Query1(QLatin1String("select hex(") + vendor.BinaryToExpression(QByteArray::fromHex("0aff")) + u')'),
        QStringLiteral("0AFF"));
    // FORM is accepted as an alias of 2, so the parser stops at t, which is on the third line of
    // the statement. The line number must be picked out of the server's message.
    EXPECT_ANY_THROW(connection.ExecuteSQL(QStringLiteral("select 1,\n2\nFORM t")));
    EXPECT_EQ(connection.GetLastError().Line, 3) << connection.GetLastError().ErrorMessage.toStdString();

    // The option is changed first and a new connection opened after it, so that the new vendor
    // object is created under the changed setting.
    GlobalOption().MySqlUsingSchema = false;
    EXPECT_FALSE(VendorOf(Open()).UsingSchema());
}

TEST_P(MySqlServerTest, ReadOnlyDefinitionsCannotWriteAndSetUpKeepsAnOpenTransaction)
{
    // The table is made on the writable connection, so the insert below can fail for no other
    // reason than the read-only session.
    Run({ "create table t (a int)" });
    TKqExConnection &readOnly = Open(true);
    Use(readOnly);
    EXPECT_ANY_THROW(readOnly.ExecuteSQL(QStringLiteral("insert into t values (1)")));

    // If ValidateDriver committed or reconnected, the row would be saved or the transaction lost.
    // A count of 0 after the rollback shows that the insert was still part of the open
    // transaction.
    Conn().BeginTrans();
    Conn().ExecuteSQL(QStringLiteral("insert into t values (2)"));
    ASSERT_TRUE(VendorOf(Conn()).ValidateDriver(Conn()));
    Conn().RollbackTrans();
    EXPECT_EQ(Conn().Query1(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
}

// Column details can be read for one table or for a whole schema at once. The first path is
// checked against fixed values, then the second against the first, so a difference between them
// shows up by column.
TEST_P(MySqlServerTest, ColumnsAgreeOnBothPathsWithTheirKeys)
{
    Run({ kColumnTable, "create unique index ix_a on tdef (a)" });
    TDBVendorOp_MySQL &vendor = VendorOf(Conn());
    const auto list = vendor.CreateTableColumnDetailList(Conn(), Full("tdef"));
    // Defaults are expected as SQL expressions, not as values. That keeps the text 'NULL' of nl in
    // quotes and apart from the bare null of e, and keeps the doubled quote and backslash in b.
    // The type also carries auto_increment and the on update clause, and v shows a marker in place
    // of its type.
    const struct
    {
        const char *sName;
        const char *sType;
        bool bNotNull;
        const char *sDefault;
    } expected[] = {
        { "id", "int(11) unsigned auto_increment", true, "" },
        { "a", "varchar(20)", false, "'abc'" },
        { "b", "varchar(20)", false, "'it''s \\\\x'" },
        { "c", "int(11)", false, "0" },
        { "e", "timestamp", false, "null" },
        { "f", "timestamp on update CURRENT_TIMESTAMP", true, "current_timestamp()" },
        { "g", "varchar(10)", false, "" },
        { "h", "varchar(10)", true, "" },
        { "v", "<Virtual column>", false, "" },
        { "dc", "decimal(10,2)", false, "'3.50'" },
        { "nl", "varchar(5)", false, "'NULL'" },
    };
    // Stops the test on a different count, since the loop below indexes the expected array by the
    // list's own length.
    ASSERT_EQ(list->Count(), std::size(expected));
    for (qsizetype i = 0; i < list->Count(); ++i) {
        const auto column = list->GetColumnInfo(i);
        EXPECT_EQ(column->Name(), QLatin1String(expected[i].sName));
        EXPECT_EQ(column->DataType(), QLatin1String(expected[i].sType)) << expected[i].sName;
        EXPECT_EQ(column->IsNotNull(), expected[i].bNotNull) << expected[i].sName;
        EXPECT_EQ(column->DefalutValue(), QString::fromUtf8(expected[i].sDefault)) << expected[i].sName;
    }
    EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("id"));

    // The dictionary is keyed by the qualified table name, so the lookup uses the same form as the
    // single-table call.
    const TColumnListDictionary dictionary = vendor.CreateSchemaColumnListDictionary(Conn(), m_sDatabase, true, true);
    ASSERT_TRUE(dictionary.contains(Full("tdef")));
    const auto schemaWide = dictionary.value(Full("tdef"));
    ASSERT_EQ(schemaWide->Count(), list->Count());
    for (qsizetype i = 0; i < list->Count(); ++i) {
        const auto a = list->GetColumnInfo(i);
        const auto b = schemaWide->GetColumnInfo(i);
        EXPECT_EQ(b->Name(), a->Name());
        EXPECT_EQ(b->DataType(), a->DataType()) << a->Name().toStdString();
        EXPECT_EQ(b->IsNotNull(), a->IsNotNull()) << a->Name().toStdString();
        EXPECT_EQ(b->DefalutValue(), a->DefalutValue()) << a->Name().toStdString();
        EXPECT_EQ(b->IsVirtualColumn(), a->IsVirtualColumn()) << a->Name().toStdString();
    }
    EXPECT_EQ(schemaWide->PrimaryKeys(), QStringLiteral("id"));

    // Switches the primary key lookup away from information_schema. Both ways must name the same
    // column.
    GlobalOption().MySqlUsingPkFromInformation_schema = false;
    EXPECT_EQ(vendor.GetTablePrimaryKey(Conn(), Full("tdef")), QStringLiteral("id"));

    const auto indexes = vendor.CreateIndexList(Conn(), Full("tdef"));
    // The table has two indexes, the primary key and ix_a, and the primary key is expected first.
    ASSERT_EQ(indexes->Count(), 2);
    EXPECT_TRUE(indexes->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_TRUE(indexes->GetIndexInfo(1)->IsUnique());
}

TEST_P(MySqlServerTest, RoutinesKeysConstraintsTriggersAndEngines)
{
    // The statements depend on their order: p needs its two-column key before c can refer to it,
    // and c must exist before the trigger.
    Run({ "create table p (x int, y int, primary key (x, y))",
        "create table c (id int primary key, a int, b int, u int unique, check (a >= 0),"
        " constraint fk1 foreign key (a, b) references p (x, y) on delete cascade)",
        "create trigger trg_bi before insert on c for each row set new.u = new.id",
        "create procedure pr(in a int) begin select a; end", "create function fn(a int) returns int return a + 1" });
    TDBVendorOp_MySQL &vendor = VendorOf(Conn());

    const auto procs = vendor.CreateProcedureList(Conn(), m_sDatabase);
    EXPECT_EQ(procs->ProcList().Keys(), QStringList({ Full("pr"), Full("fn") }));

    // The referenced table is passed first and the referring one second.
    const auto keys = vendor.CreateFkList(Conn(), Full("p"), Full("c"));
    ASSERT_EQ(keys->Count(), 1);
    // A key over two columns must come back as one entry with both sides in matching order, a to x
    // and b to y. One entry per column would make the count 2.
    EXPECT_EQ(keys->GetFkInfo(0)->FkColumns, QStringLiteral("a,b"));
    EXPECT_EQ(keys->GetFkInfo(0)->PkColumns, QStringLiteral("x,y"));
    EXPECT_EQ(keys->GetFkInfo(0)->DeleteRule, QStringLiteral("CASCADE"));

    // From here two vendor objects are compared: the first keeps working with schemas, while the
    // one opened now takes bare names within its current database.
    GlobalOption().MySqlUsingSchema = false;
    TKqExConnection &database = Open();
    Use(database);
    TDBVendorOp_MySQL &databaseVendor = VendorOf(database);
    ASSERT_FALSE(databaseVendor.UsingSchema());
    // With both names empty, the list covers the foreign keys of the current database, which here
    // is just fk1.
    const auto bareKeys = databaseVendor.CreateFkList(database, QString(), QString());
    ASSERT_EQ(bareKeys->Count(), 1);
    EXPECT_EQ(bareKeys->GetFkInfo(0)->FkName, QStringLiteral("fk1"));
    EXPECT_EQ(bareKeys->GetFkInfo(0)->FkColumns, QStringLiteral("a,b"));
    EXPECT_EQ(databaseVendor.CreateProcedureList(database, QString())->ProcList().Keys(),
        QStringList({ QStringLiteral("pr"), QStringLiteral("fn") }));

    const auto constraints = vendor.CreateConstraintList(Conn(), Full("c"));
    QStringList types;
    for (qsizetype i = 0; i < constraints->Count(); ++i)
        types << constraints->GetConstraintInfo(i)->ConstraintType;
    // Sorted because the order of the constraints is not part of what is checked. The foreign key
    // does not appear among the types; it is reported by the key list above.
    types.sort();
    EXPECT_EQ(types, QStringList({ QStringLiteral("CHECK"), QStringLiteral("PRIMARY KEY"), QStringLiteral("UNIQUE") }));
    EXPECT_EQ(databaseVendor.CreateConstraintList(database, QStringLiteral("c"))->Count(), constraints->Count());

    // Runs the same checks for both naming styles, each connection paired with the form of the
    // name that its vendor object expects.
    for (auto [connection, name] : { std::pair { &Conn(), Full("c") }, std::pair { &database, QStringLiteral("c") } }) {
        const auto triggers = VendorOf(*connection).CreateTriggerList(*connection, name);
        ASSERT_EQ(triggers->Count(), 1);
        EXPECT_EQ(triggers->GetTriggerInfo(0)->Timing, ttBeforeRow);
        EXPECT_TRUE(triggers->GetTriggerInfo(0)->UseInsert);
        EXPECT_FALSE(triggers->GetTriggerInfo(0)->UseUpdate);
    }

    // Engines are listed as admin objects. Collecting the non-empty comments shows that one
    // engine, InnoDB, carries the default mark, without fixing which other engines the server
    // offers.
    const auto engines = vendor.CreateAdminObjectList(Conn());
    QStringList comments;
    for (qsizetype i = 0; i < engines->Count(); ++i) {
        if (!engines->GetObjectInfo(i)->Comment.isEmpty())
            comments << engines->GetObjectInfo(i)->ObjectName + engines->GetObjectInfo(i)->Comment;
    }
    EXPECT_EQ(comments, QStringList { QStringLiteral("InnoDB(デフォルト)") });

    const QStringList properties = vendor.CreateExtendPropertyList(Conn(), Full("c"), QStringLiteral("TABLE"));
    EXPECT_TRUE(properties.contains(QStringLiteral("TABLE_NAME=c")));
    EXPECT_TRUE(properties.contains(QStringLiteral("ENGINE=InnoDB")));
}

TEST_P(MySqlServerTest, CommentsSourcesAndPlans)
{
    // The default of name contains a comma and the word comment, and its character set differs
    // from that of the database. Each would be damaged or lost if the column were not restated
    // exactly when its comment changes.
    Run({ "create table t (id int unsigned not null auto_increment primary key comment 'key',"
          " name varchar(20) character set latin1 not null default 'x, comment' comment 'old', a int)",
        "create procedure pr(in a int)\n  comment 'routine (x)'\nbegin\n  select a;\nend",
        "create view vv as select id from t" });
    TDBVendorOp_MySQL &vendor = VendorOf(Conn());

    const auto tables = vendor.CreateTableList(Conn(), m_sDatabase, false, true);
    // The expected keys hold the view as well as the table, so item 1 is the view.
    ASSERT_EQ(tables->TableList().Keys(), QStringList({ Full("t"), Full("vv") }));
    EXPECT_TRUE(tables->GetTableInfo(1)->IsView());
    const QString sView = vendor.GetSource(Conn(), Full("vv"), QStringLiteral("VIEW"), QString());
    EXPECT_TRUE(sView.contains(QLatin1String("`t`.`id` AS `id`"))) << sView.toStdString();

    // Asks for the column in upper case and uses a comment with quotes, to check name matching and
    // escaping on a real server.
    vendor.SetTableColumnComment(Conn(), Full("t"), QStringLiteral("NAME"), QStringLiteral("new 'one'"));
    // The auto_increment and unsigned attributes of id must survive this change, which the source
    // check further down confirms.
    vendor.SetTableColumnComment(Conn(), Full("t"), QStringLiteral("id"), QStringLiteral("ident"));
    vendor.SetTableColumnComment(Conn(), Full("t"), QStringLiteral("a"), QStringLiteral("plain"));
    vendor.SetTableComment(Conn(), Full("t"), QStringLiteral("table's"));
    const auto comments = vendor.CreateTableColumnComment(Conn(), Full("t"));
    EXPECT_EQ(comments->Get(QStringLiteral("name")), QStringLiteral("new 'one'"));
    EXPECT_EQ(comments->Get(QStringLiteral("id")), QStringLiteral("ident"));
    EXPECT_EQ(comments->Get(QStringLiteral("a")), QStringLiteral("plain"));
    EXPECT_EQ(vendor.CreateTableCommentList(Conn(), m_sDatabase)->Get(Full("t")), QStringLiteral("table's"));
    // An empty schema lists the tables of all databases, and the entry must be found under the
    // same qualified key.
    EXPECT_EQ(vendor.CreateTableCommentList(Conn(), QString())->Get(Full("t")), QStringLiteral("table's"));
    const QString sSource = vendor.GetSource(Conn(), Full("t"), QStringLiteral("TABLE"), QString());
    // The server fills in the display width, so int unsigned is printed as int(10) unsigned.
    for (const char *sPart : { "`name` varchar(20) CHARACTER SET latin1", "NOT NULL DEFAULT 'x, comment'",
             "`id` int(10) unsigned NOT NULL AUTO_INCREMENT" })
        EXPECT_TRUE(sSource.contains(QLatin1String(sPart))) << sPart << "\n" << sSource.toStdString();
    try {
        // The bare name t resolves through the connection's current database. The table is found
        // but has no column c, and the message repeats the name as it was passed.
        vendor.SetTableColumnComment(Conn(), QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("comment set error: t.c"));
    }

    const QString sRoutine = vendor.GetSource(Conn(), Full("pr"), QStringLiteral("PROCEDURE"), QString());
    // The host part of the definer depends on the server, so the text is checked from both ends
    // and the part between is left open.
    EXPECT_TRUE(sRoutine.startsWith(QLatin1String("CREATE DEFINER=`velq`@"))) << sRoutine.toStdString();
    // The routine's comment clause, with its own parentheses, stood between the parameters and the
    // body and must be gone from the source.
    EXPECT_TRUE(sRoutine.endsWith(QLatin1String(" PROCEDURE `pr`(in a int)\r\nbegin\n  select a;\nend\r\n")))
        << sRoutine.toStdString();

    TExplainTree tree;
    TExplainInfo info;
    // The grouping keeps the server from merging the subquery into the outer select, so the plan
    // really has a derived table.
    ASSERT_TRUE(vendor.GetExplain(
        Conn(), QStringLiteral("select * from (select a, count(*) from t group by a) x"), tree, info));
    // Three nodes are the root, the row that reads <derived2> and the row that fills it. The last
    // one must be a child of the second, which its parent pointer proves.
    ASSERT_EQ(tree.Count(), 3);
    const TExplainNode *derived = tree.GetItem(1);
    EXPECT_TRUE(derived->Text().contains(QLatin1String("<derived2>"))) << derived->Text().toStdString();
    EXPECT_EQ(tree.GetItem(2)->Parent(), derived);
    EXPECT_TRUE(tree.GetItem(2)->Text().startsWith(QLatin1String("DERIVED t ALL")))
        << tree.GetItem(2)->Text().toStdString();
}

// The generator turns the route into the suffix of each test name. Names must be unique and made
// of letters, digits or underscores, and they also feed the database name in SetUp.
INSTANTIATE_TEST_SUITE_P(Routes, MySqlServerTest, ::testing::ValuesIn(kRoutes),
    [](const ::testing::TestParamInfo<TMySqlRoute> &Info) { return std::string(Info.param.sName); });
