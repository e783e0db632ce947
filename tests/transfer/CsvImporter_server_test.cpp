/*
 * Runs CSV imports against real databases and checks what the tables hold afterwards. The shared
 * fixture opens a connection, points an importer at a table through an empty result of it, reads
 * the first row of the file to set up the mapping and then imports; the rows are read back by
 * query or written out as CSV again. Round trips and transaction behaviour run once per product,
 * while single tests cover mapping, dates, NULL rules and Boolean columns. Questions the importer
 * asks go to a fake shell, so a test has to queue its answers before the import starts.
 */
#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"
#include "support/TestServers.h"
#include "transfer/CsvImporter.h"
#include "transfer/CsvIo.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// One database to test against, with the points in which its round trip differs from the others.
struct TImportProduct
{
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    const char *pszProvider;
    const char *pszColumns; // ID, S, N, D, TS, B
    bool bLowerNames; // the catalog gives names in lower case
    const char *pszFraction; // the seconds' fraction the product's time stamp keeps
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter, not the
// bytes of the struct.
void PrintTo(const TImportProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

// The transaction tests pick entries 0 to 2 by index, so a new product belongs at the end unless
// those indexes change too.
const TImportProduct kProducts[] = {
    { "SQLite", nullptr, nullptr, "ID integer, S varchar(100), N numeric(10,2), D date, TS timestamp, B blob", false,
        ".125" },
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL",
        "id integer, s varchar(100), n numeric(10,2), d date, ts timestamp(6), b bytea", true, ".125678" },
    { "MariaDB", velqtest::kMySql, "MySQL",
        "ID integer, S varchar(100), N decimal(10,2), D date, TS datetime(6), B varbinary(40)", false, ".125678" },
    { "Firebird", velqtest::kFirebird, "Interbase",
        "ID integer, S varchar(100), N numeric(10,2), D date, TS timestamp, B blob sub_type 0", false, ".125" },
};

// Shared base of the import tests. Import does the whole run with a new importer, Prepare stops
// before the first row is read for tests that need the importer itself, and WriteBack and Count
// look at the outcome.
class CsvImportServerTest : public velqtest::TransferServerTest
{
protected:
    void SetUp() override
    {
        TransferServerTest::SetUp();
        // These options are global to the process, so the old values are kept here and put back in
        // TearDown; a test may therefore clear or change them.
        TKqOption &option = GlobalOption();
        m_sSavedDate = option.IEDateFormat;
        m_sSavedTime = option.IETimeFormat;
        option.IEDateFormat = QStringLiteral("yyyy-mm-dd");
        option.IETimeFormat = QStringLiteral("hh:nn:ss");
    }
    void TearDown() override
    {
        GlobalOption().IEDateFormat = m_sSavedDate;
        GlobalOption().IETimeFormat = m_sSavedTime;
        TransferServerTest::TearDown();
    }

