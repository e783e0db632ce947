/*
 * Runs the PostgreSQL 7.2 operations against a live server and checks what they read from its
 * catalog: columns, indexes, tables, comments, routines and properties. Each test opens a
 * connection, builds its own small table through Open() and then calls m_Op directly with that
 * connection. The operations object is separate from whatever vendor the connection itself has
 * chosen.
 */
#include "LiveVendorTest.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/IndexList.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_PostgreSQL72.h"
#include "support/QtPrinters.h"

namespace {

// The old servers' operations called directly on a current server, whose
// catalog tables still hold what they read.
class LivePostgreSQL72Test : public LiveVendorTest
{
protected:
    // A table of the test's own (tests run in parallel on one server).
    TKqExConnection &Open(const velqtest::TServerInfo &Server, const char *sTable)
    {
        TKqExConnection &connection = Connect(PostgresDefinition(Server));
        // The drop comes first so that a table left by an earlier run does not make the create
        // fail. QString::arg fills every %1 in a statement, so the index name also carries the
        // table name and stays unique.
        for (const char *sSql : { "drop table if exists %1",
                 "create table %1 (id int primary key, name varchar(20) not null, "
                 "amount numeric(10,2), free varchar, code char(3), flags varbit(10))",
                 "create unique index %1_u on %1 (name, code)", "comment on table %1 is 'old table'",
                 "comment on column %1.name is 'the name'" })
            connection.ExecuteSQL(QString::fromLatin1(sSql).arg(QLatin1String(sTable)));
        return connection;
    }

    TDBVendorOp_PostgreSQL72 m_Op;
};

} // namespace

TEST_F(LivePostgreSQL72Test, ColumnsCarryTheirModifiersAndKey)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg, "pg72_cols");
    const auto columns = m_Op.CreateTableColumnDetailList(connection, QStringLiteral("\"pg72_cols\""));
    QStringList types;
    for (qsizetype i = 0; i < columns->Count(); ++i)
        types << columns->GetColumnInfo(i)->DataType();
    // Types appear under the server's internal names, so char(3) reads bpchar(3) and int reads
    // int4. A varchar declared without a length has no parentheses.
    EXPECT_EQ(types, QStringList({ "int4", "varchar(20)", "numeric(10,2)", "varchar", "bpchar(3)", "varbit(10)" }));
    EXPECT_TRUE(columns->GetColumnInfo(1)->IsNotNull());
    EXPECT_FALSE(columns->GetColumnInfo(2)->IsNotNull());
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("id"));
}

TEST_F(LivePostgreSQL72Test, IndexesAndTablesFromTheCatalog)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg, "pg72_idx");
    const auto indexes = m_Op.CreateIndexList(connection, QStringLiteral("pg72_idx"));
    QStringList lines;
    for (qsizetype i = 0; i < indexes->Count(); ++i) {
        const auto index = indexes->GetIndexInfo(i);
        lines << index->IndexName() + u':' + index->ColumnNameList() + (index->IsPrimaryKey() ? ":P" : "")
                + (index->IsUnique() ? ":U" : "");
    }
    // The primary key's index is listed too, under the name the server gave it, and is marked as
    // both primary and unique.
    EXPECT_EQ(lines, QStringList({ "pg72_idx_pkey:id:P:U", "pg72_idx_u:name,code:U" }));

    // The third argument decides whether system tables are included: pg_class is absent with false
    // and present, flagged as system, with true.
    const auto userTables = m_Op.CreateTableList(connection, QString(), false, true);
    EXPECT_GE(userTables->TableList().IndexOf(QStringLiteral("pg72_idx")), 0);
    EXPECT_LT(userTables->TableList().IndexOf(QStringLiteral("pg_class")), 0);
    const auto allTables = m_Op.CreateTableList(connection, QString(), true, true);
    const auto pgClass = allTables->GetTableInfo(QStringLiteral("pg_class"));
    ASSERT_TRUE(pgClass);
    EXPECT_TRUE(pgClass->IsSystem());
}

TEST_F(LivePostgreSQL72Test, CommentsRoutinesAndProperties)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Open(pg, "pg72_com");
    EXPECT_EQ(m_Op.CreateTableCommentList(connection, QString())->Get(QStringLiteral("pg72_com")),
        QStringLiteral("old table"));
    // The upper-case name still finds the lower-case table.
    EXPECT_EQ(m_Op.CreateTableColumnComment(connection, QStringLiteral("PG72_COM"))->Get(QStringLiteral("name")),
        QStringLiteral("the name"));

    const auto routines = m_Op.CreateProcedureList(connection, QString());
    // The server has several overloads of abs, one for each numeric type, but the list must hold
    // the name once.
    qsizetype nAbs = 0;
    for (qsizetype i = 0; i < routines->Count(); ++i)
        nAbs += routines->GetProcInfo(i)->ProcName() == QLatin1String("abs") ? 1 : 0;
    EXPECT_EQ(nAbs, 1);

    EXPECT_TRUE(m_Op.CreateExtendPropertyList(connection, QStringLiteral("pg72_com"), QString())
                    .contains(QStringLiteral("tablename=pg72_com")));
    // An unknown table still gives the property names, each with nothing after the "=", instead of
    // an empty list.
    const QStringList missing = m_Op.CreateExtendPropertyList(connection, QStringLiteral("nothere"), QString());
    EXPECT_FALSE(missing.isEmpty());
    for (const QString &sLine : missing)
        EXPECT_TRUE(sLine.endsWith(u'=')) << sLine.toStdString();
}
