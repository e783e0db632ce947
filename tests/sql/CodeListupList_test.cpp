/*
 * Tests the candidate list of code completion and the scanner that finds the prefix and the nearby
 * words in a text. A list takes its match mode from an owner, filters candidates against a prefix
 * as they are added or as the prefix grows, and orders the rows that are left. The tests read
 * those rows back in order and compare them with the expected codes. The scanner is tested apart
 * from the list, with a table of texts.
 */
#include "sql/CodeListupList.h"

#include <gtest/gtest.h>

namespace {

// Supplies a fixed match mode; the text and the caret stay empty because these tests set the
// prefix on the list directly.
class TFakeOwner : public TCodeAssistOwner
{
public:
    explicit TFakeOwner(TCodeAssistMatchMode mode)
        : m_Mode(mode)
    {
    }
    QString CodeAssistText() const override { return QString(); }
    int CodeAssistSelStart() const override { return 0; }
    TCodeAssistMatchMode MatchMode() const override { return m_Mode; }

private:
    TCodeAssistMatchMode m_Mode;
};

// Reads through Item, so it sees the order of the matching rows, while Strings() keeps the order
// of adding.
QStringList Codes(const TCodeListupList &list)
{
    QStringList codes;
    for (int i = 0; i < list.Count(); ++i)
        codes << list.Item(i).Code;
    return codes;
}

} // namespace

TEST(CodeListupList, TypedPrefixNarrowsByMode)
{
    struct Case
    {
        TCodeAssistMatchMode mode;
        QStringList expected;
    };
    const Case cases[] = {
        { cammPrefixMatch, { "SELECT" } },
        { cammPartialMatch, { "X_SELECT", "SELECT" } },
        { cammPartialMatch_PrefixPriority, { "SELECT", "X_SELECT" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        TFakeOwner owner(c.mode);
        // Added under an empty prefix and narrowed letter by letter...
        TCodeListupList typed(&owner);
        for (const char *code : { "DELETE", "X_SELECT", "SELECT", "SET" })
            typed.Add(QString::fromLatin1(code));
        // "s" already drops DELETE, and "sel" drops SET. X_SELECT goes at the first letter in
        // prefix mode but stays in the partial modes. The rows come out in order without a call to
        // Sort, which the list filled under a whole prefix gets below.
        for (const char *letter : { "s", "e", "l" })
            typed.AddPrefix(QString::fromLatin1(letter));
        EXPECT_EQ(Codes(typed), c.expected);
        EXPECT_EQ(typed.Strings().size(), typed.Count());
        // ...or added under the whole prefix: the same rows. DELETE holds no
        // "sel" and matches in no mode.
        TCodeListupList added(&owner);
        added.SetPrefix(QStringLiteral("sel"));
        for (const char *code : { "DELETE", "X_SELECT", "SELECT", "SET" })
            added.Add(QString::fromLatin1(code));
        added.Sort();
        EXPECT_EQ(Codes(added), c.expected);
    }
}

TEST(CodeListupList, SortPutsExactThenPrefixThenOthersByAddingOrder)
{
    TFakeOwner owner(cammPartialMatch_PrefixPriority);
    TCodeListupList list(&owner);
    list.SetPrefix(QStringLiteral("id"));
    for (const char *code : { "USER_ID", "IDX", "ID", "PID", "Id2" })
        list.Add(QString::fromLatin1(code));
    list.Sort();
    // ID equals the prefix when case is ignored, IDX and Id2 start with it, and USER_ID and PID
    // only contain it. Within a group the order of adding holds.
    EXPECT_EQ(Codes(list), QStringList({ "ID", "IDX", "Id2", "USER_ID", "PID" }));
    // The string list keeps the order of adding.
    EXPECT_EQ(list.Strings(), QStringList({ "USER_ID", "IDX", "ID", "PID", "Id2" }));
    EXPECT_EQ(list.Item(0).AddIdx, 2);
}

TEST(CodeListupList, CommentMatchKeepsCandidateAndDuplicatesAreExact)
{
    TCodeListupList list;
    list.SetPrefix(QStringLiteral("cu"));
    list.Add(QStringLiteral("T_ORDER"), QStringLiteral("customer orders"), 2, QString());
    list.Add(QStringLiteral("T_ITEM"), QStringLiteral("items"), 2, QString());
    // T_ORDER does not contain "cu" but its comment "customer orders" does; T_ITEM matches in
    // neither.
    EXPECT_EQ(Codes(list), QStringList({ "T_ORDER" }));

    TCodeListupList dup;
    dup.Add(QStringLiteral("col1"));
    dup.Add(QStringLiteral("col1"), QStringLiteral("again"));
    // The second col1 is dropped although its comment differs. COL1 is kept, as duplicates are
    // compared with case.
    EXPECT_EQ(dup.Count(), 1);
    dup.Add(QStringLiteral("COL1"));
    EXPECT_EQ(Codes(dup), QStringList({ "col1", "COL1" }));

    // A code removed by narrowing may come back with the next request.
    dup.AddPrefix(QStringLiteral("x"));
    EXPECT_EQ(dup.Count(), 0);
    dup.Clear();
    dup.SetPrefix(QString());
    dup.Add(QStringLiteral("col1"));
    EXPECT_EQ(dup.Count(), 1);
    // After Clear the numbering starts again at 0, and the earlier col1 no longer counts as a
    // duplicate.
    EXPECT_EQ(dup.Item(0).AddIdx, 0);
}

TEST(CodeListupList, WordScanGivesPrefixAndNearestTokensFirst)
{
    struct Case
    {
        QString text;
        QString prefix;
        QStringList tokens;
    };
    const QString smile = QString::fromUtf16(u"\U0001F600");
    // Tokens come nearest to the end first, at most ten of them. A prefix needs a word that
    // touches the end: a trailing space or a number such as 12 gives none. The bracketed token
    // runs past the "]" of [d] and the one inside 'e]'. The emoji takes two UTF-16 units but stays
    // one token.
    const Case cases[] = {
        { "", "", {} },
        { "FROM t1, ", "", { ",", "t1", "FROM" } },
        { "a.b", "b", { "b", ".", "a" } },
        { "select se", "se", { "se", "select" } },
        { "select 12", "", { "12", "select" } },
        { QString::fromUtf16(u"日本語 ") + smile + "se", "se", { "se", smile, QString::fromUtf16(u"日本語") } },
        { QString::fromUtf16(u"表名"), QString::fromUtf16(u"表名"), { QString::fromUtf16(u"表名") } },
        { "x 'a b' [c [d] 'e]'] \"q", "", { "\"q", "[c [d] 'e]']", "'a b'", "x" } },
        { "`name", "name", { "name", "`" } },
        { "#tmp", "tmp", { "tmp", "#" } },
        { "1 2 3 4 5 6 7 8 9 10 11 12", "", { "12", "11", "10", "9", "8", "7", "6", "5", "4", "3" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString prefix;
        // The old entry must be gone afterwards, even for the empty text.
        QStringList tokens = { "stale" };
        ScanCodeAssistWords(c.text, prefix, tokens);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(tokens, c.tokens);
    }
}
