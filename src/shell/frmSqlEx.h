#pragma once

#include "core/DateTimeUtils.h"
#include "core/ShellServices.h"
#include "db/connection/DBCommentMode.h"
#include "shell/BackupVelq.h"
#include "shell/KqMdiClientBase.h"
#include "sql/editor/WorkWait.h"
#include "shell/SqlExConnector.h"
#include "shell/MainMenuRules.h"
#include "shell/TreeMenuRules.h"
#include "shell/SqlExItem.h"
#include "ui/components/FileDialog.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class QKeyEvent;
class QComboBox;
class QLabel;
class QListWidget;
class QMdiSubWindow;
class QMdiArea;
class QMenu;
class QMenuBar;
class TMenuDrawStyle;
struct TMenuLook;
class QSplitter;
class QTabWidget;
class QPushButton;
class TValueListEditor;
class QTimer;
class QDialog;
class QLineEdit;
class QToolButton;
class TDatabaseTree;
class TDBTreeModel;
class TDBTreeNode;
class TDBTreeView;
class TCodeAssistEditor;
class TDBVendorOp;
class TDBVendorOpList;
class TKeepAliveThread;
class TKqExConnection;
class TNamedList;
class TEncoding;
class TSqlExConnections;
class TfrmSelectDocumentType;
class TGradationBox;
class TLogger;
class TfrmOption;
class TSnipetList;
class TPictureLoader;
class TSqlExStatusBar;
class TTabInterface;
class TTransparentWinImage;
class TfrmTabTitleInputBox;
class TfrmAppCloseConfirm;
class TVersionCheck;
class TfrmTransactionList;
class QScreen;
class QUrl;
namespace KqScript {
class TKqScriptRunner;
}
class TUiMessageBoxService;

// The phase of the program's life.
enum TAppState
{
    asInitialize,
    asRun,
    asFinalize
};

