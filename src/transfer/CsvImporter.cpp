/*
 * Loads CSV or TSV records into a table and maps file columns to table fields. SetTarget collects
 * the visible fields and clears the mapping, so ReadFirstRow, which matches the file's titles to
 * them, has to come after it. Import turns the mapping into column codes, opens the file and
 * settles the transaction, then hands emptying and loading to a worker. There RowLoop reads a
 * record, binds its values with SetParam and posts it. The mutex-guarded status text and the
 * cancel flag, polled in ProgressStep, link the worker to the calling side.
 */
#include "transfer/CsvImporter.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "settings/KqOption.h"
#include "transfer/TransferRunSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

namespace {

constexpr qint64 kJisImportMax = 209715200;
// Tested in OpenFile for the size limit and in OpenReader for decoding in one piece. The two
// belong together, since the second takes the whole file at once.
constexpr int kJisCodePage = 50221;
constexpr int kDetectBytes = 1024;

QString CodeText(int nIndex, const QString &sValue)
{
    return QStringLiteral("%1 : %2").arg(nIndex, 3, 10, QLatin1Char('0')).arg(sValue);
}

QString kNoColumnMessage()
{
    return QStringLiteral("インポートする列がありません。すべての列が(default)に設定されています。");
}

QString RateText(double dRate)
{
    return QString::number(dRate, 'f', 3);
}

bool IsBinaryTarget(const TField &Field)
{
    return IsBinaryField(Field) || Field.DataType() == ftBytes || Field.DataType() == ftVarBytes;
}

// Back to the record of the bookmark, with any pending edit cancelled.
void RestoreRecord(TDataSet &DataSet, const TBookmark &Bookmark)
{
    // Import calls this while handling a failure, where a new exception would take the place of
    // the one to report.
    try {
        if (DataSet.State() == dsEdit || DataSet.State() == dsInsert)
            DataSet.Cancel();
        if (DataSet.BookmarkValid(Bookmark))
            DataSet.GotoBookmark(Bookmark);
    } catch (const std::exception &) {
        // The data set stays where it is.
    }
}

} // namespace

// ---- TCsvImportOptions

TCsvImportOptions TCsvImportOptions::FromGlobalOption()
{
    const TKqOption &option = GlobalOption();
    // Options not set here keep their defaults. That includes sNullString: the global null string
    // goes to the reader, not to the comparison in SetParam.
    TCsvImportOptions options;
    options.bUseTitle = option.IEUseTitle != utNone;
    options.QuotateMark = option.IEQuotateMark;
    options.sReaderNullString = option.IENullString;
    options.bAutoTransaction = option.DBAutoTransaction;
    options.BinaryEncoding = GetDefaultEncoding();
    return options;
}

// ---- TCsvImportBase

QString TCsvImportBase::StatusText() const
{
    // The copy is made under the lock, as the worker may be setting a new text at the same moment.
    const std::lock_guard lock(m_StatusMutex);
    return m_sStatusText;
}

void TCsvImportBase::SetStatusText(const QString &s)
{
    const std::lock_guard lock(m_StatusMutex);
    m_sStatusText = s;
}

void TCsvImportBase::ConfigureReader(TCsvIo &Reader) const
{
    // Preload, ReadTitleRow, OpenReader and RowLoop configure their readers here, so titles and
    // data are split by the same rules.
    Reader.SetFieldSeparater(m_Options.FieldSeparater);
    Reader.SetQuotateMark(m_Options.QuotateMark);
    Reader.SetNullString(m_Options.sReaderNullString);
    Reader.SetFileName(m_sFileName);
}

QStringList TCsvImportBase::ReadTitleRow() const
{
    TCsvIo reader;
    ConfigureReader(reader);
    TCsvRecord record;
    reader.ReadTitle(record, m_Options.Encoding);
    QStringList values;
    for (const TCsvValue &value : record)
        values << value.sText;
    return values;
}

std::unique_ptr<QFile> TCsvImportBase::OpenFile(qint64 nJisMax, const QString &sJisMessage) const
{
    const TEncoding *encoding = m_Options.Encoding;
    // A missing file skips the size test and fails in open() below, which gives the system's
    // reason.
    if (encoding && encoding->CodePage() == kJisCodePage && QFileInfo::exists(m_sFileName)
        && QFileInfo(m_sFileName).size() > nJisMax)
        throw EVelqError(sJisMessage);
    auto file = std::make_unique<QFile>(m_sFileName);
    if (!file->open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(m_sFileName, file->errorString()));
    return file;
}

