/*
 * Shows a page built from the program's own text and scripts, and carries messages both ways
 * between that page and the application. The constructor wires up a private profile with a request
 * filter, a page that refuses navigation, and a web channel on which the page posts text that is
 * emitted as a signal. Loading raises a one-shot permit on the page, sets the HTML and then spins
 * a local event loop until the scripts answer or time runs out. Refusals from the filter and from
 * the page meet in one method, which logs and collects them.
 */
#include "ai/ui/AiChatWebView.h"

#include "core/Logger.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

void InitAiChatResources()
{
    // The macro declares a function at global scope, so this wrapper has to stay outside every
    // namespace.
    Q_INIT_RESOURCE(aichat);
}

namespace {

bool IsOwnResource(const QUrl &Url)
{
    const QString sScheme = Url.scheme();
    return sScheme == QLatin1String("qrc") || sScheme == QLatin1String("data");
}

// The page's side of the host channel.
class TAiChatHost : public QObject
{
    Q_OBJECT
public:
    explicit TAiChatHost(TAiChatWebView *pView)
        : QObject(pView)
        , m_pView(pView)
    {
    }

public slots:
    // The channel publishes public slots by name, so the page's script depends on this exact name.
    void postMessage(const QString &sMessage) { emit m_pView->WebMessageReceived(sMessage); }

private:
    TAiChatWebView *m_pView;
};

} // namespace

// Refuses every request that is not for the program's own resources.
class TAiChatUrlFilter : public QWebEngineUrlRequestInterceptor
{
public:
    explicit TAiChatUrlFilter(TAiChatWebView *pView)
        : QWebEngineUrlRequestInterceptor(pView)
        , m_pView(pView)
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo &Info) override
    {
        if (IsOwnResource(Info.requestUrl()))
            return;
        Info.block(true);
        // The interceptor may run on the browser's IO thread.
        const QString sUrl = Info.requestUrl().toString();
        // Refuse appends to an ordinary list without a lock, so the call is queued to the view's
        // thread instead of being made here.
        QMetaObject::invokeMethod(m_pView, [pView = QPointer(m_pView), sUrl] {
            if (pView)
                pView->Refuse(sUrl);
        }, Qt::QueuedConnection);
    }

private:
    TAiChatWebView *m_pView;
};

// Allows only the load the view itself starts.
class TAiChatPage : public QWebEnginePage
{
public:
    TAiChatPage(QWebEngineProfile *pProfile, TAiChatWebView *pView)
        : QWebEnginePage(pProfile, pView)
        , m_pView(pView)
    {
    }
    // A permit for one navigation: LoadPage raises it and the next main-frame request uses it up.
    bool m_bOwnLoad = false;

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType, bool bIsMainFrame) override
    {
        // After LoadPage raises the flag, the first main-frame request passes and lowers it, so a
        // link clicked later is refused. A subframe request is refused without using up the
        // permit.
        if (m_bOwnLoad && bIsMainFrame) {
            m_bOwnLoad = false;
            return true;
        }
        m_pView->Refuse(Url.toString());
        return false;
    }
    // Returning null means that a script or link asking for a new window gets none.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &sMessage, int nLine,
        const QString &sSource) override
    {
        if (Level == ErrorMessageLevel)
            GlobalLogger().WriteDebug(QStringLiteral("AI chat page: %1 (%2:%3)").arg(sMessage, sSource).arg(nLine));
    }

private:
    TAiChatWebView *m_pView;
};

TAiChatWebView::TAiChatWebView(QWidget *pParent)
    : QWebEngineView(pParent)
{
    InitAiChatResources();
    // A profile of its own without a storage name keeps nothing on disk.
    m_pProfile = new QWebEngineProfile(this);
    // The filter sits on the profile, so it covers each request made through it. The profile does
    // not take ownership; the view does, as its parent.
    m_pProfile->setUrlRequestInterceptor(new TAiChatUrlFilter(this));
    auto *pPage = new TAiChatPage(m_pProfile, this);
    QWebEngineSettings *pSettings = pPage->settings();
    pSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pSettings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pSettings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    auto *pChannel = new QWebChannel(pPage);
    // The page's script finds the object under this name, so both sides have to change together.
    pChannel->registerObject(QStringLiteral("host"), new TAiChatHost(this));
    pPage->setWebChannel(pChannel);
    setPage(pPage);
    setContextMenuPolicy(Qt::NoContextMenu);
}

