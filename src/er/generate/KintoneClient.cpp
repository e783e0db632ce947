/*
 * Asks the web database's REST interface for space names, the app list and an app's form fields,
 * and hands the answers back as parsed JSON or app records. The public calls build a JSON body,
 * open a session of their own and go through Request, which forms the address, signs in, waits in
 * a local event loop and turns a bad status or unreadable text into EKintoneError. GetAppList also
 * calls GetSpaceName, so one listing can open several sessions. The default origin is shared by
 * the whole process under a mutex and copied into a client at construction; cancelling leaves a
 * call as EVelqAbort, apart from ordinary errors.
 */
#include "er/generate/KintoneClient.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace {

// Format parameter: the service's domain below which every account's
// subdomain lies (the dialog shows it beside the subdomain edit).
const QString kServiceDomain = QStringLiteral("cybozu.com");
// Serves both as the limit sent and as the test for the last page, so the two cannot drift apart.
constexpr int kPageSize = 100;
// Bounds the paging loop if full pages keep coming: 100 pages of 100 make 10,000 apps.
constexpr int kMaxPages = 100;
const QString kUnknownSpace = QStringLiteral("???");

// Guards g_DefaultOrigin, since a client may be constructed on one thread while another sets the
// default.
QMutex g_OriginMutex;
QUrl g_DefaultOrigin;

bool IsLoopbackHost(const QString &sHost)
{
    if (sHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress Address;
    return Address.setAddress(sHost) && Address.isLoopback();
}

void CheckOrigin(const QUrl &Origin)
{
    if (Origin.isEmpty())
        return;
    const QString sScheme = Origin.scheme().toLower();
    const bool bHttps = sScheme == QLatin1String("https");
    if (!Origin.isValid() || Origin.host().isEmpty() || (!bHttps && sScheme != QLatin1String("http"))
        || (!bHttps && !IsLoopbackHost(Origin.host())))
        throw EKintoneError(QStringLiteral("The web database's address must be https: ") + Origin.toDisplayString());
}

// A space id names a path segment of the guest requests: digits only.
void CheckSpaceId(const QString &sId)
{
    static const QRegularExpression Digits(QStringLiteral("^[0-9]+$"));
    if (!Digits.match(sId).hasMatch())
        throw EKintoneError(QStringLiteral("スペースIDが正しくありません: ") + sId);
}

QByteArray JsonBody(const QJsonObject &Object)
{
    return QJsonDocument(Object).toJson(QJsonDocument::Compact);
}

} // namespace

EKintoneError KintoneMissingMember(const QString &sName)
{
    return EKintoneError(QStringLiteral("kintone の応答に \"%1\" がありません。").arg(sName));
}

// The reference points into Object, so the answer must outlive it; calling this on a temporary and
// keeping the result would dangle. The error names the whole path, not the step that failed.
const TKintoneJson &KintoneRequired(const TKintoneJson &Object, const QString &sPath)
{
    const TKintoneJson *pValue = Object.FindPath(sPath);
    if (!pValue)
        throw KintoneMissingMember(sPath);
    return *pValue;
}

QString TKintoneApp::ItemText() const
{
    QString sText = sAppId + QStringLiteral(" / ") + sCode + QStringLiteral(" / ") + sName;
    if (!sSpaceName.isEmpty())
        sText += QStringLiteral(" / ") + sSpaceName;
    return sText;
}

QString TKintoneApp::EntityPName() const
{
    return sCode.isEmpty() ? sName : sCode;
}

// One network client for the requests of one call, on the calling thread.
class TKintoneClient::TSession
{
public:
    QNetworkAccessManager Manager;
};

// The header value is login name, colon and password as UTF-8 in base64, so "a" and "b" give
// "YTpi". It is built once and sent with each request. The default origin is copied here, so a
// later SetDefaultOrigin leaves this client as it is.
TKintoneClient::TKintoneClient(const QString &sSubDomain, const QString &sLoginName, const QString &sPassword)
    : m_sSubDomain(sSubDomain)
    , m_Authorization((sLoginName + QLatin1Char(':') + sPassword).toUtf8().toBase64())
{
    CheckSubDomain(sSubDomain);
    QMutexLocker Lock(&g_OriginMutex);
    m_Origin = g_DefaultOrigin;
}

