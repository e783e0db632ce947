/*
 * Tests the text side of the Oracle administration panel: reading sizes, turning parameter rows
 * into lines, filtering them, and building alter system statements. The rows are made by hand, so
 * no server is needed. Values that Oracle takes unquoted are checked before they enter a
 * statement, and sizes that cannot be read lead either to an exception or to a text meaning
 * unknown, depending on the function.
 */
#include "core/VelqError.h"
#include "dbadmin/panel/OracleAdminStatements.h"

#include <gtest/gtest.h>

namespace {

// Passing false names the value column VALUE instead of DISPLAY_VALUE, which the reader must
// refuse. The spfile row has to stay last, because a test changes it through back().
TPanelRows ParameterRows(bool bDisplayValue = true)
{
    TPanelRows Rows;
    Rows.ssColumns = { QStringLiteral("NAME"), QStringLiteral("TYPE"),
        bDisplayValue ? QStringLiteral("DISPLAY_VALUE") : QStringLiteral("VALUE"), QStringLiteral("ISSYS_MODIFIABLE") };
    Rows.Rows = {
        { QStringLiteral("nls_x"), QStringLiteral("2"), QStringLiteral("abc"), QStringLiteral("IMMEDIATE") },
        { QStringLiteral("open_cursors"), QStringLiteral("3"), QStringLiteral("300"), QStringLiteral("IMMEDIATE") },
        { QStringLiteral("db_name"), QStringLiteral("2"), QStringLiteral("orcl"), QStringLiteral("FALSE") },
        { QStringLiteral("spfile"), QStringLiteral("2"), QStringLiteral("/u01/spfile.ora"), QStringLiteral("FALSE") },
    };
    return Rows;
}

} // namespace

TEST(OracleAdminStatements, SizeTextsReadWithTheirMultiplier)
{
    // Suffixes are powers of 1024 in either case, so 100M is 104857600. 7E still fits a signed
    // 64-bit number, while 9E does not, as the limit lies just below 8E. An unknown suffix such as
    // Z gives 0 instead of an exception.
    const struct
    {
        const char *sText;
        qint64 nBytes;
    } Cases[] = { { "100M", 100LL << 20 }, { "2G", 2LL << 30 }, { "512", 512 }, { "1k", 1024 }, { "3T", 3LL << 40 },
        { "7E", 7LL << 60 }, { "5Z", 0 }, { "", 0 } };
    for (const auto &Case : Cases)
        EXPECT_EQ(SizeTextToBytes(QString::fromLatin1(Case.sText)), Case.nBytes) << Case.sText;
    // No number, a multiplier without one, and a size beyond 64 bits.
    for (const char *sText : { "abc", "M", "9E", "1.5G", " 5", "99999999999999999999" })
        EXPECT_THROW(SizeTextToBytes(QString::fromLatin1(sText)), EConvertError) << sText;
}

TEST(OracleAdminStatements, ParametersKeepOrderMarksAndTheServerParameterFile)
{
    TPanelRows Rows = ParameterRows();
    // Names are turned to upper case and the row order is kept, so the lines, types and modifiable
    // marks can be matched by index.
    TOracleParameters Parameters = ReadOracleParameters(Rows);
    EXPECT_EQ(Parameters.ssLines,
        (QStringList { QStringLiteral("NLS_X=abc"), QStringLiteral("OPEN_CURSORS=300"), QStringLiteral("DB_NAME=orcl"),
            QStringLiteral("SPFILE=/u01/spfile.ora") }));
    EXPECT_EQ(Parameters.ssTypes.at(1), QStringLiteral("OPEN_CURSORS=3"));
    // IMMEDIATE counts as modifiable and FALSE does not.
    EXPECT_EQ(Parameters.Modifiable, (std::vector<bool> { true, true, false, false }));
    EXPECT_TRUE(Parameters.bSpfile);
    // Index 2 is the value column. An spfile parameter without a value means that no server
    // parameter file is in use.
    Rows.Rows.back()[2].clear();
    EXPECT_FALSE(ReadOracleParameters(Rows).bSpfile);
    EXPECT_THROW(ReadOracleParameters(ParameterRows(false)), EVelqError);

    // The filter finds name or value, without case or quotes.
    EXPECT_EQ(
        FilterOracleParameters(Parameters, QStringLiteral("'AB")), (QStringList { QStringLiteral("NLS_X (*)=abc") }));
    EXPECT_EQ(
        FilterOracleParameters(Parameters, QStringLiteral("db_")), (QStringList { QStringLiteral("DB_NAME=orcl") }));
    // An empty filter lets the four lines through.
    EXPECT_EQ(FilterOracleParameters(Parameters, QString()).size(), 4);
}