// The main window: the frame of the document windows with the database
// tree, toolbar and status bar, and the holder of the application-wide
// state. Its creation runs the start-up steps; it installs itself as the
// main-window service of ShellServices() for its lifetime.
class TMailslot;
class TfrmSqlEx : public QMainWindow,
                  public IMainWindowService,
                  public IDocumentHost,
                  public ISqlExTreeHost,
                  public ISqlExConnectHost
{
    Q_OBJECT
public:
    // ssArguments: the program's command line, argument 0 the program.
    // bInstallUiServices: also install the desktop's message boxes (tests
    // keep their recording fake). Raises when the options cannot be
    // prepared (the window is unusable).
    explicit TfrmSqlEx(const QStringList &ssArguments, bool bInstallUiServices = true, QWidget *pParent = nullptr);
    ~TfrmSqlEx() override;

    // IMainWindowService
    QWidget *MainWindow() const override { return const_cast<TfrmSqlEx *>(this); }
    bool IsWine() const override { return m_bIsWine; }
    void ShowDecryptPasswordError(const QString &sMessage) override;
    int ScaledFontSize(int nSize, int nPixelPerInch) const override;
    QString AppInternalDir(const QString &sSubDir) const override;
    TPictureLoader *PictureLoader() const { return m_PictureLoader.get(); }
    TSnipetList *SnipetList() const override { return m_SnipetList.get(); }
    void SaveSnipet() override;
    void LoadPicture(QWidget *pButton, const QString &sModuleName, const QString &sItemName) override;
    void WaitForWork(
        const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel) override
    {
        WaitForWorkWithEscape(Arm, Cancel);
    }
    void RegisterDefinitionListWindow(TDefinitionListWindow Window) override
    {
        m_DefinitionListWindow = std::move(Window);
    }
    void RegisterSqlScriptWindow(TSqlScriptWindow Window) override { m_SqlScriptWindow = std::move(Window); }
    void RegisterSqlHistoryWindow(TSqlHistoryWindow Window) override { m_SqlHistoryWindow = std::move(Window); }

    // The main menus (frmSqlExMainMenu.cpp). Each menu sets its items' state
    // when it opens, and before a shortcut of its items acts.
    TMainMenuContext MainMenuContext() const;
    void menuDBClick();
    void menuViewClick();
    void DBOpenCommand();
    void DBCloseCommand();
    // Assigns a diagram file to the selected connection's database (also the
    // ER node's choice); the connection loads it and the database node
    // shows it.
    void ERAssignCommand();
    void ERUnAssignCommand();
    // Rebuilds the selected node's database node and empties its
    // connection's table caches.
    void ReloadCurrentCommand();
    void SetUseAsyncSQL(bool bValue) { m_bUseAsyncSQL = bValue; }
    // Abandons every connection without disconnecting: they are kept, the
    // tree shows every database closed, and the document windows let go.
    void PurgeConnectionCommand();
    const std::vector<std::shared_ptr<TKqExConnection>> &PurgedConnections() const { return m_PurgedConnections; }
    void ODBCAdministratorCommand();
    void SqlRunHistoryCommand();
    void DBTreeVisibleCommand();
    void ConsoleVisibleCommand();
    void MaxViewModeCommand();
    // Opens a page in the desktop's browser; a refusal is logged.
    static void OpenWebPage(const QString &sUrl);
    // A document beside the program in the viewer; the English one
    // (sBaseName + "_en.md") when bTranslated and a translation is active.
    void ShowHelpDocument(const QString &sBaseName, const QString &sTitle, bool bTranslated);
    // A translation of the user interface is active.
    static bool IsTranslatedUI();
    // The ER assignment's open dialog; tests put a recording one in its place.
    std::unique_ptr<TOpenTextFileDialog> ERAssignDialog;
    // Shows the document viewer instead of its modal loop (tests).
    std::function<void(QDialog &Viewer)> OnShowDocumentViewer;
    // Diagrams from a database (frmSqlExERDiagrams.cpp).
    void RegisterERReverseWindow(TERReverseWindow Window) override { m_ERReverseWindow = std::move(Window); }
    void RegisterERReverseFromKintoneWindow(TERReverseFromKintoneWindow Window) override
    {
        m_ERReverseFromKintoneWindow = std::move(Window);
    }
    void RegisterImportDialogs(TImportDialogs Dialogs) override { m_ImportDialogs = std::move(Dialogs); }
    int ShowTableImport(
        QWidget *pParent, TDataSet &DataSet, TKqExConnection &Connection, const QString &sFullTableName) override;
    // The test-data, cross-tab and run-to-files dialogs (frmSqlExImport.cpp).
    void RegisterTransferDialogs(TTransferDialogs Dialogs) override { m_TransferDialogs = std::move(Dialogs); }
    int ShowCreateTestData(
        QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName, TDataSet &DataSet) override;
    int ShowPivotTableCondition(QWidget *pOwner, TDataSet &DataSet, QStringList &ssColumnFields,
        QStringList &ssRowFields, QStringList &ssValueFields) override;
    std::shared_ptr<TRunQueryToCsv> ShowRunQueryToCsv(QWidget *pOwner) override;
    // The imports of the tree's pop-up menu and the database menu.
    void TableImportCommand();
    void ImportWithCreateTableCommand();
    void BatchImportCommand();
    // The batch export, the data pump and the data masking of the tree's
    // pop-up menu and the database menu (frmSqlExExport.cpp).
    void RegisterExportDialogs(TExportDialogs Dialogs) override { m_ExportDialogs = std::move(Dialogs); }
    void BatchExportCommand();
    void DataPumpCommand();
    void MaskDataCommand();
    // The table specification and its CSV set (frmSqlExTableSpec.cpp): from
    // the tree's pop-up on a table node the dialog selects that table.
    void RegisterTableSpecificationDialogs(TTableSpecificationDialogs Dialogs) override
    {
        m_TableSpecificationDialogs = std::move(Dialogs);
    }
    void ShowTableSpecification(TKqExConnection &Connection, const QString &sSchema, const QString &sFilter,
        const QString &sTableName) override;
    void ShowTableSpecificationCSV(TKqExConnection &Connection, const QString &sSchema, const QString &sFilter,
        const QString &sTableName) override;
    void TableSpecificationCommand(bool bCsv, bool bFromTree);
    // The seven table-information CSV files (frmSqlExTableSpec.cpp): the
    // chosen tables' full names, each carrying its TTableInfo or none; the
    // file is written whole or not at all.
    void OutputTableTableInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName, const QString &sFileName,
        TDBCommentMode cmCommentMode, const TEncoding *Encoding);
    void OutputTableColumnInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName, const QString &sFileName,
        TDBCommentMode cmCommentMode, const TEncoding *Encoding);
    void OutputTableIndexInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName, const QString &sFileName,
        TDBCommentMode cmCommentMode, const TEncoding *Encoding);
    void OutputTableConstraintsInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName, const QString &sFileName,
        TDBCommentMode cmCommentMode, const TEncoding *Encoding);
    void OutputTableFkInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName, const QString &sFileName,
        TDBCommentMode cmCommentMode, const TEncoding *Encoding);
    void OutputTableTriggerInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName, const QString &sFileName,
        TDBCommentMode cmCommentMode, const TEncoding *Encoding);
    void OutputTableRDBMSInfoCSV(TKqExConnection &Connection, const TNamedList &ssFullTableName, const QString &sFileName,
        TDBCommentMode cmCommentMode, const TEncoding *Encoding);
    // The object tools' windows of the Database menu and the tree's pop-up
    // (frmSqlExDbTools.cpp): the object sources and the current schema of
    // the selected connection, and the one connection-status window.
    void RegisterObjectToolWindows(TObjectToolWindows Windows) override { m_ObjectToolWindows = std::move(Windows); }
    // The table editor's comment command, on the registered comment editor.
    bool EditTableComment(QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName) override;
    void ObjectSourceCommand();
    void ChangeCurrentSchemaCommand();
    void ConnectionStatusCommand();
    void CompareSchemaCommand();
    void EditTableCommentsCommand();
    void EditTableAndColumnCommentCommand();
    void RegisterERDocumentWindow(TERDocumentWindowFactory Factory) override
    {
        m_ERDocumentWindow = std::move(Factory);
    }
    // The open-table dialog of the tree's pop-up (frmSqlExTree.cpp).
    void RegisterOpenTableWindow(TOpenTableWindow Window) override { m_OpenTableWindow = std::move(Window); }
    // The add-on scripts' "application" (registered by the program's entry).
    void RegisterScriptApplication(TScriptApplicationImport Import) override
    {
        m_ScriptApplicationImport = std::move(Import);
    }
    void ImportScriptApplication(KqScript::TKqScriptRunner &Runner) override;
    void ShowOpenTableCommand();
    // The registered maker's window; without one, an ER document of the
    // kind's stub holding the text.
    QWidget *NewERDocumentWindow(const QStringList &ssDocument, const QString &sUndoCaption) override;
    // The reverse-engineering dialog for the database selected in the tree.
    void ERReverseCommand();
    // A database without a diagram file (frmSqlExERFile.cpp): the question
    // what to do, the DDL dialog of a diagram, the assignment of a file and
    // the tree's ER node acting on the answer.
    void RegisterERFileActionDialog(TERFileActionDialog Dialog) override { m_ERFileActionDialog = std::move(Dialog); }
    TERFileAction ShowERFileAction() override;
    void RegisterCreateDDLDialog(TCreateDDLDialog Dialog) override { m_CreateDDLDialog = std::move(Dialog); }
    QString ShowCreateDDLDialog(TERDocument &Document, const TRegistUndo &RegistUndo, bool bCreateSqlEditor) override;
    void RegisterERToolDialogs(TERToolDialogs Dialogs) override { m_ERToolDialogs = std::move(Dialogs); }
    int ShowERSync(
        QWidget *pOwner, TKqExConnection *pConnection, TERDocument &Document, const TRegistUndo &RegistUndo) override
    {
        return m_ERToolDialogs.ERSync ? m_ERToolDialogs.ERSync(pOwner, pConnection, Document, RegistUndo)
                                      : IMainWindowService::ShowERSync(pOwner, pConnection, Document, RegistUndo);
    }
    bool ShowEREstimateRelation(QWidget *pOwner, TColor &Color) override
    {
        return m_ERToolDialogs.EREstimateRelation ? m_ERToolDialogs.EREstimateRelation(pOwner, Color)
                                                  : IMainWindowService::ShowEREstimateRelation(pOwner, Color);
    }
    // Asks for a diagram file (the ER open dialog, starting at the current
    // one); the chosen file becomes the connection's diagram and the
    // database's stored "ERD". False when nothing was chosen. A file that
    // does not load raises, the previous assignment kept.
    bool AssignERDocument(TKqExConnection &Connection, const QString &sDatabaseName);
    void ChooseERFile(TSqlExItem &Item) override;
    // Administration windows by product (SqlExDocuments.cpp), and the
    // database menu's command that opens one for the selected connection
    // after the production question (frmSqlExControlPanel.cpp).
    void RegisterControlPanel(const QString &sProduct, TControlPanelFactory Factory) override
    {
        m_ControlPanelFactories[sProduct] = std::move(Factory);
    }
    QWidget *OpenControlPanel(const QString &sProduct, TKqExConnection &Connection, QWidget *pOwner) override;
    void ShowControlPanelCommand();
    // The database tree's pop-up (frmSqlExTreeMenu.cpp): before it opens,
    // its items take the state the rules give for the selected node.
    QMenu *TreeMenu() const { return popmenuDB; }
    TTreeMenuContext TreeMenuContext() const;
    void popmenuDBPopup();
    // Its commands, each on the selected node (nothing without one).
    void TreeCopyCommand();
    void OpenSourceCommand();
    void TreeChangeCurrentSchemaCommand();
    void ReloadSchemaCommand();
    void EnumAllSchemaCommand();
    void TableExportCsvCommand();
    void CancelConnectCommand();
    void PropertyAndSourceVisibleCommand();
    // The favourites and table-history commands (frmSqlExFavorites.cpp).
    void AddFavoritesCommand();
    void AddFavoritesFileCommand();
    void RenameFavoritesCommand();
    void DelFavoritesCommand();
    void RemoveTableHistoryCommand();
    void RemoveTableHistoryAllCommand();
    // The history folder of the database of that name follows the stored
    // history; nothing while the database's node is not filled.
    void RefreshTableHistory(const QString &sDatabaseName) override;
    // The object-information pane (frmSqlExObjectInfo.cpp): with bReload it
    // is emptied first; then the page shown is filled for the selected node
    // when it is empty. Catalog errors reach the caller.
    void ShowObjectInfo(bool bReload);
    void ReloadObjectInfo() override;
    // The View menu's switch of the pane and its close button: shown, the
    // pane reloads.
    void ObjectInfoVisibleCommand();
    // The table export's save dialog; tests put a scripted one in its place.
    std::unique_ptr<TSaveTextFileDialogEx> CsvSaveDialog;
    // The definition list window (frmSqlExDefinitions.cpp), then the tree
    // rebuilt from the store.
    void ShowDatabaseList();
    // The database of the selected tree node, empty when none.
    QString SelectedDatabaseName() const;
    // The table node selected in the tree, when its database is connected.
    TSqlExItemTB *SelectedTableItem() const;
    void WriteConsoleLog(const QString &sLine, bool bError) override;
    void WriteConsole(const QString &sLine) override;
    void OpenWithDesktop(const QString &sFileName) override;
    void ShowFileAssociations(QWidget *pOwner) override;
    void ShowConsole(bool bVisible) override;
    // The options dialog on its AI page (frmSqlExAiPersona.cpp).
    void ShowAiOptions() override;
    // The AI dialogs the program's entry registered; without them Cancel.
    void RegisterAiDialogs(TAiDialogs Dialogs) override { m_AiDialogs = std::move(Dialogs); }
    bool EditAiPersona(QWidget *pOwner, TAiPersona &Persona, const QStringList &NameList) override
    {
        return m_AiDialogs.EditAiPersona && m_AiDialogs.EditAiPersona(pOwner, Persona, NameList);
    }
    bool EditAiEmbedding(QWidget *pOwner, TAiPersona &Embedding, const QStringList &NameList) override
    {
        return m_AiDialogs.EditAiEmbedding && m_AiDialogs.EditAiEmbedding(pOwner, Embedding, NameList);
    }
    bool AiModifySql(QWidget *pOwner, const QString &sSql, QString &sUserMessage) override
    {
        return m_AiDialogs.AiModifySql ? m_AiDialogs.AiModifySql(pOwner, sSql, sUserMessage)
                                       : IMainWindowService::AiModifySql(pOwner, sSql, sUserMessage);
    }
    void ShowAiLogicalName(QWidget *pOwner, TKqExConnection &Connection) override
    {
        if (m_AiDialogs.AiLogicalName)
            m_AiDialogs.AiLogicalName(pOwner, Connection);
        else
            IMainWindowService::ShowAiLogicalName(pOwner, Connection);
    }
    int ShowERAiLogicalName(QWidget *pOwner, TERDocument &Document) override
    {
        return m_AiDialogs.ERAiLogicalName ? m_AiDialogs.ERAiLogicalName(pOwner, Document)
                                           : IMainWindowService::ShowERAiLogicalName(pOwner, Document);
    }
    bool ShowERAi(QWidget *pOwner, QString &sUserMessage) override
    {
        return m_AiDialogs.ERAi ? m_AiDialogs.ERAi(pOwner, sUserMessage)
                                : IMainWindowService::ShowERAi(pOwner, sUserMessage);
    }
    // The database menu's and the tree's AI logical-name command, open on a
    // connection that is neither read-only nor without comments
    // (frmSqlExAiLogicalName.cpp).
    void SetupAiLogicalNameMenu(QMenu *pMenu);
    void AiLogicalNameCommand();
    // The object-tool dialogs the program's entry registered, without them
    // the headless answers; and the tree's SQL template command
    // (frmSqlExDbTools.cpp).
    void RegisterDbToolsDialogs(TDbToolsDialogs Dialogs) override { m_DbToolsDialogs = std::move(Dialogs); }
    void CreateQueryCommand();
    bool CreateSqlStatement(
        QWidget *pParent, TKqExConnection *pConnection, const QString &sFullTableName, QString &sSql) override;
    int ShowCreateSourceString(QWidget *pOwner, const QString &sSql) override;
    bool ShowSoftDeleteDisabler(
        QString &sCondition, TKqExConnection *pConnection, const QString &sFullTableName, TDataSet *pDataSet) override;
    bool InputTableAlias(QWidget *pParent, const QString &sContents, QString &sAlias) override;
    // The query builder the program's entry registered, without it the
    // headless answers (frmSqlExDbTools.cpp).
    void RegisterQueryBuilderWindows(TQueryBuilderWindows Windows) override
    {
        m_QueryBuilderWindows = std::move(Windows);
    }
    bool DesignQuery(QWidget *pOwner, QWidget *pEditor, TKqExConnection &Connection, const QString &sDatabaseName,
        QString &sSql) override;
    void ClearQueryBuilder() override;
    // The table editor's value dialogs and the map window the program's
    // entry registered, without them the headless answers.
    void RegisterTableValueDialogs(TTableValueDialogs Dialogs) override { m_TableValueDialogs = std::move(Dialogs); }
    void ShowBlobEditor(TDataSource *pDataSource, const QString &sFieldName) override;
    void FollowBlobEditor(TDataSource *pDataSource, const QString &sFieldName) override;
    void DetachBlobEditor() override;
    bool ShowFieldChoiceColor(QWidget *pOwner, TDataSet &DataSet, QString &sFields) override;
    void RegisterMapWindow(TMapWindow MapWindow) override { m_MapWindow = std::move(MapWindow); }
    void RegisterTileServerNames(std::function<QStringList()> TileServerNames) override
    {
        m_TileServerNames = std::move(TileServerNames);
    }
    QStringList TileServerNames() const override
    {
        return m_TileServerNames ? m_TileServerNames() : IMainWindowService::TileServerNames();
    }
    int ShowMapGeometries(
        QStringList &ssGeometries, const QStringList &ssPopups, bool bEditMode, const QString &sCrsName) override;
    // The result-comparison windows the program's entry registered, without
    // them the headless answers.
    void RegisterSqlCompareWindows(TSqlCompareWindows Windows) override { m_SqlCompareWindows = std::move(Windows); }
    int ShowSqlCompareRun(QWidget *pEditor, bool bDemand, bool &bOmitKeySelect) override
    {
        return m_SqlCompareWindows.ShowRun ? m_SqlCompareWindows.ShowRun(pEditor, bDemand, bOmitKeySelect)
                                           : IMainWindowService::ShowSqlCompareRun(pEditor, bDemand, bOmitKeySelect);
    }
    QString SelectCompareKeys(TDataSet &DataSet, const QString &sKeys, const QString &sCaption, const QString &sSql) override
    {
        return m_SqlCompareWindows.SelectKeys ? m_SqlCompareWindows.SelectKeys(DataSet, sKeys, sCaption, sSql)
                                              : IMainWindowService::SelectCompareKeys(DataSet, sKeys, sCaption, sSql);
    }
    void ShowSqlComparePreview(const QList<TDataSet *> &lstDataSets1, const QList<TDataSet *> &lstDataSets2,
        const QStringList &ssKeys, bool bUsingZeroDate, int nBinaryMode, const TEncoding *pEncoding,
        bool bBackSlashEscape, const QStringList &ssTitles, const QStringList &ssSqls) override
    {
        if (m_SqlCompareWindows.ShowPreview)
            m_SqlCompareWindows.ShowPreview(lstDataSets1, lstDataSets2, ssKeys, bUsingZeroDate, nBinaryMode, pEncoding,
                bBackSlashEscape, ssTitles, ssSqls);
    }

    // The editor window's own pane, made by the maker the program's entry
    // registered.
    void ShowAiAssistant(QWidget *pForm, const QString &sQuestion) override;
    void RegisterAiAssistantPane(TAiAssistantPaneFactory Factory) override { m_AiAssistantPaneFactory = std::move(Factory); }
    TAiAssistantPaneApi *CreateAiAssistantPane(QWidget *pParent) override
    {
        return m_AiAssistantPaneFactory ? m_AiAssistantPaneFactory(pParent) : nullptr;
    }

    TAppState AppState() const { return m_AppState; }
    int WindowsVersion() const { return m_nWindowsVersion; }
    bool UseAsyncSQL() const { return m_bUseAsyncSQL; }
    bool MaxViewMode() const { return m_bMaxViewMode; }
    bool IsCloseSequence() const { return m_bIsCloseSequence; }
    bool IsStoreAppMode() const { return m_bStoreAppMode; }
    bool IsTempLoadMode() const { return m_bTempLoadMode; }
    int InitPixelsPerInch() const { return m_nInitPixelsPerInch; }
    int CurrentPixelsPerInch() const { return m_nCurrentPixelsPerInch; }
    TLogger *ConsoleLog() const { return m_ConsoleLog.get(); }
    TDBVendorOpList *DBVendorOpList() const { return m_DBVendorOpList.get(); }
    const QString &AppShortName() const { return m_sAppShortName; }
    const QString &SettingsRoot() const { return m_sSettingsRoot; }
    const QString &OrgShortDateFormat() const { return m_sOrgShortDateFormat; }
    const QString &OrgLongTimeFormat() const { return m_sOrgLongTimeFormat; }
    bool IsFirstBoot() const { return m_bFirstBoot; }
    bool LoadError() const { return m_bLoadError; }
    const QString &LoadErrorMessage() const { return m_sLoadErrorMessage; }
    bool TempLoad() const { return m_bTempLoad; }
    // Ends the program at once after the file pass handed every file to the
    // running instance; none: the window closes unasked at its first showing.
    std::function<void(int nExitCode)> OnExitProcess;
    // Shows the file-association dialog instead of its modal loop (tests).
    std::function<void(class TfrmFileExt &)> OnShowFileAssociations;

    // Caption and application title are name + " Version " + version;
    // setting either replaces the whole caption.
    const QString &ApplicationName() const { return m_sApplicationName; }
    void SetApplicationName(const QString &sName);
    const QString &Version() const { return m_sVersion; }
    void SetVersion(const QString &sVersion);

    // The application's error box: the text with the stop icon (nothing for
    // the silent abort, nothing while errors are ignored), logged always.
    void Show_AppException(const std::exception &e);

    // Fills the snippet list from "Snipet.txt" in the data folder; a missing
    // file leaves it as it is. File errors reach the caller.
    void LoadSnipet();

    // Status bar: panel 0 carries messages and flashes when one arrives;
    // an index outside the panels changes nothing.
    void SetStatusBarText(int nIdx, const QString &sText);
    QString StatusBarText(int nIdx) const;
    void SetStatusBarTextAITokens(const QString &sModelName, int nInputTokens, int nOutputTokens) override;
    int StatusBarFlushCounter() const { return m_nStatusBarFlushCounter; }
    void TimerStatusBarFlashTimer();
    QColor StatusBarPanelTextColor(int nIdx) const;
    QColor StatusBarPanelBackground(int nIdx) const;

    // Splitters never make a pane smaller than 30 pixels.
    static int SplitterCanResize(int nNewSize) { return nNewSize < 30 ? 30 : nNewSize; }
    void SplitterMoved();

    // One value below the settings root + sSubKey; the readers answer the
    // default for a value never written. Store errors reach the caller.
    QString ReadRegString(const QString &sSubKey, const QString &sName, const QString &sDefault) const;
    bool ReadRegBoolean(const QString &sSubKey, const QString &sName, bool bDefault) const;
    void WriteRegString(const QString &sSubKey, const QString &sName, const QString &sValue) const;
    void WriteRegBoolean(const QString &sSubKey, const QString &sName, bool bValue) const;

    // Widths of the panes, for tests and the shut-down.
    int DatabaseTreeWidth() const;
    bool DatabaseTreeVisible() const;
    bool DatabasePropertyVisible() const;

    // Documents (SqlExDocuments.cpp). Every document window is made here:
    // by the registered maker of its kind, else a stub of that kind.
    void RegisterDocumentFactory(const QString &sWindowType, TDocumentFactory factory) override;
    QWidget *OpenDocumentFile(const QString &sFileName, const TEncoding *pEncoding) override;
    // The active document window, none when no document is open.
    TfrmKqMdiClientBase *ActiveDocument() const;
    TfrmKqMdiClientBase *NewDocument();
    TfrmKqMdiClientBase *NewSqlEditor(TKqExConnection *pConnection = nullptr, const QString &sSql = QString());
    TfrmKqMdiClientBase *NewEREditor(bool bShowDocumentProperty);
    TfrmKqMdiClientBase *NewScriptEditor();
    // The document kind of the extension; encoding none: detected. A window
    // whose load fails is freed and the error passed on.
    TfrmKqMdiClientBase *OpenFile(const QString &sFileName, const TEncoding *pEncoding);
    TfrmKqMdiClientBase *OpenDocument();
    TfrmKqMdiClientBase *OpenSqlEditor();
    TfrmKqMdiClientBase *OpenEREditor();
    // A new table window (see TfrmKqMdiClientBase::ShowTableEx); a window
    // whose opening raised is freed and the error passed on.
    TfrmKqMdiClientBase *OpenTable(TKqExConnection *pConnection, const QString &sFullTableName,
        const QString &sObjectType = QStringLiteral("TABLE"), const QString &sLName = QString(), int nMaxRecords = -1,
        bool bShowConditionWindow = false);
    TfrmKqMdiClientBase *OpenDesignTable(TKqExConnection *pConnection, const QString &sFullTableName);
    // The recent-file list, newest first.
    void EntryFileHistory(const QString &sFileName);
    QStringList FileHistory() const;
    void ShowDocument(const QString &sCaption, const QString &sFileName);
    // The viewer ShowDocument shows modally.
    static std::unique_ptr<QDialog> CreateDocumentViewer(const QString &sCaption, const QString &sFileName);
    // The window kind a file opens as: "er editor", "script editor" or
    // "sql editor".
    static QString DocumentKindOfFile(const QString &sFileName);
    // The encoding of an open dialog's encoding index: 0 and indexes the
    // list does not hold mean detection (none).
    static const TEncoding *EncodingOfDialogIndex(int nIndex);
    // The open dialogs; tests put recording ones in their place.
    std::unique_ptr<TOpenTextFileDialog> FileOpenDialog;
    std::unique_ptr<TOpenTextFileDialog> SqlOpenDialog;
    std::unique_ptr<TOpenTextFileDialog> EROpenDialog;
    TfrmSelectDocumentType *SelectDocumentTypeDialog();

    // IDocumentHost: the tabs are the document sub-windows in creation order.
    int TabWindowCount() const override;
    TfrmKqMdiClientBase *TabWindow(int nIndex) const override;
    // While the tab list is open every activation is a preview.
    bool KeepUseIndex() const override
    {
        return m_AppState == asInitialize || IsPreviewMode() || IsPreviewTabChangeMode();
    }
    void ActivateTab(int nIndex) override;
    bool TabMode() const override;
    void TabTextChanged(TfrmKqMdiClientBase *pDocument) override;
    int ActiveTabIndex() const;
    void SetupTabControl();
    // Tabs and the Window menu (frmSqlExTabs.cpp). Activates a tab's window;
    // a preview keeps every rank.
    void ActiveTabIndex(int nIdx, bool bPreview);
    // Wraps from the last tab to the first and back.
    void ActiveNextTab(bool bBack);
    bool IsPreviewMode() const;
    // The tab list drop-down is open.
    bool IsPreviewTabChangeMode() const;
    TColor GetTabColor(int nTabIndex) const;
    void RelocateTabUseIndex(bool bShow);
    void btTabListClick();
    void RenameActiveTab();
    void CloseOtherTabs();
    void CloseRightTabs();
    void CloseAllTabs();
    // The tab pop-up's favourites command: the table or procedure of the
    // selected tab's window goes into its database's favourites under a name
    // the user gives (proposed: logical name and full name).
    void popmenuTabAddFavoritesClick();
    // Stores a favourite of the connection's database (asking for the name
    // when bEntry is set or the name is taken) and rebuilds that database's
    // favourites folder; nothing when the user cancels.
    void AddFavorites(TKqExConnection *Connection, const QString &sFavoritesName, const QString &sType,
                      const QString &sContent, bool bEntry);
    // Switches between tab mode and MDI mode and keeps the choice at once.
    void SetUseMDI(bool bUseMDI);
    void TileDocuments(bool bRows);
    void ArrangeIcons();
    TTabInterface *TabStrip() const { return tabMDI; }
    QListWidget *TabList() const { return lstTabList; }
    QMdiArea *MDIClientArea() const { return MDIClient; }
    QMenu *TabMenu() const { return popmenuTab; }
    QMenu *WindowMenu() const { return menuWindow; }
    const std::vector<TTransparentWinImage *> &TabUseIndexList() const { return m_TabUseIndexList; }
    // The tab title dialog's run; tests answer it.
    std::function<int(TfrmTabTitleInputBox &Dialog)> OnShowTabTitleDialog;
    void SetAppStateForTest(TAppState state) { m_AppState = state; }

    // Connections (frmSqlExConnections.cpp): the main window holds every open
    // connection by registered database name; see TSqlExConnections.
    TSqlExConnections &Connections() const { return *m_Connections; }
    TKqExConnection *GetConnection(const QString &sDatabase) const;
    bool OpenDatabase(const QString &sDatabase, bool bLoginForm, bool bSelectTreeNode,
        const QString &sAsUserName = QString(), const QString &sAsPassword = QString());
    void BeginTrans(const QString &sDatabaseName) override;
    void CommitTrans(const QString &sDatabaseName);
    void RollbackTrans(const QString &sDatabaseName) override;
    // Ends in a silent abort when it closed a dropped connection.
    void CheckDatabaseConnections();
    void TryDisposeConnections();
    TDBVendorOp *GetVendorOp(TKqExConnection *Connection) const override;
    void ConfirmProductionDatabase(TKqExConnection *Connection);
    void BeginMcpBlock() override;
    void EndMcpBlock() override;
    int McpBlockCount() const;
    // The MCP service's controls the program's entry registers; a start the
    // window's creation asked for before them runs as they arrive
    // (frmSqlExStartup.cpp).
    void RegisterMcpServiceControls(TMcpServiceControls Controls) override;
    void StopMcpService();
    // Shows a form modelessly and serves events until it is hidden; the MCP
    // service waits meanwhile. The form's result.
    int ShowEseModal(QDialog *pForm);
    TKeepAliveThread *KeepAliveThread() const { return m_KeepAliveThread.get(); }

    // Transactions from the Database menu, the tree and the transaction list
    // (frmSqlExTransactions.cpp). The list opens under the in-transaction mark
    // or at the given screen point.
    TfrmTransactionList *ShowTransactionList(std::optional<QPoint> TopLeft);
    TfrmTransactionList *menuDBTransactionListClick();
    void menuDBTranStartCommitClick();
    void menuDBTranRollbackClick();
    // Captions and states of the Database menu's transaction items.
    void UpdateTransactionMenu();
    QWidget *InTransactionMark() const { return shapeInTransaction; }
    // The toolbar's heartbeat (frmSqlExTimers.cpp): one tick at a phase of
    // its two-second cycle (default: the clock's); the next interval.
    int HeartBeatTick(std::optional<int> nPhase = std::nullopt);
    QLabel *HeartBeatImage() const { return imgHeartBeat; }
    QLabel *HeartBeatLabel() const { return lbHeartBeat; }
    QTimer *HeartBeatTimer() const { return Timer_HeartBeat; }
    // The connection-status window belongs to a library above the shell;
    // the program's entry registers the call that shows it.

    // Menus in the theme's colours and form font (frmSqlExMenuDraw.cpp).
    void SettingMenuOwnerDraw(QMenuBar *pMenu) override;
    void SettingPopMenuOwnerDraw(QMenu *pMenu) override;
    void SettingMenuItemOwnerDraw(QMenu *pMenu);
    // The menu bar takes the theme colour; the same colour again repaints
    // nothing.
    void ChangeMenuBrush();
    void RepaintMainMenu();
    TMenuLook MenuLook() const;
    TMenuDrawStyle *MenuDrawStyle();

    // The toolbar's AI persona box and its pop-up (frmSqlExAiPersona.cpp).
    QComboBox *AiPersonaBox() const { return cmbAiSelectedPersona; }
    QMenu *AiPersonaMenu() const { return popmenuAiSelectedPersona; }
    void popmenuAiSelectedPersonaPopup();
    void popmenuAiPersonaSettingSelectedClick();
    void popmenuAiPersonaDefaultClick();
    void popmenuAiPersonaSetDefaultClick();
    QToolButton *TransactionListButton() const { return btnTransactionList; }

    // Shut-down (frmSqlExClose.cpp). The close query: false when the close is
    // refused (then everything is as it was); otherwise the documents,
    // trees, threads and connections are wound down.
    bool FormCloseQuery();
    void FormClose();
    // The outside program the main window started and waits for (its name);
    // the program does not end while it runs.
    const QString &CreateProcessAndWait() const { return m_sCreateProcessAndWait; }
    void SetCreateProcessAndWait(const QString &sName) { m_sCreateProcessAndWait = sName; }
    // The close comes from the end of the desktop session.
    void SetOSEndSession(bool bValue) { m_bOSEndSession = bValue; }
    // Runs the close confirmation (bOSEndSession as told); tests answer it.
    std::function<int(TfrmAppCloseConfirm &Dialog, bool bOSEndSession)> OnShowCloseConfirm;
    // The desktop as the settings keep it (left, top, right, bottom), and a
    // screen's pixels per inch.
    static QString DesktopRectText();
    static int PixelsPerInchOf(const QScreen *pScreen);

    // Temporary save and load of the open documents (frmSqlExTempSave.cpp).
    // TempSave writes all or nothing: a failure removes what this save wrote
    // and leaves the documents' modified flags as they were.
    void TempSave();
    void TempLoad();
    // Database tree (frmSqlExTree.cpp).
    void ClearDatabaseTree();
    void CreateDatabaseTree();
    void UpdateDatabaseTreeColor();
    QStringList EnumDatabase(bool bODBC) const;
    // Rebuilds the tree and empties the catalog caches of the open
    // connections and the cache of definitions.
    void ReloadDB() override;
    // The selected tree node's connection (or its nearest ancestor's) and
    // item name, as scripts ask for them.
    TKqExConnection *SelectedDatabaseConnection() const override;
    std::optional<QString> SelectedItemName() const override;
    TDatabaseTree &DatabaseTree() const { return *m_DatabaseTree; }
    TDBTreeView *DatabaseTreeView() const { return treeDatabase; }
    // Expands a node as the user does: its data opens first; False (the
    // node stays closed) when that fails, the error shown.
    bool ExpandNode(TDBTreeNode *pNode);
    // Places the node buttons for a node (none hides them).
    void SetupSpeedButton(TDBTreeNode *TargetNode);
    TDBTreeNode *SpeedButtonTargetNode() const { return m_SpeedButtonTargetNode; }
    QLineEdit *FilterBox() const { return txFilter; }

    // ISqlExTreeHost
    TDBTreeModel &TreeModel() override { return *m_TreeModel; }
    void ForgetSpeedButtonTarget() override;
    void SetBusyCursor(bool bBusy) override;
    void RunCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work) override;
    bool ShowOpenTableWindow(TKqExConnection *pConnection, const QString &sFullTableName) override;
    void OpenTableWindow(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType,
                         const QString &sComment) override;
    void OpenStoredProcWindow(TKqExConnection *pConnection, const QString &sName, const QString &sOverloadId) override;
    void OpenFileDocument(const QString &sFileName) override;
    void ShowControlPanel(TKqExConnection &Connection) override;
    void ShowFilterBox(TSqlExItemFilter &Filter, TSqlExItemSC &Schema) override;
    void MapConnection(TKqExConnection *pConnection, TSqlExItemDB *pItem) override;
    void UnmapConnection(TKqExConnection *pConnection, const TSqlExItemDB *pItem) override;

    // ISqlExConnectHost
    QWidget *ConnectDialogParent() const override { return const_cast<TfrmSqlEx *>(this); }
    void AddConnection(const QString &sDatabaseName, std::shared_ptr<TKqExConnection> Connection) override;
    int ConnectTimeoutMs() const override { return nConnectTimeoutMs; }
    int ShowLoginForm(TfrmLogin &Dialog) override;
    // A connect's time limit and its login dialog; tests shorten the one and
    // fill the other.
    int nConnectTimeoutMs = 180000;
    std::function<int(TfrmLogin &Dialog)> OnShowLoginForm;
    // ISqlExTreeHost, for connecting nodes.
    ISqlExConnectHost *ConnectHost() override { return this; }
    bool ConsoleMessageCancel() const override { return m_bConsoleMessageCancel; }
    TSqlExConnections *ConnectionList() override { return m_Connections.get(); }
    void SetupNodeButtons(TDBTreeNode *pNode) override { SetupSpeedButton(pNode); }
    void RepaintTabs() override;
    void ReleaseConnectionWindows(TKqExConnection &Connection) override;
    // What the session backup asks the main thread for: the number of tabs
    // and the record of each tab's document.
    TBackupVelq::TSource SessionBackupSource();

    // Add-on scripts, the Tools menu and styles (frmSqlExTools.cpp). The
    // add-on lists hold lines of display name, "=" and script path, for the
    // database nodes, the table nodes and the Tools menu.
    const QStringList &AddonTreeDB() const { return m_ssAddonTreeDB; }
    const QStringList &AddonTreeTB() const { return m_ssAddonTreeTB; }
    const QStringList &AddonTool() const { return m_ssAddonTool; }
    // Makes the items of pParent match the list: item i (reused, or added)
    // shows entry i's name, with the accelerator i for the first ten, keeps
    // the script path as its hint (status tip) and calls OnClick; the items
    // beyond the list are hidden.
    static void AddonToMenu(
        const QStringList &ssAddon, QMenu *pParent, const std::function<void(QAction *pItem)> &OnClick);
    // Starts a script file (encoding detected) in an engine of its own and
    // returns; a compile or run error is shown with its line. Raises when
    // the file cannot be read or another add-on still runs.
    void RunScriptFile(const QString &sScriptFile);
    KqScript::TKqScriptRunner &AddonScriptRunner();
    // The styles are the toolkit's own: no style file loads, so every
    // "*.vsf" file of the folder is skipped and the answer is false.
    bool LoadStyles(const QString &sFolder);

    // Version check and About window (frmSqlExVersion.cpp).
    TVersionCheck &VersionCheck() const { return *m_pVersionCheck; }
    // Opens a web address in the desktop's browser; tests catch it here.
    std::function<void(const QUrl &Url)> OnOpenUrl;
    void OpenUrl(const QUrl &Url);
    // The clock of the start-up timer's update schedule; tests set it.
    std::function<TDateTime()> OnNow;