std::unique_ptr<TCsvTextReader> TCsvImportBase::OpenReader(QFile &File) const
{
    // A stateful JIS text is decoded in one piece.
    const bool bJis = m_Options.Encoding && m_Options.Encoding->CodePage() == kJisCodePage;
    // A JIS file of 5000 bytes gets 5001 here, more than it holds; other files get 65536. Callers
    // must keep File alive for as long as they use the reader.
    auto reader = std::make_unique<TCsvTextReader>(File, m_Options.Encoding, bJis ? File.size() + 1 : 64 * 1024);
    // The title is dropped as a record, not as a line, so a quoted title containing a line break
    // goes as a whole.
    if (m_Options.bUseTitle && !reader->EndOfStream()) {
        TCsvIo title;
        ConfigureReader(title);
        TCsvRecord dropped;
        title.ReadRecord(*reader, dropped);
    }
    return reader;
}

void TCsvImportBase::AutoBeginTrans(TKqExConnection &Connection)
{
    ShellServices().MainWindow().BeginTrans(Connection.DatabaseName());
    // Begins directly when the shell has no main window. With one, its outcome stands, even if no
    // transaction is open afterwards.
    if (!Connection.InTransaction() && !ShellServices().MainWindow().MainWindow())
        Connection.BeginTrans();
}

TCsvImportBase::TIdentityInsert::TIdentityInsert(TKqExConnection &Connection, const QString &sTableName)
    : m_Connection(Connection)
    , m_sTableName(sTableName)
    , m_VendorOp(dynamic_cast<TDBVendorOp_SQLServer *>(Connection.VendorOp()))
{
    // For a vendor other than SQL Server the cast gives null and no switch is attempted.
    if (!m_VendorOp)
        return;
    try {
        m_bOn = m_VendorOp->SetIdentityInsert(m_Connection, m_sTableName, true);
    } catch (const std::exception &) {
        // A table the catalog cannot answer for takes no explicit identities.
    }
}

void TCsvImportBase::TIdentityInsert::SwitchOffUnlessInTransaction()
{
    // While a transaction is open the setting stays on and m_bOn stays true, so a call after
    // commit or rollback can still switch it off. That is why TCsvImporter::Import ends its own
    // transaction first.
    if (!m_bOn || m_Connection.InTransaction())
        return;
    try {
        m_VendorOp->SetIdentityInsert(m_Connection, m_sTableName, false);
    } catch (const std::exception &) {
        // Nothing more can be done; the next switch-on repeats it.
    }
    m_bOn = false;
}

namespace {

// The line breaks inside a record's quoted values: the lines it spans past
// its first.
qint64 LineBreaksIn(const TCsvRecord &Record)
{
    qint64 n = 0;
    for (const TCsvValue &value : Record) {
        const QString &s = value.sText;
        // CR LF counts once, because the CR is passed over when an LF follows: a, CR LF, b, CR, c
        // gives 2.
        for (qsizetype i = 0; i < s.size(); ++i)
            if (s.at(i) == u'\n' || (s.at(i) == u'\r' && (i + 1 == s.size() || s.at(i + 1) != u'\n')))
                ++n;
    }
    return n;
}

} // namespace

