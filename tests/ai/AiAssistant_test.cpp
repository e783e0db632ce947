/*
 * Checks the shared AI service layer: registering services by name, chat and embedding calls on
 * the base class, proxy choice per URL, running a command, and the text form of a conversation.
 * Fake services stand in for real ones and override only the hooks the base class calls, so the
 * batching, abort, error and message handling being tested is the base class's own. The embedding
 * fakes note the batches and threads that reached them, and the tests read those notes after the
 * call has returned. The proxy, command and text tests use no fakes and compare results with fixed
 * values.
 */
#include "ai/AiAssistant.h"
#include "ai/AiHttpClient.h"
#include "ai/AiServiceMessages.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Embeds a text as its number; texts starting with "fail" raise.
class TFakeEmbedder : public TAiService
{
public:
    QString ServiceName() const override { return QStringLiteral("Fake"); }
    TAiEmbeddingVector Embedding(const QString &sMessage, const TAiParam &) override
    {
        // Keeps each worker busy long enough that the others have to start, which the thread
        // counts checked in DefaultBatchUsesUpToEightWorkers rely on.
        QThread::msleep(m_nDelayMs);
        {
            // Workers call this at the same time and QSet has no locking of its own. The lock
            // covers the insert alone, so the delays still overlap.
            std::lock_guard lock(m_Mutex);
            m_Threads.insert(QThread::currentThread());
        }
        // The text itself becomes the error message, which tells a test whose failure came
        // through.
        if (sMessage.startsWith(QLatin1String("fail")))
            throw EAiError(sMessage);
        // "7" becomes { 7.0f }, so a vector shows which text it belongs to and a mixed-up order is
        // noticed.
        return { sMessage.toFloat() };
    }
    using TAiService::Embedding;
    // Opens the protected batch hook to the tests, skipping the splitting done by the public list
    // overload.
    TAiEmbeddingVectors Internal(const QStringList &ssTexts) { return _EmbeddingInternal(ssTexts, TAiParam()); }

    int m_nDelayMs = 0;
    std::mutex m_Mutex;
    // Threads are only counted and compared by address; the pointers must not be followed, as a
    // worker may be gone by then.
    QSet<QThread *> m_Threads;
};

// Answers every batch with one vector per text, or one short when asked.
class TFakeBatchEmbedder : public TFakeEmbedder
{
public:
    bool m_bShort = false;
    // Sizes in order of arrival; the first entry also marks the first batch. It is written without
    // a lock, so batches have to come one after another.
    QList<int> m_BatchSizes;
    // When set, the first batch waits until a progress report has come, so
    // the report made while waiting on a batch is seen whatever the load.
    bool m_bHoldFirstBatch = false;
    // Atomic because the progress handler sets it while the held batch is polling it, which takes
    // two threads.
    std::atomic<bool> m_bReported { false };

protected:
    TAiEmbeddingVectors _EmbeddingInternal(const QStringList &ssTexts, const TAiParam &) override
    {
        m_BatchSizes << int(ssTexts.size());
        QThread::msleep(60);
        if (m_bHoldFirstBatch && m_BatchSizes.size() == 1) {
            QElapsedTimer timer;
            timer.start();
            // The limit of 60 s keeps a missing report from hanging the run: the batch then goes
            // on, and the test's check for a report at 0 of 45 fails instead.
            while (!m_bReported && timer.elapsed() < 60000)
                QThread::msleep(5);
        }
        TAiEmbeddingVectors vectors;
        for (const QString &s : ssTexts)
            vectors.append(TAiEmbeddingVector { s.toFloat() });
        // Twenty texts then yield 19 vectors. removeLast needs an element, so a short batch must
        // hold at least one text.
        if (m_bShort)
            vectors.removeLast();
        return vectors;
    }
};

