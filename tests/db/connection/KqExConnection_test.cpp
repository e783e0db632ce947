/*
 * Covers the synchronous side of a connection: choosing and opening a provider from the definition
 * text, one-time passwords, transactions and isolation levels, identifier quoting, errors,
 * messages and the catalog provider. The fixture supplies a connection over a fake driver that
 * logs what it is sent, so most tests act on the connection and then compare the driver's log or
 * the log file with the expected order. Vendor operations are handed over as plain pointers to
 * local objects, and handlers or factories installed globally are taken out again at the end of
 * the test that set them.
 */
#include "ConnectionTestSupport.h"
#include "core/DataSet.h"
#include "db/connection/KqDBException.h"
#include "settings/OptionTypes.h"
#include "sql/KqExParameters.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Creates a shell script in the temporary directory and returns its path, or an empty string if
// the file cannot be opened. The execute permission is needed because tests run it directly as a
// command.
QString WriteScript(const QTemporaryDir &Dir, const QString &sName, const QString &sBody)
{
    const QString sPath = Dir.filePath(sName);
    QFile file(sPath);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + sBody.toUtf8() + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return sPath;
}

} // namespace

TEST_F(ConnectionTest, ConnectingTwiceLogsOneStartAndEndPair)
{
    Conn().Connect();
    // The second call finds the connection open and does nothing, so neither log line appears
    // twice.
    Conn().Connect();
    EXPECT_TRUE(Conn().Connected());
    EXPECT_EQ(CountLogLines(QStringLiteral(" : I : db1 : Connect Database start")), 1);
    EXPECT_EQ(CountLogLines(QStringLiteral(" : I : db1 : Connect Database end")), 1);
}

TEST_F(ConnectionTest, ConnectionTypeChoosesProviderAndConnectionText)
{
    struct TCase
    {
        const char *sDefinition;
        TKqConnectionProviderKind Kind;
        const char *sConnectText;
    };
    // Internal definitions reach the driver unchanged. For ODBC the keys starting with "__" are
    // dropped and DataSource, UserName and Password are renamed. The old dbExpress form is
    // rewritten to an internal one: "HostName=h:5433" becomes "ServerName=h;Port=5433" and
    // User_Name becomes UserName.
    const TCase cases[] = {
        { "__ConnectionType=internal;ProviderName=SQLite;Database=a.db", cpkInternal,
            "__ConnectionType=internal;ProviderName=SQLite;Database=a.db" },
        { "__ConnectionType=INTERNAL;ProviderName=MySQL", cpkInternal, "__ConnectionType=INTERNAL;ProviderName=MySQL" },
        { "__Description=x;Provider=MSDASQL;Data Source=dsn", cpkOdbc, "Provider=MSDASQL;Data Source=dsn" },
        { "__ConnectionType=ODBC;DataSource=dsn;UserName=u;Password=p", cpkOdbc,
            "Provider=MSDASQL;Persist Security Info=False;Data Source=dsn;User ID=u;Password=p" },
        { "__ConnectionType=dbExpress;__DriverName=DevartPostgreSQL;HostName=h:5433;Database=d;User_Name=u",
            cpkInternal,
            "__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=h;Port=5433;Database=d;UserName=u" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sDefinition);
        // Clears the texts of the previous case; the check below expects exactly one.
        Driver().Reset();
        TKqExConnection conn;
        conn.SetConnectionString(QString::fromUtf8(c.sDefinition));
        conn.Connect();
        ASSERT_NE(conn.ConnectionProvider(), nullptr);
        EXPECT_EQ(conn.ConnectionProvider()->Kind(), c.Kind);
        EXPECT_EQ(conn.IsInternalConnection(), c.Kind == cpkInternal);
        // Expected for the SQLite and MySQL definitions too, so this value is not taken from
        // ProviderName in the text.
        EXPECT_EQ(conn.InternalDBProviderType(), c.Kind == cpkInternal ? iptPostgreSQL : iptUnknown);
        EXPECT_EQ(Driver().ConnectTexts(), QStringList { QString::fromUtf8(c.sConnectText) });
        // Until a separate catalog provider is set, catalog queries share the main one.
        EXPECT_EQ(conn.ConnectionProviderMeta(), conn.ConnectionProvider());
    }
}

