/*
 * Gives the providers their common steps: cutting URLs, building request bodies, posting them and
 * reading whole or streamed answers. PostChecked and PostStreamed are the two ways to send; the
 * first raises on a bad status, the second returns the result so that the caller can judge it
 * after the lines have been handled. The Chat Completions functions are built on top of both. The
 * functions keep no state between calls and report failure by exception.
 */
#include "ai/providers/AiProviderSupport.h"

#include "ai/AiJson.h"
#include "ai/AiServiceMessages.h"

#include <QJsonDocument>

namespace AiProvider
{
bool IsSuccess(const TAiHttpClient::TResult &Result)
{
    return Result.nStatus >= 200 && Result.nStatus <= 299;
}

void CheckStatus(const TAiHttpClient::TResult &Result, const QString &sPrefix)
{
    if (!IsSuccess(Result))
        throw EAiError(TAiHttpClient::HttpErrorText(sPrefix, Result));
}

QByteArray Serialise(const QJsonObject &Request)
{
    return QJsonDocument(Request).toJson(QJsonDocument::Compact);
}

bool IsJsonObject(const QByteArray &Body)
{
    return QJsonDocument::fromJson(Body).isObject();
}

TAiEmbeddingVector VectorOf(const QJsonValue &Value)
{
    TAiEmbeddingVector vector;
    // A value that is no array gives an empty vector. Elements are narrowed from double to float,
    // and one that is not a number becomes 0.
    const QJsonArray array = Value.toArray();
    vector.reserve(array.size());
    for (const QJsonValue &number : array)
        vector.append(float(number.toDouble()));
    return vector;
}

QJsonArray RoleMessages(const TAiServiceMessages &Messages, bool bWithSystem)
{
    QJsonArray messages;
    if (bWithSystem && !Messages.SystemMessage().isEmpty())
        messages.append(QJsonObject { { QStringLiteral("role"), QStringLiteral("system") },
                                      { QStringLiteral("content"), Messages.SystemMessage() } });
    for (qint32 i = 0; i < Messages.Count(); ++i) {
        const TAiServiceMessage &message = Messages.GetMessage(i);
        // Only two roles are sent: a message that is not the user's goes out as "assistant".
        messages.append(QJsonObject {
            { QStringLiteral("role"), message.Role() == amrUser ? QStringLiteral("user") : QStringLiteral("assistant") },
            { QStringLiteral("content"), message.Content() } });
    }
    return messages;
}

TAiHttpClient::TResult PostChecked(TAiHttpClient &Client, const QJsonObject &Request, const QString &sPrefix)
{
    TAiHttpClient::TResult result = Client.Post(Serialise(Request));
    CheckStatus(result, sPrefix);
    return result;
}

TAiHttpClient::TResult PostStreamed(TAiHttpClient &Client, const QJsonObject &Request,
                                    const std::function<void(const QString &sLine, bool &bAbort)> &OnLine)
{
    // The reader is created once, but each chunk brings its own abort flag. The pointer links the
    // two: it is set before the chunk is added, because adding it may call OnLine at once, which
    // dereferences the pointer.
    bool *pAbort = nullptr;
    TAiLineReader reader([&](const QString &sLine) { OnLine(sLine, *pAbort); });
    // The status is not checked here. Callers first look at what the lines told them, such as an
    // error object, or retry on a certain code.
    return Client.Post(Serialise(Request), [&](const QByteArray &Chunk, bool &bAbort) {
        pAbort = &bAbort;
        reader.Add(Chunk);
    });
}

QJsonObject LineObject(const QString &sLine)
{
    // Skips whatever precedes the object: in "data: {...}" the brace is at index 6 and parsing
    // starts there. The end mark "data: [DONE]" has no brace and gives an empty object, which
    // readers pass over.
    const qsizetype nBrace = sLine.indexOf(QLatin1Char('{'));
    return nBrace < 0 ? QJsonObject() : AiJson::ParseObject(sLine.mid(nBrace).toUtf8());
}

QString CutUrlAtPath(const QString &sUrl, const QString &sMarker)
{
    const qsizetype nScheme = sUrl.indexOf(QLatin1String("://"));
    const qsizetype nPath = sUrl.indexOf(QLatin1Char('/'), nScheme < 0 ? 0 : nScheme + 3);
    if (nPath < 0)
        return sUrl;
    // A URL with no path, or without the marker in it, is returned unchanged. The +1 keeps the
    // slash, so the caller can append an endpoint name directly.
    const qsizetype nAt = sUrl.indexOf(sMarker, nPath);
    return nAt < 0 ? sUrl : sUrl.left(nAt + 1);
}

QString SlashTerminated(const QString &sUrl)
{
    return sUrl.endsWith(QLatin1Char('/')) ? sUrl : sUrl + QLatin1Char('/');
}

bool HostEndsWith(const QString &sUrl, const QString &sSuffix)
{
    // The empty suffix is ruled out first because endsWith accepts it for any host.
    return !sSuffix.isEmpty() && AiUrlHost(sUrl).endsWith(sSuffix, Qt::CaseInsensitive);
}

qint32 StrToInt(const QString &sText)
{
    bool bOk = false;
    // Surrounding blanks are allowed, so " 8 " gives 8. Empty text, "8k" or a number beyond 32
    // bits raises, and the message quotes the text as it was entered.
    const qint32 n = sText.trimmed().toInt(&bOk);
    if (!bOk)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sText));
    return n;
}

