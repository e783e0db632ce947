/*
 * Runs the batch writers against a fake connection that records each statement, and compares the
 * SQL text, the bound parameters and the moment at which rows are sent. A test calls Start, fills
 * a row by column index through the SetParam calls, closes it with Post and calls Flash to send
 * what is still held, while FlashCount tells how many rows have gone out. A second group turns the
 * rows of an in-memory data set into insert and update scripts. The last test checks which writer
 * class CreateBatchInsert picks for a product, server version and batch size.
 */
#include "FakeVendorConnection.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExBatchInsert.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Only name and type differ between the columns; the other attributes stay empty, zero or false.
// The position in the list is the index the SetParam calls use.
TColumnList Columns(const std::vector<std::pair<QString, TFieldType>> &columns)
{
    TColumnList list;
    for (const auto &[sName, type] : columns)
        list.AddColumnInfo(sName, QString(), type, QString(), 0, 0, false, QString(), false, QString(), QString());
    return list;
}

// PostRows depends on this order: index 0 takes the integer and index 1 the string.
const TColumnList kIdName = Columns({ { QStringLiteral("id"), ftInteger }, { QStringLiteral("name"), ftString } });

// Posts rows (id, name) and reads FlashCount after each.
std::vector<int> PostRows(TKqExBatchExecute &writer, int nRows)
{
    std::vector<int> counts;
    writer.Start();
    // Row 1 becomes (1,'a'), row 2 (2,'b') and so on, so the expected SQL can be read off the row
    // number. More than 26 rows would run past the letter z.
    for (int i = 1; i <= nRows; ++i) {
        writer.SetParamAsInteger(0, i);
        writer.SetParamAsString(1, QString(QChar(u'a' + i - 1)));
        writer.Post();
        counts.push_back(writer.FlashCount());
    }
    // Sends the last, partly filled batch. The result therefore has nRows + 1 entries, the last
    // one being the count after this call.
    writer.Flash();
    counts.push_back(writer.FlashCount());
    return counts;
}

TEST(MultiRowInsert, BuildsOneStatementABatch)
{
    TFakeVendorConnection fake;
    // A batch of 10 is not filled by two rows, so both wait for Flash and must share one
    // statement.
    TKqExBatchInsert_STDSQL writer(fake.Connection(), QStringLiteral("t"), kIdName, 10, false);
    PostRows(writer, 2);
    EXPECT_EQ(fake.Server().Sqls(),
        QStringList { QStringLiteral("insert into t(\"id\",\"name\") values \r\n(1,'a')\r\n,(2,'b')\r\n") });

    // Without this the statement of the first writer would be counted in the size check below.
    fake.Server().ClearStatements();
    TKqExBatchInsert_STDSQL two(fake.Connection(), QStringLiteral("t"), kIdName, 2, false);
    // With batches of 2 the count moves on every second Post: 0, 2, 2, 4, 4. Flash then sends row
    // 5 alone, which makes three statements of 2, 2 and 1 rows.
    EXPECT_EQ(PostRows(two, 5), (std::vector<int> { 0, 2, 2, 4, 4, 5 }));
    EXPECT_EQ(fake.Server().Sqls().size(), 3);
}

