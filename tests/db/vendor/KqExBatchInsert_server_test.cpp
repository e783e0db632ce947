/*
 * Runs the batch writers of a connection against real databases: a SQLite file, and PostgreSQL,
 * MariaDB and Firebird servers where they can be found. Each test is instantiated for each
 * product. It opens a connection, makes randomly named tables, sends rows through a writer and
 * reads them back with plain queries; the teardown drops the tables. Without a server a test is
 * skipped, or fails when servers are required.
 */
#include "LiveVendorTest.h"
#include "core/DataSet.h"
#include "core/FormatSettings.h"
#include "core/SecureRandom.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExBatchInsert.h"
#include "db/connection/native/FirebirdTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// A product and the column types its test tables use.
struct TBulkProduct
{
    // Also the suffix of the test names, where GoogleTest takes only letters, digits and
    // underscores, and the text by which single-product tests select themselves.
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    // The provider as the connection definition names it, which can differ from pszName: MariaDB
    // goes through MySQL and Firebird through Interbase.
    const char *pszProvider;
    const char *pszBinary;
    const char *pszTimestamp;
    const char *pszLength; // the byte length function
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TBulkProduct. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const TBulkProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

// The (3) keeps milliseconds; a plain datetime in MariaDB would drop the fraction. SQLite's length
// counts bytes when its argument is a blob, so it can stand beside octet_length.
const TBulkProduct kProducts[] = {
    { "SQLite", nullptr, nullptr, "blob", "timestamp", "length" },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL", "bytea", "timestamp(3)", "octet_length" },
    { "MariaDB", velqtest::kMySql, "MySQL", "longblob", "datetime(3)", "octet_length" },
    { "Firebird", velqtest::kFirebird, "Interbase", "blob sub_type binary", "timestamp", "octet_length" },
};

// Exactly 100 batches of 100 rows. It is no multiple of 3 or 7, so the expected NULL counts rest
// on integer division: 10000 / 7 is 1428.
constexpr int kRows = 10000;

class BulkWriterServerTest : public LiveVendorTest, public ::testing::WithParamInterface<TBulkProduct>
{
protected:
    // The tables go first, while the connection is still there to drop them, and the Firebird file
    // goes last, after the base class has torn down.
    void TearDown() override
    {
        for (const QString &sTable : m_tables) {
            // Inside the loop, so that one failing drop does not keep the remaining tables from
            // being dropped.
            try {
                m_connection->ExecuteSQL(QStringLiteral("drop table ") + sTable);
            } catch (const EVelqError &) {
                // Never made.
            }
        }
        LiveVendorTest::TearDown();
        if (!m_sFirebirdFile.isEmpty())
            QFile::remove(m_sFirebirdFile);
    }

