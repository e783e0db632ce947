// The stored-procedure window's edit menu: undo and the clipboard, search
// and replace, go to line, comments, text conversions and the key macro,
// and the candidate list of its source editor.

#include "dbtools/frmSqlStoredProc.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "editor/frmInputLineNo.h"
#include "settings/KqOption.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorCommands.h"
#include "ui/components/ModalResult.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>

namespace {

// Builds the edit menu, hooks the window into the source editor's callbacks and carries out the
// commands. A comment or conversion item goes through RunEditCommand, which performs it on
// memoSource and, while a macro is being recorded, stores its negative number there. When the
// editor hands such a number back, memoSourceUserKeyMacroCommand turns it into the window's own
// number and calls RunEditCommand again. CreateEditMenu uses menuStoredProc, memoSource, the
// search buttons and Timer_PeriodSqlAssist, so these must exist before it runs.
const QString kKeyMacroStart = QStringLiteral("キー操作の記録開始(&R)");
const QString kKeyMacroStop = QStringLiteral("キー操作の記録停止(&R)");

// The window's own key-macro commands, -1 to -12, in the order of their
// numbers.
enum TStoredProcEditCommand : int
{
    // The values have to stay within -1 to -12, because OwnCommandOf knows an own command by its
    // low byte, 255 for -1 down to 244 for -12. A new command at -13 would have the low byte 243
    // and need the bound there lowered as well.
    spcCommentout = -1,
    spcUncommentout = -2,
    spcUpperCase = -3,
    spcLowerCase = -4,
    spcToSpace = -5,
    spcToTab = -6,
    spcToFull = -7,
    spcToHalf = -8,
    spcToHiragana = -9,
    spcToKatakana = -10,
    spcToSimplifiedChinese = -11,
    spcToTraditionalChinese = -12,
};

// A recorded command's number as one of the window's own: the low byte 255
// to 244 of a negative number (also as a 16-bit value), else 0. The editor's
// own command numbers are positive and never taken for one.
int OwnCommandOf(int nCommand)
{
    // Numbers from 0 to 0xFEFF are turned away before the low byte is looked at; otherwise a plain
    // number such as 0x01FF would be read as -1. The 16-bit form of -1 is 0xFFFF, which lies above
    // the bound and passes.
    if (nCommand >= 0 && nCommand < 0xFF00)
        return 0;
    // For -3 the low byte is 253, and 253 - 256 gives -3 back; the 16-bit form 0xFFFD gives the
    // same. A number like -20 has the low byte 236 and yields 0.
    const int nLowByte = nCommand & 0xFF;
    return nLowByte >= 244 ? nLowByte - 256 : 0;
}

} // namespace

