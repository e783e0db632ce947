/*
 * Runs the data set comparison against real databases, once per entry of kProducts. Each test
 * connects, creates a table under a random name, reads it before and after a change and compares
 * the two result sets by row code, in the spreadsheet file and in the HTML table. The fixture
 * installs the native connection provider and the vendor list for the test and takes them out
 * again in reverse. SQLite works on a file in the temporary folder, while the other products need
 * a server and are skipped without one.
 */
#include "DataSetDiffFixture.h"
#include "core/DataSet.h"
#include "core/SecureRandom.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/TestServers.h"
#include "table/DataSetDiff.h"

namespace {

// What differs between the databases under test: how to reach them and how they spell the column
// types.
struct TDiffProduct
{
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    // Read only when pszEnv is set, hence null for SQLite.
    const char *pszProvider;
    const char *pszTimestamp; // with milliseconds
    const char *pszDouble;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const TDiffProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

const TDiffProduct kProducts[] = { { "SQLite", nullptr, nullptr, "timestamp", "double" },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL", "timestamp(3)", "double precision" },
    { "MariaDB", velqtest::kMySql, "MySQL", "datetime(3)", "double" } };

class DataSetDiffServerTest : public velqtest::DataSetDiffTest, public ::testing::WithParamInterface<TDiffProduct>
{
protected:
    void SetUp() override
    {
        DataSetDiffTest::SetUp();
        // Register hands back the factory that was in place before, which TearDown registers again
        // so that later tests find it.
        m_previousFactory = TKqNativeConnectionProvider::Register();
        m_vendorOps = TDBVendorOpList::CreateDefault();
        m_vendorOps->Install();
    }
    void TearDown() override
    {
        // Both are unset when the test was skipped before connecting. The drop needs the
        // connection, so it comes before the reset below.
        if (m_connection && !m_sTable.isEmpty()) {
            try {
                m_connection->ExecuteSQL(QStringLiteral("drop table ") + m_sTable);
            } catch (const EVelqError &) {
                // The table was never made.
            }
        }
        // The connection goes first, while the vendor list and the provider it was opened with are
        // still in place.
        m_connection.reset();
        m_vendorOps.reset();
        RegisterConnectionProvider(cpkInternal, m_previousFactory);
        DataSetDiffTest::TearDown();
    }

    void Connect(const QString &sDefinition)
    {
        m_connection = std::make_unique<TKqExConnection>();
        m_connection->SetDatabaseName(QStringLiteral("live"));
        m_connection->SetConnectionString(sDefinition);
        m_connection->Connect();
    }
    // Connects to the product; the test is skipped without its server.
    void ConnectProduct(const TDiffProduct &Product)
    {
        // A skip inside this method returns only from here, not from the test body. Callers
        // therefore have to look at IsSkipped() and HasFatalFailure() before they go on.
        if (Product.pszEnv) {
            VELQ_TEST_SERVER(server, Product.pszEnv);
            Connect(QStringLiteral("__ConnectionType=Internal;")
                + velqtest::NativeServerDefinition(QString::fromLatin1(Product.pszProvider), server));
        } else {
            Connect(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
                + Path(QStringLiteral("diff.db")));
        }
    }

    std::unique_ptr<TKqExConnection> m_connection;
    QString m_sTable;

private:
    TKqConnectionProviderFactory m_previousFactory;
    std::unique_ptr<TDBVendorOpList> m_vendorOps;
};

TEST_P(DataSetDiffServerTest, ComparesAQueryBeforeAndAfterChanges)
{
    ConnectProduct(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    // The random part keeps runs that share a server apart. The name is stored in the member
    // before the table is created, so TearDown tries to drop it even if a later step fails.
    m_sTable = QStringLiteral("diff_%1").arg(SecureRandom(1 << 30));
    m_connection->ExecuteSQL(
        QStringLiteral("create table %1 (id integer primary key, name varchar(20), born date)").arg(m_sTable));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'a', '2001-02-03'), (2, 'b', null), "
                                            "(3, 'c', '1890-01-01')")
                                 .arg(m_sTable));
    const QString sSql = QStringLiteral("select * from %1 order by id").arg(m_sTable);
    auto before = m_connection->CreateResultSet(sSql);
    // All rows are fetched now, before the statements below change the table, so that this set
    // keeps the earlier state.
    before->FetchAll();
    // The key is not given by hand but taken from the order by clause of the query, and it is
    // passed on to every comparison below.
    const QString sKeys = OrderByKeyColumns(sSql, *before, false);
    EXPECT_EQ(sKeys, QStringLiteral("id"));

    m_connection->ExecuteSQL(QStringLiteral("update %1 set born = '2024-01-31' where id = 2").arg(m_sTable));
    m_connection->ExecuteSQL(QStringLiteral("delete from %1 where id = 1").arg(m_sTable));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (4, 'd & e', null)").arg(m_sTable));
    auto after = m_connection->CreateResultSet(sSql);
    after->FetchAll();

    TDataSetDiff diff;
    // One digit per result row: 1 is only in the first set, 2 only in the second, 3 in both. Row 1
    // was deleted, rows 2 and 3 pair up and row 4 is new. A 3 says nothing about whether the cells
    // changed.
    EXPECT_EQ(diff.CreateDiff(*before, *after, sKeys).join(QString()), QStringLiteral("1332"));

