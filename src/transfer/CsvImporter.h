#pragma once

#include "core/FieldText.h"
#include "db/connection/KqWorkerRun.h"
#include "settings/OptionTypes.h"
#include "transfer/CsvIo.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QFile;
class TDataSet;
class TEncoding;
class TKqExBatchExecute;
class TKqExConnection;

// Mapping codes of a target field: a file column index, or one of these.
constexpr int kCsvCodeNull = 16777215; // "(null)": the field receives NULL
constexpr int kCsvCodeDefault = 16777214; // "(default)": left out of the INSERT

// The choices of one CSV/TSV import. The reader's own settings (quote
// character, NULL text, zero dates) and the automatic transaction come from
// the global options unless a caller sets them.
struct TCsvImportOptions
{
    TFieldSeparater FieldSeparater = fsComma;
    // Encoding of the file; none reads UTF-8 (a byte-order mark decides).
    const TEncoding *Encoding = nullptr;
    // The first record is a title row and is not imported.
    bool bUseTitle = true;
    // Empty the table first.
    bool bDeleteTable = false;
    bool bUnquotedEnptyIsNull = true;
    bool bQuotedEnptyIsNull = false;
    bool bUseNullString = false;
    QString sNullString = QStringLiteral("« NULL »");
    // The import runs in a transaction of its own, committed at the end.
    bool bTransaction = true;
    bool bUseBatchInsert = true;
    int nBatchSize = 1000;
    // bemNone leaves binary columns out; bemHex and bemBase64 read the text
    // as such; bemEncodingString stores the text's bytes in BinaryEncoding.
    TBinaryExpressionMode BinaryExpressionMode = bemBase64;
    const TEncoding *BinaryEncoding = nullptr;

    TQuotateMark QuotateMark = qmDouble;
    QString sReaderNullString;
    bool bAutoTransaction = false;

    // The defaults with the reader settings and the automatic transaction of
    // the global options (IEUseTitle decides the title row).
    static TCsvImportOptions FromGlobalOption();
    bool operator==(const TCsvImportOptions &) const = default;
};

// One row of a mapping list: its text and its code.
struct TCsvMappingItem
{
    QString sText;
    int nCode = kCsvCodeDefault;
    bool operator==(const TCsvMappingItem &) const = default;
};

// Progress of a row loop: rows posted and rows a second. Called on the
// thread of the loop (a worker while an import runs).
using TCsvImportProgress = std::function<void(int nRows, double dRate)>;

// State shared by the importers: status text, cancel flag, progress and the
// pieces of the row loop both use.
class TCsvImportBase
{
public:
    virtual ~TCsvImportBase() = default;

    const TCsvImportOptions &Options() const { return m_Options; }
    TCsvImportOptions &Options() { return m_Options; }
    void SetOptions(const TCsvImportOptions &Options) { m_Options = Options; }
    const QString &FileName() const { return m_sFileName; }
    void SetFileName(const QString &s) { m_sFileName = s; }
    TKqExConnection *Connection() const { return m_Connection; }
    void SetConnection(TKqExConnection *Connection) { m_Connection = Connection; }
    // Rows posted by the last import.
    int ReadRowCount() const { return m_nReadRowCount; }
    // Stops a running import at its next progress step; any thread.
    void SetCancelRequest(bool b) { m_bCancelRequest.store(b); }
    bool CancelRequest() const { return m_bCancelRequest.load(); }
    // The last progress or result text; any thread.
    QString StatusText() const;
    void SetOnProgress(TCsvImportProgress Event) { m_OnProgress = std::move(Event); }
    // The caller shows the result box after an import (a visible dialog).
    void SetShowResult(bool b) { m_bShowResult = b; }
    // How the calling thread waits for the row loop on its worker: none is
    // the main window's wait (Esc cancels); a dialog gives one that keeps its
    // Cancel button live.
    void SetWorkWait(TKqWorkWait Wait) { m_WorkWait = std::move(Wait); }

    // Reads the file's first record with the options' reader settings.
    QStringList ReadTitleRow() const;

protected:
    // Configures a reader with the options' format and NULL text.
    void ConfigureReader(TCsvIo &Reader) const;
    // Progress step after a posted row; returns false when cancelled.
    bool ProgressStep(int nRows, quint64 nStartTick, quint64 &nLastTick, const QString &sTableName);
    void SetStatusText(const QString &s);
    // The result text and, when asked, the result box.
    void ReportResult(const QString &sTableName, int nRows, quint64 nLoopStartTick);
    // Where a parameter's value comes from: a file column or a code, and
    // whether its column is binary.
    struct TParamSource
    {
        int nCode;
        bool bBinary;
    };
    // Sets parameter n from one value of a record.
    void SetParam(TKqExBatchExecute &Writer, int nParam, const TCsvRecord &Record, const TParamSource &Source,
        TBinaryExpressionMode BinaryMode, const TEncoding *BinaryEncoding) const;
    // The row loop: the bulk writer of the listed columns (all columns for an
    // empty list, value n going to column n when Sources is empty), records
    // read until the end or a cancel, the rest flashed; the rows posted.
    int RowLoop(TKqExConnection &Connection, TCsvTextReader &Reader, const QString &sTableName, const QStringList &ssColumns,
        std::vector<TParamSource> Sources, TBinaryExpressionMode BinaryMode, const TEncoding *BinaryEncoding);
    // The file, refused when a JIS file is larger than nJisMax; and its
    // reader (a JIS file read whole) with the title record dropped when the
    // options say so.
    std::unique_ptr<QFile> OpenFile(qint64 nJisMax, const QString &sJisMessage) const;
    std::unique_ptr<TCsvTextReader> OpenReader(QFile &File) const;
    // The main window's automatic transaction; without a main window the
    // connection's own.
    static void AutoBeginTrans(TKqExConnection &Connection);

