/*
 * Gives typed access to the values of one key in a store file that other store objects in the
 * process may share. Init must come first: it opens the file object, refreshes it and remembers
 * the key path, and until then each access throws. Reads are answered from the memory of the file
 * object and writes are only queued there. They reach the disk when CloseKey or the destructor
 * flushes, and that flush writes what the other stores on the same file have queued as well.
 */
#include "settings/RegSettings.h"

#include "settings/RegistryFile.h"

#include <cstring>
#include <utility>

namespace {

QString TypeName(TRegDataType Type)
{
    switch (Type) {
    case rdInteger:
        return QStringLiteral("integer");
    case rdBinary:
        return QStringLiteral("binary");
    default:
        return QStringLiteral("string");
    }
}

} // namespace

TRegSettings::~TRegSettings()
{
    // Nothing is left to write when Init never succeeded or CloseKey has already let go of the
    // file.
    if (!m_Registry)
        return;
    // A destructor must not throw: what could not be written stays pending
    // and goes out with the next store that is closed.
    try {
        m_Registry->Flush();
    } catch (const std::exception &e) {
        ReportSettingsProblem(QStringLiteral("settings were not written: ") + QString::fromUtf8(e.what()));
    }
}

void TRegSettings::Init(const QString &sKey, bool)
{
    auto pRegistry = TRegistryFile::Open(TRegistryFile::DefaultFileName());
    pRegistry->Refresh();
    m_sKey = NormalizeKeyPath(sKey);
    pRegistry->CreateKey(m_sKey);
    // Set last, so a refresh that throws does not leave a store that looks open.
    m_Registry = std::move(pRegistry);
}

TRegistryFile &TRegSettings::Registry() const
{
    if (!m_Registry)
        throw ESettingsError(QStringLiteral("settings key is not open: %1").arg(m_sKey));
    return *m_Registry;
}

// The separator goes in only between two non-empty parts, so an empty name yields the store's own
// key and an empty m_sKey yields a top-level path.
QString TRegSettings::SubKeyPath(const QString &sKeyName) const
{
    const QString sSub = NormalizeKeyPath(sKeyName);
    if (m_sKey.isEmpty() || sSub.isEmpty())
        return m_sKey + sSub;
    return m_sKey + QLatin1Char('\\') + sSub;
}

// Throws both for a missing value and for one of another type, so a caller that tolerates a
// missing value has to look for it first.
TRegValue TRegSettings::TypedValue(const QString &sItemName, TRegDataType Type) const
{
    const auto Value = Registry().Value(m_sKey, sItemName);
    if (!Value)
        throw ESettingsError(QStringLiteral("settings value %1 does not exist in %2").arg(sItemName, m_sKey));
    if (Value->Type != Type)
        throw ESettingsError(
            QStringLiteral("settings value %1 in %2 is not of the type %3").arg(sItemName, m_sKey, TypeName(Type)));
    return *Value;
}

void TRegSettings::Write(const QString &sItemName, const TRegValue &Value)
{
    TRegValue Named = Value;
    Named.sName = sItemName;
    Registry().SetValue(m_sKey, Named);
}

qint32 TRegSettings::ReadInteger(const QString &sItemName)
{
    // The value is held unsigned; the cast restores the sign, so -1 is stored as ffffffff and
    // reads back as -1.
    return static_cast<qint32>(TypedValue(sItemName, rdInteger).nInteger);
}

QString TRegSettings::ReadString(const QString &sItemName)
{
    // A missing string reads as a null QString, while a missing integer throws; a value of another
    // type throws in both cases.
    if (!Registry().Value(m_sKey, sItemName))
        return QString();
    return TypedValue(sItemName, rdString).sText;
}

bool TRegSettings::ReadBool(const QString &sItemName)
{
    return ReadInteger(sItemName) != 0;
}

// Returns the number of bytes copied, 0 for a missing value. A value larger than the buffer throws
// instead of being cut short.
int TRegSettings::ReadBinaryData(const QString &sItemName, char *Buffer, int nLength)
{
    if (!Registry().Value(m_sKey, sItemName))
        return 0;
    const QByteArray Bytes = TypedValue(sItemName, rdBinary).Bytes;
    if (Bytes.size() > nLength)
        throw ESettingsError(
            QStringLiteral("settings value %1 in %2 is larger than %3 bytes").arg(sItemName, m_sKey).arg(nLength));
    if (!Bytes.isEmpty())
        std::memcpy(Buffer, Bytes.constData(), static_cast<size_t>(Bytes.size()));
    return static_cast<int>(Bytes.size());
}

