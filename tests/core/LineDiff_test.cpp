/*
 * Checks line comparison and the rules for editing its result. CompareStrings fills two parallel
 * lists, row texts and number texts, where a sign before the marker tells added from deleted rows.
 * Its output is held against fixed expectations, a plain full-table algorithm on random pairs, and
 * the effect of applying it as a patch. The editing tests build a seven-line model from one small
 * diff and check which commands are refused near deleted lines and which selections can be removed
 * as whole lines.
 */
#include "core/LineDiff.h"
#include "core/Patch.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

QStringList Lines(const char *text)
{
    // An empty string means no lines at all; split would return one empty line for it.
    return *text ? QString::fromUtf8(text).split(u',') : QStringList();
}

// "◊" in the expectations stands for the marker.
std::string Shown(const QStringList &diff, const QStringList &numbers)
{
    QStringList rows;
    for (int i = 0; i < diff.size(); ++i)
        rows << QString(numbers.at(i)).replace(QChar(kDiffLineMarker), u'◊') + u'|' + diff.at(i);
    return rows.join(u'\n').toStdString();
}

// The whole (n + 1) x (m + 1) table and the walk back, as plainly as they go.
void ReferenceCompare(const QStringList &ssOriginal, const QStringList &ssModified, QStringList &ssDiff,
    QStringList &ssNumbers, bool bTrim)
{
    // Trimming is applied to copies used for comparing, so the rows written out keep their blanks.
    // A matched row shows the modified text, whose end blanks may differ from the original's.
    QStringList a = ssOriginal;
    QStringList b = ssModified;
    if (bTrim) {
        for (QString &s : a)
            s = s.trimmed();
        for (QString &s : b)
            s = s.trimmed();
    }
    const int n = int(a.size());
    const int m = int(b.size());
    // t[i][j] is the length of the longest common subsequence of the first i original and the
    // first j modified lines. Row 0 and column 0 stay zero for the empty prefixes.
    std::vector<std::vector<int>> t(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    ssDiff.clear();
    ssNumbers.clear();
    const QString z { QChar(kDiffLineMarker) };
    int i = n;
    int j = m;
    // Walks from the end of both texts to the start, hence the prepending. It goes on until both
    // indexes are zero, so leftover leading lines of either side are still written.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
            ssDiff.prepend(ssModified[j - 1]);
            ssNumbers.prepend(QString::asprintf("%4d %4d  ", i, j) + z);
            --i;
            --j;
        } else if (j > 0 && (i == 0 || t[i][j - 1] >= t[i - 1][j])) {
            // On a tie the added line is taken first, which puts it below the deleted ones because
            // rows are prepended. For a,b against b,a, t[2][1] and t[1][2] are both 1, so the
            // added a is written last, b matches, and the deleted a ends up on top.
            ssDiff.prepend(ssModified[j - 1]);
            ssNumbers.prepend(QString::asprintf("%4d +", j) + z);
            --j;
        } else {
            ssDiff.prepend(ssOriginal[i - 1]);
            ssNumbers.prepend(QString::asprintf("%4d      -", i) + z);
            --i;
        }
    }
}

