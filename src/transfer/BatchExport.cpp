/*
 * Exports a list of database objects, one file each, as CSV, TSV, JSON or INSERT statements.
 * Execute checks the folder, asks about existing files and picks the method of the format. That
 * method configures one writer and hands Output a callback that writes a single object. Output
 * holds the shared part: it reserves the connection, loops over the objects on a worker, opens
 * each result set and counts what is finished. The handler made by IntervalCallback carries
 * progress out of a running writer and the cancel request into it.
 */
#include "transfer/BatchExport.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "transfer/CsvIo.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/InsertExport.h"
#include "transfer/JsonIo.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

bool IsOracle(TKqExConnection &Connection)
{
    // dynamic_cast of a null pointer gives null, so a connection without a vendor object counts as
    // not Oracle.
    return dynamic_cast<TDBVendorOp_Oracle *>(Connection.VendorOp()) != nullptr;
}

} // namespace

// DefaultBulkInsert gets the parameter and not m_Connection: m_nBulkInsert is declared before that
// reference and is therefore initialised while it is still unbound.
TBatchExport::TBatchExport(TKqExConnection &Connection)
    : m_nBulkInsert(DefaultBulkInsert(Connection))
    , m_Connection(Connection)
{
}

bool TBatchExport::IsInsertAvailable(TKqExConnection &Connection)
{
    TDBVendorOp *vendor = Connection.VendorOp();
    if (!vendor || !Connection.IsSupport(dbfValueToExpression))
        return false;
    return dynamic_cast<TDBVendorOp_Oracle *>(vendor) || dynamic_cast<TDBVendorOp_SQLServer *>(vendor)
        || dynamic_cast<TDBVendorOp_DB2 *>(vendor) || dynamic_cast<TDBVendorOp_PostgreSQL *>(vendor)
        || dynamic_cast<TDBVendorOp_MySQL *>(vendor) || dynamic_cast<TDBVendorOp_SQLite *>(vendor);
}

int TBatchExport::DefaultBulkInsert(TKqExConnection &Connection)
{
    return IsOracle(Connection) ? 100 : 1000;
}

QString TBatchExport::Extension() const
{
    // CSV leaves the switch for the final return, which also covers a value outside the
    // enumeration.
    switch (m_Format) {
    case befTsv:
        return QStringLiteral(".tsv");
    case befJson:
        return QStringLiteral(".json");
    case befInsert:
        return QStringLiteral(".sql");
    case befCsv:
        break;
    }
    return QStringLiteral(".csv");
}

QString TBatchExport::FileName(const QString &sFullName) const
{
    QString sSchema;
    QString sObject;
    m_Connection.SepalateFullObjectName(sFullName, sSchema, sObject);
    const QString sName = !sSchema.isEmpty() && m_bFileNameWithSchema ? sSchema + u'.' + sObject : sObject;
    // Only the name with its extension is cleaned, before it is joined to the folder, so the
    // folder's own separators survive. With the schema option on, "app.orders" gives
    // "app.orders.csv" for CSV; with it off, "orders.csv".
    return QDir(m_sOutputFolder).filePath(ReplaceInvalidFileNameChars(sName + Extension(), QStringLiteral("_")));
}

QStringList TBatchExport::ExistingFiles() const
{
    QStringList files;
    for (const QString &sTable : m_ssTables) {
        // The path comes from the same FileName that Output uses, so the overwrite question is
        // about exactly the files the run would write.
        const QString sFile = FileName(sTable);
        if (QFileInfo::exists(sFile))
            files << sFile;
    }
    return files;
}