    // Connects to the product; the test is skipped without its server.
    void ConnectProduct(const TImportProduct &Product)
    {
        if (!Product.pszEnv) {
            ConnectSqlite();
            return;
        }
        // A skip or a failed assertion in here leaves just this helper, not the test, so callers
        // check IsSkipped and HasFatalFailure right after the call.
        VELQ_TEST_SERVER(server, Product.pszEnv);
        m_connection = OpenServer(
            server, QString::fromLatin1(Product.pszProvider), QStringLiteral("b10c_import.fdb"));
        ASSERT_TRUE(m_connection);
    }
    // Points the importer at the table through an empty result of it, kept
    // in Target, and at the file.
    void Prepare(TCsvImporter &Importer, std::unique_ptr<TDataSet> &Target, const QString &sTable,
        const QString &sFile, const TCsvImportOptions &Options)
    {
        // The condition 1=0 matches no row, so the result carries the column descriptions without
        // data. The importer gets a plain pointer to it, so the caller's Target has to live as
        // long as the importer uses it.
        Target = m_connection->CreateResultSet(QStringLiteral("select * from %1 where 1=0").arg(sTable));
        Importer.SetOptions(Options);
        Importer.SetFileName(sFile);
        Importer.SetTarget(Target.get(), m_connection.get(), sTable);
    }
    int Import(const QString &sTable, const QString &sFile, const TCsvImportOptions &Options)
    {
        // Declared before the importer, so it is destroyed after it and the pointer handed over in
        // Prepare stays valid.
        std::unique_ptr<TDataSet> target;
        TCsvImporter importer;
        Prepare(importer, target, sTable, sFile, Options);
        // The mapping of file fields to table columns comes from this call, so it has to follow
        // Prepare and precede Import.
        importer.ReadFirstRow();
        return importer.Import();
    }
    static TCsvImportOptions Utf8Options()
    {
        TCsvImportOptions options;
        options.Encoding = GetEncodingByName(QStringLiteral("UTF-8N"));
        return options;
    }
    // The table's rows written back as the fixture was written.
    QByteArray WriteBack(const QString &sTable, const QString &sOrderBy)
    {
        std::unique_ptr<TDataSet> rows
            = m_connection->CreateResultSet(QStringLiteral("select * from %1 order by %2").arg(sTable, sOrderBy));
        TDataSource source(rows.get());
        TCsvIo csv;
        csv.SetDataSource(&source);
        // Field name titles, base64 for binary values and the ISO date and time patterns match the
        // way the round trip's fixture is written; a change to one of them breaks the text
        // comparison.
        csv.SetUseTitle(utFieldName);
        csv.SetBinaryExpressionMode(bemBase64);
        csv.SetNumericScale(true);
        csv.SetDateFormat(QStringLiteral("yyyy-mm-dd"));
        csv.SetTimeFormat(QStringLiteral("hh:nn:ss"));
        const QString sOut = Path(sTable + QStringLiteral(".out.csv"));
        csv.SetFileName(sOut);
        csv.OutputFile(GetEncodingByName(QStringLiteral("UTF-8N")), QStringLiteral("\r\n"));
        return ReadBytes(sOut);
    }
    QString Count(const QString &sTable)
    {
        // Asked on the importing connection, so it also counts rows of a transaction that is still
        // open there.
        return m_connection->Query1(QStringLiteral("select count(*) from ") + sTable);
    }

