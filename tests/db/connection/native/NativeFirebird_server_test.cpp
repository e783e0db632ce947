/*
 * Runs the Firebird provider of TKqExConnection against real databases, once with the embedded
 * engine and once through a server. The fixture creates a database file for the running test,
 * opens connections on it and holds the shared check routines, which the tests call in sequence on
 * a single connection. Those routines leave their tables behind, so each needs a database in which
 * its table does not exist yet, and a later check may read what an earlier one created. The
 * remaining tests cover a single-byte character set, read-only access, a refused login and stored
 * routines.
 */
#include "FirebirdTestSupport.h"
#include "NativeProcSupport.h"
#include "NativeTestSupport.h"

#include "core/DateTimeUtils.h"
#include "db/connection/KqDBException.h"
#include "sql/KqExParameters.h"
#include "support/TestServers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

namespace {

// GoogleTest builds a new fixture object for each test, so the file name kept here lasts for one
// test and is shared by the connections that test opens.
class NativeFirebirdTest : public NativeProviderTest
{
protected:
    // The embedded engine on a file of this test's own.
    TKqExConnection *OpenEmbedded(const velqtest::TServerInfo &fb, bool bReadOnly = false)
    {
        // DatabaseFile() has to come before the existence check: its first call in a test deletes
        // the old file, so the database is created afresh. A second open in the same test finds
        // the file and joins it.
        const QString sFile = DatabaseFile(fb);
        if (!QFile::exists(sFile))
            CreateFirebirdDatabase(sFile, QStringLiteral("SYSDBA"), QString());
        // A fatal assertion inside a helper returns only from that helper. Without this check the
        // code would go on to connect to a database that was not created; callers get null and
        // assert on it.
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        TKqExConnection &connection
            = NewConnection(QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Database=") + sFile, bReadOnly);
        connection.Connect();
        return &connection;
    }

    // Takes the same steps as OpenEmbedded(), but the server creates and opens the file. QFile
    // tests the same path from the test process, so the server's directory must be visible here
    // under the same name.
    TKqExConnection *OpenServer(const velqtest::TServerInfo &fb, bool bReadOnly = false)
    {
        const QString sFile = DatabaseFile(fb);
        // The target has the form host/port:path, for example localhost/3050:/data/d4_x.fdb, which
        // makes the server create the file instead of this process.
        if (!QFile::exists(sFile))
            CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(sFile), fb.User(),
                fb.Password());
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        TKqExConnection &connection
            = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("Interbase"), fb, sFile), bReadOnly);
        connection.Connect();
        return &connection;
    }

    // One file per test, removed at the start of each run.
    QString DatabaseFile(const velqtest::TServerInfo &fb)
    {
        // The file is deleted only while the name is still empty. Later calls must leave it alone,
        // because a connection of the same test may already be using it, as in
        // ReadOnlyConnectionRefusesChanges.
        if (m_sFile.isEmpty()) {
            const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
            // The test name keeps the files apart: EmbeddedRoundTripsUtf8 works on
            // d4_EmbeddedRoundTripsUtf8.fdb.
            m_sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("d4_%1.fdb").arg(QLatin1String(info->name())));
            QFile::remove(m_sFile);
        }
        return m_sFile;
    }

    // Writes one row of mixed types, partly by parameter and partly by literal, and reads it back.
    // Table v stays in place for callers that want to look at its metadata.
    static void RoundTrip(TKqExConnection &connection)
    {
        // Firebird folds unquoted names to upper case, which is why the fields are looked up below
        // as S, C, M and so on.
        connection.ExecuteSQL(QStringLiteral("CREATE TABLE v (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(20), "
                                             "c CHAR(4), m BLOB SUB_TYPE TEXT, b BLOB, d NUMERIC(10,2), f DOUBLE "
                                             "PRECISION, ts TIMESTAMP, dd DATE, ok BOOLEAN)"));
        // Mixes three-byte characters, one four-byte character and single quotes, so both a narrow
        // encoding and a value pasted unescaped into the SQL would show.
        const QString sText = QStringLiteral("日本語 🍣 'x'");
        TKqExParameters params;
        params.AddParam(QStringLiteral("s"), ftString, 0, sText, pdInput);
        // The length is given explicitly because the data starts with a zero byte, at which a
        // plain C string would end.
        params.AddParam(QStringLiteral("b"), ftBlob, 0, QByteArray("\x00\x01\xff", 3), pdInput);
        params.AddParam(QStringLiteral("d"), ftFMTBcd, 0, QStringLiteral("-12.50"), pdInput);
        params.AddParam(QStringLiteral("f"), ftFloat, 0, 2.5, pdInput);
        params.AddParam(QStringLiteral("ts"), ftDateTime, 0, QDateTime(QDate(2024, 1, 5), QTime(12, 34, 56, 789)),
            pdInput);
        params.AddParam(QStringLiteral("ok"), ftBoolean, 0, true, pdInput);
        // The single parameter s fills both the VARCHAR and the text blob, so one value must serve
        // two placeholders. The kana literal tests the encoding of the statement text itself. The
        // result 1 is the number of inserted rows.
        EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("INSERT INTO v VALUES (1, :s, 'あい', :s, :b, :d, :f, :ts, "
                                                       "'2024-02-29', :ok)"),
                      &params),
            1);
        std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QStringLiteral("SELECT * FROM v"));
        ASSERT_FALSE(dataSet->IsEmpty());
        auto field = [&dataSet](const char *name) { return dataSet->FieldByName(QLatin1String(name)); };
        EXPECT_EQ(field("S")->DataType(), ftWideString);
        EXPECT_EQ(field("S")->AsString(), sText);
        EXPECT_EQ(field("C")->DataType(), ftFixedWideChar);
        // CHAR(4) is padded by characters, not bytes: two kana are followed by two spaces.
        EXPECT_EQ(field("C")->AsString(), QStringLiteral("あい  "));
        EXPECT_EQ(field("M")->DataType(), ftWideMemo);
        EXPECT_EQ(field("M")->AsString(), sText);
        EXPECT_EQ(field("B")->AsBytes(), QByteArray("\x00\x01\xff", 3));
        EXPECT_EQ(field("D")->DataType(), ftFMTBcd);
        // The final zero matters. A detour through a double would give -12.5 and lose the scale of
        // NUMERIC(10,2).
        EXPECT_EQ(field("D")->AsVariant().toString(), QStringLiteral("-12.50"));
        EXPECT_DOUBLE_EQ(field("F")->AsFloat(), 2.5);
        EXPECT_DOUBLE_EQ(field("TS")->AsDateTime(), EncodeDateTime(2024, 1, 5, 12, 34, 56, 789));
        EXPECT_DOUBLE_EQ(field("DD")->AsDateTime(), EncodeDate(2024, 2, 29));
        EXPECT_TRUE(field("OK")->AsBoolean());

        TKqExParameters key;
        // Here the server does the comparing, so the parameter must arrive in a query in the same
        // form in which the insert stored it.
        key.AddParam(QStringLiteral("s"), ftString, 0, sText, pdInput);
        std::unique_ptr<TDataSet> found = connection.CreateResultSet(QStringLiteral("SELECT id FROM v WHERE s = :s"), &key);
        ASSERT_FALSE(found->IsEmpty());
        EXPECT_EQ(found->Fields(0)->AsInteger(), 1);
    }

    // Blocks this thread in a long query while a second thread cancels it, so CancelAsyncSql() has
    // to work while the connection is busy.
    static void CancelLongStatement(TKqExConnection &connection)
    {
        QElapsedTimer timer;
        timer.start();
        std::thread canceller([&connection] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            connection.ConnectionProvider()->CancelAsyncSql();
        });
        // The cross join grows with the fourth power of the table: 200 rows would already give 1.6
        // billion combinations. COUNT(*) yields nothing before the end, so the call is still
        // waiting when the cancel comes after 300 ms.
        EXPECT_THROW(connection.CreateResultSet(QStringLiteral(
                         "SELECT COUNT(*) FROM rdb$types a, rdb$types b, rdb$types c, rdb$types d")),
            std::exception);
        // Must be reached on every path, since destroying a joinable std::thread ends the process.
        // That is why the check above is an EXPECT, which carries on after a failure, and not an
        // ASSERT.
        canceller.join();
        // The limit includes the 300 ms wait, which leaves about 1.7 seconds for the cancel to
        // take effect.
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(Column(connection, QStringLiteral("SELECT 41 + 1 FROM rdb$database")), QStringList { "42" });
    }

    static void Transactions(TKqExConnection &connection)
    {
        // Firebird DDL is transactional, so the table is created before BeginTrans(); otherwise
        // the rollback would take it away as well.
        connection.ExecuteSQL(QStringLiteral("CREATE TABLE tx (x INTEGER)"));
        connection.BeginTrans();
        EXPECT_TRUE(connection.InTransaction());
        connection.ExecuteSQL(QStringLiteral("INSERT INTO tx VALUES (1)"));
        connection.RollbackTrans();
        EXPECT_FALSE(connection.InTransaction());
        connection.BeginTrans();
        connection.ExecuteSQL(QStringLiteral("INSERT INTO tx VALUES (2)"));
        // Read inside the open transaction, which sees its own uncommitted 2. The 1 is missing
        // because its insert was rolled back.
        EXPECT_EQ(Column(connection, QStringLiteral("SELECT x FROM tx")), QStringList { "2" });
        connection.CommitTrans();
        // No transaction is begun here, so this shows that single statements work again after
        // CommitTrans().
        EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("UPDATE tx SET x = 3")), 1);
        EXPECT_EQ(Column(connection, QStringLiteral("SELECT x FROM tx")), QStringList { "3" });
    }

