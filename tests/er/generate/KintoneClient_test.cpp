/*
 * Exercises TKintoneClient against a local fake HTTP server. Each test gives the server a handler
 * that maps a request to a reply, points a client at it through the fixture, and then checks both
 * the parsed result and the requests the server recorded. The recorded requests also prove what
 * was not sent, such as a followed redirect or a call with a bad space id. Failures are compared
 * by message through ErrorOf.
 */
#include "er/generate/KintoneClient.h"
#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

QByteArray Json(const QJsonObject &Object)
{
    return QJsonDocument(Object).toJson(QJsonDocument::Compact);
}

// A page of the app list: apps nFirst .. nFirst + nCount - 1, without space.
QByteArray AppsPage(int nFirst, int nCount)
{
    // A count of 0 still gives an "apps" member with an empty array, which is a valid last page
    // and not a malformed answer. The null spaceId keeps the client from asking for space names.
    QJsonArray Apps;
    for (int i = nFirst; i < nFirst + nCount; ++i)
        Apps.append(QJsonObject { { "appId", QString::number(i) }, { "code", QStringLiteral("C%1").arg(i) },
            { "name", QStringLiteral("App %1").arg(i) }, { "spaceId", QJsonValue::Null } });
    return Json({ { "apps", Apps } });
}

// Serves an account of nTotal apps, 100 a page as asked by offset.
TFakeHttpReply AppsOf(const TFakeHttpRequest &Request, int nTotal)
{
    // The client sends its parameters as a JSON body even though the method is GET, so the offset
    // is read from there.
    const int nOffset = Request.Json().object().value("offset").toInt();
    // The bound keeps a page between 0 and 100 apps: of 250, offset 200 leaves 50; of 100, offset
    // 100 leaves 0.
    return TFakeHttpReply::Body(AppsPage(nOffset, qBound(0, nTotal - nOffset, 100)));
}

class KintoneClientTest : public ::testing::Test
{
protected:
    TKintoneClient Client(const FakeHttpServer &Server) const
    {
        // The ä makes the encoding matter: the authorization header is right only if the password
        // is turned into UTF-8 before base64.
        TKintoneClient Client(QStringLiteral("my-team1"), QStringLiteral("login"), QStringLiteral("pässword"));
        // Sends the requests to the fake server instead of the host made from the subdomain.
        Client.SetOrigin(QUrl(Server.Url()));
        return Client;
    }

    // Catches only EKintoneError, so an exception of another type escapes and fails the test. A
    // call that succeeds gives a text of its own, which none of the expected messages equals.
    static QString ErrorOf(const std::function<void()> &Call)
    {
        try {
            Call();
        } catch (const EKintoneError &e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }
};

} // namespace

TEST_F(KintoneClientTest, RequestsAreSignedJsonBodiedGets)
{
    // Three apps are less than a full page, so the list takes one request and the test sees three
    // in all.
    FakeHttpServer Server([](const TFakeHttpRequest &Request) {
        if (Request.Target.endsWith("apps.json"))
            return TFakeHttpReply::Body(AppsPage(1, 3));
        // The members are out of alphabetical order on purpose of the check below: QJsonObject
        // would sort them, so the client needs a type that keeps the order.
        return TFakeHttpReply::Body(R"({"properties":{"b":{"type":"NUMBER"},"a":{"type":"TEXT"}}})");
    });
    TKintoneClient Kintone = Client(Server);
    std::vector<TKintoneApp> Apps;
    Kintone.GetAppList(QString(), Apps);
    ASSERT_EQ(Apps.size(), 3u);
    EXPECT_EQ(Apps[0].ItemText(), QStringLiteral("1 / C1 / App 1"));

    // The arguments choose the address: true adds the preview part, an empty space id leaves out
    // the guest part, and the third is the app.
    const TKintoneJson Fields = Kintone.GetAppFieldList(true, QString(), QStringLiteral("5"), QString());
    ASSERT_EQ(Fields.Members().size(), 2u);
    EXPECT_EQ(Fields.Members()[0].first, QStringLiteral("b")); // the answer's order
    Kintone.GetAppFieldList(false, QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("en"));

    const QList<TFakeHttpRequest> Requests = Server.Requests();
    ASSERT_EQ(Requests.size(), 3);
    for (const TFakeHttpRequest &Request : Requests) {
        EXPECT_EQ(Request.Method, "GET");
        EXPECT_EQ(Request.Header("X-Cybozu-Authorization"), QStringLiteral("login:pässword").toUtf8().toBase64());
        EXPECT_EQ(Request.Header("Content-Type"), "application/json");
    }
    EXPECT_EQ(Requests[0].Target, "/k/v1/apps.json");
    EXPECT_EQ(Requests[0].Json().object(), (QJsonObject { { "offset", 0 }, { "limit", 100 } }));
    EXPECT_EQ(Requests[1].Target, "/k/v1/preview/app/form/fields.json");
    // An empty language leaves "lang" out of the body instead of sending an empty text.
    EXPECT_EQ(Requests[1].Json().object(), (QJsonObject { { "app", "5" } }));
    EXPECT_EQ(Requests[2].Target, "/k/guest/7/v1/app/form/fields.json");
    EXPECT_EQ(Requests[2].Json().object(), (QJsonObject { { "app", "5" }, { "lang", "en" } }));
}