    // Answers the importer's message boxes from the list Answers, in order, and records the calls,
    // which lets tests check how often and what was asked.
    TFakeShellServices m_shell;

private:
    QString m_sSavedDate;
    QString m_sSavedTime;
};

class CsvImportRoundTripTest : public CsvImportServerTest, public ::testing::WithParamInterface<TImportProduct>
{
};

TEST_P(CsvImportRoundTripTest, ImportedFixtureWritesBackByteForByte)
{
    const TImportProduct &product = GetParam();
    ConnectProduct(product);
    if (IsSkipped() || HasFatalFailure())
        return;
    // PostgreSQL folds unquoted names to lower case, so the titles it writes back are in lower
    // case as well.
    const QString sTitle = product.bLowerNames ? QStringLiteral("\"id\",\"s\",\"n\",\"d\",\"ts\",\"b\"")
                                               : QStringLiteral("\"ID\",\"S\",\"N\",\"D\",\"TS\",\"B\"");
    // Time stamps keep every digit of the fraction the product holds.
    const QString sRows = QStringLiteral("1,\"say \"\"hi\"\", ok\r\n日本語\",1234.56,2024-01-31,2024-01-31 13:45:30%1,"
                                         "\"AAEC/w==\"\r\n"
                                         "2,\"\",-0.01,1999-12-31,2000-01-01 00:00:01,\"/w==\"\r\n"
                                         "3,,,,,\r\n")
                              .arg(QLatin1String(product.pszFraction));
    // Record 1 has doubled quotes, a comma and a line break inside one value. Record 2 has a
    // quoted empty text and record 3 unquoted empty fields; both forms must come back as written,
    // which shows that empty text and NULL stay apart.
    const QString sFile = WriteFile(QStringLiteral("fixture.csv"), (sTitle + QStringLiteral("\r\n") + sRows).toUtf8());
    const QString sColumns = QString::fromLatin1(product.pszColumns);
    // One row a statement and full batches give the same table.
    for (const int nBatch : { 1, 1000 }) {
        SCOPED_TRACE(nBatch);
        const QString sTable = NewTable(sColumns, QStringLiteral("imp_"));
        TCsvImportOptions options = Utf8Options();
        options.nBatchSize = nBatch;
        EXPECT_EQ(Import(sTable, sFile, options), 3);
        EXPECT_FALSE(m_connection->InTransaction());
        EXPECT_EQ(QString::fromUtf8(WriteBack(sTable, QStringLiteral("ID"))), sTitle + QStringLiteral("\r\n") + sRows);
    }
}

// The product name becomes part of the test name, where GoogleTest takes letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Products, CsvImportRoundTripTest, ::testing::ValuesIn(kProducts),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });

TEST_F(CsvImportServerTest, TitlesMapByNameInAnyCaseAndMissingValuesFollowTheirRules)
{
    ConnectSqlite();
    const QString sTable = NewTable(QStringLiteral("A integer, B varchar(10) default 'dflt', C varchar(10), D integer"));
    // Titles in another order and case; no column for B and D; a short record.
    const QString sFile = WriteFile(QStringLiteral("m.csv"), "c,a\r\nx,1\r\ny\r\n");
    const std::unique_ptr<TDataSet> target
        = m_connection->CreateResultSet(QStringLiteral("select * from %1 where 1=0").arg(sTable));
    TCsvImporter importer;
    importer.SetOptions(Utf8Options());
    importer.SetFileName(sFile);
    importer.SetTarget(target.get(), m_connection.get(), sTable);
    importer.ReadFirstRow();
    // One entry per table column, in table order. Column A takes file field 1 and C takes field 0,
    // with the field number and the file's title in the text; B and D find no title and get the
    // default code.
    const std::vector<TCsvMappingItem> expected = { { QStringLiteral("001 : a"), 1 },
        { QStringLiteral("(default)"), kCsvCodeDefault }, { QStringLiteral("000 : c"), 0 },
        { QStringLiteral("(default)"), kCsvCodeDefault } };
    EXPECT_EQ(importer.MappingList(), expected);
    EXPECT_EQ(importer.Import(), 2);
    // The coalesce calls show NULL as -1. The short record y has no field for A, so A is NULL
    // there; B is filled by the table's default 'dflt' and D, which has none, stays NULL in both
    // rows.
    std::unique_ptr<TDataSet> rows = m_connection->CreateResultSet(
        QStringLiteral("select coalesce(A, -1), B, C, coalesce(D, -1) from %1 order by C").arg(sTable));
    QStringList values;
    for (; !rows->Eof(); rows->Next())
        for (int i = 0; i < rows->FieldCount(); ++i)
            values << rows->Fields(i)->AsString();
    EXPECT_EQ(values.join(u','), QStringLiteral("1,dflt,x,-1,-1,dflt,y,-1"));
}

// A column whose name holds a comma maps by its title and takes its values.
TEST_F(CsvImportServerTest, ColumnNameWithACommaIsImported)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    m_connection = OpenServer(server, QStringLiteral("PostgreSQL"));
    ASSERT_TRUE(m_connection);
    const QString sTable = NewTable(QStringLiteral("id integer, \"x,y\" text"), QStringLiteral("imp_"));
    const QString sFile = WriteFile(QStringLiteral("comma.csv"), "id,\"x,y\"\r\n1,one\r\n2,two\r\n");
    EXPECT_EQ(Import(sTable, sFile, Utf8Options()), 2);
    // A second connection sees committed rows only, so this also proves that the import has
    // committed.
    const std::unique_ptr<TKqExConnection> readBack = OpenServer(server, QStringLiteral("PostgreSQL"));
    EXPECT_EQ(readBack->Query1(QStringLiteral("select string_agg(id || ':' || \"x,y\", ',' order by id) from ") + sTable),
        QStringLiteral("1:one,2:two"));
}

