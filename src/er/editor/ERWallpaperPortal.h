#pragma once

#include <QString>

class QDBusConnection;

// The desktop's wallpaper through the desktop portal, the one way a
// sandboxed or Wayland desktop lets a program set it.
class TERWallpaperPortal
{
public:
    static constexpr int kTimeoutMs = 5000;

    // Hands the picture file's descriptor to the portal (no preview, the
    // desktop background), waiting at most kTimeoutMs for its answer. Empty
    // when the portal took it, else the D-Bus error.
    static QString SetWallpaperFile(const QDBusConnection &Bus, const QString &sFileName);
    // The session bus; a disconnected one when the session names none.
    static QDBusConnection SessionBus();
};