TEST_F(KintoneClientTest, AppListIsReadInPagesOfAHundred)
{
    // Only a page with fewer than 100 apps ends the list. With 250 the third page brings 50 and
    // stops it; with exactly 100 the first page is full, so a second, empty one has to be fetched;
    // with 0 the first request is enough.
    const std::vector<std::pair<int, QList<int>>> Cases { { 250, { 0, 100, 200 } }, { 100, { 0, 100 } }, { 0, { 0 } } };
    // A new server for each case, so the recorded offsets belong to that case alone.
    for (const auto &[nTotal, Offsets] : Cases) {
        FakeHttpServer Server([nTotal](const TFakeHttpRequest &Request) { return AppsOf(Request, nTotal); });
        std::vector<TKintoneApp> Apps;
        Client(Server).GetAppList(QString(), Apps);
        EXPECT_EQ(int(Apps.size()), nTotal);
        QList<int> Seen;
        for (const TFakeHttpRequest &Request : Server.Requests())
            Seen << Request.Json().object().value("offset").toInt();
        EXPECT_EQ(Seen, Offsets) << nTotal;
    }
}

TEST_F(KintoneClientTest, SpaceNamesAreReadOncePerSpaceWithTheGuestFallback)
{
    FakeHttpServer Server([](const TFakeHttpRequest &Request) {
        const QByteArray Target = Request.Target;
        if (Target.endsWith("apps.json")) {
            QJsonArray Apps;
            // Two apps share space 10, 20 answers only by the guest path, 30 by neither, and the
            // last app has no space.
            const auto app = [&Apps](const char *pszId, const QJsonValue &Space) {
                Apps.append(QJsonObject { { "appId", pszId }, { "code", QStringLiteral("c%1").arg(pszId) },
                    { "name", QStringLiteral("n%1").arg(pszId) }, { "spaceId", Space } });
            };
            app("1", "10");
            app("2", "10");
            app("3", "20");
            app("4", "30");
            app("5", QJsonValue::Null);
            return TFakeHttpReply::Body(Json({ { "apps", Apps } }));
        }
        if (Target.endsWith("fields.json"))
            return TFakeHttpReply::Body(R"({"properties":{}})");
        // The same id is sent by both paths, so the path decides the answer: space 20 gets 403
        // from the plain one, which makes the client try the guest one.
        const QString sId = Request.Json().object().value("id").toString();
        if (sId == QLatin1String("10") && Target == "/k/v1/space.json")
            return TFakeHttpReply::Body(R"({"name":"Space ten"})");
        if (sId == QLatin1String("20") && Target == "/k/guest/20/v1/space.json")
            return TFakeHttpReply::Body(R"({"name":"Guests"})");
        return TFakeHttpReply::Body(R"({"message":"no"})", 403, "Forbidden");
    });
    TKintoneClient Kintone = Client(Server);
    std::vector<TKintoneApp> Apps;
    Kintone.GetAppList(QString(), Apps);
    ASSERT_EQ(Apps.size(), 5u);
    EXPECT_EQ(Apps[0].ItemText(), QStringLiteral("1 / c1 / n1 / Space ten"));
    EXPECT_EQ(Apps[1].sSpaceName, QStringLiteral("Space ten"));
    EXPECT_FALSE(Apps[1].bGuestSpace);
    EXPECT_EQ(Apps[2].ItemText(), QStringLiteral("3 / c3 / n3 / Guests"));
    EXPECT_TRUE(Apps[2].bGuestSpace);
    // When both paths fail the list still succeeds: the name becomes a placeholder and the app
    // does not count as a guest app.
    EXPECT_EQ(Apps[3].sSpaceName, QStringLiteral("???"));
    EXPECT_FALSE(Apps[3].bGuestSpace);
    EXPECT_EQ(Apps[4].ItemText(), QStringLiteral("5 / c5 / n5"));

    QStringList Spaces;
    for (const TFakeHttpRequest &Request : Server.Requests()) {
        if (Request.Target.endsWith("space.json"))
            Spaces << QString::fromUtf8(Request.Target);
    }
    // Five requests: one for space 10, whose name the second app reuses, and two each for 20 and
    // 30, the plain path always first.
    EXPECT_EQ(Spaces,
        (QStringList { "/k/v1/space.json", "/k/v1/space.json", "/k/guest/20/v1/space.json", "/k/v1/space.json",
            "/k/guest/30/v1/space.json" }));

    // The guest app's fields are read by the guest path.
    Kintone.GetAppFieldList(true, Apps[2].sSpaceId, Apps[2].sAppId, QString());
    EXPECT_EQ(Server.Requests().last().Target, "/k/guest/20/v1/preview/app/form/fields.json");
}