private:
    QString m_sFile;
};

TEST_F(NativeFirebirdTest, EmbeddedRoundTripsUtf8)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TKqExConnection *connection = OpenEmbedded(fb);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->InternalDBProviderType(), iptInterbase);
    RoundTrip(*connection);
}

// The transactions run on the connection whose statement was just cancelled, so they also show
// that the cancel left no broken state behind.
TEST_F(NativeFirebirdTest, EmbeddedCancelsAndKeepsTransactions)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TKqExConnection *connection = OpenEmbedded(fb);
    ASSERT_TRUE(connection);
    CancelLongStatement(*connection);
    Transactions(*connection);
}

TEST_F(NativeFirebirdTest, ServerRoundTripsCancelsAndKeepsTransactions)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    TKqExConnection *connection = OpenServer(fb);
    ASSERT_TRUE(connection);
    RoundTrip(*connection);
    CancelLongStatement(*connection);
    Transactions(*connection);
    TKqConnectionProvider &provider = *connection->ConnectionProvider();
    EXPECT_TRUE(provider.GetRDBMSName().contains(QLatin1String("Firebird"))) << provider.GetRDBMSName().toStdString();
    // Ties this test to a Firebird 3 server; another major version fails here.
    EXPECT_TRUE(provider.GetRDBMSVersion().startsWith(QLatin1String("3."))) << provider.GetRDBMSVersion().toStdString();
    // Uses the table left by RoundTrip(). The name goes in as lower-case v and the key column
    // comes back as the catalogue spells it, ID.
    EXPECT_EQ(Provider(*connection).Backend()->PrimaryKeyColumns(QStringLiteral("v")), QStringList { "ID" });
}

