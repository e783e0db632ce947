#include "db/connection/native/MySqlBackend.h"

#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "core/VelqError.h"
#include "db/connection/native/MySqlTypes.h"
#include "db/connection/native/NativeCharsets.h"

#include <QDateTime>

#include <mysql.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

namespace {

class TMySqlCursor;

// libmariadb keeps per-thread state; it is set up on a thread's first use and
// released when the thread ends.
struct TMySqlThreadGuard
{
    TMySqlThreadGuard() { mysql_thread_init(); }
    ~TMySqlThreadGuard() { mysql_thread_end(); }
};

std::string Latin1(const QString &s) { return s.toStdString(); }

} // namespace

void EnsureMySqlThread()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
    thread_local TMySqlThreadGuard guard;
}

struct TMySqlSession
{
    TNativeConnectSettings Settings;
    MYSQL *pMysql = nullptr;
    bool bUnicode = true;
    // Decodes the connection's text when it is not UTF-8; null for UTF-8.
    std::unique_ptr<TEncoding> TextEncoding;
    // The cursor whose result still has rows on the wire.
    TMySqlCursor *pStreaming = nullptr;

    // What Cancel needs, guarded for the other thread.
    std::mutex CancelMutex;
    unsigned long nThreadId = 0;

    ~TMySqlSession() { CloseHandle(); }

    [[noreturn]] void Raise() const { Raise(pMysql); }
    [[noreturn]] static void Raise(MYSQL *mysql)
    {
        throw EVelqError(QString::fromUtf8(mysql_error(mysql)));
    }
    [[noreturn]] static void RaiseStmt(MYSQL_STMT *stmt)
    {
        throw EVelqError(QString::fromUtf8(mysql_stmt_error(stmt)));
    }

    MYSQL *Handle() const
    {
        if (!pMysql)
            throw EVelqError(QStringLiteral("The connection is closed."));
        return pMysql;
    }

    QByteArray Encode(const QString &sText) const
    {
        return TextEncoding ? TextEncoding->GetBytes(sText) : sText.toUtf8();
    }

    // Before any command: a cursor still streaming takes its rows off the wire.
    void PrepareForCommand();
    void CloseHandle();
    // Reads and drops the results that follow the one just handled (the
    // status of a CALL, for instance).
    void DrainResults();
    // Opens a handle with the settings; raises the client's message.
    MYSQL *Connect() const;
};

