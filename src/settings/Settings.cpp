#include "settings/Settings.h"

#include "settings/RegSettings.h"
#include "settings/SettingsCrypt.h"

namespace {

// Marks a stored value as encrypted by the secret store.
constexpr QChar kCryptMark(0x0005);

struct TStoreMode
{
    bool bPortable = false;
    QString sWorkspace;
    QString sStartupPassword;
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
    const QString sValue = ReadString(sItemName, sDefaultValue);
    if (sValue.startsWith(kCryptMark))
        return SettingsCrypt().Decrypt(sValue.mid(1));
    return sValue;
}

void TSettings::WriteCryptString(const QString &sItemName, const QString &Value)
{
    WriteString(sItemName, kCryptMark + SettingsCrypt().Encrypt(Value));
}

std::unique_ptr<TSettings> CreateSettings(const QString &sKey, bool bCanCreate)
{
    if (IsPortableMode())
        throw ESettingsError(QStringLiteral("the portable settings file is not available"));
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

QString StartupPassword()
{
    return StoreMode().sStartupPassword;
}

void SetStartupPassword(const QString &sPassword)
{
    StoreMode().sStartupPassword = sPassword;
}