TAiChatWebView::~TAiChatWebView()
{
    // The page goes before the profile it was made with.
    delete page();
}

// The nested event loop lets other handlers run before this returns, so callers must expect their
// own state to change meanwhile.
bool TAiChatWebView::LoadPage(const QString &sHtml, const QString &sBaseUrl, int nTimeoutMs)
{
    // Shared with the callbacks, which may come after the wait gave up.
    struct TState
    {
        bool bLoaded = false;
        bool bDone = false;
        QEventLoop Loop;
    };
    auto state = std::make_shared<TState>();
    // The callbacks hold only weak pointers. Once this method returns, the state is gone and a
    // late answer finds nothing to write to.
    const QMetaObject::Connection connection
        = connect(this, &QWebEngineView::loadFinished, this, [this, weak = std::weak_ptr(state)](bool bOk) {
              const auto finish = [weak](bool bLoaded) {
                  if (const auto locked = weak.lock()) {
                      locked->bLoaded = bLoaded;
                      locked->bDone = true;
                      locked->Loop.quit();
                  }
              };
              if (!bOk) {
                  finish(false);
                  return;
              }
              // The page counts as loaded once its own functions and the
              // libraries they call are there.
              page()->runJavaScript(QStringLiteral("typeof addMessage === 'function' && typeof marked !== 'undefined' "
                                                   "&& typeof hljs !== 'undefined' && typeof DOMPurify !== 'undefined'"),
                  [finish](const QVariant &Result) { finish(Result.toBool()); });
          });
    // The loop is the timer's context object, so a timer still pending when the state is freed
    // does not fire.
    QTimer::singleShot(nTimeoutMs, &state->Loop, &QEventLoop::quit);
    // The cast relies on the constructor having set a TAiChatPage. The permit must be raised
    // before setHtml, or the view would refuse its own load.
    static_cast<TAiChatPage *>(page())->m_bOwnLoad = true;
    setHtml(sHtml, QUrl(sBaseUrl));
    // A quit that comes before exec has no effect, so the loop is entered only if no answer has
    // arrived yet.
    if (!state->bDone)
        state->Loop.exec();
    // Each call makes its own connection; without this, old ones would pile up and run their check
    // again on later loads.
    disconnect(connection);
    return state->bLoaded;
}

void TAiChatWebView::ExecuteScript(const QString &sScript)
{
    page()->runJavaScript(sScript);
}

QVariant TAiChatWebView::EvaluateScript(const QString &sScript, int nTimeoutMs)
{
    // Shared with the callback, which may come after the wait gave up.
    struct TState
    {
        QVariant Result;
        bool bDone = false;
        QEventLoop Loop;
    };
    auto state = std::make_shared<TState>();
    page()->runJavaScript(sScript, [weak = std::weak_ptr(state)](const QVariant &Value) {
        if (const auto locked = weak.lock()) {
            locked->Result = Value;
            locked->bDone = true;
            locked->Loop.quit();
        }
    });
    // On a timeout nothing has written Result, so the caller gets the default, invalid QVariant.
    QTimer::singleShot(nTimeoutMs, &state->Loop, &QEventLoop::quit);
    if (!state->bDone)
        state->Loop.exec();
    return state->Result;
}

void TAiChatWebView::Refuse(const QString &sUrl)
{
    // The log gets at most 200 characters because a data: URL can be very long; the list keeps the
    // full text.
    GlobalLogger().Write(QStringLiteral("AI chat page: refused ") + sUrl.left(200));
    m_ssRefusedUrls << sUrl;
}

#include "AiChatWebView.moc"
