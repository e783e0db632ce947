#pragma once

#include <QChar>
#include <QString>

// Text work of the editor's block and tab commands, kept apart from the
// widget. Columns are 1-based display columns, character indexes 1-based
// UTF-16 indexes; sEol is the line break the editor writes.

// Puts ch in front of every line; a final line break gives no empty line.
QString IndentLines(const QString &sText, QChar ch, const QString &sEol);
// Removes a leading tab, or else up to nTabWidth leading spaces, per line.
QString UnindentLines(const QString &sText, int nTabWidth, const QString &sEol);

// Columns from display column nCol to the next tab stop.
int TabColCount(int nCol, int nTabWidth);
// The display column of character nCol of sLine; a surrogate pair is one column.
int ColToColPos(int nCol, const QString &sLine, int nTabWidth);
// Tabs to spaces; the first line starts at display column nStartCol.
QString TabsToSpaces(const QString &sText, int nStartCol, int nTabWidth);
// Space runs that reach a tab stop to tabs; the first line starts at nStartCol.
QString SpacesToTabs(const QString &sText, int nStartCol, int nTabWidth);

// True when 0-based column nCol of sLine lies inside a '...' or "..." string.
bool InEncloseCaret(const QString &sLine, int nCol);
// The closing partner of an opening character: ( [ { < close with ) ] } >,
// anything else with itself.
QChar EnclosePartner(QChar ch);

// The partner of the bracket or quote at 0-based index nIndex of sText, for
// the vi "%" command: an opening bracket finds its closing one forward
// (nested brackets of the same kind skipped), a closing one its opening one
// backward, a quote the next same quote; any other character the nearest
// opening bracket to its left. Strings and comments are not skipped. Not
// found: the text's length going forward, 0 going backward.
int MatchBracketIndex(const QString &sText, int nIndex);
// Every line break (CR LF, CR or LF) replaced by one blank.
QString JoinLineBreaks(const QString &sText);
// The lines of a text; a final line break opens no line.
int TextLineCount(const QString &sText);
