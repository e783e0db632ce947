// The script editor's runs, its edit menu and its editing commands.

#include "script/ui/frmScriptEditor.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "editor/SqlQueryText.h"
#include "editor/frmInputLineNo.h"
#include "script/KqScriptRunner.h"
#include "script/ui/KqScriptEditor.h"
#include "script/ui/ScriptEditorText.h"
#include "settings/KqOption.h"
#include "shell/frmSqlEx.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorCommands.h"
#include "ui/components/ModalResult.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

namespace {

// The two captions of one menu entry: CreateEditMenu begins with the start caption, and
// menuEditKeyMacroStartStopClick swaps them as recording goes on and off.
const QString kKeyMacroStart = QStringLiteral("キー操作の記録開始(&R)");
const QString kKeyMacroStop = QStringLiteral("キー操作の記録停止(&R)");

// The window's own key-macro commands, in the order of their numbers.
enum TScriptEditCommand : int
{
    // Each number both selects a case in RunEditCommand and is what goes into a recorded key
    // macro, so the values must stay distinct.
    secCommentout = -1,
    secUncommentout = -2,
    secUpperCase = -3,
    secLowerCase = -4,
    secToSpace = -5,
    secToTab = -6,
    secToFull = -7,
    secToHalf = -8,
    secToHiragana = -9,
    secToKatakana = -10,
    secToSimplifiedChinese = -11,
    secToTraditionalChinese = -12,
};

// The windows whose connection the production question covers.
bool RunsOnConnection(const TfrmKqMdiClientBase &Window)
{
    // The type strings must match GetWindowType exactly. Any other type, such as this window's own
    // "script editor", gives false and no question is asked.
    const QString sType = Window.GetWindowType();
    return sType == QLatin1String("sql editor") || sType == QLatin1String("table editor")
        || sType == QLatin1String("stored procedure launcher") || sType == QLatin1String("control panel");
}

// True only for a window that sits directly in an MDI subwindow which is its area's active one. A
// window without such a parent gives false, so the callers here activate it.
bool IsActiveChild(const QWidget *pWindow)
{
    const auto *pSub = qobject_cast<const QMdiSubWindow *>(pWindow->parentWidget());
    return pSub && pSub->mdiArea() && pSub->mdiArea()->activeSubWindow() == pSub;
}

// A window with a host and a tab index of 0 or more is reached through its tab alone. Otherwise
// its MDI subwindow, if it has one, is made the active one, and the window itself is activated in
// either case.
void Activate(TfrmKqMdiClientBase &Window)
{
    if (IDocumentHost *pHost = Window.Host(); pHost && Window.GetTabIndex() >= 0) {
        pHost->ActivateTab(Window.GetTabIndex());
        return;
    }
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(Window.parentWidget()); pSub && pSub->mdiArea())
        pSub->mdiArea()->setActiveSubWindow(pSub);
    Window.activateWindow();
}

} // namespace

// ---- Runs ----

void TfrmScriptEditor::menuScriptRunClick()
{
    // A request during a run is dropped without a message; RunScript relies on this test, as it
    // replaces the runner.
    if (IsRunning())
        return;
    // Entry 0 of the list stands for no target, so entry n belongs to m_lstTargets[n - 1]: entry 3
    // reads element 2. An index of -1 (nothing selected) is passed over too, and a target
    // destroyed since the list was filled reads as null, so the script then runs without
    // activating anything.
    const int nTarget = cmbTargetForm->currentIndex();
    if (nTarget > 0 && nTarget - 1 < m_lstTargets.size())
        if (TfrmKqMdiClientBase *pTarget = m_lstTargets.at(nTarget - 1)) {
            Activate(*pTarget);
            // This stands ahead of the try block: an exception from the question leaves the method
            // before a runner is made.
            if (RunsOnConnection(*pTarget))
                if (TfrmSqlEx *pMain = Main())
                    pMain->ConfirmProductionDatabase(pTarget->TabConnection());
        }
    try {
        RunScript();
    } catch (const EVelqAbort &) {
        // An abort passes on to the caller without a message box; the handler below is for real
        // failures.
        throw;
    } catch (const std::exception &e) {
        // Covers a failure while the run is being set up or begun. StopScript switches only the
        // Stop controls off; SetRunState(false) is what enables Run again and drops the console
        // hold.
        AppMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
        StopScript();
        SetRunState(false);
        if (!IsActiveChild(this))
            Activate(*this);
    }
}

