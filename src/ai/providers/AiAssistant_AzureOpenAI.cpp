/*
 * Sends chat and embedding requests to the complete deployment URL from the settings, without
 * deriving an address or naming a model. Both paths first run CheckUrl, then set the headers and
 * post through the shared provider helpers. ApplyAuthentication and CustomizeRequest are the
 * points where a subclass can change a request.
 */
#include "ai/providers/AiAssistant_AzureOpenAI.h"

#include "ai/AiHttpClient.h"
#include "ai/AiJson.h"
#include "ai/providers/AiProviderSupport.h"

using namespace AiProvider;

namespace
{
TTextSetting g_ResourceDomain(QStringLiteral("openai.azure.com"));

const QString kErrorPrefix = QStringLiteral("Error: ");
} // namespace

QString TAiService_AzureOpenAI::ServiceName() const
{
    return QStringLiteral("Azure OpenAI");
}

QString TAiService_AzureOpenAI::ResourceDomain()
{
    return g_ResourceDomain.Get();
}

void TAiService_AzureOpenAI::SetResourceDomain(const QString &sDomain)
{
    g_ResourceDomain.Set(sDomain);
}

// The ${...} parts are literal text for the user to replace; only the domain is filled in here.
// CheckUrl compares with this exact string, so both must come from the same function.
QString TAiService_AzureOpenAI::UrlTemplate()
{
    return QStringLiteral("https://${RESOURCE_NAME}.") + ResourceDomain()
        + QStringLiteral("/openai/deployments/${DEPLOYMENT_NAME}/chat/completions?api-version=${API_VERSION}");
}

void TAiService_AzureOpenAI::CheckUrl(const TAiParam &Param)
{
    if (Param.m_sUrl.isEmpty() || Param.m_sUrl == UrlTemplate())
        throw EAiError(AiUrlSettingErrorText());
}

// The body pointer is null when called from Embedding, so an override that writes to the body must
// test it first.
void TAiService_AzureOpenAI::ApplyAuthentication(TAiHttpClient &Client, QJsonObject *, const TAiParam &Param)
{
    if (!Param.m_sApiKey.isEmpty())
        Client.SetSecretHeader("api-key", Param.m_sApiKey.toUtf8());
}

void TAiService_AzureOpenAI::CustomizeRequest(TAiHttpClient &, QJsonObject &, const TAiParam &) {}

TAiServiceResponse TAiService_AzureOpenAI::_ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                                         const TAiExecuteProgressEvent &ProgressEvent)
{
    CheckUrl(Param);
    // The deployment in the URL chooses the model: none is sent.
    QJsonObject request = ChatCompletionsRequest(Messages, Param, bool(ProgressEvent), false);
    TAiHttpClient client(Param.m_sUrl);
    ApplyAuthentication(client, &request, Param);
    client.SetHeader("Content-Type", "application/json");
    // Runs last before posting, so an override sees the finished headers and body and can still
    // change both.
    CustomizeRequest(client, request, Param);

    return PostChatCompletions(*this, client, request, ProgressEvent, true);
}

TAiEmbeddingVector TAiService_AzureOpenAI::Embedding(const QString &sMessage, const TAiParam &Param)
{
    CheckUrl(Param);
    TAiHttpClient client(Param.m_sUrl);
    ApplyAuthentication(client, nullptr, Param);
    client.SetHeader("Content-Type", "application/json");
    const QJsonObject answer = AiJson::ParseObject(
        PostChecked(client, QJsonObject { { QStringLiteral("input"), sMessage } }, kErrorPrefix).Body);
    // An answer without this path gives an empty vector instead of an error.
    const std::optional<QJsonValue> vector = AiJson::Find(answer, QStringLiteral("data[0].embedding"));
    return vector ? VectorOf(*vector) : TAiEmbeddingVector();
}
