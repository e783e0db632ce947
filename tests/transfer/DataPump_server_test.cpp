/*
 * Copies tables between live databases with TDataPump and checks the rows, the log and the status
 * texts. A test opens its servers, creates source and target tables, lets CreatePairs match them
 * by name, calls Run and reads the result back with SQL. The inherited m_connection is the source
 * and m_target the target, except in the schema test, which uses one connection for both. Whatever
 * is created on a server is noted in the fixture's lists, from which TearDown drops it.
 */
#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "support/TestServers.h"
#include "transfer/DataPump.h"

#include <QThread>

namespace {

class DataPumpServerTest : public velqtest::TransferServerTest
{
protected:
    // The base TearDown comes last because the cleanup statements still need m_connection. Each
    // statement has its own try block, so one that fails doesn't keep the others from running.
    void TearDown() override
    {
        for (const QString &sSql : m_cleanup) {
            try {
                m_connection->ExecuteSQL(sSql);
            } catch (const EVelqError &) {
                // Already gone.
            }
        }
        // Stays null in the test that pumps between two schemas of one connection, and when a test
        // ends before opening its target.
        if (m_target) {
            for (const QString &sTable : m_targetTables) {
                try {
                    m_target->ExecuteSQL(QStringLiteral("drop table ") + sTable);
                } catch (const EVelqError &) {
                    // Never made.
                }
            }
        }
        m_target.reset();
        TransferServerTest::TearDown();
    }
    // Two fresh PostgreSQL schemas, dropped afterwards.
    void TwoSchemas()
    {
        // The random suffix keeps runs on the same server, and schemas left over from a broken
        // run, from colliding.
        const QString sSuffix = QString::number(SecureRandom(1 << 30));
        m_sSchemaA = QStringLiteral("pump_a_") + sSuffix;
        m_sSchemaB = QStringLiteral("pump_b_") + sSuffix;
        for (const QString &sSchema : { m_sSchemaA, m_sSchemaB }) {
            m_connection->ExecuteSQL(QStringLiteral("create schema ") + sSchema);
            // Noted right after each creation, so if the second schema fails the first is still
            // dropped. Cascade takes the tables inside along, which is why tests don't list their
            // source tables.
            m_cleanup << QStringLiteral("drop schema %1 cascade").arg(sSchema);
        }
    }
    // PostgreSQL with two fresh schemas as the source, MariaDB the target.
    void PostgreSQLToMariaDB()
    {
        VELQ_TEST_SERVER(pg, velqtest::kPostgres);
        VELQ_TEST_SERVER(my, velqtest::kMySql);
        m_connection = OpenServer(pg, QStringLiteral("PostgreSQL"));
        m_target = OpenServer(my, QStringLiteral("MySQL"));
        TwoSchemas();
    }
    // Puts the name in for %1, creates the table on the target and notes it for TearDown. A
    // statement that throws leaves no entry behind.
    QString TargetTable(const QString &sSql, const QString &sName)
    {
        m_target->ExecuteSQL(sSql.arg(sName));
        m_targetTables << sName;
        return sName;
    }
    static QString Query(TKqExConnection &Connection, const QString &sSql) { return Connection.Query1(sSql); }

    std::unique_ptr<TKqExConnection> m_target;
    QStringList m_targetTables;
    // SQL to run on m_connection in TearDown, in the order it was added.
    QStringList m_cleanup;
    QString m_sSchemaA;
    QString m_sSchemaB;
};

TEST_F(DataPumpServerTest, SchemaToSchemaOnOneConnectionPairsTablesButNeverViews)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    m_connection = OpenServer(server, QStringLiteral("PostgreSQL"));
    TwoSchemas();
    const QString &a = m_sSchemaA;
    const QString &b = m_sSchemaB;
    for (const QString &sSql : {
             // Each object covers one rule: names that differ in case, a source column without a
             // partner (src_only), a target column with a default (order), a reserved word as a
             // name (select), a table without a partner (lonely), and a view present on both
             // sides.
             QStringLiteral("create table %1.items (id integer, \"Name\" text, src_only text, \"select\" integer)").arg(a),
             QStringLiteral("insert into %1.items values (1, 'one', 'x', 10), (2, null, 'y', 20)").arg(a),
             QStringLiteral("create table %1.\"ITEMS\" (\"ID\" integer, \"name\" text, \"order\" text default "
                            "'kept', \"SELECT\" integer)")
                 .arg(b),
             QStringLiteral("create table %1.empty (id integer)").arg(a),
             QStringLiteral("create table %1.\"Empty\" (id integer)").arg(b),
             QStringLiteral("create table %1.lonely (id integer)").arg(a),
             QStringLiteral("create view %1.v as select 1 as id").arg(a),
             QStringLiteral("create view %1.v as select 1 as id").arg(b),
             QStringLiteral("comment on table %1.items is 'the items'").arg(a),
         })
        m_connection->ExecuteSQL(sSql);