TEST_F(KintoneClientTest, FailuresCarryTheirMessages)
{
    const QByteArray NotJson = "<html>maintenance</html>";
    // A status error gives the code and the raw body. The other replies arrive as answers but
    // cannot be used: text that is no JSON, JSON that is no object, and objects that lack a needed
    // member, which the message then names.
    const struct
    {
        TFakeHttpReply Reply;
        QString sMessage;
    } Cases[] {
        { TFakeHttpReply::Body(R"({"message":"bad login"})", 401, "Unauthorized"), R"(401: {"message":"bad login"})" },
        { TFakeHttpReply::Body(NotJson), QStringLiteral("JSON のパースに失敗しました\r\r<html>maintenance</html>") },
        { TFakeHttpReply::Body("[1]"), QStringLiteral("JSON のパースに失敗しました\r\r[1]") },
        { TFakeHttpReply::Body(R"({"list":[]})"), QStringLiteral("kintone の応答に \"apps\" がありません。") },
        { TFakeHttpReply::Body(R"({"apps":[{"code":"x","name":"y"}]})"),
            QStringLiteral("kintone の応答に \"appId\" がありません。") },
    };
    // The handler refers to Case, which outlives the server made inside the loop.
    for (const auto &Case : Cases) {
        FakeHttpServer Server([&Case](const TFakeHttpRequest &) { return Case.Reply; });
        std::vector<TKintoneApp> Apps;
        EXPECT_EQ(ErrorOf([&] { Client(Server).GetAppList(QString(), Apps); }), Case.sMessage);
    }

    // A redirect is the status error: the credentials go nowhere else.
    FakeHttpServer Redirect([](const TFakeHttpRequest &) {
        TFakeHttpReply Reply = TFakeHttpReply::Body("moved", 302, "Found");
        Reply.Headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        return Reply;
    });
    std::vector<TKintoneApp> Apps;
    EXPECT_EQ(ErrorOf([&] { Client(Redirect).GetAppList(QString(), Apps); }), QStringLiteral("302: moved"));
    // The target "/elsewhere" is on the same server, so a followed redirect would show up as a
    // second request.
    EXPECT_EQ(Redirect.Requests().size(), 1);

    // The apps read before a failure stay.
    FakeHttpServer Second([](const TFakeHttpRequest &Request) {
        // An account of 300 makes the first page full, so the client goes on to offset 100 and
        // meets the failure there.
        return Request.Json().object().value("offset").toInt() == 0 ? AppsOf(Request, 300)
                                                                    : TFakeHttpReply::Body("down", 503, "Unavailable");
    });
    EXPECT_EQ(ErrorOf([&] { Client(Second).GetAppList(QString(), Apps); }), QStringLiteral("503: down"));
    EXPECT_EQ(Apps.size(), 100u);
}

