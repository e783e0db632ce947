/*
 * Checks the Ollama service by sending it through tables of cases against a fake HTTP server. Each
 * case gives the settings, the canned reply and the expected target, headers, JSON body, result or
 * error, and RunAiProviderCase does the sending and comparing. URL derivation is tested on its own
 * first, since chat, embedding and model listing all depend on it to reach their endpoints from
 * one configured URL. The options test uses a service of its own, because what it sets stays on
 * the object.
 */
#include "ai/providers/AiAssistant_Ollama.h"

#include "AiProvider_fixture.h"

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::SplitReply;
using velqtest::TAiProviderCase;
using velqtest::TFakeHttpReply;

namespace {

// These two settings errors are told apart so that a case with both values empty can show which
// one is examined first.
const QString kUrlError = QStringLiteral("AIアシスタントの設定に誤りがあります。(API エンドポイント URL)");
const QString kModelError = QStringLiteral("AIアシスタントの設定に誤りがあります。(モデル)");
const QByteArray kJsonType = "application/json";

} // namespace

// Endpoint names at the end of the path are cut off before the new one is added, even two in a
// row: /api/generate/chat becomes /api/chat. The hosts chatbox and generate.lan contain the same
// words and must survive untouched, which a search over the whole URL would break. No /api is
// supplied when the URL lacks it, so a bare host gives /chat.
TEST(OllamaUrl, OnlyThePathIsSearched)
{
    const struct
    {
        const char *pUrl;
        const char *pExpected;
    } cases[] = {
        { "http://h:11434/api", "http://h:11434/api/chat" },
        { "http://h:11434/api/", "http://h:11434/api/chat" },
        { "http://h:11434/api/generate", "http://h:11434/api/chat" },
        { "http://h:11434/api/chat", "http://h:11434/api/chat" },
        { "http://h:11434/api/generate/chat", "http://h:11434/api/chat" },
        { "http://chatbox:11434/api", "http://chatbox:11434/api/chat" },
        { "http://generate.lan/api/chat", "http://generate.lan/api/chat" },
        { "http://h:11434", "http://h:11434/chat" },
    };
    // The URL is streamed into the failure message because the rows have no names.
    for (const auto &c : cases)
        EXPECT_EQ(TAiService_Ollama::DerivedUrl(QString::fromUtf8(c.pUrl), QStringLiteral("chat")),
                  QString::fromUtf8(c.pExpected))
            << c.pUrl;
}

