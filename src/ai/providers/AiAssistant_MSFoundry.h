#pragma once

#include "ai/providers/AiAssistant_OpenAI.h"

// The "MSFoundryLocal" provider: the OpenAI-compatible service on this
// machine, whose port its command-line tool reports for every request.
class TAiService_MSFoundryLocal : public TAiService_OpenAI
{
public:
    QString ServiceName() const override;
    // Chat and model list go to the local service whatever the URL setting
    // holds; embeddings use the setting as entered.
    void ListModels(const TAiParam &Param, QStringList &ssModels) override;

    // Runs "foundry service status" and reads the port of the address it
    // prints; raises "ポート番号の取得に失敗しました。" when there is none.
    qint32 GetServicePort() const;
    // The port of the first "http://host:port/" address in a status text;
    // raises the port message for anything else.
    static qint32 PortFromStatus(const QString &sOutput);

protected:
    TAiServiceResponse _ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                     const TAiExecuteProgressEvent &ProgressEvent) override;

private:
    TAiParam LocalParam(const TAiParam &Param) const;
};

// The "MSFoundry" provider: a cloud inference endpoint that takes its key in
// an "api-key" header and offers no model list.
class TAiService_MSFoundry : public TAiService_OpenAI
{
public:
    QString ServiceName() const override;
    void ListModels(const TAiParam &Param, QStringList &ssModels) override;

protected:
    void ApplyAuthentication(TAiHttpClient &Client, QJsonObject *pRequestJson, const TAiParam &Param) override;
};
