/*
 * Runs SQLite statements through the native provider against a database file in the test's
 * temporary directory and checks what comes back: column types, affected-row counts, row limits,
 * cached edits, cancellation and errors. Most tests get a connected database from Open, some fill
 * it through FillNumbers, and then they read it again with the base class's Column, which uses a
 * fresh result set. The base class owns the connections and sets a fetch block of 1000 rows with
 * no row limit before each test; the expected row counts depend on both. Definitions that must
 * fail to connect skip Open and go through NewConnection.
 */
#include "NativeTestSupport.h"

#include "core/DateTimeUtils.h"
#include "db/connection/KqDBException.h"
#include "sql/KqExParameters.h"

#include <QElapsedTimer>
#include <QFile>

#include <thread>

namespace {

// The references Open returns stay valid until TearDown, where the base class drops its
// connections, so a test may hold several at once.
class NativeSQLiteTest : public NativeProviderTest
{
protected:
    // Each call makes another connection to the same test.db, so a second call in one test sees
    // the tables the first one created. sExtra is appended directly after the file path and
    // therefore has to begin with a semicolon.
    TKqExConnection &Open(const QString &sExtra = QString(), bool bReadOnly = false)
    {
        TKqExConnection &connection = NewConnection(QStringLiteral("ProviderName=sqlite;CreateForce=True;Database=")
                + m_Dir.filePath(QStringLiteral("test.db")) + sExtra,
            bReadOnly);
        connection.Connect();
        return connection;
    }

    // Table t with 2,500 rows: id 1..2500, name "n<id>".
    static void FillNumbers(TKqExConnection &Connection)
    {
        // The insert below leaves price and data null, which the cached update test relies on when
        // it expects an empty price.
        Connection.ExecuteSQL(QStringLiteral(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), price NUMERIC(10,2), data BLOB)"));
        // The recursion adds rows while x is below 2500, so the last one is 2500. At 1000 rows a
        // block this makes two full blocks and a half one, enough to tell a block limit from the
        // end of the data.
        Connection.ExecuteSQL(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                                             "2500) INSERT INTO t (id, name) SELECT x, 'n' || x FROM c"));
    }
};

TEST_F(NativeSQLiteTest, RunsStatementsWithTypedValuesAndParameters)
{
    TKqExConnection &connection = Open();
    EXPECT_EQ(connection.InternalDBProviderType(), iptSQLite);
    connection.ExecuteSQL(QStringLiteral("CREATE TABLE v (i INT, r REAL, d DECIMAL(8,2), s VARCHAR(10), m TEXT, "
                                         "b BLOB, f BOOLEAN, dt DATETIME, dd DATE)"));
    TKqExParameters params;
    // The value is too large for 32 bits although the parameter is declared ftInteger; it has to
    // come back whole, as ftLargeint.
    params.AddParam(QStringLiteral("i"), ftInteger, 0, 9000000000LL, pdInput);
    params.AddParam(QStringLiteral("r"), ftFloat, 0, 2.5, pdInput);
    params.AddParam(QStringLiteral("d"), ftFMTBcd, 0, QStringLiteral("-12.50"), pdInput);
    params.AddParam(QStringLiteral("s"), ftString, 0, QStringLiteral("日本語 ':x'"), pdInput);
    // The explicit length is needed because the first byte is zero, which would otherwise end the
    // literal at once.
    params.AddParam(QStringLiteral("b"), ftBlob, 0, QByteArray("\x00\x01\xff", 3), pdInput);
    params.AddParam(QStringLiteral("dt"), ftDateTime, 0, QDateTime(QDate(2024, 1, 5), QTime(12, 34, 56, 789)),
        pdInput);
    // Only the names outside quotes and comments are parameters: ':s' has to be stored as the two
    // characters :s, and :nothing in the trailing comment must not ask for a value. The :x inside
    // the value of s is plain data too. The result 1 is the single inserted row.
    EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("INSERT INTO v VALUES (:i, :r, :d, :s, ':s', :b, 1, :dt, "
                                                   "'2024-02-29') -- :nothing"),
                  &params),
        1);

    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QStringLiteral("SELECT v.*, i + 1 AS e FROM v"));
    // Nine columns of v plus the expression e.
    ASSERT_EQ(dataSet->FieldCount(), 10);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("i"))->DataType(), ftLargeint);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("i"))->AsLargeInt(), 9000000000LL);
    EXPECT_DOUBLE_EQ(dataSet->FieldByName(QStringLiteral("r"))->AsFloat(), 2.5);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("d"))->DataType(), ftFMTBcd);
    // The value went in as -12.50; the trailing zero does not survive the round trip.
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("d"))->AsVariant().toString(), QStringLiteral("-12.5"));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("s"))->DataType(), ftWideString);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("s"))->AsString(), QStringLiteral("日本語 ':x'"));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("m"))->DataType(), ftWideMemo);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("m"))->AsString(), QStringLiteral(":s"));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("b"))->AsBytes(), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(dataSet->FieldByName(QStringLiteral("f"))->AsBoolean());
    EXPECT_DOUBLE_EQ(
        dataSet->FieldByName(QStringLiteral("dt"))->AsDateTime(), EncodeDateTime(2024, 1, 5, 12, 34, 56, 789));
    EXPECT_DOUBLE_EQ(dataSet->FieldByName(QStringLiteral("dd"))->AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("e"))->AsLargeInt(), 9000000001LL);
}

