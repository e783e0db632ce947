/*
 * Runs an AI chat pane that can work on the SQL editor it belongs to: the prompt goes to the
 * selected persona on a worker thread, and the streamed answer appears in a web page or a plain
 * text area. m_Messages is the conversation, from which either display can be rebuilt;
 * m_sAssistantMessage holds just the latest answer or error text. m_AiExecuteThread marks the live
 * request, and reports from another thread object are dropped. Initialize() resets the table
 * choice and creates the chat display, so LoadSettings() has to come after it.
 */
#include "ai/ui/frAiAssistant.h"

#include "ai/AiAssistantSettings.h"
#include "ai/AiChatPage.h"
#include "ai/AiSystemText.h"
#include "ai/ui/AiChatWebView.h"
#include "ai/ui/frmAiAssistantHistories.h"
#include "ai/ui/frmAiAssistantTableSelect.h"
#include "ai/ui/frmAiInquilyInformation.h"
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "editor/frmDiff.h"
#include "editor/frmSqlQuery.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "settings/ui/KqSQLHighlighter.h"
#include "settings/ui/frmOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/DarkMode.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// Milliseconds ClearChatArea() grants the chat page to load. It is one value for the panes of the
// process; when the time runs out, the plain text area takes over.
int TfrAiAssistant::s_nPageTimeoutMs = 10000;

namespace {

const QString kNotConnected = QStringLiteral("データベースに接続されていません");
// Run after the page's content has changed, so that the newest message is in view.
const QString kScrollToEnd = QStringLiteral("window.scrollTo(0, document.body.scrollHeight)");

QToolButton *FlatButton(QWidget *pParent, const char *pName, const QString &sHint)
{
    auto *pButton = new QToolButton(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setToolTip(sHint);
    pButton->setAutoRaise(true);
    return pButton;
}

QCheckBox *CheckBox(QWidget *pParent, const char *pName, const QString &sCaption, const QString &sHint)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    pBox->setToolTip(sHint);
    return pBox;
}

// Sets a box without running its click handler.
void SetCheckedQuietly(QCheckBox *pBox, bool bChecked)
{
    // setChecked() would emit toggled; the blocker holds signals back until this function returns.
    const QSignalBlocker blocker(pBox);
    pBox->setChecked(bChecked);
}

// The first fenced block of the conversation's first question. A block that
// is never closed holds no code: the question is still sent.
QString PickupUserCode(const QString &sQuestion)
{
    try {
        return CodePickup(sQuestion);
    } catch (const EVelqError &e) {
        GlobalLogger().Write(QStringLiteral("AI assistant: no code taken from the question: ") + e.Message());
        // The empty result also decides a button: FinishRequest() offers the diff only while
        // m_sUserCode holds something.
        return QString();
    }
}

TfrmSqlQuery *SqlEditor(QWidget *pForm)
{
    // Gives null for no form as well as for a form of another class, so one test at the caller
    // covers both.
    return qobject_cast<TfrmSqlQuery *>(pForm);
}

// The editor's selection, else its whole text.
QString EditorSqlText(TfrmSqlQuery &Editor)
{
    // GetSystemText() and ApplyToEditor() both take the text from here. As long as the selection
    // stays as it was, the left side of the diff is therefore the text the AI was given.
    return Editor.memoSql->hasSelectedText() ? Editor.memoSql->selectedText() : Editor.Sql();
}

} // namespace

// Builds the widgets only. The web view waits for Initialize(), since whether it is needed depends
// on the stored display mode.
TfrAiAssistant::TfrAiAssistant(QWidget *pOwner)
    : QWidget(pOwner)
    , m_Messages(std::make_unique<TAiServiceMessages>())
{
    setObjectName(QStringLiteral("frAiAssistant"));
    CreateControls();
    CreatePopupMenu();
}

TfrAiAssistant::~TfrAiAssistant()
{
    // Nothing may report to a pane that is gone.
    DetachRequest();
}

