/*
 * Finds out whether the program runs under the layer and converts paths accordingly. One shared
 * state holds the source, the cached answer and the root drive; the public functions lock it, and
 * the queries then go through Detect, which asks the source only while no answer is stored.
 * Installing a source resets the answer.
 */
#include "core/Wine.h"

#include <mutex>
#include <utility>

namespace {

class TNativeSource : public TWineRegistrySource
{
public:
    bool HasWineKey() override { return false; }
    std::optional<QByteArray> ReadMountedDevice(const QString &) override { return std::nullopt; }
};

struct TWineState
{
    // Guards the other members; Detect does not lock, so its caller must already hold this.
    std::mutex Lock;
    std::unique_ptr<TWineRegistrySource> Source = std::make_unique<TNativeSource>();
    int nState = -1; // -1 not determined, 0 native, 1 under the layer
    QString sRootDrive = QStringLiteral("Z:");
};

TWineState &State()
{
    static TWineState state;
    return state;
}

// Reads the state under the lock; the first call determines it.
bool Detect(TWineState &s)
{
    if (s.nState >= 0)
        return s.nState == 1;
    if (!s.Source->HasWineKey()) {
        s.nState = 0;
        return false;
    }
    QString sDrive = QStringLiteral("Z:");
    // The first drive from Z down with more than one byte of data ends the search, whether or not
    // it is the root. If it is not, "Z:" stays.
    for (char c = 'Z'; c >= 'A'; --c) {
        const QString sLetter = QStringLiteral("%1:").arg(QLatin1Char(c));
        // The value is read into a buffer of 256 bytes.
        const std::optional<QByteArray> data = s.Source->ReadMountedDevice(QStringLiteral("\\DosDevices\\") + sLetter);
        if (!data || data->left(256).size() <= 1)
            continue;
        // The explicit length of 2 keeps the zero byte in the comparison.
        if (data->startsWith(QByteArray("/\0", 2)))
            sDrive = sLetter;
        break;
    }
    s.sRootDrive = sDrive;
    // Set last, so a read that throws leaves -1 and the next call detects again.
    s.nState = 1;
    return true;
}

} // namespace

void SetWineRegistrySource(std::unique_ptr<TWineRegistrySource> source)
{
    TWineState &s = State();
    const std::lock_guard lock(s.Lock);
    s.Source = source ? std::move(source) : std::make_unique<TNativeSource>();
    s.nState = -1;
    s.sRootDrive = QStringLiteral("Z:");
}

bool IsWine()
{
    TWineState &s = State();
    const std::lock_guard lock(s.Lock);
    return Detect(s);
}

QString WindowsPathToWinePath(const QString &sPath)
{
    TWineState &s = State();
    const std::lock_guard lock(s.Lock);
    if (!Detect(s))
        return sPath;
    QString out = sPath;
    // Other drives keep their letter: "C:\x" becomes "C:/x".
    if (out.left(2).compare(s.sRootDrive, Qt::CaseInsensitive) == 0)
        out.remove(0, 2);
    return out.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString WinePathToWindowsPath(const QString &sPath)
{
    TWineState &s = State();
    const std::lock_guard lock(s.Lock);
    if (!Detect(s) || sPath.isEmpty())
        return sPath;
    QString out = sPath;
    out.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // A relative path gets no drive: "a/b" becomes "a\b".
    if (out.startsWith(QLatin1Char('\\')))
        out.prepend(s.sRootDrive);
    return out;
}
