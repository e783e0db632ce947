#pragma once

#include "dbtools/PLSQLDebug.h"
#include "dbtools/ProcedureInfo.h"
#include "dbtools/StoredProcParams.h"
#include "editor/ConnectionFunctionHint.h"
#include "shell/KqMdiClientBase.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class IMainWindowService;
class TCodeAssistEditor;
class TDataSet;
class TDataSource;
class TEncoding;
class TKVDBGrid;
class TKqStoredProc;
class TSPParamList;
class TSPParamListOverloads;
class TSaveTextFileDialog;
class TSqlStoredProcThread;
class TCodeListupList;
class TfrmFunctionHint;

// The document window that runs one stored procedure or function of a
// connection: one overload's parameters as rows, a run on the connection's
// stored-procedure thread, the output values and the returned result set,
// and its export to CSV/TSV or a workbook. Its source page edits the
// procedure's source units and applies them to the database.
class TfrmSqlStoredProc : public TfrmKqMdiClientBase, public TConnectionFunctionHintTarget
{
    Q_OBJECT
public:
    explicit TfrmSqlStoredProc(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmSqlStoredProc() override;

    QString GetWindowType() const override { return QStringLiteral("stored procedure launcher"); }
    TKqExConnection *TabConnection() const override { return m_Connection; }
    QString FullStoredProcName() const override { return m_sFullStoredProcName; }
    QList<QMenu *> DocumentMenus() const override;
    // The main window opens the tree's procedure node this way, with the
    // overload id in place of the object type.
    void ShowTable(TKqExConnection *pConnection, const QString &sFullName, const QString &sOverloadId) override
    {
        ShowEx(pConnection, sFullName, sOverloadId);
    }
    void FormActivate() override;
    // A busy run is cancelled and the window closes once it has ended, so it
    // never keeps a connection that is going away.
    void ConnectionClosing(TKqExConnection &Connection) override;
    void TargetClose() override { CloseResultSet(); }

    const QString &StoredProcName() const { return m_sFullStoredProcName; }
    TKqExConnection *Connection() const { return m_Connection; }
    bool BusySql() const { return m_bBusySql; }
    int SPParamListIdx() const { return m_nSPParamListIdx; }
    int OverloadCount() const;
    const TSPParamRows &ParamRows() const { return m_Rows; }
    const std::vector<std::unique_ptr<TProcedureInfo>> &SourceUnits() const { return m_lstProcedureInfo; }
    int SourceProcedureIdx() const { return m_nSourceProcedureIdx; }

    // Opens the window on a procedure; raises TKqDBException
    // "プロシージャに問題があります。" when it has no parameter list.
    void ShowEx(TKqExConnection *connTarget, const QString &sFullStoredProcName, const QString &sOverloadId);
    void SelectParamList(int nSelectedIdx);
    void ReadParam();
    void ApplyParam();
    void ParamValidate();
    void ConfirmProductionDatabase();
    void RunProcedure(bool bQuery);
    void StoredProcComplateEvent(
        QObject *Sender, TSqlStoredProcThread &SqlStoredProcThread, TDataSet *DataSet, const QString &sErrorMessage);
    void CloseResultSet();

    void menuStoredProcRunClick();
    void menuStoredProcRunQueryClick();
    void menuStoredProcRunCancelClick();
    void menuStoredProcArgListPrevClick();
    void menuStoredProcArgListNextClick();
    void menuStoredProcClick();
    void menuStoredProcExportClick();
    void menuStoredProcToExcelClick();
    void menuStoredChangeOrientationClick();
    // The result set written to a CSV (or, for ".tsv", TSV) file in the
    // encoding, CR LF line breaks, on a worker under the progress window.
    void ExportResultSet(const QString &sFileName, const TEncoding *pEncoding);

    // ---- Source page (frmSqlStoredProcSource.cpp)

    // Reads the source of every unit, or of the selected one, through the
    // source connection; "SQLを処理中のためこの動作は行えません。" while it is
    // busy. The lines that remain keep their marks.
    void ReloadSource(bool bAll);
    // What the editor's text creates (see CheckPLSQL in StoredProcSource.h).
    bool CheckPLSQL(QString &sTypeName, QString &sSchemaName, QString &sProcName);
    // Lists the compile errors of the unit the editor's text creates (Oracle
    // only); a failing query leaves the panel as it is.
    void ShowPLSQLError();
    void ClosePLSQLError();
    TDataSet *ErrorListDataSet() const;
    void SetErrorListDataSet(std::unique_ptr<TDataSet> DataSet);
    void CommentoutSelText();
    void UncommentoutSelText();
    void menuStoredProcApplySourceClick();
    void SpeedButton1Click();
    void cmbSourceProceduresChange(int nIndex);
    void pageMainChange();
    void gridErrorListDblClick();
    void btResultSetCloseClick();
    // The marks of an editor line (bits of TSourceLineMark); they move with
    // the line as the text is edited.
    int LineMark(int nLine) const;
    void SetLineMark(int nLine, int nMark);
    QList<int> EditorLineMarks() const;
    // While a debugger runs, its own connection reads the sources (the
    // window's connection is busy running the procedure); null otherwise.
    void SetDebugConnection(TKqExConnection *pConnection) { m_DebugConnection = pConnection; }

    // ---- PL/SQL debugging (frmSqlStoredProcDebug.cpp)

    TPLSQLDebug *PLSQLDebug() const { return m_PLSQLDebug.get(); }
    TPlsqlDebugContinue NextDebuggerCommand() const { return m_nNextDebuggerCommand; }
    const QStringList &LastBreakVarValues() const { return m_ssLastBreakVarValues; }
    // The window waits at a stop for the user's answer.
    bool AtStop() const { return m_pStopLoop != nullptr; }
    // The engine's handlers: a stop, and setting the breakpoints anew.
    void PLSQLBreakEvent(TPLSQLDebug &PLSQLDebug, TPlsqlReason Reason, TPlsqlDebugContinue &Continue);
    void PLSQLSettingBreakpointEvent(TPLSQLDebug &PLSQLDebug);
    // Appends the names and types of the variables visible at nCurretPos.
    void parsePlsqlVars(const QString &sSql, int nStart, int nEnd, int nCurretPos, QStringList &ssVarList,
        QStringList &ssVarTypes);
    void ShowVarList(bool bShow);
    // The variable list's lines as "name=value".
    QStringList VarListLines() const;
    // The row's value differs from the previous stop's (drawn bold in
    // orange-red).
    bool VarListRowChanged(int nRow) const;
    // Assigns the row's edited value in the target.
    void vleVarListValidate(int nRow);
    void memoSourceGutterClick(int nLine);
    // Whether a line shows the gutter mark 1 to 4.
    bool memoSourceTGutterObjects1CheckLine(int nLine) const { return GutterMarkOfLine(nLine) == 1; }
    bool memoSourceTGutterObjects2CheckLine(int nLine) const { return GutterMarkOfLine(nLine) == 2; }
    bool memoSourceTGutterObjects3CheckLine(int nLine) const { return GutterMarkOfLine(nLine) == 3; }
    bool memoSourceTGutterObjects4CheckLine(int nLine) const { return GutterMarkOfLine(nLine) == 4; }
    int GutterMarkOfLine(int nLine) const;
    // The editor line (from 0) is where the target stopped.
    bool IsStopLine(int nLine) const;
    void ckPLSQLDebugClick();
    void tmDebuggerDisposeTimerTimer();
    void menuStoredProcStepInClick();
    void menuStoredProcStepOverClick();
    void menuStoredProcStepOutClick();

    // ---- Edit menu (frmSqlStoredProcEdit.cpp)

    void menuEditClick();
    // Runs the window's command of a replayed user key-macro entry (-1 to
    // -12, by its low byte).
    void memoSourceUserKeyMacroCommand(int nCommand, bool &bHandled);
    void menuEditFindSourceClick();
    void menuEditFindSourceNextClick(bool bBackwards);
    void menuEditReplaceClick();
    void menuEditJumpClick();
    void menuEditKeyMacroStartStopClick();
    void menuEditPlayKeyMacroClick();
    void btSearchPanelCloseClick();
    void memoSourceCodeListup(TCodeListupList &CodeList, const QString &sPrefix, const QStringList &ssPrefixes);

    // ---- Function hint (frmSqlStoredProcHint.cpp)

    void ShowFunctionHint() override;
    void ShowFunctionHint(int nPosition);
    TCodeAssistEditor *FunctionHintEditor() const override { return memoSource; }
    const QString &HintFunctionName() const { return m_sHintFunctionName; }
    int HintFunctionOverloadNo() const { return m_nHintFunctionOverloadNo; }
    void SetHintFunctionOverloadNo(int nNo) { m_nHintFunctionOverloadNo = nNo; }
    TfrmFunctionHint *FunctionHintWindow() const;
    bool FunctionHintVisible() const;

    // Toolbar.
    QToolButton *btRun = nullptr;
    QToolButton *btRunQuery = nullptr;
    QToolButton *btCancel = nullptr;
    QToolButton *btExport = nullptr;
    QToolButton *btExcel = nullptr;
    QToolButton *btOrientation = nullptr;
    QToolButton *btArgListPrev = nullptr;
    QToolButton *btArgListNext = nullptr;
    QToolButton *btStepIn = nullptr;
    QToolButton *btStepOver = nullptr;
    QToolButton *btStepOut = nullptr;
    QLineEdit *txElapsed = nullptr;
    QLineEdit *txRowCount = nullptr;
    QCheckBox *ckDebug = nullptr;
    QLabel *lbKeyMacro = nullptr;
    // Pages: parameters, result set, source.
    QTabWidget *pcMain = nullptr;
    QWidget *tsParams = nullptr;
    QWidget *tsResult = nullptr;
    QWidget *tsSource = nullptr;
    QScrollArea *sbParams = nullptr;
    TKVDBGrid *gridData = nullptr;
    TDataSource *dsTarget = nullptr;
    QComboBox *cmbSourceProcedures = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *btApplySource = nullptr;
    TCodeAssistEditor *memoSource = nullptr;
    QSplitter *splSource = nullptr;
    QWidget *pnlSearch = nullptr;
    QToolButton *btSearchNext = nullptr;
    QToolButton *btSearchPrev = nullptr;
    QToolButton *btSearchPanelClose = nullptr;
    QWidget *pnlErrorList = nullptr;
    TKVDBGrid *gridErrorList = nullptr;
    TDataSource *dsErrorList = nullptr;
    QToolButton *btResultSetClose = nullptr;
    QTimer *Timer_PeriodSqlAssist = nullptr;
    QSplitter *splVarList = nullptr;
    QTableWidget *vleVarList = nullptr;
    QTimer *tmDebuggerDisposeTimer = nullptr;
    // The export's save dialog (a test may put a scripted one in its place).
    TSaveTextFileDialog *ExportSaveDialog = nullptr;
    // Menu.
    QMenuBar *MainMenu = nullptr;
    QMenu *menuEdit = nullptr;
    QMenu *menuEditConvert = nullptr;
    QAction *menuEditUndo = nullptr;
    QAction *menuEditRedo = nullptr;
    QAction *menuEditCut = nullptr;
    QAction *menuEditCopy = nullptr;
    QAction *menuEditPaste = nullptr;
    QAction *menuEditFindSource = nullptr;
    QAction *menuEditFindSource_Next = nullptr;
    QAction *menuEditFindSource_Prev = nullptr;
    QAction *menuEditReplace = nullptr;
    QAction *menuEditJump = nullptr;
    QAction *menuEditCommentout = nullptr;
    QAction *menuEditUncommentout = nullptr;
    QAction *menuEditKeyMacroStartStop = nullptr;
    QAction *menuEditPlayKeyMacro = nullptr;
    QMenu *menuStoredProc = nullptr;
    QAction *menuStoredProcRun = nullptr;
    QAction *menuStoredProcRunQuery = nullptr;
    QAction *menuStoredProcRunCancel = nullptr;
    QAction *menuStoredProcStepIn = nullptr;
    QAction *menuStoredProcStepOver = nullptr;
    QAction *menuStoredProcStepOut = nullptr;
    QAction *menuStoredProcArgListPrev = nullptr;
    QAction *menuStoredProcArgListNext = nullptr;
    QAction *menuStoredChangeOrientation = nullptr;
    QAction *menuStoredProcExport = nullptr;
    QAction *menuStoredProcToExcel = nullptr;
    QAction *menuStoredProcApplySource = nullptr;
    // The five controls of each parameter row.
    std::vector<QLineEdit *> m_txxParamName;
    std::vector<QComboBox *> m_cbxParamType;
    std::vector<QComboBox *> m_cbxParamIO;
    std::vector<QCheckBox *> m_ckxParamIsNULL;
    std::vector<QLineEdit *> m_txxParamValue;

protected:
    void closeEvent(QCloseEvent *pEvent) override;
    // The source editor's keys and focus: the function hint and Esc.
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void FormCreate();
    void CreateToolbarAndMenu(QWidget *pToolbar);
    void CreatePages();
    void ApplyGridSettings();
    bool FormCloseQuery();
    void FormClose();
    void SetCommandState(const TStoredProcCommandState &State);
    void BuildRows();
    // Shows the model's rows in their controls.
    void ShowRows();
    void txParamNameChange(int i);
    void cbParamIOChange(int i);
    void ckParamIsNULLClick(int i);
    void BuildSourceUnits();
    void CreateSourcePage();
    void CreateEditMenu();
    // The connection the sources are read through.
    TKqExConnection &SourceConnection() const;
    // Puts a text with its line marks into the editor, unmodified.
    void SetEditorSource(const QStringList &ssLines, const QList<int> &Marks);
    void SetApplyEnabled(bool bEnabled);
    // The end of a run, with its result set or its error.
    void RunCompleted(TDataSet *DataSet, const QString &sErrorMessage);
    // The debug run's parts of the run start.
    void DebugCompile();
    bool StartDebuggerEngine();
    void CreateDebugParts();
    // Shows the gutter marks of every line anew.
    void UpdateGutterMarks();
    void SetDebuggerCommand(TPlsqlDebugContinue Command);
    void UpdateDebugCommands();
    void memoSourceChange();
    // Changes the selected lines, or else the caret line, which moves the
    // caret by the shift its old text gives (none: the line stays selected).
    void ChangeSelectedLines(const std::function<QString(const QString &)> &fnChange,
        const std::function<int(const QString &)> &fnCaretShift);
    // The conversion and comment commands, each with its key-macro number.
    void RunEditCommand(int nCommand);
    // The key of the stored title values.
    QString StoredProcKey() const;
    void ReadDbmsOutput();
    TSPParamList *SelectedList() const { return m_SPParamList.get(); }

    QString m_sFullStoredProcName;
    QString m_sOverloadId;
    int m_nSourceProcedureIdx = 0;
    TKqExConnection *m_Connection = nullptr;
    std::unique_ptr<TSPParamListOverloads> m_SPParamListOverloads;
    std::shared_ptr<TSPParamList> m_SPParamList;
    int m_nSPParamListIdx = 0;
    bool m_bBusySql = false;
    bool m_bSourceLoaded = false;
    quint32 m_nStartTickCount = 0;
    int m_nParamCount = 0;
    std::unique_ptr<TKqStoredProc> sprTarget;
    std::unique_ptr<TDataSource> m_TargetSource;
    std::vector<std::unique_ptr<TProcedureInfo>> m_lstProcedureInfo;
    TSPParamRows m_Rows;
    // The connection closed during a run: the window closes at its end.
    bool m_bCloseAfterRun = false;
    // Filled while rows are shown, so the shown values raise no events.
    bool m_bShowingRows = false;
    TKqExConnection *m_DebugConnection = nullptr;
    std::unique_ptr<TDataSource> m_ErrorListSource;
    std::unique_ptr<TDataSet> m_ErrorListDataSet;
    // The editor's text is being replaced: no change event.
    bool m_bSettingSource = false;
    std::unique_ptr<TPLSQLDebug> m_PLSQLDebug;
    TPlsqlDebugContinue m_nNextDebuggerCommand = pdcSleep;
    QStringList m_ssLastBreakVarValues;
    // The wait at a stop; the user's answers end it.
    QEventLoop *m_pStopLoop = nullptr;
    // The variable list is being filled: no validation.
    bool m_bFillingVarList = false;
};

// Registers the database-tool windows with the main window.
void RegisterDbToolsWindows(IMainWindowService &MainWindow);
