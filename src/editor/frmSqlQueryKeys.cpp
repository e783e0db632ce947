// The SQL editor window's handling of its editor: the keys it adds to the
// editor's own, keyword upper-casing while typing, the period pause that
// opens the candidate list, the candidate request, the function-hint keys,
// the gutter, the Ctrl+wheel zoom, the coloured copy, the key-macro replay
// and the vi emulation's requests.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryInput.h"
#include "settings/KqOption.h"
#include "sql/SqlHtml.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/frmFunctionHint.h"
#include "ui/components/KVDBGrid.h"
#include "sql/editor/FunctionHintTarget.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

const QString kNoDatabase = QStringLiteral("SQL入力支援機能を使うにはデータベースを指定してください。");
const QString kDatabaseNotFound = QStringLiteral("データベースが見つかりません。");
const QString kSqlRunning = QStringLiteral("SQLが実行中のため、この処理を行うことができません。");

// Keys whose override the window takes so that they reach its key table
// before any shortcut: (key, Ctrl, Shift).
struct TPreviewKey
{
    int nKey;
    bool bCtrl;
    bool bShift;
};

// Accepting the override of such a key makes Qt deliver it as an ordinary key press, which then
// reaches memoSqlKeyDown. InputEventFilter looks at this table only after the menus, so an enabled
// menu item with the same key still wins.
const TPreviewKey kPreviewKeys[] = {
    { Qt::Key_Insert, true, true },
    { Qt::Key_Space, true, true },
    { Qt::Key_T, true, true },
    { Qt::Key_PageUp, true, false },
    { Qt::Key_PageDown, true, false },
    { Qt::Key_I, true, false },
    { Qt::Key_U, true, false },
    { Qt::Key_T, true, false },
    { Qt::Key_Y, true, false },
    { Qt::Key_Insert, true, false },
    { Qt::Key_Insert, false, true },
    { Qt::Key_Delete, false, true },
    { Qt::Key_F1, false, true },
    { Qt::Key_F2, false, true },
};

TSqlHtmlStyle HtmlStyle(TColor Color, bool bBold, bool bItalic)
{
    TSqlHtmlStyle style;
    style.m_nColor = quint32(Color);
    style.m_bBold = bBold;
    style.m_bItalic = bItalic;
    return style;
}

// Steps a combo box to its next entry, after the last to the first.
void SelectNextEntry(QComboBox &Box)
{
    // The remainder wraps the index: with three entries, 2 goes to 0. A box without a selection
    // has index -1 and moves to 0. The count is checked first because an empty box would mean a
    // division by zero.
    if (Box.count() > 0)
        Box.setCurrentIndex((Box.currentIndex() + 1) % Box.count());
}

} // namespace

