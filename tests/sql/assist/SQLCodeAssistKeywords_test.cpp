/*
 * Checks which keywords the engine offers for a caret position, and in which order. Each text goes
 * through ScanCodeAssistWords for the typed prefix and the words before it, then through
 * CodeListup, and the entries with image index 6 are compared with the expected words. The options
 * steering the lists are global, so they are set before the call that should see them.
 */
#include "AssistTestSupport.h"
#include "sql/assist/SQLCodeAssist.h"

namespace {

class KeywordTest : public AssistOptionsTest
{
protected:
    // The keywords offered for a text whose caret is marked by '|'.
    QStringList Keywords(QString sText)
    {
        // CodeListup gets the whole text and a caret position counted from 1, while the word scan
        // sees only what stands left of the caret. For "select |" indexOf gives 7, the scan reads
        // 7 characters and CodeListup receives 8. A text without '|' would give -1, so each case
        // needs the marker.
        const qsizetype nCaret = sText.indexOf(u'|');
        sText.remove(nCaret, 1);
        QString sPrefix;
        QStringList ssPrefixes;
        ScanCodeAssistWords(QStringView(sText).left(nCaret), sPrefix, ssPrefixes);
        TCodeListupList list;
        m_Engine.CodeListup(sText, int(nCaret) + 1, mmPrefixMatch, list, sPrefix, ssPrefixes);
        return Codes(list, 6);
    }

    TSQLCodeAssist m_Engine;
};

TEST_F(KeywordTest, WordsFollowStatementClauseAndPreviousWord)
{
    const QString agg = "sum avg max min";
    // The typed prefix does not narrow the words: "select * fr|om emp" expects null, union and
    // nowait with the prefix fr. Order counts too, because whole lists are compared.
    const struct
    {
        const char *pszText;
        QString sWords;
    } cases[] = {
        { "|", "null select insert update delete with create alter drop merge" },
        { "select |", "null distinct " + agg + " union nowait" },
        { "select a |", "null from union nowait" },
        { "select a, |", "null " + agg + " union nowait" },
        { "select * from |", "null union nowait" },
        { "select * fr|om emp", "null union nowait" },
        { "select * from emp |", "null on where group order union nowait" },
        { "select distinct from |", "null from union nowait" },
        { "select * from emp group |", "null by union nowait" },
        { "select * from emp group by a |", "null order having union nowait" },
        { "select * from emp order by |", "null union nowait" },
        { "select * from emp order by a |", "null desc asc union nowait" },
        { "select * from emp union |", "null all select union nowait" },
        { "select * from emp where |", "null any in not between exists like " + agg + " union nowait" },
        { "select * from emp where a > |", "null " + agg + " union nowait" },
        { "select * from emp where a |", "null any in not and or group having order " + agg + " union nowait" },
        { "select * from emp having |", "null any in not between exists like " + agg + " union nowait" },
        // Parentheses do not count: the WHERE of the subquery is the clause.
        { "select * from (select * from t where a = 1) x |",
            "null any in not and or group having order " + agg + " union nowait" },
        { "insert |", "null into" },
        { "insert into |", "null" },
        { "insert into emp |", "null values select" },
        { "insert into emp select |", "null distinct " + agg + " union nowait" },
        { "update emp |", "null set" },
        { "update emp set a = 1 |", "null where" },
        { "update emp set a = 1 where |", "null any in not between exists like " + agg },
        { "update emp set a = 1 where b = |", "null " + agg },
        { "delete |", "null from" },
        { "delete from emp |", "null where" },
        { "delete from emp where b |", "null any in not and or " + agg },
        { "create |", "null table index synonym sequence user schema" },
        { "drop table |", "null" },
        { "merge into |", "null" },
        { "select e.|", "" },
        { "select 'unclosed |", "null from union nowait" },
    };
    for (const auto &c : cases) {
        // Splitting an empty string gives a list with one empty entry, so the case without words,
        // "select e.|", needs an empty list of its own.
        const QStringList expected = c.sWords.isEmpty() ? QStringList() : c.sWords.split(u' ');
        EXPECT_EQ(Keywords(c.pszText), expected) << c.pszText;
    }
}

TEST_F(KeywordTest, OptionsAndProcedureSource)
{
    GlobalOption().SqlAssistEnumKeyword = false;
    EXPECT_EQ(Keywords("select |"), QStringList({ "null" }));
    GlobalOption().SqlAssistEnumKeyword = true;

    GlobalOption().SqlFormatCaseKeyword = sfcUpperCase;
    EXPECT_EQ(Keywords("select a |"), QStringList({ "NULL", "FROM", "UNION", "NOWAIT" }));
    // Procedure mode stays on for the rest of the test, which is why the last check expects into
    // between from and union, a word missing from the same text above.
    m_Engine.SetIsProcedure(true);
    const QStringList upper = Keywords("|");
    EXPECT_TRUE(upper.contains("LOOP"));
    EXPECT_FALSE(upper.contains("loop"));

    GlobalOption().SqlFormatCaseKeyword = sfcLowerCase;
    const QStringList words = Keywords("|");
    EXPECT_EQ(words.mid(0, 12),
        QStringList({ "null", "select", "insert", "update", "delete", "with", "create", "alter", "drop", "merge", "or",
            "replace" }));
    // TYPE and ROWTYPE keep their capitals even with the lower-case option.
    EXPECT_EQ(words.mid(words.size() - 3), QStringList({ "goto", "TYPE", "ROWTYPE" }));
    EXPECT_EQ(words.count("in"), 1);
    EXPECT_EQ(Keywords("select a |"), QStringList({ "null", "from", "into", "union", "nowait" }));
}

} // namespace
