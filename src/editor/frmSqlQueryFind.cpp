// The SQL editor window's find, replace, jump, undo, key-macro and zoom
// commands, the search panel over the editor and the result grid's find
// dialog.

#include "editor/frmSqlQuery.h"

#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "editor/frmInputLineNo.h"
#include "settings/KqOption.h"
#include "settings/ui/frmOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorCommands.h"
#include "ui/components/FindDialog.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"
#include "ui/components/Toast.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Creates and runs the commands for find, replace, jump, undo, key macros and font size. Each
// command is reachable by menu, and many also by tool button or through FindKeyDown, with the
// handlers shared between the routes. GridHasFocus decides where a search goes: the result grid
// uses FindDialog, whose Tag tells a first search from a continued one, while the editor uses
// StartSearch and NextSearch with the floating panel. Editor searches are also recorded as
// key-macro codes, which ReplayKeyMacroSearch turns back into searches. CreateFindCommands must
// run first, since the handlers use the widgets it makes.
constexpr int kMinFontSizePct = 10;
constexpr int kMaxFontSizePct = 500;
constexpr int kFontSizeStepPct = 10;

// Key-macro codes of the search commands.
constexpr int kMacroFind = -1;
constexpr int kMacroFindNext = -2;
constexpr int kMacroFindPrev = -3;

// One menu item carries either caption; the start/stop and play commands swap them, so the text
// has to follow the recording state.
const QString kKeyMacroStart = QStringLiteral("キー操作の記録開始(&R)");
const QString kKeyMacroStop = QStringLiteral("キー操作の記録停止(&R)");

// Calls back when the watched widget is resized or shown: the editor pane
// places the panels that float over the editor.
class TGeometryWatcher : public QObject
{
public:
    TGeometryWatcher(QObject *pParent, std::function<void()> fn)
        : QObject(pParent)
        , m_fn(std::move(fn))
    {
    }

protected:
    // Only listens: the base class result is returned, so the watched widget still gets its event.
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override
    {
        if (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Show)
            m_fn();
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    std::function<void()> m_fn;
};

} // namespace