// One service and one server handle all cases in order, so a case must not depend on settings left
// by another. Where a case names no model or text, the expected bodies show m1 and q1, which come
// from the defaults of the case type.
TEST(Ollama, Table)
{
    // One JSON object per line, with two lines that must yield no delta: the empty content and the
    // text that is not JSON. Counted in bytes from the start, the split at 20 falls inside the
    // first object, 95 inside "not json" and 118 inside the "lo" object, so the reader has to keep
    // partial lines until their newline arrives. The last line has only the counts, 5 + 6 = 11.
    const QByteArray lines = R"({"model":"m1","message":{"role":"assistant","content":"Hel"}}
{"message":{"content":""}}
not json
{"message":{"content":"lo"}}
{"done":true,"prompt_eval_count":5,"eval_count":6}
)";
    // Reasoning has three outcomes: "FALSE" becomes the boolean false, "High" is sent as written,
    // and "minimal" leaves think out. Whole answers send stream as false; the streaming body has
    // no stream key. Chat sends the key as a bearer token, embedding and model listing do not. An
    // embedding body that is not JSON gives an empty vector, while a chat answer without its text
    // is an error. Vectors are joined with "|", so "1|" means that the second text got an empty
    // one. Error prefixes differ between streamed and whole answers.
    const TAiProviderCase cases[] = {
        { .pName = "api base, whole answer, false in capitals",
          .sUrl = QStringLiteral("%1/api"),
          .sKey = QStringLiteral("k1"),
          .nMaxTokens = 512,
          .sReasoning = QStringLiteral("FALSE"),
          .sSystem = QStringLiteral("sys"),
          .Texts = { QStringLiteral("q1"), QStringLiteral("a1"), QStringLiteral("q2") },
          .Reply = TFakeHttpReply::Body(R"({"message":{"content":"hi"},"prompt_eval_count":3,"eval_count":4})"),
          .Target = "/api/chat",
          .Headers = { { "Authorization", "Bearer k1" }, { "Content-Type", kJsonType } },
          .Json = R"({"model":"m1","messages":[{"role":"system","content":"sys"},{"role":"user","content":"q1"},
                {"role":"assistant","content":"a1"},{"role":"user","content":"q2"}],
                "num_predict":512,"think":false,"stream":false})",
          .sResult = QStringLiteral("hi"),
          .nIn = 3,
          .nOut = 4,
          .nTotal = 7 },
        { .pName = "generate URL, High as written, no key",
          .sUrl = QStringLiteral("%1/api/generate"),
          .sReasoning = QStringLiteral("High"),
          .Reply = TFakeHttpReply::Body(R"({"message":{"content":"x"}})"),
          .Target = "/api/chat",
          .Headers = { { "Authorization", "" } },
          .Json = R"({"model":"m1","messages":[{"role":"user","content":"q1"}],"think":"High","stream":false})",
          .sResult = QStringLiteral("x"),
          .nTotal = 0 },
        { .pName = "chat URL, minimal sends no think",
          .sUrl = QStringLiteral("%1/api/chat"),
          .sReasoning = QStringLiteral("minimal"),
          .Reply = TFakeHttpReply::Body(R"({"message":{"content":"x"}})"),
          .Target = "/api/chat",
          .Json = R"({"model":"m1","messages":[{"role":"user","content":"q1"}],"stream":false})",
          .sResult = QStringLiteral("x") },
        { .pName = "NDJSON stream split inside lines",
          .sUrl = QStringLiteral("%1/api"),
          .bStream = true,
          .Reply = SplitReply(lines, { 20, 95, 118 }),
          .Target = "/api/chat",
          .Json = R"({"model":"m1","messages":[{"role":"user","content":"q1"}]})",
          .sResult = QStringLiteral("Hello"),
          .nIn = 5,
          .nOut = 6,
          .nTotal = 11,
          .Deltas = { QStringLiteral("Hel"), QStringLiteral("lo") } },
        { .pName = "error object in a stream after a piece",
          .sUrl = QStringLiteral("%1/api"),
          .bStream = true,
          .Reply = TFakeHttpReply::Stream({ R"({"message":{"content":"A"}})", R"({"error":"model crashed"})" }),
          .Target = "/api/chat",
          .sError = QStringLiteral("Error: model crashed"),
          .Deltas = { QStringLiteral("A") } },
        { .pName = "HTTP error on a stream",
          .sUrl = QStringLiteral("%1/api"),
          .bStream = true,
          .Reply = TFakeHttpReply::Body("boom", 500, "Internal Server Error"),
          .Target = "/api/chat",
          .sError = QStringLiteral("Error: 500 Internal Server Error\r\rboom") },
        { .pName = "HTTP error on a whole answer",
          .sUrl = QStringLiteral("%1/api"),
          .Reply = TFakeHttpReply::Body("no model", 404, "Not Found"),
          .Target = "/api/chat",
          .sError = QStringLiteral("Ollama Error: 404 Not Found\r\rno model") },
        { .pName = "whole answer without its text",
          .sUrl = QStringLiteral("%1/api"),
          .Reply = TFakeHttpReply::Body(R"({"done":true})"),
          .Target = "/api/chat",
          .sError = QStringLiteral("Value not found: message.content") },
        { .pName = "empty URL is examined before the model", .sUrl = QString(), .sModel = QString(), .sError = kUrlError },
        { .pName = "empty model", .sUrl = QStringLiteral("%1/api"), .sModel = QString(), .sError = kModelError },
        { .pName = "embedding with a key carries no authorization",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = QStringLiteral("%1/api/chat"),
          .sKey = QStringLiteral("k1"),
          .Texts = { QStringLiteral("t") },
          .Reply = TFakeHttpReply::Body(R"({"embeddings":[[0.5,1]]})"),
          .Target = "/api/embed",
          .Headers = { { "Authorization", "" }, { "Content-Type", kJsonType } },
          .Json = R"({"model":"m1","input":"t","truncate":true})",
          .sResult = QStringLiteral("0.5,1") },
        { .pName = "embedding of a body that is no JSON",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = QStringLiteral("%1/api"),
          .Reply = TFakeHttpReply::Body("<html>"),
          .Target = "/api/embed",
          .sResult = QString() },
        { .pName = "embedding HTTP error",
          .Op = TAiProviderCase::opEmbed,
          .sUrl = QStringLiteral("%1/api"),
          .Reply = TFakeHttpReply::Body("bad", 400, "Bad Request"),
          .Target = "/api/embed",
          .sError = QStringLiteral("Ollama Error: 400 Bad Request\r\rbad") },
        { .pName = "embedding without model", .Op = TAiProviderCase::opEmbed, .sUrl = QStringLiteral("%1/api"),
          .sModel = QString(), .sError = kModelError },
        { .pName = "embedding a list in one request",
          .Op = TAiProviderCase::opEmbedList,
          .sUrl = QStringLiteral("%1/api"),
          .Texts = { QStringLiteral("a"), QStringLiteral("b") },
          .Reply = TFakeHttpReply::Body(R"({"embeddings":[[1],[2,3]]})"),
          .Target = "/api/embed",
          .Json = R"({"model":"m1","input":["a","b"],"truncate":true})",
          .sResult = QStringLiteral("1|2,3") },
        { .pName = "embedding a list answered short leaves the rest empty",
          .Op = TAiProviderCase::opEmbedList,
          .sUrl = QStringLiteral("%1/api"),
          .Texts = { QStringLiteral("a"), QStringLiteral("b") },
          .Reply = TFakeHttpReply::Body(R"({"embeddings":[[1]]})"),
          .Target = "/api/embed",
          .sResult = QStringLiteral("1|") },
        { .pName = "models are appended to the list",
          .Op = TAiProviderCase::opModels,
          .sUrl = QStringLiteral("%1/api/chat"),
          .sKey = QStringLiteral("k1"),
          .Reply = TFakeHttpReply::Body(R"({"models":[{"name":"a"},{"name":"b"}]})"),
          .Method = "GET",
          .Target = "/api/tags",
          .Headers = { { "Authorization", "" }, { "Content-Type", "" } },
          .sResult = QStringLiteral("old,a,b"),
          .Models = { QStringLiteral("old") } },
        { .pName = "model list error gives the status text only",
          .Op = TAiProviderCase::opModels,
          .sUrl = QStringLiteral("%1/api"),
          .Reply = TFakeHttpReply::Body("denied", 401, "Unauthorized"),
          .Method = "GET",
          .Target = "/api/tags",
          .sError = QStringLiteral("Ollama Error: Unauthorized") },
        { .pName = "model list without URL", .Op = TAiProviderCase::opModels, .sError = kUrlError },
    };
    FakeHttpServer server;
    TAiService_Ollama service;
    EXPECT_EQ(service.ServiceName(), QStringLiteral("Ollama"));
    // There is no model to fall back on, which is why an empty model setting has to end in
    // kModelError.
    EXPECT_TRUE(service.InitialModel().isEmpty());
    for (const TAiProviderCase &c : cases)
        RunAiProviderCase(service, server, c);
}

