#pragma once

#include "core/FieldText.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

class TDataSet;
class TEncoding;
class TField;

// The name of a column as the filter language reads it: unchanged when it is
// an identifier and no operator word, else enclosed in the first of [ ], " "
// and ` ` that the name does not contain.
QString FilterFieldName(const QString &sFieldName);

// A condition on the current value of a field: "X is null", or "X = " and
// the value (quoted text for text, dates and binary values in the given
// display mode, the plain invariant text for numbers and the rest).
QString FilterConditionOfField(const TField &Field, TBinaryExpressionMode BinaryMode, const TEncoding *pEncoding);

// The filter after setting (bAdd false) or adding a condition to it.
QString FilterWithCondition(const QString &sFilter, const QString &sCondition, bool bAdd);

// A marker text between two slashes (longer than one character) is a
// case-insensitive regular expression; any other text is none.
bool IsMarkerPattern(const QString &sMarker);
// The compiled pattern of a marker that is one, else none.
std::optional<QRegularExpression> MarkerRegex(const QString &sMarker);
// False only for a pattern that does not compile: the marker boxes turn red.
bool IsMarkerValid(const QString &sMarker);
// Start and length of the first place the marker marks in the text, or
// (-1, 0): a pattern's first match, else the marker as a substring in any
// case. An empty or invalid marker marks nothing.
std::pair<qsizetype, qsizetype> MarkerFind(const QString &sText, const QString &sMarker);
