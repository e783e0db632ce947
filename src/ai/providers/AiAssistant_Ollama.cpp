/*
 * Talks to an Ollama server through its own JSON endpoints: a chat, an embedding or a model query
 * is turned into one HTTP request and the answer is read back into the shared response types.
 * DerivedUrl builds each request address from the one URL setting. Chat runs in two modes: without
 * a progress handler it reads a single JSON answer, with one it reads a stream holding a JSON
 * object per line. The context and batch settings live in the object and are read anew at each
 * chat, so a change takes effect on the next request; the embedding requests do not use them.
 */
#include "ai/providers/AiAssistant_Ollama.h"

#include "ai/AiHttpClient.h"
#include "ai/AiJson.h"
#include "ai/AiServiceMessages.h"
#include "ai/providers/AiProviderSupport.h"

#include <QJsonArray>

using namespace AiProvider;

namespace
{
const QString kOllamaError = QStringLiteral("Ollama Error: ");

// Empty URL first, then empty model.
void CheckUrlAndModel(const TAiParam &Param)
{
    if (Param.m_sUrl.isEmpty())
        throw EAiError(AiUrlSettingErrorText());
    if (Param.m_sModel.isEmpty())
        throw EAiError(QStringLiteral("AIアシスタントの設定に誤りがあります。(モデル)"));
}

// "think": a Boolean for true / false, the text as written for the three
// effort words, nothing for anything else.
std::optional<QJsonValue> ThinkValue(const QString &sReasoning)
{
    // Matching ignores case, so "TRUE" and "true" both give the Boolean. An empty or unknown word
    // gives no value, and the caller then leaves "think" out of the request.
    const QString sLower = sReasoning.toLower();
    if (sLower == QLatin1String("true") || sLower == QLatin1String("false"))
        return QJsonValue(sLower == QLatin1String("true"));
    if (sLower == QLatin1String("high") || sLower == QLatin1String("medium") || sLower == QLatin1String("low"))
        return QJsonValue(sReasoning);
    return std::nullopt;
}

// Serves both embedding methods: Input is a single string or an array of strings. With "truncate"
// on, the server shortens a text that exceeds the model's context instead of refusing it.
QJsonObject EmbedRequest(const TAiParam &Param, const QJsonValue &Input)
{
    return QJsonObject { { QStringLiteral("model"), Param.m_sModel },
                         { QStringLiteral("input"), Input },
                         { QStringLiteral("truncate"), true } };
}
} // namespace

QString TAiService_Ollama::ServiceName() const
{
    return QStringLiteral("Ollama");
}

QString TAiService_Ollama::InitialModel() const
{
    // There is no model to start with, so one must be chosen before a chat or an embedding:
    // CheckUrlAndModel raises on an empty name.
    return QString();
}

QString TAiService_Ollama::DerivedUrl(const QString &sUrl, const QString &sPath)
{
    const QString sBase = CutUrlAtPath(CutUrlAtPath(sUrl, QStringLiteral("/generate")), QStringLiteral("/chat"));
    return SlashTerminated(sBase) + sPath;
}