// ISO dates and date-times are read under the C locale and a dotted one,
// whatever the import's own date format; a value no column takes names the
// file, the line, the column and the table.
TEST_F(CsvImportServerTest, IsoDatesReadUnderAnyLocaleAndBadValuesNameTheirPlace)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    m_connection = OpenServer(server, QStringLiteral("PostgreSQL"));
    ASSERT_TRUE(m_connection);
    // The loop replaces the global default format settings; this copy puts them back before the
    // second half of the test.
    const TFormatSettings saved = DefaultFormatSettings();
    // Without formats of its own the import has to recognise the ISO forms by itself; TearDown
    // brings the formats back.
    GlobalOption().IEDateFormat.clear();
    GlobalOption().IETimeFormat.clear();
    const std::unique_ptr<TKqExConnection> readBack = OpenServer(server, QStringLiteral("PostgreSQL"));
    for (const char *pszLocale : { "C", "de_DE" }) {
        SCOPED_TRACE(pszLocale);
        SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale(QLatin1String(pszLocale))));
        const QString sTable = NewTable(QStringLiteral("id integer, d date, ts timestamp(6)"), QStringLiteral("imp_"));
        const QString sFile = WriteFile(
            QStringLiteral("iso.csv"), "id,d,ts\r\n1,2024-01-02,2024-01-02T03:04:05.678901\r\n2,1999-12-31,2000-01-01 00:00:00\r\n");
        EXPECT_EQ(Import(sTable, sFile, Utf8Options()), 2);
        // US prints the fraction with six digits, so a lost microsecond would show and a missing
        // fraction reads as .000000.
        EXPECT_EQ(readBack->Query1(QStringLiteral("select string_agg(id || ' ' || d || ' ' || to_char(ts, "
                                                  "'YYYY-MM-DD HH24:MI:SS.US'), ',' order by id) from ")
                      + sTable),
            QStringLiteral("1 2024-01-02 2024-01-02 03:04:05.678901,2 1999-12-31 2000-01-01 00:00:00.000000"));
    }
    SetDefaultFormatSettings(saved);
    const QString sTable = NewTable(QStringLiteral("id integer, t text, d date"), QStringLiteral("imp_"));
    const QString sFile
        = WriteFile(QStringLiteral("bad.csv"), "id,t,d\r\n1,\"a\r\nb\",2024-01-02\r\n2,c,no date\r\n");
    try {
        Import(sTable, sFile, Utf8Options());
        ADD_FAILURE() << "a bad date imported";
    } catch (const EConvertError &e) {
        // The first record spans lines 2 and 3.
        const QString sMessage = e.Message();
        EXPECT_TRUE(sMessage.contains(QStringLiteral("ファイル: ") + sFile)) << sMessage.toStdString();
        EXPECT_TRUE(sMessage.contains(QStringLiteral("no date"))) << sMessage.toStdString();
        EXPECT_TRUE(sMessage.contains(QStringLiteral("行: 4"))) << sMessage.toStdString();
        EXPECT_TRUE(sMessage.contains(QStringLiteral("列: 3 (d)"))) << sMessage.toStdString();
        EXPECT_TRUE(sMessage.contains(QStringLiteral("テーブル: ") + sTable)) << sMessage.toStdString();
    }
}