TEST_F(ConnectionTest, OldDriverWithoutConversionFailsAndLeavesNoProvider)
{
    // A first successful round leaves a provider behind, so the test can show that a failing
    // Connect also discards the earlier one.
    Conn().Connect();
    Conn().Disconnect();
    for (const char *sDriver : { "devartOracle", "DevartMySQL" }) {
        Conn().SetConnectionString(QStringLiteral("__ConnectionType=dbExpress;__DriverName=") + QLatin1String(sDriver));
        try {
            Conn().Connect();
            ADD_FAILURE() << "connected with " << sDriver;
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unknown Database driver. : "));
        }
        EXPECT_EQ(Conn().ConnectionProvider(), nullptr);
        EXPECT_EQ(Conn().ConnectionProviderMeta(), nullptr);
        EXPECT_FALSE(Conn().Connected());
    }
    EXPECT_EQ(Driver().nProvidersAlive.load(), 0);
}

TEST_F(ConnectionTest, KindWithoutRegisteredProviderSaysWhichDriverIsMissing)
{
    // Registering returns the factory that was there before. The registry is shared by the whole
    // program, so it has to be put back at the end or later tests could not connect.
    const TKqConnectionProviderFactory previous = RegisterConnectionProvider(cpkInternal, nullptr);
    try {
        Conn().Connect();
        ADD_FAILURE() << "connected without a provider";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("driver not available on this system: PostgreSQL"));
    }
    RegisterConnectionProvider(cpkInternal, previous);
}

TEST_F(ConnectionTest, ColorComesFromTheDefinition)
{
    // Decimal, "$" and "0x" notations are read, so "$FF00" gives 65280 and "0x10" gives 16. Text
    // that is no number becomes clNone, whereas an empty value keeps the 5 set beforehand.
    const struct
    {
        const char *sColor;
        qint32 Expected;
    } cases[] = { { "255", 255 }, { "$FF00", 0xFF00 }, { "0x10", 16 }, { "abc", clNone }, { "", 5 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sColor);
        TKqExConnection conn;
        conn.SetColor(5);
        conn.SetConnectionString(QStringLiteral("__ConnectionType=Internal;__Color=") + QLatin1String(c.sColor));
        conn.Connect();
        EXPECT_EQ(conn.Color(), c.Expected);
    }
}

TEST_F(ConnectionTest, OneTimePasswordGoesToTheDriverOnly)
{
    // The script prints "pw" and "rest" on two lines; only the first line becomes the password.
    const QString sScript = WriteScript(m_Dir, QStringLiteral("otp.sh"), QStringLiteral("printf 'pw\\nrest'"));
    const QString sDefinition = QStringLiteral("__ConnectionType=Internal;UserName=u;OTPCommand=") + sScript;
    Conn().SetConnectionString(sDefinition);
    Conn().Connect();
    // The password is appended to the text for the driver, while the stored definition checked
    // next stays without it. Otherwise it could be saved or shown along with the definition.
    EXPECT_EQ(Driver().ConnectTexts(), QStringList { sDefinition + QStringLiteral(";Password=pw") });
    EXPECT_EQ(Conn().ConnectionString(), sDefinition);
}

TEST_F(ConnectionTest, OneTimePasswordCommandRunsOnlyWithoutAPassword)
{
    // The script creates this file when it runs, so its absence at the end proves that the command
    // was not started.
    const QString sMarker = m_Dir.filePath(QStringLiteral("ran"));
    const QString sScript
        = WriteScript(m_Dir, QStringLiteral("otp.sh"), QStringLiteral("touch '%1'; echo secret").arg(sMarker));
    // Two reasons not to run a command: a password is already given, or the command is empty. Both
    // connections must still open.
    for (const QString &sDefinition :
        { QStringLiteral("__ConnectionType=Internal;Password=given;OTPCommand=") + sScript,
            QStringLiteral("__ConnectionType=Internal;OTPCommand=") }) {
        TKqExConnection conn;
        conn.SetConnectionString(sDefinition);
        conn.Connect();
        EXPECT_TRUE(conn.Connected());
    }
    EXPECT_FALSE(QFileInfo::exists(sMarker));
}

