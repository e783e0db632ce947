#pragma once

#include <QString>

// Colour and emphasis of one class of SQL tokens. The colour is a colour
// value of the options (0x00BBGGRR: red in the low byte).
struct TSqlHtmlStyle
{
    quint32 m_nColor = 0;
    bool m_bBold = false;
    bool m_bItalic = false;
};

// SQL text as a syntax-coloured HTML fragment in the editor's font: keywords
// (the reserved-word list), values (strings, national strings, numbers),
// symbols (ASCII punctuation) and comments each in their style, everything
// else plain. An empty font name gives monospace.
QString SqlToHtml(const QString &sSql, const QString &sFontName, const TSqlHtmlStyle &Keyword,
    const TSqlHtmlStyle &Value, const TSqlHtmlStyle &Symbol, const TSqlHtmlStyle &Comment);

// SqlToHtml put on the clipboard together with the SQL as plain text.
void CopySqlAsHtml(const QString &sSql, const QString &sFontName, const TSqlHtmlStyle &Keyword,
    const TSqlHtmlStyle &Value, const TSqlHtmlStyle &Symbol, const TSqlHtmlStyle &Comment);
