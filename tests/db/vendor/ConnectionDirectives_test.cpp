/*
 * Checks which SQL the backup and restore directives send, and in what order, using a fake server
 * that records statements and plays back prepared answers or errors. Backup goes from a DROP TABLE
 * text to the vendor's copy statement. Restore takes two steps: the directive stores source and
 * destination names in the TSqlData, and RestoreFromTempTable later uses them to copy the shared
 * columns. The helpers at the top set up these steps, and the tests compare statements, messages
 * and warnings.
 */
#include "FakeVendorConnection.h"
#include "core/VelqError.h"
#include "db/vendor/ConnectionDirectives.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MongoDB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Only EVelqError is turned into text; another exception type passes through and fails the test.
// The fixed text for "no error" makes a missing exception show up as a message mismatch.
QString ErrorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

TSqlData Statement(const QString &sSql)
{
    TSqlData data;
    data.SetSql(sSql);
    return data;
}

// Runs the directive on the statement and answers the statements sent.
QStringList Backup(TDBVendorOp &VendorOp, const QString &sSql)
{
    TFakeVendorConnection fake(&VendorOp);
    TSqlData data = Statement(sSql);
    // Goes through the general entry point, so finding the directive by its name, with a line
    // break after it, is covered too. The drop statement itself is not executed here, so only the
    // directive's own SQL is recorded.
    ApplySqlDirectives(fake.Connection(), QStringLiteral("BackupToTempTable\r\n"), data);
    return fake.Server().Sqls();
}

// A result with columns and no rows, which is what the "where 1=2" and "where 0=1" queries are
// sent to obtain.
TCannedResult Columns(const QStringList &ssNames)
{
    TCannedResult result;
    for (const QString &sName : ssNames)
        result.Column(sName);
    return result;
}

// A restore of "create table <sDest>" with the temporary and new table's
// columns laid down.
struct TRestore
{
    // Applying the directive runs no copy; it only leaves the table names and the restore mark in
    // data, ready for Run.
    explicit TRestore(TDBVendorOp &VendorOp, const QString &sCreate)
        : fake(&VendorOp)
    {
        data = Statement(sCreate);
        ApplySqlDirectives(fake.Connection(), QStringLiteral("RestoreFromTempTable"), data);
    }

    void Run()
    {
        // Clearing first makes the recorded statements start at index 0 on each Run, so one object
        // can be run twice. The warnings are not cleared and add up.
        fake.Server().ClearStatements();
        RestoreFromTempTable(fake.Connection(), data, [this](const QString &s) { ssWarnings << s; });
    }

    TFakeVendorConnection fake;
    TSqlData data;
    QStringList ssWarnings;
};

} // namespace

