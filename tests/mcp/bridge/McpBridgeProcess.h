/*
 * Starts the programs a bridge test needs as child processes and talks to them through their
 * standard streams. TBridgeProcess plays the client: SendLine writes one message per line,
 * ReadMessage takes one line back, and Request pairs the two by id, with Initialize, CallTool and
 * ToolNames built on it. TInstanceProcess starts a program for the bridge to find and waits for
 * its "ready" line. Both classes end their child by closing its standard input, and kill it only
 * when it does not exit in time. The program paths are macros that the build must define.
 */
#pragma once

#include "mcp/protocol/McpJson.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// velqmcp as an MCP client starts it: JSON-RPC lines on its standard input
// and output.
class TBridgeProcess
{
public:
    explicit TBridgeProcess(const QStringList &args = {}, const QString &sProgram = QStringLiteral(VELQMCP_PROGRAM))
    {
        m_Process.start(sProgram, args);
        m_Process.waitForStarted(5000);
    }
    ~TBridgeProcess()
    {
        // End of input is the normal way to stop the bridge. The kill is for a child still running
        // after 5 s, and the second wait collects it before the QProcess member is destroyed.
        m_Process.closeWriteChannel();
        if (!m_Process.waitForFinished(5000))
            m_Process.kill();
        m_Process.waitForFinished(2000);
    }

    void SendLine(const QByteArray &line) { m_Process.write(line + '\n'); }

    // The next message, or null when none comes in time. The limit is
    // generous: a 64 MiB line goes through the pipe in small steps, which
    // takes long on a loaded machine.
    TMcpJson ReadMessage(int nTimeout = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        // canReadLine() turns true only with the line feed, so a long line takes many of these 50
        // ms steps. When time runs out, a partial line stays buffered in the QProcess.
        while (!m_Process.canReadLine() && timer.elapsed() < nTimeout)
            m_Process.waitForReadyRead(50);
        if (!m_Process.canReadLine())
            return TMcpJson();
        QByteArray line = m_Process.readLine();
        line.chop(1);
        // Bytes from 0x80 up are negative as signed char. Both checks only record a failure, and
        // the line is still parsed.
        EXPECT_FALSE(line.contains('\r'));
        for (const char c : line)
            EXPECT_GE(static_cast<signed char>(c), 0) << "non-ASCII output";
        return TMcpJson::Parse(line);
    }

    // Sends a request and returns its answer; notifications that come first
    // are kept in Notifications().
    TMcpJson Request(const QString &sMethod, const TMcpJson &Params = TMcpJson::Object())
    {
        const int nId = ++m_nNextId;
        TMcpJson request = TMcpJson::Object();
        request.Insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
        request.Insert(QStringLiteral("id"), nId);
        request.Insert(QStringLiteral("method"), sMethod);
        request.Insert(QStringLiteral("params"), Params);
        SendLine(request.ToJsonBytes());
        // The limit counts anew for each message, so notifications ahead of the answer extend the
        // total wait. A null message ends the loop and goes to the caller.
        for (;;) {
            TMcpJson message = ReadMessage();
            if (message.IsNull() || message[QStringLiteral("id")] == TMcpJson(nId))
                return message;
            m_Notifications << message[QStringLiteral("method")].ToString();
        }
    }

    void Initialize()
    {
        TMcpJson params = TMcpJson::Object();
        params.Insert(QStringLiteral("protocolVersion"), QStringLiteral("2025-06-18"));
        // The answer is awaited first, because the initialized notification may only follow it in
        // the MCP handshake.
        Request(QStringLiteral("initialize"), params);
        SendLine(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    }

    // The text of a tools/call, with its isError flag.
    QString CallTool(const QString &sName, const TMcpJson &Arguments, bool *pbError = nullptr)
    {
        TMcpJson params = TMcpJson::Object();
        params.Insert(QStringLiteral("name"), sName);
        params.Insert(QStringLiteral("arguments"), Arguments);
        const TMcpJson result = Request(QStringLiteral("tools/call"), params)[QStringLiteral("result")];
        if (pbError)
            *pbError = result[QStringLiteral("isError")].ToBool();
        const auto &content = result[QStringLiteral("content")].Items();
        // An empty content list gives a marker text, so a comparison in a test fails readably and
        // content[0] is not touched.
        return content.empty() ? QStringLiteral("<no content>") : content[0][QStringLiteral("text")].ToString();
    }

    QStringList ToolNames()
    {
        QStringList ss;
        const TMcpJson answer = Request(QStringLiteral("tools/list"));
        for (const TMcpJson &tool : answer[QStringLiteral("result")][QStringLiteral("tools")].Items())
            ss << tool[QStringLiteral("name")].ToString();
        return ss;
    }

    QStringList &Notifications() { return m_Notifications; }
    QProcess &Process() { return m_Process; }

private:
    QProcess m_Process;
    int m_nNextId = 0;
    QStringList m_Notifications;
};

// A running main program stand-in with canned answers.
class TInstanceProcess
{
public:
    TInstanceProcess(const QString &sFixture, const QString &sLog, const QString &sWorkspace, const QString &sCaption,
                     const QStringList &ssMoreArgs = {})
    {
        m_Process.start(QStringLiteral(VELQ_MCP_TEST_INSTANCE),
                        QStringList { QStringLiteral("--fixture=") + sFixture, QStringLiteral("--log=") + sLog,
                                      QStringLiteral("--workspace=") + sWorkspace, QStringLiteral("--caption=") + sCaption }
                            + ssMoreArgs);
        QElapsedTimer timer;
        timer.start();
        while (!m_Process.canReadLine() && timer.elapsed() < 10000)
            m_Process.waitForReadyRead(50);
        // Any other line, or none within 10 s, leaves Ready() false; tests assert it before they
        // use the instance.
        m_bReady = m_Process.readLine() == "ready\n";
    }
    ~TInstanceProcess() { Stop(); }

    bool Ready() const { return m_bReady; }
    quint32 Pid() const { return static_cast<quint32>(m_Process.processId()); }
    // Lets the program run its own exit code. Returns at once when the process has ended, so the
    // destructor may follow Stop() or Kill().
    void Stop()
    {
        if (m_Process.state() == QProcess::NotRunning)
            return;
        m_Process.closeWriteChannel();
        if (!m_Process.waitForFinished(5000))
            m_Process.kill();
        m_Process.waitForFinished(2000);
    }
    // Ends the program as a crash would, without a chance to remove what it left on disk.
    void Kill()
    {
        m_Process.kill();
        m_Process.waitForFinished(5000);
    }

private:
    QProcess m_Process;
    bool m_bReady = false;
};
