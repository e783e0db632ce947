/*
 * Gives the nodes of the database tree their behaviour, mainly through the Open methods of the
 * item classes. Schema and administration nodes read the catalog through the host's RunCatalogWork
 * and then build their children on the tree; tables, procedures, files and the filter hand the
 * request on to the host, which owns windows and cursor. Loading is lazy: a schema or
 * administration node with two or more children counts as loaded and is left alone. A changed
 * filter is stored on the schema item first, then Reload strips the node below that limit so that
 * Open builds it again.
 */
#include "shell/SqlExItem.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/SchemaFilter.h"
#include "transfer/CsvIo.h"

#include <map>

namespace {

const QString kCurrentSchema = QStringLiteral("カレントスキーマ");

// False for a null connection as well, so callers may ask before they have checked it.
bool IsOracle(const TKqExConnection *Connection)
{
    return Connection && dynamic_cast<const TDBVendorOp_Oracle *>(Connection->VendorOp()) != nullptr;
}

// The busy cursor for the lifetime of a scope, also when it ends in an error.
class TBusyCursorScope
{
public:
    explicit TBusyCursorScope(ISqlExTreeHost *Host) : m_Host(Host)
    {
        // A null host is accepted here and in the destructor; the scope then does nothing.
        if (m_Host)
            m_Host->SetBusyCursor(true);
    }
    ~TBusyCursorScope()
    {
        if (m_Host)
            m_Host->SetBusyCursor(false);
    }
    // A copy would switch the cursor back in its own destructor, while the first scope is still
    // running.
    TBusyCursorScope(const TBusyCursorScope &) = delete;
    TBusyCursorScope &operator=(const TBusyCursorScope &) = delete;

private:
    ISqlExTreeHost *m_Host;
};

// A child folder of pParent with the text, made on its first use.
TDBTreeNode *FolderOf(std::map<QString, TDBTreeNode *> &Folders, TDBTreeNode *pParent, const QString &sText,
                      const std::function<std::unique_ptr<TSqlExItem>()> &MakeData)
{
    // The map is the only record of existing folders; node texts are not searched. A caller can
    // therefore change a folder's text later without upsetting the lookup.
    auto it = Folders.find(sText);
    if (it != Folders.end())
        return it->second;
    // MakeData runs only on this path, once per folder, and may return null for a folder without
    // an item of its own.
    TDBTreeNode *pFolder = pParent->AddChild(sText, kImgObjectFolder, MakeData());
    Folders.emplace(sText, pFolder);
    return pFolder;
}

} // namespace

QString SqlRunningMessage()
{
    return QStringLiteral("SQLが実行中のため、この処理を行うことができません。");
}

void ISqlExTreeHost::RunCatalogWork(TKqExConnection &, const std::function<void()> &Work)
{
    // The default runs the work on the calling thread and returns when it is done. A host that
    // overrides this may use a worker, so the work must not depend on the caller's locals staying
    // alive.
    Work();
}

void ISqlExTreeHost::ShowControlPanel(TKqExConnection &Connection)
{
    Connection.ShowControlPanel(nullptr);
}

void ISqlExTreeHost::SelectNode(TDBTreeNode *pNode)
{
    TreeModel().Select(pNode);
}

// ---- TSqlExItem

TSqlExItem::TSqlExItem(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
                       TKqExConnection *Connection, const QString &sItemName)
    : m_frmSqlEx(frmSqlEx)
    , m_TreeNode(TreeNode)
    , m_sItemName(sItemName)
    , m_sDatabaseName(sDatabaseName)
    , m_Connection(Connection)
{
}

TSqlExItem::~TSqlExItem() = default;

QString TSqlExItem::GetObjectType()
{
    // "UNKNOWN" marks a type not looked up yet. The first call with a connection asks the catalog
    // and keeps the answer, so later calls cost no query unless the answer was "UNKNOWN" again.
    // Without a connection the marker itself is returned.
    if (m_sObjectType == QLatin1String("UNKNOWN") && m_Connection)
        m_sObjectType = m_Connection->GetTableType(m_sItemName);
    return m_sObjectType;
}