// Overrides _ChatInternal and leaves Chat alone, so adding the answer to the conversation is done
// by the base class.
class TFakeChat : public TAiService
{
public:
    bool m_bFail = false;
    QString ServiceName() const override { return QStringLiteral("FakeChat"); }

protected:
    TAiServiceResponse _ChatInternal(TAiServiceMessages &, const TAiParam &, const TAiExecuteProgressEvent &) override
    {
        if (m_bFail)
            throw EAiError(QStringLiteral("boom"));
        TAiServiceResponse r;
        r.ResponseMessage = QStringLiteral("answer");
        r.ResponseInfo.m_sResponseId = QStringLiteral("resp_1");
        return r;
    }
};

// Numbers(3) gives "0", "1", "2": the text at index i embeds as { i }, and the last vector is { n
// - 1 }.
QStringList Numbers(int n)
{
    QStringList ss;
    for (int i = 0; i < n; ++i)
        ss << QString::number(i);
    return ss;
}

} // namespace

TEST(AiServiceManager, LookupIsExactAndDuplicatesRaise)
{
    TAiServiceManager::Add(QStringLiteral("CaseTest"), std::make_shared<TFakeChat>());
    EXPECT_TRUE(TAiServiceManager::Get(QStringLiteral("CaseTest")));
    EXPECT_FALSE(TAiServiceManager::Get(QStringLiteral("casetest")));
    EXPECT_THROW(TAiServiceManager::Add(QStringLiteral("CaseTest"), std::make_shared<TFakeChat>()), EVelqError);
    // The registry outlives the test, so without this a repeated run in the same process would
    // already raise at the first Add.
    TAiServiceManager::Remove(QStringLiteral("CaseTest"));

    // Registering twice must pass quietly, although Add raises on a name already taken.
    RegisterAiServices();
    RegisterAiServices();
    ASSERT_TRUE(TAiServiceManager::Get(QStringLiteral("OpenAI")));
    EXPECT_EQ(TAiServiceManager::Get(QStringLiteral("OpenAI"))->InitialModel(), QStringLiteral("gpt-5-mini"));
}

TEST(AiService, ChatAppendsOneAnswerOnlyOnSuccess)
{
    TFakeChat service;
    TAiServiceMessages messages;
    messages.AddMessage(QStringLiteral("q"));
    service.Chat(messages, TAiParam());
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.GetMessage(1).Role(), amrAiModel);
    EXPECT_EQ(messages.GetMessage(1).Content(), QStringLiteral("answer"));
    EXPECT_EQ(messages.GetMessage(1).ResponseInfo.m_sResponseId, QStringLiteral("resp_1"));

    // The same conversation is used again: the count stays at 2, the question and the first
    // answer, so a failed call leaves nothing behind.
    service.m_bFail = true;
    EXPECT_THROW(service.Chat(messages, TAiParam()), EAiError);
    EXPECT_EQ(messages.Count(), 2);
}

TEST(AiService, BaseOperations)
{
    // Only the name is overridden, so every call below ends in the base class's default.
    class TBare : public TAiService
    {
    public:
        QString ServiceName() const override { return QStringLiteral("Bare"); }
    } bare;
    TAiServiceMessages messages;
    try {
        bare.Chat(messages, TAiParam());
        // FAIL() returns from the test, so the checks after the catch run only if Chat has raised.
        FAIL();
    } catch (const EAiError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("not implements."));
    }
    EXPECT_EQ(bare.Embedding(QStringLiteral("x"), TAiParam()), TAiEmbeddingVector { 0.0f });
    // Filled beforehand to show that the default ListModels empties the list rather than leaving
    // it as it was.
    QStringList models { QStringLiteral("old") };
    bare.ListModels(TAiParam(), models);
    EXPECT_TRUE(models.isEmpty());
    EXPECT_TRUE(bare.InitialModel().isEmpty());
}