    // Returns false only when the product needs a server and none is found; the callers turn that
    // into a skip or a failure. An error while connecting is not caught here.
    bool Open()
    {
        const TBulkProduct &product = GetParam();
        if (!product.pszEnv) {
            m_connection = &Connect(SQLiteDefinition());
            return true;
        }
        const auto server = velqtest::FindServer(product.pszEnv);
        if (!server)
            return false;
        QString sDatabase;
        if (product.pszEnv == velqtest::kFirebird) {
            // A database file of this test's own.
            sDatabase = QDir(server->Value(QStringLiteral("dir")))
                            .filePath(QStringLiteral("bulk_%1.fdb").arg(SecureRandom(1 << 30)));
            // The file has to exist before Connect names it. Its path is recorded only once the
            // creation has succeeded, so the teardown does not remove a file that was never made.
            CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(server->Host()).arg(server->Port()).arg(sDatabase),
                server->User(), server->Password());
            m_sFirebirdFile = sDatabase;
        }
        m_connection = &Connect(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QString::fromLatin1(product.pszProvider), *server, sDatabase));
        return true;
    }

    QString NewTable(const QString &sColumns)
    {
        // A random name keeps runs that share a server from meeting in the same table.
        const QString sName = QStringLiteral("bulk_%1").arg(SecureRandom(1 << 30));
        m_connection->ExecuteSQL(QStringLiteral("create table %1 (%2)").arg(sName, sColumns));
        m_tables << sName;
        return sName;
    }

    QString Query(const QString &sSql) { return m_connection->Query1(sSql); }

    // Writes kRows rows: id, a name (NULL every 7th), a decimal, a time
    // stamp, a defaulted column set to NULL every 3rd row and, when the
    // table has one, bytes (NULL every 4th row, right after bytes).
    void WriteRows(TKqExBatchExecute &writer, bool bBinary)
    {
        // As an import does: the rows in the connection's transaction, not
        // one commit a row.
        m_connection->BeginTrans();
        writer.Start();
        for (int i = 1; i <= kRows; ++i) {
            writer.SetParamAsInteger(0, i);
            // The quotes and the backslash at the end would break a literal put together without
            // escaping. In each 7th row the flag makes the value NULL although a text is passed.
            writer.SetParamFromText(1, QStringLiteral("name %1 'q' \\").arg(i), i % 7 == 0);
            writer.SetParamFromText(2, QStringLiteral("%1.5").arg(i), false);
            writer.SetParamAsDateTime(3, EncodeDateTime(2024, 1, 1, 0, 0, 0, 0) + i / 1000.0);
            // An explicit NULL has to stay NULL and must not turn into the column's default of 7.
            if (i % 3 == 0)
                writer.SetParamNull(4);
            else
                writer.SetParamAsInteger(4, i);
            if (bBinary) {
                if (i % 4 == 0)
                    writer.SetParamNull(5);
                else
                    writer.SetParamAsBytes(5, QByteArray(i % 50 + 1, char(i)));
            }
            writer.Post();
        }
        // Has to come before the commit, or rows still held by the writer would miss the
        // transaction.
        writer.Flash();
        m_connection->CommitTrans();
        // FlashCount counts rows and not batches: it is 10000 for a batch size of 100 as well as
        // of 1.
        EXPECT_EQ(writer.FlashCount(), kRows);
    }

    void CheckRows(const QString &sTable, bool bBinary)
    {
        EXPECT_EQ(Query(QStringLiteral("select count(*) from ") + sTable).toInt(), kRows);
        // Finds a row lost while another is doubled, which the count alone would miss. The ids add
        // up to 10000 * 10001 / 2 = 50005000.
        EXPECT_EQ(Query(QStringLiteral("select sum(id) from ") + sTable).toLongLong(), qint64(kRows) * (kRows + 1) / 2);
        EXPECT_EQ(Query(QStringLiteral("select count(name) from ") + sTable).toInt(), kRows - kRows / 7);
        EXPECT_EQ(
            Query(QStringLiteral("select name from %1 where id = 8").arg(sTable)), QStringLiteral("name 8 'q' \\"));
        // count(d) leaves NULLs out, so 10000 - 3333 = 6667 rows are expected. A default written
        // in place of NULL would raise it.
        EXPECT_EQ(Query(QStringLiteral("select count(d) from ") + sTable).toInt(), kRows - kRows / 3);
        EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where n = 2.5").arg(sTable)).toInt(), 1);
        if (bBinary) {
            // Repeats the length formula of WriteRows, so the two have to change together. NULL
            // rows add 0, just as sum passes over them.
            qint64 nLength = 0;
            for (int i = 1; i <= kRows; ++i)
                nLength += i % 4 == 0 ? 0 : i % 50 + 1;
            EXPECT_EQ(Query(QStringLiteral("select count(b) from ") + sTable).toInt(), kRows - kRows / 4);
            EXPECT_EQ(
                Query(QStringLiteral("select sum(%1(b)) from %2").arg(QLatin1String(GetParam().pszLength), sTable))
                    .toLongLong(),
                nLength);
        }
    }

    QString Columns(bool bBinary) const
    {
        const TBulkProduct &product = GetParam();
        // The order is fixed by the parameter numbers in WriteRows: id is 0 and d is 4. The bytes
        // come last as 5, so leaving them out shifts no other column.
        return QStringLiteral("id integer, name varchar(40), n decimal(12,2), ts %1, d integer default 7%2")
            .arg(QLatin1String(product.pszTimestamp),
                bBinary ? QStringLiteral(", b %1").arg(QLatin1String(product.pszBinary)) : QString());
    }

    // Set by Open and not deleted here. It stays null when no server is found; m_tables is then
    // empty too, so the teardown does not touch it.
    TKqExConnection *m_connection = nullptr;
    QStringList m_tables;
    QString m_sFirebirdFile;
};

