/*
 * Checks the PostgreSQL vendor operation against a live server, from session set-up at connect
 * time to catalog queries on fixture tables. A test asks for a server with VELQ_TEST_SERVER,
 * connects, creates what it needs in SQL and compares the operation's answers with what the server
 * itself reports. Options that shape the session, such as the timeout and the clock offset, have
 * to be set before Connect, because recognition sends them. Fixture objects are dropped before
 * they are created as well as at the end, so a run that broke off halfway does not block the next
 * one.
 */
#include "LiveVendorTest.h"
#include "core/ProgramVersion.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "settings/KqOption.h"

namespace {

// The client's clock stands at a chosen offset from UTC.
class TZonedPostgreSQL : public TDBVendorOp_PostgreSQL
{
public:
    // Seconds east of UTC, so 9 * 3600 = 32400 is nine hours ahead. It is read at each call, so a
    // test may change it between two connections.
    int nOffset = 0;

protected:
    int LocalUtcOffsetSeconds() const override { return nOffset; }
};

// Gives the tests a known SQL timeout and puts the global option back afterwards, since the option
// outlives the test.
class LivePostgreSQLTest : public LiveVendorTest
{
protected:
    void SetUp() override
    {
        LiveVendorTest::SetUp();
        m_nSqlTimeout = GlobalOption().SqlTimeout;
        // In seconds. Session set-up passes it to the server, where RecognitionSetsTheSessionUp
        // reads it back as "30s".
        GlobalOption().SqlTimeout = 30;
    }
    void TearDown() override
    {
        // Restored before the base class tears down, in the reverse order of SetUp.
        GlobalOption().SqlTimeout = m_nSqlTimeout;
        LiveVendorTest::TearDown();
    }

    static TDBVendorOp_PostgreSQL &PostgreSQL(TKqExConnection &Connection)
    {
        // A cast to a reference throws std::bad_cast when the connection was recognised as another
        // vendor, so a test cannot go on with the wrong operation.
        return dynamic_cast<TDBVendorOp_PostgreSQL &>(*Connection.VendorOp());
    }
    // Runs each statement in turn.
    static void Run(TKqExConnection &Connection, std::initializer_list<const char *> Statements)
    {
        // ExecuteSQL throws when the server refuses a statement, so the statements after a failed
        // one are not sent.
        for (const char *sSql : Statements)
            Connection.ExecuteSQL(QString::fromUtf8(sSql));
    }

private:
    qint32 m_nSqlTimeout = 0;
};

} // namespace

TEST_F(LivePostgreSQLTest, RecognitionSetsTheSessionUp)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    ASSERT_TRUE(dynamic_cast<TDBVendorOp_PostgreSQL *>(connection.VendorOp()));
    // pg_stat_activity has a row for every session; the backend's own pid picks out this
    // connection.
    EXPECT_EQ(connection.Query1(QStringLiteral("select application_name from pg_stat_activity where pid = "
                                               "pg_backend_pid()")),
        QLatin1String("Kq:SQL Dv-4 ") + ProgramVersion());
    EXPECT_EQ(connection.Query1(QStringLiteral("show statement_timeout")), QStringLiteral("30s"));
    EXPECT_EQ(connection.Query1(QStringLiteral("select '0'::money::text")), QStringLiteral("$0.00"));
    // The server writes zero as $0.00, and two decimals make a ratio of 10 * 10 = 100.
    EXPECT_EQ(connection.PgSQLMoneyScaleRatio(), 100);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("DB : PostgreSQL")));
}

