/*
 * Checks the Oracle vendor operations against a fake server that records every statement and can
 * be told to fail or answer matching ones. Most tests set a locale, environment variables and
 * option text with TOracleSessionScope, obtain a connection from Oracle(), call one operation on
 * m_VendorOp and compare the exact SQL sent, in order. Validating a driver is the central path:
 * recognise the vendor, send session settings, then probe for the DBA dictionary. Two tests go
 * through an installed vendor list and Connect() instead, to see how that path behaves when a
 * setting is rejected and when the vendor is looked up again.
 */
#include "support/OracleFake.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "db/vendor/DBVendorOpList.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ValidateDriver sends this last, after the session settings. It returns no rows; only its success
// or failure matters, and that picks the DBA or the ALL dictionary.
const QString kProbe = QStringLiteral("select * from DBA_PROCEDURES where 1=0");

QStringList Texts(std::initializer_list<const char *> Texts)
{
    QStringList ss;
    for (const char *sText : Texts)
        ss << QString::fromUtf8(sText);
    return ss;
}

} // namespace

TEST_F(OracleFakeTest, RecognisesBuiltInProvidersAndProductNames)
{
    // The provider type of an internal connection settles the matter before the product name is
    // read: the PostgreSQL and DB2 rows report "Oracle" as their name and are still refused. On
    // ODBC a known OLE DB provider in the definition is enough, and otherwise the product name
    // decides. "PostgreSQL (ORACLE mode)" shows that merely containing the word is not a match.
    const struct
    {
        const char *sDefinition;
        TInternalDBProviderType ProviderType;
        const char *sDbmsName;
        bool bAccepted;
        // True when ValidateDriver has to ask the provider for "DBMS Name", which happens only if
        // neither the provider type nor the definition has given the answer.
        bool bAsksName;
        bool bSendsNls;
    } cases[] = {
        { "__ConnectionType=Internal;ProviderName=Oracle", iptOracle, "", true, false, true },
        { "__ConnectionType=Internal;ProviderName=PostgreSQL", iptPostgreSQL, "Oracle", false, false, false },
        { "__ConnectionType=Internal;ProviderName=DB2", iptDB2, "Oracle", false, false, false },
        { "__ConnectionType=ODBC;Provider=OraOLEDB.Oracle", iptUnknown, "", true, false, false },
        { "__ConnectionType=ODBC;Provider=msdaora.1", iptUnknown, "", true, false, false },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "PostgreSQL (ORACLE mode)", false, true, false },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "Oracle", true, true, false },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "MySQL", false, true, false },
    };
    // With en_US and no NLS_LANG nothing would be sent even on an internal connection, so the
    // variable is set here to make the bSendsNls column observable.
    const TOracleSessionScope scope("en_US", { { "NLS_LANG", "AMERICAN_AMERICA.AL32UTF8" } });
    for (const auto &c : cases) {
        TFakeVendorConnection fake(nullptr, QString::fromUtf8(c.sDefinition));
        fake.Server().ProviderType = c.ProviderType;
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QString::fromUtf8(c.sDbmsName));
        const std::string sCase = std::string(c.sDefinition) + ' ' + c.sDbmsName;
        EXPECT_EQ(m_VendorOp.ValidateDriver(fake.Connection()), c.bAccepted) << sCase;
        EXPECT_EQ(!fake.Server().ProviderCalls.filter(QStringLiteral("DBMS Name")).isEmpty(), c.bAsksName) << sCase;
        const QStringList ssSqls = fake.Server().Sqls();
        if (c.bAccepted) {
            EXPECT_EQ(ssSqls.last(), kProbe) << sCase;
            EXPECT_EQ(fake.Connection().OracleDictionaryType(), QStringLiteral("DBA")) << sCase;
        } else {
            // A refused driver must not have received any SQL, since the connection may belong to
            // another vendor.
            EXPECT_TRUE(ssSqls.isEmpty()) << sCase;
        }
        EXPECT_EQ(!ssSqls.filter(QStringLiteral("NLS_LANGUAGE")).isEmpty(), c.bSendsNls) << sCase;
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : Oracle Database")), c.bAccepted) << sCase;
    }
}

