#pragma once

#include "sql/SqlDialect.h"

#include <QString>
#include <QStringView>

// Scanners that move through SQL text without a parser. Every part of the
// program that looks for statement ends, keywords or markers in SQL uses
// these, so that what one of them skips, every other one skips the same way.
//
// Positions are 1-based character (UTF-16 code unit) indexes: the first
// character is at 1, the last at sSql.size(). A scanner that returns "the
// position after" something returns the index of the first character that
// follows it; running into the end of the text gives size() + 1. Only
// SkipQuotedString can give size() + 2 (an unclosed literal whose last
// character is an escaping backslash). Any position beyond the text is the
// end of the text; a position below 1 is read as 1.
//
// Shared rules:
// - Blanks are space and tab; line breaks are CR and LF.
// - A block comment runs from "/*" to the next "*/" (no nesting; the opening
//   asterisk is never part of the closing pair). A line comment runs from
//   "--" to the first CR or LF and ends after that one character.
// - Quoted forms: '...' literals and "...", `...` and [...] names; inside
//   each, the closing character doubled stands for one ('it''s', "x""y",
//   `a``b`, [a]]b]) and does not end it. With TSqlQuoteRules::bBackSlashEscape a backslash
//   inside '...' escapes the next character; it never affects the other
//   forms. With TSqlQuoteRules::bDollarQuotes, $tag$ ... $tag$ is a quoted
//   string too: a '$' opens one only when the character before it is no word
//   character and the tag is empty or an identifier (a letter, '_' or a
//   non-ASCII character, then also digits), so "$1" and "a$b$" never do.
// - Word characters: A-Z, a-z, 0-9, '#', '$', '_' and every character with
//   code 128 or above (unless a scanner is asked for ASCII only).
//
// Nothing here raises except SkipBracketGroup when asked to; unclosed
// strings, comments and groups run to the end of the text. All functions are
// pure and may run on any thread.

// Start, end and next start of the statement around a position.
struct TSqlRange
{
    qint32 StartPos = 0; // first position of the statement
    qint32 EndPos = 0; // position of its separator, or size() + 1
    qint32 NextPos = 0; // where the next statement begins (EndPos + 1, EndPos + 2 after GO)

    constexpr bool operator==(const TSqlRange &) const = default;
};

// The 1-based helpers every caller uses to step from SQL positions to Qt's
// 0-based strings. SqlCharAt gives QChar() outside the text; SqlCopy clamps
// like a substring of the characters nPos .. nPos + nCount - 1 that exist.
QChar SqlCharAt(QStringView sSql, int nPos);
QString SqlCopy(const QString &sSql, int nPos, int nCount);

// Letters a-z folded to A-Z, everything else unchanged: the locale-free case
// folding used for keywords.
constexpr char16_t AsciiUpperChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}
QString AsciiUpperCase(QStringView sText);
// The same; a text that has no a-z comes back shared, without a copy.
QString AsciiUpperCase(const QString &sText);
// Letters A-Z folded to a-z, everything else unchanged.
QString AsciiLowerCase(QStringView sText);
bool SameTextAscii(QStringView a, QStringView b);
bool IsSqlWordChar(QChar c, bool bAsciiOnly = false);

// True when a dollar-quoted string opens at nPos under the rules.
bool StartsDollarQuote(const QString &sSql, int nPos, TSqlQuoteRules Rules);

// First position >= nPos that is no blank (nor, with bLineBreaks, CR or LF).
int SkipBlanks(const QString &sSql, int nPos, bool bLineBreaks);
// True when a dollar-quoted string opens at nPos under the rules.
bool StartsDollarQuote(const QString &sSql, int nPos, TSqlQuoteRules Rules);

// First position >= nPos that is no blank, no line break and not in a comment.
int SkipBlanksAndComments(const QString &sSql, int nPos);
// nPos is at "/*": the position after the closing "*/", or size() + 1.
int SkipBlockComment(const QString &sSql, int nPos);
// The position after the first CR or LF at or after nPos, or size() + 1.
int SkipLineComment(const QString &sSql, int nPos);

