/*
 * Tests TAiHttpClient and TAiLineReader against servers on the local machine. The client passes
 * each chunk to a callback as it arrives and also returns the whole body. Transport failures and
 * refused URLs raise an error, whose text AiErrorOf hands back, while an HTTP status such as 302
 * comes back as a normal result.
 */
#include "ai/AiAssistant.h"
#include "ai/AiHttpClient.h"

#include "support/FakeHttpServer.h"
#include "AiTestSupport.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using velqtest::AiErrorOf;
using velqtest::FakeHttpServer;
using velqtest::TEnvGuard;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

} // namespace

TEST(AiHttpClient, StreamedBodyIsCutIntoLinesWhateverTheFraming)
{
    // Holds a blank line, outer blanks, a CR LF and multibyte text; the reader must drop the
    // first, trim the next two and keep the last intact.
    const QByteArray body = QStringLiteral("data: 日本語\n\n  second line \r\nthird").toUtf8() + "\n";
    FakeHttpServer server;
    for (const auto framing : { TFakeHttpReply::frLength, TFakeHttpReply::frChunked, TFakeHttpReply::frClose }) {
        // "data: " takes six bytes and the next character three, so splits at 7 and 8 cut through
        // that character. The last split parts off the final line break.
        for (qsizetype nSplit : { qsizetype(1), qsizetype(7), qsizetype(8), body.size() - 1 }) {
            server.SetHandler([&](const TFakeHttpRequest &) {
                TFakeHttpReply reply;
                reply.Framing = framing;
                reply.Pieces = { { body.left(nSplit), 0 }, { body.mid(nSplit), 20 } };
                return reply;
            });
            QStringList lines;
            TAiLineReader reader([&](const QString &sLine) { lines << sLine; });
            TAiHttpClient client(server.Url(QStringLiteral("/s")));
            const TAiHttpClient::TResult result
                = client.Post("{}", [&](const QByteArray &Chunk, bool &) { reader.Add(Chunk); });
            EXPECT_EQ(result.nStatus, 200);
            EXPECT_EQ(result.Body, body);
            EXPECT_EQ(lines, (QStringList { QStringLiteral("data: 日本語"), QStringLiteral("second line"),
                                            QStringLiteral("third") }))
                << int(framing) << " split " << nSplit;
        }
    }
}

TEST(AiHttpClient, TransportFailures)
{
    quint16 nFreePort = 0;
    {
        // Port 0 lets the system pick a free port. Once the probe is closed at the end of the
        // block nothing listens there, so the connection fails.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        nFreePort = probe.serverPort();
    }
    EXPECT_FALSE(AiErrorOf([&]() { TAiHttpClient(QStringLiteral("http://127.0.0.1:%1/").arg(nFreePort)).Get(); })
                     .isEmpty());

    FakeHttpServer tls({}, true);
    const QString sTlsError = AiErrorOf([&]() { TAiHttpClient(tls.Url(QStringLiteral("/v1"))).Get(); });
    EXPECT_NE(sTlsError, QStringLiteral("(no error)"));
    // The call failed without the server having seen a request, so the error comes from setting up
    // TLS, not from an HTTP answer.
    EXPECT_TRUE(tls.Requests().isEmpty());

    FakeHttpServer silent([](const TFakeHttpRequest &) {
        TFakeHttpReply reply;
        reply.bNoAnswer = true;
        return reply;
    });
    TAiHttpClient client(silent.Url(QStringLiteral("/slow")));
    // The limit appears in the error text, and the client must also close the connection rather
    // than leave it waiting.
    client.SetTransferTimeout(300);
    EXPECT_TRUE(AiErrorOf([&]() { client.Get(); }).contains(QStringLiteral("did not answer within 300 ms")));
    EXPECT_TRUE(silent.WaitForClientClose(3000));
}

TEST(AiHttpClient, KeysGoOnlyToHttpsOrLoopbackAndRedirectsAreNotFollowed)
{
    FakeHttpServer server([](const TFakeHttpRequest &) {
        TFakeHttpReply reply = TFakeHttpReply::Body("moved", 302, "Found");
        reply.Headers.append(qMakePair(QByteArray("Location"), QByteArray("http://ai.example.test/steal")));
        return reply;
    });
    // Plain http to a host that isn't loopback, a scheme other than http or https even on
    // loopback, and a text that is no URL. The header is set outside AiErrorOf, so it is Get that
    // refuses.
    for (const char *pUrl : { "http://ai.example.test/v1", "ftp://127.0.0.1/v1", "not a url" }) {
        TAiHttpClient client(QString::fromUtf8(pUrl));
        client.SetSecretHeader("Authorization", "Bearer sk-secret");
        EXPECT_EQ(AiErrorOf([&]() { client.Get(); }), AiUrlSettingErrorText()) << pUrl;
    }
    TAiHttpClient client(server.Url(QStringLiteral("/v1")));
    client.SetSecretHeader("Authorization", "Bearer sk-secret");
    const TAiHttpClient::TResult result = client.Get();
    EXPECT_EQ(result.nStatus, 302);
    EXPECT_EQ(TAiHttpClient::HttpErrorText(QStringLiteral("Error: "), result), QStringLiteral("Error: 302 Found\r\rmoved"));
    // One request only: the Location target was not asked for, and the key went just to the
    // loopback server.
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), QByteArray("Bearer sk-secret"));
}

TEST(AiHttpClient, ProxyReceivesTheAbsoluteUrl)
{
    FakeHttpServer proxy([](const TFakeHttpRequest &) { return TFakeHttpReply::Body("{\"data\":[]}"); });
    const TEnvGuard http("http_proxy", QStringLiteral("127.0.0.1:%1").arg(proxy.Port()).toUtf8());
    // Emptied so that a value set on the machine can't exempt the host. Both guards must last
    // until Get has run.
    const TEnvGuard noProxy("no_proxy", "");
    TAiHttpClient client(QStringLiteral("http://ai.example.test/v1/models"));
    EXPECT_EQ(client.Get().nStatus, 200);
    ASSERT_EQ(proxy.Requests().size(), 1);
    // A full URL as target is the form used towards a proxy; a direct request would carry
    // /v1/models alone. The host name needn't resolve here.
    EXPECT_EQ(proxy.Requests()[0].Target, QByteArray("http://ai.example.test/v1/models"));
}