TEST(MultiRowInsert, LiteralsOfEachProduct)
{
    TFakeVendorConnection fake;
    // The 123 milliseconds are there to show whether each product's literal keeps the fraction of
    // a second.
    const TDateTime stamp = EncodeDateTime(2024, 3, 15, 13, 45, 30, 123);
    const TColumnList columns = Columns({ { QStringLiteral("ts"), ftDateTime }, { QStringLiteral("tm"), ftTime },
        { QStringLiteral("s"), ftString }, { QStringLiteral("w"), ftWideString }, { QStringLiteral("b"), ftBoolean },
        { QStringLiteral("n"), ftInteger } });
    // Writes one row with a value for each of the six columns and returns only its literals. The
    // statement is split at line breaks: piece 0 is the "insert into" line and piece 1 the row. If
    // no statement was sent, value() yields an empty string and the comparison fails instead of
    // the test crashing.
    auto literals = [&](TKqExBatchInsert_STDSQL &writer) {
        fake.Server().ClearStatements();
        writer.Start();
        writer.SetParamAsDateTime(0, stamp);
        writer.SetParamAsTime(1, TimeOf(stamp));
        // Holds a backslash and a quote because the products differ here: the quote is doubled for
        // all three writers, the backslash only for MySQL, where it is an escape character by
        // default.
        writer.SetParamAsString(2, QStringLiteral("a\\b'c"));
        writer.SetParamAsWideString(3, QStringLiteral("x"));
        writer.SetParamAsBoolean(4, true);
        writer.SetParamNull(5);
        writer.Post();
        writer.Flash();
        return fake.Server().Sqls().value(0).split(QStringLiteral("\r\n")).value(1);
    };
    // The standard writer uses the ODBC escapes {ts ...} and {t ...} for date and time values.
    TKqExBatchInsert_STDSQL std(fake.Connection(), QStringLiteral("t"), columns, 10, false);
    EXPECT_EQ(
        literals(std), QStringLiteral("({ts '2024-03-15 13:45:30.123'},{t '13:45:30.123'},'a\\b''c',N'x',1,null)"));
    // MySQL needs the precision 6 in the casts, since DateTime and Time without one drop the
    // fraction. The wide string gets a character set introducer instead of the N prefix.
    TKqExBatchInsert_MySQL mysql(fake.Connection(), QStringLiteral("t"), columns, 10, false);
    EXPECT_EQ(literals(mysql),
        QStringLiteral("(cast('2024-03-15 13:45:30.123' as DateTime(6)),cast('13:45:30.123' as Time(6)),"
                       "'a\\\\b''c',_utf8mb4'x',1,null)"));
    // Conversion style 14 puts a colon before the milliseconds, so the time ends in 30:123 while
    // the date and time value in style 21 ends in 30.123.
    TKqExBatchInsert_SQLServer sqlServer(fake.Connection(), QStringLiteral("t"), columns, 10, false);
    EXPECT_EQ(literals(sqlServer),
        QStringLiteral("(convert(DateTime,'2024-03-15 13:45:30.123',21),convert(Time,'13:45:30:123',14),"
                       "'a\\b''c',N'x',1,null)"));
}

TEST(MultiRowInsert, BinaryValuesAreBoundPerStatement)
{
    TFakeVendorConnection fake;
    const TColumnList columns = Columns({ { QStringLiteral("a"), ftBlob }, { QStringLiteral("b"), ftVarBytes } });
    // Binary values are bound as parameters instead of written as literals, so the requested 1000
    // rows are cut down. 127 rows of two binary columns bind 254 parameters; 128 rows would bind
    // 256.
    TKqExBatchInsert_STDSQL writer(fake.Connection(), QStringLiteral("t"), columns, 1000, false);
    EXPECT_EQ(writer.BatchSize(), 127);
    writer.Start();
    for (int i = 0; i < 2; ++i) {
        // Content and length differ by row and by column, so a swapped value or one left over from
        // the previous statement is noticed.
        writer.SetParamAsBytes(0, QByteArray(1, char(i)));
        writer.SetParamAsBytes(1, QByteArray(2, char(i)));
        writer.Post();
        // Flushing after each row gives two statements, and the parameter names must start again
        // at P0 in the second.
        writer.Flash();
    }
    const auto statements = fake.Server().Statements();
    ASSERT_EQ(statements.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(statements[i].sSql.contains(QStringLiteral("(:P0,:P1)")));
        ASSERT_EQ(statements[i].Params.size(), 2u);
        EXPECT_EQ(statements[i].Params[0].ParamName, QStringLiteral("P0"));
        EXPECT_EQ(statements[i].Params[1].Bytes, QByteArray(2, char(i)));
    }

    // More binary columns than one statement may bind: one row a statement.
    std::vector<std::pair<QString, TFieldType>> many;
    for (int i = 0; i < 300; ++i)
        many.emplace_back(QStringLiteral("c%1").arg(i), ftBlob);
    // One row already binds 300 values, more than the 254 of the full batch above. The batch size
    // must stop at 1, because at 0 no row could be sent.
    TKqExBatchInsert_STDSQL wide(fake.Connection(), QStringLiteral("t"), Columns(many), 1000, false);
    EXPECT_EQ(wide.BatchSize(), 1);
}

