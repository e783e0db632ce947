// The vi emulation of TCodeAssistEditor: in normal and visual modes typed
// characters collect into commands (count, motion or operator) that run on
// the editor's command layer, so the key macro sees what they do.
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorTextOps.h"

#include <QLoggingCategory>

// Each collected command goes to the debug output; off unless enabled
// (QT_LOGGING_RULES="velq.sqleditor.vim.debug=true").
Q_LOGGING_CATEGORY(lcVimCommand, "velq.sqleditor.vim", QtInfoMsg)

namespace {

// Bookmarks 0 to 9 are Scintilla markers from this number on, drawn as
// their digit.
constexpr int kBookMarkMarker0 = 10;

const QString kNotImplemented = QStringLiteral("<<< NOT IMPLEMENTED >>>");
const QString kMarkDigitsOnly = QStringLiteral("<<< MARK SUPPORT IS 0-9 ONLY >>>");

// Commands that only move the caret: in visual modes they start from the
// caret the user moves, not from the shown selection.
bool IsCaretMotion(int nCommand)
{
    return (nCommand >= ecLeft && nCommand <= ecGotoXY) || (nCommand >= ecSelLeft && nCommand <= ecSelEditorBottom)
           || (nCommand >= ecGotoMarker0 && nCommand <= ecGotoMarker9);
}

// Motions that repeat an editor command count times.
struct TVimMotion
{
    const char16_t *sCommand;
    int nCommand;
    bool bCounted;
};

const TVimMotion kVimMotions[] = {
    { u"^", ecLineStart, false },
    { u"$", ecLineEnd, false },
    { u"h", ecLeft, true },
    { u"j", ecDown, true },
    { u"gj", ecDown, true },
    { u"k", ecUp, true },
    { u"gk", ecUp, true },
    { u"l", ecRight, true },
    { u"H", ecEditorTop, true },
    { u"L", ecEditorBottom, true },
    { u"w", ecWordRight, true },
    { u"W", ecWordRight, true },
    { u"b", ecWordLeft, true },
    { u"B", ecWordLeft, true },
};

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

} // namespace

// ---- mode and state --------------------------------------------------------

void TCodeAssistEditor::SetVimKeyEnable(bool bEnable)
{
    m_bVimKeyEnable = bEnable;
    if (bEnable)
        SetVimMode(vmNormal);
}

void TCodeAssistEditor::SetVimMode(TVimMode mode)
{
    if (mode == vmVisualLine && m_VimMode != vmVisualLine)
        m_nVimLineSelCaretPos = -1;
    m_VimMode = mode;
    m_sVimCommandLast = m_sVimCommand;
    m_sVimCommandTimesLast = m_sVimCommandTimes;
    m_sVimCommand.clear();
    m_sVimCommandTimes.clear();
    if (!m_VimCallbackEvent)
        return;
    QString sText;
    switch (mode) {
    case vmNormal:
        break;
    case vmInput:
        sText = overwriteMode() ? QStringLiteral("-- REPLACE --") : QStringLiteral("-- INSERT --");
        break;
    case vmVisual:
        sText = QStringLiteral("-- VISUAL --");
        break;
    case vmVisualLine:
        sText = QStringLiteral("-- VISUAL LINE --");
        break;
    case vmCommand:
        sText = QStringLiteral("<<< COMMAND MODE IS NOT IMPLEMENTED >>>");
        break;
    }
    m_VimCallbackEvent(this, vcaStatusText, sText);
    if (mode == vmCommand)
        m_VimMode = vmNormal;
}

bool TCodeAssistEditor::IsVimVisual() const
{
    return m_VimMode == vmVisual || m_VimMode == vmVisualLine;
}

int TCodeAssistEditor::VimCount() const
{
    bool bOk = false;
    const int n = m_sVimCommandTimes.toInt(&bOk);
    return bOk && n > 0 ? n : 1;
}

void TCodeAssistEditor::VimClear()
{
    m_sVimCommand.clear();
    m_sVimCommandTimes.clear();
}

void TCodeAssistEditor::VimRemember()
{
    m_sVimCommandLast = m_sVimCommand;
    m_sVimCommandTimesLast = m_sVimCommandTimes;
    VimClear();
}

