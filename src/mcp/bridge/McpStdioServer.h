#pragma once

#include "VelqMcpToolCatalog.h"
#include "mcp/protocol/McpJson.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Queue of the session's outgoing messages, as a tool sees it.
class TMCPResponseQueue
{
public:
    virtual ~TMCPResponseQueue() = default;
    virtual void SendNotification(const QString &sMethod) = 0;
};

// One tool of the server: what the tool list shows and what a call runs.
// A Disabled tool is left out of the list but still served by name.
class TMCPTool
{
public:
    using TExecute = std::function<QString(const TMcpJson &Arguments, TMCPResponseQueue *ResponseQueue)>;

    TMCPTool(const TVelqMcpToolInfo &Info, TExecute Execute);

    const QString &Name() const { return m_sName; }
    const std::vector<TVelqMcpToolParam> &Params() const { return m_Params; }
    // {"name", "description", "inputSchema"} of the tool list.
    TMcpJson CreateListEntry() const;
    QString Execute(const TMcpJson &Arguments, TMCPResponseQueue *ResponseQueue) const
    {
        return m_Execute(Arguments, ResponseQueue);
    }

    std::atomic<bool> Disabled { false };

private:
    QString m_sName;
    QString m_sDescription;
    std::vector<TVelqMcpToolParam> m_Params;
    TExecute m_Execute;
};

// The registered tools, in order.
class TMCPToolsConfig
{
public:
    TMCPTool &Register(const TVelqMcpToolInfo &Info, TMCPTool::TExecute Execute);
    TMCPTool *Find(const QString &sName) const;
    const std::vector<std::unique_ptr<TMCPTool>> &Tools() const { return m_Tools; }

private:
    std::vector<std::unique_ptr<TMCPTool>> m_Tools;
};

struct TMCPServerInfo
{
    QString Name;
    QString Version;
    QString Description;
    bool bToolsListChanged = false;
};

// MCP over standard input and output: JSON-RPC 2.0, one message a line,
// written as plain ASCII. initialize, ping and tools/list are answered at
// once by the reading thread; tool calls run one at a time on a worker.
class TMcpStdioServer : private TMCPResponseQueue
{
public:
    static constexpr qsizetype kMaxLineLength = 64 * 1024 * 1024;

    TMcpStdioServer(int fdIn = 0, int fdOut = 1);
    ~TMcpStdioServer() override;
    TMcpStdioServer(const TMcpStdioServer &) = delete;
    TMcpStdioServer &operator=(const TMcpStdioServer &) = delete;

    TMCPServerInfo &ServerInfo() { return m_Info; }
    TMCPToolsConfig &ToolsConfig() { return m_Tools; }

    // Serves until the input ends; tool calls already received are answered
    // before it returns.
    void StartServerAndWait();

    static const QStringList &SupportedProtocolVersions();

private:
    struct TToolCall
    {
        TMcpJson Id;
        TMCPTool *Tool = nullptr;
        TMcpJson Arguments;
    };

    void SendNotification(const QString &sMethod) override;
    void HandleLine(const QByteArray &xbLine);
    void HandleRequest(const TMcpJson &Message);
    TMcpJson InitializeResult(const TMcpJson &Params) const;
    TMcpJson ToolsListResult() const;
    // The argument error of a call, empty when the arguments fit the tool.
    static QString CheckArguments(const TMCPTool &Tool, const TMcpJson &Arguments);
    void RunToolCalls();
    void SendResult(const TMcpJson &Id, TMcpJson Result);
    void SendError(const TMcpJson &Id, int nCode, const QString &sMessage);
    void Send(const TMcpJson &Message);

    int m_fdIn;
    int m_fdOut;
    TMCPServerInfo m_Info;
    TMCPToolsConfig m_Tools;

    std::mutex m_OutputLock;
    bool m_bOutputBroken = false;

    std::mutex m_CallsLock;
    std::condition_variable m_CallsChanged;
    std::deque<TToolCall> m_Calls;
    bool m_bInputEnded = false;
    std::thread m_Worker;
};
