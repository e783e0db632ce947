#pragma once

#include "sql/SqlDialect.h"

#include <QString>

class TWidthSupport;

// Letter case given to words, numbered like the options model's format-case
// option (leave, upper, lower). Case changes touch ASCII letters only.
enum TSqlLetterCase : int
{
    slcNoproc = 0,
    slcUpperCase = 1,
    slcLowerCase = 2,
};

// How names that cannot stand unquoted are wrapped.
enum TSqlQuoteKind : int
{
    sqkNone = 0,
    sqkDoubleQuote = 1, // "name"
    sqkBracket = 2, // [name]
    sqkBackQuote = 3, // `name`
};

// Whether commas (or AND/OR) next to a line comment change sides with it.
enum TSqlCommentMove : int
{
    scmNone = 0,
    scmBeforeComment = 1, // a comma after a comment is written in front of it
    scmAfterComment = 2, // a comma in front of a comment is written after it
};

// The multi-line layout's choices; the defaults are those of the options
// model, whose owner (the SQL editor) fills this record from the user's
// options.
struct TSqlFormatOptions
{
    int m_nLineLength = 100; // break a line once its width beyond the indent reaches this
    int m_nGroupLength = 50; // parenthesised groups shorter than this stay on one line
    TSqlLetterCase m_CaseKeyword = slcNoproc;
    TSqlLetterCase m_CaseIdentifier = slcNoproc;
    bool m_bCommaAfter = false; // commas end lines instead of starting them
    bool m_bAndOrAfter = false; // the same for AND and OR
    bool m_bMoveCommaAcrossComment = false; // put commas and AND/OR on their side of line comments
    bool m_bIndentTab = false; // one TAB per level (the width is then 1)
    int m_nIndentWidth = 4;
    int m_nLineCommentColumn = 49; // 1-based column of "--" after code; -1: comments on lines of their own
    bool m_bSelectDoubleIndent = false;
    bool m_bAlignColumn = false; // line up the AS of select lists
    TSqlQuoteKind m_QuoteKind = sqkNone;
    bool m_bNoSpaceAfterComment = false; // no blank after a block comment
    TSqlQuoteRules m_QuoteRules; // the connection's quoting (backslash escapes, dollar quotes)
    bool m_bBlockCommentOwnLine = true;
    bool m_bSemicolonOwnLine = false;
    bool m_bJoinOnLineEnd = false; // keep ON at the end of the JOIN line
};

// Rewrites the characters nStart .. nEnd (1-based; a token that begins at or
// before nEnd is taken whole) into canonical one-line form: white space
// between tokens dropped and single blanks put back by the kind of the token
// before, words cased, names that need it quoted. Comments, quoted strings
// and statement separators keep their own line breaks, so the result is one
// line per statement unless comments force more.
QString FormatSqlOneLine(const QString &sSql, int nStart, int nEnd, TSqlLetterCase CaseKeyword,
    TSqlLetterCase CaseIdentifier, TSqlQuoteKind QuoteKind, bool bNoSpaceAfterComment, TSqlQuoteRules Rules,
    TSqlCommentMove CommaMove, TSqlCommentMove AndOrMove);

// Lays a script out on lines: clause keywords at the left with their contents
// indented below, one item, join or condition per line, long parenthesised
// groups broken out one level deeper, line comments in a column. Lines end in
// CR LF; the result ends with a single CR. nBaseIndent is the indent of the
// outermost level; pWidth measures display width (none: the shared measurer).
QString FormatSqlText(
    const QString &sSql, const TSqlFormatOptions &Options, int nBaseIndent = 0, const TWidthSupport *pWidth = nullptr);
