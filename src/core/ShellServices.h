#pragma once

#include "core/Colors.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMenuBar;
class QWidget;
class TDataSet;
class TDataSource;
class TField;
class TAiAssistantPaneApi;
class TAiPersona;
class TEncoding;
class TERDocument;
class TKqExConnection;
class TRunQueryToCsv;
class TSnipetList;
class TEditorConfig;
class TCodeAssistImageList;
namespace KqScript {
class TKqScriptRunner;
}

// The one seam upward: what lower libraries ask of the main window and the
// widget libraries. Each concern is a small interface whose members all have
// a headless default (log the call, answer the default, do nothing), so the
// headless libraries and the MCP bridge run without a main window. The main
// window installs its implementations at start-up; tests install the
// recording fake of tests/support.
//
// Widget types are only forward-declared here: velq_core links no widgets.

// What the user chose for a registered database that has no diagram file
// yet: nothing, assigning an existing file, or reverse engineering one.
enum TERFileAction
{
    eraNoAction,
    eraAssign,
    eraReverse
};

// Message boxes and the SQL error dialog.
class IMessageBoxService
{
public:
    virtual ~IMessageBoxService() = default;

    // The caption of every message box.
    virtual QString ApplicationTitle() const;
    // True when another program's window has the foreground.
    virtual bool IsForegroundElsewhere() const { return false; }
    // Brings the main window to the front and activates it, when there is one.
    virtual void BringMainWindowToFront() { }
    // Shows a box with the given message-box flags and returns the identifier
    // of the button that closed it. Headless: logged, the default button's
    // result answered (0, logged, for an unknown button kind).
    virtual int DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags);
    // The SQL error dialog (error text, title, statement, editor window or
    // none). Headless: logged, then shown through AppMessageBox.
    virtual void ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm);
    // The modal one-line input box under the main window: caption, message
    // and starting text; in password mode the entry is shown masked. True on
    // OK, with sText holding the entry; on Cancel sText is left as it was.
    // Headless: logged (never the text), answered Cancel.
    virtual bool InputBox(const QString &sCaption, const QString &sMessage, QString &sText, bool bPasswordMode);
};

// The main window.
class IMainWindowService
{
public:
    virtual ~IMainWindowService() = default;

    // The main window, or none (headless, or not created yet).
    virtual QWidget *MainWindow() const { return nullptr; }
    // Whether the program runs under the compatibility layer, as found once
    // at start-up.
    virtual bool IsWine() const;
    // A saved password of a connection definition no longer decrypts or
    // belongs to it: the main window shows the text with the error icon.
    // Headless: logged.
    virtual void ShowDecryptPasswordError(const QString &sMessage);
    // The snippets the main window owns for the whole run, in stored order,
    // or none (headless: no snippets).
    virtual TSnipetList *SnipetList() const { return nullptr; }
    // Writes the snippet list to the snippet file. Headless: nothing saved.
    virtual void SaveSnipet() { }
    // Gives a button its picture from a module of the picture loader (item:
    // the button's object name when empty). Headless: the button stays.
    virtual void LoadPicture(QWidget *, const QString &, const QString & = QString()) { }
    // Begins a transaction on the registered database of that name and marks
    // it in the database tree; rolls it back and clears the mark. Both raise
    // what the connection raised. Headless: logged, nothing begun.
    virtual void BeginTrans(const QString &sDatabaseName);
    virtual void RollbackTrans(const QString &sDatabaseName);
    // The database tree's history folder of the registered database of that
    // name follows the stored table history (the table editor added to it).
    // Headless: nothing.
    virtual void RefreshTableHistory(const QString &) { }
    // Asks whether to go on with a production (or staging) database, naming
    // it; raises EVelqAbort, ending the operation silently, unless the user
    // confirms. The caller asks only for such a database. Default: the
    // question through AppMessageBox.
    virtual void ConfirmProductionDatabase(const QString &sDatabaseName);
    // A font size of the options scaled from the start-up pixels per inch to
    // nPixelPerInch (0: the current one), rounded half away from zero.
    // Headless: the size as given for 0, else scaled from 96.
    virtual int ScaledFontSize(int nSize, int nPixelPerInch) const;
    // The program's data folder followed by the sub-folder name, created when
    // missing. Headless: "dovrakel/Velq(x64)/" in the user's data folder.
    virtual QString AppInternalDir(const QString &sSubDir) const;

