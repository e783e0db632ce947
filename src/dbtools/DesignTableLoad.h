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
