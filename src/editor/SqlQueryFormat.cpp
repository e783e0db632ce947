#include "editor/SqlQueryFormat.h"

#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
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

TSqlQuoteKind SqlFormatQuoteKind(TSqlFormatQuoteOption Option, TKqExConnection *pConnection)
{
    switch (Option) {
    case sfqoAuto: {
        if (!pConnection)
            return sqkDoubleQuote;
        const QString sQuote = pConnection->QuoteCharStart();
        if (sQuote.isEmpty())
            return sqkNone;
        if (sQuote == QLatin1String("["))
            return sqkBracket;
        if (sQuote == QLatin1String("`"))
            return sqkBackQuote;
        return sqkDoubleQuote;
    }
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

TSqlQuoteKind SqlFormatOneLineQuoteKind(TSqlFormatQuoteOption Option, TKqExConnection *pConnection)
{
    if (Option != sfqoAuto)
        return SqlFormatQuoteKind(Option, pConnection);
    TDBVendorOp *pVendor = pConnection ? pConnection->VendorOp() : nullptr;
    if (dynamic_cast<TDBVendorOp_SQLServer *>(pVendor))
        return sqkBracket;
    if (dynamic_cast<TDBVendorOp_MySQL *>(pVendor))
        return sqkBackQuote;
    return sqkDoubleQuote;
}

TSqlQuoteRules SqlFormatQuoteRules(TKqExConnection *pConnection)
{
    // Dollar quotes count as well as the backslash rule: a function body in
    // them must not be laid out as SQL.
    return pConnection ? ConnectionSqlDialect(*pConnection).Quoting : TSqlQuoteRules();
}

TSqlFormatOptions SqlFormatOptionsOf(const TKqOption &Option, TKqExConnection *pConnection)
{
    TSqlFormatOptions o;
    o.m_nLineLength = Option.SqlFormatLineFeedPos;
    o.m_nGroupLength = Option.SqlFormatParenthesesLineFeedPos;
    o.m_CaseKeyword = SqlFormatLetterCase(Option.SqlFormatCaseKeyword);
    o.m_CaseIdentifier = SqlFormatLetterCase(Option.SqlFormatCaseIdentifier);
    o.m_bCommaAfter = Option.SqlFormatCommmaPosition != scpBefore;
    o.m_bAndOrAfter = Option.SqlFormatAndOrPosition != scpBefore;
    o.m_bMoveCommaAcrossComment = Option.SqlFormatChangeCommaComment;
    o.m_bIndentTab = Option.SqlFormatIndentTabChar;
    o.m_nIndentWidth = Option.SqlFormatIndentWidth;
    o.m_nLineCommentColumn = Option.SqlFormatLineCommentIndependentLine ? -1 : Option.SqlFormatLineCommentPosition;
    o.m_bSelectDoubleIndent = Option.SqlFormatSelectDoubleIndent;
    o.m_bAlignColumn = Option.SqlFormatAlignColumn;
    o.m_QuoteKind = SqlFormatQuoteKind(Option.SqlFormatQuoteOption, pConnection);
    o.m_bNoSpaceAfterComment = Option.SqlFormatCommentAfterNoSpace;
    o.m_QuoteRules = SqlFormatQuoteRules(pConnection);
    o.m_bBlockCommentOwnLine = Option.SqlFormatBlockCommentIndependentLine;
    o.m_bSemicolonOwnLine = Option.SqlFormatIndependentSemicolon;
    o.m_bJoinOnLineEnd = Option.SqlFormatJoinOnLineEnd;
    return o;
}

QString FormatSqlWithOptions(const QString &sSql, const TKqOption &Option, TKqExConnection *pConnection)
{
    return FormatSqlText(sSql, SqlFormatOptionsOf(Option, pConnection));
}

QString FormatSqlOneLineWithOptions(const QString &sSql, const TKqOption &Option, TKqExConnection *pConnection)
{
    return FormatSqlOneLine(sSql, 1, int(sSql.size()), SqlFormatLetterCase(Option.SqlFormatCaseKeyword),
        SqlFormatLetterCase(Option.SqlFormatCaseIdentifier),
        SqlFormatOneLineQuoteKind(Option.SqlFormatQuoteOption, pConnection), Option.SqlFormatCommentAfterNoSpace,
        SqlFormatQuoteRules(pConnection), scmNone, scmNone);
}

QString SqlFormatStatusText(qint64 nMilliSeconds)
{
    return QStringLiteral("%1秒  SQL整形のルールは設定ダイアログの「SQL整形」タブで設定できます。")
        .arg(double(nMilliSeconds) / 1000.0, 0, 'f', 3);
}
