// The SQL editor window and the AI assistant: hosting the chat pane beside
// the editor, and the requests that bring SQL back into the editor (generate
// from a comment, modify, add comments), with their task panel and cancel.

#include "editor/frmSqlQuery.h"

#include "ai/AiAssistant.h"
#include "ai/AiAssistantPaneApi.h"
#include "ai/AiExecuteThread.h"
#include "ai/AiSystemText.h"
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "ui/components/ModalResult.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "editor/AiCheck.h"
#include "editor/EditorSelection.h"
#include "editor/SqlQueryHost.h"
#include "editor/frmDiff.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "sql/SqlAiText.h"
#include "sql/SqlTextQueries.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

const QString kNoDatabase = QStringLiteral("データベースが指定されていません。");
const QString kNoSql = QStringLiteral("対象のSQLがありません。");
const QString kAiFailed = QStringLiteral("AI処理が失敗しました");
const QString kNoAnswerSql = QStringLiteral("AIの回答からSQLを取得するのに失敗しました。");

} // namespace

// One system prompt in the making: what BuildSystemText is given, and what
// the worker hands back. The worker and the window share it; bAbort is the
// one field both touch while it runs.
struct TfrmSqlQuery::TAiPromptBuild
{
    // An unset list reaches BuildSystemText as a null pointer, while a set but empty list reaches
    // it as a pointer to an empty list; menuSqlAiAddCommentClick can produce the latter.
    std::optional<QStringList> ssTables;
    bool bSavingTokens = true;
    QString sRagText;
    bool bWithIndex = false;
    bool bWithFk = false;
    bool bDescriptiveComments = true;
    QString sAdditionalText;
    QString sUserMessage;
    TAiAnswerHandler OnAnswer;
    // The panel is away just while OnAiSystemTextBuilt sets up the AI thread; it is repositioned
    // and shown again once the thread has started.
    bool bHidePanelWhileAsking = false;

    std::atomic<bool> bAbort { false };
    // The worker no longer touches the connection.
    std::atomic<bool> bDone { false };
    // Taken on the main thread in StartAiRequest, its token used by the worker's run scope, and
    // released by the worker just before bDone is set.
    TKqBusyReservation Reservation;
    // Written by the worker and read on the main thread after the queued completion has arrived,
    // so it and sError need no lock.
    QString sSystemText;
    QString sError;
};

// ---- Creation ----

void TfrmSqlQuery::CreateAiTaskPanel()
{
    auto *pFrame = qobject_cast<QWidget *>(pnlTask);
    pFrame->setAutoFillBackground(true);
    pFrame->setStyleSheet(QStringLiteral("#pnlTask { border: 1px solid palette(mid); }"));
    pFrame->resize(320, 84);
    auto *pLayout = new QVBoxLayout(pFrame);
    pLayout->setContentsMargins(10, 8, 10, 8);
    lbTask = new QLabel(QStringLiteral("-"), pFrame);
    lbTask->setObjectName(QStringLiteral("lbTask"));
    TaskProgressBar = new QProgressBar(pFrame);
    TaskProgressBar->setObjectName(QStringLiteral("TaskProgressBar"));
    TaskProgressBar->setTextVisible(false);
    // A bar without range runs its own busy animation.
    TaskActivityIndicator = new QProgressBar(pFrame);
    TaskActivityIndicator->setObjectName(QStringLiteral("TaskActivityIndicator"));
    TaskActivityIndicator->setRange(0, 0);
    TaskActivityIndicator->setTextVisible(false);
    TaskActivityIndicator->hide();
    btTaskCancel = new QPushButton(QStringLiteral("キャンセル"), pFrame);
    btTaskCancel->setObjectName(QStringLiteral("btTaskCancel"));
    auto *pRow = new QHBoxLayout;
    pRow->addWidget(TaskProgressBar, 1);
    pRow->addWidget(TaskActivityIndicator, 1);
    pRow->addWidget(btTaskCancel);
    pLayout->addWidget(lbTask);
    pLayout->addLayout(pRow);
    connect(btTaskCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btAIExecuteCancelClick(); }); });
}

