#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Geometry.h"
#include "core/SystemLocale.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/native/NativeBackend.h"
#include "db/connection/native/NativeConnectSettings.h"
#include "db/connection/native/NativeSupport.h"
#include "db/connection/native/PostgreSQLTypes.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace {

struct TPgResultDeleter
{
    void operator()(PGresult *p) const { PQclear(p); }
};
using TPgResultPtr = std::unique_ptr<PGresult, TPgResultDeleter>;

// The PostgreSQL name of a Windows code page, for connections that speak the
// system's ANSI code page instead of UTF-8.
QString PgCharsetOfCodePage(int nCodePage)
{
    if (nCodePage >= 1250 && nCodePage <= 1258)
        return QStringLiteral("WIN%1").arg(nCodePage);
    switch (nCodePage) {
    case 852:
    case 28592:
        return QStringLiteral("LATIN2");
    case 866:
        return QStringLiteral("WIN866");
    case 874:
        return QStringLiteral("WIN874");
    case 932:
        return QStringLiteral("SJIS");
    case 936:
        return QStringLiteral("WIN936");
    case 949:
        return QStringLiteral("WIN949");
    case 950:
        return QStringLiteral("BIG5");
    case 1361:
        return QStringLiteral("JOHAB");
    case 20866:
        return QStringLiteral("KOI8");
    case 20932:
        return QStringLiteral("EUC_JP");
    case 54936:
        return QStringLiteral("GB18030");
    case 65001:
        return QStringLiteral("UTF8");
    default:
        return QString();
    }
}

struct TForcedEncoding
{
    const char *sName;
    const char *sEncodingName;
    int nCodePage;
    const char *sClientEncoding;
};

// The definition's ForceEncoding values (compared exactly), the encoding the
// connection's texts then travel in, and the server's name for it.
constexpr TForcedEncoding kForcedEncodings[] = {
    { "EUC-JP", "EUC-JP", 0, "EUC_JP" },
    { "SJIS", "Shift_JIS", 0, "SJIS" },
    { "Shift_JIS", "Shift_JIS", 0, "SJIS" },
    { "Shift_JIS (MS932)", "Shift_JIS", 0, "SJIS" },
    { "UTF8", "UTF-8", 0, "UTF8" },
    { "UTF-8", "UTF-8", 0, "UTF8" },
    { "BIG5", nullptr, 950, "BIG5" },
    { "EUC_CN", nullptr, 20936, "EUC_CN" },
    { "EUC_KR", nullptr, 51949, "EUC_KR" },
    { "GB18030", nullptr, 54936, "GB18030" },
    { "GBK", nullptr, 936, "GBK" },
    { "ISO_8859_5", nullptr, 28595, "ISO_8859_5" },
    { "ISO_8859_6", nullptr, 28596, "ISO_8859_6" },
    { "ISO_8859_7", nullptr, 28597, "ISO_8859_7" },
    { "ISO_8859_8", nullptr, 28598, "ISO_8859_8" },
    { "JOHAB", nullptr, 1361, "JOHAB" },
    { "KOI8R", nullptr, 20866, "KOI8R" },
    { "KOI8U", nullptr, 21866, "KOI8U" },
    { "LATIN1", nullptr, 28591, "LATIN1" },
    { "LATIN2", nullptr, 28592, "LATIN2" },
    { "LATIN3", nullptr, 28593, "LATIN3" },
    { "LATIN4", nullptr, 28594, "LATIN4" },
    { "LATIN5", nullptr, 28599, "LATIN5" },
    { "LATIN6", nullptr, 28600, "LATIN6" },
    { "LATIN7", nullptr, 28603, "LATIN7" },
    { "LATIN8", nullptr, 28604, "LATIN8" },
    { "LATIN9", nullptr, 28605, "LATIN9" },
    { "LATIN10", nullptr, 28606, "LATIN10" },
    { "UHC", nullptr, 949, "UHC" },
    { "WIN866", nullptr, 866, "WIN866" },
    { "WIN874", nullptr, 874, "WIN874" },
    { "WIN1250", nullptr, 1250, "WIN1250" },
    { "WIN1251", nullptr, 1251, "WIN1251" },
    { "WIN1252", nullptr, 1252, "WIN1252" },
    { "WIN1256", nullptr, 1256, "WIN1256" },
    { "WIN1258", nullptr, 1258, "WIN1258" },
};

class TPgBackend;

// The rows of one statement, read in single-row mode as they arrive. When
// another statement needs the connection first, the rows still on their way
// are taken into memory.
class TPgCursor : public TNativeCursor
{
public:
    TPgCursor(TPgBackend &Backend, TPgResultPtr First, bool bStreaming);
    ~TPgCursor() override { Close(); }

    const std::vector<TFieldDef> &Columns() const override { return m_Columns; }
    std::int32_t RowsAffected() const override { return m_nRowsAffected; }
    bool FetchBlock(TRowSink &Sink, int nMaxRows) override;
    bool ReadsUnderLock() const override { return true; }
    void Close() noexcept override;

    // Reads the rest of the rows off the connection.
    void TakeRemainingRows();
    // The connection closed under the cursor.
    void ConnectionClosed();

private:
    // The next result holding a row, or null at the end.
    TPgResultPtr NextRow();

    TPgBackend &m_Backend;
    std::vector<TFieldDef> m_Columns;
    std::vector<TPgColumnReader> m_Readers;
    TPgResultPtr m_Pending;
    std::deque<TPgResultPtr> m_Buffered;
    bool m_bStreaming;
    bool m_bLost = false;
    std::int32_t m_nRowsAffected = -1;
};

class TPgStatement : public TNativeStatement
{
public:
    TPgStatement(TPgBackend &Backend, QByteArray Sql, std::vector<TFieldType> Types)
        : m_Backend(Backend)
        , m_Sql(std::move(Sql))
        , m_Types(std::move(Types))
    {
    }
    // Waits for its rows still on their way, so the connection is free.
    ~TPgStatement() override;
    std::unique_ptr<TNativeCursor> Run(const std::vector<TNativeParamValue> &Values) override;
    // SendBatch and FinishBatch at once.
    std::int64_t RunBatch(const std::vector<std::vector<TNativeParamValue>> &Rows, std::size_t &nWritten) override;
    // The batches of a statement go through one pipeline that stays open
    // from batch to batch: the statement prepared once a batch, every row
    // sent, and outside a transaction the batch between BEGIN and COMMIT,
    // so a refused row writes none of it. A batch is sent before the
    // results of the one before are read, so the server always has rows to
    // write; once a command fails, the server skips everything after it in
    // the pipeline, so no later batch is written either.
    bool SendBatch(const TNativeBatchRows &Rows, std::size_t &nWritten) override;
    std::int64_t FinishBatch(std::size_t &nWritten) override;
    // Ends the open pipeline, reading what remains of its results, and
    // keeps the outcome for FinishBatch (another command needs the
    // connection).
    void CollectBatch();
    // The connection closed before the pipeline's results came.
    void BatchLost();

private:
    // The values of one run as the library takes them.
    struct TRunParams
    {
        std::vector<QByteArray> Storage;
        std::vector<const char *> Values;
        std::vector<int> Lengths;
        std::vector<int> Formats;
        std::vector<Oid> Types;
    };
    TRunParams ParamsOf(const std::vector<TNativeParamValue> &Values) const;
    // Parses the statement as the unnamed prepared statement and reads the
    // tables its result columns come from, in one round trip, so their
    // columns' facts can be asked before the rows hold the connection.
    std::vector<Oid> DescribeTables(PGconn *Conn, const TRunParams &Run);
    // Whether the rows of the statement just described come in the binary
    // form: every column has a reader of it.
    bool ReadsBinary() const;