QJsonObject ChatCompletionsRequest(const TAiServiceMessages &Messages, const TAiParam &Param, bool bStream,
                                   bool bWithModel)
{
    QJsonObject request;
    if (bWithModel)
        request.insert(QStringLiteral("model"), Param.m_sModel);
    request.insert(QStringLiteral("messages"), RoleMessages(Messages, true));
    // Zero or a negative limit means none is sent.
    if (Param.m_nMaxTokens > 0)
        request.insert(QStringLiteral("max_completion_tokens"), Param.m_nMaxTokens);
    if (!Param.m_sReasoning.isEmpty())
        request.insert(QStringLiteral("reasoning_effort"), Param.m_sReasoning);
    if (bStream) {
        request.insert(QStringLiteral("stream"), true);
        // Without this option a streamed answer brings no token counts; with it they come in a
        // chunk of their own near the end.
        request.insert(QStringLiteral("stream_options"), QJsonObject { { QStringLiteral("include_usage"), true } });
    }
    return request;
}

namespace
{
void ReadChatCompletionsChunk(const QJsonObject &Chunk, TAiServiceResponse &Response,
                              const std::function<void(const QString &sDelta)> &OnDelta)
{
    const std::optional<QJsonValue> finish = AiJson::Find(Chunk, QStringLiteral("choices[0].finish_reason"));
    // A missing, null or empty finish reason means that the answer is still running, and only then
    // is text read from the chunk.
    if (!finish || finish->isNull() || finish->toString().isEmpty()) {
        const QString sDelta = AiJson::Text(Chunk, QStringLiteral("choices[0].delta.content"));
        if (!sDelta.isEmpty()) {
            // Added first, so the progress handler that OnDelta calls sees the text including this
            // piece.
            Response.ResponseMessage += sDelta;
            OnDelta(sDelta);
        }
    }
    // Only the usage chunk carries counts; the others must not reset them.
    if (AiJson::Find(Chunk, QStringLiteral("usage.prompt_tokens"))) {
        Response.InputTokens = AiJson::Int(Chunk, QStringLiteral("usage.prompt_tokens"));
        Response.OutputTokens = AiJson::Int(Chunk, QStringLiteral("usage.completion_tokens"));
        Response.TotalTokens = AiJson::Int(Chunk, QStringLiteral("usage.total_tokens"));
    }
}
} // namespace

TAiServiceResponse PostChatCompletions(TAiService &Sender, TAiHttpClient &Client, const QJsonObject &Request,
                                       const TAiExecuteProgressEvent &ProgressEvent, bool bEmptyForNoObject)
{
    const QString sPrefix = QStringLiteral("Error: ");
    TAiServiceResponse response;
    if (!ProgressEvent) {
        const QByteArray body = PostChecked(Client, Request, sPrefix).Body;
        // Tested before parsing, so a provider that passes true gets an empty reply for such a
        // body and not whatever ParseObject does with it.
        if (bEmptyForNoObject && !IsJsonObject(body))
            return response;
        const QJsonObject answer = AiJson::ParseObject(body);
        response.ResponseMessage = AiJson::Get(answer, QStringLiteral("choices[0].message.content")).toString();
        response.InputTokens = AiJson::Int(answer, QStringLiteral("usage.prompt_tokens"));
        response.OutputTokens = AiJson::Int(answer, QStringLiteral("usage.completion_tokens"));
        response.TotalTokens = response.InputTokens + response.OutputTokens;
        return response;
    }
    // Each line goes through LineObject, so blank lines and the end mark become empty objects that
    // change nothing in the response.
    const TAiHttpClient::TResult result = PostStreamed(Client, Request, [&](const QString &sLine, bool &bAbort) {
        ReadChatCompletionsChunk(LineObject(sLine), response,
                                 [&](const QString &sDelta) { ProgressEvent(Sender, sDelta, response, bAbort); });
    });
    // Comes after the stream, so the handler may already have received text when a bad status
    // raises.
    CheckStatus(result, sPrefix);
    return response;
}

QString GoogleCloudAccessToken()
{
    QString sOutput;
    // The command runs anew on each call, as no token is kept here. Its output serves two ends:
    // the token on exit code 0, otherwise the detail added to the error message.
    const int nExit = RunCommand(QStringLiteral("gcloud"), { QStringLiteral("auth"), QStringLiteral("print-access-token") },
                                 sOutput);
    if (nExit != 0)
        throw EAiError(QStringLiteral("Vertex AI のアクセスキーの取得に失敗しました。Google Cloud CLI をインストールし、"
                                      "`gcloud auth application-default login` コマンドで認証を済ませてください。")
                       + QStringLiteral("\r\r") + sOutput);
    // The command ends its output with a line break that is not part of the token.
    return sOutput.trimmed();
}
} // namespace AiProvider
