/*
 * Applies unified diffs to short lists of lines in two ways: a strict form that throws EPatchError
 * when a hunk cannot be read or placed, and a lenient form that leaves such hunks out. Tables of
 * cases go through RunCases, which splits the texts, calls one of the forms, and compares either
 * the joined result or the first line of the error. A separate test checks strict messages beyond
 * their first line.
 */
#include "core/Patch.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QStringList Lines(const char *text)
{
    // Splits at LF only and keeps empty parts, so a text ending in "\n" gives an empty last line.
    return QString::fromUtf8(text).split(u'\n');
}

const char *const kSource = "a\nb\nc\nd\ne";

struct TPatchCase
{
    const char *name;
    const char *source;
    const char *patch;
    // The expected lines joined by "|"; an empty line shows as two bars in a row, as in "a||B|c".
    const char *result; // nullptr: fails
    const char *message = nullptr; // first line of the message, when it fails
};

void RunCases(const std::vector<TPatchCase> &cases, bool bStrict)
{
    for (const TPatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList source = Lines(c.source);
        // Compared at the end of the loop, after a return as well as after a throw, to show that
        // the caller's list is left alone.
        const QStringList before = source;
        try {
            const QStringList result
                = bStrict ? ApplyUnifiedDiffStrict(source, Lines(c.patch)) : ApplyUnifiedDiff(source, Lines(c.patch));
            if (c.result)
                EXPECT_EQ(result.join(u'|'), QString::fromUtf8(c.result));
            else
                ADD_FAILURE() << "applied: " << result.join(u'|').toStdString();
        } catch (const EPatchError &e) {
            // A failing row needs its message: fromUtf8(nullptr) gives a null string, which equals
            // only an empty first line.
            if (c.result)
                ADD_FAILURE() << e.what();
            else
                EXPECT_EQ(e.Message().split(QStringLiteral("\r\n")).first(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(source, before);
    }
}

TEST(Patch, StrictFormAppliesOrExplains)
{
    const std::vector<TPatchCase> cases = {
        { "bare patch", kSource, "@@ -2,2 +2,2 @@\n b\n-c\n+C", "a|b|C|d|e" },
        { "fenced with file headers", kSource,
            "Here is the change:\n```diff\n--- a/doc.kqer\n+++ b/doc.kqer\n@@ -2,2 +2,2 @@\n b\n-c\n+C\n```",
            "a|b|C|d|e" },
        { "trailing blanks ignored, source kept", "a\nb  \nc", "@@ -1 +1 @@\n b\n-c\t\n+C", "a|b  |C" },
        { "no-newline remark ignored", kSource, "@@ -5 +5 @@\n-e\n+E\n\\ No newline at end of file", "a|b|c|d|E" },
        { "two hunks in order", kSource, "@@ -1 +1 @@\n-a\n+A\n@@ -4 +4 @@\n d\n-e", "A|b|c|d" },
        { "empty line matches empty source line", "a\n\nb\nc", "@@ -1,3 +1,3 @@\n a\n\n-b\n+B\n\n\n", "a||B|c" },
        { "context found twice, hint picks the second", "x\ny\nx\ny", "@@ -3,2 +3,2 @@\n x\n-y\n+Y", "x|y|x|Y" },
        { "context found twice, no usable hint", "x\ny\nx\ny", "@@ -9,2 +9,2 @@\n x\n-y\n+Y", nullptr,
            "1 番目のハンクを適用できません。コンテキスト行と削除行に一致する箇所が 2 "
            "箇所あり、どこに適用するか決められません。" },
        { "second hunk before the first", kSource, "@@ -4 +4 @@\n-d\n+D\n@@ -1 +1 @@\n-a\n+A", nullptr,
            "2 番目のハンクを適用できません。コンテキスト行と削除行に一致する箇所が現在のソースにありません。" },
        { "no hunk", kSource, "--- a\n+++ b\n just text", nullptr, "パッチにハンクがありません。" },
        { "only added lines", kSource, "@@ -1 +1 @@\n+new", nullptr,
            "1 番目のハンクに、コンテキスト行 (空白で始まる行) も削除行 (\"-\" で始まる行) もありません。" },
        { "line with another first character", kSource, "@@ -1 +1 @@\n a\n*b", nullptr,
            "1 番目のハンクに解釈できない行があります: *b" },
    };
    RunCases(cases, true);
}

TEST(Patch, StrictMessagesAreWholeAndJoinedByCrLf)
{
    try {
        ApplyUnifiedDiffStrict(Lines(kSource), Lines("no hunk here"));
        FAIL();
    } catch (const EPatchError &e) {
        EXPECT_EQ(e.Message(),
            QStringLiteral("パッチにハンクがありません。\r\nユニファイド形式 (unified diff) で、\"@@\" "
                           "で始まる行に続けて変更内容を指定してください。"));
    }
    try {
        ApplyUnifiedDiffStrict(Lines(kSource), Lines("@@ -1 +1 @@\n-zz\n+y"));
        FAIL();
    } catch (const EPatchError &e) {
        EXPECT_EQ(e.Message().split(QStringLiteral("\r\n")).value(1), QStringLiteral("ハンクの先頭行: zz"));
        // Two separators mean exactly three lines.
        EXPECT_EQ(e.Message().count(QStringLiteral("\r\n")), 2);
    }
}

TEST(Patch, LenientFormPlacesWhatItCanAndDropsTheRest)
{
    const std::vector<TPatchCase> cases = {
        { "header without counts", kSource, "@@ -2 +2 @@\n-b\n+B", "a|B|c|d|e" },
        { "two blanks after @@ skip the hunk", kSource, "@@  -2 +2 @@\n-b\n+B", "a|b|c|d|e" },
        { "empty line ends the hunk", kSource, "@@ -2,3 +2,3 @@\n-b\n+B\n\n-c\n+C", "a|B|c|d|e" },
        { "pure insertion at its line", kSource, "@@ -3,0 +3,1 @@\n+new", "a|b|new|c|d|e" },
        { "hunk matching nowhere is dropped", kSource, "@@ -1 +1 @@\n-zz\n+y\n@@ -4 +4 @@\n-d\n+D", "a|b|c|D|e" },
        { "stated line wrong, found later", kSource, "@@ -1 +1 @@\n-d\n+D", "a|b|c|D|e" },
        // Each source line is copied once, even when hunks come in reverse order.
        { "hunks in reverse order", kSource, "@@ -4 +4 @@\n-d\n+D\n@@ -1 +1 @@\n-a\n+A", "a|b|c|D|e" },
        { "lines of other kinds ignored", kSource, "@@ -2 +2 @@\n b\n?what\n-c\n+C", "a|b|C|d|e" },
    };
    RunCases(cases, false);
}

} // namespace
