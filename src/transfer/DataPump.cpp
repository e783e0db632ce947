/*
 * Pairs the tables of two schemas by name and copies their rows, table by table, with a log line
 * for each. Run checks both sides, then OnWorker reserves the connections and executes RunPairs on
 * a worker, which calls DataPump once a pair. Cancelling goes through the atomic m_bCancelRequest:
 * it is set from outside and looked at between tables and, in a streamed copy, at status
 * refreshes. Errors inside one table are caught in RunPairs, while a cancel or a failure outside
 * the tables travels up to Run and becomes false.
 */
#include "transfer/DataPump.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "transfer/TransferRunSupport.h"

#include <exception>
#include <memory>
#include <optional>

namespace {

// Also the pace at which a streamed copy looks for a cancel, since both happen in the same branch
// of the row loop.
constexpr quint64 kStatusIntervalMs = 500;

QString CancelMessage()
{
    return QStringLiteral("処理を中断しました。");
}

QString RowsLine(const QString &sName, int nRows)
{
    return QStringLiteral("%1 : %2 rows.").arg(sName).arg(nRows);
}

QString ErrorMessage(const std::exception &e)
{
    // EVelqError carries its message as a QString; the what() of other exceptions is read as
    // UTF-8.
    const auto *error = dynamic_cast<const EVelqError *>(&e);
    return error ? error->Message() : QString::fromUtf8(e.what());
}

// A column name quoted by the connection's rules, whatever its spelling.
QString QuotedName(TKqExConnection &Connection, const QString &sName)
{
    const QString sStart = Connection.QuoteCharStart().trimmed();
    const QString sEnd = Connection.QuoteCharEnd().trimmed();
    // A connection without quote characters gets the name as it is.
    if (sStart.isEmpty() || sEnd.isEmpty())
        return sName;
    QString sInner = sName;
    // A closing quote inside the name is doubled so that it does not end the name early: between [
    // and ], the name a]b becomes [a]]b]. The opening character needs no doubling.
    sInner.replace(sEnd, sEnd + sEnd);
    return sStart + sInner + sEnd;
}

// Informational messages of both connections are not received while a table
// is copied.
class TInfoMessagesOff
{
public:
    TInfoMessagesOff(TKqExConnection &Src, TKqExConnection &Dst)
        : m_Src(Src)
        , m_Dst(Dst)
    {
        m_Src.SetReceiveInfoMessage(false);
        m_Dst.SetReceiveInfoMessage(false);
    }
    ~TInfoMessagesOff()
    {
        // Runs on every way out of DataPump, exceptions included. It turns receiving on whatever
        // the setting was before.
        m_Src.SetReceiveInfoMessage(true);
        m_Dst.SetReceiveInfoMessage(true);
    }
    // A copy would turn the messages back on as soon as it was destroyed, while the table was
    // still being copied.
    TInfoMessagesOff(const TInfoMessagesOff &) = delete;
    TInfoMessagesOff &operator=(const TInfoMessagesOff &) = delete;

private:
    TKqExConnection &m_Src;
    TKqExConnection &m_Dst;
};

// Sets parameter n from a non-NULL source field by the parameter's kind: the
// writer has already narrowed each column's type to one of these.
void SetParamFromField(TKqExBatchExecute &Writer, int n, const TField &Field)
{
    // The parameter's kind decides, not the field's type: an integer source field going to an
    // ftWideString parameter is passed as its text. The caller handles NULL before this.
    switch (Writer.GetParamType(n)) {
    case ftString:
        Writer.SetParamAsString(n, Field.AsString());
        return;
    case ftWideString:
        Writer.SetParamAsWideString(n, Field.AsString());
        return;
    case ftSmallint:
        // Keeps the low 16 bits, so the value must lie within -32768 to 32767 to arrive unchanged.
        Writer.SetParamAsSmallInt(n, std::int16_t(Field.AsInteger()));
        return;
    case ftInteger:
        Writer.SetParamAsInteger(n, Field.AsInteger());
        return;
    case ftLargeint:
        Writer.SetParamAsLongInt(n, Field.AsLargeInt());
        return;
    case ftBoolean:
        Writer.SetParamAsBoolean(n, Field.AsBoolean());
        return;
    case ftFloat:
        Writer.SetParamAsDouble(n, Field.AsFloat());
        return;
    case ftCurrency:
        Writer.SetParamAsCurrency(n, Field.AsCurrency());
        return;
    case ftBCD:
    case ftFMTBcd:
        Writer.SetParamAsBCD(n, Field.AsBCD());
        return;
    case ftDate:
        Writer.SetParamAsDate(n, Field.AsDateTime());
        return;
    case ftTime:
        Writer.SetParamAsTime(n, Field.AsDateTime());
        return;
    case ftDateTime:
        Writer.SetParamAsDateTime(n, Field.AsDateTime());
        return;
    case ftBytes:
        // Byte strings, and ftADT values, which also pass as their bytes.
        Writer.SetParamAsBytes(n, Field.AsBytes());
        return;
    default:
        // Thrown out of the row loop, so it ends the copy of this table and becomes its log line.
        throw EVelqError(QStringLiteral("Unknown data type."));
    }
}

} // namespace

