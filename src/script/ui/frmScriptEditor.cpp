/*
 * Builds the script editor's document window, a code editor above a console pane, and handles its
 * menus, files, session record, activation and closing. Clicks and shortcuts run their handlers
 * through GuardHandler. The file name, its time stamp and the editor's modified flag together
 * describe the document: loading, saving and session restore set them, and each activation
 * compares the stamp with the file on disk. A run belongs to m_Runner, and a close asked for
 * during a run waits until it has ended.
 */
#include "script/ui/frmScriptEditor.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "script/KqScriptRunner.h"
#include "script/ui/ScriptEditorText.h"
#include "settings/EditorConfig.h"
#include "settings/KqOption.h"
#include "shell/DocumentFileMenu.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/FileDialog.h"
#include "ui/components/GDIPlusHelper.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <Qsci/qscilexerjavascript.h>

namespace {

const QString kSaveQuestion = QStringLiteral("このスクリプトを保存しますか : ");
// Appended to the caption by Timer1Timer, which recognises a marked caption by its final asterisk.
const QString kModifiedMark = QStringLiteral(" *");

} // namespace

TfrmScriptEditor::TfrmScriptEditor(IDocumentHost *pHost, QWidget *pParent)
    : TfrmKqMdiClientBase(pHost, pParent)
    , SaveDialog(std::make_unique<TSaveTextFileDialog>())
{
    setObjectName(QStringLiteral("frmScriptEditor"));
    SetSerializable(true);
    SaveDialog->DefaultExt = QStringLiteral("dms");
    SaveDialog->Filter = QStringLiteral("スクリプトファイル |*.dms|すべてのファイル|*");
    SaveDialog->Options |= ofOverwritePrompt;
    SaveDialog->ShowEncodingList = false;
    // The order matters: the toolbar takes in widgets that CreateControls makes, and LoadPictures
    // finds the buttons by object name, so toolbar and search panel must exist before it runs.
    CreateControls();
    CreateMenus();
    CreateToolBar();
    LoadPictures();
    SetRunState(false);
}

TfrmScriptEditor::~TfrmScriptEditor()
{
    // The runner stops a run still going and serves its calls till it ends,
    // while the window's objects are still there.
    m_Runner.reset();
}