    // Document windows of the libraries above the shell: the program's entry
    // registers one maker per window kind, named by the kind's window-type
    // text ("sql editor", "er editor", "script editor", "table editor",
    // "design table", "stored procedure launcher"). A maker returns a new,
    // not yet shown document window (a shell document base) without a
    // parent. Headless: nothing is registered.
    using TDocumentFactory = std::function<QWidget *()>;
    virtual void RegisterDocumentFactory(const QString &, TDocumentFactory) { }
    // The window that registers, edits, renames, copies, deletes, exports
    // and imports connection definitions belongs to a library above the
    // shell; the program's entry registers the call that shows it modally
    // over the main window. Headless: nothing is registered.
    using TDefinitionListWindow = std::function<void()>;
    virtual void RegisterDefinitionListWindow(TDefinitionListWindow) { }
    // The dialog that runs a SQL script file belongs to a library above the
    // shell; the program's entry registers the call that shows it modally
    // over the main window for the selected connection. Headless: nothing is
    // registered.
    using TSqlScriptWindow = std::function<void()>;
    virtual void RegisterSqlScriptWindow(TSqlScriptWindow) { }
    // The SQL run-history window belongs to the SQL editor's library; its
    // registration of the editor registers the call that opens a new one,
    // modeless over the main window. Headless: nothing is registered.
    using TSqlHistoryWindow = std::function<void()>;
    virtual void RegisterSqlHistoryWindow(TSqlHistoryWindow) { }
    // A definition imported from a file carries a one-time-password command
    // that has never run here: shows the command and asks whether to run it
    // (default No). Any thread; the question is asked on the main thread.
    // Default: the question through AppMessageBox; No without an
    // application.
    virtual bool ConfirmImportedCommand(const QString &sDatabaseName, const QString &sCommand);
    // Diagrams made from a database. The program's entry registers the
    // dialog that builds one from a registered database (it answers the new
    // diagram window, or none when nothing was made) and the maker of a
    // diagram window over a document text made elsewhere. Headless: nothing
    // is registered.
    using TERReverseWindow = std::function<QWidget *(const QString &sDatabaseName)>;
    virtual void RegisterERReverseWindow(TERReverseWindow) { }
    // The dialog that builds a diagram from apps of the web database; it
    // needs no connection and answers the new diagram window, or none.
    using TERReverseFromKintoneWindow = std::function<QWidget *()>;
    virtual void RegisterERReverseFromKintoneWindow(TERReverseFromKintoneWindow) { }
    using TERDocumentWindowFactory
        = std::function<QWidget *(const QStringList &ssDocument, const QString &sUndoCaption)>;
    virtual void RegisterERDocumentWindow(TERDocumentWindowFactory) { }
    // The open-table dialog, modal over the main window: the connection
    // and the schema to preselect; answers the chosen table's quoted full
    // name, empty when cancelled or when no listed table has the typed
    // name. The program's entry registers it. Headless: nothing registered.
    using TOpenTableWindow = std::function<QString(TKqExConnection *pConnection, const QString &sSchemaName)>;
    virtual void RegisterOpenTableWindow(TOpenTableWindow) { }
    // A new, shown diagram window over the document text (as its file holds
    // it), marked modified, whose undo list holds the one step sUndoCaption.
    // Headless: logged, none.
    virtual QWidget *NewERDocumentWindow(const QStringList &ssDocument, const QString &sUndoCaption);
    // The dialog asking what to do for a database without a diagram file,
    // modal over the main window: the program's entry registers it.
    // Headless, or none registered: logged, eraNoAction.
    using TERFileActionDialog = std::function<TERFileAction()>;
    virtual void RegisterERFileActionDialog(TERFileActionDialog) { }
    virtual TERFileAction ShowERFileAction();
    // The DDL dialog of a diagram, modal over the main window: options
    // loaded from and saved to the document (RegistUndo, when given, records
    // the caller's undo step), with bCreateSqlEditor the script also in a
    // new SQL editor. Answers the script, empty when cancelled. The
    // generation dialogs register it. Headless, or none registered: logged,
    // empty.
    using TRegistUndo = std::function<void(const QString &sCaption, bool bModified)>;
    using TCreateDDLDialog = std::function<QString(TERDocument &, const TRegistUndo &, bool bCreateSqlEditor)>;
    virtual void RegisterCreateDDLDialog(TCreateDDLDialog) { }
    virtual QString ShowCreateDDLDialog(TERDocument &Document, const TRegistUndo &RegistUndo, bool bCreateSqlEditor);
    // The diagram window's dialogs of the generation library: the
    // synchronisation from a database and the relationship estimation. The
    // generation dialogs register them. ShowERSync shows the first modally
    // over pOwner on the connection (none: the user picks the database) and
    // the diagram, RegistUndo recording its step, and answers the modal
    // result; ShowEREstimateRelation answers true on OK with Color the
    // colour of the new relationships. Headless, or none registered: logged,
    // IDCANCEL and Cancel.
    struct TERToolDialogs
    {
        std::function<int(QWidget *, TKqExConnection *, TERDocument &, const TRegistUndo &)> ERSync;
        std::function<bool(QWidget *, TColor &)> EREstimateRelation;
    };
    virtual void RegisterERToolDialogs(TERToolDialogs) { }
    virtual int ShowERSync(
        QWidget *pOwner, TKqExConnection *pConnection, TERDocument &Document, const TRegistUndo &RegistUndo);
    virtual bool ShowEREstimateRelation(QWidget *pOwner, TColor &Color);
    // Administration windows of a connected server, by product ("MySQL",
    // "PostgreSQL", "Oracle"): the program's entry registers one maker per
    // product, which returns a new, not yet shown document window (a shell
    // document base) without a parent. OpenControlPanel makes the product's
    // window, hands it the connection, lets it read the server and shows it
    // as a document of the main window; a window whose reading fails is
    // freed and the error passed on. Headless, or no maker: logged, none.
    using TControlPanelFactory = std::function<QWidget *()>;
    virtual void RegisterControlPanel(const QString &, TControlPanelFactory) { }
    virtual QWidget *OpenControlPanel(const QString &sProduct, TKqExConnection &Connection, QWidget *pOwner);
    // Opens a file as the document of its kind (encoding none: detected) and
    // returns its window. Raises what the load raised. Headless: logged, none.
    virtual QWidget *OpenDocumentFile(const QString &sFileName, const TEncoding *pEncoding);
    // Opens the AI assistant pane of a SQL editor window and sends it the
    // question. Headless: logged.
    virtual void ShowAiAssistant(QWidget *pForm, const QString &sQuestion);
    // The AI chat pane of a SQL editor window belongs to a library above the
    // editor: the program's entry registers its maker, which answers a new
    // pane whose widget is a child of pParent (owned through it). Headless:
    // nothing is registered, no pane is made.
    using TAiAssistantPaneFactory = std::function<TAiAssistantPaneApi *(QWidget *pParent)>;
    virtual void RegisterAiAssistantPane(TAiAssistantPaneFactory) { }
    virtual TAiAssistantPaneApi *CreateAiAssistantPane(QWidget *) { return nullptr; }
    // Shows the model and token counts of an AI answer in the status bar.
    // Headless: nothing.
    virtual void SetStatusBarTextAITokens(const QString &, int, int) { }
    // Opens the options dialog on its AI page. Headless: nothing.
    virtual void ShowAiOptions() { }
    // The modal editors of one AI assistant and of one embedding model, owned
    // by pOwner. The entry's name on entry is its own (empty for a new one);
    // OK refuses an empty name and one of NameList other than its own,
    // ignoring case, then writes the fields into Persona and answers true.
    // Cancel answers false and leaves Persona as it was. Headless: nothing
    // edited.
    virtual bool EditAiPersona(QWidget *, TAiPersona &, const QStringList &) { return false; }
    virtual bool EditAiEmbedding(QWidget *, TAiPersona &, const QStringList &) { return false; }
    // The dialog asking what the AI should change in sSql, modal, owned by
    // pOwner: true on OK with sUserMessage the instruction. Headless:
    // logged, Cancel.
    virtual bool AiModifySql(QWidget *pOwner, const QString &sSql, QString &sUserMessage);
    // The AI dialogs belong to a library above the shell: the program's
    // entry registers the calls that show them. Headless: nothing is
    // registered.
    struct TAiDialogs
    {
        std::function<bool(QWidget *, TAiPersona &, const QStringList &)> EditAiPersona;
        std::function<bool(QWidget *, TAiPersona &, const QStringList &)> EditAiEmbedding;
        std::function<bool(QWidget *, const QString &, QString &)> AiModifySql;
        std::function<void(QWidget *, TKqExConnection &)> AiLogicalName;
        std::function<int(QWidget *, TERDocument &)> ERAiLogicalName;
        std::function<bool(QWidget *, QString &)> ERAi;
    };
    virtual void RegisterAiDialogs(TAiDialogs) { }
    // The dialog that asks the AI for logical names of the connection's
    // tables and writes them as comments, modal over pOwner. Headless:
    // logged.
    virtual void ShowAiLogicalName(QWidget *pOwner, TKqExConnection &Connection);
    // The dialog that asks the AI for logical names of the document's
    // entities and attributes and writes them into it, modal over pOwner:
    // answers IDOK when names were applied. Headless: logged, IDCANCEL.
    virtual int ShowERAiLogicalName(QWidget *pOwner, TERDocument &Document);
    // The dialog asking what the AI should change in a diagram, modal over
    // pOwner: true on OK with sUserMessage the instruction (the persona is
    // the selected one). Headless: logged, Cancel.
    virtual bool ShowERAi(QWidget *pOwner, QString &sUserMessage);
    // The names of the map tile servers, in list order. The map's library
    // registers the list. Headless: none.
    virtual QStringList TileServerNames() const;
    virtual void RegisterTileServerNames(std::function<QStringList()>) { }
    // The result-comparison windows of the table data editor, used by the SQL
    // editor pEditor. The run window (bDemand: the single re-run over the
    // shown result sets) answers IDOK or IDCANCEL and sets bOmitKeySelect
    // from its check box; the key dialog answers the comma text of the keys
    // chosen for a result set; the preview shows the differences of the
    // paired result sets (same index on both sides; pairs past the shorter
    // list are not shown), each pair named by its title and SQL (first
    // side). The windows' library registers them. Headless: the run
    // cancelled, the keys kept, nothing shown.
    virtual int ShowSqlCompareRun(QWidget *pEditor, bool bDemand, bool &bOmitKeySelect);
    virtual QString SelectCompareKeys(
        TDataSet &DataSet, const QString &sKeys, const QString &sCaption, const QString &sSql);
    virtual void ShowSqlComparePreview(const QList<TDataSet *> &lstDataSets1, const QList<TDataSet *> &lstDataSets2,
        const QStringList &ssKeys, bool bUsingZeroDate, int nBinaryMode, const TEncoding *pEncoding,
        bool bBackSlashEscape, const QStringList &ssTitles, const QStringList &ssSqls);
    struct TSqlCompareWindows
    {
        std::function<int(QWidget *, bool, bool &)> ShowRun;
        std::function<QString(TDataSet &, const QString &, const QString &, const QString &)> SelectKeys;
        std::function<void(const QList<TDataSet *> &, const QList<TDataSet *> &, const QStringList &, bool, int,
            const TEncoding *, bool, const QStringList &, const QStringList &)>
            ShowPreview;
    };
    virtual void RegisterSqlCompareWindows(TSqlCompareWindows) { }
    // Appends one line to the console window. Headless: logged.
    virtual void WriteConsole(const QString &sLine);
    // Shows a text in a panel of the main window's status bar. Headless:
    // nothing.
    virtual void SetStatusBarText(int, const QString &) { }
    // Opens a written file (a workbook) with the desktop's default program
    // for its kind, after the current event has been handled, so a caller on
    // any thread never waits for the desktop. Headless: logged.
    virtual void OpenWithDesktop(const QString &sFileName);
    // The file-association dialog, modal, owned by pOwner with the main
    // window as its parent. Headless: logged.
    virtual void ShowFileAssociations(QWidget *pOwner);
    // Shows or hides the console window. Headless: nothing.
    virtual void ShowConsole(bool) { }
    // Writes one line to the console log file (when it is kept), at error
    // level with bError. Headless: nothing.
    virtual void WriteConsoleLog(const QString &, bool) { }
    // Waits on the calling (main) thread for work that runs on a worker.
    // Arm receives the action the worker calls, from its thread, once the
    // work has ended (Arm calls it at once when it already has). The main
    // window waits in a local event loop that paints and fires timers but
    // takes no input except Esc, which calls Cancel; it returns once the
    // action was called. Headless: blocks until then.
    virtual void WaitForWork(
        const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel);
    // The soft-delete condition dialog, modal: the condition to edit and
    // what its candidates come from: a connection and a table (the table
    // editor), else a data set's fields (the SQL editor), else keywords
    // only. True on OK, sCondition then holding an empty or parsable
    // condition. Headless: logged, Cancel.
    virtual bool ShowSoftDeleteDisabler(
        QString &sCondition, TKqExConnection *pConnection, const QString &sFullTableName, TDataSet *pDataSet);
    // The dialog that chooses the columns whose values colour a grid's rows,
    // modal, owned by pOwner: sFields is the comma text of the chosen
    // columns, rewritten on OK (true). Headless: logged, Cancel.
    virtual bool ShowFieldChoiceColor(QWidget *pOwner, TDataSet &DataSet, QString &sFields);
    // The rule-based source-string dialog, modal, owned by pOwner, for the
    // SQL text; it puts its result on the clipboard itself. Answers the
    // modal result. Headless: logged, Cancel (2).
    virtual int ShowCreateSourceString(QWidget *pOwner, const QString &sSql);
    // The program's one BLOB editor, bound to a field of a data source and
    // shown without being modal. Follow rebinds it, only while it is shown,
    // when the grid moves to another record or column; Detach unbinds it,
    // only while it is shown, when the grid's result sets close. Headless:
    // logged; following and detaching do nothing.
    virtual void ShowBlobEditor(TDataSource *pDataSource, const QString &sFieldName);
    virtual void FollowBlobEditor(TDataSource *, const QString &) { }
    virtual void DetachBlobEditor() { }
    // The value dialogs of the table data editor belong to a library above
    // the shell: the program's entry registers the calls behind the members
    // above, and the main window forwards to them. Headless: nothing is
    // registered.
    struct TTableValueDialogs
    {
        std::function<void(TDataSource *, const QString &)> ShowBlobEditor;
        std::function<void(TDataSource *, const QString &)> FollowBlobEditor;
        std::function<void()> DetachBlobEditor;
        std::function<bool(QWidget *, TDataSet &, QString &)> ShowFieldChoiceColor;
    };
    virtual void RegisterTableValueDialogs(TTableValueDialogs) { }
    // The map window. List form: the well-known texts with their popups,
    // shown modelessly, or modally in edit mode, where OK (IDOK) leaves the
    // edited geometries in the list. Single form: one text through the list
    // form, written back on OK (empty when the user removed it). sCrsName
    // names the coordinate reference. Both answer the modal result (IDOK or
    // IDCANCEL; IDOK when shown without edit mode). The map's library
    // registers the list form. Headless: logged, IDCANCEL.
    using TMapWindow = std::function<int(QStringList &, const QStringList &, bool, const QString &)>;
    virtual void RegisterMapWindow(TMapWindow) { }
    virtual int ShowMapGeometries(
        QStringList &ssGeometries, const QStringList &ssPopups, bool bEditMode, const QString &sCrsName);
    virtual int ShowMapGeometry(QString &sGeometry, const QString &sPopup, bool bEditMode, const QString &sCrsName);
    // The table-alias dialog over pParent, previewing sContents (each "*"
    // marks a place for the alias): true on OK with sAlias the entered alias
    // (possibly empty). Default: the input box of the message-box service
    // (headless: logged, Cancel).
    virtual bool InputTableAlias(QWidget *pParent, const QString &sContents, QString &sAlias);
    // The statement builder for a table of the connection, modal over
    // pParent: true on OK with sSql the built statements. Headless: logged,
    // Cancel.
    virtual bool CreateSqlStatement(
        QWidget *pParent, TKqExConnection *pConnection, const QString &sFullTableName, QString &sSql);
    // The dialogs of the database object tools belong to a library above
    // the shell: the program's entry registers the calls that show them, and
    // the main window forwards the members above to them (FormatSqlEditor
    // formats the whole text of a SQL editor window in place). Headless:
    // nothing is registered.
    struct TDbToolsDialogs
    {
        std::function<bool(QWidget *, TKqExConnection *, const QString &, QString &)> CreateSqlStatement;
        std::function<void(QWidget *)> FormatSqlEditor;
        std::function<int(QWidget *, const QString &)> ShowCreateSourceString;
        std::function<bool(QString &, TKqExConnection *, const QString &, TDataSet *)> ShowSoftDeleteDisabler;
        std::function<bool(QWidget *, const QString &, QString &)> InputTableAlias;
    };
    virtual void RegisterDbToolsDialogs(TDbToolsDialogs) { }
    // The windows of the database object tools that the main window opens
    // from its Database menu and its tree: the object-source dialog on a
    // connection (modal), the current-schema dialog (modal; answers the
    // modal result, 1 on OK), the connection-status window (one kept
    // instance, shown modelessly) and the schema comparison. The tools' library registers them.
    // Headless: nothing is registered.
    struct TObjectToolWindows
    {
        std::function<void(TKqExConnection &)> ObjectSource;
        std::function<int(TKqExConnection &)> ChangeCurrentSchema;
        std::function<void()> ConnectionStatus;
        // The schema comparison (modeless), both sides on the database name.
        std::function<void(const QString &sDatabaseName)> CompareSchema;
        // The comment editors (modal; each answers the modal result): one
        // table's and its columns' comments, and the table comments of a
        // schema.
        std::function<int(TKqExConnection &, const QString &sFullTableName)> EditComment;
        std::function<int(TKqExConnection &, const QString &sSchemaName)> EditTableComments;
    };
    virtual void RegisterObjectToolWindows(TObjectToolWindows) { }
    // The visual query builder host. DesignQuery shows, modally over pOwner,
    // the form kept for that window and database name (made on first use
    // and freed with the window), bound to the connection, on its design
    // page with sSql, its SQL page lent the candidate handler of pEditor (a
    // code-assist editor, or none) while it is shown: true on OK with sSql
    // the form's SQL. ClearQueryBuilder unbinds the form the diagrams share,
    // clears its catalog and frees it (the main window's close). The tools'
    // library registers both. Headless, or none registered: logged, Cancel;
    // nothing.
    struct TQueryBuilderWindows
    {
        std::function<bool(QWidget *pOwner, QWidget *pEditor, TKqExConnection &Connection,
            const QString &sDatabaseName, QString &sSql)>
            DesignQuery;
        std::function<void()> ClearQueryBuilder;
    };
    virtual void RegisterQueryBuilderWindows(TQueryBuilderWindows) { }
    virtual bool DesignQuery(QWidget *pOwner, QWidget *pEditor, TKqExConnection &Connection,
        const QString &sDatabaseName, QString &sSql);
    virtual void ClearQueryBuilder() { }
    // The database tree as scripts see it: the connection of the selected
    // node or of its nearest ancestor that has one (none when there is
    // none), and the item name of the selected node's item object (none when
    // no node is selected or it carries none). Headless: none, none.
    virtual TKqExConnection *SelectedDatabaseConnection() const { return nullptr; }
    virtual std::optional<QString> SelectedItemName() const { return std::nullopt; }
    // Rebuilds the database tree, expands its root and clears the catalog
    // caches of the open connections and the code-assist lists. Headless:
    // logged.
    virtual void ReloadDB();
    // The global "application" of add-on scripts and of the script editor's
    // runs belongs to a library above the shell; the program's entry
    // registers the maker of its object, and each runner imports it before
    // its run. Headless: logged, no object imported.
    using TScriptApplicationImport = std::function<void(KqScript::TKqScriptRunner &Runner)>;
    virtual void RegisterScriptApplication(TScriptApplicationImport) { }
    virtual void ImportScriptApplication(KqScript::TKqScriptRunner &Runner);
    // The CSV/TSV import dialogs belong to a library above the shell; the
    // program's entry registers them. ImportTable is the one-table import
    // (one dialog kept for the whole run) of a table whose data set's
    // visible fields are the target columns, over pParent; it answers the
    // rows imported. ImportWithCreateTable makes a table from a file on the
    // connection and answers the rows imported. BatchImport shows the batch
    // import of the connection's tables. Headless: nothing registered.
    struct TImportDialogs
    {
        std::function<int(QWidget *, TDataSet &, TKqExConnection &, const QString &)> ImportTable;
        std::function<int(TKqExConnection &)> ImportWithCreateTable;
        std::function<void(TKqExConnection &)> BatchImport;
    };
    virtual void RegisterImportDialogs(TImportDialogs) { }
    // The batch export, the data pump and the data-masking dialogs belong
    // to a library above the shell; the program's entry registers them.
    // BatchExport and MaskData show their modal dialog on the connection;
    // DataPump shows the transfer between two registered databases (the
    // source's and the target's names, empty for the first entry). Headless,
    // or nothing registered: the main window logs the command.
    struct TExportDialogs
    {
        std::function<void(TKqExConnection &)> BatchExport;
        std::function<void(const QString &sSrcDatabase, const QString &sDstDatabase)> DataPump;
        std::function<void(TKqExConnection &)> MaskData;
    };
    virtual void RegisterExportDialogs(TExportDialogs) { }
    // The one-table import of TImportDialogs (the table editor's import
    // command). Headless: logged, 0 rows.
    virtual int ShowTableImport(
        QWidget *pParent, TDataSet &DataSet, TKqExConnection &Connection, const QString &sFullTableName);
    // The table-specification dialogs (the documents, and the CSV set)
    // belong to a library above the shell; the program's entry registers
    // them. Each shows its dialog modally on the connection; given a table,
    // the dialog first lists the tables of sSchema (empty: all schemas) that
    // pass sFilter and selects that table, else it lists when shown.
    // Headless, or nothing registered: logged.
    using TTableSpecificationWindow = std::function<void(
        TKqExConnection &Connection, const QString &sSchema, const QString &sFilter, const QString &sTableName)>;
    struct TTableSpecificationDialogs
    {
        TTableSpecificationWindow TableSpecification;
        TTableSpecificationWindow TableSpecificationCSV;
    };
    virtual void RegisterTableSpecificationDialogs(TTableSpecificationDialogs) { }
    virtual void ShowTableSpecification(
        TKqExConnection &Connection, const QString &sSchema, const QString &sFilter, const QString &sTableName);
    virtual void ShowTableSpecificationCSV(
        TKqExConnection &Connection, const QString &sSchema, const QString &sFilter, const QString &sTableName);
    // A window's menu bar or pop-up menu (none allowed), and every submenu
    // below it, drawn like the main window's own: in the theme's colours and
    // the form font. Headless: nothing.
    virtual void SettingMenuOwnerDraw(QMenuBar *) { }
    virtual void SettingPopMenuOwnerDraw(QMenu *) { }
    // The main window's MCP service belongs to a library above the shell:
    // the program's entry registers its controls. Start starts it when the
    // options enable it (raising what the start raised), Stop stops it, Apply
    // follows the options after a confirmed options dialog (a failure logged
    // and shown), Touch marks the main window as just activated. Headless,
    // or none registered: nothing.
    struct TMcpServiceControls
    {
        std::function<void()> Start;
        std::function<void()> Stop;
        std::function<void()> Apply;
        std::function<void()> Touch;
    };
    virtual void RegisterMcpServiceControls(TMcpServiceControls) { }
    // The comment editor of a table and its columns on the connection,
    // modal, owned by pOwner; true when it changed a comment. Headless:
    // logged, nothing changed.
    virtual bool EditTableComment(QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName);
    // The test-data dialog of a table whose data set's fields are the
    // target columns, modal, owned by pOwner; answers the modal result.
    // Headless: logged, Cancel (2).
    virtual int ShowCreateTestData(
        QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName, TDataSet &DataSet);
    // The cross-tab choice over a data set's fields, modal, owned by pOwner;
    // answers the modal result, the three lists filled on OK (column fields,
    // row fields, value fields as "label:WORD"). Headless: logged, Cancel.
    virtual int ShowPivotTableCondition(QWidget *pOwner, TDataSet &DataSet, QStringList &ssColumnFields,
        QStringList &ssRowFields, QStringList &ssValueFields);
    // The options of a run of queries into files, modal, owned by pOwner:
    // the confirmed run (its choices stored), none when cancelled. Headless:
    // logged, none.
    virtual std::shared_ptr<TRunQueryToCsv> ShowRunQueryToCsv(QWidget *pOwner);
    // The dialogs above belong to a library above the shell; the program's
    // entry registers them. Headless: nothing registered.
    struct TTransferDialogs
    {
        std::function<int(QWidget *, TKqExConnection &, const QString &, TDataSet &)> CreateTestData;
        std::function<int(QWidget *, TDataSet &, QStringList &, QStringList &, QStringList &)> PivotTableCondition;
        std::function<std::shared_ptr<TRunQueryToCsv>(QWidget *)> RunQueryToCsv;
    };
    virtual void RegisterTransferDialogs(TTransferDialogs) { }
    // The pictures of the code-assist candidates the main window owns for
    // the whole run, which the pulldowns of other windows share. Headless:
    // none, and the candidates show no picture.
    virtual TCodeAssistImageList *CodeAssistImages() const { return nullptr; }
};