namespace {

// One value of a row as the wire gave it; nullopt is NULL.
using TRawRow = std::vector<std::optional<QByteArray>>;

// Parameters bound to a prepared statement, with the storage the binds point
// into.
class TMySqlParamBinds
{
public:
    TMySqlParamBinds(const std::vector<TKqExParameter> &params, const TMySqlSession &session)
        : m_binds(params.size())
        , m_data(params.size())
        , m_times(params.size())
        , m_lengths(params.size())
    {
        for (size_t i = 0; i < params.size(); ++i)
            Bind(i, params[i], session);
    }
    MYSQL_BIND *Binds() { return m_binds.empty() ? nullptr : m_binds.data(); }

private:
    void Bind(size_t i, const TKqExParameter &p, const TMySqlSession &session)
    {
        MYSQL_BIND &b = m_binds[i];
        b = {};
        const QVariant &v = p.Value;
        if (!p.Bytes.isEmpty() || (IsBlobFieldType(p.DataType) && !IsStringFieldType(p.DataType) && !v.isNull())
            || p.DataType == ftBytes || p.DataType == ftVarBytes) {
            m_data[i] = p.Bytes.isEmpty() ? v.toByteArray() : p.Bytes;
            if (p.Bytes.isEmpty() && v.isNull()) {
                b.buffer_type = MYSQL_TYPE_NULL;
                return;
            }
            SetBuffer(b, i, MYSQL_TYPE_BLOB);
            return;
        }
        if (v.isNull()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        const int type = v.metaType().id();
        if (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime
            || (IsDateTimeFieldType(p.DataType) && (type == QMetaType::Double || type == QMetaType::Float))) {
            MYSQL_TIME &t = m_times[i];
            t = {};
            TDateTime value = 0;
            if (type == QMetaType::QDateTime)
                value = QDateTimeToDateTime(v.toDateTime());
            else if (type == QMetaType::QDate)
                value = QDateToDateTime(v.toDate());
            else if (type == QMetaType::QTime)
                value = QTimeToDateTime(v.toTime());
            else
                value = v.toDouble();
            if (p.DataType == ftTime || type == QMetaType::QTime) {
                const TTimeParts tp = DecodeTime(value);
                t.hour = static_cast<unsigned>(tp.nHour);
                t.minute = static_cast<unsigned>(tp.nMinute);
                t.second = static_cast<unsigned>(tp.nSecond);
                t.second_part = static_cast<unsigned long>(tp.nMilliSecond) * 1000;
                t.time_type = MYSQL_TIMESTAMP_TIME;
                b.buffer_type = MYSQL_TYPE_TIME;
            } else {
                TDateParts dp;
                TTimeParts tp;
                DecodeDateTime(value, dp, tp);
                t.year = static_cast<unsigned>(dp.nYear);
                t.month = static_cast<unsigned>(dp.nMonth);
                t.day = static_cast<unsigned>(dp.nDay);
                t.hour = static_cast<unsigned>(tp.nHour);
                t.minute = static_cast<unsigned>(tp.nMinute);
                t.second = static_cast<unsigned>(tp.nSecond);
                t.second_part = static_cast<unsigned long>(tp.nMilliSecond) * 1000;
                const bool bDate = p.DataType == ftDate || type == QMetaType::QDate;
                t.time_type = bDate ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
                b.buffer_type = bDate ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
            }
            b.buffer = &t;
            return;
        }
        switch (type) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long: {
            const qint64 n = v.toLongLong();
            m_data[i] = QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
            SetBuffer(b, i, MYSQL_TYPE_LONGLONG);
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            m_data[i] = QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
            SetBuffer(b, i, MYSQL_TYPE_DOUBLE);
            return;
        }
        case QMetaType::QByteArray:
            m_data[i] = v.toByteArray();
            SetBuffer(b, i, MYSQL_TYPE_BLOB);
            return;
        default:
            m_data[i] = session.Encode(v.toString());
            SetBuffer(b, i, MYSQL_TYPE_STRING);
            return;
        }
    }

    void SetBuffer(MYSQL_BIND &b, size_t i, enum_field_types type)
    {
        b.buffer_type = type;
        b.buffer = m_data[i].data();
        m_lengths[i] = static_cast<unsigned long>(m_data[i].size());
        b.buffer_length = m_lengths[i];
        b.length = &m_lengths[i];
    }

