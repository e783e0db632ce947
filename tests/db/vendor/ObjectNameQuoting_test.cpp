/*
 * Table-driven checks of the static name helpers of TDBVendorOp, which build a quoted
 * schema.object text, split one back into its parts and collapse blanks. No connection or vendor
 * object is made, since each call passes in the quote texts and rules it needs. Building and
 * splitting are first pinned separately against literal texts. The builder's output then goes
 * through the splitter, so a change to the quoting on one side has to be matched on the other.
 */
#include "db/connection/DBVendorOp.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Decodes as UTF-8, so that Ä in the tables arrives as one character and not as two Latin-1 ones.
QString U(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Each part is judged separately: Scott and EMP give "Scott".EMP, with quotes on the schema only.
// An empty schema drops its dot as well.
TEST(ObjectNameQuotingTest, FullNamesQuoteOnlyThePartsTheProductWouldNotReadUnchanged)
{
    const QStringList noQuote { QStringLiteral("Public"), QStringLiteral("ORDER"), QStringLiteral("MixedCase") };
    const struct
    {
        const char *sSchema;
        const char *sTable;
        const char *sQuoteStart;
        const char *sQuoteEnd;
        // With true, a part whose letters differ from ciCase is quoted: EMP under ciLower becomes
        // "EMP", while emp stays bare. With false the case is ignored, but reserved words and
        // special characters still bring quotes.
        bool bCaseSensitive;
        // With true, an empty part after a dot still counts as a part, so T. gives T."", whereas a
        // wholly empty name gives an empty text.
        bool bCascade;
        TCaseIdentifier ciCase;
        bool bNoQuoteList;
        const char *sExpected;
    } cases[] = {
        { "SCOTT", "EMP", "\"", "\"", true, false, ciUpper, false, "SCOTT.EMP" },
        { "Scott", "EMP", "\"", "\"", true, false, ciUpper, false, "\"Scott\".EMP" },
        { "Scott", "EMP", "\"", "\"", false, false, ciUpper, false, "Scott.EMP" },
        { "", "emp", "\"", "\"", true, false, ciLower, false, "emp" },
        { "", "EMP", "\"", "\"", true, false, ciLower, false, "\"EMP\"" },
        // Reserved words, names that are no plain ASCII identifier.
        { "", "ORDER", "\"", "\"", true, false, ciUpper, false, "\"ORDER\"" },
        { "", "order", "\"", "\"", false, false, ciLower, false, "\"order\"" },
        { "", "1ST", "\"", "\"", true, false, ciUpper, false, "\"1ST\"" },
        { "", "MY-TABLE", "\"", "\"", true, false, ciUpper, false, "\"MY-TABLE\"" },
        { "", "ÄB", "\"", "\"", false, false, ciUpper, false, "\"ÄB\"" },
        // The closing quote is doubled inside; the opening one is not.
        { "", "A\"B", "\"", "\"", true, false, ciUpper, false, "\"A\"\"B\"" },
        { "", "x]y", "[", "]", true, false, ciUpper, false, "[x]]y]" },
        { "dbo", "x[y", "[", "]", false, false, ciUpper, false, "dbo.[x[y]" },
        // An empty closing quote doubles nothing.
        { "", "a b", "'", "", true, false, ciUpper, false, "'a b" },
        { "", "EMP", "\"", "\"", true, false, ciUpper, false, "EMP" },
        { "", "", "\"", "\"", true, false, ciUpper, false, "" },
        // The no-quote list wins over case and reserved words.
        { "public", "ORDER", "\"", "\"", true, false, ciLower, true, "public.ORDER" },
        { "", "MixedCase", "\"", "\"", true, false, ciUpper, true, "MixedCase" },
        { "", "other", "\"", "\"", true, false, ciUpper, true, "\"other\"" },
        // Dots split parts only with bCascade; quoted parts keep theirs.
        { "", "a.b", "\"", "\"", false, false, ciUpper, false, "\"a.b\"" },
        { "", "a.b", "\"", "\"", false, true, ciUpper, false, "a.b" },
        { "S", "\"x.y\"", "\"", "\"", true, true, ciUpper, false, "S.\"x.y\"" },
        { "S", "T.", "\"", "\"", true, true, ciUpper, false, "S.T.\"\"" },
    };
    for (const auto &c : cases) {
        // A null list exempts no name: ORDER is quoted without the list and bare with it.
        EXPECT_EQ(TDBVendorOp::SafedFullObjectName_(U(c.sSchema), U(c.sTable), U(c.sQuoteStart), U(c.sQuoteEnd),
                      c.bCaseSensitive, c.bCascade, c.ciCase, c.bNoQuoteList ? &noQuote : nullptr),
            U(c.sExpected))
            << c.sSchema << " / " << c.sTable;
    }
}

TEST(ObjectNameQuotingTest, FullNamesSplitAtTheFirstDotOutsideQuotes)
{
    const struct
    {
        const char *sFullName;
        const char *sQuoteStart;
        const char *sQuoteEnd;
        // The expected parts have lost their quotes, and a doubled closing quote is back to one.
        // Dots after the split stay in the object, so a.b.c gives a and b.c.
        const char *sSchema;
        const char *sObject;
    } cases[] = {
        { "\"a\".\"b\"", "\"", "\"", "a", "b" },
        { "\"a\"\"x\".\"b\"", "\"", "\"", "a\"x", "b" },
        { "\"a.x\".b", "\"", "\"", "a.x", "b" },
        { "x . y", "\"", "\"", "x", "y" },
        { "\tx.y\r\n", "\"", "\"", "x", "y" },
        { "a.b.c", "\"", "\"", "a", "b.c" },
        { "abc", "\"", "\"", "", "abc" },
        // Nothing after the dot: the whole text, untrimmed, is the object.
        { "abc.", "\"", "\"", "", "abc." },
        { " abc. ", "\"", "\"", "", " abc. " },
        { ".abc", "\"", "\"", "", "abc" },
        { "", "\"", "\"", "", "" },
        // An unclosed quoted part runs to the end and still loses its first
        // and last character.
        { "\"abc", "\"", "\"", "", "ab" },
        { "\"a.b", "\"", "\"", "", "a." },
        { "[dbo].[x]]y]", "[", "]", "dbo", "x]y" },
        { "[a.b].c", "[", "]", "a.b", "c" },
        // A quote text longer than one character never opens a section.
        { "<<a.b>>", "<<", ">>", "<<a", "b>>" },
    };
    for (const auto &c : cases) {
        // Starting from a wrong text shows that the splitter writes both results: for abc the
        // schema has to come back empty, not as stale.
        QString sSchema = QStringLiteral("stale");
        QString sObject = QStringLiteral("stale");
        TDBVendorOp::SepalateFullObjectName_(U(c.sFullName), sSchema, sObject, U(c.sQuoteStart), U(c.sQuoteEnd));
        EXPECT_EQ(sSchema, U(c.sSchema)) << c.sFullName;
        EXPECT_EQ(sObject, U(c.sObject)) << c.sFullName;
    }
}

TEST(ObjectNameQuotingTest, BuiltNamesSplitBackIntoTheirParts)
{
    // Emp strains the case rule, ORDER the reserved words, a.b the split, A"B the doubling, and x
    // y and ÄB the character check. EMP is the one that needs no quotes.
    const char *const names[] = { "EMP", "Emp", "ORDER", "a.b", "A\"B", "x y", "ÄB" };
    for (const char *sName : names) {
        // The dot in the schema forces quotes around it. For a.b the text is "Sch.ema"."a.b", and
        // the splitter has to pass over the first dot and cut at the one between the quoted parts.
        const QString sFull = TDBVendorOp::SafedFullObjectName_(QStringLiteral("Sch.ema"), U(sName),
            QStringLiteral("\""), QStringLiteral("\""), true, false, ciUpper, nullptr);
        QString sSchema;
        QString sObject;
        TDBVendorOp::SepalateFullObjectName_(sFull, sSchema, sObject, QStringLiteral("\""), QStringLiteral("\""));
        EXPECT_EQ(sSchema, QStringLiteral("Sch.ema")) << sName;
        EXPECT_EQ(sObject, U(sName)) << sName;
    }
}

TEST(ObjectNameQuotingTest, TrimStringCollapsesBlankRuns)
{
    EXPECT_EQ(TDBVendorOp::TrimString(QStringLiteral("  select\t\r\n  a \n")), QStringLiteral("select a"));
    EXPECT_EQ(TDBVendorOp::TrimString(QStringLiteral("a\tb")), QStringLiteral("a b"));
    // Blanks alone leave nothing, not the single space that a run inside a text leaves. QString()
    // compares equal to any empty string, so null and empty are not told apart here.
    EXPECT_EQ(TDBVendorOp::TrimString(QStringLiteral(" \t ")), QString());
}