// Must not be called while a script runs: the assignment to m_Runner destroys the runner it still
// holds. The run state is not set here but in ScriptStarted, when the runner reports the start.
void TfrmScriptEditor::RunScript()
{
    // One runner per run: a stopped run's thread may still be ending while
    // the window goes on.
    m_Runner = std::make_unique<KqScript::TKqScriptRunner>();
    KqScript::TKqScriptRunner *pRunner = m_Runner.get();
    // The signals are connected before the import and the run, so none is missed. With the window
    // as context object, a signal sent from the run's thread is queued to the window's thread,
    // where the handlers may touch widgets, and the connections end with the window.
    connect(pRunner, &KqScript::TKqScriptRunner::OnRun, this, [this] { ScriptStarted(); });
    connect(pRunner, &KqScript::TKqScriptRunner::OnDone, this, [this] { ScriptDone(); });
    connect(pRunner, &KqScript::TKqScriptRunner::OnError, this,
        [this](int nLine, const QString &sMessage) { ScriptError(nLine, sMessage); });
    connect(pRunner, &KqScript::TKqScriptRunner::OnStdout, this, [this](const QString &sText) { ScriptOutput(sText); });
    // The import has to come before Run, or the script would start without the program's object.
    ShellServices().MainWindow().ImportScriptApplication(*pRunner);
    // The script is the editor's present text, unsaved changes included; the file on disk is not
    // read.
    pRunner->Run(GetEditorText());
}

// Asks the runner to end but keeps it in m_Runner; ScriptDone releases it and switches Run on
// again. With no runner only the Stop controls change.
void TfrmScriptEditor::StopScript()
{
    // Run stays off till the run has ended: only then may the next begin.
    menuScriptStop->setEnabled(false);
    btStop->setEnabled(false);
    if (m_Runner)
        m_Runner->Stop();
}

// True means the program must stay open. The stop is only asked for here and m_bCloseAfterRun is
// not set, so ending the program has to be asked for again after the run.
bool TfrmScriptEditor::RefuseProgramEnd()
{
    if (!IsRunning())
        return false;
    StopScript();
    return true;
}

// No runner counts as not running, which is the case before the first run and again after
// ScriptDone has released it.
bool TfrmScriptEditor::IsRunning() const
{
    return m_Runner && m_Runner->IsRunning();
}

// Keeps Run and Stop opposite, on the menu and the tool bar alike, and ties the console hold to
// the same state.
void TfrmScriptEditor::SetRunState(bool bRunning)
{
    menuScriptRun->setEnabled(!bRunning);
    btRun->setEnabled(!bRunning);
    menuScriptStop->setEnabled(bRunning);
    btStop->setEnabled(bRunning);
    // Repeated calls do no harm: emplace replaces a hold that is already there, and reset on an
    // empty optional does nothing, as when a run failed before it started.
    if (bRunning)
        m_ConsoleHold.emplace();
    else
        m_ConsoleHold.reset();
}

void TfrmScriptEditor::ScriptStarted()
{
    SetRunState(true);
}

// The runner is released before a close is scheduled, so IsRunning is already false when the
// window is asked to close.
void TfrmScriptEditor::ScriptDone()
{
    SetRunState(false);
    // Freed once its signal has returned.
    if (m_Runner)
        m_Runner.release()->deleteLater();
    // A close that came during the run is carried out now. The zero timer lets this handler return
    // first, and with the window as context the call is dropped if the window is gone by then. The
    // MDI subwindow is closed where there is one, so that no empty frame remains.
    if (m_bCloseAfterRun) {
        m_bCloseAfterRun = false;
        QTimer::singleShot(0, this, [this] {
            if (QWidget *pSub = parentWidget())
                pSub->close();
            else
                close();
        });
        return;
    }
    // The script or the chosen target may have brought another window to the front, so this one is
    // activated again.
    if (!IsActiveChild(this))
        Activate(*this);
}

