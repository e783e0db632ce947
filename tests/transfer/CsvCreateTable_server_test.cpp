/*
 * Takes small CSV files through preloading, table creation and import on SQLite, MariaDB and
 * PostgreSQL, then reads the tables back with SQL. Preload proposes the column definitions, the
 * test may adjust them, CreateTable asks its questions and creates the table, and Import fills it.
 * The last test skips the file and looks only at the questions. Replies are queued in the fake
 * shell before the call that asks.
 */
#include "CsvTestDecoder.h"
#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "support/FakeShellServices.h"
#include "support/TestServers.h"
#include "transfer/CsvCreateTable.h"

#include <QFile>

namespace {

// When pszEnv is null, pszProvider is not read, because ConnectProduct returns before reaching it.
struct TCreateProduct
{
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    const char *pszProvider;
    bool bPostgreSQL; // the decoder's family
};

// GoogleTest finds this overload by argument type and prints the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const TCreateProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

class CsvCreateTableServerTest : public velqtest::TransferServerTest, public ::testing::WithParamInterface<TCreateProduct>
{
protected:
    // sExtra is appended to the connection definition as it stands, so it has to bring its own
    // leading semicolon, as in ";__DatabaseType=production".
    void ConnectProduct(const TCreateProduct &Product, const QString &sExtra = QString())
    {
        if (!Product.pszEnv) {
            Connect(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
                + Path(QStringLiteral("t.db")) + sExtra);
            return;
        }
        VELQ_TEST_SERVER(server, Product.pszEnv);
        Connect(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QString::fromLatin1(Product.pszProvider), server) + sExtra);
    }

    // An importer on this connection that reads the given UTF-8 file.
    void PrepareImporter(TCsvCreateTableImporter &Importer, const QString &sFileName, const QByteArray &Content)
    {
        TCsvImportOptions options;
        options.Encoding = GetEncodingByName(QStringLiteral("UTF-8N"));
        Importer.SetOptions(options);
        // The importer gets a plain pointer; m_connection keeps ownership.
        Importer.SetConnection(m_connection.get());
        Importer.SetFileName(WriteFile(sFileName, Content));
    }

    // Stands in for real message boxes: replies come from Answers, and what was shown is kept in
    // MessageBoxCalls.
    TFakeShellServices m_shell;
};

TEST_P(CsvCreateTableServerTest, PeopleFileCreatesAndFillsItsTable)
{
    const TCreateProduct &product = GetParam();
    ConnectProduct(product);
    if (IsSkipped() || HasFatalFailure())
        return;
    TCsvCreateTableImporter importer;
    // The quoted name and the record with a single field cover quote removal and short records.
    PrepareImporter(importer, QStringLiteral("people.csv"), "id,name\r\n1,ann\r\n2,\"bob\"\r\n3\r\n");
    std::vector<TCsvColumnDef> columns = importer.Preload();
    ASSERT_EQ(columns.size(), 2u);
    // With a key set, the question about a missing key is not expected, which the empty
    // MessageBoxCalls confirms below.
    columns[0].bPrimaryKey = true;
    // The random suffix keeps runs that share a server from meeting each other's tables.
    const QString sTable = QStringLiteral("people_%1").arg(SecureRandom(1 << 30));
    ASSERT_TRUE(importer.CreateTable(sTable, columns, velqtest::TestDecoder(product.bPostgreSQL)));
    m_tables << sTable;
    EXPECT_TRUE(m_shell.MessageBoxCalls.empty());
    EXPECT_EQ(importer.Import(sTable), 3);
    EXPECT_EQ(importer.ReadRowCount(), 3);
    // The coalesce turns NULL into visible text, so it can't be mistaken for an empty string.
    std::unique_ptr<TDataSet> rows
        = m_connection->CreateResultSet(QStringLiteral("select id, coalesce(name, '<null>') from %1 order by id").arg(sTable));
    QStringList values;
    for (; !rows->Eof(); rows->Next())
        values << rows->Fields(0)->AsString() + u'=' + rows->Fields(1)->AsString();
    // A short record leaves the missing column NULL.
    EXPECT_EQ(values.join(u','), QStringLiteral("1=ann,2=bob,3=<null>"));
}

// A file name with a blank and a column named by a reserved word are quoted
// in the statement and in the import.
TEST_P(CsvCreateTableServerTest, OddNamesAreQuoted)
{
    const TCreateProduct &product = GetParam();
    ConnectProduct(product);
    if (IsSkipped() || HasFatalFailure())
        return;
    TCsvCreateTableImporter importer;
    PrepareImporter(importer, QStringLiteral("my data.csv"), "id,order\r\n1,5\r\n2,7\r\n");
    std::vector<TCsvColumnDef> columns = importer.Preload();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].sName, QStringLiteral("order"));
    columns[0].bPrimaryKey = true;
    const QString sTable = QStringLiteral("my data %1").arg(SecureRandom(1 << 30));
    ASSERT_TRUE(importer.CreateTable(sTable, columns, velqtest::TestDecoder(product.bPostgreSQL)));
    // CreateTable and Import take the raw name, but SQL written in the test needs the quoted form,
    // since a name with blanks would not be read as one identifier.
    const QString sQuoted = importer.SqlTableName(sTable);
    EXPECT_NE(sQuoted, sTable);
    m_tables << sQuoted;
    EXPECT_EQ(importer.Import(sTable), 2);
    const QString sOrder = TCsvCreateTableImporter::QuotedName(
        QStringLiteral("order"), m_connection->QuoteCharStart(), m_connection->QuoteCharEnd());
    // 5 + 7 = 12 shows that both records reached the column.
    EXPECT_EQ(m_connection->Query1(QStringLiteral("select sum(%1) from %2").arg(sOrder, sQuoted)), QStringLiteral("12"));
}