TEST(OracleAdminStatements, ChangingStatementsQuoteStringsAndRefuseOtherText)
{
    // Type 2 is a string, so the value is quoted and its inner quote doubled. Type 3 is a number
    // and goes in bare.
    EXPECT_EQ(OracleParameterStatement(QStringLiteral("NLS_X"), QStringLiteral("2"), QStringLiteral("it's")),
        QStringLiteral("alter system set NLS_X='it''s' scope=both"));
    EXPECT_EQ(OracleParameterStatement(QStringLiteral("OPEN_CURSORS"), QStringLiteral("3"), QStringLiteral("400")),
        QStringLiteral("alter system set OPEN_CURSORS=400 scope=both"));
    // The scope depends on the parameter: hash_area_size is written to the parameter file alone,
    // while sga_target also changes the running instance.
    EXPECT_EQ(OracleMemoryStatement(QStringLiteral("hash_area_size"), QStringLiteral("1M")),
        QStringLiteral("alter system set hash_area_size = 1M scope=spfile"));
    EXPECT_EQ(OracleMemoryStatement(QStringLiteral("sga_target"), QStringLiteral("2G")),
        QStringLiteral("alter system set sga_target = 2G scope=both"));
    // These values would stand unquoted in the statement, so a space, semicolon or quote could add
    // further SQL. They are refused, not escaped.
    for (const char *sValue : { "1 scope=memory", "400;drop", "a'b" }) {
        EXPECT_THROW(
            OracleParameterStatement(QStringLiteral("P"), QStringLiteral("3"), QString::fromLatin1(sValue)), EVelqError)
            << sValue;
        EXPECT_THROW(OracleMemoryStatement(QStringLiteral("log_buffer"), QString::fromLatin1(sValue)), EVelqError);
    }
}

TEST(OracleAdminStatements, ComputedCacheAndSgaTotal)
{
    // Block size times block count: 8192 * 2560 = 20971520 bytes, which is 20M. If either text is
    // not a number, the result is the text for unknown.
    EXPECT_EQ(OracleDbCacheText(QStringLiteral("8192"), QStringLiteral("2560")), QStringLiteral("20M"));
    EXPECT_EQ(OracleDbCacheText(QStringLiteral("x"), QStringLiteral("1")), QStringLiteral("(不明)"));
    const QStringList ssPools
        = { QStringLiteral("16M"), QStringLiteral("8M"), QStringLiteral("0"), QStringLiteral("4M"), QString() };
    // The pools add up to 16M + 8M + 0 + 4M = 28M, with the empty entry counting as nothing. When
    // the second argument reads as a size the total comes back in plain bytes, otherwise in the
    // short form with its suffix.
    EXPECT_EQ(OracleSgaTotalText(ssPools, QStringLiteral("512M")), QString::number(28LL << 20));
    EXPECT_EQ(OracleSgaTotalText(ssPools, QStringLiteral("unknown")), QStringLiteral("28M"));
    // A pool showing the text for automatic control has no size to add, so the total is unknown
    // instead of too small.
    EXPECT_EQ(OracleSgaTotalText({ QStringLiteral("16M"), QStringLiteral("(自動制御)") }, QStringLiteral("1")),
        QStringLiteral("(不明)"));
    // Pins both ends of the table, so a change to its first or last entry shows up here.
    EXPECT_EQ(OracleMemoryParameters.front().sName, std::string_view("memory_target"));
    EXPECT_EQ(OracleMemoryParameters.back().sEdit, std::string_view("txJavaMaxSessionspaceSize"));
}