TEST_F(OracleFakeTest, SendsLanguageSettingsOfTheSystemAndTheEnvironment)
{
    // A Japanese locale yields four settings of its own, and there NLS_LANG does not replace the
    // language. On en_US the language and territory are cut out of NLS_LANG instead: the text
    // before the underscore, then the text up to the dot, so "LATIN AMERICAN
    // SPANISH_VENEZUELA.WE8MSWIN1252" keeps its spaces in the language. ".AL32UTF8" has neither
    // part and sends nothing. In the last row NLS_CURRENCY overrides the locale's value, and
    // NLS_SORT goes before NLS_COMP although the row lists them the other way round.
    const struct
    {
        const char *sLocale;
        std::initializer_list<std::pair<const char *, const char *>> Variables;
        QStringList ssExpected;
    } cases[] = {
        { "ja_JP", {},
            Texts({ "alter session set NLS_LANGUAGE='Japanese'", "alter session set NLS_TERRITORY='Japan'",
                "alter session set NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS'", "alter session set NLS_CURRENCY='\\'" }) },
        { "en_US", { { "NLS_LANG", "AMERICAN_AMERICA.AL32UTF8" } },
            Texts({ "alter session set NLS_LANGUAGE='AMERICAN'", "alter session set NLS_TERRITORY='AMERICA'" }) },
        { "en_US", { { "NLS_LANG", "LATIN AMERICAN SPANISH_VENEZUELA.WE8MSWIN1252" } },
            Texts({ "alter session set NLS_LANGUAGE='LATIN AMERICAN SPANISH'",
                "alter session set NLS_TERRITORY='VENEZUELA'" }) },
        { "en_US", { { "NLS_LANG", ".AL32UTF8" } }, {} },
        { "en_US", {}, {} },
        { "ja_JP",
            { { "NLS_LANG", "AMERICAN.AL32UTF8" }, { "NLS_CURRENCY", "$" }, { "NLS_COMP", "LINGUISTIC" },
                { "NLS_SORT", "it's" } },
            Texts({ "alter session set NLS_LANGUAGE='Japanese'", "alter session set NLS_TERRITORY='Japan'",
                "alter session set NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS'", "alter session set NLS_CURRENCY='$'",
                "alter session set NLS_SORT='it''s'", "alter session set NLS_COMP='LINGUISTIC'" }) },
    };
    for (const auto &c : cases) {
        const TOracleSessionScope scope(c.sLocale, c.Variables);
        TFakeVendorConnection &fake = Oracle();
        ASSERT_TRUE(m_VendorOp.ValidateDriver(fake.Connection()));
        // The comparison covers the whole statement list, so it also fixes the order: settings
        // first, dictionary probe last.
        EXPECT_EQ(fake.Server().Sqls(), c.ssExpected + QStringList { kProbe }) << c.sLocale;
    }

    // The four share one guard; each further variable has its own.
    const TOracleSessionScope scope("ja_JP", { { "NLS_SORT", "BAD" }, { "NLS_COMP", "LINGUISTIC" } });
    TFakeVendorConnection &fake = Oracle();
    // Failing the second of the four drops the date format and the currency after it. The failure
    // of NLS_SORT, in contrast, does not hold back NLS_COMP. Neither makes ValidateDriver return
    // false, because these settings are not ones the user typed into the options.
    fake.Server().FailOn(QStringLiteral("NLS_TERRITORY"), QStringLiteral("ORA-12705"));
    fake.Server().FailOn(QStringLiteral("NLS_SORT"), QStringLiteral("ORA-12705"));
    ASSERT_TRUE(m_VendorOp.ValidateDriver(fake.Connection()));
    EXPECT_EQ(fake.Server().Sqls(),
        Texts({ "alter session set NLS_LANGUAGE='Japanese'", "alter session set NLS_TERRITORY='Japan'",
            "alter session set NLS_SORT='BAD'", "alter session set NLS_COMP='LINGUISTIC'",
            "select * from DBA_PROCEDURES where 1=0" }));
}

