#pragma once

#include "ai/AiAssistant.h"

class TAiHttpClient;

// The "Anthropic" provider: the Messages API (whole answers or named
// server-sent events), or the same models on the Google cloud AI platform
// with the Google Cloud CLI's access token.
class TAiService_Anthropic : public TAiService
{
public:
    QString ServiceName() const override;
    void ListModels(const TAiParam &Param, QStringList &ssModels) override;
    QString InitialModel() const override;

    // Scheme and host of the public API (a setting, the published HTTPS base
    // by default).
    static QString PublicApiBase();
    static void SetPublicApiBase(const QString &sBase);
    // The chat request URL for the URL and model settings.
    static QString ChatUrl(const TAiParam &Param, bool bStream);
    static QString ModelsUrl(const QString &sUrl);
    // "max_tokens": the setting when 1 or more, else by model family.
    static qint32 MaxTokens(const TAiParam &Param);

protected:
    TAiServiceResponse _ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                     const TAiExecuteProgressEvent &ProgressEvent) override;
    virtual void ApplyAuthentication(TAiHttpClient &Client, const TAiParam &Param);
};