// Lays the pane out from top to bottom: the table bar, the label of shared tables, then a splitter
// with the answer above and the prompt below. The signals are connected at the end, once the
// controls have their starting state.
void TfrAiAssistant::CreateControls()
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(2, 2, 2, 2);

    auto *pTop = new QHBoxLayout;
    btTableSelect = new QPushButton(QStringLiteral("AIと共有するテーブルを選択(&T) ..."), this);
    btTableSelect->setObjectName(QStringLiteral("btTableSelect"));
    btTableSelect->setToolTip(QStringLiteral("どのテーブル情報をAIと共有するか設定します。\n"
                                             "デフォルトではカレントスキーマのテーブルですが、\n"
                                             "スキーマ単位で指定したり、テーブル単位で指定することもできます。"));
    btCopySystemText = FlatButton(this, "btCopySystemText",
        QStringLiteral("AIと共有するシステム指示テキスト(テーブル情報など)をコピー"));
    btCopySystemText->setText(QStringLiteral("コピー"));
    btOption = FlatButton(this, "btOption", QStringLiteral("AIアシスタントのオプション設定"));
    btOption->setText(QStringLiteral("⚙"));
    btClose = FlatButton(this, "btClose", QString());
    btClose->setText(QStringLiteral("×"));
    btClose->setFocusPolicy(Qt::NoFocus);
    pTop->addWidget(btTableSelect);
    pTop->addStretch(1);
    pTop->addWidget(btCopySystemText);
    pTop->addWidget(btOption);
    pTop->addWidget(btClose);
    pLayout->addLayout(pTop);
    lbTableList = new QLabel(QStringLiteral("<Schema>"), this);
    lbTableList->setObjectName(QStringLiteral("lbTableList"));
    // Plain text keeps Qt from reading "<Schema>", or a name with angle brackets, as markup.
    lbTableList->setTextFormat(Qt::PlainText);
    lbTableList->setWordWrap(true);
    pLayout->addWidget(lbTableList);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    pLayout->addWidget(Splitter1, 1);

    pnlResponse = new QWidget(Splitter1);
    pnlResponse->setObjectName(QStringLiteral("pnlResponse"));
    auto *pResponseLayout = new QVBoxLayout(pnlResponse);
    pResponseLayout->setContentsMargins(0, 0, 0, 0);
    memoChatArea = new TCodeAssistEditor(pnlResponse);
    memoChatArea->setObjectName(QStringLiteral("memoChatArea"));
    memoChatArea->setReadOnly(true);
    // Starts hidden because ClearChatArea() decides which display is shown. The web view is later
    // inserted at position 0 of the same layout, above this editor.
    memoChatArea->hide();
    pResponseLayout->addWidget(memoChatArea, 1);
    auto *pResponseBar = new QHBoxLayout;
    ckMarkdown = CheckBox(pnlResponse, "ckMarkdown", QStringLiteral("マークダウンとして表示(&M)"), QString());
    ckMarkdown->setChecked(true);
    btInquilyInformation = FlatButton(pnlResponse, "btInquilyInformation", QStringLiteral("AIの回答に関する情報"));
    btInquilyInformation->setText(QStringLiteral("ⓘ"));
    btInquilyInformation->hide();
    pResponseBar->addWidget(ckMarkdown);
    pResponseBar->addStretch(1);
    pResponseBar->addWidget(btInquilyInformation);
    pResponseLayout->addLayout(pResponseBar);
    Splitter1->addWidget(pnlResponse);

    auto *pLower = new QWidget(Splitter1);
    pLower->setObjectName(QStringLiteral("pnlUserMessage"));
    pLower->setMinimumHeight(190);
    auto *pLowerLayout = new QVBoxLayout(pLower);
    pLowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *pPromptBar = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("あなたからの質問"), pLower);
    Label1->setObjectName(QStringLiteral("Label1"));
    btNewChat = FlatButton(pLower, "btNewChat", QStringLiteral("新しいチャット(Ctrl+N)"));
    btNewChat->setText(QStringLiteral("＋"));
    btUndoMessage = FlatButton(pLower, "btUndoMessage", QStringLiteral("最後の発言を取消(Ctrl+R)"));
    btUndoMessage->setText(QStringLiteral("↶"));
    btHistories = FlatButton(pLower, "btHistories", QStringLiteral("チャット履歴(Ctrl+H)"));
    btHistories->setText(QStringLiteral("☰"));
    pPromptBar->addWidget(Label1);
    pPromptBar->addStretch(1);
    pPromptBar->addWidget(btNewChat);
    pPromptBar->addWidget(btUndoMessage);
    pPromptBar->addWidget(btHistories);
    pLowerLayout->addLayout(pPromptBar);
    memoUserMessage = new TCodeAssistEditor(pLower);
    memoUserMessage->setObjectName(QStringLiteral("memoUserMessage"));
    pLowerLayout->addWidget(memoUserMessage, 1);
    ckTableListShare = CheckBox(pLower, "ckTableListShare", QStringLiteral("テーブル定義を共有する(&T)"),
        QStringLiteral("テーブルのメタデータ(CREATE TABLE 文)をAIに渡します。"));
    ckSavingTokens = CheckBox(pLower, "ckSavingTokens", QStringLiteral("トークン節約モード"),
        QStringLiteral("チェックをオンにするとデータ型が簡易的な情報になりコメントなどの情報を省略してテーブル情報を渡します。\n"
                       "DDLの設計などデータ型やコメントが重要な場合はチェックを外してください。"));
    ckUseRAG = CheckBox(pLower, "ckUseRAG", QStringLiteral("RAGでテーブル絞り込み"),
        QStringLiteral("チェックをオンにするとRAGを使用して質問に関連しそうなテーブル定義のみ渡すようになります。\n"
                       "テーブル全体の設計などをAIに質問するときはチェックを外してください。"));
    ckEditorSqlShare = CheckBox(pLower, "ckEditorSqlShare",
        QStringLiteral("エディタのSQL文を共有する(エディタのSQL文について質問する)(&S)"),
        QStringLiteral("左のエディタテキストをAIに渡します。エディタテキストをAIに修正してもらいたいときにチェックしてください。\n"
                       "AIの回答中のコードブロックから `<< エディタへ反映 ...` ボタンで変更内容を(差分表示してから)テキストエディタに反映できます。\n"
                       "エディタで選択領域がある場合は、選択領域のみAIに引き渡し・エディタへ反映します。"));
    auto *pChecks = new QHBoxLayout;
    pChecks->addWidget(ckTableListShare);
    pChecks->addWidget(ckSavingTokens);
    pChecks->addWidget(ckUseRAG);
    pChecks->addStretch(1);
    pLowerLayout->addLayout(pChecks);
    pLowerLayout->addWidget(ckEditorSqlShare);
    auto *pAsk = new QHBoxLayout;
    pnlTask = new QWidget(pLower);
    pnlTask->setObjectName(QStringLiteral("pnlTask"));
    auto *pTaskLayout = new QHBoxLayout(pnlTask);
    pTaskLayout->setContentsMargins(0, 0, 0, 0);
    lbTask = new QLabel(QStringLiteral("-"), pnlTask);
    lbTask->setObjectName(QStringLiteral("lbTask"));
    TaskProgressBar = new QProgressBar(pnlTask);
    TaskProgressBar->setObjectName(QStringLiteral("TaskProgressBar"));
    TaskProgressBar->setTextVisible(false);
    TaskActivityIndicator = new QProgressBar(pnlTask);
    TaskActivityIndicator->setObjectName(QStringLiteral("TaskActivityIndicator"));
    TaskActivityIndicator->setTextVisible(false);
    // A range of 0 to 0 puts a QProgressBar into its busy state. It serves the wait for the AI,
    // which has no measurable length; TaskProgressBar counts tables instead.
    TaskActivityIndicator->setRange(0, 0);
    pTaskLayout->addWidget(lbTask);
    pTaskLayout->addWidget(TaskProgressBar, 1);
    pTaskLayout->addWidget(TaskActivityIndicator, 1);
    pnlTask->hide();
    btComplication = new QPushButton(QStringLiteral("AIに質問(Ctrl+Enter)"), pLower);
    btComplication->setObjectName(QStringLiteral("btComplication"));
    btStop = new QPushButton(QStringLiteral("質問を取り消す"), pLower);
    btStop->setObjectName(QStringLiteral("btStop"));
    btStop->hide();
    pAsk->addWidget(pnlTask, 1);
    pAsk->addStretch(0);
    pAsk->addWidget(btComplication);
    pAsk->addWidget(btStop);
    pLowerLayout->addLayout(pAsk);
    Splitter1->addWidget(pLower);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The display takes what the prompt panel leaves; sizes scale to the
    // pane's height once it is shown.
    Splitter1->setSizes({ 600, 200 });

    // Wraps a handler in GuardHandler, because methods such as OpenConnection() and
    // ckUseRAGClick() throw, and Qt does not support exceptions that leave a slot.
    const auto guarded = [](auto fn) { return [fn] { GuardHandler(fn); }; };
    connect(btTableSelect, &QPushButton::clicked, this, guarded([this] { SelectTable(); }));
    connect(btCopySystemText, &QToolButton::clicked, this, guarded([this] { CopySystemText(); }));
    connect(btOption, &QToolButton::clicked, this, guarded([] { ShellServices().MainWindow().ShowAiOptions(); }));
    connect(btClose, &QToolButton::clicked, this, guarded([this] {
        // Inside an SQL editor the editor is asked to hide the pane; under another kind of form,
        // or none, the pane just hides itself.
        if (TfrmSqlQuery *pEditor = SqlEditor(m_ParentForm))
            pEditor->HideAiAssistant();
        else
            hide();
    }));
    connect(btComplication, &QPushButton::clicked, this, guarded([this] { btComplicationClick(); }));
    connect(btStop, &QPushButton::clicked, this, guarded([this] { btStopClick(); }));
    connect(btInquilyInformation, &QToolButton::clicked, this, guarded([this] { ShowInquilyInformation(); }));
    connect(ckMarkdown, &QCheckBox::clicked, this, guarded([this] { ckMarkdownClick(); }));
    // Changes the member alone. The choice reaches the stored settings with the next
    // SaveSettings(), for example from SelectTable() or Finalize().
    connect(ckSavingTokens, &QCheckBox::clicked, this, [this](bool bChecked) { m_bSavingTokens = bChecked; });
    connect(ckUseRAG, &QCheckBox::clicked, this, guarded([this] { ckUseRAGClick(); }));
    connect(ckTableListShare, &QCheckBox::clicked, this, guarded([this] { SaveSettingsCommon(); }));
    connect(ckEditorSqlShare, &QCheckBox::clicked, this, guarded([this] { SaveSettingsCommon(); }));
    // Both editors are watched, so the key combinations in eventFilter() work whether the focus is
    // in the prompt or in the answer.
    memoUserMessage->installEventFilter(this);
    memoChatArea->installEventFilter(this);
}

