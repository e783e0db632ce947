/*
 * Sends one HTTP request at a time for an AI call, blocks the caller until it ends, and cuts
 * streamed bodies into lines. Get and Post both go through Send, which checks the URL, picks the
 * proxy from the environment, waits in a local event loop and turns the outcome into a TResult or
 * an exception. Headers, timeout and cancel flag have to be set before that call. The default
 * timeout and the loopback domain are shared by the whole process, the first as an atomic, the
 * second under a mutex. TAiLineReader stands apart and takes whatever chunks it is given.
 */
#include "ai/AiHttpClient.h"

#include "ai/AiAssistant.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace
{
// Copied into each client when it is built, so a change leaves existing clients as they are.
std::atomic<int> g_nDefaultTimeoutMs { 3600000 };

// Guards the domain text, since one thread may not read a QString while another assigns it.
std::mutex g_DomainMutex;
QString g_sLoopbackDomain = QStringLiteral("localhost");

// A variable that is set but empty counts as unset, so the upper-case name is then read.
QString EnvText(const char *pLower, const char *pUpper)
{
    QString s = qEnvironmentVariable(pLower);
    return s.isEmpty() ? qEnvironmentVariable(pUpper) : s;
}

bool IsPrivateOrPlainHost(const QString &sHost)
{
    if (!sHost.contains(QLatin1Char('.')) || sHost.startsWith(QLatin1String("10."))
        || sHost.startsWith(QLatin1String("192.168.")))
        return true;
    static const QRegularExpression re(QStringLiteral("^172\\.(\\d+)\\."));
    const QRegularExpressionMatch m = re.match(sHost);
    if (!m.hasMatch())
        return false;
    const int n = m.captured(1).toInt();
    return n >= 16 && n <= 31;
}

bool BypassedByList(const QString &sHost, const QString &sBypass)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    for (QString sEntry : sBypass.split(separators, Qt::SkipEmptyParts)) {
        if (sEntry.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            sEntry = sEntry.mid(7);
        else if (sEntry.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            sEntry = sEntry.mid(8);
        if (sEntry.isEmpty())
            continue;
        if (sEntry.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0) {
            if (IsPrivateOrPlainHost(sHost))
                return true;
            continue;
        }
        // Every metacharacter is literal; only "*" is a wildcard.
        QString sPattern = QRegularExpression::escape(sEntry);
        // escape() has already turned "*" into "\*", so that pair is what gets replaced: "*.lan"
        // becomes ".+\.lan", which needs at least one character before the dot.
        sPattern.replace(QLatin1String("\\*"), QLatin1String(".+"));
        const QRegularExpression re(sPattern);
        if (!re.isValid())
            throw EAiError(re.errorString());
        if (re.match(sHost).hasMatch())
            return true;
    }
    return false;
}
} // namespace

TAiProxyConfig TAiProxyConfig::FromEnvironment()
{
    TAiProxyConfig c;
    c.sHttpProxy = EnvText("http_proxy", "HTTP_PROXY");
    c.sHttpsProxy = EnvText("https_proxy", "HTTPS_PROXY");
    c.sBypass = EnvText("no_proxy", "NO_PROXY");
    return c;
}

QString AiLoopbackWildcardDomain()
{
    // The copy is made while the lock is held, so the caller's text stays as it is when the domain
    // changes later.
    std::lock_guard lock(g_DomainMutex);
    return g_sLoopbackDomain;
}

void SetAiLoopbackWildcardDomain(const QString &sDomain)
{
    std::lock_guard lock(g_DomainMutex);
    g_sLoopbackDomain = sDomain;
}

QString AiUrlHost(const QString &sUrl)
{
    if (!sUrl.startsWith(QLatin1String("http")))
        return QString();
    const qsizetype nSep = sUrl.indexOf(QLatin1String("://"), 1);
    if (nSep < 0)
        return QString();
    QString sHost = sUrl.mid(nSep + 3);
    const qsizetype nSlash = sHost.indexOf(QLatin1Char('/'));
    if (nSlash >= 0)
        sHost.truncate(nSlash);
    static const QRegularExpression port(QStringLiteral(":\\d*$"));
    sHost.remove(port);
    return sHost;
}

bool AiIsLoopbackHost(const QString &sHost)
{
    const QString sDomain = AiLoopbackWildcardDomain();
    if (sHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || sHost.compare(QLatin1String("::1")) == 0 || sHost.compare(QLatin1String("[::1]")) == 0
        || (!sDomain.isEmpty() && sHost.compare(sDomain, Qt::CaseInsensitive) == 0)
        || (!sDomain.isEmpty() && sHost.endsWith(QLatin1Char('.') + sDomain)))
        return true;
    QHostAddress address;
    return address.setAddress(sHost) && address.isLoopback();
}

QNetworkProxy AiProxyForUrl(const QString &sUrl, const TAiProxyConfig &Config)
{
    const QNetworkProxy none(QNetworkProxy::NoProxy);
    QString sProxy = sUrl.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ? Config.sHttpsProxy
                                                                                     : Config.sHttpProxy;
    sProxy = sProxy.trimmed();
    if (sProxy.isEmpty())
        return none;
    if (!sProxy.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        && !sProxy.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        sProxy.prepend(QLatin1String("http://"));
    const QString sHost = AiUrlHost(sUrl);
    // Comes before the bypass list, so a loopback host goes direct whatever that list holds.
    if (AiIsLoopbackHost(sHost))
        return none;
    if (!sHost.isEmpty() && BypassedByList(sHost, Config.sBypass))
        return none;
    const QUrl proxyUrl(sProxy);
    if (!proxyUrl.isValid() || proxyUrl.host().isEmpty())
        return none;
    // The proxy's own scheme sets the port used when none is written: 443 for https, 80 for http.
    const bool bTls = proxyUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(bTls ? 443 : 80)),
                         proxyUrl.userName(), proxyUrl.password());
}