// nPos is at the opening character: ' closes with ', ` with `, [ with ], a
// dollar-quote opener (with Rules.bDollarQuotes) with the same $tag$, and a
// double quote or anything else with a double quote; a doubled closing
// character is part of the text. Returns the position after the closing
// character; size() + 1 when unclosed (size() + 2 when the last character is
// an escaping backslash).
int SkipQuotedString(const QString &sSql, int nPos, TSqlQuoteRules Rules);

// nPos is at the opening character: ( [ { close with ) ] }, each quote
// character with itself, anything else with ). Returns the position after the
// matching closing character. With bStopAtSemicolon a semicolon met first
// returns its own position. With bNested, inner brackets (at any depth),
// quoted strings and comments are stepped over; without it they are ordinary
// characters. When the text ends first: size() + 1, or EVelqError "No
// matching closing parenthesis found" with bRaiseIfUnclosed.
int SkipBracketGroup(
    const QString &sSql, int nPos, bool bStopAtSemicolon, bool bNested, TSqlQuoteRules Rules, bool bRaiseIfUnclosed);

// The token that begins at nPos: a whole quoted string ('...', "...", or a
// dollar quote), a whole `...` or [...] name, a run of word characters
// (non-ASCII ones only without bAsciiOnly), or else the one character there
// (an operator, a blank, a line break). Empty only beyond the text; its
// length is how far a caller advances past it.
QString GetSqlToken(const QString &sSql, int nPos, bool bAsciiOnly, TSqlQuoteRules Rules);
// The position after that token, without building the string.
int GetSqlTokenEnd(const QString &sSql, int nPos, bool bAsciiOnly, TSqlQuoteRules Rules);

// Position of the separator that ends the statement beginning at nPos, or
// size() + 1. Separators: a semicolon (bSemicolon); a slash right after a
// line break (bSlash); a G and an O in any case right after a line break
// (bGO). Quoted strings, quoted names and comments are stepped over. A slash
// or GO at nPos itself is no separator.
int FindSqlEnd(const QString &sSql, int nPos, bool bSemicolon, bool bSlash, bool bGO, TSqlQuoteRules Rules);

// The statement range containing nPos, cutting the text from position 1 with
// FindSqlEnd. A position on a separator belongs to the statement it ends; the
// one just after a semicolon to the next. A position in no range (beyond the
// text, or an empty text) gives (1, size() + 1, size() + 1).
TSqlRange GetSqlRangeAtPos(const QString &sSql, int nPos, bool bSemicolon, bool bSlash, bool bGO, TSqlQuoteRules Rules);

// Position of the first top-level token between nStart and nEnd that is one of
// the tab-separated sKeywords (case-insensitive), or nEnd + 1. Groups in ( )
// and { } are skipped whole, but "(" itself can be searched for.
int FindKeywordPos(const QString &sSql, int nStart, int nEnd, const QString &sKeywords, TSqlQuoteRules Rules);
// True when a top-level token (outside parentheses, braces, strings and
// comments) equals sKeyword, ignoring case.
bool ContainsKeyword(const QString &sSql, const QString &sKeyword, TSqlQuoteRules Rules);
// Position of the first token equal to sWord ignoring ASCII case, or 0.
// Quoted strings, [...] and { } groups are never searched; ( ) groups only
// with bIncludeParentheses.
int FindTokenPos(const QString &sSql, const QString &sWord, bool bIncludeParentheses, TSqlQuoteRules Rules);
// True when a foreign-key rule text already begins with "on delete" or "on
// update" (its first two tokens after blanks and comments, any case).
bool StartsWithOnClause(const QString &sRule);
// The tokens of the text joined by single blanks where the source had blanks,
// line breaks or comments between them, and touching where they touched.
QString NormalizeSqlText(const QString &sSql, TSqlQuoteRules Rules);
