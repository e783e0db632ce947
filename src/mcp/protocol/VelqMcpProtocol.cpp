/*
 * Carries the line-based JSON messages of the MCP link and builds their contents. The pipe stream
 * cuts received bytes into lines at LF and sends lines with a time limit, using the socket
 * descriptor directly for writing. The message functions turn record lists into JSON objects, wrap
 * them with the request id as a result or an error, and read parameters back out of requests. List
 * results share one shape, an object with an "items" array, which GetItemsText unpacks on the
 * receiving side. The stream keeps its unread bytes between calls; the message functions hold no
 * state.
 */
#include "VelqMcpProtocol.h"

#include "core/DelimitedText.h"
#include "core/TickCount.h"

#include <QElapsedTimer>
#include <QLocalSocket>

#include <cerrno>
#include <cxxabi.h>
#include <typeinfo>
#include <limits>
#include <poll.h>
#include <sys/socket.h>

QString McpExceptionClassName(const std::exception &e)
{
    const char *szMangled = typeid(e).name();
    int nStatus = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the raw type name is returned instead.
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(szMangled, nullptr, nullptr, &nStatus), std::free);
    return QString::fromUtf8(nStatus == 0 && demangled ? demangled.get() : szMangled);
}

QString McpExceptionMessage(const std::exception &e)
{
    // A Velq error hands over its own message text; for other exceptions the bytes of what() are
    // taken as UTF-8.
    const auto *velqError = dynamic_cast<const EVelqError *>(&e);
    return velqError ? velqError->Message() : QString::fromUtf8(e.what());
}

// --- Pipe stream -------------------------------------------------------------

TVelqMcpPipeStream::TVelqMcpPipeStream(QLocalSocket &hPipe, qsizetype nMaxLineLength)
    : m_hPipe(hPipe), m_nMaxLineLength(nMaxLineLength)
{
    m_xbBuffer.reserve(65536);
}

// Searches the buffer for LF and reads more only when there is none. nTimeout limits the silence
// between arrivals, not the whole call, since received bytes restart the clock. After a timeout
// the partial line stays buffered and the next call goes on with it. A line over the limit also
// stays there, so later calls fail the same way.
bool TVelqMcpPipeStream::ReadLineBytes(QByteArray &xbLine, quint32 nTimeout)
{
    xbLine.clear();
    m_bLineTooLong = false;
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        // m_nScanned counts the bytes already known to hold no LF, so a long line arriving in many
        // pieces is not searched from the start each time. It goes back to 0 once a line is
        // removed.
        const qsizetype nLf = m_xbBuffer.indexOf('\n', m_nScanned);
        if (nLf >= 0) {
            // The limit counts the bytes before the LF, any CR included: with a limit of 10, an LF
            // at index 10 passes and one at index 11 does not.
            if (nLf > m_nMaxLineLength) {
                m_bLineTooLong = true;
                return false;
            }
            qsizetype nEnd = nLf;
            // Every CR directly before the LF is dropped, so "abc\r\r\n" gives "abc"; a CR inside
            // the line stays.
            while (nEnd > 0 && m_xbBuffer[nEnd - 1] == '\r')
                --nEnd;
            xbLine = m_xbBuffer.left(nEnd);
            m_xbBuffer.remove(0, nLf + 1);
            m_nScanned = 0;
            return true;
        }
        m_nScanned = m_xbBuffer.size();
        // Stops an endless line without LF from filling memory; it must be checked before more
        // bytes are read.
        if (m_nScanned > m_nMaxLineLength) {
            m_bLineTooLong = true;
            return false;
        }
        // Buffered socket data is taken before the state is looked at, so lines that arrived just
        // before a disconnect are still delivered.
        if (m_hPipe.bytesAvailable() > 0) {
            m_xbBuffer.append(m_hPipe.readAll());
            idle.restart();
            continue;
        }
        if (m_hPipe.state() != QLocalSocket::ConnectedState)
            return false;
        const qint64 nLeft = static_cast<qint64>(nTimeout) - idle.elapsed();
        if (nLeft <= 0)
            return false;
        // A timeout above 2147483647 ms would turn negative as an int, and Qt waits without limit
        // on a negative value. The loop comes round again if time is left.
        const int nWait = static_cast<int>(std::min<qint64>(nLeft, std::numeric_limits<int>::max()));
        if (!m_hPipe.waitForReadyRead(nWait) && m_hPipe.bytesAvailable() <= 0) {
            // A failed wait with the link up and time remaining is not final, so the loop tries
            // again.
            if (m_hPipe.state() != QLocalSocket::ConnectedState || idle.elapsed() >= nTimeout)
                return false;
        }
    }
}

