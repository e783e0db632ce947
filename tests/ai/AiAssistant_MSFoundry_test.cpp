/*
 * Checks two chat services against a fake HTTP server: one takes its port from what the foundry
 * command prints, the other goes to the URL it is configured with. The first test hands status
 * texts straight to the port parser. The table tests pass each case to RunAiProviderCase together
 * with the service and the server, and a case holds both the canned reply and the expected request
 * and result. The command's text contains the server's port, so the server must exist before that
 * text is built.
 */
#include "ai/providers/AiAssistant_MSFoundry.h"

#include "AiProvider_fixture.h"
#include "AiTestSupport.h"

#include <gtest/gtest.h>

using velqtest::AiErrorOf;
using velqtest::FakeHttpServer;
using velqtest::TAiProviderCase;
using velqtest::TFakeCommand;
using velqtest::TFakeHttpReply;

namespace {

// Must match exactly: the parser test expects this text, and so do chat and model listing when no
// port can be had.
const QString kPortError = QStringLiteral("ポート番号の取得に失敗しました。");
// Has no total_tokens, so the cases that check a total expect the sum, 2 + 3 = 5.
const QByteArray kAnswer = R"({"choices":[{"message":{"content":"hi"}}],"usage":{"prompt_tokens":2,"completion_tokens":3}})";

} // namespace

// A port is accepted only from an http address that has a numeric port followed by a slash. The
// same address with https, without the path, without a port or with letters for it gives the
// error, as does 70000, which is above the highest TCP port, 65535.
TEST(MSFoundryLocal, PortFromTheStatusText)
{
    const struct
    {
        const char *pOutput;
        qint32 nPort; // 0: the port message
    } cases[] = {
        { "Model management service is running on http://127.0.0.1:5273/openai/status\n", 5273 },
        { "http://localhost:60001/x", 60001 },
        { "running on https://127.0.0.1:5273/openai/status", 0 },
        { "running on http://127.0.0.1:5273", 0 },
        { "http://127.0.0.1/openai/status", 0 },
        { "http://127.0.0.1:port/x", 0 },
        { "http://127.0.0.1:70000/x", 0 },
        { "", 0 },
    };
    for (const auto &c : cases) {
        const QString sOutput = QString::fromUtf8(c.pOutput);
        // Failure is raised as an error and not returned as 0, so the rows with 0 compare the
        // error text instead of a return value.
        if (c.nPort != 0)
            EXPECT_EQ(TAiService_MSFoundryLocal::PortFromStatus(sOutput), c.nPort) << c.pOutput;
        else
            EXPECT_EQ(AiErrorOf([&]() { TAiService_MSFoundryLocal::PortFromStatus(sOutput); }), kPortError) << c.pOutput;
    }
}

