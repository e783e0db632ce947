#pragma once

#include "core/Colors.h"
#include "core/DateTimeUtils.h"
#include "core/VelqError.h"
#include "transfer/ExportWriter.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TXlsxSheet;
class TXlsxWorkbook;

enum TFExcelOption : std::uint8_t
{
    eoAutoFilter,
    eoAutoFit,
    eoCellFrame,
    eoDisplayMin,
    eoDisplayMax,
    eoDisplayAverage,
    eoDisplayStdev,
    eoDisplayTotal,
    eoPrintDate,
    eoPrintPage,
    eoFirstRowBold,
    eoFirstRowIsRowTitle
};

// A set of options, bit n for the option of ordinal n.
class TFExcelOptionSet
{
public:
    constexpr TFExcelOptionSet() = default;
    constexpr TFExcelOptionSet(std::initializer_list<TFExcelOption> options)
    {
        for (TFExcelOption o : options)
            m_nBits |= std::uint16_t(1u << o);
    }
    constexpr bool Contains(TFExcelOption o) const { return m_nBits & (1u << o); }
    constexpr void Include(TFExcelOption o) { m_nBits |= std::uint16_t(1u << o); }
    constexpr void Exclude(TFExcelOption o) { m_nBits &= std::uint16_t(~(1u << o)); }
    constexpr std::uint16_t Bits() const { return m_nBits; }
    constexpr bool operator==(const TFExcelOptionSet &) const = default;

private:
    std::uint16_t m_nBits = 0;
};

enum TFExcelWorkFileType : std::uint8_t
{
    wftSYLK,
    wftXML
};
// The ordinal is the printer's orientation code (1 portrait, 2 landscape).
enum TFExcelOrientation : std::uint8_t
{
    eoPrinterDefault,
    eoPortrait,
    eoLandscape
};
// 0 the printer's paper, else a paper-size number of the printer driver.
using TFExcelPaperSize = int;
enum TFExcelCellType : std::uint8_t
{
    etNull,
    etString,
    etDateTime,
    etDate,
    etTime,
    etInteger,
    etFloat
};
enum TFExcelColumnOrientation : std::uint8_t
{
    fecoHorizontal,
    fecoVertical // source columns become output rows
};

// A date-time cell value: kept as the day number itself, so the infinity
// sentinels and dates outside Qt's types pass through unchanged.
struct TFExcelDateValue
{
    TDateTime dValue = 0;
};
Q_DECLARE_METATYPE(TFExcelDateValue)
QVariant FExcelDateVariant(TDateTime value);
// The day number of a date value (TFExcelDateValue, QDateTime, QDate, QTime);
// false for other values.
bool FExcelDateOf(const QVariant &value, TDateTime &result);

// The paper names form files store for the paper-size numbers 0 to 118, in
// number order (92 has an empty name).
const QStringList &FExcelPaperSizeNames();

class TCustomFriendOfExcel;
using TFExcelOnGetValue = std::function<void(TCustomFriendOfExcel &Sender, int X, int Y, QVariant &Value)>;
using TFExcelOnGetType = std::function<void(TCustomFriendOfExcel &Sender, int X, int Y, TFExcelCellType &etType)>;

class EFExcelError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// Turns a rectangular source of values into a formatted spreadsheet: the
// whole source goes first into a work file (SpreadsheetML or SYLK) in the
// program's temporary folder, which is then read back into a workbook model,
// formatted (filter, bold and coloured titles, frame, statistics rows,
// widths, page set-up, header and footer, an extra title row) and written as
// an .xlsx file, opened with the desktop's program unless asked to close.
// Subclasses give the source through GetColCount, GetRowCount, GetCellValue
// and GetCellType.
class TCustomFriendOfExcel : public QObject
{
public:
    explicit TCustomFriendOfExcel(QObject *AOwner = nullptr);
    ~TCustomFriendOfExcel() override;

