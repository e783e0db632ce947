#pragma once

#include "core/VelqError.h"
#include "er/generate/KintoneJson.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <vector>

// A failed exchange with the web database: transport, status, unreadable
// answer or a member the answer lacks. The message is shown as it stands.
class EKintoneError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The error of an answer that lacks a member it must hold (a dotted path
// names a nested one).
EKintoneError KintoneMissingMember(const QString &sName);
// The member at a path of an answer object; raises KintoneMissingMember
// when it is missing.
const TKintoneJson &KintoneRequired(const TKintoneJson &Object, const QString &sPath);

// One app of the account's app list.
struct TKintoneApp
{
    QString sAppId;
    QString sCode;
    QString sName;
    QString sSpaceId; // empty when the app is in no space
    QString sSpaceName; // "???" when no space request succeeded
    bool bGuestSpace = false; // the app's requests use the guest path with sSpaceId

    // "id / code / name", and " / space" when the space has a name.
    QString ItemText() const;
    // The physical name of the app's entity: the code, else the name.
    QString EntityPName() const;
};

// The REST calls of the web database, signed in by login name and password.
// Every call makes its own network client on the calling thread (a worker
// in the dialog) and waits for it there; the cancel flag aborts the wait.
// Requests go to https://<subdomain>.<service domain> with certificates
// verified; redirects are not followed, since they would carry the sign-in
// header elsewhere. The credentials are never logged.
class TKintoneClient
{
public:
    // Raises EKintoneError for a subdomain that is not letters, digits and
    // "-", before anything is sent.
    TKintoneClient(const QString &sSubDomain, const QString &sLoginName, const QString &sPassword);

    // "サブドメインが正しくありません。" unless the subdomain can name a host.
    static void CheckSubDomain(const QString &sSubDomain);
    // The host the requests go to: the subdomain, ".", the service domain.
    static QString HostName(const QString &sSubDomain);

    // Sends every request to another origin (scheme, host, port) instead of
    // the service's; plain http only to a loopback host. Empty: the service.
    void SetOrigin(const QUrl &Origin);
    // The origin new clients take (tests point the dialog at a stub).
    static void SetDefaultOrigin(const QUrl &Origin);

    // Checked while a request waits; set from another thread to cancel,
    // which ends the call in EVelqAbort.
    void SetCancelFlag(const std::atomic<bool> *pCancel) { m_pCancel = pCancel; }

    // The space's name ("space.json").
    QString GetSpaceName(const QString &sGuestSpaceId, const QString &sSpaceId);
    // The account's apps, 100 a page, each with its space's name (read once
    // per space; a space the normal path refuses is tried as a guest space).
    // Apps are appended as they are read, so after a failure Apps holds
    // those read before it.
    void GetAppList(const QString &sGuestSpaceId, std::vector<TKintoneApp> &Apps);
    // The "properties" object of an app's form fields, of the test (preview)
    // settings with bPreviewEnvironment; "lang" is sent only when not empty.
    TKintoneJson GetAppFieldList(
        bool bPreviewEnvironment, const QString &sGuestSpaceId, const QString &sAppId, const QString &sLang);

private:
    class TSession;
    // GET of an endpoint with a JSON object body; the parsed answer object.
    TKintoneJson Request(TSession &Session, const QString &sGuestSpaceId, bool bPreview, const QString &sEndpoint,
        const QByteArray &Body);

    QString m_sSubDomain;
    QByteArray m_Authorization;
    QUrl m_Origin;
    const std::atomic<bool> *m_pCancel = nullptr;
};
