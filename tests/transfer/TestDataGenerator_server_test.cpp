/*
 * Runs the test data generator against live databases and reads the tables back with SQL. The
 * fixture opens a connection, makes a table and hands both to a generator that starts from its
 * default rules. A test then adjusts rules or options, calls Run and checks the rows, the messages
 * and the transaction state. One parameterised test covers the four products, the cancel test uses
 * PostgreSQL and the error test a SQLite file. The order is fixed: connect, create the table, then
 * Prepare.
 */
#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "support/TestServers.h"
#include "transfer/TestDataGenerator.h"

#include <QRegularExpression>

namespace {

struct TGenerateProduct
{
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    const char *pszProvider;
    const char *pszColumns;
    int nRows; // a row a commit takes Firebird long
};

// GoogleTest finds this by argument-dependent lookup and prints a parameter as the product's name
// instead of its raw bytes.
void PrintTo(const TGenerateProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

// The order matters: the cancel test takes PostgreSQL as kProducts[1]. Each entry has the ID, S,
// N, D and TS columns that the queries of the product test name.
const TGenerateProduct kProducts[] = {
    { "SQLite", nullptr, nullptr, "ID integer, S varchar(10), N numeric(8,2), D date, TS timestamp", 1000 },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL",
        "id integer, s varchar(10), n numeric(8,2), d date, ts timestamp(3), b boolean, t text", 1000 },
    { "MariaDB", velqtest::kMySql, "MySQL", "ID integer, S varchar(10), N decimal(8,2), D date, TS datetime(3)", 1000 },
    { "Firebird", velqtest::kFirebird, "Interbase", "ID integer, S varchar(10), N numeric(8,2), D date, TS timestamp",
        100 },
};

class TestDataServerTest : public velqtest::TransferServerTest
{
protected:
    // A skip or a failed ASSERT in here returns from this method alone, so a caller must test
    // IsSkipped() and HasFatalFailure() before it touches m_connection.
    void ConnectProduct(const TGenerateProduct &Product)
    {
        if (!Product.pszEnv) {
            ConnectSqlite();
            m_connection->ExecuteSQL(QStringLiteral("PRAGMA synchronous = OFF"));
            return;
        }
        VELQ_TEST_SERVER(server, Product.pszEnv);
        m_connection = OpenServer(server, QString::fromLatin1(Product.pszProvider), QStringLiteral("b10e_gen.fdb"));
        ASSERT_TRUE(m_connection);
    }
    // A generator on the table with its default rules.
    void Prepare(TTestDataGenerator &Generator, const QString &sTable)
    {
        // The false condition fetches no rows but still yields the fields the rules are built
        // from. The fixture owns the data set, as SetTarget gets a bare pointer.
        m_table = m_connection->CreateResultSet(QStringLiteral("select * from %1 where 1=0").arg(sTable));
        Generator.SetTarget(m_connection.get(), sTable, m_table.get());
        Generator.BuildDefaultRules();
        Generator.Options().bAutoTransaction = false;
    }
    QString Query(const QString &sSql) { return m_connection->Query1(sSql); }

    std::unique_ptr<TDataSet> m_table;
};

class TestDataProductTest : public TestDataServerTest, public ::testing::WithParamInterface<TGenerateProduct>
{
};

TEST_P(TestDataProductTest, DefaultRulesWriteTheCounterRange)
{
    ConnectProduct(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    QString sTable = NewTable(QString::fromLatin1(GetParam().pszColumns), QStringLiteral("gen_"));
    // The name as the catalog spells it.
    if (GetParam().pszEnv == velqtest::kFirebird)
        sTable = sTable.toUpper();
    TTestDataGenerator generator;
    Prepare(generator, sTable);
    const int nRows = GetParam().nRows;
    // Counters run from 0 to nEnd inclusive, so 999 plans 1000 rows.
    generator.Options().nEnd = nRows - 1;
    int nLastWritten = -1;
    generator.SetOnProgress([&](int nWritten, int nPlanned) {
        EXPECT_EQ(nPlanned, nRows);
        nLastWritten = nWritten;
    });
    EXPECT_EQ(generator.Run(), nRows);
    EXPECT_EQ(nLastWritten, nRows);
    EXPECT_EQ(Query(QStringLiteral("select count(*) from ") + sTable), QString::number(nRows));
    EXPECT_EQ(Query(QStringLiteral("select count(distinct ID) from ") + sTable), QString::number(nRows));
    // S is varchar(10) and its default rule pads to ten digits, so counter 7 is stored as
    // 0000000007.
    EXPECT_EQ(Query(QStringLiteral("select S from %1 where ID = 7").arg(sTable)), QStringLiteral("0000000007"));
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where D is null or TS is null or N <> ID").arg(sTable)),
        QStringLiteral("0"));
    EXPECT_FALSE(m_connection->InTransaction());
}

// These names become part of the test names, so a new product needs a unique one made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Products, TestDataProductTest, ::testing::ValuesIn(kProducts),
    [](const ::testing::TestParamInfo<TGenerateProduct> &info) { return std::string(info.param.pszName); });

