/*
 * Checks how a table comment is split into a name and a remark, and which text joins the two
 * again. Both depend on global options: a bit mask of separator characters, whose top bits turn on
 * a regular expression, and the text of that expression. The fixture saves these options, sets
 * known ones for each test and puts the old ones back afterwards.
 */
#include "core/VelqError.h"
#include "db/connection/DBCommentMode.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Two groups give name and remark: "name(remark)" yields "name" and "remark".
const QString kDefaultPattern = QStringLiteral("(.*)\\((.*)\\)");

class DBCommentModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options are global to the process, so the values found here are kept for TearDown;
        // otherwise later tests would run with this test's settings.
        m_nSeparator = GlobalOption().TableCommentSeparator;
        m_sPattern = GlobalOption().TableCommentSeparatorRegExText;
        SetOptions(7, kDefaultPattern);
    }
    void TearDown() override { SetOptions(m_nSeparator, m_sPattern); }

    static void SetOptions(quint32 nSeparator, const QString &sPattern)
    {
        GlobalOption().TableCommentSeparator = nSeparator;
        GlobalOption().TableCommentSeparatorRegExText = sPattern;
    }
    static std::pair<QString, QString> Split(const QString &sText)
    {
        // Both parts start with text, so a split that leaves one of them unset shows up as "left"
        // or "over".
        std::pair<QString, QString> parts { QStringLiteral("left"), QStringLiteral("over") };
        SplitDBComment(sText, parts.first, parts.second);
        return parts;
    }

private:
    quint32 m_nSeparator = 0;
    QString m_sPattern;
};

using TParts = std::pair<QString, QString>;

TEST_F(DBCommentModeTest, SplitRule)
{
    const struct
    {
        // As the cases show, 1 is tab, 2 line break, 4 colon, 8 comma and 16 semicolon. The
        // earliest enabled character in the text splits, whatever its bit: 8 | 16 cuts "a;b,c" at
        // the semicolon. Just one character is removed, so a CR LF pair leaves its LF at the start
        // of the remark.
        quint32 nSeparator;
        QString sText;
        TParts Expected;
    } cases[] = {
        { 7, QStringLiteral("名前:備考"), { QStringLiteral("名前"), QStringLiteral("備考") } },
        { 7, QStringLiteral("名前だけ"), { QStringLiteral("名前だけ"), QString() } },
        { 7, QStringLiteral("a\tb:c"), { QStringLiteral("a"), QStringLiteral("b:c") } },
        { 7, QStringLiteral("a,b"), { QStringLiteral("a,b"), QString() } },
        { 8 | 16, QStringLiteral("a;b,c"), { QStringLiteral("a"), QStringLiteral("b,c") } },
        { 3, QStringLiteral("名前\r\n備考"), { QStringLiteral("名前"), QStringLiteral("\n備考") } },
        { 0xF0000000, QStringLiteral("name(remark)"), { QStringLiteral("name"), QStringLiteral("remark") } },
        { 0xF0000000, QStringLiteral("plain"), { QStringLiteral("plain"), QString() } },
        // A separator found wins over the pattern; none found falls back to it.
        { 0xF0000004, QStringLiteral("a:b(c)"), { QStringLiteral("a"), QStringLiteral("b(c)") } },
        { 0xF0000004, QStringLiteral("b(c)"), { QStringLiteral("b"), QStringLiteral("c") } },
        { 0, QStringLiteral("a:b(c)"), { QStringLiteral("a:b(c)"), QString() } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sText.toStdString());
        // Only the mask changes from case to case; the pattern stays the default set in SetUp.
        GlobalOption().TableCommentSeparator = c.nSeparator;
        EXPECT_EQ(Split(c.sText), c.Expected);
    }

    // A comment that does not match keeps nothing of the previous match.
    GlobalOption().TableCommentSeparator = 0xF0000000;
    EXPECT_EQ(Split(QStringLiteral("x(y)")), TParts(QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_EQ(Split(QStringLiteral("no match")), TParts(QStringLiteral("no match"), QString()));
    EXPECT_EQ(DBCommentLName(QStringLiteral("name(remark)")), QStringLiteral("name"));
    EXPECT_EQ(DBCommentRemark(QStringLiteral("name(remark)")), QStringLiteral("remark"));

    // Case-insensitive and multi-line.
    SetOptions(0xF0000000, QStringLiteral("^name=(.*)$"));
    // This pattern has a single group, so only the name part is checked.
    EXPECT_EQ(Split(QStringLiteral("x\nNAME=顧客\ny")).first, QStringLiteral("顧客"));
}

TEST_F(DBCommentModeTest, JoinerIsTheFirstSeparatorEnabled)
{
    // Line break comes first, then colon, comma and semicolon; tab is what remains. So 7, which
    // enables tab, line break and colon, joins with a line break, and a mask with none of these
    // bits still gives a tab.
    const std::pair<quint32, const char *> cases[] = {
        { 7, "\r\n" },
        { 2, "\r\n" },
        { 4 | 8, ":" },
        { 8 | 16, "," },
        { 16, ";" },
        { 1, "\t" },
        { 0, "\t" },
        { 0xF0000000, "\t" },
    };
    for (const auto &[nSeparator, sJoiner] : cases) {
        GlobalOption().TableCommentSeparator = nSeparator;
        EXPECT_EQ(DBCommentJoiner(), QLatin1String(sJoiner)) << nSeparator;
    }
}

TEST_F(DBCommentModeTest, PatternThatDoesNotCompileRaisesEachTime)
{
    SetOptions(0xF0000000, QStringLiteral("(name"));
    // The second pass shows that a failed compile is not kept and then used as if it were good.
    for (int i = 0; i < 2; ++i) {
        try {
            Split(QStringLiteral("name(x)"));
            ADD_FAILURE() << "a broken pattern was used";
        } catch (const EVelqError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("missing closing parenthesis"))) << e.what();
            // The pattern "(name" has five characters, so offset 5 is its end, where the
            // parenthesis is missed.
            EXPECT_TRUE(e.Message().contains(QLatin1String("offset 5"))) << e.what();
        }
    }
    // Changing the option text alone must be enough to recover: the next split compiles the new
    // pattern.
    GlobalOption().TableCommentSeparatorRegExText = kDefaultPattern;
    EXPECT_EQ(Split(QStringLiteral("a(b)")), TParts(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(TableCommentSeparatorRegEx().pattern(), kDefaultPattern);
    EXPECT_TRUE(TableCommentSeparatorRegEx().patternOptions() & QRegularExpression::CaseInsensitiveOption);
}

} // namespace
