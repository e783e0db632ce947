#pragma once

#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistImageList.h"
#include "sql/editor/EditorCommands.h"
#include "sql/editor/VimCallback.h"

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class TCodeAssistEditor;
class TCodeAssistListBox;
class TCodeAssistListWindow;
struct TKeyMacroEntry;

// Styles of the candidate comments, combinable.
enum TCodeAssistFontStyle : unsigned
{
    cafsBold = 1,
    cafsItalic = 2,
    cafsUnderline = 4,
    cafsStrikeOut = 8,
};

// Fills the candidate list of one request. Col and Row are the zero-based
// caret column and line; Prefixes holds the last ten tokens, nearest first.
using TCodeListupEvent = std::function<void(TCodeAssistEditor *Sender, TCodeListupList &CodeList, int Col, int Row,
    const QString &Prefix, const QStringList &Prefixes)>;
// CaretXY: 1-based character and line.
using TCaretPosChangedEvent = std::function<void(TCodeAssistEditor *Sender, QPoint CaretXY)>;
// Replays an owner command of the key macro; bHandled stops the editor from
// executing the entry itself.
using TUserKeyMacroCommandEvent
    = std::function<void(TCodeAssistEditor *Sender, int nCommand, const QString &sData, bool &bHandled)>;
// Sees each typed character before it is entered; may change it, or set it
// to QChar() to reject it. Editor commands (line breaks, deletion, caret
// movement) and pasted text do not pass here.
using TEditorKeyPressEvent = std::function<void(TCodeAssistEditor *Sender, QChar &Key)>;
// Sees each command of CommandProcessor before it runs; setting nCommand to
// ecNone cancels it.
using TProcessCommandEvent
    = std::function<void(TCodeAssistEditor *Sender, int &nCommand, QChar &ch, const QVariant &data)>;

// The text control of SQL and script panes: QScintilla plus a code-assist
// pulldown fed by the owner through OnCodeListup, one command layer for all
// editing (so the key macro sees every edit), and the editing commands of
// the editor windows.
//
// Positions: Row and Col are zero-based, the caret point of events 1-based;
// columns and text indexes count UTF-16 code units, converted to Scintilla's
// byte positions only by SciPosFromIndex and IndexFromSciPos.
class TCodeAssistEditor : public QsciScintilla, public TCodeAssistOwner
{
    Q_OBJECT
public:
    explicit TCodeAssistEditor(QWidget *pParent = nullptr);
    ~TCodeAssistEditor() override;

    // TCodeAssistOwner
    QString CodeAssistText() const override;
    int CodeAssistSelStart() const override;
    TCodeAssistMatchMode MatchMode() const override { return m_MatchMode; }

    void SetMatchMode(TCodeAssistMatchMode mode);

    // The pulldown.
    void PulldownList();
    void ShowPulldown(QPoint point);
    void PulldownClose();
    bool IsPulldown() const;
    void ListItemCommit();
    TCodeListupList &CodeList() { return *m_CodeList; }
    QWidget *ListWindow() const;
    QWidget *ListWindowPanel() const;
    QLabel *ListWindowLabel() const;
    TCodeAssistListBox *ListBox() const;

    void SetFormFocus();
    // Focuses the form after nRounds turns of the event loop.
    void PostSetFormFocus(int nRounds);

    // Editing.
    bool Selected() const;
    void InsertText(const QString &sText);
    void SelectWord();
    bool IsIdentChar(QChar ch) const;

    // Whole-line clipboard: without a selection copy and cut take the caret
    // line, and a whole-line entry pastes as a new line above the caret.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void CopyCurrentLine();
    void CutCurrentLine();
    void CopyLine(const QString &sLine);