    // A batch sent in the open pipeline: its commands (each gives its
    // results and a null) and rows.
    struct TSentBatch
    {
        int nCommands = 0;
        std::size_t nRows = 0;
    };
    // SendBatch of nRows rows of nParams values, fnCell(r, k) giving row
    // r's value k as a TPgParamRef.
    template <typename FnCell>
    bool SendCells(std::size_t nRows, std::size_t nParams, const FnCell &fnCell, std::size_t &nWritten);
    // Sends the rows' commands into the open pipeline; false when the
    // connection fails.
    template <typename FnCell>
    bool SendRows(PGconn *Conn, std::size_t nRows, std::size_t nParams, const FnCell &fnCell);
    // Reads the results of the oldest batch sent, counting its rows as
    // written or keeping its failure.
    void ReadOldestBatch(PGconn *Conn);
    // Syncs the open pipeline, reads all its results and leaves pipeline
    // mode; a failed batch of its own transaction is rolled back.
    void ClosePipeline();
    // Raises the failure kept, with the rows written before it.
    void RaiseKeptError(std::size_t &nWritten);

    TPgBackend &m_Backend;
    QByteArray m_Sql;
    std::vector<TFieldType> m_Types;
    // The tables of the result's columns, described at the first run.
    bool m_bDescribed = false;
    std::vector<Oid> m_Tables;
    // The types of the result's columns, as described.
    std::vector<Oid> m_ColumnTypes;
    // The open pipeline: its batches whose results are unread, oldest
    // first, and whether each batch is a transaction of its own.
    bool m_bPipelineOpen = false;
    bool m_bOwnTransactions = false;
    std::deque<TSentBatch> m_lstSent;
    // The outcome read and not yet reported: rows written since the oldest
    // batch the caller has not heard of, the rows they changed, and the
    // first failure (after which nothing more is written).
    std::size_t m_nBatchWritten = 0;
    std::int64_t m_nBatchChanged = 0;
    std::optional<ENativeError> m_BatchError;
};

class TPgBackend : public TNativeBackend
{
public:
    ~TPgBackend() override { Close(); }

    TInternalDBProviderType ProviderType() const override { return iptPostgreSQL; }

    void ApplyConnectionString(const QStringList &ssDefinition, bool) override
    {
        auto value = [&ssDefinition](const char *sKey) { return ValueOfName(ssDefinition, QLatin1String(sKey)); };
        m_Params.clear();
        m_Options.clear();
        m_sInitializeSQL.clear();
        m_pEncoding = nullptr;
        m_OwnedEncoding.reset();
        m_bRedshift = value("DBType").compare(QLatin1String("Redshift"), Qt::CaseInsensitive) == 0;
        QString sCharset = QStringLiteral("UTF8");
        if (!m_bRedshift) {
            const QString sProtocol = value("ProtocolVersion");
            if (!sProtocol.isEmpty())
                m_Options[QStringLiteral("ProtocolVersion")] = QLatin1String("pv") + sProtocol;
            if (sProtocol == QLatin1String("20")) {
                m_Options[QStringLiteral("UseUnicode")] = QStringLiteral("False");
                sCharset = PgCharsetOfCodePage(GetACP());
                if (!sCharset.isEmpty() && sCharset != QLatin1String("UTF8")) {
                    m_OwnedEncoding = TEncoding::GetEncoding(GetACP());
                    m_pEncoding = m_OwnedEncoding.get();
                }
            } else {
                m_Options[QStringLiteral("UseUnicode")] = QStringLiteral("True");
            }
        }
        m_Options[QStringLiteral("Charset")] = sCharset;
        if (!sCharset.isEmpty())
            m_Params[QStringLiteral("client_encoding")] = sCharset;

        m_Params[QStringLiteral("host")] = PlainHostName(value("ServerName"));
        m_Params[QStringLiteral("port")] = value("Port").isEmpty() ? QStringLiteral("5432") : QString::number(DefinitionStrToInt(value("Port")));
        m_Params[QStringLiteral("dbname")] = value("Database");
        m_Params[QStringLiteral("user")] = value("UserName");
        m_Params[QStringLiteral("password")] = value("Password");
        m_Params[QStringLiteral("connect_timeout")] = QStringLiteral("15");
        m_Params[QStringLiteral("application_name")] = QStringLiteral("Velq");
        m_Options[QStringLiteral("ConnectionTimeout")] = QStringLiteral("15");
        if (value("IPVersion").compare(QLatin1String("v6"), Qt::CaseInsensitive) == 0)
            m_Options[QStringLiteral("IPVersion")] = QStringLiteral("ivIPv6");

        // The TLS mode goes to the client library as it is, so a verifying
        // mode is never weakened.
        const QString sSslMode = value("SSLMODE");
        if (!sSslMode.isEmpty())
            m_Params[QStringLiteral("sslmode")] = sSslMode.toLower();
        for (const char *sMode : { "DISABLE", "ALLOW", "PREFER", "REQUIRE" }) {
            if (sSslMode.compare(QLatin1String(sMode), Qt::CaseInsensitive) == 0)
                m_Options[QStringLiteral("SSLMode")] = QLatin1String("sm") + sSslMode.left(1).toUpper()
                    + sSslMode.mid(1).toLower();
        }
        if (sSslMode.compare(QLatin1String("DISABLE"), Qt::CaseInsensitive) != 0) {
            m_Options[QStringLiteral("SSLCipherList")] = QStringLiteral("ALL");
            // The check switches are read for their errors only: libpq's
            // checks follow the mode alone, so none of them weakens it.
            const TNativeSslSetup ssl = ReadSslSetup(ssDefinition);
            m_Params[QStringLiteral("sslrootcert")] = ssl.sCACertFile;
            m_Params[QStringLiteral("sslcert")] = ssl.sCertFile;
            m_Params[QStringLiteral("sslkey")] = ssl.sKeyFile;
        }

        const QString sForce = value("ForceEncoding");
        if (!sForce.isEmpty()) {
            for (const TForcedEncoding &entry : kForcedEncodings) {
                if (sForce != QLatin1String(entry.sName))
                    continue;
                if (entry.sEncodingName) {
                    m_OwnedEncoding.reset();
                    m_pEncoding = GetEncodingByName(QLatin1String(entry.sEncodingName));
                } else {
                    m_OwnedEncoding = TEncoding::GetEncoding(entry.nCodePage);
                    m_pEncoding = m_OwnedEncoding.get();
                }
                if (m_pEncoding && m_pEncoding->CodePage() == 65001)
                    m_pEncoding = nullptr;
                m_sInitializeSQL = QStringLiteral("SET CLIENT_ENCODING TO '%1'").arg(QLatin1String(entry.sClientEncoding));
            }
            if (value("LooseEncoding") == QLatin1String("True"))
                m_sInitializeSQL = QStringLiteral("SET CLIENT_ENCODING TO 'SQL_ASCII'");
        }
    }