TEST_F(LivePostgreSQLTest, SessionZoneFollowsTheClientOnUtcServersOnly)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    auto list = std::make_unique<TDBVendorOpList>();
    list->Add(std::make_unique<TDBVendorOp>());
    auto zoned = std::make_unique<TZonedPostgreSQL>();
    // Taken before the pointer moves into the list. Moving a unique_ptr leaves the object where it
    // is, so later changes to nOffset reach the installed operation.
    TZonedPostgreSQL &postgreSQL = *zoned;
    list->Add(std::move(zoned));
    InstallVendorOps(std::move(list));
    const QString sOffset = QStringLiteral("select extract(timezone from now())::integer");

    // Has to stand before Connect, because the zone is set while the connection is being
    // recognised.
    postgreSQL.nOffset = 9 * 3600;
    TKqExConnection &east = Connect(PostgresDefinition(pg));
    ASSERT_TRUE(east.Query1(QStringLiteral("show timezone")).contains(QLatin1String("09")));
    // The zone's name was checked for its digits alone; this checks the sign. extract(timezone)
    // counts seconds east of UTC, so 9 * 3600 gives +32400.
    EXPECT_EQ(east.Query1(sOffset), QStringLiteral("32400"));

    postgreSQL.nOffset = 0;
    TKqExConnection &greenwich = Connect(PostgresDefinition(pg));
    // With no offset there is nothing to adjust, and the server's own zone name stays in place.
    EXPECT_EQ(greenwich.Query1(QStringLiteral("show timezone")), QStringLiteral("Etc/UTC"));

    // A server zone with a name of its own stays.
    postgreSQL.nOffset = -5 * 3600;
    // libpq reads PGTZ when it connects and asks for that zone, which makes the server look as if
    // it were set to Tokyo. It is unset straight after, so that later connections do not inherit
    // it.
    qputenv("PGTZ", "Asia/Tokyo");
    TKqExConnection &tokyo = Connect(PostgresDefinition(pg));
    qunsetenv("PGTZ");
    EXPECT_EQ(tokyo.Query1(QStringLiteral("show timezone")), QStringLiteral("Asia/Tokyo"));
    // Had the session followed the client, this would be -5 * 3600 = -18000.
    EXPECT_EQ(tokyo.Query1(sOffset), QStringLiteral("32400"));
}

// Built on the plain LiveVendorTest, as the ODBC road sends no timeout and needs no option set.
TEST_F(LiveVendorTest, OdbcPostgreSQLIsRecognisedWithoutSessionSetUp)
{
    VELQ_TEST_SERVER(odbc, velqtest::kOdbcPostgres);
    TKqExConnection &connection = Connect(OdbcDefinition(odbc));
    ASSERT_TRUE(dynamic_cast<TDBVendorOp_PostgreSQL *>(connection.VendorOp()));
    // The application name is part of the native set-up, so its absence shows that the set-up was
    // skipped. The client encoding is still set on this road.
    EXPECT_FALSE(connection.Query1(QStringLiteral("show application_name")).startsWith(QLatin1String("Kq:SQL")));
    EXPECT_EQ(connection.Query1(QStringLiteral("show client_encoding")), QStringLiteral("UTF8"));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("DB : PostgreSQL")));
}

TEST_F(LivePostgreSQLTest, ReadOnlyDefinitionRefusesChanges)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &writer = Connect(PostgresDefinition(pg));
    Run(writer, { "drop table if exists public.vq_readonly", "create table public.vq_readonly (id integer)" });
    // The second argument asks for a read-only connection. The table has to come from the writer,
    // since this session could not create it.
    TKqExConnection &reader = Connect(PostgresDefinition(pg), true);
    ASSERT_TRUE(dynamic_cast<TDBVendorOp_PostgreSQL *>(reader.VendorOp()));
    EXPECT_ANY_THROW(reader.ExecuteSQL(QStringLiteral("insert into public.vq_readonly values (1)")));
    // A second attempt shows that the refusal outlasts the first error and is not a one-time
    // effect.
    EXPECT_ANY_THROW(reader.ExecuteSQL(QStringLiteral("insert into public.vq_readonly values (2)")));
    // Reading still works, and the count proves that neither row was stored.
    EXPECT_EQ(reader.Query1(QStringLiteral("select count(*) from public.vq_readonly")), QStringLiteral("0"));
    writer.ExecuteSQL(QStringLiteral("drop table public.vq_readonly"));
}