    std::vector<MYSQL_BIND> m_binds;
    std::vector<QByteArray> m_data;
    std::vector<MYSQL_TIME> m_times;
    std::vector<unsigned long> m_lengths;
};

// A prepared statement, closed with its owner.
struct TStmtCloser
{
    void operator()(MYSQL_STMT *stmt) const { mysql_stmt_close(stmt); }
};
using TStmtPtr = std::unique_ptr<MYSQL_STMT, TStmtCloser>;

TStmtPtr PrepareAndExecute(TMySqlSession &session, const QString &sSql, const std::vector<TKqExParameter> &params)
{
    MYSQL *mysql = session.Handle();
    TStmtPtr stmt(mysql_stmt_init(mysql));
    if (!stmt)
        TMySqlSession::Raise(mysql);
    const QByteArray sql = session.Encode(sSql);
    if (mysql_stmt_prepare(stmt.get(), sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        TMySqlSession::RaiseStmt(stmt.get());
    if (mysql_stmt_param_count(stmt.get()) != params.size())
        throw EVelqError(QStringLiteral("The statement has %1 parameter markers but %2 parameters were given.")
                             .arg(mysql_stmt_param_count(stmt.get()))
                             .arg(params.size()));
    TMySqlParamBinds binds(params, session);
    if (!params.empty() && mysql_stmt_bind_param(stmt.get(), binds.Binds()) != 0)
        TMySqlSession::RaiseStmt(stmt.get());
    if (mysql_stmt_execute(stmt.get()) != 0)
        TMySqlSession::RaiseStmt(stmt.get());
    return stmt;
}

class TMySqlCursor : public IProviderCursor
{
public:
    TMySqlCursor(std::shared_ptr<TMySqlSession> session, QString sSql, std::vector<TKqExParameter> params)
        : m_session(std::move(session))
        , m_sSql(std::move(sSql))
        , m_params(std::move(params))
    {
    }
    ~TMySqlCursor() override { Close(); }

    std::vector<TFieldDef> Open() override
    {
        Close();
        m_bDetached = false;
        m_bLost = false;
        m_session->PrepareForCommand();
        MYSQL *mysql = m_session->Handle();
        if (m_params.empty()) {
            const QByteArray sql = m_session->Encode(m_sSql);
            if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
                m_session->Raise();
            m_res = mysql_use_result(mysql);
            if (!m_res) {
                if (mysql_field_count(mysql) != 0)
                    m_session->Raise();
                m_session->DrainResults();
                return {};
            }
        } else {
            m_stmt = PrepareAndExecute(*m_session, m_sSql, m_params);
            m_res = mysql_stmt_result_metadata(m_stmt.get());
            if (!m_res) {
                m_stmt.reset();
                return {};
            }
            BindResult(mysql_fetch_fields(m_res), mysql_num_fields(m_res));
        }
        m_session->pStreaming = this;
        m_bDone = false;
        const unsigned nFields = mysql_num_fields(m_res);
        const MYSQL_FIELD *fields = mysql_fetch_fields(m_res);
        std::vector<TFieldDef> defs;
        m_columns.clear();
        for (unsigned i = 0; i < nFields; ++i) {
            m_columns.push_back(MySqlColumn(fields[i], m_session->bUnicode, m_session->Settings.bTextAsString));
            defs.push_back(m_columns.back().Def);
        }
        return defs;
    }

    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        const TEncoding *pEncoding = m_session->TextEncoding.get();
        for (int n = 0; n < nMaxRows; ++n) {
            if (!NextRow())
                return false;
            TRecordBuffer &record = sink.BeginRow();
            for (size_t i = 0; i < m_columns.size(); ++i) {
                const std::optional<QByteArrayView> value = Value(i);
                if (!value)
                    continue;
                const TMySqlColumn &column = m_columns[i];
                if (column.Conversion == TMySqlConversion::Text && pEncoding)
                    StoreMySqlValue(record, static_cast<int>(i), column,
                        pEncoding->GetString(value->data(), value->size()).toUtf8());
                else
                    StoreMySqlValue(record, static_cast<int>(i), column, *value);
            }
            sink.EndRow();
        }
        return !m_bDone || !m_buffered.empty();
    }

    void Close() override
    {
        ReleaseResult();
        m_buffered.clear();
        m_bDone = true;
    }

    // Another command needs the connection: keep the rest of the rows here.
    void Detach()
    {
        while (ReadWireRow()) {
            TRawRow row(m_columns.size());
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (const std::optional<QByteArrayView> value = Value(i))
                    row[i] = value->toByteArray();
            }
            m_buffered.push_back(std::move(row));
        }
        ReleaseResult();
        m_bDetached = true;
        m_bDone = true;
    }

    // The connection closes: rows not read yet are gone.
    void Abandon()
    {
        m_bLost = !m_bDone;
        Close();
    }

private:
    void ReleaseResult()
    {
        if (m_session->pStreaming == this)
            m_session->pStreaming = nullptr;
        m_wireRow = nullptr;
        if (m_res) {
            // Freeing reads what is left of the result off the wire.
            mysql_free_result(m_res);
            m_res = nullptr;
            if (m_stmt) {
                mysql_stmt_free_result(m_stmt.get());
                while (mysql_stmt_next_result(m_stmt.get()) == 0)
                    mysql_stmt_free_result(m_stmt.get());
            } else if (m_session->pMysql) {
                m_session->DrainResults();
            }
        }
        m_stmt.reset();
    }

    void BindResult(const MYSQL_FIELD *fields, unsigned nFields)
    {
        constexpr unsigned long kInitialBuffer = 64;
        m_resultBinds.assign(nFields, MYSQL_BIND {});
        m_resultBuffers.assign(nFields, QByteArray(kInitialBuffer, Qt::Uninitialized));
        m_resultLengths.assign(nFields, 0);
        m_resultNulls.assign(nFields, 0);
        m_resultErrors.assign(nFields, 0);
        for (unsigned i = 0; i < nFields; ++i) {
            // The client library turns numbers and dates into the text the
            // text protocol sends, so one reader serves both protocols; other
            // binary values stay raw bytes.
            const enum_field_types type = fields[i].type;
            const bool bText = fields[i].charsetnr != 63 || IS_NUM(type) || type == MYSQL_TYPE_DATE
                || type == MYSQL_TYPE_NEWDATE || type == MYSQL_TYPE_TIME || type == MYSQL_TYPE_DATETIME
                || type == MYSQL_TYPE_TIMESTAMP;
            MYSQL_BIND &b = m_resultBinds[i];
            b.buffer_type = bText ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
            b.buffer = m_resultBuffers[i].data();
            b.buffer_length = kInitialBuffer;
            b.length = &m_resultLengths[i];
            b.is_null = &m_resultNulls[i];
            b.error = &m_resultErrors[i];
        }
        if (mysql_stmt_bind_result(m_stmt.get(), m_resultBinds.data()) != 0)
            TMySqlSession::RaiseStmt(m_stmt.get());
    }

    bool NextRow()
    {
        if (m_bLost)
            throw EVelqError(QStringLiteral("The connection was closed before all rows were read."));
        if (m_bDetached) {
            if (m_buffered.empty())
                return false;
            m_row = std::move(m_buffered.front());
            m_buffered.pop_front();
            return true;
        }
        if (m_bDone)
            return false;
        if (ReadWireRow())
            return true;
        Close();
        return false;
    }

    std::optional<QByteArrayView> Value(size_t i) const
    {
        if (m_wireRow) {
            if (!m_wireRow[i])
                return std::nullopt;
            return QByteArrayView(m_wireRow[i], static_cast<qsizetype>(m_wireLengths[i]));
        }
        if (!m_row[i])
            return std::nullopt;
        return QByteArrayView(*m_row[i]);
    }

    // The next row from the wire; false at its end. A broken connection
    // raises the client's message.
    bool ReadWireRow()
    {
        m_wireRow = nullptr;
        if (!m_res)
            return false;
        if (!m_stmt) {
            MYSQL_ROW row = mysql_fetch_row(m_res);
            if (!row) {
                if (mysql_errno(m_session->pMysql) != 0) {
                    const QString sMessage = QString::fromUtf8(mysql_error(m_session->pMysql));
                    Close();
                    throw EVelqError(sMessage);
                }
                return false;
            }
            m_wireRow = row;
            m_wireLengths = mysql_fetch_lengths(m_res);
            return true;
        }
        const int rc = mysql_stmt_fetch(m_stmt.get());
        if (rc == MYSQL_NO_DATA)
            return false;
        if (rc == 1) {
            const QString sMessage = QString::fromUtf8(mysql_stmt_error(m_stmt.get()));
            Close();
            throw EVelqError(sMessage);
        }
        m_row.assign(m_columns.size(), std::nullopt);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_resultNulls[i])
                continue;
            const unsigned long length = m_resultLengths[i];
            if (length <= m_resultBinds[i].buffer_length) {
                m_row[i] = QByteArray(m_resultBuffers[i].constData(), static_cast<qsizetype>(length));
                continue;
            }
            // Longer than the buffer: read the whole value by itself.
            QByteArray whole(static_cast<qsizetype>(length), Qt::Uninitialized);
            MYSQL_BIND b = m_resultBinds[i];
            unsigned long got = 0;
            b.buffer = whole.data();
            b.buffer_length = length;
            b.length = &got;
            if (mysql_stmt_fetch_column(m_stmt.get(), &b, static_cast<unsigned>(i), 0) != 0)
                TMySqlSession::RaiseStmt(m_stmt.get());
            m_row[i] = whole;
        }
        return true;
    }

    std::shared_ptr<TMySqlSession> m_session;
    QString m_sSql;
    std::vector<TKqExParameter> m_params;
    MYSQL_RES *m_res = nullptr;
    TStmtPtr m_stmt;
    std::vector<TMySqlColumn> m_columns;
    // The current row: straight from the text protocol's buffer, or copied.
    MYSQL_ROW m_wireRow = nullptr;
    const unsigned long *m_wireLengths = nullptr;
    TRawRow m_row;
    std::deque<TRawRow> m_buffered;
    bool m_bDetached = false;
    bool m_bDone = true;
    bool m_bLost = false;

    std::vector<MYSQL_BIND> m_resultBinds;
    std::vector<QByteArray> m_resultBuffers;
    std::vector<unsigned long> m_resultLengths;
    std::vector<my_bool> m_resultNulls;
    std::vector<my_bool> m_resultErrors;
};

} // namespace

