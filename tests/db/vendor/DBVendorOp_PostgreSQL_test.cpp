/*
 * Checks the PostgreSQL vendor operation without a server, against a fake that records the
 * statements it receives and replies from a script. A test registers replies with AnswerQuery and
 * FailOn, keyed by a piece of the SQL, calls the operation, and compares both its result and the
 * recorded statements. The session tests drive ValidateDriver with a chosen clock offset; the
 * others call the operation directly for quoting, name lookup, schemas, row limits and errors.
 * Since the record keeps growing, tests clear it or skip its first entry before they compare.
 */
#include "PostgreSQLFake.h"
#include "core/ProgramVersion.h"
#include "db/connection/KqDBException.h"
#include "db/connection/SqlErrorInfo.h"
#include "settings/KqOption.h"

namespace {

// The client's clock stands at a fixed offset from UTC.
class TZonedPostgreSQL : public TDBVendorOp_PostgreSQL
{
public:
    // Seconds east of UTC. The default of nine hours, together with the UTC server of the fixture,
    // makes a zone statement part of the normal set-up.
    int nOffset = 9 * 3600;

protected:
    int LocalUtcOffsetSeconds() const override { return nOffset; }
};

// Scripts a server on which the whole session set-up succeeds. A test then replaces single replies
// by registering the same piece of SQL again.
class PostgreSQLSessionTest : public PostgreSQLFakeTest
{
protected:
    PostgreSQLSessionTest()
    {
        // In seconds; it shows up in the statements as 30000 milliseconds.
        GlobalOption().SqlTimeout = 30;
        Conn().SetVendorOp(&m_Zoned);
        SearchPath(QStringLiteral("\"$user\", public"));
        Server().AnswerQuery(QStringLiteral("::money::text"), Value(QStringLiteral("$0.00")));
        Server().AnswerQuery(QStringLiteral("show timezone"), Value(QStringLiteral("Etc/UTC")));
    }
    TZonedPostgreSQL m_Zoned;
};

} // namespace

TEST_F(PostgreSQLSessionTest, NativeConnectionIsSetUpOnceRecognised)
{
    // Has to be set before ValidateDriver, which adds the read-only statement at the end of the
    // set-up.
    Conn().SetIsReadOnly(true);
    ASSERT_TRUE(m_Zoned.ValidateDriver(Conn()));
    // The exact list fixes the order too. "show search_path" is the probe that decides on
    // recognition, and the session is changed only after it has succeeded.
    EXPECT_EQ(Server().Sqls(),
        QStringList({ QStringLiteral("show search_path"), QStringLiteral("set STATEMENT_TIMEOUT to 30000"),
            QLatin1String("SET application_name TO 'Kq:SQL Dv-4 ") + ProgramVersion() + u'\'',
            QStringLiteral("SELECT '0'::money::text"), QStringLiteral("show timezone"),
            QStringLiteral("SET timezone to '-09:00'"), QStringLiteral("SET default_transaction_read_only = on") }));
    // Taken from the text $0.00 alone; the list above holds no numeric probe.
    EXPECT_EQ(Conn().PgSQLMoneyScaleRatio(), 100);
    EXPECT_TRUE(m_Fake.LogLines().contains(QStringLiteral("DB : PostgreSQL")));
}

TEST_F(PostgreSQLSessionTest, SetUpFailuresNeverChangeTheAnswer)
{
    Server().FailOn(QStringLiteral("set STATEMENT_TIMEOUT"), QStringLiteral("denied"));
    Server().FailOn(QStringLiteral("::money"), QStringLiteral("no money"));
    Server().FailOn(QStringLiteral("SET timezone"), QStringLiteral("bad zone"));
    // A value that no probe would give, so the 1 below shows that a failed money probe resets the
    // ratio and does not leave the old one.
    Conn().SetPgSQLMoneyScaleRatio(7);
    ASSERT_TRUE(m_Zoned.ValidateDriver(Conn()));
    // The timeout's failure skips the application name, nothing else.
    EXPECT_FALSE(Server().Sqls().join(u'\n').contains(QLatin1String("application_name")));
    EXPECT_EQ(Conn().PgSQLMoneyScaleRatio(), 1);
    const QStringList log = m_Fake.LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("DB : PostgreSQL")));
    // The failure is logged with the server's message, and recognition still succeeds.
    EXPECT_TRUE(log.contains(QStringLiteral("SET timezone : bad zone")));
}

