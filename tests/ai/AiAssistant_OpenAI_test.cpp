/*
 * Checks how the OpenAI service picks its endpoint, builds its bodies and reads whole and streamed
 * answers. An empty URL means the public API with the Responses endpoint, and any other server
 * gets Chat Completions; the fixture redirects the public base to a local fake server so that both
 * routes can be observed. Each test installs a handler, makes calls, and then inspects the
 * recorded requests in order. Several tests depend on the response id and system text digest kept
 * with an answer, which decide whether the next question can continue on the server side.
 */
#include "ai/AiHttpClient.h"
#include "ai/AiServiceMessages.h"
#include "ai/providers/AiAssistant_OpenAI.h"

#include "support/FakeHttpServer.h"
#include "AiTestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

using velqtest::AiErrorOf;
using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

// Expected bodies are compared as parsed documents, so key order and spacing do not matter.
// Malformed text yields a null document instead of an error, so a typo here shows up only as a
// failed comparison.
QJsonDocument Json(const char *pText)
{
    return QJsonDocument::fromJson(QByteArray(pText));
}

// Has to produce the same form as the service stores, lower-case hex of SHA-256 over the UTF-8
// bytes. The tests use it both to check a stored digest and to make up an earlier answer that the
// service will recognise.
QString Digest(const QString &sText)
{
    return QString::fromLatin1(QCryptographicHash::hash(sText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The public base points at the fake server for the test's lifetime.
class OpenAiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The base is static and outlives this object, so it is saved here and put back in
        // TearDown. Otherwise later tests would send to a server that no longer exists, and the
        // derivation test would not find the real address.
        m_sOldBase = TAiService_OpenAI::PublicApiBase();
        // A path of its own keeps compatible-server URLs of the same host apart.
        TAiService_OpenAI::SetPublicApiBase(m_Server.Url(QStringLiteral("/pub")));
    }
    void TearDown() override { TAiService_OpenAI::SetPublicApiBase(m_sOldBase); }

    // With no URL the request goes to the redirected public base and thus to Responses; a URL on
    // the same server outside /pub makes it a compatible server. Callers get their own copy to
    // adjust.
    TAiParam Param(const QString &sUrl = QString()) const
    {
        TAiParam p;
        p.m_sApiKey = QStringLiteral("sk-test");
        p.m_sUrl = sUrl;
        p.m_sModel = QStringLiteral("m1");
        return p;
    }

    FakeHttpServer m_Server;
    TAiService_OpenAI m_Service;
    QString m_sOldBase;
    // Passing this instead of a handler asks for a whole answer; the bodies expected for such
    // calls have no stream key.
    const TAiExecuteProgressEvent m_NoProgress;
};

// Makes _ChatInternal callable from the tests. Unlike Chat, it does not add the answer to the
// conversation, so the same messages can be sent several times, and errors can be caught around a
// single request.
class TChatProbe : public TAiService_OpenAI
{
public:
    using TAiService_OpenAI::_ChatInternal;
};

} // namespace