TEST_F(NativeSQLiteTest, TextToStringOptionTypesOnlyUnknownColumnsAsStrings)
{
    const bool bSaved = GlobalOption().SQLiteTextToString;
    GlobalOption().SQLiteTextToString = true;
    TKqExConnection &connection = Open();
    // The option is put back before any statement runs, so the types below show that its value
    // while connecting is what counts. TearDown does not restore this option, so the test has to.
    GlobalOption().SQLiteTextToString = bSaved;
    connection.ExecuteSQL(QStringLiteral("CREATE TABLE s (m TEXT, j JSONISH)"));
    connection.ExecuteSQL(QStringLiteral("INSERT INTO s VALUES ('a', 'b')"));
    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QStringLiteral("SELECT m, j, m || 'x' AS e FROM s"));
    // A declared TEXT column stays a memo even with the option on; the unknown type JSONISH and
    // the expression, which has no declared type, become strings.
    EXPECT_EQ(dataSet->Fields(0)->DataType(), ftWideMemo);
    EXPECT_EQ(dataSet->Fields(1)->DataType(), ftWideString);
    EXPECT_EQ(dataSet->Fields(2)->DataType(), ftWideString);
    EXPECT_EQ(dataSet->Fields(2)->AsString(), QStringLiteral("ax"));
}

TEST_F(NativeSQLiteTest, CountsAffectedRowsThroughCommandsOnly)
{
    TKqExConnection &connection = Open();
    FillNumbers(connection);
    EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("UPDATE t SET name = 'x' WHERE id <= 3")), 3);
    // The provider's own direct execution reports no count.
    EXPECT_EQ(connection.ConnectionProvider()->ExecuteSQL(QStringLiteral("UPDATE t SET name = 'y' WHERE id <= 3"),
                  nullptr),
        0);
    // The 0 above does not mean that nothing happened: the three rows were changed.
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT count(*) FROM t WHERE name = 'y'")), QStringList { "3" });
    // A statement that changes no row never reports the last change's count.
    EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("CREATE TABLE u (i INT)")), 0);
    EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("UPDATE t SET name = 'z' WHERE id < 0")), 0);
}

TEST_F(NativeSQLiteTest, RowLimitCountsWholeFetchBlocks)
{
    TKqExConnection &connection = Open();
    FillNumbers(connection);
    struct Case
    {
        int nMaxRecords;
        bool bUseMaxRecord;
        bool bBidirectional;
        int nExpected;
    };
    // The limit is rounded up to whole blocks of 1000: 1500 needs two blocks and gives 2000 rows,
    // and 1 still gives 1000. A limit of 0, or bUseMaxRecord false, reads all 2500. The last case
    // shows that a forward-only read stops at the limit as well.
    const Case cases[] = {
        { 1500, true, true, 2000 },
        { 1, true, true, 1000 },
        { 1500, false, true, 2500 },
        { 0, true, true, 2500 },
        { 2000, true, false, 2000 },
    };
    for (const Case &c : cases) {
        GlobalOption().DBMaxRecords = c.nMaxRecords;
        std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(
            QStringLiteral("SELECT id FROM t ORDER BY id"), nullptr, c.bBidirectional, c.bUseMaxRecord);
        int nRows = 0;
        for (; !dataSet->Eof(); dataSet->Next())
            ++nRows;
        EXPECT_EQ(nRows, c.nExpected) << c.nMaxRecords << " " << c.bUseMaxRecord << " " << c.bBidirectional;
    }
    // A unidirectional read keeps one block at a time.
    std::unique_ptr<TDataSet> forward
        = connection.CreateResultSet(QStringLiteral("SELECT id FROM t"), nullptr, false, false);
    EXPECT_TRUE(forward->UniDirectional());
    EXPECT_LE(forward->StoredRecordCount(), 1000);
}