TEST(AiService, ListEmbeddingRunsBatchesOfTwentyWithProgress)
{
    TFakeBatchEmbedder service;
    service.m_bHoldFirstBatch = true;
    QList<QPair<int, int>> progress;
    const TAiEmbeddingVectors vectors
        = service.Embedding(Numbers(45), TAiParam(), [&](TAiService &, qint32 nDone, qint32 nTotal, bool &) {
              progress.append({ nDone, nTotal });
              service.m_bReported = true;
          });
    // 45 texts are cut into 20 + 20 + 5.
    EXPECT_EQ(service.m_BatchSizes, (QList<int> { 20, 20, 5 }));
    ASSERT_EQ(vectors.size(), 45);
    // Text "44" is the fifth of the third batch, yet comes back at index 44: the batches are
    // joined in the order of the texts.
    EXPECT_EQ(vectors[44], TAiEmbeddingVector { 44.0f });
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qMakePair(45, 45));
    EXPECT_TRUE(progress.contains(qMakePair(0, 45))); // waiting on the first batch

    EXPECT_TRUE(service.Embedding(QStringList(), TAiParam()).isEmpty());
}

TEST(AiService, ListEmbeddingFailsOnShortBatchAndAbortsAfterBatch)
{
    TFakeBatchEmbedder service;
    service.m_bShort = true;
    try {
        service.Embedding(Numbers(20), TAiParam());
        FAIL();
    } catch (const EAiError &e) {
        EXPECT_EQ(e.Message(), AiEmbeddingCountErrorText(20, 19));
        // Checked apart from the helper, because the comparison above would go along with any
        // change to the helper's wording.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("要求: 20 件, 応答: 19 件")));
    }

    service.m_bShort = false;
    // The service is reused; without clearing, the 20 from the first half would stand in front of
    // the sizes checked below.
    service.m_BatchSizes.clear();
    EXPECT_THROW(service.Embedding(Numbers(45), TAiParam(),
                                   [](TAiService &, qint32, qint32, bool &bAbort) { bAbort = true; }),
                 EVelqAbort);
    // A size is noted when its batch starts, so a single entry proves that the remaining 25 texts
    // were never sent.
    EXPECT_EQ(service.m_BatchSizes, QList<int> { 20 });
}

TEST(AiService, DefaultBatchUsesUpToEightWorkers)
{
    // One text is handled on the caller's own thread, three texts get a worker each, and 100 texts
    // share eight workers.
    const struct
    {
        int nTexts;
        int nThreads;
        bool bCallingThread;
    } cases[] = { { 1, 1, true }, { 3, 3, false }, { 100, 8, false } };
    for (const auto &c : cases) {
        TFakeEmbedder service;
        service.m_nDelayMs = 30;
        const TAiEmbeddingVectors vectors = service.Internal(Numbers(c.nTexts));
        ASSERT_EQ(vectors.size(), c.nTexts);
        EXPECT_EQ(vectors.last(), TAiEmbeddingVector { float(c.nTexts - 1) });
        EXPECT_EQ(service.m_Threads.size(), c.nThreads) << c.nTexts;
        EXPECT_EQ(service.m_Threads.contains(QThread::currentThread()), c.bCallingThread) << c.nTexts;
    }

    TFakeEmbedder service;
    QStringList texts = Numbers(8);
    // Texts 2 and 5 both raise, in whatever order their threads get there. The error expected is
    // that of the lower index, so the outcome doesn't depend on timing.
    texts[2] = QStringLiteral("fail two");
    texts[5] = QStringLiteral("fail five");
    service.m_nDelayMs = 5;
    try {
        service.Internal(texts);
        FAIL();
    } catch (const EAiError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("fail two"));
    }
}