TEST(MultiRowInsert, FailedStatementKeepsItsRows)
{
    TFakeVendorConnection fake;
    // The error hits a single statement: the Flash at the end sends the same kind of insert and
    // succeeds.
    fake.Server().FailOn(QStringLiteral("insert"), QStringLiteral("disk full"), true);
    TKqExBatchInsert_STDSQL writer(fake.Connection(), QStringLiteral("t"), kIdName, 2, false);
    writer.Start();
    writer.SetParamAsInteger(0, 1);
    writer.SetParamAsString(1, QStringLiteral("a"));
    writer.Post();
    // The second row fills the batch of 2, so this Post is the one that sends and meets the error.
    EXPECT_ANY_THROW(writer.Post());
    EXPECT_EQ(writer.FlashCount(), 0);
    // No value is set again before this call. A count of 2 shows that both rows were still held
    // after the failure and went out now.
    writer.Flash();
    EXPECT_EQ(writer.FlashCount(), 2);
}

TEST(ArrayWriter, RunsFullBatchesAndTheRestOnFlash)
{
    TFakeVendorConnection fake;
    // This writer takes a finished statement with the parameters P0 and P1 and a batch size of 3,
    // and does not build the SQL itself.
    TKqExBatchExecute_UniDAC writer(
        fake.Connection(), QStringLiteral("insert into t(id,name) values (:P0,:P1)"), kIdName, 3);
    std::vector<int> runs;
    writer.Start();
    std::vector<int> counts;
    for (int i = 1; i <= 7; ++i) {
        writer.SetParamAsInteger(0, i);
        writer.SetParamAsString(1, QStringLiteral("x"));
        writer.Post();
        counts.push_back(writer.FlashCount());
    }
    writer.Flash();
    counts.push_back(writer.FlashCount());
    // Seven rows in batches of 3: the count jumps at rows 3 and 6, and Flash adds the seventh.
    EXPECT_EQ(counts, (std::vector<int> { 0, 0, 3, 3, 3, 6, 6, 7 }));
    const auto statements = fake.Server().Statements();
    // The fake records one statement for each row here, even for rows run as one batch, so index 6
    // is the row with id 7.
    ASSERT_EQ(statements.size(), 7u);
    EXPECT_EQ(statements[6].Params[0].Value.toInt(), 7);
}

TEST(OneStatementWriter, SendsEachRowsBytesAndANullAfterThem)
{
    TFakeVendorConnection fake;
    const TColumnList columns = Columns({ { QStringLiteral("b"), ftBlob } });
    TKqExBatchExecute_NoBatch writer(fake.Connection(), QStringLiteral("insert into t(b) values (:P0)"), columns, 1);
    writer.Start();
    // The values get shorter from row to row, two bytes, one byte, then null, so bytes left from
    // an earlier row would show up in the next.
    writer.SetParamAsBytes(0, QByteArray("\x01\x02", 2));
    writer.Post();
    writer.SetParamAsBytes(0, QByteArray("\x03", 1));
    writer.Post();
    writer.SetParamNull(0);
    writer.Post();
    writer.Flash();
    const auto statements = fake.Server().Statements();
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0].Params[0].Bytes, QByteArray("\x01\x02", 2));
    EXPECT_EQ(statements[1].Params[0].Bytes, QByteArray("\x03", 1));
    // Setting null has to clear both the bytes and the value of a parameter that held bytes
    // before.
    EXPECT_TRUE(statements[2].Params[0].Bytes.isEmpty());
    EXPECT_TRUE(statements[2].Params[0].Value.isNull());
    EXPECT_EQ(writer.FlashCount(), 3);
}

// ---- Statements from rows

