#pragma once

#include "core/Colors.h"
#include "transfer/CustomFriendOfExcel.h"
#include "transfer/ExportWriter.h"

#include <QString>
#include <QVariant>

#include <functional>

class TXlsxSheet;
struct TXlsxStyle;

// The two work-file formats of the spreadsheet output: XML Spreadsheet 2003
// (SpreadsheetML) and SYLK. Both carry typed cells (text, number, date, time,
// date and time, NULL) with their display formats. The files are made
// exclusively as "TempData<n>.xml" or ".slk" in the given folder with the
// smallest free n; a failure or a cancel deletes the file.
class TExcelWorkFileWriter
{
public:
    struct TSettings
    {
        QString sDateFormat; // D, in the program's date-time pattern language
        QString sTimeFormat; // T, before the milliseconds are removed
        QString sFontName;
        double dFontSize = 11;
        bool bOutputNull = false;
        QString sOutputNullString;
        bool bUseZeroDate = false;
        TColor NullFontColor = clSilver;
        TColor EvenColor = clNone;
    };
    // The value and type of output cell (X, Y).
    using TCellSource = std::function<void(int X, int Y, QVariant &Value, TFExcelCellType &Type)>;
    // May change a cell's type (none: no change).
    using TTypeEvent = std::function<void(int X, int Y, TFExcelCellType &Type)>;

    TExcelWorkFileWriter(QObject *pSender, const QString &sFolder, const TIntervalCallback &Callback);

    QString WriteXml(
        const TSettings &Settings, const TCellSource &Source, const TTypeEvent &OnType, int nCols, int nRows);
    QString WriteSylk(
        const TSettings &Settings, const TCellSource &Source, const TTypeEvent &OnType, int nCols, int nRows);
    // Texts cut to what a cell holds, over the files written.
    int CutCells() const { return m_nCutCells; }

private:
    int m_nCutCells = 0;
    QObject *m_pSender;
    QString m_sFolder;
    const TIntervalCallback &m_Callback;
};

// Reads a work file of either format (told by its content) into a sheet:
// typed cells become numbers with their formats (dates and times as serial
// values), texts, and empty cells; styles take Base's font. Raises EFileError
// naming the file when it cannot be read, EConvertError when it is no work
// file.
void ReadExcelWorkFile(const QString &sFileName, TXlsxSheet &Sheet, const TXlsxStyle &Base, TColor NullFontColor,
    QObject *pSender, const TIntervalCallback &Callback);

// An Excel number format code from a pattern of the program's date-time
// language ("nn" the minutes, "zzz" milliseconds).
QString ExcelNumberFormat(const QString &sPattern);