void TfrmSqlQuery::CreateFindCommands()
{
    // The handler is passed as a member pointer and run inside Guarded, so an exception thrown by
    // a command does not escape into Qt's signal code.
    auto action = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                      void (TfrmSqlQuery::*pSlot)()) {
        auto *pAction = new QAction(sCaption, menuEdit);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        connect(pAction, &QAction::triggered, this, [this, pSlot] { Guarded([this, pSlot] { (this->*pSlot)(); }); });
        return pAction;
    };
    // Undo and redo show their keys but leave them to the window's key
    // handling: the editor's own bindings never see them.
    menuEditUndo = action("menuEditUndo", QStringLiteral("元に戻す(&U)\tCtrl+Z"), {}, &TfrmSqlQuery::menuEditUndoClick);
    menuEditRedo = action("menuEditRedo", QStringLiteral("やり直し(&R)\tCtrl+Y"), {}, &TfrmSqlQuery::menuEditRedoClick);
    // The action that led the menu before. Inserting each item ahead of it gives undo, redo,
    // separator, then the old entries; in an empty menu it is null and the items are appended.
    QAction *pFirst = menuEdit->actions().value(0);
    menuEdit->insertAction(pFirst, menuEditUndo);
    menuEdit->insertAction(pFirst, menuEditRedo);
    menuEdit->insertSeparator(pFirst);
    menuEdit->addSeparator();
    menuEditFind = action("menuEditFind", QStringLiteral("検索(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F),
        &TfrmSqlQuery::menuEditFindClick);
    menuEditFindnext = action("menuEditFindnext", QStringLiteral("次を検索(&N)"), QKeySequence(Qt::Key_F3),
        &TfrmSqlQuery::menuEditFindnextClick);
    menuEditFindprev = action("menuEditFindprev", QStringLiteral("前を検索(&P)"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
        &TfrmSqlQuery::menuEditFindprevClick);
    menuEditReplace = action("menuEditReplace", QStringLiteral("置換(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R),
        &TfrmSqlQuery::menuEditReplaceClick);
    menuEditJump = action("menuEditJump", QStringLiteral("指定行へジャンプ(&G)..."), QKeySequence(Qt::CTRL | Qt::Key_G),
        &TfrmSqlQuery::menuEditJumpClick);
    menuEdit->addActions({ menuEditFind, menuEditFindnext, menuEditFindprev, menuEditReplace, menuEditJump });
    menuEdit->addSeparator();
    menuEditKeyMacroStartStop = action("menuEditKeyMacroStartStop", kKeyMacroStart,
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M), &TfrmSqlQuery::menuEditKeyMacroStartStopClick);
    menuEditPlayKeyMacro = action("menuEditPlayKeyMacro", QStringLiteral("キー操作の再生(&P)"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_L), &TfrmSqlQuery::menuEditPlayKeyMacroClick);
    menuEdit->addActions({ menuEditKeyMacroStartStop, menuEditPlayKeyMacro });
    for (QAction *pAction : { menuEditFind, menuEditFindnext, menuEditFindprev, menuEditReplace, menuEditJump,
             menuEditKeyMacroStartStop, menuEditPlayKeyMacro })
        pAction->setShortcutContext(Qt::WindowShortcut);

    // Tool buttons after the save button.
    auto button = [this](const char *pName, const QString &sText, const QString &sHint, void (TfrmSqlQuery::*pSlot)()) {
        auto *pButton = new QToolButton(pnlToolbar);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setText(sText);
        pButton->setToolTip(sHint);
        pButton->setAutoRaise(true);
        // Taking no focus matters here: a click leaves the focus in the grid or the editor, and
        // GridHasFocus still tells the handler which of the two to search.
        pButton->setFocusPolicy(Qt::NoFocus);
        ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("frmSqlQuery"));
        connect(pButton, &QToolButton::clicked, this, [this, pSlot] { Guarded([this, pSlot] { (this->*pSlot)(); }); });
        return pButton;
    };
    btUndo = button("btUndo", QStringLiteral("取消"), QStringLiteral("取り消し (Ctrl+Z)"), &TfrmSqlQuery::menuEditUndoClick);
    btRedo = button("btRedo", QStringLiteral("やり直し"), QStringLiteral("やり直し (Ctrl+Y)"), &TfrmSqlQuery::menuEditRedoClick);
    btFind = button("btFind", QStringLiteral("検索"), QStringLiteral("検索 (Ctrl+F)"), &TfrmSqlQuery::menuEditFindClick);
    btReplace = button("btReplace", QStringLiteral("置換"), QStringLiteral("置換 (Ctrl+R)"), &TfrmSqlQuery::menuEditReplaceClick);
    btJump = button("btJump", QStringLiteral("行"), QStringLiteral("指定行へジャンプ (Ctrl+G)"), &TfrmSqlQuery::menuEditJumpClick);
    if (auto *pLayout = qobject_cast<QHBoxLayout *>(pnlToolbar->layout())) {
        // With the save button at index 2 the five buttons take 3 to 7. If it is not in the
        // layout, indexOf gives -1 and they start at 0.
        int nIndex = pLayout->indexOf(btFileSave) + 1;
        for (QToolButton *pButton : { btUndo, btRedo, btFind, btReplace, btJump })
            pLayout->insertWidget(nIndex++, pButton);
    }

    // The search panel floats at the editor's top right.
    pnlSearch = new QWidget(pnlSqlEditor);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setAutoFillBackground(true);
    auto *pSearchLayout = new QHBoxLayout(pnlSearch);
    pSearchLayout->setContentsMargins(4, 2, 2, 2);
    pSearchLayout->setSpacing(2);
    auto panelButton = [this](const char *pName, const QString &sText, const QString &sHint,
                           void (TfrmSqlQuery::*pSlot)()) {
        auto *pButton = new QToolButton(pnlSearch);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setText(sText);
        pButton->setToolTip(sHint);
        pButton->setAutoRaise(true);
        pButton->setFocusPolicy(Qt::NoFocus);
        pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(pButton, &QToolButton::clicked, this, [this, pSlot] { Guarded([this, pSlot] { (this->*pSlot)(); }); });
        return pButton;
    };
    btSearchNext = panelButton("btSearchNext", QStringLiteral("次を検索"), QStringLiteral("下方向に検索 (F3)"),
        &TfrmSqlQuery::menuEditFindnextClick);
    btSearchPriv = panelButton("btSearchPriv", QStringLiteral("前を検索"), QStringLiteral("上方向に検索 (Shift+F3)"),
        &TfrmSqlQuery::menuEditFindprevClick);
    btSearchPanelClose = panelButton("btSearchPanelClose", QStringLiteral("✕"), QStringLiteral("検索パネルを閉じる (Esc)"),
        &TfrmSqlQuery::btSearchPanelCloseClick);
    pSearchLayout->addWidget(btSearchNext);
    pSearchLayout->addWidget(btSearchPriv);
    pSearchLayout->addWidget(btSearchPanelClose);
    pnlSearch->hide();

    lbKeyMacroRecording = new QLabel(QStringLiteral("キーマクロ記録中..."), pnlSqlEditor);
    lbKeyMacroRecording->setObjectName(QStringLiteral("lbKeyMacroRecording"));
    QPalette palette = lbKeyMacroRecording->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 40, 0));
    lbKeyMacroRecording->setPalette(palette);
    // Clicks on the label fall through to the editor beneath it.
    lbKeyMacroRecording->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbKeyMacroRecording->hide();
    TimerKeyMacro = new QTimer(this);
    TimerKeyMacro->setObjectName(QStringLiteral("TimerKeyMacro"));
    TimerKeyMacro->setInterval(500);
    // Each tick flips the label, giving half a second shown and half a second hidden. Once
    // recording has ended a tick can only hide it, so the label cannot stay behind.
    connect(TimerKeyMacro, &QTimer::timeout, this, [this] {
        lbKeyMacroRecording->setVisible(!lbKeyMacroRecording->isVisible() && memoSql->IsKeyMacroRecoding());
    });
    // Keeps both overlays in their corners when the pane changes size or appears. The window is
    // the watcher's parent and deletes it.
    pnlSqlEditor->installEventFilter(new TGeometryWatcher(this, [this] { PlaceEditorOverlays(); }));

    FindDialog = new TFindDialog(this);
    FindDialog->setWindowTitle(QStringLiteral("結果セットの検索"));
    FindDialog->SetHideMatchCase(true);
    FindDialog->SetHideWholeWord(true);
    // Tag 0 marks the first search since the dialog was opened. It is set to 1 before searching,
    // so later searches, F3 included, count as continuing.
    FindDialog->OnFind = [this] {
        const bool bFirst = FindDialog->Tag == 0;
        FindDialog->Tag = 1;
        FindDialogFind(FindDialog->FindText(), FindDialog->SearchDown(), bFirst);
    };
}

