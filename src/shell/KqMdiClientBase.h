#pragma once

#include "core/Colors.h"
#include "shell/DocumentSessionRecord.h"
#include "ui/components/TextSearchEngine.h"

#include <QList>
#include <QString>
#include <QWidget>

class QMenu;
class QsciScintilla;
class TEncoding;
class TKVDBGrid;
class TKqExConnection;
class TSearchOption;
class TfrmKqMdiClientBase;

// What a document window asks of the window that holds its tab: the tab
// windows in tab order, whether activation may re-rank them, and how to bring
// a tab to the front. The main window answers it; tests give a small fake.
class IDocumentHost
{
public:
    virtual ~IDocumentHost() = default;
    virtual int TabWindowCount() const = 0;
    virtual TfrmKqMdiClientBase *TabWindow(int nIndex) const = 0;
    // True while the program starts or the tab strip shows a preview: then an
    // activation keeps every rank.
    virtual bool KeepUseIndex() const = 0;
    virtual void ActivateTab(int nIndex) = 0;
    // Tab mode: document windows always fill the client area.
    virtual bool TabMode() const = 0;
    // The tab's text changed (the window's caption).
    virtual void TabTextChanged(TfrmKqMdiClientBase *) { }
};

// The base of every document window: a widget living in a QMdiSubWindow of
// the main window. Gives the main window, backup, close confirmation and
// scripting one way to ask any document for its state and to save it, keeps
// the tab's title, colour and recency rank (use-index), and carries the text
// search and replace that the editor windows share.
class TfrmKqMdiClientBase : public QWidget
{
    Q_OBJECT
public:
    // pHost none: the main window of ShellServices(), when it is a host.
    explicit TfrmKqMdiClientBase(IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);
    ~TfrmKqMdiClientBase() override;

    virtual bool GetModified() const { return false; }
    virtual QString GetFileName() const { return QString(); }
    virtual QString GetWindowType() const { return QString(); }
    virtual QString GetEditorText() const { return QString(); }
    virtual void SetEditorText(const QString &) { }
    virtual bool GetSupportsEditorText() const { return false; }
    // The caption with everything up to its last "\" and then its last "/"
    // removed: a path shows its file name.
    virtual QString ShortCaption() const;
    virtual void Save() { }
    // The window's own menus: while it is the active document they join the
    // main menu bar, each in place of the main menu of the same object name
    // (the others before the Window menu).
    virtual QList<QMenu *> DocumentMenus() const { return {}; }
    // What the tab colour reads: the window's connection (none without one)
    // and the database its database box names.
    virtual TKqExConnection *TabConnection() const { return nullptr; }
    virtual QString TabDatabaseName() const { return QString(); }
    // The object a table or procedure window shows, as its full name (empty
    // for other windows): what the tab's favourites command stores.
    virtual QString FullTableName() const { return QString(); }
    virtual QString FullStoredProcName() const { return QString(); }

