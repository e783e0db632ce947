#include "sql/SqlEditText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SqlEditText, SortTextLines)
{
    struct Case
    {
        const char *text;
        bool bDescending;
        const char *expected;
    };
    const Case cases[] = {
        // A and a keep their order; the case of ASCII letters does not count.
        { "b\r\nA\r\na\r\n", false, "A\r\na\r\nb\r\n" },
        { "b\r\nA\r\na\r\n", true, "b\r\na\r\nA\r\n" },
        // A selection ending inside its last line gains a line break.
        { "b\r\nA\r\na", false, "A\r\na\r\nb\r\n" },
        // Any line break splits; letters compare as capitals, then by code,
        // not by locale.
        { "z\nB\rá\r\n_", false, "B\r\nz\r\n_\r\ná\r\n" },
        { "", false, "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SortTextLines(QString::fromUtf8(c.text), c.bDescending), QString::fromUtf8(c.expected)) << c.text;
    EXPECT_EQ(SortTextLines(QStringLiteral("b\na"), false, QStringLiteral("\n")), QStringLiteral("a\nb\n"));
}

TEST(SqlEditText, LinesToCommaLiteral)
{
    struct Case
    {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        { "x\r\n\r\nit's", "'x',,'it''s'" },
        { "'abc'\r\ndef\r\n", "'abc','def'" },
        // A comma or a double quote stays inside the literal.
        { "a,b\r\nsay \"hi\"", "'a,b','say \"hi\"'" },
        // A lone quote is no quoted line.
        { "'", "''''" },
        { "\r\n", "" },
        { "", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinesToCommaLiteral(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(SqlEditText, KeywordAndIdentifierCase)
{
    const QString sSql
        = QStringLiteral("select Col, 'from' from T -- where x\r\n/* order */ where \"Mixed\" = 1e5 and 名前 = 1");
    EXPECT_EQ(ConvertKeywordIdentifierCaseText(sSql, coUpperCase, coNoproc),
        QStringLiteral("SELECT Col, 'from' FROM T -- where x\r\n/* order */ WHERE \"Mixed\" = 1e5 AND 名前 = 1"));
    EXPECT_EQ(ConvertKeywordIdentifierCaseText(sSql, coNoproc, coLowerCase),
        QStringLiteral("select col, 'from' from t -- where x\r\n/* order */ where \"Mixed\" = 1e5 and 名前 = 1"));
    EXPECT_EQ(ConvertKeywordIdentifierCaseText(QStringLiteral("SELECT ab FROM cd"), coLowerCase, coUpperCase),
        QStringLiteral("select AB from CD"));
}

TEST(SqlEditText, CompoundWords)
{
    struct Case
    {
        const char *text;
        TCompoundWordCase casing;
        const char *expected;
    };
    const Case cases[] = {
        { "customer_name", cwcPascalCase, "CustomerName" },
        { "customer_name", cwcCamelCase, "customerName" },
        { "CustomerName", cwcLowerSnakeCase, "customer_name" },
        { "CustomerName", cwcUpperSnakeCase, "CUSTOMER_NAME" },
        { "CUSTOMER", cwcPascalCase, "Customer" },
        { "__id", cwcPascalCase, "__Id" },
        { "id__", cwcUpperSnakeCase, "ID__" },
        { "address1Line", cwcLowerSnakeCase, "address1_line" },
        { "CUSTOMER_NAME", cwcCamelCase, "customerName" },
        { "_", cwcPascalCase, "_" },
        { "", cwcCamelCase, "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertCompoundWord(QString::fromUtf8(c.text), c.casing), QString::fromUtf8(c.expected)) << c.text;
    // Reserved words, strings and comments stay as they are.
    EXPECT_EQ(
        ConvertCompoundWordText(QStringLiteral("select customer_name, 'a_b' from order_item -- x_y"), cwcPascalCase),
        QStringLiteral("select CustomerName, 'a_b' from OrderItem -- x_y"));
}
