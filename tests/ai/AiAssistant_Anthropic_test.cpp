/*
 * Runs the Anthropic service against a fake HTTP server and checks both directions: the path,
 * headers and JSON it sends, and the text, token counts, streamed pieces or error it makes of the
 * reply. Most checks are table rows handed to RunAiProviderCase together with the fixture's
 * service and server. The fixture redirects the public address, which is static and so shared by
 * all tests in the process, and restores it afterwards. The cloud test also swaps the gcloud
 * command for a fake one, because the access token comes from its output.
 */
#include "ai/providers/AiAssistant_Anthropic.h"
#include "ai/providers/AiAssistant_Google.h"

#include "AiProvider_fixture.h"

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TAiProviderCase;
using velqtest::TFakeCommand;
using velqtest::TFakeHttpReply;

namespace {

// A whole answer with 3 tokens in and 4 out. It holds no total, so the 7 expected in the table is
// a sum.
const QByteArray kAnswer = R"({"content":[{"type":"text","text":"hi"}],"usage":{"input_tokens":3,"output_tokens":4}})";

// The public base and the cloud host suffix point at the fake server.
class AnthropicTest : public ::testing::Test
{
protected:
    // Both statics are saved before anything changes. Only the public base is redirected here; the
    // suffix is left to the cloud test, since otherwise the table's URLs on the fake server would
    // count as the cloud platform.
    void SetUp() override
    {
        m_sOldBase = TAiService_Anthropic::PublicApiBase();
        m_sOldSuffix = TAiService_Google::CloudHostSuffix();
        TAiService_Anthropic::SetPublicApiBase(m_Server.Url(QStringLiteral("/pub")));
    }
    // GoogleTest also runs after a failed assertion in the test body, so the statics never leak
    // into the next test.
    void TearDown() override
    {
        TAiService_Anthropic::SetPublicApiBase(m_sOldBase);
        TAiService_Google::SetCloudHostSuffix(m_sOldSuffix);
    }

    // Members are built before SetUp runs, so the server can already give its URL there.
    FakeHttpServer m_Server;
    TAiService_Anthropic m_Service;
    QString m_sOldBase;
    QString m_sOldSuffix;
};

} // namespace

TEST(AnthropicMaxTokens, ByModelFamily)
{
    // A setting above zero is used as it is, even 1; zero or a negative value selects the model's
    // own limit. The family is found with regard to case: "claude-3-7-sonnet" gets 8192, but with
    // a capital C it falls through to the general 64000. Of the two opus models, 4-1 gets 32000
    // and 4-5 gets 64000.
    const struct
    {
        const char *pModel;
        qint32 nSetting;
        qint32 nExpected;
    } cases[] = {
        { "claude-3-7-sonnet", 0, 8192 },   { "claude-3-5-haiku-latest", 0, 8192 }, { "claude-3-haiku", 0, 4096 },
        { "claude-opus-4-5", 0, 64000 },    { "claude-opus-4-1", 0, 32000 },       { "claude-sonnet-4", 0, 64000 },
        { "Claude-3-7-sonnet", 0, 64000 },  { "claude-3-haiku", -5, 4096 },         { "claude-3-haiku", 1000, 1000 },
        { "claude-opus-4-1", 1000, 1000 },  { "claude-sonnet-4", 1, 1 },
    };
    for (const auto &c : cases) {
        TAiParam param;
        param.m_sModel = QString::fromUtf8(c.pModel);
        param.m_nMaxTokens = c.nSetting;
        EXPECT_EQ(TAiService_Anthropic::MaxTokens(param), c.nExpected) << c.pModel << " " << c.nSetting;
    }
}