// Puts the menu in front of menuStoredProc's entry and connects the items, the search panel's
// buttons, the editor's callbacks and the period timer.
void TfrmSqlStoredProc::CreateEditMenu()
{
    menuEdit = new QMenu(QStringLiteral("編集(&E)"), MainMenu);
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    MainMenu->insertMenu(menuStoredProc->menuAction(), menuEdit);
    const auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                         std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        // The shortcut answers while the focus is in a widget the action belongs to or in one of
        // its children. That is why the action is also added to the window itself; through the
        // menu alone its keys would not work from within the editor.
        pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(pAction);
        connect(pAction, &QAction::triggered, this, [fnClick] { GuardHandler(fnClick); });
        return pAction;
    };
    // Asked at the moment of the click, not when the menu is built. Without a connection nothing
    // counts as busy.
    const auto busy = [this] { return m_Connection && m_Connection->IsBusySql(); };
    // Undo and redo test their conditions in the handler as well, since menuEditClick refreshes
    // the enabled state only when the menu opens, while the shortcut needs no open menu.
    menuEditUndo = add(menuEdit, "menuEditUndo", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this, busy] {
            if (!memoSource->isReadOnly() && !busy())
                memoSource->CommandProcessor(ecUndo);
        });
    menuEditRedo = add(menuEdit, "menuEditRedo", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y),
        [this, busy] {
            if (!memoSource->isReadOnly() && !busy())
                memoSource->CommandProcessor(ecRedo);
        });
    menuEdit->addSeparator();
    // Cut, copy and paste get an empty key sequence, so the menu claims no keys for them.
    menuEditCut = add(menuEdit, "menuEditCut", QStringLiteral("切り取り(&X)"), {}, [this] {
        if (!memoSource->isReadOnly())
            memoSource->CutToClipboard();
    });
    menuEditCopy = add(menuEdit, "menuEditCopy", QStringLiteral("コピー(&C)"), {}, [this] { memoSource->CopyToClipboard(); });
    menuEditPaste = add(menuEdit, "menuEditPaste", QStringLiteral("貼り付け(&P)"), {}, [this] {
        if (!memoSource->isReadOnly())
            memoSource->PasteFromClipboard();
    });
    menuEdit->addSeparator();
    menuEditFindSource = add(menuEdit, "menuEditFindSource", QStringLiteral("ソースの検索(&F)..."),
        QKeySequence(Qt::CTRL | Qt::Key_F), [this] { menuEditFindSourceClick(); });
    menuEditFindSource_Next = add(menuEdit, "menuEditFindSource_Next", QStringLiteral("次を検索"),
        QKeySequence(Qt::Key_F3), [this] { menuEditFindSourceNextClick(false); });
    menuEditFindSource_Prev = add(menuEdit, "menuEditFindSource_Prev", QStringLiteral("前を検索"),
        QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { menuEditFindSourceNextClick(true); });
    menuEditReplace = add(menuEdit, "menuEditReplace", QStringLiteral("置換(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { menuEditReplaceClick(); });
    menuEditJump = add(menuEdit, "menuEditJump", QStringLiteral("指定行へジャンプ(&G)..."),
        QKeySequence(Qt::CTRL | Qt::Key_G), [this] { menuEditJumpClick(); });
    menuEdit->addSeparator();
    // The comment items and the conversions run by number through RunEditCommand instead of
    // calling the change directly, because that is the step that records them in a key macro.
    menuEditCommentout = add(menuEdit, "menuEditCommentout", QStringLiteral("コメントアウト"),
        QKeySequence(Qt::CTRL | Qt::Key_K), [this] { RunEditCommand(spcCommentout); });
    menuEditUncommentout = add(menuEdit, "menuEditUncommentout", QStringLiteral("コメントアウト解除"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), [this] { RunEditCommand(spcUncommentout); });

    menuEditConvert = menuEdit->addMenu(QStringLiteral("変換"));
    menuEditConvert->setObjectName(QStringLiteral("menuEditConvert"));
    // A conversion and its opposite share a letter: Ctrl+Alt for one and Ctrl+Alt+Shift for the
    // other. Which of the two has the Shift differs by pair, as Ctrl+Alt+S makes tabs and
    // Ctrl+Alt+Shift+S makes spaces.
    const Qt::KeyboardModifiers ca = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers sca = ca | Qt::ShiftModifier;
    struct TConversion
    {
        const char *pName;
        QString sCaption;
        QKeySequence Shortcut;
        int nCommand;
    };
    const TConversion conversions[] = {
        { "menuEditUpperCase", QStringLiteral("大文字化"), QKeySequence(ca | Qt::Key_U), spcUpperCase },
        { "menuEditLowerCase", QStringLiteral("小文字化"), QKeySequence(sca | Qt::Key_U), spcLowerCase },
        { "menuEditToSpace", QStringLiteral("タブを空白へ変換"), QKeySequence(sca | Qt::Key_S), spcToSpace },
        { "menuEditToTab", QStringLiteral("空白をタブへ変換"), QKeySequence(ca | Qt::Key_S), spcToTab },
        { "menuEditToFull", QStringLiteral("半角を全角へ変換"), QKeySequence(ca | Qt::Key_F), spcToFull },
        { "menuEditToHalf", QStringLiteral("全角を半角へ変換"), QKeySequence(sca | Qt::Key_F), spcToHalf },
        { "menuEditToHiragana", QStringLiteral("カタカナをひらがなへ変換"), QKeySequence(ca | Qt::Key_K), spcToHiragana },
        { "menuEditToKatakana", QStringLiteral("ひらがなをカタカナへ変換"), QKeySequence(sca | Qt::Key_K), spcToKatakana },
        { "menuEditToSimplifiedChinese", QStringLiteral("中国語の繁体字を簡体字へ変換"), QKeySequence(sca | Qt::Key_Z),
            spcToSimplifiedChinese },
        { "menuEditToTraditionalChinese", QStringLiteral("中国語の簡体字を繁体字へ変換"), QKeySequence(ca | Qt::Key_Z),
            spcToTraditionalChinese },
    };
    for (const TConversion &c : conversions) {
        // Copied into a local so that the handler can capture it by value; the click comes long
        // after the conversions array is gone.
        const int nCommand = c.nCommand;
        add(menuEditConvert, c.pName, c.sCaption, c.Shortcut, [this, nCommand] { RunEditCommand(nCommand); });
    }
    menuEdit->addSeparator();
    menuEditKeyMacroStartStop = add(menuEdit, "menuEditKeyMacroStartStop", kKeyMacroStart,
        QKeySequence(Qt::SHIFT | Qt::Key_F1), [this] { menuEditKeyMacroStartStopClick(); });
    menuEditPlayKeyMacro = add(menuEdit, "menuEditPlayKeyMacro", QStringLiteral("キー操作の再生(&P)"),
        QKeySequence(Qt::SHIFT | Qt::Key_F2), [this] { menuEditPlayKeyMacroClick(); });
    connect(menuEdit, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { menuEditClick(); }); });

    connect(btSearchNext, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuEditFindSourceNextClick(false); }); });
    connect(btSearchPrev, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuEditFindSourceNextClick(true); }); });
    connect(btSearchPanelClose, &QToolButton::clicked, this, [this] { GuardHandler([this] { btSearchPanelCloseClick(); }); });

    // The text argument is ignored, since RunEditCommand records the window's commands with an
    // empty string.
    memoSource->SetOnUserKeyMacroCommand([this](TCodeAssistEditor *, int nCommand, const QString &, bool &bHandled) {
        memoSourceUserKeyMacroCommand(nCommand, bHandled);
    });
    memoSource->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int, const QString &sPrefix,
                                    const QStringList &ssPrefixes) { memoSourceCodeListup(CodeList, sPrefix, ssPrefixes); });
    // A typed period opens the candidates after a moment; any other typed
    // character stops that.
    memoSource->SetOnKeyPress([this](TCodeAssistEditor *, QChar &Key) {
        const TKqOption &option = GlobalOption();
        // With the option off, a period goes on to the stop below like any other character.
        if (Key == u'.' && option.SqlAssistPeriodAssist) {
            // A setting of 0 or less becomes 1 ms, as QTimer takes no negative interval. Starting
            // a running timer begins the wait anew, so after several periods the last one counts.
            Timer_PeriodSqlAssist->start(std::max(1, int(option.SqlAssistPeriodAssistInterval)));
            return;
        }
        Timer_PeriodSqlAssist->stop();
    });
    connect(Timer_PeriodSqlAssist, &QTimer::timeout, this, [this] { GuardHandler([this] { memoSource->PulldownList(); }); });
}

