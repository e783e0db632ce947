/*
 * Tests on real databases how a table name typed by hand is resolved when its columns are read,
 * and how comments are written. The probes that the connection logged show whether the name worked
 * at once or had to be quoted and tried again. PostgreSQL needs the second try for a mixed-case
 * name, SQLite does not.
 */
#include "LiveVendorTest.h"
#include "db/connection/ColumnList.h"

namespace {

// The column probes sent, as the connection logged them.
QStringList Probes(const QStringList &LogLines)
{
    QStringList probes;
    for (const QString &sLine : LogLines) {
        // Cutting at the logged marker leaves the bare statement, so the tests can compare whole
        // probes.
        if (sLine.contains(QLatin1String("CreateResultSet_:select * from")))
            probes << sLine.section(QLatin1String("CreateResultSet_:"), 1);
    }
    return probes;
}

} // namespace

TEST_F(LiveVendorTest, MixedCaseTableTypedBareIsReadThroughTheRequotedRetry)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    connection.ExecuteSQL(QStringLiteral("drop table if exists public.\"VqMixedProbe\""));
    connection.ExecuteSQL(
        QStringLiteral("create table public.\"VqMixedProbe\" (\"Id\" integer primary key, name text)"));
    TDBVendorOp &vendorOp = *connection.VendorOp();

    // PostgreSQL folds an unquoted name to lower case and finds no vqmixedprobe, so the first
    // probe fails. The condition 0=1 returns the columns without reading a row.
    const auto columns = vendorOp.CreateTableColumnList(connection, QStringLiteral("public.VqMixedProbe"));
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumnInfo(0)->Name(), QStringLiteral("Id"));
    // The key was found under the rebuilt name.
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("Id"));
    EXPECT_EQ(Probes(LogLines()),
        QStringList({ QStringLiteral("select * from public.VqMixedProbe where 0=1"),
            QStringLiteral("select * from public.\"VqMixedProbe\" where 0=1") }));

    // The failed first probe leaves an open transaction usable.
    connection.BeginTrans();
    connection.ExecuteSQL(QStringLiteral("insert into public.\"VqMixedProbe\" values (1, 'a')"));
    EXPECT_EQ(vendorOp.CreateTableColumnList(connection, QStringLiteral("public.VqMixedProbe"))->Count(), 2);
    // In PostgreSQL a failed statement blocks the rest of its transaction. Getting 1 back shows
    // that the transaction still works and has kept the inserted row.
    EXPECT_EQ(connection.Query1(QStringLiteral("select count(*) from public.\"VqMixedProbe\"")), QStringLiteral("1"));
    connection.RollbackTrans();
    connection.ExecuteSQL(QStringLiteral("drop table public.\"VqMixedProbe\""));
}

TEST_F(LiveVendorTest, TableCommentReadsBackFromTheCatalog)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    connection.ExecuteSQL(QStringLiteral("drop table if exists public.\"VqComment\""));
    connection.ExecuteSQL(QStringLiteral("create table public.\"VqComment\" (id integer)"));
    connection.VendorOp()->SetTableComment(connection, QStringLiteral("public.\"VqComment\""), QStringLiteral("it's"));
    connection.VendorOp()->SetTableColumnComment(
        connection, QStringLiteral("public.\"VqComment\""), QStringLiteral("id"), QStringLiteral("c:\\d"));
    // Asks the catalog functions directly, so the written text is checked apart from the
    // operations' own reading. The apostrophe and the backslash have to arrive unchanged.
    EXPECT_EQ(connection.Query1(QStringLiteral("select obj_description('public.\"VqComment\"'::regclass, 'pg_class')")),
        QStringLiteral("it's"));
    EXPECT_EQ(connection.Query1(QStringLiteral("select col_description('public.\"VqComment\"'::regclass, 1)")),
        QStringLiteral("c:\\d"));
    connection.ExecuteSQL(QStringLiteral("drop table public.\"VqComment\""));
}

TEST_F(LiveVendorTest, SQLiteNamesNeedNoRetry)
{
    TKqExConnection &connection = Connect(SQLiteDefinition());
    connection.ExecuteSQL(QStringLiteral("create table MixedCase (Id integer primary key, Name text)"));
    const auto columns = connection.VendorOp()->CreateTableColumnList(connection, QStringLiteral("mixedcase"));
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumnInfo(1)->Name(), QStringLiteral("Name"));
    // SQLite ignores case in table names, so mixedcase finds MixedCase with the first and only
    // probe.
    EXPECT_EQ(Probes(LogLines()), QStringList { QStringLiteral("select * from mixedcase where 0=1") });
}
