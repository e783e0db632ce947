/*
 * Checks how the MySQL vendor operation chooses its mode, sets up a session, reads error positions
 * and writes names and literals. The fixture supplies one operation in schema mode and one in
 * database mode, with fake servers that record statements and can be told to answer or fail on a
 * piece of text. ValidateDriver accepts or refuses a connection, sends the session statements and
 * refills MySQLSessionData, the list that ReproductionSessionData sends again for a new server
 * session.
 */
#include "MySqlVendorFixture.h"
#include "core/MemDataSet.h"
#include "db/connection/SqlErrorInfo.h"
#include "db/vendor/DBVendorOpList.h"

#include <QByteArray>

// Zero gives the name UTC, the other offsets here a signed hour and minute. The sign covers both
// parts: -(3 * 3600 + 30 * 60) is -12600 seconds and must give -03:30, not a rounded-down -04:30.
TEST(MySqlTimeZoneTest, OffsetsAsTheServerReadsThem)
{
    const struct
    {
        int nSeconds;
        const char *sText;
    } cases[] = { { 0, "UTC" }, { 9 * 3600, "+09:00" }, { 5 * 3600 + 45 * 60, "+05:45" }, { -5 * 3600, "-05:00" },
        { -(3 * 3600 + 30 * 60), "-03:30" } };
    for (const auto &c : cases)
        EXPECT_EQ(MySqlTimeZoneText(c.nSeconds), QLatin1String(c.sText)) << c.nSeconds;
}

TEST_F(MySqlVendorTest, TheSchemaObjectWinsUnlessTheOptionOrTheVersionSaysOtherwise)
{
    // Schema mode needs both the option and a server new enough: 3.23.58 has it, 3.22.32 does not.
    // A version that does not start with a number, such as x.1, counts as too old even with the
    // option on.
    const struct
    {
        const char *sVersion;
        bool bOption;
        bool bSchemaMode;
    } cases[] = { { "8.0.36", true, true }, { "8.0.36", false, false }, { "3.23.58", true, true },
        { "3.22.32", true, false }, { "x.1", true, false } };
    TDBVendorOpList list;
    list.Add(std::make_unique<TDBVendorOp>());
    list.Add(std::make_unique<TDBVendorOp_MySQL>(false));
    list.Add(std::make_unique<TDBVendorOp_MySQL>(true));
    Server().ProviderType = iptMySQL;
    for (const auto &c : cases) {
        SetVersion(QLatin1String(c.sVersion));
        GlobalOption().MySqlUsingSchema = c.bOption;
        auto *chosen = dynamic_cast<TDBVendorOp_MySQL *>(list.ChooseVendorOp(Conn()));
        ASSERT_TRUE(chosen) << c.sVersion;
        EXPECT_EQ(chosen->UsingSchema(), c.bSchemaMode) << c.sVersion << c.bOption;
    }
    EXPECT_EQ(m_Fake.LogLines().count(QStringLiteral("DB : MySQL")), std::size(cases));

    // Any other native product is not MySQL.
    Server().ProviderType = iptPostgreSQL;
    EXPECT_EQ(list.ChooseVendorOp(Conn()), &list.Items(0));
}

TEST_F(MySqlVendorTest, OdbcConnectionsAreRecognisedByTheirDbmsName)
{
    // Over ODBC the DBMS Name property decides, without regard to case, so mariadb is accepted.
    // The product name is taken from the version text instead.
    TFakeVendorConnection odbc(&m_SchemaOp, QStringLiteral("__ConnectionType=ODBC;DSN=my"));
    odbc.Server().AnswerQuery(QStringLiteral("select version()"), OneValue(QStringLiteral("10.11.6-MariaDB")));
    odbc.Server().Properties.insert(QStringLiteral("DBMS Name"), QStringLiteral("mariadb"));
    EXPECT_TRUE(m_SchemaOp.ValidateDriver(odbc.Connection()));
    EXPECT_EQ(m_SchemaOp.GetRDBMSName(odbc.Connection()), QStringLiteral("MariaDB"));
    odbc.Server().Properties.insert(QStringLiteral("DBMS Name"), QStringLiteral("PostgreSQL"));
    EXPECT_FALSE(m_SchemaOp.ValidateDriver(odbc.Connection()));
    EXPECT_TRUE(odbc.LogLines().contains(QStringLiteral("DB : MySQL")));
}