void TCsvImportBase::SetParam(TKqExBatchExecute &Writer, int nParam, const TCsvRecord &Record,
    const TParamSource &Source, TBinaryExpressionMode BinaryMode, const TEncoding *BinaryEncoding) const
{
    const int nCode = Source.nCode;
    // The code is an index into the record. The NULL code, other negative codes and indexes past
    // the record's end bind NULL, so a short record fills its missing columns that way.
    if (nCode == kCsvCodeNull || nCode < 0 || size_t(nCode) >= Record.size()) {
        Writer.SetParamNull(nParam);
        return;
    }
    const TCsvValue &value = Record[size_t(nCode)];
    if (!value.sText.isEmpty()) {
        // The comparison is exact and comes before any conversion, so the null string also works
        // for numbers, dates and binary columns. value.bNull is not asked here.
        if (m_Options.bUseNullString && value.sText == m_Options.sNullString) {
            Writer.SetParamNull(nParam);
        } else if (Source.bBinary && Writer.GetParamType(nParam) == ftBytes) {
            switch (BinaryMode) {
            case bemEncodingString: {
                const TEncoding *encoding = BinaryEncoding ? BinaryEncoding : GetDefaultEncoding();
                Writer.SetParamAsBytes(nParam, encoding->GetBytes(value.sText));
                break;
            }
            case bemBase64:
                Writer.SetParamAsBytes(nParam, TextToBinary(value.sText, true));
                break;
            default:
                // Hex. bemNone does not get this far, since ImportBatchInsert leaves binary
                // columns out in that mode.
                Writer.SetParamAsBytes(nParam, TextToBinary(value.sText, false));
                break;
            }
        } else {
            Writer.SetParamFromText(nParam, value.sText, false);
        }
        return;
    }
    // bNull picks which of the two options applies to the empty value.
    const bool bToNull = value.bNull ? m_Options.bUnquotedEnptyIsNull : m_Options.bQuotedEnptyIsNull;
    const TFieldType type = Writer.GetParamType(nParam);
    // The options matter for the two string types; a parameter of another type gets NULL whatever
    // bToNull says, since an empty text is no number or date.
    if (!bToNull && (type == ftString || type == ftWideString))
        Writer.SetParamFromText(nParam, QString(), false);
    else
        Writer.SetParamNull(nParam);
}

bool TCsvImportBase::ProgressStep(int nRows, quint64 nStartTick, quint64 &nLastTick, const QString &sTableName)
{
    // The clock is read at multiples of 100 rows, and a step is reported when more than a second
    // has passed since the last one: 2500 rows in 2000 ms show as 1250.000. The cancel flag is
    // looked at on the same occasions, so a cancel does not stop the loop at once.
    if (nRows % 100 != 0)
        return true;
    const quint64 nNow = GetTickCount64();
    if (nNow - nLastTick <= 1000)
        return true;
    const quint64 nElapsed = nNow - nStartTick;
    const double dRate = nElapsed > 0 ? double(nRows) * 1000.0 / double(nElapsed) : 0.0;
    SetStatusText(
        QStringLiteral("%1 : %2 件読み込み (%3 レコード／秒)").arg(sTableName).arg(nRows).arg(RateText(dRate)));
    if (m_OnProgress)
        m_OnProgress(nRows, dRate);
    // Tested after the callback, so a cancel requested from within it stops the loop in this very
    // step.
    if (m_bCancelRequest.load())
        return false;
    nLastTick = nNow;
    return true;
}

void TCsvImportBase::ReportResult(const QString &sTableName, int nRows, quint64 nLoopStartTick)
{
    const quint64 nElapsed = GetTickCount64() - nLoopStartTick;
    // A load too short for the clock has no elapsed time; its rate is shown as 0 instead of
    // dividing by zero.
    const double dRate = nElapsed > 0 ? double(nRows) * 1000.0 / double(nElapsed) : 0.0;
    SetStatusText(
        QStringLiteral("%1 : %2 件読み込みました。 (%3 レコード／秒)").arg(sTableName).arg(nRows).arg(RateText(dRate)));
    if (m_bShowResult)
        AppMessageBox(QStringLiteral("%1 件のレコードを読み込みました").arg(nRows), MB_OK);
}

void TCsvImportBase::RunOnWorker(TKqExConnection &Connection, const std::function<void()> &Work)
{
    // Taken before the work is handed over and held until this method returns. The cancel callback
    // just raises a flag, which the work notices at its next progress check.
    const TKqBusyReservation reservation = Connection.ReserveBusy();
    RunReservedOnWorker(Connection, reservation, Work, [this] { m_bCancelRequest.store(true); }, m_WorkWait);
}

// ---- TCsvImporter

void TCsvImporter::SetTarget(TDataSet *DataSet, TKqExConnection *Connection, const QString &sFullTableName)
{
    m_Dataset = DataSet;
    m_Connection = Connection;
    m_sFullTableName = sFullTableName;
    m_nReadRowCount = 0;
    m_lstFields.clear();
    m_ssFieldList.clear();
    m_lstMapping.clear();
    m_lstSelector.clear();
    if (!m_Dataset)
        return;
    for (int i = 0; i < m_Dataset->FieldCount(); ++i) {
        const TField &field = *m_Dataset->Fields(i);
        // Hidden fields are skipped, so an index into m_lstFields is not the data set's field
        // index; ReadFirstRow counts the visible ones to get from one to the other.
        if (!field.Visible())
            continue;
        m_ssFieldList << CodeText(int(m_lstFields.size()), field.DisplayLabel());
        m_lstFields.push_back({ field.FieldName(), IsBinaryTarget(field) });
    }
}