// Does not use the fixture, because it needs the real public base. An empty URL gives base plus
// /v1/ plus the path. For a compatible server a trailing chat/completions is exchanged for the
// wanted endpoint, so one configured URL also serves embeddings and models, and a trailing slash
// does not double.
TEST(OpenAiUrl, Derivation)
{
    const QString sBase = TAiService_OpenAI::PublicApiBase();
    EXPECT_EQ(sBase, QStringLiteral("https://api.openai.com"));
    const struct
    {
        const char *pUrl;
        const char *pPath;
        QString sExpected;
    } cases[] = {
        { "", "responses", sBase + QStringLiteral("/v1/responses") },
        { "", "embeddings", sBase + QStringLiteral("/v1/embeddings") },
        { "", "models", sBase + QStringLiteral("/v1/models") },
        { "http://h:1/v1/chat/completions", "chat/completions", QStringLiteral("http://h:1/v1/chat/completions") },
        { "http://h:1/v1/chat/completions", "embeddings", QStringLiteral("http://h:1/v1/embeddings") },
        { "http://h:1/v1/chat/completions", "models", QStringLiteral("http://h:1/v1/models") },
        { "http://h:1/v1", "chat/completions", QStringLiteral("http://h:1/v1/chat/completions") },
        { "http://h:1/v1/", "models", QStringLiteral("http://h:1/v1/models") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TAiService_OpenAI::DerivedUrl(QString::fromUtf8(c.pUrl), QString::fromUtf8(c.pPath)), c.sExpected)
            << c.pUrl << " " << c.pPath;
}

TEST_F(OpenAiTest, EndpointChoiceHeadersAndBodies)
{
    m_Server.SetHandler([](const TFakeHttpRequest &Request) {
        // The target tells the two protocols apart. The Responses answer starts with a reasoning
        // item that has no text, so the reader must look past the first output item. Its total of
        // 99 deliberately disagrees with 3 + 4.
        if (Request.Target.endsWith("/responses"))
            return TFakeHttpReply::Body(R"({"id":"r1","output":[{"type":"reasoning","content":[]},
                {"type":"message","content":[{"type":"output_text","text":"hello"}]}],
                "usage":{"input_tokens":3,"output_tokens":4,"total_tokens":99}})");
        return TFakeHttpReply::Body(
            R"({"choices":[{"message":{"content":"cc"}}],"usage":{"prompt_tokens":5,"completion_tokens":6}})");
    });
    TAiServiceMessages messages;
    messages.SetSystemMessage(QStringLiteral("sys"));
    messages.AddMessage(QStringLiteral("q1"));
    TAiParam param = Param();
    param.m_nMaxTokens = 100;
    param.m_sReasoning = QStringLiteral("low");
    const TAiServiceResponse r = m_Service.Chat(messages, param);
    EXPECT_EQ(r.ResponseMessage, QStringLiteral("hello"));
    EXPECT_EQ(r.InputTokens, 3);
    // A whole answer's total is the sum 3 + 4 = 7, not the reported 99.
    EXPECT_EQ(r.TotalTokens, 7);
    EXPECT_EQ(r.ResponseInfo.m_sResponseId, QStringLiteral("r1"));
    // The digest records which system text the answer was given under; a later question may
    // continue from r1 only while that text is unchanged.
    EXPECT_EQ(r.ResponseInfo.m_sSystemMessageDigest, Digest(QStringLiteral("sys")));

    // Upper-case base: a compatible server, so Chat Completions.
    TAiParam upper = Param(m_Server.Url(QStringLiteral("/PUB/v1")));
    // Without a key the Authorization header must be left out altogether, not sent with an empty
    // token.
    upper.m_sApiKey.clear();
    const TAiServiceResponse c = m_Service.Chat(messages, upper);
    EXPECT_EQ(c.ResponseMessage, QStringLiteral("cc"));
    EXPECT_EQ(c.TotalTokens, 11);

    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Method, QByteArray("POST"));
    EXPECT_EQ(requests[0].Target, QByteArray("/pub/v1/responses"));
    EXPECT_EQ(requests[0].Header("Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(requests[0].Header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(requests[0].Json(), Json(R"({"model":"m1","input":[{"role":"system","content":"sys"},
        {"role":"user","content":"q1"}],"max_output_tokens":100,"reasoning":{"effort":"low"}})"));
    EXPECT_EQ(requests[1].Target, QByteArray("/PUB/v1/chat/completions"));
    EXPECT_FALSE(requests[1].HasHeader("Authorization"));
    // The first Chat call added its answer to messages, hence the assistant entry. The token limit
    // and reasoning are missing because upper was built afresh and not copied from param.
    EXPECT_EQ(requests[1].Json(), Json(R"({"model":"m1","messages":[{"role":"system","content":"sys"},
        {"role":"user","content":"q1"},{"role":"assistant","content":"hello"}]})"));
}

