/*
 * Decides which of two settings stores callers get, and keeps the process-wide mode, workspace and
 * start-up password behind that choice. CreateSettings returns a file store in portable mode and a
 * registry store otherwise. The readers with defaults and the crypt pair are built on the virtual
 * reads and writes, so both stores share them. StartPortableMode has to come before any
 * CreateSettings call meant for the file store.
 */
#include "settings/Settings.h"

#include "settings/IniSettings.h"
#include "settings/RegSettings.h"
#include "settings/SettingsCrypt.h"
#include "settings/SettingsHost.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Marks a stored value as encrypted by the secret store.
constexpr QChar kCryptMark(0x0005);

struct TStoreMode
{
    bool bPortable = false;
    QString sWorkspace;
    QString sStartupPassword;
    // Guards sStartupPassword alone; the mode and workspace are plain fields, to be settled before
    // other threads read them.
    QMutex PasswordLock;
};

TStoreMode &StoreMode()
{
    static TStoreMode Mode;
    return Mode;
}

} // namespace

TSettings::~TSettings() = default;

qint32 TSettings::ReadInteger(const QString &sItemName, qint32 nDefaultValue)
{
    return ValueExists(sItemName) ? ReadInteger(sItemName) : nDefaultValue;
}

QString TSettings::ReadString(const QString &sItemName, const QString &sDefaultValue)
{
    return ValueExists(sItemName) ? ReadString(sItemName) : sDefaultValue;
}

bool TSettings::ReadBool(const QString &sItemName, bool bDefaultValue)
{
    return ValueExists(sItemName) ? ReadBool(sItemName) : bDefaultValue;
}

QString TSettings::ReadCryptString(const QString &sItemName, const QString &sDefaultValue)
{
    // A missing item yields the default, which then passes the same mark test as a stored value.
    const QString sValue = ReadString(sItemName, sDefaultValue);
    if (sValue.startsWith(kCryptMark))
        return SettingsCrypt().Decrypt(sValue.mid(1));
    return sValue;
}

void TSettings::WriteCryptString(const QString &sItemName, const QString &Value)
{
    // The mark is the one character ReadCryptString strips before decrypting, so both sides must
    // change together.
    WriteString(sItemName, kCryptMark + SettingsCrypt().Encrypt(Value));
}

std::unique_ptr<TSettings> CreateSettings(const QString &sKey, bool bCanCreate)
{
    if (IsPortableMode()) {
        auto pSettings = std::make_unique<TIniSettings>();
        // The password is fetched at each call, so a store opened after SetStartupPassword gets
        // the new one.
        pSettings->Init(GetPortableSettingsFileName(), sKey, StartupPassword());
        return pSettings;
    }
    auto pSettings = std::make_unique<TRegSettings>();
    pSettings->Init(sKey, bCanCreate);
    return pSettings;
}

bool IsPortableMode()
{
    return StoreMode().bPortable;
}

QString GetWorkspaceName()
{
    return StoreMode().sWorkspace;
}

void SetWorkspaceName(const QString &sName)
{
    StoreMode().sWorkspace = sName;
}

QString GetPortableDir()
{
    // With program folder "/opt/app" and workspace "Test" this gives "/opt/app/Portable.Test".
    QString sDir = ProgramDir() + QStringLiteral("/Portable");
    if (!GetWorkspaceName().isEmpty())
        sDir += QLatin1Char('.') + GetWorkspaceName();
    return sDir;
}

QString GetPortableSettingsFileName()
{
    return GetPortableDir() + QStringLiteral("/Setting.cini");
}

void StartPortableMode(const QString &sWorkspace)
{
    // The name comes first because GetPortableDir builds on it. The mode flag comes last, so a
    // failed mkpath leaves the mode unchanged, though the new name stays set.
    SetWorkspaceName(sWorkspace);
    const QString sDir = GetPortableDir();
    if (!QDir().mkpath(sDir))
        throw EFileError(QStringLiteral("cannot create the portable settings folder %1").arg(sDir));
    // Private like the registry mode's folder, also when an older release
    // made it open to others.
    QFile::setPermissions(sDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    StoreMode().bPortable = true;
}

void EndPortableMode()
{
    StoreMode().bPortable = false;
}

QString StartupPassword()
{
    TStoreMode &Mode = StoreMode();
    // The returned copy is made before the lock is released.
    const QMutexLocker Locker(&Mode.PasswordLock);
    return Mode.sStartupPassword;
}

void SetStartupPassword(const QString &sPassword)
{
    TStoreMode &Mode = StoreMode();
    const QMutexLocker Locker(&Mode.PasswordLock);
    Mode.sStartupPassword = sPassword;
}