    void Open(bool bReadOnly) override
    {
        Close();
        std::vector<QByteArray> keys;
        std::vector<QByteArray> values;
        for (auto it = m_Params.cbegin(); it != m_Params.cend(); ++it) {
            if (it->second.isEmpty())
                continue;
            keys.push_back(it->first.toUtf8());
            values.push_back(it->second.toUtf8());
        }
        std::vector<const char *> pKeys;
        std::vector<const char *> pValues;
        for (size_t i = 0; i < keys.size(); ++i) {
            pKeys.push_back(keys[i].constData());
            pValues.push_back(values[i].constData());
        }
        pKeys.push_back(nullptr);
        pValues.push_back(nullptr);
        PGconn *conn = PQconnectdbParams(pKeys.data(), pValues.data(), 0);
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            const QString sMessage = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                          : QStringLiteral("out of memory");
            PQfinish(conn);
            throw ENativeError(sMessage);
        }
        {
            const std::lock_guard lock(m_CancelMutex);
            m_pConn = conn;
            m_pCancel = PQgetCancel(conn);
        }
        m_bOpen.store(true);
        PQsetNoticeReceiver(
            conn,
            [](void *pBackend, const PGresult *Result) {
                const char *pText = PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY);
                if (pText)
                    static_cast<TPgBackend *>(pBackend)->Notice(QString::fromUtf8(pText));
            },
            this);
        if (PQserverVersion(conn) == 0)
            throw ENativeError(QStringLiteral("Unable to get server version"));
        const int nVersion = PQserverVersion(conn);
        m_nServerVersion = nVersion;
        m_RequiredColumns.clear();
        m_sServerVersion = nVersion >= 100000 ? QStringLiteral("%1.%2").arg(nVersion / 10000).arg(nVersion % 10000)
                                              : QStringLiteral("%1.%2.%3")
                                                    .arg(nVersion / 10000)
                                                    .arg(nVersion / 100 % 100)
                                                    .arg(nVersion % 100);
        m_sServerVersionFull = QueryText(QStringLiteral("SELECT version()")).value(0);
        m_GeometryTypes.clear();
        const QStringList types = QueryText(QStringLiteral(
            "SELECT oid::text || ' ' || typname FROM pg_type WHERE typname IN ('geometry', 'geography')"));
        for (const QString &sType : types) {
            const QStringList parts = sType.split(u' ');
            m_GeometryTypes[parts.value(0).toUInt()] = parts.value(1) == QLatin1String("geography")
                ? kGeometrySubTypeGeography
                : kGeometrySubTypePostgres;
        }
        ExecuteDirect(QStringLiteral("SET DateStyle TO ISO"));
        if (bReadOnly)
            ExecuteDirect(QStringLiteral("SET SESSION default_transaction_read_only TO on"));
        if (!m_sInitializeSQL.isEmpty())
            ExecuteDirect(m_sInitializeSQL);
        m_nLastErrorPos = -1;
        m_sLastErrorText.clear();
    }

    void Close() noexcept override
    {
        const std::lock_guard lock(m_Mutex);
        if (m_pActive) {
            m_pActive->ConnectionClosed();
            m_pActive = nullptr;
        }
        if (m_pBatch)
            std::exchange(m_pBatch, nullptr)->BatchLost();
        const bool bCopyOpen = std::exchange(m_bCopyOpen, false);
        if ((std::exchange(m_bCopyPending, false) || bCopyOpen) && !m_CopyError)
            m_CopyError = ENativeError(QStringLiteral("the connection was closed before the copy finished"));
        const std::lock_guard cancelLock(m_CancelMutex);
        if (m_pCancel) {
            PQfreeCancel(m_pCancel);
            m_pCancel = nullptr;
        }
        if (m_pConn) {
            PQfinish(m_pConn);
            m_pConn = nullptr;
        }
        m_bOpen.store(false);
    }

    // The main thread asks these while a worker's statement may hold the
    // connection for minutes: they never wait for it, but answer the state
    // the statement began in (the statement itself reports a lost server).
    bool IsConnected() const override
    {
        const std::unique_lock lock(m_Mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return m_bOpen.load();
        return m_pConn && PQstatus(m_pConn) == CONNECTION_OK;
    }

    TSqlQuoteRules QuoteRules() const override { return TSqlQuoteRules(false, true); }
    QString ParamMarker(int nIndex) const override { return QLatin1Char('$') + QString::number(nIndex + 1); }
    bool ReusableMarkers() const override { return true; }

    std::unique_ptr<TNativeStatement> Prepare(const QString &sSql, const std::vector<TFieldType> &nTypes) override
    {
        m_nLastErrorPos = -1;
        m_sLastErrorText.clear();
        return std::make_unique<TPgStatement>(*this, Encode(sSql), nTypes);
    }

    std::int32_t ExecuteDirect(const QString &sSql) override
    {
        const std::lock_guard lock(m_Mutex);
        PGconn *conn = BeginCommand();
        m_nLastErrorPos = -1;
        m_sLastErrorText.clear();
        TPgResultPtr result(PQexec(conn, Encode(sSql).constData()));
        std::int32_t nRows = -1;
        for (; result; result.reset(PQgetResult(conn))) {
            CheckResult(result.get());
            NoteCommand(result.get());
            nRows = AffectedRows(result.get());
        }
        return nRows;
    }

    bool CanCopyIn() const override { return !m_bRedshift; }

    void SendCopyIn(const QString &sCopySql, const QString &sData) override
    {
        const std::lock_guard lock(m_Mutex);
        if (m_bCopyOpen && sCopySql == m_sOpenCopySql) {
            PutCopyData(Encode(sData));
            return;
        }
        PGconn *conn = BeginCommand();
        if (m_CopyError)
            throw *std::exchange(m_CopyError, std::nullopt);
        m_nLastErrorPos = -1;
        m_sLastErrorText.clear();
        TPgResultPtr result(PQexec(conn, Encode(sCopySql).constData()));
        if (!result)
            RaiseConnectionError();
        if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
            DrainResults(conn);
            CheckResult(result.get());
            throw ENativeError(QStringLiteral("the statement is no copy from the client: ") + sCopySql);
        }
        result.reset();
        m_bCopyOpen = true;
        m_sOpenCopySql = sCopySql;
        PutCopyData(Encode(sData));
        // In a transaction a refused row fails the transaction whatever
        // copy it came in: the copy stays open for the next rows of the same
        // statement, which the server writes as they come.
        if (!m_bInTransactionBeforeCommand)
            EndOpenCopy(nullptr);
    }

    std::int64_t FinishCopyIn() override
    {
        const std::lock_guard lock(m_Mutex);
        if (m_bCopyOpen)
            EndOpenCopy(nullptr);
        if (m_bCopyPending)
            CollectCopyResult();
        if (m_CopyError)
            throw *std::exchange(m_CopyError, std::nullopt);
        return std::exchange(m_nCopyRows, 0);
    }

    void Cancel() noexcept override
    {
        const std::lock_guard lock(m_CancelMutex);
        if (m_pCancel) {
            char error[256];
            PQcancel(m_pCancel, error, sizeof(error));
        }
    }

    void BeginTransaction(TDBIsolationLebel Level, bool bReadOnly) override
    {
        static const char *const kLevels[]
            = { "READ UNCOMMITTED", "READ COMMITTED", "REPEATABLE READ", "SERIALIZABLE" };
        ExecuteDirect(QLatin1String("BEGIN ISOLATION LEVEL ") + QLatin1String(kLevels[Level])
            + (bReadOnly ? QLatin1String(" READ ONLY") : QLatin1String("")));
    }
    bool HonoursReadOnlyTransaction() const override { return true; }
    void Commit() override { ExecuteDirect(QStringLiteral("COMMIT")); }
    void Rollback() override { ExecuteDirect(QStringLiteral("ROLLBACK")); }
    bool InTransaction() const override
    {
        const std::unique_lock lock(m_Mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return m_bInTransactionBeforeCommand.load();
        if (!m_pConn)
            return false;
        const PGTransactionStatusType status = PQtransactionStatus(m_pConn);
        // While rows still stream, libpq cannot tell; the state before the
        // statement holds.
        if (status == PQTRANS_ACTIVE)
            return m_bInTransactionBeforeCommand;
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }

    QString UserName() const override
    {
        const std::lock_guard lock(m_Mutex);
        return m_pConn ? QString::fromUtf8(PQuser(m_pConn)) : QString();
    }
    QString ServerVersion() override { return m_sServerVersion; }
    QString ServerVersionFull() override { return m_sServerVersionFull; }
    TConnectionPropertyList ConnectOptions() const override
    {
        // What the client library connected with, as it names its settings.
        TConnectionPropertyList options;
        if (!m_pConn)
            return options;
        PQconninfoOption *pInfo = PQconninfo(m_pConn);
        for (const PQconninfoOption *p = pInfo; p && p->keyword; ++p)
            if (p->val && *p->val)
                options.append({ QString::fromUtf8(p->keyword), QString::fromUtf8(p->val) });
        PQconninfoFree(pInfo);
        return options;
    }

    QString Property(const QString &sName) override
    {
        auto is = [&sName](const char *s) { return sName.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
        if (is("Provider"))
            return m_bRedshift ? QStringLiteral("Redshift") : QStringLiteral("PostgreSQL");
        if (is("Server"))
            return m_Params[QStringLiteral("host")];
        if (is("Port"))
            return m_Params[QStringLiteral("port")];
        if (is("Database"))
            return m_Params[QStringLiteral("dbname")];
        if (is("password"))
            return QString();
        // The client library's own settings by their exact (lower-case) name.
        const auto param = m_Params.find(sName);
        return param != m_Params.end() ? param->second : OptionValue(m_Options, sName);
    }
    std::int32_t LastErrorPosition() const override { return m_nLastErrorPos; }
    QString LastErrorText() const override { return m_sLastErrorText; }

    QString QuoteName(const QString &sName) const override { return DoubleQuotedName(sName); }

    QString EncryptedPassword(const QString &sPassword, const QString &sUser) override
    {
        const std::lock_guard lock(m_Mutex);
        PGconn *conn = BeginCommand();
        // The method the server's password_encryption names, as psql's
        // \password does.
        char *pHashed = PQencryptPasswordConn(conn, Encode(sPassword).constData(), Encode(sUser).constData(), nullptr);
        if (!pHashed)
            throw ENativeError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        const QString sHashed = QString::fromLatin1(pHashed);
        PQfreemem(pHashed);
        return sHashed;
    }

    QStringList PrimaryKeyColumns(const QString &sTableName) override
    {
        std::vector<TNativeParamValue> values(1);
        values[0].Value = sTableName;
        std::unique_ptr<TNativeCursor> cursor
            = Prepare(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                     "AND a.attnum = ANY (i.indkey) WHERE i.indrelid = to_regclass($1) "
                                     "AND i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)"),
                {})
                  ->Run(values);
        return ReadFirstColumn(*cursor);
    }

    // ---- For statements and cursors

    std::recursive_mutex &Mutex() const { return m_Mutex; }

    // The connection, free for a new command: a cursor still reading takes
    // its rows into memory first.
    PGconn *BeginCommand()
    {
        if (!m_pConn)
            throw ENativeError(QStringLiteral("the connection to the server is closed"));
        if (m_pBatch)
            std::exchange(m_pBatch, nullptr)->CollectBatch();
        if (m_bCopyOpen)
            EndOpenCopy(nullptr);
        if (m_bCopyPending)
            CollectCopyResult();
        if (m_pActive) {
            TPgCursor *active = std::exchange(m_pActive, nullptr);
            active->TakeRemainingRows();
        }
        const PGTransactionStatusType status = PQtransactionStatus(m_pConn);
        m_bInTransactionBeforeCommand = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
        return m_pConn;
    }
    // The statement whose pipeline is on its way (BeginCommand reads it).
    void SetPendingBatch(TPgStatement *Statement) { m_pBatch = Statement; }
    void ForgetBatch(const TPgStatement *Statement)
    {
        if (m_pBatch == Statement)
            m_pBatch = nullptr;
    }
    // Whether the connection was in a transaction when BeginCommand ran.
    bool InTransactionBeforeCommand() const { return m_bInTransactionBeforeCommand; }
    void SetActiveCursor(TPgCursor *Cursor) { m_pActive = Cursor; }
    void ReleaseCursor(TPgCursor *Cursor)
    {
        if (m_pActive == Cursor)
            m_pActive = nullptr;
    }
    PGconn *Conn() const { return m_pConn; }

    // Raises the error of a failed result, with the server's position, or
    // the loss of the connection.
    void CheckResult(const PGresult *Result)
    {
        const ExecStatusType status = PQresultStatus(Result);
        if (status != PGRES_FATAL_ERROR && status != PGRES_BAD_RESPONSE && status != PGRES_NONFATAL_ERROR)
            return;
        const char *pPosition = PQresultErrorField(Result, PG_DIAG_STATEMENT_POSITION);
        m_nLastErrorPos = pPosition ? std::atoi(pPosition) : -1;
        // With the lines the primary message leaves out (LINE, DETAIL, HINT).
        m_sLastErrorText = QString::fromUtf8(PQresultErrorMessage(Result)).trimmed();
        const char *pPrimary = PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY);
        const char *pState = PQresultErrorField(Result, PG_DIAG_SQLSTATE);
        QString sMessage = pPrimary ? Decode(pPrimary, static_cast<qsizetype>(strlen(pPrimary)))
                                    : QString::fromUtf8(PQresultErrorMessage(Result)).trimmed();
        // The server's detail and hint say what the first line cannot (the
        // objects that keep a role from being dropped, say).
        if (pPrimary) {
            for (const auto &[nField, pLabel] :
                { std::pair { PG_DIAG_MESSAGE_DETAIL, "DETAIL:  " }, std::pair { PG_DIAG_MESSAGE_HINT, "HINT:  " } }) {
                if (const char *pText = PQresultErrorField(Result, nField))
                    sMessage += u'\n' + QLatin1String(pLabel) + Decode(pText, static_cast<qsizetype>(strlen(pText)));
            }
        }
        if (m_pConn && PQstatus(m_pConn) == CONNECTION_BAD)
            sMessage = QLatin1String("the connection to the server was lost: ")
                + QString::fromUtf8(PQerrorMessage(m_pConn)).trimmed();
        throw ENativeError(sMessage, m_nLastErrorPos, pState ? QString::fromLatin1(pState) : QString());
    }

    // Reads the outcome of the copy sent last: its rows counted, its
    // failure kept (the first one) for FinishCopyIn.
    void CollectCopyResult()
    {
        m_bCopyPending = false;
        for (TPgResultPtr result(PQgetResult(m_pConn)); result; result.reset(PQgetResult(m_pConn))) {
            try {
                CheckResult(result.get());
                const char *p = PQcmdTuples(result.get());
                if (p && *p)
                    m_nCopyRows += std::atoll(p);
            } catch (const ENativeError &e) {
                if (!m_CopyError)
                    m_CopyError = e;
            }
        }
    }

    // Sends rows into the open copy. A failed send ends the copy so that
    // the server drops its rows, and raises the copy's failure.
    void PutCopyData(const QByteArray &Data)
    {
        // Pieces of at most 1 MB: the library copies each into its buffer.
        constexpr qsizetype kPiece = 1 << 20;
        bool bSent = true;
        for (qsizetype nAt = 0; nAt < Data.size() && bSent; nAt += kPiece) {
            const int nLength = static_cast<int>(std::min(kPiece, Data.size() - nAt));
            bSent = PQputCopyData(m_pConn, Data.constData() + nAt, nLength) == 1;
        }
        bSent = bSent && PQflush(m_pConn) == 0;
        // The server answers during a copy only when it fails (or has a
        // notice): then the copy ends here, not after the rest of the rows.
        pollfd fd { PQsocket(m_pConn), POLLIN, 0 };
        const bool bAnswer = bSent && poll(&fd, 1, 0) > 0;
        if (bSent && !bAnswer)
            return;
        EndOpenCopy(bSent ? nullptr : "sending the rows failed");
        CollectCopyResult();
        if (m_CopyError)
            throw *std::exchange(m_CopyError, std::nullopt);
        if (!bSent)
            RaiseConnectionError();
    }

    // Ends the open copy; with an error message the server drops its rows.
    // Its outcome is read by the next command or FinishCopyIn.
    void EndOpenCopy(const char *pError)
    {
        m_bCopyOpen = false;
        m_sOpenCopySql.clear();
        if (PQputCopyEnd(m_pConn, pError) != 1 && !m_CopyError)
            m_CopyError = ENativeError(QLatin1String("the connection to the server was lost: ")
                + QString::fromUtf8(PQerrorMessage(m_pConn)).trimmed());
        m_bCopyPending = true;
    }

    // Reads and drops what remains of the last command's results.
    static void DrainResults(PGconn *Conn)
    {
        for (TPgResultPtr next(PQgetResult(Conn)); next; next.reset(PQgetResult(Conn))) {
        }
    }

    // Raises the connection's own error (a failed send, a lost server).
    [[noreturn]] void RaiseConnectionError()
    {
        const QString sMessage = QString::fromUtf8(PQerrorMessage(m_pConn)).trimmed();
        if (PQstatus(m_pConn) == CONNECTION_BAD)
            throw ENativeError(QLatin1String("the connection to the server was lost: ") + sMessage);
        throw ENativeError(sMessage);
    }

    static std::int32_t AffectedRows(const PGresult *Result)
    {
        const char *p = PQcmdTuples(const_cast<PGresult *>(Result));
        return p && *p ? std::atoi(p) : -1;
    }

    QByteArray Encode(const QString &s) const { return m_pEncoding ? m_pEncoding->GetBytes(s) : s.toUtf8(); }
    QString Decode(const char *p, qsizetype n) const
    {
        return m_pEncoding ? m_pEncoding->GetString(p, n) : QString::fromUtf8(p, n);
    }
    const TEncoding *TextEncoding() const { return m_pEncoding; }
    void ApplyTypeHook(const QString &sTypeName, TFieldDef &Def) const { ApplyColumnTypeHook(sTypeName, Def); }
    int GeometrySubType(Oid nType) const
    {
        const auto it = m_GeometryTypes.find(nType);
        return it == m_GeometryTypes.end() ? 0 : it->second;
    }

    // Redshift is left out: no Redshift server checks the description and
    // the catalog query here, so its fields stay unmarked.
    bool MarksRequiredColumns() const { return !m_bRedshift; }
    // Learns which columns of the tables not yet known must be given a
    // value: NOT NULL ones the server does not fill itself (an identity, a
    // generated column, a sequence's "nextval(" default as serial writes
    // it). One catalog query for all of them; true when it ran one.
    bool LearnRequiredColumns(const std::vector<Oid> &Tables)
    {
        QByteArray unknown;
        for (const Oid nTable : Tables) {
            if (!m_RequiredColumns.contains(nTable))
                unknown += (unknown.isEmpty() ? "{" : ",") + QByteArray::number(nTable);
        }
        if (unknown.isEmpty())
            return false;
        unknown += '}';
        QByteArray sql = "SELECT a.attrelid, a.attnum FROM pg_attribute a LEFT JOIN pg_attrdef d "
                         "ON d.adrelid = a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = ANY ($1::oid[]) "
                         "AND a.attnum > 0 AND a.attnotnull AND NOT a.attisdropped "
                         "AND coalesce(pg_get_expr(d.adbin, d.adrelid), '') NOT LIKE 'nextval(%'";
        if (m_nServerVersion >= 100000)
            sql += " AND a.attidentity = ''";
        if (m_nServerVersion >= 120000)
            sql += " AND a.attgenerated = ''";
        const char *const values[] = { unknown.constData() };
        const TPgResultPtr result(PQexecParams(m_pConn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0));
        if (!result)
            RaiseConnectionError();
        CheckResult(result.get());
        // A table with no such column is known as well.
        for (const Oid nTable : Tables)
            m_RequiredColumns[nTable];
        for (int nRow = 0; nRow < PQntuples(result.get()); ++nRow) {
            const Oid nTable = static_cast<Oid>(std::strtoul(PQgetvalue(result.get(), nRow, 0), nullptr, 10));
            m_RequiredColumns[nTable].insert(std::atoi(PQgetvalue(result.get(), nRow, 1)));
        }
        return true;
    }
    bool IsRequiredColumn(Oid nTable, int nColumn) const
    {
        const auto it = m_RequiredColumns.find(nTable);
        return it != m_RequiredColumns.end() && it->second.contains(nColumn);
    }
    // A table altered through this connection may have changed its columns:
    // they are learnt again.
    void NoteCommand(const PGresult *Result)
    {
        if (qstrcmp(PQcmdStatus(const_cast<PGresult *>(Result)), "ALTER TABLE") == 0)
            m_RequiredColumns.clear();
    }

