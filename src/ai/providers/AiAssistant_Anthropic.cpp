/*
 * Turns chat messages and settings into Anthropic Messages API requests and reads the replies into
 * a TAiServiceResponse. _ChatInternal takes the address from ChatUrl, the output limit from
 * MaxTokens and the headers from ApplyAuthentication, then reads either one JSON answer or a
 * stream of named events. Address, body and headers each ask TAiService_Google::IsCloudUrl about
 * the same URL setting, so the three must keep agreeing. The public base is a process-wide setting
 * read whenever a URL is built, so a change reaches the next request whose URL setting is empty.
 */
#include "ai/providers/AiAssistant_Anthropic.h"

#include "ai/AiHttpClient.h"
#include "ai/AiJson.h"
#include "ai/AiServiceMessages.h"
#include "ai/providers/AiAssistant_Google.h"
#include "ai/providers/AiProviderSupport.h"

using namespace AiProvider;

namespace
{
TTextSetting g_PublicApiBase(QStringLiteral("https://api.anthropic.com"));

// Sent with direct chat requests and with the model listing; the cloud branch of
// ApplyAuthentication sends a value of its own.
const QByteArray kApiVersion = "2023-06-01";

// Empty for an empty URL setting; else cut before "messages", ending in "/".
QString BaseUrl(const QString &sUrl)
{
    return sUrl.isEmpty() ? QString() : SlashTerminated(CutUrlAtPath(sUrl, QStringLiteral("/messages")));
}
} // namespace

QString TAiService_Anthropic::ServiceName() const
{
    return QStringLiteral("Anthropic");
}

QString TAiService_Anthropic::InitialModel() const
{
    return QStringLiteral("claude-3-5-haiku-latest");
}

QString TAiService_Anthropic::PublicApiBase()
{
    return g_PublicApiBase.Get();
}

void TAiService_Anthropic::SetPublicApiBase(const QString &sBase)
{
    g_PublicApiBase.Set(sBase);
}

QString TAiService_Anthropic::ChatUrl(const TAiParam &Param, bool bStream)
{
    if (Param.m_sUrl.isEmpty())
        return PublicApiBase() + QStringLiteral("/v1/messages");
    if (TAiService_Google::IsCloudUrl(Param.m_sUrl))
        return BaseUrl(Param.m_sUrl) + QStringLiteral("publishers/anthropic/models/") + Param.m_sModel
            + (bStream ? QStringLiteral(":streamRawPredict") : QStringLiteral(":rawPredict"));
    return BaseUrl(Param.m_sUrl) + QStringLiteral("messages");
}

QString TAiService_Anthropic::ModelsUrl(const QString &sUrl)
{
    return sUrl.isEmpty() ? PublicApiBase() + QStringLiteral("/v1/models") : BaseUrl(sUrl) + QStringLiteral("models");
}

qint32 TAiService_Anthropic::MaxTokens(const TAiParam &Param)
{
    if (Param.m_nMaxTokens >= 1)
        return Param.m_nMaxTokens;
    // The first matching prefix wins, so a longer prefix must stand before the shorter one it
    // begins with. "claude-3-5-haiku-latest" gets 8192, but would get 4096 if "claude-3-" came
    // first; likewise "claude-opus-4-5" must precede "claude-opus-4-".
    static const struct
    {
        const char *pPrefix;
        qint32 nTokens;
    } families[] = {
        { "claude-3-7-", 8192 }, { "claude-3-5-", 8192 },       { "claude-3-", 4096 },
        { "claude-opus-4-5", 64000 }, { "claude-opus-4-", 32000 },
    };
    for (const auto &family : families)
        if (Param.m_sModel.startsWith(QLatin1String(family.pPrefix), Qt::CaseSensitive))
            return family.nTokens;
    // Models outside the table, such as newer families, get this limit, so a family with a lower
    // one needs its own row.
    return 64000;
}

void TAiService_Anthropic::ApplyAuthentication(TAiHttpClient &Client, const TAiParam &Param)
{
    if (TAiService_Google::IsCloudUrl(Param.m_sUrl)) {
        Client.SetSecretHeader("Authorization", "Bearer " + GoogleCloudAccessToken().toUtf8());
        Client.SetHeader("anthropic-version", "vertex-2023-10-16");
        // Leaving here keeps the API key off cloud requests, which carry only the bearer token.
        return;
    }
    if (!Param.m_sApiKey.isEmpty())
        Client.SetSecretHeader("x-api-key", Param.m_sApiKey.toUtf8());
    Client.SetHeader("anthropic-version", kApiVersion);
}