void TCodeAssistEditor::VimRaise(TVimCallbackAction action)
{
    if (m_VimCallbackEvent)
        m_VimCallbackEvent(this, action, QString());
}

void TCodeAssistEditor::VimStatus(const QString &sText)
{
    if (m_VimCallbackEvent)
        m_VimCallbackEvent(this, vcaStatusText, sText);
}

// A count above the text's length plus one cannot move further than that, so
// it stops growing there: every counted command ends at once.
void TCodeAssistEditor::VimAppendCount(QChar ch)
{
    const qint64 nCap = qint64(IndexFromSciPos(int(SendScintilla(SCI_GETLENGTH)))) + 1;
    const QString sTimes = m_sVimCommandTimes + ch;
    m_sVimCommandTimes = sTimes.size() > 18 || sTimes.toLongLong() > nCap ? QString::number(nCap) : sTimes;
}

// ---- keys and characters ---------------------------------------------------

bool TCodeAssistEditor::VimCharInput(const QString &sChar)
{
    if (!m_bVimKeyEnable || m_VimMode == vmInput)
        return false;
    if (m_VimMode == vmCommand)
        return true;
    if (sChar.size() == 1) {
        const char16_t u = sChar[0].unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == 0x1B || u == u' ')
            return false;
    }
    TUpdateBracket bracket(*this);
    VimCommandChar(sChar);
    if (IsVimVisual())
        VimApplyVisual(VimRealCaret());
    return true;
}

void TCodeAssistEditor::VimCommandChar(const QString &sChar)
{
    const QChar ch = sChar.size() == 1 ? sChar[0] : QChar();
    if (ch == u'0' && m_sVimCommand.isEmpty() && m_sVimCommandTimes.isEmpty()) {
        m_sVimCommand = sChar;
    } else if (IsAsciiDigit(ch) && m_sVimCommand.isEmpty()) {
        VimAppendCount(ch);
    } else if (ch == u'.' && m_sVimCommand.isEmpty()) {
        m_sVimCommand = m_sVimCommandLast;
        m_sVimCommandTimes = m_sVimCommandTimesLast;
    } else {
        m_sVimCommand += sChar;
    }
    qCDebug(lcVimCommand).noquote() << QStringLiteral("VIコマンド:") + m_sVimCommand;

    VimPass1();
    if (!m_sVimCommand.isEmpty() && IsVimVisual())
        VimPass2();
    if (!m_sVimCommand.isEmpty() && m_VimMode == vmNormal)
        VimPass3();
    if (m_sVimCommand.size() >= 2)
        VimClear();
}

void TCodeAssistEditor::VimEscape()
{
    // The pulldown's keys do not reach it under vi, and normal mode types
    // nothing it could narrow: it closes with input mode.
    PulldownClose();
    if (m_VimMode == vmInput && Col() > 0)
        CommandProcessor(ecLeft);
    if (IsVimVisual())
        VimCollapseSelection();
    SetVimMode(vmNormal);
}

void TCodeAssistEditor::VimBeforeKeyCommand(int nCommand)
{
    if (m_bVimKeyEnable && IsCaretMotion(nCommand))
        VimCollapseSelection();
}

void TCodeAssistEditor::VimKeyDownSelection()
{
    if (m_bVimKeyEnable && IsVimVisual())
        VimApplyVisual(VimRealCaret());
}

// ---- visual selection ------------------------------------------------------

// While the whole-line selection stands as it was set, the caret the user
// moves is the one kept aside; a motion empties the selection first.
int TCodeAssistEditor::VimRealCaret() const
{
    const int nPos = int(SendScintilla(SCI_GETCURRENTPOS));
    const int nAnchor = int(SendScintilla(SCI_GETANCHOR));
    if (m_VimMode == vmVisualLine && nPos == m_nVimLineSelCaretPos && nAnchor == m_nVimLineSelAnchorPos
        && nPos != nAnchor)
        return m_nVimLineCaretPos;
    return nPos;
}

void TCodeAssistEditor::VimCollapseSelection()
{
    if (IsVimVisual())
        SendScintilla(SCI_SETEMPTYSELECTION, VimRealCaret());
}

