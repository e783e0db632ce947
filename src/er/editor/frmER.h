#pragma once

#include "er/editor/ERDiagramMenu.h"
#include "er/editor/ERDocumentFile.h"
#include "er/editor/ERMenuRules.h"
#include "er/editor/ERMouseEditor.h"
#include "er/editor/ERPageTabs.h"
#include "er/editor/ERUndoManager.h"
#include "er/model/ERTypes.h"
#include "shell/KqMdiClientBase.h"

#include <QDateTime>
#include <QImage>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QDropEvent;
class QProgressBar;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QAbstractScrollArea;
class QSlider;
class QTabBar;
class QTimer;
class QToolButton;
class IERAiModifyHost;
class IERCommandHost;
class TERAiModify;
class QActionGroup;
class TERDocument;
class TERObject;
class TERObjectCommands;
class TSaveTextFileDialog;
class TfrmProperty;
class TfrmSqlEx;
class TSqlExItemTB;
class IMainWindowService;

// The ER diagram window: one document drawn page by page into an image at
// the current zoom, the file it edits kept locked, and snapshot undo.
class TfrmER : public TfrmKqMdiClientBase, public IERUndoView, public TERMouseState
{
    Q_OBJECT
public:
    explicit TfrmER(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmER() override;

    // --- Document window ---
    QString GetWindowType() const override { return QStringLiteral("er editor"); }
    bool GetModified() const override;
    QString GetFileName() const override { return m_sFileName; }
    void Save() override;
    QList<QMenu *> DocumentMenus() const override;
    // A new diagram from the template file of the options; the text
    // "property" asks for the document's properties first.
    void ShowNew(TKqExConnection *pConnection, const QString &sText) override;
    void OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding) override;
    bool GetSessionRecord(TDocumentSessionRecord &Record) const override;
    void SetSessionRecord(const TDocumentSessionRecord &Record) override;
    void FormActivate() override;
    // Moves the cut, copy and paste shortcuts to Ctrl+Shift, so that the
    // plain keys act in another window (the property window), and disables
    // the Edit menu.
    void FormDeactivate();
    // Gives the plain cut, copy and paste keys and the Edit menu back, as on
    // activation; the property window calls it when it loses the focus.
    void RestoreEditKeys();

    // --- Document ---
    void NewDocument();
    // Loads text lines into a document (this window's own or another).
    void OpenDocument(const QStringList &ssContents, TERDocument &Document, const QString &sFileNameOptional,
        bool bShowMessage);
    // Opens and loads a file; with a window, the window keeps the file
    // locked while it edits it. Errors go to the caller; a window whose load
    // failed is closed unasked.
    static void OpenDocument(const QString &sFileName, TERDocument &Document, TfrmER *frmER, bool bRegistReacent);
    static void SaveDocument(QStringList &ssContents, TERDocument &Document, TERSaveMode SaveMode);
    static void SaveDocument(const QString &sFileName, TERDocument &Document, TfrmER *frmER);
    // --- Document text: what scripts and the MCP service read and replace ---
    // The whole document in its complete save form, lines joined by CR LF.
    QString GetSourceText();
    // The document text with a unified diff applied in the strict form; the
    // document is not changed. Raises the patch's EPatchError.
    QString GetPatchedSourceText(const QString &sPatch);
    // Replaces the whole diagram by the text as one undo step, the page shown
    // kept when the text has it. A text that defines no page, or fails to
    // load, raises with the diagram, its history, page and modified flag as
    // they were. Read-only mode is the caller's to check.
    void SetSourceText(const QString &sText, const QString &sUndoCaption);
    // The DDL script of a document. With bShowDialog through the DDL dialog
    // (options kept in the document, ERUndoManager recording that step when
    // given; empty when cancelled), else from the generator with the
    // document's options over every object. With bSqlEditor the script also
    // opens in a new SQL editor that runs all its statements with the
    // document's statement separator.
    static QString CreateDDL(TERDocument &Document, TERUndoManager *ERUndoManager, bool bShowDialog, bool bSqlEditor);
    // Empties the window's document and loads the text lines into it (the
    // format warning and the read-only question shown, no file name), marks
    // it modified and shows its pages' tabs. The history stays as it is.
    void LoadSourceLines(const QStringList &ssLines);
    // The window's file name alone: no load, lock or caption change.
    void SetFileName(const QString &sFileName) { m_sFileName = sFileName; }
    bool GetReadOnly() const;
    void SetReadOnly(bool bReadOnly);
    void CaptionSetting();
    void ShowModalERPoperty();
    bool IsAbsolutePath(const QString &sPath) const;
    QString PathToRelative(const QString &sPath) const;
    QString PathToAbsolute(const QString &sPath) const;

