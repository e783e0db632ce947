/*
 * Supplies the texts and formatter settings of the object pane as plain values. The copy text is
 * built from a row list and a selection, the format options come from the settings and a
 * connection that may be null, and the driver rows are read from the connection's provider.
 */
#include "shell/ObjectInfo.h"

#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "sql/SqlFormatOptions.h"

QString ObjectSourceWarning(bool bHasSource)
{
    return bHasSource ? QStringLiteral("※生成されたソースは元のソースとは完全に一致しない場合があります。")
                      : QStringLiteral("※データベースの種類やバージョン・オブジェクトの種類によってはソースを表示出来ない事があります。");
}

QString ObjectPropertiesCopyText(
    const TConnectionPropertyList &Rows, int nTop, int nBottom, int nLeft, int nRight)
{
    QStringList ssLines;
    // The range is clamped on both sides: a top of -1 starts at row 0, a bottom past the list
    // stops at the last row, and a top below the bottom row gives an empty text.
    for (int nRow = std::max(nTop, 0); nRow <= nBottom && nRow < Rows.size(); ++nRow) {
        const auto &[sName, sValue] = Rows.at(nRow);
        if (nLeft >= 1)
            ssLines << sValue;
        else if (nRight >= 1)
            ssLines << sName + u'\t' + sValue;
        else
            ssLines << sName;
    }
    QString sText = ssLines.join(u'\n');
    // This also takes the TAB that a last row with an empty value would leave behind.
    while (!sText.isEmpty() && sText.back().isSpace())
        sText.chop(1);
    return sText;
}

TSqlQuoteKind ObjectSourceQuoteKind(TSqlFormatQuoteOption Option, TDBVendorFamily Family)
{
    const TSqlQuoteKind autoKind
        = Family == dvfSQLServer ? sqkBracket : Family == dvfMySQL ? sqkBackQuote : sqkDoubleQuote;
    return SqlFormatQuoteKindOf(Option, autoKind);
}

TSqlFormatOptions ObjectSourceFormatOptions(const TKqOption &Option, TKqExConnection *pConnection)
{
    // A missing connection and one without a vendor object both count as dvfOther, so the
    // automatic quote kind is then the double quote.
    TDBVendorOp *pVendor = pConnection ? pConnection->VendorOp() : nullptr;
    const TDBVendorFamily family = pVendor ? pVendor->VendorFamily() : dvfOther;
    return SqlFormatOptionsFromOption(Option, ObjectSourceQuoteKind(Option.SqlFormatQuoteOption, family),
        pConnection ? ConnectionSqlDialect(*pConnection).Quoting : TSqlQuoteRules(), false);
}

QStringList ObjectDriverRows(TKqExConnection &Connection)
{
    TKqConnectionProvider *pProvider = Connection.ConnectionProvider();
    if (!pProvider)
        throw EVelqError(QStringLiteral("Not implement."));
    QStringList ssRows;
    for (const auto &[sName, sValue] : pProvider->ConnectionProperties())
        ssRows << sName + u'=' + sValue;
    return ssRows;
}
