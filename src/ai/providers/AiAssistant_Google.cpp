/*
 * Talks to the Gemini API, or to the cloud platform when the URL's host matches the configured
 * suffix, for chat, single and batch embeddings and model listing. Request addresses are put
 * together from BaseUrl, ModelPath and a method suffix, and SetUpClient then adds the credentials
 * and content type. Streamed and whole chat answers share the same text path and count reader. The
 * public base and the cloud suffix are process-wide settings read at each use; the suffix also
 * steers the Anthropic provider through IsCloudUrl.
 */
#include "ai/providers/AiAssistant_Google.h"

#include "ai/AiHttpClient.h"
#include "ai/AiJson.h"
#include "ai/AiServiceMessages.h"
#include "ai/providers/AiProviderSupport.h"

using namespace AiProvider;

namespace
{
TTextSetting g_PublicApiBase(QStringLiteral("https://generativelanguage.googleapis.com"));
TTextSetting g_CloudHostSuffix(QStringLiteral("aiplatform.googleapis.com"));

const QString kGoogleError = QStringLiteral("Google Error: ");

QJsonObject Turn(const QString &sRole, const QString &sText)
{
    return QJsonObject { { QStringLiteral("parts"), QJsonArray { QJsonObject { { QStringLiteral("text"), sText } } } },
                         { QStringLiteral("role"), sRole } };
}

// The model path is repeated inside the body because each entry of a batch request names its
// model; the callers pass the same path they put in the URL.
QJsonObject EmbedRequest(const QString &sModelPath, const QString &sText)
{
    return QJsonObject { { QStringLiteral("model"), sModelPath },
                         { QStringLiteral("content"),
                           QJsonObject { { QStringLiteral("parts"),
                                           QJsonArray { QJsonObject { { QStringLiteral("text"), sText } } } } } } };
}

// Overwrites all three counts. The total is the service's own figure, not the sum of the other
// two, so it may be larger, for instance when thinking tokens are counted.
void ReadCounts(const QJsonObject &Answer, TAiServiceResponse &Response)
{
    Response.InputTokens = AiJson::Int(Answer, QStringLiteral("usageMetadata.promptTokenCount"));
    Response.OutputTokens = AiJson::Int(Answer, QStringLiteral("usageMetadata.candidatesTokenCount"));
    Response.TotalTokens = AiJson::Int(Answer, QStringLiteral("usageMetadata.totalTokenCount"));
}

// Only the first part of the first candidate is read, both for whole answers and for stream
// events.
const QString kTextPath = QStringLiteral("candidates[0].content.parts[0].text");
} // namespace

QString TAiService_Google::ServiceName() const
{
    return QStringLiteral("Google");
}

QString TAiService_Google::InitialModel() const
{
    return QStringLiteral("models/gemini-2.5-flash");
}

QString TAiService_Google::PublicApiBase()
{
    return g_PublicApiBase.Get();
}

void TAiService_Google::SetPublicApiBase(const QString &sBase)
{
    g_PublicApiBase.Set(sBase);
}

QString TAiService_Google::CloudHostSuffix()
{
    return g_CloudHostSuffix.Get();
}

void TAiService_Google::SetCloudHostSuffix(const QString &sSuffix)
{
    g_CloudHostSuffix.Set(sSuffix);
}

bool TAiService_Google::IsCloudUrl(const QString &sUrl)
{
    // The host alone decides: a suffix further along the URL must not send
    // the cloud token to another host.
    return HostEndsWith(sUrl, CloudHostSuffix());
}

// The result ends in "/" because callers append the model path directly. An empty setting with
// model "gemini-2.5-flash" leads to "<public
// base>/v1beta/models/gemini-2.5-flash:generateContent".
QString TAiService_Google::BaseUrl(const QString &sUrl)
{
    if (sUrl.isEmpty())
        return PublicApiBase() + QStringLiteral("/v1beta/");
    return SlashTerminated(CutUrlAtPath(sUrl, QStringLiteral("/models/")));
}

// A name with a "/" counts as a full path and stays as it is, so "models/gemini-2.5-flash" is not
// prefixed twice and "publishers/google/models/x" keeps its own form.
QString TAiService_Google::ModelPath(const QString &sModel)
{
    return sModel.contains(QLatin1Char('/')) ? sModel : QStringLiteral("models/") + sModel;
}

// The two credentials exclude each other: a cloud host gets only the access token, even when an
// API key is set, and other hosts get only the key.
void TAiService_Google::ApplyAuthentication(TAiHttpClient &Client, const TAiParam &Param)
{
    if (IsCloudUrl(Param.m_sUrl))
        Client.SetSecretHeader("Authorization", "Bearer " + GoogleCloudAccessToken().toUtf8());
    else if (!Param.m_sApiKey.isEmpty())
        Client.SetSecretHeader("x-goog-api-key", Param.m_sApiKey.toUtf8());
}

// Chat, both kinds of embedding and the model listing pass through here, so an override of
// ApplyAuthentication covers them all.
void TAiService_Google::SetUpClient(TAiHttpClient &Client, const TAiParam &Param, bool bPost)
{
    ApplyAuthentication(Client, Param);
    if (bPost)
        Client.SetHeader("Content-Type", "application/json");
}