TEST_F(OracleFakeTest, SendsTheOptionsSessionParametersAndChoosesTheDictionary)
{
    // Lines may end in \r, \n or \r\n. An entry with an empty value and a line without "=" are
    // both skipped, the value is trimmed (" BINARY " becomes BINARY), and a quote inside it is
    // doubled to stay within the SQL literal.
    const struct
    {
        const char *sParams;
        QStringList ssExpected;
    } cases[] = {
        { "NLS_DATE_FORMAT=\rNLS_TIME_FORMAT=", {} },
        { "NLS_SORT= BINARY ", Texts({ "alter session set NLS_SORT='BINARY'" }) },
        { "NLS_SORT=BINARY\r\nNLS_CURRENCY=it's\nno value",
            Texts({ "alter session set NLS_SORT='BINARY'", "alter session set NLS_CURRENCY='it''s'" }) },
    };
    for (const auto &c : cases) {
        const TOracleSessionScope scope("en_US", {}, QString::fromUtf8(c.sParams));
        // On ODBC the language settings stay the driver's.
        TFakeVendorConnection &fake = Oracle("19.0.0.0.0", true);
        // An ODBC definition need not identify the vendor, so the product name is supplied for the
        // driver to be recognised.
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QStringLiteral("Oracle"));
        ASSERT_TRUE(m_VendorOp.ValidateDriver(fake.Connection()));
        EXPECT_EQ(fake.Server().Sqls(), c.ssExpected + QStringList { kProbe }) << c.sParams;
    }

    const TOracleSessionScope scope("en_US", {});
    TFakeVendorConnection &fake = Oracle();
    // A user without access to the DBA views still connects: the failed probe selects the ALL
    // dictionary and ValidateDriver returns true.
    fake.Server().FailOn(QStringLiteral("DBA_PROCEDURES"), QStringLiteral("ORA-00942"));
    ASSERT_TRUE(m_VendorOp.ValidateDriver(fake.Connection()));
    EXPECT_EQ(fake.Connection().OracleDictionaryType(), QStringLiteral("ALL"));
}

TEST_F(OracleFakeTest, RejectedSessionParameterFailsTheConnect)
{
    const TOracleSessionScope scope("en_US", {}, QStringLiteral("NLS_SORT = BAD\rNLS_COMP=LINGUISTIC"));
    TDBVendorOpList list;
    // The general operations are added before the Oracle ones, and Connect() finds the vendor
    // through this installed list rather than through m_VendorOp.
    list.Add(std::make_unique<TDBVendorOp>());
    list.Add(std::make_unique<TDBVendorOp_Oracle>());
    list.Install();
    TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle"), false);
    fake.Server().ProviderType = iptOracle;
    fake.Server().FailOn(QStringLiteral("NLS_SORT"), QStringLiteral("ORA-02248: invalid option"));
    // The probe would set this to DBA, as the fake does not reject it. Finding ALL unchanged
    // afterwards shows that the probe was never reached.
    fake.Connection().SetOracleDictionaryType(QStringLiteral("ALL"));
    try {
        fake.Connection().Connect();
        FAIL() << "connected";
    } catch (const EVelqError &e) {
        // The message joins three parts with "\r\r": the fixed text, the offending line just as
        // typed, and the server's own error.
        EXPECT_EQ(e.Message(),
            QStringLiteral("オプションダイアログで指定されたパラメータに誤りがあります\r\r"
                           "NLS_SORT = BAD\r\rORA-02248: invalid option"));
    }
    // The first rejected parameter ends the sequence, so NLS_COMP is not sent. Only the value is
    // trimmed; the space after the name stays, giving "NLS_SORT ='BAD'".
    EXPECT_EQ(fake.Server().Sqls(), Texts({ "alter session set NLS_SORT ='BAD'" }));
    EXPECT_EQ(fake.Connection().OracleDictionaryType(), QStringLiteral("ALL"));
    EXPECT_FALSE(fake.Connection().Connected());
}

TEST_F(OracleFakeTest, LaterLookUpsOfTheVendorSendNothing)
{
    const TOracleSessionScope scope("ja_JP", {});
    const auto list = TDBVendorOpList::CreateDefault();
    list->Install();
    TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle"), false);
    fake.Server().ProviderType = iptOracle;
    fake.Connection().Connect();
    const QStringList ssSent = fake.Server().Sqls();
    // Four settings from the Japanese locale plus the dictionary probe.
    EXPECT_EQ(ssSent.size(), 5);
    // Asking again must return the same entry without validating the driver anew, as that would
    // repeat the session settings on a live connection.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->GetVendorOp(fake.Connection()), &list->Items(list->Count() - 1));
    EXPECT_EQ(fake.Server().Sqls(), ssSent);
}