TEST_F(AnthropicTest, Table)
{
    // The raw pieces hold the JSON and the plain ones the line breaks; the compiler joins them
    // into one body. The 99 from message_start must not count, the thinking text must not show,
    // and neither the ping nor the error event may stop the stream. The input count is summed from
    // message_delta: 1 + 10 + 100 = 111, and with 5 out the total is 116.
    const QByteArray events = "event: message_start\n"
                              R"(data: {"type":"message_start","message":{"usage":{"input_tokens":99}}})"
                              "\n\nevent: content_block_delta\n"
                              R"(data: {"delta":{"type":"thinking_delta","thinking":"hmm"}})"
                              "\n\nevent: content_block_delta\n"
                              R"(data: {"delta":{"type":"text_delta","text":"Hel"}})"
                              "\n\nevent: ping\ndata: {\"type\":\"ping\"}\n\nevent: content_block_delta\n"
                              R"(data: {"delta":{"type":"text_delta","text":"lo"}})"
                              "\n\nevent: error\n"
                              R"(data: {"type":"error","error":{"message":"overloaded"}})"
                              "\n\nevent: message_delta\n"
                              R"(data: {"usage":{"input_tokens":1,"cache_creation_input_tokens":10,"cache_read_input_tokens":100,"output_tokens":5}})"
                              "\n\nevent: message_stop\ndata: {}\n\n";
    // Rows without a URL go to the "/pub" base; "%1" stands for the server's own address. A system
    // text is sent as a plain string for a whole answer, but as a block with cache_control for a
    // stream. The stream is cut at places such as byte 12, inside the first line, so the parser
    // has to join the chunks. A body that is no JSON object gives an empty result with zero
    // counts, while an object without its usage is an error. A row that expects an error and names
    // no target fails before a request is made.
    const TAiProviderCase cases[] = {
        { .pName = "public base, whole answer, system as a string",
          .sModel = QStringLiteral("claude-3-7-sonnet"),
          .sKey = QStringLiteral("k1"),
          .sSystem = QStringLiteral("sys"),
          .Texts = { QStringLiteral("q1"), QStringLiteral("a1"), QStringLiteral("q2") },
          .Reply = TFakeHttpReply::Body(kAnswer),
          .Target = "/pub/v1/messages",
          .Headers = { { "x-api-key", "k1" }, { "anthropic-version", "2023-06-01" }, { "Authorization", "" },
                       { "Content-Type", "application/json" } },
          .Json = R"({"model":"claude-3-7-sonnet","messages":[{"role":"user","content":"q1"},
                {"role":"assistant","content":"a1"},{"role":"user","content":"q2"}],"max_tokens":8192,"system":"sys"})",
          .sResult = QStringLiteral("hi"),
          .nIn = 3,
          .nOut = 4,
          .nTotal = 7 },
        { .pName = "messages URL unchanged, no key, no system, thinking",
          .sUrl = QStringLiteral("%1/v1/messages"),
          .sModel = QStringLiteral("claude-sonnet-4"),
          .sReasoning = QStringLiteral("1024"),
          .Reply = TFakeHttpReply::Body(kAnswer),
          .Target = "/v1/messages",
          .Headers = { { "x-api-key", "" }, { "anthropic-version", "2023-06-01" } },
          .Json = R"({"model":"claude-sonnet-4","messages":[{"role":"user","content":"q1"}],"max_tokens":64000,
                "thinking":{"type":"enabled","budget_tokens":1024}})",
          .sResult = QStringLiteral("hi") },
        { .pName = "stream: events split across chunks, cached system block, counts from message_delta",
          .sUrl = QStringLiteral("%1/v1"),
          .nMaxTokens = 1000,
          .sSystem = QStringLiteral("tables"),
          .bStream = true,
          .Reply = velqtest::SplitReply(events, { 12, 80, 150, 200, 420 }),
          .Target = "/v1/messages",
          .Json = R"({"model":"m1","messages":[{"role":"user","content":"q1"}],"max_tokens":1000,"stream":true,
                "system":[{"type":"text","text":"tables","cache_control":{"type":"ephemeral"}}]})",
          .sResult = QStringLiteral("Hello"),
          .nIn = 111,
          .nOut = 5,
          .nTotal = 116,
          .Deltas = { QStringLiteral("Hel"), QStringLiteral("lo") } },
        { .pName = "whole answer HTTP error",
          .Reply = TFakeHttpReply::Body("slow", 429, "Too Many Requests"),
          .Target = "/pub/v1/messages",
          .sError = QStringLiteral("Clauae Error: 429 Too Many Requests\r\rslow") },
        { .pName = "streamed HTTP error",
          .bStream = true,
          .Reply = TFakeHttpReply::Body("busy", 529, "Overloaded"),
          .Target = "/pub/v1/messages",
          .sError = QStringLiteral("Error: 529 Overloaded\r\rbusy") },
        { .pName = "whole answer without its counts",
          .Reply = TFakeHttpReply::Body(R"({"content":[{"text":"x"}]})"),
          .Target = "/pub/v1/messages",
          .sError = QStringLiteral("Value not found: usage.input_tokens") },
        { .pName = "body that is no JSON object",
          .Reply = TFakeHttpReply::Body("oops"),
          .Target = "/pub/v1/messages",
          .sResult = QString(),
          .nIn = 0,
          .nOut = 0,
          .nTotal = 0 },
        { .pName = "thinking budget that is no integer",
          .sReasoning = QStringLiteral("high"),
          .sError = QStringLiteral("'high' is not a valid integer value") },
        { .pName = "model list on the public base",
          .Op = TAiProviderCase::opModels,
          .sKey = QStringLiteral("k1"),
          .Reply = TFakeHttpReply::Body(R"({"data":[{"id":"claude-a"},{"id":"claude-b"}]})"),
          .Method = "GET",
          .Target = "/pub/v1/models",
          .Headers = { { "x-api-key", "k1" }, { "anthropic-version", "2023-06-01" }, { "Content-Type", "application/json" } },
          .sResult = QStringLiteral("claude-a,claude-b"),
          .Models = { QStringLiteral("old") } },
        { .pName = "model list beside a messages URL",
          .Op = TAiProviderCase::opModels,
          .sUrl = QStringLiteral("%1/v1/messages"),
          .Reply = TFakeHttpReply::Body(R"({"data":[]})"),
          .Method = "GET",
          .Target = "/v1/models",
          .sResult = QString() },
        { .pName = "model list error",
          .Op = TAiProviderCase::opModels,
          .Reply = TFakeHttpReply::Body("no", 401, "Unauthorized"),
          .Method = "GET",
          .Target = "/pub/v1/models",
          .sError = QStringLiteral("Anthropic: 401 Unauthorized\r\rno") },
        { .pName = "embedding is the one-element zero vector",
          .Op = TAiProviderCase::opEmbed,
          .sResult = QStringLiteral("0") },
    };
    EXPECT_EQ(m_Service.ServiceName(), QStringLiteral("Anthropic"));
    EXPECT_EQ(m_Service.InitialModel(), QStringLiteral("claude-3-5-haiku-latest"));
    // The rows share one service and one server and run in table order, so anything a row left
    // behind in them could show up in a later one.
    for (const TAiProviderCase &c : cases)
        RunAiProviderCase(m_Service, m_Server, c);
}