    // Same connection and same schema on both sides, which Check has to refuse.
    TDataPump sameSchema(m_connection.get(), a, m_connection.get(), a);
    try {
        sameSchema.Check();
        // ADD_FAILURE does not return, so the rest of the test still runs.
        ADD_FAILURE() << "same schema accepted";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("スキーマ１とスキーマ２は異なるものを指定してください。"));
    }

    TDataPump pump(m_connection.get(), a, m_connection.get(), b);
    pump.Check();
    const std::vector<TDataPumpPair> pairs = pump.CreatePairs();
    // Pairs come sorted by source name, empty before items although items was created first, and
    // carry the source table's comment. The table lonely and the view v are absent.
    const std::vector<TDataPumpPair> expected = { { QStringLiteral("empty"), QStringLiteral("Empty"), QString() },
        { QStringLiteral("items"), QStringLiteral("ITEMS"), QStringLiteral("the items") } };
    EXPECT_EQ(pairs, expected);
    QStringList statuses;
    pump.SetOnStatus([&](const QString &s) { statuses << s; });
    EXPECT_TRUE(pump.Run(pairs));
    // One line for each table plus the closing line with the time taken. The assertion guards the
    // indexing that follows.
    ASSERT_EQ(pump.LogLines().size(), 3);
    EXPECT_EQ(pump.LogLines()[0], QStringLiteral("empty : 0 rows."));
    EXPECT_EQ(pump.LogLines()[1], QStringLiteral("items : 2 rows."));
    EXPECT_TRUE(pump.LogLines()[2].startsWith(QStringLiteral("処理時間 00:0"))) << pump.LogLines()[2].toStdString();
    EXPECT_EQ(statuses.last(), QStringLiteral("処理が終了しました。"));
    // Row 1 must read 1:one:kept:10: the order column keeps its default because the source has
    // none to copy. The null name is spelled out, since joining it with || would turn the whole
    // row's text into null.
    EXPECT_EQ(Query(*m_connection,
                  QStringLiteral("select string_agg(\"ID\" || ':' || coalesce(name, 'NULL') || ':' || \"order\" || ':' "
                                 "|| \"SELECT\", ',' order by \"ID\") from %1.\"ITEMS\"")
                      .arg(b)),
        QStringLiteral("1:one:kept:10,2:NULL:kept:20"));

    // Emptying first: a second run leaves the same two rows.
    pump.Options().bTruncateTable = true;
    // Runs just the items pair; had the table not been emptied, the count would be 4.
    EXPECT_TRUE(pump.Run({ expected[1] }));
    EXPECT_EQ(Query(*m_connection, QStringLiteral("select count(*) from %1.\"ITEMS\"").arg(b)), QStringLiteral("2"));
}

