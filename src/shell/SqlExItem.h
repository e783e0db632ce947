#pragma once

#include "core/Colors.h"
#include "shell/SqlExConnections.h"
#include "transfer/ExportWriter.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class ISqlExConnectHost;
class TDBTreeModel;
class TDBTreeNode;
class TSqlExConnections;
class TSqlExConnector;
class TKqExConnection;
class TSqlExItem;
class TSqlExItemFilter;
class TSqlExItemSC;
class TSqlExItemDB;
class TEncoding;

// What the node objects of the database tree ask of the window that holds
// the tree. The main window implements it; headless callers (tests, tools)
// use the defaults, which open nothing and run catalog work at once.
class ISqlExTreeHost
{
public:
    virtual ~ISqlExTreeHost() = default;

    virtual TDBTreeModel &TreeModel() = 0;
    // The node buttons no longer belong to any node.
    virtual void ForgetSpeedButtonTarget() { }
    virtual void SetBusyCursor(bool) { }
    // Runs a catalog read of the connection. The main window runs it on a
    // worker while its thread waits (Esc cancels, raising the silent abort);
    // the default runs it here.
    virtual void RunCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work);
    // Brings forward an open table window of the connection and table
    // without a search condition; False when there is none.
    virtual bool ShowOpenTableWindow(TKqExConnection *, const QString &) { return false; }
    virtual void OpenTableWindow(TKqExConnection *, const QString &, const QString &, const QString &) { }
    virtual void OpenStoredProcWindow(TKqExConnection *, const QString &, const QString &) { }
    virtual void OpenFileDocument(const QString &) { }
    virtual void ShowControlPanel(TKqExConnection &Connection);
    // The ER node of a database without an ER file asks what to do.
    virtual void ChooseERFile(TSqlExItem &) { }
    // Places the filter box over the filter line and gives it the focus.
    virtual void ShowFilterBox(TSqlExItemFilter &, TSqlExItemSC &) { }
    virtual void SelectNode(TDBTreeNode *pNode);
    // The tree item of a connection (the main window's dictionary).
    virtual void MapConnection(TKqExConnection *, TSqlExItemDB *) { }
    virtual void UnmapConnection(TKqExConnection *, const TSqlExItemDB *) { }

    // Connecting a database node: what a connect asks of the main window and
    // the main window's connections; none headless (a node then cannot connect).
    virtual ISqlExConnectHost *ConnectHost() { return nullptr; }
    virtual TSqlExConnections *ConnectionList() { return nullptr; }
    // Places the node buttons for the node.
    virtual void SetupNodeButtons(TDBTreeNode *) { }
    // The object information pane shows the selected node afresh.
    virtual void ReloadObjectInfo() { }
    virtual void RepaintTabs() { }
    // The document windows let go of a connection that closes.
    virtual void ReleaseConnectionWindows(TKqExConnection &) { }
    // Server messages are not written to the console now.
    virtual bool ConsoleMessageCancel() const { return false; }
};

// The data object behind a node of the database tree: which database and
// connection the node belongs to, the object's full name, type and comment,
// and how the node opens.
class TSqlExItem
{
public:
    TSqlExItem(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
               TKqExConnection *Connection, const QString &sItemName);
    virtual ~TSqlExItem();
    TSqlExItem(const TSqlExItem &) = delete;
    TSqlExItem &operator=(const TSqlExItem &) = delete;

    virtual bool Open() { return true; }
    virtual bool Close() { return true; }
    virtual bool IsOpen() { return false; }
    // The kind of node, for menu captions ("%s を開く(&O)").
    virtual QString TargetTypeName() { return QString(); }
    virtual QString GetComment() const { return m_sComment; }
    virtual void SetComment(const QString &sComment) { m_sComment = sComment; }
    virtual void SetConnection(TKqExConnection *Connection) { m_Connection = Connection; }

    TDBTreeNode *GetTreeNode() const { return m_TreeNode; }
    // The object type; the marker "UNKNOWN" is looked up on the first call.
    QString GetObjectType();