bool TCsvImporter::HasBinaryField() const
{
    return std::any_of(m_lstFields.begin(), m_lstFields.end(), [](const TTargetField &f) { return f.bBinary; });
}

void TCsvImporter::SetMapping(int nRow, int nCode)
{
    if (nRow < 0 || size_t(nRow) >= m_lstMapping.size())
        return;
    // A code the selector does not offer changes nothing. Copying the whole item keeps label and
    // code in step.
    for (const TCsvMappingItem &item : m_lstSelector) {
        if (item.nCode == nCode) {
            m_lstMapping[size_t(nRow)] = item;
            return;
        }
    }
}

void TCsvImporter::SwapMapping(int nRow1, int nRow2)
{
    const int nCount = int(m_lstMapping.size());
    if (nRow1 < 0 || nRow2 < 0 || nRow1 >= nCount || nRow2 >= nCount)
        return;
    // Row i supplies field i, so a swap exchanges the file columns of two fields. Rows past the
    // last field are spare file columns, and swapping one in puts it to use.
    std::swap(m_lstMapping[size_t(nRow1)], m_lstMapping[size_t(nRow2)]);
}

void TCsvImporter::ReadFirstRow()
{
    m_lstMapping.clear();
    m_lstSelector = { { QStringLiteral("(null)"), kCsvCodeNull }, { QStringLiteral("(default)"), kCsvCodeDefault } };
    const QStringList titles = ReadTitleRow();
    // The first-row value of each mapping row, moved along with it.
    QStringList values;
    for (int i = 0; i < titles.size(); ++i) {
        const TCsvMappingItem item { CodeText(i, titles.at(i)), i };
        m_lstMapping.push_back(item);
        m_lstSelector.push_back(item);
        values << titles.at(i);
    }
    // Guarantees a row per field, which the indexing by field below depends on. With more titles
    // than fields the surplus rows remain.
    while (m_lstMapping.size() < m_lstFields.size()) {
        m_lstMapping.push_back({ QStringLiteral("(default)"), kCsvCodeDefault });
        values << QString();
    }
    for (size_t i = 0; i < m_lstFields.size(); ++i) {
        for (qsizetype j = 0; j < values.size(); ++j) {
            if (m_lstMapping[size_t(j)].nCode == kCsvCodeDefault
                || values.at(j).compare(m_lstFields[i].sName, Qt::CaseInsensitive) != 0)
                continue;
            if (size_t(j) != i) {
                // Row j is taken out and put back at i, and the rows between shift by one. With
                // fields ID, NAME and titles NAME, ID, the first pass finds ID on row 1 and moves
                // it to row 0, which gives ID, NAME. values has to move the same way, since it is
                // read by the same index.
                const TCsvMappingItem item = m_lstMapping[size_t(j)];
                m_lstMapping.erase(m_lstMapping.begin() + j);
                m_lstMapping.insert(m_lstMapping.begin() + qsizetype(i), item);
                values.move(j, qsizetype(i));
            }
            break;
        }
    }
    if (!m_Dataset || !m_Connection)
        return;
    // Generated columns, and SQL Server's row versions, take no values.
    const std::unique_ptr<TColumnList> columns = m_Connection->CreateTableColumnDetailList(m_sFullTableName);
    const bool bSQLServer = m_Connection->VendorOp() && m_Connection->VendorOp()->VendorFamily() == dvfSQLServer;
    int nVisible = 0;
    // Catalog column k and data set field k are paired by position, and a pair whose names differ
    // is passed over.
    for (qsizetype k = 0; k < columns->Count() && k < m_Dataset->FieldCount(); ++k) {
        const TField &field = *m_Dataset->Fields(int(k));
        // Counted before the name test: a visible field has a mapping row even if its pair is then
        // passed over, and later rows would slip by one otherwise.
        const int nRow = field.Visible() ? nVisible++ : -1;
        const auto column = columns->GetColumnInfo(k);
        if (nRow < 0 || field.FieldName() != column->Name())
            continue;
        // Comes after the matching, so it overrides a title of the same name.
        if (column->IsVirtualColumn()
            || (bSQLServer && column->DataType().compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0))
            m_lstMapping[size_t(nRow)] = { QStringLiteral("(default)"), kCsvCodeDefault };
    }
}