protected:
    void closeEvent(QCloseEvent *pEvent) override;
    void changeEvent(QEvent *pEvent) override;
    bool eventFilter(QObject *pObject, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    void CreateTabControls();
    void CreateTabMenu();
    void CreateWindowMenu();
    void Guarded(const std::function<void()> &Action);
    static QMdiSubWindow *SubWindowOf(const TfrmKqMdiClientBase *pDocument);
    QList<QMdiSubWindow *> DocumentSubWindows() const;
    void RemoveTabOf(QObject *pDocument);
    void RepositionTabList();
    void ApplyDocumentMode(QMdiSubWindow *pSub);
    bool MDIClientWndProc(QEvent *pEvent);
    bool TabStripEvent(QEvent *pEvent);
    bool TabListEvent(QObject *pObject, QEvent *pEvent);
    void CreateControls();
    void UninstallServices();
    void CreateMenus();
    void CreateFileMenu(QMenu *pMenu);
    // The main menus' own items and the toolbar buttons that share them
    // (frmSqlExMainMenu.cpp).
    void CreateDatabaseMenu(QMenu *pMenu);
    // Puts the database menu's items, wherever they were added, in their
    // rows and submenus.
    void ArrangeDatabaseMenu(QMenu *pMenu);
    void CreateSqlMenu(QMenu *pMenu);
    void CreateViewMenu(QMenu *pMenu);
    void CreateHelpMenu(QMenu *pMenu);
    void CreateToolbarButtons();
    // Refreshes the menu whose item has the key of a shortcut event.
    void RefreshMenuOfShortcut(const QKeyEvent &Event);
    void LoadFileHistory();
    // The main menu bar with the active document's menus merged in.
    void MergeDocumentMenus(TfrmKqMdiClientBase *pDocument);
    TfrmKqMdiClientBase *MakeDocument(const QString &sWindowType);
    // Frees a document whose opening failed, with its sub-window.
    static void FreeDocument(TfrmKqMdiClientBase *pDocument);
    TfrmKqMdiClientBase *AddDocument(TfrmKqMdiClientBase *pDocument);
    void CreateOpenDialogs();
    // Frees the document windows while this window can still answer them.
    void DestroyDocuments();
    void UpdateCaption();
    void FormCreate();
    void FormShow();
    void FormResize();
    void ShowStartupError(const QString &sText);
    // The command line (frmSqlExCommandLine.cpp).
    class TCommandLineHost;
    void ExecuteParamNoFile();
    void ExecuteParamOpenFile();
    // The single-instance channel of the workspace: true when this
    // instance owns it (a second instance does not).
    bool OpenMailslot();
    // Hands a file to the instance that owns the channel; false when it
    // cannot be reached.
    bool SendOpenFile(const QString &sFileName);
    void MailslotMailCheck();
    void timerStartupTimer();
    static void GuardedMessage(const QString &sText);

    // The start-up steps.
    void Startup_PictureLoader();
    void Startup_Environment();
    void Startup_StartMode();
    void Startup_Directories();
    void Startup_OSVersion();
    void Startup_OpenSettings();
    void Startup_LoadOptions();
    void Startup_ApplyStyle();
    void Startup_VendorOps();
    void Startup_ApplicationProperties();
    void Startup_LoadLayout();
    void Startup_Snipets();
    void Startup_ConsoleLog();
    void Startup_InitLayout();
    void Startup_Tabs();
    void Startup_TabMarkers();
    void AfterStartupSteps();
    void Startup_LoadDatabases();
    void CreateTreeControls(QWidget *pParent);
    void CreateObjectInfoControls(QWidget *pParent);
    // ShowObjectInfo for the timer and the page change: an error empties the
    // pane and is logged.
    void ShowObjectInfoGuarded(bool bReload);
    void CopyObjectProperties();
    void LayoutObjectProperties();
    void FitWarningLabel();
    void ObjectSourceFormatCommand();
    void ObjectSourceToSqlEditorCommand();
    void ObjectSourceCopyCommand();
    void TreeExpanded(const QModelIndex &Index);
    void TreeCollapsed(const QModelIndex &Index);
    void TreeMousePress(TDBTreeNode *pNode);
    void TreeOpenSelected();
    void TreeSelectionChanged(TDBTreeNode *pNode);
    void TreePaint(bool bAfter);
    // Sets the schema's filter from the box and reopens the box over the
    // new filter line.
    void ApplyFilterBox();
    void FilterBoxKey(int nKey);
    void FilterBoxExit();
    void TimerSetNodeTimer();
    void NodeButtonReload();
    void NodeButtonChangeSchema();
    void NodeButtonTransaction(int nKind);
    void CreateTransactionControls();
    void CreateAiPersonaBox();
    // The main menu and the pop-ups of the tabs and the persona box; the
    // tree's is marked as it opens.
    void MarkMenusOwnerDraw();
    // The heartbeat, the housekeeping steps, the toolbar's right-aligned
    // controls, activation, deactivation (frmSqlExTimers.cpp).
    void CreateHeartBeatControls();
    void Timer_HeartBeatTimer();
    void PlaceToolbarControls();
    void LimitObjectInfoHeight();
    void FormActivate();
    void ApplySplitterColor();
    void AppDeactivate();
    void RefocusTreeFromFilter();
    void LogGeneratedStatements();
    bool pnlToolbarMouseDown(const QPoint &Pos);
    void SetupTransactionMenu(QMenu *pMenu);
    // The database item of the selected node or its nearest ancestor.
    TSqlExItemDB *SelectedItemDB() const;
    QString SelectedTransactionDatabase(const TKqExConnection &Connection) const;
    QColor NodeColor(const TDBTreeNode &Node) const;
    void LoadReservedWords();
    void StartMcpService();
    // Start-up's start: a failure is logged and the program goes on.
    void StartMcpServiceAtStartup();
    void ChangeStartupPasswordCommand();
    void SetupSettingsMenu(QMenu *pMenu);
    void SetupDefinitionMenu(QMenu *pMenu);
    // The "ER図" submenu of the database menu.
    void SetupERMenu(QMenu *pMenu);
    void SetupImportMenu(QMenu *pMenu);
    void SetupExportMenu(QMenu *pMenu);
    void SetupTableSpecificationMenu(QMenu *pMenu);
    void SetupControlPanelMenu(QMenu *pMenu);
    // The tree's pop-up, made once in its rows with every item's command
    // (frmSqlExTreeMenu.cpp).
    void CreateTreeMenu();
    void ShowTreeMenu(const QPoint &Pos);
    void OptionCommand();
    void ApplyDataTypeSwitches();
    void CreateConnectionServices();
    void StartKeepAliveThread();
    void StopKeepAliveThread(bool bServeEvents = false);
    void DestroyConnectionServices();
    // Session backup and crash recovery (frmSqlExBackup.cpp).
    void RestoreCrashedSession();
    void StartSessionBackup();
    void ApplySessionBackupOption();
    void TimerBackupSessionTimer();
    void StopSessionBackup();
    // Shut-down (frmSqlExClose.cpp).
    void FormDestroy();
    void SaveLayoutSettings();
    // Status-bar panel 0 during the shut-down, logged.
    void CloseStatus(const QString &sText);
    // Puts back what the wind-down changed when the close is refused.
    void RestoreRefusedClose(TAppState PreviousState);
    // Stops the timers, asks which documents to save, saves them and keeps
    // the rest temporarily; false (everything put back) when the close is
    // refused.
    bool PrepareWindDown(TAppState PreviousState);
    void WindDownDocuments();
    void WindDownConnections();
    void TimerIntervalTimer();
    // Add-on scripts and the Tools menu (frmSqlExTools.cpp).
    void SetupToolsMenu(QMenu *pMenu);
    void menuToolsClick();
    void menuToolsItemClick(QAction *pItem);
    void DMonkeyError(int nLineNo, const QString &sMsg);
    void Startup_LoadAddons();
    void FreeAddons();
    // Version check, About window and splash (frmSqlExVersion.cpp).
    void SetupHelpVersionItems(QMenu *pMenu);
    void ShowAboutBox();
    void Startup_Splash();
    void EndSplash();
    void StartupQuestionsAndVersionCheck();
    void VersionCheckDone(const QString &sUrl, TDateTime Started);

    QStringList m_ssArguments;

    // Controls.
    QWidget *pnlToolbar = nullptr;
    TGradationBox *GradationBox1 = nullptr;
    TTabInterface *tabMDI = nullptr;
    QSplitter *Splitter = nullptr;
    QWidget *pnlLeft = nullptr;
    QSplitter *spltLeftBottom = nullptr;
    TDBTreeView *treeDatabase = nullptr;
    TDBTreeModel *m_TreeModel = nullptr;
    std::unique_ptr<TDatabaseTree> m_DatabaseTree;
    QLineEdit *txFilter = nullptr;
    QTimer *timerSetNode = nullptr;
    QTimer *timerShowObjectInfo = nullptr;
    QToolButton *btChangeSchema = nullptr;
    QToolButton *btTransStart = nullptr;
    QToolButton *btTransCommit = nullptr;
    QToolButton *btTransRollback = nullptr;
    QToolButton *btReload = nullptr;
    QToolButton *btnTransactionList = nullptr;
    QWidget *shapeInTransaction = nullptr;
    QComboBox *cmbAiSelectedPersona = nullptr;
    QMenu *popmenuAiSelectedPersona = nullptr;
    QMenu *popmenuDB = nullptr;
    TMenuDrawStyle *m_MenuDrawStyle = nullptr;
    QColor m_MenuBgColor;
    QAction *popmenuAiPersonaSetting = nullptr;
    QAction *popmenuAiPersonaSettingSelected = nullptr;
    QAction *popmenuAiPersonaDefault = nullptr;
    QAction *popmenuAiPersonaSetDefault = nullptr;
    QTimer *Timer_HeartBeat = nullptr;
    QLabel *imgHeartBeat = nullptr;
    QLabel *lbHeartBeat = nullptr;
    QAction *menuDBTranStartCommit = nullptr;
    QAction *menuDBTranRollback = nullptr;
    TDBTreeNode *m_SpeedButtonTargetNode = nullptr;
    TSqlExItemFilter *m_SqlExItemFilter = nullptr;
    TSqlExItemSC *m_SqlExItemSchema = nullptr;
    TDBTreeNode *m_nodeSetNode = nullptr;
    TDBTreeNode *m_DrawTimingTopTreeNode = nullptr;
    std::map<TKqExConnection *, TSqlExItemDB *> m_ConnectionDictionay;
    QWidget *pnlLeftBottom = nullptr;
    QTabWidget *pageObjectInfo = nullptr;
    QWidget *sheetObjectProperties = nullptr;
    QWidget *sheetObjectSources = nullptr;
    TValueListEditor *vlstObjectProperties = nullptr;
    TCodeAssistEditor *memoObjectSource = nullptr;
    QLabel *lbWarningSource = nullptr;
    QPushButton *btObjectSource_Format = nullptr;
    QPushButton *btObjectSource_ToSqlEditor = nullptr;
    QPushButton *btObjectSource_Copy = nullptr;
    QMenu *popmenuSource = nullptr;
    QToolButton *BitBtn1 = nullptr;
    QMdiArea *MDIClient = nullptr;
    TSqlExStatusBar *StatusBar = nullptr;
    QTimer *TimerStatusBarFlash = nullptr;
    QTimer *timerStartup = nullptr;
    TMailslot *Mailslot = nullptr;
    QMenu *menuWindow = nullptr;
    QToolButton *btTabList = nullptr;
    QListWidget *lstTabList = nullptr;
    QMenu *popmenuTab = nullptr;
    std::vector<TTransparentWinImage *> m_TabUseIndexList;
    int m_nTabListIndex = -1;
    qint64 m_nLastTabClickTime = 0;
    QElapsedTimer m_TabClickTimer;
    QString m_sTabHint;
    bool m_bTabKeysInstalled = false;
    QAction *menuDB_ODBC = nullptr;
    QMenu *menuDB = nullptr;
    QMenu *menuView = nullptr;

    // Application-wide state.
    TAppState m_AppState = asInitialize;
    int m_nNewDocumentNo = 0;
    int m_nWindowsVersion = 0;
    std::unique_ptr<TDBVendorOpList> m_DBVendorOpList;
    bool m_bFirstBoot = false;
    bool m_bConsoleMessageCancel = false;
    bool m_bUseAsyncSQL = true;
    bool m_bMaxViewMode = false;
    bool m_bStoreAppMode = false;
    bool m_bTempLoadMode = false;
    int m_nInitPixelsPerInch = 96;
    int m_nCurrentPixelsPerInch = 96;
    std::unique_ptr<TPictureLoader> m_PictureLoader;
    bool m_bTempLoad = false;
    bool m_bPreviewMode = false;
    std::unique_ptr<TSnipetList> m_SnipetList;
    std::unique_ptr<TLogger> m_ConsoleLog;
    bool m_bFirstShow = false;
    bool m_bIgnoreException = false;
    QString m_sApplicationName;
    QString m_sVersion;
    QString m_sAppShortName;
    QString m_sSettingsRoot;
    QString m_sAppDir;
    QString m_sWordspaceSettingsFileName;
    bool m_bIsWine = false;
    QString m_sOrgShortDateFormat;
    QString m_sOrgLongTimeFormat;
    QString m_sParamWorkspace;
    int m_nStatusBarFlushCounter = 0;
    bool m_bIsCloseSequence = false;
    QString m_sCreateProcessAndWait;
    QTimer *TimerInterval = nullptr;
    bool m_bOSEndSession = false;
    bool m_bLoadError = false;
    QString m_sLoadErrorMessage;
    QString m_sOrgOracleNlsLang;
    // The workspace chosen in step 3 and the caption's decoration.
    QString m_sWorkspace;
    bool m_bPortable = false;
    bool m_bMemoryDebugging = false;

    std::map<QString, TDocumentFactory> m_DocumentFactories;
    TDefinitionListWindow m_DefinitionListWindow;
    TSqlScriptWindow m_SqlScriptWindow;
    TSqlHistoryWindow m_SqlHistoryWindow;
    std::vector<std::shared_ptr<TKqExConnection>> m_PurgedConnections;
    TERReverseWindow m_ERReverseWindow;
    TERReverseFromKintoneWindow m_ERReverseFromKintoneWindow;
    TERFileActionDialog m_ERFileActionDialog;
    TCreateDDLDialog m_CreateDDLDialog;
    TERToolDialogs m_ERToolDialogs;
    TImportDialogs m_ImportDialogs;
    TTransferDialogs m_TransferDialogs;
    TExportDialogs m_ExportDialogs;
    TTableSpecificationDialogs m_TableSpecificationDialogs;
    TObjectToolWindows m_ObjectToolWindows;
    TERDocumentWindowFactory m_ERDocumentWindow;
    TOpenTableWindow m_OpenTableWindow;
    std::map<QString, TControlPanelFactory> m_ControlPanelFactories;
    TAiDialogs m_AiDialogs;
    TDbToolsDialogs m_DbToolsDialogs;
    TQueryBuilderWindows m_QueryBuilderWindows;
    TTableValueDialogs m_TableValueDialogs;
    TMapWindow m_MapWindow;
    std::function<QStringList()> m_TileServerNames;
    TAiAssistantPaneFactory m_AiAssistantPaneFactory;
    TSqlCompareWindows m_SqlCompareWindows;
    TMcpServiceControls m_McpServiceControls;
    bool m_bMcpStartDue = false;
    QMenu *menuFileHistory = nullptr;
    // The main window's own menus in menu-bar order.
    QList<QAction *> m_MainMenuActions;
    TfrmSelectDocumentType *m_pSelectDocumentType = nullptr;

    bool m_bInstallUiServices = true;
    TfrmOption *m_frmOption = nullptr;
    std::unique_ptr<TUiMessageBoxService> m_MessageBoxService;
    IMainWindowService *m_pPreviousMainWindow = nullptr;

    std::unique_ptr<TSqlExConnections> m_Connections;
    std::unique_ptr<TKeepAliveThread> m_KeepAliveThread;
    QTimer *timerCheckDatabaseConnections = nullptr;
    QTimer *timerTryDisposeConnections = nullptr;
    std::unique_ptr<TBackupVelq> m_BackupSession;
    QTimer *TimerBackupSession = nullptr;

    // Add-on scripts and the Tools menu.
    QStringList m_ssAddonTreeDB;
    QStringList m_ssAddonTreeTB;
    QStringList m_ssAddonTool;
    QMenu *menuTool = nullptr;
    std::unique_ptr<KqScript::TKqScriptRunner> m_AddonScriptRunner;
    TScriptApplicationImport m_ScriptApplicationImport;
    // Version check.
    TVersionCheck *m_pVersionCheck = nullptr;
};
