/*
 * Serves JSON-RPC requests over two file descriptors with two threads. The reading thread cuts the
 * input into lines, parses them and either answers at once or, for a tool call that passes the
 * checks, puts it in m_Calls. The worker takes calls from that queue in order, runs the tool and
 * sends its text or its error as the result. m_CallsLock guards the queue and the end-of-input
 * flag; m_OutputLock keeps the answers of both threads from mixing within a line. Tools have to be
 * registered before StartServerAndWait, because the tool list has no lock.
 */
#include "McpStdioServer.h"

#include "mcp/protocol/VelqMcpProtocol.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Codes fixed by JSON-RPC 2.0; clients tell failures apart by them, so the values must not change.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

const char *TypeName(TMcpParamType Type)
{
    switch (Type) {
    case mptString:
        return "string";
    case mptInteger:
        return "integer";
    case mptBoolean:
        return "boolean";
    }
    return "string";
}

// Converts nothing: the text "5" does not fit an integer parameter. A type outside the enumeration
// fits no value.
bool FitsType(const TMcpJson &Value, TMcpParamType Type)
{
    switch (Type) {
    case mptString:
        return Value.IsString();
    case mptInteger:
        // The first argument of ToInteger is its fallback. Reads with fallbacks 0 and 1 agree only
        // if neither was used: 5 reads as 5 twice and fits, while a number for which ToInteger
        // falls back gives 0 and 1 and is refused. One read alone could not tell a fallback of 0
        // from a real 0.
        return Value.IsNumber()
            && Value.ToInteger(0, -2147483648LL, 2147483647LL) == Value.ToInteger(1, -2147483648LL, 2147483647LL);
    case mptBoolean:
        return Value.IsBool();
    }
    return false;
}

// Id is the client's own value, sent back so that it can match the answer to its request; it is
// null where no id could be read.
TMcpJson Envelope(const TMcpJson &Id)
{
    TMcpJson message = TMcpJson::Object();
    message.Insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    message.Insert(QStringLiteral("id"), Id);
    return message;
}

} // namespace

// --- Tools -------------------------------------------------------------------

TMCPTool::TMCPTool(const TVelqMcpToolInfo &Info, TExecute Execute)
    : m_sName(QString::fromLatin1(Info.szName)),
      m_sDescription(QString::fromUtf8(reinterpret_cast<const char *>(Info.szDescription))),
      m_Params(Info.Params),
      m_Execute(std::move(Execute))
{
}

// Turns the parameter table into a JSON schema. Every parameter is also listed as required, in
// agreement with CheckArguments, which refuses a call that lacks one.
TMcpJson TMCPTool::CreateListEntry() const
{
    TMcpJson properties = TMcpJson::Object();
    QStringList ssRequired;
    for (const TVelqMcpToolParam &p : m_Params) {
        TMcpJson property = TMcpJson::Object();
        property.Insert(QStringLiteral("type"), TypeName(p.Type));
        property.Insert(QStringLiteral("description"), QString::fromUtf8(reinterpret_cast<const char *>(p.szDescription)));
        properties.Insert(QString::fromLatin1(p.szName), std::move(property));
        ssRequired << QString::fromLatin1(p.szName);
    }
    TMcpJson schema = TMcpJson::Object();
    schema.Insert(QStringLiteral("type"), QStringLiteral("object"));
    schema.Insert(QStringLiteral("properties"), std::move(properties));
    schema.Insert(QStringLiteral("required"), TMcpJson(ssRequired));
    TMcpJson entry = TMcpJson::Object();
    entry.Insert(QStringLiteral("name"), m_sName);
    entry.Insert(QStringLiteral("description"), m_sDescription);
    entry.Insert(QStringLiteral("inputSchema"), std::move(schema));
    return entry;
}

// The tool lives behind a unique_ptr, so the returned reference and the pointers from Find stay
// valid when later registrations make the vector grow.
TMCPTool &TMCPToolsConfig::Register(const TVelqMcpToolInfo &Info, TMCPTool::TExecute Execute)
{
    m_Tools.push_back(std::make_unique<TMCPTool>(Info, std::move(Execute)));
    return *m_Tools.back();
}

