/*
 * Builds the database tree from the registered names and the ODBC data sources, and finds database
 * items by name afterwards. A rebuild first notes the connections in use, then empties the tree,
 * places each name below its folders and attaches a new item to it, and finally reads the colours.
 * The nodes own the items; m_ItemDBs holds plain pointers to them in the order they were added, so
 * it must be emptied whenever the nodes' data is freed.
 */
#include "shell/DatabaseTree.h"

#include "core/Logger.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/ConnectionNames.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <map>

namespace {

// With folders switched on, the slash gathers the data sources below one "ODBC" folder.
const QString kOdbcPrefix = QStringLiteral("ODBC/");

// Names that differ only in case keep the order in which they were listed.
void SortOrdinalIgnoreCase(QStringList &ssList)
{
    std::stable_sort(ssList.begin(), ssList.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

// One listing call of the driver manager (SQLDataSources or SQLDrivers),
// walked from its first entry: the name and its attribute text.
template<class Fetch> void ForEachOdbcEntry(SQLHENV hEnv, SQLUSMALLINT nFirst, Fetch fetch,
                                            const std::function<void(const QString &, const QString &)> &Take)
{
    SQLCHAR name[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT nNameLength = 0;
    SQLSMALLINT nAttributesLength = 0;
    // The first call chooses which group is listed; after that SQL_FETCH_NEXT continues in the
    // same group.
    SQLUSMALLINT nDirection = nFirst;
    // Ends at the first result that is no success, be it the end of the list or an error. A text
    // cut to the buffer still counts as success but reports its full length, so a length of 3000
    // is clamped to 2047.
    while (SQL_SUCCEEDED(fetch(hEnv, nDirection, name, SQLSMALLINT(sizeof name), &nNameLength, attributes,
                               SQLSMALLINT(sizeof attributes), &nAttributesLength))) {
        // SQLDrivers separates its attributes with NUL characters.
        const int nAttr = std::clamp(int(nAttributesLength), 0, int(sizeof attributes) - 1);
        // The length is passed explicitly because the text would otherwise end at the first NUL.
        // "Driver=a", NUL, "Setup=b" becomes "Driver=a;Setup=b".
        const QString sAttributes
            = QString::fromUtf8(reinterpret_cast<const char *>(attributes), nAttr).replace(QChar(0), QChar(';'));
        Take(QString::fromUtf8(reinterpret_cast<const char *>(name)), sAttributes);
        nDirection = SQL_FETCH_NEXT;
    }
}

bool ContainsIgnoreCase(const QStringList &ssList, const QString &s)
{
    return ssList.contains(s, Qt::CaseInsensitive);
}

} // namespace

// Lists system sources before user sources and drops names that repeat without regard to case. The
// result is empty when both switches are off or no ODBC environment can be had.
QStringList EnumODBC(bool bEnumOdbc_Sys, bool bEnumOdbc_User)
{
    QStringList ssList;
    if (!bEnumOdbc_Sys && !bEnumOdbc_User)
        return ssList;
    SQLHENV hEnv = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &hEnv)))
        return ssList;
    // The driver manager refuses the listing calls until the environment has a version.
    SQLSetEnvAttr(hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);

