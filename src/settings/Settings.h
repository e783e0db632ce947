#pragma once

#include "core/DateTimeUtils.h"
#include "core/VelqError.h"

#include <QString>
#include <QStringList>

#include <memory>

// Failure of the settings store itself: a missing or mistyped value read
// without a default, a value larger than the caller's buffer, a damaged or
// unwritable store file.
class ESettingsError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

enum TRegDataType
{
    rdUnknown,
    rdString,
    rdExpandString,
    rdInteger,
    rdBinary
};

// One store of named values inside a hierarchical key path. Callers get a
// fresh object from CreateSettings for the key they need, use it briefly and
// free it.
class TSettings
{
public:
    virtual ~TSettings();

    TSettings(const TSettings &) = delete;
    TSettings &operator=(const TSettings &) = delete;

    // Used by the encrypted file store; the registry store ignores it.
    const QString &Password() const { return m_Password; }
    void SetPassword(const QString &sPassword) { m_Password = sPassword; }

    virtual qint32 ReadInteger(const QString &sItemName) = 0;
    virtual QString ReadString(const QString &sItemName) = 0;
    virtual bool ReadBool(const QString &sItemName) = 0;
    // Copies the value into Buffer and returns the number of bytes copied.
    virtual int ReadBinaryData(const QString &sItemName, char *Buffer, int nLength) = 0;
    virtual TDateTime ReadDateTime(const QString &sItemName) = 0;
    virtual void WriteInteger(const QString &sItemName, qint32 Value) = 0;
    virtual void WriteString(const QString &sItemName, const QString &Value) = 0;
    virtual void WriteBool(const QString &sItemName, bool Value) = 0;
    virtual void WriteBinaryData(const QString &sItemName, const char *Buffer, int nLength) = 0;
    virtual void WriteDateTime(const QString &sItemName, TDateTime Value) = 0;
    // Stores a secret so that the store never holds it in plain text.
    virtual void WriteCryptString(const QString &sItemName, const QString &Value);
    virtual void RenameValue(const QString &sOldName, const QString &sNewName) = 0;
    virtual bool ValueExists(const QString &sItemName) = 0;
    virtual bool KeyExists(const QString &sKeyName) = 0;
    virtual void GetKeyNames(QStringList &ssKeys) = 0;
    virtual void GetValueNames(QStringList &ssKeys) = 0;
    virtual void Clear() = 0;
    virtual void DeleteValue(const QString &sItemName) = 0;
    virtual void DeleteKey(const QString &sKeyName) = 0;
    virtual void CloseKey() = 0;
    virtual TRegDataType GetDataType(const QString &sItemName) = 0;
    virtual int GetDataSize(const QString &sItemName) = 0;

    // Readers with a default: the default when the value does not exist,
    // else the typed read, which raises for a value of another type.
    qint32 ReadInteger(const QString &sItemName, qint32 nDefaultValue);
    QString ReadString(const QString &sItemName, const QString &sDefaultValue);
    bool ReadBool(const QString &sItemName, bool bDefaultValue);
    // Values stored by WriteCryptString are decrypted; plain values (older
    // versions, the file store) are returned as they are.
    QString ReadCryptString(const QString &sItemName, const QString &sDefaultValue);

protected:
    TSettings() = default;

private:
    QString m_Password;
};

// Opens the store for a full key path (settings root followed by a sub-path):
// in registry mode the key of the per-user store, created when missing; in
// portable mode the key in the workspace's encrypted settings file, opened
// with StartupPassword. A settings file that cannot be read with that
// password raises (a wrong password: a message beginning "AES Decrypt
// Error."). bCanCreate is kept for callers' clarity.
std::unique_ptr<TSettings> CreateSettings(const QString &sKey, bool bCanCreate = true);

// Process-wide mode of the store, fixed by the shell at start-up.
bool IsPortableMode();
QString GetWorkspaceName();
void SetWorkspaceName(const QString &sName);
// The portable folder of the workspace beside the program: "Portable", or
// "Portable." and the workspace name; no trailing separator.
QString GetPortableDir();
// The settings file of portable mode in that folder.
QString GetPortableSettingsFileName();
// Sets the workspace, creates its portable folder when missing (raising when
// that fails) and switches to portable mode. Called once, before any store
// is opened.
void StartPortableMode(const QString &sWorkspace);
// Back to registry mode, for a process that runs more than one start-up
// (tests).
void EndPortableMode();

// The start-up password of the portable settings file; empty means none.
// Any thread may read it (the session backup takes a copy).
QString StartupPassword();
void SetStartupPassword(const QString &sPassword);
