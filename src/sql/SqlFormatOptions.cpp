/*
 * Translates the stored user options into the settings struct that the SQL formatter takes.
 * SqlFormatOptionsFromOption fills the struct field by field and sends both letter cases through
 * SqlFormatLetterCase. The quote kind is copied as given, so a caller that holds the stored quote
 * option resolves it first with SqlFormatQuoteKindOf.
 */
#include "sql/SqlFormatOptions.h"

#include "settings/KqOption.h"

TSqlLetterCase SqlFormatLetterCase(TSqlFormatCase Case)
{
    switch (Case) {
    case sfcUpperCase:
        return slcUpperCase;
    case sfcLowerCase:
        return slcLowerCase;
    default:
        return slcNoproc;
    }
}

TSqlQuoteKind SqlFormatQuoteKindOf(TSqlFormatQuoteOption Option, TSqlQuoteKind AutoKind)
{
    switch (Option) {
    case sfqoAuto:
        return AutoKind;
    case sfqoDoubleQuote:
        return sqkDoubleQuote;
    case sfqoBracket:
        return sqkBracket;
    case sfqoBackQuote:
        return sqkBackQuote;
    default:
        return sqkNone;
    }
}

TSqlFormatOptions SqlFormatOptionsFromOption(
    const TKqOption &Option, TSqlQuoteKind QuoteKind, const TSqlQuoteRules &QuoteRules, bool bLineCommentOwnLine)
{
    TSqlFormatOptions o;
    o.m_nLineLength = Option.SqlFormatLineFeedPos;
    o.m_nGroupLength = Option.SqlFormatParenthesesLineFeedPos;
    o.m_CaseKeyword = SqlFormatLetterCase(Option.SqlFormatCaseKeyword);
    o.m_CaseIdentifier = SqlFormatLetterCase(Option.SqlFormatCaseIdentifier);
    // Every value except scpBefore counts as "after", so an unexpected stored value gives trailing
    // commas, and likewise a trailing AND or OR below.
    o.m_bCommaAfter = Option.SqlFormatCommmaPosition != scpBefore;
    o.m_bAndOrAfter = Option.SqlFormatAndOrPosition != scpBefore;
    o.m_bMoveCommaAcrossComment = Option.SqlFormatChangeCommaComment;
    o.m_bIndentTab = Option.SqlFormatIndentTabChar;
    o.m_nIndentWidth = Option.SqlFormatIndentWidth;
    // The layout reads -1 as "a comment behind code goes to a line of its own". Both the caller's
    // flag and the user's option are needed for it; otherwise the configured column applies.
    o.m_nLineCommentColumn
        = bLineCommentOwnLine && Option.SqlFormatLineCommentIndependentLine ? -1 : Option.SqlFormatLineCommentPosition;
    o.m_bSelectDoubleIndent = Option.SqlFormatSelectDoubleIndent;
    o.m_bAlignColumn = Option.SqlFormatAlignColumn;
    o.m_QuoteKind = QuoteKind;
    o.m_bNoSpaceAfterComment = Option.SqlFormatCommentAfterNoSpace;
    o.m_QuoteRules = QuoteRules;
    o.m_bBlockCommentOwnLine = Option.SqlFormatBlockCommentIndependentLine;
    o.m_bSemicolonOwnLine = Option.SqlFormatIndependentSemicolon;
    o.m_bJoinOnLineEnd = Option.SqlFormatJoinOnLineEnd;
    return o;
}
