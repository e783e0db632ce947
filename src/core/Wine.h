#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Whether the program runs under the Windows compatibility layer, and path
// conversions between its drive form and the Unix form. Natively nothing
// answers for the layer, so the default source says "not there" and every
// conversion returns its input; a test or a port installs another source.

// What the detection reads from the local machine's registry hive.
class TWineRegistrySource
{
public:
    virtual ~TWineRegistrySource() = default;
    // True when the key "Software\Wine" exists.
    virtual bool HasWineKey() = 0;
    // The binary data of a value of "System\MountedDevices" (for example
    // "\DosDevices\Z:"); nullopt when the value does not exist. A failing
    // read raises.
    virtual std::optional<QByteArray> ReadMountedDevice(const QString &sValueName) = 0;
};

// Replaces the source and forgets the answer found so far (nullptr: the
// native source, which never finds the key).
void SetWineRegistrySource(std::unique_ptr<TWineRegistrySource> source);

// Determined on the first call and cached; a failing read of the mounted
// devices reaches the caller and the next call tries again.
bool IsWine();
// "Z:\home\a.sql" -> "/home/a.sql" under the layer; unchanged otherwise.
QString WindowsPathToWinePath(const QString &sPath);
// "/home/a.sql" -> "Z:\home\a.sql" under the layer; unchanged otherwise.
QString WinePathToWindowsPath(const QString &sPath);
