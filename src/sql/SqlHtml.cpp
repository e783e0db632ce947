/*
 * Colours SQL text as an HTML fragment and hands it to the clipboard. One pass from left to right
 * decides from the characters at the current position what kind of token starts there, finds its
 * end, and writes it escaped, inside a styled span or as plain text. Words are looked up in the
 * reserved word list to tell keywords from names. The scan keeps no state between tokens except
 * the position.
 */
#include "sql/SqlHtml.h"

#include "core/HtmlSupport.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlFormatSupport.h"
#include "sql/SqlScanner.h"

namespace {

QString StyleText(const TSqlHtmlStyle &Style)
{
    // The red byte is lowest, so it is taken first: 0x00FF8000 becomes #0080FF.
    const quint32 c = Style.m_nColor; // 0x00BBGGRR
    QString s = QString::asprintf("color: #%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    if (Style.m_bBold)
        s += QLatin1String("; font-weight:bold");
    if (Style.m_bItalic)
        s += QLatin1String("; font-style:oblique");
    return s;
}

bool IsAsciiPunctuation(char16_t c)
{
    // The four printable ASCII ranges around the digits and letters; underscore (95) counts, blank
    // (32) does not.
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Empty input still yields the pre element with nothing between its line breaks.
QString SqlToHtml(const QString &sSql, const QString &sFontName, const TSqlHtmlStyle &Keyword,
    const TSqlHtmlStyle &Value, const TSqlHtmlStyle &Symbol, const TSqlHtmlStyle &Comment)
{
    const QString keywordStyle = StyleText(Keyword), valueStyle = StyleText(Value), symbolStyle = StyleText(Symbol),
                  commentStyle = StyleText(Comment);
    const TSqlText t(sSql);
    QString out;
    out.reserve(sSql.size() * 3 + 64);
    out += QLatin1String("<pre style=\"font-family: ");
    out += sFontName.isEmpty() ? QStringLiteral("monospace") : sFontName;
    out += QLatin1String("\">\r\n");
    const auto span = [&](const QString &style, QStringView text) {
        out += QLatin1String("<span style=\"");
        out += style;
        out += QLatin1String("\">");
        out += HtmlEscape(text.toString());
        out += QLatin1String("</span>");
    };
    const TSqlQuoteRules plain;
    int p = 1;
    while (p <= t.n) {
        const char16_t c = t.u(p);
        int q;
        if (c == u'\'') {
            q = t.Clamp(SkipQuotedString(sSql, p, plain));
            span(valueStyle, t.View(p, q));
        } else if ((c == u'N' || c == u'n') && t.u(p + 1) == u'\'') {
            // The scan starts at the quote, but the span starts at p so that the N prefix is
            // coloured with its string.
            q = t.Clamp(SkipQuotedString(sSql, p + 1, plain));
            span(valueStyle, t.View(p, q));
        } else if (c == u'"') {
            q = t.Clamp(SkipQuotedString(sSql, p, plain));
            // Taken whole but left uncoloured, so a keyword inside a quoted name is not
            // highlighted.
            out += HtmlEscape(t.Mid(p, q));
        } else if (IsDigit(c)) {
            q = p + 1;
            // A number such as 1.5E3 stays in one span.
            while (IsDigit(t.u(q)) || t.u(q) == u'.' || t.u(q) == u'E')
                ++q;
            span(valueStyle, t.View(p, q));
        } else if (t.StartsBlockComment(p)) {
            q = SkipBlockComment(sSql, p);
            span(commentStyle, t.View(p, q));
        } else if (t.StartsLineComment(p)) {
            q = SkipLineComment(sSql, p);
            // Trailing white space, line break included, stays out of the span.
            int end = q;
            while (end > p && IsSqlSpace(t.u(end - 1)))
                --end;
            span(commentStyle, t.View(p, end));
            // The comment's own LF still breaks the line; the LF of a CR LF
            // pair follows as plain text anyway.
            if (t.u(q - 1) == u'\n')
                out += HtmlEscape(QStringLiteral("\n"));
        } else if (IsAsciiPunctuation(c)) {
            q = p + 1;
            span(symbolStyle, t.View(p, q));
        } else {
            q = t.Clamp(GetSqlTokenEnd(sSql, p, false, plain));
            const QStringView sToken = t.View(p, q);
            if (GetReservedWords().Contains(sToken))
                span(keywordStyle, sToken);
            else
                out += HtmlEscape(sToken.toString());
        }
        // Each branch must leave q beyond p, or the loop would not end.
        p = q;
    }
    out += QLatin1String("\r\n</pre>");
    return out;
}

void CopySqlAsHtml(const QString &sSql, const QString &sFontName, const TSqlHtmlStyle &Keyword,
    const TSqlHtmlStyle &Value, const TSqlHtmlStyle &Symbol, const TSqlHtmlStyle &Comment)
{
    // The SQL itself goes along unescaped beside the HTML.
    CopyHtmlToClipboard(SqlToHtml(sSql, sFontName, Keyword, Value, Symbol, Comment), sSql);
}