// Connects the editor with the handlers below. memoSql, pnlSqlEditor and its layout must exist
// already. It is meant to run once per window, since each call would create another timer, status
// label and button.
void TfrmSqlQuery::CreateInputHandlers()
{
    Timer_PeriodSqlAssist = new QTimer(this);
    Timer_PeriodSqlAssist->setObjectName(QStringLiteral("Timer_PeriodSqlAssist"));
    // One period opens the list at most once. The interval set below is only a starting value,
    // because memoSqlKeyPress starts the timer with the interval from the options.
    Timer_PeriodSqlAssist->setSingleShot(true);
    Timer_PeriodSqlAssist->setInterval(500);
    connect(Timer_PeriodSqlAssist, &QTimer::timeout, this, [this] { Guarded([this] { Timer_PeriodSqlAssistTimer(); }); });

    pnlVimStatus = new QLabel(pnlSqlEditor);
    pnlVimStatus->setObjectName(QStringLiteral("pnlVimStatus"));
    // The label is shown only in vi mode. Its text arrives through memoSqlVimCallback.
    pnlVimStatus->setVisible(GlobalOption().GenVimMode);
    pnlSqlEditor->layout()->addWidget(pnlVimStatus);

    memoSql->SetOnKeyPress([this](TCodeAssistEditor *, QChar &Key) { memoSqlKeyPress(Key); });
    // Lent to the query builder's SQL page too: the candidates are those of
    // the editor that asks.
    memoSql->SetOnCodeListup([this](TCodeAssistEditor *Sender, TCodeListupList &CodeList, int, int,
                                 const QString &Prefix, const QStringList &Prefixes) {
        memoSqlCodeListup(Sender ? *Sender : *memoSql, CodeList, Prefix, Prefixes);
    });
    memoSql->SetOnVimCallback([this](TCodeAssistEditor *, TVimCallbackAction Action, const QString &sText) {
        memoSqlVimCallback(Action, sText);
    });
    // The command is passed by reference, which lets the handler take it over by changing it to
    // ecNone.
    memoSql->SetOnProcessCommand(
        [this](TCodeAssistEditor *, int &nCommand, QChar &, const QVariant &) { memoSqlProcessCommand(nCommand); });
    connect(memoSql, &QsciScintilla::textChanged, this, [this] { Guarded([this] { memoSqlChange(); }); });
    // QScintilla emits marginClicked only for margins marked as sensitive, so both margins need
    // this for the line selection by click.
    memoSql->setMarginSensitivity(0, true);
    memoSql->setMarginSensitivity(1, true);
    // QScintilla counts lines from 0 and the handler from 1, so the first line arrives there as 1
    // and is turned back into row 0.
    connect(memoSql, &QsciScintilla::marginClicked, this,
        [this](int, int nLine, Qt::KeyboardModifiers) { Guarded([this, nLine] { memoSqlGutterClick(nLine + 1); }); });
    // Wheel, drag and context-menu events of a scroll area go to its viewport, whereas keys go to
    // the editor itself. That is why InputEventFilter treats the two as separate objects.
    memoSql->viewport()->installEventFilter(this);

    btSqlAssistSetting = new QToolButton(memoSql->ListWindowPanel());
    btSqlAssistSetting->setObjectName(QStringLiteral("btSqlAssistSetting"));
    btSqlAssistSetting->setText(QStringLiteral("入力支援 設定"));
    // A click on the button must not take the focus from the editor, whose FocusOut handling hides
    // the function hint.
    btSqlAssistSetting->setFocusPolicy(Qt::NoFocus);
    // With a layout the panel places the button. Otherwise it gets a fixed size: one logical inch
    // wide and as high as the panel.
    if (QLayout *pLayout = memoSql->ListWindowPanel()->layout())
        pLayout->addWidget(btSqlAssistSetting);
    else
        btSqlAssistSetting->resize(logicalDpiX(), memoSql->ListWindowPanel()->height());
    connect(btSqlAssistSetting, &QToolButton::clicked, this, [this] { Guarded([this] { btSqlAssistSettingClick(); }); });
}

