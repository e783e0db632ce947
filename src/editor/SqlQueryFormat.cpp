/*
 * Maps the user's format options and the target connection onto the arguments of the SQL
 * formatter. Both layouts take their string rules from SqlFormatQuoteRules, but under sfqoAuto
 * they pick identifier quotes differently: the multi-line path goes by the connection's quote
 * character, the one-line path by its vendor class. A null connection is accepted throughout and
 * leads to double quotes under sfqoAuto and to default quoting rules.
 */
#include "editor/SqlQueryFormat.h"

#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "settings/KqOption.h"

TSqlQuoteKind SqlFormatQuoteKind(TSqlFormatQuoteOption Option, TKqExConnection *pConnection)
{
    TSqlQuoteKind autoKind = sqkDoubleQuote;
    if (pConnection) {
        const QString sQuote = pConnection->QuoteCharStart();
        // An empty quote character gives sqkNone, unlike a missing connection, which keeps double
        // quotes. A character not tested here keeps them too.
        if (sQuote.isEmpty())
            autoKind = sqkNone;
        else if (sQuote == QLatin1String("["))
            autoKind = sqkBracket;
        else if (sQuote == QLatin1String("`"))
            autoKind = sqkBackQuote;
    }
    return SqlFormatQuoteKindOf(Option, autoKind);
}

TSqlQuoteKind SqlFormatOneLineQuoteKind(TSqlFormatQuoteOption Option, TKqExConnection *pConnection)
{
    // An explicit choice takes the multi-line function's path, so both layouts agree on it; just
    // sfqoAuto goes on to the vendor test.
    if (Option != sfqoAuto)
        return SqlFormatQuoteKind(Option, pConnection);
    TDBVendorOp *pVendor = pConnection ? pConnection->VendorOp() : nullptr;
    // The cast of a null vendor is null, so a missing connection falls through to double quotes.
    // Classes derived from the two vendors match as well.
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
    return SqlFormatOptionsFromOption(Option, SqlFormatQuoteKind(Option.SqlFormatQuoteOption, pConnection),
        SqlFormatQuoteRules(pConnection), true);
}

QString FormatSqlWithOptions(const QString &sSql, const TKqOption &Option, TKqExConnection *pConnection)
{
    return FormatSqlText(sSql, SqlFormatOptionsOf(Option, pConnection));
}

QString FormatSqlOneLineWithOptions(const QString &sSql, const TKqOption &Option, TKqExConnection *pConnection)
{
    // Positions count from 1, so 1 and the text's size span the whole text.
    return FormatSqlOneLine(sSql, 1, int(sSql.size()), SqlFormatLetterCase(Option.SqlFormatCaseKeyword),
        SqlFormatLetterCase(Option.SqlFormatCaseIdentifier),
        SqlFormatOneLineQuoteKind(Option.SqlFormatQuoteOption, pConnection), Option.SqlFormatCommentAfterNoSpace,
        SqlFormatQuoteRules(pConnection), scmNone, scmNone);
}

QString SqlFormatStatusText(qint64 nMilliSeconds)
{
    // Three decimals keep the full millisecond: 1234 becomes 1.234, and 50 becomes 0.050.
    return QStringLiteral("%1秒  SQL整形のルールは設定ダイアログの「SQL整形」タブで設定できます。")
        .arg(double(nMilliSeconds) / 1000.0, 0, 'f', 3);
}
