#pragma once

#include "sql/KqExParameters.h"
#include "sql/SqlDialect.h"

#include <QString>

#include <functional>
#include <vector>

// One marker replaced: where it stands in the rewritten text and where it
// stood in the original (1-based positions, lengths in characters).
struct TMarkerShift
{
    int nTargetPos = 0;
    int nTargetLen = 0;
    int nSourcePos = 0;
    int nSourceLen = 0;
};

// A statement text whose ":name" markers have been replaced by a backend's
// own markers, with the parameter each marker takes its value from.
struct TNativeSqlText
{
    QString sSql;
    // Per marker in text order: the index into the parameter list.
    std::vector<qsizetype> lstParamIndex;
    std::vector<TMarkerShift> lstShifts;
};

// The position in the original text of a 1-based position in the rewritten
// one (a position inside a replaced marker gives the marker's start).
int SourcePosition(const std::vector<TMarkerShift> &lstShifts, int nPos);

// Rewrites the ":name" markers of sSql to MarkerOf(k) for the k-th distinct
// marker. Names match the parameters' names without regard to case, in the
// order of the list. Text in quotes, comments and dollar quotes, "::" casts
// and ":=" are left alone. With bReuse a name seen again gets its first
// marker back; otherwise every occurrence gets a marker of its own. Without
// parameters the text comes back unchanged. A marker no parameter is named
// after raises.
TNativeSqlText RewriteParamMarkers(const QString &sSql, const TKqExParameters *Params, TSqlQuoteRules Rules,
    const std::function<QString(int)> &MarkerOf, bool bReuse);
