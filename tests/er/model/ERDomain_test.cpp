/*
 * Checks how a column's declared type is turned into the type text of one database product. A
 * decoder is built for a product with two decimal switches, then given a type string: a leading @
 * names a built-in domain, a leading * a user domain looked up in a dictionary, and other text
 * comes back as it stands. Names that cannot be resolved must raise EERError, whose message ends
 * with the column name passed in.
 */
#include "er/model/ERDomain.h"
#include "er/model/ERTypes.h"

#include <gtest/gtest.h>

namespace {

struct TDecodeCase
{
    TRDBMSType Type;
    bool bSQLServerDecimal;
    bool bMySQLDecimal;
    const char *pszIn;
    const char *pszOut;
};

TEST(ERDomainDecoder, DecodesBuiltInDomainsPerProduct)
{
    // The switches matter for @DECIMAL(10,2) only: with the first off, rtSQLServer2008 gives REAL
    // and loses the arguments, while with the second off rtMySQL gives DOUBLE(10,2) and keeps
    // them.
    const TDecodeCase cases[] = {
        {rtOracle, true, true, "@VARCHAR(20)", "VARCHAR2(20)"},
        {rtPostgreSQL, true, true, "@VARCHAR(20)", "character varying(20)"},
        {rtSQLServer2016, true, true, "@FLOAT(24)", "REAL"},
        {rtPostgreSQL, true, true, "@FLOAT(24)", "float(24)"},
        {rtOracle, true, true, "@FLOAT(24)", "NUMBER(24)"},
        {rtPostgreSQL, true, true, "@FLOAT", "real"},
        {rtSQLServer2008, true, true, "@DECIMAL(10,2)", "DECIMAL(10,2)"},
        {rtSQLServer2008, false, true, "@DECIMAL(10,2)", "REAL"},
        {rtMySQL, true, false, "@DECIMAL(10,2)", "DOUBLE(10,2)"},
        {rtSQLServer2005, true, true, "@DATE", "DATETIME"},
        {rtSQLServer2008, true, true, "@DATE", "DATE"},
        {rtOracle, true, true, "@INT(5)", "NUMBER(10)(5)"},
        {rtDB2, true, true, "@BOOLEAN", "BOOLEAN"},
        {rtOracle, true, true, "VARCHAR2(10)", "VARCHAR2(10)"},
    };
    for (const TDecodeCase &c : cases) {
        const TERDomainDecoder decoder(c.Type, c.bSQLServerDecimal, c.bMySQLDecimal);
        EXPECT_EQ(decoder.DecodeType(nullptr, QString::fromLatin1(c.pszIn), QString()), QString::fromLatin1(c.pszOut))
            << c.pszIn << " on " << int(c.Type);
    }
}

TEST(ERDomainDecoder, ResolvesUserDomainsWithCase)
{
    // MONEY is itself defined by a built-in domain, so decoding takes two steps: *MONEY becomes
    // @DECIMAL(12,2), which on Oracle becomes NUMBER(12,2).
    TERDomain money{QStringLiteral("MONEY"), QString(), QStringLiteral("@DECIMAL(12,2)"), QString()};
    TERDomain empty{QStringLiteral("EMPTY"), QString(), QString(), QString()};
    const TERDomainDictionary domains{{money.Name, &money}, {empty.Name, &empty}};
    const TERDomainDecoder decoder(rtOracle, true, true);
    EXPECT_EQ(decoder.DecodeType(&domains, QStringLiteral("*MONEY"), QString()), QStringLiteral("NUMBER(12,2)"));

    // Lookup is case-sensitive in both kinds, a user domain without a type counts as not found,
    // and the name runs up to the parenthesis, so the space in "@VARCHAR (2)" belongs to it.
    const struct
    {
        const TERDomainDictionary *dic;
        const char *pszType;
        QString sMessage;
    } failures[] = {
        {&domains, "*money", QStringLiteral("ユーザー定義ドメイン [money] が見つかりません。: PRICE")},
        {&domains, "*EMPTY", QStringLiteral("ユーザー定義ドメイン [EMPTY] が見つかりません。: PRICE")},
        {nullptr, "*MONEY", QStringLiteral("ユーザー定義ドメイン [MONEY] が見つかりません。: PRICE")},
        {nullptr, "@varchar(2)", QStringLiteral("デフォルトドメイン [varchar] が見つかりません。: PRICE")},
        {nullptr, "@VARCHAR (2)", QStringLiteral("デフォルトドメイン [VARCHAR ] が見つかりません。: PRICE")},
    };
    for (const auto &f : failures) {
        try {
            decoder.DecodeType(f.dic, QString::fromLatin1(f.pszType), QStringLiteral("PRICE"));
            ADD_FAILURE() << f.pszType;
        } catch (const EERError &e) {
            EXPECT_EQ(e.Message(), f.sMessage);
        }
    }
}

TEST(ERDomainDecoder, UnknownProductHasNoBuiltInDomains)
{
    // With a product value that has no table, @INT must throw, yet a plain INT still passes
    // through.
    const TERDomainDecoder decoder(static_cast<TRDBMSType>(8), true, true);
    EXPECT_THROW(decoder.DecodeType(nullptr, QStringLiteral("@INT"), QString()), EERError);
    EXPECT_EQ(decoder.DecodeType(nullptr, QStringLiteral("INT"), QString()), QStringLiteral("INT"));
    EXPECT_EQ(TERDomainDecoder::GetDefaultDomainList().size(), 10);
    EXPECT_EQ(TERDomainDecoder::GetDefaultDomainList().last(), QStringLiteral("@BOOLEAN"));
}

} // namespace