void TKintoneClient::CheckSubDomain(const QString &sSubDomain)
{
    // Anything else ("@", "/", "#", ".") would send the credentials to
    // another host.
    static const QRegularExpression Label(QStringLiteral("^[A-Za-z0-9-]+$"));
    if (!Label.match(sSubDomain).hasMatch())
        throw EKintoneError(QStringLiteral("サブドメインが正しくありません。"));
}

QString TKintoneClient::HostName(const QString &sSubDomain)
{
    return sSubDomain + QLatin1Char('.') + kServiceDomain;
}

void TKintoneClient::SetOrigin(const QUrl &Origin)
{
    CheckOrigin(Origin);
    m_Origin = Origin;
}

void TKintoneClient::SetDefaultOrigin(const QUrl &Origin)
{
    CheckOrigin(Origin);
    QMutexLocker Lock(&g_OriginMutex);
    g_DefaultOrigin = Origin;
}

// The path grows from left to right: guest space 7, preview and "app/form/fields.json" give
// "/k/guest/7/v1/preview/app/form/fields.json". The space id is checked before it enters the path.
// An answer is returned only for a 2xx status with a JSON object as body.
TKintoneJson TKintoneClient::Request(
    TSession &Session, const QString &sGuestSpaceId, bool bPreview, const QString &sEndpoint, const QByteArray &Body)
{
    QString sPath = QStringLiteral("/k/v1/");
    if (!sGuestSpaceId.isEmpty()) {
        CheckSpaceId(sGuestSpaceId);
        sPath = QStringLiteral("/k/guest/") + sGuestSpaceId + QStringLiteral("/v1/");
    }
    if (bPreview)
        sPath += QStringLiteral("preview/");
    sPath += sEndpoint;

    QUrl Url;
    if (m_Origin.isEmpty()) {
        Url.setScheme(QStringLiteral("https"));
        Url.setHost(HostName(m_sSubDomain));
    } else {
        // Only scheme, host and port of the origin are taken; a path in it is dropped. Without a
        // port, port() is -1, which setPort treats as the scheme's default.
        Url.setScheme(m_Origin.scheme());
        Url.setHost(m_Origin.host());
        Url.setPort(m_Origin.port());
    }
    Url.setPath(sPath);

    QNetworkRequest Request(Url);
    Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration Ssl = Request.sslConfiguration();
    Ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    Request.setSslConfiguration(Ssl);
    Request.setRawHeader("X-Cybozu-Authorization", m_Authorization);
    Request.setRawHeader("Content-Type", "application/json");

    // A custom request is used so that the GET can carry the JSON body. The reply is destroyed on
    // leaving this method, before the caller's session and its manager.
    const std::unique_ptr<QNetworkReply> Reply(Session.Manager.sendCustomRequest(Request, "GET", Body));
    QEventLoop Loop;
    QObject::connect(Reply.get(), &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    bool bCancelled = false;
    // An atomic flag cannot wake an event loop, so it is polled every 50 ms. bCancelled is set
    // before abort, which makes the reply finish and so ends the loop.
    QTimer CancelTimer;
    if (m_pCancel) {
        QObject::connect(&CancelTimer, &QTimer::timeout, &Loop, [&] {
            if (m_pCancel->load()) {
                bCancelled = true;
                Reply->abort();
            }
        });
        CancelTimer.start(50);
    }
    // A reply that finished already would not emit the signal again, and the loop would then wait
    // forever.
    if (!Reply->isFinished())
        Loop.exec();
    // Tested before the reply is looked at, so an aborted transfer is not reported as a network
    // error; an answer that arrives just as the flag is set is dropped too.
    if (bCancelled || (m_pCancel && m_pCancel->load()))
        throw EVelqAbort();

    // No status means that no HTTP answer came, as with a failed connection or certificate, so
    // Qt's error text is all there is to show.
    const QVariant Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!Status.isValid())
        throw EKintoneError(Reply->errorString());
    const QByteArray Raw = Reply->readAll();
    const QString sText = QString::fromUtf8(Raw);
    const int nStatus = Status.toInt();
    // Redirects are not followed, so a 302 ends here as well; the message is the status and the
    // body, such as "404: ...".
    if (nStatus / 100 != 2)
        throw EKintoneError(QString::number(nStatus) + QStringLiteral(": ") + sText);
    std::optional<TKintoneJson> Answer = TKintoneJson::Parse(Raw);
    if (!Answer || !Answer->IsObject())
        throw EKintoneError(QStringLiteral("JSON のパースに失敗しました\r\r") + sText);
    return std::move(*Answer);
}

