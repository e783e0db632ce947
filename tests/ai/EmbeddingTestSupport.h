/*
 * Gives tests an embedding service they control. Constructing it swaps the program's embedding
 * settings for one that points at a local fake server, and destroying it swaps them back. Each
 * request reaches Answer, which uses the vectors chosen through SetVector or derives one from the
 * text, while the server's record shows which texts were really sent. The fixture at the end joins
 * this to a GoogleTest test.
 */
#pragma once

#include "ai/AiAssistant.h"
#include "ai/EmbeddingManager.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "support/FakeHttpServer.h"
#include "support/FakeShellServices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace velqtest {

// An OpenAI-style embedding service on a fake server: each text gets the
// vector the test chose for it, else one derived from the text's digest.
// For its lifetime the default embedding setting points at it and the
// shell's data folder is a temporary one; options, managers and shell come
// back afterwards.
class TFakeEmbeddingService
{
public:
    TFakeEmbeddingService()
    {
        RegisterAiServices();
        // Managers left from earlier code would bring their cached vectors along and hide requests
        // that a test expects.
        TEmbeddingManager::FreeInstances();
        EXPECT_TRUE(m_Dir.isValid());
        m_Shell.sAppInternalDir = m_Dir.path() + QLatin1Char('/');
        m_Server.SetHandler([this](const TFakeHttpRequest &Request) { return Answer(Request); });
        TKqOption &option = GlobalOption();
        // Leaves the option's list empty, so that the setting added below is the one at index 0.
        m_SavedList.swap(option.AiEmbeddingList);
        m_nSavedIdx = option.AiDefaultEmbeddingIdx;
        auto setting = std::make_unique<TAiPersona>();
        setting->Name = QStringLiteral("emb");
        setting->Service = QStringLiteral("OpenAI");
        setting->Url = m_Server.Url(QStringLiteral("/v1/"));
        setting->ApiKey = QStringLiteral("sk-test");
        setting->Model = QStringLiteral("e1");
        option.AiEmbeddingList.push_back(std::move(setting));
        option.AiDefaultEmbeddingIdx = 0;
    }

    TFakeEmbeddingService(const TFakeEmbeddingService &) = delete;
    TFakeEmbeddingService &operator=(const TFakeEmbeddingService &) = delete;
    // The managers go first, while the settings they were used with are still in place.
    ~TFakeEmbeddingService()
    {
        TEmbeddingManager::FreeInstances();
        TKqOption &option = GlobalOption();
        option.AiEmbeddingList.swap(m_SavedList);
        option.AiDefaultEmbeddingIdx = m_nSavedIdx;
    }

    // This is the live setting and not a copy, so tests change it to affect later calls. It is
    // valid only while this service's list is installed.
    TAiPersona &Setting() { return *GlobalOption().AiEmbeddingList.front(); }
    QString Folder() const { return m_Dir.path() + QStringLiteral("/AiEmbedding"); }

    void SetVector(const QString &sText, const TAiEmbeddingVector &Vector)
    {
        std::lock_guard lock(m_Mutex);
        m_Vectors.insert(sText, Vector);
    }

    // Adding 1 to the first four digest bytes gives components from 1 to 256, so the vector is
    // never all zero and has a meaningful cosine similarity. The cast keeps bytes above 127 from
    // turning negative.
    static TAiEmbeddingVector DerivedVector(const QString &sText)
    {
        const QByteArray digest = QCryptographicHash::hash(sText.toUtf8(), QCryptographicHash::Sha256);
        TAiEmbeddingVector vector;
        for (int i = 0; i < 4; ++i)
            vector << float(quint8(digest[i]) + 1);
        return vector;
    }

    // Every text the service was asked to embed, in order.
    QStringList EmbeddedTexts() const
    {
        QStringList texts;
        // A request holds a list of texts or a single one. Both go into one flat list, so the
        // result does not show which texts shared a batch.
        for (const TFakeHttpRequest &request : m_Server.Requests()) {
            const QJsonValue input = request.Json().object().value(QStringLiteral("input"));
            if (input.isArray()) {
                for (const QJsonValue &text : input.toArray())
                    texts << text.toString();
            } else {
                texts << input.toString();
            }
        }
        return texts;
    }

    TFakeShellServices m_Shell;
    QTemporaryDir m_Dir;
    FakeHttpServer m_Server;

private:
    TFakeHttpReply Answer(const TFakeHttpRequest &Request)
    {
        const QJsonValue input = Request.Json().object().value(QStringLiteral("input"));
        // A single text becomes a list of one, so both kinds of request get the same form of
        // reply.
        const QStringList texts = input.isArray() ? input.toVariant().toStringList() : QStringList { input.toString() };
        QJsonArray data;
        // Held for the whole batch, so that SetVector cannot change the table between two texts of
        // one reply.
        std::lock_guard lock(m_Mutex);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const TAiEmbeddingVector vector = m_Vectors.value(texts[i], DerivedVector(texts[i]));
            QJsonArray values;
            for (float f : vector)
                values << double(f);
            // The index ties each vector to the position of its text in the request.
            data << QJsonObject { { QStringLiteral("index"), int(i) }, { QStringLiteral("embedding"), values } };
        }
        return TFakeHttpReply::Body(QJsonDocument(QJsonObject { { QStringLiteral("data"), data } }).toJson());
    }

    std::mutex m_Mutex;
    QHash<QString, TAiEmbeddingVector> m_Vectors;
    std::vector<std::unique_ptr<TAiPersona>> m_SavedList;
    qint32 m_nSavedIdx = 0;
};

class EmbeddingServiceTest : public ::testing::Test, public TFakeEmbeddingService
{
};

} // namespace velqtest
