/*
 * Carries one chat request on a worker thread and hands the streamed pieces and the outcome to a
 * handler on the thread that created the object. The conversation or message texts, the progress
 * switch and the handler are to be set before the start. After that only the abort flag and the
 * handler flag are shared without a blocking call, and both are atomic.
 */
#include "ai/AiExecuteThread.h"

#include "core/Logger.h"
#include "core/TickCount.h"

#include "ai/AiHttpClient.h"

// The object deletes itself once the thread has finished, so it has to be created with new; one
// that is never started stays with its creator.
TAiExecuteThread::TAiExecuteThread(const QString &sService, const QString &sApiKey, const QString &sUrl,
                                   const QString &sModel, qint32 nMaxTokens, const QString &sReasoning)
    : m_sService(sService), m_sApiKey(sApiKey), m_sUrl(sUrl), m_sModel(sModel), m_nMaxTokens(nMaxTokens),
      m_sReasoning(sReasoning)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TAiExecuteThread::~TAiExecuteThread()
{
    // The finished signal comes shortly before the thread has really ended, and a QThread must not
    // be destroyed until then.
    wait();
}

void TAiExecuteThread::SetOnExecuteEvent(TAiExecuteEvent Handler)
{
    m_OnExecuteEvent = std::move(Handler);
    // The flag lets the worker ask for a handler without touching the function object, which
    // belongs to the main thread.
    m_bHasHandler.store(bool(m_OnExecuteEvent));
}

void TAiExecuteThread::Report(TAiExecuteEventKind Kind, const QString &sDelta, const TAiServiceResponse &Response)
{
    // The context object lives in the creating thread, so the call runs there. Capturing by
    // reference works only because the worker waits until the call is done; for the same reason
    // this must be called from the worker alone.
    QMetaObject::invokeMethod(
        this,
        [this, Kind, &sDelta, &Response]() {
            // Taken at delivery: a handler cleared meanwhile gets nothing.
            if (const TAiExecuteEvent handler = m_OnExecuteEvent)
                handler(this, this, Kind, sDelta, Response);
        },
        Qt::BlockingQueuedConnection);
}

void TAiExecuteThread::ExecuteProgressEvent(const QString &sDelta, const TAiServiceResponse &Response, bool &bAbort)
{
    const quint32 nNow = GetTickCount();
    // Zero means "not yet set" for both stored ticks, so a real tick of 0 is kept as 1.
    if (m_nFirstResponseTickCount == 0)
        m_nFirstResponseTickCount = nNow == 0 ? 1 : nNow;
    // Tested before the handler, so a request whose handler was cleared can still be stopped.
    if (m_bAbortRequest.load())
        bAbort = true;
    if (!m_bHasHandler.load())
        return;
    // The unsigned difference survives the wrap of the counter: from 4294967290 to 20 it is 26.
    if (m_nLastExecuteEventTickCount != 0 && quint32(nNow - m_nLastExecuteEventTickCount) < kProgressIntervalMs) {
        // With pieces at 0, 20, 40 and 60 ms and quick reports, the first goes out at once and the
        // fourth takes the two held ones along.
        m_sUnsentDelta += sDelta;
        return;
    }
    Report(aeeProgress, m_sUnsentDelta + sDelta, Response);
    m_sUnsentDelta.clear();
    // The pause counts from when the window has taken the report: a window
    // slow to take it would otherwise get the next piece alone at once.
    const quint32 nReported = GetTickCount();
    m_nLastExecuteEventTickCount = nReported == 0 ? 1 : nReported;
    GlobalLogger().WriteDebug(QStringLiteral("Exccute AI Progress Event."));
}

void TAiExecuteThread::run()
{
    TAiServiceResponse response;
    try {
        const std::shared_ptr<TAiService> service = TAiServiceManager::Get(m_sService);
        if (!service)
            throw EAiError(AiSettingErrorText());
        // A conversation handed over is used as it is; the separate system and user texts count
        // only without one.
        if (!m_Messages) {
            m_Messages = std::make_unique<TAiServiceMessages>();
            m_Messages->SetSystemMessage(m_sSystemMessage);
            m_Messages->AddMessage(m_sUserMessage);
        }
        TAiParam param;
        param.m_sApiKey = m_sApiKey;
        param.m_sUrl = m_sUrl;
        param.m_sModel = m_sModel;
        param.m_nMaxTokens = m_nMaxTokens;
        param.m_sReasoning = m_sReasoning;
        m_nFirstResponseTickCount = 0;
        m_sUnsentDelta.clear();
        m_nStartTickCount = GetTickCount();

        TAiExecuteProgressEvent progress;
        if (m_bUseProgress)
            progress = [this](TAiService &, const QString &sDelta, const TAiServiceResponse &Response, bool &bAbort) {
                ExecuteProgressEvent(sDelta, Response, bAbort);
            };
        response = service->Chat(*m_Messages, param, progress);
        const quint32 nNow = GetTickCount();
        // Start at 1000, first piece at 1400 and end at 3000 give a response time of 400 and an
        // elapsed time of 2000.
        response.ElapseTickCount = nNow - m_nStartTickCount;
        // Unstreamed answers have no first piece: the whole wait counts.
        response.ResponseTickCount = m_nFirstResponseTickCount != 0 ? m_nFirstResponseTickCount - m_nStartTickCount
                                                                    : response.ElapseTickCount;

        TLogger &log = GlobalLogger();
        QString sPost = QStringLiteral("Post AI service: ") + m_sService;
        if (!m_sModel.isEmpty())
            sPost += QStringLiteral(" - ") + m_sModel;
        log.Write(sPost);
        if (!m_sUrl.isEmpty())
            log.Write(QStringLiteral("  Base URL: ") + AiUrlForDisplay(m_sUrl));
        log.Write(QStringLiteral("  System message length (char): %1").arg(m_Messages->SystemMessage().size()));
        log.Write(QStringLiteral("  Message history length (char): %1").arg(m_Messages->SummaryMessageLength()));
        log.Write(QStringLiteral("  Input tokens: %1").arg(response.InputTokens));
        log.Write(QStringLiteral("  Output tokens: %1").arg(response.OutputTokens));
        log.Write(QStringLiteral("  Total tokens: %1").arg(response.TotalTokens));
        log.Write(QStringLiteral("  Response time: %1 ms").arg(response.ResponseTickCount));
        log.Write(QStringLiteral("  Elapsed time: %1 ms").arg(response.ElapseTickCount));

        Report(aeeSuccess, QString(), response);
    } catch (const std::exception &e) {
        const auto *pError = dynamic_cast<const EVelqError *>(&e);
        response.ResponseMessage = pError ? pError->Message() : QString::fromUtf8(e.what());
        response.InputTokens = -1;
        response.OutputTokens = -1;
        response.TotalTokens = -1;
        Report(aeeFailure, QString(), response);
    }
    // Released only after the final report, because the handler may still read the conversation
    // through Messages().
    m_Messages.reset();
}