// Three requests over one conversation, each changing one condition. With a matching digest, a
// stored id and a question at the end, only "q2" and the id r1 are sent. A changed system text or
// a missing final question makes the service send the whole conversation without the id.
TEST_F(OpenAiTest, ContinuationSendsOnlyTheNewQuestionUnderTheSameSystemText)
{
    m_Server.SetHandler([](const TFakeHttpRequest &) { return TFakeHttpReply::Body(R"({"id":"r2","output":[]})"); });
    TAiServiceMessages messages;
    messages.SetSystemMessage(QStringLiteral("sys"));
    messages.AddMessage(QStringLiteral("q1"));
    // Made to look like an answer received earlier: the digest of the system text it was given
    // under, then its response id.
    messages.AddMessage(amrAiModel, QStringLiteral("a1"), { Digest(QStringLiteral("sys")), QStringLiteral("r1") });
    messages.AddMessage(QStringLiteral("q2"));
    TChatProbe probe;
    probe._ChatInternal(messages, Param(), m_NoProgress);
    messages.SetSystemMessage(QStringLiteral("changed"));
    probe._ChatInternal(messages, Param(), m_NoProgress);
    messages.RemoveLastMessage(); // last message is an answer: whole conversation
    // The digest matches again, so only the missing question can be the reason for the full form
    // in the third request.
    messages.SetSystemMessage(QStringLiteral("sys"));
    probe._ChatInternal(messages, Param(), m_NoProgress);

    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].Json(), Json(R"({"model":"m1","previous_response_id":"r1","input":"q2"})"));
    EXPECT_EQ(requests[1].Json(), Json(R"({"model":"m1","input":[{"role":"system","content":"changed"},
        {"role":"user","content":"q1"},{"role":"assistant","content":"a1"},{"role":"user","content":"q2"}]})"));
    EXPECT_TRUE(requests[2].Json().object().value(QStringLiteral("input")).isArray());
}

// The server rejects the continuation once, as it would for an id it no longer knows. The service
// must then repeat the request with the whole conversation, stream that answer and forget the
// rejected id, all within one Chat call.
TEST_F(OpenAiTest, StreamedResponsesAndRetryWithoutContinuationOn400)
{
    m_Server.SetHandler([](const TFakeHttpRequest &Request) {
        if (Request.Json().object().contains(QStringLiteral("previous_response_id")))
            return TFakeHttpReply::Body(R"({"error":"expired"})", 400, "Bad Request");
        // Only two of these lines may reach the progress handler. The event line, the created
        // event, the empty delta and the line that is not JSON must pass without a call and
        // without ending the stream.
        return TFakeHttpReply::Stream(
            { "event: response.created", R"(data: {"type":"response.created","response":{"id":"x"}})",
              R"(data: {"type":"response.output_text.delta","delta":"Hel"})",
              R"(data: {"type":"response.output_text.delta","delta":""})", "data: not json",
              R"(data: {"type":"response.output_text.delta","delta":"lo"})",
              R"(data: {"type":"response.completed","response":{"id":"r9","usage":{"input_tokens":1,"output_tokens":2,"total_tokens":30}}})" },
            5);
    });
    TAiServiceMessages messages;
    messages.AddMessage(QStringLiteral("q1"));
    // No system message is set, so the digest is taken over an empty text. With any other digest
    // the first request would already carry the whole conversation and the retry would not be
    // tested.
    messages.AddMessage(amrAiModel, QStringLiteral("a1"), { Digest(QString()), QStringLiteral("r1") });
    messages.AddMessage(QStringLiteral("q2"));
    QStringList deltas;
    QStringList sofar;
    const TAiServiceResponse r
        = m_Service.Chat(messages, Param(), [&](TAiService &, const QString &sDelta, const TAiServiceResponse &R, bool &) {
              deltas << sDelta;
              sofar << R.ResponseMessage;
          });
    EXPECT_EQ(deltas, (QStringList { QStringLiteral("Hel"), QStringLiteral("lo") }));
    // The response passed to the handler already includes the piece being reported.
    EXPECT_EQ(sofar.last(), QStringLiteral("Hello"));
    EXPECT_EQ(r.ResponseMessage, QStringLiteral("Hello"));
    // In a stream the reported total is used as it is, 30 and not 1 + 2. The id likewise comes
    // from the completed event, r9, and not from the created event, x.
    EXPECT_EQ(r.TotalTokens, 30);
    EXPECT_EQ(r.ResponseInfo.m_sResponseId, QStringLiteral("r9"));
    // Index 1 is the old answer "a1". Its id must be gone, or the next question would try the
    // rejected continuation again.
    EXPECT_TRUE(messages.GetMessage(1).ResponseInfo.m_sResponseId.isEmpty());
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Json().object().value(QStringLiteral("stream")), QJsonValue(true));
    EXPECT_FALSE(requests[1].Json().object().contains(QStringLiteral("previous_response_id")));
    EXPECT_TRUE(requests[1].Json().object().value(QStringLiteral("input")).isArray());
}

