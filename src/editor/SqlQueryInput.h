#pragma once

#include <QString>
#include <QStringList>

// The rules of the SQL editor window's typing aids, its drop pop-up and its
// editor pop-up that need no window: what a key changes, which word a key
// upper-cases, and the texts the pop-ups show and paste.
namespace SqlQueryInput {

// Typing one of these characters first upper-cases a keyword left of the
// caret: a space and the ASCII punctuation except "$", "_", "`" and the codes
// 58 to 64.
bool UppercasesKeywordBefore(QChar ch);

// The 0-based column where the reserved word that ends at the 0-based caret
// column of the line starts, or -1 when the token there is no reserved word.
// Tokens are walked from the line's first non-blank character.
int CaretLeftKeywordStart(const QString &sLine, int nCol);

// Whether the end of the text (the editor's text before the caret) lies
// inside a single-quoted string: a double-quoted name hides single quotes and
// the other way round; comments are not special.
bool InsideStringLiteral(QStringView sTextBeforeCaret);

// How many spaces Backspace removes at the 0-based column of the line: up to
// nCol mod nTabWidth (nTabWidth when that is 0) spaces directly left of the
// caret; 0 when the character left of the caret is no space.
int SpaceUnindentCount(const QString &sLine, int nCol, int nTabWidth);

// A period after a number is no member access: the tokens before the caret
// (nearest first) begin with "." and a token from "0" to "9".
bool PeriodBelongsToNumber(const QStringList &ssPrefixes);

// The caption of the open-as-table item of the editor pop-up.
QString OpenAsTableCaption(const QString &sSelected);

// The columns for the all-columns drop entry, each marked with "*" where a
// table alias goes.
QString AllColumnsText(const QStringList &ssColumns);
// Every "*" replaced by the alias and ".", or removed for an empty alias.
QString ApplyTableAlias(const QString &sText, const QString &sAlias);

// The editor pane's new height when the SQL pane is nSqlPane high, or -1 when
// it keeps its height: 50 pixels less than the SQL pane, when that is smaller
// than the editor pane and more than 10.
int ResizedEditorPaneHeight(int nSqlPane, int nEditorPane);

} // namespace SqlQueryInput