TAiServiceResponse TAiService_Google::_ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                                    const TAiExecuteProgressEvent &ProgressEvent)
{
    // Turn order is the conversation order. The system text goes in first as a user turn, so a
    // system text plus one question gives two "user" turns in a row.
    QJsonArray contents;
    // This service takes no separate system instruction.
    if (!Messages.SystemMessage().isEmpty())
        contents.append(Turn(QStringLiteral("user"), Messages.SystemMessage()));
    for (qint32 i = 0; i < Messages.Count(); ++i) {
        const TAiServiceMessage &message = Messages.GetMessage(i);
        contents.append(
            Turn(message.Role() == amrAiModel ? QStringLiteral("model") : QStringLiteral("user"), message.Content()));
    }
    // Optional settings are gathered separately so that "generationConfig" is sent only if at
    // least one is set; a token limit of 0 or less leaves the choice to the service.
    QJsonObject request { { QStringLiteral("contents"), contents } };
    QJsonObject config;
    if (Param.m_nMaxTokens > 0)
        config.insert(QStringLiteral("maxOutputTokens"), Param.m_nMaxTokens);
    if (!Param.m_sReasoning.isEmpty())
        config.insert(QStringLiteral("thinkingConfig"),
                      QJsonObject { { QStringLiteral("thinkingBudget"), StrToInt(Param.m_sReasoning) } });
    if (!config.isEmpty())
        request.insert(QStringLiteral("generationConfig"), config);

    // "alt=sse" asks for server-sent events, one JSON object per data line, which is the form the
    // line handler below reads.
    const QString sMethod = ProgressEvent ? QStringLiteral(":streamGenerateContent?alt=sse")
                                          : QStringLiteral(":generateContent");
    TAiHttpClient client(BaseUrl(Param.m_sUrl) + ModelPath(Param.m_sModel) + sMethod);
    SetUpClient(client, Param, true);

    TAiServiceResponse response;
    if (!ProgressEvent) {
        const QByteArray body = PostChecked(client, request, kGoogleError).Body;
        if (!IsJsonObject(body))
            return response;
        const QJsonObject answer = AiJson::ParseObject(body);
        response.ResponseMessage = AiJson::Get(answer, kTextPath).toString();
        ReadCounts(answer, response);
        return response;
    }

    const TAiHttpClient::TResult result = PostStreamed(client, request, [&](const QString &sLine, bool &bAbort) {
        const QJsonObject event = LineObject(sLine);
        const QString sDelta = AiJson::Text(event, kTextPath);
        // An event without text (the closing one may carry only usage) changes
        // nothing, its counts included.
        if (sDelta.isEmpty())
            return;
        response.ResponseMessage += sDelta;
        // Read before the callback so it sees counts matching the text so far. Each event with
        // text replaces the previous counts; they are not summed.
        ReadCounts(event, response);
        ProgressEvent(*this, sDelta, response, bAbort);
    });
    CheckStatus(result, QStringLiteral("Error: "));
    return response;
}

TAiEmbeddingVector TAiService_Google::Embedding(const QString &sMessage, const TAiParam &Param)
{
    const QString sModelPath = ModelPath(Param.m_sModel);
    TAiHttpClient client(BaseUrl(Param.m_sUrl) + sModelPath + QStringLiteral(":embedContent"));
    SetUpClient(client, Param, true);
    const QJsonObject answer
        = AiJson::ParseObject(PostChecked(client, EmbedRequest(sModelPath, sMessage), kGoogleError).Body);
    const std::optional<QJsonValue> vector = AiJson::Find(answer, QStringLiteral("embedding.values"));
    // An answer without the vector gives an empty one instead of an error.
    return vector ? VectorOf(*vector) : TAiEmbeddingVector();
}

TAiEmbeddingVectors TAiService_Google::_EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param)
{
    // The result has one entry per text from the start, so it keeps that size even when the answer
    // holds no "embeddings" array. For an empty list no request is made.
    TAiEmbeddingVectors vectors(ssMessages.size());
    if (ssMessages.isEmpty())
        return vectors;
    const QString sModelPath = ModelPath(Param.m_sModel);
    QJsonArray requests;
    for (const QString &sText : ssMessages)
        requests.append(EmbedRequest(sModelPath, sText));
    TAiHttpClient client(BaseUrl(Param.m_sUrl) + sModelPath + QStringLiteral(":batchEmbedContents"));
    SetUpClient(client, Param, true);
    const QJsonObject answer = AiJson::ParseObject(
        PostChecked(client, QJsonObject { { QStringLiteral("requests"), requests } }, kGoogleError).Body);
    const QJsonValue embeddings = answer.value(QStringLiteral("embeddings"));
    if (!embeddings.isArray())
        return vectors;
    const QJsonArray array = embeddings.toArray();
    // Vectors are matched to texts by position alone. If 3 texts brought back 2 vectors, there
    // would be no telling which text was skipped, so the whole batch is refused.
    if (array.size() != ssMessages.size())
        throw EAiError(AiEmbeddingCountErrorText(qint32(ssMessages.size()), qint32(array.size())));
    for (qsizetype i = 0; i < array.size(); ++i)
        vectors[i] = VectorOf(array.at(i).toObject().value(QStringLiteral("values")));
    return vectors;
}

void TAiService_Google::ListModels(const TAiParam &Param, QStringList &ssModels)
{
    ssModels.clear();
    // Returns before a client is made, so no access token is requested; the list is already empty
    // by then.
    if (IsCloudUrl(Param.m_sUrl))
        return;
    const QString sUrl = Param.m_sUrl.isEmpty() ? PublicApiBase() + QStringLiteral("/v1beta/models")
                                                : BaseUrl(Param.m_sUrl) + QStringLiteral("models");
    TAiHttpClient client(sUrl);
    SetUpClient(client, Param, false);
    const TAiHttpClient::TResult result = client.Get();
    CheckStatus(result, kGoogleError);
    for (const QJsonValue &model : AiJson::ParseObject(result.Body).value(QStringLiteral("models")).toArray())
        ssModels << AiJson::Get(model, QStringLiteral("name")).toString();
}