// Compares names exactly; if a name is registered twice, the first one wins.
TMCPTool *TMCPToolsConfig::Find(const QString &sName) const
{
    for (const auto &tool : m_Tools)
        if (tool->Name() == sName)
            return tool.get();
    return nullptr;
}

// --- Server ------------------------------------------------------------------

TMcpStdioServer::TMcpStdioServer(int fdIn, int fdOut) : m_fdIn(fdIn), m_fdOut(fdOut) {}

// The flag is set under the lock, so the worker cannot miss it between testing its condition and
// going to sleep. After a normal StartServerAndWait the thread is already joined; a std::thread
// still joinable at its destruction would end the process.
TMcpStdioServer::~TMcpStdioServer()
{
    {
        std::lock_guard lock(m_CallsLock);
        m_bInputEnded = true;
    }
    m_CallsChanged.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
}

// The order matters: InitializeResult offers the last entry to a client that asks for an unlisted
// version, so a newer version belongs at the end.
const QStringList &TMcpStdioServer::SupportedProtocolVersions()
{
    static const QStringList kVersions { QStringLiteral("2024-10-07"), QStringLiteral("2024-11-05"),
                                         QStringLiteral("2025-03-26"), QStringLiteral("2025-06-18"),
                                         QStringLiteral("2025-11-25") };
    return kVersions;
}

void TMcpStdioServer::StartServerAndWait()
{
    m_Worker = std::thread([this] { RunToolCalls(); });
    QByteArray buffer;
    // Bytes of buffer already searched for a line feed. A long line that arrives in many chunks is
    // thus searched once, not from its start after each read.
    qsizetype nScanned = 0;
    bool bDiscarding = false; // inside a line that passed the bound
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(m_fdIn, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the input; a read error other than an interruption ends the session
        // in the same way.
        if (n <= 0)
            break;
        buffer.append(chunk, n);
        for (;;) {
            const qsizetype nLf = buffer.indexOf('\n', nScanned);
            if (nLf < 0) {
                nScanned = buffer.size();
                // No line feed yet and more than 64 MiB held: the error goes out once, then the
                // rest of the line is dropped chunk by chunk, so the buffer stays bounded however
                // long the line is.
                if (!bDiscarding && buffer.size() > kMaxLineLength) {
                    SendError(TMcpJson(), kInvalidRequest, QStringLiteral("Invalid Request: message too large"));
                    bDiscarding = true;
                }
                if (bDiscarding) {
                    buffer.clear();
                    nScanned = 0;
                }
                break;
            }
            const QByteArray line = buffer.left(nLf);
            buffer.remove(0, nLf + 1);
            // The bytes behind the removed line have not been searched yet; one chunk can hold
            // several lines.
            nScanned = 0;
            if (bDiscarding)
                bDiscarding = false; // the end of the dropped line
            else
                HandleLine(line);
        }
    }
    {
        // From here the worker empties the queue and ends, and the join holds this method back
        // until then. The flag is never set back, so one server object serves one run.
        std::lock_guard lock(m_CallsLock);
        m_bInputEnded = true;
    }
    m_CallsChanged.notify_all();
    m_Worker.join();
}

void TMcpStdioServer::HandleLine(const QByteArray &xbLine)
{
    if (xbLine.trimmed().isEmpty())
        return;
    // Catches a long line whose end arrives in the very chunk that passes the bound of 67108864
    // bytes: with 67108800 held and a line feed 100 bytes into the next chunk, the reader finds
    // the line feed before it tests the size.
    if (xbLine.size() > kMaxLineLength)
        return SendError(TMcpJson(), kInvalidRequest, QStringLiteral("Invalid Request: message too large"));
    TMcpJson message;
    QString sError;
    if (!TMcpJson::TryParse(xbLine, message, &sError))
        return SendError(TMcpJson(), kParseError, QStringLiteral("Parse error: ") + sError);
    if (!message.IsObject())
        return SendError(TMcpJson(), kInvalidRequest, QStringLiteral("Invalid Request"));
    HandleRequest(message);
}