TEST(LineDiffTest, Goldens)
{
    struct TCase
    {
        const char *name;
        const char *original;
        const char *modified;
        bool trim;
        const char *shown;
    };
    const TCase cases[] = {
        { "two lines replaced", "a,b,c,d", "a,x,y,d", true,
            "   1    1  ◊|a\n   2      -◊|b\n   3      -◊|c\n   2 +◊|x\n   3 +◊|y\n   4    4  ◊|d" },
        { "identical", "a,b", "a,b", true, "   1    1  ◊|a\n   2    2  ◊|b" },
        { "empty original", "", "p,q", true, "   1 +◊|p\n   2 +◊|q" },
        { "empty modified", "p", "", true, "   1      -◊|p" },
        { "both empty", "", "", true, "" },
        { "ends trimmed, modified text shown", " a\t,b", "a  ,b", true, "   1    1  ◊|a  \n   2    2  ◊|b" },
        { "inner blanks count", "a b", "a  b", true, "   1      -◊|a b\n   1 +◊|a  b" },
        { "no trim: end blanks count", "a", "a ", false, "   1      -◊|a\n   1 +◊|a " },
        { "case counts", "A", "a", true, "   1      -◊|A\n   1 +◊|a" },
        { "ties walk back through the added line", "a,b", "b,a", true, "   1      -◊|a\n   2    1  ◊|b\n   2 +◊|a" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList diff { QStringLiteral("stale") };
        QStringList numbers { QStringLiteral("stale") };
        CompareStrings(Lines(c.original), Lines(c.modified), diff, numbers, c.trim);
        EXPECT_EQ(Shown(diff, numbers), c.shown);
    }
}

// Random pairs over a small alphabet, so that ties, repeats and long changed
// runs all occur; every result must equal the full table's, and as a patch
// it must turn the original into the modified text.
TEST(LineDiffTest, RandomPairsMatchTheFullTableAndPatch)
{
    // The fixed seed repeats the same pairs on each run, so a failure can be reproduced.
    std::mt19937 random(170);
    const QStringList words { "a", "b", "c", " a", "b  ", "d" };
    auto text = [&](int nMax) {
        QStringList lines;
        const int n = int(random() % unsigned(nMax + 1));
        for (int i = 0; i < n; ++i)
            lines << words[int(random() % unsigned(words.size()))];
        return lines;
    };
    for (int nPair = 0; nPair < 2000; ++nPair) {
        const QStringList original = text(nPair % 3 == 0 ? 40 : 8);
        const QStringList modified = text(nPair % 3 == 0 ? 40 : 8);
        const bool bTrim = nPair % 2 == 0;
        QStringList diff, numbers, refDiff, refNumbers;
        CompareStrings(original, modified, diff, numbers, bTrim);
        ReferenceCompare(original, modified, refDiff, refNumbers, bTrim);
        ASSERT_EQ(Shown(diff, numbers), Shown(refDiff, refNumbers))
            << original.join(u',').toStdString() << " -> " << modified.join(u',').toStdString();
        if (bTrim || original.isEmpty())
            continue;
        QStringList patch { "--- a", "+++ b",
            QStringLiteral("@@ -1,%1 +%2,%3 @@").arg(original.size()).arg(modified.isEmpty() ? 0 : 1).arg(modified.size()) };
        for (int i = 0; i < diff.size(); ++i) {
            // The marker is the last character, so the one before it is the sign: plus or minus,
            // or a blank on a kept row.
            const QChar kind = numbers[i].at(numbers[i].size() - 2);
            patch << (kind == u'-' ? u'-' : kind == u'+' ? u'+' : u' ') + diff[i];
        }
        ASSERT_EQ(ApplyUnifiedDiffStrict(original, patch), modified) << patch.join(u'\n').toStdString();
    }
}

// a,b,c,d -> a,x,y,d: 1 a, 2 -b, 3 -c, 4 +x, 5 +y, 6 d, and a typed line 7.
TDiffLines Model()
{
    QStringList diff, numbers;
    CompareStrings(Lines("a,b,c,d"), Lines("a,x,y,d"), diff, numbers, true);
    TDiffLines model = BuildDiffLines(diff, numbers);
    model.Lines << QStringLiteral("typed");
    // Objects must stay as long as Lines. LineNo gets no entry here, so the typed line adds no
    // number text.
    model.Objects << 0;
    return model;
}

TDiffCaret At(int x, int y)
{
    TDiffCaret caret;
    // Equal start and end mean no selection. Columns and lines count from 1.
    caret.nX = caret.nSelStartX = caret.nSelEndX = x;
    caret.nY = caret.nSelStartY = caret.nSelEndY = y;
    return caret;
}

TDiffCaret Selected(int x1, int y1, int x2, int y2, bool bColumn = false)
{
    TDiffCaret caret = At(x2, y2);
    caret.nSelStartX = x1;
    caret.nSelStartY = y1;
    caret.bColumnMode = bColumn;
    return caret;
}

TEST(LineDiffTest, DeletedLines)
{
    const TDiffLines model = Model();
    QString kinds;
    for (int nLine = 0; nLine <= 8; ++nLine)
        kinds += IsDeletedLine(model, nLine) ? u'D' : u'.';
    EXPECT_EQ(kinds.toStdString(), "..DD.....");
}

TEST(LineDiffTest, CommandsTouchingDeletedLines)
{
    const TDiffLines model = Model();
    struct TCase
    {
        const char *name;
        TDiffEdit command;
        TDiffCaret caret;
        bool refused;
    };
    const TCase cases[] = {
        { "backspace at column 1 below a deleted line", TDiffEdit::Backspace, At(1, 4), true },
        { "backspace inside the line below", TDiffEdit::Backspace, At(2, 4), false },
        { "delete last word at column 1 below", TDiffEdit::DeleteLastWord, At(1, 4), true },
        { "delete at the line end above a deleted line", TDiffEdit::DeleteChar, At(2, 1), true },
        { "delete word at the line end above", TDiffEdit::DeleteWord, At(2, 1), true },
        { "delete inside the line above", TDiffEdit::DeleteChar, At(1, 1), false },
        { "typing on a deleted line", TDiffEdit::Char, At(1, 2), true },
        { "pasting on an added line", TDiffEdit::Paste, At(1, 4), false },
        { "caret moves pass everywhere", TDiffEdit::Other, At(1, 2), false },
        { "move up below a deleted line", TDiffEdit::MoveLineUp, At(1, 4), true },
        { "copy up below a deleted line", TDiffEdit::CopyLineUp, At(1, 4), true },
        { "move down above a deleted line", TDiffEdit::MoveLineDown, At(1, 1), true },
        { "copy down among added lines", TDiffEdit::CopyLineDown, At(1, 4), false },
        { "clear all", TDiffEdit::ClearAll, At(1, 7), true },
        { "selection over a deleted line", TDiffEdit::UpperCase, Selected(1, 5, 1, 3), true },
        { "selection clear of deleted lines", TDiffEdit::Cut, Selected(1, 4, 2, 7), false },
        { "typed line", TDiffEdit::Backspace, At(3, 7), false },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TouchesDeletedLine(model, c.command, c.caret), c.refused);
    }
}

