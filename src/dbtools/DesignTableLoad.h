#pragma once

#include "dbtools/DesignTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TFKList;
class TKqExConnection;

// An existing table as the design window shows it, read from the catalog:
// one list of cells per grid row, in the grid's column order from column 1.
struct TDesignTableDefinition
{
    QString sSchema;
    QString sTableName;
    bool bTemporary = false;
    QString sTableComment;
    QString sPkName;
    // Off on MySQL, whose key is always named PRIMARY.
    bool bPkNameEnabled = true;
    QList<QStringList> lstColumns;
    // "org." + each old column name, for the carried-over values' list.
    QStringList ssOldColumns;
    QList<QStringList> lstIndexes;
    QList<QStringList> lstChecks;
    QList<QStringList> lstFks;
    QList<QStringList> lstFkPks;
    std::shared_ptr<TFKList> OrgFkList;
    std::shared_ptr<TFKList> OrgFkPkList;
    QStringList ssTriggerNames;
    QStringList ssTriggerSources;
};

// The rule lists of the foreign-key grids: for a new table the phrases with
// their "on delete" and "on update" words, for an existing one the product's
// rule words (Oracle has no update rules: the grids lose that column).
struct TDesignRuleLists
{
    QStringList ssDeleteRules;
    QStringList ssUpdateRules;
    bool bUpdateColumn = true;
};
TDesignRuleLists DesignRuleLists(TDesignProduct Product, bool bNewTable);

// Reads the table's definition through the connection's catalog calls;
// raises what the catalog raises.
TDesignTableDefinition LoadDesignTable(TKqExConnection &Connection, const QString &sOrgFullTableName);

// The table as a PostgreSQL regclass literal.
QString DesignRegClass(const QString &sFullTableName);

// What hangs on an existing table and goes with it when it is dropped, read
// before a rebuild; each raises what the catalog raises.
// PostgreSQL: the views and materialized views that depend on it (also
// through other views) in the order they can be made, then the rules that
// name it or them, each with what it takes to make it again (comments,
// grants, indexes, triggers, owner).
QList<TDesignDependent> LoadDesignDependents(TKqExConnection &Connection, const QString &sOrgFullTableName);
// PostgreSQL: the identity columns (old names) and their sequences.
QList<TDesignIdentity> LoadDesignIdentities(TKqExConnection &Connection, const QString &sOrgFullTableName);
// MySQL: the triggers with the statements the server keeps.
QList<TDesignOrgTrigger> LoadDesignTriggers(TKqExConnection &Connection, const QString &sOrgFullTableName);