// vmVisual selects from the anchor to the caret, the caret staying where the
// user moved it; vmVisualLine selects the whole lines from the anchor line to
// the caret line, the last one's line break included.
void TCodeAssistEditor::VimApplyVisual(int nCaretPos)
{
    if (m_VimMode == vmVisual) {
        SendScintilla(SCI_SETSEL, SciPosFromIndex(m_nVimVisualSelStart), nCaretPos);
        return;
    }
    if (m_VimMode != vmVisualLine)
        return;
    const int nLines = LineCount();
    const int nRow = int(SendScintilla(SCI_LINEFROMPOSITION, nCaretPos));
    const int nAnchorRow = qBound(0, m_nVimVisualRow, nLines - 1);
    const int nFirst = qMin(nRow, nAnchorRow);
    const int nLast = qMax(nRow, nAnchorRow);
    const long nStart = SendScintilla(SCI_POSITIONFROMLINE, nFirst);
    const long nEnd = nLast + 1 < nLines ? SendScintilla(SCI_POSITIONFROMLINE, nLast + 1) : SendScintilla(SCI_GETLENGTH);
    if (nRow >= nAnchorRow)
        SendScintilla(SCI_SETSEL, nStart, nEnd);
    else
        SendScintilla(SCI_SETSEL, nEnd, nStart);
    m_nVimLineCaretPos = nCaretPos;
    m_nVimLineSelCaretPos = int(SendScintilla(SCI_GETCURRENTPOS));
    m_nVimLineSelAnchorPos = int(SendScintilla(SCI_GETANCHOR));
}

// ---- motions ---------------------------------------------------------------

void TCodeAssistEditor::VimMotion(int nCommand, int nCount)
{
    VimCollapseSelection();
    if ((nCommand == ecDown || nCommand == ecUp) && nCount > 1 && wrapMode() == WrapNone
        && SendScintilla(SCI_GETALLLINESVISIBLE)) {
        VimLineMotion(nCommand, nCount);
        return;
    }
    for (int i = 0; i < nCount; ++i) {
        // Scintilla would go on to the end or start of the text.
        if ((nCommand == ecDown && Row() >= LineCount() - 1) || (nCommand == ecUp && Row() == 0))
            break;
        const long nBefore = SendScintilla(SCI_GETCURRENTPOS);
        CommandProcessor(nCommand);
        // At the first or last line or column the rest of the count is idle.
        if (SendScintilla(SCI_GETCURRENTPOS) == nBefore)
            break;
    }
}

// Counted up and down moves over unwrapped, unfolded lines: the key macro
// still gets one entry per line, but only the last step is a real move, so
// only the line it reaches is laid out (the caret keeps its column as a
// pixel position, which takes the layout of each line it passes).
void TCodeAssistEditor::VimLineMotion(int nCommand, int nCount)
{
    const int nRow = Row();
    const int nSteps = nCommand == ecDown ? qMin(nCount, LineCount() - 1 - nRow) : qMin(nCount, nRow);
    if (nSteps <= 0)
        return;
    for (int i = 1; i < nSteps; ++i)
        RecordCommand(nCommand, QChar(), QVariant());
    const int nBefore = nCommand == ecDown ? nRow + nSteps - 1 : nRow - nSteps + 1;
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_POSITIONFROMLINE, nBefore));
    CommandProcessor(nCommand);
}

void TCodeAssistEditor::VimGotoIndex(int nIndex)
{
    int nRow = 0;
    int nCol = 0;
    RowColFromSciPos(SciPosFromIndex(nIndex), nRow, nCol);
    CommandProcessor(ecGotoXY, QChar(), QPoint(nCol + 1, nRow + 1));
}

void TCodeAssistEditor::VimGotoLine(int nRow)
{
    VimCollapseSelection();
    CommandProcessor(ecGotoXY, QChar(), QPoint(1, qBound(0, nRow, LineCount() - 1) + 1));
}

// nTopLine is 1-based, as the line numbers shown in the gutter.
void TCodeAssistEditor::VimSetTopLine(int nTopLine)
{
    SendScintilla(SCI_SETFIRSTVISIBLELINE, qMax(0, nTopLine - 1));
}