TEST_F(CsvImportServerTest, EmptyValuesAndNullTexts)
{
    ConnectSqlite();
    // Each case imports one line into a text column and an integer column. For the integer, an
    // empty field is NULL under every setting here, since it has no empty value; for the text the
    // settings decide between NULL and an empty string.
    struct
    {
        const char *pszLine;
        const char *pszReaderNull; // the reader's NULL text
        bool bUseNullString; // "« NULL »" as NULL
        bool bQuotedEmptyIsNull;
        bool bUnquotedEmptyIsNull;
        const char *pszT; // text column, "<null>" for NULL
        const char *pszN; // integer column
    } cases[] = {
        { ",", "", false, false, true, "<null>", "<null>" },
        { "\"\",\"\"", "", false, false, true, "", "<null>" },
        { ",", "", false, false, false, "", "<null>" },
        { "\"\",", "", false, true, true, "<null>", "<null>" },
        // With a reader NULL text, the text counts as unquoted empty and an
        // unquoted empty field as a quoted one.
        { "NULL,NULL", "NULL", false, false, true, "<null>", "<null>" },
        { ",", "NULL", false, false, true, "", "<null>" },
        { "« NULL »,1", "", true, false, true, "<null>", "1" },
        { "« null »,1", "", true, false, true, "« null »", "1" },
        { "« NULL »,1", "", false, false, true, "« NULL »", "1" },
    };
    const QString sTable = NewTable(QStringLiteral("T varchar(20), N integer"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszLine);
        const QString sFile = WriteFile(QStringLiteral("n.csv"), QByteArray(c.pszLine) + "\r\n");
        TCsvImportOptions options = Utf8Options();
        options.bUseTitle = false;
        // The cases share one table, so the row of the case before has to go first. The import's
        // own transaction covers this, so no question comes up and no answer is queued.
        options.bDeleteTable = true;
        options.sReaderNullString = QString::fromLatin1(c.pszReaderNull);
        options.bUseNullString = c.bUseNullString;
        options.bQuotedEnptyIsNull = c.bQuotedEmptyIsNull;
        options.bUnquotedEnptyIsNull = c.bUnquotedEmptyIsNull;
        ASSERT_EQ(Import(sTable, sFile, options), 1);
        std::unique_ptr<TDataSet> row = m_connection->CreateResultSet(QStringLiteral("select * from ") + sTable);
        auto text = [](const TField &field) { return field.IsNull() ? QStringLiteral("<null>") : field.AsString(); };
        EXPECT_EQ(text(*row->Fields(0)), QString::fromUtf8(c.pszT));
        EXPECT_EQ(text(*row->Fields(1)), QString::fromUtf8(c.pszN));
    }
}

