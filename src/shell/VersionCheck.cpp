/*
 * Fetches the version page in the background and hands the caller the address of a newer release,
 * or an empty string. Every way a request can end, whether by reply, timeout, Abort, a refused
 * address or a newer request, goes through Finish, which stops the timer, drops the reply and runs
 * the completion. A stored completion is what makes the object busy, so taking it out before the
 * call is what keeps it to one run per request.
 */
#include "shell/VersionCheck.h"

#include "core/Logger.h"
#include "core/VersionId.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// https, or http to this machine itself (a local test page).
bool IsAllowedPageUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace

TVersionCheck::TVersionCheck(QObject *pParent)
    : QObject(pParent)
    , m_pManager(new QNetworkAccessManager(this))
    , m_pTimeLimit(new QTimer(this))
{
    m_pTimeLimit->setSingleShot(true);
    // A coarse timer may end the wait a little before the limit.
    m_pTimeLimit->setTimerType(Qt::PreciseTimer);
    connect(m_pTimeLimit, &QTimer::timeout, this, [this] {
        GlobalLogger().Write(QStringLiteral("Version check: no answer in time"));
        Finish(QString());
    });
}

TVersionCheck::~TVersionCheck()
{
    // Nothing is delivered any more.
    m_OnDone = nullptr;
    if (m_pReply) {
        // Abort makes the reply emit finished, which must not reach an object being destroyed.
        m_pReply->disconnect(this);
        m_pReply->abort();
    }
}

void TVersionCheck::RequestVersionAsync(const QString &sPageUrl, const QString &sCurrentVersion, TCompletion OnDone)
{
    if (Busy())
        Finish(QString());
    m_OnDone = std::move(OnDone);
    const quint64 nRequest = ++m_nRequest;
    m_sCurrentVersion = sCurrentVersion;
    const QUrl url(sPageUrl, QUrl::StrictMode);
    if (m_bAbort || !IsAllowedPageUrl(url)) {
        if (!m_bAbort)
            GlobalLogger().WriteError(QStringLiteral("Version check: the page address must be https: ") + sPageUrl);
        // Still later, as an answer would come.
        QMetaObject::invokeMethod(
            this,
            [this, nRequest] {
                // If another request has started since this call was queued, the number differs
                // and the newer request is left alone.
                if (nRequest == m_nRequest)
                    Finish(QString());
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_pReply = m_pManager->get(request);
    connect(m_pReply, &QNetworkReply::finished, this, &TVersionCheck::ReplyFinished);
    m_pTimeLimit->start(nTimeoutMs);
}

void TVersionCheck::Abort()
{
    m_bAbort = true;
    if (Busy())
        Finish(QString());
}

void TVersionCheck::ReplyFinished()
{
    QNetworkReply *pReply = m_pReply;
    if (!pReply)
        return;
    QString sUrl;
    if (pReply->error() != QNetworkReply::NoError) {
        GlobalLogger().Write(QStringLiteral("Version check: ") + pReply->errorString());
    } else if (pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
        // With any other status sUrl stays empty, which the caller sees as no newer release.
        sUrl = FindNewerVersion(QString::fromUtf8(pReply->readAll()), m_sCurrentVersion).sUrl;
    }
    Finish(sUrl);
}

void TVersionCheck::Finish(const QString &sUrl)
{
    m_pTimeLimit->stop();
    if (QNetworkReply *pReply = m_pReply) {
        m_pReply = nullptr;
        // Disconnected first, or abort would bring ReplyFinished in again. deleteLater, because
        // this may be running inside the reply's own finished signal.
        pReply->disconnect(this);
        pReply->abort();
        pReply->deleteLater();
    }
    // Taken first: the completion may start the next request.
    const TCompletion done = std::move(m_OnDone);
    m_OnDone = nullptr;
    if (done)
        done(sUrl);
}