TEST_F(KintoneClientTest, OnlyPlainSubdomainsAndSafeAddressesAreUsed)
{
    EXPECT_EQ(TKintoneClient::HostName(QStringLiteral("team")), QStringLiteral("team.cybozu.com"));
    // The constructor itself refuses these, so no client exists to send anything. Signs such as #
    // and / would end the host early: with "evil.com#" the fixed domain would turn into a fragment
    // of the address.
    for (const char *pszSubDomain : { "", "evil.com#", "a@evil.com", "a/b", "a.b", "a b", "a:1" }) {
        EXPECT_EQ(
            ErrorOf([&] { TKintoneClient(QString::fromUtf8(pszSubDomain), QStringLiteral("u"), QStringLiteral("p")); }),
            QStringLiteral("サブドメインが正しくありません。"))
            << pszSubDomain;
    }
    // Capitals, digits and a hyphen are accepted.
    TKintoneClient Kintone(QStringLiteral("Team-01"), QStringLiteral("u"), QStringLiteral("p"));
    // Plain http to an outside host is refused, since the login travels in a header of each
    // request.
    EXPECT_THROW(Kintone.SetOrigin(QUrl(QStringLiteral("http://example.com"))), EKintoneError);
    EXPECT_NO_THROW(Kintone.SetOrigin(QUrl(QStringLiteral("https://example.com"))));

    // A space id names a path segment: anything but digits is refused
    // before it is sent.
    FakeHttpServer Server;
    // The server has no handler; it is there to show that nothing arrives.
    TKintoneClient Local = Client(Server);
    // The slashes and dots would lead the path to another address, and the ? in the next call
    // would start a query.
    EXPECT_THROW(Local.GetSpaceName(QString(), QStringLiteral("1/../../x")), EKintoneError);
    EXPECT_THROW(Local.GetAppFieldList(false, QStringLiteral("7?x"), QStringLiteral("1"), QString()), EKintoneError);
    EXPECT_TRUE(Server.Requests().isEmpty());
}

TEST_F(KintoneClientTest, AnUntrustedCertificateIsRefused)
{
    FakeHttpServer Server({}, true);
    TKintoneClient Kintone = Client(Server);
    std::vector<TKintoneApp> Apps;
    const QString sError = ErrorOf([&] { Kintone.GetAppList(QString(), Apps); });
    EXPECT_NE(sError, QStringLiteral("(no error)"));
    // The refusal has to come before the request goes out, because the request carries the login.
    EXPECT_TRUE(Server.Requests().isEmpty()) << sError.toStdString();
}

TEST_F(KintoneClientTest, TheCancelFlagEndsAWaitForASilentServer)
{
    FakeHttpServer Server([](const TFakeHttpRequest &) {
        TFakeHttpReply Reply;
        Reply.bNoAnswer = true;
        return Reply;
    });
    TKintoneClient Kintone = Client(Server);
    // The client gets only the address of the flag, so the flag has to live until the call is
    // over.
    std::atomic<bool> bCancel { false };
    Kintone.SetCancelFlag(&bCancel);
    // The timer fires on this thread, so the flag is set only if the client keeps processing
    // events while it waits. A wait that blocked the thread would never see it.
    QTimer::singleShot(200, [&bCancel] { bCancel = true; });
    std::vector<TKintoneApp> Apps;
    // Cancelling raises a type of its own and not EKintoneError, so callers can tell it from a
    // failed request.
    EXPECT_THROW(Kintone.GetAppList(QString(), Apps), EVelqAbort);
}
