#pragma once

#include "ai/AiAssistant.h"
#include "ai/AiServiceMessages.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

enum TAiExecuteEventKind
{
    aeeSuccess = 0,
    aeeFailure = 1,
    aeeProgress = 2
};

class TAiExecuteThread;
// Sender and AiExecuteThread are both the thread, so a handler can tell
// whether a report belongs to the request it still waits for.
using TAiExecuteEvent = std::function<void(TAiExecuteThread *Sender, TAiExecuteThread *AiExecuteThread,
                                           TAiExecuteEventKind Kind, const QString &sDelta,
                                           const TAiServiceResponse &Response)>;

// Runs one chat request away from the main thread and reports to the main
// thread, which waits for nothing: every report is a blocking call onto the
// main thread that takes the handler at delivery, so a handler cleared
// meanwhile gets nothing. The thread deletes itself after the final report.
class TAiExecuteThread : public QThread
{
    Q_OBJECT
public:
    TAiExecuteThread(const QString &sService, const QString &sApiKey, const QString &sUrl, const QString &sModel,
                     qint32 nMaxTokens, const QString &sReasoning);
    ~TAiExecuteThread() override;

    const QString &Service() const { return m_sService; }
    const QString &Url() const { return m_sUrl; }
    const QString &Model() const { return m_sModel; }
    qint32 MaxTokens() const { return m_nMaxTokens; }
    const QString &Reasoning() const { return m_sReasoning; }

    // The conversation to continue; the thread takes it over.
    void SetMessages(std::unique_ptr<TAiServiceMessages> Messages) { m_Messages = std::move(Messages); }
    // The conversation while the request runs (the worker's; read it only in
    // a report).
    TAiServiceMessages *Messages() const { return m_Messages.get(); }
    void SetSystemMessage(const QString &sText) { m_sSystemMessage = sText; }
    void SetUserMessage(const QString &sText) { m_sUserMessage = sText; }
    void SetUseProgress(bool bUse) { m_bUseProgress = bUse; }
    bool UseProgress() const { return m_bUseProgress; }
    void SetAbortRequest() { m_bAbortRequest.store(true); }
    bool AbortRequest() const { return m_bAbortRequest.load(); }
    // Set and cleared on the main thread only.
    void SetOnExecuteEvent(TAiExecuteEvent Handler);

    // Shortest gap between two progress reports.
    static constexpr quint32 kProgressIntervalMs = 50;

protected:
    void run() override;

private:
    void ExecuteProgressEvent(const QString &sDelta, const TAiServiceResponse &Response, bool &bAbort);
    void Report(TAiExecuteEventKind Kind, const QString &sDelta, const TAiServiceResponse &Response);

    QString m_sService;
    QString m_sApiKey;
    QString m_sUrl;
    QString m_sModel;
    qint32 m_nMaxTokens;
    QString m_sReasoning;
    std::unique_ptr<TAiServiceMessages> m_Messages;
    QString m_sSystemMessage;
    QString m_sUserMessage;
    bool m_bUseProgress = false;
    std::atomic<bool> m_bAbortRequest { false };
    TAiExecuteEvent m_OnExecuteEvent;
    std::atomic<bool> m_bHasHandler { false };
    quint32 m_nStartTickCount = 0;
    quint32 m_nFirstResponseTickCount = 0;
    quint32 m_nLastExecuteEventTickCount = 0;
    QString m_sUnsentDelta;
};