    // Holds each driver's name and also its library path, since a user source may refer to its
    // driver by either.
    QStringList ssInstalled;
    ForEachOdbcEntry(hEnv, SQL_FETCH_FIRST, SQLDrivers, [&](const QString &sName, const QString &sAttributes) {
        ssInstalled << sName;
        for (const QString &sPair : sAttributes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype nEq = sPair.indexOf(QLatin1Char('='));
            if (nEq > 0 && sPair.left(nEq).trimmed().compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
                ssInstalled << sPair.mid(nEq + 1).trimmed();
        }
    });
    if (bEnumOdbc_Sys)
        ForEachOdbcEntry(hEnv, SQL_FETCH_FIRST_SYSTEM, SQLDataSources, [&](const QString &sName, const QString &) {
            if (!ContainsIgnoreCase(ssList, sName))
                ssList << sName;
        });
    if (bEnumOdbc_User)
        // The description of a data source is its Driver entry.
        ForEachOdbcEntry(hEnv, SQL_FETCH_FIRST_USER, SQLDataSources,
                         [&](const QString &sName, const QString &sDriver) {
                             // Only user sources are checked for an installed driver; system
                             // sources are taken as they come.
                             if (ContainsIgnoreCase(ssInstalled, sDriver) && !ContainsIgnoreCase(ssList, sName))
                                 ssList << sName;
                         });
    SQLFreeHandle(SQL_HANDLE_ENV, hEnv);
    return ssList;
}

// OdbcDataSources starts as the real listing and can be replaced by another function; when it is
// empty, SortedOdbcNames returns no sources.
TDatabaseTree::TDatabaseTree(ISqlExTreeHost &Host, TDBTreeModel &Model)
    : OdbcDataSources(&EnumODBC)
    , m_Host(Host)
    , m_Model(Model)
{
}

// Null while the tree is empty, as before the first CreateDatabaseTree.
TDBTreeNode *TDatabaseTree::RootNode() const
{
    return m_Model.Root()->GetFirstChild();
}

void TDatabaseTree::ClearDatabaseTree()
{
    const std::vector<TDBTreeNode *> nodes = m_Model.AllNodes();
    // AllNodes puts parents before children, so going backwards frees the data of the lower nodes
    // first, while the nodes themselves still exist.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        (*it)->SetData(nullptr);
    m_Model.Clear();
    // These pointers went stale when the data was freed above.
    m_ItemDBs.clear();
    m_Host.ForgetSpeedButtonTarget();
}

QStringList TDatabaseTree::RegisteredNames(bool bUsingSubTree)
{
    QStringList ssNames;
    CreateSettings(DataSourcesKeyPath())->GetValueNames(ssNames);
    // Sorting by the folder rule keeps the names of one folder together, and it decides the order
    // of the nodes, because new nodes are appended.
    std::stable_sort(ssNames.begin(), ssNames.end(), [bUsingSubTree](const QString &a, const QString &b) {
        return CompareConnectionNames(a, b, bUsingSubTree) < 0;
    });
    return ssNames;
}

bool TDatabaseTree::OdbcSwitch(const QString &sName)
{
    // A switch that was never stored counts as off.
    return CreateSettings(DataSourcesKeyPath() + QStringLiteral("\\ODBC"))->ReadBool(sName, false);
}

QStringList TDatabaseTree::SortedOdbcNames(bool bEnumOdbc_Sys, bool bEnumOdbc_User) const
{
    QStringList ssOdbc = OdbcDataSources ? OdbcDataSources(bEnumOdbc_Sys, bEnumOdbc_User) : QStringList();
    SortOrdinalIgnoreCase(ssOdbc);
    return ssOdbc;
}

// Takes one folder off the name per call: "Sales/EU/db1" finds or creates "Sales", then "EU" below
// it, and adds the node "db1". A name starting with a slash is not split at that slash.
TDBTreeNode *TDatabaseTree::PlaceDatabaseNode(TDBTreeNode *pParent, const QString &sName, bool bUsingSubTree,
                                              int nOpenLevel)
{
    const qsizetype nSlash = sName.indexOf(QLatin1Char('/'));
    if (!bUsingSubTree || nSlash <= 0)
        return pParent->AddChild(sName);
    const QString sHead = sName.left(nSlash);
    const QString sRest = sName.mid(nSlash + 1);
    for (int i = 0; i < pParent->Count(); ++i) {
        TDBTreeNode *pChild = pParent->Item(i);
        // A node without data is taken for a folder, so the caller must attach the item to a new
        // database node before placing the next name. A database called "Sales" then stays apart
        // from a folder "Sales".
        if (!pChild->Data() && pChild->Text().compare(sHead, Qt::CaseInsensitive) == 0)
            return PlaceDatabaseNode(pChild, sRest, bUsingSubTree, nOpenLevel);
    }
    TDBTreeNode *pGroup = pParent->AddChild(sHead);
    TDBTreeNode *pNode = PlaceDatabaseNode(pGroup, sRest, bUsingSubTree, nOpenLevel);
    // Runs after the child is in place, so the folder has a row to show when the view is told to
    // open it. Level 0 opens every new folder; 2 opens those directly below the root node, which
    // are at level 1; 1 opens none.
    if (nOpenLevel == 0 || pGroup->Level() < nOpenLevel)
        pGroup->Expand();
    return pNode;
}

void TDatabaseTree::CreateDatabaseTree()
{
    const TKqOption &option = GlobalOption();
    const bool bUsingSubTree = option.GenDBTreeUsingSubTree;
    const int nOpenLevel = option.GenDBTreeOpenLevel;
    // Moves the selection off nodes about to vanish; when the tree is still empty this passes null
    // and clears it.
    m_Model.Select(RootNode());
    // Open connections outlive the rebuild and go to the new nodes.
    std::map<QString, TKqExConnection *> held;
    // Must happen before ClearDatabaseTree, which frees the items that know the connections.
    // Upper-case keys make the later lookup ignore case.
    for (const auto &[sName, pItem] : m_ItemDBs)
        if (pItem->Connection())
            held.emplace(sName.toUpper(), pItem->Connection());
    // A connection reported by GetConnection wins; the one held by the old item is the fallback.
    const auto connectionOf = [&](const QString &sName) -> TKqExConnection * {
        if (GetConnection)
            if (TKqExConnection *pConnection = GetConnection(sName))
                return pConnection;
        const auto it = held.find(sName.toUpper());
        return it == held.end() ? nullptr : it->second;
    };
    ClearDatabaseTree();
    TDBTreeNode *pRoot = m_Model.Root()->AddChild(QStringLiteral("データベース"));

    const auto addItem = [&](TDBTreeNode *pNode, const QString &sName, TKqExConnection *Connection,
                             const QString &sItemName, bool bAutoODBC) {
        pNode->SetImageIndex(kImgDatabase);
        auto item = std::make_unique<TSqlExItemDB>(pNode, &m_Host, sName, Connection, sItemName);
        item->SetIsAutoODBC(bAutoODBC);
        // Taken before the move, which leaves the unique pointer empty.
        TSqlExItemDB *pItem = item.get();
        pNode->SetData(std::move(item));
        m_ItemDBs.emplace_back(sName, pItem);
        if (Connection && Connection->Connected()) {
            // An open transaction takes precedence, so a read-only connection inside one shows the
            // transaction picture.
            pNode->SetImageIndex(Connection->InTransaction() ? kImgDatabaseInTransaction
                                 : Connection->IsReadOnly()  ? kImgDatabaseReadOnly
                                                             : kImgDatabaseConnected);
            const QString sUser = Connection->GetUserId();
            pItem->SetUserId(sUser);
            if (!sUser.isEmpty())
                pItem->SetComment(QLatin1Char('(') + sUser + QLatin1Char(')'));
        }
        // The empty child makes the node expandable although nothing else is below it yet.
        pNode->AddChild(QString());
    };

    const QStringList ssNames = RegisteredNames(bUsingSubTree);
    for (const QString &sName : ssNames) {
        TDBTreeNode *pNode = PlaceDatabaseNode(pRoot, sName, bUsingSubTree, nOpenLevel);
        addItem(pNode, sName, connectionOf(sName), sName, false);
    }

    for (const QString &sSource : SortedOdbcNames(OdbcSwitch(QStringLiteral("EnumOdbc_Sys")),
                                                  OdbcSwitch(QStringLiteral("EnumOdbc_User")))) {
        const QString sName = kOdbcPrefix + sSource;
        // A registered definition named "ODBC/Sales" replaces the source Sales found by listing,
        // so the name appears once.
        if (ContainsIgnoreCase(ssNames, sName))
            continue;
        addItem(PlaceDatabaseNode(pRoot, sName, bUsingSubTree, nOpenLevel), sName, nullptr, QString(), true);
    }
    // Comes last because it works through the finished m_ItemDBs.
    UpdateDatabaseTreeColor();
}

void TDatabaseTree::UpdateDatabaseTreeColor()
{
    // One pass over the store: a read per name would reopen it each time.
    QStringList ssNames;
    // Keeps the order of m_ItemDBs, since the definitions are matched to the items by position
    // below.
    for (const auto &entry : m_ItemDBs)
        ssNames << entry.first;
    QStringList ssDefinitions;
    try {
        ReadMaskedDataSources(ssNames, ssDefinitions);
    } catch (const std::exception &e) {
        // A store that cannot be read costs only the colours: the failure is logged and the tree
        // stays usable.
        GlobalLogger().WriteDebug(QStringLiteral("UpdateDatabaseTreeColor: ") + QString::fromUtf8(e.what()));
        return;
    }
    for (size_t i = 0; i < m_ItemDBs.size(); ++i) {
        TSqlExItemDB *pItem = m_ItemDBs[i].second;
        // Position i belongs to item i; a result list that is too short yields an empty definition
        // instead of failing.
        TColor color = clNone;
        // A value that is no colour keeps the colour the node has.
        if (ReadDefinitionColor(ssDefinitions.value(qsizetype(i)), color))
            pItem->SetColor(color);
        pItem->GetTreeNode()->Repaint();
    }
}

QStringList TDatabaseTree::EnumDatabase(bool bODBC) const
{
    QStringList ssList = RegisteredNames(GlobalOption().GenDBTreeUsingSubTree);
    if (bODBC)
        for (const QString &sSource :
             SortedOdbcNames(OdbcSwitch(QStringLiteral("EnumOdbc_Sys")), OdbcSwitch(QStringLiteral("EnumOdbc_User"))))
            ssList << kOdbcPrefix + sSource;
    return ssList;
}

// Compares the full registered name, folders included, and returns null when none matches. The
// item belongs to its node, so the pointer must not be kept across a rebuild.
TSqlExItemDB *TDatabaseTree::FindItemDB(const QString &sDatabaseName) const
{
    for (const auto &[sName, pItem] : m_ItemDBs)
        if (sName.compare(sDatabaseName, Qt::CaseInsensitive) == 0)
            return pItem;
    return nullptr;
}