// ---- TSqlExItemDB

TSqlExItemDB::TSqlExItemDB(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
                           TKqExConnection *Connection, const QString &sItemName)
    : TSqlExItem(TreeNode, frmSqlEx, sDatabaseName, Connection, sItemName)
{
    // The host's map from connection to item is kept in step by the constructor, SetConnection and
    // the destructor: what one of them maps, a later one unmaps.
    if (m_frmSqlEx && m_Connection)
        m_frmSqlEx->MapConnection(m_Connection, this);
}

TSqlExItemDB::~TSqlExItemDB()
{
    if (m_frmSqlEx && m_Connection)
        m_frmSqlEx->UnmapConnection(m_Connection, this);
}

bool TSqlExItemDB::IsOpen()
{
    return m_Connection && m_Connection->Connected();
}

void TSqlExItemDB::SetConnection(TKqExConnection *Connection)
{
    // The old connection must be unmapped before the member is overwritten, as its pointer is the
    // key for the host's entry. Null is allowed and leaves the item unmapped.
    if (m_frmSqlEx && m_Connection)
        m_frmSqlEx->UnmapConnection(m_Connection, this);
    m_Connection = Connection;
    if (m_frmSqlEx && m_Connection)
        m_frmSqlEx->MapConnection(m_Connection, this);
}

// ---- TSqlExItemSC