void TfrAiAssistant::CreatePopupMenu()
{
    popmenuEditor = new QMenu(this);
    popmenuEditor->setObjectName(QStringLiteral("popmenuEditor"));
    const auto add = [this](const char *pName, const QString &sCaption, const QKeySequence &Keys, auto fn) {
        QAction *pAction = popmenuEditor->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Keys);
        // Limits the keys to this pane and its children, so that Ctrl+Z or Ctrl+N pressed
        // elsewhere in the window is not taken by the chat.
        pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(pAction, &QAction::triggered, this, [fn] { GuardHandler(fn); });
        // Adding the action to the pane as well as to the menu is what makes its shortcut work
        // while the menu is closed.
        addAction(pAction);
        return pAction;
    };
    add("popmenuEditorUndo", QStringLiteral("元に戻す(&Z)"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { memoUserMessage->undo(); });
    add("popmenuEditorRedo", QStringLiteral("やり直し(&Y)"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { memoUserMessage->redo(); });
    popmenuEditor->addSeparator();
    add("popmenuEditorSelectAll", QStringLiteral("全て選択(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { memoUserMessage->selectAll(); });
    popmenuEditor->addSeparator();
    QAction *pNewChat = add("popmenuEditorNewChat", QStringLiteral("新しいチャット"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewChat(); });
    QAction *pUndo = add("popmenuEditorUndoMessage", QStringLiteral("最後の発言を取消"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { popmenuEditorUndoMessageClick(); });
    QAction *pHistories = add("popmenuEditorHistories", QStringLiteral("チャット履歴"), QKeySequence(Qt::CTRL | Qt::Key_H),
        [this] { popmenuEditorHistoriesClick(); });
    // The buttons trigger the menu's actions rather than calling the methods, so the button and
    // the menu entry share one guarded handler.
    connect(btNewChat, &QToolButton::clicked, pNewChat, &QAction::trigger);
    connect(btUndoMessage, &QToolButton::clicked, pUndo, &QAction::trigger);
    connect(btHistories, &QToolButton::clicked, pHistories, &QAction::trigger);
    for (QWidget *pArea : { static_cast<QWidget *>(memoUserMessage), static_cast<QWidget *>(memoChatArea) }) {
        // The custom policy replaces the editor's built-in menu with popmenuEditor. The signal
        // carries a position inside the area, hence the mapping to screen coordinates.
        pArea->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pArea, &QWidget::customContextMenuRequested, this,
            [this, pArea](const QPoint &Pos) { popmenuEditor->popup(pArea->mapToGlobal(Pos)); });
    }
}

bool TfrAiAssistant::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // Keeps just the three modifiers compared below. Enter on the number pad also carries
        // KeypadModifier, and without the mask Ctrl+Enter there would not equal Ctrl alone.
        const Qt::KeyboardModifiers mods = pKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QAbstractButton *pButton = nullptr;
        if (mods == Qt::ControlModifier && (pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter))
            pButton = btComplication;
        else if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
            // With Ctrl+Alt held, N, R and H press the buttons directly; the same letters with
            // Ctrl alone belong to the shortcuts made in CreatePopupMenu().
            if (pKey->key() == Qt::Key_N)
                pButton = btNewChat;
            else if (pKey->key() == Qt::Key_R)
                pButton = btUndoMessage;
            else if (pKey->key() == Qt::Key_H)
                pButton = btHistories;
        }
        if (pButton) {
            // The key is consumed even if the button is disabled, so Ctrl+Enter during a running
            // request does not reach the editor as input.
            if (pButton->isEnabled())
                pButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void TfrAiAssistant::Initialize()
{
    // Comes first so that a request left from earlier use cannot report into the new conversation
    // made below.
    DetachRequest();
    m_TableSelectMode = aatCurrentSchema;
    m_ssTableList.clear();
    m_ssChatHistories.clear();
    m_Messages = std::make_unique<TAiServiceMessages>();
    m_sAssistantMessage.clear();
    if (ShellServices().MainWindow().IsWine()) {
        // Under Wine the plain text area is used. Unchecking the box is enough to steer NewChat()
        // there, and disabling it keeps the user from switching back.
        ckMarkdown->setChecked(false);
        ckMarkdown->setEnabled(false);
    } else {
        // The stored display mode first, so a page is made only when shown.
        SetCheckedQuietly(ckMarkdown, TAiAssistantCommonSettings::Load().bMarkdown);
    }
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    for (TCodeAssistEditor *pArea : { memoUserMessage, memoChatArea }) {
        appearance.ApplyEditor(pArea);
        QFont font = pArea->font();
        // pointSize() is -1 for a font sized in pixels, and such a font is left alone. Otherwise
        // integer division shrinks it: 10 points become 9, and so do 11.
        if (font.pointSize() > 0) {
            font.setPointSize(font.pointSize() * 9 / 10);
            pArea->setFont(font);
        }
        pArea->setWrapMode(QsciScintilla::WrapWord);
        pArea->setFolding(QsciScintilla::NoFoldStyle);
    }
    IMainWindowService &main = ShellServices().MainWindow();
    main.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    main.LoadPicture(btCopySystemText, QStringLiteral("Common"), QStringLiteral("editcopy"));
    main.LoadPicture(btOption, QStringLiteral("Common"), QStringLiteral("settings"));
    main.LoadPicture(btNewChat, QStringLiteral("Common"), QStringLiteral("filenew"));
    main.LoadPicture(btUndoMessage, QStringLiteral("Common"), QStringLiteral("undo"));
    main.LoadPicture(btHistories, QStringLiteral("frmSqlEx"), QStringLiteral("btSqlRunHistory"));
    main.LoadPicture(btComplication, QStringLiteral("Common"), QStringLiteral("aiAssistant"));
    main.LoadPicture(btStop, QStringLiteral("frmSqlQuery"), QStringLiteral("btSqlCancel"));
    main.LoadPicture(btInquilyInformation, QStringLiteral("Common"), QStringLiteral("information"));
    // Goes through ClearChatArea(), which may load the web page, so the display mode has to be
    // settled by now.
    NewChat();
}

void TfrAiAssistant::Finalize()
{
    // An answer still on its way is given up here and does not enter the histories, since those
    // are written when FinishRequest() handles a success.
    DetachRequest();
    SaveSettings();
}

TKqExConnection &TfrAiAssistant::OpenConnection()
{
    // The connection is looked up by name on each call and not kept, so a closed or replaced one
    // is noticed. An unset lookup function and an unknown database end in the same error, which
    // spares callers a null test.
    TKqExConnection *pConnection = m_ConnectionLookup ? m_ConnectionLookup(m_sDatabaseName) : nullptr;
    if (!pConnection)
        throw EVelqError(kNotConnected);
    return *pConnection;
}

void TfrAiAssistant::LoadSettings()
{
    TAiAssistantDbSettings settings = TAiAssistantDbSettings::Load(m_sDatabaseName);
    // Nothing stored, or an empty list, falls back to the current schema. That needs a connection,
    // so this can throw; the pane's members are still untouched at that point.
    if (settings.ssTableList.isEmpty()) {
        TKqExConnection &connection = OpenConnection();
        settings.TableSelectMode = aatCurrentSchema;
        settings.ssTableList = QStringList { connection.GetCurrentSchema() };
    }
    m_TableSelectMode = settings.TableSelectMode;
    m_ssTableList = settings.ssTableList;
    m_bSavingTokens = settings.bSavingTokens;
    m_bUseRAG = settings.bUseRAG;
    m_bWithIndex = settings.bWithIndex;
    m_bWithFk = settings.bWithFk;
    SetCheckedQuietly(ckSavingTokens, m_bSavingTokens);
    // Compared before the box is set, because afterwards the two would be equal. The result
    // decides whether the choice is checked again at the end.
    const bool bRagChanged = ckUseRAG->isChecked() != m_bUseRAG;
    SetCheckedQuietly(ckUseRAG, m_bUseRAG);
    UpdateTableList();

    const TAiAssistantCommonSettings common = TAiAssistantCommonSettings::Load();
    SetCheckedQuietly(ckTableListShare, common.bTableListShare);
    SetCheckedQuietly(ckEditorSqlShare, common.bEditorSqlShare);
    // A stored wish for markdown gives way when the page has already failed in this pane or the
    // program runs under Wine.
    const bool bMarkdown = common.bMarkdown && !m_bWebFailed && !ShellServices().MainWindow().IsWine();
    // Switching reloads the page and the whole conversation, so it is done only on a real change.
    if (ckMarkdown->isChecked() != bMarkdown) {
        SetCheckedQuietly(ckMarkdown, bMarkdown);
        SetMarkdownMode(bMarkdown);
    }
    if (ShellServices().MainWindow().IsWine())
        ckMarkdown->hide();
    // A stored RAG choice that can no longer hold is refused last, once
    // everything else has loaded.
    if (bRagChanged)
        ckUseRAGClick();
}

void TfrAiAssistant::SaveSettings()
{
    // Without a database name there is no key to store the table choices under; the common choices
    // are saved all the same.
    if (!m_sDatabaseName.isEmpty()) {
        TAiAssistantDbSettings settings;
        settings.TableSelectMode = m_TableSelectMode;
        settings.ssTableList = m_ssTableList;
        settings.bSavingTokens = m_bSavingTokens;
        settings.bUseRAG = m_bUseRAG;
        settings.bWithIndex = m_bWithIndex;
        settings.bWithFk = m_bWithFk;
        settings.Save(m_sDatabaseName);
    }
    SaveSettingsCommon();
}

void TfrAiAssistant::SaveSettingsCommon()
{
    TAiAssistantCommonSettings common;
    common.bTableListShare = ckTableListShare->isChecked();
    common.bEditorSqlShare = ckEditorSqlShare->isChecked();
    // A page that did not load turns the display plain for this run only.
    common.bMarkdown = ckMarkdown->isChecked() || m_bWebFailed;
    common.Save();
}

void TfrAiAssistant::ckUseRAGClick()
{
    // Runs on a click and also from LoadSettings(), where the embedding model behind a stored
    // choice may have been removed since.
    if (ckUseRAG->isChecked() && !GlobalOption().AiDefaultEmbedding()) {
        // The box and the member go back before the throw, so they agree by the time the error is
        // shown.
        SetCheckedQuietly(ckUseRAG, false);
        m_bUseRAG = false;
        throw EVelqError(QStringLiteral("RAGが登録されていません。オプションダイアログからRAG 用 Embedding モデルを登録してください。"));
    }
    m_bUseRAG = ckUseRAG->isChecked();
}

void TfrAiAssistant::UpdateTableList()
{
    lbTableList->setText(AiTableListLabel(m_TableSelectMode, m_ssTableList));
}

void TfrAiAssistant::SelectTable()
{
    // Asked for before the dialog is built, so that without a connection the user gets the error
    // and no dialog.
    TKqExConnection &connection = OpenConnection();
    {
        // The inner block destroys the dialog before the label is renewed and the settings are
        // written.
        TfrmAiAssistantTableSelect dialog(this);
        dialog.ShowModalEx(connection, m_TableSelectMode, m_ssTableList, m_bWithIndex, m_bWithFk);
    }
    UpdateTableList();
    SaveSettings();
}

// Turns the table choice into a list of names. Schemas are expanded through the connection, one
// after another, while names chosen singly are returned as stored. Cancelling throws, so a partial
// list does not reach the caller.
QStringList TfrAiAssistant::CreateTableList(bool &bAbortFlag)
{
    TKqExConnection &connection = OpenConnection();
    QStringList ssResult;
    const auto addSchema = [&](const QString &sSchema) {
        // The listing runs synchronously, so this is where a click on the stop button gets
        // handled. btStopClick() then raises m_bSystemInfoAbortFlag, which btComplicationClick()
        // passed down as bAbortFlag, and the next line sees it.
        QApplication::processEvents();
        if (bAbortFlag)
            throw EVelqError(AiQuestionCancelledText());
        connection.CacheSchemaColumnList(sSchema);
        const std::unique_ptr<TTableList> tables = connection.CreateTableList(sSchema, false, true);
        for (qsizetype i = 0; i < tables->Count(); ++i)
            ssResult << tables->TableList().Strings(i);
    };
    switch (m_TableSelectMode) {
    case aatCurrentSchema:
        addSchema(connection.GetCurrentSchema());
        break;
    case aatSchema:
        for (const QString &sSchema : m_ssTableList)
            addSchema(sSchema);
        break;
    case aatTable:
        ssResult = m_ssTableList;
        break;
    }
    return ssResult;
}

void TfrAiAssistant::OnAiSystemTextProgress(bool &bAbortFlag, const TAiSystemTextProgress &Progress)
{
    if (TaskProgressBar->maximum() != Progress.Max)
        TaskProgressBar->setMaximum(Progress.Max);
    TaskProgressBar->setValue(Progress.Position);
    // Lets the bar repaint and a waiting stop click run in the middle of the build; the flag is
    // read right after for that reason.
    QApplication::processEvents();
    // Only raises the caller's flag and does not lower it, so an abort that is already set stays
    // set.
    if (m_bSystemInfoAbortFlag)
        bAbortFlag = true;
}

QString TfrAiAssistant::GetSystemText(bool &bAbortFlag)
{
    TKqExConnection &connection = OpenConnection();
    QString sRagText;
    // The search text is the whole conversation, not just the new question, so a follow-up such as
    // "add the date too" can still find the tables named earlier. Two stored messages and the
    // prompt give three parts with two separators.
    if (m_bUseRAG) {
        QStringList ssParts;
        for (qint32 i = 0; i < m_Messages->Count(); ++i)
            ssParts << m_Messages->GetMessage(i).Content();
        // The open question is still in the prompt at this time: btComplicationClick() adds it to
        // m_Messages after this call and clears the prompt later still. It therefore enters the
        // search text once.
        ssParts << UserText();
        sRagText = ssParts.join(QStringLiteral("\r\n---\r\n"));
    }
    // Hides the progress panel on each way out, including the exception a cancelled listing
    // throws.
    const auto hideTask = qScopeGuard([this] { HideTask(); });
    // Unset and empty differ: unset is passed on as a null pointer when tables are not shared,
    // while an empty list means sharing is on but no table was found.
    std::optional<QStringList> tables;
    if (ckTableListShare->isChecked()) {
        tables = CreateTableList(bAbortFlag);
        lbTask->setText(QStringLiteral("システムプロンプトの生成中..."));
        // The range has one step per table, so 40 tables give 0 to 40. OnAiSystemTextProgress()
        // corrects the maximum if the builder counts otherwise.
        TaskProgressBar->setRange(0, int(tables->size()));
        TaskProgressBar->setValue(0);
        TaskProgressBar->show();
        TaskActivityIndicator->hide();
        pnlTask->show();
    }
    const TAiPersona *pPersona = GlobalOption().AiSelectedPersona();
    // A lack of a persona is no error here, so CopySystemText() can still go on;
    // btComplicationClick() makes its own check before it sends.
    const QString sPersonaText = pPersona ? pPersona->AdditionalSystemText : QString();
    QString sAdditional = sPersonaText;
    if (ckEditorSqlShare->isChecked()) {
        if (TfrmSqlQuery *pEditor = SqlEditor(m_ParentForm)) {
            // The SQL is read from the editor anew for each question, so the AI sees the text as
            // it stands now and not as it was when the chat began. The persona's own text follows
            // it.
            sAdditional = QStringLiteral("The user is editing the following SQL.  \r\n"
                                         "There may be multiple SQL statements written. When correcting the SQL, "
                                         "please correct all of the SQL statements.  \r\n"
                                         "Even if you see the statement `--* Replace 'xxx' 'yyy'`, leave the comment "
                                         "as it is and do not replace it.  \r\n\r\n```\r\n")
                + EditorSqlText(*pEditor) + QStringLiteral("\r\n```\r\n\r\n") + sPersonaText;
        }
    }
    // The pointer leads into the local optional and holds for the length of this call only.
    return BuildSystemText(connection, tables ? &*tables : nullptr, m_bSavingTokens, sRagText, m_bWithIndex, m_bWithFk,
        true, false, false, sAdditional, bAbortFlag,
        [this](bool &bAbort, const TAiSystemTextProgress &Progress) { OnAiSystemTextProgress(bAbort, Progress); });
}

void TfrAiAssistant::CopySystemText()
{
    bool bAbortFlag = false;
    // The text is complete before the clipboard is touched, so if building it throws, the old
    // clipboard content stays.
    QApplication::clipboard()->setText(GetSystemText(bAbortFlag));
}

QString TfrAiAssistant::UserText() const
{
    return memoUserMessage->text();
}

void TfrAiAssistant::SetUserText(const QString &sText)
{
    memoUserMessage->setText(sText);
}

void TfrAiAssistant::FocusUserText()
{
    memoUserMessage->setFocus();
}

void TfrAiAssistant::Ask()
{
    // Goes through the button because click() does nothing on a disabled one, which keeps a caller
    // from starting a second request while one runs.
    btComplication->click();
}

void TfrAiAssistant::SetAskingControls(bool bAsking)
{
    // These buttons change the conversation or start a request. They are off while an answer is
    // awaited, since FinishRequest() appends the answer to whatever m_Messages then holds.
    for (QWidget *pButton : { static_cast<QWidget *>(btNewChat), static_cast<QWidget *>(btUndoMessage),
             static_cast<QWidget *>(btHistories), static_cast<QWidget *>(btComplication) })
        pButton->setEnabled(!bAsking);
    btComplication->setVisible(!bAsking);
    btStop->setVisible(bAsking);
}

void TfrAiAssistant::ShowWaitingTask()
{
    // How long the answer takes is unknown, so the busy indicator replaces the bar that counted
    // tables.
    lbTask->setText(QStringLiteral("AIに質問中..."));
    TaskProgressBar->hide();
    TaskActivityIndicator->show();
    pnlTask->show();
}

void TfrAiAssistant::HideTask()
{
    pnlTask->hide();
    TaskProgressBar->hide();
    TaskActivityIndicator->hide();
}

// Sends the prompt as the next question. The system text is built first in this thread, then a
// worker thread gets the conversation and reports back through OnAiExecuteEvent(). An EVelqError
// on the way restores the buttons and is shown in the chat and in a box; errors thrown before the
// thread starts leave the prompt as it was.
void TfrAiAssistant::btComplicationClick()
{
    if (UserText().isEmpty())
        return;
    m_sAssistantMessage.clear();
    try {
        const QString sQuestion = AiQuestionText(UserText());
        // Taken from the first question only: the code in it is the left side ShowDiff() uses for
        // the later answers as well.
        if (m_Messages->Count() == 0)
            m_sUserCode = PickupUserCode(sQuestion);
        // Reset before the build starts, because a stop click can raise it during the build and a
        // later reset would lose that click.
        m_bSystemInfoAbortFlag = false;
        SetAskingControls(true);
        // Shown ahead of the system text, which may take a while, so that the user sees the
        // question accepted.
        AddUserMessage(sQuestion);
        // The member itself serves as the abort flag, so a stop click handled during the build is
        // seen directly in CreateTableList().
        m_Messages->SetSystemMessage(GetSystemText(m_bSystemInfoAbortFlag));
        m_Messages->AddMessage(amrUser, sQuestion);
        const TAiPersona *pPersona = GlobalOption().AiSelectedPersona();
        if (!pPersona)
            throw EVelqError(AiSettingErrorText());
        auto thread = std::make_unique<TAiExecuteThread>(
            pPersona->Service, pPersona->ApiKey, pPersona->Url, pPersona->Model, pPersona->MaxTokens, pPersona->Reasoning);
        // The request gets its own copy of the messages, so what happens to m_Messages afterwards
        // does not change what is being sent.
        thread->SetMessages(std::make_unique<TAiServiceMessages>(*m_Messages));
        thread->SetUseProgress(true);
        // The callback captures the pane, which is why DetachRequest() has to empty it before the
        // pane is destroyed.
        thread->SetOnExecuteEvent([this](TAiExecuteThread *pSender, TAiExecuteThread *, TAiExecuteEventKind Kind,
                                      const QString &sDelta, const TAiServiceResponse &Response) {
            GuardHandler([&] { OnAiExecuteEvent(pSender, Kind, sDelta, Response); });
        });
        // Kept apart because another persona may be selected before the answer arrives; the status
        // bar names the model that was asked.
        m_sRequestModel = pPersona->Model;
        m_AiExecuteThread = thread.release(); // deletes itself once it has ended
        // Started after the member is set, since OnAiExecuteEvent() drops reports whose sender is
        // not m_AiExecuteThread.
        m_AiExecuteThread->start();
        memoUserMessage->clear();
        ShowWaitingTask();
        m_InquilyInputChars = m_Messages->SummaryMessageLength();
        btInquilyInformation->hide();
    } catch (const EVelqError &e) {
        SetAskingControls(false);
        HideTask();
        m_sAssistantMessage = e.Message();
        AddAssistantErrorMessage(m_sAssistantMessage);
        AppMessageBox(m_sAssistantMessage, MB_OK | MB_ICONERROR);
    }
}

void TfrAiAssistant::OnAiExecuteEvent(
    TAiExecuteThread *pSender, TAiExecuteEventKind Kind, const QString &sDelta, const TAiServiceResponse &Response)
{
    // A report from a request that was stopped or replaced ends here and cannot mix its text into
    // the current chat.
    if (pSender != m_AiExecuteThread)
        return;
    if (pnlTask->isVisible())
        HideTask();
    if (Kind == aeeProgress) {
        // An empty text marks the first piece, which opens a draft; later pieces extend it.
        // btComplicationClick() clears the text for this purpose.
        if (m_sAssistantMessage.isEmpty())
            AddAssistantDraftMessage(sDelta);
        else
            AppendAssistantMessageDelta(sDelta);
        // Takes the text so far from the report instead of joining the deltas. It has to follow
        // the test above, or the first piece would look like a later one.
        m_sAssistantMessage = Response.ResponseMessage;
        return;
    }
    FinishRequest(Kind, Response);
}

// Ends a request after a success, a failure or a stop: frees the buttons, stores the figures and
// completes the display. Only a success goes on to the conversation, the histories and the status
// bar.
void TfrAiAssistant::FinishRequest(TAiExecuteEventKind Kind, const TAiServiceResponse &Response)
{
    // The text the draft shows: the request joins pieces that come fast, and
    // the last of them reach the pane only with the final report.
    const QString sShown = m_sAssistantMessage;
    SetAskingControls(false);
    m_AiExecuteThread = nullptr;
    // Overwrites the streamed text, so sShown had to be copied before. This form is for the
    // screen; the conversation stores Response.ResponseMessage unchanged.
    m_sAssistantMessage = AiAnswerDisplayText(Response.ResponseMessage);
    m_InquilyOutputChars = qint32(Response.ResponseMessage.size());
    m_InquilyInputTokens = Response.InputTokens;
    m_InquilyOutputTokens = Response.OutputTokens;
    m_InquilyResponseTickCount = Response.ResponseTickCount;
    m_InquilyElapseTickCount = Response.ElapseTickCount;
    btInquilyInformation->show();
    if (MarkdownMode()) {
        // In the page the draft gives way to a finished message, which can carry the buttons. The
        // first flag offers to apply code when the editor's SQL is shared, the second offers the
        // diff when the first question held code.
        RemoveAssistantDraftMessage();
        AddAssistantMessage(m_sAssistantMessage, ckEditorSqlShare->isChecked(), !m_sUserCode.isEmpty());
        ExecuteScript(kScrollToEnd);
    } else {
        // The streamed text is the answer here, completed by what had not
        // been shown yet; an answer that came in one piece, a failure or a
        // stop shows as a block of its own.
        if (Kind == aeeSuccess && !sShown.isEmpty() && Response.ResponseMessage.startsWith(sShown))
            AppendAssistantMessageDelta(Response.ResponseMessage.mid(sShown.size()));
        else
            AddAssistantMessage(m_sAssistantMessage, false, false);
        // Moving the cursor to the end of the last line scrolls the answer into view; the lower
        // bound of 0 covers a text without lines.
        const int nLastLine = std::max(memoChatArea->lines() - 1, 0);
        memoChatArea->setCursorPosition(nLastLine, memoChatArea->text(nLastLine).length());
    }
    // The text of a failure or a stop is a notice for the screen. Stored in m_Messages, it would
    // go to the AI as an earlier answer with the next question.
    if (Kind != aeeSuccess)
        return;
    m_Messages->AddMessage(amrAiModel, Response.ResponseMessage, Response.ResponseInfo);
    // Read again right before the change, so that entries another pane has stored in the meantime
    // are kept.
    TAiAssistantHistories::LoadHistories(m_ssChatHistories);
    TAiAssistantHistories::PutOnTop(m_ssChatHistories, m_Messages->Id(), m_Messages->StringMessages());
    TAiAssistantHistories::SaveHistories(m_ssChatHistories);
    ShellServices().MainWindow().SetStatusBarTextAITokens(m_sRequestModel, Response.InputTokens, Response.OutputTokens);
}

void TfrAiAssistant::DetachRequest()
{
    // Lets go of a running request without waiting for it. The thread is told to abort and loses
    // its callback, then deletes itself when it ends; the pane must not touch it afterwards.
    // Without a request this does nothing, so callers need no test.
    if (!m_AiExecuteThread)
        return;
    m_AiExecuteThread->SetAbortRequest();
    m_AiExecuteThread->SetOnExecuteEvent({});
    m_AiExecuteThread = nullptr;
}

void TfrAiAssistant::btStopClick()
{
    if (m_AiExecuteThread) {
        DetachRequest();
        // A stop gets a made-up failure response, so it takes the same way through FinishRequest()
        // as other endings. The thread is detached before that and can no longer report.
        TAiServiceResponse stopped;
        stopped.ResponseMessage = AiQuestionCancelledText();
        FinishRequest(aeeFailure, stopped);
    }
    // Covers a stop while the system text is still being built: no thread exists then, and this
    // flag is what ends the build.
    m_bSystemInfoAbortFlag = true;
    // Has to follow FinishRequest(), which shows the button; a stopped request has no figures to
    // show.
    btInquilyInformation->hide();
    // Puts a question already sent back into the prompt for editing. During the build of the
    // system text the prompt has not been cleared yet, so it still holds the question.
    if (m_Messages->Count() > 0 && m_Messages->GetMessage(m_Messages->Count() - 1).Role() == amrUser)
        SetUserText(m_Messages->GetMessage(m_Messages->Count() - 1).Content());
}

void TfrAiAssistant::popmenuEditorUndoMessageClick()
{
    // Removes messages from the end up to and including the last question. From question, answer,
    // question, answer the first two stay, and the third returns to the prompt.
    while (m_Messages->Count() > 0) {
        // A copy rather than a reference, since the message is removed below and its role is
        // needed after that.
        const TAiServiceMessage last = m_Messages->GetMessage(m_Messages->Count() - 1);
        if (last.Role() == amrUser)
            SetUserText(last.Content());
        m_Messages->RemoveLastMessage();
        // The page can take its messages back one at a time. The plain text cannot, so it is
        // rebuilt from the remaining messages after the loop.
        if (MarkdownMode())
            RemoveAssistantDraftMessage();
        if (last.Role() == amrUser)
            break;
    }
    if (MarkdownMode())
        ExecuteScript(kScrollToEnd);
    else
        LoadChatFromMessages();
}

void TfrAiAssistant::popmenuEditorHistoriesClick()
{
    TfrmAiAssistantHistories dialog(this);
    TAiAssistantHistories::LoadHistories(dialog.ChatHistories());
    if (dialog.exec() != mrOk)
        return;
    const int nIndex = dialog.SelectedIndex();
    // The dialog can be accepted without a valid row, so both ends of the range are checked before
    // the list is indexed.
    if (nIndex < 0 || nIndex >= dialog.ChatHistories().size())
        return;
    // Works on the dialog's list because nIndex counts in that one; a list loaded afresh could
    // have a different order.
    QStringList ssHistories = dialog.ChatHistories();
    const QString sLine = ssHistories[nIndex];
    if (sLine.isEmpty())
        return;
    m_Messages->SetStringMessages(sLine);
    LoadChatFromMessages();
    // The reopened conversation moves to the front: choosing the third of A, B, C saves C, A, B.
    ssHistories.removeAt(nIndex);
    ssHistories.prepend(sLine);
    TAiAssistantHistories::SaveHistories(ssHistories);
}

void TfrAiAssistant::NewChat()
{
    // Empties the display and the conversation together. The prompt text is left alone, so a
    // question already typed can open the new chat.
    ClearChatArea();
    m_Messages->ResetMessage();
    m_sAssistantMessage.clear();
}

bool TfrAiAssistant::MarkdownMode() const
{
    // The box is the one record of the display mode. When ClearChatArea() unchecks it after a
    // failed page load, later output goes to the plain text without further switching.
    return ckMarkdown->isChecked();
}

void TfrAiAssistant::SetMarkdownMode(bool bMarkdown)
{
    // Expects ckMarkdown to hold bMarkdown already, since the calls below read the box. The chat
    // is redrawn from m_Messages, so error notices, which are not stored there, do not carry over.
    if (webChatArea)
        webChatArea->setVisible(bMarkdown);
    memoChatArea->setVisible(!bMarkdown);
    ClearChatArea();
    LoadChatFromMessages();
}

void TfrAiAssistant::ckMarkdownClick()
{
    // Comes before saving because loading the page can fail, uncheck the box and set m_bWebFailed.
    // SaveSettingsCommon() needs that flag to keep the user's choice of markdown in the settings.
    SetMarkdownMode(ckMarkdown->isChecked());
    SaveSettingsCommon();
}

void TfrAiAssistant::ClearChatArea()
{
    // m_PlainChat is cleared along with the editor, because it produces the text the editor shows
    // and has to start over with it.
    m_PlainChat.Clear();
    memoChatArea->clear();
    if (!MarkdownMode()) {
        if (webChatArea)
            webChatArea->hide();
        memoChatArea->show();
        return;
    }
    // The view is made the first time markdown is shown and reused from then on; a pane that stays
    // in plain text does not create one.
    if (!webChatArea) {
        webChatArea = new TAiChatWebView(pnlResponse);
        webChatArea->setObjectName(QStringLiteral("webChatArea"));
        static_cast<QVBoxLayout *>(pnlResponse->layout())->insertWidget(0, webChatArea, 1);
        connect(webChatArea, &TAiChatWebView::WebMessageReceived, this,
            [this](const QString &sMessage) { GuardHandler([&] { webChatAreaWebMessageReceived(sMessage); }); });
    }
    memoChatArea->hide();
    webChatArea->show();
    // Stays false until LoadPage() has returned true, so ExecuteScript() drops scripts that arrive
    // while the page is loading.
    m_bWebLoaded = false;
    // The style is computed for each load, so changed options or a switch to dark mode take effect
    // with the next cleared chat.
    const TAiChatPageStyle style = TAiChatPageStyle::FromOptions(GlobalOption(), GetSystemColor(clWindow),
        ShellServices().FormAppearance().GenDarkmode(), DarkModeSubBackgroundColor());
    m_bWebLoaded = webChatArea->LoadPage(BuildAiChatPage(style), AiChatPageBaseUrl(), s_nPageTimeoutMs);
    if (m_bWebLoaded)
        return;
    GlobalLogger().WriteError(QStringLiteral("AI chat page did not load in time: the plain text area shows the chat"));
    // Remembers the failure for LoadSettings() and SaveSettingsCommon(): the first keeps the
    // display plain, the second still stores markdown as the choice.
    m_bWebFailed = true;
    SetCheckedQuietly(ckMarkdown, false);
    webChatArea->hide();
    memoChatArea->show();
}

void TfrAiAssistant::LoadChatFromMessages()
{
    // Redraws the chat from m_Messages in the current mode. The clearing comes before the loop
    // because a failed page load changes the mode, and the messages then go to the plain text.
    ClearChatArea();
    QString sSharedSql;
    if (ckEditorSqlShare->isChecked())
        if (TfrmSqlQuery *pEditor = SqlEditor(m_ParentForm))
            sSharedSql = pEditor->Sql();
    QString sCode;
    bool bFirstUser = true;
    for (qint32 i = 0; i < m_Messages->Count(); ++i) {
        const TAiServiceMessage &message = m_Messages->GetMessage(i);
        if (message.Role() == amrUser) {
            AddUserMessage(message.Content());
            // Code is looked for in the first question only, and not when the editor shares its
            // SQL. In that case the answers get the apply button instead, and applying shows a
            // diff of its own.
            if (bFirstUser && sSharedSql.isEmpty())
                sCode = PickupUserCode(message.Content());
            bFirstUser = false;
        } else
            AddAssistantMessage(message.Content(), !sSharedSql.isEmpty(), !sCode.isEmpty());
    }
}

void TfrAiAssistant::ExecuteScript(const QString &sScript)
{
    // A script without a loaded page is dropped, not queued; LoadChatFromMessages() can draw the
    // stored messages again later.
    if (webChatArea && m_bWebLoaded)
        webChatArea->ExecuteScript(sScript);
}

void TfrAiAssistant::AppendPlain(const QString &sText)
{
    if (sText.isEmpty())
        return;
    memoChatArea->append(sText);
}

void TfrAiAssistant::AddUserMessage(const QString &sMessage)
{
    // The message becomes part of script source, so it goes through AiScriptString(): a bare quote
    // or line break would end the literal.
    if (MarkdownMode())
        ExecuteScript(AiScriptCall(QStringLiteral("addUserMessage"), { AiScriptString(sMessage) }));
    else
        AppendPlain(m_PlainChat.AddUserMessage(sMessage));
}

void TfrAiAssistant::AddAssistantDraftMessage(const QString &sMessage)
{
    // Plain text knows no draft: the block opened here stays and grows with the deltas, so
    // FinishRequest() adds only the rest of a successful answer.
    if (MarkdownMode())
        ExecuteScript(AiScriptCall(QStringLiteral("addAssistantDraftMessage"), { AiScriptString(sMessage) }));
    else
        AppendPlain(m_PlainChat.AddAssistantMessage(sMessage));
}

void TfrAiAssistant::AppendAssistantMessageDelta(const QString &sMessageDelta)
{
    if (MarkdownMode())
        ExecuteScript(AiScriptCall(QStringLiteral("appendAssistantMessageDelta"), { AiScriptString(sMessageDelta) }));
    else
        AppendPlain(m_PlainChat.AppendAssistantMessageDelta(sMessageDelta));
}

void TfrAiAssistant::RemoveAssistantDraftMessage()
{
    // Text already appended to the plain display is not taken back this way, so callers have to
    // test MarkdownMode() first.
    if (!MarkdownMode())
        throw EVelqError(QStringLiteral("not implements"));
    ExecuteScript(AiScriptCall(QStringLiteral("removeAssistantDraftMessage")));
}

void TfrAiAssistant::AddAssistantMessage(const QString &sMessage, bool bApplyEditorFlag, bool bDiffButtonFlag)
{
    // The two flags ask for buttons in the page; the plain display has none and ignores them.
    if (MarkdownMode())
        ExecuteScript(AiAddAssistantMessageScript(sMessage, bApplyEditorFlag, bDiffButtonFlag));
    else
        AppendPlain(m_PlainChat.AddAssistantMessage(sMessage));
}

void TfrAiAssistant::AddAssistantErrorMessage(const QString &sMessage)
{
    // Shows the error without adding it to m_Messages, so it is gone once the chat is redrawn.
    if (MarkdownMode())
        ExecuteScript(AiScriptCall(QStringLiteral("addAssistantErrorMessage"), { AiScriptString(sMessage) }));
    else
        AppendPlain(m_PlainChat.AddAssistantMessage(sMessage));
}

void TfrAiAssistant::webChatAreaWebMessageReceived(const QString &sMessage)
{
    // Only the first comma separates, since SQL has commas of its own: "execute,SELECT a, b" gives
    // the command "execute" and the payload "SELECT a, b". A message without a comma or with an
    // unknown command is ignored.
    const qsizetype nComma = sMessage.indexOf(QLatin1Char(','));
    if (nComma < 0)
        return;
    const QString sCommand = sMessage.left(nComma);
    const QString sPayload = sMessage.mid(nComma + 1);
    if (sCommand == QLatin1String("execute"))
        RunPayload(sPayload);
    else if (sCommand == QLatin1String("applyEditor"))
        ApplyToEditor(sPayload);
    else if (sCommand == QLatin1String("diff"))
        ShowDiff(sPayload);
}

void TfrAiAssistant::RunPayload(const QString &sPayload)
{
    TfrmSqlQuery *pEditor = SqlEditor(m_ParentForm);
    if (!pEditor)
        return;
    // The editor's open data sets are closed before the new query runs.
    pEditor->CloseDataSets();
    pEditor->RunQuery(rmNormalRun, true, sPayload);
}

void TfrAiAssistant::ApplyToEditor(const QString &sPayload)
{
    TfrmSqlQuery *pEditor = SqlEditor(m_ParentForm);
    if (!pEditor)
        return;
    TfrmDiff dialog(pEditor);
    // Noted before the dialog opens, so it describes the same text that is handed to the dialog as
    // the left side.
    const bool bSelection = pEditor->memoSql->hasSelectedText();
    TfrmOption *pOption = frmOption();
    if (dialog.ShowModal(EditorSqlText(*pEditor), sPayload, pOption ? pOption->SQLHighlighter() : nullptr) != mrOk)
        return;
    // Changes the user made in the dialog win over the AI's text.
    const QString sNewText = dialog.IsEdited() ? dialog.GetModifiedText() : sPayload;
    // replaceSelectedText() needs a selection. Selecting everything when there was none mirrors
    // EditorSqlText(), so what gets replaced is what was compared.
    if (!bSelection)
        pEditor->memoSql->selectAll();
    pEditor->memoSql->replaceSelectedText(sNewText);
}

void TfrAiAssistant::ShowDiff(const QString &sPayload)
{
    TfrmDiff dialog(m_ParentForm);
    // This comparison is for reading: nothing is written back, so the dialog's result is not
    // looked at.
    dialog.ButtonCloseOnly();
    TfrmOption *pOption = frmOption();
    dialog.ShowModal(m_sUserCode, sPayload, pOption ? pOption->SQLHighlighter() : nullptr);
}

void TfrAiAssistant::ShowInquilyInformation()
{
    auto *pWindow = new TfrmAiInquilyInformation(nullptr);
    // The size has to be settled first, since the position below is computed from the width.
    pWindow->adjustSize();
    const QPoint bottomRight = btInquilyInformation->mapToGlobal(
        QPoint(btInquilyInformation->width(), btInquilyInformation->height()));
    // Lines up the window's right edge with the button's and puts its top at the button's lower
    // edge: a button ending at (900, 400) and a window 300 wide give (600, 400).
    pWindow->move(bottomRight.x() - pWindow->width(), bottomRight.y());
    pWindow->ShowEx(m_InquilyInputChars, m_InquilyOutputChars, m_InquilyInputTokens, m_InquilyOutputTokens,
        m_InquilyResponseTickCount, m_InquilyElapseTickCount);
}

void RegisterAiAssistantPane(IMainWindowService &MainWindow)
{
    // Hands over a factory instead of a pane, so the main window can make panes knowing only
    // TAiAssistantPaneApi. Each pane gets pParent as its Qt parent, which deletes it.
    MainWindow.RegisterAiAssistantPane([](QWidget *pParent) -> TAiAssistantPaneApi * { return new TfrAiAssistant(pParent); });
}