void TCodeAssistEditor::SetBookMark(int nIndex)
{
    if (nIndex < 0 || nIndex > 9)
        return;
    if (m_nBookMarkHandle[nIndex] >= 0)
        SendScintilla(SCI_MARKERDELETEHANDLE, m_nBookMarkHandle[nIndex]);
    markerDefine(char('0' + nIndex), kBookMarkMarker0 + nIndex);
    m_nBookMarkHandle[nIndex] = int(SendScintilla(SCI_MARKERADD, Row(), kBookMarkMarker0 + nIndex));
    m_nBookMarkCol[nIndex] = Col();
}

void TCodeAssistEditor::GotoBookMark(int nIndex)
{
    if (nIndex < 0 || nIndex > 9 || m_nBookMarkHandle[nIndex] < 0)
        return;
    const int nRow = int(SendScintilla(SCI_MARKERLINEFROMHANDLE, m_nBookMarkHandle[nIndex]));
    if (nRow >= 0)
        SetCaret(nRow, m_nBookMarkCol[nIndex]);
}

// ---- operators -------------------------------------------------------------

// Selects nCount whole lines from nRow on, each with its line break; answers
// how many lines that is.
int TCodeAssistEditor::VimSelectLines(int nRow, int nCount)
{
    const int nLines = LineCount();
    const int nLast = int(qMin<qint64>(qint64(nRow) + nCount, nLines));
    const long nEnd = nLast < nLines ? SendScintilla(SCI_POSITIONFROMLINE, nLast) : SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_SETSEL, SendScintilla(SCI_POSITIONFROMLINE, nRow), nEnd);
    return nLast - nRow;
}

void TCodeAssistEditor::VimShift(bool bIndent)
{
    int nRow = 0;
    if (m_VimMode == vmNormal) {
        nRow = Row();
        VimSelectLines(nRow, VimCount());
    } else {
        nRow = int(SendScintilla(SCI_LINEFROMPOSITION, VimRealCaret()));
    }
    if (bIndent)
        IndentBlock(u'\t');
    else
        UnindentBlock();
    const QString sLine = LineText(nRow);
    int nCol = 0;
    while (nCol < sLine.size() && (sLine[nCol] == u'\t' || sLine[nCol] == u' ' || sLine[nCol] == QChar(0x3000)))
        ++nCol;
    SetCaret(nRow, nCol);
    SetVimMode(vmNormal);
}

void TCodeAssistEditor::VimJoin()
{
    if (m_VimMode == vmNormal) {
        const int nCount = VimCount();
        VimSelectLines(Row(), nCount == 1 ? 2 : nCount);
    }
    const QString sText = SelText();
    const QString sJoined = JoinLineBreaks(sText);
    if (sJoined != sText)
        InsertText(sJoined);
    SetVimMode(vmNormal);
}

// ---- the command table -----------------------------------------------------

