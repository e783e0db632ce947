/*
 * Checks plain text and decision functions for script editing without opening a window: line
 * breaks, comment marks, indents, keyword offers and the answer to a changed file. Inputs are
 * literals, mostly in tables whose rows run through one loop. The file-change test passes
 * callbacks in place of dialogs, so it can check which questions were asked as well as the result.
 */
#include "script/ui/ScriptEditorText.h"

#include <gtest/gtest.h>

TEST(ScriptEditorText, ConsoleTextMakesEveryBreakOneLineBreak)
{
    // The pair \r\n must give one break, not two, and a lone \r counts as a break even at the end
    // of the text.
    EXPECT_EQ(ConsoleText(QStringLiteral("a\r\nb\rc\nd\r")), QStringLiteral("a\nb\nc\nd\n"));
    // Output appended in three calls: "a", "b\n", "c" are the lines "ab" and "c".
    EXPECT_EQ(ConsoleText(QStringLiteral("a")) + ConsoleText(QStringLiteral("b\n")) + ConsoleText(QStringLiteral("c")),
        QStringLiteral("ab\nc"));
}

TEST(ScriptEditorText, CommentMarksOnLinesAndSelections)
{
    const QString n = QStringLiteral("\n");
    EXPECT_EQ(CommentScriptLines(QStringLiteral("a\nb\n"), n), QStringLiteral("//a\n//b\n"));
    // A selection ending inside a line still ends with a line break.
    EXPECT_EQ(CommentScriptLines(QStringLiteral("a\r\nb"), QStringLiteral("\r\n")), QStringLiteral("//a\r\n//b\r\n"));
    // Only a mark in the first column goes, and one per line: the indented //b stays and ////c
    // keeps its second pair.
    EXPECT_EQ(UncommentScriptLines(QStringLiteral("//a\n  //b\n////c"), n), QStringLiteral("a\n  //b\n//c\n"));

    const struct
    {
        TLineEdit Edit;
        const char *pLine;
        // Characters the line gains or, when negative, loses at its start. With width 4, six
        // leading spaces give -4 and leave two, while a leading tab is one character and gives -1.
        int nShift;
    } cases[] = {
        { CommentScriptLine(QStringLiteral("x")), "//x", 2 },
        { UncommentScriptLine(QStringLiteral("//x")), "x", -2 },
        { UncommentScriptLine(QStringLiteral("  //x")), "  //x", 0 },
        { IndentScriptLine(QStringLiteral("x"), false, 4), "\tx", 1 },
        { IndentScriptLine(QStringLiteral("x"), true, 3), "   x", 3 },
        { UnindentScriptLine(QStringLiteral("\t  x"), 4), "  x", -1 },
        { UnindentScriptLine(QStringLiteral("      x"), 4), "  x", -4 },
        { UnindentScriptLine(QStringLiteral(" x"), 4), "x", -1 },
        { UnindentScriptLine(QStringLiteral("x"), 4), "x", 0 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.Edit.sLine, QString::fromUtf8(c.pLine)) << c.pLine;
        EXPECT_EQ(c.Edit.nCaretShift, c.nShift) << c.pLine;
    }
}

TEST(ScriptEditorText, KeywordsAreOfferedUnlessAMemberIsTyped)
{
    const QStringList &ssKeywords = ScriptKeywords();
    ASSERT_EQ(ssKeywords.size(), 40);
    EXPECT_EQ(ssKeywords.first(), QStringLiteral("var"));
    EXPECT_EQ(ssKeywords.at(23), QStringLiteral("infinity"));
    EXPECT_EQ(ssKeywords.last(), QStringLiteral("NaN"));
    EXPECT_TRUE(OffersScriptKeywords({}));
    EXPECT_TRUE(OffersScriptKeywords({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral(".") }));
    // A dot in the first or second entry suppresses the keywords; in third place, as above, it
    // does not.
    EXPECT_FALSE(OffersScriptKeywords({ QStringLiteral("."), QStringLiteral("application") }));
    EXPECT_FALSE(OffersScriptKeywords({ QStringLiteral("ge"), QStringLiteral(".") }));
}

TEST(ScriptEditorText, FileChangeAnswers)
{
    QStringList ssAsked;
    const auto ask = [&ssAsked](const char *pName, bool bAnswer) {
        // The name is logged only when the callback is called, so a question that is skipped
        // leaves no trace.
        return [&ssAsked, pName, bAnswer] {
            ssAsked << QString::fromUtf8(pName);
            return bAnswer;
        };
    };
    // The discard question comes only after a yes to reloading a modified text; refusing it gives
    // fcaAskLater, while refusing the reload gives fcaKeep.
    const struct
    {
        TDetectFileChange Mode;
        bool bModified;
        bool bReload;
        bool bDiscard;
        TFileChangeAnswer Answer;
        const char *pAsked;
    } cases[] = {
        { dfcNoAction, true, true, true, fcaKeep, "" },
        { dfcReload, true, false, false, fcaReload, "" },
        { dfcDialog, false, true, false, fcaReload, "reload" },
        { dfcDialog, true, true, true, fcaReload, "reload discard" },
        { dfcDialog, true, true, false, fcaAskLater, "reload discard" },
        { dfcDialog, true, false, true, fcaKeep, "reload" },
    };
    for (const auto &c : cases) {
        // The rows share one log, so it must be emptied before each.
        ssAsked.clear();
        EXPECT_EQ(DecideFileChange(c.Mode, c.bModified, ask("reload", c.bReload), ask("discard", c.bDiscard)), c.Answer)
            << c.pAsked;
        EXPECT_EQ(ssAsked.join(u' '), QString::fromUtf8(c.pAsked));
    }
}
