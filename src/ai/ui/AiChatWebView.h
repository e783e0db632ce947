#pragma once

#include <QWebEngineView>

class QWebEngineProfile;

// The browser control of the chat page. Answers are outside text, so the
// page lives in a private profile that loads only the program's own
// resources (qrc: and data:): an image or link in an answer fetches nothing,
// every navigation after the page's own load is refused and no new window
// opens. Messages the page posts arrive as WebMessageReceived.
class TAiChatWebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit TAiChatWebView(QWidget *pParent = nullptr);
    ~TAiChatWebView() override;

    // Replaces the document with the page text and waits, processing events,
    // until it has loaded and its scripts are ready: false when that took
    // longer than nTimeoutMs or the page's scripts are missing.
    bool LoadPage(const QString &sHtml, const QString &sBaseUrl, int nTimeoutMs);
    // Runs a script text without waiting for its result.
    void ExecuteScript(const QString &sScript);
    // Runs a script text and waits, processing events, for its result (an
    // invalid value after nTimeoutMs).
    QVariant EvaluateScript(const QString &sScript, int nTimeoutMs);
    // URLs refused since the view was made (requests and navigations).
    const QStringList &RefusedUrls() const { return m_ssRefusedUrls; }

signals:
    void WebMessageReceived(const QString &sMessage);

private:
    friend class TAiChatPage;
    friend class TAiChatUrlFilter;
    void Refuse(const QString &sUrl);

    QWebEngineProfile *m_pProfile = nullptr;
    QStringList m_ssRefusedUrls;
};

// Loads the chat page's scripts and style sheets into the program's resources
// (they are linked into the library that holds the pane).
void InitAiChatResources();
