#pragma once

#include "ai/AiAssistant.h"

class TAiHttpClient;

// The "Google" provider: the public Gemini API with an API key, or the cloud
// AI platform with the access token the Google Cloud CLI prints.
class TAiService_Google : public TAiService
{
public:
    using TAiService::Embedding;

    QString ServiceName() const override;
    TAiEmbeddingVector Embedding(const QString &sMessage, const TAiParam &Param) override;
    // Nothing on the cloud platform.
    void ListModels(const TAiParam &Param, QStringList &ssModels) override;
    QString InitialModel() const override;

    // Scheme and host of the public API (a setting, the published HTTPS base
    // by default).
    static QString PublicApiBase();
    static void SetPublicApiBase(const QString &sBase);
    // The host suffix of the cloud platform's regional endpoints (a setting,
    // shared with the Anthropic provider's cloud requests).
    static QString CloudHostSuffix();
    static void SetCloudHostSuffix(const QString &sSuffix);
    // True when the URL's host is one of the cloud platform's.
    static bool IsCloudUrl(const QString &sUrl);

    // The base every request URL starts from, ending in "/".
    static QString BaseUrl(const QString &sUrl);
    // The model setting as a resource path ("models/<name>" unless it holds
    // a "/").
    static QString ModelPath(const QString &sModel);

protected:
    TAiServiceResponse _ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                     const TAiExecuteProgressEvent &ProgressEvent) override;
    TAiEmbeddingVectors _EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param) override;
    virtual void ApplyAuthentication(TAiHttpClient &Client, const TAiParam &Param);

private:
    // Authentication and, for a POST, the content type.
    void SetUpClient(TAiHttpClient &Client, const TAiParam &Param, bool bPost);
};
