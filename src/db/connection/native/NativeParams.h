#pragma once

#include "sql/KqExParameters.h"
#include "sql/SqlDialect.h"

#include <QString>

#include <functional>
#include <vector>

// A statement text whose ":name" markers have been replaced by a backend's
// own markers, with the parameter each marker takes its value from.
struct TNativeSqlText
{
    QString sSql;
    // Per marker in text order: the index into the parameter list.
    std::vector<qsizetype> lstParamIndex;
};

// Rewrites the ":name" markers of sSql to MarkerOf(k) for the k-th distinct
// marker. Names match the parameters' names without regard to case, in the
// order of the list. Text in quotes, comments and dollar quotes, "::" casts
// and ":=" are left alone. With bReuse a name seen again gets its first
// marker back; otherwise every occurrence gets a marker of its own. Without
// parameters the text comes back unchanged. A marker no parameter is named
// after raises.
TNativeSqlText RewriteParamMarkers(const QString &sSql, const TKqExParameters *Params, TSqlQuoteRules Rules,
    const std::function<QString(int)> &MarkerOf, bool bReuse);
