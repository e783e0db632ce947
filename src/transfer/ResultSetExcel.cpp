/*
 * Prepares a TDBFriendOfExcel for the output of query results and drives it over several data
 * sets. NewComponent sets the defaults and has to come before ApplySettings, which overrides part
 * of them according to the command. The title functions only build strings and leave it to the
 * caller to pass them on. OutputResultSets writes one work file per data set, merges the files
 * into a workbook and cleans up after itself.
 */
#include "transfer/ResultSetExcel.h"

#include "settings/KqOption.h"
#include "sql/SqlFormatter.h"
#include "transfer/DBFriendOfExcel.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace ResultSetExcel {

const QString NullText = QStringLiteral("\u200B\uFEFF(NULL)\uFEFF\u200B");

// Sheet title, font size, paper size, work file type and NULL text are set here alone;
// ApplySettings does not touch them.
std::unique_ptr<TDBFriendOfExcel> NewComponent(QObject *pOwner)
{
    auto pExcel = std::make_unique<TDBFriendOfExcel>(pOwner);
    pExcel->setObjectName(QStringLiteral("DBFriendOfExcel"));
    pExcel->SetSheetTitle(QStringLiteral("Sheet1"));
    pExcel->SetOptions({ eoAutoFilter, eoAutoFit, eoFirstRowBold, eoFirstRowIsRowTitle });
    pExcel->SetFontName(QStringLiteral("ＭＳ Ｐゴシック"));
    pExcel->SetFontSize(11);
    pExcel->SetColumnOrientation(fecoHorizontal);
    pExcel->SetPaperSize(0);
    pExcel->SetOutputNullString(NullText);
    pExcel->SetWorkFileType(wftXML);
    pExcel->SetUseZeroDate(false);
    pExcel->SetNullFontColor(clSilver);
    pExcel->SetTitleType(ctBoth);
    pExcel->SetBinaryExpressionMode(bemNone);
    return pExcel;
}

TColor EvenRowColor(TBackgroundColorIndex Index)
{
    // Blue-green-red, as colours are kept.
    switch (Index) {
    case bciBlue:
        return TColor(0xFFE6D9);
    case bciGreen:
        return TColor(0xE6FFE6);
    case bciOrange:
        return TColor(0xE6F2FF);
    case bciPink:
        return TColor(0xE6E6FF);
    case bciPurple:
        return TColor(0xFFE6FF);
    case bciYellow:
        return TColor(0xE6FFFF);
    case bciGray:
        return TColor(0xE6E6E6);
    case bciNone:
        break;
    }
    return clNone;
}

namespace {

void SetOption(TFExcelOptionSet &Options, TFExcelOption Item, bool bOn)
{
    if (bOn)
        Options.Include(Item);
    else
        Options.Exclude(Item);
}

} // namespace

// The settings come in three stages with an early return after each of the first two: reAuto stops
// after the column width, rePivot after the header colours, and reCurrent and reAll run to the
// end. What a command does not reach keeps its earlier value in the component, so the place of a
// line decides which commands it affects.
void ApplySettings(TDBFriendOfExcel &Excel, const TKqOption &Option, const TGridSettings &Grid, TCommand Command)
{
    const bool bFull = Command == reCurrent || Command == reAll;
    TFExcelOptionSet options = Excel.GetOptions();
    if (bFull)
        SetOption(options, eoAutoFit, Option.ExcelAutoFit);
    SetOption(options, eoCellFrame, Option.ExcelFrame);
    Excel.SetOptions(options);
    Excel.SetDateFormat(Option.ExcelDateFormat);
    Excel.SetTimeFormat(Option.ExcelTimeFormat);
    if (!Option.ExcelFontName.isEmpty())
        Excel.SetFontName(Option.ExcelFontName);
    Excel.SetColumnOrientation(Grid.bVertical ? fecoVertical : fecoHorizontal);
    Excel.SetTitleType(Command == rePivot ? ctDisplayLabel : Option.ExcelColumnTitleType);
    Excel.SetMaxColumnWidth(Option.ExcelMaxColumnWidth);
    if (Command == reAuto)
        return;
    Excel.SetOutputNull(Option.ExcelOutputNull);
    Excel.SetHeaderColorUsing(true);
    Excel.SetHeaderColor(Option.ExcelHeaderColor);
    Excel.SetHeaderFontColor(Option.ExcelHeaderFontColor);
    if (!bFull)
        return;
    Excel.SetBinaryExpressionMode(Grid.BinaryMode);
    if (Grid.pBinaryEncoding)
        Excel.SetBinaryEncoding(Grid.pBinaryEncoding);
    Excel.SetNullFontColor(Option.ExcelNullFontColor);
    Excel.SetUseZeroDate(Option.MySQLUsingZeroDate && Grid.bMySql);
    // clNone is set explicitly, so a fill left from an earlier output does not carry over when the
    // option is off.
    Excel.SetEvenColor(Option.ExcelChangeEvenColor ? EvenRowColor(Grid.BackgroundColor) : clNone);
}