    // Blocks and conversions; none of them is a command of the key macro.
    void IndentBlock(QChar ch);
    void UnindentBlock();
    // Tab on a selection: indents its whole lines by one level.
    void BlockIndent();
    // Maps the selection, or the character at the caret and steps over it,
    // by TTextMapFlag flags; a failure raises and keeps the text.
    void ConvertMapString(unsigned nMap);
    void ConvertUpperCase();
    void ConvertLowerCase();
    void ConvertToFull();
    void ConvertToHalf();
    void ConvertToHiragana();
    void ConvertToKatakana();
    void ConvertToSimplifiedChinese();
    void ConvertToTraditionalChinese();
    int _TabColCount(int nCol) const;
    int _ColToColPos(int nCol, const QString &sLine) const;
    void ConvertToSpace();
    void ConvertToTab();

    // Closing brackets and quotes.
    bool InEncloseCaret() const;
    void AssistEnclose(const QString &sPrefix);
    void Enclose(const QString &sPrefix);
    const QString &AssistEncloseSuffix() const { return m_sAssistEncloseSuffix; }

    // The process-wide key macro.
    void StartRecKeyMacro();
    void StopRecKeyMacro();
    bool IsKeyMacroRecoding() const;
    void AddKeyMacroCommand(int nCommand, const QString &sText);
    void PlayKeyMacro();

    // vi emulation: with VimKeyEnable on, characters typed in normal and
    // visual modes are commands. Switching it on sets vmNormal.
    bool VimKeyEnable() const { return m_bVimKeyEnable; }
    void SetVimKeyEnable(bool bEnable);
    TVimMode VimMode() const { return m_VimMode; }
    // Stores the mode, makes the pending command the remembered one and
    // tells the owner the mode's status text.
    void SetVimMode(TVimMode mode);
    void SetOnVimCallback(TVimCallbackEvent fn) { m_VimCallbackEvent = std::move(fn); }

    // Bookmarks 0 to 9: a marker on the line and the column it was set at.
    void SetBookMark(int nIndex);
    void GotoBookMark(int nIndex);