// Sorts events first by the watched object and then by type. True means that the event ends here,
// false that the object handles it as usual.
bool TfrmSqlQuery::InputEventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoSql->viewport())
    {
        switch (pEvent->type())
        {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return DropEvent(pEvent);
        case QEvent::Wheel:
        {
            // Exactly Ctrl: zoom, and the editor does not scroll.
            auto *pWheel = static_cast<QWheelEvent *>(pEvent);
            // The keypad flag is masked out before the comparison. Ctrl+Shift with the wheel, or a
            // purely horizontal movement, falls through to normal scrolling.
            if ((pWheel->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier || pWheel->angleDelta().y() == 0)
                return false;
            // Zooming changes the line height and can move the view, so the first visible line is
            // noted before and put back after.
            const int nTopLine = memoSql->firstVisibleLine();
            Guarded([&] {
                if (pWheel->angleDelta().y() < 0)
                    ZoomOut();
                else
                    ZoomIn();
            });
            memoSql->setFirstVisibleLine(nTopLine);
            return true;
        }
        case QEvent::ContextMenu:
        {
            const auto *pMenuEvent = static_cast<QContextMenuEvent *>(pEvent);
            Guarded([&] {
                // The menu's items are brought up to date before it is shown. Returning true keeps
                // the editor's own context menu from following.
                popmenuEditorPopup();
                ShowPopupMenu(*popmenuEditor, pMenuEvent->globalPos());
            });
            return true;
        }
        default:
            return false;
        }
    }
    if (pWatched == pnlSql && pEvent->type() == QEvent::Resize)
    {
        // After the pane's layout has placed the splitter.
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { pnlSqlResize(); }); }, Qt::QueuedConnection);
        return false;
    }
    if (pWatched == gridData && (pEvent->type() == QEvent::ShortcutOverride || pEvent->type() == QEvent::KeyPress))
    {
        // The grid's own keys (Ctrl+M: the map) win over the window's menu
        // items of the same key (Ctrl+M: AI modification).
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // Only Ctrl, Shift and Alt enter the sequence. A leftover keypad flag would make it differ
        // from the shortcuts it is compared with.
        const QKeySequence key(pKey->key() | (pKey->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)));
        for (QAction *pAction : gridData->actions())
        {
            if (!pAction->isEnabled() || !pAction->shortcuts().contains(key))
                continue;
            // Qt sends ShortcutOverride first and KeyPress after it. Accepting the first claims
            // the key from the window's shortcuts, and only the second triggers the action, so one
            // key stroke runs it once.
            pKey->accept();
            if (pEvent->type() == QEvent::KeyPress)
                pAction->trigger();
            return true;
        }
        return false;
    }
    if (pWatched != memoSql)
        return false;
    switch (pEvent->type())
    {
    case QEvent::ShortcutOverride:
    {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        const Qt::KeyboardModifiers mods = pKey->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        // Ctrl+I indents a selection of a writable editor; otherwise it is
        // the menu's AI pane command.
        if (mods == Qt::ControlModifier && pKey->key() == Qt::Key_I && memoSql->Selected()
            && !memoSql->isReadOnly())
        {
            // The accepted override comes back as a key press, and memoSqlKeyDown then indents
            // under the same conditions: a selection and a writable editor.
            pKey->accept();
            return true;
        }
        // The window's menu items act before the editor's own bindings.
        if (QAction *pAction = MenuShortcutAction(QKeySequence(pKey->key() | mods)); pAction && pAction->isEnabled())
        {
            // Ignoring the event while returning true does two things: the editor never sees the
            // override and cannot claim it, and Qt, finding it not accepted, goes on to run the
            // menu shortcut.
            pKey->ignore();
            return true;
        }
        const bool bCtrl = mods.testFlag(Qt::ControlModifier);
        const bool bShift = mods.testFlag(Qt::ShiftModifier);
        for (const TPreviewKey &key : kPreviewKeys)
        {
            if (key.nKey == pKey->key() && key.bCtrl == bCtrl && key.bShift == bShift)
            {
                pKey->accept();
                return true;
            }
        }
        return false;
    }
    case QEvent::KeyPress:
    {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        bool bConsumed = false;
        // The result decides who acts next. True stops the key here, false lets the editor process
        // it too, so a handler may do its part first and still leave the key to the editor.
        Guarded([&] { bConsumed = memoSqlKeyDown(pKey->key(), pKey->modifiers()); });
        return bConsumed;
    }
    case QEvent::KeyRelease:
    {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        Guarded([&] { memoSqlKeyUp(pKey->key(), pKey->modifiers()); });
        return false;
    }
    case QEvent::FocusOut:
        // The event is passed on after the hint is hidden, as the editor has its own work to do
        // when it loses the focus.
        Guarded([this] { memoSqlExit(); });
        return false;
    default:
        return false;
    }
}

QAction *TfrmSqlQuery::MenuShortcutAction(const QKeySequence &Key) const
{
    // A std::function is used because the lambda calls itself for submenus. The search goes depth
    // first in menu order and returns the first match, enabled or not, so the caller has to check
    // isEnabled.
    std::function<QAction *(const QList<QAction *> &)> find = [&](const QList<QAction *> &actions) -> QAction * {
        for (QAction *pAction : actions)
        {
            if (QMenu *pMenu = pAction->menu())
            {
                if (QAction *pFound = find(pMenu->actions()))
                    return pFound;
            }
            else if (!pAction->isSeparator() && pAction->shortcuts().contains(Key))
                return pAction;
        }
        return nullptr;
    };
    return find(MainMenu->actions());
}