TEST_F(OracleFakeTest, SupportsEverythingButRowLimitRewrites)
{
    TFakeVendorConnection &fake = Oracle();
    // Walks the enumeration by number, so a function added after dbfSchemaColumnListDictionary is
    // not covered until this bound moves.
    for (int i = dbfSchema; i <= dbfSchemaColumnListDictionary; ++i)
        EXPECT_EQ(m_VendorOp.IsSupport(fake.Connection(), TDBOpFunctionId(i)), i != dbfToRowLimitQuery) << i;
    EXPECT_TRUE(fake.Server().Sqls().isEmpty());
}

TEST_F(OracleFakeTest, CompletesTableNamesByProbing)
{
    // The typed name is upper-cased and tried in the current schema, then PUBLIC, then SYS; the
    // first probe that succeeds gives the answer. If all three fail, the bare name comes back. A
    // name that already holds a dot is only upper-cased, with no probe at all. Quoting applies to
    // the probe alone: the answer for x"y is SCOTT.X"Y, while the probe uses "X""Y".
    const struct
    {
        const char *sTyped;
        std::initializer_list<const char *> Failing;
        const char *sAnswer;
        QStringList ssProbes;
    } cases[] = {
        { "emp", {}, "SCOTT.EMP", Texts({ "select * from SCOTT.EMP where 0=1" }) },
        { "emp", { "SCOTT.EMP", "PUBLIC.EMP" }, "SYS.EMP",
            Texts({ "select * from SCOTT.EMP where 0=1", "select * from PUBLIC.EMP where 0=1",
                "select * from SYS.EMP where 0=1" }) },
        { "emp", { "EMP where" }, "EMP",
            Texts({ "select * from SCOTT.EMP where 0=1", "select * from PUBLIC.EMP where 0=1",
                "select * from SYS.EMP where 0=1" }) },
        { "a.b", {}, "A.B", {} },
        // A typed name stays a name in the probe.
        { "emp where 1=1 --", {}, "SCOTT.EMP WHERE 1=1 --",
            Texts({ "select * from SCOTT.\"EMP WHERE 1=1 --\" where 0=1" }) },
        { "x\"y", {}, "SCOTT.X\"Y", Texts({ "select * from SCOTT.\"X\"\"Y\" where 0=1" }) },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        for (const char *sFailing : c.Failing)
            fake.Server().FailOn(QString::fromUtf8(sFailing), QStringLiteral("ORA-00942"));
        EXPECT_EQ(m_VendorOp.NormalizeTableName(fake.Connection(), QString::fromUtf8(c.sTyped)),
            QString::fromUtf8(c.sAnswer));
        EXPECT_EQ(CatalogSqls(), c.ssProbes) << c.sTyped;
    }
}

TEST_F(OracleFakeTest, CurrentSchemaIsReadAndSetAsAQuotedName)
{
    TFakeVendorConnection &fake = Oracle();
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(fake.Connection()), QStringLiteral("SCOTT"));
    EXPECT_EQ(m_VendorOp.CreateOmittedSchemaList(fake.Connection()), Texts({ "SCOTT", "PUBLIC" }));
    // The comparison ignores case. SYS is not omittable, even though table name completion does
    // try it.
    for (const char *sSchema : { "public", "PUBLIC", "Scott" })
        EXPECT_TRUE(m_VendorOp.IsOmittableSchema(fake.Connection(), QString::fromUtf8(sSchema))) << sSchema;
    EXPECT_FALSE(m_VendorOp.IsOmittableSchema(fake.Connection(), QStringLiteral("SYS")));

    // Drops what the reads above sent, leaving only the three alter statements to compare.
    fake.Server().ClearStatements();
    // The name is quoted as an identifier, so its case is kept, a double quote is doubled and an
    // apostrophe passes through unchanged.
    for (const char *sSchema : { "Scott", "O'X", "A\"B" })
        m_VendorOp.SetCurrentSchema(fake.Connection(), QString::fromUtf8(sSchema));
    EXPECT_EQ(fake.Server().Sqls(),
        Texts({ "alter session set CURRENT_SCHEMA=\"Scott\"", "alter session set CURRENT_SCHEMA=\"O'X\"",
            "alter session set CURRENT_SCHEMA=\"A\"\"B\"" }));

    // Without an answer the definition's user is the schema.
    TFakeVendorConnection userFake(&m_VendorOp, QStringLiteral("__ConnectionType=ODBC;DSN=ora;User ID=scott"));
    // With the query refused, the User ID of the definition is returned in the case it was
    // written, not upper-cased.
    userFake.Server().FailOn(QStringLiteral("CURRENT_SCHEMA') from dual"), QStringLiteral("ORA-01012"));
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(userFake.Connection()), QStringLiteral("scott"));
}