    // ---- Properties ----
    const QString &ExcelFile() const { return m_sExcelFile; }
    void SetExcelFile(const QString &s) { m_sExcelFile = s; }
    const QString &SheetTitle() const { return m_sSheetTitle; }
    // Stores the cleaned name (CleanSheetName).
    void SetSheetTitle(const QString &Value);
    TFExcelOptionSet GetOptions();
    void SetOptions(TFExcelOptionSet Value);
    const QString &FontName() const { return m_sFontName; }
    void SetFontName(const QString &s) { m_sFontName = s; }
    double FontSize() const { return m_dFontSize; }
    void SetFontSize(double d) { m_dFontSize = d; }
    const QString &DataTitle() const { return m_sDataTitle; }
    void SetDataTitle(const QString &s) { m_sDataTitle = s; }
    TFExcelColumnOrientation ColumnOrientation() const { return m_ColumnOrientation; }
    void SetColumnOrientation(TFExcelColumnOrientation o) { m_ColumnOrientation = o; }
    const QString &HeaderLeft() const { return m_sHeaderLeft; }
    void SetHeaderLeft(const QString &s) { m_sHeaderLeft = s; }
    const QString &HeaderCenter() const { return m_sHeaderCenter; }
    void SetHeaderCenter(const QString &s) { m_sHeaderCenter = s; }
    const QString &HeaderRight() const { return m_sHeaderRight; }
    void SetHeaderRight(const QString &s) { m_sHeaderRight = s; }
    const QString &FooterLeft() const { return m_sFooterLeft; }
    void SetFooterLeft(const QString &s) { m_sFooterLeft = s; }
    const QString &FooterCenter() const { return m_sFooterCenter; }
    void SetFooterCenter(const QString &s) { m_sFooterCenter = s; }
    const QString &FooterRight() const { return m_sFooterRight; }
    void SetFooterRight(const QString &s) { m_sFooterRight = s; }
    TFExcelOrientation Orientation() const { return m_Orientation; }
    void SetOrientation(TFExcelOrientation o) { m_Orientation = o; }
    TFExcelPaperSize PaperSize() const { return m_nPaperSize; }
    void SetPaperSize(TFExcelPaperSize n) { m_nPaperSize = std::clamp(n, 0, 256); }
    qint16 Zoom() const { return m_nZoom; }
    void SetZoom(qint16 n) { m_nZoom = n; }
    const QString &DateFormat() const { return m_sDateFormat; }
    void SetDateFormat(const QString &s) { m_sDateFormat = s; }
    const QString &TimeFormat() const { return m_sTimeFormat; }
    void SetTimeFormat(const QString &s) { m_sTimeFormat = s; }
    int MaxColumnWidth() const { return m_nMaxColumnWidth; }
    void SetMaxColumnWidth(int n) { m_nMaxColumnWidth = n; }
    bool OutputNull() const { return m_bOutputNull; }
    void SetOutputNull(bool b) { m_bOutputNull = b; }
    const QString &OutputNullString() const { return m_sOutputNullString; }
    void SetOutputNullString(const QString &s) { m_sOutputNullString = s; }
    int HeaderColorIndex() const { return m_nHeaderColorIndex; }
    void SetHeaderColorIndex(int n) { m_nHeaderColorIndex = n; }
    bool HeaderColorUsing() const { return m_bHeaderColorUsing; }
    void SetHeaderColorUsing(bool b) { m_bHeaderColorUsing = b; }
    TColor HeaderColor() const { return m_HeaderColor; }
    void SetHeaderColor(TColor c) { m_HeaderColor = c; }
    TColor HeaderFontColor() const { return m_HeaderFontColor; }
    void SetHeaderFontColor(TColor c) { m_HeaderFontColor = c; }
    TFExcelWorkFileType WorkFileType() const { return m_WorkFileType; }
    void SetWorkFileType(TFExcelWorkFileType t) { m_WorkFileType = t; }
    bool UseZeroDate() const { return m_bUseZeroDate; }
    void SetUseZeroDate(bool b) { m_bUseZeroDate = b; }
    TColor NullFontColor() const { return m_NullFontColor; }
    void SetNullFontColor(TColor c) { m_NullFontColor = c; }
    TColor EvenColor() const { return m_EvenColor; }
    void SetEvenColor(TColor c) { m_EvenColor = c; }
    int ExcelVersion() const { return m_nExcelVersion; }
    const TFExcelOnGetValue &OnGetValue() const { return m_OnGetValue; }
    void SetOnGetValue(TFExcelOnGetValue e) { m_OnGetValue = std::move(e); }
    const TFExcelOnGetType &OnGetType() const { return m_OnGetType; }
    void SetOnGetType(TFExcelOnGetType e) { m_OnGetType = std::move(e); }
    // Offered the rows done so far while a work file is written or read
    // back (every 100th row once 500 ms have passed); a cancel there stops
    // the output with EVelqAbort and leaves no file.
    const TIntervalCallback &OnIntervalCallback() const { return m_OnIntervalCallback; }
    void SetOnIntervalCallback(TIntervalCallback e) { m_OnIntervalCallback = std::move(e); }
    // The folder of the work files and of the workbooks opened for the
    // user; empty: the program's temporary folder.
    const QString &WorkFolder() const { return m_sWorkFolder; }
    void SetWorkFolder(const QString &s) { m_sWorkFolder = s; }

