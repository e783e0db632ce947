/*
 * Runs the MySQL provider of TKqExConnection against a live server, which the tests expect to be
 * MariaDB. Each test opens its own connections from one shared definition plus extra settings,
 * then checks values, cancelling, time-outs, streaming results, metadata or stored routines.
 * Tables and routines stay in the server's database between runs, so tests drop what they are
 * about to create. Several tests set GlobalOption() values that steer how statements run, and do
 * so before the statement concerned. Many end with a small query on the same connection, to show
 * that it is still in step with the server.
 */
#include "NativeProcSupport.h"
#include "NativeTestSupport.h"

#include "core/DateTimeUtils.h"
#include "core/FieldText.h"
#include "core/Geometry.h"
#include "db/connection/KqDBException.h"
#include "sql/KqExParameters.h"
#include "support/TestServers.h"

#include <QElapsedTimer>

#include <thread>

namespace {

class NativeMySQLTest : public NativeProviderTest
{
protected:
    // The extra settings are appended as they are, so they must bring their own leading semicolon,
    // as in ;UseUnicode=True.
    static QString Definition(const velqtest::TServerInfo &my, const QString &sExtra = QString())
    {
        return velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my) + sExtra;
    }

    // Each call makes a separate connection, hence a separate server session. Tests rely on this
    // when one session has to act on another or differ from it in its settings.
    TKqExConnection &Open(const velqtest::TServerInfo &my, const QString &sExtra = QString(), bool bReadOnly = false)
    {
        TKqExConnection &connection = NewConnection(Definition(my, sExtra), bReadOnly);
        connection.Connect();
        return connection;
    }

    // A table of this test's own, dropped first.
    static void Recreate(TKqExConnection &Connection, const QString &sName, const QString &sColumns)
    {
        Connection.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS ") + sName);
        // Both texts are passed in one arg() call, so a percent sign in the first is not taken for
        // a place marker. The character set is named so that four-byte characters fit whatever the
        // database default is.
        Connection.ExecuteSQL(QStringLiteral("CREATE TABLE %1 (%2) CHARACTER SET utf8mb4").arg(sName, sColumns));
    }
};