void TfrmSqlQuery::CreateAiCommands()
{
    CreateAiTaskPanel();
    // Shared by the main menu and the pull-down. The click function is captured by value because
    // the connection outlives this call, and it runs inside Guarded because the commands report
    // refusals by throwing.
    auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Key,
                   std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Key);
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    menuSql->addSeparator();
    menuSqlAiAssistant = add(menuSql, "menuSqlAiAssistant", QStringLiteral("AI アシスタント (AIペインの表示)"),
        QKeySequence(Qt::CTRL | Qt::Key_I), [this] { menuSqlAiAssistantClick(); });
    QMenu *pRequests = menuSql->addMenu(QStringLiteral("AIアシスタントに依頼"));
    pRequests->setObjectName(QStringLiteral("menuSqlAiRequest"));
    menuSqlAiGenerateSQL = add(pRequests, "menuSqlAiGenerateSQL", QStringLiteral("コメントからSQLを生成(&G)"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), [this] { menuSqlAiGenerateSQLClick(false); });
    menuSqlAiGenerateSQL_WithoutComment = add(pRequests, "menuSqlAiGenerateSQL_WithoutComment",
        QStringLiteral("コメントからSQLを生成(コメントなし)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J),
        [this] { menuSqlAiGenerateSQLClick(true); });
    menuSqlAiModifySQL = add(pRequests, "menuSqlAiModifySQL", QStringLiteral("SQLの修正(&M) ..."),
        QKeySequence(Qt::CTRL | Qt::Key_M), [this] { menuSqlAiModifySQLClick(); });
    menuSqlAiAddComment = add(pRequests, "menuSqlAiAddComment", QStringLiteral("SQLにコメントを付加してもらう(&C)"), {},
        [this] { menuSqlAiAddCommentClick(); });
    menuSqlAiDescription = add(pRequests, "menuSqlAiDescription", QStringLiteral("SQLの解説を依頼 (AIペイン)(&D)"), {},
        [this] { menuSqlAiDescriptionClick(); });
    pRequests->addSeparator();
    menuSqlAiSelectTable = add(pRequests, "menuSqlAiSelectTable", QStringLiteral("AIと共有するテーブルを設定(T) ..."), {},
        [this] { menuSqlAiSelectTableClick(); });

    // These items get no shortcut here; btAiPulldownClick copies the current keys before each
    // showing. Their object names are the lookup keys used there and in UpdateAiActions, so a
    // rename has to be made in all three places.
    popmenuAI = new QMenu(this);
    popmenuAI->setObjectName(QStringLiteral("popmenuAI"));
    QAction *pDefault = add(popmenuAI, "popmenuAiAssistant", QStringLiteral("AI アシスタント(AIペインの表示)"), {},
        [this] { menuSqlAiAssistantClick(); });
    popmenuAI->setDefaultAction(pDefault);
    popmenuAI->addSeparator();
    add(popmenuAI, "popmenuAiGenerateSql", QStringLiteral("コメントからSQLを生成"), {},
        [this] { menuSqlAiGenerateSQLClick(false); });
    add(popmenuAI, "popmenuAiGenerateSql_WithoutComment", QStringLiteral("コメントからSQLを生成(コメントなし)"), {},
        [this] { menuSqlAiGenerateSQLClick(true); });
    add(popmenuAI, "popmenuAiModifySql", QStringLiteral("SQLの修正 ..."), {}, [this] { menuSqlAiModifySQLClick(); });
    add(popmenuAI, "popmenuAiAddComment", QStringLiteral("SQLにコメントを付加"), {}, [this] { menuSqlAiAddCommentClick(); });
    add(popmenuAI, "popmenuAiDescription", QStringLiteral("SQLの解説 (AIペイン)"), {}, [this] { menuSqlAiDescriptionClick(); });

    auto makeButton = [this](const char *pName, const QString &sText, const QString &sHint) {
        auto *pButton = new QToolButton(pnlToolbar);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setText(sText);
        pButton->setToolTip(sHint);
        pButton->setAutoRaise(true);
        return pButton;
    };
    btAiAssistant = makeButton("btAiAssistant", QStringLiteral("AI"), QStringLiteral("AIアシスタント (Ctrl+I)"));
    btAiPulldown = makeButton("btAiPulldown", QStringLiteral("▼"), QStringLiteral("AIアシスタント (Ctrl+I)"));
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btAiAssistant, QStringLiteral("Common"), QStringLiteral("aiAssistant"));
    // Lightness runs from 0 to 255, so a window colour of 40 counts as dark and picks
    // btShowRunOptionW, while 240 picks btShowRunOption.
    const bool bDark = palette().color(QPalette::Window).lightness() < 128;
    mainWindow.LoadPicture(btAiPulldown, QStringLiteral("frmSqlQuery"),
        bDark ? QStringLiteral("btShowRunOptionW") : QStringLiteral("btShowRunOption"));
    auto *pToolbarLayout = qobject_cast<QBoxLayout *>(pnlToolbar->layout());
    // The two buttons follow btSqlRunCSV. If that button were not in the layout, indexOf would
    // give -1 and the pair would land at positions 0 and 1, at the front.
    const int nAt = pToolbarLayout->indexOf(btSqlRunCSV) + 1;
    pToolbarLayout->insertWidget(nAt, btAiAssistant);
    pToolbarLayout->insertWidget(nAt + 1, btAiPulldown);
    connect(btAiAssistant, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlAiAssistantClick(); }); });
    connect(btAiPulldown, &QToolButton::clicked, this, [this] { Guarded([this] { btAiPulldownClick(); }); });
}