bool TSqlExItemSC::Open()
{
    TDBTreeNode *pSchema = GetTreeNode();
    // A filled schema has at least six children, the filter and five fixed folders, so opening it
    // again stops here. Zero or one child means not loaded yet, or stripped by Reload.
    if (!pSchema || pSchema->Count() >= 2)
        return true;
    if (!m_Connection)
        throw EVelqError(QStringLiteral("The schema has no connection"));

    // The catalog is read first, on the host's worker: a cancelled read
    // leaves the node as it was.
    const TKqOption &option = GlobalOption();
    struct TLists
    {
        std::unique_ptr<TCommentDictionary> lnames;
        std::unique_ptr<TTableList> tables;
        std::unique_ptr<TProcList> procs;
        std::unique_ptr<TDBObjectList> objects;
    };
    // Owned by the work too: a cancelled wait leaves the worker running.
    const auto lists = std::make_shared<TLists>();
    // The work gets its own copies of the values it needs and does not capture this item, because
    // it can still be running after the item is gone.
    const QString sSchema = m_sItemName;
    TKqExConnection *connection = m_Connection;
    const bool bComments = option.GenDBTreeShowTableComment;
    const bool bObjects = option.GenDBTreeShowOtherObjects;
    // Taken before the wait so that the check afterwards can tell whether this item still exists.
    // That check must test expired() first: only then may GetTreeNode() be called on the item.
    const std::weak_ptr<int> alive = m_Alive;
    m_frmSqlEx->RunCatalogWork(*connection, [lists, connection, sSchema, bComments, bObjects] {
        // With comments switched off lnames stays null, and the table loop below then works with
        // empty logical names.
        if (bComments)
            lists->lnames = connection->CreateTableLNameList(sSchema, cmLNameAndComment);
        lists->tables = connection->CreateTableList(sSchema, true, true);
        lists->procs = connection->CreateProcedureList(sSchema);
        if (bObjects) {
            // The other objects are a bonus: a failure leaves them out.
            try {
                lists->objects = connection->CreateObjectList(sSchema);
            } catch (const std::exception &) {
                lists->objects.reset();
            }
        }
    });
    const auto &lnames = lists->lnames;
    const auto &tables = lists->tables;
    const auto &procs = lists->procs;
    const auto &objects = lists->objects;
    // The node went away while the answer was on its way: it is dropped.
    if (alive.expired() || GetTreeNode() != pSchema)
        return false;

    const TBusyCursorScope cursor(m_frmSqlEx);
    // Comes before the children are deleted, so the host lets go of its target while the nodes
    // still exist.
    m_frmSqlEx->ForgetSpeedButtonTarget();
    pSchema->DeleteChildren();
    // The filter node must be the first child: Reload deletes from index 1 upwards and leaves
    // index 0 standing.
    pSchema->AddChild(QStringLiteral("フィルタ"), kImgFilter,
                      std::make_unique<TSqlExItemFilter>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, QString()));
    const auto folder = [&](const QString &sText, int nImage) {
        return pSchema->AddChild(sText, nImage,
                                 std::make_unique<TSqlExItem>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, QString()));
    };
    TDBTreeNode *pTables = folder(QStringLiteral("テーブル"), kImgTablesFolder);
    TDBTreeNode *pViews = folder(QStringLiteral("ビュー"), kImgViewsFolder);
    TDBTreeNode *pMViews = folder(QStringLiteral("マテリアライズドビュー"), kImgMViewsFolder);
    TDBTreeNode *pSynonyms = folder(QStringLiteral("シノニム"), kImgSynonymsFolder);
    TDBTreeNode *pProcs = folder(QStringLiteral("ストアドプロシージャ"), kImgProcsFolder);

    const TSchemaFilter filter(m_sFilter);

    for (qsizetype i = 0; i < tables->Count(); ++i) {
        const std::shared_ptr<TTableInfo> info = tables->GetTableInfo(i);
        if (info->IsSystem() && !option.GenEnumSystemTable)
            continue;
        // A partition is left out because its parent table already stands for it in the tree.
        if (!info->PartitionParentName().isEmpty())
            continue;
        const QString sFullName = tables->TableList().Strings(i);
        // The logical name is looked up under the full name first, then under the bare table name.
        QString sLName = lnames ? lnames->Get(sFullName) : QString();
        if (sLName.isEmpty() && lnames)
            sLName = lnames->Get(info->TableName);
        // A table stays if either its name or its logical name matches. An empty logical name is
        // not put to the filter, so it cannot let a table through.
        if (!filter.Match(info->TableName) && (sLName.isEmpty() || !filter.Match(sLName)))
            continue;
        // The order of the tests decides for an object with several flags: a materialized view
        // that also reports IsView goes to the materialized views, and a synonym stays a synonym
        // whatever else it reports.
        TDBTreeNode *pFolder = info->IsSynonym()             ? pSynonyms
                               : info->IsMaterializedView() ? pMViews
                               : info->IsView()             ? pViews
                                                            : pTables;
        // Invalid wins over partition parent, so a broken partitioned table shows the invalid
        // image.
        const int nImage = !info->IsValid() ? kImgTableInvalid : info->IsPartitionParent() ? kImgPartitionParent : kImgTable;
        // The item keeps the full name for later catalog calls and SQL, while the node shows only
        // the bare table name.
        auto item = std::make_unique<TSqlExItemTB>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, sFullName);
        item->SetObjectType(info->ObjectType());
        item->SetComment(sLName);
        pFolder->AddChild(info->TableName, nImage, std::move(item));
    }

    std::map<QString, TDBTreeNode *> packages;
    const bool bOracle = IsOracle(m_Connection);
    for (qsizetype i = 0; i < procs->Count(); ++i) {
        const std::shared_ptr<TProcInfo> info = procs->GetProcInfo(i);
        // The filter sees the whole procedure name before it is split, so a match in the package
        // part keeps the procedure too.
        if (!filter.Match(info->ProcName()))
            continue;
        QString sPackage;
        QString sMember;
        m_Connection->SepalateFullObjectName(info->ProcName(), sPackage, sMember);
        TDBTreeNode *pParent = pProcs;
        if (!sPackage.isEmpty()) {
            // On Oracle the package folder carries an item of its own for the package body;
            // elsewhere it is a plain folder with null data. The return type is spelled out
            // because the two returns have different types.
            pParent = FolderOf(packages, pProcs, sPackage, [&]() -> std::unique_ptr<TSqlExItem> {
                if (!bOracle)
                    return {};
                auto package = std::make_unique<TSqlExItemOO>(
                    nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection,
                    m_Connection->SafedFullObjectName(info->SchemaName(), sPackage));
                package->SetObjectType(QStringLiteral("PACKAGE BODY"));
                return package;
            });
        }
        // ProcList and GetProcInfo are read with the same index, so both must describe the same
        // procedure in the same order.
        auto item = std::make_unique<TSqlExItemSP>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection,
                                                   procs->ProcList().Strings(i));
        item->SetObjectType(info->ProcType() == ptFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"));
        // Overloads share one name, so the id has to travel with the item for Open to tell them
        // apart. It is also shown as the comment: id 2 gives "(2)".
        item->SetOverloadId(info->OverloadId());
        if (!info->OverloadId().isEmpty())
            item->SetComment(QLatin1Char('(') + info->OverloadId() + QLatin1Char(')'));
        pParent->AddChild(sMember, info->Valid() ? kImgProcValid : kImgProcInvalid, std::move(item));
    }

    // Null when the option is off or the read failed; the schema is then shown without these
    // folders.
    if (objects) {
        std::map<QString, TDBTreeNode *> typeFolders;
        for (qsizetype i = 0; i < objects->Count(); ++i) {
            const std::shared_ptr<TDBObjectInfo> info = objects->GetObjectInfo(i);
            if (!filter.Match(info->ObjectName))
                continue;
            TDBTreeNode *pFolder = FolderOf(typeFolders, pSchema, info->ObjectTypeName, [&] {
                return std::make_unique<TSqlExItem>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, QString());
            });
            auto item = std::make_unique<TSqlExItemOO>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection,
                                                       objects->ObjectList().Strings(i));
            item->SetObjectType(info->ObjectTypeName);
            pFolder->AddChild(info->ObjectName, kImgObjectFolder, std::move(item));
        }
    }

    // Runs last, when the folders are full: a table folder with 12 children gets " (12)" added.
    // Only direct children count, so three packages and two standalone procedures give 5. Empty
    // folders and the filter node keep their plain text.
    for (int i = 0; i < pSchema->Count(); ++i) {
        TDBTreeNode *pChild = pSchema->Item(i);
        if (pChild->HasChildren())
            pChild->SetText(pChild->Text() + QStringLiteral(" (%1)").arg(pChild->Count()));
    }
    return true;
}

