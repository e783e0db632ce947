#pragma once

#include "core/Colors.h"
#include "core/DataSet.h"
#include "core/FieldText.h"
#include "core/ShellServices.h"
#include "db/connection/KqRowWriteFrame.h"
#include "editor/RestrePointList.h"
#include "editor/SqlQueryHost.h"
#include "editor/SqlQueryResults.h"
#include "settings/OptionTypes.h"
#include "shell/KqMdiClientBase.h"
#include "sql/DataSetData.h"
#include "editor/ConnectionFunctionHint.h"
#include "sql/SqlData.h"
#include "sql/SqlEditText.h"
#include "sql/SourceString.h"
#include "table/ParsedExpression.h"
#include "table/Runtime.h"
#include "sql/editor/VimCallback.h"
#include "transfer/ExportWriter.h"
#include "transfer/ResultSetExcel.h"
#include "ui/components/FileDialog.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TRunQueryToCsv;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QMenuBar;
class QBoxLayout;
class QKeyEvent;
class QPushButton;
class QLabel;
class QLineEdit;
class QSplitter;
class QTabBar;
class QTimer;
class QToolButton;
class TCodeAssistEditor;
class TDBFriendOfExcel;
class TCodeListupList;
class TDataSource;
class TEditorConfig;
class TEncoding;
class TKVDBGrid;
class TKqExConnection;
class TSqlPrinter;
class TfrmTableCreateInsert;
struct TRunningExport;
class TSqlBackgroundFetch;
class TfrmShowSql;
class TFindDialog;
class TSoftDeleteVerdict;
class TKqExParameters;
struct TKqStatementFrame;
class TCodeListupList;
class TSqlExItem;
class QMimeData;
class TAiAssistantPaneApi;
class TAiExecuteThread;
class TfrmDiff;
class QProgressBar;
struct TAiServiceResponse;

// Automatic spreadsheet output of a run's result sets.
enum TAutoOutputExcel
{
    aoeIgnore,
    aoeExcelSheet,
    aoeExcelSheetMulti
};

// The SQL editor document window: one script in a code-assist editor, a
// target database chosen by name, and the result sets of the last run as tabs
// over one data grid. It talks to the main window through ISqlQueryHost and
// to the user through AppMessageBox.
class TfrmSqlQuery : public TfrmKqMdiClientBase, public TConnectionFunctionHintTarget
{
    Q_OBJECT
public:
    // pHost none: the main window's host.
    explicit TfrmSqlQuery(std::unique_ptr<ISqlQueryHost> pHost = nullptr, IDocumentHost *pDocumentHost = nullptr,
        QWidget *pParent = nullptr);
    ~TfrmSqlQuery() override;