// A finish_reason of null means that the answer goes on, while "stop" ends the text, so the
// content in that chunk is dropped. Reading must still continue after it, because the usage
// arrives in a later chunk whose choices are empty.
TEST_F(OpenAiTest, StreamedChatCompletionsTakeUsageFromTheLastChunk)
{
    m_Server.SetHandler([](const TFakeHttpRequest &) {
        return TFakeHttpReply::Stream(
            { R"(data: {"choices":[{"delta":{"content":"A"},"finish_reason":null}]})",
              R"(data: {"choices":[{"delta":{"content":"B"}}]})",
              R"(data: {"choices":[{"delta":{"content":"ignored"},"finish_reason":"stop"}]})",
              R"(data: {"choices":[],"usage":{"prompt_tokens":7,"completion_tokens":8,"total_tokens":15}})",
              "data: [DONE]" });
    });
    TAiServiceMessages messages;
    messages.AddMessage(QStringLiteral("q"));
    QString sAll;
    const TAiServiceResponse r = m_Service.Chat(
        messages, Param(m_Server.Url(QStringLiteral("/v1/chat/completions"))),
        [&](TAiService &, const QString &sDelta, const TAiServiceResponse &, bool &) { sAll += sDelta; });
    EXPECT_EQ(sAll, QStringLiteral("AB"));
    EXPECT_EQ(r.ResponseMessage, QStringLiteral("AB"));
    EXPECT_EQ(r.InputTokens, 7);
    EXPECT_EQ(r.TotalTokens, 15);
    EXPECT_TRUE(r.ResponseInfo.m_sResponseId.isEmpty());
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].Target, QByteArray("/v1/chat/completions"));
    // The usage chunk has to be asked for through stream_options, which goes along with stream.
    EXPECT_EQ(requests[0].Json(), Json(R"({"model":"m1","messages":[{"role":"user","content":"q"}],
        "stream":true,"stream_options":{"include_usage":true}})"));
}

// The same unreadable body has different results: Responses and embeddings come back empty, while
// Chat Completions raises an error naming the path it could not find. HTTP errors keep status and
// body in the text, with the prefix "Error" for chat and "OpenAI" for the model list.
TEST_F(OpenAiTest, BadBodiesAndHttpErrors)
{
    m_Server.SetHandler([](const TFakeHttpRequest &Request) {
        if (Request.Target.endsWith("/models"))
            return TFakeHttpReply::Body("denied", 401, "Unauthorized");
        if (Request.Target.endsWith("/fail/chat/completions"))
            return TFakeHttpReply::Body("{\"e\":1}", 500, "Internal Server Error");
        return TFakeHttpReply::Body("<html>not json</html>");
    });
    TAiServiceMessages messages;
    messages.AddMessage(QStringLiteral("q"));
    TChatProbe probe;
    EXPECT_TRUE(probe._ChatInternal(messages, Param(), m_NoProgress).ResponseMessage.isEmpty());
    EXPECT_TRUE(AiErrorOf([&]() { probe._ChatInternal(messages, Param(m_Server.Url(QStringLiteral("/v1"))), m_NoProgress); })
                    .contains(QStringLiteral("choices[0].message.content")));
    // The URL has no endpoint, so chat/completions is added to it, which gives the target the
    // handler answers with 500.
    EXPECT_EQ(AiErrorOf([&]() { probe._ChatInternal(messages, Param(m_Server.Url(QStringLiteral("/fail"))), m_NoProgress); }),
              QStringLiteral("Error: 500 Internal Server Error\r\r{\"e\":1}"));
    QStringList models;
    EXPECT_EQ(AiErrorOf([&]() { m_Service.ListModels(Param(), models); }),
              QStringLiteral("OpenAI: 401 Unauthorized\r\rdenied"));
    EXPECT_TRUE(m_Service.Embedding(QStringLiteral("x"), Param()).isEmpty());
}