// Motions, marks, indentation and join, in normal and both visual modes.
void TCodeAssistEditor::VimPass1()
{
    const QString sCmd = m_sVimCommand;
    const int nCount = VimCount();
    const bool bCounted = !m_sVimCommandTimes.isEmpty();
    for (const TVimMotion &motion : kVimMotions) {
        if (sCmd == QStringView(motion.sCommand)) {
            VimMotion(motion.nCommand, motion.bCounted ? nCount : 1);
            VimClear();
            return;
        }
    }
    if (sCmd == u"0") {
        // The line-start command stops at the first non-blank before column 0.
        VimCollapseSelection();
        for (int i = 0; i < 2 && Col() > 0; ++i)
            CommandProcessor(ecLineStart);
    } else if (sCmd == u"M") {
        VimStatus(kNotImplemented);
        return;
    } else if (sCmd == u"gg") {
        VimGotoLine(bCounted ? nCount - 1 : 0);
    } else if (sCmd == u"G") {
        VimGotoLine(bCounted ? nCount - 1 : LineCount() - 1);
    } else if (sCmd == u"e" || sCmd == u"E") {
        VimCollapseSelection();
        if (SendScintilla(SCI_GETCURRENTPOS) < SendScintilla(SCI_GETLENGTH))
            CommandProcessor(ecWordRight);
        CommandProcessor(ecWordRight);
        CommandProcessor(ecLeft);
    } else if (sCmd == u"%") {
        VimCollapseSelection();
        VimGotoIndex(MatchBracketIndex(text(), IndexFromSciPos(int(SendScintilla(SCI_GETCURRENTPOS)))));
    } else if (sCmd == u"zz") {
        VimSetTopLine(Row() - int(SendScintilla(SCI_LINESONSCREEN)) / 2 - 1);
    } else if (sCmd == u"zt") {
        VimSetTopLine(Row());
    } else if (sCmd == u"+") {
        VimGotoLine(Row() + 1);
    } else if (sCmd == u"-") {
        VimGotoLine(Row() - 1);
    } else if (sCmd == u"f" || sCmd == u"F") {
        VimStatus(kNotImplemented);
    } else if (sCmd.size() == 2 && (sCmd[0] == u'm' || sCmd[0] == u'`')) {
        if (!IsAsciiDigit(sCmd[1])) {
            VimStatus(kMarkDigitsOnly);
        } else if (sCmd[0] == u'm') {
            ExecuteCommand(ecSetMarker0 + sCmd[1].digitValue());
        } else {
            VimCollapseSelection();
            CommandProcessor(ecGotoMarker0 + sCmd[1].digitValue());
        }
    } else if (sCmd == u">>" || sCmd == u"<<") {
        VimShift(sCmd == u">>");
    } else if (sCmd == u"J") {
        VimJoin();
    } else {
        return;
    }
    VimClear();
}

// Operators on the visual selection.
void TCodeAssistEditor::VimPass2()
{
    const QString sCmd = m_sVimCommand;
    const int nCaret = VimRealCaret();
    if (sCmd == u"y") {
        const int nLines = TextLineCount(SelText());
        const int nAnchor = SciPosFromIndex(m_nVimVisualSelStart);
        ExecuteCommand(ecCopy);
        SendScintilla(SCI_SETEMPTYSELECTION, qMin(nAnchor, nCaret));
        SetVimMode(vmNormal);
        if (nLines > 2)
            VimStatus(QStringLiteral("%1 lines yanked").arg(nLines));
    } else if (sCmd == u"x") {
        const int nLines = TextLineCount(SelText());
        ExecuteCommand(ecCut);
        SetVimMode(vmNormal);
        if (nLines > 2)
            VimStatus(QStringLiteral("%1 lines yanked").arg(nLines));
    } else if (sCmd == u"U" || sCmd == u"u") {
        ConvertUpperCase();
        VimApplyVisual(nCaret);
    } else if (sCmd == u"V") {
        SetVimMode(vmVisualLine);
    } else if (sCmd == u"X") {
        ExecuteCommand(ecCut);
        SetVimMode(vmNormal);
    } else if (sCmd == u"Y") {
        ExecuteCommand(ecCopy);
        VimCollapseSelection();
        SetVimMode(vmNormal);
    } else if (sCmd == u"C") {
        VimCollapseSelection();
        ExecuteCommand(ecDeleteEOL);
        SetVimMode(vmInput);
    } else {
        return;
    }
    VimClear();
}

