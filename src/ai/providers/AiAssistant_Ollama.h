#pragma once

#include "ai/AiAssistant.h"
#include "ai/providers/AiProviderSupport.h"

// The "Ollama" provider: a local or remote server's native chat (NDJSON
// stream), embed and tags endpoints.
class TAiService_Ollama : public TAiService
{
public:
    using TAiService::Embedding;

    QString ServiceName() const override;
    TAiEmbeddingVector Embedding(const QString &sMessage, const TAiParam &Param) override;
    // Appends the installed models (the list is not cleared).
    void ListModels(const TAiParam &Param, QStringList &ssModels) override;
    QString InitialModel() const override;

    // Context window in units of 1,024 tokens and the batch size option;
    // empty sends none. Shared by every later chat.
    QString NumCtxK() const { return m_sNumCtxK.Get(); }
    void SetNumCtxK(const QString &sValue) { m_sNumCtxK.Set(sValue); }
    QString NumBatch() const { return m_sNumBatch.Get(); }
    void SetNumBatch(const QString &sValue) { m_sNumBatch.Set(sValue); }

    // The request URL of an endpoint ("chat", "embed", "tags") for the URL
    // setting: the server base, or its full generate or chat URL.
    static QString DerivedUrl(const QString &sUrl, const QString &sPath);

protected:
    TAiServiceResponse _ChatInternal(TAiServiceMessages &Messages, const TAiParam &Param,
                                     const TAiExecuteProgressEvent &ProgressEvent) override;
    TAiEmbeddingVectors _EmbeddingInternal(const QStringList &ssMessages, const TAiParam &Param) override;

private:
    AiProvider::TTextSetting m_sNumCtxK { QString() };
    AiProvider::TTextSetting m_sNumBatch { QString() };
};