private:
    // Rows of a statement as text, for the facts read at connect.
    QStringList QueryText(const QString &sSql)
    {
        std::unique_ptr<TNativeCursor> cursor = Prepare(sSql, {})->Run({});
        return ReadFirstColumn(*cursor);
    }

    mutable std::recursive_mutex m_Mutex;
    std::mutex m_CancelMutex;
    PGconn *m_pConn = nullptr;
    PGcancel *m_pCancel = nullptr;
    TPgCursor *m_pActive = nullptr;
    TPgStatement *m_pBatch = nullptr;
    std::atomic<bool> m_bInTransactionBeforeCommand { false };
    // Mirrors an open m_pConn, for questions asked while a statement runs.
    std::atomic<bool> m_bOpen { false };
    // Copies sent and not yet waited for (SendCopyIn, FinishCopyIn).
    bool m_bCopyPending = false;
    // A copy still taking rows (in a transaction), and its statement.
    bool m_bCopyOpen = false;
    QString m_sOpenCopySql;
    std::int64_t m_nCopyRows = 0;
    std::optional<ENativeError> m_CopyError;
    std::map<QString, QString> m_Params;
    std::map<QString, QString> m_Options;
    QString m_sInitializeSQL;
    const TEncoding *m_pEncoding = nullptr;
    std::unique_ptr<TEncoding> m_OwnedEncoding;
    bool m_bRedshift = false;
    QString m_sServerVersion;
    QString m_sServerVersionFull;
    std::map<Oid, int> m_GeometryTypes;
    int m_nServerVersion = 0;
    // The required columns (by number) of each table whose columns are
    // known, by table OID.
    std::map<Oid, std::set<int>> m_RequiredColumns;
    std::int32_t m_nLastErrorPos = -1;
    QString m_sLastErrorText;
};

