#pragma once

#include "core/VelqError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

class TAiServiceMessages;
class TAiService;

enum TAiMessageRole
{
    amrUser = 0,
    amrAiModel = 1
};

// Kept with each answer: digest of the system text it was produced under and
// the provider's id of the answer (used to continue a conversation).
struct TAiResponseInfo
{
    QString m_sSystemMessageDigest;
    QString m_sResponseId;
};

// One call's settings. m_sApiKey is a secret: it travels only in the
// provider's authentication header and is never logged or put in a message.
struct TAiParam
{
    QString m_sApiKey;
    QString m_sUrl; // as the user entered it; empty: the provider's default
    QString m_sModel;
    qint32 m_nMaxTokens = 0; // 0 or less: no limit is sent
    QString m_sReasoning; // empty: nothing is sent
};

struct TAiServiceResponse
{
    QString ResponseMessage;
    qint32 InputTokens = 0;
    qint32 OutputTokens = 0;
    qint32 TotalTokens = 0;
    TAiResponseInfo ResponseInfo;
    quint32 ResponseTickCount = 0; // start to first streamed piece, ms
    quint32 ElapseTickCount = 0; // start to end, ms
};

struct TAiSystemTextProgress
{
    qint32 Position = 0;
    qint32 Max = 0;
};

using TAiEmbeddingVector = QVector<float>;
using TAiEmbeddingVectors = QVector<TAiEmbeddingVector>;

// Called for every new piece of a streamed answer; Response.ResponseMessage
// holds all text so far. Setting bAbort stops the transfer.
using TAiExecuteProgressEvent
    = std::function<void(TAiService &Sender, const QString &sDelta, const TAiServiceResponse &Response, bool &bAbort)>;
using TAiEmbeddingProgressEvent
    = std::function<void(TAiService &Sender, qint32 nProcessed, qint32 nTotal, bool &bAbort)>;
using TAiSystemTextProgressEvent = std::function<void(bool &bAbortFlag, const TAiSystemTextProgress &Progress)>;

// A provider failure whose message the AI windows show as it stands.
class EAiError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// "AIアシスタントの設定に誤りがあります。"
QString AiSettingErrorText();
// The configuration error of a missing or unusable endpoint URL.
QString AiUrlSettingErrorText();
// "埋め込み API の応答件数が不正です。(要求: %d 件, 応答: %d 件)"
QString AiEmbeddingCountErrorText(qint32 nRequested, qint32 nReceived);

// Base of every provider. Providers keep no state between calls, so one
// object serves every thread at once.
class TAiService
{
public:
    virtual ~TAiService() = default;

    virtual QString ServiceName() const = 0;

    // Runs _ChatInternal on a copy of Param and appends the answer to
    // Messages as an amrAiModel message; on failure nothing is appended.
    TAiServiceResponse Chat(TAiServiceMessages &Messages, const TAiParam &Param,
                            const TAiExecuteProgressEvent &ProgressEvent = {});

    virtual TAiEmbeddingVector Embedding(const QString &sMessage, const TAiParam &Param);
    // Batches of 20, one batch thread at a time, progress every 50 ms; an
    // abort is honoured at the end of a batch with EVelqAbort.
    TAiEmbeddingVectors Embedding(const QStringList &ssMessages, const TAiParam &Param,
                                  const TAiEmbeddingProgressEvent &ProgressEvent = {});
    virtual void ListModels(const TAiParam &Param, QStringList &ssModels);
    virtual QString InitialModel() const;

    // The most worker threads of the default _EmbeddingInternal.
    static constexpr int kMaxEmbeddingWorkers = 8;
    static constexpr int kEmbeddingBatchSize = 20;

protected:
    virtual TAiServiceResponse _ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                             const TAiExecuteProgressEvent &ProgressEvent);
    // Default: single-text Embedding calls on up to 8 worker threads.
    virtual TAiEmbeddingVectors _EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param);
};

// The registry of providers by exact (case-sensitive) service name. Providers
// are shared-owned: a call still running at program end keeps its provider.
class TAiServiceManager
{
public:
    // Raises EVelqError when the name is already registered.
    static void Add(const QString &sAiService, std::shared_ptr<TAiService> AiService);
    // The provider or null.
    static std::shared_ptr<TAiService> Get(const QString &sAiService);
    static void Remove(const QString &sAiService);
    static void Clear();

private:
    static std::mutex s_Mutex;
    static QHash<QString, std::shared_ptr<TAiService>> s_Services;
};

// Registers every built-in provider once (later calls do nothing).
void RegisterAiServices();

// Runs a command line without a shell or window and captures its standard
// output. Standard input is closed; a command still running after 30 s is
// killed. Returns the exit code, or -1 (with empty output) when it cannot
// start, crashes or is killed.
int RunCommand(const QString &sCommandLine, QString &sOutput);
// The same for a program and its arguments, passed as they stand.
int RunCommand(const QString &sProgram, const QStringList &Args, QString &sOutput);