    // What the main window asks of a new document it made; each kind
    // overrides what applies to it. A new empty document with a connection
    // (may be none) and starting text, then shown.
    virtual void ShowNew(TKqExConnection *pConnection, const QString &sText);
    // Loads a file (encoding none: detected) and shows the window; raises
    // what the load raised, leaving the window unshown.
    virtual void OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding);
    // A table, view or designer window on that object (empty: a new table).
    virtual void ShowTable(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType);
    // A table window with its opener's arguments: the logical name shown
    // (empty: looked up), the row limit (negative: the option DBMaxRecords;
    // 0: none) and whether the condition dialog comes first. Base:
    // ShowTable.
    virtual void ShowTableEx(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType,
        const QString &sLName, int nMaxRecords, bool bShowConditionWindow);
    // The window became the active document, or the main window asks it to
    // take its state in again (a database was just connected). Base: nothing.
    virtual void FormActivate() { }
    // The connection closes: a window on it lets go of it (an editor cancels
    // its statement and forgets it, a table window closes). Base: nothing.
    virtual void ConnectionClosing(TKqExConnection &) { }
    // Every connection was abandoned without closing: a window that keeps
    // working without one lets go of its connection (an editor cancels its
    // statement, closes its results and forgets it). Base: nothing.
    virtual void ForgetConnection() { }
    // A table window showing that table of that connection without a search
    // condition (the database tree then brings it forward).
    virtual bool ShowsTable(TKqExConnection *, const QString &) const { return false; }
    // The session backup: the window's record (false: this window is not
    // backed up), and a restored record given to a new window, which then
    // shows it.
    virtual bool GetSessionRecord(TDocumentSessionRecord &) const { return false; }
    virtual void SetSessionRecord(const TDocumentSessionRecord &) { }
    // The program ends: the window closes the result set its grid shows.
    virtual void TargetClose() { }
    // The program is asked to end: a window that cannot end now (a script
    // still running) stops what it runs and answers true, and the program
    // stays open. Base: false.
    virtual bool RefuseProgramEnd() { return false; }
    // Shows the window's AI chat pane, with a question starting a new chat
    // (sent at once with bPost). Windows without a pane ignore it.
    virtual void ShowAiAssistant(const QString &, bool) { }

    bool Serializable() const { return m_bSerializable; }
    void SetSerializable(bool bValue) { m_bSerializable = bValue; }
    const QString &Title() const { return m_sTitle; }
    void SetTitle(const QString &sValue) { m_sTitle = sValue; }
    TColor TitleColor() const { return m_TitleColor; }
    void SetTitleColor(TColor Value) { m_TitleColor = Value; }
    const QString &FormId() const { return m_sFormId; }
    int UseIndex() const { return m_nUseIndex; }
    void SetUseIndex(int nValue) { m_nUseIndex = nValue; }
    bool Closing() const { return m_bClose; }
    // The main window asks about every document itself while it ends: the
    // window then closes without asking again.
    void RemoveCloseQuery() { m_bCloseQueryRemoved = true; }
    bool CloseQueryRemoved() const { return m_bCloseQueryRemoved; }
    int GetTabIndex() const;
    IDocumentHost *Host() const { return m_pHost; }

    // The caption: the sub-window's title, and the tab's text.
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &sCaption);

    // The window became the active child: it takes rank 0 and the windows
    // that were more recent move back by one (unless the host keeps ranks).
    void ChildActivated();
    // The window is closing: the other tab window with the smallest rank
    // (an unranked one first; the first in tab order on a tie) comes to the
    // front.
    void ActivateNextAfterClose();

    // Tab mode: minimise is refused and restore ends maximised. True when
    // the change was handled here.
    bool HandleTabModeState(Qt::WindowStates OldState, Qt::WindowStates NewState);

    // The shared search options, creating the search dialog on first use.
    static TSearchOption &GetSearchOption();
    // Opens the shared search or replace dialog for the editor; on OK marks
    // every match and finds the first. True when the dialog was confirmed.
    bool StartSearch(bool bReplaceMode, QsciScintilla *pEditor);
    // Repeats the last search (a backwards call reverses the chosen
    // direction). False before any search and when nothing was found.
    bool NextSearch(bool bReplaceMode, bool bBackwards, QsciScintilla *pEditor);
    // Removes the match marks.
    static void EndSearch(QsciScintilla *pEditor);
    // Marks every match of the search options in the editor.
    static void HighlightAll(QsciScintilla *pEditor);
    // Asks whether to replace one match.
    TSynReplaceAction OnReplaceText(QsciScintilla *pEditor, const QString &sSearch, const QString &sReplace);
    // The question of the replace prompt.
    static QString ReplaceQuestion(const QString &sSearch, const QString &sReplace);
    // The grid's zoom shortcuts, and a toast with the zoom when it changes.
    static void SetupGridZoom(TKVDBGrid *pGrid);
    // The indicator number of the match marks.
    static constexpr int kSearchIndicator = 9;

signals:
    // Queued after the window is gone: the host rebuilds its tab strip.
    void DocumentDestroyed();

protected:
    void changeEvent(QEvent *pEvent) override;
    void closeEvent(QCloseEvent *pEvent) override;

private:
    IDocumentHost *m_pHost;
    int m_nWMChildActivateLevel = 0;
    bool m_bSerializable = false;
    QString m_sTitle;
    TColor m_TitleColor = clNone;
    QString m_sFormId;
    bool m_bClose = false;
    bool m_bCloseQueryRemoved = false;
    int m_nUseIndex = -1;
};