    // The document base.
    bool GetModified() const override;
    QString GetFileName() const override { return m_sFileName; }
    QString GetWindowType() const override { return QStringLiteral("sql editor"); }
    TKqExConnection *TabConnection() const override;
    QString TabDatabaseName() const override;
    QString GetEditorText() const override;
    // One undo step; then the separator of the text is adopted.
    void SetEditorText(const QString &sText) override;
    bool GetSupportsEditorText() const override { return true; }
    // Writes the file (atomically) in its encoding and line break; a new
    // document asks for a file name first.
    void Save() override;
    void ShowNew(TKqExConnection *pConnection, const QString &sText) override;
    void OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding) override;
    // The session backup's record of the window, and a restored one
    // (SqlQuerySession.cpp).
    bool GetSessionRecord(TDocumentSessionRecord &Record) const override;
    void SetSessionRecord(const TDocumentSessionRecord &Record) override;
    // The connection was abandoned: the running statement is cancelled and
    // the results go with the connection they came from.
    void ForgetConnection() override;

    // Properties.
    QString Sql() const;
    // Replaces the lines (no undo step) and adopts the separator.
    void SetSql(const QString &sSql);
    QStringList SqlLines() const;
    const QString &FileName() const { return m_sFileName; }
    void SetFileName(const QString &sValue) { m_sFileName = sValue; }
    TTextFileLineBreak FileLineBreak() const { return m_FileLineBreak; }
    void SetFileLineBreak(TTextFileLineBreak Value) { m_FileLineBreak = Value; }
    TDateTime FileTS() const { return m_dtFileTS; }
    const TEncoding *Encoding() const { return m_Encoding; }
    void SetEncoding(const TEncoding *pValue) { m_Encoding = pValue; }
    TDataSet *DataSet() const { return m_DataSet; }
    void SetDataSet(TDataSet *pValue);
    const TDataSetDataList &DataSetList() const { return m_DataSetList; }
    int DataSetIndex() const { return m_nDataSetIndex; }
    int caretPos() const;
    void SetCaretPos(int nValue);
    // The main window's connection for the name in the database box.
    TKqExConnection *Connection();
    const QString &LastErrorMessage() const { return m_sLastErrorMessage; }
    const QString &LastErrorSql() const { return m_sLastErrorSql; }
    TSqlRunOption RunOption() const { return m_RunOption; }
    void SetRunOption(TSqlRunOption Value);
    TMultiSqlSeparator SqlSeparator() const { return m_MultiSqlSeparator; }
    void SetSqlSeparator(TMultiSqlSeparator Value);
    bool SqlErrorStop() const { return m_bSqlErrorStop; }
    void SetSqlErrorStop(bool bValue) { m_bSqlErrorStop = bValue; }
    bool EnableMaxRecords() const { return m_bEnableMaxRecords; }
    void SetEnableMaxRecords(bool bValue) { m_bEnableMaxRecords = bValue; }
    bool GridDataVisible() const;
    void SetGridDataVisible(bool bValue);
    double MemoHeightRatio() const { return m_nMemoHeightRatio; }
    void SetMemoHeightRatio(double dValue);
    bool UpdateDataCached() const { return m_bUpdateDataCached; }
    bool BusyAsyncSql() const { return m_bBusyAsyncSql; }

    // Operations.
    void ShowEx(TKqExConnection *pTargetConnection, const QString &sText = QString());
    void LoadFromFile(const QString &sFileName);
    void OpenSqlAndShow(TKqExConnection *pTargetConnection, const QString &sFileName, const TEncoding *pEncoding);
    // The statement at the caret (of the selection: the first in it); with
    // bSelect the editor selects it.
    QString GetCaretSql(bool bSelect);
    // Takes a result set into a new tab and shows it.
    TDataSetData &AddDataSet(std::unique_ptr<TDataSetData> Data);
    // Closes and frees every result set and tab; with edits held locally it
    // asks first, and Cancel aborts silently with everything kept.
    void CloseDataSets();
    void CommentSelection();
    void UncommentSelection();
    void WriteDataSetToConsole();

    // Running (frmSqlQueryRun.cpp). RunQuery: an empty text runs the editor's
    // statements by the run option; true when the run started or ended
    // normally, false when there is no database or the connection is busy.
    bool RunQuery(TQueryRunMode RunMode, bool bAsync, const QString &sSqlText = QString());
    // One statement of a caller, run synchronously and accounted as a run's.
    void DoSqlSync(TKqExConnection *pConnection, const QString &sSql, TSqlType SqlType, TQueryRunMode RunMode);
    // Results of the last synchronous statement.
    std::int32_t SyncRecordsAffected() const { return m_nSyncRecordsAffected; }
    const QString &SyncErrorMessage() const { return m_sSyncErrorMessage; }
    quint32 SyncMilliSecond() const { return m_nSyncMilliSecond; }
    std::unique_ptr<TDataSet> TakeSyncDataSet();
    void CancelSql();
    // While a script runs the editor's statements: the run ends without the
    // summary boxes, which would hold the script until answered.
    void SetScriptRun(bool bScriptRun) { m_bScriptRun = bScriptRun; }
    void ShowPLSQLError();
    // The run commands and the run history window.
    void menuSqlRunClick();
    void menuSqlCancelClick();
    void menuSqlHistoryClick();
    // The query builder over the selection or the statement at the caret;
    // a changed statement from OK replaces it, the comments before it kept.
    void menuSqlDesignerOrExplainClick();
    int SqlCount() const { return m_nSqlCount; }
    int SqlErrorCount() const { return m_nSqlErrorCount; }
    bool LastTerminate() const { return m_bLastTerminate; }
    const QString &PostgreSQLSavePointName() const { return m_sPostgreSQL_SavePointName; }

    // The AI chat pane (frmSqlQueryAi.cpp), made on first use by the main
    // window's maker; none when there is no maker.
    TAiAssistantPaneApi *AiAssistantFrame();
    void ShowAiAssistant(const QString &sUserMessage, bool bPost) override;
    void HideAiAssistant();
    bool AiAssistantVisible() const;

    // The AI requests (frmSqlQueryAi.cpp): showing or hiding the pane,
    // generating SQL from the comment at the caret, modifying or commenting
    // the statement at the caret, explaining it in the pane, choosing the
    // shared tables and cancelling a running request.
    void menuSqlAiAssistantClick();
    void menuSqlAiGenerateSQLClick(bool bWithoutComment);
    void menuSqlAiModifySQLClick();
    void menuSqlAiAddCommentClick();
    void menuSqlAiDescriptionClick();
    void menuSqlAiSelectTableClick();
    void btAIExecuteCancelClick();
    void btAiPulldownClick();
    // A system prompt is being built or a request waits for its answer.
    bool AiBusy() const;
    // Runs the modal review of an AI answer; tests answer it instead.
    std::function<int(TfrmDiff &)> OnShowAiDiff;
    QToolButton *btAiAssistant = nullptr;
    QToolButton *btAiPulldown = nullptr;
    QMenu *popmenuAI = nullptr;
    QLabel *lbTask = nullptr;
    QPushButton *btTaskCancel = nullptr;
    QProgressBar *TaskProgressBar = nullptr;
    QProgressBar *TaskActivityIndicator = nullptr;
    QAction *menuSqlAiAssistant = nullptr;
    QAction *menuSqlAiGenerateSQL = nullptr;
    QAction *menuSqlAiGenerateSQL_WithoutComment = nullptr;
    QAction *menuSqlAiModifySQL = nullptr;
    QAction *menuSqlAiAddComment = nullptr;
    QAction *menuSqlAiDescription = nullptr;
    QAction *menuSqlAiSelectTable = nullptr;

    // Lifecycle.
    void FormActivate() override;
    void FormDeactivate();
    // The close protocol; false refuses.
    bool FormCloseQuery();
    void UpdateHighlighter();
    void UpdateTaskPanelPosition();
    void ZoomIn() { IncreaseEditorFontSize(); }
    void ZoomOut() { DecreaseEditorFontSize(); }
    void ZoomReset() { ResetEditorFontSize(); }

    // Status labels and run controls.
    void UpdateStatusBarText();
    void UpdateCaretPosLabel();
    void UpdateEncodingLabel();
    void UpdateSqlSeparatorLabel();
    void UpdateDataSetRecordCount();
    bool CheckEncoding(const TEncoding *pEncoding) const;
    void DrawSqlSeparator();
    void EnableControls(bool bEnabled);
    void cmbRunOption2Change();
    void cmbSqlSeparaterChange();
    void ckSqlErrorStopClick();
    void ckSqlDisableMaxRecordsClick();

    // File menu.
    QList<QMenu *> DocumentMenus() const override;
    void menuFileClick();
    void menuFileSaveClick();
    void menuFileSaveAsClick();
    void menuFileReloadItemClick(QAction *pItem);
    void menuFilePrintSqlClick();
    void menuFileFileExtClick();
    void menuFileCloseClick();
    void X1Click();
    // Prints the text on a printer the caller has set up.
    void PrintSql(TSqlPrinter &Printer);

    // Result-set export (frmSqlQueryExport.cpp). The CSV command writes TSV
    // unless pSender is one of its CSV items.
    void menuSqlExportCSVClick(QObject *pSender);
    void menuSqlExportExcelClick();
    void menuSqlExportXMLClick();
    void menuSqlExportJsonClick();
    void menuSqlExportDbUnitClick();
    void menuSqlExportInsertClick();
    // The result panel's export button: the pop-up of the seven exports
    // under it.
    void btExportClick();
    QToolButton *btExport = nullptr;
    QMenu *popmenuExport = nullptr;
    // Result sets into a workbook opened on the desktop
    // (frmSqlQueryExcel.cpp): the shown set, every set of the window, the
    // cross-tab of the shown set, and the automatic output's multi-sheet
    // switch. The window's component keeps its settings between commands.
    void menuSqlToExcelClick();
    void menuSqlToExcelAllClick();
    void menuSqlToExcelPivotTableClick();
    void menuAutoOutputExcelMultiClick();
    TAutoOutputExcel AutoOutputExcel() const { return m_AutoOutputExcel; }
    TDBFriendOfExcel &ExcelComponent() const { return *DBFriendOfExcel; }
    QAction *menuSqlToExcel = nullptr;
    QAction *menuSqlToExcelAll = nullptr;
    QAction *menuSqlToExcelPivotTable = nullptr;
    QToolButton *btExcel = nullptr;
    QToolButton *btExcelAll = nullptr;
    QToolButton *btCrossTable = nullptr;
    QToolButton *btDesigner = nullptr;
    // One result of a run straight to a file the user names; false when the
    // dialog was cancelled.
    bool ExportCsvWithFileDialog(TDataSet &DataSet, const TSqlData &SqlData);
    // Runs the statements with each result set written to a file of its own
    // (the run-to-files options asked first, unless only the statement at
    // the caret runs).
    void menuSqlRunToCSVClick();
    bool ExportCsv(TDataSet &DataSet, const QString &sFileName, const TEncoding *pEncoding, TTextFileLineBreak LineBreak,
        TFieldSeparater Separator);
    // The two sides of a result comparison, run synchronously; false when
    // the run did not end normally.
    bool RunCompare1();
    bool RunCompare2();
    // One key line (comma text) per result set of the first side.
    const QStringList &CompareDataSetKeys() const { return m_ssCompareDataSetKeys; }
    const TDataSetDataList &CompareDataSetList() const { return m_CompareDataSetList; }
    // The comparison commands (frmSqlQueryCompare.cpp): run twice and
    // compare, and re-run the shown result sets and compare. RunCompareShown
    // is the single run of the latter's run window.
    void menuSqlCompareClick();
    void menuSqlCompare2Click();
    bool RunCompareShown();
    // The comparison across windows: arming it with the shown result set,
    // and the compare button, which compares the shown result set with the
    // armed one or, on the arming window's own set, cancels.
    void menuSqlCompare3Click();
    void btCompareClick();
    void UpdateCompareButton();
    // The plan of the selected result tab's statement, in a plan window
    // without the AI hand-over.
    void popmenuDBGridExplainClick();
    // "マップで表示": the geometries of the selected rows, or of the cell.
    void popmenuDBMapClick();
    // True while an export writes in the background; closing the window or
    // its result sets cancels it first.
    bool ExportRunning() const { return m_pRunningExport != nullptr; }
    // Shows the statement-option dialog modally; tests answer it instead.
    std::function<int(TfrmTableCreateInsert &)> OnShowCreateInsert;
    // Shows the CTE test-run dialog modally; tests answer it instead.
    std::function<int(class TfrmRunCTE &)> OnShowRunCTE;

    // Copy commands and the grid pop-up (frmSqlQueryGridMenu.cpp).
    void menuEditCopy_MarkDownClick();
    void menuEditCopy_MarkDownAlignColumnsClick();
    void menuEditCopy_CSVClick();
    void menuEditCopy_HTMLSourceClick();
    void menuEditCopy_JsonClick();
    void menuEditCopy_DbUnitClick();
    void popmenuDBGridCopy_InsertClick();
    void menuEditHtmlCopyDataSetClick();
    void menuEditHtmlCopyDataSetAllClick();
    void popmenuDBGridREcordCopyClick();
    void popmenuDBGridREcordCutClick();
    void popmenuDBGridPasteClick();
    void popmenuDBGridCopyColumnNameClick();
    void menuEditCopyClick();
    void popmenuEditorCopy_PlainTextClick();
    void menuEditCutClick();
    void menuEditPasteClick();
    void menuEditSelectAllClick();
    void popmenuDBGridPopup();
    void popmenuDBGridAdjustWidthClick();
    void popmenuDBGridInputDateClick();
    void popmenuDBGridInputDateTimeClick();
    void popmenuDBGridInputZeroDateClick();
    void popmenuDBGridInputInfinityClick();
    void popmenuDBGridInputNegativeInfinityClick();
    void popmenuNumericScaleClick();
    void popmenuDBGridFocusMarkerClick();
    void popmenuColorFieldClick();
    void popmenuDBGridBlobModeClick(TBinaryExpressionMode Mode, const TEncoding *pEncoding);
    // The data set name of the DbUnit and INSERT copies of the shown result.
    QString CopyDataSetName();
    TViewTextEventMode ViewTextEventMode() const { return m_ViewTextEventMode; }
    bool NumericScaleShown() const { return m_bNumericScale; }
    const QString &ColorChoiceFields() const { return m_sColorChiceFields; }

    QMenu *menuEdit = nullptr;
    QMenu *menuEditCopyWithFormat = nullptr;
    QMenu *menuSql = nullptr;
    QMenu *menuSqlExport = nullptr;
    QMenu *popmenuDBGrid = nullptr;
    QMenu *popmenuDBGridCopyWithFormat = nullptr;
    QMenu *popmenuDBGridExport = nullptr;
    QMenu *popmenuDBGridBlob = nullptr;
    QAction *popmenuDBGridInputZeroDate = nullptr;
    QAction *popmenuDBGridInputInfinity = nullptr;
    QAction *popmenuDBGridInputNegativeInfinity = nullptr;
    QAction *popmenuNumericScale = nullptr;
    QAction *popmenuDBGridFocusMarker = nullptr;
    TSaveTextFileDialogEx *CsvSaveDialog = nullptr;
    TSaveTextFileDialog *ExcelSaveDialog = nullptr;
    TSaveTextFileDialog *XmlSaveDialog = nullptr;
    TSaveTextFileDialog *JsonSaveDialog = nullptr;
    TSaveTextFileDialog *DbUnitSaveDialog = nullptr;
    TSaveTextFileDialogEx *ExportSqlSaveDialog = nullptr;
    // Result tabs, background fetch and row editing (frmSqlQueryResults.cpp).
    void tabDataSetListChange(int nIndex);
    // A press of the left button on the tab strip, after the strip has
    // handled it (bChanged: it changed the tab); a second press on the same
    // tab within the double-click time shows the tab's SQL.
    void tabDataSetListMouseDown(bool bChanged);
    void SaveDataSetViewState(TDataSetData &Data);
    void RestoreDataSetViewState(TDataSetData &Data);
    void UpdateResultTabWidths();
    TfrmShowSql *ShowDataSetSql();
    void SetColorChoiceFields(const QString &sFields);
    void Timer_FetchDataSetTimer();
    void btFetchAllClick();
    void btStopBackgroundFetchClick();
    bool FetchAllRunning() const { return m_bFetchAllRunning; }
    void menuSqlApplyUpdatesClick();
    void menuSqlCancelUpdatesClick();
    void TargetClose() override;
    // The SQL menu (frmSqlQuerySqlMenu.cpp): its state when it opens.
    void menuSqlClick();
    // "行の色分け ...": the shown set's colour columns in their dialog.
    void menuColorChoiceClick();
    void menuSqlSnipetClick();
    // The find dialog's search through the shown result set; bFirst: the
    // first search since the dialog opened starts at the selected field.
    bool FindDialogFind(const QString &sText, bool bDown, bool bFirst);

    // The Edit menu's text commands (frmSqlQueryEditCommands.cpp). The
    // conversions act on the selection or the character at the caret.
    void menuEditClick();
    void menuEditCommentoutClick();
    void menuEditUncommentoutClick();
    void btIndentClick();
    void btUnindentClick();
    void menuEditSortClick(bool bDescending);
    void menuEditToCommaLiteralClick();
    // Pastes the clipboard's program source as the text of its literals
    // (kind 0 C/Java, 1 VB, 2 Pascal, 3 XML without tags).
    void menuEditCodeStripperClick(int nKind);
    void menuEditAddRestrePointClick();
    void menuEditSelectRestrePointClick();
    void menuEditSetNullClick();
    void menuEditBlobClick();
    // Clicks the Edit or SQL menu command a key macro recorded under its
    // code; false for a code of no command here.
    bool RunMacroCommand(int nCommand);
    // Re-cases keywords and other names of the selection, which is selected
    // again; without a selection a message asks for one.
    static void ConvertKeywordIdentifierCase(
        TCodeAssistEditor &CAEditor, TFormatCaseOption KeywordCasing, TFormatCaseOption IdentifierCasing);
    // ConvertCompoundWord (sql/SqlEditText.h) on the names of the selection,
    // or of the word at the caret, which is selected first.
    static void ConvertCompoundWordEditor(TCodeAssistEditor &CAEditor, TCompoundWordCase Casing);
    // The restore points' titles, newest first.
    QStringList RestrePointTitles() const;
    // Chooses a restore point's title from the list (empty: none); tests
    // answer it instead of the selection dialog.
    std::function<QString(const QStringList &)> OnSelectRestrePoint;

    // Formatting and soft-deleted rows (frmSqlQueryFormat.cpp).
    // The text laid out with the user's format options and the connection's
    // rules (none: no connection).
    static QString FormatSql(const QString &sSql, TKqExConnection *pConnection);
    // Formats the selection, or the whole text, in place as one undo step.
    void FormatSql();
    void menuSqlFormatSQLClick();
    void menuSqlFormat1LineSQLClick();
    void menuSqlSoftDeleteDisablerClick();
    void menuSqlSoftDeleteConditionClick();
    bool SoftDeleteGreying() const;

    // Source strings (frmSqlQuerySourceString.cpp).
    void menuSqlCreateSourceClick();
    void menuSqlCreateSourceString_CRLF2SPClick();
    void CreateSourceStringClick(TSourceStringForm Form);
    void menuSqlCreateSourceString_FormClick();
    QAction *menuSqlCreateSourceString_CRLF2SP = nullptr;

    QMenu *menuEditConvert = nullptr;
    QAction *menuEditCommentout = nullptr;
    QAction *menuEditUncommentout = nullptr;
    QAction *menuEditAddRestrePoint = nullptr;
    QAction *menuEditSelectRestrePoint = nullptr;
    QAction *menuEditSetNull = nullptr;
    QAction *menuEditBlob = nullptr;
    QAction *menuSqlFormatSQL = nullptr;
    QAction *menuSqlFormat1LineSQL = nullptr;
    QAction *menuSqlSoftDeleteDisabler = nullptr;
    QAction *menuSqlSoftDeleteCondition = nullptr;
    QToolButton *btCommentOut = nullptr;
    QToolButton *btUncommentOut = nullptr;
    QToolButton *btIndent = nullptr;
    QToolButton *btUnindent = nullptr;
    QCheckBox *ckSoftDeleteDisabler = nullptr;
    QToolButton *btSoftDeleteCondition = nullptr;
    // Find, replace, jump, undo, key macro and zoom (frmSqlQueryFind.cpp);
    // menus, tool buttons and the editor pop-up call the same slots. Each
    // guards itself and does nothing when its precondition is missing.
