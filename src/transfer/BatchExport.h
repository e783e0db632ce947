#pragma once

#include "core/FieldText.h"
#include "db/connection/KqWorkerRun.h"
#include "transfer/ExportWriter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TColumnList;
class TDataSet;
class TEncoding;
class TKqExConnection;

enum TBatchExportFormat
{
    befCsv,
    befTsv,
    befJson,
    befInsert,
};

// Progress of a batch export: the status text ("name : n records.") and the
// objects completed so far. Called on the thread of the run (a worker).
using TBatchExportProgress = std::function<void(const QString &sStatus, int nDone)>;

// Exports many tables of one database, one file per object, into a folder:
// CSV, TSV, JSON or INSERT statements, each object's full content in key
// order. Questions are asked on the calling thread before the run; the run
// goes on a worker holding the connection, and a cancel from any thread
// stops the current writer at its next progress call and the run after the
// current object.
class TBatchExport
{
public:
    explicit TBatchExport(TKqExConnection &Connection);

    // The INSERT format needs literals of one of the six products that have
    // them (Oracle, SQL Server, Db2, PostgreSQL, MySQL, SQLite).
    static bool IsInsertAvailable(TKqExConnection &Connection);
    // Rows per INSERT statement offered at first: 100 on Oracle, else 1000.
    static int DefaultBulkInsert(TKqExConnection &Connection);

    // The objects to export (full names as the table list gives them), in
    // list order.
    QStringList m_ssTables;
    QString m_sOutputFolder;
    bool m_bFileNameWithSchema = true;
    TBatchExportFormat m_Format = befCsv;
    // CSV, TSV and INSERT; none is the default encoding.
    const TEncoding *m_Encoding = nullptr;
    QString m_sLineBreak = QStringLiteral("\r\n");
    // CSV and TSV.
    TBinaryExpressionMode m_BinaryExpressionMode = bemBase64;
    const TEncoding *m_BinaryEncoding = nullptr;
    // INSERT.
    bool m_bBinaryOutput = true;
    int m_nBulkInsert = 1000;
    bool m_bStringTrimR = false;

    void SetOnProgress(TBatchExportProgress Event) { m_OnProgress = std::move(Event); }
    // The wait of the calling thread for the run (none: the main window's).
    void SetWorkWait(TKqWorkWait Wait) { m_WorkWait = std::move(Wait); }
    // Any thread.
    void Cancel() { m_bCancelRequest.store(true); }

    // ".csv", ".tsv", ".json" or ".sql".
    QString Extension() const;
    // The object's file in the folder: schema and name (or the name alone),
    // characters not allowed in file names as "_".
    QString FileName(const QString &sFullName) const;
    // The files of the objects that exist already.
    QStringList ExistingFiles() const;

    // The export command: checks the folder (creating it when missing), asks
    // before overwriting files, then runs the format's output. Returns the
    // objects exported, -1 when the user declined. Raises with the message
    // for a missing or unusable folder, no object, and the error that ended
    // the run (files written before stay).
    int Execute();
    // One format's run over the objects; shows the cancel notice and the
    // count at the end and returns the count.
    int OutputCsv();
    int OutputJson();
    int OutputInsert();

private:
    // Writes one object's open rows (with its column details when asked
    // for) to its file, reporting to Callback; the records written.
    using TWriteObject = std::function<int(const QString &sFullName, const QString &sFileName, TDataSet &Rows,
        const TColumnList *Columns, const TIntervalCallback &Callback)>;
    // The run shared by the formats.
    int Output(bool bColumnDetails, const TWriteObject &Write);
    // The writers' progress handler for the current object.
    TIntervalCallback IntervalCallback(const QString &sName, int nDone);
    QString SelectSql(const QString &sFullName);
    void Progress(const QString &sName, int nRecords, int nDone);

    TKqExConnection &m_Connection;
    TBatchExportProgress m_OnProgress;
    TKqWorkWait m_WorkWait;
    std::atomic<bool> m_bCancelRequest { false };
};
