#pragma once

#include "core/Field.h"
#include "core/ShellServices.h"
#include "sql/Snipet.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The recording fake of the shell services: installs itself over every
// interface for its lifetime (the headless defaults come back afterwards),
// logs each call and answers message boxes from a queue. A test sets the
// public fields before the code under test runs and reads the calls back.
class TFakeShellServices : public IMessageBoxService, public IMainWindowService, public IFormAppearanceService
{
public:
    struct TMessageBoxCall
    {
        QString sText;
        QString sCaption;
        int nFlags = 0;
    };
    struct TInputBoxCall
    {
        QString sCaption;
        QString sMessage;
        QString sText; // the starting text
        bool bPasswordMode = false;
    };
    struct TSqlErrorCall
    {
        QString sError;
        QString sTitle;
        QString sSql;
        QWidget *pForm = nullptr;
    };

    TFakeShellServices();
    ~TFakeShellServices() override;
    TFakeShellServices(const TFakeShellServices &) = delete;
    TFakeShellServices &operator=(const TFakeShellServices &) = delete;

    // Message boxes: answers are taken front first; with none queued the
    // default button's result is answered.
    std::deque<int> Answers;
    std::vector<TMessageBoxCall> MessageBoxCalls;
    // Runs while a message box is up, before it is answered.
    std::function<void(const TMessageBoxCall &)> OnMessageBox;
    // The texts of the message boxes shown so far.
    QStringList MessageTexts() const
    {
        QStringList ssTexts;
        for (const TMessageBoxCall &call : MessageBoxCalls)
            ssTexts << call.sText;
        return ssTexts;
    }
    std::vector<TSqlErrorCall> SqlErrorCalls;
    // Input boxes: entries are taken front first, std::nullopt standing for
    // Cancel; with none queued the box is cancelled.
    std::deque<std::optional<QString>> InputAnswers;
    std::vector<TInputBoxCall> InputBoxCalls;
    QString sApplicationTitle = QStringLiteral("Velq");
    bool bForegroundElsewhere = false;
    int nBringToFrontCount = 0;

    // Main window.
    QWidget *pMainWindow = nullptr;
    bool bIsWine = false;
    std::vector<QString> DecryptPasswordErrors;
    // The main window's snippets, and a copy of them at each save.
    mutable TSnipetList Snipets;
    std::vector<std::vector<TSnipet>> SavedSnipets;
    struct TPictureLoadCall
    {
        QWidget *pButton = nullptr;
        QString sModuleName;
        QString sItemName;
    };
    std::vector<TPictureLoadCall> PictureLoads;
    // The data folder AppInternalDir answers below, when set.
    QString sAppInternalDir;

