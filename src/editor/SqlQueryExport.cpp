/*
 * Works out the names, separators, encodings and writer settings for exporting query results. The
 * encoding choice lives in the settings store under ExpImpKey, where StoreEncodingChoice writes it
 * and StoredEncodingIndex reads it back. A copy's data set name goes from the statement through a
 * first-table lookup to ObjectNameOf, which drops the schema. CSV and Excel writers belong to the
 * caller and are only configured here, while WriteStatementFile opens and commits its own file.
 */
#include "editor/SqlQueryExport.h"

#include "core/DataSet.h"
#include "core/EncodingList.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/SqlScanner.h"
#include "sql/SqlTextQueries.h"
#include "transfer/CsvIo.h"
#include "transfer/ExcelExporter.h"
#include "transfer/ExportWriter.h"

#include <QFileInfo>

namespace SqlQueryExport {

const QString DefaultDataSetName = QStringLiteral("dataset_name");

namespace {

const QString kEncodingName = QStringLiteral("EncodingName");

} // namespace

QString SafeFileName(const QString &sName)
{
    static const QString sInvalid = QStringLiteral("\\/:*?\"<>|");
    QString s = sName;
    for (QChar &c : s)
        if (sInvalid.contains(c))
            c = u'_';
    // Dots are counted after the replacement: "../a:b" first becomes ".._a_b" and then "_a_b".
    qsizetype nDots = 0;
    while (nDots < s.size() && s[nDots] == u'.')
        ++nDots;
    return s.mid(nDots);
}

QString ExportFileName(const QString &sTitle, const QString &sExt)
{
    const QString sName = SafeFileName(sTitle);
    return (sName.isEmpty() ? QStringLiteral("Query") : sName) + sExt;
}

TFieldSeparater SeparatorOfFileName(const QString &sFileName)
{
    return QFileInfo(sFileName).suffix().compare(QStringLiteral("tsv"), Qt::CaseInsensitive) == 0 ? fsTab : fsComma;
}

QString GetFirstTable(const QString &sSql, TSqlQuoteRules Rules)
{
    const int nLength = int(sSql.size());
    // The next token from nPos on, blanks and comments stepped over; nPos
    // moves past it.
    auto next = [&](int &nPos) {
        nPos = SkipBlanksAndComments(sSql, nPos);
        const QString sToken = GetSqlToken(sSql, nPos, false, Rules);
        nPos += int(sToken.size());
        return sToken;
    };
    // Positions count from 1, so nLength is itself the last valid one.
    int nPos = 1;
    while (nPos <= nLength) {
        const int nStart = SkipBlanksAndComments(sSql, nPos);
        if (nStart > nLength)
            break;
        // A bracket group is jumped over whole, so the FROM of a subquery in the select list is
        // not taken for the outer one: SELECT (SELECT 1 FROM a) FROM b gives b.
        if (SqlCharAt(sSql, nStart) == u'(') {
            nPos = SkipBracketGroup(sSql, nStart, false, true, Rules, false);
            continue;
        }
        nPos = nStart;
        if (!SameTextAscii(next(nPos), u"FROM"))
            continue;
        const QString sTable = next(nPos);
        if (sTable.isEmpty() || sTable == QStringLiteral("("))
            return {};
        // Looks one token ahead for a dot. Blanks and comments around it are stepped over, so "s .
        // t" comes back as "s.t".
        int nAfter = nPos;
        if (next(nAfter) != QStringLiteral("."))
            return sTable;
        return sTable + QLatin1Char('.') + next(nAfter);
    }
    return {};
}

QString ObjectNameOf(TKqExConnection *pConnection, const QString &sFullName)
{
    if (!pConnection || sFullName.isEmpty())
        return sFullName;
    QString sSchema;
    QString sObject;
    pConnection->SepalateFullObjectName(sFullName, sSchema, sObject);
    return sObject;
}

QString CopyDataSetName(TKqExConnection *pConnection, const QString &sSql)
{
    const QString sName = ObjectNameOf(pConnection, GetFirstTableName(sSql));
    return sName.isEmpty() ? DefaultDataSetName : sName;
}

QString DbUnitFileDataSetName(TKqExConnection *pConnection, const QString &sSql)
{
    // A nameless element is no XML: the file takes the copy's name too.
    return pConnection ? CopyDataSetName(pConnection, sSql) : QStringLiteral("DataSet");
}

QString ExpImpKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("ExpImp");
}