// ---- The pane ----

TAiAssistantPaneApi *TfrmSqlQuery::AiAssistantFrame()
{
    // Creates the pane on first use and keeps it. A failed creation leaves the member null, so a
    // later call tries again; callers must be ready for a null result.
    if (!m_frAiAssistant) {
        m_frAiAssistant = ShellServices().MainWindow().CreateAiAssistantPane(pnlAiAssistant);
        if (!m_frAiAssistant) {
            GlobalLogger().Write(QStringLiteral("AI assistant pane: no maker registered"));
            return nullptr;
        }
        pnlAiAssistant->layout()->addWidget(m_frAiAssistant->Widget());
        // The pane asks for connections by database name through this lookup, which opens the
        // database on demand and answers null for an empty name or a failed open. It is installed
        // before Initialize and LoadSettings, so it is there should either need it.
        m_frAiAssistant->SetConnectionLookup([this](const QString &sDatabaseName) -> TKqExConnection * {
            if (sDatabaseName.isEmpty() || !m_pHost->OpenDatabase(sDatabaseName))
                return nullptr;
            return m_pHost->GetConnection(sDatabaseName);
        });
        m_frAiAssistant->Initialize();
        m_frAiAssistant->SetDatabaseName(cmbDatabase->currentText());
        m_frAiAssistant->LoadSettings();
    }
    ShellServices().FormAppearance().ApplyForm(this);
    return m_frAiAssistant;
}

void TfrmSqlQuery::ShowAiAssistant(const QString &sUserMessage, bool bPost)
{
    TAiAssistantPaneApi *pPane = AiAssistantFrame();
    if (!pPane)
        return;
    pnlAiAssistant->show();
    // Delivers the pending show and layout events before the pane is filled and focused. Queued
    // user input is delivered too, so other handlers of this window can run at this point.
    QApplication::processEvents();
    pPane->SetDatabaseName(cmbDatabase->currentText());
    pPane->LoadSettings();
    // A message starts a new chat and so does not mix with the earlier conversation; without one
    // the current chat is kept.
    if (!sUserMessage.isEmpty()) {
        pPane->NewChat();
        pPane->SetUserText(sUserMessage);
    }
    pPane->SetParentForm(this);
    pPane->FocusUserText();
    if (bPost)
        pPane->Ask();
}

void TfrmSqlQuery::HideAiAssistant()
{
    pnlAiAssistant->hide();
}

bool TfrmSqlQuery::AiAssistantVisible() const
{
    return pnlAiAssistant->isVisible();
}

void TfrmSqlQuery::TargetDatabaseChanged()
{
    if (!m_frAiAssistant || !pnlAiAssistant->isVisible())
        return;
    const QString sDatabaseName = cmbDatabase->currentText();
    m_frAiAssistant->SetDatabaseName(sDatabaseName);
    // Settings are loaded just for a database that already has a connection, so that changing the
    // combo box does not lead the pane to open one through its lookup.
    if (m_pHost->GetConnection(sDatabaseName))
        m_frAiAssistant->LoadSettings();
}

TAiAssistantPaneApi *TfrmSqlQuery::AiPaneFor(const QString &sDatabaseName)
{
    // May create the pane without showing it: the requests take their table list and options from
    // it even when the user has not opened it.
    TAiAssistantPaneApi *pPane = AiAssistantFrame();
    if (pPane && pPane->DatabaseName() != sDatabaseName) {
        // The shared tables are the settings of the database asked about.
        pPane->SetDatabaseName(sDatabaseName);
        pPane->LoadSettings();
    }
    return pPane;
}

// ---- Commands ----