    // ---- Source ----
    virtual int GetColCount() = 0;
    // Rows of the source, title row included.
    virtual int GetRowCount() = 0;
    virtual QVariant GetCellValue(int X, int Y) = 0;
    // By the value's type: none -> etNull, 16/32-bit integers -> etInteger,
    // floats -> etFloat, dates by their fraction, everything else etString.
    virtual TFExcelCellType GetCellType(int X, int Y, const QVariant &Value);

    // ---- Output ----
    // Writes the work file of the whole source and returns its path; the
    // caller owns the file. SpreadsheetML when WorkFileType is wftXML and the
    // version is at least 10, SYLK otherwise. The name "TempData<n>" takes
    // the smallest n free, created exclusively. A failure deletes the file.
    virtual QString ToWorkFile();
    virtual QString ToWorkFile_XML();
    virtual QString ToWorkFile_SYLK();

    // Reads a work file back into a new workbook, formats it and, with
    // bSave, saves a copy as ExcelFile. With bClose nothing is shown and
    // none is returned; otherwise the workbook is returned and, with bShow,
    // saved in the work folder and opened with the desktop's program
    // (bShow false leaves that to ShowWorkbook, after the caller added to
    // it). bPrint raises: there is no printing to a spreadsheet program.
    std::shared_ptr<TXlsxWorkbook> WorkToExcel(
        const QString &sWorkFile, bool bSave, bool bPrint, bool bClose, bool bShow = true);
    std::shared_ptr<TXlsxWorkbook> ToExcel() { return ToExcelEx(false, false, false); }
    // ToWorkFile, then WorkToExcel; the work file is deleted in every case.
    virtual std::shared_ptr<TXlsxWorkbook> ToExcelEx(bool bSave, bool bPrint, bool bClose, bool bShow = true);
    // Saves the workbook as a new file in the work folder and has the
    // desktop open it; returns the file's path.
    QString ShowWorkbook(const TXlsxWorkbook &Book);
    // One sheet per work file, in order; the files stay the caller's.
    virtual void MultiFilesToExcel_MultiSheet(const QStringList &ssFiles, const QStringList *ssTitles,
        const QStringList *ssSheetNames, bool bSave, bool bPrint, bool bClose);
    // All work files one below the other on one sheet, from column B, a
    // title line above each.
    virtual void MultiFilesToExcel_SingleSheet(
        const QStringList &ssFiles, const QStringList *ssTitles, bool bSave, bool bPrint, bool bClose);

    // ---- Helpers ----
    // The registered version (no automation server here: 16, as the newest
    // format is what the xlsx writer produces); tests may set another before
    // creating a component.
    static int GetExcelVersion();
    static void SetRegisteredExcelVersion(int nVersion);
    // " : \ / ? * [ ] and the double quote become blanks, cut to 31
    // characters, then blanks and control characters trimmed.
    static QString CleanSheetName(const QString &sName);
    // "A".."Z", "AA".."ZZ" of a 1-based column (no three-letter names).
    static QString ColumnLetters(int n);
    static QString CellAddress(int nRow, int nCol);
    // The single-sheet layout: raises "Excelに出力する行が多すぎます" when a
    // title line would land below row 1,048,575 or a block of nRows rows
    // would end below row 1,048,576; returns the row after the title.
    static int CheckSingleSheetRows(int nRow, int nRows, bool bTitle);
    // nName, or nName + " (2)", " (3)" ... cut so it stays within 31
    // characters, whichever the workbook does not hold yet.
    static QString FreeSheetName(const TXlsxWorkbook &Book, const QString &sName);

protected:
    // The value and type of an output cell (transposed, cached, events).
    QVariant OutputValue(int X, int Y);
    TFExcelCellType OutputType(int X, int Y, const QVariant &Value);
    int OutputColCount();
    int OutputRowCount();
    // Date and time formats of the work file (D and T).
    QString WorkDateFormat() const;
    QString WorkTimeFormat() const;
    QString WorkFilesFolder() const;

private:
    QString WriteWorkFile(bool bXml);
    // Reads a work file into a new sheet of Book, with the component's font.
    TXlsxSheet &ReadWorkFile(TXlsxWorkbook &Book, const QString &sWorkFile);
    // Steps shared by the operations: page set-up, filter, bold and coloured
    // titles, frame, statistics, widths.
    void PageSetup(TXlsxSheet &Sheet) const;
    void TitleRange(TXlsxSheet &Sheet, int nRows, int nCols, bool bVertical, bool bFontColors) const;
    void CellFrame(TXlsxSheet &Sheet, int nRows, int nCols) const;
    void Statistics(TXlsxSheet &Sheet, int nRows, int nCols, bool bVertical) const;
    void FitColumns(TXlsxSheet &Sheet, int nFirstCol, int nLastCol, bool bAutoFit) const;
    void InsertTitleRow(TXlsxSheet &Sheet, const QString &sTitle) const;
    void Finish(const std::shared_ptr<TXlsxWorkbook> &Book, bool bSave, bool bClose, bool bShow);

