#pragma once

#include "core/Colors.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "transfer/ExportWriter.h"

#include <QString>

class TDataSet;
class TEncoding;

// Writes a data set as an xlsx workbook with one sheet "Sheet1" without any
// spreadsheet program: an optional title in A1, a header row of display
// labels, one row a record, cells typed by column (numbers, Booleans, dates
// and times as serial values with their formats, everything else as text),
// borders and an auto filter. Rows stream through the library's
// constant-memory mode, so a million rows cost no more memory than ten; its
// work files go to the program's private temporary folder. One exporter
// serves one workbook.
class TExcelExporter
{
public:
    TExcelExporter();

    const TEncoding *BinaryEncoding() const { return FBinaryEncoding; }
    void SetBinaryEncoding(const TEncoding *p) { FBinaryEncoding = p; }
    TBinaryExpressionMode BinaryExpressionMode() const { return FBinaryExpressionMode; }
    void SetBinaryExpressionMode(TBinaryExpressionMode m) { FBinaryExpressionMode = m; }
    const QString &FontName() const { return FFontName; }
    void SetFontName(const QString &s) { FFontName = s; }
    float FontSize() const { return FFontSize; }
    void SetFontSize(float f) { FFontSize = f; }
    TColor HeaderBackgroundColor() const { return FHeaderBackgroundColor; }
    void SetHeaderBackgroundColor(TColor c) { FHeaderBackgroundColor = c; }
    // clNone: black on a light background, white on a dark one.
    TColor HeaderFontColor() const { return FHeaderFontColor; }
    void SetHeaderFontColor(TColor c) { FHeaderFontColor = c; }
    TColor NullFontColor() const { return FNullFontColor; }
    void SetNullFontColor(TColor c) { FNullFontColor = c; }
    const QString &NullText() const { return FNullText; }
    void SetNullText(const QString &s) { FNullText = s; }
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &s) { FTitle = s; }
    bool UseBorders() const { return FUseBorders; }
    void SetUseBorders(bool b) { FUseBorders = b; }
    bool UseFilter() const { return FUseFilter; }
    void SetUseFilter(bool b) { FUseFilter = b; }

    // Writes the records that pass the data set's filter into sFileName,
    // which is replaced only once the workbook is complete. The callback is
    // offered the count after every 100th record once 500 ms have passed; a
    // cancel there leaves no file. Returns false when nothing was written
    // (no data set, no fields, cancelled). Raises EFileError naming the file
    // when it cannot be written, and when a cell breaks a limit of the format
    // (16,384 columns, 1,048,576 rows, 32,767 characters a text), naming the
    // limit and the cell. The current record and the controls are restored
    // in every case.
    bool Execute(TDataSet *DataSet, const QString &sFileName, const TIntervalCallback &Callback = {});

    // "A".."Z", "AA".. for a 0-based column, and a cell reference "B3" of a
    // 0-based row and column.
    static QString ColumnLetters(int nCol);
    static QString CellName(int nRow, int nCol);

    // Every cell through the field's readers, the way the values that the
    // quicker ways of a column refuse are written, so tests can compare both.
    void SetFieldCellsForTest(bool b) { FFieldCellsForTest = b; }
    bool FieldCellsForTest() const { return FFieldCellsForTest; }

private:
    const TEncoding *FBinaryEncoding = nullptr;
    TBinaryExpressionMode FBinaryExpressionMode = bemHex;
    QString FFontName = QStringLiteral("Calibri");
    float FFontSize = 11;
    TColor FHeaderBackgroundColor = RGBColor(0xC8, 0xFF, 0xC8);
    TColor FHeaderFontColor = clBlack;
    TColor FNullFontColor = clSilver;
    QString FNullText = QStringLiteral("« NULL »");
    QString FTitle;
    bool FUseBorders = true;
    bool FUseFilter = true;
    bool FFieldCellsForTest = false;
};