// ---- TPgStatement

TPgStatement::TRunParams TPgStatement::ParamsOf(const std::vector<TNativeParamValue> &Values) const
{
    TRunParams run;
    run.Storage.resize(Values.size());
    run.Values.assign(Values.size(), nullptr);
    run.Lengths.assign(Values.size(), 0);
    run.Formats.assign(Values.size(), 0);
    run.Types.assign(Values.size(), 0);
    for (size_t i = 0; i < Values.size(); ++i) {
        const TPgParamText param = PgParamText(Values[i], m_Backend.TextEncoding());
        if (param.bNull)
            continue;
        run.Storage[i] = param.Bytes;
        run.Values[i] = run.Storage[i].constData();
        run.Lengths[i] = static_cast<int>(run.Storage[i].size());
        run.Formats[i] = param.bBinary ? 1 : 0;
        run.Types[i] = param.nOid;
    }
    return run;
}

std::unique_ptr<TNativeCursor> TPgStatement::Run(const std::vector<TNativeParamValue> &Values)
{
    const int nParams = static_cast<int>(Values.size());
    const TRunParams run = ParamsOf(Values);

    const std::lock_guard lock(m_Backend.Mutex());
    PGconn *conn = m_Backend.BeginCommand();
    // The facts of the result's table columns are read while the connection
    // is still free; the statement parsed for that runs as it is, unless the
    // catalog query replaced it.
    bool bParsed = false;
    if (!m_bDescribed && m_Backend.MarksRequiredColumns()) {
        m_Tables = DescribeTables(conn, run);
        m_bDescribed = true;
        bParsed = true;
    }
    if (m_Backend.LearnRequiredColumns(m_Tables))
        bParsed = false;
    // The statement just described asks for the binary form where every
    // column reads it: its types are those of the rows to come.
    const int nSent = bParsed
        ? PQsendQueryPrepared(
              conn, "", nParams, run.Values.data(), run.Lengths.data(), run.Formats.data(), ReadsBinary() ? 1 : 0)
        : PQsendQueryParams(conn, m_Sql.constData(), nParams, run.Types.data(), run.Values.data(), run.Lengths.data(),
            run.Formats.data(), 0);
    if (!nSent)
        m_Backend.RaiseConnectionError();
    PQsetSingleRowMode(conn);
    TPgResultPtr first(PQgetResult(conn));
    if (!first)
        m_Backend.RaiseConnectionError();
    const ExecStatusType status = PQresultStatus(first.get());
    if (status == PGRES_SINGLE_TUPLE) {
        auto cursor = std::make_unique<TPgCursor>(m_Backend, std::move(first), true);
        m_Backend.SetActiveCursor(cursor.get());
        return cursor;
    }
    // Everything else ends the statement: read the connection free.
    TPgResultPtr error;
    for (TPgResultPtr next(PQgetResult(conn)); next; next.reset(PQgetResult(conn))) {
        if (!error && PQresultStatus(next.get()) == PGRES_FATAL_ERROR)
            error = std::move(next);
    }
    m_Backend.CheckResult(first.get());
    if (error)
        m_Backend.CheckResult(error.get());
    m_Backend.NoteCommand(first.get());
    return std::make_unique<TPgCursor>(m_Backend, std::move(first), false);
}

