/*
 * Checks the Google service in three parts: the helpers that cut and classify URLs, a table of
 * requests and replies against a fake HTTP server, and the cloud platform, where a token from the
 * gcloud command replaces the API key. The table goes through RunAiProviderCase, which gets the
 * fixture's service and server with each row. The public base and the cloud host suffix are
 * static, so the fixture saves them before a test and restores them after it. Whether a URL counts
 * as cloud decides which credential is sent, so the suffix is changed only in the test that needs
 * it.
 */
#include "ai/providers/AiAssistant_Google.h"

#include "AiProvider_fixture.h"

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TAiProviderCase;
using velqtest::TFakeCommand;
using velqtest::TFakeHttpReply;

namespace {

// Only the fixed part of the message; the command's own output follows it.
const QString kTokenError = QStringLiteral(
    "Vertex AI のアクセスキーの取得に失敗しました。Google Cloud CLI をインストールし、"
    "`gcloud auth application-default login` コマンドで認証を済ませてください。");

// The public base and the cloud host suffix point at the fake server.
class GoogleTest : public ::testing::Test
{
protected:
    // The suffix is saved but not changed here, so that the table's URLs on the fake server stay
    // ordinary ones and are sent the API key.
    void SetUp() override
    {
        m_sOldBase = TAiService_Google::PublicApiBase();
        m_sOldSuffix = TAiService_Google::CloudHostSuffix();
        TAiService_Google::SetPublicApiBase(m_Server.Url(QStringLiteral("/pub")));
    }
    // Runs after a failed test body too, so no later test meets the fake address.
    void TearDown() override
    {
        TAiService_Google::SetPublicApiBase(m_sOldBase);
        TAiService_Google::SetCloudHostSuffix(m_sOldSuffix);
    }

    // Built before SetUp, which needs its URL.
    FakeHttpServer m_Server;
    TAiService_Google m_Service;
    QString m_sOldBase;
    QString m_sOldSuffix;
};

// Builds a reply with one candidate and its three counts. The text goes into the JSON unescaped,
// so it must hold no quote or backslash, and no "%2" to "%4" either, since the later arg calls
// would fill those in.
QByteArray Answer(const char *pText, int nIn, int nOut, int nTotal)
{
    return QStringLiteral(R"({"candidates":[{"content":{"parts":[{"text":"%1"}]}}],)"
                          R"("usageMetadata":{"promptTokenCount":%2,"candidatesTokenCount":%3,"totalTokenCount":%4}})")
        .arg(QString::fromUtf8(pText))
        .arg(nIn)
        .arg(nOut)
        .arg(nTotal)
        .toUtf8();
}

} // namespace

TEST(GoogleUrl, BaseModelPathAndCloudHost)
{
    // Everything from the "models/" part of the path on is cut, and the base keeps its closing
    // slash.
    EXPECT_EQ(TAiService_Google::BaseUrl(QStringLiteral("http://h:1/v1beta/models/gemini:generateContent")),
              QStringLiteral("http://h:1/v1beta/"));
    // A missing slash is added, so that paths can be joined on directly.
    EXPECT_EQ(TAiService_Google::BaseUrl(QStringLiteral("http://h:1/v1beta")), QStringLiteral("http://h:1/v1beta/"));
    EXPECT_EQ(TAiService_Google::BaseUrl(QStringLiteral("http://models/v1beta")), QStringLiteral("http://models/v1beta/"));
    // A bare name gets the "models/" prefix; a name that already has a slash, as in the next
    // check, stays as it is.
    EXPECT_EQ(TAiService_Google::ModelPath(QStringLiteral("gemini-2.5-flash")), QStringLiteral("models/gemini-2.5-flash"));
    EXPECT_EQ(TAiService_Google::ModelPath(QStringLiteral("publishers/google/models/g")),
              QStringLiteral("publishers/google/models/g"));
    // A region stands before the suffix, so the end of the host is what counts, not the whole
    // host.
    EXPECT_TRUE(TAiService_Google::IsCloudUrl(
        QStringLiteral("https://us-central1-aiplatform.googleapis.com/v1/projects/p/locations/us-central1/")));
    // The suffix elsewhere in the URL must not send the cloud token there.
    EXPECT_FALSE(TAiService_Google::IsCloudUrl(QStringLiteral("https://evil.example/aiplatform.googleapis.com/v1/")));
    EXPECT_FALSE(TAiService_Google::IsCloudUrl(QString()));
}