TDataPump::TDataPump(TKqExConnection *SrcConnection, const QString &sSrcSchema, TKqExConnection *DstConnection,
    const QString &sDstSchema)
    : m_SrcConnection(SrcConnection)
    , m_sSrcSchema(sSrcSchema)
    , m_DstConnection(DstConnection)
    , m_sDstSchema(sDstSchema)
{
}

void TDataPump::Log(const QString &sLine)
{
    // Stored before the callback, so a listener that reads LogLines already finds the line.
    m_ssLog << sLine;
    if (m_OnLog)
        m_OnLog(sLine);
}

void TDataPump::Status(const QString &sText)
{
    m_sStatus = sText;
    if (m_OnStatus)
        m_OnStatus(sText);
}

void TDataPump::Check() const
{
    CheckSides(true);
}

void TDataPump::CheckSides(bool bAskProduction) const
{
    // The null checks come first because the later ones dereference the target. Two schemas on one
    // connection pass; the last check refuses only the same connection with equal schema names,
    // compared case by case.
    if (!m_SrcConnection)
        throw EVelqError(QStringLiteral("スキーマ1のデータベースが接続されていません。"));
    if (!m_DstConnection)
        throw EVelqError(QStringLiteral("スキーマ2のデータベースが接続されていません。"));
    if (m_DstConnection->IsReadOnly())
        throw EVelqError(QStringLiteral("スキーマ2のデータベースは読み取り専用です。"));
    if (bAskProduction && m_DstConnection->IsProductionDatabase())
        ShellServices().MainWindow().ConfirmProductionDatabase(m_DstConnection->DatabaseName());
    if (m_SrcConnection == m_DstConnection && m_sSrcSchema == m_sDstSchema)
        throw EVelqError(QStringLiteral("スキーマ１とスキーマ２は異なるものを指定してください。"));
}

std::vector<TDataPumpPair> TDataPump::CreatePairs() const
{
    CheckSides(false);
    std::unique_ptr<TTableList> srcTables;
    std::unique_ptr<TTableList> dstTables;
    std::unique_ptr<TCommentDictionary> comments;
    // The catalog reads go on the worker, both connections reserved; Esc
    // cancels the statement in progress.
    OnWorker(
        [&] {
            // Tables made elsewhere since the last listing are paired too.
            m_SrcConnection->ClearTableListCache();
            m_DstConnection->ClearTableListCache();
            srcTables = m_SrcConnection->CreateTableList(m_sSrcSchema, true, false);
            dstTables = m_DstConnection->CreateTableList(m_sDstSchema, true, false);
            comments = m_SrcConnection->CreateTableRawCommentList(m_sSrcSchema);
        },
        [this] {
            m_SrcConnection->CancelAsyncSql();
            m_DstConnection->CancelAsyncSql();
        });
    const auto objectName = [](TKqExConnection &Connection, const TTableList &List, qsizetype i) {
        const auto info = List.GetTableInfo(i);
        // Views get an empty name instead of being dropped, and the loops below skip empty names
        // on both sides.
        if (info->IsView() || info->IsMaterializedView())
            return QString();
        // Without a separate table name in the info, the object part is split off the listed full
        // name.
        if (!info->TableName.isEmpty())
            return info->TableName;
        QString sSchema;
        QString sObject;
        Connection.SepalateFullObjectName(List.TableList().Strings(i), sSchema, sObject);
        return sObject;
    };
    QStringList dstNames;
    for (qsizetype j = 0; j < dstTables->Count(); ++j)
        dstNames << objectName(*m_DstConnection, *dstTables, j);
    std::vector<TDataPumpPair> pairs;
    for (qsizetype i = 0; i < srcTables->Count(); ++i) {
        const QString sSrc = objectName(*m_SrcConnection, *srcTables, i);
        if (sSrc.isEmpty())
            continue;
        // The first match in listing order wins: for a source Orders and targets ORDERS and
        // orders, the one listed first is paired and the other is left out.
        for (const QString &sDst : dstNames) {
            if (sDst.isEmpty() || sDst.compare(sSrc, Qt::CaseInsensitive) != 0)
                continue;
            // Comments are looked up by the listed name of the table, not by the bare object name
            // in sSrc. Without a comment list the text is empty.
            pairs.push_back({ sSrc, sDst, comments ? comments->Get(srcTables->TableList().Strings(i)) : QString() });
            break;
        }
    }
    return pairs;
}

