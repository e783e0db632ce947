#pragma once

#include "ai/AiAssistantChat.h"
#include "ai/AiAssistantPaneApi.h"
#include "ai/AiExecuteThread.h"
#include "ai/AiServiceMessages.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class TAiChatWebView;
class TCodeAssistEditor;
class TKqExConnection;
class IMainWindowService;

// The chat pane of the SQL editor window: the user talks with the selected
// assistant about the editor's database. Each question goes with a system
// text describing the database and the shared tables; the answer streams in
// on a request thread and is shown on the chat page (Markdown, code blocks
// with copy, run, apply and compare buttons) or as plain text.
class TfrAiAssistant : public QWidget, public TAiAssistantPaneApi
{
    Q_OBJECT
public:
    explicit TfrAiAssistant(QWidget *pOwner = nullptr);
    ~TfrAiAssistant() override;

    // The pane as the editor window sees it.
    QWidget *Widget() override { return this; }
    void Initialize() override;
    void Finalize() override;
    QString DatabaseName() const override { return m_sDatabaseName; }
    void SetDatabaseName(const QString &sDatabaseName) override { m_sDatabaseName = sDatabaseName; }
    void LoadSettings() override;
    void SetConnectionLookup(TConnectionLookup Lookup) override { m_ConnectionLookup = std::move(Lookup); }
    void SetParentForm(QWidget *pForm) override { m_ParentForm = pForm; }
    void NewChat() override;
    QString UserText() const override;
    void SetUserText(const QString &sText) override;
    void FocusUserText() override;
    void Ask() override;
    void SelectTable() override;
    QStringList CreateTableList(bool &bAbortFlag) override;
    bool SavingTokens() const override { return m_bSavingTokens; }
    bool WithIndex() const override { return m_bWithIndex; }
    bool WithFk() const override { return m_bWithFk; }

    QWidget *ParentForm() const { return m_ParentForm; }
    TAiAssistantTableSelectMode TableSelectMode() const { return m_TableSelectMode; }
    void SetTableSelectMode(TAiAssistantTableSelectMode Mode) { m_TableSelectMode = Mode; }
    const QStringList &TableList() const { return m_ssTableList; }
    bool UseRAG() const { return m_bUseRAG; }
    const TAiServiceMessages &Messages() const { return *m_Messages; }
    const QString &UserCode() const { return m_sUserCode; }
    const QString &AssistantMessage() const { return m_sAssistantMessage; }
    bool Busy() const { return m_AiExecuteThread != nullptr; }
    // The chat page shows the conversation (else the plain text area).
    bool MarkdownMode() const;
    TAiChatWebView *WebChatArea() const { return webChatArea; }

    void SaveSettings();
    void SaveSettingsCommon();
    void UpdateTableList();
    QString GetSystemText(bool &bAbortFlag);

    // The chat display: the page or the plain text area.
    void ClearChatArea();
    void LoadChatFromMessages();
    void AddUserMessage(const QString &sMessage);
    void AddAssistantDraftMessage(const QString &sMessage);
    void AppendAssistantMessageDelta(const QString &sMessageDelta);
    void RemoveAssistantDraftMessage();
    void AddAssistantMessage(const QString &sMessage, bool bApplyEditorFlag, bool bDiffButtonFlag);
    void AddAssistantErrorMessage(const QString &sMessage);

    // Commands.
    void btComplicationClick();
    void btStopClick();
    void popmenuEditorUndoMessageClick();
    void popmenuEditorHistoriesClick();
    void webChatAreaWebMessageReceived(const QString &sMessage);

    // The longest wait for the chat page before the plain text area stands
    // in for the run.
    static int s_nPageTimeoutMs;

    QPushButton *btTableSelect = nullptr;
    QLabel *lbTableList = nullptr;
    QToolButton *btCopySystemText = nullptr;
    QToolButton *btOption = nullptr;
    QToolButton *btClose = nullptr;
    QLabel *Label1 = nullptr;
    QToolButton *btNewChat = nullptr;
    QToolButton *btUndoMessage = nullptr;
    QToolButton *btHistories = nullptr;
    TCodeAssistEditor *memoUserMessage = nullptr;
    QCheckBox *ckTableListShare = nullptr;
    QCheckBox *ckSavingTokens = nullptr;
    QCheckBox *ckUseRAG = nullptr;
    QCheckBox *ckEditorSqlShare = nullptr;
    QPushButton *btComplication = nullptr;
    QPushButton *btStop = nullptr;
    QWidget *pnlTask = nullptr;
    QLabel *lbTask = nullptr;
    QProgressBar *TaskProgressBar = nullptr;
    QProgressBar *TaskActivityIndicator = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *pnlResponse = nullptr;
    QToolButton *btInquilyInformation = nullptr;
    QCheckBox *ckMarkdown = nullptr;
    TCodeAssistEditor *memoChatArea = nullptr;
    TAiChatWebView *webChatArea = nullptr;
    QMenu *popmenuEditor = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void CreateControls();
    void CreatePopupMenu();
    TKqExConnection &OpenConnection();
    void OnAiExecuteEvent(TAiExecuteThread *pSender, TAiExecuteEventKind Kind, const QString &sDelta,
        const TAiServiceResponse &Response);
    void FinishRequest(TAiExecuteEventKind Kind, const TAiServiceResponse &Response);
    // Sets the running request's abort flag and removes its report handler.
    void DetachRequest();
    void SetAskingControls(bool bAsking);
    void ShowWaitingTask();
    void HideTask();
    void OnAiSystemTextProgress(bool &bAbortFlag, const TAiSystemTextProgress &Progress);
    void SetMarkdownMode(bool bMarkdown);
    void ckMarkdownClick();
    void ckUseRAGClick();
    void ApplyToEditor(const QString &sPayload);
    void ShowDiff(const QString &sPayload);
    void RunPayload(const QString &sPayload);
    void ExecuteScript(const QString &sScript);
    void ShowInquilyInformation();
    void CopySystemText();
    // The plain text area follows the model's appends.
    void AppendPlain(const QString &sText);

    QString m_sDatabaseName;
    QPointer<QWidget> m_ParentForm;
    TAiExecuteThread *m_AiExecuteThread = nullptr;
    bool m_bSystemInfoAbortFlag = false;
    qint32 m_InquilyInputChars = 0;
    qint32 m_InquilyOutputChars = 0;
    qint32 m_InquilyInputTokens = 0;
    qint32 m_InquilyOutputTokens = 0;
    quint32 m_InquilyResponseTickCount = 0;
    quint32 m_InquilyElapseTickCount = 0;
    TAiAssistantTableSelectMode m_TableSelectMode = aatCurrentSchema;
    QStringList m_ssTableList;
    bool m_bSavingTokens = true;
    bool m_bUseRAG = false;
    bool m_bWithIndex = false;
    bool m_bWithFk = false;
    std::unique_ptr<TAiServiceMessages> m_Messages;
    QString m_sUserCode;
    QString m_sAssistantMessage;
    QStringList m_ssChatHistories;
    bool m_bWebLoaded = false;
    // The page did not load in time: the plain text area for this run.
    bool m_bWebFailed = false;
    bool m_bLoadingSettings = false;
    TAiPlainChatArea m_PlainChat;
    TConnectionLookup m_ConnectionLookup;
    QString m_sRequestModel;
};

// Registers the pane's maker with the main window.
void RegisterAiAssistantPane(IMainWindowService &MainWindow);