TEST(MSFoundryLocal, Table)
{
    FakeHttpServer server;
    // Stands in for the real command for the whole test. Because its text names the fake server's
    // port, a chat configured for another host still arrives at this server.
    const TFakeCommand foundry(QStringLiteral("foundry"),
                               QStringLiteral("Service is Started on http://127.0.0.1:%1/openai/status\n").arg(server.Port()), 0);
    // Chat and model listing ignore the configured host and use the reported port, while embedding
    // keeps the entered URL, path included. The streamed chat reports 1 + 1 tokens but a total of
    // 9, and 9 is expected: a total given in the stream wins over the sum. The model list starts
    // with "old" and must end as "phi" alone, so it is replaced, not extended.
    const TAiProviderCase cases[] = {
        { .pName = "chat goes to the reported port whatever the URL",
          .sUrl = QStringLiteral("https://elsewhere.example/v1/chat/completions"),
          .sKey = QStringLiteral("k1"),
          .Reply = TFakeHttpReply::Body(kAnswer),
          .Target = "/v1/chat/completions",
          .Headers = { { "Authorization", "Bearer k1" }, { "Content-Type", "application/json" } },
          .Json = R"({"model":"m1","messages":[{"role":"user","content":"q1"}]})",
          .sResult = QStringLiteral("hi"),
          .nIn = 2,
          .nOut = 3,
          .nTotal = 5 },
        { .pName = "streamed chat",
          .bStream = true,
          .Reply = TFakeHttpReply::Stream({ R"(data: {"choices":[{"delta":{"content":"a"}}]})",
                                            R"(data: {"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":9}})",
                                            "data: [DONE]" }),
          .Target = "/v1/chat/completions",
          .sResult = QStringLiteral("a"),
          .nTotal = 9,
          .Deltas = { QStringLiteral("a") } },
        { .pName = "model list on the reported port",
          .Op = TAiProviderCase::opModels,
          .sUrl = QStringLiteral("https://elsewhere.example/v1"),
          .Reply = TFakeHttpReply::Body(R"({"data":[{"id":"phi"}]})"),
          .Method = "GET",
          .Target = "/v1/models",
          .sResult = QStringLiteral("phi"),
          .Models = { QStringLiteral("old") } },
        { .pName = "model list error",
          .Op = TAiProviderCase::opModels,
          .Reply = TFakeHttpReply::Body("x", 503, "Service Unavailable"),
          .Method = "GET",
          .Target = "/v1/models",
          .sError = QStringLiteral("OpenAI: 503 Service Unavailable\r\rx") },
        { .pName = "embedding uses the URL as entered",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = QStringLiteral("%1/emb/v1"),
          .Reply = TFakeHttpReply::Body(R"({"data":[{"embedding":[1]}]})"),
          .Target = "/emb/v1/embeddings",
          .sResult = QStringLiteral("1") },
    };
    TAiService_MSFoundryLocal service;
    EXPECT_EQ(service.ServiceName(), QStringLiteral("MSFoundryLocal"));
    EXPECT_EQ(service.InitialModel(), QStringLiteral("gpt-5-mini"));
    for (const TAiProviderCase &c : cases)
        RunAiProviderCase(service, server, c);

    // Three ways to have no port: no address at all, an address without the slash after the port,
    // and a perfectly readable address from a command that exits with 1. The last one shows that
    // the exit code counts as well as the text.
    const struct
    {
        QString sOutput;
        int nExit;
    } failures[] = {
        { QStringLiteral("Service is not running\n"), 0 },
        { QStringLiteral("http://127.0.0.1:%1\n").arg(server.Port()), 0 },
        { QStringLiteral("http://127.0.0.1:%1/openai/status\n").arg(server.Port()), 1 },
    };
    for (const auto &f : failures) {
        // Takes over the name foundry while the outer fake command is still in scope, and ends
        // with each pass so that the next row starts with its own output.
        const TFakeCommand failing(QStringLiteral("foundry"), f.sOutput, f.nExit);
        RunAiProviderCase(service, server, { .pName = "chat without a port", .sError = kPortError });
        RunAiProviderCase(service, server,
                          { .pName = "model list without a port", .Op = TAiProviderCase::opModels, .sError = kPortError });
    }
}

TEST(MSFoundry, Table)
{
    // The key travels in api-key and never as a bearer token; an empty expected value stands for a
    // header that is not sent. A base URL and a full chat URL lead to the same target. Listing
    // models needs no reply because nothing is requested, yet the list that held "old" must come
    // back empty.
    const TAiProviderCase cases[] = {
        { .pName = "cloud chat with api-key and no bearer",
          .sUrl = QStringLiteral("%1/openai/v1"),
          .sKey = QStringLiteral("k1"),
          .Reply = TFakeHttpReply::Body(kAnswer),
          .Target = "/openai/v1/chat/completions",
          .Headers = { { "api-key", "k1" }, { "Authorization", "" } },
          .sResult = QStringLiteral("hi"),
          .nTotal = 5 },
        { .pName = "without a key neither header",
          .sUrl = QStringLiteral("%1/openai/v1/chat/completions"),
          .Reply = TFakeHttpReply::Body(kAnswer),
          .Target = "/openai/v1/chat/completions",
          .Headers = { { "api-key", "" }, { "Authorization", "" } },
          .sResult = QStringLiteral("hi") },
        { .pName = "embedding with api-key",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = QStringLiteral("%1/openai/v1"),
          .sKey = QStringLiteral("k1"),
          .Reply = TFakeHttpReply::Body(R"({"data":[{"embedding":[2]}]})"),
          .Target = "/openai/v1/embeddings",
          .Headers = { { "api-key", "k1" }, { "Authorization", "" } },
          .sResult = QStringLiteral("2") },
        { .pName = "the model list makes no request",
          .Op = TAiProviderCase::opModels,
          .sUrl = QStringLiteral("%1/openai/v1"),
          .sKey = QStringLiteral("k1"),
          .sResult = QString(),
          .Models = { QStringLiteral("old") } },
    };
    FakeHttpServer server;
    TAiService_MSFoundry service;
    EXPECT_EQ(service.ServiceName(), QStringLiteral("MSFoundry"));
    for (const TAiProviderCase &c : cases)
        RunAiProviderCase(service, server, c);
}
