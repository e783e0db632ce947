#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The check for a newer release: one GET of the version-information page,
// read by FindNewerVersion. The main thread never waits for the network:
// RequestVersionAsync returns at once and the completion runs later on the
// main thread, with the download address of a newer release or empty (no
// newer release, the page could not be read, the time limit passed, or
// Abort). The completion runs exactly once per request; never after the
// object is gone.
//
// The page is read over verified TLS only (a plain-http address is accepted
// for a loopback host, where nothing crosses the network); a failed request
// is not repeated over plain http.
class TVersionCheck : public QObject
{
    Q_OBJECT
public:
    using TCompletion = std::function<void(const QString &sUrl)>;

    explicit TVersionCheck(QObject *pParent = nullptr);
    ~TVersionCheck() override;

    // One check runs at a time: a new request gives up the running one
    // (whose completion gets empty). After Abort every request completes
    // empty without being sent.
    void RequestVersionAsync(const QString &sPageUrl, const QString &sCurrentVersion, TCompletion OnDone);
    // The main window begins to close: a waiting check ends at once.
    void Abort();
    bool Busy() const { return bool(m_OnDone); }
    // The time a request may take; a slower answer counts as none.
    int nTimeoutMs = 60000;

private:
    void ReplyFinished();
    void Finish(const QString &sUrl);

    QNetworkAccessManager *m_pManager = nullptr;
    QPointer<QNetworkReply> m_pReply;
    QTimer *m_pTimeLimit = nullptr;
    TCompletion m_OnDone;
    QString m_sCurrentVersion;
    bool m_bAbort = false;
    // Counts the requests, so a late answer of an earlier one is dropped.
    quint64 m_nRequest = 0;
};