TEST_F(NativeMySQLTest, RoundTripsTypedValuesAndUtf8mb4)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my, QStringLiteral(";UseUnicode=True"));
    EXPECT_EQ(connection.InternalDBProviderType(), iptMySQL);
    Recreate(connection, QStringLiteral("d4_values"),
        QStringLiteral("id INT PRIMARY KEY, s VARCHAR(20), m TEXT, d DECIMAL(10,2), f DOUBLE, b BLOB, "
                       "dt DATETIME(3), dd DATE, t TIME, u BIGINT UNSIGNED, bits BIT(12)"));
    // The sushi sign takes four bytes in UTF-8, more than MySQL's three-byte utf8 can hold, and
    // the quotes would break a statement into which the value was pasted unescaped.
    const QString sText = QStringLiteral("日本語 🍣 'x'");
    TKqExParameters params;
    params.AddParam(QStringLiteral("id"), ftInteger, 0, 1, pdInput);
    params.AddParam(QStringLiteral("s"), ftString, 0, sText, pdInput);
    params.AddParam(QStringLiteral("d"), ftFMTBcd, 0, QStringLiteral("-12.50"), pdInput);
    params.AddParam(QStringLiteral("f"), ftFloat, 0, 2.5, pdInput);
    params.AddParam(QStringLiteral("b"), ftBlob, 0, QByteArray("\x00\x01\xff", 3), pdInput);
    params.AddParam(QStringLiteral("dt"), ftDateTime, 0, QDateTime(QDate(2024, 1, 5), QTime(12, 34, 56, 789)),
        pdInput);
    // The parameter s is used for two columns. The last four values are literals at the edges of
    // their types: a leap day, a negative time beyond 24 hours, the largest unsigned 64-bit number
    // and a bit value wider than one byte.
    EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("INSERT INTO d4_values VALUES (:id, :s, :s, :d, :f, :b, :dt, "
                                                   "'2024-02-29', '-36:00:00', 18446744073709551615, b'100000001')"),
                  &params),
        1);

    // Once as text, once through a prepared statement: the same values.
    TKqExParameters key;
    key.AddParam(QStringLiteral("id"), ftInteger, 0, 1, pdInput);
    // A null pointer selects the query without parameters. The cast is needed because a braced
    // list of a bare nullptr and a pointer has no common element type to deduce.
    for (TKqExParameters *p : { static_cast<TKqExParameters *>(nullptr), &key }) {
        std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(
            p ? QStringLiteral("SELECT * FROM d4_values WHERE id = :id") : QStringLiteral("SELECT * FROM d4_values"), p);
        ASSERT_FALSE(dataSet->IsEmpty());
        auto field = [&dataSet](const char *name) { return dataSet->FieldByName(QLatin1String(name)); };
        EXPECT_EQ(field("s")->DataType(), ftWideString);
        EXPECT_EQ(field("s")->AsString(), sText);
        EXPECT_EQ(field("m")->DataType(), ftWideMemo);
        EXPECT_EQ(field("m")->AsString(), sText);
        EXPECT_EQ(field("d")->AsVariant().toString(), QStringLiteral("-12.50"));
        EXPECT_DOUBLE_EQ(field("f")->AsFloat(), 2.5);
        EXPECT_EQ(field("b")->AsBytes(), QByteArray("\x00\x01\xff", 3));
        EXPECT_DOUBLE_EQ(field("dt")->AsDateTime(), EncodeDateTime(2024, 1, 5, 12, 34, 56, 789));
        EXPECT_DOUBLE_EQ(field("dd")->AsDateTime(), EncodeDate(2024, 2, 29));
        // A TIME is read as a fraction of days: -36 hours / 24 = -1.5.
        EXPECT_DOUBLE_EQ(field("t")->AsFloat(), -1.5);
        // This is 2^64 - 1, which does not fit a signed 64-bit integer, so it is compared as text.
        EXPECT_EQ(field("u")->AsString(), QStringLiteral("18446744073709551615"));
        // Binary 100000001 is 256 + 1 = 257, so both bytes of the BIT value have to be put
        // together.
        EXPECT_EQ(field("bits")->AsLargeInt(), 257);
    }
}

TEST_F(NativeMySQLTest, ZeroDatesAndGeometry)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my);
    // The server may refuse zero dates, depending on sql_mode. SET SESSION changes the mode for
    // this connection only, and must run before the insert.
    connection.ExecuteSQL(QStringLiteral("SET SESSION sql_mode = ''"));
    Recreate(connection, QStringLiteral("d4_zero"), QStringLiteral("dt DATETIME, g GEOMETRY"));
    connection.ExecuteSQL(QStringLiteral(
        "INSERT INTO d4_zero VALUES ('0000-00-00 00:00:00', ST_GeomFromText('POINT(1 2)', 4326))"));
    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QStringLiteral("SELECT dt, g FROM d4_zero"));
    const TField &dt = *dataSet->Fields(0);
    // A zero date is no real calendar day, so it arrives as this fixed number. The next check
    // shows that the field still turns back into the zero date as text.
    EXPECT_EQ(dt.AsFloat(), -693593.0);
    EXPECT_EQ(FieldValueToText(dt, vtemAll, bemNone, nullptr, false, true, bsTrueFalse),
        QStringLiteral("0000-00-00 00:00:00"));
    const TField &g = *dataSet->Fields(1);
    EXPECT_EQ(g.DataType(), ftBlob);
    EXPECT_EQ(g.SubType(), kGeometrySubTypeMySql);
    // MySQL puts the SRID in front of the geometry as four bytes, lowest first: E6 10 00 00 is
    // 0x10E6 = 4326, the number given in the insert.
    EXPECT_EQ(g.AsBytes().left(4), QByteArray("\xE6\x10\x00\x00", 4));
    // Hexadecimal output is requested for blobs, yet the geometry subtype takes precedence and
    // gives readable text with the SRID in front.
    EXPECT_EQ(FieldValueToText(g, vtemAll, bemHex, nullptr, false, false, bsTrueFalse),
        QStringLiteral("SRID=4326;POINT(1 2)"));
}