std::unique_ptr<TMemDataSet> Rows(const std::vector<QVariantList> &rows)
{
    // The fields are defined before CreateDataSet and the rows appended after it, each with its
    // values in field order.
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds->AddFieldDef(QStringLiteral("NAME"), ftString, 20);
    ds->CreateDataSet();
    for (const QVariantList &row : rows)
        ds->AppendRecord(row);
    return ds;
}

TEST(RowStatements, InsertListInBulk)
{
    TFakeVendorConnection fake;
    // The third and fourth rows cover a null, written as NULL, and a quote, which is doubled.
    auto ds = Rows({ { 1, "a" }, { 2, "b" }, { 3, QVariant() }, { 4, "O'B" }, { 5, "e" } });
    // Five rows at two a statement give 2, 2 and 1. A following row begins with its comma, and the
    // semicolon closes only the last row of a statement.
    const QStringList statements
        = fake.Connection().CreateInsertList(*ds, QStringLiteral("t"), true, true, false, nullptr, 2, nullptr);
    ASSERT_EQ(statements.size(), 3);
    EXPECT_EQ(statements[0], QStringLiteral("INSERT INTO t(ID,NAME) VALUES \r\n    (1,'a')\r\n  , (2,'b');"));
    EXPECT_EQ(statements[1], QStringLiteral("INSERT INTO t(ID,NAME) VALUES \r\n    (3,NULL)\r\n  , (4,'O''B');"));
    EXPECT_EQ(statements[2], QStringLiteral("INSERT INTO t(ID,NAME) VALUES \r\n    (5,'e');"));

    // Selected rows in their order, one statement a row, a national column.
    TColumnList columns = Columns({ { QStringLiteral("ID"), ftInteger }, { QStringLiteral("NAME"), ftString } });
    // The field itself is a plain string; the declared type nvarchar in the column list is what
    // brings the N prefix.
    columns.GetColumnInfo(1)->SetDataType(QStringLiteral("nvarchar(20)"));
    // Row 4 is put before row 2 in the selection, so output in data set order would fail. The bulk
    // size 0 gives each row its own statement.
    ds->SetRecNo(4);
    const TBookmark fourth = ds->GetBookmark();
    ds->SetRecNo(2);
    const std::vector<TBookmark> selected { fourth, ds->GetBookmark() };
    EXPECT_EQ(fake.Connection().CreateInsertList(*ds, QStringLiteral("t"), false, false, false, &columns, 0, &selected),
        (QStringList {
            QStringLiteral("insert into t values (4,N'O''B');"), QStringLiteral("insert into t values (2,N'b');") }));
}

TEST(RowStatements, BooleansByProduct)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("OK"), ftBoolean);
    ds.CreateDataSet();
    ds.AppendRecord({ true });
    // Declared before the connection that is given its address, so it is destroyed after it. The
    // one row holding true must come out as 1 here and as True for PostgreSQL, which does not take
    // the integer 1 for a boolean column.
    TDBVendorOp_SQLServer sqlServer;
    TFakeVendorConnection onSqlServer(&sqlServer);
    EXPECT_EQ(
        onSqlServer.Connection().CreateInsertList(ds, QStringLiteral("t"), false, false, false, nullptr, 0, nullptr),
        QStringList { QStringLiteral("insert into t values (1);") });
    TDBVendorOp_PostgreSQL postgres;
    TFakeVendorConnection onPostgres(&postgres);
    EXPECT_EQ(
        onPostgres.Connection().CreateInsertList(ds, QStringLiteral("t"), false, false, false, nullptr, 0, nullptr),
        QStringList { QStringLiteral("insert into t values (True);") });
}

TEST(RowStatements, UpdateListFindsRowsByKey)
{
    TFakeVendorConnection fake;
    auto ds = Rows({ { 1, "a" }, { QVariant(), "b" } });
    // With ID as key, the column moves from the SET list to the condition. A null key needs "is
    // null", because a comparison with = would match no row.
    fake.Server().PrimaryKeys.insert(QStringLiteral("t"), QStringLiteral("ID"));
    EXPECT_EQ(fake.Connection().CreateUpdateList(*ds, QStringLiteral("t"), false, nullptr, nullptr),
        (QStringList { QStringLiteral("update t set NAME='a' where ID=1;"),
            QStringLiteral("update t set NAME='b' where ID is null;") }));
    EXPECT_EQ(fake.Connection().CreateUpdateList(*ds, QStringLiteral("u"), true, nullptr, nullptr).value(0),
        QStringLiteral("UPDATE u SET ID=1,NAME='a' WHERE ???;"));
}