TEST(AiProxy, RuleTable)
{
    const struct
    {
        const char *pUrl;
        const char *pHttp;
        // Applies to https URLs only, as pHttp does to http ones: an https URL with only pHttp set
        // goes direct.
        const char *pHttps;
        // Entries are parted by comma or semicolon and may carry a scheme. "*.example.com" needs
        // something before the dot, so example.com itself is not matched. Dots and brackets count
        // literally: "example.com" doesn't match examplexcom, and "a(b" matches a(b.com.
        const char *pBypass;
        const char *pExpectedHost; // empty: no proxy
        int nPort;
    } cases[] = {
        { "http://localhost:11434/v1", "proxy:3128", "", "", "", 0 },
        { "http://127.0.0.1:8080/v1", "proxy:3128", "", "", "", 0 },
        { "http://[::1]:8080/v1", "proxy:3128", "", "", "", 0 },
        { "http://a.localhost:8080/v1", "proxy:3128", "", "", "", 0 },
        { "http://LOCALHOST/v1", "proxy:3128", "", "", "", 0 },
        { "http://ai.example.com/v1", "proxy:3128", "", "", "proxy", 3128 },
        { "https://ai.example.com/v1", "proxy:3128", "", "", "", 0 },
        { "https://ai.example.com/v1", "", "http://sproxy:8443", "", "sproxy", 8443 },
        { "http://ai.example.com/v1", "", "", "", "", 0 },
        { "http://intranet/v1", "proxy:3128", "", "<local>", "", 0 },
        { "http://172.20.1.5/v1", "proxy:3128", "", "<local>", "", 0 },
        { "http://172.32.0.1/v1", "proxy:3128", "", "<local>", "proxy", 3128 },
        { "http://192.168.1.2/v1", "proxy:3128", "", "<LOCAL>", "", 0 },
        { "http://a.example.com/v1", "proxy:3128", "", "*.example.com", "", 0 },
        { "http://example.com/v1", "proxy:3128", "", "*.example.com", "proxy", 3128 },
        { "http://notexample.com.evil/v1", "proxy:3128", "", "example.com", "", 0 },
        { "http://examplexcom/v1", "proxy:3128", "", "example.com", "proxy", 3128 },
        { "http://b.com/v1", "proxy:3128", "", "a.com,b.com", "", 0 },
        { "http://b.com/v1", "proxy:3128", "", "a.com; https://b.com", "", 0 },
        { "http://a(b.com/v1", "proxy:3128", "", "foo(bar", "proxy", 3128 },
        { "http://a(b.com/v1", "proxy:3128", "", "a(b", "", 0 },
    };
    for (const auto &c : cases) {
        TAiProxyConfig config;
        config.sHttpProxy = QString::fromUtf8(c.pHttp);
        config.sHttpsProxy = QString::fromUtf8(c.pHttps);
        config.sBypass = QString::fromUtf8(c.pBypass);
        const QNetworkProxy proxy = AiProxyForUrl(QString::fromUtf8(c.pUrl), config);
        // Names the row in a failure message, since all rows share the same checks.
        const QString sContext = QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.pUrl), config.sBypass);
        if (*c.pExpectedHost == 0) {
            EXPECT_EQ(proxy.type(), QNetworkProxy::NoProxy) << sContext.toStdString();
        } else {
            EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy) << sContext.toStdString();
            EXPECT_EQ(proxy.hostName(), QString::fromUtf8(c.pExpectedHost)) << sContext.toStdString();
            EXPECT_EQ(proxy.port(), c.nPort) << sContext.toStdString();
        }
    }
}

// AiUrlHost drops the port and gives an empty string for a scheme such as ftp. AiUrlForDisplay
// removes the user, password and query, the parts that can carry credentials.
TEST(AiProxy, HostAndDisplayUrl)
{
    EXPECT_EQ(AiUrlHost(QStringLiteral("https://api.example.com:443/v1")), QStringLiteral("api.example.com"));
    EXPECT_EQ(AiUrlHost(QStringLiteral("http://host")), QStringLiteral("host"));
    EXPECT_EQ(AiUrlHost(QStringLiteral("ftp://host/x")), QString());
    EXPECT_EQ(AiUrlForDisplay(QStringLiteral("https://user:pw@h.example/v1?key=abc")),
              QStringLiteral("https://h.example/v1"));
}

TEST(AiRunCommand, OutputExitCodeAndFailures)
{
    QString sOutput;
    // The quoted part has to reach sh as one argument; split at the blanks, -c would take just its
    // first word as the script.
    EXPECT_EQ(RunCommand(QStringLiteral("sh -c \"echo hello; exit 3\""), sOutput), 3);
    EXPECT_EQ(sOutput, QStringLiteral("hello\n"));
    // A command that can't be started gives -1, and the "hello" left in sOutput by the run above
    // must be gone.
    EXPECT_EQ(RunCommand(QStringLiteral("/nonexistent/command --x"), sOutput), -1);
    EXPECT_TRUE(sOutput.isEmpty());
    // Standard input is closed: a prompt reads end of input at once.
    EXPECT_EQ(RunCommand(QStringLiteral("sh -c \"read x || echo eof\""), sOutput), 0);
    EXPECT_EQ(sOutput, QStringLiteral("eof\n"));
}

