#pragma once

#include "core/FieldText.h"
#include "transfer/ExportWriter.h"
#include "db/connection/KqRowWriteFrame.h"
#include "shell/CatalogWait.h"
#include "shell/KqMdiClientBase.h"

#include <QHash>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QPushButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolButton;
class QWidget;
class IMainWindowService;
class TCodeAssistEditor;
class TCodeListupList;
class TColumn;
class TColumnList;
class TCommentDictionary;
class TDataSet;
class TDataSource;
class TDBRuntime;
class TEncoding;
class TField;
class TFindDialog;
class TParsedExpression;
class TSoftDeleteVerdict;
class TKVDBGrid;
class TKqExParameters;
class TSortKeys;
class TSqlBackgroundFetch;
class TStringGrid;
class TTableCondition;
class TfrmTableCondition;
class TDBFriendOfExcel;
class TSaveTextFileDialog;
class TSaveTextFileDialogEx;
class TfrmExportProgress;
class TfrmDataSetFieldVisible;

// The table data editor: one table, view or other row source of a borrowed
// connection as an editable grid, with tabs beside the data for the object's
// columns, indexes, constraints, foreign keys both ways, triggers, product
// information and source. The main window makes it, calls ShowEx (through
// ShowTableEx) and the window frees itself when closed.
//
// Loading: TableRefresh builds the SELECT (SetupTableQuery) and opens it on
// the connection's worker with the window's own row limit; the completion
// (OnTableSqlTerminate) takes the result set over, prepares its fields and
// reads the remaining rows on a worker while the window stays usable.
//
// Row editing (frmSqlTableEdit.cpp): the data-set handlers installed on each
// new result set confirm on production databases, begin the automatic
// transaction, protect a PostgreSQL transaction with a savepoint, prepare the
// values and log the generated statements; cached edits are applied or
// cancelled by the two buttons. The Edit menu's commands are in
// frmSqlTableEditMenu.cpp, the information tabs in frmSqlTableInfo.cpp.
//
// The client-side filter and the soft-delete greying are in
// frmSqlTableFilter.cpp, the grid's pop-up, events and find in
// frmSqlTableGrid.cpp.
class TfrmSqlTable : public TfrmKqMdiClientBase
{
    Q_OBJECT
public:
    // The tabs in page order; TableInitialTab names them by these numbers.
    enum TSheet
    {
        shData,
        shField,
        shIndex,
        shConstraints,
        shFk,
        shFkPk,
        shTrigger,
        shExtendProperty,
        shSource,
        shCount
    };

