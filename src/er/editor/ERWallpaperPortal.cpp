/*
 * Sends an open picture file to the desktop portal over D-Bus and turns the outcome into a text,
 * empty unless something failed. The call itself only starts a request; the result arrives later
 * as a signal, so a small receiver object with its own event loop collects it. The receiver must
 * be listening before the call goes out, and moves to another path if the reply names one. A
 * single time budget covers both the blocking call and the wait for the signal.
 */
#include "er/editor/ERWallpaperPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

#include <optional>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

// The portal answers a call with a request object and tells the outcome
// through that object's Response signal.
class TERPortalResponse : public QObject
{
    Q_OBJECT
public:
    // Empty until the signal arrives, which keeps "no answer" apart from the answer 0, the one
    // that counts as success.
    std::optional<uint> Code;
    QEventLoop Loop;

public slots:
    // May run before Loop is started. Quitting a loop that is not running has no lasting effect,
    // so the caller has to look at Code before it enters the loop.
    void Response(uint nResponse, const QVariantMap &)
    {
        Code = nResponse;
        Loop.quit();
    }
};

QString TERWallpaperPortal::SetWallpaperFile(const QDBusConnection &Bus, const QString &sFileName)
{
    if (!Bus.isConnected())
        return Bus.lastError().isValid() ? Bus.lastError().name() + QStringLiteral(": ") + Bus.lastError().message()
                                         : QStringLiteral("No D-Bus session bus");
    if (!(Bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        return QStringLiteral("The D-Bus connection cannot pass file descriptors");
    QFile File(sFileName);
    if (!File.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(sFileName, File.errorString());

    // The request object's path is known before the call from our bus name
    // and a token, so that no answer can come before we listen for it.
    const QString sToken = QStringLiteral("velq%1").arg(QRandomGenerator::global()->generate());
    // The unique bus name loses its leading colon and its dots: ":1.42" becomes "1_42", and with
    // the token "velq7" the path ends in "request/1_42/velq7".
    QString sSender = Bus.baseService().mid(1);
    sSender.replace(u'.', u'_');
    QString sRequest = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sSender, sToken);
    // The copy refers to the same connection; it is needed because connect() is not const and Bus
    // is.
    QDBusConnection Listener(Bus);
    TERPortalResponse Response;
    Listener.connect(kPortalService, sRequest, kRequestInterface, QStringLiteral("Response"), &Response,
        SLOT(Response(uint, QVariantMap)));

    QDBusMessage Call
        = QDBusMessage::createMethodCall(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Wallpaper"), QStringLiteral("SetWallpaperFile"));
    // The token must be the one built into sRequest, or the subscription above would wait on the
    // wrong path.
    const QVariantMap Options { { QStringLiteral("show-preview"), false },
        { QStringLiteral("set-on"), QStringLiteral("background") }, { QStringLiteral("handle_token"), sToken } };
    Call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(File.handle())) << Options;
    QElapsedTimer Elapsed;
    Elapsed.start();
    const QDBusMessage Reply = Bus.call(Call, QDBus::Block, kTimeoutMs);
    if (Reply.type() == QDBusMessage::ErrorMessage)
        return Reply.errorName() + QStringLiteral(": ") + Reply.errorMessage();
    // An older portal names its request object itself.
    const QString sHandle
        = Reply.arguments().isEmpty() ? QString() : Reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (!sHandle.isEmpty() && sHandle != sRequest) {
        Listener.disconnect(kPortalService, sRequest, kRequestInterface, QStringLiteral("Response"), &Response,
            SLOT(Response(uint, QVariantMap)));
        sRequest = sHandle;
        Listener.connect(kPortalService, sRequest, kRequestInterface, QStringLiteral("Response"), &Response,
            SLOT(Response(uint, QVariantMap)));
    }
    // What the blocking call used up is taken off: after a call of 1200 ms, 3800 ms remain for the
    // signal.
    const qint64 nLeft = kTimeoutMs - Elapsed.elapsed();
    if (!Response.Code && nLeft > 0) {
        // The loop is the timer's context object, so a timer still pending when the function
        // returns dies with it.
        QTimer::singleShot(nLeft, &Response.Loop, &QEventLoop::quit);
        Response.Loop.exec();
    }
    Listener.disconnect(kPortalService, sRequest, kRequestInterface, QStringLiteral("Response"), &Response,
        SLOT(Response(uint, QVariantMap)));
    // No answer in time: the request still runs and the desktop may yet
    // take the picture.
    if (Response.Code && *Response.Code != 0)
        return QStringLiteral("%1.Response: %2").arg(kRequestInterface).arg(*Response.Code);
    return QString();
}

QDBusConnection TERWallpaperPortal::SessionBus()
{
    // A connection under a name never registered is a disconnected one, so SetWallpaperFile stops
    // at its first check.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QDBusConnection(QStringLiteral("none"));
    return QDBusConnection::sessionBus();
}

#include "ERWallpaperPortal.moc"