void TfrmSqlQuery::PlaceEditorOverlays()
{
    const QRect editor = memoSql->geometry();
    // The size must be settled first, because the position is worked out from it.
    pnlSearch->adjustSize();
    const QSize search = pnlSearch->size();
    // QRect::right() is left + width - 1, hence the + 1. An editor at x 0, 800 wide, with a panel
    // of 200 by 24 gives 799 + 1 - 200 - 24 = 576, leaving a gap at the right as wide as the panel
    // is high.
    pnlSearch->move(editor.right() + 1 - search.width() - search.height(), editor.top());
    pnlSearch->raise();
    lbKeyMacroRecording->adjustSize();
    // Sits at the lower right, clear of both scroll bars. A pane 800 wide, a label of 120 and a
    // bar of 16 give x = 800 - 2 - 120 - 16 = 662.
    lbKeyMacroRecording->move(pnlSqlEditor->width() - 2 - lbKeyMacroRecording->width() - memoSql->verticalScrollBar()->width(),
        editor.bottom() - lbKeyMacroRecording->height() - memoSql->horizontalScrollBar()->height());
    lbKeyMacroRecording->raise();
}

bool TfrmSqlQuery::GridHasFocus() const
{
    const QWidget *pFocus = QApplication::focusWidget();
    // Child widgets count as the grid too, such as a cell editor open inside it. Without a focus
    // widget the answer is false, and commands go to the SQL editor.
    return pFocus && (pFocus == gridData || gridData->isAncestorOf(pFocus));
}