TEST_F(TestDataServerTest, CancelInATransactionRollsBackToTheSavepointWithTheEmptying)
{
    ConnectProduct(kProducts[1]);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString sTable = NewTable(QStringLiteral("id integer, s varchar(20)"), QStringLiteral("gen_"));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'a'), (2, 'b')").arg(sTable));
    TTestDataGenerator generator;
    Prepare(generator, sTable);
    generator.Rules()[1].sRule = QStringLiteral("FULLNAME_JP_ZEN_SP");
    generator.Options().bEmptyTable = true;
    generator.Options().nBatchSize = 10;
    // The request comes from inside Run, at its first progress call, so the run is under way when
    // it is cancelled.
    generator.SetOnProgress([&](int, int) { generator.SetCancelRequest(true); });
    m_connection->BeginTrans();
    try {
        generator.Run();
        ADD_FAILURE() << "no cancel";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ユーザー要求によりキャンセルされました。"));
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velq_SP_[0-9A-F]{16,24}$")).match(generator.SavePointName()).hasMatch())
        << generator.SavePointName().toStdString();
    ASSERT_TRUE(m_connection->InTransaction());
    // Finding a and b within the still open transaction shows that the emptying was undone with
    // the new rows, and that the caller's transaction survived.
    EXPECT_EQ(Query(QStringLiteral("select string_agg(s, ',' order by id) from ") + sTable), QStringLiteral("a,b"));

    // The same run to its end stays in the transaction.
    generator.SetOnProgress({});
    generator.Options().nEnd = 9;
    EXPECT_EQ(generator.Run(), 10);
    EXPECT_TRUE(m_connection->InTransaction());
    // The pattern holds a full-width space (U+3000), which an ordinary space must not replace.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from %1 where s like '%　%'").arg(sTable)), QStringLiteral("10"));
}

TEST_F(TestDataServerTest, BadCountersAndRulesStopBeforeTheEmptying)
{
    ConnectSqlite();
    const QString sTable = NewTable(QStringLiteral("ID integer primary key, S varchar(20), F boolean"), QStringLiteral("gen_"));
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (1, 'keep', 0)").arg(sTable));
    TTestDataGenerator generator;
    Prepare(generator, sTable);
    generator.Options().bEmptyTable = true;
    // nRow indexes Rules() in column order: 0 is ID, 1 is S, 2 is F.
    struct
    {
        int nRow;
        const char *pszRule;
        qint64 nStep;
        const char *pszMessage;
    } const cases[] = {
        { 1, "'%d'", 0, "ステップ値は０になれません。" },
        { 1, "'%d'", -1, "ステップ値が負の値になっています。" },
        { 1, "TEST", 1, "フォーマットに誤りがあります。 - S : TEST" },
        { 1, "'%s'", 1, "Unsupported format string : %s (2)" },
        { 0, "TRUE", 1, "フォーマットに誤りがあります。 - ID : データ型はBoolean型ではありません。" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszRule);
        generator.Rules()[size_t(c.nRow)].sRule = QString::fromUtf8(c.pszRule);
        generator.Options().nStep = c.nStep;
        try {
            generator.Run();
            ADD_FAILURE() << "no error";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.pszMessage));
        }
        // Puts a valid rule back, so the next case fails for its own reason and not for this one.
        generator.Rules()[size_t(c.nRow)].sRule = QStringLiteral("'%d'");
        EXPECT_EQ(Query(QStringLiteral("select S from ") + sTable), QStringLiteral("keep"));
    }

    // Random order writes each counter once; the emptying ran first.
    generator.Options().nStep = 1;
    // Counters 0 to 99. Counter 1 would break the primary key against the kept row if that row
    // were still there.
    generator.Options().nEnd = 99;
    generator.Options().bRandomInsert = true;
    generator.Rules()[2].sRule = QStringLiteral("true");
    EXPECT_EQ(generator.Run(), 100);
    // Joins the distinct count, the lowest and highest ID and the lowest F; a minimum of 1 means
    // no row got false.
    EXPECT_EQ(Query(QStringLiteral("select count(distinct ID) || ':' || min(ID) || ':' || max(ID) || ':' || min(F) from ")
                  + sTable),
        QStringLiteral("100:0:99:1"));
}

} // namespace
