/*
 * Tests the engine's caching against a live server. Open connects and builds two schemas, Request
 * runs one assist request, and NewLines reads the log to show which catalog reads that request
 * caused. Most checks therefore work in pairs: a call to NewLines marks the present end of the
 * log, a request follows, and the next call tells whether anything was read. The tests cover
 * sharing, changes of schema and options, cancelled schemas, replaced connections and a busy
 * connection.
 */
#include "AssistTestSupport.h"
#include "core/Logger.h"
#include "db/connection/KqDBException.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "support/TestServers.h"

#include <QFile>

namespace {

// Code assist over a live PostgreSQL database: two schemas of the test's own
// (tests of this file run side by side on one server), the first current.
// The connection logs into a file of the test so that catalog statements and
// the enumeration lines can be counted.
class SQLCodeAssistDBTest : public NativeProviderTest
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_sLogFile = m_Dir.filePath(QStringLiteral("velq.log"));
        m_Logger.Start(m_sLogFile);
        const TKqOption &o = GlobalOption();
        // All options that the tests touch are saved, since they are global to the process and
        // would otherwise carry over into later tests.
        m_Saved = { o.SqlAssistEnumSP, o.SqlAssistEnumAllSchema, o.SqlAssistEnumSystemTable, o.SqlAssistEnumColumnType,
            o.SqlAssistEnumColumnComment, o.SqlAssistEnumTableComment, o.SqlFormatCaseIdentifier };
        TKqOption &opt = GlobalOption();
        opt.SqlAssistEnumSP = true;
        opt.SqlAssistEnumAllSchema = true;
        opt.SqlAssistEnumSystemTable = false;
        opt.SqlAssistEnumColumnType = true;
        opt.SqlAssistEnumColumnComment = false;
        opt.SqlAssistEnumTableComment = true;
        opt.SqlFormatCaseIdentifier = sfcNoproc;
        const QString sTest = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The number depends on the test's name alone, so a later run finds the schemas that a
        // broken run left behind, while tests running side by side use different names. The
        // remainder keeps it to five digits at most.
        m_sA = QStringLiteral("ca%1_a").arg(qHash(sTest) % 100000);
        m_sB = QStringLiteral("ca%1_b").arg(qHash(sTest) % 100000);
    }

    void TearDown() override
    {
        // Engines go first, because they refer to the connection that is released below.
        TSQLCodeAssistDB::ClearCodeAssistList();
        // Empty if the test ended before a connection was opened; there is nothing to drop then.
        if (m_Connection) {
            try {
                // One statement for both schemas; cascade takes the tables, the view and the
                // function with them.
                m_Connection->ExecuteSQL(QStringLiteral("drop schema if exists %1, %2 cascade").arg(m_sA, m_sB));
            } catch (const std::exception &) {
                // Left for the next run's set-up to drop.
            }
        }
        m_Connection.reset();
        TKqOption &opt = GlobalOption();
        opt.SqlAssistEnumSP = m_Saved.bSP;
        opt.SqlAssistEnumAllSchema = m_Saved.bAllSchema;
        opt.SqlAssistEnumSystemTable = m_Saved.bSystemTable;
        opt.SqlAssistEnumColumnType = m_Saved.bColumnType;
        opt.SqlAssistEnumColumnComment = m_Saved.bColumnComment;
        opt.SqlAssistEnumTableComment = m_Saved.bTableComment;
        opt.SqlFormatCaseIdentifier = m_Saved.CaseIdentifier;
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
    }

    // A connection named sName with the two schemas made afresh, the first
    // one current.
    TKqExConnection &Open(const velqtest::TServerInfo &Server, const QString &sName = QStringLiteral("pgassist"))
    {
        auto owned = std::make_unique<TKqExConnection>();
        // Stays valid after owned is moved at the end, as the move hands over the pointer and
        // leaves the object where it is.
        TKqExConnection &connection = *owned;
        connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        // Engines are found again by this name, which is why a reconnect under the same name meets
        // the same engine.
        connection.SetDatabaseName(sName);
        // Set before connecting, so that statements sent during the connect can be logged too.
        connection.SetLogger(&m_Logger);
        connection.Connect();
        // While an earlier connection is still held, its schemas are kept as they are. After a
        // reset of m_Connection they are dropped and made again.
        if (!m_Connection) {
            // Clears what a broken run may have left; without it the create statements would fail
            // on existing schemas.
            connection.ExecuteSQL(QStringLiteral("drop schema if exists %1, %2 cascade").arg(m_sA, m_sB));
            connection.ExecuteSQL(QStringLiteral("create schema %1").arg(m_sA));
            connection.ExecuteSQL(QStringLiteral("create schema %1").arg(m_sB));
            // The three columns differ on purpose of the checks: a primary key, a not null column
            // and a nullable one.
            connection.ExecuteSQL(QStringLiteral("create table %1.emp (empno int primary key, ename varchar(40) "
                                                 "not null, deptno int)")
                                      .arg(m_sA));
            connection.ExecuteSQL(QStringLiteral("comment on table %1.emp is 'Employees'").arg(m_sA));
            connection.ExecuteSQL(QStringLiteral("create view %1.emp_v as select * from %1.emp").arg(m_sA));
            connection.ExecuteSQL(
                QStringLiteral("create function %1.calc_tax(n int) returns int as 'select n' language sql").arg(m_sA));
            connection.ExecuteSQL(QStringLiteral("create table %1.orders (order_id int primary key)").arg(m_sB));
        }
        SetSearchPath(connection, m_sA);
        // Only now does the fixture take over. If a statement above throws, owned closes the new
        // connection and the member keeps its former value; a connection held before is freed
        // here.
        m_Connection = std::move(owned);
        return connection;
    }

    // As a SQL window would change it: the statement, then a query.
    void SetSearchPath(TKqExConnection &Connection, const QString &sSchema)
    {
        Connection.ExecuteSQL(QStringLiteral("set search_path to ") + sSchema);
        Connection.Query1(QStringLiteral("select 1"));
    }

    std::unique_ptr<TCodeListupList> Request(TKqExConnection &Connection, const QString &sText)
    {
        // Looks the engine up anew each time, so requests after a clear or a reconnect get the
        // engine that is current then.
        return RunAssist(TSQLCodeAssistDB::GetCodeAssist(Connection), sText);
    }

    // The lines logged since the last call that contain sPart.
    QStringList NewLines(const QString &sPart)
    {
        // The logger is stopped so that the file is complete when read, then started again on the
        // same file. Line counting relies on the restart continuing that file.
        m_Logger.Terminate();
        m_Logger.Start(m_sLogFile);
        QFile file(m_sLogFile);
        QStringList found;
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
            // Starts behind the lines of earlier calls. Those are passed over whether they matched
            // or not, so a call with another sPart cannot get them back.
            for (qsizetype i = m_nLinesSeen; i < lines.size(); ++i) {
                if (lines.at(i).contains(sPart))
                    found << lines.at(i).mid(lines.at(i).indexOf(sPart));
            }
            // The text ends in a line break, so the last piece is empty and not counted. Two lines
            // give three pieces and a count of 2, and the next scan begins at index 2, where the
            // next line will stand.
            m_nLinesSeen = lines.size() - 1;
        }
        return found;
    }

    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    TLogger m_Logger;
    QString m_sLogFile;
    qsizetype m_nLinesSeen = 0;
    QString m_sA;
    QString m_sB;
    std::unique_ptr<TKqExConnection> m_Connection;
    TFakeShellServices m_Shell;