TEST(AiServiceMessages, TextFormRoundTrip)
{
    TAiServiceMessages messages;
    messages.SetId(QStringLiteral("0123456789ABCDEF"));
    messages.SetTitle(QStringLiteral("My \"Q\""));
    messages.SetSystemMessage(QStringLiteral("not written"));
    messages.AddMessage(QStringLiteral("a\tb\r\nc"));
    messages.AddMessage(amrAiModel, QStringLiteral("ok"), { QStringLiteral("d"), QStringLiteral("r") });
    const QString sText = messages.StringMessages();
    // Tabs part the fields, so a tab inside a text is written as \t, a line break as \n and a
    // double quote as \Q. The title My "Q" thus becomes My \QQ\Q, whose middle Q is its own
    // letter. The system message and the response ids are left out.
    EXPECT_EQ(sText, QStringLiteral("i:0123456789ABCDEF\tt:My \\QQ\\Q\tu:a\\tb\\nc\ta:ok"));

    TAiServiceMessages back;
    back.SetStringMessages(sText);
    EXPECT_EQ(back.Id(), messages.Id());
    EXPECT_EQ(back.Title(), messages.Title());
    EXPECT_TRUE(back.SystemMessage().isEmpty());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetMessage(0).Role(), amrUser);
    EXPECT_EQ(back.GetMessage(0).Content(), QStringLiteral("a\tb\r\nc"));
    EXPECT_EQ(back.GetMessage(1).Role(), amrAiModel);
    EXPECT_TRUE(back.GetMessage(1).ResponseInfo.m_sResponseId.isEmpty());

    // Lone line breaks come back as CR LF; quotes and backslashes survive.
    TAiServiceMessages odd;
    odd.AddMessage(QStringLiteral("x\ry\nz '\\' \""));
    TAiServiceMessages oddBack;
    oddBack.SetStringMessages(odd.StringMessages());
    EXPECT_EQ(oddBack.GetMessage(0).Content(), QStringLiteral("x\r\ny\r\nz '\\' \""));
}

TEST(AiServiceMessages, IdTitleAndListEdges)
{
    TAiServiceMessages messages;
    EXPECT_EQ(messages.SummaryMessageLength(), 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(messages.Id()).hasMatch());
    // Removing from an empty conversation does nothing, while reading a message that isn't there
    // raises.
    messages.RemoveLastMessage();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_THROW(messages.GetMessage(0), EVelqError);

    messages.SetTitle(QStringLiteral("kept"));
    const QString sOldId = messages.Id();
    // There is no title or id field here: the title is kept, but a new id is made. "x" has no
    // colon and "q" is no known mark, and both still become answers, the first one empty.
    messages.SetStringMessages(QStringLiteral("u:hi\tx\tq:answer"));
    EXPECT_EQ(messages.Title(), QStringLiteral("kept"));
    EXPECT_NE(messages.Id(), sOldId);
    EXPECT_EQ(messages.Id().size(), 16);
    ASSERT_EQ(messages.Count(), 3);
    EXPECT_EQ(messages.GetMessage(1).Role(), amrAiModel);
    EXPECT_TRUE(messages.GetMessage(1).Content().isEmpty());
    EXPECT_EQ(messages.GetMessage(2).Role(), amrAiModel);
    messages.SetSystemMessage(QStringLiteral("abc"));
    // "abc" counts 3, "hi" 2, the empty answer 0 and "answer" 6, so the system message is part of
    // the sum.
    EXPECT_EQ(messages.SummaryMessageLength(), 3 + 2 + 0 + 6);
    EXPECT_FALSE(TAiServiceMessages().StringMessages().contains(QLatin1String("t:")));
}
