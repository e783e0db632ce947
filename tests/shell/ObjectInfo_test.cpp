/*
 * Checks the helpers behind an object's information: copying property rows as text, choosing
 * quotes and format options for its source, and asking a connection for driver rows. The first
 * three tests pass plain values and need no connection. The last one opens a connection on a fake
 * provider and expects an exception.
 */
#include "shell/ObjectInfo.h"

#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"

#include "support/FakeConnectionProvider.h"

#include <gtest/gtest.h>

TEST(ObjectInfo, CopyOfPropertyRowsFollowsTheColumnsSelected)
{
    const TConnectionPropertyList rows { { QStringLiteral("a"), QStringLiteral("1") },
        { QStringLiteral("b"), QStringLiteral("2 ") }, { QStringLiteral("c"), QStringLiteral("") } };
    // Row and column bounds count from 0 and include both ends. White space is dropped only at the
    // end of the whole text: "2 " keeps its space while row "c" follows, but loses it in "values
    // only", where the last value is empty. Rows beyond the last add nothing.
    const struct
    {
        const char *pTitle;
        int nTop, nBottom, nLeft, nRight;
        const char *pExpected;
    } cases[] = {
        { "both columns, three rows", 0, 2, 0, 1, "a\t1\nb\t2 \nc" },
        { "values only", 0, 2, 1, 1, "1\n2" },
        { "names only", 1, 2, 0, 0, "b\nc" },
        { "one row past the end", 2, 5, 0, 1, "c" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ObjectPropertiesCopyText(rows, c.nTop, c.nBottom, c.nLeft, c.nRight), QString::fromUtf8(c.pExpected))
            << c.pTitle;
}

TEST(ObjectInfo, SourceQuotesFollowTheProductUnderAuto)
{
    // Only sfqoAuto looks at the family, with double quotes for dvfOther; an explicit choice wins,
    // as double quotes do for MySQL.
    const struct
    {
        TSqlFormatQuoteOption Option;
        TDBVendorFamily Family;
        TSqlQuoteKind Expected;
    } cases[] = {
        { sfqoNone, dvfSQLServer, sqkNone },
        { sfqoAuto, dvfSQLServer, sqkBracket },
        { sfqoAuto, dvfMySQL, sqkBackQuote },
        { sfqoAuto, dvfPostgreSQL, sqkDoubleQuote },
        { sfqoAuto, dvfOther, sqkDoubleQuote },
        { sfqoDoubleQuote, dvfMySQL, sqkDoubleQuote },
        { sfqoBracket, dvfOther, sqkBracket },
        { sfqoBackQuote, dvfOther, sqkBackQuote },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ObjectSourceQuoteKind(c.Option, c.Family), c.Expected) << int(c.Option) << " " << int(c.Family);
}

TEST(ObjectInfo, SourceFormatOptionsKeepTheLineCommentColumnAndPassUnknownCasesAsNone)
{
    TKqOption option;
    // A value cast in from outside the known cases must come out as slcNoproc instead of being
    // passed on as a number.
    option.SqlFormatCaseKeyword = TSqlFormatCase(3);
    option.SqlFormatCaseIdentifier = sfcUpperCase;
    // Column 40 must survive even with this flag set.
    option.SqlFormatLineCommentIndependentLine = true;
    option.SqlFormatLineCommentPosition = 40;
    option.SqlFormatQuoteOption = sfqoAuto;
    const TSqlFormatOptions o = ObjectSourceFormatOptions(option, nullptr);
    EXPECT_EQ(o.m_CaseKeyword, slcNoproc);
    EXPECT_EQ(o.m_CaseIdentifier, slcUpperCase);
    EXPECT_EQ(o.m_nLineCommentColumn, 40);
    // Without a database: double quotes, and no backslash escapes.
    EXPECT_EQ(o.m_QuoteKind, sqkDoubleQuote);
    EXPECT_FALSE(o.m_QuoteRules.bBackSlashEscape);
}

TEST(ObjectInfo, AProviderThatCannotDescribeItselfGivesNoRows)
{
    // The fake provider has to be registered before Connect looks one up, and the driver is a
    // shared instance, so it is reset first.
    TFakeProviderRegistration registration;
    TFakeDriver::Instance().Reset();
    TKqExConnection connection;
    connection.SetDatabaseName(QStringLiteral("db1"));
    connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL"));
    connection.Connect();
    try {
        ObjectDriverRows(connection);
        // Reached only when nothing was thrown; without it a call that returns normally would let
        // the test pass.
        ADD_FAILURE() << "rows of a provider that has none";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not implement."));
    }
}