TEST_F(PostgreSQLSessionTest, OtherConnectionsAreNotClaimedAndHearNothingMore)
{
    // The provider name is checked first, so a connection of another kind is turned down before
    // any statement reaches it.
    Server().Properties.insert(QStringLiteral("Provider"), QStringLiteral("Redshift"));
    EXPECT_FALSE(m_Zoned.ValidateDriver(Conn()));
    EXPECT_TRUE(Server().Sqls().isEmpty());

    Server().Properties.insert(QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
    // The provider now fits, but the probe fails. That also means "not claimed", and none of the
    // set-up statements may follow.
    Server().FailOn(QStringLiteral("show search_path"), QStringLiteral("syntax error"));
    EXPECT_FALSE(m_Zoned.ValidateDriver(Conn()));
    EXPECT_EQ(Server().Sqls(), QStringList { QStringLiteral("show search_path") });
}

TEST_F(PostgreSQLSessionTest, OdbcConnectionsAreRecognisedByProviderOrProductName)
{
    Server().ProviderType = iptUnknown;
    // A provider that names PostgreSQL is enough by itself, even with an empty product name.
    // MSDASQL is the general ODBC bridge and says nothing about the server, so there the product
    // name decides.
    const struct
    {
        const char *sDefinition;
        const char *sDBMSName;
        const char *sLog; // null: not claimed
    } cases[] = {
        { "__ConnectionType=ODBC;Provider=PostgreSQL.1", "", "DB : PostgreSQL" },
        { "__ConnectionType=ODBC;Provider=MSDASQL", "PostgreSQL 15.4", "DB : PostgreSQL" },
        { "__ConnectionType=ODBC;Provider=MSDASQL", "Redshift", "DB : PostgreSQL (Redshift)" },
        { "__ConnectionType=ODBC;Provider=MSDASQL", "MySQL", nullptr },
    };
    for (const auto &c : cases) {
        // A new connection for each case, so its definition is in place from the start and its
        // record begins empty.
        TFakeVendorConnection fake(&m_Zoned, QString::fromLatin1(c.sDefinition));
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QString::fromLatin1(c.sDBMSName));
        EXPECT_EQ(m_Zoned.ValidateDriver(fake.Connection()), c.sLog != nullptr) << c.sDefinition << c.sDBMSName;
        if (!c.sLog) {
            EXPECT_TRUE(fake.Server().Sqls().isEmpty());
            continue;
        }
        // No session set-up on this road.
        EXPECT_EQ(fake.Server().Sqls(),
            QStringList({ QStringLiteral("show search_path"), QStringLiteral("set CLIENT_ENCODING to 'UTF8'") }));
        EXPECT_TRUE(fake.LogLines().contains(QString::fromLatin1(c.sLog)));
    }
}

// The ratio is ten to the power of the currency's decimals. Some currency texts settle it
// directly; the others need a second query that casts money to numeric, whose decimals are
// counted: 1.23 gives 100, 1.235 gives 1000, 1.2346 gives 10000. An answer that is no number gives
// 1. The text's own decimals are not the whole rule, as HK$0 shows none and still expects 100.
TEST_F(PostgreSQLSessionTest, MoneyRatioFollowsTheServersCurrencyFormat)
{
    const struct
    {
        const char16_t *sMoney;
        const char *sDigits; // answer of the numeric probe; null: not asked
        int nRatio;
    } cases[] = {
        { u"$0.00", nullptr, 100 },
        { u"\uFFE50", nullptr, 1 },
        { u"\\0", nullptr, 1 },
        { u"0,00 \u20AC", nullptr, 100 },
        { u"\u00A30.00", nullptr, 100 },
        { u"HK$0", nullptr, 100 },
        { u"0,00 kr", "1.23", 100 },
        { u"0,000 KD", "1.235", 1000 },
        { u"Fr. 0.0000", "1.2346", 10000 },
        { u"0 Ft", "1", 1 },
        { u"0 X", "x", 1 },
    };
    for (const auto &c : cases) {
        Server().AnswerQuery(QStringLiteral("::money::text"), Value(QString::fromUtf16(c.sMoney)));
        if (c.sDigits)
            Server().AnswerQuery(QStringLiteral("::money::numeric"), Value(QString::fromLatin1(c.sDigits)));
        // Cleared for each case, or the numeric probe of an earlier case would be found again
        // below.
        Server().ClearStatements();
        ASSERT_TRUE(m_Zoned.ValidateDriver(Conn()));
        EXPECT_EQ(Conn().PgSQLMoneyScaleRatio(), c.nRatio) << QString::fromUtf16(c.sMoney).toStdString();
        // Checks both ways: the probe is sent where the text leaves the ratio open, and is spared
        // where it does not.
        EXPECT_EQ(Server().Sqls().join(u'\n').contains(QLatin1String("::money::numeric")), c.sDigits != nullptr);
    }
}