// Sets the options on the service itself, not in the case. The table test sets neither of them,
// and its expected bodies accordingly contain no options object.
TEST(Ollama, OptionsFromTheSharedProperties)
{
    FakeHttpServer server;
    TAiService_Ollama service;
    // Given in units of 1024: "8" must be sent as num_ctx 8 * 1024 = 8192. The batch size is sent
    // unchanged.
    service.SetNumCtxK(QStringLiteral("8"));
    service.SetNumBatch(QStringLiteral("256"));
    RunAiProviderCase(service, server,
                      { .pName = "both options",
                        .sUrl = QStringLiteral("%1/api"),
                        .Reply = TFakeHttpReply::Body(R"({"message":{"content":"x"}})"),
                        .Target = "/api/chat",
                        .Json = R"({"model":"m1","messages":[{"role":"user","content":"q1"}],
                            "options":{"num_ctx":8192,"num_batch":256},"stream":false})",
                        .sResult = QStringLiteral("x") });
    // The setter accepts any text; the conversion to an integer happens when the chat runs, so the
    // error is expected from the case below and not from this call. The context size of 8 is still
    // set at that point.
    service.SetNumBatch(QStringLiteral("many"));
    RunAiProviderCase(service, server,
                      { .pName = "a batch size that is no integer",
                        .sUrl = QStringLiteral("%1/api"),
                        .sError = QStringLiteral("'many' is not a valid integer value") });
}