void TSqlExItemSC::SetFilter(const QString &sFilter)
{
    if (sFilter == m_sFilter)
        return;
    // Must be set before Reload, since Open builds its filter from this member.
    m_sFilter = sFilter;
    m_sComment.clear();
    // The comment is built anew, with the mark only for the connection's current schema. Case is
    // ignored in the comparison, so "scott" and "SCOTT" are the same schema.
    if (m_Connection && m_Connection->GetCurrentSchema().compare(m_sItemName, Qt::CaseInsensitive) == 0)
        m_sComment = QLatin1Char('<') + kCurrentSchema + QStringLiteral("> ");
    Reload();
}

void TSqlExItemSC::Reload()
{
    TDBTreeNode *pSchema = GetTreeNode();
    if (!pSchema)
        return;
    // The expanded states are noted before the deletion, as they are lost with the nodes.
    const bool bExpanded = pSchema->Expanded();
    std::vector<bool> childExpanded;
    for (int i = 0; i < pSchema->Count(); ++i)
        childExpanded.push_back(pSchema->Item(i)->Expanded());
    // Goes backwards so that a deletion does not shift the indexes still to come. One child is
    // left, which keeps the count below 2; otherwise Open would take the schema for loaded and
    // read nothing.
    for (int i = pSchema->Count() - 1; i >= 1; --i)
        pSchema->Item(i)->Delete();
    Open();
    // The states are matched by position alone, so they are restored only if the number of
    // children is unchanged. If a type folder has come or gone, say 8 children before and 7 now,
    // the new folders keep their initial state.
    if (size_t(pSchema->Count()) == childExpanded.size())
        for (int i = 0; i < pSchema->Count(); ++i)
            pSchema->Item(i)->SetExpanded(childExpanded[size_t(i)]);
    pSchema->SetExpanded(bExpanded);
    m_frmSqlEx->SelectNode(pSchema);
}