// Returns true when the key was handled and must go no further, false to let it pass on to the
// focused widget.
bool TfrmSqlQuery::FindKeyDown(int nKey, Qt::KeyboardModifiers Shift)
{
    using Handler = void (TfrmSqlQuery::*)();
    struct TKey
    {
        int nKey;
        Qt::KeyboardModifiers mods;
        Handler pHandler;
    };
    static const TKey kKeys[] = {
        { Qt::Key_Z, Qt::ControlModifier, &TfrmSqlQuery::menuEditUndoClick },
        { Qt::Key_Y, Qt::ControlModifier, &TfrmSqlQuery::menuEditRedoClick },
        { Qt::Key_F, Qt::ControlModifier, &TfrmSqlQuery::menuEditFindClick },
        { Qt::Key_F3, Qt::NoModifier, &TfrmSqlQuery::menuEditFindnextClick },
        { Qt::Key_F3, Qt::ShiftModifier, &TfrmSqlQuery::menuEditFindprevClick },
        { Qt::Key_R, Qt::ControlModifier, &TfrmSqlQuery::menuEditReplaceClick },
        { Qt::Key_G, Qt::ControlModifier, &TfrmSqlQuery::menuEditJumpClick },
        { Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, &TfrmSqlQuery::menuEditKeyMacroStartStopClick },
        { Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, &TfrmSqlQuery::menuEditPlayKeyMacroClick },
    };
    // Modifiers must match exactly: Ctrl+Shift+Z is not undo, and Shift+F3 does not also match the
    // plain F3 entry.
    for (const TKey &key : kKeys)
        if (key.nKey == nKey && key.mods == Shift) {
            // Undo and redo of the editor text are not the grid's keys.
            if ((nKey == Qt::Key_Z || nKey == Qt::Key_Y) && GridHasFocus())
                return false;
            // Only Ctrl+Shift+L gets this far with Key_L, since the modifiers have already
            // matched. In the grid it runs menuSqlToExcelAllClick in place of macro playback.
            if (nKey == Qt::Key_L && GridHasFocus()) {
                Guarded([this] { menuSqlToExcelAllClick(); });
                return true;
            }
            // Consumed also when it fails: the key must not reach the
            // window a second time through its parents.
            Guarded([this, &key] { (this->*key.pHandler)(); });
            return true;
        }
    return false;
}

// ---- Find and replace ----

void TfrmSqlQuery::menuEditFindClick()
{
    if (GridHasFocus()) {
        // Makes the next search from the dialog count as a first one.
        FindDialog->Tag = 0;
        FindDialog->Execute();
        return;
    }
    // When StartSearch returns false, the panel stays as it was and nothing is recorded in the key
    // macro.
    if (!StartSearch(false, memoSql))
        return;
    pnlSearch->show();
    PlaceEditorOverlays();
    memoSql->AddKeyMacroCommand(kMacroFind, QString());
}

// Opens no dialog, whatever the name says: it repeats the search for the text already in
// FindDialog through the same OnFind handler, so the Tag rule applies here too. Does nothing when
// there is no text yet.
void TfrmSqlQuery::FindDialogShowAndFind(bool bDown)
{
    if (FindDialog->FindText().isEmpty())
        return;
    FindDialog->SetSearchDown(bDown);
    FindDialog->OnFind();
}

void TfrmSqlQuery::menuEditFindnextClick()
{
    if (GridHasFocus()) {
        FindDialogShowAndFind(true);
        return;
    }
    // The second argument is the direction: false searches forward, true backward as in
    // menuEditFindprevClick.
    NextSearch(false, false, memoSql);
    // Recorded whether or not anything was found, as the result of NextSearch is not looked at.
    memoSql->AddKeyMacroCommand(kMacroFindNext, QString());
}

void TfrmSqlQuery::menuEditFindprevClick()
{
    if (GridHasFocus()) {
        FindDialogShowAndFind(false);
        return;
    }
    NextSearch(false, true, memoSql);
    memoSql->AddKeyMacroCommand(kMacroFindPrev, QString());
}

// Only kMacroFindPrev searches backward. The other codes, kMacroFind among them, go forward, so a
// recorded Ctrl+F replays as a find-next without calling StartSearch. The result of NextSearch is
// handed back to the caller.
bool TfrmSqlQuery::ReplayKeyMacroSearch(int nCode)
{
    return NextSearch(false, nCode == kMacroFindPrev, memoSql);
}

void TfrmSqlQuery::menuEditReplaceClick()
{
    // Replacing is also refused during recording; unlike the find commands, it adds no key-macro
    // command.
    if (memoSql->isReadOnly() || memoSql->IsKeyMacroRecoding())
        return;
    StartSearch(true, memoSql);
}

void TfrmSqlQuery::btSearchPanelCloseClick()
{
    // Hiding the panel is not enough; EndSearch also closes the search on the editor.
    pnlSearch->hide();
    EndSearch(memoSql);
}

// ---- Jump, undo and redo ----

void TfrmSqlQuery::menuEditJumpClick()
{
    auto dialog = std::make_unique<TfrmInputLineNo>(this);
    // Rows count from 0 in the editor and from 1 in the dialog, so row 41 is shown as 42. On the
    // way back, 500 entered in a text of 120 lines is cut to 120 and becomes row 119.
    dialog->SetLineNo(memoSql->Row() + 1);
    if (dialog->exec() != mrOk)
        return;
    // A number past the end goes to the last line.
    memoSql->SetRow(std::min(dialog->LineNo(), memoSql->LineCount()) - 1);
    memoSql->setFocus();
}