private:
    struct
    {
        bool bSP;
        bool bAllSchema;
        bool bSystemTable;
        bool bColumnType;
        bool bColumnComment;
        bool bTableComment;
        TSqlFormatCase CaseIdentifier;
    } m_Saved {};
};

TEST_F(SQLCodeAssistDBTest, WindowsShareOneEngineAndItsCatalogReads)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(server);
    TSQLCodeAssistDB &first = TSQLCodeAssistDB::GetCodeAssist(connection);
    // Compares addresses: a second lookup must give the very same engine, not an equal one.
    EXPECT_EQ(&TSQLCodeAssistDB::GetCodeAssist(connection), &first);

    const QString sText = QStringLiteral("select e.| from emp e");
    const auto list = Request(connection, sText);
    EXPECT_EQ(CodesOf(*list, 0), QStringList({ "empno" }));
    EXPECT_EQ(CodesOf(*list, 10), QStringList({ "ename" }));
    // The result is dropped; the call only moves the mark past the reads of the first request.
    NewLines(QStringLiteral("CreateResultSet_Meta:Start"));

    // The second window's request reads nothing more from the catalog.
    const auto again = Request(connection, QStringLiteral("select * from |"));
    EXPECT_TRUE(CodesOf(*again, 2).contains("emp"));
    const auto columns = Request(connection, sText);
    EXPECT_EQ(CodesOf(*columns, 0), QStringList({ "empno" }));
    // Covers both requests since the mark, the table list as well as the repeated column list.
    EXPECT_EQ(NewLines(QStringLiteral("CreateResultSet_Meta:Start")), QStringList());

    // A table of the current schema, with and without its schema; its comment.
    const TAssistNameList &tables = first.TalbeSortedList();
    EXPECT_TRUE(tables.Contains(m_sA + QStringLiteral(".emp")));
    EXPECT_TRUE(tables.Contains(QStringLiteral("emp")));
    const TCodeListupItem *emp = FindCode(*again, QStringLiteral("emp"));
    ASSERT_NE(emp, nullptr);
    // The kind comes first, then the comment from the catalog, which is offered because the table
    // comment option is on.
    EXPECT_EQ(emp->Comment, "<Table> Employees");
    const TCodeListupItem *view = FindCode(*again, QStringLiteral("emp_v"));
    ASSERT_NE(view, nullptr);
    // Pictures tell the kinds apart: 2 for a table, 3 for a view and 9 for a function.
    EXPECT_EQ(view->ImageIdx, 3);
    const TCodeListupItem *function = FindCode(*again, QStringLiteral("calc_tax"));
    ASSERT_NE(function, nullptr);
    EXPECT_TRUE(function->Comment.startsWith(QStringLiteral("<Function>"))) << function->Comment.toStdString();
    EXPECT_EQ(function->ImageIdx, 9);
}