void TfrmScriptEditor::ScriptError(int nLine, const QString &sMessage)
{
    AppMessageBox(QString::number(nLine) + QStringLiteral(" : ") + sMessage, MB_OK);
}

void TfrmScriptEditor::ScriptOutput(const QString &sText)
{
    if (sText.isEmpty())
        return;
    // A cursor of its own appends at the end of the document, wherever the user's caret or
    // selection in the console stands.
    QTextCursor cursor(memoConsole->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ConsoleText(sText));
    // Moving the console's own caret to the end scrolls the newest output into view; it also
    // clears a selection made there.
    memoConsole->moveCursor(QTextCursor::End);
}

// ---- Caret label and candidates ----

void TfrmScriptEditor::UpdateCaretPosLabel()
{
    // Row and column count from 0 and are shown from 1: row 0, column 4 appears as 1 and 5. The
    // character code lookup takes the column as it is, counted from 0.
    const int nRow = memoScript->Row();
    const int nCol = memoScript->Col();
    ShellServices().MainWindow().SetStatusBarText(1,
        CaretPosLabelText(nRow + 1, nCol + 1, CaretCharCodeText(memoScript->LineText(nRow), nCol, nullptr)));
}

// Adds the whole keyword list or nothing: the prefixes decide only whether keywords are offered,
// and no filtering by typed letters happens here.
void TfrmScriptEditor::memoScriptCodeListup(TCodeListupList &CodeList, const QStringList &ssPrefixes)
{
    if (!OffersScriptKeywords(ssPrefixes))
        return;
    for (const QString &sKeyword : ScriptKeywords())
        CodeList.Add(sKeyword, QStringLiteral("keyword"));
}

// ---- Edit menu ----

