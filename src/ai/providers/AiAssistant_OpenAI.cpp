/*
 * Sends chats, embeddings and model queries to the OpenAI API or to a server that speaks its
 * protocol. The URL setting picks the chat protocol: the public base goes through the Responses
 * endpoint, other addresses through Chat Completions. Requests pass through SetUpClient and so
 * through ApplyAuthentication, which a derived provider can replace; CustomizeRequest is a second
 * hook that the two chat methods call just before posting. On the Responses path a conversation
 * continues on the server: the response id and system digest returned with one answer are looked
 * for on that answer in the next call. The public base is one value shared by the whole process.
 */
#include "ai/providers/AiAssistant_OpenAI.h"

#include "ai/AiHttpClient.h"
#include "ai/AiJson.h"
#include "ai/AiServiceMessages.h"
#include "ai/providers/AiProviderSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>

using namespace AiProvider;

namespace
{
// Used both to build addresses and to choose the chat endpoint, so changing it affects later
// requests of each object of this class, not just one.
TTextSetting g_PublicApiBase(QStringLiteral("https://api.openai.com"));

// A fixed-length fingerprint of the system text, kept with an answer so that a later turn can tell
// whether the text has changed since.
QString SystemDigest(const TAiServiceMessages &Messages)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Messages.SystemMessage().toUtf8(), QCryptographicHash::Sha256).toHex());
}

const QString kErrorPrefix = QStringLiteral("Error: ");

// Posts the request and gives the answer's object; an HTTP error raises.
QJsonObject PostForObject(TAiHttpClient &Client, const QJsonObject &Request)
{
    return AiJson::ParseObject(PostChecked(Client, Request, kErrorPrefix).Body);
}
} // namespace

QString TAiService_OpenAI::ServiceName() const
{
    return QStringLiteral("OpenAI");
}

QString TAiService_OpenAI::InitialModel() const
{
    return QStringLiteral("gpt-5-mini");
}

QString TAiService_OpenAI::PublicApiBase()
{
    return g_PublicApiBase.Get();
}

void TAiService_OpenAI::SetPublicApiBase(const QString &sBase)
{
    g_PublicApiBase.Set(sBase);
}

QString TAiService_OpenAI::DerivedUrl(const QString &sUrl, const QString &sPath)
{
    if (sUrl.isEmpty())
        return PublicApiBase() + QStringLiteral("/v1/") + sPath;
    return SlashTerminated(CutUrlAtPath(sUrl, QStringLiteral("/chat/completions"))) + sPath;
}

void TAiService_OpenAI::ApplyAuthentication(TAiHttpClient &Client, QJsonObject *, const TAiParam &Param)
{
    // Without a key no header is sent, which suits local servers that ask for none. An override
    // that writes into the request body must test the pointer first: it is null for embeddings and
    // model lists.
    if (!Param.m_sApiKey.isEmpty())
        Client.SetSecretHeader("Authorization", "Bearer " + Param.m_sApiKey.toUtf8());
}

// Does nothing by default. It runs after SetUpClient, so an override finds the headers and the
// body already filled in and can still alter them.
void TAiService_OpenAI::CustomizeRequest(TAiHttpClient &, QJsonObject &, const TAiParam &) {}

void TAiService_OpenAI::SetUpClient(TAiHttpClient &Client, QJsonObject *pRequestJson, const TAiParam &Param)
{
    // The proxy rule and the time-out are applied by the client for its URL.
    ApplyAuthentication(Client, pRequestJson, Param);
    Client.SetHeader("Content-Type", "application/json");
}

TAiServiceResponse TAiService_OpenAI::_ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                                    const TAiExecuteProgressEvent &ProgressEvent)
{
    // A prefix match, so the public base followed by "/v1" also takes the Responses route.
    if (Param.m_sUrl.isEmpty() || Param.m_sUrl.startsWith(PublicApiBase(), Qt::CaseSensitive))
        return _ChatInternal_Responses(Messages, Param, ProgressEvent);
    return _ChatInternal_ChatCompletions(Messages, Param, ProgressEvent);
}

