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
    // desktop background) and waits at most kTimeoutMs in all for the
    // request's outcome, letting events run meanwhile. Empty when the portal
    // took it or has not answered yet, else the D-Bus error or the refusing
    // response code.
    static QString SetWallpaperFile(const QDBusConnection &Bus, const QString &sFileName);
    // The session bus; a disconnected one when the session names none.
    static QDBusConnection SessionBus();
};