    // The command layer: every editing action goes through ExecuteCommand;
    // keys reach it through CommandProcessor. Data: the target (1-based
    // character, line) of ecGotoXY, the text of ecString and ecImeStr.
    virtual void ExecuteCommand(int nCommand, QChar ch = QChar(), const QVariant &data = QVariant());
    virtual void CommandProcessor(int nCommand, QChar ch = QChar(), const QVariant &data = QVariant());
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return m_nUpdateCount; }

    // BeginUpdate for a scope, EndUpdate also when it is left by an error.
    class TUpdateBracket
    {
    public:
        explicit TUpdateBracket(TCodeAssistEditor &editor)
            : m_Editor(editor)
        {
            m_Editor.BeginUpdate();
        }
        ~TUpdateBracket() { m_Editor.EndUpdate(); }
        TUpdateBracket(const TUpdateBracket &) = delete;
        TUpdateBracket &operator=(const TUpdateBracket &) = delete;

    private:
        TCodeAssistEditor &m_Editor;
    };

    // Caret and text, zero-based line and UTF-16 column.
    int Row() const;
    int Col() const;
    void SetRow(int nRow);
    void SetCol(int nCol);
    void SetCaret(int nRow, int nCol);
    QPoint CaretXY() const;
    QString LineText(int nRow) const;
    int LineCount() const;
    int SciPosFromIndex(int nIndex) const;
    int IndexFromSciPos(int nPos) const;
    int SciPosFromRowCol(int nRow, int nCol) const;
    void RowColFromSciPos(int nPos, int &nRow, int &nCol) const;
    int SelStart() const;
    int SelLength() const;
    void SetSelection(int nStart, int nLength);
    QString SelText() const;

    // Properties.
    int PulldownRows() const { return m_nPulldownRows; }
    void SetPulldownRows(int n) { m_nPulldownRows = n; }
    int PulldownRowsMin() const { return m_nPulldownRowsMin; }
    void SetPulldownRowsMin(int n) { m_nPulldownRowsMin = n; }
    int PullDownWidth() const { return m_nPulldownWidth; }
    void SetPullDownWidth(int n) { m_nPulldownWidth = n; }
    TCodeAssistImageList *Images() const { return m_Images; }
    void SetImages(TCodeAssistImageList *pImages) { m_Images = pImages; }
    QColor CodeAssistCommentColor() const { return m_CodeAssistCommentColor; }
    void SetCodeAssistCommentColor(const QColor &color) { m_CodeAssistCommentColor = color; }
    unsigned CodeAssistCommentStyle() const { return m_CodeAssistCommentStyle; }
    void SetCodeAssistCommentStyle(unsigned nStyle) { m_CodeAssistCommentStyle = nStyle; }
    bool UseAutoBrackets() const { return m_bUseAutoBrackets; }
    void SetUseAutoBrackets(bool b) { m_bUseAutoBrackets = b; }
    QChar SpecialCharsTab() const { return m_chSpecialCharsTab; }
    QChar SpecialCharsLineBreak() const { return m_chSpecialCharsLineBreak; }
    QChar SpecialCharsSpace() const { return m_chSpecialCharsSpace; }
    QChar SpecialCharsNoAsciiSpace() const { return m_chSpecialCharsNoAsciiSpace; }
    void SetSpecialCharsTab(QChar ch) { m_chSpecialCharsTab = ch; }
    void SetSpecialCharsLineBreak(QChar ch);
    void SetSpecialCharsSpace(QChar ch) { m_chSpecialCharsSpace = ch; }
    void SetSpecialCharsNoAsciiSpace(QChar ch);
    // Shows spaces and tabs as dots and arrows, line ends and non-ASCII
    // spaces as their glyphs.
    void SetShowSpecialChars(bool bShow);
    bool ShowSpecialChars() const { return m_bShowSpecialChars; }
    const QString &LastSelected() const { return m_sLastSelected; }
    bool WineMode() const { return m_bWineMode; }
    void SetWineMode(bool b) { m_bWineMode = b; }
    // True: the tab key enters text; false: it moves the focus on.
    bool WantTabs() const { return m_bWantTabs; }
    void SetWantTabs(bool b) { m_bWantTabs = b; }

    const TCodeListupEvent &OnCodeListup() const { return m_CodeListup; }
    void SetOnCodeListup(TCodeListupEvent fn) { m_CodeListup = std::move(fn); }
    void SetOnCaretPosChanged(TCaretPosChangedEvent fn) { m_CaretPosChanged = std::move(fn); }
    void SetOnUserKeyMacroCommand(TUserKeyMacroCommandEvent fn) { m_OnUserKeyMacroCommand = std::move(fn); }
    void SetOnKeyPress(TEditorKeyPressEvent fn) { m_OnKeyPress = std::move(fn); }
    void SetOnProcessCommand(TProcessCommandEvent fn) { m_OnProcessCommand = std::move(fn); }

    // The caret's top-left corner in screen coordinates.
    QPoint CaretScreenPoint() const;
    int ItemHeight() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    // Runs a handler so that no exception leaves it: an abort is silent,
    // any other error is shown in the application's message box.
    void Guarded(const std::function<void()> &fn);

    // Runs fn with the per-change notifications of insertions and deletions
    // held back, then emits textChanged (and linesChanged) once if the text
    // changed. QScintilla answers each such notification by counting the
    // characters from the start of the document for accessibility, which
    // makes every edit far down a long script cost milliseconds. While an
    // assistive technology is active nothing is held back. Nests.
    void WithBatchedChanges(const std::function<void()> &fn);