// The statement has the opposite sign of the offset, because PostgreSQL reads such a zone in the
// POSIX manner, where positive means west of Greenwich. Nine hours east becomes '-09:00', and 3:30
// west becomes '+03:30'. The zone name is compared with its case, so "utc" is left alone, and so
// is a client with no offset.
TEST_F(PostgreSQLSessionTest, SessionZoneFollowsTheClientOnlyForUtcServers)
{
    const struct
    {
        const char *sServerZone;
        int nOffset;
        const char *sSent; // null: no statement
    } cases[] = {
        { "UTC", 9 * 3600, "SET timezone to '-09:00'" },
        { "GMT", -(3 * 3600 + 30 * 60), "SET timezone to '+03:30'" },
        { "Etc/UTC", 5 * 3600 + 45 * 60, "SET timezone to '-05:45'" },
        { "Asia/Tokyo", 9 * 3600, nullptr },
        { "utc", 9 * 3600, nullptr },
        { "UTC", 0, nullptr },
    };
    for (const auto &c : cases) {
        Server().AnswerQuery(QStringLiteral("show timezone"), Value(QString::fromLatin1(c.sServerZone)));
        m_Zoned.nOffset = c.nOffset;
        Server().ClearStatements();
        ASSERT_TRUE(m_Zoned.ValidateDriver(Conn()));
        // Keeps the setting statement and leaves out the "show timezone" query. Comparing whole
        // lists also proves that it is sent no more than once.
        const QStringList sent = Server().Sqls().filter(QStringLiteral("SET timezone"));
        EXPECT_EQ(sent, c.sSent ? QStringList { QString::fromLatin1(c.sSent) } : QStringList())
            << c.sServerZone << c.nOffset;
    }
}

TEST_F(PostgreSQLFakeTest, LiteralsAndFullNames)
{
    // A null string still becomes an empty literal, not the keyword NULL.
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QString()), QStringLiteral("''"));
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QStringLiteral("a\\b")), QStringLiteral("E'a\\\\b'"));
    // In the E'' form a quote is still doubled, as in a plain literal, and not escaped with a
    // backslash.
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QStringLiteral("c:\\x'")), QStringLiteral("E'c:\\\\x'''"));
    EXPECT_FALSE(m_VendorOp.BackSlashEscape());
    EXPECT_EQ(m_VendorOp.CaseIdentifier(), ciLower);
    // The bytes 00 FF are AP8= in base64. The leading zero byte shows that the data is not cut off
    // as a C string would be.
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArrayLiteral("\x00\xff")), QStringLiteral("DECODE('AP8=', 'base64')"));

    // Covers a reserved word, mixed case, a space and a quote inside a name, which is doubled.
    // PUBLIC may stay bare since the server folds it to public. Without a schema the dot goes as
    // well.
    const struct
    {
        const char *sSchema;
        const char *sTable;
        const char *sFull;
    } cases[] = {
        { "public", "order", "public.\"order\"" },
        { "PUBLIC", "t", "PUBLIC.t" },
        { "MySchema", "T", "\"MySchema\".\"T\"" },
        { "s", "my table", "s.\"my table\"" },
        { "s", "a\"b", "s.\"a\"\"b\"" },
        { "", "emp", "emp" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Conn().SafedFullObjectName(QString::fromLatin1(c.sSchema), QString::fromLatin1(c.sTable)),
            QString::fromLatin1(c.sFull));
    }
    // Walks the enumeration by number, so a function added between these two ends is expected to
    // be supported unless it is excepted here.
    for (int n = dbfSchema; n <= dbfSchemaColumnListDictionary; ++n)
        EXPECT_EQ(m_VendorOp.IsSupport(Conn(), TDBOpFunctionId(n)), n != dbfExplainTableInfo) << n;
}