TEST_F(MySqlVendorTest, SessionSetUpSendsTheTimeZoneAndAutocommitAndRecordsTheZone)
{
    // The sign in such a zone text counts westwards, so JST-9 lies nine hours east of UTC and must
    // be sent as +09:00.
    const TScopedTimeZone zone("JST-9");
    Server().ProviderType = iptMySQL;
    // Stands for an earlier session: ValidateDriver has to empty the list before it records, or a
    // replay would send outdated settings.
    Conn().MySQLSessionData() << QStringLiteral("SET stale = 1");
    ASSERT_TRUE(m_SchemaOp.ValidateDriver(Conn()));
    EXPECT_EQ(CatalogSqls(Server()),
        QStringList({ QStringLiteral("SET time_zone = '+09:00'"), QStringLiteral("set AUTOCOMMIT=1") }));
    // Autocommit is sent but not recorded, so a replay leaves it out.
    EXPECT_EQ(Conn().MySQLSessionData(), QStringList { QStringLiteral("SET time_zone = '+09:00'") });

    // A read-only definition makes the server refuse changes, after a new
    // server session as well.
    Server().ClearStatements();
    Conn().SetIsReadOnly(true);
    ASSERT_TRUE(m_SchemaOp.ValidateDriver(Conn()));
    EXPECT_EQ(Conn().MySQLSessionData(),
        QStringList(
            { QStringLiteral("SET time_zone = '+09:00'"), QStringLiteral("SET SESSION TRANSACTION READ ONLY") }));
    Server().ClearStatements();
    m_SchemaOp.ReproductionSessionData(Conn());
    EXPECT_EQ(Server().Sqls(), Conn().MySQLSessionData());
}

TEST_F(MySqlVendorTest, ARejectedTimeZoneIsLoggedAndTheConnectionStillAccepted)
{
    const TScopedTimeZone zone("JST-9");
    Server().ProviderType = iptMySQL;
    // The text occurs in the statement whether the zone is given by name or by offset, so no
    // attempt succeeds. Nothing may then be recorded, and a failing autocommit does not cost the
    // connection either.
    Server().FailOn(QStringLiteral("time_zone"), QStringLiteral("Unknown or incorrect time zone"));
    Server().FailOn(QStringLiteral("AUTOCOMMIT"), QStringLiteral("no"));
    EXPECT_TRUE(m_SchemaOp.ValidateDriver(Conn()));
    EXPECT_TRUE(Conn().MySQLSessionData().isEmpty());
    EXPECT_TRUE(
        m_Fake.LogLines().contains(QStringLiteral("MySQL setting timezone error: Unknown or incorrect time zone")));
}

TEST_F(MySqlVendorTest, UtcFallsBackToTheOffsetFormWhenTheServerKnowsNoZoneNames)
{
    const TScopedTimeZone zone("UTC0");
    Server().ProviderType = iptMySQL;
    // Only the quoted name is refused, so the second try with '+00:00' goes through, and the
    // accepted form alone is recorded.
    Server().FailOn(QStringLiteral("'UTC'"), QStringLiteral("Unknown or incorrect time zone: 'UTC'"));
    EXPECT_TRUE(m_SchemaOp.ValidateDriver(Conn()));
    EXPECT_EQ(Conn().MySQLSessionData(), QStringList { QStringLiteral("SET time_zone = '+00:00'") });
}