// Carries out one of the window's commands on the source and then records it if a macro is being
// recorded. The menu items and memoSourceUserKeyMacroCommand both come here.
void TfrmSqlStoredProc::RunEditCommand(int nCommand)
{
    // For a read-only source the two comment commands end here, before anything is done, and so
    // are not recorded either.
    const bool bWrites = nCommand == spcCommentout || nCommand == spcUncommentout;
    if (bWrites && memoSource->isReadOnly())
        return;
    switch (nCommand) {
    case spcCommentout:
        CommentoutSelText();
        break;
    case spcUncommentout:
        UncommentoutSelText();
        break;
    case spcUpperCase:
        memoSource->ConvertUpperCase();
        break;
    case spcLowerCase:
        memoSource->ConvertLowerCase();
        break;
    case spcToSpace:
        memoSource->ConvertToSpace();
        break;
    case spcToTab:
        memoSource->ConvertToTab();
        break;
    case spcToFull:
        memoSource->ConvertToFull();
        break;
    case spcToHalf:
        memoSource->ConvertToHalf();
        break;
    case spcToHiragana:
        memoSource->ConvertToHiragana();
        break;
    case spcToKatakana:
        memoSource->ConvertToKatakana();
        break;
    case spcToSimplifiedChinese:
        memoSource->ConvertToSimplifiedChinese();
        break;
    case spcToTraditionalChinese:
        memoSource->ConvertToTraditionalChinese();
        break;
    // Returning instead of breaking keeps a number that stands for no command out of the macro.
    default:
        return;
    }
    // Recording follows the change and covers both ways in, so the menu items need no recording
    // code of their own.
    if (memoSource->IsKeyMacroRecoding())
        memoSource->AddKeyMacroCommand(nCommand, QString());
}

// Runs a macro command that belongs to the window: 0xFFFB, for example, becomes -5 and turns tabs
// into spaces. For a number of the editor's own, bHandled is left as it came, so that the editor
// can tell the command was not taken.
void TfrmSqlStoredProc::memoSourceUserKeyMacroCommand(int nCommand, bool &bHandled)
{
    const int nOwn = OwnCommandOf(nCommand);
    if (nOwn == 0)
        return;
    RunEditCommand(nOwn);
    bHandled = true;
}

// Brings the enabled states up to date just before the menu appears. The clipboard, undo and redo
// items need the editor itself to have the focus, not merely some widget in this window.
void TfrmSqlStoredProc::menuEditClick()
{
    const bool bFocused = memoSource->hasFocus();
    const bool bWritable = !memoSource->isReadOnly();
    const bool bSelected = memoSource->hasSelectedText();
    // The clipboard may give no data object at all, so the pointer is tested before it is asked
    // for text.
    const QMimeData *pClipboard = QApplication::clipboard()->mimeData();
    menuEditCut->setEnabled(bFocused && bSelected && bWritable);
    menuEditCopy->setEnabled(bFocused && bSelected);
    menuEditPaste->setEnabled(bFocused && bWritable && pClipboard && pClipboard->hasText());
    menuEditUndo->setEnabled(bFocused && memoSource->isUndoAvailable());
    menuEditRedo->setEnabled(bFocused && memoSource->isRedoAvailable());
    // Read from the editor each time, so the caption follows the actual recording state and not
    // only the last toggle made here.
    menuEditKeyMacroStartStop->setText(memoSource->IsKeyMacroRecoding() ? kKeyMacroStop : kKeyMacroStart);
}