TAiServiceResponse TAiService_OpenAI::_ChatInternal_Responses(TAiServiceMessages &Messages, const TAiParam &Param,
                                                              const TAiExecuteProgressEvent &ProgressEvent)
{
    const QString sUrl = DerivedUrl(Param.m_sUrl, QStringLiteral("responses"));
    // Taken once, then used twice: compared with the digest of the previous answer, and stored
    // with the new one.
    const QString sDigest = SystemDigest(Messages);
    QJsonObject request;
    request.insert(QStringLiteral("model"), Param.m_sModel);
    bool bContinued = false;
    const qint32 nCount = Messages.Count();
    // The server can continue from a stored answer only if the conversation ends in that answer
    // plus one new user message. With user, answer, user the count is 3: index 1 must be the
    // answer with an id, index 2 is the new text.
    if (nCount > 1 && Messages.GetMessage(nCount - 1).Role() == amrUser) {
        const TAiServiceMessage &answer = Messages.GetMessage(nCount - 2);
        // The system text was part of the earlier input and is not sent again when continuing. If
        // it has changed, the digests differ and the whole conversation goes out with the new
        // text.
        if (answer.Role() == amrAiModel && !answer.ResponseInfo.m_sResponseId.isEmpty()
            && answer.ResponseInfo.m_sSystemMessageDigest == sDigest) {
            // The server already holds the earlier turns under this id, so only the new message is
            // sent.
            request.insert(QStringLiteral("previous_response_id"), answer.ResponseInfo.m_sResponseId);
            request.insert(QStringLiteral("input"), Messages.GetMessage(nCount - 1).Content());
            bContinued = true;
        }
    }
    if (!bContinued)
        request.insert(QStringLiteral("input"), RoleMessages(Messages, true));
    if (Param.m_nMaxTokens > 0)
        request.insert(QStringLiteral("max_output_tokens"), Param.m_nMaxTokens);
    if (!Param.m_sReasoning.isEmpty())
        request.insert(QStringLiteral("reasoning"), QJsonObject { { QStringLiteral("effort"), Param.m_sReasoning } });
    if (ProgressEvent)
        request.insert(QStringLiteral("stream"), true);

    TAiHttpClient client(sUrl);
    // Order matters: authentication and content type come first, then the hook, and the request is
    // posted only after both may have changed it.
    SetUpClient(client, &request, Param);
    CustomizeRequest(client, request, Param);

    TAiServiceResponse response;
    if (!ProgressEvent) {
        const QJsonObject answer = PostForObject(client, request);
        // The output list may hold other items, such as reasoning, ahead of the text. The first
        // "message" item with text is taken; if there is none, the reply stays empty.
        for (const QJsonValue &item : answer.value(QStringLiteral("output")).toArray()) {
            if (item.toObject().value(QStringLiteral("type")).toString() != QLatin1String("message"))
                continue;
            const QString sText = AiJson::Text(item, QStringLiteral("content[0].text"));
            if (!sText.isEmpty()) {
                response.ResponseMessage = sText;
                break;
            }
        }
        response.InputTokens = AiJson::Int(answer, QStringLiteral("usage.input_tokens"));
        response.OutputTokens = AiJson::Int(answer, QStringLiteral("usage.output_tokens"));
        response.TotalTokens = response.InputTokens + response.OutputTokens;
        response.ResponseInfo.m_sResponseId = AiJson::Text(answer, QStringLiteral("id"));
        response.ResponseInfo.m_sSystemMessageDigest = sDigest;
        return response;
    }

    const TAiHttpClient::TResult result = PostStreamed(client, request, [&](const QString &sLine, bool &bAbort) {
        // The event stream also has "event:" lines and blank separators; only "data:" lines carry
        // a JSON object to read.
        if (!sLine.startsWith(QLatin1String("data:")))
            return;
        const QJsonObject event = LineObject(sLine);
        const QString sType = event.value(QStringLiteral("type")).toString();
        if (sType == QLatin1String("response.output_text.delta")) {
            const QString sDelta = event.value(QStringLiteral("delta")).toString();
            if (sDelta.isEmpty())
                return;
            response.ResponseMessage += sDelta;
            ProgressEvent(*this, sDelta, response, bAbort);
        } else if (sType == QLatin1String("response.completed")) {
            // The counts and the id are taken from the closing event. A stream that ends before it
            // leaves no id behind, so the next turn cannot continue from that answer and sends the
            // full conversation.
            response.InputTokens = AiJson::Int(event, QStringLiteral("response.usage.input_tokens"));
            response.OutputTokens = AiJson::Int(event, QStringLiteral("response.usage.output_tokens"));
            response.TotalTokens = AiJson::Int(event, QStringLiteral("response.usage.total_tokens"));
            response.ResponseInfo.m_sResponseId = AiJson::Text(event, QStringLiteral("response.id"));
            response.ResponseInfo.m_sSystemMessageDigest = sDigest;
        }
    });
    if (IsSuccess(result))
        return response;
    if (result.nStatus == 400 && bContinued) {
        // The stored answer may have expired: send the whole conversation.
        for (qint32 i = 0; i < Messages.Count(); ++i)
            Messages.GetMessage(i).ResponseInfo.m_sResponseId.clear();
        return _ChatInternal_Responses(Messages, Param, ProgressEvent);
    }
    throw EAiError(TAiHttpClient::HttpErrorText(kErrorPrefix, result));
}