// A column of Boolean words becomes the product's BOOLEAN, which the import
// then fills with those words (MariaDB keeps it as tinyint(1)).
TEST_P(CsvCreateTableServerTest, BooleanColumnIsCreatedAndFilled)
{
    const TCreateProduct &product = GetParam();
    ConnectProduct(product);
    if (IsSkipped() || HasFatalFailure())
        return;
    TCsvCreateTableImporter importer;
    PrepareImporter(importer, QStringLiteral("flags.csv"), "id,ok\r\n1,true\r\n2,false\r\n3,TRUE\r\n4,False\r\n5,\r\n");
    std::vector<TCsvColumnDef> columns = importer.Preload();
    ASSERT_EQ(columns.size(), 2u);
    // The column counts as Boolean although the words differ in case and the last record leaves it
    // empty.
    EXPECT_EQ(columns[1].sType, QStringLiteral("@BOOLEAN"));
    const QString sTable = QStringLiteral("flags_%1").arg(SecureRandom(1 << 30));
    // No column is marked as key here, so the missing-key question has to be answered Yes.
    m_shell.Answers = { IDYES };
    ASSERT_TRUE(importer.CreateTable(sTable, columns, velqtest::TestDecoder(product.bPostgreSQL)));
    m_tables << sTable;
    EXPECT_EQ(importer.Import(sTable), 5);
    // Maps each product's way of storing Booleans to one letter. NULL is tested first, because it
    // would otherwise fall through to else and read as F.
    std::unique_ptr<TDataSet> rows = m_connection->CreateResultSet(
        QStringLiteral("select id, case when ok is null then 'N' when ok then 'T' else 'F' end from %1 order by id")
            .arg(sTable));
    QString sFlags;
    for (; !rows->Eof(); rows->Next())
        sFlags += rows->Fields(1)->AsString();
    EXPECT_EQ(sFlags, QStringLiteral("TFTFN"));
}

TEST_P(CsvCreateTableServerTest, UnansweredQuestionsCreateNothing)
{
    const TCreateProduct &product = GetParam();
    // Marking the database as production adds a confirmation ahead of the key question.
    ConnectProduct(product, QStringLiteral(";__DatabaseType=production"));
    if (IsSkipped() || HasFatalFailure())
        return;
    TCsvCreateTableImporter importer;
    importer.SetConnection(m_connection.get());
    const std::vector<TCsvColumnDef> columns = { { QStringLiteral("id"), QStringLiteral("@INT") } };
    const QString sTable = QStringLiteral("nokey_%1").arg(SecureRandom(1 << 30));
    // A select that throws is taken to mean that the table does not exist; where 1=0 keeps it from
    // fetching rows. A table that is found is also entered in m_tables.
    auto exists = [&] {
        try {
            m_connection->CreateResultSet(QStringLiteral("select * from %1 where 1=0").arg(sTable));
            m_tables << sTable;
            return true;
        } catch (const EVelqError &) {
            return false;
        }
    };
    // The production question is cancelled; then the key question is No.
    m_shell.Answers = { IDCANCEL };
    // Cancelling the production question throws, while No to the key question returns false, so a
    // caller has to handle both.
    EXPECT_THROW(importer.CreateTable(sTable, columns, velqtest::TestDecoder(product.bPostgreSQL)), EVelqAbort);
    m_shell.Answers = { IDOK, IDNO };
    EXPECT_FALSE(importer.CreateTable(sTable, columns, velqtest::TestDecoder(product.bPostgreSQL)));
    // One box from the cancelled call and two from the declined one make three, so index 2 is the
    // key question.
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 3u);
    EXPECT_EQ(m_shell.MessageBoxCalls[2].sText, QStringLiteral("主キーが設定されていません。継続してよろしいですか？"));
    EXPECT_FALSE(exists());
    m_shell.Answers = { IDOK, IDYES };
    EXPECT_TRUE(importer.CreateTable(sTable, columns, velqtest::TestDecoder(product.bPostgreSQL)));
    EXPECT_TRUE(exists());
}

// The last value goes to TestDecoder and is true only for PostgreSQL.
const TCreateProduct kCreateProducts[] = {
    { "SQLite", nullptr, nullptr, false },
    { "MariaDB", velqtest::kMySql, "MySQL", false },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL", true },
};

// The product name becomes part of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Products, CsvCreateTableServerTest, ::testing::ValuesIn(kCreateProducts),
    [](const ::testing::TestParamInfo<TCreateProduct> &info) { return std::string(info.param.pszName); });

} // namespace