TEST_F(SQLCodeAssistDBTest, SchemaChangeAndOptionsDecideWhenCachesAreRebuilt)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(server);
    Request(connection, QStringLiteral("select * from |"));
    // Asks only that this schema is among those read, as the same request may read others.
    EXPECT_TRUE(NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start"))
                    .contains(QStringLiteral("TSQLCodeAssistDB.EnumTable start (schema=") + m_sA + u')'));

    // Another search path, set elsewhere: cleared and read for the new schema.
    SetSearchPath(connection, m_sB);
    const auto list = Request(connection, QStringLiteral("select * from |"));
    EXPECT_TRUE(NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start"))
                    .contains(QStringLiteral("TSQLCodeAssistDB.EnumTable start (schema=") + m_sB + u')'));
    EXPECT_TRUE(CodesOf(*list, 2).contains("orders"));
    // The former schema's table must be gone from the bare names; a cache kept across the change
    // would still offer it.
    EXPECT_FALSE(CodesOf(*list, 2).contains("emp"));

    // This option affects how columns are shown, so changing it must not cost a new table read.
    GlobalOption().SqlAssistEnumColumnType = false;
    Request(connection, QStringLiteral("select * from |"));
    EXPECT_TRUE(NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start")).isEmpty());

    // This one changes which tables belong in the list, so the cached tables are no longer valid
    // and are read again.
    GlobalOption().SqlAssistEnumSystemTable = true;
    Request(connection, QStringLiteral("select * from |"));
    EXPECT_FALSE(NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start")).isEmpty());
}

TEST_F(SQLCodeAssistDBTest, OtherSchemasOnlyWithAllSchemas)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(server);
    GlobalOption().SqlAssistEnumAllSchema = false;
    const auto list = Request(connection, m_sB + QStringLiteral(".|"));
    // The shorter text matches both the start and the cancel lines of an enumeration.
    const QStringList lines = NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable"));
    // Ends in a space because the elapsed time follows, which differs from run to run and is
    // checked only by its ending.
    const QString sCancel = QStringLiteral("TSQLCodeAssistDB.EnumTable cancel (schema=") + m_sB + QStringLiteral(") ");
    ASSERT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QString &s) { return s.startsWith(sCancel); }), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("ms")));
    EXPECT_TRUE(CodesOf(*list, 2).isEmpty());

    GlobalOption().SqlAssistEnumAllSchema = true;
    // Asked of the same connection without clearing anything: the cancelled schema must not have
    // been remembered as an empty one.
    EXPECT_EQ(CodesOf(*Request(connection, m_sB + QStringLiteral(".|")), 2), QStringList({ "orders" }));
}