TEST_F(NativeMySQLTest, CancelStopsSleepAndTheConnectionStaysUsable)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my);
    QElapsedTimer timer;
    timer.start();
    std::thread canceller([&connection] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        connection.ConnectionProvider()->CancelAsyncSql();
    });
    // SLEEP answers 1 when it was interrupted instead of raising.
    try {
        // Two outcomes are accepted: the answer 1 or an exception. The proof of the cancel is the
        // elapsed time below, far less than the 30 seconds asked for.
        EXPECT_EQ(Column(connection, QStringLiteral("SELECT SLEEP(30)")), QStringList { "1" });
    } catch (const std::exception &) {
    }
    // The catch above lets every standard exception through to this line; leaving the test with
    // the thread still joinable would end the process.
    canceller.join();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 41 + 1")), QStringList { "42" });
}

// A cancel that reaches the server before the statement does must still stop
// that statement, and only that one: the next statement of the connection
// runs to its end (SLEEP answers 1 when it was interrupted).
TEST_F(NativeMySQLTest, CancelArrivingBeforeTheStatementStillStopsItAndNoLaterOne)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    velqtest::TTcpHoldRelay relay(my.Host(), my.Port());
    TKqExConnection &connection = Open(my);
    // Only this connection goes through the relay. The other one reaches the server directly, so a
    // cancel can overtake a statement still on its way.
    TKqExConnection &relayed = OpenThroughRelay(Definition(my), my, relay);
    // KILL QUERY ends the running statement but keeps the session, unlike a plain KILL. That is
    // what allows the relayed connection to be used again below.
    CancelBeforeTheStatementArrives(connection, relayed, relay, QStringLiteral("SELECT SLEEP(60)"),
        QStringLiteral("SELECT CONNECTION_ID()"), QStringLiteral("KILL QUERY %1"));
    // The answer 0 means the sleep ran its full 1.5 seconds, time enough for a leftover cancel to
    // strike the wrong statement.
    EXPECT_EQ(relayed.Query1(QStringLiteral("SELECT SLEEP(1.5)")), QStringLiteral("0"));
}

// The statement time-out stops a slow statement on the server with the
// server's own error, and the connection goes on; user variables survive.
TEST_F(NativeMySQLTest, AStatementTimeOutStopsASlowStatementAndKeepsTheConnection)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // The option is global, not part of the connection, and is set before opening so that the
    // limit of two seconds is in place for the statements below.
    GlobalOption().SqlTimeout = 2;
    TKqExConnection &connection = Open(my);
    connection.ExecuteSQL(QStringLiteral("SET @kept = 5"));
    QElapsedTimer timer;
    timer.start();
    try {
        connection.CreateResultSet(QStringLiteral("SELECT sleep(30)"));
        FAIL() << "the statement outlived its time-out";
    } catch (const std::exception &e) {
        // The server's message names max_statement_time, the MariaDB setting, which shows that the
        // server ended the statement and not a timer on this side.
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("max_statement_time"))) << e.what();
    }
    EXPECT_LT(timer.elapsed(), 4000);
    // User variables belong to the session. Reading 5 therefore shows that the old session lives
    // on and was not replaced by a quiet reconnect.
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT @kept")), QStringList { "5" });
    GlobalOption().SqlTimeout = 0;
    // Three seconds exceed the former limit of two, so the answer 0 shows that resetting the
    // option also reaches a connection already open.
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT sleep(3)")), QStringList { "0" });
}