void TCsvImporter::DeleteTable(TKqExConnection &Connection)
{
    // The destructor of restore turns the messages on again however this method ends, by return or
    // exception.
    Connection.SetReceiveInfoMessage(false);
    struct TRestore
    {
        TKqExConnection &Connection;
        ~TRestore() { Connection.SetReceiveInfoMessage(true); }
    } restore { Connection };
    // Truncate is kept out of a transaction: on Oracle and MySQL, for instance, it commits
    // implicitly, and the emptying could not be rolled back.
    if (!Connection.InTransaction()) {
        try {
            Connection.ExecuteSQL(QStringLiteral("truncate table ") + m_sFullTableName);
        } catch (const std::exception &) {
            // Refused truncates fall back to the deletes below.
        }
    }
    try {
        Connection.ExecuteSQL(QStringLiteral("delete from ") + m_sFullTableName);
    } catch (const std::exception &) {
        // Some servers refuse a DELETE without WHERE; the next form has one.
    }
    // Runs even when an earlier statement has emptied the table, and then finds nothing. Unlike
    // those, its errors reach the caller.
    Connection.ExecuteSQL(QStringLiteral("delete from ") + m_sFullTableName + QStringLiteral(" where 1=1"));
    // The first two statements may fail unnoticed, so the row count has the last word.
    if (Connection.Query1(QStringLiteral("select count(*) as CNT from ") + m_sFullTableName) != QLatin1String("0"))
        throw EVelqError(QStringLiteral("テーブルデータの削除に失敗しました。"));
}

QString TCsvImporter::EmptyingQuestion()
{
    return QStringLiteral("インポートは自身のトランザクションで行われないため、途中でキャンセルすると、"
                          "削除したテーブルのデータは元に戻せません。よろしいですか？");
}

