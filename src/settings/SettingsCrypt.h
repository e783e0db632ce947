#pragma once

#include "core/Crypt.h"
#include "settings/Settings.h"

#include <memory>

// The key material of stored secrets, kept at the settings root.
class TSettingsCryptKeyStore : public TCryptKeyStore
{
public:
    explicit TSettingsCryptKeyStore(std::unique_ptr<TSettings> pSettings);

    bool IsPortable() const override;
    bool ValueExists(const QString &sName) override;
    bool IsBinaryValue(const QString &sName) override;
    QString ReadString(const QString &sName) override;
    QByteArray ReadBinaryData(const QString &sName) override;
    void WriteString(const QString &sName, const QString &sValue) override;
    void WriteBinaryData(const QString &sName, const QByteArray &Data) override;
    void Close() override;

private:
    std::unique_ptr<TSettings> m_pSettings;
};

// The process-wide secret encryption, reading its key material through the
// settings store at the settings root.
TCrypt &SettingsCrypt();