TEST_F(AnthropicTest, CloudPlatformTakesTheCliTokenAndNamesTheModelInThePath)
{
    TAiService_Google::SetCloudHostSuffix(QStringLiteral("127.0.0.1"));
    const QString sUrl = QStringLiteral("%1/v1/projects/p/locations/l/");
    {
        // The fake command prints a line break after the token. It has to be trimmed, as the
        // header must read exactly "Bearer tok-123". The block ends this fake before the failing
        // one takes the same name.
        const TFakeCommand gcloud(QStringLiteral("gcloud"), QStringLiteral("tok-123\r\n"), 0);
        // The key k1 is set and still must not be sent, because the token replaces it. The model
        // moves from the JSON into the path, and the version header has a value of its own here.
        // The model name still selects the token limit, 64000.
        RunAiProviderCase(m_Service, m_Server,
                          { .pName = "cloud whole answer",
                            .sUrl = sUrl,
                            .sModel = QStringLiteral("claude-sonnet-4@20250514"),
                            .sKey = QStringLiteral("k1"),
                            .Reply = TFakeHttpReply::Body(kAnswer),
                            .Target = "/v1/projects/p/locations/l/publishers/anthropic/models/claude-sonnet-4@20250514:rawPredict",
                            .Headers = { { "Authorization", "Bearer tok-123" }, { "anthropic-version", "vertex-2023-10-16" },
                                         { "x-api-key", "" } },
                            .Json = R"({"messages":[{"role":"user","content":"q1"}],"max_tokens":64000})",
                            .sResult = QStringLiteral("hi") });
        // Streaming changes the method at the end of the path to streamRawPredict. The delta
        // carries no type, and its text counts all the same.
        RunAiProviderCase(m_Service, m_Server,
                          { .pName = "cloud stream",
                            .sUrl = sUrl,
                            .bStream = true,
                            .Reply = TFakeHttpReply::Stream({ "event: content_block_delta",
                                                              R"(data: {"delta":{"text":"v"}})" }),
                            .Target = "/v1/projects/p/locations/l/publishers/anthropic/models/m1:streamRawPredict",
                            .sResult = QStringLiteral("v") });
    }
    // A non-zero exit code means failure, and the command's output is then part of the error text,
    // where the user can see the reason.
    const TFakeCommand failing(QStringLiteral("gcloud"), QStringLiteral("no credentials"), 2);
    RunAiProviderCase(m_Service, m_Server,
                      { .pName = "a failing CLI sends nothing",
                        .sUrl = sUrl,
                        .sError = QStringLiteral("Vertex AI のアクセスキーの取得に失敗しました。Google Cloud CLI をインストールし、"
                                                 "`gcloud auth application-default login` コマンドで認証を済ませてください。"
                                                 "\r\rno credentials") });
}