public slots:
    void menuEditFindClick();
    void menuEditFindnextClick();
    void menuEditFindprevClick();
    void menuEditReplaceClick();
    void btSearchPanelCloseClick();
    void menuEditJumpClick();
    void menuEditUndoClick();
    void menuEditRedoClick();
    void menuEditKeyMacroStartStopClick();
    void menuEditPlayKeyMacroClick();
    void ResetEditorFontSize();
    void DecreaseEditorFontSize();
    void IncreaseEditorFontSize();

public:
    // Replays a search code of the key macro (-1 and -2 forward, -3
    // backward); false when nothing was found, which ends the replay.
    bool ReplayKeyMacroSearch(int nCode);
    // Restore points (frmSqlQueryRestrePoint.cpp): a snapshot of the whole
    // text on top of the list; going back replaces the text as one undo
    // step, nothing while the editor is read-only. By title: the newest
    // point of that title; by index: that very entry.
    void AddRestrePoint(const QString &sTitle);
    void RestrePoint(const QString &sTitle);
    void RestrePoint(int nIndex);
    const TRestrePointList &RestrePointList() const { return m_ssRestrePointList; }
    // The parameters of the routine whose argument list holds the caret
    // (frmSqlQueryFunctionHint.cpp); nPosition: a 0-based text offset.
    void ShowFunctionHint() override;
    void ShowFunctionHint(int nPosition);
    TCodeAssistEditor *FunctionHintEditor() const override { return memoSql; }
    const QString &HintFunctionName() const { return m_sHintFunctionName; }
    const TSPParamListOverloads *HintFunctionParamListAll() const { return m_HintFunctionParamListAll.get(); }
    int HintFunctionOverloadNo() const { return m_nHintFunctionOverloadNo; }
    void SetHintFunctionOverloadNo(int nValue) { m_nHintFunctionOverloadNo = nValue; }
    QAction *menuEditFind = nullptr;
    QAction *menuEditFindnext = nullptr;
    QAction *menuEditFindprev = nullptr;
    QAction *menuEditReplace = nullptr;
    QAction *menuEditJump = nullptr;
    QAction *menuEditUndo = nullptr;
    QAction *menuEditRedo = nullptr;
    QAction *menuEditKeyMacroStartStop = nullptr;
    QAction *menuEditPlayKeyMacro = nullptr;
    QToolButton *btFind = nullptr;
    QToolButton *btReplace = nullptr;
    QToolButton *btJump = nullptr;
    QToolButton *btUndo = nullptr;
    QToolButton *btRedo = nullptr;
    QWidget *pnlSearch = nullptr;
    QToolButton *btSearchNext = nullptr;
    QToolButton *btSearchPriv = nullptr;
    QToolButton *btSearchPanelClose = nullptr;
    QLabel *lbKeyMacroRecording = nullptr;
    QTimer *TimerKeyMacro = nullptr;
    // The result grid's find dialog.
    TFindDialog *FindDialog = nullptr;
    // Keys, the candidate request and the editor's events
    // (frmSqlQueryKeys.cpp). memoSqlKeyDown: true when the key is consumed.
    bool memoSqlKeyDown(int nKey, Qt::KeyboardModifiers Shift);
    void memoSqlKeyPress(QChar &Key);
    void memoSqlKeyUp(int nKey, Qt::KeyboardModifiers Shift);
    // Marks the caption " *" once the text is modified.
    void memoSqlChange();
    // The caption without that mark, for questions, dialogs and print.
    static QString WithoutModifiedMark(const QString &sCaption);
    void memoSqlCodeListup(
        TCodeAssistEditor &Editor, TCodeListupList &CodeList, const QString &Prefix, const QStringList &Prefixes);
    void memoSqlExit();
    // nLine: 1-based.
    void memoSqlGutterClick(int nLine);
    void memoSqlProcessCommand(int &nCommand);
    void memoSqlUserKeyMacroCommand(int nCommand, bool &bHandled);
    void memoSqlVimCallback(TVimCallbackAction Action, const QString &sText);
    void Timer_PeriodSqlAssistTimer();
    // Upper-cases the reserved word that ends at the caret, outside strings.
    static void UppercaseCaretLeftKeyword(TCodeAssistEditor &CAEditor);
    QTimer *Timer_PeriodSqlAssist = nullptr;
    QLabel *pnlVimStatus = nullptr;

    // Drops and the pop-up menus of the editor (frmSqlQueryPopup.cpp).
    void memoSqlDropFiles(const QStringList &ssFileNames);
    // A tree item dropped at a point of the screen.
    void memoSqlDragDrop(TSqlExItem &Item, const QPoint &ScreenPos);
    void popmenuEditorPopup();
    void popmenuEditorSelectExecuteSqlClick();
    void menuSqlOpenSelectedWordClick();
    void popmenuDropTable_ItemClick(QAction *pItem);
    void popmenuDropTable_CreateTableClick();
    void popmenuDropTable_SqlStatementClick();
    void btSqlAssistSettingClick();
    void pnlSqlResize();
    QMenu *popmenuEditor = nullptr;
    QAction *popmenuEditorCut = nullptr;
    QAction *popmenuEditorCopy = nullptr;
    QAction *popmenuEditorPaste = nullptr;
    QAction *popmenuEditorSelectExecuteSql = nullptr;
    QAction *popmenuSqlOpenSelectedWord = nullptr;
    QMenu *popmenuDropTable = nullptr;
    QAction *popmenuDropTable_FullTable = nullptr;
    QAction *popmenuDropTable_Table = nullptr;
    QMenu *popmenuDropTable_Column = nullptr;
    QAction *popmenuDropTable_AllColumn = nullptr;
    QAction *popmenuDropTable_SqlStatement = nullptr;
    QAction *popmenuDropTable_CreateTable = nullptr;
    QToolButton *btSqlAssistSetting = nullptr;
    // Shows a pop-up menu; tests look at it instead of running its loop.
    std::function<void(QMenu &Menu, const QPoint &ScreenPos)> OnPopupMenu;
    // Opens the options dialog on the code-assist page; tests answer it.
    std::function<void()> OnShowAssistOptions;
    // The result filter and the marker box (frmSqlQueryFilter.cpp).
    void cbUseFilterClick();
    void btFilterApplyClick();
    // Sets (bAdd false) or adds a condition on the focused cell's value.
    void popmenuDBGridFilterClick(bool bAdd);
    void txMarkerChange();
    QAction *popmenuDBGridFilter = nullptr;
    QAction *popmenuDBGridFilterAdd = nullptr;

    // Tests read the state of the Shift key through this.
    void SetShiftStateReader(std::function<bool()> fn) { m_ShiftDown = std::move(fn); }
    void SetBusyAsyncSqlForTest(bool bValue) { m_bBusyAsyncSql = bValue; }
    void SetUpdateDataCachedForTest(bool bValue) { m_bUpdateDataCached = bValue; }
    void SetStoredProcErrorDataSetForTest(bool bValue) { m_bStoredProcErrorDataSet = bValue; }

    // Controls (form names).
    QWidget *pnlToolbar = nullptr;
    QComboBox *cmbDatabase = nullptr;
    QToolButton *btFileSave = nullptr;
    QToolButton *btSqlRun = nullptr;
    QToolButton *btSqlRunDDL = nullptr;
    QToolButton *btSqlRunAfter = nullptr;
    QToolButton *btSqlRunAll = nullptr;
    QToolButton *btSqlRunCompare = nullptr;
    QToolButton *btSqlRunCSV = nullptr;
    QToolButton *btShowRunOption = nullptr;
    QToolButton *btSqlCancel = nullptr;
    QLabel *lbTime = nullptr;
    QLineEdit *txTime = nullptr;
    // Floats under the run button while the mouse stays over it or its
    // buttons; its timer hides it.
    QWidget *pnlRunOption = nullptr;
    QTimer *Timer_pnlRunOption = nullptr;
    void btShowRunOptionClick();
    void Timer_pnlRunOptionTimer();
    QComboBox *cmbRunOption = nullptr;
    QComboBox *cmbSqlSeparater = nullptr;
    QCheckBox *ckSqlDisableMaxRecords = nullptr;
    QCheckBox *ckSqlErrorStop = nullptr;
    QWidget *pnlSql = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *pnlSqlEditor = nullptr;
    QWidget *pbRuler = nullptr;
    TCodeAssistEditor *memoSql = nullptr;
    QWidget *pnlTask = nullptr;
    QWidget *pnlResult = nullptr;
    QWidget *pnlDataSetInfo = nullptr;
    // The row of the record count, the fetch panel and the execute status inside pnlDataSetInfo's column.
    QBoxLayout *m_pDataSetInfoRow = nullptr;
    QLabel *lbRecordCount = nullptr;
    QCheckBox *cbUseFilter = nullptr;
    QWidget *pnlFilter = nullptr;
    TCodeAssistEditor *memoFilter = nullptr;
    QPushButton *btFilterApply = nullptr;
    QLineEdit *txMarker = nullptr;
    QWidget *pnlBackgroundFetch = nullptr;
    QLabel *lbExecuteStatus = nullptr;
    QTabBar *tabDataSetList = nullptr;
    TKVDBGrid *gridData = nullptr;
    QTimer *Timer_FetchDataSet = nullptr;
    QLabel *lbBackgroundFetch = nullptr;
    QToolButton *btFetchAll = nullptr;
    QToolButton *btStopBackgroundFetch = nullptr;
    QToolButton *btApplyUpdates = nullptr;
    QToolButton *btCancelUpdates = nullptr;
    QToolButton *btCompare = nullptr;
    QToolButton *btSqlCompare2 = nullptr;
    QToolButton *btResultSetExplain = nullptr;
    // The window's own menu bar, shown while it is a window of its own; in
    // the main window its menus join the main menu bar.
    QMenuBar *MainMenu = nullptr;
    QMenu *menuFile = nullptr;
    QAction *menuFileNewDocument = nullptr;
    QAction *menuFileOpenDocument = nullptr;
    QMenu *menuFileHistory = nullptr;
    QAction *menuFileSave = nullptr;
    QAction *menuFileSaveAs = nullptr;
    QMenu *menuFileReload = nullptr;
    QAction *menuFilePrintSql = nullptr;
    QAction *menuFileFileExt = nullptr;
    QAction *menuFileClose = nullptr;
    QAction *X1 = nullptr;
    QAction *menuSqlExplain = nullptr;
    QAction *menuSqlWholeOneRun = nullptr;
    QAction *menuSqlCaretPosRun = nullptr;
    QAction *menuSqlCaretAfterRun = nullptr;
    QAction *menuSqlAllRun = nullptr;
    QAction *menuSqlErrorStop = nullptr;
    QAction *menuSqlSeparaterSemicolon = nullptr;
    QAction *menuSqlSeparaterSlash = nullptr;
    QAction *menuSqlSeparaterGO = nullptr;
    QAction *menuAutoOutputExceIgnore = nullptr;
    QAction *menuAutoOutputExcelSingle = nullptr;
    QAction *menuAutoOutputExcelMulti = nullptr;
    QAction *menuSqlDisableMaxRecords = nullptr;
    QAction *menuSqlCloseResultSet = nullptr;
    QAction *menuSqlApplyUpdates = nullptr;
    QAction *menuSqlCancelUpdates = nullptr;
    TSaveTextFileDialogEx *SqlSaveDialog = nullptr;
    QTimer *timerSqlExecuteStatus = nullptr;