TEST_F(LivePostgreSQLTest, LiteralsNamesAndSearchPath)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    TDBVendorOp_PostgreSQL &vendorOp = PostgreSQL(connection);
    // Values that quoting could spoil: an empty one, a backslash, and a backslash directly before
    // a quote. Sending them through the server proves that it reads the literal back unchanged.
    for (const char *sValue : { "", "a\\b", "it's \\'x'" }) {
        EXPECT_EQ(connection.Query1(QLatin1String("select ") + vendorOp.QuoteSqlString(QString::fromUtf8(sValue))),
            QString::fromUtf8(sValue));
    }
    // A backslash switches to the E'' form, in which it is doubled, so the result does not depend
    // on the server's standard_conforming_strings setting.
    EXPECT_EQ(vendorOp.QuoteSqlString(QStringLiteral("a\\b")), QStringLiteral("E'a\\\\b'"));

    // The fixture holds a mixed-case schema and table, a table named after a reserved word, and
    // plain lower-case names.
    Run(connection,
        { "drop schema if exists \"VqMySchema\" cascade", "drop schema if exists vq_norm cascade",
            "drop table if exists public.\"order\"", "create schema \"VqMySchema\"",
            "create table \"VqMySchema\".\"T\" (id integer)", "create table public.\"order\" (id integer)",
            "create schema vq_norm", "create table vq_norm.vq_low (id integer)" });
    const QString sOrder = connection.SafedFullObjectName(QStringLiteral("public"), QStringLiteral("order"));
    const QString sMixed = connection.SafedFullObjectName(QStringLiteral("VqMySchema"), QStringLiteral("T"));
    // order is a reserved word and needs quotes. The mixed-case names need them because the server
    // folds unquoted names to lower case.
    EXPECT_EQ(sOrder, QStringLiteral("public.\"order\""));
    EXPECT_EQ(sMixed, QStringLiteral("\"VqMySchema\".\"T\""));
    EXPECT_EQ(connection.Query1(QLatin1String("select count(*) from ") + sOrder), QStringLiteral("0"));
    EXPECT_EQ(connection.Query1(QLatin1String("select count(*) from ") + sMixed), QStringLiteral("0"));

    // Leaves public on the search path behind vq_norm, which is why "order" is still found in
    // public below.
    vendorOp.SetCurrentSchema(connection, QStringLiteral("vq_norm"));
    EXPECT_EQ(vendorOp.GetCurrentSchema(connection), QStringLiteral("vq_norm"));
    // Typed in capitals, the name does not exist as such; the lower-case spelling is the one
    // found.
    EXPECT_EQ(vendorOp.NormalizeTableName(connection, QStringLiteral("VQ_LOW")), QStringLiteral("vq_norm.vq_low"));
    EXPECT_EQ(vendorOp.NormalizeTableName(connection, QStringLiteral("order")), QStringLiteral("public.\"order\""));
    // A name found in no schema comes back as it was typed.
    EXPECT_EQ(vendorOp.NormalizeTableName(connection, QStringLiteral("vq_none")), QStringLiteral("vq_none"));
    // Failed probes leave an open transaction usable.
    connection.BeginTrans();
    connection.ExecuteSQL(QStringLiteral("insert into vq_norm.vq_low values (1)"));
    // PostgreSQL refuses further statements in a transaction once one has failed, and the probe
    // for "VQ_LOW" does fail. The next count can succeed, and still see the uncommitted row, just
    // because the probes do not spoil the transaction.
    EXPECT_EQ(vendorOp.NormalizeTableName(connection, QStringLiteral("VQ_LOW")), QStringLiteral("vq_norm.vq_low"));
    EXPECT_EQ(connection.Query1(QStringLiteral("select count(*) from vq_norm.vq_low")), QStringLiteral("1"));
    connection.RollbackTrans();
    // vq_norm is on the search path and matches whatever its case; VqMySchema is not on the path.
    EXPECT_TRUE(vendorOp.IsOmittableSchema(connection, QStringLiteral("VQ_NORM")));
    EXPECT_FALSE(vendorOp.IsOmittableSchema(connection, QStringLiteral("VqMySchema")));

    Run(connection,
        { "drop schema \"VqMySchema\" cascade", "drop schema vq_norm cascade", "drop table public.\"order\"" });
}

