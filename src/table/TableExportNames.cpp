/*
 * Derives file names, a sheet title and a refresh statement from table names, using functions that
 * keep no state. The file-name functions attach the extension first and pass the whole text
 * through SafeFileName last, so the extension is subject to the same replacements.
 */
#include "table/TableExportNames.h"

#include "core/Utils.h"

namespace TableExport {

QString SafeFileName(const QString &sName)
{
    QString sSafe = ReplaceInvalidFileNameChars(sName, QStringLiteral("_"));
    sSafe.replace(QChar(0), u'_');
    qsizetype nDots = 0;
    // Dots are counted after the replacement, so "../a" is ".._a" by now and ends as "_a".
    while (nDots < sSafe.size() && sSafe[nDots] == u'.')
        ++nDots;
    sSafe.remove(0, nDots);
    return sSafe.trimmed().isEmpty() ? QStringLiteral("table") : sSafe;
}

QString DefaultFileName(const QString &sSchema, const QString &sName, const QString &sExt)
{
    return SafeFileName((sSchema.isEmpty() ? sName : sSchema + u'.' + sName) + sExt);
}

QString StatementFileName(const QString &sTableName, const QString &sQuoteStart, const QString &sQuoteEnd)
{
    QString sBare = sTableName;
    for (const QString &sQuote : { sQuoteStart, sQuoteEnd })
        if (!sQuote.isEmpty())
            sBare.remove(sQuote);
    return SafeFileName(sBare + QStringLiteral(".sql"));
}

QString ExcelSheetTitle(const QString &sFullTableName)
{
    QString sTitle;
    sTitle.reserve(sFullTableName.size());
    for (const QChar ch : sFullTableName) {
        switch (ch.unicode()) {
        case u':':
        case u'\\':
        case u'/':
        case u'?':
        case u'*':
            sTitle += u'_';
            break;
        case u'[':
        case u']':
        case u'"':
        case u'`':
            break;
        default:
            sTitle += ch;
        }
    }
    // 28 characters plus three dots make 31, the longest sheet name Excel accepts. The length is
    // taken after brackets and quotes have gone.
    if (sTitle.size() >= 32)
        sTitle = sTitle.left(28) + QStringLiteral("...");
    return sTitle;
}

QString MatViewRefreshSql(TDBVendorFamily Family, const QString &sFullTableName, const QString &sQuotedName)
{
    switch (Family) {
    case dvfOracle:
        // Only Oracle gets the name as a string literal, being a procedure argument; the other
        // statements take the full name as an identifier.
        return QStringLiteral("begin DBMS_MVIEW.REFRESH(") + sQuotedName + QStringLiteral("); end;");
    case dvfPostgreSQL:
    case dvfPostgreSQL72:
        return QStringLiteral("REFRESH MATERIALIZED VIEW ") + sFullTableName;
    case dvfDB2:
        return QStringLiteral("REFRESH TABLE ") + sFullTableName;
    default:
        return QString();
    }
}

} // namespace TableExport