// ---- Table, procedure, file, ER, administration, filter, control panel

bool TSqlExItemTB::Open()
{
    // Public synonyms in Oracle are addressed without an owner, so the prefix of 7 characters is
    // cut: "PUBLIC.DUAL" becomes "DUAL". Only the local copy changes; the item keeps its full
    // name.
    QString sName = m_sItemName;
    if (IsOracle(m_Connection) && sName.startsWith(QLatin1String("PUBLIC."), Qt::CaseInsensitive))
        sName.remove(0, 7);
    // Asked before the busy check, so a table window that is already open can be brought up even
    // while SQL is running.
    if (m_frmSqlEx->ShowOpenTableWindow(m_Connection, sName))
        return true;
    if (m_Connection && m_Connection->IsBusySql()) {
        AppMessageBox(SqlRunningMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // GetObjectType may query the catalog, which is one more reason to come here only after the
    // busy check.
    m_frmSqlEx->OpenTableWindow(m_Connection, sName, GetObjectType(), GetComment());
    return true;
}

void TSqlExItemTB::ExportCsv(const QString &sFileName, const TEncoding *Encoding, const TIntervalCallback &OnInterval)
{
    // Without a connection the call ends quietly and no file is written.
    if (m_Connection)
        ExportTableCsv(*m_Connection, m_sItemName, sFileName, Encoding, OnInterval);
}

void TSqlExItemTB::ExportTableCsv(TKqExConnection &Connection, const QString &sFullTableName,
    const QString &sFileName, const TEncoding *Encoding, const TIntervalCallback &OnInterval)
{
    // The hint asks Oracle to favour the first rows; databases that don't know it read it as a
    // comment. The table name goes in as it stands, so it must already be quoted where needed.
    // With a primary key the rows come in key order, without one in whatever order the database
    // returns them.
    QString sSql = QStringLiteral("select /*+ FIRST_ROWS(10000) */ * from ") + sFullTableName;
    // Each key column quoted: a bare mixed-case or reserved name would miss
    // its column.
    if (const QString sKey = Connection.GetTablePrimaryKey(sFullTableName); !sKey.isEmpty())
        sSql += QStringLiteral(" order by ") + Connection.SafedIdentifierCommaText(sKey);
    const std::unique_ptr<TDataSet> rows = Connection.CreateResultSet(sSql, nullptr, false, false, false);
    WriteDataSetToCsvFile(*rows, sFileName, Encoding, OnInterval);
}

bool TSqlExItemSP::Open()
{
    // A new procedure window is refused while the connection is running SQL; the false result
    // tells the caller that nothing was opened.
    if (m_Connection && m_Connection->IsBusySql()) {
        AppMessageBox(SqlRunningMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_frmSqlEx->OpenStoredProcWindow(m_Connection, m_sItemName, m_sOverloadId);
    return true;
}

bool TSqlExItemFile::Open()
{
    m_frmSqlEx->OpenFileDocument(m_sItemName);
    return true;
}

TSqlExItemERD::TSqlExItemERD(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
                             TKqExConnection *Connection)
    : TSqlExItem(TreeNode, frmSqlEx, sDatabaseName, Connection, Connection ? Connection->ERFileName() : QString())
{
}

QString TSqlExItemERD::GetComment() const
{
    // The file name is read from the connection on each call, not from the item name set at
    // construction, so a file chosen later shows up here.
    if (!m_Connection || m_Connection->ERFileName().isEmpty())
        return QString();
    QString sName = m_Connection->ERFileName();
    // Cuts after the last separator of either kind. In "C:\er\shop.erd" the last one is at index
    // 5, so the text from 6 on, "shop.erd", remains. With no separator both searches give -1, and
    // the cut at 0 keeps the whole name.
    sName = sName.mid(std::max(sName.lastIndexOf(QLatin1Char('\\')), sName.lastIndexOf(QLatin1Char('/'))) + 1);
    return QLatin1Char('<') + sName + QLatin1Char('>');
}

bool TSqlExItemERD::Open()
{
    // With no ER file assigned, or no connection, the host is asked to let one be chosen for this
    // item.
    if (m_Connection && !m_Connection->ERFileName().isEmpty())
        m_frmSqlEx->OpenFileDocument(m_Connection->ERFileName());
    else
        m_frmSqlEx->ChooseERFile(*this);
    return true;
}

QString TSqlExItemAdminObjects::TargetTypeName()
{
    return m_sItemName.isEmpty() ? QStringLiteral("管理オブジェクト") : m_sItemName;
}

bool TSqlExItemAdminObjects::Open()
{
    TDBTreeNode *pNode = GetTreeNode();
    // Uses the same limit of two children as the schema node, but a missing connection ends
    // quietly here instead of raising an error.
    if (!pNode || pNode->Count() >= 2 || !m_Connection)
        return true;
    // Shared with the work, so a worker that finishes after the wait was given up still has a
    // place to store its list.
    const auto result = std::make_shared<std::unique_ptr<TDBObjectList>>();
    TKqExConnection *connection = m_Connection;
    const std::weak_ptr<int> alive = m_Alive;
    m_frmSqlEx->RunCatalogWork(*connection, [result, connection] { *result = connection->CreateAdminObjectList(); });
    const auto &objects = *result;
    // The expired() test must stay first: if the item is gone, GetTreeNode() may not be called any
    // more.
    if (alive.expired() || GetTreeNode() != pNode)
        return false;
    pNode->DeleteChildren();
    std::map<QString, TDBTreeNode *> typeFolders;
    for (qsizetype i = 0; i < objects->Count(); ++i) {
        const std::shared_ptr<TDBObjectInfo> info = objects->GetObjectInfo(i);
        // These folders only group by type and carry no item, so code that reads a node's data
        // must expect null.
        TDBTreeNode *pFolder = FolderOf(typeFolders, pNode, info->ObjectTypeName, [] { return std::unique_ptr<TSqlExItem>(); });
        auto item = std::make_unique<TSqlExItemOO>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, info->ObjectName);
        item->SetObjectType(info->ObjectTypeName);
        item->SetComment(info->Comment);
        pFolder->AddChild(info->ObjectName, kImgObjectFolder, std::move(item));
    }
    return true;
}

TSqlExItemFilter::TSqlExItemFilter(TDBTreeNode *TreeNode, ISqlExTreeHost *frmSqlEx, const QString &sDatabaseName,
                                   TKqExConnection *Connection, const QString &sItemName)
    : TSqlExItem(TreeNode, frmSqlEx, sDatabaseName, Connection, sItemName)
{
    m_bClickToOpen = true;
}

bool TSqlExItemFilter::Open()
{
    TDBTreeNode *pNode = GetTreeNode();
    // The filter node acts on the schema directly above it. A missing parent, or a parent whose
    // item is not a schema, gives null and the call does nothing.
    auto *pSchema = pNode && pNode->Parent() ? dynamic_cast<TSqlExItemSC *>(pNode->Parent()->Data()) : nullptr;
    if (!pSchema)
        return true;
    m_frmSqlEx->ShowFilterBox(*this, *pSchema);
    return true;
}

bool TSqlExItemControlPanel::Open()
{
    // The connection is passed on by reference, so it has to be checked for null first.
    if (m_Connection)
        m_frmSqlEx->ShowControlPanel(*m_Connection);
    return true;
}