void TDataPump::OnWorker(const std::function<void()> &Work, const std::function<void()> &Cancel) const
{
    TKqExConnection &dst = *m_DstConnection;
    TKqExConnection &src = *m_SrcConnection;
    const TKqBusyReservation dstReservation = dst.ReserveBusy();
    std::optional<TKqBusyReservation> srcReservation;
    // When both sides are one connection it is already reserved above, and a second reservation
    // would compete with the first.
    if (&src != &dst)
        srcReservation.emplace(src.ReserveBusy());
    RunReservedOnWorker(
        dst, dstReservation,
        [&] {
            std::optional<TKqRunScope> srcScope;
            // RunReservedOnWorker is given the target's reservation only, so the source's run
            // scope is opened here, on the worker, and lasts until Work returns or throws.
            if (srcReservation)
                srcScope.emplace(src.BusyState(), srcReservation->Token());
            Work();
        },
        Cancel, m_WorkWait);
}

bool TDataPump::Run(const std::vector<TDataPumpPair> &Pairs)
{
    // Cleared at the start, so a cancel requested before Run has no effect on it.
    m_bCancelRequest.store(false);
    m_ssLog.clear();
    const quint64 nStartTick = GetTickCount64();
    // Stands outside the try, so a failed check reaches the caller as an exception with its own
    // message, not as false.
    CheckSides(false);
    try {
        // Esc only sets the flag here; unlike in CreatePairs, a statement in progress is not
        // cancelled.
        OnWorker([&] { RunPairs(Pairs, nStartTick); }, [this] { m_bCancelRequest.store(true); });
        return true;
    } catch (const std::exception &) {
        Status(QStringLiteral("処理がエラーで中断しました。"));
        return false;
    }
}

void TDataPump::RunPairs(const std::vector<TDataPumpPair> &Pairs, quint64 nStartTick)
{
    for (const TDataPumpPair &pair : Pairs) {
        const QString sSrc = m_SrcConnection->SafedFullObjectName(m_sSrcSchema, pair.sSrcName);
        const QString sDst = m_DstConnection->SafedFullObjectName(m_sDstSchema, pair.sDstName);
        // One try for each pair lets the next table go on after a failure. A cancel thrown inside
        // DataPump is caught here too and logged on the table's line; the flag test after it then
        // ends the run.
        try {
            Log(RowsLine(pair.sSrcName, DataPump(*m_SrcConnection, *m_DstConnection, sSrc, sDst)));
        } catch (const std::exception &e) {
            Log(pair.sSrcName + QStringLiteral(" : ") + ErrorMessage(e));
        }
        if (m_bCancelRequest.load())
            throw EVelqError(CancelMessage());
    }
    Status(QStringLiteral("処理が終了しました。"));
    // Minutes are not carried into hours: 125 seconds give 02:05 and 3700 seconds give 61:40.
    const quint64 nSeconds = (GetTickCount64() - nStartTick) / 1000;
    Log(QStringLiteral("処理時間 %1:%2")
            .arg(nSeconds / 60, 2, 10, QLatin1Char('0'))
            .arg(nSeconds % 60, 2, 10, QLatin1Char('0')));
}