// A connection in a legacy character set sends and reads single-byte text,
// on the embedded engine and through the server.
TEST_F(NativeFirebirdTest, ALegacyCharacterSetIsEncodedOnBothWays)
{
    VELQ_TEST_SERVER(embedded, velqtest::kFirebirdEmbedded);
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    // Two databases are needed, so the names are fixed here instead of coming from DatabaseFile().
    // The differing endings keep them apart even if both directories are the same.
    const QString sEmbedded = QDir(embedded.Value(QStringLiteral("dir"))).filePath(QStringLiteral("d4_win1252e.fdb"));
    const QString sServer = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("d4_win1252s.fdb"));
    QFile::remove(sEmbedded);
    QFile::remove(sServer);
    CreateFirebirdDatabase(sEmbedded, QStringLiteral("SYSDBA"), QString());
    CreateFirebirdDatabase(
        QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(sServer), fb.User(), fb.Password());
    ASSERT_FALSE(HasFatalFailure());
    const QString definitions[] = {
        QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Charset=WIN1252;Database=") + sEmbedded,
        velqtest::NativeServerDefinition(QStringLiteral("Interbase"), fb, sServer) + QStringLiteral(";Charset=WIN1252"),
    };
    for (const QString &sDefinition : definitions) {
        SCOPED_TRACE(sDefinition.toStdString());
        TKqExConnection &connection = NewConnection(sDefinition);
        connection.Connect();
        connection.ExecuteSQL(QStringLiteral(
            "CREATE TABLE w (s VARCHAR(10) CHARACTER SET WIN1252, l VARCHAR(10) CHARACTER SET WIN1252)"));
        TKqExParameters params;
        // Six characters, each one byte in WIN1252. In UTF-8 the é takes two bytes and the €
        // three, nine in total, so the OCTET_LENGTH check below tells the two encodings apart.
        params.AddParam(QStringLiteral("s"), ftString, 0, QStringLiteral("café €"), pdInput);
        // One value travels as a parameter and the other inside the SQL text, so both ways of
        // encoding are covered.
        connection.ExecuteSQL(QStringLiteral("INSERT INTO w VALUES (:s, 'naïve')"), &params);
        std::unique_ptr<TDataSet> dataSet
            = connection.CreateResultSet(QStringLiteral("SELECT s, l, OCTET_LENGTH(s) FROM w"));
        ASSERT_FALSE(dataSet->IsEmpty());
        EXPECT_EQ(dataSet->Fields(0)->AsString(), QStringLiteral("café €"));
        EXPECT_EQ(dataSet->Fields(1)->AsString(), QStringLiteral("naïve"));
        // One byte a character: the text was stored in the legacy set, not as UTF-8.
        EXPECT_EQ(dataSet->Fields(2)->AsInteger(), 6);
    }
}

