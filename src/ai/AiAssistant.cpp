/*
 * Holds what AI providers have in common: the chat wrapper, the batching of embeddings, the
 * provider registry and a runner for external commands. The public Embedding cuts a list of texts
 * into batches and runs each on its own thread through _EmbeddingInternal, which by default
 * spreads the texts over further workers that call the single-text Embedding. Errors travel
 * between threads as text and are thrown again as EAiError where the thread was started. One mutex
 * guards the registry's map.
 */
#include "ai/AiAssistant.h"

#include "ai/AiServiceMessages.h"

#include <QProcess>
#include <QThread>

#include <atomic>
#include <optional>
#include <vector>

QString AiSettingErrorText()
{
    return QStringLiteral("AIアシスタントの設定に誤りがあります。");
}

QString AiUrlSettingErrorText()
{
    return QStringLiteral("AIアシスタントの設定に誤りがあります。(API エンドポイント URL)");
}

QString AiEmbeddingCountErrorText(qint32 nRequested, qint32 nReceived)
{
    return QStringLiteral("埋め込み API の応答件数が不正です。(要求: %1 件, 応答: %2 件)").arg(nRequested).arg(nReceived);
}

TAiServiceResponse TAiService::Chat(TAiServiceMessages &Messages, const TAiParam &Param,
                                    const TAiExecuteProgressEvent &ProgressEvent)
{
    const TAiParam copy = Param;
    TAiServiceResponse response = _ChatInternal(Messages, copy, ProgressEvent);
    Messages.AddMessage(amrAiModel, response.ResponseMessage, response.ResponseInfo);
    return response;
}

TAiServiceResponse TAiService::_ChatInternal(TAiServiceMessages &, const TAiParam &, const TAiExecuteProgressEvent &)
{
    throw EAiError(QStringLiteral("not implements."));
}

TAiEmbeddingVector TAiService::Embedding(const QString &, const TAiParam &)
{
    // A provider that does not override this answers with a single zero, not an error.
    return TAiEmbeddingVector { 0.0f };
}

void TAiService::ListModels(const TAiParam &, QStringList &ssModels)
{
    ssModels.clear();
}

QString TAiService::InitialModel() const
{
    return QString();
}

TAiEmbeddingVectors TAiService::_EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param)
{
    const qsizetype nCount = ssMessages.size();
    TAiEmbeddingVectors result(nCount);
    if (nCount == 0)
        return result;
    if (nCount == 1) {
        result[0] = Embedding(ssMessages[0], Param);
        return result;
    }
    std::vector<std::optional<QString>> errors(nCount);
    std::atomic<qsizetype> nNext { 0 };
    const int nWorkers = int(std::min<qsizetype>(nCount, kMaxEmbeddingWorkers));
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < nWorkers; ++i) {
        workers.emplace_back(QThread::create([&]() {
            // Each worker draws the next index from the shared counter, so no text is taken twice
            // and each slot of result and errors has one writer. With 20 texts, 8 workers start
            // and the first to finish takes the ninth.
            for (qsizetype n = nNext++; n < nCount; n = nNext++) {
                // An exception leaving a thread function would end the program, so only its text
                // is kept.
                try {
                    result[n] = Embedding(ssMessages[n], Param);
                } catch (const EVelqError &e) {
                    errors[n] = e.Message();
                } catch (const std::exception &e) {
                    errors[n] = QString::fromUtf8(e.what());
                }
            }
        }));
        workers.back()->start();
    }
    for (auto &worker : workers)
        worker->wait();
    // The lowest failing index wins, whichever failed first in time. One failure discards the
    // whole batch, though the other texts are still tried.
    for (const auto &error : errors)
        if (error)
            throw EAiError(*error);
    return result;
}

