/*
 * Lets the secret encryption keep its key material in the settings store. The adapter forwards
 * key-store calls to a TSettings it owns, and SettingsCrypt registers the factory that opens one.
 * The factory reads the settings root and store mode when it runs, so both must be set by then.
 */
#include "settings/SettingsCrypt.h"

#include "settings/SettingsHost.h"

#include <mutex>

TSettingsCryptKeyStore::TSettingsCryptKeyStore(std::unique_ptr<TSettings> pSettings)
    : m_pSettings(std::move(pSettings))
{
}

bool TSettingsCryptKeyStore::IsPortable() const
{
    return IsPortableMode();
}

bool TSettingsCryptKeyStore::ValueExists(const QString &sName)
{
    return m_pSettings->ValueExists(sName);
}

bool TSettingsCryptKeyStore::IsBinaryValue(const QString &sName)
{
    return m_pSettings->GetDataType(sName) == rdBinary;
}

QString TSettingsCryptKeyStore::ReadString(const QString &sName)
{
    return m_pSettings->ReadString(sName);
}

QByteArray TSettingsCryptKeyStore::ReadBinaryData(const QString &sName)
{
    QByteArray data(m_pSettings->GetDataSize(sName), '\0');
    // The buffer is sized from GetDataSize, then cut to the count really copied.
    data.resize(m_pSettings->ReadBinaryData(sName, data.data(), int(data.size())));
    return data;
}

void TSettingsCryptKeyStore::WriteString(const QString &sName, const QString &sValue)
{
    m_pSettings->WriteString(sName, sValue);
}

void TSettingsCryptKeyStore::WriteBinaryData(const QString &sName, const QByteArray &Data)
{
    m_pSettings->WriteBinaryData(sName, Data.constData(), int(Data.size()));
}

void TSettingsCryptKeyStore::Close()
{
    m_pSettings->CloseKey();
}

TCrypt &SettingsCrypt()
{
    // Concurrent first callers wait here until the factory is registered.
    static std::once_flag registered;
    std::call_once(registered, [] {
        TCrypt::SetKeyStoreFactory(
            [] { return std::make_unique<TSettingsCryptKeyStore>(CreateSettings(SettingsHost().m_sSettingsRoot)); });
    });
    return TCrypt::GetInstance();
}