TEST_F(DataPumpServerTest, PostgreSQLToMariaDBKeepsEveryValue)
{
    PostgreSQLToMariaDB();
    // A skip inside the helper ends the helper alone, so the test has to stop by itself before it
    // uses the connections.
    if (IsSkipped())
        return;
    const QString sName = QStringLiteral("pump_") + QString::number(SecureRandom(1 << 30));
    // The source sits in a fresh schema and is named with it; the target goes into the
    // connection's current schema, where the random name keeps it apart from other tables.
    const QString sSource = m_sSchemaA + u'.' + sName;
    // Fractions to the microsecond, and a column whose name holds a comma.
    m_connection->ExecuteSQL(QStringLiteral(
        "create table %1 (id integer, big bigint, txt text, num numeric(12,2), dbl double precision, d date, "
        "t time(6), ts timestamp(6), flag boolean, bin bytea, \"x,y\" text)")
                                 .arg(sSource));
    // Row 1 has 9007199254740993, which is 2^53 + 1 and has no exact double, along with a quote, a
    // backslash and a line break in the text. Row 2 has empty text and bytes, negative numbers and
    // a single microsecond. Row 3 is null in all columns but the id.
    m_connection->ExecuteSQL(
        QStringLiteral("insert into %1 values "
                       "(1, 9007199254740993, E'it''s \\\\ a\\r\\n日本語', 1234567890.12, 0.1, '2024-02-29', "
                       "'23:59:58.123456', '1999-12-31 23:59:59.987654', true, '\\x00ff10', 'comma'),"
                       "(2, -5, '', -0.01, -1.5e300, '0001-01-01', '00:00:00.000001', '2000-01-01 00:00:00.000001', "
                       "false, '', ''),"
                       "(3, null, null, null, null, null, null, null, null, null, null)")
            .arg(sSource));
    // The columns match the source in upper case; EXTRA has no source column and should keep its
    // default.
    TargetTable(QStringLiteral("create table %1 (ID integer, BIG bigint, TXT text, NUM decimal(12,2), DBL double, "
                               "D date, T time(6), TS datetime(6), FLAG boolean, BIN longblob, `x,y` text, "
                               "EXTRA varchar(10) default 'dflt')"),
        sName);

    TDataPump pump(m_connection.get(), m_sSchemaA, m_target.get(), m_target->GetCurrentSchema());
    const std::vector<TDataPumpPair> pairs = pump.CreatePairs();
    ASSERT_EQ(pairs.size(), 1u);
    // Reading through a second connection shows what the pump has committed, not what its own
    // session merely sees. FindServer needs no check here, as a missing server has already ended
    // the test.
    const std::unique_ptr<TKqExConnection> readBack
        = OpenServer(*velqtest::FindServer(velqtest::kMySql), QStringLiteral("MySQL"));
    // A size of 1 ends a batch after each row, while 1000 is never reached by three rows, so the
    // remainder has to be written at the end. The table is emptied before each round, so both
    // expect 3 rows.
    for (const int nBatch : { 1, 1000 }) {
        SCOPED_TRACE(nBatch);
        pump.Options().nBatchSize = nBatch;
        pump.Options().bTruncateTable = true;
        EXPECT_TRUE(pump.Run(pairs));
        EXPECT_EQ(pump.LogLines().value(0), sName + QStringLiteral(" : 3 rows."));

        // Each side's own text of every value.
        const QStringList source = Query(*m_connection,
            QStringLiteral("select string_agg(concat_ws('|', id, big, txt, num, d, to_char(t, 'HH24:MI:SS.US'), "
                           "to_char(ts, 'YYYY-MM-DD HH24:MI:SS.US'), flag::int, encode(bin, 'hex'), \"x,y\"), '#' "
                           "order by id) from %1")
                .arg(sSource))
                                       .split(u'#');
        // Both queries bring each value to the same text: six decimals for times, 0 or 1 for the
        // flag, lower-case hexadecimal for the bytes. concat_ws leaves out nulls but keeps empty
        // strings, so row 3 must be just 3, and a null turned into empty text would add a bar and
        // fail.
        const QStringList target = Query(*readBack,
            QStringLiteral("select group_concat(concat_ws('|', ID, BIG, TXT, NUM, D, date_format(T, '%H:%i:%s.%f'), "
                           "date_format(TS, '%Y-%m-%d %H:%i:%s.%f'), FLAG, lower(hex(BIN)), `x,y`) order by ID "
                           "separator '#') from %1")
                .arg(sName))
                                       .split(u'#');
        ASSERT_EQ(source.size(), 3);
        // Makes sure that the source text itself carries microseconds; otherwise the comparison
        // could pass with both sides cut short.
        EXPECT_TRUE(source[0].contains(QStringLiteral("23:59:59.987654"))) << source[0].toStdString();
        EXPECT_EQ(target, source);
        // The servers print doubles differently: compared as numbers.
        EXPECT_EQ(Query(*readBack, QStringLiteral("select count(*) from %1 where DBL in (0.1, -1.5e300)").arg(sName)),
            QStringLiteral("2"));
        EXPECT_EQ(Query(*readBack, QStringLiteral("select count(*) from %1 where EXTRA = 'dflt'").arg(sName)),
            QStringLiteral("3"));
    }
}

