#pragma once

#include "sql/KqExParameters.h"
#include "sql/SqlDialect.h"

#include <QString>

#include <functional>
#include <memory>

class TDataSet;
class TKqExConnection;
class TSortKeys;
class TTableCondition;

// The statement that loads a table window's rows.
struct TTableQuery
{
    QString sSql;
    // The bind parameters (:pLikeN, :pEqualN, :pLowN, :pUpN, N the item's
    // 0-based position); none on MongoDB, where a caller keeps its own.
    std::unique_ptr<TKqExParameters> Parameters;
};

// Opens the empty probe statement ("... WHERE 0=1") that tells the columns'
// field types. The default runs it on the calling thread; a window hands in
// one that waits for it without blocking its events.
using TTableProbe = std::function<std::unique_ptr<TDataSet>(TKqExConnection &Connection, const QString &sSql)>;
std::unique_ptr<TDataSet> RunTableProbe(TKqExConnection &Connection, const QString &sSql);

// Builds the SELECT of a table window: the product's select list (with the
// row id of an Oracle table on the native provider), the WHERE clause from
// the free text or from the items with bind parameters typed by the probe,
// ORDER BY from the keys and the product's row-limit form for nMaxRecords
// rows (negative: the option DBMaxRecords; 0: no limit). sFullTableName is
// already quoted. Raises the probe's error as it is, and a value the probe's
// column cannot take (or an unknown column) as "column : message".
TTableQuery SetupTableQuery(TKqExConnection &Connection, const QString &sFullTableName, bool bIsTableObject,
    const TTableCondition &Condition, const TSortKeys &SortKeys, int nMaxRecords,
    const TTableProbe &Probe = RunTableProbe);

// True when a free WHERE text is a condition only: no top-level WHERE,
// GROUP, HAVING, ORDER, UNION, INTO, WITH or FROM token (bracketed groups,
// quoted texts and comments are stepped over).
bool IsConditionOnlyText(const QString &sWhere, TSqlQuoteRules Rules);
bool IsConditionOnlyText(TKqExConnection &Connection, const QString &sWhere);