TEST_F(OpenAiTest, EmbeddingsAndModels)
{
    QByteArray answer;
    // Captures answer by reference, so each assignment below sets the reply for the embedding
    // calls that follow.
    m_Server.SetHandler([&](const TFakeHttpRequest &Request) {
        if (Request.Target.endsWith("/models"))
            return TFakeHttpReply::Body(R"({"data":[{"id":"b"},{"id":"a"}]})");
        return TFakeHttpReply::Body(answer);
    });
    // The vectors arrive in reverse and must be put in place by index: 1.5 belongs to "x" and 2.5
    // to "y". These values are exact in binary, so they can be compared for equality.
    answer = R"({"data":[{"index":1,"embedding":[2.5]},{"index":0,"embedding":[1.5]}]})";
    const TAiEmbeddingVectors vectors = m_Service.Embedding(QStringList { QStringLiteral("x"), QStringLiteral("y") }, Param());
    ASSERT_EQ(vectors.size(), 2);
    EXPECT_EQ(vectors[0], TAiEmbeddingVector { 1.5f });
    EXPECT_EQ(vectors[1], TAiEmbeddingVector { 2.5f });
    EXPECT_EQ(m_Server.Requests().last().Json(),
              Json(R"({"input":["x","y"],"model":"m1","encoding_format":"float"})"));

    // Without an index the vectors are taken in order, but two texts with three vectors cannot be
    // matched up and must be an error.
    answer = R"({"data":[{"embedding":[1]},{"embedding":[2]},{"embedding":[3]}]})";
    EXPECT_EQ(AiErrorOf([&]() { m_Service.Embedding(QStringList { QStringLiteral("x"), QStringLiteral("y") }, Param()); }),
              AiEmbeddingCountErrorText(2, 3));
    // The count is right this time, so the error comes from the index alone: with two texts only 0
    // and 1 are possible.
    answer = R"({"data":[{"index":5,"embedding":[1]},{"embedding":[2]}]})";
    EXPECT_EQ(AiErrorOf([&]() { m_Service.Embedding(QStringList { QStringLiteral("x"), QStringLiteral("y") }, Param()); }),
              QStringLiteral("埋め込み API の応答に不正な index が含まれています。(index: 5)"));

    // A single text is sent as a plain string, not as a list of one.
    answer = R"({"data":[{"embedding":[0.25,0.5]}]})";
    EXPECT_EQ(m_Service.Embedding(QStringLiteral("one"), Param()), (TAiEmbeddingVector { 0.25f, 0.5f }));
    EXPECT_EQ(m_Server.Requests().last().Json(),
              Json(R"({"input":"one","model":"m1","encoding_format":"float"})"));

    // The old entry must disappear, since the list is replaced here, and the names keep the
    // server's order, b before a.
    QStringList models { QStringLiteral("stale") };
    m_Service.ListModels(Param(), models);
    EXPECT_EQ(models, (QStringList { QStringLiteral("b"), QStringLiteral("a") }));
    EXPECT_EQ(m_Server.Requests().last().Method, QByteArray("GET"));
    EXPECT_EQ(m_Server.Requests().last().Target, QByteArray("/pub/v1/models"));
}