// Insert entry, visual entry and the operators of normal mode.
void TCodeAssistEditor::VimPass3()
{
    const QString sCmd = m_sVimCommand;
    const int nCount = VimCount();
    const int nCaret = int(SendScintilla(SCI_GETCURRENTPOS));
    const int nCaretIndex = IndexFromSciPos(nCaret);
    // Insert mode, after the caret motion given (ecNone: none).
    const auto enterInput = [this](int nMotion) {
        ExecuteCommand(ecInsertMode);
        if (nMotion != ecNone)
            CommandProcessor(nMotion);
        SetVimMode(vmInput);
    };
    bool bRemember = false;
    if (sCmd == u"i") {
        enterInput(ecNone);
    } else if (sCmd == u"I") {
        enterInput(ecLineStart);
    } else if (sCmd == u"a") {
        enterInput(Col() < LineText(Row()).size() ? ecRight : ecNone);
    } else if (sCmd == u"A") {
        enterInput(ecLineEnd);
    } else if (sCmd == u"R") {
        ExecuteCommand(ecOverwriteMode);
        SetVimMode(vmInput);
    } else if (sCmd == u"o") {
        // Opens a new line below the caret line.
        ExecuteCommand(ecInsertMode);
        CommandProcessor(ecLineEnd);
        ExecuteCommand(ecLineBreak);
        SetVimMode(vmInput);
    } else if (sCmd == u"v" || sCmd == u"V") {
        m_nVimVisualSelStart = nCaretIndex;
        m_nVimVisualRow = Row();
        SetVimMode(sCmd == u"v" ? vmVisual : vmVisualLine);
    } else if (sCmd == u"x") {
        SetSelection(nCaretIndex, nCount);
        ExecuteCommand(ecCut);
        bRemember = true;
    } else if (sCmd == u"X") {
        const int nStart = qMax(0, nCaretIndex - nCount);
        SetSelection(nStart, nCaretIndex - nStart);
        ExecuteCommand(ecCut);
        bRemember = true;
    } else if (sCmd == u"dd") {
        const int nLines = VimSelectLines(Row(), nCount);
        ExecuteCommand(ecCut);
        SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETCURRENTPOS));
        if (nLines > 2)
            VimStatus(QStringLiteral("%1 fewer lines").arg(nLines));
        bRemember = true;
    } else if (sCmd == u"cc") {
        // Clears the caret line and removes the count - 1 lines below it,
        // leaving one empty line.
        const int nRow = Row();
        const int nLast = int(qMin<qint64>(qint64(nRow) + nCount - 1, LineCount() - 1));
        SendScintilla(SCI_SETSEL, SendScintilla(SCI_POSITIONFROMLINE, nRow), SendScintilla(SCI_GETLINEENDPOSITION, nLast));
        ExecuteCommand(ecDeleteChar);
        ExecuteCommand(ecInsertMode);
        SetVimMode(vmInput);
        bRemember = true;
    } else if (sCmd == u"D") {
        ExecuteCommand(ecDeleteEOL);
        bRemember = true;
    } else if (sCmd == u"cw") {
        CommandProcessor(ecWordLeft);
        ExecuteCommand(ecDeleteWord);
        SetVimMode(vmInput);
        bRemember = true;
    } else if (sCmd == u"~") {
        const QString sLine = LineText(Row());
        const int nCol = Col();
        if (nCol < sLine.size() && sLine[nCol] >= u'A' && sLine[nCol] <= u'Z')
            ConvertLowerCase();
        else
            ConvertUpperCase();
        bRemember = true;
    } else if (sCmd == u"g" || sCmd == u"*" || sCmd == u"#") {
        // Pending: "gg", "gj" and "gk" complete with the next character.
        VimStatus(kNotImplemented);
        return;
    } else if (sCmd == u"yl") {
        SetSelection(nCaretIndex, nCount);
        ExecuteCommand(ecCopy);
        SendScintilla(SCI_SETEMPTYSELECTION, nCaret);
    } else if (sCmd == u"yy" || sCmd == u"Y") {
        const int nLines = VimSelectLines(Row(), nCount);
        ExecuteCommand(ecCopy);
        SendScintilla(SCI_SETEMPTYSELECTION, nCaret);
        if (nLines > 2)
            VimStatus(QStringLiteral("%1 lines yanked").arg(nLines));
    } else if (sCmd == u"p") {
        CommandProcessor(ecDown);
        const QPoint lineStart(1, Row() + 1);
        CommandProcessor(ecGotoXY, QChar(), lineStart);
        for (int i = 0; i < nCount; ++i)
            ExecuteCommand(ecPaste);
        CommandProcessor(ecGotoXY, QChar(), lineStart);
        bRemember = true;
    } else if (sCmd == u"/") {
        VimRaise(vcaFindDialog);
    } else if (sCmd == u"u") {
        ExecuteCommand(ecUndo);
        bRemember = true;
    } else if (sCmd == u"ZZ") {
        VimRaise(vcaSave);
        VimStatus(QStringLiteral("<<< SAVE ONLY >>>"));
        bRemember = true;
    } else {
        return;
    }
    if (bRemember)
        VimRemember();
    else
        VimClear();
}