TAiServiceResponse TAiService_Ollama::_ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                                    const TAiExecuteProgressEvent &ProgressEvent)
{
    CheckUrlAndModel(Param);
    QJsonObject request;
    request.insert(QStringLiteral("model"), Param.m_sModel);
    request.insert(QStringLiteral("messages"), RoleMessages(Messages, true));
    if (Param.m_nMaxTokens > 0)
        request.insert(QStringLiteral("num_predict"), Param.m_nMaxTokens);
    if (const std::optional<QJsonValue> think = ThinkValue(Param.m_sReasoning))
        request.insert(QStringLiteral("think"), *think);
    QJsonObject options;
    // The setting counts in units of 1,024, so "8" is sent as 8192. The value is widened to 64
    // bits before the multiplication, so a large setting cannot overflow. Text that is no integer
    // raises in StrToInt, before anything is posted.
    if (const QString sCtx = NumCtxK(); !sCtx.isEmpty())
        options.insert(QStringLiteral("num_ctx"), qint64(StrToInt(sCtx)) * 1024);
    if (const QString sBatch = NumBatch(); !sBatch.isEmpty())
        options.insert(QStringLiteral("num_batch"), StrToInt(sBatch));
    // With neither setting filled, "options" is left out and the server keeps its own values.
    if (!options.isEmpty())
        request.insert(QStringLiteral("options"), options);
    // The server streams unless told otherwise, so the switch is sent only to turn streaming off.
    if (!ProgressEvent)
        request.insert(QStringLiteral("stream"), false);

    TAiHttpClient client(DerivedUrl(Param.m_sUrl, QStringLiteral("chat")));
    if (!Param.m_sApiKey.isEmpty())
        client.SetSecretHeader("Authorization", "Bearer " + Param.m_sApiKey.toUtf8());
    client.SetHeader("Content-Type", "application/json");

    TAiServiceResponse response;
    // Writes into the response by reference, for the whole answer and for the stream alike. The
    // total is worked out here as the sum of the two counts.
    const auto readCounts = [&response](const QJsonObject &Answer) {
        response.InputTokens = AiJson::Int(Answer, QStringLiteral("prompt_eval_count"));
        response.OutputTokens = AiJson::Int(Answer, QStringLiteral("eval_count"));
        response.TotalTokens = response.InputTokens + response.OutputTokens;
    };
    if (!ProgressEvent) {
        const QJsonObject answer = AiJson::ParseObject(PostChecked(client, request, kOllamaError).Body);
        response.ResponseMessage = AiJson::Get(answer, QStringLiteral("message.content")).toString();
        readCounts(answer);
        return response;
    }

    // An error can arrive as a line inside a stream that began with a success status. It is noted
    // here and raised after the post has returned; if several come, the last one is reported.
    QString sStreamError;
    const TAiHttpClient::TResult result = PostStreamed(client, request, [&](const QString &sLine, bool &bAbort) {
        // Each line is a complete JSON object with no prefix, so it is parsed as it stands, unlike
        // the "data:" lines that LineObject handles.
        const QJsonObject line = AiJson::ParseObject(sLine.toUtf8());
        const QString sDelta = AiJson::Text(line, QStringLiteral("message.content"));
        if (!sDelta.isEmpty()) {
            // The piece is added before the handler runs, so the handler sees a response that
            // already contains it.
            response.ResponseMessage += sDelta;
            ProgressEvent(*this, sDelta, response, bAbort);
        } else if (line.contains(QStringLiteral("error"))) {
            sStreamError = AiJson::Text(line, QStringLiteral("error"));
        }
        // The last line carries the counts; the others must not reset them.
        if (line.contains(QStringLiteral("prompt_eval_count")) || line.contains(QStringLiteral("eval_count")))
            readCounts(line);
    });
    // Tested before the HTTP status, so the server's own error text takes precedence over the
    // status message. Text received up to then is dropped with the exception.
    if (!sStreamError.isEmpty())
        throw EAiError(QStringLiteral("Error: ") + sStreamError);
    CheckStatus(result, QStringLiteral("Error: "));
    return response;
}

TAiEmbeddingVector TAiService_Ollama::Embedding(const QString &sMessage, const TAiParam &Param)
{
    CheckUrlAndModel(Param);
    TAiHttpClient client(DerivedUrl(Param.m_sUrl, QStringLiteral("embed")));
    client.SetHeader("Content-Type", "application/json");
    const QJsonObject answer = AiJson::ParseObject(PostChecked(client, EmbedRequest(Param, sMessage), kOllamaError).Body);
    // The endpoint answers with a list of vectors even for a single text, so the first one is
    // taken. An answer without it gives an empty vector, not an error.
    const std::optional<QJsonValue> vector = AiJson::Find(answer, QStringLiteral("embeddings[0]"));
    return vector ? VectorOf(*vector) : TAiEmbeddingVector();
}

TAiEmbeddingVectors TAiService_Ollama::_EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param)
{
    // Sized up front so that the result has one entry per text, in the same order as the texts.
    TAiEmbeddingVectors vectors(ssMessages.size());
    CheckUrlAndModel(Param);
    TAiHttpClient client(DerivedUrl(Param.m_sUrl, QStringLiteral("embed")));
    client.SetHeader("Content-Type", "application/json");
    const QJsonObject answer
        = AiJson::ParseObject(PostChecked(client, EmbedRequest(Param, QJsonArray::fromStringList(ssMessages)), kOllamaError).Body);
    const QJsonArray embeddings = answer.value(QStringLiteral("embeddings")).toArray();
    // Vectors are matched to texts by position and the loop stops at the shorter list. With three
    // texts and two vectors in the answer, the third entry stays empty; a missing "embeddings"
    // leaves each entry empty.
    for (qsizetype i = 0; i < vectors.size() && i < embeddings.size(); ++i)
        vectors[i] = VectorOf(embeddings.at(i));
    return vectors;
}

void TAiService_Ollama::ListModels(const TAiParam &Param, QStringList &ssModels)
{
    // With no URL there is no server to ask.
    if (Param.m_sUrl.isEmpty())
        throw EAiError(AiUrlSettingErrorText());
    TAiHttpClient client(DerivedUrl(Param.m_sUrl, QStringLiteral("tags")));
    const TAiHttpClient::TResult result = client.Get();
    // The message holds the status text alone, without the code and body that CheckStatus would
    // add.
    if (!IsSuccess(result))
        throw EAiError(kOllamaError + result.sStatusText);
    for (const QJsonValue &model : AiJson::ParseObject(result.Body).value(QStringLiteral("models")).toArray())
        ssModels << AiJson::Get(model, QStringLiteral("name")).toString();
}