    // --- Commands ---
    void menuFileSaveClick();
    void menuFileSaveAsClick();
    void menuEditUndoClick();
    void menuEditRedoClick();
    // Edits the document's user domains; OK is one undo step.
    void menuEREditDmainClick();
    void menuEREditCommonAttributesClick();
    // The entity list; afterwards a writable document is marked modified
    // with one undo step, edited or not.
    void menuEditListEntityClick();
    // Adds the entities, views and subtypes whose names or tag hold a
    // keyword to the selection and tells how many were added.
    void menuEditSelectFromKeywordClick();
    // The shape palette below the sender; a chosen shape becomes the
    // editing mode with its prompt.
    void menuEditAddShapeRectangleClick(QWidget *pSender);
    // The pages the selected entities, views and subtypes stand on.
    void popmenuObjAssignPageClick();
    // Renders the current page into a bitmap file and asks the desktop to
    // show it as the wallpaper.
    void menuERSetWallpaperClick();
    // Marks or unmarks the caption as modified.
    void ModifiedCheckTimerTimer();

    // --- View ---
    void Fit();
    // Lays out only these objects (a drag step's moved boxes and lines).
    void FitObjects(const QList<TERObject *> &Objects);
    void Draw(bool bDraftMode, bool bDrawFullArea);
    // Redraws only this part of the page (paint-box pixels) within the view,
    // as a drag step needs: the view without the Moving objects is kept from
    // the drag's first step (drawn anew when the view, the mode or the
    // objects change), and each step puts it back there and draws the
    // Moving objects over it.
    void DrawArea(bool bDraftMode, const QRect &Area, const QList<TERObject *> &Moving);
    void SettingBitmapSize();
    int GetScale() const override;
    void SetScale(int nScale) override;
    void ScrollBy(int nDeltaX, int nDeltaY);
    int GetScrollPosH() const override;
    void SetScrollPosH(int nPos) override;
    int GetScrollPosV() const override;
    void SetScrollPosV(int nPos) override;
    QString GetCurrentPage() const override;
    void SetCurrentPage(const QString &sPage) override;
    void UpdateTabInterface() override;
    void RebuildTabInterface();
    void ResizeTabInterface();
    // A wheel turn over the diagram: angle delta in eighths of a degree.
    void ERScrollBoxMouseWheel(Qt::KeyboardModifiers Shift, Qt::MouseButtons Buttons, int nWheelDelta);
    void HorizontalWheel(int nDelta);
    // --- Selection and the property window ---
    // The object under a paint-box pixel: a selected relationship's handles
    // first, then every object in list order; -1 for none.
    int GetXYObjectIdx(int nX, int nY) const;
    // Mouse and keys on the diagram go to the editing controller (paint-box
    // pixels).
    void imgERAreaMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int nX, int nY);
    void imgERAreaMouseMove(Qt::KeyboardModifiers Shift, int nX, int nY);
    void imgERAreaMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int nX, int nY);
    void imgERAreaDblClick();
    // True when the key was used up.
    bool FormKeyDown(int nKey, Qt::KeyboardModifiers Shift);
    // Ctrl+Shift+Alt+click shows the drawing rate.
    void GradationBox1MouseDown(Qt::KeyboardModifiers Shift);
    // A table or view of a database tree node dropped on the diagram.
    void AddEntityFromTable(TKqExConnection &Connection, const QString &sFullTableName, bool bView, int nX, int nY);
    TERMouseEditor &MouseEditor() { return *m_MouseEditor; }
    void popmenuObjPropertyClick();
    int SelectedIdx() const { return m_nSelectedIdx; }
    TfrmProperty &PropertyWindow() { return *m_frmProperty; }
    // A pinch: its state and the finger distance relative to its start.
    void PinchGesture(Qt::GestureState State, double dTotalScaleFactor);
    // The page tab moved by a drag.
    void TabInterfaceTabMove(int nFrom, int nTo);
    // --- Page commands: on the page of the selected tab ---
    // Add and delete follow read-only mode; the property item stays.
    void popmenuTabPopup();
    // The page dialog until a new name closes it: one undo step, also when
    // cancelled.
    void popmenuTabAddClick();
    // Refused for the last page and a page that still holds objects.
    void popmenuTabDelClick();
    // The page's name, paper, display level and colour; a read-only diagram
    // shows them and changes nothing.
    void menuERPagePropertyClick();
    void popmenuTabPropertyClick();
    // The screen's pixels per inch that the view draws at.
    int PixelsPerInch() const;

    TERDocument &Document() { return *m_Document; }
    TERUndoManager &UndoManager() { return *m_ERUndoManager; }
    const QImage &Bitmap() const { return m_Bitmap; }
    bool IsFileLocked() const { return m_FileStream.IsLocked(); }
    QString DefaultCaption() const { return m_sDefaultCaption; }

    // Controls other code and tests reach.
    QWidget *pnlToolbar;
    QToolButton *btModeNormal;
    QToolButton *btModeSelect;
    QToolButton *btModeAddEntity;
    QToolButton *btModeAddRelation;
    QToolButton *btModeAddComment;
    QToolButton *btModeAddView;
    QToolButton *btModeAddSubtype;
    QToolButton *btModeAddLine;
    QToolButton *btModeAddShape;
    QToolButton *btModeAddImage;
    QToolButton *btListEntity;
    QToolButton *SpeedButton5;
    QToolButton *btCut;
    QToolButton *btCopy;
    QToolButton *btPaste;
    QToolButton *btUndo;
    QToolButton *btRedo;
    QSlider *trScale;
    QLabel *lbScale;
    QLabel *Label1;
    TERPageTabBar *TabInterface;
    QToolButton *btTabList;
    TERPageTabList *lstTabList;
    QPushButton *btUnlockEdit;
    // The prompt of an editing mode.
    QLabel *pnlMessage;
    QAbstractScrollArea *ERScrollBox;
    QWidget *imgERArea;
    QTimer *ModifiedCheckTimer;
    // Keeps a drag going (edge scrolling) while the mouse rests.
    QTimer *MouseMoveTimer;
    // The drawing rate while dragging, hidden until asked for.
    QLabel *txFps;
    QMenu *menuFile;
    QMenu *menuEdit;
    QAction *menuFileSave;
    QAction *menuFileSaveAs;
    QAction *menuEditUndo;
    QAction *menuEditRedo;
    QAction *menuEditSelectFromKeyword;
    QAction *menuEditListEntity;
    QMenu *menuER;
    QAction *menuEREditDmain;
    QAction *menuEREditCommonAttributes;
    QAction *menuERSetWallpaper;
    // The save dialog; a test may put a scripted one in its place.
    std::unique_ptr<TSaveTextFileDialog> SaveDialog;
    // Whether Shift is held; a test may answer it.
    std::function<bool()> m_ShiftDown;
    // The picture file of an added image; none when cancelled. A test may
    // answer it.
    std::function<std::optional<QString>()> ImageOpenDialog;
    // The connection of the last table dropped from the database tree.
    TKqExConnection *m_Connection = nullptr;
    // Their commands come with the clipboard; the shortcuts move with activation.
    QAction *menuEditCut;
    QAction *menuEditCopy;
    QAction *menuEditPaste;
    QMenu *popmenuObj;
    QAction *popmenuObjProperty;
    QAction *popmenuObjAssignPage;
    QAction *menupopObjEditListEntity;
    QMenu *popmenuTab;
    QAction *popmenuTabAdd;
    QAction *popmenuTabDel;
    QAction *popmenuTabProperty;
    QMenu *menuERPage;
    QAction *menuERPageAdd;
    QAction *menuERPageDel;
    QAction *menuERPageProperty;
    QAction *popmenuERPageProperty;

    // --- Object pop-up, edit-menu and add commands (frmERCommands.cpp) ---
    TERObjectCommands &Commands() { return *m_Commands; }
    // Sets the pop-up's and the edit menu's items as they open.
    void popmenuObjPopup();
    void menuEditClick();
    // Deletes the selection as the pop-up's item does (the Delete key).
    void popmenuObjDelClick();
    // Enters the relationship mode, or leaves a relationship half drawn.
    void menuEditAddRelationClick();
    // The table editor of the one selected entity on the window's connection.
    void popmenuEntityOpenTableClick();
    // Whether the clipboard holds objects of a diagram.
    bool CheckPastable() const;
    QToolButton *btFind;
    QMenu *menuEditAdd;
    QMenu *popmenuRelLineMode;
    QMenu *popmenuRelTermPos;
    QAction *menuFileFileExt;
    QAction *menuEditFindAttributeCancel;

    // --- Page picture, print and PDF (frmERPrint.cpp) ---
    // The current page as a picture on the clipboard: a bitmap, or a
    // drawing (SVG beside the same picture as PNG).
    void menuEditCreateBitmapClick();
    void menuFilePrintClick();
    void menuFilePDFClick();
    QToolButton *SpeedButton6;
    // The printer dialog: whether to print on the printer given. A test
    // may answer it.
    std::function<bool(QPrinter &)> PrintDialog;
    std::unique_ptr<TSaveTextFileDialog> PdfSaveDialog;

    // --- The diagram menu and the AI assistant (frmERMenuER.cpp) ---
    // Sets the diagram menu's checks and items as it opens.
    void menuERClick();
    void menuERLockEditClick();
    void menuERUnlockEditClick();
    void menuERCreateDDLClick();
    // The synchronisation of the diagram from the database selected in the
    // main window's tree.
    void menuERResyncClick();
    // The entity definitions of the diagram as a workbook, site or Markdown
    // files, and as CSV files; the diagram is not changed.
    void menuERTableSpecificationClick();
    void CSVC1Click();
    void menuEREstimateRelationClick();
    // Asks the AI assistant to change the diagram; the answer comes back
    // while the window stays usable.
    void menuERModifyAIClick();
    void menuERAiLogicalNameClick();
    void btAiPulldownClick();
    void btTaskCancelClick();
    // Empties the document and loads the lines as this window's file, the
    // page shown kept when the lines have it. Raises when they do not load.
    void LoadDocumentLines(const QStringList &ssLines);
    TERDiagramCommands &DiagramCommands() { return *m_DiagramCommands; }
    TERAiModify &AiModify() { return *m_AiModify; }
    QAction *menuERLockEdit;
    QAction *menuERUnlockEdit;
    QMenu *menuERViewLevel;
    QMenu *menuERFormat;
    QAction *menuERFormatIDEF1X;
    QAction *menuERFormatIE;
    QAction *menuERUseNondependenceDashLine;
    QAction *menuERDrawLName;
    QMenu *menuERDecodeDomain;
    QAction *menuERNonAttributesRelationToRed;
    QAction *menuERShowPageoutRelation;
    QAction *menuERShowCommonAttributes;
    QAction *menuERManagerProperty;
    QAction *menuERCreateDDL;
    QAction *menuERResync;
    QAction *menuERTableSpecification;
    QAction *CSVC1;
    QAction *menuEREstimateRelation;
    QMenu *menuERAi;
    QAction *menuERModifyAI;
    QAction *menuERAiLogicalName;
    QMenu *popmenuAI;
    QAction *popmenuERModifyAI;
    QAction *popmenuERAiLogicalName;
    QToolButton *btAiAssistant;
    QToolButton *btAiPulldown;
    // The task panel of a running AI request.
    QWidget *pnlTask;
    QLabel *lbTask;
    QProgressBar *TaskProgressBar;
    QProgressBar *TaskActivityIndicator;
    QPushButton *btTaskCancel;