// ---- The writer choice

class WriterChoice : public ::testing::Test
{
protected:
    // The columns of the target table are read with a query that selects no rows, so the canned
    // answer has columns but no row. Each connection has its own fake server and needs its own
    // answer.
    void Answer(TFakeVendorConnection &fake)
    {
        TCannedResult columns;
        columns.Column(QStringLiteral("id"), ftInteger).Column(QStringLiteral("name"), ftString, 20);
        fake.Server().AnswerQuery(QStringLiteral("where 0=1"), columns);
    }
};

TEST_F(WriterChoice, ByProductVersionAndBatchSize)
{
    // The same connection gives the multi-row writer for a batch of 100 and the data set writer
    // for a batch of 1.
    TDBVendorOp_MySQL mysql(true);
    TFakeVendorConnection onMySql(&mysql);
    Answer(onMySql);
    EXPECT_TRUE(dynamic_cast<TKqExBatchInsert_MySQL *>(
        onMySql.Connection().CreateBatchInsert(QStringLiteral("t"), 100, {}).get()));
    EXPECT_TRUE(dynamic_cast<TKqExBatchInsert_DataSet *>(
        onMySql.Connection().CreateBatchInsert(QStringLiteral("t"), 1, {}).get()));

    TDBVendorOp_SQLServer sqlServer;
    TFakeVendorConnection onSqlServer(&sqlServer);
    Answer(onSqlServer);
    // SQL Server accepts several rows in one VALUES list from version 10 on, so this server gets
    // the multi-row writer and the version 9 server below does not.
    onSqlServer.Server().sRDBMSVersion = QStringLiteral("10.50.1600");
    EXPECT_TRUE(dynamic_cast<TKqExBatchInsert_SQLServer *>(
        onSqlServer.Connection().CreateBatchInsert(QStringLiteral("t"), 10, {}).get()));
    onSqlServer.Server().sRDBMSVersion = QStringLiteral("9.00.5000");
    // For the older server the answer to the identity query decides: 1 leads to the one-statement
    // writer, 0 to the data set writer.
    TCannedResult identity;
    identity.Column(QStringLiteral("n"), ftInteger).Row({ 1 });
    onSqlServer.Server().AnswerQuery(QStringLiteral("is_identity"), identity, true);
    EXPECT_TRUE(dynamic_cast<TKqExBatchExecute_NoBatch *>(
        onSqlServer.Connection().CreateBatchInsert(QStringLiteral("t"), 100, {}).get()));
    TCannedResult none;
    none.Column(QStringLiteral("n"), ftInteger).Row({ 0 });
    onSqlServer.Server().AnswerQuery(QStringLiteral("is_identity"), none, true);
    EXPECT_TRUE(dynamic_cast<TKqExBatchInsert_DataSet *>(
        onSqlServer.Connection().CreateBatchInsert(QStringLiteral("t"), 100, {}).get()));

    TFakeVendorConnection other;
    Answer(other);
    // Naming the fields limits the insert to them: the table has id and name, but the writer must
    // have only name as parameter.
    auto writer = other.Connection().CreateBatchInsert(QStringLiteral("t"), 100, { QStringLiteral("name") });
    EXPECT_TRUE(dynamic_cast<TKqExBatchExecute_NoBatch *>(writer.get()));
    EXPECT_EQ(writer->ParamNames(), QStringList { QStringLiteral("name") });
    try {
        // The canned columns are id and name, so this field is unknown and the call must throw
        // before it returns a writer.
        other.Connection().CreateBatchInsert(QStringLiteral("t"), 100, { QStringLiteral("nope") });
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field name not found : nope"));
    }
}

} // namespace
