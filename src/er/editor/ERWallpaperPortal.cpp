#include "er/editor/ERWallpaperPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QVariantMap>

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
    QDBusMessage Call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Wallpaper"),
        QStringLiteral("SetWallpaperFile"));
    const QVariantMap Options { { QStringLiteral("show-preview"), false },
        { QStringLiteral("set-on"), QStringLiteral("background") } };
    Call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(File.handle())) << Options;
    const QDBusMessage Reply = Bus.call(Call, QDBus::Block, kTimeoutMs);
    if (Reply.type() == QDBusMessage::ErrorMessage)
        return Reply.errorName() + QStringLiteral(": ") + Reply.errorMessage();
    return QString();
}

QDBusConnection TERWallpaperPortal::SessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QDBusConnection(QStringLiteral("none"));
    return QDBusConnection::sessionBus();
}
