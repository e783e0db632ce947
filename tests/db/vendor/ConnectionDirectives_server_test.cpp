/*
 * Runs the backup and restore directives on live MariaDB, PostgreSQL and Firebird servers, where
 * key generation and vendor syntax matter. Each test opens a connection with its own vendor
 * operations, clears what an earlier run may have left, and sends a script through
 * RunDirectiveScript. The first two follow rows through drop, create and restore and then insert
 * one more row to see which key it gets. The Firebird test expects the backup to be refused with
 * the table left in place.
 */
#include "ConnectionDirectivesScript.h"
#include "core/VelqError.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// MySQL operations with the server's own name quotes, whatever the product
// class answers by itself.
class TBackquoteMySQLOp : public TDBVendorOp_MySQL
{
public:
    TBackquoteMySQLOp()
        : TDBVendorOp_MySQL(true)
    {
    }
    QString QuoteCharStart() override { return QStringLiteral("`"); }
    QString QuoteCharEnd() override { return QStringLiteral("`"); }
};

class DirectivesServerTest : public NativeProviderTest
{
protected:
    // The connection receives the address of VendorOp and not a copy, so callers pass an object
    // that they keep themselves. It is set before connecting.
    TKqExConnection &Open(const QString &sDefinition, TDBVendorOp &VendorOp)
    {
        TKqExConnection &connection = NewConnection(sDefinition);
        connection.SetVendorOp(&VendorOp);
        connection.Connect();
        return connection;
    }

    static QString ServerDefinition(const char *pszProvider, const velqtest::TServerInfo &Server)
    {
        // The multi-argument arg fills all places in one pass, so a "%1" inside a password or name
        // is not taken for a place to fill.
        return QStringLiteral("ProviderName=%1;ServerName=%2;Port=%3;Database=%4;UserName=%5;Password=%6")
            .arg(QLatin1String(pszProvider), Server.Host(), QString::number(Server.Port()), Server.Database(),
                Server.User(), Server.Password());
    }
};

} // namespace

TEST_F(DirectivesServerTest, MariaDbCopiesWithCreateTableSelect)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TBackquoteMySQLOp vendorOp;
    TKqExConnection &c = Open(ServerDefinition("MySQL", my), vendorOp);
    // Both names are cleared: a leftover `$$s3t` from an aborted run would make the backup refuse
    // to start.
    c.ExecuteSQL(QStringLiteral("drop table if exists s3t, `$$s3t`"));

    // The rows get ids 1 and 2, go through `$$s3t` and keep those ids in the new table. The insert
    // after the restore must then get 3, and extra, which the old table lacked, takes its default
    // 4.
    const QStringList ssWarnings = RunDirectiveScript(c,
        QStringLiteral("create table s3t (id int auto_increment primary key, name varchar(9));\n"
                       "insert into s3t (name) values ('a'), ('b');\n"
                       "--* BackupToTempTable\n"
                       "drop table s3t;\n"
                       "--* RestoreFromTempTable\n"
                       "create table s3t (id int auto_increment primary key, Name varchar(9), extra int default 4);\n"
                       "insert into s3t (name) values ('c');\n"));
    EXPECT_TRUE(ssWarnings.isEmpty());
    EXPECT_EQ(Column(c, QStringLiteral("select concat(id, ',', name, ',', extra) from s3t order by id")),
        QStringList({ "1,a,4", "2,b,4", "3,c,4" }));
    // A count of 0 shows that the restore dropped its temporary table.
    EXPECT_EQ(c.Query1(QStringLiteral("select count(*) from information_schema.tables "
                                      "where table_schema = database() and table_name = '$$s3t'")),
        QStringLiteral("0"));
    c.ExecuteSQL(QStringLiteral("drop table s3t"));
}

TEST_F(DirectivesServerTest, PostgreSqlSequencesContinueAfterTheRestoredRows)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    TKqExConnection &c = Open(ServerDefinition("PostgreSQL", pg), vendorOp);
    c.ExecuteSQL(QStringLiteral("drop schema if exists s3dir cascade"));
    c.ExecuteSQL(QStringLiteral("create schema s3dir"));

    // Explicit ids do not advance the sequence behind a serial column, so after restoring 5 and 9
    // a new table would start again at 1. The last insert checks that the sequences were moved on:
    // id continues with 10 after 9, and code with 3 after 2. The quoted table name and the changed
    // case of NAME go through the same run.
    const QStringList ssWarnings = RunDirectiveScript(c,
        QStringLiteral("create table s3dir.\"Orders\" (id serial primary key, code int generated always as identity, "
                       "name text);\n"
                       "insert into s3dir.\"Orders\" (id, name) values (5, 'a'), (9, 'b');\n"
                       "--* BackupToTempTable\n"
                       "drop table s3dir.\"Orders\";\n"
                       "--* RestoreFromTempTable\n"
                       "create table s3dir.\"Orders\" (id serial primary key, code int generated always as identity, "
                       "NAME text, note text default 'n');\n"
                       "insert into s3dir.\"Orders\" (name) values ('c');\n"));
    EXPECT_TRUE(ssWarnings.isEmpty());
    EXPECT_EQ(Column(c,
                  QStringLiteral("select id || ',' || code || ',' || name || ',' || note from s3dir.\"Orders\" "
                                 "order by id")),
        QStringList({ "5,1,a,n", "9,2,b,n", "10,3,c,n" }));
    // The one table left in the schema is "Orders"; a remaining temporary table would make it 2.
    EXPECT_EQ(
        c.Query1(QStringLiteral("select count(*) from pg_tables where schemaname = 's3dir'")), QStringLiteral("1"));
    c.ExecuteSQL(QStringLiteral("drop schema s3dir cascade"));
}

TEST_F(DirectivesServerTest, FirebirdRefusesTheBackupAndKeepsTheTable)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("s3_directives.fdb"));
    QFile::remove(sFile);
    CreateFirebirdDatabase(sFile, QStringLiteral("SYSDBA"), QString());
    // A fatal failure in the helper above does not end this test by itself.
    ASSERT_FALSE(HasFatalFailure());
    TDBVendorOp_IB_FB vendorOp;
    TKqExConnection &c = Open(QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Database=") + sFile, vendorOp);
    c.ExecuteSQL(QStringLiteral("create table s3t (a int)"));
    // ADD_FAILURE does not leave the test as FAIL would, so the table is still examined below even
    // if the backup wrongly ran.
    try {
        RunDirectiveScript(c, QStringLiteral("--* BackupToTempTable\ndrop table s3t;\n"));
        ADD_FAILURE() << "the backup ran";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("BackupToTempTable 疑似命令に対応できないRDBMSです。"));
    }
    // The table never had rows, so 0 is the right count. What matters is that the query succeeds,
    // because the drop must not have been executed.
    EXPECT_EQ(c.Query1(QStringLiteral("select count(*) from s3t")), QStringLiteral("0"));
}
