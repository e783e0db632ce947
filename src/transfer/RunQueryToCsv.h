#pragma once

#include "transfer/ExportWriter.h"

#include <QString>
#include <QStringList>

class TDataSet;
class TEncoding;
class TSqlData;

// The stored choices of a run of queries into files (settings section
// "ExpImp": "Folder", "FileNameFromSqlTitle", "EncodingName",
// "QueryToCsvExt").
struct TRunQueryToCsvSettings
{
    QString sFolder;
    bool bFileNameFromSqlTitle = false;
    // Never none: a missing or unknown stored name gives the default encoding.
    const TEncoding *Encoding = nullptr;
    // "csv" or "tsv".
    QString sExt = QStringLiteral("csv");

    // The stored values; a missing one keeps its default, an extension the
    // list lacks gives "csv".
    static TRunQueryToCsvSettings Read();
    void Write() const;
};

// One run of the SQL editor's run-to-file mode: every result set of the run
// goes to a new CSV or TSV file of the folder, named after the statement's
// title or after a prefix and a running number. Existing files are never
// overwritten: the number grows until a name is free.
class TRunQueryToCsv
{
public:
    // Reads the stored choices; the prefix is the current time.
    TRunQueryToCsv();

    // "csv" and "tsv".
    static QStringList Extensions();
    // The title with \ / : * ? " < > | as "_", or "Query" when empty.
    static QString TitleFileName(const QString &sTitle);

    TRunQueryToCsvSettings m_Settings;
    QString m_sFileNamePrefix;
    // Result sets of the run are opened without the row limit.
    bool m_bSqlDisableMaxRecords = true;
    // The running file number of the run; it only grows.
    int m_nFileIndex = 1;

    bool SqlDisableMaxRecord() const { return m_bSqlDisableMaxRecords; }
    // The run starts: the choices are stored.
    void Run();
    // The next free file of the run for a statement with that title.
    QString NextFileName(const QString &sTitle);
    // Writes the result set to the next free file (by the statement's title)
    // and returns the records written, or -1 when the progress handler
    // cancelled the walk: then no file is left. File errors pass to the
    // caller.
    int ExportCSV(TDataSet &DataSet, const TSqlData &SqlData, const TIntervalCallback &OnInterval = {});
};