// Form appearance: the options' font and colour scheme.
class IFormAppearanceService
{
public:
    virtual ~IFormAppearanceService() = default;

    // Applies the option font and colour scheme to a form and what it holds.
    virtual void ApplyForm(QWidget *) { }
    // Applies the editor options to a code editor, with the EditorConfig
    // settings of its file when there are any.
    virtual void ApplyEditor(QWidget *, const TEditorConfig * = nullptr) { }
    // The window background of the current style or colour scheme.
    virtual TColor GetThemeColor() const { return clBtnFace; }
    // Orders an OK and a Cancel button by the platform's rule.
    virtual void SwapMacButtonLayout(QWidget *, QWidget *) { }
    // True while the program's own dark scheme is on.
    virtual bool GenDarkmode() const { return false; }
    // True while a custom style (not the system style) is in force.
    virtual bool IsCustomStyleActive() const { return false; }
};

// The registry of the interfaces. An installed implementation is not owned:
// whoever installs it keeps it alive until it installs another or nullptr
// (which puts the headless default back). Install on the main thread at
// start-up; any thread may read.
class TShellServices
{
public:
    IMessageBoxService &MessageBoxes() const;
    void SetMessageBoxes(IMessageBoxService *pService);

    IMainWindowService &MainWindow() const;
    void SetMainWindow(IMainWindowService *pService);

    IFormAppearanceService &FormAppearance() const;
    void SetFormAppearance(IFormAppearanceService *pService);

private:
    std::atomic<IMessageBoxService *> m_pMessageBoxes { nullptr };
    std::atomic<IMainWindowService *> m_pMainWindow { nullptr };
    std::atomic<IFormAppearanceService *> m_pFormAppearance { nullptr };
};

TShellServices &ShellServices();