    // Identity insert of SQL Server tables: switched on for the rows, and off
    // again once no transaction holds it.
    class TIdentityInsert
    {
    public:
        TIdentityInsert(TKqExConnection &Connection, const QString &sTableName);
        void SwitchOffUnlessInTransaction();

    private:
        TKqExConnection &m_Connection;
        QString m_sTableName;
        class TDBVendorOp_SQLServer *m_VendorOp;
        bool m_bOn = false;
    };
    // Runs Work on a worker thread holding the connection's reservation while
    // the main window waits (Esc sets the cancel flag); rethrows its failure.
    void RunOnWorker(TKqExConnection &Connection, const std::function<void()> &Work);

    TCsvImportOptions m_Options;
    QString m_sFileName;
    TKqExConnection *m_Connection = nullptr;
    int m_nReadRowCount = 0;
    std::atomic<bool> m_bCancelRequest { false };
    bool m_bShowResult = false;
    TCsvImportProgress m_OnProgress;
    TKqWorkWait m_WorkWait;

private:
    mutable std::mutex m_StatusMutex;
    QString m_sStatusText;
};

// The one-table import: maps the columns of a CSV/TSV file onto the fields
// of a table's data set and inserts the records through the connection's
// bulk row writer. Questions are asked on the calling (main) thread before
// the first row; the data set is touched only before and after the row loop,
// which runs on a worker.
class TCsvImporter : public TCsvImportBase
{
public:
    TCsvImporter() = default;

    // The target: the data set whose visible fields are the target columns
    // (not owned), its connection and the table name as the caller gave it.
    // Rebuilds the field list; the mapping is rebuilt by ReadFirstRow.
    void SetTarget(TDataSet *DataSet, TKqExConnection *Connection, const QString &sFullTableName);
    TDataSet *DataSet() const { return m_Dataset; }
    const QString &FullTableName() const { return m_sFullTableName; }

    // "%03.03d : " and the display label of each visible field.
    const QStringList &FieldList() const { return m_ssFieldList; }
    // Row i belongs to the i-th visible field.
    const std::vector<TCsvMappingItem> &MappingList() const { return m_lstMapping; }
    // "(null)", "(default)", then every file column.
    const std::vector<TCsvMappingItem> &SelectorList() const { return m_lstSelector; }
    // The mapping row takes the selector entry with that code.
    void SetMapping(int nRow, int nCode);
    void SwapMapping(int nRow1, int nRow2);
    // True when a visible field is binary (the binary choices apply).
    bool HasBinaryField() const;

    // Rebuilds the mapping and selector lists from the file's first record,
    // matching field names to titles in any case; generated columns (and
    // SQL Server timestamp columns) start as "(default)".
    void ReadFirstRow();
    // Imports with the current options and returns the rows that stay: 0 on
    // a read-only connection, without a data set, when the transaction or
    // emptying question is not answered yes, or after a cancel in the
    // import's own transaction, which takes everything back, the emptying
    // too.
    int Import();
    // Emptying outside the import's own transaction is asked about first (a
    // cancel cannot bring the rows back); a caller that asked already says so.
    void SetEmptyingConfirmed(bool b) { m_bEmptyingConfirmed = b; }
    // The last import was cancelled.
    bool Cancelled() const { return m_bCancelled; }
    static QString EmptyingQuestion();
    // The row loop over an open reader: field codes of the visible fields.
    int ImportBatchInsert(TKqExConnection &Connection, TCsvTextReader &Reader, const std::vector<int> &Codes,
        TBinaryExpressionMode BinaryMode, const TEncoding *BinaryEncoding);

    // The proposed file of a table in a folder: the first of the candidate
    // names that exists, else the first candidate.
    static QString ProposeFileName(const QString &sFolder, const QString &sSchema, const QString &sTable);
    // Format by the name's extension and encoding from the first 1024 bytes
    // (else the saved encoding name, else the list's first entry).
    static void DetectFormat(const QString &sFileName, const QString &sSavedEncodingName, TCsvImportOptions &Options);

private:
    struct TTargetField
    {
        QString sName;
        bool bBinary = false;
    };
    // Empties the table as the option asks.
    void DeleteTable(TKqExConnection &Connection);

    TDataSet *m_Dataset = nullptr;
    QString m_sFullTableName;
    std::vector<TTargetField> m_lstFields;
    QStringList m_ssFieldList;
    std::vector<TCsvMappingItem> m_lstMapping;
    std::vector<TCsvMappingItem> m_lstSelector;
    bool m_bEmptyingConfirmed = false;
    bool m_bCancelled = false;
};