// False means that the item does not exist or is disabled. Callers such as the Shift+F1 branch
// take it as the sign to act on the editor directly.
bool TfrmSqlQuery::ClickMenuItem(const char *pName)
{
    auto *pAction = findChild<QAction *>(QLatin1String(pName));
    if (!pAction || !pAction->isEnabled())
        return false;
    pAction->trigger();
    return true;
}

// ---- Keys ----

bool TfrmSqlQuery::memoSqlKeyDown(int nKey, Qt::KeyboardModifiers Shift)
{
    // A key pressed during the pause cancels the waiting candidate list. The period itself passes
    // here before memoSqlKeyPress starts the timer, so it does not cancel its own request.
    Timer_PeriodSqlAssist->stop();
    const bool bCtrl = Shift.testFlag(Qt::ControlModifier);
    const bool bShift = Shift.testFlag(Qt::ShiftModifier);
    const TKqOption &option = GlobalOption();
    // The combination has to be tested before Ctrl and Shift alone, because either of those tests
    // would be true for it as well.
    if (bCtrl && bShift)
    {
        switch (nKey)
        {
        case Qt::Key_Insert:
            memoSql->CommandProcessor(ecCopy);
            return true;
        case Qt::Key_C:
            memoSql->CommandProcessor(ecCopy);
            return false;
        case Qt::Key_Space:
            ShowCaretFunctionHint();
            return true;
        case Qt::Key_T:
            SelectNextEntry(*cmbSqlSeparater);
            cmbSqlSeparaterChange();
            return true;
        default:
            return false;
        }
    }
    if (bCtrl)
    {
        switch (nKey)
        {
        case Qt::Key_E:
        {
            // With the option Ctrl+E runs (the run keys of the window).
            if (option.SqlExecCtrlE)
                return false;
            auto *pRun = findChild<QAction *>(QStringLiteral("menuSqlRun"));
            // While the run command is disabled the plan is not requested either, and the key is
            // left to others.
            if (pRun && !pRun->isEnabled())
                return false;
            ClickMenuItem("menuSqlExplain");
            return true;
        }
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        {
            // The ends do not wrap. With three tabs, PageDown on index 2 gives 3, which fails the
            // range test and leaves the tab as it is. The key counts as used all the same.
            const int nIndex = tabDataSetList->currentIndex() + (nKey == Qt::Key_PageUp ? -1 : 1);
            if (nIndex >= 0 && nIndex < tabDataSetList->count())
                tabDataSetList->setCurrentIndex(nIndex);
            return true;
        }
        case Qt::Key_H:
            ClickMenuItem("menuEditReplace");
            return false;
        case Qt::Key_I:
        case Qt::Key_U:
            // The same test as in the override branch of InputEventFilter. Without a selection, or
            // in a read-only editor, the key is not taken here.
            if (!memoSql->Selected() || memoSql->isReadOnly())
                return false;
            IndentSelection(nKey == Qt::Key_I);
            return true;
        case Qt::Key_T:
            SelectNextEntry(*cmbRunOption);
            cmbRunOption2Change();
            return true;
        case Qt::Key_Y:
            // Redo is the window's Edit command, which takes the key next;
            // the editor's own Ctrl+Y stays unused.
            return false;
        case Qt::Key_Insert:
            memoSql->CommandProcessor(ecCopy);
            return true;
        case Qt::Key_Slash:
            memoSql->PulldownList();
            return false;
        default:
            return false;
        }
    }
    if (bShift)
    {
        switch (nKey)
        {
        case Qt::Key_Insert:
            memoSql->CommandProcessor(ecPaste);
            return true;
        case Qt::Key_Delete:
            memoSql->CommandProcessor(ecCut);
            return true;
        case Qt::Key_F1:
            // The menu item comes first. Only if it cannot be clicked does the key switch the
            // editor's recording itself, and then only in a writable editor. The key is used up in
            // either case.
            if (!ClickMenuItem("menuEditKeyMacroStartStop") && !memoSql->isReadOnly())
            {
                if (memoSql->IsKeyMacroRecoding())
                    memoSql->StopRecKeyMacro();
                else
                    memoSql->StartRecKeyMacro();
            }
            return true;
        case Qt::Key_F2:
            if (!ClickMenuItem("menuEditPlayKeyMacro") && !memoSql->isReadOnly())
                memoSql->PlayKeyMacro();
            return true;
        default:
            return false;
        }
    }
    switch (nKey)
    {
    case Qt::Key_Escape:
    case Qt::Key_F4:
    {
        // Each of the two keys has its own option, and without it the key keeps its normal meaning
        // in the editor.
        if (nKey == Qt::Key_Escape ? !option.SqlAssistEscKeyAssist : !option.SqlAssistF4KeyAssist)
            return false;
        // The key closes before it opens. A visible hint and a visible search panel are both
        // closed by one stroke, and the candidate list is requested only if neither was there.
        bool bClosed = false;
        if (FunctionHintVisible())
        {
            HideFunctionHintWindow();
            bClosed = true;
        }
        if (auto *pSearch = findChild<QWidget *>(QStringLiteral("pnlSearch")); pSearch && pSearch->isVisible())
        {
            // Clicking the button, rather than hiding the panel, lets whatever is connected to it
            // run as if the user had closed the panel.
            if (auto *pClose = findChild<QToolButton *>(QStringLiteral("btSearchPanelClose")))
                pClose->click();
            else
                pSearch->hide();
            bClosed = true;
        }
        // In vi mode Escape must reach the emulation, and an open candidate list needs the key for
        // itself.
        if (bClosed || option.GenVimMode || memoSql->IsPulldown())
            return false;
        TKqExConnection *pConnection = Connection();
        // The request would go on to memoSqlCodeListup, which opens the database. Checking here
        // first means that a stray Escape never starts a connection.
        if (!pConnection || !pConnection->Connected())
            return false;
        memoSql->PulldownList();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The word is changed while the caret still stands behind it. Returning false then lets
        // the editor insert the line break.
        if (option.SqlEditorAutoUppercaseKeyword)
            UppercaseCaretLeftKeyword(*memoSql);
        return false;
    case Qt::Key_Tab:
        if (option.SqlEditorAutoUppercaseKeyword)
            UppercaseCaretLeftKeyword(*memoSql);
        // Only a selection in a writable editor is indented as a block. Otherwise Tab goes to the
        // editor as an ordinary key.
        if (!memoSql->Selected() || memoSql->isReadOnly())
            return false;
        IndentSelection(true);
        return true;
    case Qt::Key_Backspace:
        if (!option.SqlEditorBackSpaceUnindent || memoSql->Selected())
            return false;
        return SpaceUnindent();
    case Qt::Key_Up:
    case Qt::Key_Down:
    {
        if (!FunctionHintVisible())
            return false;
        // The lookup cannot fail here, since FunctionHintVisible has just found the same child.
        // The arrows are consumed so that they page the hint instead of moving the caret.
        TfrmFunctionHint *pHint = memoSql->findChild<TfrmFunctionHint *>();
        if (nKey == Qt::Key_Up)
            pHint->btUpClick();
        else
            pHint->btDownClick();
        return true;
    }
    default:
        return false;
    }
}

void TfrmSqlQuery::IndentSelection(bool bIndent)
{
    const TKqOption &option = GlobalOption();
    memoSql->beginUndoAction();
    // The guard closes the undo group on each of the three ways out, including the early returns.
    // A group left open would merge later edits into the same undo step.
    const auto endUndo = qScopeGuard([this] { memoSql->endUndoAction(); });
    if (!bIndent)
    {
        memoSql->UnindentBlock();
        return;
    }
    if (option.SqlEditorTabCharType == 0)
    {
        memoSql->IndentBlock(u'\t');
        return;
    }
    // Spaces are added one column per call. A width of 4 means four calls, which the undo group
    // turns into a single step.
    for (int i = 0; i < option.SqlEditorTabWidth; ++i)
        memoSql->IndentBlock(u' ');
}

bool TfrmSqlQuery::SpaceUnindent()
{
    // The count depends on the text of the line, the caret column and the tab width. Zero leaves
    // Backspace to the editor, which then deletes one character.
    const int nCount = SqlQueryInput::SpaceUnindentCount(memoSql->LineText(memoSql->Row()), memoSql->Col(), memoSql->tabWidth());
    if (nCount == 0)
        return false;
    TCodeAssistEditor::TUpdateBracket update(*memoSql);
    memoSql->beginUndoAction();
    // The spaces go by ordinary delete commands, grouped so that one undo brings them all back.
    for (int i = 0; i < nCount; ++i)
        memoSql->ExecuteCommand(ecDeleteLastChar);
    memoSql->endUndoAction();
    return true;
}

void TfrmSqlQuery::memoSqlKeyPress(QChar &Key)
{
    const TKqOption &option = GlobalOption();
    // This runs before the typed character enters the text, so the word to be changed still ends
    // at the caret.
    if (option.SqlEditorAutoUppercaseKeyword && SqlQueryInput::UppercasesKeywordBefore(Key))
        UppercaseCaretLeftKeyword(*memoSql);
    if (Key != u'.' || !option.SqlAssistPeriodAssist || cmbDatabase->currentText().isEmpty())
        return;
    // The connection is only looked up, not opened. Typing a period therefore never brings up a
    // login or an error message.
    TKqExConnection *pConnection = m_pHost->GetConnection(cmbDatabase->currentText());
    if (!pConnection || !pConnection->Connected())
        return;
    // An interval of 0 or less becomes 1 ms. Even then the list opens from the event loop, after
    // the period has been inserted, and not from within this key press.
    Timer_PeriodSqlAssist->start(option.SqlAssistPeriodAssistInterval > 0 ? option.SqlAssistPeriodAssistInterval : 1);
}

void TfrmSqlQuery::memoSqlKeyUp(int nKey, Qt::KeyboardModifiers Shift)
{
    // Dropping the keypad flag makes Delete on the numeric pad count as a plain Delete.
    const Qt::KeyboardModifiers mods = Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if ((nKey == Qt::Key_Z && mods == Qt::ControlModifier) || (nKey == Qt::Key_Delete && mods == Qt::NoModifier))
        UpdateCaretPosLabel();
    // An open hint is refreshed after each key, as the caret may have moved to another argument.
    // The release of Ctrl+Shift+Space is left out because its key press has already asked for the
    // hint.
    if (FunctionHintVisible() && !(nKey == Qt::Key_Space && mods == (Qt::ControlModifier | Qt::ShiftModifier)))
        ShowCaretFunctionHint();
}

void TfrmSqlQuery::UppercaseCaretLeftKeyword(TCodeAssistEditor &CAEditor)
{
    const int nRow = CAEditor.Row();
    const int nCol = CAEditor.Col();
    const int nStart = SqlQueryInput::CaretLeftKeywordStart(CAEditor.LineText(nRow), nCol);
    if (nStart < 0)
        return;
    // Scintilla positions count bytes while a QString counts UTF-16 units. The caret has to be
    // converted before it can cut the text, or non-ASCII characters earlier in the script would
    // shift the cut.
    const int nCaret = int(CAEditor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const QString sBefore = CAEditor.text().left(CAEditor.IndexFromSciPos(nCaret));
    // The whole text before the caret is examined, not just the line, because a string literal may
    // have begun on an earlier line.
    if (SqlQueryInput::InsideStringLiteral(sBefore))
        return;
    // Selects from the start of the word to the caret and overwrites it. For "select" at the start
    // of a line the range is column 0 to 6, and the caret is then set back to column 6. This
    // relies on the word keeping its length in upper case.
    CAEditor.SendScintilla(QsciScintillaBase::SCI_SETSEL, CAEditor.SciPosFromRowCol(nRow, nStart), long(nCaret));
    CAEditor.InsertText(CAEditor.SelText().toUpper());
    CAEditor.SetCaret(nRow, nCol);
}

// ---- Editor events ----

void TfrmSqlQuery::memoSqlChange()
{
    // The mark is added once only. The caption itself records that it is there, so later changes
    // return at once and the tabs are not rebuilt on every key.
    if (!memoSql->isModified() || Caption().endsWith(QStringLiteral(" *")))
        return;
    SetCaption(Caption() + QStringLiteral(" *"));
    m_pHost->SetupTabControl();
}

QString TfrmSqlQuery::WithoutModifiedMark(const QString &sCaption)
{
    // The 2 is the length of the " *" that memoSqlChange appends, so the two must change together.
    // "Query1 *" gives "Query1", and a caption without the mark comes back as it is.
    return sCaption.endsWith(QStringLiteral(" *")) ? sCaption.chopped(2) : sCaption;
}

void TfrmSqlQuery::memoSqlExit()
{
    if (FunctionHintVisible())
        HideFunctionHintWindow();
}

void TfrmSqlQuery::memoSqlGutterClick(int nLine)
{
    // Turns the line number, counted from 1, back into a row and rejects anything outside the text
    // before it is used for positions.
    const int nRow = nLine - 1;
    if (nRow < 0 || nRow >= memoSql->LineCount())
        return;
    const int nLength = int(memoSql->LineText(nRow).size());
    memoSql->SendScintilla(QsciScintillaBase::SCI_SETSEL, long(memoSql->SciPosFromRowCol(nRow, 0)),
        long(memoSql->SciPosFromRowCol(nRow, nLength)));
}

void TfrmSqlQuery::memoSqlProcessCommand(int &nCommand)
{
    // Other commands, and a copy or cut without a selection, stay with the editor unchanged.
    if ((nCommand != ecCopy && nCommand != ecCut) || !memoSql->Selected())
        return;
    const TKqOption &option = GlobalOption();
    CopySqlAsHtml(memoSql->SelText(), option.SqlEditorFontName,
        HtmlStyle(option.SqlEditorKeywordColor, option.SqlEditorKeywordBold, option.SqlEditorKeywordItalic),
        HtmlStyle(option.SqlEditorValueColor, option.SqlEditorValueBold, option.SqlEditorValueItalic),
        HtmlStyle(option.SqlEditorSymbolColor, option.SqlEditorSymbolBold, option.SqlEditorSymbolItalic),
        HtmlStyle(option.SqlEditorCommentColor, option.SqlEditorCommentBold, option.SqlEditorCommentItalic));
    // The text is removed only after it has been copied. In a read-only editor a cut thus amounts
    // to a copy.
    if (nCommand == ecCut && !memoSql->isReadOnly())
        memoSql->InsertText(QString());
    // Clearing the command keeps the editor from running its own copy afterwards and replacing the
    // coloured one on the clipboard.
    nCommand = ecNone;
}

void TfrmSqlQuery::memoSqlUserKeyMacroCommand(int nCommand, bool &bHandled)
{
    if (nCommand >= -3 && nCommand <= -1)
    {
        // Set before the search, so that the command counts as handled even when the exception
        // below ends the replay.
        bHandled = true;
        // A search that finds nothing ends the replay there.
        if (!ReplayKeyMacroSearch(nCommand))
            throw EVelqAbort();
        return;
    }
    // The Edit and SQL menu commands carry their own replay codes.
    if (RunMacroCommand(nCommand))
        bHandled = true;
}

void TfrmSqlQuery::memoSqlVimCallback(TVimCallbackAction Action, const QString &sText)
{
    switch (Action)
    {
    case vcaFindDialog:
        if (!ClickMenuItem("menuEditFind"))
            StartSearch(false, memoSql);
        break;
    case vcaSave:
        menuFileSaveClick();
        break;
    case vcaClose:
        menuFileCloseClick();
        break;
    case vcaStatusText:
        pnlVimStatus->setText(QStringLiteral(" ") + sText);
        break;
    case vcaFindNext:
        break;
    }
}

// ---- The candidate list and the function hint ----

void TfrmSqlQuery::Timer_PeriodSqlAssistTimer()
{
    Timer_PeriodSqlAssist->stop();
    memoSql->PulldownList();
}

void TfrmSqlQuery::memoSqlCodeListup(
    TCodeAssistEditor &Editor, TCodeListupList &CodeList, const QString &Prefix, const QStringList &Prefixes)
{
    // The option may hold any number, so it is limited to 0 to 255 first. 255 gives exactly 1.0,
    // and 51 gives 0.2. This stands before the early returns, so a changed option takes effect at
    // the next request.
    const int nAlpha = std::clamp(int(GlobalOption().SqlAssistAlphaBlendValue), 0, 255);
    Editor.ListWindow()->setWindowOpacity(nAlpha == 255 ? 1.0 : nAlpha / 255.0);
    // After a number the period is a decimal point and no name can follow, so the request ends
    // without a message or a connection.
    if (SqlQueryInput::PeriodBelongsToNumber(Prefixes))
        return;
    const QString sDatabase = cmbDatabase->currentText();
    if (sDatabase.isEmpty())
    {
        cmbDatabase->setFocus();
        AppMessageBox(kNoDatabase, MB_OK | MB_ICONWARNING);
        Editor.setFocus();
        return;
    }
    if (!m_pHost->OpenDatabase(sDatabase))
        return;
    // Opening the database may have moved the focus, and the list belongs to the editor that
    // asked, which need not be memoSql.
    Editor.setFocus();
    TKqExConnection *pConnection = m_pHost->GetConnection(sDatabase);
    if (!pConnection)
    {
        AppMessageBox(kDatabaseNotFound, MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return;
    }
    // The assistant works on this same connection, which cannot serve it while a statement is
    // running.
    if (pConnection->IsBusySql())
    {
        AppMessageBox(kSqlRunning, MB_OK | MB_ICONWARNING);
        return;
    }
    // The separator, run option and connection settings are handed over at every request, because
    // the user can change them between two requests. They must be set before CodeListup, which
    // fills the list.
    TSQLCodeAssistDB &assist = TSQLCodeAssistDB::GetCodeAssist(*pConnection);
    assist.SetSqlSeparator(m_MultiSqlSeparator);
    assist.SetIsProcedure(m_RunOption == roProcedureDDL);
    assist.SetCaseIdentifier(pConnection->CaseIdentifier());
    // A connection without a VendorOp counts as having no backslash escape.
    assist.SetBackSlashEscape(pConnection->VendorOp() && pConnection->VendorOp()->BackSlashEscape());
    assist.CodeListup(Editor, CodeList, Prefix, Prefixes);
}

bool TfrmSqlQuery::FunctionHintVisible() const
{
    // The hint window is looked up as a child of the editor each time and no pointer is kept. As
    // long as none has been created the answer is simply false.
    const TfrmFunctionHint *pHint = memoSql->findChild<TfrmFunctionHint *>();
    return pHint && pHint->isVisible();
}

void TfrmSqlQuery::HideFunctionHintWindow()
{
    if (TfrmFunctionHint *pHint = memoSql->findChild<TfrmFunctionHint *>())
        pHint->hide();
}

// Used by Ctrl+Shift+Space and by key releases while the hint is open. If the editor has no hint
// window, or the window has no target, nothing happens.
void TfrmSqlQuery::ShowCaretFunctionHint()
{
    // The hint rebuilds itself through the window that shows it.
    if (TfrmFunctionHint *pHint = memoSql->findChild<TfrmFunctionHint *>(); pHint && pHint->Target())
        pHint->Target()->ShowFunctionHint();
}