TEST_F(NativeSQLiteTest, CachedUpdatesApplyAndCancel)
{
    TKqExConnection &connection = Open();
    FillNumbers(connection);
    const QString sSql = QStringLiteral("SELECT * FROM t WHERE id <= 3 ORDER BY id");
    // The last argument turns on cached updates: Post then keeps an edit in the data set until
    // ApplyUpdate writes it or CancelUpdate drops it.
    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(sSql, nullptr, true, false, true);
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("first"));
    dataSet->Post();
    dataSet->Next();
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("price"))->SetAsString(QStringLiteral("7.25"));
    dataSet->Post();
    // A separate read still finds the old names, so neither Post has reached the table.
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT name FROM t WHERE id <= 2 ORDER BY id")),
        (QStringList { "n1", "n2" }));
    connection.ConnectionProvider()->ApplyUpdate(*dataSet);
    EXPECT_FALSE(dataSet->UpdatesPending());
    // In SQLite joining text with null gives null, hence the ifnull: a row without a price reads
    // "first/", the edited second row "n2/7.25".
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT name || '/' || ifnull(price, '') FROM t WHERE id <= 3 "
                                                "ORDER BY id")),
        (QStringList { "first/", "n2/7.25", "n3/" }));

    // Last moves to id 3, the one row not edited so far, so its old name n3 shows whether the
    // cancel worked in the data set and in the table.
    dataSet->Last();
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("dropped"));
    dataSet->Post();
    connection.ConnectionProvider()->CancelUpdate(*dataSet);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("n3"));
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT name FROM t WHERE id = 3")), QStringList { "n3" });
}

TEST_F(NativeSQLiteTest, AFailedApplyOfCachedEditsIsUndoneWhole)
{
    TKqExConnection &connection = Open();
    // The check refuses the helper's second row, named "bad". The helper fills fields 0 and 1 by
    // position, so id has to come before name.
    connection.ExecuteSQL(
        QStringLiteral("CREATE TABLE ap (id INTEGER PRIMARY KEY, name VARCHAR(20) CHECK (name <> 'bad'))"));
    CheckFailedApplyIsRetriedWhole(connection, QStringLiteral("ap"));
}

TEST_F(NativeSQLiteTest, CancelStopsALongStatementAndTheConnectionStaysUsable)
{
    TKqExConnection &connection = Open();
    // The recursion has no end condition, so the count never finishes by itself and only the
    // cancel can end it.
    const QString sLong = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    QElapsedTimer timer;
    timer.start();
    // The statement blocks the test's own thread, so the cancel has to come from another one. The
    // delay of 300 ms gives the statement time to be running by then.
    std::thread canceller([&connection] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.ConnectionProvider()->CancelAsyncSql();
    });
    EXPECT_THROW(connection.CreateResultSet(sLong), std::exception);
    // The join has to be reached on every path, as destroying a joinable thread ends the program;
    // EXPECT_THROW, unlike ASSERT_THROW, goes on after a failure.
    canceller.join();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 41 + 1")), QStringList { "42" });
}

TEST_F(NativeSQLiteTest, AResultSetOutlivingItsConnectionRaisesOnFetch)
{
    TKqExConnection &connection = Open();
    FillNumbers(connection);
    // Forward-only, so at most the first 1000 of the 2500 rows are in memory when the connection
    // closes. The loop may read those, but asking for more has to raise instead of looking like
    // the end of the data.
    std::unique_ptr<TDataSet> dataSet
        = connection.CreateResultSet(QStringLiteral("SELECT id FROM t"), nullptr, false, false);
    connection.Disconnect();
    EXPECT_THROW(
        {
            for (; !dataSet->Eof(); dataSet->Next()) {
            }
        },
        std::exception);
    // The result set is destroyed while its connection is closed, before the same connection
    // object is opened again.
    dataSet.reset();
    connection.Connect();
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT count(*) FROM t")), QStringList { "2500" });
}