void TfrmScriptEditor::CreateControls()
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    pLayout->addWidget(ToolBar);

    auto *pSplitter = new QSplitter(Qt::Vertical, this);
    pSplitter->setObjectName(QStringLiteral("Splitter1"));
    pLayout->addWidget(pSplitter, 1);

    memoScript = new TCodeAssistEditor(pSplitter);
    memoScript->setObjectName(QStringLiteral("memoScript"));
    // Owned by the editor. FormActivate later takes the console's font from this lexer's default
    // style.
    auto *pLexer = new QsciLexerJavaScript(memoScript);
    memoScript->setLexer(pLexer);
    memoScript->setWrapMode(QsciScintilla::WrapWord);
    memoScript->setAutoIndent(true);
    memoScript->setAcceptDrops(true);
    memoScript->viewport()->setAcceptDrops(true);
    // Drags, drops and mouse releases arrive at the viewport, key presses at the editor itself, so
    // eventFilter watches both and tells them apart by pWatched.
    memoScript->viewport()->installEventFilter(this);
    memoScript->installEventFilter(this);
    // The editor reports caret moves while it paints and the status bar is
    // repainted at once: the label waits for the event loop.
    memoScript->SetOnCaretPosChanged([this](TCodeAssistEditor *, QPoint) {
        // However many moves arrive before the event loop runs, one update is queued. The flag is
        // cleared before the label is updated, so a later move can queue the next one.
        if (m_bCaretLabelQueued)
            return;
        m_bCaretLabelQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_bCaretLabelQueued = false;
                UpdateCaretPosLabel();
            },
            Qt::QueuedConnection);
    });
    memoScript->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int, const QString &,
                                    const QStringList &ssPrefixes) { memoScriptCodeListup(CodeList, ssPrefixes); });
    memoScript->SetOnUserKeyMacroCommand([this](TCodeAssistEditor *, int nCommand, const QString &, bool &bHandled) {
        // The window's own commands are recorded as -1 to -12; a replay
        // hands back their low byte.
        const int nLowByte = nCommand & 0xFF;
        // -1 has the low byte 255 and -12 has 244, so 244 to 255 map back to -12 to -1 by
        // subtracting 256. Values from 0 to 0xFEFF are turned away even if their low byte fits;
        // 0xFFF4 passes and becomes -12.
        if ((nCommand >= 0 && nCommand < 0xFF00) || nLowByte < 244)
            return;
        RunEditCommand(nLowByte - 256);
        bHandled = true;
    });

    // The search panel lies over the editor's top right corner.
    pnlSearch = new QWidget(memoScript);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setAutoFillBackground(true);
    auto *pSearchLayout = new QHBoxLayout(pnlSearch);
    pSearchLayout->setContentsMargins(4, 2, 4, 2);
    // The click function is captured by value in the connection, because this lambda and its
    // arguments are gone by the time the button is clicked.
    const auto searchButton = [this, pSearchLayout](const char *pName, const QString &sText, const QString &sHint,
                                  std::function<void()> fnClick) {
        auto *pButton = new QToolButton(pnlSearch);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setText(sText);
        pButton->setToolTip(sHint);
        pSearchLayout->addWidget(pButton);
        connect(pButton, &QToolButton::clicked, this, [fnClick] { GuardHandler(fnClick); });
        return pButton;
    };
    searchButton("btSearchNext", QStringLiteral("次を検索"), QStringLiteral("下方向に検索 (F3)"),
        [this] { NextSearch(false, false, memoScript); });
    searchButton("btSearchPrev", QStringLiteral("前を検索"), QStringLiteral("上方向に検索 (Shift+F3)"),
        [this] { NextSearch(false, true, memoScript); });
    searchButton("btSearchPanelClose", QStringLiteral("×"), QStringLiteral("検索パネルを閉じる (Esc)"),
        [this] { btSearchPanelCloseClick(); });
    // Hidden explicitly, since a child widget otherwise appears together with its parent.
    pnlSearch->hide();

    auto *pConsolePane = new QWidget(pSplitter);
    auto *pConsoleLayout = new QVBoxLayout(pConsolePane);
    pConsoleLayout->setContentsMargins(0, 0, 0, 0);
    pConsoleLayout->setSpacing(0);
    auto *pHeader = new QWidget(pConsolePane);
    pHeader->setObjectName(QStringLiteral("pnlConsoleHeader"));
    auto *pHeaderLayout = new QHBoxLayout(pHeader);
    pHeaderLayout->setContentsMargins(4, 0, 4, 0);
    pHeaderLayout->addWidget(new QLabel(QStringLiteral("コンソール"), pHeader), 1);
    auto *btClear = new QToolButton(pHeader);
    btClear->setObjectName(QStringLiteral("btConsoleClear"));
    btClear->setText(QStringLiteral("クリア"));
    btClear->setToolTip(QStringLiteral("コンソールの内容を消去"));
    pHeaderLayout->addWidget(btClear);
    pConsoleLayout->addWidget(pHeader);
    memoConsole = new QPlainTextEdit(pConsolePane);
    memoConsole->setObjectName(QStringLiteral("memoConsole"));
    memoConsole->setReadOnly(true);
    memoConsole->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoConsole->setBackgroundRole(QPalette::ToolTipBase);
    QPalette palette = memoConsole->palette();
    // The text area is painted with the Base colour, so the tooltip colour has to be copied into
    // that role to show behind the output.
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    memoConsole->setPalette(palette);
    pmConsole = new QMenu(memoConsole);
    pmConsole->setObjectName(QStringLiteral("pmConsole"));
    QAction *pConsoleCopy = pmConsole->addAction(QStringLiteral("コピー(&C)"));
    pConsoleCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // With the widget context, and the action added to the console, Ctrl+C works here only while
    // the console has the focus and does not compete with the script editor's own key. Ctrl+A
    // below is set up the same way.
    pConsoleCopy->setShortcutContext(Qt::WidgetShortcut);
    memoConsole->addAction(pConsoleCopy);
    connect(pConsoleCopy, &QAction::triggered, memoConsole, &QPlainTextEdit::copy);
    QAction *pConsoleSelectAll = pmConsole->addAction(QStringLiteral("すべて選択(&A)"));
    pConsoleSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    pConsoleSelectAll->setShortcutContext(Qt::WidgetShortcut);
    memoConsole->addAction(pConsoleSelectAll);
    connect(pConsoleSelectAll, &QAction::triggered, memoConsole, &QPlainTextEdit::selectAll);
    memoConsole->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memoConsole, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &Pos) { pmConsole->popup(memoConsole->viewport()->mapToGlobal(Pos)); });
    ShellServices().MainWindow().SettingPopMenuOwnerDraw(pmConsole);
    pConsoleLayout->addWidget(memoConsole, 1);
    connect(btClear, &QToolButton::clicked, memoConsole, &QPlainTextEdit::clear);
    // Height gained by the window is shared three parts to the editor and one to the console.
    pSplitter->setStretchFactor(0, 3);
    pSplitter->setStretchFactor(1, 1);

    // Stays empty until FillTargetForms runs on activation; CreateToolBar moves it and the
    // recording label into the toolbar.
    cmbTargetForm = new QComboBox(this);
    cmbTargetForm->setObjectName(QStringLiteral("cmbTargetForm"));
    cmbTargetForm->setToolTip(QStringLiteral("スクリプト実行時にこのウインドウをアクティブにします。"));
    cmbTargetForm->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbTargetForm->setMinimumContentsLength(16);

    lbKeyMacroRecording = new QLabel(QStringLiteral("キーマクロ記録中..."), this);
    lbKeyMacroRecording->setObjectName(QStringLiteral("lbKeyMacroRecording"));
    lbKeyMacroRecording->setStyleSheet(QStringLiteral("color: #FF2800;"));
    lbKeyMacroRecording->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    // Only prepared here, not started. While it runs, each tick flips the label, which gives half
    // a second shown and half a second hidden.
    TimerKeyMacro = new QTimer(this);
    TimerKeyMacro->setObjectName(QStringLiteral("TimerKeyMacro"));
    TimerKeyMacro->setInterval(500);
    connect(TimerKeyMacro, &QTimer::timeout, this,
        [this] { lbKeyMacroRecording->setVisible(!lbKeyMacroRecording->isVisible()); });
}

