#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;

// The user's proxy settings: the proxy text per scheme and the bypass list.
struct TAiProxyConfig
{
    QString sHttpProxy;
    QString sHttpsProxy;
    QString sBypass; // entries cut at semicolons, commas and blanks
    // From https_proxy / http_proxy / no_proxy (lower case first, then upper).
    static TAiProxyConfig FromEnvironment();
};

// The host of a request URL as the proxy rule sees it: the text after "://"
// up to the next "/", without a trailing port; empty for non-http URLs.
QString AiUrlHost(const QString &sUrl);
// The proxy a request to sUrl goes through; NoProxy for loopback hosts,
// bypassed hosts and when no proxy is configured for the URL's scheme.
// Raises EVelqError for a bypass entry that is no valid expression.
QNetworkProxy AiProxyForUrl(const QString &sUrl, const TAiProxyConfig &Config);
// The wildcard domain whose names all resolve to the loopback address.
QString AiLoopbackWildcardDomain();
void SetAiLoopbackWildcardDomain(const QString &sDomain);
// Sets the manager's proxy for sUrl from the user's settings, explicitly
// NoProxy when none applies.
void ApplyProxySettings(QNetworkAccessManager &Client, const QString &sUrl);
// True for localhost, 127.0.0.0/8, ::1 and names below the loopback domain.
bool AiIsLoopbackHost(const QString &sHost);
// The URL for logs and messages: no user info, no query.
QString AiUrlForDisplay(const QString &sUrl);

// One HTTP exchange of a provider call. Each call makes its own client and
// waits for the answer in a local event loop on the calling thread.
// Redirects are not followed (a 3xx is returned as an HTTP status); TLS
// certificates are always verified. A request that carries a secret header
// goes only to an https URL or a loopback host.
class TAiHttpClient
{
public:
    struct TResult
    {
        int nStatus = 0;
        QString sStatusText;
        QByteArray Body; // for a streamed request too, as received
    };
    // Sees each received chunk; setting bAbort stops the transfer.
    using TReceiveEvent = std::function<void(const QByteArray &Chunk, bool &bAbort)>;

    explicit TAiHttpClient(const QString &sUrl);
    ~TAiHttpClient();
    TAiHttpClient(const TAiHttpClient &) = delete;
    TAiHttpClient &operator=(const TAiHttpClient &) = delete;

    void SetHeader(const QByteArray &Name, const QByteArray &Value);
    // A header holding a key or token: never logged, refused on plain http
    // to another host.
    void SetSecretHeader(const QByteArray &Name, const QByteArray &Value);
    void SetTransferTimeout(int nMs) { m_nTimeoutMs = nMs; }
    // Checked while waiting; set from elsewhere to cancel (Esc in a window).
    void SetCancelFlag(const std::atomic<bool> *pCancel) { m_pCancel = pCancel; }

    // Transport failures raise EAiError with the client's message.
    TResult Get();
    TResult Post(const QByteArray &Body, const TReceiveEvent &OnReceive = {});

    // One hour by default; tests shorten it.
    static int DefaultTransferTimeout();
    static void SetDefaultTransferTimeout(int nMs);

    // "<prefix><code> <status text>\r\r<body>"
    static QString HttpErrorText(const QString &sPrefix, const TResult &Result);

private:
    TResult Send(const QByteArray &Verb, const QByteArray *pBody, const TReceiveEvent &OnReceive);

    QString m_sUrl;
    QList<QPair<QByteArray, QByteArray>> m_Headers;
    bool m_bHasSecret = false;
    int m_nTimeoutMs;
    const std::atomic<bool> *m_pCancel = nullptr;
};

// Cuts a streamed body into lines: Add appends a chunk and calls OnLine for
// every complete line (decoded as UTF-8, trimmed, non-empty); a line still
// missing its line feed waits for the next chunk. Errors in OnLine are
// swallowed and the line skipped.
class TAiLineReader
{
public:
    explicit TAiLineReader(std::function<void(const QString &sLine)> OnLine) : m_OnLine(std::move(OnLine)) {}
    void Add(const QByteArray &Chunk);

private:
    std::function<void(const QString &)> m_OnLine;
    QByteArray m_Buffer;
    qsizetype m_nPos = 0;
};