TEST_F(NativeFirebirdTest, ReadOnlyConnectionRefusesChanges)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    TKqExConnection *writer = OpenServer(fb);
    ASSERT_TRUE(writer);
    writer->ExecuteSQL(QStringLiteral("CREATE TABLE r (x INTEGER)"));
    // Opens the same file as the writer, because DatabaseFile() returns the stored name and
    // deletes nothing on this second call.
    TKqExConnection *reader = OpenServer(fb, true);
    EXPECT_THROW(reader->ExecuteSQL(QStringLiteral("INSERT INTO r VALUES (1)")), std::exception);
    // Shows both that reading is still allowed and that the refused insert left no row.
    EXPECT_EQ(Column(*reader, QStringLiteral("SELECT COUNT(*) FROM r")), QStringList { "0" });
}

TEST_F(NativeFirebirdTest, WrongPasswordGivesTheServersMessage)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    // No x.fdb is created for this test; the expected complaint is about the password, not about
    // the database.
    TKqExConnection &connection = NewConnection(
        QStringLiteral("ProviderName=Interbase;ServerName=%1;Port=%2;UserName=SYSDBA;Password=nope;Database=x.fdb")
            .arg(fb.Host())
            .arg(fb.Port()));
    try {
        connection.Connect();
        // FAIL() records the failure and returns from the test, so it is not mistaken for the
        // exception expected below.
        FAIL() << "a wrong password connected";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("password"))) << e.what();
    }
}

TEST_F(NativeFirebirdTest, StoredRoutinesRunThroughTheirObjects)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TKqExConnection *connection = OpenEmbedded(fb);
    ASSERT_TRUE(connection);
    connection->ExecuteSQL(QStringLiteral(
        "CREATE PROCEDURE d4_double (a INTEGER) RETURNS (b INTEGER, c VARCHAR(10)) AS BEGIN b = a * 2; c = 'ok'; END"));
    // SUSPEND hands out one row each time round. With n = 3 it returns 1, 2 and 3, and the loop
    // ends when i reaches 4. The procedure above has no SUSPEND and answers through its output
    // parameters.
    connection->ExecuteSQL(QStringLiteral("CREATE PROCEDURE d4_rows (n INTEGER) RETURNS (i INTEGER) AS BEGIN i = 1; "
                                          "WHILE (i <= n) DO BEGIN SUSPEND; i = i + 1; END END"));
    connection->ExecuteSQL(QStringLiteral("CREATE FUNCTION d4_inc (a INTEGER) RETURNS INTEGER AS BEGIN RETURN a + 1; END"));

    TKqExParameters params;
    // The names are in upper case, as Firebird stores them. The results are read by position, so B
    // is parameter 1 and C is parameter 2.
    params.AddParam(QStringLiteral("A"), ftInteger, 0, 21, pdInput);
    params.AddParam(QStringLiteral("B"), ftInteger, 0, QVariant(), pdOutput);
    params.AddParam(QStringLiteral("C"), ftWideString, 0, QVariant(), pdOutput);
    EXPECT_TRUE(RunStoredProc(*connection, QStringLiteral("d4_double"), params, false).isEmpty());
    EXPECT_EQ(params.GetParam(1).Value.toInt(), 42);
    EXPECT_EQ(params.GetParam(2).Value.toString(), QStringLiteral("ok"));

    TKqExParameters function;
    // The return value takes the first place, before the input, and is therefore read from index
    // 0: 41 + 1 = 42.
    function.AddParam(QStringLiteral("RESULT"), ftInteger, 0, QVariant(), pdReturnValue);
    function.AddParam(QStringLiteral("A"), ftInteger, 0, 41, pdInput);
    RunStoredProc(*connection, QStringLiteral("d4_inc"), function, false);
    EXPECT_EQ(function.GetParam(0).Value.toInt(), 42);

    TKqExParameters rows;
    rows.AddParam(QStringLiteral("N"), ftInteger, 0, 3, pdInput);
    rows.AddParam(QStringLiteral("I"), ftInteger, 0, QVariant(), pdOutput);
    // The parentheses keep the preprocessor from splitting the braced list at its commas into
    // extra macro arguments.
    EXPECT_EQ(RunStoredProc(*connection, QStringLiteral("d4_rows"), rows, true), (QStringList { "1", "2", "3" }));
}

} // namespace
