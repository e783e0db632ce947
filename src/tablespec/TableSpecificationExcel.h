#pragma once

#include "db/connection/DBCommentMode.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class TKqExConnection;
class TNamedList;
class TXlsxSheet;

// Fitting of workbook text that does not fit its cell.
enum TCellFit
{
    ecfNone,
    ecfWrapText,
    ecfShrinkToFit
};

// Frames a block (columns and rows 0-based, inclusive): the outer edges in
// one line style and weight, the lines inside (the top of every cell below
// the first row, the left of every cell right of the first column) in
// another; a weight of 0 leaves that part out. Line styles: 1 continuous,
// 4 dash; weights: 1 thin, 2 medium.
void SetRangeBorder(TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom, std::uint8_t nOuterLineStyle,
    std::uint8_t nOuterWeight, std::uint8_t nInnerLineStyle, std::uint8_t nInnerWeight);
// Frames a block whose first row is its heading: a medium outer frame and
// line under the heading, the heading in the options' heading colours,
// dashed lines between data rows and thin lines between columns.
void SetTableRangeBorder(TXlsxSheet &Sheet, int nLeft, int nTop, int nRight, int nBottom);

// (position, maximum) after each step of a run.
using TExcelOutputProgressEvent = std::function<void(int nPosition, int nMax)>;

// What a table specification workbook holds besides the tables.
struct TTableSpecificationExcelOptions
{
    // Colour the heading of the view-source block.
    bool bColor = true;
    // Schema-qualified names on the list sheet, in the schema cell, for
    // foreign-key tables and names.
    bool bWithSchema = false;
    // Title the table sheets by logical name.
    bool bSheetLogicalName = false;
    TDBCommentMode cmCommentMode = cmNone;
    TCellFit CellFit = ecfNone;
    bool bOutputIndex = false;
    bool bOutputConstraints = false;
    bool bOutputFk = false;
    bool bOutputTrigger = false;
    bool bOutputRDBMSInfo = false;
    QString sSystemName;
    QString sSubSystemName;
    // Written on every table sheet; also the workbook's author and last author.
    QString sAuthor;
    // The clock of the creation time and the date on the sheets; unset: now.
    std::function<QDateTime()> Now;
};

// The table specification of chosen tables as one xlsx workbook: a list sheet
// linked to a sheet per table with its information, columns, view source,
// indexes, constraints, foreign keys both ways, triggers and the product's
// own properties. Headless, so a worker can run it.
class TTableSpecificationExcel
{
public:
    TTableSpecificationExcel() = delete;

    // ssTableNames: full names as the connection's table list spells them,
    // each carrying its TTableInfo. Progress runs from (0, n + 1) to
    // (n + 1, n + 1). A set cancel flag, looked at before each table, ends the
    // run with EVelqAbort. Any failure leaves no file, and an existing one as
    // it was.
    static void OutputExcel(const QString &sFileName, TKqExConnection &Connection, const TNamedList &ssTableNames,
        const TTableSpecificationExcelOptions &Options, const TExcelOutputProgressEvent &OnProgress = {},
        const std::atomic<bool> *pCancel = nullptr);

    // The proposed file name: "テーブル定義書.xlsx", or the system and
    // subsystem names (joined by "-" when both are given) in parentheses,
    // characters not allowed in file names replaced by "_".
    static QString DefaultFileName(const QString &sSystemName, const QString &sSubSystemName);
};