TEST_F(OracleFakeTest, VersionComesFromTheBannerOrTheDriver)
{
    // The major number is the text before the first dot. "x" has none and gives -1, yet the
    // scheduler dictionary counts as available: only a version known to be too old, such as 9,
    // turns it off.
    const struct
    {
        const char *sVersion;
        bool bOdbc;
        const char *sText;
        int nMajor;
        bool bScheduler;
    } cases[] = {
        { "19.0.0.0.0", false, "19.0.0.0.0", 19, true },
        { "10.2.0.1.0", false, "10.2.0.1.0", 10, true },
        { "9.2.0.1.0", false, "9.2.0.1.0", 9, false },
        { "x", false, "x", -1, true },
        { "12.2", true, "12.2", 12, true },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle(c.sVersion, c.bOdbc);
        EXPECT_EQ(m_VendorOp.GetRDBMSVersion(fake.Connection()), QString::fromUtf8(c.sText));
        EXPECT_EQ(m_VendorOp.GetRDBMSMajorVersionNo(fake.Connection()), c.nMajor) << c.sVersion;
        EXPECT_EQ(m_VendorOp.IsSchedulerDictionaryAvailable(fake.Connection()), c.bScheduler) << c.sVersion;
        // On ODBC the version comes from the driver, so v$version must not be queried.
        EXPECT_EQ(fake.Server().Sqls().filter(QStringLiteral("v$version")).isEmpty(), c.bOdbc) << c.sVersion;
    }
}

TEST_F(OracleFakeTest, NamesAndBinaryLiterals)
{
    const QString q = QStringLiteral("\"");
    EXPECT_EQ(m_VendorOp.SafedFullObjectName(QStringLiteral("SCOTT"), QStringLiteral("EMP"), q, q, true),
        QStringLiteral("SCOTT.EMP"));
    // A link's name holding dots is split; each piece is quoted on its own.
    EXPECT_EQ(m_VendorOp.SafedFullObjectName(QStringLiteral("SCOTT"), QStringLiteral("LNK.example.com"), q, q, true),
        QStringLiteral("SCOTT.LNK.\"example\".\"com\""));
    // Hex digits come out in upper case, and empty data still gives a HEXTORAW call rather than an
    // empty text.
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArray::fromHex("01ab")), QStringLiteral("HEXTORAW('01AB')"));
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArray()), QStringLiteral("HEXTORAW('')"));
}

TEST_F(OracleFakeTest, PasswordExpiryIsReadWithoutTheUsersLocale)
{
    const TOracleSessionScope scope("de_DE", {});
    // German writes decimals with a comma, so a "3.5" read with the default settings would go
    // wrong. The settings are shared by the whole process and are therefore saved here and put
    // back after the loop.
    const TFormatSettings saved = DefaultFormatSettings();
    SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE"))));
    // The days may arrive as a number or as text. A null expiry date and an empty result both mean
    // that the password does not expire, reported as infinity.
    const struct
    {
        TCannedResult Result;
        double dDays;
    } cases[] = {
        { TCannedResult().Column(QStringLiteral("D"), ftFloat).Row({ 3.5 }), 3.5 },
        { TCannedResult().Column(QStringLiteral("D")).Row({ QStringLiteral("3.5") }), 3.5 },
        { TCannedResult().Column(QStringLiteral("D"), ftFloat).Row({ QVariant() }), INFINITY },
        { TCannedResult().Column(QStringLiteral("D")), INFINITY },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        fake.Server().AnswerQuery(QStringLiteral("EXPIRY_DATE - sysdate from USER_USERS"), c.Result);
        EXPECT_EQ(m_VendorOp.PasswordExpiredDays(fake.Connection()), c.dDays);
    }
    SetDefaultFormatSettings(saved);

    TFakeVendorConnection &fake = Oracle();
    // A failed query must surface as an exception, as returning infinity would pass it off as a
    // password without expiry.
    fake.Server().FailOn(QStringLiteral("USER_USERS"), QStringLiteral("ORA-03113"));
    EXPECT_THROW(m_VendorOp.PasswordExpiredDays(fake.Connection()), std::exception);
}