// ---- Search

void TfrmSqlStoredProc::menuEditFindSourceClick()
{
    // The panel appears only if StartSearch returns true; otherwise it stays as it was.
    if (!StartSearch(false, memoSource))
        return;
    // The panel is a child of the editor, so its place is in the editor's coordinates: an editor
    // 800 wide and a panel 200 wide give x = 580, a gap of 20 at the right. The size has to be
    // settled first because the place depends on its width.
    pnlSearch->adjustSize();
    pnlSearch->move(memoSource->width() - pnlSearch->width() - 20, 0);
    pnlSearch->show();
    pnlSearch->raise();
}

// Serves F3, Shift+F3 and both buttons of the search panel; true searches upwards.
void TfrmSqlStoredProc::menuEditFindSourceNextClick(bool bBackwards)
{
    NextSearch(false, bBackwards, memoSource);
}

void TfrmSqlStoredProc::menuEditReplaceClick()
{
    if (memoSource->isReadOnly() || memoSource->IsKeyMacroRecoding())
        return;
    StartSearch(true, memoSource);
}

// Esc in the editor ends here too, as eventFilter clicks the panel's close button.
void TfrmSqlStoredProc::btSearchPanelCloseClick()
{
    pnlSearch->hide();
    EndSearch(memoSource);
}

void TfrmSqlStoredProc::menuEditJumpClick()
{
    TfrmInputLineNo dialog(this);
    // The editor counts rows from 0, the dialog shows lines from 1.
    dialog.SetLineNo(memoSource->Row() + 1);
    if (dialog.exec() != mrOk)
        return;
    // The number is brought into the range of lines before it becomes a row: with 50 lines, 80
    // leads to row 49 and 0 to row 0. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp does not allow.
    memoSource->SetRow(std::clamp(dialog.LineNo(), 1, std::max(1, memoSource->LineCount())) - 1);
    memoSource->setFocus();
}

// ---- Key macro

void TfrmSqlStoredProc::menuEditKeyMacroStartStopClick()
{
    if (memoSource->isReadOnly())
        return;
    if (memoSource->IsKeyMacroRecoding())
        memoSource->StopRecKeyMacro();
    else
        memoSource->StartRecKeyMacro();
    // The label and the caption are read back from the editor after the switch, so they show
    // whether it is really recording.
    lbKeyMacro->setVisible(memoSource->IsKeyMacroRecoding());
    menuEditKeyMacroStartStop->setText(memoSource->IsKeyMacroRecoding() ? kKeyMacroStop : kKeyMacroStart);
}

void TfrmSqlStoredProc::menuEditPlayKeyMacroClick()
{
    if (memoSource->isReadOnly())
        return;
    // The recording label goes before the replay starts, so it is not seen while the recorded
    // commands run.
    lbKeyMacro->setVisible(false);
    memoSource->PlayKeyMacro();
}

// ---- Candidates

void TfrmSqlStoredProc::memoSourceCodeListup(
    TCodeListupList &CodeList, const QString &sPrefix, const QStringList &ssPrefixes)
{
    if (!m_Connection)
        return;
    // A busy connection gets a message instead of candidates, and CodeList stays as it was passed
    // in.
    if (m_Connection->IsBusySql()) {
        AppMessageBox(QStringLiteral("SQLが実行中のため、この処理を行うことができません。"), MB_OK | MB_ICONWARNING);
        return;
    }
    // The engine is obtained by reference and set up again on each call. The settings must come
    // before CodeListup, so that it works with this connection and procedure source rather than
    // with values left from an earlier use.
    TSQLCodeAssistDB &engine = TSQLCodeAssistDB::GetCodeAssist(*m_Connection);
    engine.SetConnection(m_Connection);
    engine.SetSqlSeparator(mssSemicolon);
    engine.SetIsProcedure(true);
    engine.SetCaseIdentifier(m_Connection->CaseIdentifier());
    // A connection without a vendor object counts as one without backslash escapes.
    engine.SetBackSlashEscape(m_Connection->VendorOp() && m_Connection->VendorOp()->BackSlashEscape());
    engine.CodeListup(*memoSource, CodeList, sPrefix, ssPrefixes);
}