TEST_F(NativeMySQLTest, TransactionsAndReadOnlyConnections)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my);
    Recreate(connection, QStringLiteral("d4_tx"), QStringLiteral("x INT"));
    connection.BeginTrans();
    EXPECT_TRUE(connection.InTransaction());
    connection.ExecuteSQL(QStringLiteral("INSERT INTO d4_tx (x) VALUES (1)"));
    connection.RollbackTrans();
    EXPECT_FALSE(connection.InTransaction());
    connection.BeginTrans();
    connection.ExecuteSQL(QStringLiteral("INSERT INTO d4_tx (x) VALUES (2)"));
    connection.CommitTrans();
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT x FROM d4_tx")), QStringList { "2" });
    // The value goes from 2 to 3, so the row is changed as well as matched and counts as 1 either
    // way.
    EXPECT_EQ(connection.ExecuteSQL(QStringLiteral("UPDATE d4_tx SET x = 3")), 1);

    TKqExConnection &readOnly = Open(my, QString(), true);
    EXPECT_THROW(readOnly.ExecuteSQL(QStringLiteral("INSERT INTO d4_tx (x) VALUES (4)")), std::exception);
    // The row committed by the other connection is visible here, and the count of 1 shows that the
    // refused insert added nothing.
    EXPECT_EQ(Column(readOnly, QStringLiteral("SELECT count(*) FROM d4_tx")), QStringList { "1" });
}

TEST_F(NativeMySQLTest, AStreamingResultSurvivesAnotherStatement)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my);
    // With 10 rows to a fetch, most of the 100 are still unread when the next statement starts. A
    // MySQL session cannot run a new statement while a result is pending on the wire, so the rest
    // must be taken in first.
    GlobalOption().DBFetchSize = 10;
    std::unique_ptr<TDataSet> rows = connection.CreateResultSet(
        QStringLiteral("SELECT seq FROM seq_1_to_100"), nullptr, false);
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 7")), QStringList { "7" });
    int n = 0;
    // Comparing with a running counter catches lost, repeated and reordered rows, and the total
    // afterwards catches an early end.
    for (; !rows->Eof(); rows->Next())
        EXPECT_EQ(rows->Fields(0)->AsInteger(), ++n);
    EXPECT_EQ(n, 100);
}

// The same for a failure the server sends after some rows: it stays with
// its own result, raised after the good rows, and the other statement runs.
TEST_F(NativeMySQLTest, AnErrorBehindRowsTakenIntoMemoryIsRaised)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // The inner select gives two rows where one is allowed, but only at seq 1500. Rows 1 to 1499
    // are therefore good and the error comes after them.
    CheckErrorBehindRows(Open(my),
        QStringLiteral("SELECT IF(seq = 1500, (SELECT 1 UNION SELECT 2), seq) AS v FROM seq_1_to_3000"),
        "more than 1 row", 1499);
}

TEST_F(NativeMySQLTest, ALostConnectionMidFetchGivesAClearError)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my);
    // A second session is needed for the KILL, since the first one is occupied by its unfinished
    // result.
    TKqExConnection &killer = Open(my);
    GlobalOption().DBFetchSize = 10;
    // The id has to be fetched before the long result is opened and while the session still
    // exists.
    const QString sId = Column(connection, QStringLiteral("SELECT CONNECTION_ID()")).value(0);
    // 1000 x 1000 gives a million rows, read 10 at a time, so plenty are outstanding when the
    // session is killed.
    std::unique_ptr<TDataSet> rows = connection.CreateResultSet(
        QStringLiteral("SELECT a.seq FROM seq_1_to_1000 a, seq_1_to_1000 b"), nullptr, false);
    killer.ExecuteSQL(QStringLiteral("KILL ") + sId);
    try {
        // Rows already received may still be delivered, so the error can come some way into the
        // loop. The bound equals the row count and keeps the loop finite in any case.
        for (int n = 0; n < 1000000 && !rows->Eof(); ++n)
            rows->Next();
        FAIL() << "every row arrived from a killed connection";
    } catch (const std::exception &e) {
        EXPECT_FALSE(ExceptionMessage(e).isEmpty());
    }
    // The failed fetch must also be noticed by the provider, which may no longer report itself as
    // connected.
    EXPECT_FALSE(connection.ConnectionProvider()->IsConnected());
}

