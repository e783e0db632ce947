#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class ISqlExTreeHost;
class TDBTreeModel;
class TDBTreeNode;
class TKqExConnection;
class TSqlExItemDB;

// The database tree's contents without the window: the root "データベース",
// one node per registered database (grouped by "/" when the options say so)
// and the listed ODBC data sources, with the name list of the database
// items. The main window owns one and draws it.
class TDatabaseTree
{
public:
    // Database name and its tree item, in tree order.
    using TItemDBList = std::vector<std::pair<QString, TSqlExItemDB *>>;

    TDatabaseTree(ISqlExTreeHost &Host, TDBTreeModel &Model);

    // The connection the main window holds for a database name, or none.
    std::function<TKqExConnection *(const QString &sDatabaseName)> GetConnection;
    // The data sources of the system; EnumODBC by default (tests list their own).
    std::function<QStringList(bool bEnumOdbc_Sys, bool bEnumOdbc_User)> OdbcDataSources;

    // Frees every node with its data object and forgets the items.
    void ClearDatabaseTree();
    // Rebuilds the whole tree from the registered definitions.
    void CreateDatabaseTree();
    // Refreshes each database node's colour from its definition's __Color.
    void UpdateDatabaseTreeColor();
    // The registered names in tree order and, with bODBC, "ODBC/" + each data
    // source after them (registered ones are not taken out).
    QStringList EnumDatabase(bool bODBC) const;

    const TItemDBList &ItemDBs() const { return m_ItemDBs; }
    // The item of a database name (without regard to case), or none.
    TSqlExItemDB *FindItemDB(const QString &sDatabaseName) const;
    TDBTreeNode *RootNode() const;

    // Places a database node for the name below pParent: with bUsingSubTree
    // each "/"-separated head becomes a group node (a node without data,
    // shared by names with the same head); new groups are expanded while
    // their level is below nOpenLevel, or always with 0.
    static TDBTreeNode *PlaceDatabaseNode(TDBTreeNode *pParent, const QString &sName, bool bUsingSubTree,
                                          int nOpenLevel);
    // The registered names in tree order.
    static QStringList RegisteredNames(bool bUsingSubTree);
    // The "DataSources\ODBC" switches of the listing.
    static bool OdbcSwitch(const QString &sName);

private:
    QStringList SortedOdbcNames(bool bEnumOdbc_Sys, bool bEnumOdbc_User) const;

    ISqlExTreeHost &m_Host;
    TDBTreeModel &m_Model;
    TItemDBList m_ItemDBs;
};

// The ODBC data sources of the machine: with bEnumOdbc_Sys the system ones,
// with bEnumOdbc_User the user's whose driver is installed (its Driver entry
// names an installed driver or its library). Each name once, ignoring case.
QStringList EnumODBC(bool bEnumOdbc_Sys, bool bEnumOdbc_User);
