/*
 * Runs the backup and restore directives on a real SQLite file, from script text to the rows left
 * in the table. The fixture gives each test a new database, and RunDirectiveScript applies a
 * statement's directives before running it and restores afterwards. A backup before a drop copies
 * table t into "$$t"; a restore after the create copies the rows back and drops "$$t". The tests
 * follow that temporary table through success, absence and collision.
 */
#include "ConnectionDirectivesScript.h"
#include "core/VelqError.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A fresh SQLite file database served by the SQLite operations.
class DirectivesSQLiteTest : public NativeProviderTest
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        TKqExConnection &connection = NewConnection(
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("d.db")));
        // The operations are set before connecting, so the connection works with them from the
        // start.
        connection.SetVendorOp(&m_VendorOp);
        connection.Connect();
        m_pConnection = &connection;
    }

    TKqExConnection &Conn() { return *m_pConnection; }

private:
    TDBVendorOp_SQLite m_VendorOp;
    TKqExConnection *m_pConnection = nullptr;
};

} // namespace

TEST_F(DirectivesSQLiteTest, RecreatedTableKeepsItsRowsOverTheSharedColumns)
{
    // The old and new table share id and name, which match although one is written Name. The
    // column old is lost with the first table, and added takes its default of 7 for both restored
    // rows.
    const QStringList ssWarnings = RunDirectiveScript(Conn(),
        QStringLiteral("create table t (id integer, Name varchar(10), old integer);\n"
                       "insert into t values (1, 'a', 9), (2, 'b', 9);\n"
                       "--* BackupToTempTable\n"
                       "drop table if exists t;\n"
                       "-- *RestoreFromTempTable\n"
                       "create table if not exists t (id integer, name varchar(10), added integer default 7);\n"));
    EXPECT_TRUE(ssWarnings.isEmpty());
    EXPECT_EQ(Column(Conn(), QStringLiteral("select id || ',' || name || ',' || added from t order by id")),
        QStringList({ "1,a,7", "2,b,7" }));
    // The query throws because a completed restore has dropped the temporary table.
    EXPECT_THROW(Conn().Query1(QStringLiteral("select 1 from \"$$t\"")), std::exception);
}

TEST_F(DirectivesSQLiteTest, BackupOfAMissingTableCopiesNothingAndAKeptTempTableStopsTheDrop)
{
    // With "if exists", a missing table is not an error for the backup: no copy is made and the
    // drop runs as usual.
    RunDirectiveScript(Conn(), QStringLiteral("--*BackupToTempTable\ndrop table if exists nothere;\n"));
    EXPECT_THROW(Conn().Query1(QStringLiteral("select 1 from \"$$nothere\"")), std::exception);

    // No restore is marked here, so "$$t" stays behind with the row 5 while the new t is empty.
    RunDirectiveScript(Conn(),
        QStringLiteral("create table t (a integer);\ninsert into t values (5);\n--*BackupToTempTable\ndrop table t;\n"
                       "create table t (a integer);\n"));
    try {
        RunDirectiveScript(Conn(), QStringLiteral("--*BackupToTempTable\ndrop table t;\n"));
        FAIL() << "the second backup ran";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("既にテンポラリテーブル(\"$$t\")が存在する"))) << e.what();
    }
    // The directive throws before its statement is executed, so t was not dropped. The 0 counts
    // the rows of the empty second table; a missing table would throw.
    EXPECT_EQ(Conn().Query1(QStringLiteral("select count(*) from t")), QStringLiteral("0"));

    // The restore's temporary table was dropped by hand: nothing to restore,
    // and the user hears why.
    Conn().ExecuteSQL(QStringLiteral("drop table \"$$t\""));
    // The create still runs; the absent temporary table yields one warning and no exception.
    const QStringList ssWarnings = RunDirectiveScript(
        Conn(), QStringLiteral("drop table t;\n--*RestoreFromTempTable\ncreate table t (a int);\n"));
    ASSERT_EQ(ssWarnings.size(), 1);
    EXPECT_TRUE(ssWarnings[0].contains(QLatin1String("(\"$$t\")")));
}