// Many time stamps with microseconds, in batches: both sides' checksums of
// the values' text agree.
TEST_F(DataPumpServerTest, PostgreSQLToMariaDBKeepsEveryMicrosecondOfManyRows)
{
    PostgreSQLToMariaDB();
    if (IsSkipped())
        return;
    constexpr int kRows = 20000;
    const QString sName = QStringLiteral("pump_") + QString::number(SecureRandom(1 << 30));
    const QString sSource = m_sSchemaA + u'.' + sName;
    m_connection->ExecuteSQL(QStringLiteral("create table %1 (id integer, ts timestamp(6))").arg(sSource));
    // Row i lies i days and 7i seconds after 1970 plus i * 7919 modulo 1000000 microseconds. Row 1
    // gives 1970-01-02 00:00:07.007919; at row 127 the product 1005713 wraps to .005713. The
    // largest product, 158380000, still fits an integer.
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 select i, timestamp '1970-01-01' + i * interval '1 day 7 "
                                            "seconds' + mod(i * 7919, 1000000) * interval '1 microsecond' from "
                                            "generate_series(1, %2) i")
                                 .arg(sSource)
                                 .arg(kRows));
    TargetTable(QStringLiteral("create table %1 (ID integer, TS datetime(6))"), sName);
    TDataPump pump(m_connection.get(), m_sSchemaA, m_target.get(), m_target->GetCurrentSchema());
    EXPECT_TRUE(pump.Run(pump.CreatePairs()));
    EXPECT_EQ(pump.LogLines().value(0), sName + QStringLiteral(" : %1 rows.").arg(kRows));

    const std::unique_ptr<TKqExConnection> readBack
        = OpenServer(*velqtest::FindServer(velqtest::kMySql), QStringLiteral("MySQL"));
    // group_concat cuts its result at a session limit with no more than a warning. 20000 values of
    // 26 characters with their commas need about 540000 bytes, and a checksum over a cut text
    // would be worthless. The setting belongs to this connection, so the query must use it too.
    readBack->ExecuteSQL(QStringLiteral("set session group_concat_max_len = 100000000"));
    const QString sTarget = Query(*readBack,
        QStringLiteral("select md5(group_concat(date_format(TS, '%Y-%m-%d %H:%i:%s.%f') order by ID separator ',')) "
                       "from %1")
            .arg(sName));
    // Same format, separator and numeric order as on the target, since the checksums agree only if
    // the joined texts are identical.
    const QString sSourceSum = Query(*m_connection,
        QStringLiteral("select md5(string_agg(to_char(ts, 'YYYY-MM-DD HH24:MI:SS.US'), ',' order by id)) from %1")
            .arg(sSource));
    EXPECT_EQ(sTarget, sSourceSum);
    // Most values have digits below the millisecond: the sums test them.
    EXPECT_GT(
        Query(*readBack, QStringLiteral("select count(*) from %1 where mod(microsecond(TS), 1000) <> 0").arg(sName))
            .toInt(),
        kRows / 2);
}