    TKqExConnection *Connection() const { return m_Connection; }
    const QString &ItemName() const { return m_sItemName; }
    const QString &DatabaseName() const { return m_sDatabaseName; }
    ISqlExTreeHost *SqlEx() const { return m_frmSqlEx; }
    void SetObjectType(const QString &sType) { m_sObjectType = sType; }
    // The object type as held, the marker "UNKNOWN" not looked up.
    const QString &StoredObjectType() const { return m_sObjectType; }
    bool ClickToOpen() const { return m_bClickToOpen; }
    const QString &OverloadId() const { return m_sOverloadId; }
    void SetOverloadId(const QString &sId) { m_sOverloadId = sId; }
    // Expires with the object: a holder of a plain pointer checks it first.
    std::weak_ptr<const void> AliveToken() const { return m_Alive; }

protected:
    friend class TDBTreeNode;
    friend class TDBTreeModel;

    ISqlExTreeHost *m_frmSqlEx;
    TDBTreeNode *m_TreeNode;
    QString m_sItemName;
    QString m_sDatabaseName;
    TKqExConnection *m_Connection;
    QString m_sObjectType;
    QString m_sComment;
    bool m_bClickToOpen = false;
    QString m_sOverloadId;
    // Expires with the object: work that waited for the catalog checks it
    // before it touches the node again.
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

// A node that can stand in the favourites or table-history folder.
class TSqlExSubItem : public TSqlExItem
{
public:
    using TSqlExItem::TSqlExItem;
    bool IsFavorites() const { return m_bIsFavorites; }
    void SetIsFavorites(bool b) { m_bIsFavorites = b; }
    bool IsTableHistory() const { return m_bIsTableHistory; }
    void SetIsTableHistory(bool b) { m_bIsTableHistory = b; }

protected:
    bool m_bIsFavorites = false;
    bool m_bIsTableHistory = false;
};

// A registered database (or an automatically listed ODBC data source). The
// node holds the database's connection once connected; connecting and
// closing build on this class.
class TSqlExItemDB : public TSqlExItem, public ISqlExDatabaseNode
{
public:
    TSqlExItemDB(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
                 TKqExConnection *Connection, const QString &sItemName);
    ~TSqlExItemDB() override;

    // Connects (SqlExItemDB.cpp) with the login dialog, then shows a failure
    // in the SQL error dialog and ends in a silent abort.
    bool Open() override;
    // Asks about an open transaction, disconnects (or parks a busy
    // connection for later disposal) and empties the node.
    bool Close() override;
    bool IsOpen() override;
    // Connects when not connected; a connect already running of this node is
    // a silent abort.
    void Connect(bool bLoginForm, const QString &sAsUserName, const QString &sAsPassword) override;
    // The node's children from the connected database.
    void SetupDBContents();
    void ChangeCurrentSchema(TSqlExItemSC &Schema);
    // A connect of this node is waiting for its thread.
    bool IsConnecting() const { return m_Connector != nullptr; }
    // Asks the running connect to give up.
    void CancelConnect();
    TDBTreeNode *FavoritesNode() const { return m_nodeFavorites; }
    TDBTreeNode *TableHistoryNode() const { return m_nodeTableHistory; }
    // Rebuilds the favourites folder from the stored favourites, sorted by
    // name; nothing while the node has no such folder.
    void SetupFavoritesList();
    // Brings the table-history folder in line with the stored history, sorted
    // by name, reusing its nodes; nothing while the node has no such folder.
    void SetupTableHistory();

    // ISqlExDatabaseNode
    TKqExConnection *NodeConnection() const override { return m_Connection; }
    int NodeImageIndex() const override;
    void SetNodeImageIndex(int nIndex) override;
    void SelectNode() override;
    void CollapseNode() override;
    QString TargetTypeName() override { return QStringLiteral("データベース"); }
    void SetConnection(TKqExConnection *Connection) override;