TEST_F(PostgreSQLFakeTest, TypedTableNamesAreFoundAlongTheSearchPath)
{
    // The user name stands in for "$user" on the search path, folded to lower case as scott.
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal;User ID=Scott"));
    SearchPath(QStringLiteral("\"$user\", public"));
    Server().FailOn(QStringLiteral("select * from "), QStringLiteral("relation does not exist"));
    // Registered after the general failure and stronger than it, so public.mytab is the one table
    // that exists.
    Server().AnswerQuery(QStringLiteral("from public.mytab "), TCannedResult().Column(QStringLiteral("a")));
    EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("MyTab")), QStringLiteral("public.mytab"));
    // In each schema the name is tried as typed, then in lower case, then in upper case. The
    // condition 0=1 fetches no rows, so a probe tests existence alone. The search ends at the
    // first hit, which is why public."MYTAB" is missing.
    EXPECT_EQ(Server().Sqls(),
        QStringList({ QStringLiteral("show search_path"), QStringLiteral("select * from scott.\"MyTab\" where 0=1"),
            QStringLiteral("select * from scott.mytab where 0=1"),
            QStringLiteral("select * from scott.\"MYTAB\" where 0=1"),
            QStringLiteral("select * from public.\"MyTab\" where 0=1"),
            QStringLiteral("select * from public.mytab where 0=1") }));

    EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("nowhere")), QStringLiteral("nowhere"));
    Server().ClearStatements();
    // A name that already has a schema is returned as it is, without asking the server.
    EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("a.B")), QStringLiteral("a.B"));
    EXPECT_TRUE(Server().Sqls().isEmpty());
}

TEST_F(PostgreSQLFakeTest, SearchPathEntriesFoldAsTheServerFoldsThem)
{
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal;User ID=Scott"));
    // A quoted entry keeps its case, Other folds to other, and the blanks around the commas are
    // not part of the names.
    SearchPath(QStringLiteral("\"MySchema\", Other,\"$user\" , public"));
    Server().FailOn(QStringLiteral("select * from "), QStringLiteral("relation does not exist"));
    m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("t"));
    QStringList expected;
    for (const char *sSchema : { "\"MySchema\"", "other", "scott", "public" }) {
        // For "t" the typed and the lower-case spelling are the same, and it is probed once,
        // leaving two probes for each schema.
        for (const char *sTable : { "t", "\"T\"" })
            expected
                << QStringLiteral("select * from %1.%2 where 0=1").arg(QLatin1String(sSchema), QLatin1String(sTable));
    }
    // The first statement is "show search_path" itself.
    EXPECT_EQ(Server().Sqls().mid(1), expected);
}

TEST_F(PostgreSQLFakeTest, CurrentAndOmittedSchemas)
{
    Server().AnswerQuery(QStringLiteral("current_schema()"), Value(QStringLiteral("app")));
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(Conn()), QStringLiteral("app"));

    // A quote in the name is doubled and public is added behind it. "Public" in the next call
    // counts as public whatever its case, so no second entry follows it.
    m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("My\"S"));
    m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("Public"));
    EXPECT_EQ(Server().Sqls().mid(1),
        QStringList({ QStringLiteral("set search_path to \"My\"\"S\", public"),
            QStringLiteral("set search_path to \"Public\"") }));

    SearchPath(QStringLiteral("\"$user\", public, App"));
    // "$user" becomes the connection's user, the other entries are put in upper case, and
    // pg_catalog is added though the path does not name it. IsOmittableSchema ignores case, so the
    // mixed spelling does not matter.
    EXPECT_EQ(m_VendorOp.CreateOmittedSchemaList(Conn()),
        QStringList({ QStringLiteral("fake_user"), QStringLiteral("PUBLIC"), QStringLiteral("APP"),
            QStringLiteral("pg_catalog") }));
    EXPECT_TRUE(m_VendorOp.IsOmittableSchema(Conn(), QStringLiteral("Fake_User")));
    EXPECT_TRUE(m_VendorOp.IsOmittableSchema(Conn(), QStringLiteral("app")));
    EXPECT_FALSE(m_VendorOp.IsOmittableSchema(Conn(), QStringLiteral("other")));

    // pg_catalog is recognised without the search path and so survives its loss. Other names need
    // the path, and the error reaches the caller.
    Server().FailOn(QStringLiteral("show search_path"), QStringLiteral("lost"));
    EXPECT_TRUE(m_VendorOp.IsOmittableSchema(Conn(), QStringLiteral("PG_Catalog")));
    EXPECT_THROW(m_VendorOp.IsOmittableSchema(Conn(), QStringLiteral("app")), EVelqError);
    Server().FailOn(QStringLiteral("set search_path"), QStringLiteral("denied"));
    EXPECT_THROW(m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("x")), EVelqError);
}