TEST_F(DataPumpServerTest, CancelInsideATableEndsTheRun)
{
    PostgreSQLToMariaDB();
    if (IsSkipped())
        return;
    QStringList names;
    for (int i = 0; i < 2; ++i) {
        // With random names the order of the pairs isn't known in advance, so the checks below go
        // by pairs[0] and pairs[1] and not by creation order.
        const QString sName = QStringLiteral("pump_") + QString::number(SecureRandom(1 << 30));
        m_connection->ExecuteSQL(QStringLiteral("create table %1.%2 as select generate_series(1, 50) as id")
                                     .arg(m_sSchemaA, sName));
        TargetTable(QStringLiteral("create table %1 (id integer)"), sName);
        names << sName;
    }
    TDataPump pump(m_connection.get(), m_sSchemaA, m_target.get(), m_target->GetCurrentSchema());
    const std::vector<TDataPumpPair> pairs = pump.CreatePairs();
    ASSERT_EQ(pairs.size(), 2u);
    QString sLastStatus;
    pump.SetOnStatus([&](const QString &s) {
        // Keeps the latest text for the check on how the run ended.
        sLastStatus = s;
        // The first row of the table comes after the status interval.
        if (s.isEmpty() && !pump.CancelRequest()) {
            // The request also serves as the handler's own flag: once it is set, later empty
            // statuses don't sleep again.
            pump.SetCancelRequest(true);
            QThread::msleep(600);
        }
    });
    EXPECT_FALSE(pump.Run(pairs));
    // A single line is expected: no row count, no closing time, and nothing about the second
    // table.
    EXPECT_EQ(pump.LogLines(), QStringList { pairs[0].sSrcName + QStringLiteral(" : 処理を中断しました。") });
    EXPECT_EQ(sLastStatus, QStringLiteral("処理がエラーで中断しました。"));
    // The second table still being empty shows that the cancel ended the whole run and not just
    // the table in progress.
    EXPECT_EQ(Query(*m_target, QStringLiteral("select count(*) from ") + pairs[1].sDstName), QStringLiteral("0"));
}

TEST_F(DataPumpServerTest, SQLiteToFirebirdPairsAcrossCase)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    ConnectSqlite();
    m_target = OpenServer(fb, QStringLiteral("Interbase"), QStringLiteral("b10e_pump.fdb"));
    // A plain assertion is enough here: it returns from the test itself, before m_target is used.
    ASSERT_TRUE(m_target);
    m_connection->ExecuteSQL(QStringLiteral("create table items (id integer, name varchar(20), price numeric(8,2))"));
    m_connection->ExecuteSQL(
        QStringLiteral("insert into items values (1, 'ひとつ', 10.5), (2, null, null), (3, 'three', -0.25)"));
    // Firebird folds unquoted names to upper case, so the source's items has to find ITEMS. NOTE
    // is missing from the source and should take its default in each row.
    TargetTable(QStringLiteral("create table %1 (ID integer, NAME varchar(20), PRICE numeric(8,2), NOTE varchar(5) "
                               "default 'n/a')"),
        QStringLiteral("ITEMS"));

    TDataPump pump(m_connection.get(), m_connection->GetCurrentSchema(), m_target.get(), m_target->GetCurrentSchema());
    const std::vector<TDataPumpPair> pairs = pump.CreatePairs();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].sDstName, QStringLiteral("ITEMS"));
    EXPECT_TRUE(pump.Run(pairs));
    EXPECT_EQ(pump.LogLines().value(0), QStringLiteral("items : 3 rows."));
    // Read through the target connection that the pump wrote with, unlike the MariaDB tests, which
    // open a second one.
    std::unique_ptr<TDataSet> rows
        = m_target->CreateResultSet(QStringLiteral("select ID, NAME, PRICE, NOTE from ITEMS order by ID"));
    // Collects the fields row by row into one list, four to a row, with nulls spelled out so that
    // they stay apart from empty text.
    QStringList values;
    for (; !rows->Eof(); rows->Next())
        for (int i = 0; i < rows->FieldCount(); ++i)
            values << (rows->Fields(i)->IsNull() ? QStringLiteral("NULL") : rows->Fields(i)->AsString());
    // The price 10.5 comes back as 10.50 because the target column has two decimals; row 2 keeps
    // its nulls, while its NOTE still gets the default.
    EXPECT_EQ(values.join(u','), QStringLiteral("1,ひとつ,10.50,n/a,2,NULL,NULL,n/a,3,three,-0.25,n/a"));
}

} // namespace