bool TPgStatement::ReadsBinary() const
{
    if (m_ColumnTypes.empty() || qstrcmp(PQparameterStatus(m_Backend.Conn(), "integer_datetimes"), "on") != 0)
        return false;
    static const TFieldDef kAnyField;
    return std::all_of(m_ColumnTypes.begin(), m_ColumnTypes.end(), [this](Oid nType) {
        return m_Backend.GeometrySubType(nType) == 0 && PgBinaryColumnReader(nType, kAnyField) != nullptr;
    });
}

std::vector<Oid> TPgStatement::DescribeTables(PGconn *Conn, const TRunParams &Run)
{
    const int nParams = static_cast<int>(Run.Types.size());
    if (!PQenterPipelineMode(Conn))
        m_Backend.RaiseConnectionError();
    if (PQsendPrepare(Conn, "", m_Sql.constData(), nParams, Run.Types.data()) != 1
        || PQsendDescribePrepared(Conn, "") != 1 || PQpipelineSync(Conn) != 1) {
        PQexitPipelineMode(Conn);
        m_Backend.RaiseConnectionError();
    }
    std::vector<Oid> tables;
    TPgResultPtr error;
    // The parse's results, then the description's (skipped after a failed
    // parse), then the end of the pipeline.
    for (int nCommand = 0; nCommand < 2; ++nCommand) {
        for (TPgResultPtr result(PQgetResult(Conn)); result; result.reset(PQgetResult(Conn))) {
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
                if (!error)
                    error = std::move(result);
            } else if (nCommand == 1 && status == PGRES_COMMAND_OK) {
                m_ColumnTypes.clear();
                for (int i = 0; i < PQnfields(result.get()); ++i) {
                    m_ColumnTypes.push_back(PQftype(result.get(), i));
                    const Oid nTable = PQftable(result.get(), i);
                    if (nTable != InvalidOid && std::find(tables.begin(), tables.end(), nTable) == tables.end())
                        tables.push_back(nTable);
                }
            }
        }
    }
    const TPgResultPtr sync(PQgetResult(Conn));
    const bool bSynced = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
    PQexitPipelineMode(Conn);
    if (error)
        m_Backend.CheckResult(error.get());
    if (!bSynced)
        m_Backend.RaiseConnectionError();
    return tables;
}

// Sends what the library holds for a pipeline, taking in the server's
// answers meanwhile so that neither side waits on the other with full
// buffers. False when the connection fails.
bool FlushPipeline(PGconn *Conn)
{
    for (;;) {
        const int nFlush = PQflush(Conn);
        if (nFlush == 0)
            return true;
        if (nFlush < 0)
            return false;
        pollfd fd { PQsocket(Conn), POLLIN | POLLOUT, 0 };
        if (poll(&fd, 1, -1) < 0 && errno != EINTR)
            return false;
        if ((fd.revents & POLLIN) && !PQconsumeInput(Conn))
            return false;
    }
}

TPgStatement::~TPgStatement()
{
    const std::lock_guard lock(m_Backend.Mutex());
    if (m_bPipelineOpen) {
        m_Backend.ForgetBatch(this);
        ClosePipeline();
    }
}