// IsRowLimitQuery looks for a limit at the outermost level: one in a string, a dollar-quoted text
// or a subquery does not count. ToRowLimitQuery does not ask it and adds a second limit to "LIMIT
// 5", so the two have to be used together. Statements that do not begin with select, after any
// comment, come back unchanged.
TEST_F(PostgreSQLFakeTest, RowLimits)
{
    const struct
    {
        const char *sSql;
        bool bLimited;
        const char *sLimited;
    } cases[] = {
        { "select * from t", false, "select * from t limit 10" },
        { " /* c */ SELECT 1", false, " /* c */ SELECT 1 limit 10" },
        { "select * from t LIMIT 5", true, "select * from t LIMIT 5 limit 10" },
        { "select 'limit' from t", false, "select 'limit' from t limit 10" },
        { "select * from (select * from t limit 1) x", false, "select * from (select * from t limit 1) x limit 10" },
        { "select $$ limit $$", false, "select $$ limit $$ limit 10" },
        { "select * from t -- last", false, "select * from t -- last\r\n limit 10" },
        { "with x as (select 1) select * from x", false, "with x as (select 1) select * from x" },
        { "update t set a = 1", false, "update t set a = 1" },
        { "", false, "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(m_VendorOp.IsRowLimitQuery(QString::fromLatin1(c.sSql)), c.bLimited) << c.sSql;
        // After a trailing "--" comment the limit goes on a new line, as it would otherwise become
        // part of the comment.
        EXPECT_EQ(m_VendorOp.ToRowLimitQuery(QString::fromLatin1(c.sSql), 10), QString::fromLatin1(c.sLimited));
    }
}

TEST_F(PostgreSQLFakeTest, ErrorPositionComesFromTheNativeDriver)
{
    // Any number would do: it has to arrive unchanged, since the position is taken from the driver
    // and not worked out from the SQL.
    Server().nLastErrorPosition = 8;
    Server().FailOn(QStringLiteral("selec"), QStringLiteral("syntax error at or near \"selec\""));
    EXPECT_THROW(Conn().ExecuteSQL(QStringLiteral("selec 1")), EVelqError);
    EXPECT_EQ(Conn().GetLastError().Position, 8);
    EXPECT_EQ(Conn().GetLastError().Line, -1);
    EXPECT_EQ(Conn().GetLastError().Col, -1);

    TSqlErrorInfo error;
    // The driver's 0 means that it has no position, which is reported as -1.
    Server().nLastErrorPosition = 0;
    m_VendorOp.GetLastErrorPos(Conn(), error);
    EXPECT_EQ(error.Position, -1);

    TFakeVendorConnection odbc(&m_VendorOp, QStringLiteral("__ConnectionType=ODBC"));
    // The driver's position is set here as well, to show that an ODBC connection ignores it.
    odbc.Server().nLastErrorPosition = 8;
    m_VendorOp.GetLastErrorPos(odbc.Connection(), error);
    EXPECT_EQ(error.Position, -1);
}

TEST_F(PostgreSQLFakeTest, StatementTimeoutIsSentInMilliseconds)
{
    m_VendorOp.SetStatementTimeout(Conn(), 45);
    EXPECT_EQ(Server().Sqls(), QStringList { QStringLiteral("set STATEMENT_TIMEOUT to 45000") });
    Server().FailOn(QStringLiteral("STATEMENT_TIMEOUT"), QStringLiteral("denied"));
    // Called directly, the failure reaches the caller, whereas ValidateDriver carries on after it.
    EXPECT_THROW(m_VendorOp.SetStatementTimeout(Conn(), 1), EVelqError);
}
