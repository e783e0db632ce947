#pragma once

#include "ai/AiAssistant.h"

#include <QJsonObject>

class TAiHttpClient;

// The "OpenAI" provider: the Responses endpoint for the public API, Chat
// Completions for every other (compatible) server.
class TAiService_OpenAI : public TAiService
{
public:
    using TAiService::Embedding;

    QString ServiceName() const override;
    TAiEmbeddingVector Embedding(const QString &sMessage, const TAiParam &Param) override;
    void ListModels(const TAiParam &Param, QStringList &ssModels) override;
    QString InitialModel() const override;

    // Scheme and host of the public API (a setting; the published HTTPS base
    // by default).
    static QString PublicApiBase();
    static void SetPublicApiBase(const QString &sBase);
    // The request URL of an endpoint path ("responses", "chat/completions",
    // "embeddings", "models") for the URL setting.
    static QString DerivedUrl(const QString &sUrl, const QString &sPath);

protected:
    TAiServiceResponse _ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                     const TAiExecuteProgressEvent &ProgressEvent) override;
    TAiEmbeddingVectors _EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param) override;
    virtual void ApplyAuthentication(TAiHttpClient &Client, QJsonObject *pRequestJson, const TAiParam &Param);
    virtual void CustomizeRequest(TAiHttpClient &Client, QJsonObject &RequestJson, const TAiParam &Param);

    TAiServiceResponse _ChatInternal_Responses(TAiServiceMessages &Messages, const TAiParam &Param,
                                               const TAiExecuteProgressEvent &ProgressEvent);
    TAiServiceResponse _ChatInternal_ChatCompletions(TAiServiceMessages &Messages, const TAiParam &Param,
                                                     const TAiExecuteProgressEvent &ProgressEvent);

private:
    // Proxy, time-out, authentication and content type, in that order.
    void SetUpClient(TAiHttpClient &Client, QJsonObject *pRequestJson, const TAiParam &Param);
};
