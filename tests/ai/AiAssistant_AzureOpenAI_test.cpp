/*
 * Runs the Azure OpenAI service against a fake HTTP server, one table row per request or error.
 * The configured URL already names the deployment and the API version, so the service uses it as
 * it stands and sends no model in the JSON. The rows cover whole and streamed answers, embeddings,
 * the refused URLs and the absent model list. No static address needs redirecting here, so the
 * test does without a fixture.
 */
#include "ai/providers/AiAssistant_AzureOpenAI.h"

#include "AiProvider_fixture.h"

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TAiProviderCase;
using velqtest::TFakeHttpReply;

namespace {

// Expected for an empty URL and for a template nobody filled in, in the chat and in the embedding
// call alike. Those rows name no target, as nothing can be sent.
const QString kUrlError = QStringLiteral("AIアシスタントの設定に誤りがあります。(API エンドポイント URL)");
// Serves both as the end of the configured URL and as the expected target, which proves that path
// and query arrive unchanged.
const char *const kChatPath = "/openai/deployments/d1/chat/completions?api-version=2024-10-21";

} // namespace

TEST(AzureOpenAI, Table)
{
    // The placeholders are part of the text. The service has to recognise this exact string as not
    // yet filled in, so a change here also changes which URLs are refused.
    EXPECT_EQ(TAiService_AzureOpenAI::UrlTemplate(),
              QStringLiteral("https://${RESOURCE_NAME}.openai.azure.com/openai/deployments/${DEPLOYMENT_NAME}"
                             "/chat/completions?api-version=${API_VERSION}"));
    // The "%1" stays in the text and is filled with the server's address when a row runs.
    const QString sChatUrl = QStringLiteral("%1") + QString::fromUtf8(kChatPath);
    // The total is found in two ways. A whole answer sums its counts, 2 + 3 = 5, and ignores the
    // 99 that was sent; a stream takes the sent 42, though 1 + 2 would be 3. In the stream, the
    // text "x" is dropped because its chunk has a finish reason, and the line with broken JSON is
    // skipped without ending the answer. A whole answer that is an object but lacks its text is an
    // error, while a body that is no JSON object gives an empty result.
    const TAiProviderCase cases[] = {
        { .pName = "whole answer: no model, api-key, total summed",
          .sUrl = sChatUrl,
          .sKey = QStringLiteral("k1"),
          .nMaxTokens = 50,
          .sReasoning = QStringLiteral("low"),
          .sSystem = QStringLiteral("sys"),
          .Reply = TFakeHttpReply::Body(
              R"({"choices":[{"message":{"content":"hi"}}],"usage":{"prompt_tokens":2,"completion_tokens":3,"total_tokens":99}})"),
          .Target = kChatPath,
          .Headers = { { "api-key", "k1" }, { "Authorization", "" }, { "Content-Type", "application/json" } },
          .Json = R"({"messages":[{"role":"system","content":"sys"},{"role":"user","content":"q1"}],
                "max_completion_tokens":50,"reasoning_effort":"low"})",
          .sResult = QStringLiteral("hi"),
          .nIn = 2,
          .nOut = 3,
          .nTotal = 5 },
        { .pName = "stream: finish chunks add no text, the sent total counts",
          .sUrl = sChatUrl,
          .bStream = true,
          .Reply = TFakeHttpReply::Stream({ R"(data: {"choices":[{"delta":{"content":"A"},"finish_reason":null}]})",
                                            R"(data: {"choices":[{"delta":{"content":"x"},"finish_reason":"stop"}]})",
                                            "data: {broken",
                                            R"(data: {"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":42}})",
                                            "data: [DONE]" }),
          .Target = kChatPath,
          .Json = R"({"messages":[{"role":"user","content":"q1"}],"stream":true,"stream_options":{"include_usage":true}})",
          .sResult = QStringLiteral("A"),
          .nIn = 1,
          .nOut = 2,
          .nTotal = 42,
          .Deltas = { QStringLiteral("A") } },
        { .pName = "whole answer HTTP error",
          .sUrl = sChatUrl,
          .Reply = TFakeHttpReply::Body("no", 401, "Unauthorized"),
          .Target = kChatPath,
          .sError = QStringLiteral("Error: 401 Unauthorized\r\rno") },
        { .pName = "streamed HTTP error",
          .sUrl = sChatUrl,
          .bStream = true,
          .Reply = TFakeHttpReply::Body("no", 429, "Too Many Requests"),
          .Target = kChatPath,
          .sError = QStringLiteral("Error: 429 Too Many Requests\r\rno") },
        { .pName = "body that is no JSON object",
          .sUrl = sChatUrl,
          .Reply = TFakeHttpReply::Body("<html/>"),
          .Target = kChatPath,
          .sResult = QString(),
          .nIn = 0,
          .nOut = 0,
          .nTotal = 0 },
        { .pName = "whole answer without text",
          .sUrl = sChatUrl,
          .Reply = TFakeHttpReply::Body(R"({"choices":[]})"),
          .Target = kChatPath,
          .sError = QStringLiteral("Value not found: choices[0].message.content") },
        { .pName = "untouched template", .sUrl = TAiService_AzureOpenAI::UrlTemplate(), .sError = kUrlError },
        { .pName = "empty URL", .sError = kUrlError },
        { .pName = "embedding",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = QStringLiteral("%1/openai/deployments/e1/embeddings?api-version=1"),
          .sKey = QStringLiteral("k1"),
          .Texts = { QStringLiteral("t") },
          .Reply = TFakeHttpReply::Body(R"({"data":[{"embedding":[0.5]}]})"),
          .Target = "/openai/deployments/e1/embeddings?api-version=1",
          .Headers = { { "api-key", "k1" } },
          .Json = R"({"input":"t"})",
          .sResult = QStringLiteral("0.5") },
        { .pName = "embedding with the untouched template",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = TAiService_AzureOpenAI::UrlTemplate(),
          .sError = kUrlError },
        { .pName = "no model list",
          .Op = TAiProviderCase::opModels,
          .sUrl = sChatUrl,
          .sResult = QString(),
          .Models = { QStringLiteral("old") } },
    };
    FakeHttpServer server;
    TAiService_AzureOpenAI service;
    EXPECT_EQ(service.ServiceName(), QStringLiteral("Azure OpenAI"));
    // There is no model to suggest, as the deployment in the URL settles it.
    EXPECT_TRUE(service.InitialModel().isEmpty());
    // One service and one server serve all the rows, in table order.
    for (const TAiProviderCase &c : cases)
        RunAiProviderCase(service, server, c);
}