private:
    void KeyDown(QKeyEvent *event);
    bool PulldownKey(int nKey, Qt::KeyboardModifiers mods);
    void CharInput(const QString &sChar);
    void DeferredTextChanged();
    void FillListBox();
    void ListBoxDrawItem(QPainter *painter, int nIndex, const QRect &rect, bool bSelected);
    void ListWinResize();
    void ListTimerTimer();
    bool GripEvent(QEvent *event);
    QFont EditorFont() const;
    int FontPixelHeight() const;
    void ApplyRepresentations();
    QString EolString() const;
    int SelectCharAtCaret();
    int SelStartDisplayColumn() const;
    bool AutoBracketBeforeChar(const QString &sChar, bool &bAutoClose);
    static bool IsEncloseForgetKey(int nKey);
    void RecordCommand(int nCommand, QChar ch, const QVariant &data);
    void ExecuteRetried(int nCommand, const QString &sText);
    void PlayEntries(const QList<TKeyMacroEntry> &entries);
    void DoExecute(int nCommand, QChar ch, const QVariant &data);
    void SendKeyCommand(unsigned nMessage);
    void InsertChar(QChar ch);

    // vi emulation.
    bool VimCharInput(const QString &sChar);
    void VimCommandChar(const QString &sChar);
    void VimAppendCount(QChar ch);
    void VimPass1();
    void VimPass2();
    void VimPass3();
    int VimCount() const;
    void VimClear();
    void VimRemember();
    void VimStatus(const QString &sText);
    void VimRaise(TVimCallbackAction action);
    bool IsVimVisual() const;
    void VimEscape();
    void VimMotion(int nCommand, int nCount);
    void VimLineMotion(int nCommand, int nCount);
    void VimGotoIndex(int nIndex);
    void VimGotoLine(int nRow);
    int VimRealCaret() const;
    void VimCollapseSelection();
    void VimApplyVisual(int nCaretPos);
    void VimBeforeKeyCommand(int nCommand);
    void VimKeyDownSelection();
    int VimSelectLines(int nRow, int nCount);
    void VimShift(bool bIndent);
    void VimJoin();
    void VimSetTopLine(int nTopLine);

    TCodeAssistListWindow *m_ListWin;
    QTimer *m_ListTimer;
    std::unique_ptr<TCodeListupList> m_CodeList;
    int m_nPrefixPos = 0;
    int m_nPulldownCol = 0;
    TCodeListupEvent m_CodeListup;
    int m_nPulldownRows = 7;
    int m_nPulldownRowsMin = 1;
    int m_nPulldownWidth = 500;
    QPointer<TCodeAssistImageList> m_Images;
    QColor m_CodeAssistCommentColor = QColor(0, 0, 255);
    unsigned m_CodeAssistCommentStyle = cafsBold;
    TCodeAssistMatchMode m_MatchMode = cammPrefixMatch;
    bool m_bUseAutoBrackets = true;
    QChar m_chSpecialCharsTab = QChar(0x005E);
    QChar m_chSpecialCharsLineBreak = QChar(0x21B5);
    QChar m_chSpecialCharsSpace = QChar(0x2219);
    QChar m_chSpecialCharsNoAsciiSpace = QChar(0x2610);
    bool m_bShowSpecialChars = false;
    // The partners auto-closing inserted after the caret and not yet typed
    // over, the innermost last: a pair closed inside another is typed over
    // first, then the outer one.
    QString m_sAssistEncloseSuffix;
    QString m_sLastSelected;
    TCaretPosChangedEvent m_CaretPosChanged;
    bool m_bNextTextChangedEventCancel = false;
    bool m_bWineMode = false;
    bool m_bWantTabs = true;
    TEditorKeyPressEvent m_OnKeyPress;
    TProcessCommandEvent m_OnProcessCommand;
    bool m_bCodeAssistResize_DownFlag = false;
    int m_nCodeAssistResize_LastX = 0;
    int m_nCodeAssistResize_LastY = 0;
    int m_nCaptureKey = 0;
    TUserKeyMacroCommandEvent m_OnUserKeyMacroCommand;
    int m_nUpdateCount = 0;
    int m_nBatchDepth = 0;
    bool m_bBatchTextChanged = false;
    bool m_bVimKeyEnable = false;
    TVimMode m_VimMode = vmNormal;
    QString m_sVimCommand;
    QString m_sVimCommandTimes;
    QString m_sVimCommandLast;
    QString m_sVimCommandTimesLast;
    int m_nVimVisualSelStart = 0;
    int m_nVimVisualRow = 0;
    TVimCallbackEvent m_VimCallbackEvent;
    // Visual-line selections end at line boundaries: the caret the user moves
    // is kept here, with the selection that was set for it.
    int m_nVimLineCaretPos = 0;
    int m_nVimLineSelCaretPos = -1;
    int m_nVimLineSelAnchorPos = -1;
    int m_nBookMarkHandle[10] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    int m_nBookMarkCol[10] = {};
};