    // A comparison reads both sets to their end, so they are rewound before each further use.
    before->First();
    after->First();
    const QString sPath = Path(QStringLiteral("CompareFile0.xml"));
    diff.MakeDiffFile(sPath, *before, *after, sKeys, true, false);
    const QString sFile = QString::fromUtf8(ReadBytes(sPath));
    // Five rows: the header, the deleted row, two for the changed pair and the added one. Row 3 is
    // equal and was left out.
    EXPECT_TRUE(sFile.contains(QStringLiteral("ss:ExpandedRowCount=\"5\""))) << "the unchanged row left out";
    QStringList statuses;
    for (const QString &sLine : sFile.split(QStringLiteral("\r\n"))) {
        // The status is the first cell of a row. Its text sits between the second ">" of the line
        // and the next "<", which the two section calls cut out.
        if (sLine.contains(QStringLiteral("ss:Index=\"1\"")))
            statuses << sLine.section(u'>', 2, 2).section(u'<', 0, 0);
    }
    EXPECT_EQ(statuses, QStringList({ QStringLiteral("- (削除)"), QStringLiteral("* (更新前)"),
                            QStringLiteral("* (更新後)"), QStringLiteral("+ (追加)") }));
    EXPECT_TRUE(sFile.contains(QStringLiteral("<Data ss:Type=\"String\">d &amp; e</Data>")));

    before->First();
    after->First();
    const QString sHtml = diff.CreateDiffHtml(*before, *after, sKeys, false, false, true, false).join(u'\n');
    for (const char *status : { "-&#32;(削除)", "*&#32;(更新前)", "*&#32;(更新後)", "+&#32;(追加)" })
        EXPECT_TRUE(sHtml.contains(QString::fromUtf8(status))) << status;
    EXPECT_EQ(sHtml.count(QStringLiteral("background-color:#FFD1D1;")), 2) << "born, in both rows of the pair";
    EXPECT_TRUE(sHtml.contains(QStringLiteral("d&#32;&amp;&#32;e&nbsp;</td>")));
}

// Keys and cells compare by value where their texts round: keys apart by
// milliseconds are two rows, and a time stamp moved by less than its text
// shows or a double beyond 15 digits is a change, while the texts written
// stay those of the values.
TEST_P(DataSetDiffServerTest, DateTimesAndNumbersCompareByValue)
{
    // The product is kept at hand because the column types in the create statement come from it.
    const TDiffProduct &product = GetParam();
    ConnectProduct(product);
    if (IsSkipped() || HasFatalFailure())
        return;
    m_sTable = QStringLiteral("diffv_%1").arg(SecureRandom(1 << 30));
    m_connection->ExecuteSQL(QStringLiteral("create table %1 (k %2, at %2, x %3)")
                                 .arg(m_sTable, QString::fromLatin1(product.pszTimestamp),
                                     QString::fromLatin1(product.pszDouble)));
    // Each entry is one row in both states. In the first only the time moves, by 250 ms; in the
    // second only the double differs, past its 15th digit; the third is the same both times.
    const struct
    {
        const char *pszKey;
        const char *pszAtBefore;
        const char *pszAtAfter;
        const char *pszXBefore;
        const char *pszXAfter;
        bool bChanged;
    } rows[] = {
        { "2024-03-01 10:00:00.100", "2024-05-01 12:00:00", "2024-05-01 12:00:00.250", "1", "1", true },
        { "2024-03-01 10:00:00.200", "2024-05-01 12:00:00", "2024-05-01 12:00:00", "0.30000000000000004", "0.3",
            true },
        { "2024-03-01 10:00:00.300", "2024-05-01 12:00:00.5", "2024-05-01 12:00:00.5", "0.1", "0.1", false },
    };
    const QString sSql = QStringLiteral("select * from %1 order by k").arg(m_sTable);
    // Replaces the content of the table with one of the two states and returns it as a fully
    // fetched result set. The first set must therefore be complete before the second call deletes
    // its rows.
    const auto fill = [&](bool bAfter) {
        m_connection->ExecuteSQL(QStringLiteral("delete from ") + m_sTable);
        for (const auto &row : rows)
            m_connection->ExecuteSQL(QStringLiteral("insert into %1 values ('%2', '%3', %4)")
                                         .arg(m_sTable, QString::fromLatin1(row.pszKey),
                                             QString::fromLatin1(bAfter ? row.pszAtAfter : row.pszAtBefore),
                                             QString::fromLatin1(bAfter ? row.pszXAfter : row.pszXBefore)));
        auto result = m_connection->CreateResultSet(sSql);
        result->FetchAll();
        return result;
    };
    auto before = fill(false);
    auto after = fill(true);

    TDataSetDiff diff;
    // The three keys lie 100 ms apart within one second. Compared by a text without milliseconds
    // they would be duplicates and the comparison would stop with an error.
    EXPECT_EQ(diff.CreateDiff(*before, *after, QStringLiteral("k")).join(QString()), QStringLiteral("333"));
    before->First();
    after->First();
    // Walking both sets in step pairs the right rows, since both are ordered by k and hold the
    // same three keys.
    for (const auto &row : rows) {
        EXPECT_EQ(TDataSetDiff::CompareRowData(*before, *after) != 0, row.bChanged) << row.pszKey;
        before->Next();
        after->Next();
    }
    before->First();
    after->First();
    const QString sHtml = diff.CreateDiffHtml(*before, *after, QStringLiteral("k"), true, false, true, false).join(u'\n');
    // Row one differs in its time and row two in its double. Each is a single cell coloured in the
    // before and in the after row, so 2 + 2.
    EXPECT_EQ(sHtml.count(QStringLiteral("background-color:#FFD1D1;")), 4) << "at and x, in both rows of their pairs";
}

// The product name becomes the end of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Products, DataSetDiffServerTest, ::testing::ValuesIn(kProducts),
    [](const auto &info) { return std::string(info.param.pszName); });

} // namespace