int TDataPump::DataPump(TKqExConnection &SrcConnection, TKqExConnection &DstConnection,
    const QString &sSrcFullTableName, const QString &sDstFullTableName)
{
    // Taken before the target is emptied, so a long delete counts towards the interval and the
    // first row may already refresh the status.
    quint64 nLastTick = GetTickCount64();
    TIdentityInsertSwitch identity(DstConnection, sDstFullTableName, false);
    const TInfoMessagesOff infoOff(SrcConnection, DstConnection);
    Status(QString());

    if (m_Options.bTruncateTable) {
        try {
            DstConnection.ExecuteSQL(QStringLiteral("truncate table ") + sDstFullTableName);
        } catch (const std::exception &) {
            // The DELETE below empties what a refused truncate left.
        }
        if (dynamic_cast<TDBVendorOp_DB2 *>(DstConnection.VendorOp())) {
            try {
                DstConnection.ExecuteSQL(QStringLiteral("ALTER TABLE ") + sDstFullTableName
                    + QStringLiteral(" ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE;"));
            } catch (const std::exception &) {
                // The DELETE below still empties the table.
            }
        }
        // Not caught, unlike the attempts above: if the table cannot be emptied, the copy ends
        // before a row is inserted.
        DstConnection.ExecuteSQL(QStringLiteral("delete from ") + sDstFullTableName);
    }

    // The target's columns that the source has too, in the target's order;
    // each side names them with its own spelling and quoting.
    const std::unique_ptr<TColumnList> srcColumns = SrcConnection.CreateTableColumnList(sSrcFullTableName);
    const std::unique_ptr<TColumnList> dstColumns = DstConnection.CreateTableColumnList(sDstFullTableName);
    QStringList dstNames;
    QStringList dstQuoted;
    QStringList srcQuoted;
    for (qsizetype i = 0; i < dstColumns->Count(); ++i) {
        const QString sName = dstColumns->GetColumnInfo(i)->Name();
        // A target column that the source lacks is left out of all three lists, so the insert does
        // not name it.
        const qsizetype nSrc = srcColumns->ColumnList().IndexOf(sName);
        if (nSrc < 0)
            continue;
        // The three lists grow together, so one index means one column in each. For a target (id,
        // name, memo) and a source (name, id) they hold id and name, in that order.
        dstNames << sName;
        dstQuoted << QuotedName(DstConnection, sName);
        srcQuoted << QuotedName(SrcConnection, srcColumns->GetColumnInfo(nSrc)->Name());
    }
    if (dstNames.isEmpty())
        throw EVelqError(QStringLiteral("The tables have no column in common."));

    // The server copies everything in one statement, whose result is returned as the row count. No
    // row loop runs, so there is no progress status, and a cancel takes effect in RunPairs once
    // the statement is done.
    if (&SrcConnection == &DstConnection)
        return DstConnection.ExecuteSQL(QStringLiteral("insert into ") + sDstFullTableName + u'(' + dstQuoted.join(u',')
            + QStringLiteral(") select ") + srcQuoted.join(u',') + QStringLiteral(" from ") + sSrcFullTableName);

    // With batching off, or with a size of 0 or less, each batch is one row.
    const int nBatchSize = m_Options.bUseBatchInsert ? std::max(1, m_Options.nBatchSize) : 1;
    // The writer gets the plain names; dstQuoted is for the statement built here.
    const std::unique_ptr<TKqExBatchExecute> writer
        = DstConnection.CreateBatchInsert(sDstFullTableName, nBatchSize, dstNames);
    // Selecting in the order of dstNames is what lets field n feed parameter n in the loop below.
    // Reordering one list alone would put values into the wrong columns.
    const std::unique_ptr<TDataSet> rows = SrcConnection.CreateResultSet(
        QStringLiteral("select ") + srcQuoted.join(u',') + QStringLiteral(" from ") + sSrcFullTableName, nullptr, false,
        false, false);
    writer->Start();
    const int nParams = writer->GetParamCount();
    int nRows = 0;
    for (; !rows->Eof(); rows->Next()) {
        for (int n = 0; n < nParams; ++n) {
            const TField &field = *rows->Fields(n);
            if (field.IsNull())
                writer->SetParamNull(n);
            else
                SetParamFromField(*writer, n, field);
        }
        writer->Post();
        ++nRows;
        const quint64 nNow = GetTickCount64();
        if (nNow - nLastTick > kStatusIntervalMs) {
            nLastTick = nNow;
            Status(RowsLine(sDstFullTableName, nRows));
            // Looked at only when a status is due, so a cancel can wait about half a second, or
            // longer if fetching or posting a row blocks. This way out skips Flash.
            if (m_bCancelRequest.load())
                throw EVelqError(CancelMessage());
        }
    }
    // Must follow the last Post: with 2500 rows and a batch size of 1000, the last 500 do not fill
    // a batch.
    writer->Flash();
    return nRows;
}