TEST_F(NativeMySQLTest, MetadataConnectionTakesItsOwnUnicodeSetting)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my, QStringLiteral(";UseUnicode=True;UseUnicodeMetaData=False"));
    TKqConnectionProvider *meta = connection.ConnectionProviderMeta();
    // Settings that differ call for a second provider. ASSERT is used because the checks below
    // would mean little if both pointers were the same.
    ASSERT_NE(meta, connection.ConnectionProvider());
    EXPECT_EQ(connection.ConnectionProvider()->GetDatabaseProperty(QStringLiteral("UseUnicode")).toString(), "True");
    EXPECT_EQ(meta->GetDatabaseProperty(QStringLiteral("UseUnicode")).toString(), "False");
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 'ü'")), QStringList { "ü" });

    // Here only the metadata setting is given, as False, and a single provider serves both
    // purposes.
    TKqExConnection &single = Open(my, QStringLiteral(";UseUnicodeMetaData=False"));
    EXPECT_EQ(single.ConnectionProviderMeta(), single.ConnectionProvider());
}

TEST_F(NativeMySQLTest, AnswersPropertiesAndKeys)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my);
    TKqConnectionProvider &provider = *connection.ConnectionProvider();
    EXPECT_TRUE(provider.GetRDBMSName().contains(QLatin1String("MariaDB"))) << provider.GetRDBMSName().toStdString();
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("Port")).toString(), QString::number(my.Port()));
    // The property is asked for in lower case, while the names above are written in mixed case.
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("connectiontimeout")).toString(), "15");
    EXPECT_EQ(provider.GetUserId(), my.User());
    // The key columns are in reverse alphabetical order, so a list sorted by name would not pass
    // as b,a.
    Recreate(connection, QStringLiteral("d4_keys"), QStringLiteral("b INT, a INT, c INT, PRIMARY KEY (b, a)"));
    EXPECT_EQ(provider.GetTablePrimaryKey(QStringLiteral("d4_keys")), QStringLiteral("b,a"));
    // The table is given with its database and in backquotes, so the backend has to take the name
    // apart before looking up the key.
    EXPECT_EQ(Provider(connection).Backend()->PrimaryKeyColumns(my.Database() + QStringLiteral(".`d4_keys`")),
        (QStringList { "b", "a" }));

    // replace() swaps each occurrence of the password text in the definition, so the host, port
    // and database name must not contain it.
    TKqExConnection &wrong = NewConnection(Definition(my).replace(my.Password(), QStringLiteral("nope")));
    try {
        wrong.Connect();
        FAIL() << "a wrong password connected";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QLatin1String("Access denied"))) << e.what();
    }
}