void TfrmScriptEditor::CreateEditMenu()
{
    // Only the actions kept in members can be reached by name later. Commands that change text go
    // through a read-only test, either in the lambda or in the method called.
    menuEdit = new QMenu(QStringLiteral("編集(&E)"), this);
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    AddCommand(menuEdit, "menuEditUndo", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(); });
    AddCommand(menuEdit, "menuEditRedo", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { Redo(); });
    menuEdit->addSeparator();
    // Cut, Copy and Paste get an empty shortcut here. Copy alone has no read-only test, since it
    // leaves the text unchanged.
    menuEditCut = AddCommand(menuEdit, "menuEditCut", QStringLiteral("切り取り(&X)"), QKeySequence(), [this] {
        if (!memoScript->isReadOnly())
            memoScript->CutToClipboard();
    });
    menuEditCopy = AddCommand(menuEdit, "menuEditCopy", QStringLiteral("コピー(&C)"), QKeySequence(),
        [this] { memoScript->CopyToClipboard(); });
    menuEditPaste = AddCommand(menuEdit, "menuEditPaste", QStringLiteral("貼り付け(&P)"), QKeySequence(),
        [this] {
            if (!memoScript->isReadOnly())
                memoScript->PasteFromClipboard();
        });
    menuEdit->addSeparator();
    AddCommand(menuEdit, "menuEditFind", QStringLiteral("検索(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { menuEditFindClick(); });
    // The second argument of NextSearch is the direction: false for the next match, true for the
    // previous one.
    AddCommand(menuEdit, "menuEditFindNext", QStringLiteral("次を検索"), QKeySequence(Qt::Key_F3),
        [this] { NextSearch(false, false, memoScript); });
    AddCommand(menuEdit, "menuEditFindPrev", QStringLiteral("前を検索"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
        [this] { NextSearch(false, true, memoScript); });
    AddCommand(menuEdit, "menuEditReplace", QStringLiteral("置換(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { menuEditReplaceClick(); });
    AddCommand(menuEdit, "menuEditJump", QStringLiteral("指定行へジャンプ(&G)"), QKeySequence(Qt::CTRL | Qt::Key_G),
        [this] { menuEditJumpClick(); });
    menuEdit->addSeparator();
    // Goes through RunEditCommand instead of calling CommentoutSelText directly, so that the
    // command is also recorded in a key macro.
    AddCommand(menuEdit, "menuEditCommentout", QStringLiteral("コメントアウト"), QKeySequence(Qt::CTRL | Qt::Key_K),
        [this] { RunEditCommand(secCommentout); });
    AddCommand(menuEdit, "menuEditUncommentout", QStringLiteral("コメントアウト解除"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), [this] { RunEditCommand(secUncommentout); });

    // The submenu repeats the two comment commands without shortcuts: Qt treats one key sequence
    // on two enabled actions as ambiguous and triggers neither.
    QMenu *menuEditConvert = menuEdit->addMenu(QStringLiteral("変換"));
    menuEditConvert->setObjectName(QStringLiteral("menuEditConvert"));
    // Opposite conversions share a letter and differ by Shift, but which of the two takes Shift
    // varies: Ctrl+Alt+U gives upper case, while Ctrl+Alt+S gives tabs and Shift is added for
    // spaces.
    const Qt::KeyboardModifiers ca = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers sca = ca | Qt::ShiftModifier;
    const struct
    {
        const char *pName;
        QString sCaption;
        QKeySequence Shortcut;
        int nCommand;
    } conversions[] = {
        { "menuEditConvCommentout", QStringLiteral("コメントアウト"), QKeySequence(), secCommentout },
        { "menuEditConvUncommentout", QStringLiteral("コメントアウト解除"), QKeySequence(), secUncommentout },
        { "menuEditUpperCase", QStringLiteral("大文字化"), QKeySequence(ca | Qt::Key_U), secUpperCase },
        { "menuEditLowerCase", QStringLiteral("小文字化"), QKeySequence(sca | Qt::Key_U), secLowerCase },
        { "menuEditToSpace", QStringLiteral("タブを空白へ変換"), QKeySequence(sca | Qt::Key_S), secToSpace },
        { "menuEditToTab", QStringLiteral("空白をタブへ変換"), QKeySequence(ca | Qt::Key_S), secToTab },
        { "menuEditToFull", QStringLiteral("半角を全角へ変換"), QKeySequence(ca | Qt::Key_F), secToFull },
        { "menuEditToHalf", QStringLiteral("全角を半角へ変換"), QKeySequence(sca | Qt::Key_F), secToHalf },
        { "menuEditToHiragana", QStringLiteral("カタカナをひらがなへ変換"), QKeySequence(ca | Qt::Key_K), secToHiragana },
        { "menuEditToKatakana", QStringLiteral("ひらがなをカタカナへ変換"), QKeySequence(sca | Qt::Key_K), secToKatakana },
        { "menuEditToSimplifiedChinese", QStringLiteral("中国語の繁体字を簡体字へ変換"), QKeySequence(sca | Qt::Key_Z),
            secToSimplifiedChinese },
        { "menuEditToTraditionalChinese", QStringLiteral("中国語の簡体字を繁体字へ変換"), QKeySequence(ca | Qt::Key_Z),
            secToTraditionalChinese },
    };
    for (const auto &c : conversions) {
        // The number is copied into the lambda because the table is local and no longer exists
        // when the command is clicked.
        const int nCommand = c.nCommand;
        AddCommand(menuEditConvert, c.pName, c.sCaption, c.Shortcut, [this, nCommand] { RunEditCommand(nCommand); });
    }
    menuEdit->addSeparator();
    menuEditKeyMacroStartStop = AddCommand(menuEdit, "menuEditKeyMacroStartStop", kKeyMacroStart,
        QKeySequence(Qt::SHIFT | Qt::Key_F1), [this] { menuEditKeyMacroStartStopClick(); });
    AddCommand(menuEdit, "menuEditPlayKeyMacro", QStringLiteral("キー操作の再生(&P)"), QKeySequence(Qt::SHIFT | Qt::Key_F2),
        [this] { menuEditPlayKeyMacroClick(); });
}

// The single way in for the window's own conversion commands, which keeps the read-only test and
// the macro recording in one place. A new command needs a number in TScriptEditCommand and a case
// here.
void TfrmScriptEditor::RunEditCommand(int nCommand)
{
    if (memoScript->isReadOnly())
        return;
    switch (nCommand) {
    case secCommentout:
        CommentoutSelText();
        break;
    case secUncommentout:
        UncommentoutSelText();
        break;
    case secUpperCase:
        memoScript->ConvertUpperCase();
        break;
    case secLowerCase:
        memoScript->ConvertLowerCase();
        break;
    case secToSpace:
        memoScript->ConvertToSpace();
        break;
    case secToTab:
        memoScript->ConvertToTab();
        break;
    case secToFull:
        memoScript->ConvertToFull();
        break;
    case secToHalf:
        memoScript->ConvertToHalf();
        break;
    case secToHiragana:
        memoScript->ConvertToHiragana();
        break;
    case secToKatakana:
        memoScript->ConvertToKatakana();
        break;
    case secToSimplifiedChinese:
        memoScript->ConvertToSimplifiedChinese();
        break;
    case secToTraditionalChinese:
        memoScript->ConvertToTraditionalChinese();
        break;
    // An unknown number returns instead of breaking, so it never gets into a recorded macro.
    default:
        return;
    }
    if (memoScript->IsKeyMacroRecoding())
        memoScript->AddKeyMacroCommand(nCommand, QString());
}

void TfrmScriptEditor::menuEditFindClick()
{
    if (!StartSearch(false, memoScript))
        return;
    // The panel is sized before it is placed, as its left edge is worked out from its width: an
    // editor 800 wide and a panel 300 wide give 480, which leaves 20 free at the right.
    pnlSearch->adjustSize();
    pnlSearch->move(memoScript->width() - pnlSearch->width() - 20, 0);
    pnlSearch->show();
    pnlSearch->raise();
}

void TfrmScriptEditor::menuEditReplaceClick()
{
    if (memoScript->isReadOnly())
        return;
    StartSearch(true, memoScript);
}

void TfrmScriptEditor::btSearchPanelCloseClick()
{
    pnlSearch->hide();
    EndSearch(memoScript);
}

void TfrmScriptEditor::menuEditJumpClick()
{
    TfrmInputLineNo dialog(this);
    dialog.SetLineNo(memoScript->Row() + 1);
    if (dialog.exec() != mrOk)
        return;
    // The dialog counts lines from 1, the editor from 0. With 50 lines, an entry of 99 goes to row
    // 49 and an entry of 0 to row 0. The inner max keeps the upper bound at 1 for an empty script,
    // since std::clamp needs bounds in order.
    memoScript->SetRow(std::clamp(dialog.LineNo(), 1, std::max(1, memoScript->LineCount())) - 1);
    memoScript->setFocus();
}

void TfrmScriptEditor::menuEditKeyMacroStartStopClick()
{
    if (memoScript->isReadOnly())
        return;
    if (memoScript->IsKeyMacroRecoding())
        memoScript->StopRecKeyMacro();
    else
        memoScript->StartRecKeyMacro();
    // The state is asked for again after the switch, so the label, the timer and the caption
    // follow what the editor really does.
    const bool bRecording = memoScript->IsKeyMacroRecoding();
    lbKeyMacroRecording->setVisible(bRecording);
    if (bRecording)
        TimerKeyMacro->start();
    else
        TimerKeyMacro->stop();
    menuEditKeyMacroStartStop->setText(bRecording ? kKeyMacroStop : kKeyMacroStart);
}

void TfrmScriptEditor::menuEditPlayKeyMacroClick()
{
    if (memoScript->isReadOnly())
        return;
    TimerKeyMacro->stop();
    lbKeyMacroRecording->hide();
    memoScript->PlayKeyMacro();
}

// ---- Comments and indentation ----

QString TfrmScriptEditor::LineBreak() const
{
    // Follows the editor's line-end mode, so that a block rebuilt by the comment commands keeps
    // the line ends of the script.
    switch (memoScript->eolMode()) {
    case QsciScintilla::EolWindows:
        return QStringLiteral("\r\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

// Shared by the comment and indent commands. fnLines rewrites a selection as one block; fnLine
// rewrites the caret's line and returns it with the number of columns the caret moves. fnLines may
// be empty only if the caller has made sure nothing is selected, because calling an empty
// std::function throws.
void TfrmScriptEditor::ChangeCaretLine(const std::function<QString(const QString &)> &fnLines,
    const std::function<std::pair<QString, int>(const QString &)> &fnLine)
{
    const TCodeAssistEditor::TUpdateBracket update(*memoScript);
    if (memoScript->SelLength() > 0) {
        // The start is read before the replacement, which changes the selection. The new text is
        // then selected at its own length, so the command can be repeated on the same block: 20
        // characters from 10 that grow to 24 leave 10 to 34 selected.
        const int nStart = memoScript->SelStart();
        const QString sResult = fnLines(memoScript->SelText());
        memoScript->replaceSelectedText(sResult);
        memoScript->SetSelection(nStart, int(sResult.size()));
        return;
    }
    if (memoScript->LineCount() == 0)
        return;
    const int nRow = memoScript->Row();
    const int nCol = memoScript->Col();
    const QString sLine = memoScript->LineText(nRow);
    const auto [sNew, nShift] = fnLine(sLine);
    // A line that stays the same is not replaced, so the text and the caret are left untouched.
    if (sNew == sLine)
        return;
    // Selects the row from column 0 over the length of the old text, so the replacement covers
    // exactly that line.
    memoScript->SetCaret(nRow, 0);
    memoScript->SetSelection(memoScript->SelStart(), int(sLine.size()));
    memoScript->replaceSelectedText(sNew);
    // The caret stays with its character: column 5 with a shift of 2 goes to 7. Column 1 with a
    // shift of -2 would be -1 and is held at 0.
    memoScript->SetCaret(nRow, std::max(0, nCol + nShift));
}

void TfrmScriptEditor::CommentoutSelText()
{
    ChangeCaretLine([this](const QString &s) { return CommentScriptLines(s, LineBreak()); },
        [](const QString &s) {
            const TLineEdit Edit = CommentScriptLine(s);
            return std::pair(Edit.sLine, Edit.nCaretShift);
        });
}

void TfrmScriptEditor::UncommentoutSelText()
{
    ChangeCaretLine([this](const QString &s) { return UncommentScriptLines(s, LineBreak()); },
        [](const QString &s) {
            const TLineEdit Edit = UncommentScriptLine(s);
            return std::pair(Edit.sLine, Edit.nCaretShift);
        });
}

void TfrmScriptEditor::IndentSelText()
{
    const TKqOption &option = GlobalOption();
    // Tab type 0 indents with tab characters, any other value with spaces.
    const bool bSpaces = option.SqlEditorTabCharType != 0;
    if (memoScript->SelLength() > 0) {
        // The bracket spans the whole loop, as indenting with spaces takes one IndentBlock call
        // per column: a width of 4 makes four calls.
        const TCodeAssistEditor::TUpdateBracket update(*memoScript);
        if (bSpaces)
            for (int i = 0; i < option.SqlEditorTabWidth; ++i)
                memoScript->IndentBlock(u' ');
        else
            memoScript->IndentBlock(u'\t');
        return;
    }
    // The selection is known to be empty here, so the empty block function is never called. The
    // lambda may capture locals by reference because it is used only before this call returns.
    ChangeCaretLine({}, [&](const QString &s) {
        const TLineEdit Edit = IndentScriptLine(s, bSpaces, option.SqlEditorTabWidth);
        return std::pair(Edit.sLine, Edit.nCaretShift);
    });
}

void TfrmScriptEditor::UnindentSelText()
{
    // A selection is left to the editor's own block command; the tab width matters only for the
    // single line below.
    if (memoScript->SelLength() > 0) {
        memoScript->UnindentBlock();
        return;
    }
    const int nWidth = GlobalOption().SqlEditorTabWidth;
    ChangeCaretLine({}, [nWidth](const QString &s) {
        const TLineEdit Edit = UnindentScriptLine(s, nWidth);
        return std::pair(Edit.sLine, Edit.nCaretShift);
    });
}

KqScript::TJObjectPtr TfrmScriptEditor::CreateScriptObject()
{
    // Each call makes a new script object around this window.
    return KqScript::MakeJObject<KqScript::TKqScriptEditor>(*this);
}