TEST(LineDiffTest, WholeLines)
{
    struct TCase
    {
        const char *name;
        TDiffEdit command;
        bool editable;
        TDiffCaret caret;
        const char *lines; // after removal; nullptr: not handled
    };
    const TCase cases[] = {
        { "delete two whole added lines", TDiffEdit::DeleteChar, true, Selected(1, 4, 1, 6), "a,b,c,d,typed" },
        { "backspace on lines selected upwards", TDiffEdit::Backspace, true, Selected(1, 6, 1, 4), "a,b,c,d,typed" },
        { "cut the last lines", TDiffEdit::Cut, true, Selected(1, 5, 1, 8), "a,b,c,x" },
        { "a deleted line inside", TDiffEdit::DeleteChar, true, Selected(1, 1, 1, 3), nullptr },
        { "not from column 1", TDiffEdit::DeleteChar, true, Selected(2, 4, 1, 6), nullptr },
        { "column selection", TDiffEdit::DeleteChar, true, Selected(1, 4, 1, 6, true), nullptr },
        { "read-only view", TDiffEdit::DeleteChar, false, Selected(1, 4, 1, 6), nullptr },
        { "other commands", TDiffEdit::Char, true, Selected(1, 4, 1, 6), nullptr },
        { "no selection", TDiffEdit::DeleteChar, true, At(1, 4), nullptr },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TDiffLines model = Model();
        const auto range = WholeLinesToDelete(model, c.command, c.editable, c.caret);
        ASSERT_EQ(range.has_value(), c.lines != nullptr);
        if (!range)
            continue;
        const QStringList numbersBefore = model.LineNo;
        DeleteWholeLines(model, range->first, range->second);
        EXPECT_EQ(model.Lines.join(u',').toStdString(), c.lines);
        // The remaining lines keep their number texts.
        ASSERT_EQ(model.Objects.size(), model.Lines.size());
        // The list is compared whole, so removing lines must neither shorten it nor shift its
        // entries.
        EXPECT_EQ(model.LineNo, numbersBefore);
        EXPECT_TRUE(IsDeletedLine(model, 2));
    }
}

} // namespace