    QString ApplicationTitle() const override { return sApplicationTitle; }
    bool IsForegroundElsewhere() const override { return bForegroundElsewhere; }
    void BringMainWindowToFront() override { ++nBringToFrontCount; }
    int DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags) override;
    void ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm) override;
    bool InputBox(const QString &sCaption, const QString &sMessage, QString &sText, bool bPasswordMode) override;

    QWidget *MainWindow() const override { return pMainWindow; }
    bool IsWine() const override { return bIsWine; }
    void ShowDecryptPasswordError(const QString &sMessage) override { DecryptPasswordErrors.push_back(sMessage); }
    TSnipetList *SnipetList() const override { return &Snipets; }
    void SaveSnipet() override { SavedSnipets.push_back(Snipets.Items()); }
    void LoadPicture(QWidget *pButton, const QString &sModuleName, const QString &sItemName) override
    {
        PictureLoads.push_back({ pButton, sModuleName, sItemName });
    }
    // Transactions by database name: recorded, then handed to the test's
    // handler (which reaches its connection) when one is set.
    std::vector<QString> BeginTransCalls;
    std::vector<QString> RollbackTransCalls;
    std::function<void(const QString &)> OnBeginTrans;
    std::function<void(const QString &)> OnRollbackTrans;
    void BeginTrans(const QString &sDatabaseName) override;
    void RollbackTrans(const QString &sDatabaseName) override;
    QString AppInternalDir(const QString &sSubDir) const override;
    // The console window's lines.
    std::vector<QString> ConsoleLines;
    void WriteConsole(const QString &sLine) override { ConsoleLines.push_back(sLine); }
    // "<panel>: <text>" per status-bar text.
    QStringList StatusBarTexts;
    void SetStatusBarText(int nIndex, const QString &sText) override
    {
        StatusBarTexts.push_back(QString::number(nIndex) + QStringLiteral(": ") + sText);
    }
    // The files handed to the desktop to open.
    std::vector<QString> DesktopOpenedFiles;
    void OpenWithDesktop(const QString &sFileName) override { DesktopOpenedFiles.push_back(sFileName); }
    // The test-data, cross-tab and run-to-files dialogs, as the program's
    // entry registers them; none registered: the headless answers.
    TTransferDialogs TransferDialogs;
    void RegisterTransferDialogs(TTransferDialogs Dialogs) override { TransferDialogs = std::move(Dialogs); }
    int ShowCreateTestData(
        QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName, TDataSet &DataSet) override
    {
        return TransferDialogs.CreateTestData
            ? TransferDialogs.CreateTestData(pOwner, Connection, sFullTableName, DataSet)
            : IMainWindowService::ShowCreateTestData(pOwner, Connection, sFullTableName, DataSet);
    }
    int ShowPivotTableCondition(QWidget *pOwner, TDataSet &DataSet, QStringList &ssColumnFields,
        QStringList &ssRowFields, QStringList &ssValueFields) override
    {
        return TransferDialogs.PivotTableCondition
            ? TransferDialogs.PivotTableCondition(pOwner, DataSet, ssColumnFields, ssRowFields, ssValueFields)
            : IMainWindowService::ShowPivotTableCondition(pOwner, DataSet, ssColumnFields, ssRowFields, ssValueFields);
    }
    std::shared_ptr<TRunQueryToCsv> ShowRunQueryToCsv(QWidget *pOwner) override
    {
        return TransferDialogs.RunQueryToCsv ? TransferDialogs.RunQueryToCsv(pOwner)
                                             : IMainWindowService::ShowRunQueryToCsv(pOwner);
    }
    // The table-specification dialogs, each call as "schema|filter|table",
    // the CSV set's prefixed "CSV ".
    std::vector<QString> TableSpecificationCalls;
    void ShowTableSpecification(
        TKqExConnection &, const QString &sSchema, const QString &sFilter, const QString &sTableName) override
    {
        TableSpecificationCalls.push_back(sSchema + u'|' + sFilter + u'|' + sTableName);
    }
    void ShowTableSpecificationCSV(
        TKqExConnection &, const QString &sSchema, const QString &sFilter, const QString &sTableName) override
    {
        TableSpecificationCalls.push_back(QStringLiteral("CSV ") + sSchema + u'|' + sFilter + u'|' + sTableName);
    }
    // Result comparison windows: the run window calls the handler (none:
    // Cancel); the key dialog keeps the keys unless a handler answers.
    std::function<int(QWidget *, bool, bool &)> OnShowSqlCompareRun;
    std::function<QString(TDataSet &, const QString &, const QString &, const QString &)> OnSelectCompareKeys;
    struct TKeySelectCall
    {
        QString sKeys;
        QString sCaption;
        QString sSql;
    };
    std::vector<TKeySelectCall> KeySelectCalls;
    // Called while the preview is shown, when set: the sets are alive then.
    std::function<void(const QList<TDataSet *> &, const QList<TDataSet *> &, const QStringList &)> OnShowSqlComparePreview;
    int nComparePreviewCount = 0;
    QStringList ComparePreviewTitles;
    QStringList ComparePreviewSqls;
    int ShowSqlCompareRun(QWidget *pEditor, bool bDemand, bool &bOmitKeySelect) override
    {
        return OnShowSqlCompareRun ? OnShowSqlCompareRun(pEditor, bDemand, bOmitKeySelect) : 2;
    }
    QString SelectCompareKeys(TDataSet &DataSet, const QString &sKeys, const QString &sCaption, const QString &sSql) override
    {
        KeySelectCalls.push_back({ sKeys, sCaption, sSql });
        return OnSelectCompareKeys ? OnSelectCompareKeys(DataSet, sKeys, sCaption, sSql) : sKeys;
    }
    void ShowSqlComparePreview(const QList<TDataSet *> &lstDataSets1, const QList<TDataSet *> &lstDataSets2,
        const QStringList &ssKeys, bool, int, const TEncoding *, bool, const QStringList &ssTitles,
        const QStringList &ssSqls) override
    {
        ComparePreviewTitles = ssTitles;
        ComparePreviewSqls = ssSqls;
        ++nComparePreviewCount;
        if (OnShowSqlComparePreview)
            OnShowSqlComparePreview(lstDataSets1, lstDataSets2, ssKeys);
    }
    // The questions sent to an editor's AI pane, recorded and then handed
    // to OnShowAiAssistant when a test set it.
    std::vector<QString> AiQuestions;
    std::function<void(QWidget *, const QString &)> OnShowAiAssistant;
    void ShowAiAssistant(QWidget *pForm, const QString &sQuestion) override
    {
        AiQuestions.push_back(sQuestion);
        if (OnShowAiAssistant)
            OnShowAiAssistant(pForm, sQuestion);
    }
    TAiAssistantPaneFactory AiAssistantPaneFactory;
    void RegisterAiAssistantPane(TAiAssistantPaneFactory Factory) override { AiAssistantPaneFactory = std::move(Factory); }
    TAiAssistantPaneApi *CreateAiAssistantPane(QWidget *pParent) override
    {
        return AiAssistantPaneFactory ? AiAssistantPaneFactory(pParent) : nullptr;
    }
    // The AI modification dialog: the SQL of each call; OnAiModifySql
    // answers (none: Cancel).
    std::vector<QString> AiModifySqlCalls;
    std::function<bool(const QString &sSql, QString &sUserMessage)> OnAiModifySql;
    bool AiModifySql(QWidget *, const QString &sSql, QString &sUserMessage) override
    {
        AiModifySqlCalls.push_back(sSql);
        return OnAiModifySql && OnAiModifySql(sSql, sUserMessage);
    }
    // The options dialog opened on its AI page, then OnShowAiOptions.
    int nShowAiOptionsCount = 0;
    std::function<void()> OnShowAiOptions;
    void ShowAiOptions() override
    {
        ++nShowAiOptionsCount;
        if (OnShowAiOptions)
            OnShowAiOptions();
    }
    struct TAiTokens
    {
        QString sModel;
        int nInputTokens;
        int nOutputTokens;
    };
    std::vector<TAiTokens> AiTokens;
    void SetStatusBarTextAITokens(const QString &sModel, int nInputTokens, int nOutputTokens) override
    {
        AiTokens.push_back({ sModel, nInputTokens, nOutputTokens });
    }
    int nShowConsoleCount = 0;
    void ShowConsole(bool bVisible) override { nShowConsoleCount += bVisible ? 1 : 0; }
    std::vector<QString> ConsoleLogLines;
    void WriteConsoleLog(const QString &sLine, bool) override { ConsoleLogLines.push_back(sLine); }
    // The soft-delete condition dialog: the condition it was given, and
    // answers taken front first (std::nullopt: Cancel; none queued: Cancel),
    // or the registered dialog's.
    std::vector<QString> SoftDeleteDialogCalls;
    std::deque<std::optional<QString>> SoftDeleteAnswers;
    bool ShowSoftDeleteDisabler(
        QString &sCondition, TKqExConnection *pConnection, const QString &sFullTableName, TDataSet *pDataSet) override;
    // The row colour columns dialog: the columns it was given, and answers
    // taken front first (std::nullopt: Cancel; none queued: Cancel), or the
    // registered dialog's.
    std::vector<QString> FieldChoiceColorCalls;
    std::deque<std::optional<QString>> FieldChoiceColorAnswers;
    bool ShowFieldChoiceColor(QWidget *, TDataSet &, QString &sFields) override;
    // The rule-based source-string dialog: the SQL texts it was given.
    std::vector<QString> CreateSourceStringCalls;
    int ShowCreateSourceString(QWidget *pOwner, const QString &sSql) override
    {
        CreateSourceStringCalls.push_back(sSql);
        return DbToolsDialogs.ShowCreateSourceString ? DbToolsDialogs.ShowCreateSourceString(pOwner, sSql) : 2;
    }
    // The object tools' real dialogs, once a test registers them: the
    // members of the seam that show them forward to them after recording.
    TDbToolsDialogs DbToolsDialogs;
    void RegisterDbToolsDialogs(TDbToolsDialogs Dialogs) override { DbToolsDialogs = std::move(Dialogs); }
    bool InputTableAlias(QWidget *pParent, const QString &sContents, QString &sAlias) override
    {
        return DbToolsDialogs.InputTableAlias ? DbToolsDialogs.InputTableAlias(pParent, sContents, sAlias)
                                              : IMainWindowService::InputTableAlias(pParent, sContents, sAlias);
    }
    // The query builder's real windows, once a test registers them: the
    // database name of each design call and the count of clears are
    // recorded first.
    TQueryBuilderWindows QueryBuilderWindows;
    void RegisterQueryBuilderWindows(TQueryBuilderWindows Windows) override
    {
        QueryBuilderWindows = std::move(Windows);
    }
    QStringList DesignQueryCalls;
    bool DesignQuery(QWidget *pOwner, QWidget *pEditor, TKqExConnection &Connection, const QString &sDatabaseName,
        QString &sSql) override
    {
        DesignQueryCalls << sDatabaseName;
        return QueryBuilderWindows.DesignQuery
            ? QueryBuilderWindows.DesignQuery(pOwner, pEditor, Connection, sDatabaseName, sSql)
            : IMainWindowService::DesignQuery(pOwner, pEditor, Connection, sDatabaseName, sSql);
    }
    int nClearQueryBuilderCount = 0;
    void ClearQueryBuilder() override
    {
        ++nClearQueryBuilderCount;
        if (QueryBuilderWindows.ClearQueryBuilder)
            QueryBuilderWindows.ClearQueryBuilder();
    }
    // The table editor's real value dialogs, once a test registers them.
    TTableValueDialogs TableValueDialogs;
    void RegisterTableValueDialogs(TTableValueDialogs Dialogs) override { TableValueDialogs = std::move(Dialogs); }
    // The BLOB editor's bindings, by field name, its rebinds while shown and
    // its detaches.
    std::vector<QString> BlobEditorFields;
    void ShowBlobEditor(TDataSource *, const QString &sFieldName) override { BlobEditorFields.push_back(sFieldName); }
    std::vector<QString> BlobEditorFollowFields;
    void FollowBlobEditor(TDataSource *, const QString &sFieldName) override
    {
        BlobEditorFollowFields.push_back(sFieldName);
    }
    int nBlobEditorDetachCount = 0;
    void DetachBlobEditor() override { ++nBlobEditorDetachCount; }
    // The map window: what each call was given, and the edited lists
    // answered front first (std::nullopt: Cancel; none queued: Cancel, or
    // OK without edit mode).
    struct TMapCall
    {
        QStringList ssGeometries;
        QStringList ssPopups;
        bool bEditMode;
        QString sCrsName;
    };
    std::vector<TMapCall> MapCalls;
    std::deque<std::optional<QStringList>> MapAnswers;
    int ShowMapGeometries(
        QStringList &ssGeometries, const QStringList &ssPopups, bool bEditMode, const QString &sCrsName) override;

    // Diagram windows asked for: the document text and the undo caption;
    // the window answered (none unless a test sets one).
    struct TERDocumentWindowCall
    {
        QStringList ssDocument;
        QString sUndoCaption;
    };
    std::vector<TERDocumentWindowCall> ERDocumentWindowCalls;
    QWidget *pERDocumentWindow = nullptr;
    QWidget *NewERDocumentWindow(const QStringList &ssDocument, const QString &sUndoCaption) override
    {
        ERDocumentWindowCalls.push_back({ ssDocument, sUndoCaption });
        return pERDocumentWindow;
    }
    // The file-action dialog: how often it was shown and the choice answered.
    int nERFileActionCount = 0;
    TERFileAction ERFileActionAnswer = eraNoAction;
    TERFileAction ShowERFileAction() override
    {
        ++nERFileActionCount;
        return ERFileActionAnswer;
    }
    // The DDL dialog: the documents and SQL-editor flags it was shown for,
    // and the script answered.
    struct TCreateDDLDialogCall
    {
        TERDocument *pDocument;
        bool bRegistUndo;
        bool bCreateSqlEditor;
    };
    std::vector<TCreateDDLDialogCall> CreateDDLDialogCalls;
    // The DDL dialog a library registered.
    TCreateDDLDialog CreateDDLDialog;
    void RegisterCreateDDLDialog(TCreateDDLDialog Dialog) override { CreateDDLDialog = std::move(Dialog); }
    QString sCreateDDLAnswer;
    QString ShowCreateDDLDialog(TERDocument &Document, const TRegistUndo &RegistUndo, bool bCreateSqlEditor) override
    {
        CreateDDLDialogCalls.push_back({ &Document, static_cast<bool>(RegistUndo), bCreateSqlEditor });
        return sCreateDDLAnswer;
    }
    // The web-database diagram dialog a library registered.
    TERReverseFromKintoneWindow ERReverseFromKintoneWindow;
    void RegisterERReverseFromKintoneWindow(TERReverseFromKintoneWindow Window) override
    {
        ERReverseFromKintoneWindow = std::move(Window);
    }
    // The diagram window's generation dialogs a library registered.
    TERToolDialogs ERToolDialogs;
    void RegisterERToolDialogs(TERToolDialogs Dialogs) override { ERToolDialogs = std::move(Dialogs); }
    // Administration windows asked for, by product; the window answered
    // (none unless a test sets one).
    std::vector<QString> ControlPanelCalls;
    QWidget *pControlPanel = nullptr;
    QWidget *OpenControlPanel(const QString &sProduct, TKqExConnection &, QWidget *) override
    {
        ControlPanelCalls.push_back(sProduct);
        return pControlPanel;
    }
    // The AI editors: the test's stand-in for each, else nothing edited.
    std::function<bool(TAiPersona &, const QStringList &)> OnEditAiPersona;
    std::function<bool(TAiPersona &, const QStringList &)> OnEditAiEmbedding;
    bool EditAiPersona(QWidget *, TAiPersona &Persona, const QStringList &NameList) override
    {
        return OnEditAiPersona && OnEditAiPersona(Persona, NameList);
    }
    bool EditAiEmbedding(QWidget *, TAiPersona &Embedding, const QStringList &NameList) override
    {
        return OnEditAiEmbedding && OnEditAiEmbedding(Embedding, NameList);
    }
    QStringList TileServers;
    QStringList TileServerNames() const override { return TileServers; }
    // The statement builder: the table of each call; the test's handler
    // answers (none: Cancel).
    std::vector<QString> CreateSqlStatementCalls;
    std::function<bool(const QString &sFullTableName, QString &sSql)> OnCreateSqlStatement;
    bool CreateSqlStatement(
        QWidget *pParent, TKqExConnection *pConnection, const QString &sFullTableName, QString &sSql) override
    {
        CreateSqlStatementCalls.push_back(sFullTableName);
        if (!OnCreateSqlStatement && DbToolsDialogs.CreateSqlStatement)
            return DbToolsDialogs.CreateSqlStatement(pParent, pConnection, sFullTableName, sSql);
        return OnCreateSqlStatement && OnCreateSqlStatement(sFullTableName, sSql);
    }
    // The database tree as scripts see it: the selected connection and item
    // name the test sets, and the rebuilds asked for.
    TKqExConnection *pSelectedConnection = nullptr;
    std::optional<QString> SelectedItem;
    int nReloadDBCount = 0;
    TKqExConnection *SelectedDatabaseConnection() const override { return pSelectedConnection; }
    std::optional<QString> SelectedItemName() const override { return SelectedItem; }
    void ReloadDB() override { ++nReloadDBCount; }

    // Form appearance.
    std::vector<QWidget *> ApplyFormCalls;
    TColor ThemeColor = clBtnFace;
    bool bGenDarkmode = false;
    bool bCustomStyle = false;

    void ApplyForm(QWidget *pForm) override { ApplyFormCalls.push_back(pForm); }
    TColor GetThemeColor() const override { return ThemeColor; }
    bool GenDarkmode() const override { return bGenDarkmode; }
    bool IsCustomStyleActive() const override { return bCustomStyle; }
};