// MariaDB keeps BOOLEAN as tinyint(1): the words of a Boolean read as 1 and
// 0 there, numbers stay the numbers they are, a plain tinyint takes numbers
// only, and a value no column reads stops the import at its row.
TEST_F(CsvImportServerTest, MariaDbBooleanColumnsReadBooleanWords)
{
    VELQ_TEST_SERVER(server, velqtest::kMySql);
    m_connection = OpenServer(server, QStringLiteral("MySQL"));
    ASSERT_TRUE(m_connection);
    const QString sFile = WriteFile(
        QStringLiteral("flags.csv"), "ID,B,T,N\r\n1,true,t,1\r\n2,FALSE,F,0\r\n3,1,5,-3\r\n4,0,-1,127\r\n");
    // With a size of 1 each row is a statement of its own; with 1000 the rows here wait for one
    // statement. The Boolean words have to be converted on both ways.
    for (const int nBatch : { 1, 1000 }) {
        SCOPED_TRACE(nBatch);
        const QString sTable = NewTable(QStringLiteral("ID integer, B boolean, T tinyint(1), N tinyint"));
        TCsvImportOptions options = Utf8Options();
        options.nBatchSize = nBatch;
        ASSERT_EQ(Import(sTable, sFile, options), 4);
        EXPECT_EQ(QString::fromUtf8(WriteBack(sTable, QStringLiteral("ID"))),
            QStringLiteral("\"ID\",\"B\",\"T\",\"N\"\r\n1,1,1,1\r\n2,0,0,0\r\n3,1,5,-3\r\n4,0,-1,127\r\n"));

        const struct
        {
            const char *pszRow;
            const char *pszError;
        } refused[] = { { "6,yes,0,0", "'yes' is not a valid integer value" },
            { "6,true,0,true", "'true' is not a valid integer value" } };
        for (const auto &bad : refused) {
            SCOPED_TRACE(bad.pszRow);
            // The table still holds rows of the import before, so it is emptied first. Without the
            // import's own transaction that raises a question, answered with one queued Yes, and
            // nothing is rolled back after the error.
            options.bDeleteTable = true;
            options.bTransaction = false;
            m_shell.Answers = { IDYES };
            // Row 5 is good and row 6 is bad. With a batch size of 1, row 5 is already in the
            // table when row 6 fails; with 1000 it is still waiting for its statement and does not
            // get there, so the count is 0.
            const QString sBad = WriteFile(
                QStringLiteral("bad.csv"), QByteArray("ID,B,T,N\r\n5,f,1,1\r\n") + bad.pszRow + "\r\n");
            try {
                Import(sTable, sBad, options);
                ADD_FAILURE() << "imported";
            } catch (const std::exception &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(bad.pszError))) << e.what();
            }
            // The row before it stays when each row is its own statement.
            EXPECT_EQ(Count(sTable), nBatch == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

class CsvImportTransactionTest : public CsvImportServerTest, public ::testing::WithParamInterface<TImportProduct>
{
protected:
    // A table of ID and NAME holding the rows of a values list.
    QString TableOf(const QString &sValues)
    {
        const QString sTable = NewTable(QStringLiteral("ID integer, NAME varchar(20)"));
        m_connection->ExecuteSQL(QStringLiteral("insert into %1 values ").arg(sTable) + sValues);
        return sTable;
    }
    // A file of nRows lines "n,sName"; line nBad has "x" for its number.
    QString NumberedFile(const QString &sFile, int nRows, const QByteArray &sName, int nBad = 0)
    {
        // Numbers start at 1, so the default nBad of 0 leaves each line good.
        QByteArray bytes;
        for (int i = 1; i <= nRows; ++i)
            bytes += (i == nBad ? QByteArray("x") : QByteArray::number(i)) + ',' + sName + "\r\n";
        return WriteFile(sFile, bytes);
    }
};

TEST_P(CsvImportTransactionTest, OwnTransactionRollsBackAndNoAtTheQuestionKeepsTheOpenOne)
{
    ConnectProduct(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString sTable = TableOf(QStringLiteral("(0, 'kept')"));
    // The bad value is in record 500. With batches of 100 the emptying and the records 1 to 400
    // come before its batch, so the count of 1 afterwards means that all of this was rolled back
    // and the row 'kept' returned.
    const QString sBad = NumberedFile(QStringLiteral("bad.csv"), 1000, "n", 500);
    TCsvImportOptions options = Utf8Options();
    options.bUseTitle = false;
    options.bDeleteTable = true;
    options.nBatchSize = 100;
    EXPECT_ANY_THROW(Import(sTable, sBad, options));
    EXPECT_FALSE(m_connection->InTransaction());
    EXPECT_EQ(Count(sTable), QStringLiteral("1"));

    // No at the question: the rows go into the open transaction, left open.
    const QString sGood = WriteFile(QStringLiteral("good.csv"), "1,a\r\n2,b\r\n");
    m_connection->BeginTrans();
    // Emptying outside the import's own transaction is asked about too.
    m_shell.Answers = { IDNO, IDYES };
    EXPECT_EQ(Import(sTable, sGood, options), 2);
    EXPECT_EQ(m_shell.MessageBoxCalls.size(), 2u);
    EXPECT_TRUE(m_connection->InTransaction());
    // The row 'kept' is gone and the two new rows are there, but just inside the open transaction:
    // the rollback below brings the count back to 1.
    EXPECT_EQ(Count(sTable), QStringLiteral("2"));
    m_connection->RollbackTrans();
    EXPECT_EQ(Count(sTable), QStringLiteral("1"));

    // Yes commits the open transaction first and the import's own at the end.
    m_connection->BeginTrans();
    // This row is in the open transaction. Yes commits it, so it stays: 'kept', 'before' and the
    // two rows of the file make 4.
    m_connection->ExecuteSQL(QStringLiteral("insert into %1 values (9, 'before')").arg(sTable));
    m_shell.Answers = { IDYES };
    options.bDeleteTable = false;
    EXPECT_EQ(Import(sTable, sGood, options), 2);
    EXPECT_FALSE(m_connection->InTransaction());
    EXPECT_EQ(Count(sTable), QStringLiteral("4"));
}

// Emptying, then a cancel: in the import's own transaction everything goes
// back, the old rows included, and the message says so; without it the
// emptying is asked about first, and No changes nothing.
TEST_P(CsvImportTransactionTest, CancelAfterEmptyingKeepsTheOldRows)
{
    ConnectProduct(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString sTable = TableOf(QStringLiteral("(1, 'old'), (2, 'old'), (3, 'old')"));
    const QString sFile = NumberedFile(QStringLiteral("long.csv"), 200000, "new");
    TCsvImportOptions options = Utf8Options();
    options.bUseTitle = false;
    options.bDeleteTable = true;
    // One statement a row: the first progress step comes well before the end.
    options.bUseBatchInsert = false;
    std::unique_ptr<TDataSet> target;
    TCsvImporter importer;
    Prepare(importer, target, sTable, sFile, options);
    importer.SetShowResult(true);
    // The callback runs during Import, so the cancel arrives after the emptying and in the middle
    // of the rows.
    importer.SetOnProgress([&](int, double) { importer.SetCancelRequest(true); });
    importer.ReadFirstRow();
    EXPECT_EQ(importer.Import(), 0);
    EXPECT_TRUE(importer.Cancelled());
    EXPECT_FALSE(m_connection->InTransaction());
    const QStringList ssMessages = m_shell.MessageTexts();
    ASSERT_EQ(ssMessages.size(), 1);
    EXPECT_TRUE(ssMessages[0].startsWith(QStringLiteral("インポート処理はキャンセルされました。")));
    EXPECT_TRUE(ssMessages[0].contains(QStringLiteral("元のまま"))) << ssMessages[0].toStdString();
    // Together with the total this shows both that the old rows are back and that no new one
    // stayed.
    const auto oldRows = [&] {
        return m_connection->Query1(QStringLiteral("select count(*) from %1 where NAME = 'old'").arg(sTable));
    };
    EXPECT_EQ(Count(sTable), QStringLiteral("3"));
    EXPECT_EQ(oldRows(), QStringLiteral("3"));

    // The same importer goes on with the mapping it has read; just the options change.
    options.bTransaction = false;
    importer.SetOptions(options);
    m_shell.MessageBoxCalls.clear();
    m_shell.Answers = { IDNO };
    EXPECT_EQ(importer.Import(), 0);
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_shell.MessageBoxCalls[0].sText, TCsvImporter::EmptyingQuestion());
    EXPECT_EQ(oldRows(), QStringLiteral("3"));
}

TEST_P(CsvImportTransactionTest, ReadOnlyConnectionImportsNothing)
{
    ConnectProduct(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString sTable = NewTable(QStringLiteral("ID integer"));
    const QString sFile = WriteFile(QStringLiteral("r.csv"), "1\r\n2\r\n");
    m_connection->SetIsReadOnly(true);
    TCsvImportOptions options = Utf8Options();
    options.bUseTitle = false;
    options.bDeleteTable = true;
    EXPECT_EQ(Import(sTable, sFile, options), 0);
    m_connection->SetIsReadOnly(false);
    // Read-only wins over the emptying option: the import returns 0 without an error, a question
    // or an open transaction.
    EXPECT_TRUE(m_shell.MessageBoxCalls.empty());
    EXPECT_FALSE(m_connection->InTransaction());
    EXPECT_EQ(Count(sTable), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Products, CsvImportTransactionTest,
    ::testing::Values(kProducts[0], kProducts[1], kProducts[2]),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });

} // namespace
