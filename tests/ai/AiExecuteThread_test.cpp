/*
 * Runs TAiExecuteThread against a fake HTTP server in the same process and checks the reports its
 * handler gets and the lines it logs. Each test creates a thread with NewThread, sets its messages
 * and options, and only then passes it to RunRequest, which returns the reports. A callback given
 * to RunRequest sees each report during the run and can abort the request or clear the handler
 * there. The log is captured from before the run and searched for the key, which must not turn up
 * in it.
 */
#include "ai/AiExecuteThread.h"

#include "core/Logger.h"

#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "AiProvider_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;
using velqtest::RunRequest;
using TReport = velqtest::TAiThreadReport;

namespace {

// Distinctive enough that finding it in a log or an answer can't be chance.
const QString kKey = QStringLiteral("sk-marked-secret-4711");

// Pieces(25) gives 26 lines: "p0 " to "p24 ", then one with no text that carries the token counts
// 3 + 4 = 7. Each piece holds exactly one letter p, which lets a test count the pieces in a
// report.
QList<QByteArray> Pieces(int nCount)
{
    QList<QByteArray> lines;
    for (int i = 0; i < nCount; ++i)
        lines << QStringLiteral(R"(data: {"choices":[{"delta":{"content":"p%1 "}}]})").arg(i).toUtf8();
    lines << R"(data: {"choices":[],"usage":{"prompt_tokens":3,"completion_tokens":4,"total_tokens":7}})";
    return lines;
}

// The lines sent in bursts of five, far more than the report interval apart:
// each report after the first then carries the rest of one burst with the
// start of a later one, however slowly the machine runs.
TFakeHttpReply Bursts(const QList<QByteArray> &Lines)
{
    TFakeHttpReply reply = TFakeHttpReply::Stream({});
    // The 26 lines of Pieces(25) make six bursts: five with five pieces each and a last one with
    // the token counts alone. The blank line after each line ends an event in the stream.
    for (qsizetype i = 0; i < Lines.size(); i += 5) {
        QByteArray burst;
        for (const QByteArray &line : Lines.mid(i, 5))
            burst += line + "\n\n";
        reply.Pieces.append({ burst, 150 });
    }
    return reply;
}

// Services are registered first so that the thread can find its own by name; doing so for each
// thread does no harm. The tests hand the pointer to RunRequest and don't touch it afterwards, so
// nothing here relies on the thread outliving its run.
TAiExecuteThread *NewThread(const QString &sService, const QString &sUrl)
{
    RegisterAiServices();
    return new TAiExecuteThread(sService, kKey, sUrl, QStringLiteral("m1"), 0, QString());
}

} // namespace

TEST(AiExecuteThread, StreamedPiecesAreJoinedIntoReportsAndTheSuccessIsLogged)
{
    FakeHttpServer server([](const TFakeHttpRequest &) { return Bursts(Pieces(25)); });
    TLogCapture log;
    // A user, a password and a query are put into the base URL to show that the log line below
    // gives it without them.
    TAiExecuteThread *pThread = NewThread(QStringLiteral("OpenAI"),
                                          server.Url(QStringLiteral("/v1")).replace(QStringLiteral("//"), QStringLiteral("//u:pw@"))
                                              + QStringLiteral("?key=q"));
    auto messages = std::make_unique<TAiServiceMessages>();
    messages->SetSystemMessage(QStringLiteral("sys"));
    messages->AddMessage(QStringLiteral("q?"));
    pThread->SetMessages(std::move(messages));
    pThread->SetUseProgress(true);
    const QList<TReport> reports = RunRequest(pThread);

    ASSERT_GE(reports.size(), 3);
    EXPECT_EQ(reports.first().Kind, aeeProgress);
    EXPECT_EQ(reports.first().sDelta, QStringLiteral("p0 ")); // the first piece at once
    QString sJoined;
    // Stops before the last report, which is the success. The deltas joined so far must equal the
    // whole text that each progress report also carries.
    for (qsizetype i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].Kind, aeeProgress);
        sJoined += reports[i].sDelta;
        EXPECT_EQ(reports[i].Response.ResponseMessage, sJoined);
        if (i > 0) {
            EXPECT_GT(reports[i].sDelta.count(QLatin1Char('p')), 1) << "pieces since the last report: " << reports[i].sDelta.toStdString();
        }
    }
    // Sent one by one, the 25 pieces and the success would make 26 reports.
    EXPECT_LT(reports.size(), 20);
    const TReport &last = reports.last();
    ASSERT_EQ(last.Kind, aeeSuccess);
    EXPECT_TRUE(last.sDelta.isEmpty());
    // Only a prefix is asked for: pieces that arrive after the last progress report appear in the
    // final text alone.
    EXPECT_TRUE(last.Response.ResponseMessage.startsWith(sJoined));
    EXPECT_TRUE(last.Response.ResponseMessage.endsWith(QStringLiteral("p24 ")));
    EXPECT_EQ(last.nMessages, 2); // the answer is in the conversation during the report
    EXPECT_EQ(last.Response.TotalTokens, 7);

    const QStringList info = log.Lines(QStringLiteral("I"));
    // "sys" is 3 and "q?" 2. The answer has ten pieces of 3 characters and fifteen of 4, 90 in
    // all, so the log says 95. The answer counts because it has joined the conversation by then.
    const qint32 nHistory = 3 + 2 + qint32(last.Response.ResponseMessage.size());
    // Seven lines have fixed text; the two with timings are matched by pattern.
    ASSERT_EQ(info.size(), 9) << info.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(info.mid(0, 7),
              (QStringList { QStringLiteral("Post AI service: OpenAI - m1"),
                             QStringLiteral("  Base URL: ") + server.Url(QStringLiteral("/v1")),
                             QStringLiteral("  System message length (char): 3"),
                             QStringLiteral("  Message history length (char): %1").arg(nHistory),
                             QStringLiteral("  Input tokens: 3"), QStringLiteral("  Output tokens: 4"),
                             QStringLiteral("  Total tokens: 7") }));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^  Response time: \\d+ ms$")).match(info[7]).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^  Elapsed time: \\d+ ms$")).match(info[8]).hasMatch());
    // One debug line for each progress report; the success, the one left out by the - 1, writes
    // none.
    EXPECT_EQ(log.Lines(QStringLiteral("D")).count(QStringLiteral("Exccute AI Progress Event.")), reports.size() - 1);
    EXPECT_FALSE(log.All().contains(kKey));
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), ("Bearer " + kKey).toUtf8());
}