std::int64_t TPgStatement::RunBatch(const std::vector<std::vector<TNativeParamValue>> &Rows, std::size_t &nWritten)
{
    static const TNativeParamValue kNull;
    const std::size_t nParams = Rows.empty() ? 0 : Rows.front().size();
    SendCells(
        Rows.size(), nParams,
        [&Rows](std::size_t nRow, std::size_t k) {
            const TNativeParamValue &value = k < Rows[nRow].size() ? Rows[nRow][k] : kNull;
            return TPgParamRef { value.nType, &value.Value, &value.Bytes };
        },
        nWritten);
    return FinishBatch(nWritten);
}

bool TPgStatement::SendBatch(const TNativeBatchRows &Rows, std::size_t &nWritten)
{
    return SendCells(
        Rows.Count(), Rows.Markers.size(),
        [&Rows](std::size_t nRow, std::size_t k) {
            return TPgParamRef { Rows.Markers[k].nType, &Rows.Value(nRow, k), &Rows.Bytes(nRow, k) };
        },
        nWritten);
}

template <typename FnCell>
bool TPgStatement::SendCells(std::size_t nRows, std::size_t nParams, const FnCell &fnCell, std::size_t &nWritten)
{
    nWritten = 0;
    if (nRows == 0)
        return false;
    const std::lock_guard lock(m_Backend.Mutex());
    PGconn *conn = m_Backend.Conn();
    if (!m_bPipelineOpen) {
        conn = m_Backend.BeginCommand();
        if (m_BatchError)
            RaiseKeptError(nWritten);
        if (!PQenterPipelineMode(conn))
            m_Backend.RaiseConnectionError();
        m_bOwnTransactions = !m_Backend.InTransactionBeforeCommand();
        m_bPipelineOpen = true;
        m_Backend.SetPendingBatch(this);
    }
    if (!SendRows(conn, nRows, nParams, fnCell)) {
        // What was sent is read (or dropped with a lost connection) so the
        // connection is left usable; this batch's part is rolled back.
        const bool bLost = PQstatus(conn) == CONNECTION_BAD;
        const QString sMessage = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        m_Backend.ForgetBatch(this);
        if (bLost) {
            m_bPipelineOpen = false;
            m_lstSent.clear();
            PQexitPipelineMode(conn);
        } else {
            ClosePipeline();
        }
        m_BatchError.reset();
        nWritten = std::exchange(m_nBatchWritten, 0);
        m_nBatchChanged = 0;
        throw ENativeError(bLost ? QLatin1String("the connection to the server was lost: ") + sMessage : sMessage);
    }
    // The batches before this one: written, or their failure ends the
    // pipeline (this batch is skipped by the server then).
    while (m_lstSent.size() > 1 && !m_BatchError)
        ReadOldestBatch(conn);
    if (m_BatchError) {
        m_Backend.ForgetBatch(this);
        ClosePipeline();
        RaiseKeptError(nWritten);
    }
    m_nBatchWritten = 0;
    return true;
}

template <typename FnCell>
bool TPgStatement::SendRows(PGconn *Conn, std::size_t nRows, std::size_t nParams, const FnCell &fnCell)
{
    // Each marker is prepared with the type the rows give it; a row whose
    // values have other types goes as a statement of its own.
    std::vector<Oid> types(nParams, 0);
    for (std::size_t nRow = 0; nRow < nRows; ++nRow) {
        for (std::size_t k = 0; k < nParams; ++k) {
            if (types[k] == 0) {
                const TPgParamForm form = PgParamForm(fnCell(nRow, k));
                if (!form.bNull)
                    types[k] = form.nOid;
            }
        }
    }
    // Each row's values are written into buffers kept from row to row and
    // copied out by the library as the row is sent, so the server starts on
    // the first rows while the later ones are written.
    std::vector<QByteArray> texts(nParams);
    std::vector<const char *> values(nParams);
    std::vector<int> lengths(nParams);
    std::vector<int> formats(nParams);
    std::vector<Oid> oids(nParams);
    const int nParamCount = static_cast<int>(nParams);
    TSentBatch batch;
    batch.nRows = nRows;
    // Only commands the library took give results.
    auto counted = [&batch](bool bTaken) {
        batch.nCommands += bTaken ? 1 : 0;
        return bTaken;
    };
    auto sendControl = [&](const char *pszSql) {
        return counted(PQsendQueryParams(Conn, pszSql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1);
    };
    PQsetnonblocking(Conn, 1);
    bool bSent = !m_bOwnTransactions || sendControl("BEGIN");
    bool bPrepared = false;
    for (std::size_t nRow = 0; nRow < nRows && bSent; ++nRow) {
        bool bFits = true;
        for (std::size_t k = 0; k < nParams; ++k) {
            QByteArray &text = texts[k];
            text.truncate(0);
            const TPgParamForm form = AppendPgParam(text, fnCell(nRow, k), m_Backend.TextEncoding());
            // The library reads a text value up to its terminating zero,
            // which a byte array always has.
            values[k] = form.bNull ? nullptr : text.constData();
            lengths[k] = static_cast<int>(text.size());
            formats[k] = form.bBinary ? 1 : 0;
            oids[k] = form.nOid;
            if (!form.bNull && form.nOid != types[k])
                bFits = false;
        }
        if (bFits) {
            if (!bPrepared) {
                bSent = counted(PQsendPrepare(Conn, "", m_Sql.constData(), nParamCount, types.data()) == 1);
                bPrepared = true;
            }
            bSent = bSent
                && counted(PQsendQueryPrepared(
                               Conn, "", nParamCount, values.data(), lengths.data(), formats.data(), 0)
                    == 1);
        } else {
            // Replaces the unnamed statement prepared above.
            bSent = counted(PQsendQueryParams(Conn, m_Sql.constData(), nParamCount, oids.data(), values.data(),
                                lengths.data(), formats.data(), 0)
                == 1);
            bPrepared = false;
        }
        if (bSent && nRow % 64 == 63)
            bSent = FlushPipeline(Conn);
    }
    // The server sends the batch's results as soon as it has run it.
    bSent = bSent && (!m_bOwnTransactions || sendControl("COMMIT")) && PQsendFlushRequest(Conn) == 1
        && FlushPipeline(Conn);
    PQsetnonblocking(Conn, 0);
    m_lstSent.push_back(batch);
    return bSent;
}

void TPgStatement::ReadOldestBatch(PGconn *Conn)
{
    const TSentBatch batch = m_lstSent.front();
    m_lstSent.pop_front();
    std::int64_t nChanged = 0;
    TPgResultPtr error;
    bool bAborted = false;
    for (int nCommand = 0; nCommand < batch.nCommands; ++nCommand) {
        for (TPgResultPtr result(PQgetResult(Conn)); result; result.reset(PQgetResult(Conn))) {
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
                if (!error)
                    error = std::move(result);
            } else if (status == PGRES_PIPELINE_ABORTED) {
                // Skipped after the failure of an earlier command.
                bAborted = true;
            } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                nChanged += std::max(TPgBackend::AffectedRows(result.get()), 0);
            }
        }
    }
    if (m_BatchError)
        return;
    try {
        if (error)
            m_Backend.CheckResult(error.get());
        if (PQstatus(Conn) == CONNECTION_BAD)
            m_Backend.RaiseConnectionError();
        if (bAborted)
            throw ENativeError(QStringLiteral("the rows were skipped after an earlier failure"));
    } catch (const ENativeError &e) {
        m_BatchError = e;
        return;
    }
    m_nBatchWritten += batch.nRows;
    m_nBatchChanged += nChanged;
}