TEST_F(NativeSQLiteTest, ReadOnlyConnectionRefusesChanges)
{
    // The writable connection comes first because it creates the file and the table that the
    // read-only one then opens.
    Open().ExecuteSQL(QStringLiteral("CREATE TABLE r (x INT)"));
    TKqExConnection &readOnly = Open(QString(), true);
    EXPECT_THROW(readOnly.ExecuteSQL(QStringLiteral("INSERT INTO r VALUES (1)")), std::exception);
    EXPECT_EQ(Column(readOnly, QStringLiteral("SELECT count(*) FROM r")), QStringList { "0" });
}

TEST_F(NativeSQLiteTest, ErrorsKeepTheirPositionAndTheLastError)
{
    TKqExConnection &connection = Open();
    const QString sSql = QStringLiteral("SELECT 1 FORM nowhere");
    EXPECT_THROW(connection.CreateResultSet(sSql), std::exception);
    EXPECT_EQ(connection.GetLastError().Sql, sSql);
    EXPECT_TRUE(connection.GetLastError().ErrorMessage.contains(QLatin1String("syntax error")));
    // SQLite takes FORM as an alias of the column, so the error lies at the next word. Counted
    // from 1, "nowhere" starts at character 15.
    EXPECT_EQ(Provider(connection).LastErrorPosition(), 15);
    connection.CreateResultSet(QStringLiteral("SELECT 1"));
    // A statement that succeeds clears the position to -1.
    EXPECT_EQ(Provider(connection).LastErrorPosition(), -1);
}

TEST_F(NativeSQLiteTest, BadDefinitionsFailClearly)
{
    const QString sFile = m_Dir.filePath(QStringLiteral("secret.db"));
    TKqExConnection &encrypted = NewConnection(
        QStringLiteral("ProviderName=SQLite;CreateForce=True;EncryptAlgorithm=AES256;Password=x;Database=") + sFile);
    try {
        encrypted.Connect();
        FAIL() << "an encrypted definition opened";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("not supported"))) << e.what();
    }
    // The refusal has to come before the file is created, even with CreateForce=True.
    EXPECT_FALSE(QFile::exists(sFile));

    struct Case
    {
        const char *sDefinition;
        const char *sMessage;
    };
    // The provider name has to match apart from its case: Open connects with "sqlite", while
    // "SQLite " with a trailing space is unknown, and the quotes in the message make that space
    // visible. Oracle gets a different message, as a known provider whose driver is not available.
    const Case cases[] = {
        { "ProviderName=Nonesuch", "no driver for provider 'Nonesuch'" },
        { "ProviderName=SQLite ", "no driver for provider 'SQLite '" },
        { "ProviderName=Oracle", "driver not available on this system: Oracle" },
    };
    for (const Case &c : cases) {
        TKqExConnection &connection = NewConnection(QString::fromLatin1(c.sDefinition));
        try {
            connection.Connect();
            // ADD_FAILURE does not leave the test as FAIL would, so the remaining definitions are
            // still tried.
            ADD_FAILURE() << c.sDefinition << " connected";
        } catch (const std::exception &e) {
            EXPECT_EQ(ExceptionMessage(e), QString::fromLatin1(c.sMessage));
        }
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(NativeSQLiteTest, AnswersPropertiesAndNames)
{
    TKqExConnection &connection = Open();
    TKqConnectionProvider &provider = *connection.ConnectionProvider();
    EXPECT_EQ(provider.GetRDBMSName(), QStringLiteral("SQLite"));
    EXPECT_FALSE(provider.GetRDBMSVersion().isEmpty());
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("pASSWORD")).toString(), QString());
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("lockingmode")).toString(), QStringLiteral("lmNormal"));
    // The two answers are compared with each other and not with a fixed number, so the test holds
    // for whichever SQLite library is in use.
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("DBMS Version")).toString(), provider.GetRDBMSVersion());
}

} // namespace
