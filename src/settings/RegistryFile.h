#pragma once

#include "settings/Settings.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;

// One typed value of the store.
struct TRegValue
{
    QString sName;
    TRegDataType Type = rdUnknown;
    QString sText;
    quint32 nInteger = 0;
    QByteArray Bytes;
};

// A store problem that cannot be raised (a damaged file set aside, a write
// that failed in a destructor): to the application log and to standard error.
void ReportSettingsProblem(const QString &sText);

// Renames a settings-like file that cannot be read aside as
// "<name>.damaged-<yyyyMMddHHmmss>" (a counter added when that exists),
// never deleting it; returns the new name, or empty when the rename failed.
QString SetDamagedFileAside(const QString &sFileName);

// Takes a settings lock file within nWaitMs. It retries every few
// milliseconds: QLockFile's own waiting doubles its pauses up to seconds,
// so a process saving in a loop could starve another waiter past the limit.
bool LockSettingsFile(QLockFile &Lock, int nWaitMs);

// Splits a key path at "\" and drops empty parts, so "a\b\", "\a\b" and
// "a\\b" all name the key "a\b".
QString NormalizeKeyPath(const QString &sPath);

// The whole content of the store in memory: keys by full path, each holding
// its values. Names compare without regard to case and keep the case they
// were first written with. Paths given here are normalised.
class TRegistryData
{
public:
    bool KeyExists(const QString &sPath) const;
    std::optional<TRegValue> Value(const QString &sPath, const QString &sName) const;
    QStringList ValueNames(const QString &sPath) const;
    QStringList SubKeyNames(const QString &sPath) const;

    // Creates the key and every missing key above it.
    void CreateKey(const QString &sPath);
    // Removes the key with everything below it.
    void DeleteKey(const QString &sPath);
    // Copies the key with its values and everything below it to sTo (created
    // with its parents); nothing when sFrom does not exist.
    void CopyKey(const QString &sFrom, const QString &sTo);
    void SetValue(const QString &sPath, const TRegValue &Value);
    void DeleteValue(const QString &sPath, const QString &sName);

    QByteArray ToText() const;
    // Parses the store's text; returns false and a reason for a damaged text.
    static bool FromText(const QByteArray &Text, TRegistryData &Data, QString &sReason);

private:
    struct TRegKey
    {
        QString sPath;
        std::map<QString, TRegValue> Values; // by case-folded name
    };
    const TRegKey *FindKey(const QString &sPath) const;

    std::map<QString, TRegKey> m_Keys; // by case-folded path
};

// The per-user store file, shared by every store object of the process.
// Changes apply at once in memory and are kept as a list of pending changes;
// Flush writes them under a lock file on top of the file as it is then on
// disk, so changes saved meanwhile by another process are kept.
class TRegistryFile
{
public:
    // The one object of the process for the file.
    static std::shared_ptr<TRegistryFile> Open(const QString &sFileName);
    // $XDG_CONFIG_HOME/dovrakel/registry.ini (XDG_CONFIG_HOME defaults to ~/.config).
    static QString DefaultFileName();

    explicit TRegistryFile(const QString &sFileName);

    const QString &FileName() const { return m_sFileName; }

    // Picks up what another process saved since the last read. A damaged
    // file is renamed aside and raises "settings file is damaged: <path>".
    void Refresh();
    // Writes the pending changes. On failure they stay pending.
    void Flush();

    bool KeyExists(const QString &sPath);
    std::optional<TRegValue> Value(const QString &sPath, const QString &sName);
    QStringList ValueNames(const QString &sPath);
    QStringList SubKeyNames(const QString &sPath);

    void CreateKey(const QString &sPath);
    void DeleteKey(const QString &sPath);
    void SetValue(const QString &sPath, const TRegValue &Value);
    void DeleteValue(const QString &sPath, const QString &sName);
    // Key copy and move, kept as pending changes like the others, so a save
    // replays them on the file as another process may have changed it.
    void CopyKey(const QString &sFrom, const QString &sTo);
    void MoveKey(const QString &sFrom, const QString &sTo);

private:
    struct TFileStamp
    {
        bool bExists = false;
        quint64 nInode = 0;
        qint64 nModifiedNs = 0;
        qint64 nSize = 0;
        bool operator==(const TFileStamp &) const = default;
    };
    struct TChange
    {
        enum TKind
        {
            ckCreateKey,
            ckDeleteKey,
            ckSetValue,
            ckDeleteValue,
            ckCopyKey
        };
        TKind Kind;
        QString sPath;
        TRegValue Value; // the value set, or only the name of the one deleted
        QString sTarget = {}; // the key a copy goes to
    };
    struct TDiskState
    {
        TRegistryData Data;
        TFileStamp Stamp;
        bool bDamaged = false;
        QString sReason;
    };

    TDiskState ReadDisk() const;
    // Reads the file while holding the lock file; a damaged file is renamed
    // aside (the state then reports it, with empty data).
    TDiskState ReadDiskSettingDamageAside() const;
    static void ApplyTo(TRegistryData &Data, const TChange &Change);
    void Apply(const TChange &Change);
    void Replay(TRegistryData &Data) const;
    void WriteDisk(const TRegistryData &Data) const;
    [[noreturn]] void RaiseDamaged(const TDiskState &State);

    const QString m_sFileName;
    QMutex m_Mutex;
    TRegistryData m_Data;
    TFileStamp m_Stamp;
    std::vector<TChange> m_lstPending;
};