QString TKintoneClient::GetSpaceName(const QString &sGuestSpaceId, const QString &sSpaceId)
{
    CheckSpaceId(sSpaceId);
    TSession Session;
    const TKintoneJson Answer
        = Request(Session, sGuestSpaceId, false, QStringLiteral("space.json"), JsonBody({ { "id", sSpaceId } }));
    return KintoneRequired(Answer, QStringLiteral("name")).Text();
}

void TKintoneClient::GetAppList(const QString &sGuestSpaceId, std::vector<TKintoneApp> &Apps)
{
    Apps.clear();
    struct TSpace
    {
        QString sName;
        bool bGuest = false;
    };
    // Results by space id, failures included, so a space shared by many apps is asked for only
    // once per listing.
    QHash<QString, TSpace> Spaces;
    const auto spaceOf = [&](const QString &sSpaceId) {
        if (const auto it = Spaces.constFind(sSpaceId); it != Spaces.constEnd())
            return *it;
        TSpace Space;
        try {
            Space.sName = GetSpaceName(sGuestSpaceId, sSpaceId);
        } catch (const EVelqAbort &) {
            // Cancelling has to end the whole listing; the general handler below would go on to
            // the next attempt.
            throw;
        } catch (const std::exception &) {
            // The normal path refuses a guest space: try it as one.
            try {
                // The space's own id is also the guest id here, so space 7 is asked for under
                // "/k/guest/7/v1/".
                Space.sName = GetSpaceName(sSpaceId, sSpaceId);
                Space.bGuest = true;
            } catch (const EVelqAbort &) {
                throw;
            } catch (const std::exception &) {
                Space.sName = kUnknownSpace;
            }
        }
        Spaces.insert(sSpaceId, Space);
        return Space;
    };

    TSession Session;
    for (int nPage = 0; nPage < kMaxPages; ++nPage) {
        const TKintoneJson Answer = Request(Session, sGuestSpaceId, false, QStringLiteral("apps.json"),
            JsonBody({ { "offset", nPage * kPageSize }, { "limit", kPageSize } }));
        const TKintoneJson &List = KintoneRequired(Answer, QStringLiteral("apps"));
        if (!List.IsArray())
            throw KintoneMissingMember(QStringLiteral("apps"));
        for (const TKintoneJson &Item : List.Items()) {
            TKintoneApp App;
            App.sAppId = KintoneRequired(Item, QStringLiteral("appId")).Text();
            App.sCode = KintoneRequired(Item, QStringLiteral("code")).Text();
            App.sName = KintoneRequired(Item, QStringLiteral("name")).Text();
            if (const TKintoneJson *pSpace = Item.Find(QStringLiteral("spaceId")))
                App.sSpaceId = pSpace->Text();
            if (!App.sSpaceId.isEmpty()) {
                const TSpace Space = spaceOf(App.sSpaceId);
                App.sSpaceName = Space.sName;
                App.bGuestSpace = Space.bGuest;
            }
            Apps.push_back(std::move(App));
        }
        // A short page is the last one. With 250 apps the offsets are 0, 100 and 200, and the
        // third page holds 50; with exactly 200 the third page is empty and ends the loop.
        if (List.Items().size() < size_t(kPageSize))
            break;
    }
}

TKintoneJson TKintoneClient::GetAppFieldList(
    bool bPreviewEnvironment, const QString &sGuestSpaceId, const QString &sAppId, const QString &sLang)
{
    QJsonObject Body { { "app", sAppId } };
    if (!sLang.isEmpty())
        Body.insert(QStringLiteral("lang"), sLang);
    TSession Session;
    TKintoneJson Answer
        = Request(Session, sGuestSpaceId, bPreviewEnvironment, QStringLiteral("app/form/fields.json"), JsonBody(Body));
    const TKintoneJson &Properties = KintoneRequired(Answer, QStringLiteral("properties"));
    if (!Properties.IsObject())
        throw KintoneMissingMember(QStringLiteral("properties"));
    // Properties refers into the local Answer, so the return copies that subtree and the caller's
    // value stands on its own.
    return Properties;
}