QString TfrmSqlQuery::AiPreamble()
{
    // Common start of the AI commands. Confirmation comes first, then the database check, and both
    // failures leave by exception, so a caller that gets a name back may go on. The result of
    // OpenDatabase is not looked at; callers needing a connection go through AiConnection, which
    // throws when there is none.
    if (!ConfirmAiEnabled())
        throw EVelqAbort();
    const QString sDatabaseName = cmbDatabase->currentText();
    if (sDatabaseName.isEmpty()) {
        cmbDatabase->setFocus();
        throw EVelqError(kNoDatabase);
    }
    m_pHost->OpenDatabase(sDatabaseName);
    return sDatabaseName;
}

TKqExConnection &TfrmSqlQuery::AiConnection(const QString &sDatabaseName)
{
    TKqExConnection *pConnection = m_pHost->GetConnection(sDatabaseName);
    if (!pConnection) {
        cmbDatabase->setFocus();
        throw EVelqError(kNoDatabase);
    }
    return *pConnection;
}

QString TfrmSqlQuery::AiCaretSql()
{
    const QString sSql = GetCaretSql(true);
    if (sSql.trimmed().isEmpty())
        throw EVelqError(kNoSql);
    return sSql;
}

bool TfrmSqlQuery::AiBusy() const
{
    // A request passes through two phases, prompt building and asking, and one of the two members
    // is set in each. OnAiSystemTextBuilt moves from one to the other within a single main-thread
    // call.
    return m_AiPromptBuild != nullptr || m_AiExecuteThread != nullptr;
}

void TfrmSqlQuery::UpdateAiActions()
{
    const bool bIdle = !AiBusy();
    for (QAction *pAction : { menuSqlAiGenerateSQL, menuSqlAiGenerateSQL_WithoutComment, menuSqlAiModifySQL, menuSqlAiAddComment })
        pAction->setEnabled(bIdle);
    for (const char *pName : { "popmenuAiGenerateSql", "popmenuAiGenerateSql_WithoutComment", "popmenuAiModifySql", "popmenuAiAddComment" })
        popmenuAI->findChild<QAction *>(QLatin1String(pName))->setEnabled(bIdle);
}

void TfrmSqlQuery::menuSqlAiAssistantClick()
{
    AiPreamble();
    // isHidden tells whether the panel itself was hidden, regardless of whether its parents are on
    // screen. When opening, the selected text becomes the message of a new chat, and an empty
    // selection keeps the current one.
    if (!pnlAiAssistant->isHidden())
        HideAiAssistant();
    else
        ShowAiAssistant(memoSql->SelText(), false);
}

void TfrmSqlQuery::menuSqlAiDescriptionClick()
{
    AiPreamble();
    // AiCaretSql is evaluated before the pane is touched, so a missing statement throws without
    // opening it. The true posts the question at once.
    ShowAiAssistant(SqlAiDescriptionMessage(AiCaretSql()), true);
}

void TfrmSqlQuery::menuSqlAiSelectTableClick()
{
    const QString sDatabaseName = cmbDatabase->currentText();
    if (sDatabaseName.isEmpty()) {
        cmbDatabase->setFocus();
        throw EVelqError(kNoDatabase);
    }
    m_pHost->OpenDatabase(sDatabaseName);
    if (TAiAssistantPaneApi *pPane = AiAssistantFrame()) {
        pPane->SetDatabaseName(sDatabaseName);
        pPane->SelectTable();
    }
}

void TfrmSqlQuery::menuSqlAiGenerateSQLClick(bool bWithoutComment)
{
    // Each request keeps its insert position or selection in members of the window, so a second
    // one must not start and overwrite them while the first is under way.
    if (AiBusy())
        return;
    const QString sDatabaseName = AiPreamble();
    TKqExConnection &connection = AiConnection(sDatabaseName);
    // The editor counts from 0 and this search from 1, hence the +1; nInsertPos is 1-based as well
    // and is turned back in OnAiGenerateSqlExecuteEvent. A caret at offset 40 is passed as 41.
    const TSqlAiComment comment
        = FindSqlAiComment(Sql(), memoSql->SelStart() + 1, ConnectionSqlDialect(connection).Quoting);
    m_nAiGenerateSqlPos = comment.nInsertPos;
    auto build = std::make_shared<TAiPromptBuild>();
    build->sUserMessage = SqlAiGenerateMessage(comment.sComment, bWithoutComment);
    if (TAiAssistantPaneApi *pPane = AiPaneFor(sDatabaseName)) {
        build->ssTables = pPane->CreateTableList(m_bAiAbortFlag);
        build->bSavingTokens = pPane->SavingTokens();
        build->bWithIndex = pPane->WithIndex();
        build->bWithFk = pPane->WithFk();
    }
    build->bDescriptiveComments = build->bSavingTokens;
    build->sRagText = build->sUserMessage;
    build->bHidePanelWhileAsking = true;
    build->OnAnswer = [this](bool bSuccess, const TAiServiceResponse &Response) {
        OnAiGenerateSqlExecuteEvent(bSuccess, Response);
    };
    StartAiRequest(connection, std::move(build));
}