TAiServiceResponse TAiService_OpenAI::_ChatInternal_ChatCompletions(TAiServiceMessages &Messages,
                                                                    const TAiParam &Param,
                                                                    const TAiExecuteProgressEvent &ProgressEvent)
{
    const QString sUrl = DerivedUrl(Param.m_sUrl, QStringLiteral("chat/completions"));
    // The presence of a progress handler decides whether a stream is requested, and
    // PostChatCompletions reads the answer by the same test, so the two must agree.
    QJsonObject request = ChatCompletionsRequest(Messages, Param, bool(ProgressEvent), true);

    TAiHttpClient client(sUrl);
    SetUpClient(client, &request, Param);
    CustomizeRequest(client, request, Param);

    return PostChatCompletions(*this, client, request, ProgressEvent, false);
}

TAiEmbeddingVector TAiService_OpenAI::Embedding(const QString &sMessage, const TAiParam &Param)
{
    // "float" asks for plain JSON numbers, which is what VectorOf reads; a vector encoded as text
    // would come out empty.
    const QJsonObject request { { QStringLiteral("input"), sMessage },
                                { QStringLiteral("model"), Param.m_sModel },
                                { QStringLiteral("encoding_format"), QStringLiteral("float") } };
    TAiHttpClient client(DerivedUrl(Param.m_sUrl, QStringLiteral("embeddings")));
    SetUpClient(client, nullptr, Param);
    const std::optional<QJsonValue> vector
        = AiJson::Find(PostForObject(client, request), QStringLiteral("data[0].embedding"));
    return vector ? VectorOf(*vector) : TAiEmbeddingVector();
}

TAiEmbeddingVectors TAiService_OpenAI::_EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param)
{
    TAiEmbeddingVectors vectors(ssMessages.size());
    // With nothing to embed, no request is made.
    if (ssMessages.isEmpty())
        return vectors;
    const QJsonObject request { { QStringLiteral("input"), QJsonArray::fromStringList(ssMessages) },
                                { QStringLiteral("model"), Param.m_sModel },
                                { QStringLiteral("encoding_format"), QStringLiteral("float") } };
    TAiHttpClient client(DerivedUrl(Param.m_sUrl, QStringLiteral("embeddings")));
    SetUpClient(client, nullptr, Param);
    const QJsonObject answer = PostForObject(client, request);
    // An answer without a "data" array gives one empty vector per text instead of an error.
    if (!answer.value(QStringLiteral("data")).isArray())
        return vectors;
    const QJsonArray data = answer.value(QStringLiteral("data")).toArray();
    // A differing count raises, so that no text is silently left without its vector.
    if (data.size() != ssMessages.size())
        throw EAiError(AiEmbeddingCountErrorText(qint32(ssMessages.size()), qint32(data.size())));
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QJsonObject element = data.at(i).toObject();
        const QJsonValue index = element.value(QStringLiteral("index"));
        // Each element names the text it belongs to, so the answer may come in another order:
        // index 2 in the first element fills vectors[2]. Without an index, the element's position
        // is used.
        const qint64 n = index.isUndefined() || index.isNull() ? i : qint64(index.toDouble());
        // Checked before the write, since the number comes from the server. For three texts 0 to 2
        // are accepted, while 3 or -1 raises.
        if (n < 0 || n >= vectors.size())
            throw EAiError(QStringLiteral("埋め込み API の応答に不正な index が含まれています。(index: %1)").arg(n));
        vectors[n] = VectorOf(element.value(QStringLiteral("embedding")));
    }
    return vectors;
}

void TAiService_OpenAI::ListModels(const TAiParam &Param, QStringList &ssModels)
{
    // Emptied before the request, so a failed query leaves an empty list and not the earlier one.
    ssModels.clear();
    TAiHttpClient client(DerivedUrl(Param.m_sUrl, QStringLiteral("models")));
    SetUpClient(client, nullptr, Param);
    const TAiHttpClient::TResult result = client.Get();
    CheckStatus(result, QStringLiteral("OpenAI: "));
    for (const QJsonValue &model : AiJson::ParseObject(result.Body).value(QStringLiteral("data")).toArray())
        ssModels << AiJson::Get(model, QStringLiteral("id")).toString();
}