TEST_F(SQLCodeAssistDBTest, ClosedDatabaseAndFreedConnection)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(server);
    Request(connection, QStringLiteral("select * from |"));
    // Moves the mark past the first read, so that the lines found below can only come from the new
    // engine.
    NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start"));

    // Closing the database frees its engine: the next one starts empty.
    TSQLCodeAssistDB::DeleteCodeAssist(connection);
    Request(connection, QStringLiteral("select * from |"));
    EXPECT_FALSE(NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start")).isEmpty());

    // A reconnect makes a new connection object of the same name; the engine
    // follows it instead of the freed one.
    TSQLCodeAssistDB &engine = TSQLCodeAssistDB::GetCodeAssist(connection);
    // Frees the object behind the reference connection, which must not be used from here on. The
    // engine itself lives on.
    m_Connection.reset();
    // As m_Connection is empty, this makes the schemas afresh as well as the connection.
    TKqExConnection &again = Open(server);
    const auto list = Request(again, QStringLiteral("select * from |"));
    EXPECT_EQ(&TSQLCodeAssistDB::GetCodeAssist(again), &engine);
    // The address of the engine is unchanged, so its connection has to be checked on its own.
    EXPECT_EQ(engine.Connection(), &again);
    EXPECT_TRUE(CodesOf(*list, 2).contains("emp"));
    // The tables are read again although the name is the same, so what was cached for the old
    // connection is not reused.
    EXPECT_FALSE(NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start")).isEmpty());
}

TEST_F(SQLCodeAssistDBTest, BusyConnectionRefusesTheRequestAndCachesStayUsable)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = Open(server);
    // Loads the current schema first, so that the later log check can tell kept tables from newly
    // read ones.
    EXPECT_TRUE(CodesOf(*Request(connection, QStringLiteral("select * from |")), 2).contains("emp"));
    NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start"));
    {
        // Holds the connection as busy until the end of this block. If it lasted longer, the
        // request after the block would be refused as well.
        const TKqBusyReservation busy = connection.ReserveBusy();
        try {
            // Needs the second schema, which has not been loaded yet; an answer from the cache
            // would never reach the busy connection.
            Request(connection, m_sB + QStringLiteral(".|"));
            // Reached only if the request returns normally, and then fails the test.
            ADD_FAILURE() << "no busy error";
        } catch (const TKqDBException &e) {
            EXPECT_EQ(e.Message(), KqConnectionText::BusySql());
        }
    }
    // The loaded schema is not read again; the refused one is.
    EXPECT_EQ(CodesOf(*Request(connection, m_sB + QStringLiteral(".|")), 2), QStringList({ "orders" }));
    // The mark was set before the refused request, so this covers both. A single start line means
    // that the refused one ended before its read began, and that the first schema was served from
    // the cache.
    EXPECT_EQ(NewLines(QStringLiteral("TSQLCodeAssistDB.EnumTable start")),
        QStringList({ QStringLiteral("TSQLCodeAssistDB.EnumTable start (schema=") + m_sB + u')' }));
}

} // namespace