void TMcpStdioServer::HandleRequest(const TMcpJson &Message)
{
    // Presence decides, not the value: a request whose id is null is still answered.
    const TMcpJson *id = Message.Find(QStringLiteral("id"));
    const TMcpJson &method = Message[QStringLiteral("method")];
    if (!method.IsString()) {
        // Answers of the client to requests of ours: none are sent.
        if (id && (Message.Contains(QStringLiteral("result")) || Message.Contains(QStringLiteral("error"))))
            return;
        return SendError(id ? *id : TMcpJson(), kInvalidRequest, QStringLiteral("Invalid Request"));
    }
    // This also covers a tools/call without an id, whose tool is not run.
    if (!id)
        return; // a notification: nothing to answer
    const QString sMethod = method.ToString();
    const TMcpJson &params = Message[QStringLiteral("params")];
    if (sMethod == QLatin1String("initialize"))
        return SendResult(*id, InitializeResult(params));
    if (sMethod == QLatin1String("ping"))
        return SendResult(*id, TMcpJson::Object());
    if (sMethod == QLatin1String("tools/list"))
        return SendResult(*id, ToolsListResult());
    if (sMethod != QLatin1String("tools/call"))
        return SendError(*id, kMethodNotFound, QStringLiteral("Method not found: ") + sMethod);

    const QString sName = params[QStringLiteral("name")].ToString();
    TMCPTool *tool = m_Tools.Find(sName);
    if (!tool)
        return SendError(*id, kInvalidParams, QStringLiteral("Tool [%1] not found").arg(sName));
    const TMcpJson *arguments = params.Find(QStringLiteral("arguments"));
    // Missing and null arguments both become {}, so a tool without parameters can be called
    // without them.
    const TMcpJson args = arguments && !arguments->IsNull() ? *arguments : TMcpJson::Object();
    // Checked before queuing, so a bad call is refused at once even while an earlier one is
    // running. Answers can therefore leave in another order than the requests came.
    if (const QString s = CheckArguments(*tool, args); !s.isEmpty())
        return SendError(*id, kInvalidParams, s);
    {
        std::lock_guard lock(m_CallsLock);
        // The raw tool pointer stays good because the configuration owns the tools and offers no
        // way to remove one.
        m_Calls.push_back({ *id, tool, args });
    }
    m_CallsChanged.notify_all();
}

TMcpJson TMcpStdioServer::InitializeResult(const TMcpJson &Params) const
{
    const QString sAsked = Params[QStringLiteral("protocolVersion")].ToString();
    const QStringList &versions = SupportedProtocolVersions();
    TMcpJson tools = TMcpJson::Object();
    tools.Insert(QStringLiteral("listChanged"), m_Info.bToolsListChanged);
    TMcpJson capabilities = TMcpJson::Object();
    capabilities.Insert(QStringLiteral("tools"), std::move(tools));
    TMcpJson serverInfo = TMcpJson::Object();
    serverInfo.Insert(QStringLiteral("name"), m_Info.Name);
    serverInfo.Insert(QStringLiteral("version"), m_Info.Version);
    serverInfo.Insert(QStringLiteral("description"), m_Info.Description);
    TMcpJson result = TMcpJson::Object();
    // For example, "2025-03-26" is echoed, while "2023-01-01" is answered with "2025-11-25".
    result.Insert(QStringLiteral("protocolVersion"), versions.contains(sAsked) ? sAsked : versions.last());
    result.Insert(QStringLiteral("capabilities"), std::move(capabilities));
    result.Insert(QStringLiteral("serverInfo"), std::move(serverInfo));
    return result;
}

TMcpJson TMcpStdioServer::ToolsListResult() const
{
    TMcpJson list = TMcpJson::Array();
    // Disabled is atomic because velq_activate clears it on the worker while this loop may be
    // running on the reading thread.
    for (const auto &tool : m_Tools.Tools())
        if (!tool->Disabled)
            list.Append(tool->CreateListEntry());
    TMcpJson result = TMcpJson::Object();
    result.Insert(QStringLiteral("tools"), std::move(list));
    return result;
}