TEST_F(NativeMySQLTest, StoredRoutinesRunThroughTheirObjects)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my);
    connection.ExecuteSQL(QStringLiteral("DROP PROCEDURE IF EXISTS d4_double"));
    connection.ExecuteSQL(QStringLiteral("CREATE PROCEDURE d4_double(IN a INT, OUT b INT) SET b = a * 2"));
    connection.ExecuteSQL(QStringLiteral("DROP PROCEDURE IF EXISTS d4_rows"));
    // This procedure answers with a result set instead of an output parameter; n = 3 keeps 1, 2
    // and 3 of the five numbers.
    connection.ExecuteSQL(QStringLiteral("CREATE PROCEDURE d4_rows(IN n INT) SELECT seq FROM seq_1_to_5 WHERE seq <= n"));
    connection.ExecuteSQL(QStringLiteral("DROP FUNCTION IF EXISTS d4_inc"));
    connection.ExecuteSQL(QStringLiteral("CREATE FUNCTION d4_inc(a INT) RETURNS INT DETERMINISTIC RETURN a + 1"));

    TKqExParameters params;
    params.AddParam(QStringLiteral("a"), ftInteger, 0, 21, pdInput);
    params.AddParam(QStringLiteral("b"), ftInteger, 0, QVariant(), pdOutput);
    EXPECT_TRUE(RunStoredProc(connection, QStringLiteral("d4_double"), params, false).isEmpty());
    // Parameter 1 is the OUT parameter b, written back into the same list: 21 * 2 = 42.
    EXPECT_EQ(params.GetParam(1).Value.toInt(), 42);

    TKqExParameters function;
    // As the first entry, the return value is read from index 0 after the call: 41 + 1 = 42.
    function.AddParam(QStringLiteral("result"), ftInteger, 0, QVariant(), pdReturnValue);
    function.AddParam(QStringLiteral("a"), ftInteger, 0, 41, pdInput);
    RunStoredProc(connection, QStringLiteral("d4_inc"), function, false);
    EXPECT_EQ(function.GetParam(0).Value.toInt(), 42);

    // A failure after the rows reaches the reader and the direct execution.
    connection.ExecuteSQL(QStringLiteral("DROP PROCEDURE IF EXISTS d4_fail"));
    // The procedure first sends a complete one-row result and only then signals the error, so code
    // that stops after the first result would miss it.
    connection.ExecuteSQL(QStringLiteral(
        "CREATE PROCEDURE d4_fail() BEGIN SELECT 1; SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'boom'; END"));
    EXPECT_THROW(Column(connection, QStringLiteral("CALL d4_fail()")), std::exception);
    // Goes straight to the provider, where nobody reads the rows; the later error must still be
    // raised.
    EXPECT_THROW(connection.ConnectionProvider()->ExecuteSQL(QStringLiteral("CALL d4_fail()"), nullptr),
        std::exception);

    TKqExParameters rows;
    rows.AddParam(QStringLiteral("n"), ftInteger, 0, 3, pdInput);
    EXPECT_EQ(RunStoredProc(connection, QStringLiteral("d4_rows"), rows, true), (QStringList { "1", "2", "3" }));
    // A CALL sends a closing status after its rows. If that were left unread, this next statement
    // would fail as out of sequence.
    EXPECT_EQ(Column(connection, QStringLiteral("SELECT 7")), QStringList { "7" });
}

TEST_F(NativeMySQLTest, ALegacyCharacterSetIsDecodedOnBothWays)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Open(my, QStringLiteral(";Charset=sjis"));
    EXPECT_EQ(connection.ConnectionProvider()->GetDatabaseProperty(QStringLiteral("Charset")).toString(), "sjis");
    Recreate(connection, QStringLiteral("d4_sjis"), QStringLiteral("s VARCHAR(10), m TEXT"));
    TKqExParameters params;
    // In Shift-JIS the second byte of 表 and of ソ is 5C, the backslash. Escaping or scanning the
    // text byte by byte would damage these characters.
    params.AddParam(QStringLiteral("s"), ftString, 0, QStringLiteral("表示ソ"), pdInput);
    connection.ExecuteSQL(QStringLiteral("INSERT INTO d4_sjis VALUES (:s, 'テキスト')"), &params);
    std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QStringLiteral("SELECT s, m, HEX(s) FROM d4_sjis"));
    // With a legacy character set the column is a plain ftString, where the Unicode connection of
    // the first test reports ftWideString.
    EXPECT_EQ(dataSet->Fields(0)->DataType(), ftString);
    EXPECT_EQ(dataSet->Fields(0)->AsString(), QStringLiteral("表示ソ"));
    EXPECT_EQ(dataSet->Fields(1)->AsString(), QStringLiteral("テキスト"));
    // Stored as utf8mb4 by the table, so the server converted what came in.
    EXPECT_EQ(dataSet->Fields(2)->AsString(), QStringLiteral("E8A1A8E7A4BAE382BD"));

    // An unknown character set must make Connect() fail instead of falling back to another one.
    // Creating the connection object stays outside the check, so only Connect() may throw.
    TKqExConnection &bad = NewConnection(Definition(my, QStringLiteral(";Charset=klingon")));
    EXPECT_THROW(bad.Connect(), std::exception);
}

} // namespace