bool TVelqMcpPipeStream::ReadLine(QString &sLine, quint32 nTimeout)
{
    // The text is empty after a failure, but also for an empty line; only the return value tells
    // them apart.
    QByteArray xbLine;
    const bool bRead = ReadLineBytes(xbLine, nTimeout);
    sLine = QString::fromUtf8(xbLine);
    return bRead;
}

void TVelqMcpPipeStream::WriteLine(const QString &sLine)
{
    WriteLineBytes(sLine.toUtf8());
}

static void RaiseWriteError(int nCode)
{
    throw EVelqMcpPipeError(QStringLiteral("名前付きパイプへの書き込みに失敗しました。(エラーコード: %1)").arg(nCode));
}

void TVelqMcpPipeStream::WriteLineBytes(const QByteArray &xbLine)
{
    // Written on the descriptor itself: an answer still goes out after the
    // reading half was shut down, and a peer that stopped reading costs at
    // most kWriteTimeout.
    const int fd = static_cast<int>(m_hPipe.socketDescriptor());
    if (fd < 0)
        RaiseWriteError(EBADF);
    QByteArray data = xbLine;
    // The LF is the end mark ReadLineBytes looks for, so the line itself must not contain one.
    // Text from ToJson meets this, as line breaks are escaped there.
    data.append('\n');
    const char *p = data.constData();
    qsizetype nLeft = data.size();
    QElapsedTimer timer;
    timer.start();
    while (nLeft > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error code instead of a SIGPIPE that would end
        // the process. MSG_DONTWAIT returns at once when the socket buffer is full, which leaves
        // the waiting to poll below.
        const ssize_t n = ::send(fd, p, static_cast<size_t>(nLeft), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            nLeft -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            RaiseWriteError(errno);
        // The timer is not restarted after partial progress, so the waits for one line together
        // share a single kWriteTimeout.
        const qint64 nWait = kWriteTimeout - timer.elapsed();
        if (nWait <= 0)
            RaiseWriteError(ETIMEDOUT);
        pollfd pfd { fd, POLLOUT, 0 };
        // A poll that times out or reports a broken link needs no handling here: the next send or
        // the time check raises the right error.
        if (::poll(&pfd, 1, static_cast<int>(nWait)) < 0 && errno != EINTR)
            RaiseWriteError(errno);
    }
}

// --- Records -----------------------------------------------------------------

QString TVelqMcpForeignKeyInfo::GetKey() const
{
    // U+0001 separates the parts so that neighbouring names cannot run together into the same key.
    // Column lists and rules are not part of the key, so two constraints differing only in those
    // count as equal.
    const QChar sep(0x0001);
    return Name + sep + PkSchemaName + QLatin1Char('.') + PkTableName + sep + FkSchemaName + QLatin1Char('.')
        + FkTableName;
}

bool TVelqMcpForeignKeyInfoList::ContainsKey(const QString &sKey) const
{
    // The comparison is exact, letter case included.
    for (const auto &fk : *this)
        if (fk->GetKey() == sKey)
            return true;
    return false;
}

// --- Messages ----------------------------------------------------------------

static const TMcpJson *FindParam(const TMcpJson &JsonRequest, const QString &sParamName)
{
    // A request without "params" yields a null value here, which is no object, so the getters
    // below fall back to their defaults. The returned pointer points into the request and lasts
    // only as long as it does.
    const TMcpJson &params = JsonRequest[QStringLiteral("params")];
    return params.IsObject() ? params.Find(sParamName) : nullptr;
}

QString TVelqMcpMessage::GetParamString(const TMcpJson &JsonRequest, const QString &sParamName)
{
    const TMcpJson *p = FindParam(JsonRequest, sParamName);
    return p ? p->ToString() : QString();
}

int TVelqMcpMessage::GetParamInteger(const TMcpJson &JsonRequest, const QString &sParamName, int nDefault)
{
    const TMcpJson *p = FindParam(JsonRequest, sParamName);
    // The bounds make the cast lossless: 3000000000 does not fit an int and gives nDefault, as a
    // fractional number does.
    return p ? static_cast<int>(p->ToInteger(nDefault, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
             : nDefault;
}

bool TVelqMcpMessage::GetParamBoolean(const TMcpJson &JsonRequest, const QString &sParamName, bool bDefault)
{
    const TMcpJson *p = FindParam(JsonRequest, sParamName);
    return p ? p->ToBool(bDefault) : bDefault;
}

// Gives a line such as {"id":7,"result":{...}} without the LF, which WriteLine adds.
QString TVelqMcpMessage::GetResultText(int nId, const TMcpJson &JsonResult)
{
    TMcpJson line = TMcpJson::Object();
    line.Insert(QStringLiteral("id"), nId);
    line.Insert(QStringLiteral("result"), JsonResult);
    return line.ToJson();
}

QString TVelqMcpMessage::GetErrorText(int nId, const QString &sMessage)
{
    // The message is nested one level down, as in {"id":7,"error":{"message":"..."}}; the "error"
    // member in place of "result" marks the failure.
    TMcpJson error = TMcpJson::Object();
    error.Insert(QStringLiteral("message"), sMessage);
    TMcpJson line = TMcpJson::Object();
    line.Insert(QStringLiteral("id"), nId);
    line.Insert(QStringLiteral("error"), std::move(error));
    return line.ToJson();
}

TMcpJson TVelqMcpMessage::CreateStringJson(const QString &sFieldName, const QString &sValue)
{
    TMcpJson json = TMcpJson::Object();
    json.Insert(sFieldName, sValue);
    return json;
}

// The shared {"items":[...]} wrapper of the list results; the array is moved in to spare a copy of
// the whole tree.
static TMcpJson ItemsJson(TMcpJson items)
{
    TMcpJson json = TMcpJson::Object();
    json.Insert(QStringLiteral("items"), std::move(items));
    return json;
}

TMcpJson TVelqMcpMessage::CreateStringArrayJson(const QStringList &ssList)
{
    return ItemsJson(TMcpJson(ssList));
}

TMcpJson TVelqMcpMessage::CreateConnectionArrayJson(const QStringList &ssNames, const QStringList &ssConnectionStrings)
{
    TMcpJson items = TMcpJson::Array();
    for (qsizetype i = 0; i < ssNames.size(); ++i) {
        TMcpJson item = TMcpJson::Object();
        item.Insert(QStringLiteral("name"), ssNames[i]);
        // The names set the length: with three names and two connection strings the third item
        // gets an empty string, and surplus strings are ignored.
        item.Insert(QStringLiteral("connectionString"), i < ssConnectionStrings.size() ? ssConnectionStrings[i] : QString());
        items.Append(std::move(item));
    }
    return ItemsJson(std::move(items));
}

TMcpJson TVelqMcpMessage::CreateTableArrayJson(const TVelqMcpTableInfoList &lstTables)
{
    TMcpJson items = TMcpJson::Array();
    for (const auto &t : lstTables) {
        // Members are written in the order of these inserts, so moving a line changes the text
        // peers receive.
        TMcpJson item = TMcpJson::Object();
        item.Insert(QStringLiteral("name"), t->Name);
        item.Insert(QStringLiteral("schemaName"), t->SchemaName);
        item.Insert(QStringLiteral("objectType"), t->ObjectType);
        item.Insert(QStringLiteral("comment"), t->Comment);
        items.Append(std::move(item));
    }
    return ItemsJson(std::move(items));
}

TMcpJson TVelqMcpMessage::CreateColumnArrayJson(const TVelqMcpColumnInfoList &lstColumns)
{
    TMcpJson items = TMcpJson::Array();
    for (const auto &c : lstColumns) {
        TMcpJson item = TMcpJson::Object();
        item.Insert(QStringLiteral("name"), c->Name);
        item.Insert(QStringLiteral("dataType"), c->DataType);
        item.Insert(QStringLiteral("notNull"), c->NotNull);
        item.Insert(QStringLiteral("defaultValue"), c->DefaultValue);
        item.Insert(QStringLiteral("isVirtualColumn"), c->IsVirtualColumn);
        // Written for ordinary columns as well, so each item has the same members.
        item.Insert(QStringLiteral("virtualColumnDef"), c->VirtualColumnDef);
        item.Insert(QStringLiteral("isPrimaryKey"), c->IsPrimaryKey);
        item.Insert(QStringLiteral("comment"), c->Comment);
        items.Append(std::move(item));
    }
    return ItemsJson(std::move(items));
}

TMcpJson TVelqMcpMessage::CreateIndexArrayJson(const TVelqMcpIndexInfoList &lstIndexes)
{
    TMcpJson items = TMcpJson::Array();
    for (const auto &ix : lstIndexes) {
        TMcpJson item = TMcpJson::Object();
        item.Insert(QStringLiteral("name"), ix->Name);
        item.Insert(QStringLiteral("isPrimaryKey"), ix->IsPrimaryKey);
        item.Insert(QStringLiteral("isUnique"), ix->IsUnique);
        item.Insert(QStringLiteral("isUniqueConstraint"), ix->IsUniqueConstraint);
        item.Insert(QStringLiteral("option"), ix->Option);
        // A fresh array per index; an index without columns gets an empty array rather than no
        // member.
        TMcpJson columns = TMcpJson::Array();
        for (const auto &col : ix->Columns()) {
            TMcpJson c = TMcpJson::Object();
            c.Insert(QStringLiteral("name"), col->Name);
            c.Insert(QStringLiteral("descending"), col->Descending);
            c.Insert(QStringLiteral("isInclude"), col->IsInclude);
            columns.Append(std::move(c));
        }
        item.Insert(QStringLiteral("columns"), std::move(columns));
        items.Append(std::move(item));
    }
    return ItemsJson(std::move(items));
}

static TMcpJson ColumnArray(const QString &sColumns)
{
    QStringList ss = ReadDelimitedText(sColumns, QLatin1Char(','), true);
    // Trimming removes the blanks around each name, so "ID, CODE" is sent as "ID" and "CODE".
    for (QString &s : ss)
        s = s.trimmed();
    return TMcpJson(ss);
}

TMcpJson TVelqMcpMessage::CreateForeignKeyArrayJson(const TVelqMcpForeignKeyInfoList &lstForeignKeys)
{
    TMcpJson items = TMcpJson::Array();
    for (const auto &fk : lstForeignKeys) {
        TMcpJson item = TMcpJson::Object();
        item.Insert(QStringLiteral("name"), fk->Name);
        item.Insert(QStringLiteral("pkSchemaName"), fk->PkSchemaName);
        item.Insert(QStringLiteral("pkTableName"), fk->PkTableName);
        item.Insert(QStringLiteral("pkColumns"), ColumnArray(fk->PkColumns));
        item.Insert(QStringLiteral("fkSchemaName"), fk->FkSchemaName);
        item.Insert(QStringLiteral("fkTableName"), fk->FkTableName);
        item.Insert(QStringLiteral("fkColumns"), ColumnArray(fk->FkColumns));
        item.Insert(QStringLiteral("deleteRule"), fk->DeleteRule);
        item.Insert(QStringLiteral("updateRule"), fk->UpdateRule);
        items.Append(std::move(item));
    }
    return ItemsJson(std::move(items));
}

static TMcpJson ExplainNodesJson(const TVelqMcpRecordList<TVelqMcpExplainNode> &nodes)
{
    TMcpJson items = TMcpJson::Array();
    for (const auto &node : nodes) {
        TMcpJson item = TMcpJson::Object();
        item.Insert(QStringLiteral("text"), node->Text);
        // Leaves get no "children" member, so a reader must take its absence as none. Each tree
        // level adds an object and an array, two of the kMaxDepth levels the parser accepts.
        if (node->Children().Count() > 0)
            item.Insert(QStringLiteral("children"), ExplainNodesJson(node->Children()));
        items.Append(std::move(item));
    }
    return items;
}

TMcpJson TVelqMcpMessage::CreateExplainArrayJson(const TVelqMcpExplainNodeList &lstNodes)
{
    return ItemsJson(ExplainNodesJson(lstNodes));
}

TMcpJson TVelqMcpMessage::CreateConnectionInfoJson(const TVelqMcpConnectionInfo &ConnectionInfo)
{
    TMcpJson json = TMcpJson::Object();
    json.Insert(QStringLiteral("name"), ConnectionInfo.Name);
    json.Insert(QStringLiteral("dbms"), ConnectionInfo.Dbms);
    json.Insert(QStringLiteral("version"), ConnectionInfo.Version);
    json.Insert(QStringLiteral("currentSchema"), ConnectionInfo.CurrentSchema);
    return json;
}

TMcpJson TVelqMcpMessage::CreateSqlErrorJson(const TVelqMcpSqlErrorInfo &SqlErrorInfo)
{
    TMcpJson json = TMcpJson::Object();
    // The other members are written whatever this flag says.
    json.Insert(QStringLiteral("hasError"), SqlErrorInfo.HasError);
    json.Insert(QStringLiteral("errorMessage"), SqlErrorInfo.ErrorMessage);
    json.Insert(QStringLiteral("sql"), SqlErrorInfo.Sql);
    json.Insert(QStringLiteral("caption"), SqlErrorInfo.Caption);
    return json;
}

TMcpJson TVelqMcpMessage::CreateRequestJson(int nId, const QString &sMethod, const TMcpJson &JsonParams, quint32 nTimeout)
{
    TMcpJson json = TMcpJson::Object();
    json.Insert(QStringLiteral("id"), nId);
    json.Insert(QStringLiteral("method"), sMethod);
    // 0 means no timeout was given, and the member is then left out rather than sent as 0.
    if (nTimeout != 0)
        json.Insert(QStringLiteral("timeout"), nTimeout);
    // Null parameters become an empty object, so "params" is present in each request built here.
    json.Insert(QStringLiteral("params"), JsonParams.IsNull() ? TMcpJson::Object() : JsonParams);
    return json;
}

QString TVelqMcpMessage::GetItemsText(const TMcpJson &JsonResult)
{
    const TMcpJson *items = JsonResult.Find(QStringLiteral("items"));
    // A result without "items" reads as an empty array, so the caller gets valid JSON text either
    // way.
    return items ? items->ToJson() : QStringLiteral("[]");
}

QString TVelqMcpMessage::GetStringValue(const TMcpJson &JsonResult, const QString &sFieldName)
{
    // A missing field goes through the null value of operator[] and reads as empty, the same as a
    // field holding an empty text.
    return JsonResult[sFieldName].ToString();
}