QAction *TfrmScriptEditor::AddCommand(
    QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut, std::function<void()> fnClick)
{
    QAction *pAction = pMenu->addAction(sCaption);
    pAction->setObjectName(QLatin1String(pName));
    pAction->setShortcut(Shortcut);
    // The shortcut works only while the focus is in this window or its children, so several open
    // script editors can each own Ctrl+S or F5 without clashing. That context needs the action
    // added to the window as well as to the menu.
    pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(pAction);
    connect(pAction, &QAction::triggered, this, [fnClick] { GuardHandler(fnClick); });
    return pAction;
}

TfrmSqlEx *TfrmScriptEditor::Main() const
{
    // Null when the application's main window is of another class, so callers test the result.
    return dynamic_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

void TfrmScriptEditor::CreateMenus()
{
    // Lets the shared file menu helpers create their entries through AddCommand, with the same
    // guard and shortcut context as this window's own.
    const TAddDocumentCommand addCommand = [this](QMenu *pMenu, const char *pName, const QString &sCaption,
                                               const QKeySequence &Shortcut, std::function<void()> fnClick) {
        return AddCommand(pMenu, pName, sCaption, Shortcut, std::move(fnClick));
    };
    // The helper starts the menu, the two save entries follow, and AddDocumentFileMenuEnd adds the
    // closing part, so the call order is the order on screen.
    menuFile = NewDocumentFileMenu(this, addCommand);
    menuFileSave = AddCommand(menuFile, "menuFileSave", QStringLiteral("スクリプトを保存(&S)"),
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { menuFileSaveClick(); });
    menuFileSaveAs = AddCommand(menuFile, "menuFileSaveAs", QStringLiteral("スクリプトに名前をつけて保存(&A)..."),
        QKeySequence(), [this] { menuFileSaveAsClick(); });
    menuFileFileExt = AddDocumentFileMenuEnd(menuFile, this, addCommand);

    CreateEditMenu();

    menuScript = new QMenu(QStringLiteral("スクリプト(&I)"), this);
    menuScript->setObjectName(QStringLiteral("menuScript"));
    menuScriptRun = AddCommand(menuScript, "menuScriptRun", QStringLiteral("実行(&R)"), QKeySequence(Qt::Key_F5),
        [this] { menuScriptRunClick(); });
    menuScriptStop = AddCommand(menuScript, "menuScriptStop", QStringLiteral("実行停止"), QKeySequence(), [this] { StopScript(); });
    menuScript->addSeparator();
    AddCommand(menuScript, "menuScriptClearConsole", QStringLiteral("コンソールのクリア(&C)"), QKeySequence(),
        [this] { memoConsole->clear(); });
    // Comes last because DocumentMenus reads the menu members, which have to be set by then.
    for (QMenu *pMenu : DocumentMenus())
        ShellServices().MainWindow().SettingPopMenuOwnerDraw(pMenu);
}

QList<QMenu *> TfrmScriptEditor::DocumentMenus() const
{
    return { menuFile, menuEdit, menuScript };
}

void TfrmScriptEditor::CreateToolBar()
{
    const auto button = [this](const char *pName, const QString &sHint, std::function<void()> fnClick) {
        auto *pButton = new QToolButton(ToolBar);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setToolTip(sHint);
        // The button text is the hint up to its first space or bracket: "検索 (Ctrl+F)" gives "検索",
        // and a hint without a space is cut at "(".
        pButton->setText(sHint.section(u' ', 0, 0).section(u'(', 0, 0));
        ToolBar->addWidget(pButton);
        connect(pButton, &QToolButton::clicked, this, [fnClick] { GuardHandler(fnClick); });
        return pButton;
    };
    btRun = button("btRun", QStringLiteral("スクリプトを実行 (F5)"), [this] { menuScriptRunClick(); });
    button("btSave", QStringLiteral("スクリプトを保存 (Ctrl+S)"), [this] { menuFileSaveClick(); });
    btStop = button("btStop", QStringLiteral("スクリプトの実行を停止"), [this] { StopScript(); });
    ToolBar->addSeparator();
    button("btUndo", QStringLiteral("取り消し (Ctrl+Z)"), [this] { Undo(); });
    button("btRedo", QStringLiteral("やり直し (Ctrl+Y)"), [this] { Redo(); });
    ToolBar->addSeparator();
    // The menu action is looked up at the click, so button and menu entry run the same code.
    button("btCut", QStringLiteral("切り取り (Ctrl+X)"), [this] { menuEditCut->trigger(); });
    button("btCopy", QStringLiteral("コピー (Ctrl+C)"), [this] { menuEditCopy->trigger(); });
    button("btPaste", QStringLiteral("貼り付け (Ctrl+V)"), [this] { menuEditPaste->trigger(); });
    ToolBar->addSeparator();
    button("btFind", QStringLiteral("検索 (Ctrl+F)"), [this] { menuEditFindClick(); });
    button("btReplace", QStringLiteral("置換 (Ctrl+R)"), [this] { menuEditReplaceClick(); });
    button("btJump", QStringLiteral("指定行へジャンプ (Ctrl+G)"), [this] { menuEditJumpClick(); });
    ToolBar->addSeparator();
    // The same command number that the macro handler in CreateControls passes on, so a click and a
    // replay both end in RunEditCommand.
    button("btCommentOut", QStringLiteral("現在行又は選択範囲をコメントアウト(Ctrl+K)"), [this] { RunEditCommand(-1); });
    button("btUncommentOut", QStringLiteral("現在行又は選択範囲のコメントアウトを解除(Shift+Ctrl+K)"),
        [this] { RunEditCommand(-2); });
    button("btIndent", QStringLiteral("現在行又は選択範囲をインデント(Tab)"), [this] { IndentSelText(); });
    button("btUnindent", QStringLiteral("現在行又は選択範囲のインデントを解除(Shift+Tab)"), [this] { UnindentSelText(); });
    ToolBar->addSeparator();
    ToolBar->addWidget(cmbTargetForm);
    ToolBar->addWidget(lbKeyMacroRecording);
}

void TfrmScriptEditor::LoadPictures()
{
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    const struct
    {
        const char *pButton;
        const char *pModule;
        const char *pPicture;
    } pictures[] = {
        { "btSearchNext", "Common", "down" },
        { "btSearchPrev", "Common", "up" },
        { "btSearchPanelClose", "Common", "close" },
        { "btSave", "Common", "filesave" },
        { "btUndo", "Common", "undo" },
        { "btRedo", "Common", "redo" },
        { "btCut", "Common", "editcut" },
        { "btCopy", "Common", "editcopy" },
        { "btPaste", "Common", "editpaste" },
        { "btFind", "Common", "find" },
        { "btReplace", "Common", "replace" },
        { "btJump", "Common", "jump" },
        { "btRun", "frmSqlQuery", "btSqlRun" },
        { "btStop", "frmSqlQuery", "btSqlCancel" },
        { "btCommentOut", "frmSqlQuery", "btCommentOut" },
        { "btUncommentOut", "frmSqlQuery", "btUncommentOut" },
        { "btIndent", "frmSqlQuery", "btIndent" },
        { "btUnindent", "frmSqlQuery", "btUnindent" },
    };
    // The search covers nested children, which is how the search panel's buttons are found. A name
    // without a widget is skipped silently, so renaming a button means changing the table too.
    for (const auto &p : pictures)
        if (auto *pWidget = findChild<QWidget *>(QLatin1String(p.pButton)))
            MainWindow.LoadPicture(pWidget, QLatin1String(p.pModule), QLatin1String(p.pPicture));
}

// ---- Document base ----

bool TfrmScriptEditor::GetModified() const
{
    return memoScript->isModified();
}

QString TfrmScriptEditor::GetEditorText() const
{
    // The result has no final line break, because ScriptLines drops the empty piece after the last
    // one: "a\nb\n" becomes "a\r\nb".
    return ScriptLines().join(QStringLiteral("\r\n"));
}

void TfrmScriptEditor::SetEditorText(const QString &sText)
{
    const TCodeAssistEditor::TUpdateBracket update(*memoScript);
    // Replacing the whole selection goes through the undo history, so callers that must not allow
    // a step back have to empty it, as OpenDocument does.
    memoScript->selectAll();
    memoScript->replaceSelectedText(ConsoleText(sText));
}

QStringList TfrmScriptEditor::ScriptLines() const
{
    // "a\n" gives one line and "a\n\n" gives two, the second empty. An empty text, and one holding
    // just a line break, give no lines at all.
    QStringList ssLines = ConsoleText(memoScript->text()).split(u'\n');
    if (ssLines.size() > 1 && ssLines.constLast().isEmpty())
        ssLines.removeLast();
    if (ssLines.size() == 1 && ssLines.constFirst().isEmpty())
        ssLines.clear();
    return ssLines;
}

void TfrmScriptEditor::SetScriptLines(const QStringList &ssLines, bool bModified)
{
    // Read before the text is replaced, since the replacement itself sets the flag. A flag that
    // was already set stays set even when bModified is false.
    const bool bWasModified = GetModified();
    SetEditorText(ssLines.isEmpty() ? QString() : ssLines.join(u'\n') + u'\n');
    memoScript->setModified(bModified || bWasModified);
}

void TfrmScriptEditor::Undo()
{
    // A read-only editor ignores the command. It goes through the command processor like the
    // editor's own commands.
    if (!memoScript->isReadOnly())
        memoScript->CommandProcessor(ecUndo);
}

void TfrmScriptEditor::Redo()
{
    if (!memoScript->isReadOnly())
        memoScript->CommandProcessor(ecRedo);
}

void TfrmScriptEditor::ShowNew(TKqExConnection *, const QString &sText)
{
    if (!sText.isEmpty()) {
        SetEditorText(sText);
        // The given text is not an edit by the user, so closing the window untouched asks nothing.
        memoScript->setModified(false);
    }
    FormShow();
    memoScript->setFocus();
}

void TfrmScriptEditor::OpenAndShow(TKqExConnection *, const QString &sFileName, const TEncoding *pEncoding)
{
    // Loading comes before showing: if it throws, the window is never shown.
    OpenDocument(sFileName, pEncoding);
    FormShow();
    memoScript->setFocus();
}

void TfrmScriptEditor::FormShow()
{
    IFormAppearanceService &Appearance = ShellServices().FormAppearance();
    Appearance.ApplyForm(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorToQColor(ColorToRGB(Appearance.GetThemeColor())));
    setPalette(palette);
    show();
    WatchMdiActivation();
    // The main window may have activated the new window before it was
    // watched: that first activation applies the editor settings too.
    auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // A window outside an MDI area has no subwindow as parent and skips this activation.
    if (pSub && pSub->mdiArea() && pSub->mdiArea()->currentSubWindow() == pSub)
        FormActivate();
}

void TfrmScriptEditor::WatchMdiActivation()
{
    auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *pArea = pSub ? pSub->mdiArea() : nullptr;
    // FormShow can run more than once, and a second connection would run the activation handlers
    // twice per switch. Without an MDI area the flag stays clear, so a later call can still
    // connect.
    if (m_bActivationWatched || !pArea)
        return;
    m_bActivationWatched = true;
    // pSub is only compared, never dereferenced. Qt also sends null when no subwindow is active,
    // which counts as a deactivation.
    connect(pArea, &QMdiArea::subWindowActivated, this, [this, pSub](QMdiSubWindow *pActive) {
        GuardHandler([&] {
            if (pActive == pSub)
                FormActivate();
            else
                FormDeactivate();
        });
    });
}

bool TfrmScriptEditor::GetSessionRecord(TDocumentSessionRecord &Record) const
{
    Record.sType = QStringLiteral("Script");
    Record.sText = GetEditorText();
    Record.sFileName = m_sFileName;
    Record.bModified = GetModified();
    Record.sTitle = Title();
    Record.TitleColor = TitleColor();
    Record.nUseIndex = UseIndex();
    // Stored counting from 1, so that 0 can mean no caret: row 0, column 4 is kept as 1 and 5, and
    // SetSessionRecord subtracts the 1 again.
    Record.nCaretLine = memoScript->Row() + 1;
    Record.nCaretColumn = memoScript->Col() + 1;
    return true;
}

void TfrmScriptEditor::SetSessionRecord(const TDocumentSessionRecord &Record)
{
    // Three cases: read the file again, take the text from the record, or, with bKeepText, leave
    // the editor as it is. Title, colour and caret are restored in all of them.
    if (Record.bFromFile)
        OpenDocument(Record.sFileName, nullptr);
    else if (!Record.bKeepText) {
        SetEditorText(Record.sText);
        memoScript->setModified(Record.bModified);
        if (!Record.sFileName.isEmpty()) {
            m_sFileName = Record.sFileName;
            SetCaption(m_sFileName);
            try {
                // Later changes to the file are measured from this moment. With -1 the check stays
                // off, as for a file whose stamp cannot be read.
                m_dtFileTS = GetFileTimeStamp(m_sFileName);
            } catch (const EVelqError &) {
                m_dtFileTS = -1.0;
            }
        }
    }
    if (!Record.sTitle.isEmpty())
        SetTitle(Record.sTitle);
    if (Record.TitleColor != clNone)
        SetTitleColor(Record.TitleColor);
    // The caret is set after the text, which would otherwise move it. A stored column of 0 is
    // raised to the line's start.
    if (Record.nCaretLine > 0)
        memoScript->SetCaret(Record.nCaretLine - 1, std::max(0, Record.nCaretColumn - 1));
    FormShow();
}

// ---- Files ----

void TfrmScriptEditor::OpenDocument(const QString &sFileName, const TEncoding *pEncoding)
{
    // Read into a local list first, so a failed load leaves the text, the file name and the stamp
    // as they were.
    QStringList ssLines;
    LoadStringsWithEncoding(sFileName, ssLines, pEncoding);
    TDateTime dtFileTS = -1.0;
    try {
        dtFileTS = GetFileTimeStamp(sFileName);
    } catch (const EVelqError &) {
        // Without a time stamp the change check stays off.
    }
    SetScriptLines(ssLines, false);
    // Needed after SetScriptLines, which keeps the flag set if the previous text was modified.
    memoScript->setModified(false);
    // Undo must not lead back past the load into the text that was there before.
    memoScript->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_sFileName = sFileName;
    m_dtFileTS = dtFileTS;
    SetCaption(m_sFileName);
    memoScript->setFocus();
    // Follows the assignment of m_sFileName, because the configuration is created from the file
    // name.
    ApplyEditorConfig();
}

void TfrmScriptEditor::ApplyEditorConfig()
{
    m_EditorConfig = TEditorConfig::CreateEditorConfig(m_sFileName);
    ShellServices().FormAppearance().ApplyEditor(memoScript, m_EditorConfig.get());
}

void TfrmScriptEditor::menuFileSaveClick()
{
    if (m_sFileName.isEmpty()) {
        menuFileSaveAsClick();
        return;
    }
    try {
        // Written as UTF-8 whatever encoding the file was opened with.
        SaveStringsWithEncoding(m_sFileName, ScriptLines(), GetEncodingByName(QStringLiteral("UTF-8")));
        memoScript->setModified(false);
        // Has its own handler, because a missing stamp after a good write must not count as a
        // failed write and bring up the save dialog.
        try {
            m_dtFileTS = GetFileTimeStamp(m_sFileName);
        } catch (const EVelqError &) {
            m_dtFileTS = -1.0;
        }
        // Setting the plain name also removes the modified mark that Timer1Timer appended.
        SetCaption(m_sFileName);
    } catch (const EVelqError &) {
        // A file that cannot be written gets another name instead.
        menuFileSaveAsClick();
    }
}

void TfrmScriptEditor::menuFileSaveAsClick()
{
    SaveDialog->Title = QStringLiteral("スクリプトの保存") + QStringLiteral(" - ") + ShortCaption();
    SaveDialog->FileName = m_sFileName;
    // Save and Save As call each other until a write succeeds or the user cancels here. A cancel
    // leaves the modified flag set, which FormCloseQuery relies on.
    if (!SaveDialog->Execute(this))
        return;
    m_sFileName = SaveDialog->FileName;
    menuFileSaveClick();
    if (TfrmSqlEx *pMain = Main())
        pMain->EntryFileHistory(m_sFileName);
    ApplyEditorConfig();
}

void TfrmScriptEditor::Timer1Timer()
{
    // Polled once a second. The test for the asterisk keeps a new mark from being added on every
    // tick.
    if (GetModified() && !Caption().endsWith(u'*'))
        SetCaption(Caption() + kModifiedMark);
}

// ---- Activation ----

void TfrmScriptEditor::FormActivate()
{
    const TKqOption &option = GlobalOption();
    // Applied on every activation, so options changed while another window was in front take
    // effect on return.
    ShellServices().FormAppearance().ApplyEditor(memoScript, m_EditorConfig.get());
    memoScript->setMarginLineNumbers(0, option.SqlEditorLineNo);
    // The string sets the width: room for five digits, or none when line numbers are off.
    memoScript->setMarginWidth(0, option.SqlEditorLineNo ? QStringLiteral("00000") : QString());
    memoConsole->setFont(memoScript->lexer() ? memoScript->lexer()->font(QsciLexerJavaScript::Default) : memoScript->font());
    QFont labelFont = lbKeyMacroRecording->font();
    if (!option.GenFormFontName.isEmpty())
        labelFont.setFamily(option.GenFormFontName);
    if (option.GenFormFontSize > 0)
        labelFont.setPointSize(option.GenFormFontSize);
    lbKeyMacroRecording->setFont(labelFont);
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    for (int i = 1; i <= 3; ++i)
        MainWindow.SetStatusBarText(i, QString());
    UpdateCaretPosLabel();
    // Cut, copy and paste are available only between FormActivate and FormDeactivate, which
    // switches the same three actions off again.
    for (QAction *pAction : { menuEditCut, menuEditCopy, menuEditPaste }) {
        pAction->setEnabled(true);
        pAction->setVisible(true);
    }
    const TfrmSqlEx *pMain = Main();
    ToolBar->setVisible(!pMain || !pMain->MaxViewMode());
    // May reload the text or ask the user, so merely switching to this window can open a message
    // box.
    CheckFileChanged();
    FillTargetForms();
    menuEdit->setEnabled(true);
}

void TfrmScriptEditor::FormDeactivate()
{
    for (QAction *pAction : { menuEditCut, menuEditCopy, menuEditPaste }) {
        pAction->setEnabled(false);
        pAction->setVisible(false);
    }
}

void TfrmScriptEditor::CheckFileChanged()
{
    // A script without a file, or with the stamp marked unreadable, is not checked.
    if (m_sFileName.isEmpty() || m_dtFileTS == -1.0)
        return;
    TDateTime dtNow;
    try {
        dtNow = GetFileTimeStamp(m_sFileName);
    } catch (const EVelqError &) {
        // The file cannot be reached just now; the old stamp stays, so the next activation tries
        // again.
        return;
    }
    // Any difference counts, not only a later time, so putting back an older file is noticed as
    // well.
    if (dtNow == m_dtFileTS)
        return;
    const TFileChangeAnswer Answer = DecideFileChange(
        GlobalOption().GenDetectFileChange, GetModified(),
        [] {
            return AppMessageBox(QStringLiteral("ファイルは他のプログラムで変更されています。読み込みし直しますか？"),
                       MB_YESNO | MB_ICONQUESTION)
                == IDYES;
        },
        [] {
            return AppMessageBox(QStringLiteral("ファイルは編集されていますがよろしいですか？"), MB_OKCANCEL | MB_ICONQUESTION)
                == IDOK;
        });
    if (Answer == fcaAskLater)
        return;
    if (Answer == fcaReload)
        OpenDocument(m_sFileName, nullptr);
    // After a refusal this keeps the same change from being asked about again. After a reload it
    // replaces the stamp OpenDocument took with the slightly older one from before the read, so a
    // change made in between is still noticed at the next activation.
    m_dtFileTS = dtNow;
}

void TfrmScriptEditor::FillTargetForms()
{
    TfrmKqMdiClientBase *pSelected = nullptr;
    const int nSelected = cmbTargetForm->currentIndex();
    // Entry 0 is the caption entry, so combo index 2 belongs to m_lstTargets.at(1).
    const bool bHadSelection = nSelected > 0 && nSelected - 1 < m_lstTargets.size();
    if (bHadSelection)
        pSelected = m_lstTargets.at(nSelected - 1);
    cmbTargetForm->clear();
    m_lstTargets.clear();
    cmbTargetForm->addItem(QStringLiteral("(ターゲットウインドウ)"));
    // If the chosen window is no longer listed, the box ends up with no entry selected instead of
    // falling back to the caption entry. The next fill then starts again at 0.
    int nNewIndex = bHadSelection ? -1 : 0;
    if (IDocumentHost *pHost = Host())
        for (int i = 0; i < pHost->TabWindowCount(); ++i) {
            TfrmKqMdiClientBase *pWindow = pHost->TabWindow(i);
            if (!pWindow)
                continue;
            // List and combo box grow together and skip the same null windows, which keeps the
            // offset of one between them.
            m_lstTargets.append(pWindow);
            cmbTargetForm->addItem(pWindow->Caption());
            if (pWindow == pSelected)
                nNewIndex = cmbTargetForm->count() - 1;
        }
    cmbTargetForm->setCurrentIndex(nNewIndex);
}

// ---- Closing ----

bool TfrmScriptEditor::FormCloseQuery()
{
    const TfrmSqlEx *pMain = Main();
    // No question is asked when the window was already cleared for removal, when the whole
    // application is closing, or when nothing was changed.
    if (CloseQueryRemoved() || (pMain && pMain->IsCloseSequence()) || !GetModified())
        return true;
    // ShiftDown, when set, stands in for the real keyboard state.
    const bool bShift = ShiftDown ? ShiftDown() : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    if (GlobalOption().GenShiftKeyDisposeClose && bShift)
        return true;
    const QString sName = m_sFileName.isEmpty() ? Caption() : m_sFileName;
    switch (AppMessageBox(kSaveQuestion + sName, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        menuFileSaveClick();
        // A cancelled save dialog leaves the script modified, and the window then stays open.
        return !GetModified();
    case IDNO:
        return true;
    // Cancel and any other answer keep the window open.
    default:
        return false;
    }
}

void TfrmScriptEditor::closeEvent(QCloseEvent *pEvent)
{
    if (IsRunning()) {
        // Never freed under its run: the run is stopped and the window
        // closes once it has ended.
        m_bCloseAfterRun = true;
        // The flag is set before the stop, so a run that ends during this call already finds it.
        GuardHandler([this] { StopScript(); });
        pEvent->ignore();
        return;
    }
    bool bCanClose = false;
    // If the question ends in an exception, bCanClose stays false and the window remains.
    GuardHandler([&] { bCanClose = FormCloseQuery(); });
    TfrmKqMdiClientBase::closeEvent(pEvent);
    // Comes after the base handler, so that this decision on the event is the last one.
    if (!bCanClose)
        pEvent->ignore();
}

bool TfrmScriptEditor::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoScript->viewport()
        && (pEvent->type() == QEvent::DragEnter || pEvent->type() == QEvent::DragMove)) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types. Drags
        // without URLs, such as text, go on to the editor.
        auto *pDrag = static_cast<QDragMoveEvent *>(pEvent);
        if (pDrag->mimeData()->hasUrls()) {
            pDrag->acceptProposedAction();
            return true;
        }
    }
    if (pWatched == memoScript->viewport() && pEvent->type() == QEvent::Drop) {
        const auto *pDrop = static_cast<QDropEvent *>(pEvent);
        if (pDrop->mimeData()->hasUrls()) {
            // Every local file is opened by the main window as a document of its own; other URLs
            // are passed over. The drop is consumed in either case, so the editor never inserts
            // the addresses as text.
            for (const QUrl &Url : pDrop->mimeData()->urls())
                if (Url.isLocalFile())
                    GuardHandler([this, Url] {
                        if (TfrmSqlEx *pMain = Main())
                            pMain->OpenFile(Url.toLocalFile(), nullptr);
                    });
            return true;
        }
    }
    if (pWatched == memoScript && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // Insert and Delete on the keypad carry an extra modifier, removed here so they act like
        // the main keys. The comparisons below are exact: Ctrl+Shift+Insert matches none of them.
        const Qt::KeyboardModifiers mods = pKey->modifiers() & ~Qt::KeypadModifier;
        bool bHandled = true;
        if (pKey->key() == Qt::Key_Insert && mods == Qt::ControlModifier)
            GuardHandler([this] { memoScript->CopyToClipboard(); });
        else if (pKey->key() == Qt::Key_Insert && mods == Qt::ShiftModifier)
            GuardHandler([this] { memoScript->PasteFromClipboard(); });
        else if (pKey->key() == Qt::Key_Delete && mods == Qt::ShiftModifier)
            GuardHandler([this] { memoScript->CutToClipboard(); });
        else if (pKey->key() == Qt::Key_H && mods == Qt::ControlModifier)
            GuardHandler([this] { menuEditReplaceClick(); });
        else if (pKey->key() == Qt::Key_Escape && mods == Qt::NoModifier && pnlSearch->isVisible())
            GuardHandler([this] { btSearchPanelCloseClick(); });
        else
            bHandled = false;
        if (bHandled)
            return true;
    }
    // Does not consume the event, so the editor still gets the release.
    if (pWatched == memoScript->viewport() && pEvent->type() == QEvent::MouseButtonRelease)
        UpdateCaretPosLabel();
    return TfrmKqMdiClientBase::eventFilter(pWatched, pEvent);
}

// ---- Registration ----

void RegisterScriptEditorDocument(IMainWindowService &MainWindow)
{
    // The factory returns a new window that is not yet shown; ShowNew, OpenAndShow or
    // SetSessionRecord then fills and shows it.
    MainWindow.RegisterDocumentFactory(QStringLiteral("script editor"), [] { return new TfrmScriptEditor(); });
}
