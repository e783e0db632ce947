#pragma once

#include "transfer/CsvImporter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TKqExConnection;

// Progress of a batch import: the current table's status text and the
// tables done so far. Called on the thread of the row loop (a worker).
using TBatchImportProgress = std::function<void(const QString &sStatus, int nDone)>;

// Fills many tables of one database from one folder of CSV or TSV files:
// each table from the file named after it, with one set of options, through
// the one-table import. A failing table ends the run with a warning; the
// tables imported before stay imported.
class TBatchImport
{
public:
    explicit TBatchImport(TKqExConnection &Connection);

    // The tables to fill (full names as the table list gives them), in list
    // order.
    QStringList m_ssTables;
    QString m_sImportFolder;
    bool m_bFileNameWithSchema = true;
    // The options handed to each table's import; the field separator decides
    // the files' extension (a tab: ".tsv", else ".csv").
    TCsvImportOptions m_Options;

    void SetOnProgress(TBatchImportProgress Event) { m_OnProgress = std::move(Event); }
    // The wait of each table's row loop (TCsvImportBase::SetWorkWait).
    void SetWorkWait(TKqWorkWait Wait) { m_WorkWait = std::move(Wait); }
    // Stops the current table's row loop at its next progress step and the
    // run after that table; any thread.
    void Cancel() { m_bCancelRequest.store(true); }

    // The table's file in the folder: schema and name (or the name alone)
    // and the extension, characters not allowed in file names as "_" (the
    // names the batch export writes).
    QString FileName(const QString &sFullName) const;

    // The import command: asks before emptying tables, then imports each
    // table in turn and shows the summary. Returns the tables imported (0
    // when the question is declined). Raises with the message for no table
    // or no folder, and the connection's error when a table's empty select
    // fails (no summary then).
    int Run();
    // The tables the last run imported and went past, in order: the failed
    // one, a cancelled one and those not reached stay for a second run.
    const QStringList &ImportedTables() const { return m_ssImported; }

private:
    // Imports one table; false when the run must end (failure or cancel).
    bool ImportTable(const QString &sFullName);

    TKqExConnection &m_Connection;
    TBatchImportProgress m_OnProgress;
    TKqWorkWait m_WorkWait;
    std::atomic<bool> m_bCancelRequest { false };
    QStringList m_ssImported;
    int m_nImported = 0;
};
