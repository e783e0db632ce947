#pragma once

#include "table/DataSetDiffMakeFile.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDataSet;

// Compares two result sets of one query, the earlier ("before", DataSet1) and
// the later ("after", DataSet2), pairing rows by key columns. The result is a
// list of row codes read from the first rows of both sets:
//   "1" the first set's current row has no partner (deleted); it moves on,
//   "2" the second set's current row has no partner (added); it moves on,
//   "3" both current rows have the same key (paired); both move on.
// Columns are compared by position. A key list is a comma text of column
// names (a name holding blanks or commas in double quotes), looked up
// ignoring case; a name the set lacks is skipped for that set.
class TDataSetDiff
{
public:
    TDataSetDiff();
    ~TDataSetDiff();
    TDataSetDiff(const TDataSetDiff &) = delete;
    TDataSetDiff &operator=(const TDataSetDiff &) = delete;

    // Major version of the spreadsheet format the output writes, as the
    // spreadsheet output reports it when the comparison is created.
    int ExcelVersion() const { return m_nExcelVersion; }
    // The extension of the comparison file, "xml".
    QString GetFileExt() const { return m_MakeFile->FileExt(); }
    QString FileExt() const { return GetFileExt(); }
    // The SpreadsheetML writer of every comparison file (binary mode and
    // encoding are set on it).
    TDataSetDiffMakeFile &MakeFile() const { return *m_MakeFile; }

    // The row codes of the two sets. Each set is read once for its keys; a key
    // that occurs twice in one set (the whole first set is checked before the
    // second) raises "指定されたキー項目ではユニークになりません : <key>".
    // A second set with fewer columns than the first raises before anything
    // is read. Leaves both sets after their last rows.
    QStringList CreateDiff(TDataSet &DataSet1, TDataSet &DataSet2, const QString &sKeys) const;

    // 0 when the current rows are equal in every column of the first set;
    // otherwise -1 or 1: a NULL against a value orders first, texts by exact
    // comparison.
    static int CompareRowData(const TDataSet &DataSet1, const TDataSet &DataSet2);

    // Builds the row codes, then writes the comparison file. A failure (a
    // duplicate key, an unwritable file) leaves any earlier file as it was.
    void MakeDiffFile(const QString &sFileName, TDataSet &DataSet1, TDataSet &DataSet2, const QString &sKeys,
        bool bNoOutputEQ, bool bUsingZeroDate);
    // The same for given row codes; both sets must stand on their first rows.
    void MakeDiffFile(const QString &sFileName, const QStringList &ssDiff, TDataSet &DataSet1, TDataSet &DataSet2,
        bool bNoOutputEQ, bool bUsingZeroDate);

    // The lines of an HTML table of the comparison.
    QStringList CreateDiffHtml(TDataSet &DataSet1, TDataSet &DataSet2, const QString &sKeys, bool bNoOutputEQ,
        bool bOutputDisplayLabel, bool bOutputFieldName, bool bUsingZeroDate) const;
    QStringList CreateDiffHtml(const QStringList &ssDiff, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ,
        bool bOutputDisplayLabel, bool bOutputFieldName, bool bUsingZeroDate) const;

private:
    int m_nExcelVersion;
    std::unique_ptr<TDataSetDiffMakeFile> m_MakeFile;
};

// The default key list of a result set from its SELECT: the columns named or
// numbered in the last ORDER BY or GROUP BY clause, as far as they are fields
// of the set (a number n as the name of the n-th field), joined with ",".
// A LIMIT after the clause gives no keys. Never fails.
QString OrderByKeyColumns(const QString &sSql, const TDataSet &DataSet, bool bBackSlashEscape);