    explicit TfrmSqlTable(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmSqlTable() override;

    // ---- The document base
    QString GetWindowType() const override { return QStringLiteral("table editor"); }
    // The caption after its last " . ", with " *" while edits are cached.
    QString ShortCaption() const override;
    QList<QMenu *> DocumentMenus() const override;
    TKqExConnection *TabConnection() const override { return m_Connection; }
    QString FullTableName() const override { return m_sFullTableName; }
    void ShowTable(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType) override;
    void ShowTableEx(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType,
        const QString &sLName, int nMaxRecords, bool bShowConditionWindow) override;
    // Same connection and name, and a condition without items.
    bool ShowsTable(TKqExConnection *pConnection, const QString &sFullTableName) const override;
    void FormActivate() override;
    // The window closes; a load under way is cancelled first.
    void ConnectionClosing(TKqExConnection &Connection) override;
    void TargetClose() override;

    // ---- Opening and loading
    // Opens the window on an object (see the class comment); nMaxRecords
    // negative takes the option DBMaxRecords, 0 loads every row. Raises what
    // connecting, the partition list or the Oracle table check raised.
    void ShowEx(TKqExConnection *connTarget, const QString &sFullTableName, const QString &sObjectType,
        const QString &sLName, int nMaxRecords, bool bShowConditionWindow);
    // (Re)loads the rows: on the worker with bAsync, else before returning
    // (waiting with Esc cancelling; a failure restores the window's state
    // and is raised). Raises "SQLを処理中のためこの動作は行えません" while the
    // connection runs a statement.
    void TableRefresh(bool bAsync);
    // The completion of a load (also called directly by a synchronous one).
    void OnTableSqlTerminate(TKqExConnection &Connection, std::int32_t RecordsAffected,
        const QString &sErrorMessage, std::unique_ptr<TDataSet> DataSet, quint32 nMilliSecond,
        quint32 nMilliSecondFetchAll);
    // Logical names as column titles (ckCommentToLabel) or field names.
    // Raises without an open result set.
    void DisplayLabelSetting();
    // The grid's text of a field value.
    void OnFieldGetText(TField &Field, QString &sText, TViewTextEventMode Mode) const;

    // ---- Commands of this window
    void SetupFormCaption();
    TfrmTableCondition &GetFrmTableCondition();
    // The condition dialog on a copy of the condition; on OK the copy comes
    // back with the dialog's table name and row limit. False on Cancel.
    bool ShowTableCondition();
    // Asks once per activation on a production database; a refusal raises
    // the silent abort.
    void ConfirmProductionDatabase();
    void EditCancel();
    void UpdateDataSetRecordCount();
    void menuTableRefreshClick();
    // The condition dialog, then a synchronous reload, again after a failed
    // reload, until one succeeds or the dialog is cancelled.
    void menuTableConditionClick();
    // The condition dialog, then a load; after a load that raised, its
    // message and the dialog again. False when the dialog was cancelled.
    bool ConditionAndLoad(bool bAsync);
    void btReloadUnlimitedClick();
    void pageMainChange();

    // ---- Row editing (frmSqlTableEdit.cpp)
    // Writes the cached edits to the server; a failure keeps the buttons and
    // the flag.
    void btApplyUpdatesClick();
    // Discards the cached edits after the question.
    void btCancelUpdatesClick();
    // The navigator's delete: the rows selected in the grid (else the
    // current one) after one question.
    void NavigatorDelete();
    // The savepoint set before the current post or delete, or empty.
    const QString &PostgreSQLSavePointName() const { return m_sPostgreSQL_SavePointName; }

    // ---- Edit menu (frmSqlTableEditMenu.cpp)
    void menuEditPopup();
    void menuEditEditModeClick();
    void menuEditBlobClick();
    void menuEditSetNullClick();
    void menuEditCutRecordClick();
    void menuEditCopyRecordClick();
    void menuEditPasteRecordClick();
    void menuEditHtmlCopyDataSetClick();
    void menuEditSelectAllClick();
    void CopyMarkdown(bool bAlignColumns);
    void CopyCsv();
    void CopyHtmlSource();
    void CopyJson();
    void CopyDbUnit();
    void CopyInsertStatements();
    void CopyUpdateStatements();
    // Tests answer the statement dialog here instead of showing it: the
    // dialog's modal result (mrOk or mrCancel).
    std::function<int(class TfrmTableCreateInsert &)> OnShowCreateInsert;

    // ---- Table menu (frmSqlTableMenu.cpp)
    void menuTablePopup();
    // The exports write every row the data set holds (those passing an
    // active filter) on a worker under the progress window; each raises
    // "データが取得されていません。..." without data. A cancelled dialog
    // writes nothing.
    void ExportCsvCommand();
    void ExportTsvCommand();
    void menuTableExportJsonClick();
    void menuTableExportXMLClick();
    void menuTableExportDbUnitClick();
    void menuTableExportExcelClick();
    void menuTableExport_InsertStatementClick();
    void menuTableExport_UpdateStatementClick();
    // The result set as a workbook opened by the desktop.
    void menuTableToExcelClick();
    // Both ask the production question every time, then the discard
    // question with cached edits, and reload afterwards.
    void menuTableInportClick();
    void menuTableCreateTestDataClick();
    void menuTableCreateQueryClick();
    void menuTableRefreshMatViewClick();
    void menuTableSetFieldVisibleClick();
    void menuTableEditCommentClick();
    void menuTableTableSpecificationClick(bool bCsv);
    void menuTableDesignTableClick();
    void cmbFullTableNameListChange();
    // Tests answer the visible-columns dialog here instead of showing it.
    std::function<void(TfrmDataSetFieldVisible &)> OnShowFieldVisible;

    // ---- Client-side filter and soft delete (frmSqlTableFilter.cpp)
    // Shows or hides the filter panel and switches the data set's filtering
    // to match; raises without an open result set.
    void ckUseFilterClick();
    // Parses and applies the filter text; an error selects its place in the
    // editor, leaves no filter expression and is raised.
    void btFilterApplyClick();
    void memoFilterKeyPress(QChar &Key);
    void memoFilterCodeListup(TCodeListupList &CodeList, const QString &sPrefix);
    // The selected cell's condition as the filter (bAdd: joined by " and ").
    void popmenuDBGridFilterClick(bool bAdd);
    // Toggles the greying of soft-deleted rows (the check box runs it too).
    void menuTableSoftDeleteDisablerClick();
    // The condition dialog; OK stores the condition for the database.
    void menuTableSoftDeleteConditionClick();
    bool SoftDeleteGreying() const;
    const TParsedExpression *FilterExpression() const { return m_FilterExpression.get(); }
    TDBRuntime &FilterRuntime() const { return *m_FilterRuntime; }

    // ---- Grid commands (frmSqlTableGrid.cpp)
    void popmenuDBGridPopup();
    void popmenuDBGridAdjustWidthClick();
    void popmenuDBGridInputDateClick();
    void popmenuDBGridInputDateTimeClick();
    void popmenuDBGridInputSpecialDateClick(double dValue);
    void popmenuDBGridCopyColumnNameClick();
    void ChangeOrientationClick();
    void popmenuNumericScaleClick();
    void popmenuColorFieldsClick();
    void menuColorChoiceClick();
    void menuColorChoiceCancelClick();
    void popmenuDBGridFocusMarkerClick();
    // Sets the grid's binary display and copies it to the filter runtime.
    void BinaryExpressionModeClick(TBinaryExpressionMode Mode, const TEncoding *pEncoding);
    void popmenuDBMapClick();
    void txMarkerChange();
    // A second title click within the double-click time sorts by the column.
    void gridDataTitleClick(TColumn *pColumn);
    void gridDataDblClick(int X, int Y);
    void gridDataCellClick(TColumn *pColumn);
    void gridDataEditButtonClick();
    // True when the key was the window's.
    bool gridDataKeyDown(int nKey, Qt::KeyboardModifiers Shift);
    void gridDataDrawColumnCell(const QRect &Rect, TColumn *pColumn);
    void menuEditFindClick();
    void menuEditFindNextClick(bool bDown);
    void FindDialogFind();
    const QString &ColorChoiceFields() const { return m_sColorChiceFields; }

    // ---- Information tabs (frmSqlTableInfo.cpp)
    void ReloadFieldInfo();
    void ReloadIndexInfo();
    void ReloadConstraintsInfo();
    void ReloadFkInfo();
    void ReloadFkPkInfo();
    void ReloadTriggerInfo();
    void ReloadExtendPropertyInfo();
    void ReloadSource();
    void popmenuInfoPopup();
    void popmenuInfoReloadClick();
    void gridFieldDblClick();
    // The row under the pointer of a foreign-key grid opens its other table.
    void gridFkDblClick(TStringGrid &Grid, int nRow);

    // ---- State
    TKqExConnection *Connection() const { return m_Connection; }
    // The current result set, or none; the window keeps it.
    TDataSet *GetDataSet() const { return m_DataSet.get(); }
    TTableCondition &TableCondition() const { return *m_TableCondition; }
    TSortKeys &SortKeys() const { return *m_SortKeys; }
    bool UpdateDataCached() const { return m_bUpdateDataCached; }
    const QString &Sql() const { return m_sSql; }
    const QString &ObjectType() const { return m_sObjectType; }
    const QString &LTableName() const { return m_sLTableName; }
    const QString &PrimaryKeys() const { return m_sPrimaryKeys; }
    bool IsTableObject() const { return m_bIsTableObject; }
    int MaxRecords() const { return m_nMaxRecords; }
    int DataSetRecordCount() const { return m_nDataSetRecordCount; }
    bool TableRefreshBusy() const { return m_bTableRefreshBusy; }
    // True from a load's start until its completion has read every row and
    // prepared the fields.
    bool Loading() const { return m_bTableRefreshBusy || m_bBusy; }
    const QString &CsvFileName() const { return m_sCsvFileName; }
    QWidget *Sheet(TSheet Sheet) const { return m_Sheets[size_t(Sheet)]; }

    // ---- Controls
    QTabWidget *pageMain = nullptr;
    QWidget *pnlToolbar = nullptr;
    QToolButton *btCondition = nullptr;
    QToolButton *btRefresh = nullptr;
    QToolButton *btCut = nullptr;
    QToolButton *btCopy = nullptr;
    QToolButton *btPaste = nullptr;
    QToolButton *btImport = nullptr;
    QToolButton *btTableCreateTestData = nullptr;
    QToolButton *btEditComment = nullptr;
    QLabel *lbRecordCount = nullptr;
    QLabel *lbLTableName = nullptr;
    QCheckBox *ckUseFilter = nullptr;
    QCheckBox *ckCommentToLabel = nullptr;
    QCheckBox *ckSoftDeleteDisabler = nullptr;
    QLineEdit *txMarker = nullptr;
    QToolButton *btReloadUnlimited = nullptr;
    QToolButton *btApplyUpdates = nullptr;
    QToolButton *btCancelUpdates = nullptr;
    // The navigator: edit, post, refresh, cancel, delete and insert.
    QWidget *DBNavigator1 = nullptr;
    QToolButton *nbEdit = nullptr;
    QToolButton *nbPost = nullptr;
    QToolButton *nbRefresh = nullptr;
    QToolButton *nbCancel = nullptr;
    QToolButton *nbDelete = nullptr;
    QToolButton *nbInsert = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QWidget *pnlFilter = nullptr;
    TCodeAssistEditor *memoFilter = nullptr;
    QPushButton *btFilterApply = nullptr;
    QToolButton *btSoftDeleteCondition = nullptr;
    QAction *menuTableSoftDeleteDisabler = nullptr;
    QAction *menuTableSoftDeleteCondition = nullptr;
    QAction *menuColorChoice = nullptr;
    QAction *menuColorChoiceCancel = nullptr;
    QAction *menuTableChangeOrientation = nullptr;
    QAction *menuEditFind = nullptr;
    QAction *menuEditFindNext = nullptr;
    QAction *menuEditFindPriv = nullptr;
    QAction *popmenuDBGridInputZeroDate = nullptr;
    QAction *popmenuDBGridInputInfinity = nullptr;
    QAction *popmenuDBGridInputNegativeInfinity = nullptr;
    QAction *popmenuNumericScale = nullptr;
    QAction *popmenuDBGridFocusMarker = nullptr;
    QMenu *popmenuDBGridBlob = nullptr;
    TFindDialog *FindDialog = nullptr;
    QWidget *pnlSearch = nullptr;
    TKVDBGrid *gridData = nullptr;
    TDataSource *dsTarget = nullptr;
    TStringGrid *gridField = nullptr;
    TStringGrid *gridIndex = nullptr;
    TStringGrid *gridConstraints = nullptr;
    TStringGrid *gridFk = nullptr;
    TStringGrid *gridFkPk = nullptr;
    TStringGrid *gridTrigger = nullptr;
    TStringGrid *gridExtendProperty = nullptr;
    TCodeAssistEditor *memoSource = nullptr;
    QWidget *pnlTableList = nullptr;
    QComboBox *cmbFullTableNameList = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *menuEdit = nullptr;
    QMenu *menuTable = nullptr;
    QAction *menuEditEditMode = nullptr;
    QAction *menuEditBlob = nullptr;
    QAction *menuEditSetNull = nullptr;
    QAction *menuEditCutRecord = nullptr;
    QMenu *menuEditCopyWithFormat = nullptr;
    QAction *menuEditCopyRecord = nullptr;
    QAction *menuEditPasteRecord = nullptr;
    QAction *menuEditHtmlCopyDataSet = nullptr;
    QAction *menuEditSelectAll = nullptr;
    QAction *menuTableApplyUpdates = nullptr;
    QAction *menuTableCancelUpdate = nullptr;
    QAction *menuTableRefresh = nullptr;
    QAction *menuTableCondition = nullptr;
    QAction *menuTableInport = nullptr;
    QAction *menuTableCreateTestData = nullptr;
    QAction *menuTableEditComment = nullptr;
    QAction *menuTableRefreshMatView = nullptr;
    QAction *menuTableSetFieldVisible = nullptr;
    QAction *menuTableCommentToLabel = nullptr;
    QAction *menuTableToExcel = nullptr;
    QAction *menuTableCreateQuery = nullptr;
    QAction *menuTableTableSpecification = nullptr;
    QAction *menuTableTableSpecificationCSV = nullptr;
    QAction *menuTableDesignTable = nullptr;
    QMenu *N14 = nullptr;
    QMenu *popmenuExport = nullptr;
    QToolButton *btExport = nullptr;
    QToolButton *btOutputExcel = nullptr;
    QToolButton *btCreateQuery = nullptr;
    TSaveTextFileDialogEx *CsvSaveDialog = nullptr;
    TSaveTextFileDialog *JsonSaveDialog = nullptr;
    TSaveTextFileDialog *XmlSaveDialog = nullptr;
    TSaveTextFileDialog *DbUnitSaveDialog = nullptr;
    TSaveTextFileDialog *ExcelSaveDialog = nullptr;
    TSaveTextFileDialogEx *ExportSqlSaveDialog = nullptr;
    std::unique_ptr<TDBFriendOfExcel> DBFriendOfExcel;
    QMenu *popmenuDBGrid = nullptr;
    QMenu *popmenuInfo = nullptr;
    QAction *popmenuInfoReload = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void closeEvent(QCloseEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    void FormCreate();
    void CreateToolbar(QWidget *pSheet);
    void CreateMenus();
    void CreateSheets();
    bool FormCloseQuery();
    void FormClose();
    void FormDeactivate();
    void ApplyGridOptions();
    // The status-bar text of a step, shown before it runs.
    static void Status(const QString &sText);
    // Reads the rest of the load's rows on a worker, then FinishLoad.
    void FetchRemainingRows(quint64 nLoad);
    // The steps of a load's completion after the rows have all been read.
    void FinishLoad();
    void RemoveSheet(TSheet Sheet);
    void SelectInitialTab();
    void ReadSortKeys(const class TTableWindowSettings &Settings);
    // The end of a load that failed or was cancelled before its completion:
    // the window's state as before the load.
    void RestoreAfterLoad();
    void SetLoadControlsEnabled(bool bEnabled);
    void InstallDataSetHandlers(TDataSet &DataSet);
    void SetupRequiredFields(TDataSet &DataSet);
    void SetupEditMode(TDataSet &DataSet);
    void SetupRecordCountLabel();
    // Catalog reads of the opening, on a worker while the window waits.
    template<typename T> T CatalogRead(const std::function<T()> &Read)
    {
        auto Result = std::make_shared<T>();
        WaitForCatalogWork(*m_Connection, [Result, Read] { *Result = Read(); });
        return std::move(*Result);
    }

    // ---- Row editing (frmSqlTableEdit.cpp)
    void CreateNavigator(QWidget *pParent);
    void DataSetBeforeInsert(TDataSet &DataSet);
    void DataSetBeforeEdit(TDataSet &DataSet);
    void DataSetBeforePost(TDataSet &DataSet);
    void DataSetAfterPost(TDataSet &DataSet);
    void DataSetBeforeDelete(TDataSet &DataSet);
    void DataSetAfterDelete(TDataSet &DataSet);
    void DataSetAfterInsert(TDataSet &DataSet);
    void DataSetAfterScroll(TDataSet &DataSet);
    void DataSetAfterClose(TDataSet &DataSet);
    void DataSetPostError(TDataSet &DataSet);
    void DataSetDeleteError(TDataSet &DataSet);
    void AutoTransaction();
    // Empties the savepoint name and, inside a PostgreSQL transaction, sets
    // a new savepoint in a busy reservation that lasts until the write ends.
    void SetSavePoint();
    // The buttons, the flag and the status text of cached edits.
    void ShowUpdateDataCached();
    void EndUpdateDataCached();
    void LogGeneratedStatements();
    // Re-reads the rows after a post (TablePostOnReload); a second failure is
    // shown as its own error: the post is done.
    void ReloadAfterPost(TDataSet &DataSet);
    void UpdateNavigator();

    // ---- Edit menu (frmSqlTableEditMenu.cpp)
    void CreateEditMenu();
    // Runs a grid copy with whole texts (vtemAll) and the copy-time option.
    void RunCopy(bool bWholeText, bool bCopyTime, const std::function<void()> &Copy);
    TDataSet &RequireDataSet() const;

    // ---- Table menu (frmSqlTableMenu.cpp)
    void CreateTableMenu();
    void CreateTableToolButtons();
    // The data set of an export: raises without data and while rows are
    // still being read.
    TDataSet &ExportDataSet() const;
    // Runs a writer on a worker under the progress window, the grid kept
    // off the data set meanwhile.
    void RunExport(TDataSet &DataSet, const std::function<void(const TIntervalCallback &)> &fnWrite);
    // Closing during an export cancels it and closes after it has ended:
    // true when one was running.
    bool CancelRunningExport();
    QString DefaultExportFileName(const QString &sExt, bool bWithSchema) const;
    void ExportCsvTsv(bool bCsv);
    void WriteJson(TDataSet &DataSet, const QString &sFileName);
    void ExportStatements(bool bUpdate);
    // The production question (asked again), the data check and the
    // discard question of import and test data; false when refused.
    bool PrepareBulkWrite();

    // ---- Information tabs (frmSqlTableInfo.cpp)
    void CreateInfoTabs();
    void ReloadInformationTab(TSheet Sheet);
    // Raises "SQLを処理中のためこの動作は行えません" while the connection
    // runs a statement.
    void CheckInfoReload() const;
    // The foreign keys of one side: this table's (gridFk) or those referring
    // to it (gridFkPk).
    void ReloadFkGrid(TStringGrid &Grid, bool bReferencedSide);
    void SetupInfoGrid(TStringGrid &Grid, const QStringList &ssTitles);
    // Shows the whole text of a cut cell in the hint window, else hides it.
    void gridInfoMouseMove(TStringGrid &Grid, const QPoint &Pos);
    void DrawInfoCell(TStringGrid &Grid, int nCol, int nRow, const QRect &Rect, bool bSelected);

    // ---- Filter and grid commands
    void CreateFilterControls();
    void CreateGridCommands();
    bool DataSetFilterRecord(const TDataSet &DataSet) const;
    // The filter of a new result set: the runtime reads it from now on.
    void FilterNewDataSet(TDataSet &DataSet);
    void gridDataColEnter();
    // Searches the string grid of an information tab.
    bool FindInGrid(TStringGrid &Grid, const QString &sText, bool bDown, bool bFirst);
    bool FindInData(const QString &sText, bool bDown, bool bFirst);

    TKqExConnection *m_Connection = nullptr;
    QString m_sFullTableName;
    QString m_sObjectType;
    QString m_sLTableName;
    bool m_bIsTableObject = true;
    QString m_sPrimaryKeys;
    int m_nMaxRecords = 0;
    std::unique_ptr<TTableCondition> m_TableCondition;
    std::unique_ptr<TSortKeys> m_SortKeys;
    QPointer<TfrmTableCondition> m_frmTableCondition;
    QString m_sSql;
    std::shared_ptr<TKqExParameters> m_Parameters;
    std::unique_ptr<TDataSet> m_DataSet;
    // The result set a completion replaced, kept until the new one has
    // taken its columns' visibility.
    std::unique_ptr<TDataSet> m_PreviousDataSet;
    std::unique_ptr<TColumnList> m_ColumnList;
    std::unique_ptr<TCommentDictionary> m_dicCaptions;
    int m_nDataSetRecordCount = 0;
    bool m_bBusy = false;
    bool m_bNoClose = false;
    bool m_bTableRefreshBusy = false;
    int m_nTableRefresh_RecNo = -1;
    bool m_bCachedUpdates = false;
    bool m_bUpdateDataCached = false;
    bool m_bProductionConfirmed = false;
    QString m_sPostgreSQL_SavePointName;
    // Holds the connection from the savepoint to the end of the row's write.
    TKqRowWriteFrame m_RowWriteFrame;
    std::unique_ptr<TParsedExpression> m_FilterExpression;
    std::unique_ptr<TDBRuntime> m_FilterRuntime;
    std::unique_ptr<TSoftDeleteVerdict> m_SoftDeleteDisabler;
    QString m_sColorChiceFields;
    qint64 m_nGridDataTitleClick = 0;
    // Set while the window itself is closing: a result set closing then
    // closes nothing more.
    bool m_bDestroying = false;
    bool m_bNumericScale = false;
    TViewTextEventMode m_ViewTextEventMode = vtemShort;
    QString m_sCsvFileName;
    std::array<bool, shCount> m_bLoaded {};
    std::array<QWidget *, shCount> m_Sheets {};
    std::unique_ptr<TDataSource> m_TargetSource;
    std::unique_ptr<TSqlBackgroundFetch> m_Fetch;
    // The previous result set's column widths by field name, and whether it
    // was filtered, noted at a completion for its last steps.
    QHash<QString, int> m_PreviousWidths;
    bool m_bPreviousFiltered = false;
    bool m_bHadPrevious = false;
    // Each load's number: a completion of an earlier load is dropped.
    quint64 m_nLoad = 0;
    // The opening closed the window (Cancel in the condition dialog).
    bool m_bClosedAtOpening = false;
    // The progress window of the export running, and a close asked meanwhile.
    TfrmExportProgress *m_pExportProgress = nullptr;
    bool m_bCloseAfterExport = false;
};

// Registers the table window and the table dialogs with the main window.
void RegisterTableWindows(IMainWindowService &MainWindow);
