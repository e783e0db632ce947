#pragma once

#include "settings/OptionTypes.h"
#include "sql/SqlFormatter.h"

class TKqOption;

// The user's SQL format options mapped onto the formatter's, for every
// window that formats SQL. What depends on the target database (the quote
// kind under sfqoAuto, the quoting rules of its strings) is given by the
// caller.

// Upper and lower case as they are; any other value leaves the case alone.
TSqlLetterCase SqlFormatLetterCase(TSqlFormatCase Case);
// The quote kind of a fixed quote option; sfqoAuto answers AutoKind.
TSqlQuoteKind SqlFormatQuoteKindOf(TSqlFormatQuoteOption Option, TSqlQuoteKind AutoKind);
// The multi-line layout's options. bLineCommentOwnLine: the option that
// puts line comments on lines of their own is honoured (it then turns the
// line-comment column off).
TSqlFormatOptions SqlFormatOptionsFromOption(
    const TKqOption &Option, TSqlQuoteKind QuoteKind, const TSqlQuoteRules &QuoteRules, bool bLineCommentOwnLine);