TAiServiceResponse TAiService_Anthropic::_ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                                       const TAiExecuteProgressEvent &ProgressEvent)
{
    // An empty callback means a whole answer. This one flag picks the cloud call type, the
    // "stream" field, the form of the system text and the way the reply is read, so these cannot
    // drift apart.
    const bool bStream = bool(ProgressEvent);
    QJsonObject request;
    // On the cloud platform the URL names the model.
    if (!TAiService_Google::IsCloudUrl(Param.m_sUrl))
        request.insert(QStringLiteral("model"), Param.m_sModel);
    request.insert(QStringLiteral("messages"), RoleMessages(Messages, false));
    request.insert(QStringLiteral("max_tokens"), MaxTokens(Param));
    if (!Param.m_sReasoning.isEmpty())
        request.insert(QStringLiteral("thinking"),
                       QJsonObject { { QStringLiteral("type"), QStringLiteral("enabled") },
                                     { QStringLiteral("budget_tokens"), StrToInt(Param.m_sReasoning) } });
    if (bStream)
        request.insert(QStringLiteral("stream"), true);
    // The system text travels in its own top-level field, which is left out when there is none.
    if (!Messages.SystemMessage().isEmpty()) {
        if (bStream)
            // Marked for the prompt cache: the table definitions are read once
            // per cache lifetime.
            request.insert(QStringLiteral("system"),
                           QJsonArray { QJsonObject {
                               { QStringLiteral("type"), QStringLiteral("text") },
                               { QStringLiteral("text"), Messages.SystemMessage() },
                               { QStringLiteral("cache_control"),
                                 QJsonObject { { QStringLiteral("type"), QStringLiteral("ephemeral") } } } } });
        else
            request.insert(QStringLiteral("system"), Messages.SystemMessage());
    }

    TAiHttpClient client(ChatUrl(Param, bStream));
    ApplyAuthentication(client, Param);
    client.SetHeader("Content-Type", "application/json");

    TAiServiceResponse response;
    if (!bStream) {
        const QByteArray body = PostChecked(client, request, QStringLiteral("Clauae Error: ")).Body;
        // A body that is not a JSON object yields an untouched response rather than a parse error.
        if (!IsJsonObject(body))
            return response;
        const QJsonObject answer = AiJson::ParseObject(body);
        response.ResponseMessage = AiJson::Get(answer, QStringLiteral("content[0].text")).toString();
        response.InputTokens = AiJson::Get(answer, QStringLiteral("usage.input_tokens")).toInt();
        response.OutputTokens = AiJson::Get(answer, QStringLiteral("usage.output_tokens")).toInt();
        response.TotalTokens = response.InputTokens + response.OutputTokens;
        return response;
    }

    // The event name and its data arrive on separate lines, so the name is kept here between calls
    // of the line handler.
    QString sEvent;
    const TAiHttpClient::TResult result = PostStreamed(client, request, [&](const QString &sLine, bool &bAbort) {
        if (sLine.startsWith(QLatin1String("event:"))) {
            sEvent = sLine.mid(6).trimmed();
            return;
        }
        const QJsonObject data = LineObject(sLine);
        if (data.isEmpty())
            return;
        if (sEvent == QLatin1String("content_block_delta")) {
            // Thinking and other deltas carry no "text".
            const QString sDelta = AiJson::Text(data, QStringLiteral("delta.text"));
            if (sDelta.isEmpty())
                return;
            response.ResponseMessage += sDelta;
            // The response passed along already includes this delta. Token counts come with
            // "message_delta", which does not call ProgressEvent, so the final counts are read
            // from the returned response.
            ProgressEvent(*this, sDelta, response, bAbort);
        } else if (sEvent == QLatin1String("message_delta")) {
            // Cache writes and reads count as input.
            response.InputTokens = AiJson::Int(data, QStringLiteral("usage.input_tokens"))
                + AiJson::Int(data, QStringLiteral("usage.cache_creation_input_tokens"))
                + AiJson::Int(data, QStringLiteral("usage.cache_read_input_tokens"));
            // Counts are assigned, not added, so a later "message_delta" replaces an earlier one.
            // With 10 input, 200 cache-write, 0 cache-read and 50 output tokens, the total is 210
            // + 50 = 260.
            response.OutputTokens = AiJson::Int(data, QStringLiteral("usage.output_tokens"));
            response.TotalTokens = response.InputTokens + response.OutputTokens;
        }
    });
    CheckStatus(result, QStringLiteral("Error: "));
    return response;
}

void TAiService_Anthropic::ListModels(const TAiParam &Param, QStringList &ssModels)
{
    // Cleared before the request, so that a failing call does not leave names from an earlier
    // listing.
    ssModels.clear();
    TAiHttpClient client(ModelsUrl(Param.m_sUrl));
    if (!Param.m_sApiKey.isEmpty())
        client.SetSecretHeader("x-api-key", Param.m_sApiKey.toUtf8());
    client.SetHeader("anthropic-version", kApiVersion);
    client.SetHeader("Content-Type", "application/json");
    const TAiHttpClient::TResult result = client.Get();
    CheckStatus(result, QStringLiteral("Anthropic: "));
    for (const QJsonValue &model : AiJson::ParseObject(result.Body).value(QStringLiteral("data")).toArray())
        ssModels << AiJson::Get(model, QStringLiteral("id")).toString();
}