// With all options on, "db1", "user1" and "10:15" give "db1(user1) : 10:15", and the tab title
// "Tab" turns that into "Tab - [db1(user1) : 10:15]". Parts that are off or empty drop out
// together with their separators.
QString DataTitle(const TKqOption &Option, const QString &sDatabaseName, const QString &sUserId,
    const QString &sTimeStamp, const QString &sTabTitle)
{
    QString sTitle;
    if (Option.ExcelTitle_DBName)
        sTitle = sDatabaseName;
    if (Option.ExcelTitle_UserId && !sUserId.isEmpty())
        sTitle += u'(' + sUserId + u')';
    if (Option.ExcelTitle_TimeStamp)
        sTitle = sTitle.isEmpty() ? sTimeStamp : sTitle + QStringLiteral(" : ") + sTimeStamp;
    if (!sTabTitle.isEmpty())
        sTitle = sTitle.isEmpty() ? sTabTitle : sTabTitle + QStringLiteral(" - [") + sTitle + u']';
    return sTitle;
}

QString SheetTitle(const QString &sTabTitle, const QString &sFileName)
{
    QString sTitle = sTabTitle.isEmpty() ? QFileInfo(sFileName).completeBaseName() : sTabTitle;
    // 28 characters and the three dots make 31, the longest sheet name Excel accepts; a name of
    // exactly 31 stays whole.
    if (sTitle.size() >= 32)
        sTitle = sTitle.left(28) + QStringLiteral("...");
    return sTitle;
}

QString OneLineSql(const QString &sSql, bool bBackSlashEscape, bool bLineMark)
{
    QString sLine = FormatSqlOneLine(sSql, 1, int(sSql.size()), slcNoproc, slcNoproc, sqkNone, false,
        TSqlQuoteRules(bBackSlashEscape), scmNone, scmNone);
    if (bLineMark) {
        // The pair has to go first, or one "\r\n" would become two marks.
        sLine.replace(QStringLiteral("\r\n"), QStringLiteral("↲"));
        sLine.replace(u'\r', QStringLiteral("↲"));
        sLine.replace(u'\n', QStringLiteral("↲"));
    }
    return sLine;
}

void OutputResultSets(TDBFriendOfExcel &Excel, const std::vector<TEntry> &Entries, bool bMultiSheet, bool bLineMark,
    bool bBackSlashEscape, const std::function<void(TDataSet *)> &SetCurrent)
{
    QStringList ssFiles;
    QStringList ssTitles;
    QStringList ssSheetNames;
    // The guard reads ssFiles when it runs, so if a later entry throws, the work files listed up
    // to then are still removed. On success the files last until the workbook call below has
    // returned.
    const auto cleanUp = qScopeGuard([&] {
        Excel.SetTargetDataSet(nullptr);
        Excel.SetDataTitle(QString());
        for (const QString &sFile : ssFiles)
            QFile::remove(sFile);
    });
    {
        // The inner scope ends before the workbook is built, so SetCurrent gets its nullptr as
        // soon as the last data set is written.
        const auto restore = qScopeGuard([&] {
            if (SetCurrent)
                SetCurrent(nullptr);
        });
        for (const TEntry &entry : Entries) {
            if (SetCurrent)
                SetCurrent(entry.pDataSet);
            Excel.SetTargetDataSet(entry.pDataSet);
            ssFiles << Excel.ToWorkFile();
            if (!entry.sTitle.isEmpty()) {
                ssTitles << entry.sTitle;
                ssSheetNames << entry.sTitle;
            } else {
                ssTitles << OneLineSql(entry.sSql, bBackSlashEscape, bLineMark);
                ssSheetNames << QString();
            }
        }
    }
    if (bMultiSheet)
        Excel.MultiFilesToExcel_MultiSheet(ssFiles, &ssTitles, &ssSheetNames, false, false, false);
    else
        Excel.MultiFilesToExcel_SingleSheet(ssFiles, &ssTitles, false, false, false);
}

} // namespace ResultSetExcel