TEST_F(MySqlVendorTest, OnlySetStatementsAreRecordedAndReplayGoesOnPastFailures)
{
    // A leading comment and the case of SET do not matter, and the text is kept as given; SELECT 1
    // sets nothing and is dropped.
    m_SchemaOp.RecSessionData(Conn(), QStringLiteral("/* names */ SET NAMES utf8mb4"));
    m_SchemaOp.RecSessionData(Conn(), QStringLiteral("SELECT 1"));
    m_SchemaOp.RecSessionData(Conn(), QStringLiteral("set @a = 1"));
    ASSERT_EQ(Conn().MySQLSessionData(),
        QStringList({ QStringLiteral("/* names */ SET NAMES utf8mb4"), QStringLiteral("set @a = 1") }));
    Server().FailOn(QStringLiteral("NAMES"), QStringLiteral("unknown charset"));
    m_SchemaOp.ReproductionSessionData(Conn());
    // The first entry fails in both replays, yet the second is sent each time. The list stays at
    // two entries, so a replay neither records again nor drops what failed.
    m_SchemaOp.ReproductionSessionData(Conn());
    EXPECT_EQ(Server().Sqls().count(QStringLiteral("set @a = 1")), 2);
    EXPECT_EQ(Conn().MySQLSessionData().size(), 2);
}

TEST_F(MySqlVendorTest, FeaturesDependOnTheModeForSchemasOnly)
{
    const QList<TDBOpFunctionId> supported = { dbfExplain, dbfTrigger, dbfSetComment, dbfShowControlPanel,
        dbfConstraintList, dbfValueToExpression, dbfSchemaColumnListDictionary };
    for (int n = dbfSchema; n <= dbfSchemaColumnListDictionary; ++n) {
        const auto id = TDBOpFunctionId(n);
        const bool bSchemaFeature = id == dbfSchema || id == dbfChangeSchema;
        EXPECT_EQ(m_SchemaOp.IsSupport(Conn(), id), bSchemaFeature || supported.contains(id)) << n;
        EXPECT_EQ(m_DatabaseOp.IsSupport(DbConn(), id), supported.contains(id)) << n;
    }
}

TEST(MySqlErrorPosTest, TheLineComesFromTheLastLinesAtLine)
{
    TDBVendorOp_MySQL vendor(true);
    TFakeVendorConnection fake(&vendor);
    const struct
    {
        const char *sMessage;
        int nLine;
    } cases[] = {
        { "You have an error in your SQL syntax; check the manual near 'FORM t' at line 3", 3 },
        { "first at line 2\nsecond near 'x' at line 7", 7 },
        { "near 'x' at line 1\nlast line without it", -1 },
        { "near 'x' at line x", -1 },
        { "Table 'db.t' doesn't exist", -1 },
        { "", -1 },
    };
    for (const auto &c : cases) {
        TSqlErrorInfo info;
        info.ErrorMessage = QString::fromUtf8(c.sMessage);
        info.Position = info.Col = 5;
        vendor.GetLastErrorPos(fake.Connection(), info);
        EXPECT_EQ(info.Line, c.nLine) << c.sMessage;
        EXPECT_EQ(info.Position, -1);
        EXPECT_EQ(info.Col, -1);
    }
}