void TfrmSqlQuery::menuSqlAiModifySQLClick()
{
    if (AiBusy())
        return;
    const QString sDatabaseName = AiPreamble();
    TKqExConnection &connection = AiConnection(sDatabaseName);
    // The selection is read after AiCaretSql, so any change that call makes to it is included.
    // OnAiModifyExecuteEvent selects this range again before replacing it.
    m_sAiModifySql = AiCaretSql();
    m_nAiModifySelStart = memoSql->SelStart();
    m_nAiModifySelLength = memoSql->SelLength();
    QString sInstruction;
    // Leaving the dialog here needs no undoing: the connection is not reserved, and the panel and
    // editor lock are untouched until StartAiRequest.
    if (!ShellServices().MainWindow().AiModifySql(this, m_sAiModifySql, sInstruction))
        return;
    auto build = std::make_shared<TAiPromptBuild>();
    build->sUserMessage = SqlAiModifyMessage(sInstruction, m_sAiModifySql);
    if (TAiAssistantPaneApi *pPane = AiPaneFor(sDatabaseName))
        build->ssTables = pPane->CreateTableList(m_bAiAbortFlag);
    build->sRagText = build->sUserMessage;
    if (const TAiPersona *pPersona = GlobalOption().AiSelectedPersona())
        build->sAdditionalText = pPersona->AdditionalSystemText;
    build->OnAnswer = [this](bool bSuccess, const TAiServiceResponse &Response) {
        OnAiModifyExecuteEvent(bSuccess, Response);
    };
    StartAiRequest(connection, std::move(build));
}

void TfrmSqlQuery::menuSqlAiAddCommentClick()
{
    if (AiBusy())
        return;
    const QString sDatabaseName = AiPreamble();
    TKqExConnection &connection = AiConnection(sDatabaseName);
    const QString sSql = AiCaretSql();
    m_nAiAddCommentSelStart = memoSql->SelStart();
    m_nAiAddCommentSelLength = memoSql->SelLength();
    auto build = std::make_shared<TAiPromptBuild>();
    build->sUserMessage = SqlAiAddCommentMessage(sSql);
    QStringList ssTables;
    ExtractTableNames(sSql, ssTables);
    // A statement joining a table to itself could otherwise list it twice. The comparison is
    // case-sensitive, so ORDERS and orders stay two entries.
    ssTables.removeDuplicates();
    build->ssTables = ssTables;
    build->bDescriptiveComments = false;
    if (const TAiPersona *pPersona = GlobalOption().AiSelectedPersona())
        build->sAdditionalText = pPersona->AdditionalSystemText;
    build->OnAnswer = [this](bool bSuccess, const TAiServiceResponse &Response) {
        OnAiAddCommentExecuteEvent(bSuccess, Response);
    };
    StartAiRequest(connection, std::move(build));
}

void TfrmSqlQuery::btAiPulldownClick()
{
    const std::pair<const char *, QAction *> items[] = { { "popmenuAiAssistant", menuSqlAiAssistant },
        { "popmenuAiGenerateSql", menuSqlAiGenerateSQL },
        { "popmenuAiGenerateSql_WithoutComment", menuSqlAiGenerateSQL_WithoutComment },
        { "popmenuAiModifySql", menuSqlAiModifySQL }, { "popmenuAiAddComment", menuSqlAiAddComment },
        { "popmenuAiDescription", menuSqlAiDescription } };
    for (const auto &[pName, pMain] : items) {
        QAction *pItem = popmenuAI->findChild<QAction *>(QLatin1String(pName));
        // Copied at each opening, so the items follow the main menu's current keys. With an equal
        // key active in the same window, Qt would see an ambiguous shortcut and trigger neither
        // action.
        pItem->setShortcut(pMain->shortcut());
        // The keys act through the main menu; the pull-down only shows them.
        pItem->setShortcutContext(Qt::WidgetShortcut);
    }
    ShowPopupMenu(*popmenuAI, btAiAssistant->mapToGlobal(QPoint(0, btAiAssistant->height())));
}

