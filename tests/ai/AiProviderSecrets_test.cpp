#include "ai/AiExecuteThread.h"

#include "support/LogCapture.h"
#include "AiProvider_fixture.h"
#include "AiTestSupport.h"

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TEnvGuard;
using velqtest::RunRequest;
using velqtest::TAiThreadReport;
using velqtest::TFakeHttpReply;

namespace {

const QString kKey = QStringLiteral("sk-marked-secret-4711");
const QString kUrlError = QStringLiteral("AIアシスタントの設定に誤りがあります。(API エンドポイント URL)");

// One provider's request: the service, the URL path after the host and a
// streamed answer it understands.
struct TSecretCase
{
    const char *pService;
    const char *pPath;
    QList<QByteArray> Lines;
};

const TSecretCase kCases[] = {
    { "Ollama", "/api", { R"({"message":{"content":"ok"}})", R"({"done":true,"prompt_eval_count":1,"eval_count":2})" } },
};

} // namespace

// The key reaches the server in its header and no log line; a plain-http URL
// to another host gets nothing, even through a proxy that would carry it.
TEST(AiProviderSecrets, KeyIsNeverLoggedNorSentInTheClear)
{
    RegisterAiServices();
    for (const TSecretCase &c : kCases) {
        SCOPED_TRACE(c.pService);
        FakeHttpServer server([&](const velqtest::TFakeHttpRequest &) { return TFakeHttpReply::Stream(c.Lines); });
        {
            TLogCapture log;
            auto *pThread = new TAiExecuteThread(QString::fromUtf8(c.pService), kKey, server.Url(QString::fromUtf8(c.pPath)),
                                                 QStringLiteral("m1"), 0, QString());
            pThread->SetUserMessage(QStringLiteral("q"));
            pThread->SetUseProgress(true);
            const QList<TAiThreadReport> reports = RunRequest(pThread);
            ASSERT_FALSE(reports.isEmpty());
            EXPECT_EQ(reports.last().Kind, aeeSuccess) << reports.last().Response.ResponseMessage.toStdString();
            EXPECT_FALSE(log.Lines(QStringLiteral("I")).isEmpty());
            EXPECT_FALSE(log.All().contains(kKey));
            ASSERT_EQ(server.Requests().size(), 1);
            EXPECT_TRUE(server.Requests()[0].Header("Authorization").contains(kKey.toUtf8())
                        || server.Requests()[0].Header("api-key") == kKey.toUtf8()
                        || server.Requests()[0].Header("x-api-key") == kKey.toUtf8()
                        || server.Requests()[0].Header("x-goog-api-key") == kKey.toUtf8());
        }
        const TEnvGuard proxy("http_proxy", server.Url().toUtf8());
        const TEnvGuard noProxy("no_proxy", "");
        const qsizetype nBefore = server.Requests().size();
        auto *pThread = new TAiExecuteThread(QString::fromUtf8(c.pService), kKey,
                                             QStringLiteral("http://ai.example.test") + QString::fromUtf8(c.pPath),
                                             QStringLiteral("m1"), 0, QString());
        pThread->SetUserMessage(QStringLiteral("q"));
        const QList<TAiThreadReport> reports = RunRequest(pThread);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].Kind, aeeFailure);
        EXPECT_EQ(reports[0].Response.ResponseMessage, kUrlError);
        EXPECT_EQ(server.Requests().size(), nBefore);
    }
}
