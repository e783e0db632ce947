#include "settings/Settings.h"

#include "settings/RegSettings.h"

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

[[noreturn]] void RaiseNoSecretStore()
{
    throw ESettingsError(QStringLiteral("secret store not available"));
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
        RaiseNoSecretStore(); // issue 6 wires the secret store here
    return sValue;
}

void TSettings::WriteCryptString(const QString &, const QString &)
{
    RaiseNoSecretStore(); // issue 6 wires the secret store here; never fall back to plain text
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