void TMySqlSession::PrepareForCommand()
{
    EnsureMySqlThread();
    if (pStreaming)
        pStreaming->Detach();
}

void TMySqlSession::CloseHandle()
{
    if (pStreaming)
        pStreaming->Abandon();
    if (pMysql) {
        mysql_close(pMysql);
        pMysql = nullptr;
    }
    const std::lock_guard lock(CancelMutex);
    nThreadId = 0;
}

void TMySqlSession::DrainResults()
{
    while (mysql_more_results(pMysql) && mysql_next_result(pMysql) == 0) {
        if (MYSQL_RES *res = mysql_store_result(pMysql))
            mysql_free_result(res);
    }
}

MYSQL *TMySqlSession::Connect() const
{
    EnsureMySqlThread();
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        throw EVelqError(QStringLiteral("Out of memory for a MySQL connection."));
    const auto opt = [mysql](mysql_option option, const void *value) { mysql_optionsv(mysql, option, value); };
    const unsigned timeout = Settings.HasOption(QStringLiteral("ConnectionTimeout"))
        ? Settings.Option(QStringLiteral("ConnectionTimeout")).toUInt()
        : 15;
    opt(MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    opt(MYSQL_OPT_PROTOCOL, &protocol);
    const my_bool bNoLocalFiles = 0;
    opt(MYSQL_OPT_LOCAL_INFILE, &bNoLocalFiles);
    const QString sCharset = Settings.Option(QStringLiteral("Charset"));
    const std::string charset = bUnicode || sCharset.isEmpty() ? std::string("utf8mb4") : Latin1(sCharset);
    opt(MYSQL_SET_CHARSET_NAME, charset.c_str());
    if (Settings.Option(QStringLiteral("Compress")) == QLatin1String("True"))
        opt(MYSQL_OPT_COMPRESS, nullptr);
    std::string ca, cert, key;
    if (Settings.Ssl) {
        const TNativeSslSetup &ssl = *Settings.Ssl;
        my_bool bEnforce = 1;
        opt(MYSQL_OPT_SSL_ENFORCE, &bEnforce);
        ca = Latin1(ssl.sCACertFile);
        cert = Latin1(ssl.sCertFile);
        key = Latin1(ssl.sKeyFile);
        if (!ca.empty())
            opt(MYSQL_OPT_SSL_CA, ca.c_str());
        if (!cert.empty())
            opt(MYSQL_OPT_SSL_CERT, cert.c_str());
        if (!key.empty())
            opt(MYSQL_OPT_SSL_KEY, key.c_str());
        // The server's certificate is checked against the CA unless the
        // definition says to trust it or to ignore its validity.
        const bool bTrust = ssl.TrustServerCertificate.value_or(false)
            || ssl.IgnoreServerCertificateValidity.value_or(false);
        my_bool bVerify = !ca.empty() && !bTrust;
        opt(MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &bVerify);
    }
    const std::string host = Settings.sServer.isEmpty() ? std::string("127.0.0.1") : Latin1(Settings.sServer);
    const QByteArray user = Settings.sUserName.toUtf8();
    const QByteArray password = Settings.sPassword.toUtf8();
    const QByteArray database = Settings.sDatabase.toUtf8();
    const unsigned port = Settings.nPort > 0 ? static_cast<unsigned>(Settings.nPort) : 3306;
    if (!mysql_real_connect(mysql, host.c_str(), user.constData(), password.constData(),
            database.isEmpty() ? nullptr : database.constData(), port, nullptr, CLIENT_MULTI_RESULTS)) {
        const QString sMessage = QString::fromUtf8(mysql_error(mysql));
        mysql_close(mysql);
        throw EVelqError(sMessage);
    }
    return mysql;
}

TMySqlBackend::TMySqlBackend(const TNativeConnectSettings &Settings)
    : m_Session(std::make_shared<TMySqlSession>())
{
    m_Session->Settings = Settings;
    m_Session->bUnicode = Settings.Option(QStringLiteral("UseUnicode")) == QLatin1String("True");
}

TMySqlBackend::~TMySqlBackend() { Close(); }

void TMySqlBackend::Open()
{
    if (m_Session->pMysql)
        return;
    TMySqlSession &s = *m_Session;
    const QString sCharset = s.Settings.Option(QStringLiteral("Charset"));
    s.TextEncoding.reset();
    if (!s.bUnicode && !sCharset.isEmpty()) {
        const int nCodePage = MySqlCharsetCodePage(sCharset);
        if (nCodePage == 0)
            throw EVelqError(QStringLiteral("character set not supported: ") + sCharset);
        if (nCodePage != 65001) {
            s.TextEncoding = TEncoding::GetEncoding(nCodePage);
            if (!s.TextEncoding)
                throw EVelqError(QStringLiteral("character set not supported: ") + sCharset);
        }
    }
    MYSQL *mysql = s.Connect();
    s.pMysql = mysql;
    const std::lock_guard lock(s.CancelMutex);
    s.nThreadId = mysql_thread_id(mysql);
}

void TMySqlBackend::Close()
{
    EnsureMySqlThread();
    m_Session->CloseHandle();
}

bool TMySqlBackend::IsOpen() const { return m_Session->pMysql != nullptr; }

std::int64_t TMySqlBackend::Execute(const QString &sSql, const std::vector<TKqExParameter> &Params)
{
    TMySqlSession &s = *m_Session;
    s.PrepareForCommand();
    MYSQL *mysql = s.Handle();
    if (!Params.empty()) {
        TStmtPtr stmt = PrepareAndExecute(s, sSql, Params);
        const auto nAffected = static_cast<std::int64_t>(mysql_stmt_affected_rows(stmt.get()));
        mysql_stmt_free_result(stmt.get());
        while (mysql_stmt_next_result(stmt.get()) == 0)
            mysql_stmt_free_result(stmt.get());
        return nAffected < 0 ? 0 : nAffected;
    }
    const QByteArray sql = s.Encode(sSql);
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        s.Raise();
    std::int64_t nAffected = 0;
    if (MYSQL_RES *res = mysql_store_result(mysql))
        mysql_free_result(res);
    else if (mysql_field_count(mysql) != 0)
        s.Raise();
    else
        nAffected = static_cast<std::int64_t>(mysql_affected_rows(mysql));
    s.DrainResults();
    return nAffected < 0 ? 0 : nAffected;
}

std::unique_ptr<IProviderCursor> TMySqlBackend::CreateCursor(const QString &sSql, std::vector<TKqExParameter> Params)
{
    return std::make_unique<TMySqlCursor>(m_Session, sSql, std::move(Params));
}

void TMySqlBackend::Cancel() noexcept
{
    try {
        unsigned long nThreadId = 0;
        {
            const std::lock_guard lock(m_Session->CancelMutex);
            nThreadId = m_Session->nThreadId;
        }
        if (nThreadId == 0)
            return;
        MYSQL *killer = m_Session->Connect();
        const std::string sql = "KILL QUERY " + std::to_string(nThreadId);
        mysql_real_query(killer, sql.c_str(), static_cast<unsigned long>(sql.size()));
        mysql_close(killer);
    } catch (const std::exception &) {
        // A cancel that cannot reach the server leaves the statement running;
        // its own end or error arrives as usual.
    }
}

void TMySqlBackend::BeginTrans(const QString &sIsolation, bool bReadOnly)
{
    if (!sIsolation.isEmpty())
        Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + sIsolation, {});
    Execute(bReadOnly ? QStringLiteral("START TRANSACTION READ ONLY") : QStringLiteral("START TRANSACTION"), {});
}

void TMySqlBackend::Commit()
{
    m_Session->PrepareForCommand();
    if (mysql_commit(m_Session->Handle()) != 0)
        m_Session->Raise();
}

void TMySqlBackend::Rollback()
{
    m_Session->PrepareForCommand();
    if (mysql_rollback(m_Session->Handle()) != 0)
        m_Session->Raise();
}

bool TMySqlBackend::InTransaction() const
{
    if (!m_Session->pMysql)
        return false;
    unsigned int status = 0;
    mariadb_get_infov(m_Session->pMysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

QString TMySqlBackend::ServerVersion() const
{
    if (!m_Session->pMysql)
        return {};
    const unsigned long n = mysql_get_server_version(m_Session->pMysql);
    return QStringLiteral("%1.%2.%3").arg(n / 10000).arg(n / 100 % 100).arg(n % 100);
}

QString TMySqlBackend::ServerVersionFull() const
{
    return m_Session->pMysql ? QString::fromUtf8(mysql_get_server_info(m_Session->pMysql)) : QString();
}

const TNativeConnectSettings &TMySqlBackend::Settings() const { return m_Session->Settings; }