// ---- The request ----

void TfrmSqlQuery::StartAiRequest(TKqExConnection &Connection, std::shared_ptr<TAiPromptBuild> Build)
{
    // Refused at once when a statement runs on the connection.
    Build->Reservation = Connection.ReserveBusy();
    // From here on the request is visible, which is why the reservation comes first: if it throws,
    // the panel, the editor lock and m_AiPromptBuild are still as before.
    UpdateTaskPanelPosition();
    pnlTask->raise();
    pnlTask->show();
    // Locked until the answer or a cancel, because the handlers insert at positions recorded
    // before the request and edits would shift them.
    memoSql->setReadOnly(true);
    m_bAiAbortFlag = false;
    lbTask->setText(QStringLiteral("システムプロンプトの生成中..."));
    // With 12 tables the bar runs from 0 to 12. With no list or an empty one the range is 0 to 0,
    // which Qt draws as a busy bar until OnAiSystemTextProgress brings a maximum.
    TaskProgressBar->setRange(0, Build->ssTables ? int(Build->ssTables->size()) : 0);
    TaskProgressBar->setValue(0);
    TaskProgressBar->show();
    TaskActivityIndicator->hide();
    m_AiPromptBuild = Build;
    UpdateAiActions();

    // The worker reports to the main thread through the application object,
    // which outlives any window; the window is looked for on arrival.
    const QPointer<TfrmSqlQuery> pWindow(this);
    TKqBusyState &busy = Connection.BusyState();
    std::thread([Build, pConnection = &Connection, &busy, pWindow] {
        {
            // The inner block ends the run scope before the reservation it was opened with is
            // released below.
            const TKqRunScope scope(busy, Build->Reservation.Token());
            // An exception leaving a thread function ends the program, so failures are carried as
            // text and thrown again on the main thread by OnAiSystemTextBuilt.
            try {
                bool bAbortFlag = false;
                Build->sSystemText = BuildSystemText(*pConnection, Build->ssTables ? &*Build->ssTables : nullptr,
                    Build->bSavingTokens, Build->sRagText, Build->bWithIndex, Build->bWithFk,
                    Build->bDescriptiveComments, true, false, Build->sAdditionalText, bAbortFlag,
                    [Build, pWindow](bool &bAbort, const TAiSystemTextProgress &Progress) {
                        if (Build->bAbort.load())
                            bAbort = true;
                        // Progress is captured by value because the worker goes on while the call
                        // waits in the main thread's queue. The QPointer is tested there, on the
                        // window's own thread, so the window cannot go away between test and use.
                        QMetaObject::invokeMethod(
                            qApp,
                            [Build, pWindow, Progress] {
                                if (pWindow)
                                    pWindow->OnAiSystemTextProgress(*Build, Progress.Position, Progress.Max);
                            },
                            Qt::QueuedConnection);
                    });
            } catch (const EVelqError &e) {
                Build->sError = e.Message();
            } catch (const std::exception &e) {
                Build->sError = QString::fromUtf8(e.what());
            }
        }
        // Released before bDone is set, since DetachAiRequest takes bDone as the sign that the
        // connection is no longer used.
        Build->Reservation.Release();
        Build->bDone.store(true);
        // Posted to the same receiver after the progress calls, so it arrives behind them and no
        // progress call of this build follows its completion.
        QMetaObject::invokeMethod(
            qApp,
            [Build, pWindow] {
                if (pWindow)
                    pWindow->OnAiSystemTextBuilt(Build);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TfrmSqlQuery::OnAiSystemTextProgress(const TAiPromptBuild &Build, int nPosition, int nMax)
{
    if (&Build != m_AiPromptBuild.get())
        return;
    if (TaskProgressBar->maximum() != nMax)
        TaskProgressBar->setMaximum(nMax);
    TaskProgressBar->setValue(nPosition);
    TaskProgressBar->repaint();
}

void TfrmSqlQuery::OnAiSystemTextBuilt(const std::shared_ptr<TAiPromptBuild> &Build)
{
    if (Build != m_AiPromptBuild)
        return;
    // Cleared before anything can throw, so AiBusy is already false when endTask refreshes the
    // actions. The build is kept alive by the queued call's own copy.
    m_AiPromptBuild.reset();
    TaskProgressBar->hide();
    Guarded([&] {
        // Undoes the visible part of StartAiRequest before each throw below, because no answer
        // handler will run to do it through EndAiExecute.
        const auto endTask = [this] {
            pnlTask->hide();
            memoSql->setReadOnly(false);
            UpdateAiActions();
        };
        if (m_bAiAbortFlag || Build->bAbort.load()) {
            endTask();
            throw EVelqError(AiQuestionCancelledText());
        }
        if (!Build->sError.isEmpty()) {
            endTask();
            throw EVelqError(Build->sError);
        }
        const TAiPersona *pPersona = GlobalOption().AiSelectedPersona();
        if (!pPersona) {
            endTask();
            throw EVelqError(AiSettingErrorText());
        }
        if (Build->bHidePanelWhileAsking)
            pnlTask->hide();
        lbTask->setText(QStringLiteral("AIに質問中..."));
        TaskActivityIndicator->show();
        // The thread deletes itself after its last report.
        auto *pThread = new TAiExecuteThread(
            pPersona->Service, pPersona->ApiKey, pPersona->Url, pPersona->Model, pPersona->MaxTokens, pPersona->Reasoning);
        pThread->SetSystemMessage(Build->sSystemText);
        pThread->SetUserMessage(Build->sUserMessage);
        // Streaming lets a cancel stop the transfer; the pieces are not shown.
        pThread->SetUseProgress(true);
        m_OnAiExecuteEvent = Build->OnAnswer;
        pThread->SetOnExecuteEvent([this](TAiExecuteThread *, TAiExecuteThread *, TAiExecuteEventKind Kind, const QString &,
                                       const TAiServiceResponse &Response) {
            if (Kind == aeeProgress)
                return;
            // The handler is moved out and the member cleared before the call, so it runs once,
            // and a request started from within it would keep its own handler.
            const TAiAnswerHandler handler = std::move(m_OnAiExecuteEvent);
            m_OnAiExecuteEvent = nullptr;
            if (handler)
                Guarded([&] { handler(Kind == aeeSuccess, Response); });
        });
        // Kept for ReportAiTokens, since the selected persona may be another one by the time the
        // answer arrives.
        m_sAiModel = pPersona->Model;
        m_AiExecuteThread = pThread;
        pThread->start();
        if (Build->bHidePanelWhileAsking) {
            UpdateTaskPanelPosition();
            pnlTask->show();
        }
        UpdateAiActions();
    });
}

void TfrmSqlQuery::btAIExecuteCancelClick()
{
    // Cancels either phase. While the prompt is being built, AiBusy stays true until the worker's
    // completion arrives and OnAiSystemTextBuilt throws the cancel message. While the AI is asked,
    // the answer handler is called right here with a failure, and its EndAiExecute lets go of the
    // thread.
    m_bAiAbortFlag = true;
    if (m_AiPromptBuild)
        m_AiPromptBuild->bAbort.store(true);
    if (m_AiExecuteThread) {
        // Its own completion then reports to nobody.
        m_AiExecuteThread->SetOnExecuteEvent(nullptr);
        m_AiExecuteThread->SetAbortRequest();
        const TAiAnswerHandler handler = std::move(m_OnAiExecuteEvent);
        m_OnAiExecuteEvent = nullptr;
        if (handler)
            handler(false, TAiServiceResponse());
    }
    memoSql->setReadOnly(false);
    pnlTask->hide();
}

void TfrmSqlQuery::DetachAiRequest()
{
    if (m_AiPromptBuild) {
        m_AiPromptBuild->bAbort.store(true);
        // The worker notices within a table or a progress report; the
        // connection it reads may go with the window's owner.
        QElapsedTimer waited;
        waited.start();
        // The main thread sleeps here and cannot receive the queued completion, so it polls bDone
        // instead. It looks about every 5 ms and stops waiting after 2 seconds.
        while (!m_AiPromptBuild->bDone.load() && waited.elapsed() < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_AiExecuteThread) {
        // The callback holds a bare pointer to this window, so it must be gone before the window
        // is.
        m_AiExecuteThread->SetOnExecuteEvent(nullptr);
        m_AiExecuteThread->SetAbortRequest();
    }
}

// ---- Answers ----

void TfrmSqlQuery::EndAiExecute()
{
    // Each answer handler calls this first: the editor has to be writable before text is replaced,
    // and the panel should be gone before a message box or the review dialog opens.
    m_AiExecuteThread = nullptr;
    pnlTask->hide();
    TaskActivityIndicator->hide();
    memoSql->setReadOnly(false);
    UpdateAiActions();
}

void TfrmSqlQuery::ReportAiTokens(const TAiServiceResponse &Response)
{
    // Reached once text was put into the editor; failed, unusable and rejected answers return or
    // throw earlier.
    m_pHost->SetStatusBarTextAITokens(m_sAiModel, Response.InputTokens, Response.OutputTokens);
}

void TfrmSqlQuery::OnAiGenerateSqlExecuteEvent(bool bSuccess, const TAiServiceResponse &Response)
{
    EndAiExecute();
    if (!bSuccess) {
        // m_bAiAbortFlag separates a cancel from a real failure; btAIExecuteCancelClick sets it
        // before calling this handler with false.
        AppMessageBox(m_bAiAbortFlag ? AiQuestionCancelledText() : kAiFailed, MB_OK | MB_ICONSTOP);
        return;
    }
    const QString sAnswer = SqlAiAnswerFromReply(Response.ResponseMessage, true);
    if (sAnswer.isEmpty())
        throw EVelqError(kNoAnswerSql);
    const QString sEol = EditorEol(*memoSql);
    QString sText = sAnswer;
    sText.replace(QStringLiteral("\r\n"), sEol);
    // Back to a 0-based offset, and no further than the end of the text. Position 41 gives 40, or
    // 30 if the text is just 30 characters long.
    const int nAt = std::min(m_nAiGenerateSqlPos - 1, int(Sql().size()));
    memoSql->SetSelection(nAt, 0);
    ReplaceEditorSelection(*memoSql, sEol + sText, false);
    // Selects the new SQL without the line break put before it. With nAt 40, a two-character line
    // end and 25 characters of SQL, the selection starts at 42 and has length 25.
    memoSql->SetSelection(nAt + int(sEol.size()), int(sText.size()));
    ReportAiTokens(Response);
}

void TfrmSqlQuery::ReviewAiAnswer(const QString &sOriginal, const QString &sAnswer, const TAiServiceResponse &Response)
{
    // The caller must have selected the range to be replaced, because accepting writes over the
    // current selection. Any result but mrOk leaves the editor as it was.
    TfrmDiff dialog(this);
    dialog.setWindowTitle(QStringLiteral("AIで修正されたSQLを受け入れますか？"));
    if (OnShowAiDiff)
        dialog.OnExec = OnShowAiDiff;
    if (dialog.ShowModal(sOriginal, sAnswer, memoSql->lexer()) != mrOk)
        return;
    QString sText = dialog.IsEdited() ? dialog.GetModifiedText() : sAnswer;
    sText.replace(QStringLiteral("\r\n"), EditorEol(*memoSql));
    ReplaceEditorSelection(*memoSql, sText, false);
    ReportAiTokens(Response);
}

void TfrmSqlQuery::OnAiModifyExecuteEvent(bool bSuccess, const TAiServiceResponse &Response)
{
    EndAiExecute();
    if (!bSuccess) {
        AppMessageBox(kAiFailed, MB_OK | MB_ICONSTOP);
        return;
    }
    const QString sAnswer = SqlAiAnswerFromReply(Response.ResponseMessage, false);
    if (sAnswer.isEmpty())
        throw EVelqError(kNoAnswerSql);
    // Brings back the range recorded when the command was given, since the user can still move the
    // selection in a read-only editor.
    memoSql->SetSelection(m_nAiModifySelStart, m_nAiModifySelLength);
    ReviewAiAnswer(m_sAiModifySql.trimmed(), sAnswer, Response);
}

void TfrmSqlQuery::OnAiAddCommentExecuteEvent(bool bSuccess, const TAiServiceResponse &Response)
{
    EndAiExecute();
    if (!bSuccess) {
        AppMessageBox(kAiFailed, MB_OK | MB_ICONSTOP);
        return;
    }
    const QString sAnswer = SqlAiAnswerFromReply(Response.ResponseMessage, false);
    memoSql->SetSelection(m_nAiAddCommentSelStart, m_nAiAddCommentSelLength);
    const QString sSelected = memoSql->SelText();
    // An answer for this command may change nothing but comments; if the check finds another
    // difference, it is refused before the review dialog opens. The selection is read again from
    // the editor, so the check is against the text that would be replaced.
    if (sAnswer.isEmpty() || !IsSameSqlIgnoringComments(sSelected, sAnswer)) {
        AppMessageBox(QStringLiteral("AIでコメント生成がうまく処理できませんでした"), MB_OK);
        return;
    }
    ReviewAiAnswer(sSelected, sAnswer, Response);
}