    QString m_sExcelFile;
    QString m_sSheetTitle;
    TFExcelOptionSet m_Options { eoAutoFilter, eoAutoFit, eoFirstRowBold, eoFirstRowIsRowTitle };
    QString m_sFontName;
    double m_dFontSize = 11.0;
    QString m_sDataTitle;
    TFExcelColumnOrientation m_ColumnOrientation = fecoHorizontal;
    QString m_sHeaderLeft, m_sHeaderCenter, m_sHeaderRight, m_sFooterLeft, m_sFooterCenter, m_sFooterRight;
    TFExcelOrientation m_Orientation = eoPrinterDefault;
    TFExcelPaperSize m_nPaperSize = 0;
    qint16 m_nZoom = 100;
    QString m_sDateFormat;
    QString m_sTimeFormat;
    int m_nMaxColumnWidth = 32;
    bool m_bOutputNull = false;
    QString m_sOutputNullString;
    int m_nHeaderColorIndex = 0;
    bool m_bHeaderColorUsing = false;
    TColor m_HeaderColor = clWhite;
    TColor m_HeaderFontColor = clBlack;
    TFExcelWorkFileType m_WorkFileType = wftXML;
    bool m_bUseZeroDate = false;
    TColor m_NullFontColor = clSilver;
    TColor m_EvenColor = clNone;
    int m_nExcelVersion = 0;
    TFExcelOnGetValue m_OnGetValue;
    TFExcelOnGetType m_OnGetType;
    TIntervalCallback m_OnIntervalCallback;
    QString m_sWorkFolder;
    // Texts cut to fit a cell in the work files written since the last
    // output, told once after it.
    int m_nCutCells = 0;
    // The border weights of the frame: inner grid lines thin, outer medium.
    int m_elwLineWeightInner = 2;
    int m_elwLineWeightOuter = -4138;
    // The source read once in record order for the vertical orientation.
    std::vector<std::vector<QVariant>> m_VerticalCache;
    bool m_bVerticalCacheValid = false;
};

// A source of cell texts, as a string grid gives them (fixed rows and
// columns included).
class IFExcelTextGrid
{
public:
    virtual ~IFExcelTextGrid() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual QString Cells(int nCol, int nRow) const = 0;
};

// Over a grid of texts: every cell a text, an empty one an empty text.
class TFriendOfExcel : public TCustomFriendOfExcel
{
public:
    using TCustomFriendOfExcel::TCustomFriendOfExcel;

    const IFExcelTextGrid *TargetGrid() const { return m_pTargetGrid; }
    void SetTargetGrid(const IFExcelTextGrid *p) { m_pTargetGrid = p; }

    int GetColCount() override { return m_pTargetGrid ? m_pTargetGrid->ColCount() : 0; }
    int GetRowCount() override { return m_pTargetGrid ? m_pTargetGrid->RowCount() : 0; }
    QVariant GetCellValue(int X, int Y) override
    {
        return m_pTargetGrid ? QVariant(m_pTargetGrid->Cells(X, Y)) : QVariant(QString());
    }

private:
    const IFExcelTextGrid *m_pTargetGrid = nullptr;
};