TEST_P(BulkWriterServerTest, EveryWriterStoresTheRows)
{
    if (!Open()) {
        if (velqtest::ServersRequired())
            FAIL() << "test server missing: " << GetParam().pszEnv;
        GTEST_SKIP() << "no test server";
    }
    // Numbers from text use the point also in a decimal-comma locale.
    const TFormatSettings saved = DefaultFormatSettings();
    SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE"))));
    for (const bool bBinary : { false, true }) {
        for (const int nBatch : { 1, 100 }) {
            const QString sTable = NewTable(Columns(bBinary));
            auto writer = m_connection->CreateBatchInsert(sTable, nBatch, QString());
            WriteRows(*writer, bBinary);
            writer.reset();
            CheckRows(sTable, bBinary);
        }
        // The one-statement writer, through the chooser of a statement.
        const QString sTable = NewTable(Columns(bBinary));
        // One marker for each column in table order, :P0 to :P4 or to :P5 with bytes, so parameter
        // numbers and column positions agree as WriteRows needs.
        auto columns = m_connection->CreateTableColumnList(sTable);
        QStringList markers;
        for (qsizetype i = 0; i < columns->Count(); ++i)
            markers << QStringLiteral(":P%1").arg(i);
        auto writer = m_connection->CreateBatchExecute(
            QStringLiteral("insert into %1 values (%2)").arg(sTable, markers.join(u',')), *columns, 1);
        WriteRows(*writer, bBinary);
        writer.reset();
        CheckRows(sTable, bBinary);
    }
    // The settings are shared by the whole process, so the German ones must not stay behind for
    // later tests.
    SetDefaultFormatSettings(saved);
}

TEST_P(BulkWriterServerTest, PostgreSQLKeepsInfinity)
{
    if (QLatin1String(GetParam().pszName) != QLatin1String("PostgreSQL"))
        GTEST_SKIP() << "PostgreSQL only";
    if (!Open()) {
        if (velqtest::ServersRequired())
            FAIL() << "test server missing";
        GTEST_SKIP() << "no test server";
    }
    const QString sTable = NewTable(QStringLiteral("id integer, ts timestamp"));
    for (const int nBatch : { 1, 100 }) {
        auto writer = m_connection->CreateBatchInsert(sTable, nBatch, QString());
        writer->Start();
        // The ids 1, -1, 100 and -100 keep the rows of both batch sizes apart in one table.
        writer->SetParamAsInteger(0, nBatch);
        writer->SetParamFromText(1, QStringLiteral("Infinity"), false);
        writer->Post();
        writer->SetParamAsInteger(0, -nBatch);
        writer->SetParamFromText(1, QStringLiteral("-infinity"), false);
        writer->Post();
        writer->Flash();
    }
    // One row for each batch size, hence two of either sign. The two spellings written, Infinity
    // and -infinity, also differ in letter case.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where ts = 'infinity'").arg(sTable)).toInt(), 2);
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where ts = '-infinity'").arg(sTable)).toInt(), 2);
}