TEST_F(LivePostgreSQLTest, ServerErrorPositionReachesTheLastError)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    EXPECT_ANY_THROW(connection.ExecuteSQL(QStringLiteral("select * from where")));
    // Counted from 1: "select * from " takes 14 characters, so "where" starts at 15. The line is
    // not filled in and stays at -1.
    EXPECT_EQ(connection.GetLastError().Position, 15);
    EXPECT_EQ(connection.GetLastError().Line, -1);
}

TEST_F(LivePostgreSQLTest, CatalogOfAFixtureSchema)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    TDBVendorOp_PostgreSQL &vendorOp = PostgreSQL(connection);
    // The columns cover the type spellings, a default with a colon in it and a generated column.
    // The partitions are three adjoining months, whose upper bounds are exclusive.
    Run(connection,
        { "drop schema if exists vq_types cascade", "create schema vq_types",
            "create table vq_types.t (id serial primary key, name varchar(20) default 'a:b', amount numeric(10,2), "
            "n10 numeric(10), cnt integer, at timestamp(3) with time zone, iv interval, "
            "twice integer generated always as (cnt * 2) stored, c text)",
            "create index t_lower on vq_types.t (lower(c))",
            "create unique index t_part on vq_types.t (name) where amount > 0", "comment on table vq_types.t is 'tab'",
            "comment on column vq_types.t.name is 'nm'",
            "create table vq_types.meas (id integer, at date) partition by range (at)",
            "create table vq_types.meas_1 partition of vq_types.meas for values from ('2024-01-01') to ('2024-02-01')",
            "create table vq_types.meas_2 partition of vq_types.meas for values from ('2024-02-01') to ('2024-03-01')",
            "create table vq_types.meas_3 partition of vq_types.meas for values from ('2024-03-01') to "
            "('2024-04-01')" });

    // Asked for with a capital T although the table is t, so the lookup must cope with the case as
    // typed.
    const auto columns = vendorOp.CreateTableColumnDetailList(connection, QStringLiteral("vq_types.T"));
    const struct
    {
        const char *sName;
        const char *sType;
        // Length for character types, precision for numeric, bits for integers (32), and 0 where
        // none of these applies.
        int nSize;
        const char *sDefault;
    } expected[] = {
        { "id", "serial", 32, "" },
        { "name", "character varying(20)", 20, "'a:b'" },
        { "amount", "numeric(10, 2)", 10, "" },
        { "n10", "numeric(10)", 10, "" },
        { "cnt", "integer", 32, "" },
        { "at", "timestamp(3) with time zone", 0, "" },
        { "iv", "interval", 0, "" },
        { "twice", "<Virtual column>", 32, "" },
        { "c", "text", 0, "" },
    };
    // An assertion, because the loop below indexes both lists by the same position.
    ASSERT_EQ(columns->Count(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto column = columns->GetColumnInfo(qsizetype(i));
        EXPECT_EQ(column->Name(), QLatin1String(expected[i].sName));
        EXPECT_EQ(column->DataType(), QLatin1String(expected[i].sType)) << expected[i].sName;
        EXPECT_EQ(column->nSize(), expected[i].nSize) << expected[i].sName;
        // A generated column has an expression in place of a default; it is checked through
        // VirtualColumnDef below.
        if (!column->IsVirtualColumn()) {
            EXPECT_EQ(column->DefalutValue(), QLatin1String(expected[i].sDefault)) << expected[i].sName;
        }
    }
    // The indexes are positions in expected[]: 0 is id, 1 name, 2 amount and 7 twice. The server
    // keeps a nextval default for a serial column, but here it shows as the type, with an empty
    // default.
    EXPECT_EQ(columns->GetColumnInfo(0)->NDataType(), ftAutoInc);
    EXPECT_EQ(columns->GetColumnInfo(2)->nScale(), 2);
    EXPECT_TRUE(columns->GetColumnInfo(7)->IsVirtualColumn());
    EXPECT_EQ(columns->GetColumnInfo(7)->VirtualColumnDef(), QStringLiteral("(cnt * 2)"));
    EXPECT_EQ(columns->GetColumnInfo(1)->DBComment(), QStringLiteral("nm"));
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("id"));
    EXPECT_EQ(vendorOp.CreateSchemaColumnListDictionary(connection, QStringLiteral("vq_types"), true, true)
                  .value(QStringLiteral("vq_types.t"))
                  ->Count(),
        qsizetype(std::size(expected)));

    // Partitions are checked from both ends: the parent lists its children in order, and each
    // child names its parent.
    const auto tables = vendorOp.CreateTableList(connection, QStringLiteral("vq_types"), true, true);
    const QStringList children { QStringLiteral("vq_types.meas_1"), QStringLiteral("vq_types.meas_2"),
        QStringLiteral("vq_types.meas_3") };
    const auto parent = tables->GetTableInfo(QStringLiteral("vq_types.meas"));
    ASSERT_TRUE(parent);
    ASSERT_TRUE(parent->IsPartitionParent());
    EXPECT_EQ(*parent->PartitionChildList(), children);
    for (const QString &sChild : children)
        EXPECT_EQ(tables->GetTableInfo(sChild)->PartitionParentName(), QStringLiteral("vq_types.meas"));
    EXPECT_EQ(vendorOp.CreateChildPartitionList(connection, QStringLiteral("vq_types.meas")), children);
    EXPECT_TRUE(vendorOp.CreateSchemaList(connection).contains(QStringLiteral("vq_types")));
    // An empty schema name asks for the tables of every schema.
    const auto everySchema = vendorOp.CreateTableList(connection, QString(), true, true);
    ASSERT_TRUE(everySchema->GetTableInfo(QStringLiteral("vq_types.meas")));
    EXPECT_TRUE(everySchema->GetTableInfo(QStringLiteral("vq_types.meas"))->IsPartitionParent());

    const auto indexes = vendorOp.CreateIndexList(connection, QStringLiteral("vq_types.t"));
    // Keyed by name, so the checks do not depend on the order in which the indexes are listed.
    QHash<QString, std::shared_ptr<TIndexInfo>> byName;
    for (qsizetype i = 0; i < indexes->Count(); ++i)
        byName.insert(indexes->GetIndexInfo(i)->IndexName(), indexes->GetIndexInfo(i));
    ASSERT_EQ(byName.size(), 3);
    // t_pkey is the name the server gives the primary key of t by itself.
    EXPECT_TRUE(byName.value(QStringLiteral("t_pkey"))->IsPrimaryKey());
    // An index on an expression reports the expression where a column name would stand.
    EXPECT_EQ(byName.value(QStringLiteral("t_lower"))->ColumnList().Keys(), QStringList { QStringLiteral("lower(c)") });
    // The server returns the condition in its own form, with the 0 cast to the type of amount.
    EXPECT_EQ(byName.value(QStringLiteral("t_part"))->Option(), QStringLiteral("WHERE (amount > (0)::numeric)"));
    EXPECT_TRUE(byName.value(QStringLiteral("t_part"))->IsUnique());

    EXPECT_EQ(
        vendorOp.CreateTableCommentList(connection, QStringLiteral("vq_types"))->Get(QStringLiteral("vq_types.t")),
        QStringLiteral("tab"));
    EXPECT_EQ(vendorOp.CreateTableColumnComment(connection, QStringLiteral("vq_types.t"))->Get(QStringLiteral("name")),
        QStringLiteral("nm"));
    connection.ExecuteSQL(QStringLiteral("drop schema vq_types cascade"));
}