TEST_F(GoogleTest, Table)
{
    // Five events with mixed line ends: text "A", a line that is no JSON, an object without
    // candidates, text "B", and one with empty text but counts of 9, 9 and 99. Only "A" and "B"
    // give text, and the counts must be B's 2, 2 and 4, as the last event has no text.
    const QByteArray sse = "data: " + Answer("A", 1, 1, 2) + "\r\n\r\ndata: oops\n\n" + R"(data: {"candidates":[]})"
        + "\n\ndata: " + Answer("B", 2, 2, 4) + "\n\ndata: " + Answer("", 9, 9, 99) + "\n\n";
    // The total is taken as sent: 10 in the first row, though 3 + 4 is 7. The system text travels
    // as a user turn ahead of the others, and the assistant's turns have the role "model". A
    // thinking budget of "0" is still sent, as only an unset one is left out. A batch must bring
    // one vector per text: three texts answered with two vectors are an error, since the vectors
    // could no longer be matched to their texts. The model list replaces the "old" entry that was
    // there before.
    const TAiProviderCase cases[] = {
        { .pName = "public base, system text as the first user turn, no generationConfig",
          .sModel = QStringLiteral("gemini-2.5-flash"),
          .sKey = QStringLiteral("k1"),
          .sSystem = QStringLiteral("sys"),
          .Texts = { QStringLiteral("q1"), QStringLiteral("a1"), QStringLiteral("q2") },
          .Reply = TFakeHttpReply::Body(Answer("hi", 3, 4, 10)),
          .Target = "/pub/v1beta/models/gemini-2.5-flash:generateContent",
          .Headers = { { "x-goog-api-key", "k1" }, { "Content-Type", "application/json" }, { "Authorization", "" } },
          .Json = R"({"contents":[{"parts":[{"text":"sys"}],"role":"user"},{"parts":[{"text":"q1"}],"role":"user"},
                {"parts":[{"text":"a1"}],"role":"model"},{"parts":[{"text":"q2"}],"role":"user"}]})",
          .sResult = QStringLiteral("hi"),
          .nIn = 3,
          .nOut = 4,
          .nTotal = 10 },
        { .pName = "stream: counts from the last event with text",
          .sModel = QStringLiteral("gemini-2.5-flash"),
          .nMaxTokens = 100,
          .sReasoning = QStringLiteral("0"),
          .bStream = true,
          .Reply = velqtest::SplitReply(sse, { 30, 200 }),
          .Target = "/pub/v1beta/models/gemini-2.5-flash:streamGenerateContent?alt=sse",
          .Json = R"({"contents":[{"parts":[{"text":"q1"}],"role":"user"}],
                "generationConfig":{"maxOutputTokens":100,"thinkingConfig":{"thinkingBudget":0}}})",
          .sResult = QStringLiteral("AB"),
          .nIn = 2,
          .nOut = 2,
          .nTotal = 4,
          .Deltas = { QStringLiteral("A"), QStringLiteral("B") } },
        { .pName = "a method path after models/ is cut back",
          .sUrl = QStringLiteral("%1/v1beta/models/other:generateContent"),
          .Reply = TFakeHttpReply::Body(Answer("x", 0, 0, 0)),
          .Target = "/v1beta/models/m1:generateContent",
          .Headers = { { "x-goog-api-key", "" } },
          .sResult = QStringLiteral("x") },
        { .pName = "a model with a slash is used unchanged",
          .sUrl = QStringLiteral("%1/v1beta"),
          .sModel = QStringLiteral("tunedModels/t1"),
          .Reply = TFakeHttpReply::Body(Answer("x", 0, 0, 0)),
          .Target = "/v1beta/tunedModels/t1:generateContent",
          .sResult = QStringLiteral("x") },
        { .pName = "whole answer HTTP error",
          .Reply = TFakeHttpReply::Body("bad", 400, "Bad Request"),
          .Target = "/pub/v1beta/models/m1:generateContent",
          .sError = QStringLiteral("Google Error: 400 Bad Request\r\rbad") },
        { .pName = "streamed HTTP error",
          .bStream = true,
          .Reply = TFakeHttpReply::Body("down", 500, "Internal Server Error"),
          .Target = "/pub/v1beta/models/m1:streamGenerateContent?alt=sse",
          .sError = QStringLiteral("Error: 500 Internal Server Error\r\rdown") },
        { .pName = "whole answer without text",
          .Reply = TFakeHttpReply::Body(R"({"candidates":[]})"),
          .Target = "/pub/v1beta/models/m1:generateContent",
          .sError = QStringLiteral("Value not found: candidates[0].content.parts[0].text") },
        { .pName = "body that is no JSON object",
          .Reply = TFakeHttpReply::Body("[1]"),
          .Target = "/pub/v1beta/models/m1:generateContent",
          .sResult = QString(),
          .nIn = 0,
          .nOut = 0,
          .nTotal = 0 },
        { .pName = "thinking budget that is no integer",
          .sReasoning = QStringLiteral("lots"),
          .sError = QStringLiteral("'lots' is not a valid integer value") },
        { .pName = "one embedding",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = QStringLiteral("%1/v1beta/"),
          .Texts = { QStringLiteral("t") },
          .Reply = TFakeHttpReply::Body(R"({"embedding":{"values":[1,2]}})"),
          .Target = "/v1beta/models/m1:embedContent",
          .Json = R"({"model":"models/m1","content":{"parts":[{"text":"t"}]}})",
          .sResult = QStringLiteral("1,2") },
        { .pName = "embedding HTTP error",
          .Op = TAiProviderCase::opEmbed,
          .Reply = TFakeHttpReply::Body("no", 403, "Forbidden"),
          .Target = "/pub/v1beta/models/m1:embedContent",
          .sError = QStringLiteral("Google Error: 403 Forbidden\r\rno") },
        { .pName = "batch embedding",
          .Op = TAiProviderCase::opEmbedList,
          .Texts = { QStringLiteral("a"), QStringLiteral("b") },
          .Reply = TFakeHttpReply::Body(R"({"embeddings":[{"values":[1]},{"values":[2]}]})"),
          .Target = "/pub/v1beta/models/m1:batchEmbedContents",
          .Json = R"({"requests":[{"model":"models/m1","content":{"parts":[{"text":"a"}]}},
                {"model":"models/m1","content":{"parts":[{"text":"b"}]}}]})",
          .sResult = QStringLiteral("1|2") },
        { .pName = "batch of 3 answered with 2",
          .Op = TAiProviderCase::opEmbedList,
          .Texts = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") },
          .Reply = TFakeHttpReply::Body(R"({"embeddings":[{"values":[1]},{"values":[2]}]})"),
          .Target = "/pub/v1beta/models/m1:batchEmbedContents",
          .sError = AiEmbeddingCountErrorText(3, 2) },
        { .pName = "model list",
          .Op = TAiProviderCase::opModels,
          .sKey = QStringLiteral("k1"),
          .Reply = TFakeHttpReply::Body(R"({"models":[{"name":"models/a"},{"name":"models/b"}]})"),
          .Method = "GET",
          .Target = "/pub/v1beta/models",
          .Headers = { { "x-goog-api-key", "k1" }, { "Content-Type", "" } },
          .sResult = QStringLiteral("models/a,models/b"),
          .Models = { QStringLiteral("old") } },
        { .pName = "model list error",
          .Op = TAiProviderCase::opModels,
          .sUrl = QStringLiteral("%1/v1beta/models/x"),
          .Reply = TFakeHttpReply::Body("no", 403, "Forbidden"),
          .Method = "GET",
          .Target = "/v1beta/models",
          .sError = QStringLiteral("Google Error: 403 Forbidden\r\rno") },
    };
    EXPECT_EQ(m_Service.ServiceName(), QStringLiteral("Google"));
    // This name already has its "models/" prefix, and ModelPath leaves a name with a slash
    // unchanged, so it is not doubled.
    EXPECT_EQ(m_Service.InitialModel(), QStringLiteral("models/gemini-2.5-flash"));
    // The rows run in table order on the same service and server.
    for (const TAiProviderCase &c : cases)
        RunAiProviderCase(m_Service, m_Server, c);
}

