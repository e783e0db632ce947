#pragma once

#include "core/DateTimeUtils.h"
#include "script/JValue.h"
#include "shell/KqMdiClientBase.h"
#include "shell/frmConsole.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class QToolButton;
class TCodeAssistEditor;
class TCodeListupList;
class TEditorConfig;
class TSaveTextFileDialog;
class IMainWindowService;
class TfrmSqlEx;

namespace KqScript {
class TKqScriptRunner;
}

// The document window in which scripts (".dms" files) are written, saved and
// run: the script editor above, the read-only console below, its own File,
// Edit and Script menus. Each run has a runner of its own that imports the
// program's "application" object through the main-window seam; the run goes
// on its own thread, so the window stays live and Stop ends any script.
// While a script runs the window does not close: a close stops the script
// and the window closes once the run has ended.
class TfrmScriptEditor : public TfrmKqMdiClientBase
{
    Q_OBJECT
public:
    explicit TfrmScriptEditor(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmScriptEditor() override;

    // Document base.
    bool GetModified() const override;
    QString GetFileName() const override { return m_sFileName; }
    QString GetWindowType() const override { return QStringLiteral("script editor"); }
    // The lines joined with CR LF.
    QString GetEditorText() const override;
    // One undoable edit.
    void SetEditorText(const QString &sText) override;
    bool GetSupportsEditorText() const override { return true; }
    void Save() override { menuFileSaveClick(); }
    QList<QMenu *> DocumentMenus() const override;
    void ShowNew(TKqExConnection *pConnection, const QString &sText) override;
    void OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding) override;
    void FormActivate() override;
    // While a script runs: stops it and keeps the program open.
    bool RefuseProgramEnd() override;
    bool GetSessionRecord(TDocumentSessionRecord &Record) const override;
    void SetSessionRecord(const TDocumentSessionRecord &Record) override;

    const QString &FileName() const { return m_sFileName; }
    TDateTime FileTS() const { return m_dtFileTS; }

    // Loads the file (encoding none: detected) as the unmodified script.
    // Raises what the load raised, the window left as it was.
    void OpenDocument(const QString &sFileName, const TEncoding *pEncoding);
    void RunScript();
    void StopScript();
    bool IsRunning() const;
    void UpdateCaretPosLabel();
    void CommentoutSelText();
    void UncommentoutSelText();
    void IndentSelText();
    void UnindentSelText();
    // The keyword candidates of a code-assist request.
    void memoScriptCodeListup(TCodeListupList &CodeList, const QStringList &ssPrefixes);

    // What the window's script object works on.
    KqScript::TJObjectPtr CreateScriptObject();
    QStringList ScriptLines() const;
    void SetScriptLines(const QStringList &ssLines, bool bModified);
    void Undo();
    void Redo();

    // The save-as dialog; tests put a scripted one in its place.
    std::unique_ptr<TSaveTextFileDialog> SaveDialog;
    // Whether Shift is held (tests answer it).
    std::function<bool()> ShiftDown;

    TCodeAssistEditor *memoScript = nullptr;
    QPlainTextEdit *memoConsole = nullptr;
    QMenu *pmConsole = nullptr;
    QToolBar *ToolBar = nullptr;
    QComboBox *cmbTargetForm = nullptr;
    QWidget *pnlSearch = nullptr;
    QLabel *lbKeyMacroRecording = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *TimerKeyMacro = nullptr;

    QMenu *menuFile = nullptr;
    QMenu *menuEdit = nullptr;
    QMenu *menuScript = nullptr;
    QAction *menuFileSave = nullptr;
    QAction *menuFileSaveAs = nullptr;
    QAction *menuFileFileExt = nullptr;
    QAction *menuEditCut = nullptr;
    QAction *menuEditCopy = nullptr;
    QAction *menuEditPaste = nullptr;
    QAction *menuEditKeyMacroStartStop = nullptr;
    QAction *menuScriptRun = nullptr;
    QAction *menuScriptStop = nullptr;
    QToolButton *btRun = nullptr;
    QToolButton *btStop = nullptr;

protected:
    void closeEvent(QCloseEvent *pEvent) override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void CreateControls();
    // ApplyForm and the theme's background, then shown.
    void FormShow();
    // Activation and deactivation as the MDI area reports them.
    void WatchMdiActivation();
    void FormDeactivate();
    void CreateMenus();
    void CreateEditMenu();
    void CreateToolBar();
    void LoadPictures();
    QAction *AddCommand(QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
        std::function<void()> fnClick);
    TfrmSqlEx *Main() const;

    void menuFileSaveClick();
    void menuFileSaveAsClick();
    void menuScriptRunClick();
    void menuEditFindClick();
    void menuEditReplaceClick();
    void menuEditJumpClick();
    void menuEditKeyMacroStartStopClick();
    void menuEditPlayKeyMacroClick();
    void btSearchPanelCloseClick();
    void RunEditCommand(int nCommand);
    void ChangeCaretLine(const std::function<QString(const QString &)> &fnLines,
        const std::function<std::pair<QString, int>(const QString &)> &fnLine);

    void ScriptStarted();
    void ScriptDone();
    void ScriptError(int nLine, const QString &sMessage);
    void ScriptOutput(const QString &sText);
    void SetRunState(bool bRunning);

    void CheckFileChanged();
    void FillTargetForms();
    bool FormCloseQuery();
    void ApplyEditorConfig();
    void Timer1Timer();
    QString LineBreak() const;

    QString m_sFileName;
    TDateTime m_dtFileTS = -1.0;
    std::unique_ptr<TEditorConfig> m_EditorConfig;
    // The runner of the current run; freed after its end.
    std::unique_ptr<KqScript::TKqScriptRunner> m_Runner;
    // The windows of the target list after its first entry.
    QList<QPointer<TfrmKqMdiClientBase>> m_lstTargets;
    // A close came during a run: the window closes when it ends.
    bool m_bCloseAfterRun = false;
    // Stands while a script runs: the script's console stays uncovered.
    std::optional<TfrmConsole::TAutoShowHold> m_ConsoleHold;
    bool m_bCaretLabelQueued = false;
    bool m_bActivationWatched = false;
};

// Registers the window as the maker of "script editor" documents.
void RegisterScriptEditorDocument(IMainWindowService &MainWindow);
