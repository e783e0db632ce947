#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A line difference between an original and a modified text, and the rules
// that keep the deleted lines of an editable difference view intact.

// The mark every line-number text ends in (a zero-width space), so that the
// kind of a line can be read from the character before it.
inline constexpr char16_t kDiffLineMarker = u'\u200B';

// Longest-common-subsequence line difference. Fills ssDiff with the lines of
// the difference (common lines as the modified text has them, then deleted
// lines from the original, added lines from the modified text) and
// ssDiffLineNo with one line-number text per line:
//   common  "%4d %4d  " + marker   (original and modified line numbers)
//   deleted "%4d      -" + marker  (original line number)
//   added   "%4d +" + marker       (modified line number)
// With bTrimSpace, blanks and control characters at either end of a line do
// not count; blanks inside a line always do. Within a changed region the
// deleted lines come before the added ones. Memory grows with the square
// root of the table, not the table: 20,000 lines a side stay in tens of MB.
void CompareStrings(const QStringList &ssOriginal, const QStringList &ssModified, QStringList &ssDiff,
    QStringList &ssDiffLineNo, bool bTrimSpace);

// The lines of a difference view as an editor holds them: each line carries
// its 1-based index into LineNo as built, or 0 for a line typed afterwards.
struct TDiffLines
{
    QStringList Lines;
    QList<int> Objects; // one per line
    QStringList LineNo; // the line-number texts as built
};

// The lines and their objects as CompareStrings built them.
TDiffLines BuildDiffLines(const QStringList &ssDiff, const QStringList &ssDiffLineNo);

// True when 1-based line nLine of the view is a deleted line of the original.
bool IsDeletedLine(const TDiffLines &Model, int nLine);

// The editing commands that can touch a deleted line; every other command
// (caret moves, copy, undo ...) is Other and always passes.
enum class TDiffEdit
{
    Backspace,
    DeleteChar,
    DeleteWord,
    DeleteLastWord,
    DeleteToLineStart,
    DeleteToLineEnd,
    DeleteLine,
    ClearAll,
    LineBreak,
    InsertLine,
    Char,
    ImeString,
    Cut,
    Paste,
    BlockIndent,
    BlockUnindent,
    Tab,
    ShiftTab,
    UpperCase,
    LowerCase,
    ToggleCase,
    TitleCase,
    String,
    CopyLineUp,
    CopyLineDown,
    MoveLineUp,
    MoveLineDown,
    Other,
};

// Caret and selection of the view, all 1-based. There is a selection when
// its start and end differ.
struct TDiffCaret
{
    int nX = 1;
    int nY = 1;
    int nSelStartX = 1;
    int nSelStartY = 1;
    int nSelEndX = 1;
    int nSelEndY = 1;
    bool bColumnMode = false;

    bool HasSelection() const { return nSelStartX != nSelEndX || nSelStartY != nSelEndY; }
};

// True when the command would change, join, move or copy over a deleted
// line; the view then drops the command.
bool TouchesDeletedLine(const TDiffLines &Model, TDiffEdit Command, const TDiffCaret &Caret);

// First and last line (1-based) that backspace, delete or cut should remove
// as whole lines: the selection runs from column 1 of line b to column 1 of a
// later line e in normal selection mode and no line b .. e - 1 is deleted.
// The view copies them first for cut.
std::optional<std::pair<int, int>> WholeLinesToDelete(
    const TDiffLines &Model, TDiffEdit Command, bool bEditable, const TDiffCaret &Caret);

// Removes lines nFirst .. nLast (1-based) with their objects, so every other
// line keeps its number text.
void DeleteWholeLines(TDiffLines &Model, int nFirst, int nLast);
