/*
 * Runs the Redshift operation's catalog queries against a live PostgreSQL server. Open connects
 * and rebuilds a parent and a child table with a known set of constraints; the test then passes
 * that connection to m_Op, which is separate from the operation the connection itself uses. The
 * results are checked for foreign keys, constraints and tables, and last for which schemas count
 * as system schemas.
 */
#include "LiveVendorTest.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "support/QtPrinters.h"

// The Redshift operations read the information_schema views, which a
// PostgreSQL server has as well.
class LiveRedshiftTest : public LiveVendorTest
{
protected:
    TKqExConnection &Open(const velqtest::TServerInfo &Server)
    {
        TKqExConnection &connection = Connect(PostgresDefinition(Server));
        // The child goes first, because the server refuses to drop a table that a foreign key
        // still refers to.
        for (const char *sSql : { "drop table if exists rs_child", "drop table if exists rs_parent",
                 "create table rs_parent (x int, y int, primary key (x, y))",
                 "create table rs_child (id int primary key, a int, b int, constraint rs_u unique (a, b), "
                 "constraint rs_ck check (a > 0), constraint rs_fk foreign key (a, b) references rs_parent (x, y) "
                 "on delete cascade)" })
            connection.ExecuteSQL(QLatin1String(sSql));
        return connection;
    }

    TDBVendorOp_Redshift m_Op;
};

TEST_F(LiveRedshiftTest, ForeignKeysConstraintsAndTablesFromTheViews)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg);

    // The referenced table comes first, the referring one second. An empty second name, as used
    // below, leaves the referring side open.
    const auto keys
        = m_Op.CreateFkList(connection, QStringLiteral("public.rs_parent"), QStringLiteral("public.rs_child"));
    ASSERT_EQ(keys->Count(), 1);
    const auto key = keys->GetFkInfo(0);
    EXPECT_EQ(key->FkName, QStringLiteral("rs_fk"));
    EXPECT_EQ(key->FkTableName, QStringLiteral("rs_child"));
    // The order matters: a pairs with x and b with y, as in the key's definition.
    EXPECT_EQ(key->FkColumns, QStringLiteral("a,b"));
    EXPECT_EQ(key->PkSchemaName, QStringLiteral("public"));
    EXPECT_EQ(key->PkTableName, QStringLiteral("rs_parent"));
    EXPECT_EQ(key->PkColumns, QStringLiteral("x,y"));
    // The rules stay empty even though the key is declared with "on delete cascade".
    EXPECT_TRUE(key->DeleteRule.isEmpty());
    EXPECT_TRUE(key->UpdateRule.isEmpty());
    EXPECT_EQ(m_Op.CreateFkList(connection, QStringLiteral("public.rs_child"), QString())->Count(), 0);

    const auto constraints = m_Op.CreateConstraintList(connection, QStringLiteral("public.rs_child"));
    QStringList lines;
    for (qsizetype i = 0; i < constraints->Count(); ++i) {
        const auto info = constraints->GetConstraintInfo(i);
        // The server also lists its NOT NULL checks.
        if (info->ConstraintName.startsWith(QLatin1String("rs_")))
            lines << info->ConstraintType + u':' + info->ConstraintName + u':' + info->ConstraintContents;
    }
    // The order of the list is part of the check: by type, CHECK before PRIMARY KEY before UNIQUE.
    EXPECT_EQ(lines, QStringList({ "CHECK:rs_ck:((a > 0))", "PRIMARY KEY:rs_child_pkey:id", "UNIQUE:rs_u:a,b" }));

    const auto tables = m_Op.CreateTableList(connection, QStringLiteral("public"), false, false);
    const auto child = tables->GetTableInfo(QStringLiteral("public.rs_child"));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->SchemaName, QStringLiteral("public"));
    EXPECT_FALSE(child->IsView());

    // Only the pg_ schemas are system schemas, not every one beginning with "pg".
    connection.ExecuteSQL(QStringLiteral("create schema if not exists pgx_rs"));
    // In a LIKE pattern an underscore matches any character, so a plain pg_% would also hide
    // pgx_rs.
    connection.ExecuteSQL(QStringLiteral("create table if not exists pgx_rs.t1 (a int)"));
    const auto userTables = m_Op.CreateTableList(connection, QString(), false, true);
    EXPECT_TRUE(userTables->GetTableInfo(QStringLiteral("pgx_rs.t1")));
    EXPECT_FALSE(userTables->GetTableInfo(QStringLiteral("pg_catalog.pg_class")));
    EXPECT_FALSE(userTables->GetTableInfo(QStringLiteral("information_schema.tables")));
}