// The server's copy stream: the writer chosen for batches, text that looks
// like the stream's own marks kept as text, and a refused row failing its
// batch with the server's message while the connection stays usable.
TEST_P(BulkWriterServerTest, PostgreSQLCopiesBatchesThroughTheCopyStream)
{
    if (QLatin1String(GetParam().pszName) != QLatin1String("PostgreSQL"))
        GTEST_SKIP() << "PostgreSQL only";
    if (!Open()) {
        if (velqtest::ServersRequired())
            FAIL() << "test server missing";
        GTEST_SKIP() << "no test server";
    }
    const QString sTable = NewTable(QStringLiteral("id integer primary key, t text, b boolean, d date, tm time"));
    auto writer = m_connection->CreateBatchInsert(sTable, 100, QString());
    ASSERT_NE(dynamic_cast<TKqExBatchCopy_PostgreSQL *>(writer.get()), nullptr);
    // A batch size of 1 must not lead to this class, so the choice of writer depends on the size
    // as well as on the product.
    EXPECT_EQ(dynamic_cast<TKqExBatchInsert_PostgreSQL *>(m_connection->CreateBatchInsert(sTable, 1, QString()).get()),
        nullptr);

    // In the copy text format a tab parts fields, a newline parts rows, \N means NULL and \. ends
    // the data, so each has to be escaped to come back as text. The empty string at the end must
    // not become NULL.
    const QStringList texts = { QStringLiteral("a\tb"), QStringLiteral("line1\nline2\r\n"), QStringLiteral("\\N"),
        QStringLiteral("\\."), QStringLiteral("back\\slash\\"), QStringLiteral("日本語テキスト"), QString() };
    writer->Start();
    for (int i = 0; i < texts.size(); ++i) {
        writer->SetParamAsInteger(0, i);
        writer->SetParamFromText(1, texts[i], false);
        writer->SetParamAsBoolean(2, i % 2 == 0);
        writer->SetParamAsDate(3, EncodeDate(2024, 2, 29));
        writer->SetParamAsTime(4, EncodeTime(23, 59, 58, 125));
        writer->Post();
    }
    // Seven rows do not fill a batch of 100, so it is this call that completes the batch.
    writer->Flash();
    EXPECT_EQ(writer->FlashCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(Query(QStringLiteral("select t from %1 where id = %2").arg(sTable).arg(i)), texts[i]) << i;
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where t is null").arg(sTable)).toInt(), 0);
    // b is true for the even numbers 0, 2, 4 and 6.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where b").arg(sTable)).toInt(), 4);
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where d = date '2024-02-29' and tm = time '23:59:58.125'")
                        .arg(sTable))
                  .toInt(),
        int(texts.size()));

    // A key that exists: the whole batch is refused, nothing of it stays.
    writer->Start();
    writer->SetParamAsInteger(0, 100);
    writer->Post();
    // Key 0 was stored by the first batch, while key 100 before it is new. Row 100 must vanish
    // along with the refused one.
    writer->SetParamAsInteger(0, 0);
    // Post stands inside as well as Flash, so the test does not depend on which of them reports
    // the refusal.
    try {
        writer->Post();
        writer->Flash();
        ADD_FAILURE() << "a duplicate key was accepted";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("duplicate key"))) << e.what();
    }
    // Still seven rows, and the query itself shows that the connection works after the error.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1").arg(sTable)).toInt(), int(texts.size()));
}

TEST_P(BulkWriterServerTest, MariaDBTimesKeepTheirFractions)
{
    if (QLatin1String(GetParam().pszName) != QLatin1String("MariaDB"))
        GTEST_SKIP() << "MariaDB only";
    if (!Open()) {
        if (velqtest::ServersRequired())
            FAIL() << "test server missing";
        GTEST_SKIP() << "no test server";
    }
    const QString sTable = NewTable(QStringLiteral("id integer, tm time(3)"));
    auto writer = m_connection->CreateBatchInsert(sTable, 100, QString());
    writer->Start();
    writer->SetParamAsInteger(0, 1);
    writer->SetParamAsTime(1, EncodeTime(13, 45, 30, 125));
    writer->Post();
    writer->Flash();
    // 125 milliseconds are 125000 microseconds. The column needs its (3), since a plain time would
    // store whole seconds.
    EXPECT_EQ(Query(QStringLiteral("select microsecond(tm) from %1").arg(sTable)), QStringLiteral("125000"));
}

// The product's name ends each test name, as in PostgreSQLKeepsInfinity/Firebird, an instance that
// skips itself.
INSTANTIATE_TEST_SUITE_P(Products, BulkWriterServerTest, ::testing::ValuesIn(kProducts),
    [](const auto &info) { return std::string(info.param.pszName); });

} // namespace