TAiEmbeddingVectors TAiService::Embedding(const QStringList &ssMessages, const TAiParam &Param,
                                          const TAiEmbeddingProgressEvent &ProgressEvent)
{
    const qint32 nTotal = qint32(ssMessages.size());
    TAiEmbeddingVectors result(nTotal);
    bool bAbort = false;
    // 45 texts make batches of 20, 20 and 5, starting at 0, 20 and 40.
    for (qint32 nStart = 0; nStart < nTotal; nStart += kEmbeddingBatchSize) {
        const QStringList batch = ssMessages.mid(nStart, kEmbeddingBatchSize);
        TAiEmbeddingVectors vectors;
        std::optional<QString> error;
        std::unique_ptr<QThread> thread(QThread::create([&]() {
            try {
                vectors = _EmbeddingInternal(batch, Param);
            } catch (const EVelqError &e) {
                error = e.Message();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
        }));
        thread->start();
        // wait returns false after 50 ms, so ProgressEvent runs on the calling thread while the
        // batch works. It keeps reporting nStart, as finished texts count only after the batch.
        while (!thread->wait(50))
            if (ProgressEvent)
                ProgressEvent(*this, nStart, nTotal, bAbort);
        thread.reset();
        if (error)
            throw EAiError(*error);
        // An override of _EmbeddingInternal may return another count, and then vectors could not
        // be matched to their texts by position.
        if (vectors.size() != batch.size())
            throw EAiError(AiEmbeddingCountErrorText(qint32(batch.size()), qint32(vectors.size())));
        for (qsizetype i = 0; i < vectors.size(); ++i)
            result[nStart + i] = vectors[i];
        if (ProgressEvent)
            ProgressEvent(*this, nStart + qint32(batch.size()), nTotal, bAbort);
        // Applies after the last batch too: the vectors already received are dropped with the
        // exception.
        if (bAbort)
            throw EVelqAbort();
    }
    return result;
}

std::mutex TAiServiceManager::s_Mutex;
QHash<QString, std::shared_ptr<TAiService>> TAiServiceManager::s_Services;

void TAiServiceManager::Add(const QString &sAiService, std::shared_ptr<TAiService> AiService)
{
    std::lock_guard lock(s_Mutex);
    // Test and insert share one lock, so two threads cannot both register a name; insert alone
    // would replace the earlier provider.
    if (s_Services.contains(sAiService))
        throw EVelqError(QStringLiteral("Duplicates not allowed: %1").arg(sAiService));
    s_Services.insert(sAiService, std::move(AiService));
}

std::shared_ptr<TAiService> TAiServiceManager::Get(const QString &sAiService)
{
    std::lock_guard lock(s_Mutex);
    // The caller gets its own shared_ptr, so a later Remove or Clear does not destroy a provider
    // in use.
    return s_Services.value(sAiService);
}

void TAiServiceManager::Remove(const QString &sAiService)
{
    std::lock_guard lock(s_Mutex);
    s_Services.remove(sAiService);
}

void TAiServiceManager::Clear()
{
    std::lock_guard lock(s_Mutex);
    s_Services.clear();
}

int RunCommand(const QString &sCommandLine, QString &sOutput)
{
    sOutput.clear();
    // Splits at blanks and honours double quotes. Pipes and redirections are plain arguments here,
    // as no shell runs.
    QStringList args = QProcess::splitCommand(sCommandLine);
    if (args.isEmpty())
        return -1;
    const QString sProgram = args.takeFirst();
    return RunCommand(sProgram, args, sOutput);
}

int RunCommand(const QString &sProgram, const QStringList &Args, QString &sOutput)
{
    constexpr int kTimeoutMs = 30000;
    sOutput.clear();
    if (sProgram.isEmpty())
        return -1;
    QProcess process;
    process.setProgram(sProgram);
    process.setArguments(Args);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted())
        return -1;
    // A command that prompts for a login must not wait for an answer.
    process.closeWriteChannel();
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        // kill does not wait, and the process should be gone before the QProcess object is
        // destroyed.
        process.waitForFinished();
        return -1;
    }
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    // A non-zero exit code still fills sOutput, so callers must look at the result as well.
    sOutput = QString::fromLocal8Bit(output);
    return process.exitCode();
}