TDateTime TRegSettings::ReadDateTime(const QString &sItemName)
{
    const QByteArray Bytes = TypedValue(sItemName, rdBinary).Bytes;
    TDateTime Value = 0;
    // The value is the raw memory of a TDateTime, as WriteDateTime stores it, so any other size
    // cannot be one.
    if (Bytes.size() != sizeof Value)
        throw ESettingsError(QStringLiteral("settings value %1 in %2 is not a date-time").arg(sItemName, m_sKey));
    std::memcpy(&Value, Bytes.constData(), sizeof Value);
    return Value;
}

void TRegSettings::WriteInteger(const QString &sItemName, qint32 Value)
{
    TRegValue Typed;
    Typed.Type = rdInteger;
    Typed.nInteger = static_cast<quint32>(Value);
    Write(sItemName, Typed);
}

void TRegSettings::WriteString(const QString &sItemName, const QString &Value)
{
    TRegValue Typed;
    Typed.Type = rdString;
    Typed.sText = Value;
    Write(sItemName, Typed);
}

void TRegSettings::WriteBool(const QString &sItemName, bool Value)
{
    WriteInteger(sItemName, Value ? 1 : 0);
}

void TRegSettings::WriteBinaryData(const QString &sItemName, const char *Buffer, int nLength)
{
    TRegValue Typed;
    Typed.Type = rdBinary;
    Typed.Bytes = QByteArray(Buffer, nLength);
    Write(sItemName, Typed);
}

void TRegSettings::WriteDateTime(const QString &sItemName, TDateTime Value)
{
    WriteBinaryData(sItemName, reinterpret_cast<const char *>(&Value), sizeof Value);
}

void TRegSettings::RenameValue(const QString &sOldName, const QString &sNewName)
{
    const auto Value = Registry().Value(m_sKey, sOldName);
    // An existing new name is left alone and the old value stays too. Names are compared without
    // regard to case, so a rename that changes only the case does nothing.
    if (!Value || Registry().Value(m_sKey, sNewName))
        return;
    Write(sNewName, *Value);
    Registry().DeleteValue(m_sKey, sOldName);
}

bool TRegSettings::ValueExists(const QString &sItemName)
{
    return Registry().Value(m_sKey, sItemName).has_value();
}

bool TRegSettings::KeyExists(const QString &sKeyName)
{
    return Registry().KeyExists(SubKeyPath(sKeyName));
}

void TRegSettings::GetKeyNames(QStringList &ssKeys)
{
    ssKeys = Registry().SubKeyNames(m_sKey);
}

void TRegSettings::GetValueNames(QStringList &ssKeys)
{
    ssKeys = Registry().ValueNames(m_sKey);
}

void TRegSettings::Clear()
{
    // Deleting the key also removes the sub-keys below it; it is created again so that the store
    // still has a key to work on.
    Registry().DeleteKey(m_sKey);
    Registry().CreateKey(m_sKey);
}

void TRegSettings::DeleteValue(const QString &sItemName)
{
    Registry().DeleteValue(m_sKey, sItemName);
}

void TRegSettings::DeleteKey(const QString &sKeyName)
{
    // An empty name would be the store's own key.
    if (!NormalizeKeyPath(sKeyName).isEmpty())
        Registry().DeleteKey(SubKeyPath(sKeyName));
}

void TRegSettings::CopyKey(const QString &sFrom, const QString &sTo)
{
    Registry().CopyKey(SubKeyPath(sFrom), SubKeyPath(sTo));
}

void TRegSettings::MoveKey(const QString &sFrom, const QString &sTo)
{
    Registry().MoveKey(SubKeyPath(sFrom), SubKeyPath(sTo));
}

void TRegSettings::CloseKey()
{
    // m_Registry is emptied before the flush, so the store counts as closed even if the flush
    // throws, and the destructor does not try again. The changes stay pending in the shared file
    // object.
    const auto pRegistry = std::exchange(m_Registry, nullptr);
    if (pRegistry)
        pRegistry->Flush();
}

TRegDataType TRegSettings::GetDataType(const QString &sItemName)
{
    const auto Value = Registry().Value(m_sKey, sItemName);
    return Value ? Value->Type : rdUnknown;
}

int TRegSettings::GetDataSize(const QString &sItemName)
{
    const auto Value = Registry().Value(m_sKey, sItemName);
    // -1 marks a missing value, since 0 is the size of an empty binary one.
    if (!Value)
        return -1;
    switch (Value->Type) {
    case rdInteger:
        return 4;
    case rdBinary:
        return static_cast<int>(Value->Bytes.size());
    default:
        // For example, the text "ab" counts as (2 + 1) * 2 = 6 bytes.
        return static_cast<int>((Value->sText.size() + 1) * 2); // UTF-16 with its terminator
    }
}
