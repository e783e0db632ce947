/*
 * Checks FormatNamePattern with one text and one number argument: the patterns it must expand, and
 * those it must reject with an EERError.
 */
#include "er/generate/ERNameFormat.h"
#include "er/model/ERTypes.h"

#include <gtest/gtest.h>

namespace {

// In "%1:d_%0:s_%d" the last %d has no index and takes the argument after the one just used, so it
// gives 3 again.
TEST(ERNameFormatTest, FormatsPositionalTextAndNumbers)
{
    const struct
    {
        const char *pszPattern;
        const char *pszExpected;
    } cases[] = {
        {"%0:s_IX%1:d", "T_IX3"},
        {"%s_%d", "T_3"},
        {"%1:d_%0:s_%d", "3_T_3"},
        {"[%4s|%-4d]", "[   T|3   ]"},
        {"%1:.3d %0:.0s%%", "003 %"},
        {"%%0:s", "%0:s"},
        {"名前_%0:s", "名前_T"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatNamePattern(QString::fromUtf8(c.pszPattern), {QStringLiteral("T"), qint64(3)}),
            QString::fromUtf8(c.pszExpected))
            << c.pszPattern;
}

// Rejected are an index past the two arguments, a type that does not fit its argument, and
// incomplete or unsupported specifiers.
TEST(ERNameFormatTest, RefusesWhatItCannotFormatNamingThePattern)
{
    for (const char *pszPattern : {"%0:x", "%2:s", "%0:d", "%1:s", "T_%", "%*d", "%0:n", "%0:.s"}) {
        try {
            FormatNamePattern(QString::fromUtf8(pszPattern), {QStringLiteral("T"), qint64(3)});
            ADD_FAILURE() << pszPattern << " was formatted";
        } catch (const EERError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(pszPattern))) << e.Message().toStdString();
        }
    }
}

} // namespace