void TPgStatement::ClosePipeline()
{
    PGconn *conn = m_Backend.Conn();
    m_bPipelineOpen = false;
    const bool bSynced = PQpipelineSync(conn) == 1;
    while (!m_lstSent.empty())
        ReadOldestBatch(conn);
    const TPgResultPtr sync(bSynced ? PQgetResult(conn) : nullptr);
    if ((!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) && !m_BatchError) {
        m_BatchError = ENativeError(QLatin1String("the connection to the server was lost: ")
            + QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    }
    PQexitPipelineMode(conn);
    // A failed (or half sent) batch of its own leaves its transaction open.
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    if (m_bOwnTransactions && (status == PQTRANS_INERROR || status == PQTRANS_INTRANS))
        PQclear(PQexec(conn, "ROLLBACK"));
}

void TPgStatement::RaiseKeptError(std::size_t &nWritten)
{
    nWritten = std::exchange(m_nBatchWritten, 0);
    m_nBatchChanged = 0;
    throw *std::exchange(m_BatchError, std::nullopt);
}

std::int64_t TPgStatement::FinishBatch(std::size_t &nWritten)
{
    const std::lock_guard lock(m_Backend.Mutex());
    if (m_bPipelineOpen) {
        m_Backend.ForgetBatch(this);
        ClosePipeline();
    }
    if (m_BatchError)
        RaiseKeptError(nWritten);
    nWritten = std::exchange(m_nBatchWritten, 0);
    return std::exchange(m_nBatchChanged, 0);
}

void TPgStatement::CollectBatch()
{
    if (m_bPipelineOpen)
        ClosePipeline();
}

void TPgStatement::BatchLost()
{
    m_bPipelineOpen = false;
    m_lstSent.clear();
    if (!m_BatchError)
        m_BatchError = ENativeError(QStringLiteral("the connection was closed before the rows were written"));
}

// ---- TPgCursor

TPgCursor::TPgCursor(TPgBackend &Backend, TPgResultPtr First, bool bStreaming)
    : m_Backend(Backend)
    , m_bStreaming(bStreaming)
{
    PGresult *result = First.get();
    const int nFields = PQnfields(result);
    for (int i = 0; i < nFields; ++i) {
        const char *pName = PQfname(result, i);
        const Oid nType = PQftype(result, i);
        TFieldDef def = PgColumnDef(nType, PQfmod(result, i), m_Backend.GeometrySubType(nType));
        def.sName = m_Backend.Decode(pName, static_cast<qsizetype>(strlen(pName)));
        m_Backend.ApplyTypeHook(PgTypeName(nType, m_Backend.GeometrySubType(nType)), def);
        def.bRequired = m_Backend.IsRequiredColumn(PQftable(result, i), PQftablecol(result, i));
        m_Readers.push_back(PQfformat(result, i) == 1
                ? PgBinaryColumnReader(nType, def)
                : PgColumnReader(nType, def, m_Backend.GeometrySubType(nType) != 0));
        m_Columns.push_back(std::move(def));
    }
    if (PQresultStatus(result) == PGRES_COMMAND_OK)
        m_nRowsAffected = TPgBackend::AffectedRows(result);
    else if (PQntuples(result) > 0)
        m_Pending = std::move(First);
}

TPgResultPtr TPgCursor::NextRow()
{
    if (m_Pending)
        return std::move(m_Pending);
    if (!m_Buffered.empty()) {
        TPgResultPtr result = std::move(m_Buffered.front());
        m_Buffered.pop_front();
        // A statement that failed after its first rows keeps its error behind
        // them: it is raised in its place, never read as a row.
        if (PQresultStatus(result.get()) != PGRES_SINGLE_TUPLE) {
            m_Buffered.clear();
            m_Backend.CheckResult(result.get());
            return nullptr;
        }
        return result;
    }
    if (m_bLost)
        throw ENativeError(QStringLiteral("the connection to the server is closed"));
    if (!m_bStreaming)
        return nullptr;
    PGconn *conn = m_Backend.Conn();
    TPgResultPtr result(PQgetResult(conn));
    if (result && PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE)
        return result;
    // The end of the rows (or an error): read the connection free.
    m_bStreaming = false;
    m_Backend.ReleaseCursor(this);
    TPgResultPtr error;
    if (result && PQresultStatus(result.get()) == PGRES_FATAL_ERROR)
        error = std::move(result);
    for (TPgResultPtr next(PQgetResult(conn)); next; next.reset(PQgetResult(conn))) {
        if (!error && PQresultStatus(next.get()) == PGRES_FATAL_ERROR)
            error = std::move(next);
    }
    if (error)
        m_Backend.CheckResult(error.get());
    if (!result && PQstatus(conn) == CONNECTION_BAD)
        m_Backend.RaiseConnectionError();
    return nullptr;
}

bool TPgCursor::FetchBlock(TRowSink &Sink, int nMaxRows)
{
    const std::lock_guard lock(m_Backend.Mutex());
    const TPgConvert convert { m_Backend.TextEncoding(), m_Backend.MoneyScale() };
    for (int nRow = 0; nRow < nMaxRows; ++nRow) {
        TPgResultPtr result = NextRow();
        if (!result)
            return false;
        Sink.StartRow();
        for (int i = 0; i < static_cast<int>(m_Readers.size()); ++i) {
            // Only an empty value may be NULL.
            const int nLength = PQgetlength(result.get(), 0, i);
            if (nLength == 0 && PQgetisnull(result.get(), 0, i))
                continue;
            m_Readers[static_cast<size_t>(i)](PQgetvalue(result.get(), 0, i), nLength, i, Sink, convert);
        }
        Sink.FinishRow();
    }
    return m_Pending || !m_Buffered.empty() || m_bStreaming;
}

void TPgCursor::TakeRemainingRows()
{
    if (!m_bStreaming)
        return;
    PGconn *conn = m_Backend.Conn();
    for (TPgResultPtr next(PQgetResult(conn)); next; next.reset(PQgetResult(conn))) {
        if (PQresultStatus(next.get()) == PGRES_SINGLE_TUPLE || PQresultStatus(next.get()) == PGRES_FATAL_ERROR)
            m_Buffered.push_back(std::move(next));
    }
    m_bStreaming = false;
}

void TPgCursor::ConnectionClosed()
{
    m_bStreaming = false;
    m_bLost = true;
}

void TPgCursor::Close() noexcept
{
    const std::lock_guard lock(m_Backend.Mutex());
    m_Pending.reset();
    m_Buffered.clear();
    if (m_bStreaming) {
        // Rows nobody wants: stop the server sending them, then read the
        // connection free.
        m_Backend.Cancel();
        PGconn *conn = m_Backend.Conn();
        for (TPgResultPtr next(PQgetResult(conn)); next; next.reset(PQgetResult(conn))) {
        }
        m_bStreaming = false;
    }
    m_Backend.ReleaseCursor(this);
}

} // namespace

std::unique_ptr<TNativeBackend> CreatePostgreSQLBackend()
{
    return std::make_unique<TPgBackend>();
}