TEST(AiExecuteThread, AbortClosesTheTransferAndAClearedHandlerGetsNothing)
{
    FakeHttpServer server([](const TFakeHttpRequest &) {
        TFakeHttpReply reply = TFakeHttpReply::Stream(Pieces(300), 10);
        // The server leaves the connection open after its pieces, so the close waited for below
        // has to come from the client.
        reply.bHoldOpen = true;
        return reply;
    });
    TLogCapture log;
    TAiExecuteThread *pThread = NewThread(QStringLiteral("OpenAI"), server.Url(QStringLiteral("/v1")));
    pThread->SetSystemMessage(QStringLiteral("sys"));
    pThread->SetUserMessage(QStringLiteral("q"));
    pThread->SetUseProgress(true);
    const QList<TReport> reports = RunRequest(pThread, [](TAiExecuteThread *p, const TReport &) { p->SetAbortRequest(); });
    EXPECT_TRUE(server.WaitForClientClose(5000));
    ASSERT_FALSE(reports.isEmpty());
    // An aborted run still ends with a closing report, so a handler can count on one unless it has
    // been cleared.
    EXPECT_NE(reports.last().Kind, aeeProgress);
    // With 300 pieces on offer, so few reports show that the abort took effect early.
    EXPECT_LT(reports.size(), 5);
    for (const TReport &r : reports)
        EXPECT_FALSE(r.Response.ResponseMessage.contains(kKey));

    FakeHttpServer slow([](const TFakeHttpRequest &) { return TFakeHttpReply::Stream(Pieces(15), 10); });
    TAiExecuteThread *pCleared = NewThread(QStringLiteral("OpenAI"), slow.Url(QStringLiteral("/v1")));
    pCleared->SetUserMessage(QStringLiteral("q"));
    pCleared->SetUseProgress(true);
    // The handler is cleared from within its first report. That one stays the only one: neither
    // later pieces nor the success come through.
    const QList<TReport> afterClear = RunRequest(pCleared, [](TAiExecuteThread *p, const TReport &) { p->SetOnExecuteEvent({}); });
    EXPECT_EQ(afterClear.size(), 1);
    EXPECT_FALSE(log.All().contains(kKey));
    log.Lines(QStringLiteral("I"));
    EXPECT_FALSE(log.All().contains(kKey));
}

// Covers a service name that isn't registered and a server that answers 500. Both reach the
// handler as a single failure report whose message is the error text, not as an exception.
TEST(AiExecuteThread, FailuresAreReportedWithMinusOneAndNotLogged)
{
    FakeHttpServer server([](const TFakeHttpRequest &) { return TFakeHttpReply::Body("nope", 500, "Internal Server Error"); });
    const struct
    {
        QString sService;
        QString sExpected;
    } cases[] = {
        { QStringLiteral("NoSuchService"), QStringLiteral("AIアシスタントの設定に誤りがあります。") },
        { QStringLiteral("OpenAI"), QStringLiteral("Error: 500 Internal Server Error\r\rnope") },
    };
    for (const auto &c : cases) {
        // A fresh capture for each case, so that lines from one can't affect the other.
        TLogCapture log;
        TAiExecuteThread *pThread = NewThread(c.sService, server.Url(QStringLiteral("/v1")));
        pThread->SetUserMessage(QStringLiteral("q"));
        const QList<TReport> reports = RunRequest(pThread);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].Kind, aeeFailure);
        EXPECT_EQ(reports[0].Response.ResponseMessage, c.sExpected);
        // -1 stands for "no count", which 0 could not express.
        EXPECT_EQ(reports[0].Response.InputTokens, -1);
        EXPECT_EQ(reports[0].Response.OutputTokens, -1);
        EXPECT_EQ(reports[0].Response.TotalTokens, -1);
        // Even the "Post AI service" line is missing, so that block is written only once a request
        // has succeeded.
        EXPECT_TRUE(log.Lines(QStringLiteral("I")).isEmpty());
        EXPECT_FALSE(log.All().contains(kKey));
    }
}
