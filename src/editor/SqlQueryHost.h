#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TColumnList;
class TDBTreeModel;
class TKqExConnection;
class TfrmKqMdiClientBase;

// What the SQL editor window asks of the main window: the registered
// databases and their open connections, the other document windows, the
// status bar and the main window's modes. The main window answers it through
// MainWindowSqlQueryHost(); tests give a small fake.
class ISqlQueryHost
{
public:
    virtual ~ISqlQueryHost() = default;

    // The registered database names with the system's ODBC data sources, in
    // the tree's order.
    virtual QStringList EnumDatabase() const = 0;
    // The open connection of a registered database, or none.
    virtual TKqExConnection *GetConnection(const QString &sDatabaseName) const = 0;
    // The connection of the database selected in the tree, or none.
    virtual TKqExConnection *SelectedConnection() const = 0;
    // The document windows, the most recently active first.
    virtual QList<TfrmKqMdiClientBase *> DocumentsByActivation() const = 0;
    virtual void SetStatusBarText(int nIndex, const QString &sText) = 0;
    virtual int WindowsVersion() const = 0;
    // The main window asks about every document itself while it closes.
    virtual bool IsCloseSequence() const = 0;
    // Documents are being loaded back or the tab strip previews a tab: an
    // activation then refreshes nothing.
    virtual bool IsTempLoadMode() const = 0;
    virtual bool IsPreviewMode() const = 0;
    virtual bool MaxViewMode() const = 0;
    virtual void EntryFileHistory(const QString &sFileName) = 0;
    virtual void SetupTabControl() = 0;
    // The main window's File commands and its recent-file list (visible
    // entries, newest first); OpenFile detects the encoding.
    virtual void NewDocument() = 0;
    virtual void OpenDocument() = 0;
    virtual void OpenFile(const QString &sFileName) = 0;
    virtual QStringList FileHistory() const = 0;
    // The program runs as a store application: no file associations.
    virtual bool IsStoreAppMode() const = 0;
    // Connects the registered database when it is not open (the login form
    // allowed); false when no registered database has the name. A failed
    // connect shows its error and aborts silently.
    virtual bool OpenDatabase(const QString &) { return true; }
    // Runs send their statements to the connection's worker one after
    // another; otherwise each statement is awaited in turn.
    virtual bool UseAsyncSQL() const { return true; }
    // Looks for dropped connections after a failed run.
    virtual void CheckDatabaseConnections() { }
    // The columns of a table of a registered database, opening it when
    // needed; none when it cannot be opened. Default: OpenDatabase, then the
    // connection's list.
    virtual std::unique_ptr<TColumnList> CreateTableColumnList(const QString &sDatabaseName, const QString &sTableName);
    // Opens the table in a table window on the connection.
    virtual void OpenTable(TKqExConnection *, const QString &) { }
    // The database tree whose nodes are dragged onto the editor, or none.
    virtual TDBTreeModel *DatabaseTreeModel() const { return nullptr; }
    // Shows and logs the model and token counts of an AI answer. Default:
    // the main window of ShellServices().
    virtual void SetStatusBarTextAITokens(const QString &sModelName, int nInputTokens, int nOutputTokens);
};

// The main window of ShellServices() as a host; with no main window, a host
// without databases that ignores what it is told.
std::unique_ptr<ISqlQueryHost> MainWindowSqlQueryHost();
