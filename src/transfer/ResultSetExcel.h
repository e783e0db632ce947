#pragma once

#include "core/Colors.h"
#include "core/FieldText.h"
#include "settings/OptionTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TDataSet;
class TDBFriendOfExcel;
class TEncoding;
class TKqOption;

// How the SQL editor sends its result sets to a workbook: the component as
// the window creates it, the settings each command puts into it, the data
// and sheet titles, the even-row colours and the output of several result
// sets through work files.
namespace ResultSetExcel {

// The commands: the shown result set, all result sets, the cross-tab of the
// shown one, and the output at the end of a run.
enum TCommand
{
    reCurrent,
    reAll,
    rePivot,
    reAuto
};

// What the settings take from the result grid and the connection.
struct TGridSettings
{
    bool bVertical = false;
    TBinaryExpressionMode BinaryMode = bemNone;
    const TEncoding *pBinaryEncoding = nullptr;
    TBackgroundColorIndex BackgroundColor = bciNone;
    // The zero-date option applies (a MySQL connection).
    bool bMySql = false;
};

// The NULL text of the window's component: "(NULL)" between invisible
// characters, so a cell of that text can still be told from a NULL.
extern const QString NullText;

// The component with the window's defaults: sheet "Sheet1", filter, fit,
// bold title row, "ＭＳ Ｐゴシック" 11, SpreadsheetML work files, silver
// NULLs, display labels and names as column titles.
std::unique_ptr<TDBFriendOfExcel> NewComponent(QObject *pOwner = nullptr);

// The alternate-row fill for the grid's background choice (clNone for none).
TColor EvenRowColor(TBackgroundColorIndex Index);

// Applies what the command takes from the options and the grid; the pivot
// leaves auto fit, binary mode, colours, zero date and even rows as they
// are and titles columns by display label; the end of a run sets only
// formats, font, orientation, titles, width and frame (not the NULL output,
// which every command sets).
void ApplySettings(TDBFriendOfExcel &Excel, const TKqOption &Option, const TGridSettings &Grid, TCommand Command);

// The data title: the database name, "(" user id ")", " : " and the time
// stamp, as the options ask; with a tab title (current and pivot commands)
// the tab title followed by " - [" the rest "]", or the tab title alone.
// The end of a run passes no user id.
QString DataTitle(const TKqOption &Option, const QString &sDatabaseName, const QString &sUserId,
    const QString &sTimeStamp, const QString &sTabTitle = QString());
// The sheet name: the tab title, else the window's file name without its
// folder and extension; 32 characters or more become 28 and "...".
QString SheetTitle(const QString &sTabTitle, const QString &sFileName);
// The statement on one line (no case changes); with bLineMark the line
// breaks it keeps inside comments and strings become "↲".
QString OneLineSql(const QString &sSql, bool bBackSlashEscape, bool bLineMark);

// One result set of a multi-set output: its data set, its tab title and
// statement.
struct TEntry
{
    TDataSet *pDataSet = nullptr;
    QString sTitle;
    QString sSql;
};

// Writes every entry to a work file (in order) and puts them into one
// workbook, one sheet each (bMultiSheet) or one below the other. Titles are
// the entries' titles, else their one-line statements (with "↲" when
// bLineMark); sheet names the titles or empty. SetCurrent, when given, is
// told each entry's data set before it is written and nullptr afterwards,
// also on failure. The data title is cleared and every work file deleted
// however it ends.
void OutputResultSets(TDBFriendOfExcel &Excel, const std::vector<TEntry> &Entries, bool bMultiSheet, bool bLineMark,
    bool bBackSlashEscape, const std::function<void(TDataSet *)> &SetCurrent = {});

} // namespace ResultSetExcel