TEST(ConnectionDirectives, BackupCopiesWithEachProductsStatement)
{
    TDBVendorOp_MySQL mySql(true);
    TDBVendorOp_SQLServer sqlServer;
    TDBVendorOp_DB2_AS400 db2;
    TDBVendorOp_Oracle oracle;
    TDBVendorOp_SQLite sqlite;
    // In each row the $$ goes in front of the table part only, and the schema stays as written.
    // The new name is quoted even when the original was not: S . T becomes S."$$T", with the
    // comment, the blanks around the dot and the semicolon gone.
    const struct
    {
        // A reference, so that the calls reach the overrides of each product's class.
        TDBVendorOp &VendorOp;
        const char *pszSql;
        const char *pszCopy;
    } cases[] = {
        { mySql, "drop table t", "create table `$$t` (select * from t)" },
        { sqlServer, "DROP TABLE [dbo].[Order Details]",
            "select * into [dbo].[$$Order Details] from [dbo].[Order Details]" },
        { db2, "drop /* c */ table S . T;", "create table S.\"$$T\" as (select * from S.T) with data" },
        { oracle, "drop table \"Sales\".\"T x\"",
            "create table \"Sales\".\"$$T x\" as select * from \"Sales\".\"T x\"" },
        { sqlite, "drop table t", "create table \"$$t\" as select * from t" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Backup(c.VendorOp, QString::fromUtf8(c.pszSql)), QStringList({ QString::fromUtf8(c.pszCopy) }))
            << c.pszSql;
}

TEST(ConnectionDirectives, BadStatementsAndProductsAreRefusedBeforeAnythingRuns)
{
    TDBVendorOp base;
    TDBVendorOp_IB_FB firebird;
    TDBVendorOp_MongoDB mongo;
    const QString sNotDrop = QStringLiteral("BackupToTempTable 疑似命令はDROP TABLEステートメントでのみ使用できます。");
    const QString sDropParse = QStringLiteral("BackupToTempTable 疑似命令でDROP TABLE構文のパースに失敗しました。");
    const QString sRefused = QStringLiteral("BackupToTempTable 疑似命令に対応できないRDBMSです。");
    // The first two rows are no DROP TABLE at all. The next three are, but cannot be parsed: "if"
    // lacks "exists", the name is missing, or no name follows the dot. The last two parse well but
    // belong to products without a backup.
    const struct
    {
        TDBVendorOp &VendorOp;
        const char *pszSql;
        const QString &sMessage;
    } cases[] = {
        { base, "select * from t", sNotDrop },
        { base, "drop view v", sNotDrop },
        { base, "drop table if t", sDropParse },
        { base, "drop table", sDropParse },
        { base, "drop table s.(x)", sDropParse },
        { firebird, "drop table t", sRefused },
        { mongo, "drop table t", sRefused },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection fake(&c.VendorOp);
        TSqlData data = Statement(QString::fromUtf8(c.pszSql));
        EXPECT_EQ(ErrorOf([&] { ApplyBackupToTempTableDirective(fake.Connection(), QString(), data); }), c.sMessage)
            << c.pszSql;
        // The refusal must come before any statement is sent, or a rejected directive could leave
        // a half-made copy.
        EXPECT_TRUE(fake.Server().Sqls().isEmpty()) << c.pszSql;
    }

    const QString sNotCreate
        = QStringLiteral("RestoreFromTempTable 疑似命令はCREATE TABLEステートメントでのみ使用できます。");
    const QString sCreateParse
        = QStringLiteral("RestoreFromTempTable 疑似命令でCREATE TABLE構文のパースに失敗しました。");
    TFakeVendorConnection fake(&base);
    // Five words between "create" and "table" are too many to count as a CREATE TABLE, while the
    // two of "create global temporary table" are accepted further down. "if exists" without "not"
    // is recognised as CREATE TABLE but fails to parse.
    for (const auto &[pszSql, sMessage] :
        { std::pair { "create view v as select 1", sNotCreate }, std::pair { "insert into t values (1)", sNotCreate },
            std::pair { "create a b c d e table t (x int)", sNotCreate },
            std::pair { "create table if exists t (x int)", sCreateParse } }) {
        TSqlData data = Statement(QString::fromUtf8(pszSql));
        EXPECT_EQ(ErrorOf([&] { ApplyRestoreFromTempTableDirective(fake.Connection(), QString(), data); }), sMessage)
            << pszSql;
        // The mark stays off after an error, so a caller that tests it will not try a restore.
        EXPECT_FALSE(data.RestoreFromTempTable());
    }

    TSqlData data = Statement(QStringLiteral("create global temporary table if not exists s.t (x int)"));
    ApplyRestoreFromTempTableDirective(fake.Connection(), QString(), data);
    EXPECT_TRUE(data.RestoreFromTempTable());
    // The source is the destination with $$ put before the table part: s.t is restored from
    // s."$$t". The words "if not exists" do not end up in either name.
    EXPECT_EQ(data.RestoreFromTempSrcTable(), QStringLiteral("s.\"$$t\""));
    EXPECT_EQ(data.RestoreFromTempDestTable(), QStringLiteral("s.t"));
}

TEST(ConnectionDirectives, BackupProbesIfExistsAndExplainsAFailedCopy)
{
    TDBVendorOp base;
    {
        TFakeVendorConnection fake(&base);
        // "if exists" makes the backup probe the table with a query that returns no rows. A
        // failing probe means that there is nothing to save, so no copy is tried and no error is
        // raised.
        fake.Server().FailOn(QStringLiteral("select 1 from t where 1=2"), QStringLiteral("no such table"));
        TSqlData data = Statement(QStringLiteral("drop table if exists t"));
        ApplyBackupToTempTableDirective(fake.Connection(), QString(), data);
        EXPECT_EQ(fake.Server().Sqls(), QStringList({ "select 1 from t where 1=2" }));
    }
    {
        TFakeVendorConnection fake(&base);
        // The fragment matches both forms of the copy statement, so each attempt fails. The query
        // on "$$t" then succeeds, which tells the backup that a leftover table is the cause and
        // selects the longer message.
        fake.Server().FailOn(QStringLiteral("create table"), QStringLiteral("relation \"$$t\" already exists"));
        TSqlData data = Statement(QStringLiteral("drop table if exists t"));
        EXPECT_EQ(ErrorOf([&] { ApplyBackupToTempTableDirective(fake.Connection(), QString(), data); }),
            QStringLiteral("既にテンポラリテーブル(\"$$t\")が存在するためBackupToTempTableは失敗しました。\r\r"
                           "\"drop table \"$$t\"\"でテンポラリテーブルを削除するか、BackupToTempTable "
                           "疑似命令の記述を削除してください。"));
        // The order is the probe, the plain copy, the "with data" form as second attempt, and last
        // the look at the temporary table.
        EXPECT_EQ(fake.Server().Sqls(),
            QStringList({ "select 1 from t where 1=2", "create table \"$$t\" as select * from t",
                "create table \"$$t\" as (select * from t) with data", "select 1 from \"$$t\"" }));
    }
    {
        TFakeVendorConnection fake(&base);
        // Here the temporary table cannot be read either, so the general message is used. The two
        // copy errors are kept apart by their text: the second form has "as (select", which the
        // fragment "as select" does not match. The message must carry the first error and not that
        // of the fallback.
        fake.Server().FailOn(QStringLiteral("select 1 from \"$$t\""), QStringLiteral("no temp"));
        fake.Server().FailOn(QStringLiteral("with data"), QStringLiteral("second"));
        fake.Server().FailOn(QStringLiteral("as select"), QStringLiteral("first"));
        TSqlData data = Statement(QStringLiteral("drop table t"));
        EXPECT_EQ(ErrorOf([&] { ApplyBackupToTempTableDirective(fake.Connection(), QString(), data); }),
            QStringLiteral("BackupToTempTable 疑似命令の実行に失敗しました。\r\rfirst"));
    }
}

TEST(ConnectionDirectives, RestoreCopiesSharedColumnsWithIdentityInsertOnSqlServer)
{
    TDBVendorOp_SQLServer sqlServer;
    TRestore restore(sqlServer, QStringLiteral("create table [dbo].[Orders] (id int identity, name varchar(9))"));
    TFakeVendorServer &server = restore.fake.Server();
    // The two column queries differ in their condition so that each can get its own answer: 1=2
    // asks the temporary table and 0=1 the new one. Shared are id and name, found without regard
    // to case. Old and New exist on one side only and are left out.
    server.AnswerQuery(QStringLiteral("where 1=2"), Columns({ "ID", "Name", "Old" }));
    server.AnswerQuery(QStringLiteral("where 0=1"), Columns({ "id", "New", "name" }));
    server.AnswerQuery(
        QStringLiteral("sys.columns"), TCannedResult().Column(QStringLiteral("n")).Row({ QStringLiteral("1") }));
    restore.Run();
    const QStringList ssSqls = server.Sqls();
    // Statements 2 and 6 are counted here but their text is not compared.
    ASSERT_EQ(ssSqls.size(), 8);
    EXPECT_EQ(ssSqls[0], QStringLiteral("select * from [dbo].[$$Orders] where 1=2"));
    EXPECT_EQ(ssSqls[1], QStringLiteral("select * from [dbo].[Orders] where 0=1"));
    // SQL Server rejects explicit values for an identity column unless this is on. The insert
    // follows at once, and the switch goes off again as the last statement.
    EXPECT_EQ(ssSqls[3], QStringLiteral("set IDENTITY_INSERT [dbo].[Orders] on"));
    // Columns come in the order of the new table, and each side uses its own spelling: [id] is
    // filled from [ID].
    EXPECT_EQ(ssSqls[4],
        QStringLiteral("insert into [dbo].[Orders]([id], [name]) select [ID], [Name] from [dbo].[$$Orders]"));
    EXPECT_EQ(ssSqls[5], QStringLiteral("drop table [dbo].[$$Orders]"));
    EXPECT_EQ(ssSqls[7], QStringLiteral("set IDENTITY_INSERT [dbo].[Orders] off"));
    EXPECT_TRUE(restore.ssWarnings.isEmpty());

    // A failed insert still switches identity insert off, then raises.
    server.FailOn(QStringLiteral("insert into"), QStringLiteral("duplicate key"));
    EXPECT_EQ(ErrorOf([&] { restore.Run(); }),
        QStringLiteral("RestoreFromTempTable 疑似命令の実行に失敗しました。 \r\rduplicate key"));
    EXPECT_EQ(server.Sqls().last(), QStringLiteral("set IDENTITY_INSERT [dbo].[Orders] off"));
    // After a failed insert the temporary table holds the only copy of the rows, so it must not be
    // dropped.
    EXPECT_FALSE(server.Sqls().contains(QStringLiteral("drop table [dbo].[$$Orders]")));
}

TEST(ConnectionDirectives, RestoreDropsWithPurgeOnOracleAndWarnsWhenNothingCanBeCopied)
{
    TDBVendorOp_Oracle oracle;
    {
        TRestore restore(oracle, QStringLiteral("create table T (A number)"));
        // The fragment "where" matches both column queries, so the temporary and the new table
        // report the same single column.
        restore.fake.Server().AnswerQuery(QStringLiteral("where"), Columns({ "A" }));
        restore.Run();
        // The first two statements are the column queries. Without "purge", Oracle would move the
        // dropped table to its recycle bin.
        EXPECT_EQ(restore.fake.Server().Sqls().mid(2),
            QStringList({ "insert into T(\"A\") select \"A\" from \"$$T\"", "drop table \"$$T\" purge" }));
    }
    {
        TRestore restore(oracle, QStringLiteral("create table T (A number)"));
        restore.fake.Server().FailOn(QStringLiteral("where 1=2"), QStringLiteral("table or view does not exist"));
        restore.Run();
        // The failed query, then the block that looks for its error's position.
        const QStringList ssSent = restore.fake.Server().Sqls();
        // Nothing is sent after the failure: no insert and no drop, just a warning that names the
        // temporary table.
        ASSERT_EQ(ssSent.size(), 2);
        EXPECT_TRUE(ssSent[1].startsWith(QLatin1String("begin if (false) then ")));
        ASSERT_EQ(restore.ssWarnings.size(), 1);
        EXPECT_TRUE(restore.ssWarnings[0].contains(QLatin1String("(\"$$T\")")));
    }
    {
        TRestore restore(oracle, QStringLiteral("create table T (B number)"));
        restore.fake.Server().AnswerQuery(QStringLiteral("where 1=2"), Columns({ "A" }));
        restore.fake.Server().AnswerQuery(QStringLiteral("where 0=1"), Columns({ "B" }));
        restore.Run();
        // A and B have nothing in common, so it ends after the two column queries. The temporary
        // table is kept, and the warning says so, because dropping it would lose the rows.
        EXPECT_EQ(restore.fake.Server().Sqls().size(), 2);
        EXPECT_EQ(restore.ssWarnings,
            QStringList({ "RestoreFromTempTable 疑似命令: テンポラリテーブル(\"$$T\")とTに共通の列がないため、"
                          "データを復元しませんでした。テンポラリテーブル(\"$$T\")は残っています。" }));
    }
}