protected:
    void closeEvent(QCloseEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    friend class TERWindowMouseView;
    // IERUndoView
    QStringList UndoDocumentText() override;
    void ReloadUndoText(const QStringList &ssText) override;
    void SetUndoModified(bool bModified) override;

    void CreateControls();
    // Shows the prompt of an editing mode; an empty text hides it.
    void ShowModeMessage(const QString &sText);
    void CreateMenus();
    // The tab strip's pop-up, the ER menu's page submenu and the page item
    // of the diagram's pop-up.
    void CreatePageMenus();
    bool FormCloseQuery();
    bool ShiftDown() const;
    void ShowPaperSize();
    // Cut, copy and paste on the modifier given plus X, C and V.
    void SetClipboardShortcuts(Qt::KeyboardModifiers Modifiers);
    void SetStatusText(int nPanel, const QString &sText);
    void TabInterfaceChange();
    // Shows the page of a tab (-1: of the selected tab) without selecting it.
    void ShowTabPage(int nIdx);
    void btTabListClick();
    void ApplyReadOnlyButtons();
    // Reads the document again from the kept file.
    void ReloadFromFile();
    // The load of a file or text failed: the window is closed unasked.
    void CloseAfterLoadError();
    void PaintArea(QPainter &Painter);
    // The page's pixels the scroll box shows.
    QRect VisibleArea() const;
    // Draws the page into the bitmap, under the clip when one is given, with
    // the objects Drawn accepts (all without it).
    void PaintPage(bool bDraftMode, const std::optional<QRect> &Clip,
        const std::function<bool(const TERObject &)> &Drawn = {});
    // Draws these objects alone over the bitmap, under the clip.
    void PaintObjects(bool bDraftMode, const QRect &Clip, const QSet<const TERObject *> &Objects);
    TfrmSqlEx *Main() const;
    void CreateMouseEditor();
    // Paint-box pixels of a point of the scroll box's viewport.
    QPoint PaintBoxPoint(const QPointF &Pos) const;
    // The table node a drag from the main window's database tree carries;
    // none for anything else or while the diagram is read-only.
    TSqlExItemTB *DroppableItem(const QDropEvent &Event) const;
    bool HandleDiagramEvent(QEvent *pEvent);
    bool HandleDiagramKey(QEvent *pEvent);
    // frmERCommands.cpp: the edit menu, the object pop-up and the add
    // submenu with their toolbar buttons.
    void CreateCommandMenus();
    void CreateEditMenu();
    void CreateObjectMenu();
    void CreateAddMenu();
    void CreateOutputCommands();
    // A toolbar button placed after another.
    QToolButton *InsertToolButton(const char *pName, const QString &sHint, const QString &sText, QWidget *pAfter);
    TERMenuContext MenuContext() const;
    // Shows a menu item as its rule state says.
    static void ApplyMenuItem(QAction *pAction, const TERMenuItemState &State);
    // frmERMenuER.cpp: the diagram menu's items in their order, the AI
    // toolbar buttons and the task panel.
    void CreateERMenu();
    void CreateTaskPanel();
    void ApplyDiagramMenuState();
    // A command of the window, guarded as every handler is.
    QAction *AddCommand(QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
        std::function<void()> OnClick);

    std::unique_ptr<IERCommandHost> m_CommandHost;
    std::unique_ptr<TERObjectCommands> m_Commands;
    TERObjectMenuState m_ObjectMenuState;
    TEREditMenuState m_EditMenuState;
    std::unique_ptr<TERDiagramCommands> m_DiagramCommands;
    TERDiagramMenuState m_DiagramMenuState;
    QList<QAction *> m_ViewLevelItems;
    QList<QAction *> m_DecodeDomainItems;
    // The host before the request, which unlinks itself when it goes.
    std::unique_ptr<IERAiModifyHost> m_AiModifyHost;
    std::unique_ptr<TERAiModify> m_AiModify;

    std::unique_ptr<IERMouseEditorView> m_MouseView;
    std::unique_ptr<TERMouseEditor> m_MouseEditor;
    std::unique_ptr<TERDocument> m_Document;
    std::unique_ptr<TERUndoManager> m_ERUndoManager;
    TfrmProperty *m_frmProperty;
    bool m_bUseFileLock = true;
    TERDocumentFile m_FileStream;
    QImage m_Bitmap;
    // The mode of the last draw: a drag step in the other one draws anew.
    bool m_bDrawnInDraft = false;
    // The view without the objects a drag moves, for its steps; null when
    // no drag step has made it since the last whole draw.
    QImage m_DragLayer;
    QRect m_DragLayerArea;
    QSet<const TERObject *> m_DragLayerObjects;
    QString m_sFileName;
    QDateTime m_dtFileTS;
    QString m_sDefaultCaption;
    int m_nGestureScale = 100;
    double m_dGestureArg = 0;
    // While the tabs are refilled, their change signals are not commands.
    bool m_bTabUpdating = false;
    bool m_bScaleUpdating = false;
    // While an undo step is restored, its reload, zoom and page change each
    // ask for a Fit and a Draw; the restore makes one at its end instead.
    int m_nDrawHeld = 0;
    void RestoreUndoStep(void (TERUndoManager::*Step)());
};

// Registers the diagram window as the "er editor" document kind and as the
// window made over a diagram text from elsewhere, and the question asked for
// a database without a diagram file.
void RegisterERDocument(IMainWindowService &MainWindow);