int TBatchExport::Execute()
{
    if (m_sOutputFolder.isEmpty())
        throw EVelqError(QStringLiteral("出力先フォルダを指定してください。"));
    // The result of mkpath is not looked at; the second isDir test decides. It catches a failed
    // creation as well as a path that names a file.
    if (!QFileInfo(m_sOutputFolder).isDir())
        QDir().mkpath(m_sOutputFolder);
    if (!QFileInfo(m_sOutputFolder).isDir())
        throw EVelqError(QStringLiteral("出力先フォルダ名が不正であるか、アクセスできないフォルダです。"));
    // A single clash is named in the question, several get a general text. Declining returns
    // before any output method starts, so no existing file has been touched, though a folder
    // created above stays.
    const QStringList existing = ExistingFiles();
    if (existing.size() == 1) {
        if (AppMessageBox(
                QStringLiteral("次のファイルは既に存在しています。よろしいですか？\r\n\r\n") + existing.first(),
                MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK)
            return -1;
    } else if (existing.size() > 1) {
        if (AppMessageBox(QStringLiteral("いくつかのファイルは既に存在しています。よろしいですか？"),
                MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK)
            return -1;
    }
    switch (m_Format) {
    case befJson:
        return OutputJson();
    case befInsert:
        return OutputInsert();
    case befCsv:
    case befTsv:
        break;
    }
    return OutputCsv();
}

QString TBatchExport::SelectSql(const QString &sFullName)
{
    // The full name goes into the statement as it is, so it must already be valid SQL. Without a
    // primary key there is no "order by", and the row order is up to the server.
    QString sSql = QStringLiteral("select * from ") + sFullName;
    const QString sKey = m_Connection.GetTablePrimaryKey(sFullName);
    // Each key column quoted: a bare mixed-case name would miss its column.
    if (!sKey.isEmpty())
        sSql += QStringLiteral(" order by ") + m_Connection.SafedIdentifierCommaText(sKey);
    return sSql;
}

void TBatchExport::Progress(const QString &sName, int nRecords, int nDone)
{
    // A negative count asks for the bare name, used while the query has not been opened yet; 0
    // already gives "orders : 0 records.".
    if (m_OnProgress)
        m_OnProgress(nRecords < 0 ? sName : QStringLiteral("%1 : %2 records.").arg(sName).arg(nRecords), nDone);
}

TIntervalCallback TBatchExport::IntervalCallback(const QString &sName, int nDone)
{
    // The name and the count are captured by value, so the handler keeps those of its own object.
    // It only sets bCancel; stopping is left to the writer that called it.
    return [this, sName, nDone](QObject *, int nCount, bool &bCancel) {
        Progress(sName, nCount, nDone);
        if (m_bCancelRequest.load())
            bCancel = true;
    };
}

int TBatchExport::Output(bool bColumnDetails, const TWriteObject &Write)
{
    // Clears a cancel left over from an earlier run, which would otherwise end this one after its
    // first object.
    m_bCancelRequest.store(false);
    if (m_ssTables.isEmpty())
        throw EVelqError(QStringLiteral("テーブルが選択されていません。"));
    int nDone = 0;
    bool bCancelled = false;
    // Taken once outside the loop, so one reservation covers all objects instead of one for each.
    const TKqBusyReservation reservation = m_Connection.ReserveBusy();
    // The worker changes nDone and bCancelled through references, and they are read only after
    // this call has returned. The second callable just raises the cancel flag.
    RunReservedOnWorker(
        m_Connection, reservation,
        [&] {
            for (const QString &sName : m_ssTables) {
                const QString sFileName = FileName(sName);
                Progress(sName, -1, nDone);
                // Owned by the loop body, so each result set is destroyed before the query of the
                // next object is opened.
                const std::unique_ptr<TDataSet> rows
                    = m_Connection.CreateResultSet(SelectSql(sName), nullptr, false, false, false);
                std::unique_ptr<TColumnList> columns;
                // Only the INSERT output asks for column details; the other formats receive a null
                // pointer.
                if (bColumnDetails)
                    columns = m_Connection.CreateTableColumnDetailList(sName);
                Progress(sName, 0, nDone);
                // Write runs first, and the record count it returns becomes the last report for
                // the object. A table of 250 rows thus reports "orders", "orders : 0 records.",
                // any steps of the writer, then "orders : 250 records.", all with the count of
                // objects finished before it.
                Progress(sName, Write(sName, sFileName, *rows, columns.get(), IntervalCallback(sName, nDone)), nDone);
                // Tested before the increment, so the object being written when the cancel came is
                // not counted. A cancel during the second of three tables leaves nDone at 1.
                if (m_bCancelRequest.load()) {
                    bCancelled = true;
                    break;
                }
                ++nDone;
            }
        },
        [this] { Cancel(); }, m_WorkWait);
    if (bCancelled)
        AppMessageBox(QStringLiteral("エクスポート処理はキャンセルされました。"), MB_OK | MB_ICONEXCLAMATION);
    AppMessageBox(QStringLiteral("%1 個のテーブルをエクスポートしました。").arg(nDone), MB_OK);
    return nDone;
}

int TBatchExport::OutputCsv()
{
    const TKqOption &option = GlobalOption();
    const TEncoding *encoding = m_Encoding ? m_Encoding : GetDefaultEncoding();
    // Stores the name of the encoding really used, the default included. This happens before the
    // run, so the name is kept even when the run fails.
    CreateSettings(ExpImpKeyPath())->WriteString(QStringLiteral("EncodingName"), GetEncodingName(encoding));
    // One writer serves all objects: the options are set once, and the callback changes only the
    // data source, the file name and the progress handler.
    TCsvIo csv;
    csv.SetQuotateMark(option.IEQuotateMark);
    csv.SetQuotateAll(option.IEQuotateAll);
    csv.SetQuotateNull(option.IEQuotateNull);
    csv.SetUseTitle(option.IEUseTitle);
    csv.SetNullString(option.IENullString);
    csv.SetDateFormat(option.IEDateFormat);
    csv.SetTimeFormat(option.IETimeFormat);
    csv.SetNumericScale(option.TableNumericScale);
    csv.SetBooleanStyle(option.DBBooleanStyle);
    TDBVendorOp *vendor = m_Connection.VendorOp();
    // The option counts only for the MySQL family, and the vendor pointer is tested before it is
    // used.
    csv.SetUsingZeroDate(option.MySQLUsingZeroDate && vendor && vendor->VendorFamily() == dvfMySQL);
    csv.SetBinaryExpressionMode(m_BinaryExpressionMode);
    csv.SetBinaryEncoding(m_BinaryEncoding);
    csv.SetStringTrimR(m_bStringTrimR);
    csv.SetFieldSeparater(m_Format == befTsv ? fsTab : fsComma);
    csv.SetOutputInvisibleField(true);
    csv.SetFileAppend(false);
    return Output(false,
        [&](const QString &, const QString &sFileName, TDataSet &Rows, const TColumnList *,
            const TIntervalCallback &Callback) {
            // Unbinds the writer again when it goes, however the file ends.
            TDataSource source(&Rows);
            csv.SetDataSource(&source);
            csv.SetFileName(sFileName);
            csv.SetOnIntervalCallback(Callback);
            return csv.OutputFile(encoding, m_sLineBreak);
        });
}

int TBatchExport::OutputJson()
{
    // m_Encoding is not passed on here; of the export's options, JSON takes the line break and the
    // right trim.
    TJsonIO json;
    json.SetLineBreak(m_sLineBreak);
    json.SetStringTrimR(m_bStringTrimR);
    return Output(false,
        [&](const QString &, const QString &sFileName, TDataSet &Rows, const TColumnList *,
            const TIntervalCallback &Callback) {
            json.SetOnIntervalCallback(Callback);
            return json.Save(sFileName, Rows);
        });
}

int TBatchExport::OutputInsert()
{
    std::unique_ptr<TInsertExport> writer
        = IsOracle(m_Connection) ? std::make_unique<TInsertExport_Oracle>() : std::make_unique<TInsertExport>();
    writer->SetStringTrimR(m_bStringTrimR);
    writer->SetEncoding(m_Encoding ? m_Encoding : GetDefaultEncoding());
    writer->SetLineBreak(m_sLineBreak);
    writer->SetBatchCount(m_nBulkInsert);
    writer->SetBinaryOutput(m_bBinaryOutput);
    // The script is meant to run again: names that need quotes get them.
    writer->SetQuoteColumnNames(true);
    // Passing true makes Output load the column details, which the callback relies on when it
    // dereferences Columns.
    return Output(true,
        [&](const QString &sName, const QString &sFileName, TDataSet &Rows, const TColumnList *Columns,
            const TIntervalCallback &Callback) {
            QString sSchema;
            QString sObject;
            m_Connection.SepalateFullObjectName(sName, sSchema, sObject);
            // The schema option for file names also decides the table name inside the script. With
            // it on, "app.orders" is written as given; with it off, or without a schema, only the
            // object name is used, quoted where needed, and the script then names no schema.
            writer->SetTableName(
                !sSchema.isEmpty() && m_bFileNameWithSchema ? sName : m_Connection.SafedIdentifier(sObject));
            writer->SetOnIntervalCallback(Callback);
            return writer->Save(sFileName, m_Connection, Rows, *Columns);
        });
}