QString TMcpStdioServer::CheckArguments(const TMCPTool &Tool, const TMcpJson &Arguments)
{
    if (!Arguments.IsObject())
        return QStringLiteral("Invalid arguments for tool [%1]: an object is expected").arg(Tool.Name());
    // Reports the first misfit in the order of the parameters. Arguments the tool does not declare
    // are ignored.
    for (const TVelqMcpToolParam &p : Tool.Params()) {
        const QString sName = QString::fromLatin1(p.szName);
        const TMcpJson *value = Arguments.Find(sName);
        if (!value)
            return QStringLiteral("Missing required argument [%1] of tool [%2]").arg(sName, Tool.Name());
        if (!FitsType(*value, p.Type))
            return QStringLiteral("Argument [%1] of tool [%2] must be of type %3")
                .arg(sName, Tool.Name(), QString::fromLatin1(TypeName(p.Type)));
    }
    return QString();
}

void TMcpStdioServer::RunToolCalls()
{
    for (;;) {
        TToolCall call;
        {
            std::unique_lock lock(m_CallsLock);
            // Wakes for a call or for the end of the input. The queue is tested first afterwards,
            // so calls still waiting at the end are run before the thread returns.
            m_CallsChanged.wait(lock, [this] { return !m_Calls.empty() || m_bInputEnded; });
            if (m_Calls.empty())
                return;
            call = std::move(m_Calls.front());
            m_Calls.pop_front();
        }
        // The lock is released by now, so the reader can queue more calls while the tool runs.
        QString sText;
        bool bError = false;
        try {
            sText = call.Tool->Execute(call.Arguments, this);
        } catch (const std::exception &e) {
            // A failed tool gives a normal result marked isError, not a JSON-RPC error. Its
            // exception has to derive from std::exception to become an answer here.
            bError = true;
            sText = QStringLiteral("Tool call Error class: \"%1\" - message: \"%2\"").arg(McpExceptionClassName(e), McpExceptionMessage(e));
        }
        TMcpJson content = TMcpJson::Object();
        content.Insert(QStringLiteral("type"), QStringLiteral("text"));
        content.Insert(QStringLiteral("text"), sText);
        TMcpJson contents = TMcpJson::Array();
        contents.Append(std::move(content));
        TMcpJson result = TMcpJson::Object();
        result.Insert(QStringLiteral("content"), std::move(contents));
        result.Insert(QStringLiteral("isError"), bError);
        SendResult(call.Id, std::move(result));
    }
}

// Carries no id, hence no Envelope. A tool calls it while it runs, so the notification leaves
// before that call's own result.
void TMcpStdioServer::SendNotification(const QString &sMethod)
{
    TMcpJson message = TMcpJson::Object();
    message.Insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    message.Insert(QStringLiteral("method"), sMethod);
    Send(message);
}

void TMcpStdioServer::SendResult(const TMcpJson &Id, TMcpJson Result)
{
    TMcpJson message = Envelope(Id);
    message.Insert(QStringLiteral("result"), std::move(Result));
    Send(message);
}

void TMcpStdioServer::SendError(const TMcpJson &Id, int nCode, const QString &sMessage)
{
    TMcpJson error = TMcpJson::Object();
    error.Insert(QStringLiteral("code"), nCode);
    error.Insert(QStringLiteral("message"), sMessage);
    TMcpJson message = Envelope(Id);
    message.Insert(QStringLiteral("error"), std::move(error));
    Send(message);
}

// The message is serialised before the lock is taken; the lock is then held until the closing line
// feed is written.
void TMcpStdioServer::Send(const TMcpJson &Message)
{
    QByteArray data = Message.ToJsonBytes();
    data.append('\n');
    std::lock_guard lock(m_OutputLock);
    const char *p = data.constData();
    qsizetype nLeft = data.size();
    while (nLeft > 0 && !m_bOutputBroken) {
        // A write may take only a part: if 65536 of 100000 bytes are accepted, the loop goes on
        // with the other 34464.
        const ssize_t n = ::write(m_fdOut, p, static_cast<size_t>(nLeft));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_bOutputBroken = true; // the client is gone; nothing more can reach it
            break;
        }
        p += n;
        nLeft -= n;
    }
}