TEST_F(MySqlVendorTest, NamesLiteralsAndRowLimits)
{
    EXPECT_EQ(m_SchemaOp.NormalizeTableName(Conn(), QStringLiteral("MyDb.MyTable")), QStringLiteral("mydb.mytable"));
    // Folding reaches into backticks but touches ASCII letters only, so Ä stays while Table
    // becomes table.
    EXPECT_EQ(
        m_SchemaOp.NormalizeTableName(Conn(), QStringLiteral("`MyDb`.`Ä Table`")), QStringLiteral("`mydb`.`Ä table`"));
    EXPECT_EQ(m_SchemaOp.QuoteCharEnd(), QStringLiteral("`"));
    EXPECT_EQ(Conn().SafedFullObjectName(QStringLiteral("db1"), QStringLiteral("My Table")),
        QStringLiteral("db1.`My Table`"));
    // A backslash escapes in MySQL literals by default, so it is doubled like the quote.
    EXPECT_EQ(m_SchemaOp.QuoteSqlString(QStringLiteral("a'b\\c")), QStringLiteral("'a''b\\\\c'"));
    EXPECT_EQ(m_SchemaOp.BinaryToExpression(QByteArray::fromHex("0aff")), QStringLiteral("X'0AFF'"));
    EXPECT_EQ(m_SchemaOp.BinaryToExpression(QByteArray()), QStringLiteral("X''"));

    // A limit counts only at the outer level, outside literals and comments. In 'it\'s limit' the
    // escaped quote leaves the literal open; a scan that ended it there would see limit as a
    // keyword.
    const struct
    {
        const char *sSql;
        bool bLimited;
    } cases[] = { { "select * from t limit 10", true }, { "select * from (select a from t limit 1) x", false },
        { "select 'limit' from t", false }, { "select 'it\\'s limit' from t", false },
        { "select * from t -- limit\n", false } };
    for (const auto &c : cases)
        EXPECT_EQ(m_SchemaOp.IsRowLimitQuery(QLatin1String(c.sSql)), c.bLimited) << c.sSql;
}

TEST_F(MySqlVendorTest, ProductNameComesFromTheVersionText)
{
    SetVersion(QStringLiteral("10.11.6-MariaDB"));
    EXPECT_EQ(m_SchemaOp.GetRDBMSName(Conn()), QStringLiteral("MariaDB"));
    EXPECT_EQ(m_SchemaOp.GetRDBMSMajorVersionNo(Conn()), 10);
    SetVersion(QStringLiteral("8.0.36"));
    EXPECT_EQ(m_SchemaOp.GetRDBMSName(Conn()), QStringLiteral("MySQL"));
    Server().FailOn(QStringLiteral("version()"), QStringLiteral("gone"));
    EXPECT_EQ(m_SchemaOp.GetRDBMSName(Conn()), QStringLiteral("MySQL"));
}

TEST_F(MySqlVendorTest, CurrentSchemaExistsInSchemaModeOnly)
{
    EXPECT_EQ(m_SchemaOp.GetCurrentSchema(Conn()), QStringLiteral("db1"));
    m_SchemaOp.SetCurrentSchema(Conn(), QStringLiteral("we`ird"));
    EXPECT_EQ(CatalogSqls(Server()), QStringList { QStringLiteral("USE `we``ird`") });

    EXPECT_EQ(m_DatabaseOp.GetCurrentSchema(DbConn()), QString());
    // In database mode there is no current schema, so setting one is ignored without a statement.
    m_DatabaseOp.SetCurrentSchema(DbConn(), QStringLiteral("db2"));
    EXPECT_TRUE(DbServer().Sqls().isEmpty());
}

TEST(MySqlFieldTextTest, CatalogBytesAreDecodedAsText)
{
    TMemDataSet dataSet;
    dataSet.AddFieldDef(QStringLiteral("b"), ftVarBytes, 20, false);
    dataSet.AddFieldDef(QStringLiteral("s"), ftString, 20, false);
    dataSet.CreateDataSet();
    // The first field holds raw UTF-8 bytes, which must come back as characters; the null in the
    // next record gives an empty text.
    dataSet.AppendRecord({ QStringLiteral("名前").toUtf8(), QStringLiteral("text") });
    dataSet.AppendRecord({ QVariant(), QVariant() });
    dataSet.First();
    EXPECT_EQ(GetMySqlFieldText(*dataSet.Fields(0)), QStringLiteral("名前"));
    EXPECT_EQ(GetMySqlFieldText(*dataSet.Fields(1)), QStringLiteral("text"));
    dataSet.Next();
    EXPECT_EQ(GetMySqlFieldText(*dataSet.Fields(0)), QString());
}
