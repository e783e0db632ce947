#pragma once

#include "er/model/ERDomain.h"
#include "er/model/ERTypes.h"

#include <QString>
#include <QStringList>

class TERDocument;

// How the DDL dialog shows a document's DDL options and writes them back:
// the list positions of the choices that are stored as several properties,
// the rules that depend on the chosen database type, and the checks of the
// four name patterns. No widgets, so the mappings are tested headless.
namespace ERDDLOptions {

// The comment-statement choice: 0 none, 1 logical name, 2 comment, 3 to 6
// logical name and comment joined by a tab, ":", "," or ";".
int CommentStatementItem(const TERDocument &Document);
void SetCommentStatementItem(TERDocument &Document, int nItem);

// The creation-order list: default, dependent, physical name, logical name,
// tag. An item outside the list leaves the order unchanged.
int CreateOrderItem(TERCreateOrder Order);
TERCreateOrder CreateOrderOfItem(int nItem, TERCreateOrder Current);

// The type list's item of a document: its type's position, unless an item's
// text equals the stored type name (ignoring case), which wins.
int RDBMSTypeItem(const TERDocument &Document, const QStringList &ssItems);

// What the chosen database type allows.
struct TTypeRules
{
    // "if exists" on drop statements (needs the drop statements as well).
    bool bDropIfExists = false;
    bool bMySQLDecimalVisible = false;
    bool bUpdateRuleEnabled = true;
    QStringList DeleteRules;
    QStringList UpdateRules;
};
TTypeRules TypeRules(TRDBMSType Type);

// The patterns an empty name edit falls back to.
extern const QString kDefaultPkName;
extern const QString kDefaultPkIndexName;
extern const QString kDefaultIndexName;
extern const QString kDefaultFkName;

// The warning of the first pattern that lacks a placeholder it needs, in
// the order primary key, primary-key index, index, foreign key; empty when
// all four are usable.
QString CheckNamePatterns(
    const QString &sPkName, const QString &sPkIndexName, const QString &sIndexName, const QString &sFkName);

} // namespace ERDDLOptions
