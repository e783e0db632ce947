#pragma once

#include "settings/Settings.h"

#include <memory>
#include <optional>

class TRegistryFile;
struct TRegValue;

// The store in registry mode: one key of the per-user store file.
class TRegSettings : public TSettings
{
public:
    TRegSettings() = default;
    ~TRegSettings() override;

    // Opens sKey, creating it when missing; picks up what another process
    // saved meanwhile.
    void Init(const QString &sKey, bool bCanCreate);

    using TSettings::ReadBool;
    using TSettings::ReadInteger;
    using TSettings::ReadString;

    qint32 ReadInteger(const QString &sItemName) override;
    QString ReadString(const QString &sItemName) override;
    bool ReadBool(const QString &sItemName) override;
    int ReadBinaryData(const QString &sItemName, char *Buffer, int nLength) override;
    TDateTime ReadDateTime(const QString &sItemName) override;
    void WriteInteger(const QString &sItemName, qint32 Value) override;
    void WriteString(const QString &sItemName, const QString &Value) override;
    void WriteBool(const QString &sItemName, bool Value) override;
    void WriteBinaryData(const QString &sItemName, const char *Buffer, int nLength) override;
    void WriteDateTime(const QString &sItemName, TDateTime Value) override;
    void RenameValue(const QString &sOldName, const QString &sNewName) override;
    bool ValueExists(const QString &sItemName) override;
    bool KeyExists(const QString &sKeyName) override;
    void GetKeyNames(QStringList &ssKeys) override;
    void GetValueNames(QStringList &ssKeys) override;
    void Clear() override;
    void DeleteValue(const QString &sItemName) override;
    void DeleteKey(const QString &sKeyName) override;
    // Copies or moves the sub-key sFrom with its values and everything below
    // it to the sub-key sTo (move: copy, then delete the source).
    void CopyKey(const QString &sFrom, const QString &sTo);
    void MoveKey(const QString &sFrom, const QString &sTo);
    // Ends the use of the store: writes what changed. Afterwards the object
    // may only be freed.
    void CloseKey() override;
    TRegDataType GetDataType(const QString &sItemName) override;
    int GetDataSize(const QString &sItemName) override;

private:
    TRegistryFile &Registry() const;
    QString SubKeyPath(const QString &sKeyName) const;
    TRegValue TypedValue(const QString &sItemName, TRegDataType Type) const;
    void Write(const QString &sItemName, const TRegValue &Value);

    std::shared_ptr<TRegistryFile> m_Registry;
    QString m_sKey;
};
