#pragma once

#include "settings/OptionTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the script editor window does to its text and file, without the
// window: console output, comment marks, indentation, the code-assist
// keywords and the answer to a file changed on disk.

// Output for the console: every CR LF, CR and LF as one line break, so that
// appended at the console's end the first line continues its last line and
// a trailing break starts the next output on a new line.
QString ConsoleText(const QString &sText);

// "//" before every line of a selection (a trailing line break ends the last
// line, not one more), each line then followed by sBreak.
QString CommentScriptLines(const QString &sSelected, const QString &sBreak);
// The reverse: "//" removed where a line starts with it (no blanks skipped).
QString UncommentScriptLines(const QString &sSelected, const QString &sBreak);
// One line's change and how far its caret moves.
struct TLineEdit
{
    QString sLine;
    int nCaretShift = 0;
};
TLineEdit CommentScriptLine(const QString &sLine);
TLineEdit UncommentScriptLine(const QString &sLine);
// A tab, or nTabWidth spaces, before the line.
TLineEdit IndentScriptLine(const QString &sLine, bool bSpaces, int nTabWidth);
// A leading tab removed, else up to nTabWidth leading spaces.
TLineEdit UnindentScriptLine(const QString &sLine, int nTabWidth);

// The words offered by code assist, in their order.
const QStringList &ScriptKeywords();
// True unless one of the two nearest preceding tokens is ".".
bool OffersScriptKeywords(const QStringList &ssPrefixes);

// What happens when the file's time stamp differs from the one kept.
enum TFileChangeAnswer
{
    fcaKeep, // nothing read; the new time stamp is stored
    fcaReload, // read the file again, then store the time stamp
    fcaAskLater, // nothing read, the old time stamp kept: asked again
};
// bAskReload asks whether to read the changed file; bAskDiscard whether the
// edits may be lost (asked only for a modified script).
TFileChangeAnswer DecideFileChange(TDetectFileChange Mode, bool bModified, const std::function<bool()> &fnAskReload,
    const std::function<bool()> &fnAskDiscard);
