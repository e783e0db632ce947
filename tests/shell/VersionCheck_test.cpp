/*
 * Runs TVersionCheck against a fake HTTP server on this machine and checks which address it hands
 * to its completion callback. The Check helper starts a request, serves the event loop until the
 * callback ran or a wait ran out, and returns the answer. An empty string is a real answer meaning
 * there is nothing to offer, while an empty optional means the callback never came, so comparing
 * with QString() also proves that an answer arrived.
 */
#include "shell/VersionCheck.h"

#include "support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

// Two entries of comma-separated tag, version and address. For a running 2.22.0 the tests expect
// the address of the second one.
const QByteArray kPage = "Velq releases\r\n"
                         "@X64BETA,2.23.0 beta 1,https://downloads.example.org/velq-2.23.0b1.tar.gz\r\n"
                         "@X64,2.23.0,https://downloads.example.org/velq-2.23.0.tar.gz\r\n";

// Starts a check and serves events until its completion ran; the answer,
// or nothing when it did not come within nWaitMs.
std::optional<QString> Check(TVersionCheck &Check, const QString &sPageUrl, const QString &sVersion,
                             int nWaitMs = 5000, const std::function<void()> &AfterStart = {})
{
    std::optional<QString> answer;
    int nCalls = 0;
    Check.RequestVersionAsync(sPageUrl, sVersion, [&](const QString &sUrl) {
        answer = sUrl;
        ++nCalls;
    });
    // It returns before anything is answered.
    EXPECT_FALSE(answer.has_value());
    // Runs while the request is under way and before events are served, which lets a test abort it
    // at that point.
    if (AfterStart)
        AfterStart();
    QElapsedTimer timer;
    timer.start();
    while (!answer && timer.elapsed() < nWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // One more round of events after the answer gives a wrong second callback the chance to arrive
    // before the calls are counted.
    QCoreApplication::processEvents();
    EXPECT_LE(nCalls, 1);
    return answer;
}

} // namespace

TEST(VersionCheck, ThePageGivesTheAddressOfANewerRelease)
{
    FakeHttpServer server([](const TFakeHttpRequest &Request) {
        return Request.Target == "/version.txt" ? TFakeHttpReply::Body(kPage) : TFakeHttpReply::Body("", 404, "Not Found");
    });
    TVersionCheck check;
    EXPECT_EQ(Check(check, server.Url(QStringLiteral("/version.txt")), QStringLiteral("2.22.0")),
              QStringLiteral("https://downloads.example.org/velq-2.23.0.tar.gz"));
    // A running 2.23.0 beta 1 gets the empty answer although the page also lists 2.23.0.
    EXPECT_EQ(Check(check, server.Url(QStringLiteral("/version.txt")), QStringLiteral("2.23.0 beta 1")), QString());
    EXPECT_EQ(Check(check, server.Url(QStringLiteral("/missing.txt")), QStringLiteral("2.22.0")), QString());
    // Three checks make exactly three requests, so the failed one was not repeated. The assertion
    // also guards the index below.
    ASSERT_EQ(server.Requests().size(), 3);
    EXPECT_EQ(server.Requests()[0].Method, "GET");
}

TEST(VersionCheck, SilenceEndsAtTheLimitAndAbortAtOnce)
{
    FakeHttpServer silent([](const TFakeHttpRequest &) {
        TFakeHttpReply reply;
        reply.bNoAnswer = true;
        return reply;
    });
    TVersionCheck check;
    check.nTimeoutMs = 200;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Check(check, silent.Url(QStringLiteral("/version.txt")), QStringLiteral("2.22.0")), QString());
    // An earlier end would mean that the request failed for another reason than the 200 ms limit.
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_TRUE(silent.WaitForClientClose(3000));

    // Far above the 5000 ms that Check waits, so an answer from here on cannot come from the time
    // limit.
    check.nTimeoutMs = 60000;
    EXPECT_EQ(Check(check, silent.Url(QStringLiteral("/version.txt")), QStringLiteral("2.22.0"), 5000,
                    [&] { check.Abort(); }),
              QString());
    EXPECT_FALSE(check.Busy());
    // After the abort nothing more is sent.
    const qsizetype nSent = silent.Requests().size();
    // The same object still answers, with the empty string, but the server sees no new request.
    EXPECT_EQ(Check(check, silent.Url(QStringLiteral("/version.txt")), QStringLiteral("2.22.0")), QString());
    EXPECT_EQ(silent.Requests().size(), nSent);
}

TEST(VersionCheck, OnlyVerifiedTlsOrThisMachineIsAsked)
{
    // A certificate that is not trusted ends the check: no second request
    // over plain http.
    FakeHttpServer tls([](const TFakeHttpRequest &) { return TFakeHttpReply::Body(kPage); }, true);
    TVersionCheck check;
    EXPECT_EQ(Check(check, tls.Url(QStringLiteral("/version.txt")), QStringLiteral("2.22.0")), QString());
    // The handshake fails before any HTTP request reaches the server.
    EXPECT_TRUE(tls.Requests().isEmpty());
    // Plain http to another machine is never sent.
    EXPECT_EQ(Check(check, QStringLiteral("http://downloads.example.org/version.txt"), QStringLiteral("2.22.0"), 2000),
              QString());
    // The address is this machine, so here it is the scheme that gets refused.
    EXPECT_EQ(Check(check, QStringLiteral("ftp://127.0.0.1/version.txt"), QStringLiteral("2.22.0"), 2000), QString());
}

TEST(VersionCheck, NothingArrivesAfterTheCheckIsGone)
{
    FakeHttpServer server([](const TFakeHttpRequest &) {
        TFakeHttpReply reply = TFakeHttpReply::Body(kPage);
        // Holds the page back for 200 ms, so the check is destroyed while its request is still
        // open.
        reply.Pieces.front().nDelayMs = 200;
        return reply;
    });
    bool bCalled = false;
    {
        TVersionCheck check;
        check.RequestVersionAsync(server.Url(QStringLiteral("/version.txt")), QStringLiteral("2.22.0"),
                                  [&](const QString &) { bCalled = true; });
    }
    QElapsedTimer timer;
    timer.start();
    // Serving events for 400 ms, twice the delay, gives a late callback time to show itself.
    while (timer.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(bCalled);
}