    TColor Color() const { return m_Color; }
    void SetColor(TColor Color) { m_Color = Color; }
    const QString &UserId() const { return m_sUserId; }
    void SetUserId(const QString &s) { m_sUserId = s; }
    bool IsAutoODBC() const { return m_bIsAutoODBC; }
    void SetIsAutoODBC(bool b) { m_bIsAutoODBC = b; }
    TDBTreeNode *CurrentSchemaNode() const { return m_nodeCurrentSchema; }
    void SetCurrentSchemaNode(TDBTreeNode *pNode) { m_nodeCurrentSchema = pNode; }

protected:
    QString m_sUserId;
    TDBTreeNode *m_nodeFavorites = nullptr;
    TDBTreeNode *m_nodeTableHistory = nullptr;
    TDBTreeNode *m_nodeCurrentSchema = nullptr;
    bool m_bIsAutoODBC = false;
    TColor m_Color = clNone;
    std::shared_ptr<TSqlExConnector> m_Connector;
};

// A schema: fills itself with its folders and objects on first expansion.
class TSqlExItemSC : public TSqlExSubItem
{
public:
    using TSqlExSubItem::TSqlExSubItem;
    bool Open() override;
    QString TargetTypeName() override { return QStringLiteral("スキーマ"); }
    const QString &Filter() const { return m_sFilter; }
    // A changed filter rebuilds the schema's contents; errors of the rebuild
    // (an invalid expression) reach the caller.
    void SetFilter(const QString &sFilter);
    // Rebuilds the contents, keeping which nodes were expanded.
    void Reload();

private:
    QString m_sFilter;
};

// A table, view, synonym or materialized view.
class TSqlExItemTB : public TSqlExSubItem
{
public:
    using TSqlExSubItem::TSqlExSubItem;
    bool Open() override;
    QString TargetTypeName() override { return QStringLiteral("テーブル"); }
    // Writes the whole table, in key order, to a CSV file with the export
    // options and CR LF line ends (encoding none: the legacy code page). The
    // file is replaced only once complete; errors (and a raise of
    // OnInterval, the writer's progress) reach the caller and leave an
    // earlier file as it was.
    void ExportCsv(const QString &sFileName, const TEncoding *Encoding, const TIntervalCallback &OnInterval = {});
    // The same for a table of a connection, needing no node (a worker runs
    // it).
    static void ExportTableCsv(TKqExConnection &Connection, const QString &sFullTableName, const QString &sFileName,
        const TEncoding *Encoding, const TIntervalCallback &OnInterval = {});
};

// A procedure or function.
class TSqlExItemSP : public TSqlExSubItem
{
public:
    using TSqlExSubItem::TSqlExSubItem;
    bool Open() override;
    QString TargetTypeName() override { return QStringLiteral("ストアドプロシージャ"); }
};

// A file kept among the favourites.
class TSqlExItemFile : public TSqlExSubItem
{
public:
    using TSqlExSubItem::TSqlExSubItem;
    bool Open() override;
    QString TargetTypeName() override { return QStringLiteral("ファイル"); }
};

// The ER diagram assigned to the database.
class TSqlExItemERD : public TSqlExItem
{
public:
    TSqlExItemERD(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
                  TKqExConnection *Connection);
    bool Open() override;
    QString TargetTypeName() override { return QStringLiteral("ER図"); }
    QString GetComment() const override;
    void SetComment(const QString &) override { }
};

// The folder of the database's administration objects.
class TSqlExItemAdminObjects : public TSqlExItem
{
public:
    using TSqlExItem::TSqlExItem;
    bool Open() override;
    QString TargetTypeName() override;
};

// Any other database object (sequence, index, package, user, role ...).
class TSqlExItemOO : public TSqlExItem
{
public:
    using TSqlExItem::TSqlExItem;
    QString TargetTypeName() override { return GetObjectType(); }
};

// The filter line at the top of a schema; a click opens its edit box.
class TSqlExItemFilter : public TSqlExItem
{
public:
    TSqlExItemFilter(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
                     TKqExConnection *Connection, const QString &sItemName);
    bool Open() override;
    QString TargetTypeName() override { return QStringLiteral("フィルタ"); }
    // The box the tree last drew for the line, in tree client pixels.
    QRect Rect;
};

// The administrator-tools node.
class TSqlExItemControlPanel : public TSqlExItem
{
public:
    using TSqlExItem::TSqlExItem;
    bool Open() override;
    QString TargetTypeName() override { return QStringLiteral("管理者ツール"); }
};

// The message of a table or procedure node whose connection runs a statement.
QString SqlRunningMessage();