int TCsvImporter::Import()
{
    if (!m_Dataset || !m_Connection || m_Connection->IsReadOnly())
        return 0;
    TKqExConnection &connection = *m_Connection;
    const quint64 nStartTick = GetTickCount64();
    connection.Logger().WriteDebug(QStringLiteral("インポート開始(") + m_sFullTableName + u')');

    // Without a mapping, field i takes file column i; a mapping shorter than the field list leaves
    // the remaining fields on their defaults.
    std::vector<int> codes;
    for (size_t i = 0; i < m_lstFields.size(); ++i)
        codes.push_back(
            m_lstMapping.empty() ? int(i) : (i < m_lstMapping.size() ? m_lstMapping[i].nCode : kCsvCodeDefault));
    // The same test as in ImportBatchInsert, made here so that a mapping without a usable column
    // fails before the file is opened or a transaction begun.
    bool bAnyColumn = false;
    for (size_t i = 0; i < m_lstFields.size(); ++i)
        bAnyColumn = bAnyColumn
            || (codes[i] != kCsvCodeDefault && !(m_lstFields[i].bBinary && m_Options.BinaryExpressionMode == bemNone));
    if (!bAnyColumn)
        throw EVelqError(kNoColumnMessage());
    m_bCancelRequest.store(false);

    // Opened before the transaction question, so an unreadable file leaves a running transaction
    // untouched.
    const std::unique_ptr<QFile> file
        = OpenFile(kJisImportMax, QStringLiteral("JISエンコーディングのCSVファイルは200MB以下でなければなりません。"));
    const std::unique_ptr<TCsvTextReader> reader = OpenReader(*file);

    // True means that this import ends the transaction: commit on success, rollback on failure or
    // cancel.
    bool bOwnTransaction = false;
    if (m_Options.bTransaction) {
        bOwnTransaction = true;
        if (connection.InTransaction()) {
            const int nAnswer = AppMessageBox(
                QStringLiteral("テーブルのインポート処理のためにトランザクション処理を開始します。\r"
                               "それに先立ち、現在実行中のトランザクションをコミットしますか？\r\r"
                               "　はい：トランザクションをコミットし、CSVインポート後にもコミットを行います。\r"
                               "　いいえ：トランザクションを継続します。CSVインポート後もコミットは行いません。\r"
                               "　キャンセル：処理を中断します。"),
                MB_YESNOCANCEL | MB_ICONQUESTION);
            // Yes closes the running transaction, so the test below begins a new one. No keeps it
            // and clears bOwnTransaction, so neither commit nor rollback is made here later.
            if (nAnswer == IDYES)
                connection.CommitTrans();
            else if (nAnswer == IDNO)
                bOwnTransaction = false;
            else
                return 0;
        }
        if (!connection.InTransaction())
            connection.BeginTrans();
    }
    // Takes effect when bTransaction is off. A transaction begun here is not ended by the import,
    // as bOwnTransaction stays false.
    if (!connection.InTransaction() && m_Options.bAutoTransaction)
        AutoBeginTrans(connection);
    if (m_Options.bDeleteTable && !bOwnTransaction && !m_bEmptyingConfirmed
        && AppMessageBox(EmptyingQuestion(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return 0;
    m_bCancelled = false;

    const TBookmark bookmark = m_Dataset->GetBookmark();
    m_Dataset->DisableControls();
    int nRows = 0;
    quint64 nLoopStart = 0;
    try {
        RunOnWorker(connection, [&] {
            // Empty until DeleteTable is through, so the handler below can tell whether there is a
            // switch to undo.
            std::optional<TIdentityInsert> identity;
            try {
                if (m_Options.bDeleteTable)
                    DeleteTable(connection);
                identity.emplace(connection, m_sFullTableName);
                nLoopStart = GetTickCount64();
                nRows = ImportBatchInsert(
                    connection, *reader, codes, m_Options.BinaryExpressionMode, m_Options.BinaryEncoding);
                // Read after the loop has ended, so a request that came after the last progress
                // check counts as a cancel too.
                m_bCancelled = m_bCancelRequest.load();
                // A cancelled run in the import's own transaction leaves the
                // table as it was, its emptying included.
                if (bOwnTransaction && connection.InTransaction()) {
                    if (m_bCancelled) {
                        connection.RollbackTrans();
                        // The rows are gone with the rollback, so the count returned and kept in
                        // m_nReadRowCount has to be zero.
                        nRows = 0;
                    } else {
                        connection.CommitTrans();
                    }
                }
            } catch (...) {
                if (bOwnTransaction && connection.InTransaction()) {
                    try {
                        connection.RollbackTrans();
                    } catch (const std::exception &) {
                        // The first failure is the one to report.
                    }
                }
                // After the rollback, so a failed import leaves it off.
                if (identity)
                    identity->SwitchOffUnlessInTransaction();
                throw;
            }
            identity->SwitchOffUnlessInTransaction();
        });
    } catch (...) {
        // Without this the data set's controls would stay disabled after a failure.
        m_Dataset->EnableControls();
        RestoreRecord(*m_Dataset, bookmark);
        throw;
    }
    m_Dataset->EnableControls();
    RestoreRecord(*m_Dataset, bookmark);
    m_nReadRowCount = nRows;
    if (m_bCancelled) {
        const QString sText = bOwnTransaction
            ? QStringLiteral(
                "インポート処理はキャンセルされました。トランザクションを取り消し、テーブルは元のままです。")
            : QStringLiteral(
                "インポート処理はキャンセルされました。読み込んだ %1 件のレコードはテーブルに残っています。")
                  .arg(nRows);
        SetStatusText(m_sFullTableName + QStringLiteral(" : ") + sText);
        if (m_bShowResult)
            AppMessageBox(sText, MB_OK | MB_ICONWARNING);
    } else {
        ReportResult(m_sFullTableName, nRows, nLoopStart);
    }
    connection.Logger().WriteDebug(
        QStringLiteral("インポート完了(%1): %2 ms").arg(m_sFullTableName).arg(GetTickCount64() - nStartTick));
    return nRows;
}

int TCsvImporter::ImportBatchInsert(TKqExConnection &Connection, TCsvTextReader &Reader, const std::vector<int> &Codes,
    TBinaryExpressionMode BinaryMode, const TEncoding *BinaryEncoding)
{
    // The two lists grow in step, so sources[n] feeds columns[n]. A field on its default is left
    // out of the statement, while one mapped to NULL stays in: codes 0, default, NULL give the
    // first and third field, and the third is bound as NULL.
    std::vector<TParamSource> sources;
    QStringList columns;
    for (size_t i = 0; i < m_lstFields.size() && i < Codes.size(); ++i) {
        const TTargetField &field = m_lstFields[i];
        if (Codes[i] == kCsvCodeDefault || (field.bBinary && BinaryMode == bemNone))
            continue;
        columns << field.sName;
        sources.push_back({ Codes[i], field.bBinary });
    }
    // An empty list would make the writer take every column.
    if (sources.empty())
        throw EVelqError(kNoColumnMessage());
    return RowLoop(
        Connection, Reader, m_sFullTableName, columns, std::move(sources), BinaryMode, BinaryEncoding);
}

int TCsvImportBase::RowLoop(TKqExConnection &Connection, TCsvTextReader &Reader, const QString &sTableName,
    const QStringList &ssColumns, std::vector<TParamSource> Sources, TBinaryExpressionMode BinaryMode,
    const TEncoding *BinaryEncoding)
{
    const TInfoMessageDetach detach(Connection);
    // A batch size below 1 is raised to 1; without bUseBatchInsert it is 1.
    const int nBatchSize = m_Options.bUseBatchInsert ? std::max(1, m_Options.nBatchSize) : 1;
    const std::unique_ptr<TKqExBatchExecute> writer = Connection.CreateBatchInsert(sTableName, nBatchSize, ssColumns);
    if (Sources.empty())
        for (int n = 0; n < writer->GetParamCount(); ++n)
            Sources.push_back({ n, false });
    writer->Start();
    TCsvIo csv;
    ConfigureReader(csv);
    TCsvRecord record;
    int nRows = 0;
    const quint64 nStart = GetTickCount64();
    quint64 nLast = nStart;
    // The file line the record starts on, for the messages of bad values.
    qint64 nLine = m_Options.bUseTitle ? 2 : 1;
    while (!Reader.EndOfStream()) {
        csv.ReadRecord(Reader, record);
        for (size_t n = 0; n < Sources.size(); ++n) {
            // Conversion errors are caught to add the file, line and column; other exceptions pass
            // through as they are.
            try {
                SetParam(*writer, int(n), record, Sources[n], BinaryMode, BinaryEncoding);
            } catch (const EConvertError &e) {
                const QString sColumn = n < size_t(ssColumns.size()) ? ssColumns.at(qsizetype(n))
                                                                     : writer->ParamNames().value(qsizetype(n));
                throw EConvertError(QStringLiteral("%1\nファイル: %2\n行: %3\n列: %4 (%5)\nテーブル: %6")
                                        .arg(e.Message(), m_sFileName)
                                        .arg(nLine)
                                        .arg(Sources[n].nCode + 1)
                                        .arg(sColumn, sTableName));
            }
        }
        nLine += 1 + LineBreaksIn(record);
        writer->Post();
        ++nRows;
        if (!ProgressStep(nRows, nStart, nLast, sTableName))
            break;
    }
    // Reached after a cancel as well, since that leaves the loop by break; the count returned
    // takes in the rows posted until then.
    writer->Flash();
    return nRows;
}

QString TCsvImporter::ProposeFileName(const QString &sFolder, const QString &sSchema, const QString &sTable)
{
    QStringList names;
    if (!sSchema.isEmpty())
        names << sSchema + u'.' + sTable + QStringLiteral(".csv") << sSchema + u'.' + sTable + QStringLiteral(".tsv");
    names << sTable + QStringLiteral(".csv") << sTable + QStringLiteral(".tsv");
    const QDir folder(sFolder);
    // Names with the schema are tried first. Each name is turned into a full path on its turn, so
    // when none exists the first one, returned below, is a full path as well.
    for (QString &sName : names) {
        sName = folder.filePath(ReplaceInvalidFileNameChars(sName, QStringLiteral("_")));
        if (QFileInfo::exists(sName))
            return sName;
    }
    return names.first();
}

void TCsvImporter::DetectFormat(const QString &sFileName, const QString &sSavedEncodingName, TCsvImportOptions &Options)
{
    Options.FieldSeparater
        = sFileName.right(4).compare(QLatin1String(".TSV"), Qt::CaseInsensitive) == 0 ? fsTab : fsComma;
    const TEncoding *encoding = nullptr;
    QFile file(sFileName);
    // Detection looks at the first 1024 bytes. If the file cannot be opened or yields no encoding,
    // the saved name is tried and then the encoding at index 0.
    if (file.open(QIODevice::ReadOnly))
        encoding = DetectEncoding(file.read(kDetectBytes));
    if (!encoding && !sSavedEncodingName.isEmpty())
        encoding = GetEncodingByName(sSavedEncodingName);
    Options.Encoding = encoding ? encoding : GetEncodingByIndex(0);
}
