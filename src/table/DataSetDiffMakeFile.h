#pragma once

#include "core/FieldText.h"

#include <QString>
#include <QStringList>

class TField;

// The order of two non-NULL values: their edit texts first (exact
// comparison), then, for date-time and floating-point values, the values
// themselves, which those texts round (to the millisecond, to 15 digits).
// Equal texts of unequal values are not equal.
int CompareCellValues(const TField &Field1, const TField &Field2);
// Whether the value of a field compares by more than its edit text.
bool ComparesByValue(const TField &Field);

class TDataSet;
class TEncoding;

// The writers of a result-set comparison. The comparison hands them, in row
// code order, the header, each deleted and added row and each pair of rows
// with the same key; they build the document as a list of lines.
//
// Status texts of the first column, shared by every writer.
namespace DataSetDiffStatus {
extern const QString Header; // "(状態)"
extern const QString Deleted; // "- (削除)"
extern const QString Added; // "+ (追加)"
extern const QString Before; // "* (更新前)"
extern const QString After; // "* (更新後)"
} // namespace DataSetDiffStatus

// The abstract writer: options common to every format; each operation of the
// base raises "not implement.".
class TDataSetDiffMakeFile
{
public:
    TDataSetDiffMakeFile();
    virtual ~TDataSetDiffMakeFile() = default;
    TDataSetDiffMakeFile(const TDataSetDiffMakeFile &) = delete;
    TDataSetDiffMakeFile &operator=(const TDataSetDiffMakeFile &) = delete;

    // Starts a document; the data set's columns give the header.
    virtual void OutputInitialize(QStringList &ssFile, TDataSet &DataSet);
    virtual void OutputFinalize(QStringList &ssFile, TDataSet &DataSet);
    // The current rows of both sets have the same key.
    virtual void OutputEQ(QStringList &ssFile, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ);
    // A row only in the first set (deleted) or only in the second (added).
    virtual void OutputMinus(QStringList &ssFile, TDataSet &DataSet);
    virtual void OutputPlus(QStringList &ssFile, TDataSet &DataSet);

    const TEncoding *Encoding() const { return m_Encoding; }
    TBinaryExpressionMode BinaryExpressionMode() const { return m_BinaryExpressionMode; }
    void SetBinaryExpressionMode(TBinaryExpressionMode mode) { m_BinaryExpressionMode = mode; }
    const TEncoding *BinaryEncoding() const { return m_BinaryEncoding; }
    void SetBinaryEncoding(const TEncoding *encoding) { m_BinaryEncoding = encoding; }
    const QString &FileExt() const { return m_sFileExt; }
    const QString &OutputNullString() const { return m_sOutputNullString; }
    const QString &DateFormat() const { return m_sDateFormat; }
    const QString &TimeFormat() const { return m_sTimeFormat; }
    const QString &DateTimeFormat() const { return m_sDateTimeFormat; }
    bool UsingZeroDate() const { return m_bUsingZeroDate; }
    void SetUsingZeroDate(bool value) { m_bUsingZeroDate = value; }

    // True when column n of the two current rows differs: exactly one NULL,
    // or two values that CompareCellValues does not find equal.
    static bool CellDiffers(const TDataSet &DataSet1, const TDataSet &DataSet2, int n);

protected:
    const TEncoding *m_Encoding;
    TBinaryExpressionMode m_BinaryExpressionMode = bemNone;
    const TEncoding *m_BinaryEncoding = nullptr;
    QString m_sFileExt;
    QString m_sOutputNullString;
    QString m_sDateFormat;
    QString m_sTimeFormat;
    QString m_sDateTimeFormat;
    bool m_bUsingZeroDate = false;
};

// The SpreadsheetML (XML Spreadsheet 2003) file: one sheet, a status column,
// rows and cells styled by their state.
class TDataSetDiffMakeFile_XML : public TDataSetDiffMakeFile
{
public:
    TDataSetDiffMakeFile_XML();

    void OutputInitialize(QStringList &ssFile, TDataSet &DataSet) override;
    void OutputFinalize(QStringList &ssFile, TDataSet &DataSet) override;
    void OutputEQ(QStringList &ssFile, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ) override;
    void OutputMinus(QStringList &ssFile, TDataSet &DataSet) override;
    void OutputPlus(QStringList &ssFile, TDataSet &DataSet) override;

    // Text as XML character data; characters XML 1.0 forbids become U+FFFD.
    static QString XmlSanitize(const QString &sValue);

    int RowCount() const { return m_nRowCount; }
    int ColCount() const { return m_nColCount; }

protected:
    // Writes the current row of DataSet. sStyles holds style families: the
    // first for the status cell, item n + 1 for column n, the one used last
    // where the list ends (so one family colours the whole row).
    void Output_Internal(QStringList &ssFile, TDataSet &DataSet, const QString &sFirstCell, const QStringList &sStyles);
    // Item nIndex of a style list, else its last item; empty for no list.
    static const QString &StyleAt(const QStringList &sStyles, int nIndex);
    // The style lists of the two rows of a pair: the row's own style for the
    // status cell and every equal cell, sDiffers for a differing one; false
    // when no cell differs.
    static bool PairStyles(TDataSet &DataSet1, TDataSet &DataSet2, const QString &sFamily1, const QString &sFamily2,
        const QString &sDiffers, QStringList &ssStyles1, QStringList &ssStyles2);

    // The style names of the row being written.
    QStringList m_ssColumnStyles;
    int m_nRowCount = 0;
    int m_nColCount = 0;
};

// The HTML table that the compare window copies to the clipboard.
class TDataSetDiffMakeFile_HTML : public TDataSetDiffMakeFile_XML
{
public:
    TDataSetDiffMakeFile_HTML();

    void OutputInitialize(QStringList &ssFile, TDataSet &DataSet) override;
    void OutputFinalize(QStringList &ssFile, TDataSet &DataSet) override;
    void OutputEQ(QStringList &ssFile, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ) override;
    void OutputMinus(QStringList &ssFile, TDataSet &DataSet) override;
    void OutputPlus(QStringList &ssFile, TDataSet &DataSet) override;

    // A header row of display labels, and one of field names.
    bool LogicalCaption() const { return m_bLogicalCaption; }
    void SetLogicalCaption(bool value) { m_bLogicalCaption = value; }
    bool PhysicalCaption() const { return m_bPhysicalCaption; }
    void SetPhysicalCaption(bool value) { m_bPhysicalCaption = value; }

protected:
    // sStyles: CSS declarations, taken like the SpreadsheetML style families.
    void Output_InternalHtml(
        QStringList &ssFile, TDataSet &DataSet, const QString &sFirstCell, const QStringList &sStyles);

    bool m_bLogicalCaption = true;
    bool m_bPhysicalCaption = false;
};