void ApplyProxySettings(QNetworkAccessManager &Client, const QString &sUrl)
{
    // The environment is read again for each call, so a changed variable takes effect with the
    // next request. An explicit NoProxy also keeps Qt from falling back to the application's
    // proxy.
    Client.setProxy(AiProxyForUrl(sUrl, TAiProxyConfig::FromEnvironment()));
}

QString AiUrlForDisplay(const QString &sUrl)
{
    const QUrl url(sUrl);
    if (!url.isValid())
        return QString();
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

TAiHttpClient::TAiHttpClient(const QString &sUrl) : m_sUrl(sUrl), m_nTimeoutMs(DefaultTransferTimeout()) {}

TAiHttpClient::~TAiHttpClient() = default;

int TAiHttpClient::DefaultTransferTimeout()
{
    return g_nDefaultTimeoutMs.load();
}

void TAiHttpClient::SetDefaultTransferTimeout(int nMs)
{
    g_nDefaultTimeoutMs.store(nMs);
}

// Entries are appended without a check for duplicates; Send passes them on in order with
// setRawHeader, which replaces, so the last value of a name wins.
void TAiHttpClient::SetHeader(const QByteArray &Name, const QByteArray &Value)
{
    m_Headers.append({ Name, Value });
}

void TAiHttpClient::SetSecretHeader(const QByteArray &Name, const QByteArray &Value)
{
    SetHeader(Name, Value);
    // Nothing resets the flag: from here on each request of this client is held to the https or
    // loopback rule.
    m_bHasSecret = true;
}

QString TAiHttpClient::HttpErrorText(const QString &sPrefix, const TResult &Result)
{
    return sPrefix + QString::number(Result.nStatus) + QLatin1Char(' ') + Result.sStatusText
        + QStringLiteral("\r\r") + QString::fromUtf8(Result.Body);
}

TAiHttpClient::TResult TAiHttpClient::Get()
{
    return Send("GET", nullptr, {});
}

TAiHttpClient::TResult TAiHttpClient::Post(const QByteArray &Body, const TReceiveEvent &OnReceive)
{
    // Passing a pointer is enough, as Send returns only after the exchange has ended and Body
    // outlives it.
    return Send("POST", &Body, OnReceive);
}

TAiHttpClient::TResult TAiHttpClient::Send(const QByteArray &Verb, const QByteArray *pBody,
                                           const TReceiveEvent &OnReceive)
{
    const QUrl url(m_sUrl);
    const QString sScheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (sScheme != QLatin1String("https") && sScheme != QLatin1String("http")))
        throw EAiError(AiUrlSettingErrorText());
    // A key never crosses the network in the clear.
    if (m_bHasSecret && sScheme != QLatin1String("https") && !AiIsLoopbackHost(url.host()))
        throw EAiError(AiUrlSettingErrorText());

    // Declared before the reply so that it is destroyed after it; the reply depends on its
    // manager.
    QNetworkAccessManager client;
    ApplyProxySettings(client, m_sUrl);
    QNetworkRequest request(url);
    // A followed redirect would lead to a URL that the checks above have not seen.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt measures this as time without any bytes transferred, so a long stream that keeps sending
    // is not cut off.
    request.setTransferTimeout(m_nTimeoutMs);
    for (const auto &header : std::as_const(m_Headers))
        request.setRawHeader(header.first, header.second);

    std::unique_ptr<QNetworkReply> reply(pBody ? client.sendCustomRequest(request, Verb, *pBody)
                                               : client.get(request));
    QEventLoop loop;
    bool bAborted = false;
    bool bCancelled = false;
    QByteArray received; // kept for the message of an HTTP error
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (OnReceive) {
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&]() {
            // No further chunk reaches the receiver once it has asked to stop.
            if (bAborted)
                return;
            const QByteArray chunk = reply->readAll();
            // Stored before the callback runs, so the body also holds the chunk that led to an
            // abort.
            received.append(chunk);
            bool bAbort = false;
            OnReceive(chunk, bAbort);
            if (bAbort) {
                bAborted = true;
                reply->abort();
            }
        });
    }
    QTimer cancelTimer;
    if (m_pCancel) {
        // An atomic flag sends no signal, so the timer polls it every 50 ms while the loop runs.
        // The flag has to stay alive until Send returns.
        QObject::connect(&cancelTimer, &QTimer::timeout, &loop, [&]() {
            if (m_pCancel->load()) {
                bCancelled = true;
                reply->abort();
            }
        });
        cancelTimer.start(50);
    }
    // If finished had already been emitted, its quit would have come before exec and the loop
    // would never end.
    if (!reply->isFinished())
        loop.exec();

    // Tested before the reply's error, because abort() reports the same OperationCanceledError as
    // a timeout and would be announced as one.
    if (bCancelled)
        throw EVelqAbort();
    TResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, so there is no result to return and each branch
    // throws.
    if (!status.isValid()) {
        if (bAborted)
            throw EVelqAbort();
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            throw EAiError(QStringLiteral("The AI service did not answer within %1 ms: %2")
                               .arg(m_nTimeoutMs)
                               .arg(AiUrlForDisplay(m_sUrl)));
        throw EAiError(reply->errorString());
    }
    // The status line came but the body stalled until the timeout. An abort by the receiver is
    // left out, as it returns the part read so far; an HTTP error such as 404 has another error
    // code and is returned with its status.
    if (!bAborted && reply->error() == QNetworkReply::OperationCanceledError)
        throw EAiError(QStringLiteral("The AI service did not answer within %1 ms: %2")
                           .arg(m_nTimeoutMs)
                           .arg(AiUrlForDisplay(m_sUrl)));
    result.nStatus = status.toInt();
    result.sStatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (OnReceive) {
        // Data that arrived with the end of the transfer may not have been announced by readyRead,
        // so it is handed over here. The abort answer has no effect any more, as nothing is left
        // to stop.
        if (!bAborted) {
            const QByteArray rest = reply->readAll();
            if (!rest.isEmpty()) {
                received.append(rest);
                bool bAbort = false;
                OnReceive(rest, bAbort);
            }
        }
        result.Body = received;
    } else {
        result.Body = reply->readAll();
    }
    return result;
}

void TAiLineReader::Add(const QByteArray &Chunk)
{
    m_Buffer.append(Chunk);
    for (;;) {
        // The cut is made on bytes before decoding, so a UTF-8 character split between two chunks
        // is whole again by the time its line is decoded. Adding "ab\r\ncd" gives "ab"; a
        // following "e\n" gives "cde".
        const qsizetype nEnd = m_Buffer.indexOf('\n', m_nPos);
        if (nEnd < 0)
            break;
        const QString sLine = QString::fromUtf8(m_Buffer.mid(m_nPos, nEnd + 1 - m_nPos)).trimmed();
        // Moved on before the callback, so a line whose handler throws is not read again.
        m_nPos = nEnd + 1;
        if (sLine.isEmpty())
            continue;
        try {
            m_OnLine(sLine);
        } catch (const std::exception &) {
            // A line that cannot be handled is skipped, as the stream goes on.
        }
    }
    // Keep the buffer small on long streams.
    if (m_nPos > 65536) {
        // Both steps belong together: m_nPos is an offset into the buffer and has to return to 0
        // when the consumed bytes go. The unfinished line moves to the front.
        m_Buffer.remove(0, m_nPos);
        m_nPos = 0;
    }
}
