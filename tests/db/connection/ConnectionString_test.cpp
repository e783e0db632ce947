/*
 * Checks the two directions between a list of lines and one connection string, and the reading of
 * a single value. There are two formats: a line naming __ConnectionType makes the text a program
 * definition, whose lines are quoted where needed and read back exactly. Other text is a plain
 * string, joined without added quotes and split with its quotes left in place.
 */
#include "db/connection/ConnectionString.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QStringList Split(const QString &sText)
{
    // The old line must be gone afterwards, which shows that the call replaces the list's content
    // instead of appending to it.
    QStringList lines { QStringLiteral("left over") };
    ConnectionStringToStrings(sText, lines);
    return lines;
}

} // namespace

TEST(ConnectionString, ProgramDefinitionSurvivesQuotesAndSemicolons)
{
    // The second line holds a semicolon and a quote, so the whole line is wrapped in quotes and
    // its inner quote doubled.
    const QStringList lines { QStringLiteral("__ConnectionType=Internal"), QStringLiteral("Password=a;b\"c") };
    const QString sText = StringsToConnectionString(lines);
    EXPECT_EQ(sText, QStringLiteral("__ConnectionType=Internal;\"Password=a;b\"\"c\""));
    EXPECT_EQ(Split(sText), lines);

    // The kind is found whatever the case of the key's name.
    const QStringList lower { QStringLiteral("__connectiontype=Internal"), QStringLiteral("User=x\"y"),
        QStringLiteral("Server=h") };
    EXPECT_EQ(Split(StringsToConnectionString(lower)), lower);
}

TEST(ConnectionString, AnyProgramDefinitionReadsBackUnchanged)
{
    // Values made of the characters that matter to the format, in random
    // order: quotes, semicolons, equals signs, blanks and non-ASCII text.
    const QString sAlphabet = QStringLiteral("\";= aあ");
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(20240517);
    // Both ends are included: pick(4) gives 0 to 4, hence one to five lines per round.
    const auto pick = [&](int nMax) {
        return std::uniform_int_distribution<int>(0, nMax)(random);
    };
    for (int nRound = 0; nRound < 2000; ++nRound) {
        QStringList lines;
        for (int nLine = pick(4); nLine >= 0; --nLine) {
            QString sLine = QStringLiteral("K%1=").arg(nLine);
            for (int n = pick(8); n > 0; --n)
                sLine += sAlphabet.at(pick(int(sAlphabet.size()) - 1));
            // The prefix, such as "K4=", is three characters long, so about one line in four loses
            // its key and may be empty or start with a quote.
            lines << (pick(3) == 0 ? sLine.mid(3) : sLine);
        }
        // Goes in at a random place, the end included. Without it the plain rules would apply, and
        // those do not bring back each list unchanged.
        lines.insert(pick(int(lines.size())), QStringLiteral("__ConnectionType=Internal"));
        ASSERT_EQ(Split(StringsToConnectionString(lines)), lines) << lines.join(u'|').toStdString();
    }
}

TEST(ConnectionString, SplitsTextIntoLines)
{
    struct Case
    {
        const char *text;
        QStringList lines;
    };
    // Empty text gives one empty line, not an empty list, and a semicolon at either end gives an
    // empty line there. A lone quote has no partner, so it is kept as text.
    const Case cases[] = {
        { "", { QString() } },
        { "A=1;", { "A=1", "" } },
        { ";A=1", { "", "A=1" } },
        // A plain string is cut outside quotes only and keeps its quotes.
        { "Provider=P;Extended Properties=\"a;b\";X=1", { "Provider=P", "Extended Properties=\"a;b\"", "X=1" } },
        { "\"A=1;B\"", { "\"A=1;B\"" } },
        // A program definition drops the quotes of a quoted line.
        { "__ConnectionType=ODBC;\"A=1;B\"", { "__ConnectionType=ODBC", "A=1;B" } },
        { "__ConnectionType=ODBC;\"\"", { "__ConnectionType=ODBC", "" } },
        { "__ConnectionType=ODBC;\"", { "__ConnectionType=ODBC", "\"" } },
        // An unclosed quote runs to the end of the text, semicolons included.
        { "A=1;B=\"x;y", { "A=1", "B=\"x;y" } },
        { "__ConnectionType=ODBC;\"B=x;y", { "__ConnectionType=ODBC", "\"B=x;y" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(ConnectionString, JoinsLines)
{
    struct Case
    {
        QStringList lines;
        const char *text;
    };
    // A plain list loses the empty lines at its start but keeps later ones, hence the double
    // semicolon. "A=1;2" gets no quotes and would split into two lines again.
    const Case cases[] = {
        { {}, "" },
        { { "", "", "A=1", "", "B=\"2\"" }, "A=1;;B=\"2\"" },
        { { "A=1;2" }, "A=1;2" },
        { { "__ConnectionType=Internal", "" }, "__ConnectionType=Internal;" },
        { { "__ConnectionType=Internal", "Server=h", "Note=say \"hi\"" },
            "__ConnectionType=Internal;Server=h;\"Note=say \"\"hi\"\"\"" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringsToConnectionString(c.lines), QString::fromUtf8(c.text)) << c.text;
}

TEST(ConnectionString, ReadsOneValue)
{
    // The value starts after the first equals sign, so "p;w=d" keeps its own. A missing name and
    // an empty text both give an empty string.
    const QString sText = QStringLiteral("__ConnectionType=Internal;Server=db1;\"Password=p;w=d\"");
    EXPECT_EQ(GetConnectionStringValue(sText, QStringLiteral("server")), QStringLiteral("db1"));
    EXPECT_EQ(GetConnectionStringValue(sText, QStringLiteral("Password")), QStringLiteral("p;w=d"));
    EXPECT_EQ(GetConnectionStringValue(sText, QStringLiteral("Port")), QString());
    EXPECT_EQ(GetConnectionStringValue(QString(), QStringLiteral("Port")), QString());
}
