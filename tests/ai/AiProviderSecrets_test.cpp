/*
 * Follows the secret of each provider through a TAiExecuteThread. Every row of kCases first runs
 * against the fake server on this machine, where the request must succeed with the secret in a
 * header and not in the log. Rows other than the local service then run against a plain-http URL
 * on another host, which must be refused before anything is sent. The fake gcloud and foundry
 * commands supply the token and the port, and the static cloud host suffix decides whether a host
 * counts as the cloud platform.
 */
#include "ai/AiExecuteThread.h"
#include "ai/providers/AiAssistant_Google.h"

#include "support/LogCapture.h"
#include "AiProvider_fixture.h"
#include "AiTestSupport.h"

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TEnvGuard;
using velqtest::TFakeCommand;
using velqtest::RunRequest;
using velqtest::TAiThreadReport;
using velqtest::TFakeHttpReply;

namespace {

const QString kKey = QStringLiteral("sk-marked-secret-4711");
// Compared in full, so that a failure of another kind, such as a refused connection, does not pass
// for this one.
const QString kUrlError = QStringLiteral("AIアシスタントの設定に誤りがあります。(API エンドポイント URL)");

// Differs from kKey on purpose: cloud rows still hand kKey to the thread, so finding this value in
// the header proves that the command's output was used.
const QString kToken = QStringLiteral("ya29.marked-token-0815");

// One provider's request: the service, the URL path after the host, a
// streamed answer it understands, and whether it goes to the cloud platform
// (with the CLI's token) or to the local service (on the reported port).
struct TSecretCase
{
    const char *pService;
    const char *pPath;
    QList<QByteArray> Lines;
    bool bCloud = false;
    bool bLocal = false;
};

const QByteArray kCompletion = R"(data: {"choices":[{"delta":{"content":"ok"}}]})";
const QByteArray kGemini = R"(data: {"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})";

// Ollama streams bare JSON lines and the others "data:" lines. Google and Anthropic appear twice,
// once with the key and once with the token.
const TSecretCase kCases[] = {
    { "Ollama", "/api", { R"({"message":{"content":"ok"}})", R"({"done":true,"prompt_eval_count":1,"eval_count":2})" } },
    { "MSFoundry", "/openai/v1", { kCompletion } },
    { "MSFoundryLocal", "/v1", { kCompletion }, false, true },
    { "Google", "/v1beta", { kGemini } },
    { "Google", "/v1/projects/p/locations/l/", { kGemini }, true },
    { "Azure OpenAI", "/openai/deployments/d/chat/completions?api-version=1", { kCompletion } },
    { "Anthropic", "/v1", { "event: content_block_delta", R"(data: {"delta":{"text":"ok"}})" } },
    { "Anthropic", "/v1/projects/p/locations/l/", { "event: content_block_delta", R"(data: {"delta":{"text":"ok"}})" }, true },
};

} // namespace

// The key or token reaches the server in its header and no log line; a
// plain-http URL to another host gets nothing, even through a proxy that
// would carry it.
TEST(AiProviderSecrets, KeyIsNeverLoggedNorSentInTheClear)
{
    RegisterAiServices();
    // The suffix is static state shared with other tests in the process, so the old value is put
    // back after the loop.
    const QString sOldSuffix = TAiService_Google::CloudHostSuffix();
    for (const TSecretCase &c : kCases) {
        SCOPED_TRACE(std::string(c.pService) + c.pPath);
        FakeHttpServer server([&](const velqtest::TFakeHttpRequest &) { return TFakeHttpReply::Stream(c.Lines); });
        // The newline at the end has to be stripped by the service, since the header is compared
        // with the exact token.
        const TFakeCommand gcloud(QStringLiteral("gcloud"), kToken + QLatin1Char('\n'), 0);
        const TFakeCommand foundry(QStringLiteral("foundry"),
                                   QStringLiteral("running on http://127.0.0.1:%1/openai/status").arg(server.Port()), 0);
        const QString sSecret = c.bCloud ? kToken : kKey;
        // For cloud rows the fake server's own address counts as the cloud host. The other value
        // matches no host used here, so those rows stay with the key.
        TAiService_Google::SetCloudHostSuffix(c.bCloud ? QStringLiteral("127.0.0.1") : QStringLiteral("cloud.invalid"));
        {
            TLogCapture log;
            // Not deleted here: the thread deletes itself, and RunRequest waits until it has.
            auto *pThread = new TAiExecuteThread(QString::fromUtf8(c.pService), kKey, server.Url(QString::fromUtf8(c.pPath)),
                                                 QStringLiteral("m1"), 0, QString());
            pThread->SetUserMessage(QStringLiteral("q"));
            pThread->SetUseProgress(true);
            const QList<TAiThreadReport> reports = RunRequest(pThread);
            ASSERT_FALSE(reports.isEmpty());
            EXPECT_EQ(reports.last().Kind, aeeSuccess) << reports.last().Response.ResponseMessage.toStdString();
            // Proves that the capture was working; otherwise the next check would also pass on an
            // empty log.
            EXPECT_FALSE(log.Lines(QStringLiteral("I")).isEmpty());
            EXPECT_FALSE(log.All().contains(sSecret));
            ASSERT_EQ(server.Requests().size(), 1);
            const velqtest::TFakeHttpRequest &request = server.Requests()[0];
            const QByteArray secret = sSecret.toUtf8();
            // The services use different headers, so any of the four forms is accepted.
            EXPECT_TRUE(request.Header("Authorization") == "Bearer " + secret || request.Header("api-key") == secret
                        || request.Header("x-api-key") == secret || request.Header("x-goog-api-key") == secret);
        }
        // The local service is always on this machine.
        if (c.bLocal)
            continue;
        // Makes ai.example.test count as the cloud host, so that cloud rows reach the URL check on
        // the token's path.
        TAiService_Google::SetCloudHostSuffix(c.bCloud ? QStringLiteral("example.test") : QStringLiteral("cloud.invalid"));
        // A request that slipped out would go through this proxy to the fake server and be counted
        // there.
        const TEnvGuard proxy("http_proxy", server.Url().toUtf8());
        // Emptied so that an exception list in the tester's environment cannot lead a request
        // around the proxy.
        const TEnvGuard noProxy("no_proxy", "");
        // The successful request above is already in the list, so the later check compares against
        // this count and not against zero.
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
    TAiService_Google::SetCloudHostSuffix(sOldSuffix);
}