TEST_F(ConnectionTest, FailingOneTimePasswordCommandLeavesTheConnectionClosed)
{
    // Prints a password but exits with 3, so output alone is not enough; the exit code must be
    // zero.
    const QString sFailing = WriteScript(m_Dir, QStringLiteral("fail.sh"), QStringLiteral("echo pw; exit 3"));
    // A command that fails and one that does not exist end in the same message.
    for (const QString &sCommand : { sFailing, m_Dir.filePath(QStringLiteral("missing")) }) {
        SCOPED_TRACE(sCommand.toStdString());
        Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal;OTPCommand=") + sCommand);
        try {
            Conn().Connect();
            ADD_FAILURE() << "connected";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("OTPコマンドの実行でエラーが発生しました。"));
        }
        EXPECT_FALSE(Conn().Connected());
        // Unlike with an unknown driver, the provider was already created when the command failed,
        // and it stays.
        EXPECT_NE(Conn().ConnectionProvider(), nullptr);
    }
    // No connect was attempted, not even with the "pw" the failing script had printed.
    EXPECT_TRUE(Driver().ConnectTexts().isEmpty());
}

TEST(OtpCommandArgumentsTest, PowerShellScriptsRunThroughPwsh)
{
    // A command whose program ends in ".ps1" gets "pwsh" put in front, and "powershell" or
    // "powershell.exe" in any case mix is replaced by it. The suffix check is case-sensitive, so
    // "token.PS1" is left alone. Double quotes keep an argument with blanks together and are
    // removed.
    const struct
    {
        const char *sCommand;
        QStringList Expected;
    } cases[] = {
        { "/opt/otp/token.ps1", { "pwsh", "/opt/otp/token.ps1" } },
        { "PowerShell -File token.ps1", { "pwsh", "-File", "token.ps1" } },
        { "powershell.exe \"my token.ps1\"", { "pwsh", "my token.ps1" } },
        { "token.PS1", { "token.PS1" } },
        { "otp-tool --user \"a b\"", { "otp-tool", "--user", "a b" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(OtpCommandArguments(QString::fromUtf8(c.sCommand)), c.Expected) << c.sCommand;
}

TEST_F(ConnectionTest, TransactionsReapplyTheIsolationLevelAndLog)
{
    TTestVendorOp vendor(dvfPostgreSQL);
    Conn().Connect();
    Conn().SetVendorOp(&vendor);
    Conn().BeginTrans();
    EXPECT_TRUE(Conn().InTransaction());
    Conn().CommitTrans();
    Conn().BeginTrans();
    Conn().RollbackTrans();
    // The level is sent after each begin, not once per connection, because in PostgreSQL SET
    // TRANSACTION applies to the current transaction alone.
    EXPECT_EQ(Driver().Log(),
        (QStringList { "begin", "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "commit", "begin",
            "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "rollback" }));
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 : Begin transaction")), 2);
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 : Commit transaction")), 1);
}

TEST_F(ConnectionTest, IsolationLevelStatementFollowsTheVendorFamily)
{
    // Levels a product lacks are replaced by a stricter one: Oracle offers READ COMMITTED and
    // SERIALIZABLE, so read uncommitted becomes the former and repeatable read the latter. A null
    // text means that no statement is sent, yet the level is still remembered.
    const struct
    {
        TDBVendorFamily Family;
        TDBIsolationLebel Level;
        const char *sExpected;
    } cases[] = {
        { dvfOracle, ilDBReadUncommitted, "ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED" },
        { dvfOracle, ilDBRepeatableRead, "ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE" },
        { dvfSQLServer, ilDBReadUncommitted, "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED" },
        { dvfPostgreSQL72, ilDBSerializable, "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE" },
        { dvfDB2, ilDBRepeatableRead, "set current isolation RS" },
        { dvfMySQL, ilDBReadCommited, "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED" },
        { dvfOther, ilDBSerializable, nullptr },
    };
    Conn().Connect();
    for (const auto &c : cases) {
        Driver().Reset();
        TTestVendorOp vendor(c.Family);
        Conn().SetVendorOp(&vendor);
        Conn().SetIsolationLebel(c.Level);
        EXPECT_EQ(Conn().IsolationLebel(), c.Level);
        EXPECT_EQ(Driver().Log(), c.sExpected ? QStringList { QString::fromUtf8(c.sExpected) } : QStringList());
        // The vendor object ends with this pass of the loop, so the connection must not keep its
        // address.
        Conn().SetVendorOp(nullptr);
    }
}

TEST_F(ConnectionTest, FailedIsolationStatementIsReportedAndUndoesTheTransaction)
{
    TTestVendorOp vendor(dvfMySQL);
    int nChecks = 0;
    // The handler is shared by all connections and refers to a local counter, so it has to be
    // removed before the test returns.
    TKqExConnection::SetConnectionCheckHandler([&nChecks] { ++nChecks; });
    Conn().Connect();
    Conn().SetVendorOp(&vendor);
    // Fails the isolation statement alone; begin and rollback still work, which the transaction
    // check needs.
    Driver().BeforeStatement = [](const QString &sSql) {
        if (sSql.startsWith(QLatin1String("SET SESSION")))
            throw EVelqError(QStringLiteral("lost connection"));
    };
    EXPECT_THROW(Conn().SetIsolationLebel(ilDBSerializable), EVelqError);
    // The driver's begin succeeds and the isolation statement after it fails. The connection then
    // has to roll back, or a transaction would stay open that the caller believes never started.
    EXPECT_THROW(Conn().BeginTrans(), EVelqError);
    EXPECT_FALSE(Conn().InTransaction());
    EXPECT_EQ(Driver().Log().last(), QStringLiteral("rollback"));
    // One check for the direct call and one for BeginTrans.
    EXPECT_EQ(nChecks, 2);
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 : Isolation level : lost connection")), 2);
    TKqExConnection::SetConnectionCheckHandler(nullptr);
}

TEST_F(ConnectionTest, DisconnectRollsBackAnOpenTransactionFirst)
{
    Conn().Connect();
    Conn().BeginTrans();
    Conn().Disconnect();
    EXPECT_FALSE(Conn().Connected());
    // The rollback must come before the disconnect, while there is still a session to send it to.
    EXPECT_EQ(Driver().Log(), (QStringList { "begin", "rollback", "disconnect" }));
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 : Rollback transaction")), 1);
}

TEST_F(ConnectionTest, UserIdIsCachedUntilTheNextConnect)
{
    Conn().Connect();
    EXPECT_EQ(Conn().GetUserId(), QStringLiteral("fake_user"));
    EXPECT_EQ(Conn().GetUserId(), QStringLiteral("fake_user"));
    Conn().Disconnect();
    Conn().Connect();
    Conn().GetUserId();
    // Three calls, two questions to the driver: the second call is answered from the cache, which
    // the reconnect has cleared.
    EXPECT_EQ(Driver().Log().count(QStringLiteral("userid")), 2);
}

TEST_F(ConnectionTest, ProductionDatabaseIsMarkedExactly)
{
    // The comparison is case-sensitive, so "Production" does not count, and "staging" is treated
    // like production. The answer comes from the definition; no connect is needed.
    const struct
    {
        const char *sType;
        bool bProduction;
    } cases[] = { { "production", true }, { "staging", true }, { "Production", false }, { "", false } };
    for (const auto &c : cases) {
        Conn().SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;__DatabaseType=") + QLatin1String(c.sType));
        EXPECT_EQ(Conn().IsProductionDatabase(), c.bProduction) << c.sType;
    }
}

TEST_F(ConnectionTest, IdentifiersAreQuotedWhereTheProductNeedsIt)
{
    TTestVendorOp upper(dvfOracle);
    Conn().SetVendorOp(&upper);
    // For an upper-case product a name stays bare only if it would survive unquoted. Lower case,
    // blanks, letters outside ASCII and reserved words force quotes, and a quote inside the name
    // is doubled: A"B becomes "A""B".
    const struct
    {
        const char *sIn;
        const char *sOut;
    } cases[] = { { "EMP", "EMP" }, { "emp", "\"emp\"" }, { "MY COL", "\"MY COL\"" }, { "ÄB", "\"ÄB\"" },
        { "A\"B", "\"A\"\"B\"" }, { "SELECT", "\"SELECT\"" }, { "ORDER", "\"ORDER\"" } };
    for (const auto &c : cases)
        EXPECT_EQ(Conn().SafedIdentifier(QString::fromUtf8(c.sIn)), QString::fromUtf8(c.sOut)) << c.sIn;
    // Blanks around the commas are dropped before each name is judged on its own, so B stays bare
    // between two quoted names.
    EXPECT_EQ(Conn().SafedIdentifierCommaText(QStringLiteral("a, B ,c")), QStringLiteral("\"a\",B,\"c\""));
    EXPECT_EQ(Conn().SafedFullObjectName(QStringLiteral("SCOTT"), QStringLiteral("EMP")), QStringLiteral("SCOTT.EMP"));
    // Schema and object are judged separately, so one part can be quoted without the other.
    EXPECT_EQ(
        Conn().SafedFullObjectName(QStringLiteral("Scott"), QStringLiteral("EMP")), QStringLiteral("\"Scott\".EMP"));
    QString sSchema;
    QString sTable;
    // The reverse direction: the dot inside the quotes belongs to the name, blanks around the
    // separating dot are ignored, and the doubled quote becomes a single one.
    Conn().SepalateFullObjectName(QStringLiteral("\"a.x\" . \"b\"\"c\""), sSchema, sTable);
    EXPECT_EQ(sSchema, QStringLiteral("a.x"));
    EXPECT_EQ(sTable, QStringLiteral("b\"c"));

    TKqExConnection lower;
    // With lower case as the product's own, the rule turns round: "emp" stays bare and "EMP" needs
    // quotes.
    TTestVendorOp lowerVendor(dvfPostgreSQL, ciLower);
    lower.SetVendorOp(&lowerVendor);
    EXPECT_EQ(lower.SafedIdentifier(QStringLiteral("emp")), QStringLiteral("emp"));
    EXPECT_EQ(lower.SafedIdentifier(QStringLiteral("EMP")), QStringLiteral("\"EMP\""));
    // Reserved words in the product's own case are quoted too.
    EXPECT_EQ(lower.SafedIdentifier(QStringLiteral("select")), QStringLiteral("\"select\""));
    EXPECT_EQ(lower.SafedIdentifier(QStringLiteral("order")), QStringLiteral("\"order\""));
    EXPECT_EQ(lower.SafedIdentifierCommaText(QStringLiteral("id,select")), QStringLiteral("id,\"select\""));
}

TEST_F(ConnectionTest, QuoteCharactersAreAskedOnceAndABlankMeansNone)
{
    TTestVendorOp vendor(dvfOther);
    Conn().SetVendorOp(&vendor);
    EXPECT_EQ(Conn().QuoteCharStart(), QStringLiteral("\""));
    // A blank is not taken as a quote character, so the end reads as the double quote again, while
    // the "[" set as start is kept.
    Conn().SetQuoteCharEnd(QStringLiteral(" "));
    Conn().SetQuoteCharStart(QStringLiteral("["));
    EXPECT_EQ(Conn().QuoteCharStart(), QStringLiteral("["));
    EXPECT_EQ(Conn().QuoteCharEnd(), QStringLiteral("\""));
}

TEST_F(ConnectionTest, FailedStatementFillsTheLastErrorOnlyWithVendorOperations)
{
    Conn().Connect();
    EXPECT_THROW(Conn().ExecuteSQL(QStringLiteral("FAIL no table")), EVelqError);
    // The statement failed, but without vendor operations nothing is recorded about it.
    EXPECT_TRUE(Conn().GetLastError().Sql.isEmpty());

    TTestVendorOp vendor(dvfOther);
    Conn().SetVendorOp(&vendor);
    // Statements with and without a result set take different calls, and both must fill the last
    // error.
    for (const bool bResultSet : { false, true }) {
        const QString sSql = bResultSet ? QStringLiteral("FAIL bad select") : QStringLiteral("FAIL bad update");
        try {
            if (bResultSet)
                Conn().CreateResultSet(sSql);
            else
                Conn().ExecuteSQL(sSql);
            ADD_FAILURE() << "no failure";
        } catch (const EVelqError &e) {
            // mid(5) cuts off "FAIL ", leaving the message the fake driver raises.
            EXPECT_EQ(e.Message(), sSql.mid(5));
        }
        const TSqlErrorInfo &error = Conn().GetLastError();
        EXPECT_EQ(error.Sql, sSql);
        EXPECT_EQ(error.ErrorMessage, sSql.mid(5));
        EXPECT_EQ(error.Position, 7);
        EXPECT_EQ(error.Line, -1);
        EXPECT_EQ(error.Col, -1);
    }
}

TEST_F(ConnectionTest, SecretsOfAStatementReadAsAsterisksInLogLastErrorAndMessage)
{
    Conn().Connect();
    TTestVendorOp vendor(dvfOther);
    Conn().SetVendorOp(&vendor);
    // Secrets are passed exactly as they stand in the statement, with the outer quotes and the
    // doubled inner one, because they are found by their text.
    EXPECT_EQ(Conn().ExecuteSQL(
                  QStringLiteral("alter user u identified by 'one''s'"), QStringList { QStringLiteral("'one''s'") }),
        1);
    const QString sFailing = QStringLiteral("FAIL by 'pw1' then 'pw2'");
    try {
        // Every secret in the list is masked, not just the first, and the null entry must leave
        // the text alone.
        Conn().ExecuteSQL(sFailing, QStringList { QStringLiteral("'pw1'"), QStringLiteral("'pw2'"), QString() });
        ADD_FAILURE() << "no failure";
    } catch (const EVelqError &e) {
        // The driver's message repeats part of the statement, so it needs masking as well as the
        // statement itself.
        EXPECT_EQ(e.Message(), QStringLiteral("by ******** then ********"));
    }
    EXPECT_EQ(Conn().GetLastError().Sql, QStringLiteral("FAIL by ******** then ********"));
    EXPECT_EQ(Conn().GetLastError().ErrorMessage, QStringLiteral("by ******** then ********"));
    const QString sLog = LogLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(sLog.contains(QStringLiteral("ExecuteSQL:alter user u identified by ********")));
    // Searches without the outer quotes, so a secret that lost only its quotes would still be
    // noticed.
    for (const QString &sSecret : { QStringLiteral("one''s"), QStringLiteral("pw1"), QStringLiteral("pw2") })
        EXPECT_FALSE(sLog.contains(sSecret)) << sSecret.toStdString();
}

TEST_F(ConnectionTest, ControlPanelIsRefusedWhileBusyAndOpensOnAFreeConnection)
{
    // Records whether the connection was busy at the moment the vendor's window is opened, and how
    // often that happened.
    class TPanelVendorOp : public TTestVendorOp
    {
    public:
        TPanelVendorOp()
            : TTestVendorOp(dvfOther)
        {
        }
        QWidget *ShowControlPanel(TKqExConnection &Connection, QWidget *Form) override
        {
            bBusyInside = Connection.IsBusySql();
            ++nCalls;
            return Form;
        }
        // Starts as true, so the final check fails unless the call really found the connection
        // free.
        bool bBusyInside = true;
        int nCalls = 0;
    };
    Conn().Connect();
    TPanelVendorOp vendor;
    Conn().SetVendorOp(&vendor);
    {
        // Held until the end of this block; its destructor frees the connection for the second
        // attempt.
        const TKqBusyReservation reservation = Conn().ReserveBusy();
        try {
            Conn().ShowControlPanel(nullptr);
            ADD_FAILURE() << "no refusal";
        } catch (const TKqDBException &e) {
            EXPECT_EQ(e.Message(), KqConnectionText::BusySql());
        }
        // The refusal has to come before the vendor is called.
        EXPECT_EQ(vendor.nCalls, 0);
    }
    EXPECT_EQ(Conn().ShowControlPanel(nullptr), nullptr);
    EXPECT_EQ(vendor.nCalls, 1);
    // The window's own statements take the connection from a worker.
    EXPECT_FALSE(vendor.bBusyInside);
}

TEST_F(ConnectionTest, ExecuteSqlPassesParametersBothWays)
{
    Conn().Connect();
    TKqExParameters params;
    params.AddParam(QStringLiteral("IN1"), ftString, 10, QStringLiteral("v"), pdInput);
    // AddParam returns the new parameter, which allows the raw bytes to be set in the same
    // statement; the value itself stays empty.
    params.AddParam(QStringLiteral("BIN"), ftBlob, 0, QVariant(), pdInputOutput).Bytes = QByteArrayLiteral("raw");
    params.AddParam(QStringLiteral("OUT1"), ftString, 10, QVariant(), pdOutput);
    EXPECT_EQ(Conn().ExecuteSQL(QStringLiteral("UPDATE t"), &params), 1);
    EXPECT_TRUE(Driver().Log().contains(QStringLiteral("param BIN= bytes=raw")));
    // The input parameter keeps its value, the input/output one has "raw" replaced by the driver's
    // bytes, and the output one is filled for the first time.
    EXPECT_EQ(params.GetParam(0).Value.toString(), QStringLiteral("v"));
    EXPECT_EQ(params.GetParam(1).Bytes, QByteArrayLiteral("out-bytes"));
    EXPECT_EQ(params.GetParam(2).Value.toString(), QStringLiteral("out-OUT1"));
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 :   Affected records : 1")), 1);
}

TEST_F(ConnectionTest, OracleTruncateOverOdbcIsSentDirectly)
{
    // The truncate is recognised behind a leading comment and in lower case. Vendor and statement
    // are the same in both passes, so the kind of connection alone decides whether it is sent
    // directly.
    TTestVendorOp oracle(dvfOracle);
    for (const bool bOdbc : { true, false }) {
        Driver().Reset();
        TKqExConnection conn;
        conn.SetConnectionString(bOdbc ? QStringLiteral("__ConnectionType=ODBC;DataSource=ora")
                                       : QStringLiteral("__ConnectionType=Internal"));
        conn.Connect();
        conn.SetVendorOp(&oracle);
        conn.ExecuteSQL(QStringLiteral("/* c */ truncate TABLE t"));
        EXPECT_EQ(Driver().Log().contains(QStringLiteral("direct")), bOdbc);
    }
}

TEST_F(ConnectionTest, PasswordPropertyNeverReachesTheDriver)
{
    Conn().Connect();
    TKqConnectionProvider &provider = *Conn().ConnectionProvider();
    // The result is empty for "Unknown" as well, so the driver's log is what tells them apart:
    // "property Unknown" was asked and PASSWORD was not.
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("PASSWORD")).toString(), QString());
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("DBMS Name")).toString(), QStringLiteral("FakeDB"));
    EXPECT_EQ(provider.GetDatabaseProperty(QStringLiteral("Unknown")).toString(), QString());
    EXPECT_EQ(Driver().Log(), (QStringList { "property DBMS Name", "property Unknown" }));
}

TEST_F(ConnectionTest, InformationalMessagesAreForwardedOnOdbcAndNativeConnections)
{
    QStringList received;
    Conn().SetOnInfoMessage([&received](TKqExConnection &, const TKqInfoMessage &Message, TKqEventStatus &) {
        received << Message.Description;
    });
    TTestVendorOp db2(dvfDB2);
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=ODBC;DataSource=db2"));
    Conn().Connect();
    Fake().SendInfoMessage(QStringLiteral("changed database context"));
    Conn().SetVendorOp(&db2);
    // Dropped because the connection now belongs to a DB2 vendor: CLI0005W notices are filtered,
    // whatever their case and leading blanks. The filter depends on the vendor, which was not yet
    // set for the first message.
    Fake().SendInfoMessage(QStringLiteral("  cli0005w truncated"));
    Fake().SendInfoMessage(QStringLiteral("other"));
    Conn().SetReceiveInfoMessage(false);
    Fake().SendInfoMessage(QStringLiteral("muted"));
    EXPECT_EQ(received, (QStringList { "changed database context", "other" }));

    // A new definition takes effect at the next Connect, so the open ODBC connection has to be
    // closed first.
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal"));
    Conn().Disconnect();
    Conn().Connect();
    Conn().SetReceiveInfoMessage(true);
    Fake().SendInfoMessage(QStringLiteral("native"));
    // Native drivers' notices (PostgreSQL's RAISE NOTICE) reach the console too.
    EXPECT_EQ(received, (QStringList { "changed database context", "other", "native" }));
}

TEST_F(ConnectionTest, VendorPassThroughs)
{
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal;Provider=OraOLEDB.Oracle.1"));
    Conn().Connect();
    EXPECT_TRUE(Conn().IsSupport(dbfSchema));
    EXPECT_FALSE(Conn().IsSupport(dbfExplain));
    // Taken from the Provider entry of the definition, even though the connection itself is
    // internal.
    EXPECT_EQ(Conn().GetFullProvider(), QStringLiteral("OraOLEDB.Oracle.1"));
    EXPECT_EQ(Conn().GetRDBMSName(), QStringLiteral("FakeDB"));
    EXPECT_EQ(Conn().GetRDBMSVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(Conn().CaseIdentifier(), ciUpper);
}

TEST_F(ConnectionTest, Query1GivesTheFirstValueOrNothing)
{
    Conn().Connect();
    EXPECT_EQ(Conn().Query1(QStringLiteral("SELECT 1")), QStringLiteral("1"));
    // No row gives an empty result, not an exception.
    EXPECT_EQ(Conn().Query1(QStringLiteral("SELECT NOROWS")), QString());
    // The second query had no rows, so a record count of 1 is logged once.
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 :   DataSet Record count : 1")), 1);
}

TEST_F(ConnectionTest, ReadOnlyConnectionsGiveReadOnlyDataSets)
{
    // Set before Connect; data sets created later take the setting over.
    Conn().SetIsReadOnly(true);
    Conn().Connect();
    EXPECT_TRUE(Conn().CreateResultSet(QStringLiteral("SELECT 1"))->ReadOnly());
}

namespace {

// Document that counts its living instances in the test's variable and refuses content starting
// with "bad". The count reveals both leaks and early destruction.
class TFakeERDocument : public IERDocument
{
public:
    explicit TFakeERDocument(int &nAlive)
        : m_nAlive(nAlive)
    {
        ++m_nAlive;
    }
    ~TFakeERDocument() override { --m_nAlive; }
    void OpenDocument(QIODevice &Stream, const QString &) override
    {
        if (Stream.readAll().startsWith("bad"))
            throw EVelqError(QStringLiteral("malformed"));
    }
    qsizetype ObjectCount() const override { return 0; }
    const IEREntity *EntityAt(qsizetype) const override { return nullptr; }

private:
    int &m_nAlive;
};

} // namespace

TEST_F(ConnectionTest, ERDocumentIsLoadedThroughTheInstalledFactory)
{
    int nAlive = 0;
    // The factory is shared by all connections and refers to the local counter, so it is removed
    // at the end of the test.
    TKqExConnection::SetERDocumentFactory([&nAlive] { return std::make_unique<TFakeERDocument>(nAlive); });
    const QString sGood = m_Dir.filePath(QStringLiteral("good.kqer"));
    const QString sBad = m_Dir.filePath(QStringLiteral("bad.kqer"));
    for (const auto &[sPath, sText] : { std::pair { sGood, "ok" }, std::pair { sBad, "bad" } }) {
        // Closed and flushed when it leaves the loop body, before the connection reads it.
        QFile file(sPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sText);
    }
    Conn().LoadERObjects(sGood);
    EXPECT_NE(Conn().ERDocument(), nullptr);
    EXPECT_THROW(Conn().LoadERObjects(sBad), EVelqError);
    // The document that failed to load is freed again, so one is left, not two. The file name has
    // already changed to the bad file at that point.
    EXPECT_EQ(nAlive, 1);
    EXPECT_EQ(Conn().ERFileName(), sBad);
    // An empty path unloads the document instead of trying to open a file.
    Conn().LoadERObjects(QString());
    EXPECT_EQ(Conn().ERDocument(), nullptr);
    EXPECT_EQ(nAlive, 0);
    TKqExConnection::SetERDocumentFactory(nullptr);
}

TEST_F(ConnectionTest, CatalogQueriesGoThroughTheCatalogProviderUntilDisconnect)
{
    Conn().Connect();
    auto meta = std::make_unique<TFakeConnectionProvider>(Conn(), cpkInternal);
    // The connection takes over ownership below, so the address is kept for the comparison.
    TKqConnectionProvider *pMeta = meta.get();
    Conn().SetConnectionProviderMeta(std::move(meta));
    EXPECT_EQ(Conn().ConnectionProviderMeta(), pMeta);
    const std::unique_ptr<TDataSet> dataSet = Conn().CreateResultSet_Meta(QStringLiteral("ROWS 30"));
    // Catalog results can be moved through in both directions.
    EXPECT_FALSE(dataSet->UniDirectional());
    EXPECT_EQ(CountLogLines(QStringLiteral("db1 : CreateResultSet_Meta:End")), 1);
    Conn().Disconnect();
    // The separate provider is dropped on disconnect and the main one answers for the catalog
    // again.
    EXPECT_EQ(Conn().ConnectionProviderMeta(), Conn().ConnectionProvider());
    // Two disconnects, one for the catalog provider and one for the main one; neither session is
    // left open.
    EXPECT_EQ(Driver().Log(), (QStringList { "ROWS 30", "disconnect", "disconnect" }));
}