void TfrmSqlQuery::menuEditUndoClick()
{
    if (memoSql->isReadOnly())
        return;
    // Undo would change the text while its SQL is running, so it is ignored until the connection
    // is free. Having no connection does not block it. Redo follows the same rule.
    if (TKqExConnection *pConnection = Connection(); pConnection && pConnection->IsBusySql())
        return;
    memoSql->CommandProcessor(ecUndo);
}

void TfrmSqlQuery::menuEditRedoClick()
{
    if (memoSql->isReadOnly())
        return;
    if (TKqExConnection *pConnection = Connection(); pConnection && pConnection->IsBusySql())
        return;
    memoSql->CommandProcessor(ecRedo);
}

// ---- Key macro ----

void TfrmSqlQuery::menuEditKeyMacroStartStopClick()
{
    if (memoSql->isReadOnly())
        return;
    if (memoSql->IsKeyMacroRecoding()) {
        // Recording ends before the timer and label go, so nothing can turn the label on again.
        memoSql->StopRecKeyMacro();
        TimerKeyMacro->stop();
        lbKeyMacroRecording->hide();
        menuEditKeyMacroStartStop->setText(kKeyMacroStart);
        return;
    }
    // Must come before the timer: its tick shows the label only while the editor reports that it
    // is recording.
    memoSql->StartRecKeyMacro();
    TimerKeyMacro->start();
    PlaceEditorOverlays();
    // Shown at once instead of waiting 500 ms for the first tick, and after placing, so it does
    // not appear in an old spot.
    lbKeyMacroRecording->show();
    menuEditKeyMacroStartStop->setText(kKeyMacroStop);
}

void TfrmSqlQuery::menuEditPlayKeyMacroClick()
{
    if (memoSql->isReadOnly())
        return;
    // The label and caption go back to the idle state before playback starts.
    TimerKeyMacro->stop();
    lbKeyMacroRecording->hide();
    menuEditKeyMacroStartStop->setText(kKeyMacroStart);
    memoSql->PlayKeyMacro();
}

// ---- Font size ----

void TfrmSqlQuery::ApplyFontSizePct(int nPct, bool bWholeEditor)
{
    TKqOption &option = GlobalOption();
    // The limits are enforced here for each caller: at 500 an increase asks for 510 and stays at
    // 500, at 10 a decrease asks for 0 and stays at 10. The value goes into the global options, so
    // it is not private to this window.
    option.SqlEditorFontSizePct = std::clamp(nPct, kMinFontSizePct, kMaxFontSizePct);
    // The filter box takes the size too once it is a code editor.
    auto *pFilter = qobject_cast<TCodeAssistEditor *>(static_cast<QObject *>(memoFilter));
    // The second entry is null when the filter box is not a code editor, hence the test in the
    // loop.
    for (TCodeAssistEditor *pEditor : { memoSql, pFilter }) {
        if (!pEditor)
            continue;
        // A reset reapplies the whole appearance, and only the SQL editor gets this window's own
        // configuration. A step changes just the font size, and is left out when there is no
        // option form.
        if (bWholeEditor)
            ShellServices().FormAppearance().ApplyEditor(pEditor, pEditor == memoSql ? m_EditorConfig.get() : nullptr);
        else if (TfrmOption *pOption = frmOption())
            pOption->ApplyEditor_FontSize(pEditor);
        pEditor->viewport()->update();
    }
    TfrmToast::ShowToast(QStringLiteral("フォントサイズ : %1%").arg(option.SqlEditorFontSizePct), 2);
    UpdateStatusBarText();
    pbRuler->update();
}

void TfrmSqlQuery::ResetEditorFontSize()
{
    // Goes to 100 percent and, by passing true, reapplies the other appearance settings as well.
    ApplyFontSizePct(100, true);
}

void TfrmSqlQuery::DecreaseEditorFontSize()
{
    // The step starts from the stored percentage, so repeated calls add up: 100, 90, 80.
    ApplyFontSizePct(GlobalOption().SqlEditorFontSizePct - kFontSizeStepPct, false);
}

void TfrmSqlQuery::IncreaseEditorFontSize()
{
    ApplyFontSizePct(GlobalOption().SqlEditorFontSizePct + kFontSizeStepPct, false);
}