int StoredEncodingIndex()
{
    // indexOf gives -1 for a name that is not in the list; the max in both returns below turns
    // that into 0, so the result is never negative.
    const int nDefault = int(GetEncodingList().indexOf(GetEncodingName(GetDefaultEncoding())));
    const std::unique_ptr<TSettings> pSettings = CreateSettings(ExpImpKey(), true);
    if (!pSettings->ValueExists(kEncodingName))
        return std::max(0, nDefault);
    const QString sName = pSettings->ReadString(kEncodingName, QString());
    const TEncoding *pEncoding = GetEncodingByName(sName);
    // The stored text is resolved to an encoding and then back to its list name, because
    // StoreEncodingChoice writes the display name, which need not occur in this list. An empty
    // text counts as unknown whatever the lookup returns.
    const int nIndex = pEncoding && !sName.isEmpty() ? int(GetEncodingList().indexOf(GetEncodingName(pEncoding))) : -1;
    return nIndex >= 0 ? nIndex : std::max(0, nDefault);
}

const TEncoding *StoreEncodingChoice(int nIndex)
{
    const TEncoding *pEncoding = GetEncodingByIndex(nIndex);
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    // A name is stored rather than the index, so the choice does not depend on the order of the
    // list.
    CreateSettings(ExpImpKey(), true)->WriteString(kEncodingName, GetEncodingDisplayName(pEncoding));
    return pEncoding;
}

bool IsDateField(const TField *pField)
{
    if (!pField)
        return false;
    switch (pField->DataType()) {
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
        return true;
    default:
        return false;
    }
}

TSpecialDateItems SpecialDateItems(TKqExConnection *pConnection, bool bUsingZeroDate, const TField *pFocused)
{
    TSpecialDateItems items;
    // Without a connection or its vendor object all four flags keep their default of false.
    if (!pConnection || !pConnection->VendorOp())
        return items;
    const TDBVendorFamily family = pConnection->VendorOp()->VendorFamily();
    const bool bDate = IsDateField(pFocused);
    items.bZeroDateVisible = bUsingZeroDate && family == dvfMySQL;
    // Building on the visible flag keeps a hidden item disabled as well, even on a date field.
    items.bZeroDateEnabled = items.bZeroDateVisible && bDate;
    items.bInfinityVisible = family == dvfPostgreSQL;
    items.bInfinityEnabled = items.bInfinityVisible && bDate;
    return items;
}

void ApplyCsvOptions(TCsvIo &Csv, const TKqOption &Option, TKqExConnection *pConnection, bool bNumericScale)
{
    ApplyCsvExportOptions(Csv, Option);
    Csv.SetISO8601Separator(Option.IEISO8601Separator);
    Csv.SetNumericScale(bNumericScale);
    // The pointer tests are part of the value, so a missing connection turns zero dates off
    // explicitly instead of leaving the writer's earlier setting.
    Csv.SetUsingZeroDate(Option.MySQLUsingZeroDate && pConnection && pConnection->VendorOp()
        && pConnection->VendorOp()->VendorFamily() == dvfMySQL);
}

void SetupExcelExporter(TExcelExporter &Exporter, const TKqOption &Option, TBinaryExpressionMode BinaryMode,
    const TEncoding *pBinaryEncoding)
{
    Exporter.SetBinaryExpressionMode(BinaryMode);
    Exporter.SetBinaryEncoding(pBinaryEncoding);
    // With no font name in the options the exporter keeps the font it has.
    if (!Option.ExcelFontName.isEmpty())
        Exporter.SetFontName(Option.ExcelFontName);
    Exporter.SetHeaderBackgroundColor(Option.ExcelHeaderColor);
    Exporter.SetHeaderFontColor(Option.ExcelHeaderFontColor);
    Exporter.SetNullFontColor(Option.ExcelNullFontColor);
    Exporter.SetNullText(Option.DBOutputNullString);
    Exporter.SetUseBorders(true);
    Exporter.SetUseFilter(true);
}

void WriteStatementFile(
    const QString &sFileName, const QStringList &ssLines, const TEncoding *pEncoding, const QString &sLineBreak)
{
    // The order matters: the preamble goes out as raw bytes ahead of any text, and Flush hands
    // over what the stream still holds before Commit completes the file. An exception on the way
    // skips Commit. pEncoding is dereferenced, so it must not be null; an empty list still
    // produces a file with just the preamble.
    TExportFile file(sFileName);
    TExportStream out(file.Device(), pEncoding, sFileName);
    out.WriteBytes(pEncoding->GetPreamble());
    for (const QString &sLine : ssLines)
        out << sLine << sLineBreak;
    out.Flush();
    file.Commit();
}

} // namespace SqlQueryExport
