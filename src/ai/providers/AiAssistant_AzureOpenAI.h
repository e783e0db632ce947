#pragma once

#include "ai/AiAssistant.h"

#include <QJsonObject>

class TAiHttpClient;

// The "Azure OpenAI" provider: Chat Completions and embeddings sent to the
// deployment URL the user entered in full; the URL chooses the model.
class TAiService_AzureOpenAI : public TAiService
{
public:
    using TAiService::Embedding;

    QString ServiceName() const override;
    TAiEmbeddingVector Embedding(const QString &sMessage, const TAiParam &Param) override;

    // The resource domain inside the URL template (a setting, the published
    // one by default).
    static QString ResourceDomain();
    static void SetResourceDomain(const QString &sDomain);
    // The URL the settings dialog proposes, placeholders and all; a setting
    // still holding it is not configured.
    static QString UrlTemplate();

protected:
    TAiServiceResponse _ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                     const TAiExecuteProgressEvent &ProgressEvent) override;
    virtual void ApplyAuthentication(TAiHttpClient &Client, QJsonObject *pRequestJson, const TAiParam &Param);
    virtual void CustomizeRequest(TAiHttpClient &Client, QJsonObject &RequestJson, const TAiParam &Param);

private:
    // Raises the URL message for an empty or untouched URL setting.
    static void CheckUrl(const TAiParam &Param);
};
