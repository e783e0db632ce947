#pragma once

#include "ai/AiAssistant.h"
#include "ai/AiHttpClient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <mutex>

// Pieces every provider shares: posting and reading answers, URL cutting,
// number conversion and the cloud CLI's access token.
namespace AiProvider
{
// A text setting read and written from any thread (public bases, host
// suffixes); tests aim it at their fake server.
class TTextSetting
{
public:
    explicit TTextSetting(const QString &sDefault) : m_sValue(sDefault) {}
    QString Get() const
    {
        std::lock_guard lock(m_Mutex);
        return m_sValue;
    }
    void Set(const QString &sValue)
    {
        std::lock_guard lock(m_Mutex);
        m_sValue = sValue;
    }

private:
    mutable std::mutex m_Mutex;
    QString m_sValue;
};

bool IsSuccess(const TAiHttpClient::TResult &Result);
// Raises EAiError "<prefix><code> <status text>\r\r<body>" for a status
// outside 200-299.
void CheckStatus(const TAiHttpClient::TResult &Result, const QString &sPrefix);
QByteArray Serialise(const QJsonObject &Request);
// True when the body is a JSON object (a reader that finds none gives an
// empty answer).
bool IsJsonObject(const QByteArray &Body);
TAiEmbeddingVector VectorOf(const QJsonValue &Value);
// The conversation as {"role", "content"} objects ("user" / "assistant"),
// with the system text first as "system" when bWithSystem and not empty.
QJsonArray RoleMessages(const TAiServiceMessages &Messages, bool bWithSystem);

// Posts the request; a status outside 200-299 raises with sPrefix.
TAiHttpClient::TResult PostChecked(TAiHttpClient &Client, const QJsonObject &Request, const QString &sPrefix);
// Posts a streamed request; OnLine sees each line with the abort flag of the
// chunk it came in.
TAiHttpClient::TResult PostStreamed(TAiHttpClient &Client, const QJsonObject &Request,
                                    const std::function<void(const QString &sLine, bool &bAbort)> &OnLine);
// The object a streamed line holds from its first "{"; empty when none.
QJsonObject LineObject(const QString &sLine);

// Cuts the URL after the "/" that begins the first sMarker of its path (the
// scheme and host are never searched, so a host named like a marker stays).
QString CutUrlAtPath(const QString &sUrl, const QString &sMarker);
QString SlashTerminated(const QString &sUrl);
// True when the URL's host ends with the suffix (compared ignoring case).
bool HostEndsWith(const QString &sUrl, const QString &sSuffix);

// A decimal integer; raises EConvertError naming the text otherwise.
qint32 StrToInt(const QString &sText);

// Chat Completions: the request (with "model" when bWithModel) and the
// reading of one streamed chunk.
QJsonObject ChatCompletionsRequest(const TAiServiceMessages &Messages, const TAiParam &Param, bool bStream,
                                   bool bWithModel);
// Posts a Chat Completions request and reads the answer: without
// ProgressEvent the whole answer ("choices[0].message.content", raising when
// missing; the total is input plus output; with bEmptyForNoObject a body that
// is no JSON object gives an empty answer), else the stream (the sent total).
// A status outside 200-299 raises "Error: ...".
TAiServiceResponse PostChatCompletions(TAiService &Sender, TAiHttpClient &Client, const QJsonObject &Request,
                                       const TAiExecuteProgressEvent &ProgressEvent, bool bEmptyForNoObject);

// The access token the Google Cloud CLI prints (run without a shell); raises
// the token failure message with the command's output.
QString GoogleCloudAccessToken();
} // namespace AiProvider