TEST_F(GoogleTest, CloudPlatformTakesTheCliToken)
{
    // Makes the fake server's address count as the cloud platform for this test; TearDown restores
    // the suffix.
    TAiService_Google::SetCloudHostSuffix(QStringLiteral("127.0.0.1"));
    {
        // The blanks before the token and the line break after it must both be trimmed, or the
        // bearer header would not match. The fake lasts until the end of the block and so covers
        // both cases in it.
        const TFakeCommand gcloud(QStringLiteral("gcloud"), QStringLiteral("  ya29.tok\n"), 0);
        // The key k1 is set, yet its header must stay empty: only the token goes to the cloud
        // host. The model has slashes, so it is joined to the base without a "models/" prefix.
        RunAiProviderCase(m_Service, m_Server,
                          { .pName = "cloud chat with the token as bearer",
                            .sUrl = QStringLiteral("%1/v1/projects/p/locations/l/"),
                            .sModel = QStringLiteral("publishers/google/models/g"),
                            .sKey = QStringLiteral("k1"),
                            .Reply = TFakeHttpReply::Body(Answer("c", 1, 2, 3)),
                            .Target = "/v1/projects/p/locations/l/publishers/google/models/g:generateContent",
                            .Headers = { { "Authorization", "Bearer ya29.tok" }, { "x-goog-api-key", "" } },
                            .sResult = QStringLiteral("c") });
        // No target is named, as no request is made, and the result is empty: the "old" entry must
        // not survive as if it were a model of this platform.
        RunAiProviderCase(m_Service, m_Server,
                          { .pName = "no model list on the cloud platform",
                            .Op = TAiProviderCase::opModels,
                            .sUrl = QStringLiteral("%1/v1/projects/p/locations/l/"),
                            .sResult = QString(),
                            .Models = { QStringLiteral("old") } });
    }
    // This fake takes the place of the working one, which ended with the block above.
    const TFakeCommand failing(QStringLiteral("gcloud"), QStringLiteral("ERROR: not logged in\n"), 1);
    // Unlike the token, the failing command's output is not trimmed: its line break is still at
    // the end of the error text.
    RunAiProviderCase(m_Service, m_Server,
                      { .pName = "a failing CLI sends nothing",
                        .sUrl = QStringLiteral("%1/v1/projects/p/locations/l/"),
                        .sError = kTokenError + QStringLiteral("\r\rERROR: not logged in\n") });
}