protected:
    void closeEvent(QCloseEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void FormCreate();
    // Keys, drops and the editor pop-ups (frmSqlQueryKeys.cpp,
    // frmSqlQueryPopup.cpp).
    void CreateInputHandlers();
    void CreateEditorPopupMenus();
    bool InputEventFilter(QObject *pWatched, QEvent *pEvent);
    bool DropEvent(QEvent *pEvent);
    void FormShow();
    void ShowPopupMenu(QMenu &Menu, const QPoint &ScreenPos);
    // Clicks the window's menu item of that name when it exists and is
    // enabled; false otherwise.
    bool ClickMenuItem(const char *pName);
    QAction *MenuShortcutAction(const QKeySequence &Key) const;
    bool FunctionHintVisible() const;
    void HideFunctionHintWindow();
    void ShowCaretFunctionHint();
    bool SpaceUnindent();
    void IndentSelection(bool bIndent);
    void OpenCandidateList();
    // The window's menu item an editor pop-up item runs.
    QAction *MirroredAction(const QAction &Item) const;
    TSqlExItem *DraggedItem(const QMimeData *pMime, QObject *pSource) const;
    // The dropped tree item while it exists.
    TSqlExItem *DropItem() const;
    bool m_bFirstShown = false;
    // The tree item the statement and CREATE drop entries stand for.
    TSqlExItem *m_DropItem = nullptr;
    std::weak_ptr<const void> m_DropItemAlive;
    void CreateToolbar();
    void CreateRunOptionPanel();
    void CreateSqlPanel();
    void FormResize();
    bool FormKeyDown(int nKey, Qt::KeyboardModifiers Shift);
    void FillDatabaseBox();
    void CheckFileChanged();
    void AdoptSqlSeparator(const QString &sText);
    // Changes the selected text, or else the caret line moving the caret by
    // nCaretShift columns.
    void ChangeLines(const std::function<QString(const QString &)> &fnChange, int nCaretShift);
    // Find commands (frmSqlQueryFind.cpp).
    void CreateFindCommands();
    bool FindKeyDown(int nKey, Qt::KeyboardModifiers Shift);
    bool GridHasFocus() const;
    void FindDialogShowAndFind(bool bDown);
    void PlaceEditorOverlays();
    void ApplyFontSizePct(int nPct, bool bWholeEditor);
    // The result filter and the marker box (frmSqlQueryFilter.cpp).
    void CreateFilterControls(QBoxLayout &InfoRow, QBoxLayout &InfoColumn);
    void CreateFilterPopupItems();
    bool FilterAcceptsRecord(const TDataSet &DataSet) const;
    void memoFilterKeyPress(QChar &Key);
    // Ctrl+Enter applies the filter; true when the key was taken.
    bool memoFilterKeyDown(QKeyEvent *pEvent);
    void memoFilterCodeListup(TCodeListupList &CodeList, const QString &Prefix);
    std::unique_ptr<TParsedExpression> m_FilterExpression;
    std::unique_ptr<TDBRuntime> m_FilterRuntime;
    // The restore point a run leaves behind it (frmSqlQueryRestrePoint.cpp).
    void AddRunRestrePoint();
    // Result tabs, grid and data-set events (frmSqlQueryResults.cpp).
    QWidget *CreateBackgroundFetchPanel(QWidget *pParent);
    static QTabBar *CreateResultTabBar(QWidget *pParent);
    // A flat text button of the result panel.
    static QToolButton *ResultButton(QWidget *pParent, const char *pName, const QString &sText, const QString &sHint);
    void CreateSqlMenu();
    void CreateResultActions();
    void BindDataSetEvents(TDataSet *pOld, TDataSet *pNew);
    void StartBackgroundFetch();
    void StopBackgroundFetch();
    void FetchAllSlice();
    bool gridDataKeyDown(int nKey, Qt::KeyboardModifiers Shift);
    void gridDataMouseDown(Qt::MouseButton Button, int X, int Y);
    void gridDataDblClick(int X, int Y);
    void gridDataEditButtonClick();
    // Cell editing on or off (the grid's always-show-editor option).
    void ToggleGridEditing();
    // The cell buttons of the shown set's columns.
    void SetColumnButtons(const TDataSet &DataSet);
    void gridDataBkColorChoice(TDataSet *pDataSet, TColor &Color);
    void gridDataColEnter();
    void gridDataColExit();
    void gridDataTitleClick(const QString &sLabel);
    void BeginAutoTransaction();
    void queTargetBeforePost(TDataSet &DataSet);
    void queTargetBeforeDelete(TDataSet &DataSet);
    void queTargetAfterPost(TDataSet &DataSet);
    void queTargetEditError(TDataSet &DataSet);
    void queTargetAfterScroll(TDataSet &DataSet);
    TDataSetData *DataOf(const TDataSet *pDataSet) const;
    // CloseDataSets once the user has answered (or the window closes).
    void FreeDataSets();
    void SetFileCaption();
    void PaintRuler();
    void WatchMdiActivation();
    bool ShiftDown() const;
    void Guarded(const std::function<void()> &fn);
    QMenuBar *CreateMainMenu();
    // Writes the file; false when the user declined the encoding question.
    bool SaveToFile();
    // Running (frmSqlQueryRun.cpp).
    void CreateRunActions();
    void DoSqlRequest(TKqExConnection &Connection, TSqlData &SqlData, bool bAsync);
    void RunStatementSync(TKqExConnection &Connection, const QString &sSql, bool bBidirectional,
        const TKqStatementFrame &Frame, bool bQuery, bool bUseMaxRecord);
    bool RunKeyDown(int nKey, Qt::KeyboardModifiers Modifiers);
    void OnSqlTerminate(TKqExConnection *pConnection, std::int32_t RecordsAffected, const QString &sErrorMessage,
        std::unique_ptr<TDataSet> DataSet, quint32 nMilliSecond, quint32 nMilliSecondFetchAll);
    void DoSqlTerminate(TKqExConnection *pConnection, std::unique_ptr<TSqlData> SqlData, std::int32_t RecordsAffected,
        const QString &sErrorMessage, std::unique_ptr<TDataSet> DataSet, quint32 nMilliSecond,
        quint32 nMilliSecondFetchAll);
    void EndRun();
    void FailRun(const QString &sMessage, const QString &sErrorSql);
    void MarkSqlError(TKqExConnection &Connection, const TSqlData &SqlData);
    // A line for the console window and, when it is kept, the console log.
    void WriteRunConsole(const QString &sLine, bool bError = false);
    // A line for the console log alone, when it is kept.
    void WriteRunConsoleLog(const QString &sLine, bool bError = false);
    void ClearSqlList();
    void UpdateExecuteStatus();

    std::unique_ptr<ISqlQueryHost> m_pHost;
    // The AI pane beside the editor: the splitter holds pnlSql and the
    // panel; the pane's widget is the panel's child.
    QSplitter *splAiAssistant = nullptr;
    QWidget *pnlAiAssistant = nullptr;
    TAiAssistantPaneApi *m_frAiAssistant = nullptr;
    void TargetDatabaseChanged();
    // The AI requests (frmSqlQueryAi.cpp). A request's system prompt is
    // built on a worker holding the connection's reservation; then one
    // TAiExecuteThread asks the AI.
    struct TAiPromptBuild;
    using TAiAnswerHandler = std::function<void(bool bSuccess, const TAiServiceResponse &Response)>;
    void CreateAiCommands();
    void CreateAiTaskPanel();
    // Preamble of the commands: the AI switch, the database box, opening
    // the database; answers its name.
    QString AiPreamble();
    TKqExConnection &AiConnection(const QString &sDatabaseName);
    // The statement at the caret, selected; raises when there is none.
    QString AiCaretSql();
    // The pane, its settings those of the database named.
    TAiAssistantPaneApi *AiPaneFor(const QString &sDatabaseName);
    void StartAiRequest(TKqExConnection &Connection, std::shared_ptr<TAiPromptBuild> Build);
    void OnAiSystemTextProgress(const TAiPromptBuild &Build, int nPosition, int nMax);
    void OnAiSystemTextBuilt(const std::shared_ptr<TAiPromptBuild> &Build);
    void OnAiGenerateSqlExecuteEvent(bool bSuccess, const TAiServiceResponse &Response);
    void OnAiModifyExecuteEvent(bool bSuccess, const TAiServiceResponse &Response);
    void OnAiAddCommentExecuteEvent(bool bSuccess, const TAiServiceResponse &Response);
    // The common end of an execute event: thread cleared, panel hidden,
    // editor editable.
    void EndAiExecute();
    // The review of an answer for the selection sOriginal; on OK the
    // selection becomes the (possibly edited) answer.
    void ReviewAiAnswer(const QString &sOriginal, const QString &sAnswer, const TAiServiceResponse &Response);
    void ReportAiTokens(const TAiServiceResponse &Response);
    // A request under way reports to nobody (the window goes).
    void DetachAiRequest();
    void UpdateAiActions();
    std::shared_ptr<TAiPromptBuild> m_AiPromptBuild;
    QPointer<TAiExecuteThread> m_AiExecuteThread;
    TAiAnswerHandler m_OnAiExecuteEvent;
    QString m_sAiModel;
    bool m_bAiAbortFlag = false;
    int m_nAiGenerateSqlPos = 1;
    QString m_sAiModifySql;
    int m_nAiModifySelStart = 0;
    int m_nAiModifySelLength = 0;
    int m_nAiAddCommentSelStart = 0;
    int m_nAiAddCommentSelLength = 0;
    std::unique_ptr<TDataSource> dsTarget;
    std::function<bool()> m_ShiftDown;
    bool m_bActivationWatched = false;
    bool m_bCaretLabelQueued = false;

    // Target and result sets.
    TKqExConnection *m_Connection = nullptr;
    TDataSet *m_DataSet = nullptr;
    TDataSetDataList m_DataSetList;
    int m_nDataSetIndex = -1;
    QString m_sDataTitle;
    bool m_bCachedUpdates = false;
    bool m_bUpdateDataCached = false;
    // The shown set is a stored program's compile-error list.
    bool m_bStoredProcErrorDataSet = false;
    bool m_bNumericScale = false;

    // File.
    QString m_sFileName;
    TTextFileLineBreak m_FileLineBreak = tflbCrLf;
    TDateTime m_dtFileTS = -1.0;
    const TEncoding *m_Encoding = nullptr;
    std::unique_ptr<TEditorConfig> m_EditorConfig;

    // Run options and state.
    TSqlRunOption m_RunOption = roCaretPos;
    TMultiSqlSeparator m_MultiSqlSeparator = mssSemicolon;
    bool m_bSqlErrorStop = false;
    bool m_bEnableMaxRecords = true;
    // The run-to-files options of the run going on (none: each result set
    // asks for its file).
    std::shared_ptr<TRunQueryToCsv> m_frmRunQueryToCSV;
    TAutoOutputExcel m_AutoOutputExcel = aoeIgnore;
    bool m_bConfirmedStoredProcMode = false;
    bool m_bBusyAsyncSql = false;
    QString m_sLastErrorMessage;
    QString m_sLastErrorSql;
    TSqlDataList m_SqlList;
    std::shared_ptr<TKqExParameters> m_Parameters;
    // Parameters of statements a cancel left running on the worker.
    std::vector<std::shared_ptr<TKqExParameters>> m_RetiredParameters;
    bool m_bCancelRequest = false;
    bool m_bLastTerminate = false;
    bool m_bScriptRun = false;
    quint32 m_nSqlTime = 0;
    int m_nSqlCount = 0;
    int m_nSqlErrorCount = 0;
    int m_nResultSetCount = 0;
    TCodeAssistEditor *m_SourceSqlEditor = nullptr;
    QString m_sPostgreSQL_SavePointName;
    // The statement-timeout statement the first statement of a run carries.
    QString m_sRunSetupSql;
    std::int32_t m_nSyncRecordsAffected = 0;
    QString m_sSyncErrorMessage;
    quint32 m_nSyncMilliSecond = 0;
    std::unique_ptr<TDataSet> m_SyncDataSet;

    // Editor aids.
    double m_nMemoHeightRatio = 0.5;
    TRestrePointList m_ssRestrePointList;

    // Export, copy and the grid pop-up (frmSqlQueryExport.cpp,
    // frmSqlQueryGridMenu.cpp).
    void CreateExportMenus();
    void CreateExportButton();
    // The seven export items, named sNamePrefix + "CSV" ... "Insert".
    void AddExportItems(QMenu &Menu, const QString &sNamePrefix);
    void CreateGridPopupMenu();
    // The shown result set, or the warning "結果セットが存在しません" and none.
    TDataSet *ExportDataSet();
    // Runs a writer off the UI thread under the progress window.
    void RunExport(TDataSet &DataSet, const std::function<void(const TIntervalCallback &)> &fnWrite);
    // The same over every data set the writer reads.
    void RunExport(const QList<TDataSet *> &lstDataSets, const std::function<void(const TIntervalCallback &)> &fnWrite);
    // Cancels a running export; with bWait returns once it no longer reads
    // the data set.
    void CancelRunningExport(bool bWait);
    QString ShownResultSql() const;
    TRunningExport *m_pRunningExport = nullptr;
    // Spreadsheet output (frmSqlQueryExcel.cpp).
    void CreateExcelCommands();
    ResultSetExcel::TGridSettings ExcelGridSettings();
    // The data title of the options, with the shown tab's title when asked.
    QString ExcelDataTitle(bool bTabTitle);
    // The data title with the shown tab's title, and the sheet title.
    void SetExcelTitles(TDBFriendOfExcel &Excel);
    TDataSetData *ShownResultData() const;
    // Runs an output under the progress window over the data sets it reads;
    // the focus goes back where it was.
    void RunExcelOutput(const QList<TDataSet *> &lstDataSets, const std::function<void()> &fnWrite);
    // A result of the run, noted for the automatic output at its end.
    void NoteAutoOutputExcel(TDataSetData &Data, const TSqlData &SqlData);
    // The automatic output of the run's noted result sets.
    void AutoOutputExcelAtRunEnd();
    void ForgetAutoOutputExcel();
    std::unique_ptr<TDBFriendOfExcel> DBFriendOfExcel;
    std::vector<TDataSetData *> m_lstExcelDataSets;
    QStringList m_ssExcelTitles;
    bool m_bCloseAfterExport = false;
    QStringList m_ssCompareDataSetKeys;
    TDataSetDataList m_CompareDataSetList;
    // Result comparison (frmSqlQueryCompare.cpp).
    void CreateCompareActions();
    // A result of a comparison run: the first side's with its ORDER BY keys,
    // or the second side's.
    void TakeCompareResult(std::unique_ptr<TDataSetData> Data, TQueryRunMode RunMode, TKqExConnection *pConnection);
    void CompareAndPreview(bool bOmitKeySelect);
    void ShowComparePreview(const QList<TDataSet *> &lstDataSets1, const QList<TDataSet *> &lstDataSets2,
        const QStringList &ssKeys, const QStringList &ssTitles, const QStringList &ssSqls);
    TViewTextEventMode m_ViewTextEventMode = vtemShort;
    QString m_sColorChiceFields;
    // Result tabs, background fetch, row editing.
    TResultTabColorChoices m_ssColorChiceFields;
    TTabDoublePress m_DataSetTabPress;
    qint64 m_nGridDataTitleClick = -1000000;
    TSqlBackgroundFetch *m_BackgroundFetch = nullptr;
    bool m_bFetchAllRunning = false;
    int m_nFetchAllTarget = 0;
    TBookmark m_FetchAllBookmark;
    // Edit-menu commands, formatting and soft-deleted rows.
    void CreateEditCommands();
    void CreateFormatCommands();
    void CreateSourceStringMenu();
    void RecordMacroCommand(int nCommand);
    QString SoftDeleteDatabaseName();
    void SetSoftDeleteCondition(const QString &sCondition);
    void SoftDeleteDisablerToggled();
    // At the end of a run: greying switches itself on when the option asks
    // for it and the database has a condition.
    void SoftDeleteAfterRun();
    std::unique_ptr<TSoftDeleteVerdict> m_SoftDeleteDisabler;
    // The savepoint and busy reservation around the row being posted or
    // deleted.
    TKqRowWriteFrame m_RowWriteFrame;
    // The main window's tab strip was told of the first cached edit.
    bool m_bUpdateDataCachedShown = false;
};

// Registers the window as the main window's SQL document maker.
void RegisterSqlQueryDocument(IMainWindowService &MainWindow);
