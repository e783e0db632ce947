/*
 * Keeps named binary items in the settings store, split between a base class that guards changes
 * and a derived class that reads and writes. A change passes CheckReadOnly first and then reaches
 * an Internal method, which turns the item kind into a settings key and opens it for that one
 * call. Loads, existence tests and listings skip the check.
 */
#include "db/connection/ScCiniStorage.h"

#include "settings/Settings.h"

namespace {

EScStorageError NotFound()
{
    return EScStorageError(QStringLiteral("Object not found"));
}

} // namespace

// ---- TScStorage

void TScStorage::CheckReadOnly() const
{
    if (m_bReadOnly)
        throw EScStorageError(QStringLiteral("Storage is read-only"));
}

void TScStorage::SaveItem(TScItemKind Kind, const QString &sName, const QByteArray &Data)
{
    CheckReadOnly();
    InternalSave(Kind, sName, Data);
}

void TScStorage::DeleteItem(TScItemKind Kind, const QString &sName)
{
    CheckReadOnly();
    // InternalDelete tests nothing itself, so a missing or empty name has to raise here.
    if (!InternalExists(Kind, sName))
        throw NotFound();
    InternalDelete(Kind, sName);
}

void TScStorage::RenameItem(TScItemKind Kind, const QString &sName, const QString &sNewName)
{
    CheckReadOnly();
    InternalRename(Kind, sName, sNewName);
}

void TScStorage::DeleteStorage()
{
    CheckReadOnly();
    InternalDeleteStorage();
}

// ---- TScCiniStorage

void TScCiniStorage::AssignTo(TScCiniStorage &Dest) const
{
    // Setting the flag first does not block the lines below, as they bypass CheckReadOnly; a
    // read-only Dest is overwritten too.
    Dest.SetReadOnly(ReadOnly());
    Dest.m_Algorithm = m_Algorithm;
    Dest.m_sPassword = m_sPassword;
    Dest.m_sKeyPath = m_sKeyPath;
}

QString TScCiniStorage::KindKey(TScItemKind Kind) const
{
    switch (Kind) {
    case sikKey:
        return m_sKeyPath + QStringLiteral("\\Keys");
    case sikUser:
        return m_sKeyPath + QStringLiteral("\\Users");
    case sikCertificate:
        return m_sKeyPath + QStringLiteral("\\Certificates");
    case sikCRL:
        break;
    }
    // Reached by sikCRL through its break; with the default path the result is "SSH\CRLs".
    return m_sKeyPath + QStringLiteral("\\CRLs");
}

QByteArray TScCiniStorage::InternalLoad(TScItemKind Kind, const QString &sName)
{
    const std::unique_ptr<TSettings> settings = CreateSettings(KindKey(Kind), true);
    if (sName.isEmpty() || !settings->ValueExists(sName))
        throw NotFound();
    QByteArray data(settings->GetDataSize(sName), '\0');
    // Cuts the buffer to the count the read returns, so a shorter read leaves no trailing zero
    // bytes.
    data.resize(settings->ReadBinaryData(sName, data.data(), static_cast<int>(data.size())));
    return data;
}

bool TScCiniStorage::InternalExists(TScItemKind Kind, const QString &sName)
{
    return !sName.isEmpty() && CreateSettings(KindKey(Kind), true)->ValueExists(sName);
}

void TScCiniStorage::InternalSave(TScItemKind Kind, const QString &sName, const QByteArray &Data)
{
    CreateSettings(KindKey(Kind), true)->WriteBinaryData(sName, Data.constData(), static_cast<int>(Data.size()));
}

void TScCiniStorage::InternalDelete(TScItemKind Kind, const QString &sName)
{
    CreateSettings(KindKey(Kind), true)->DeleteValue(sName);
}

void TScCiniStorage::InternalRename(TScItemKind Kind, const QString &sName, const QString &sNewName)
{
    if (sName.isEmpty() || sNewName.isEmpty())
        throw EScStorageError(QStringLiteral("Name cannot be empty"));
    const std::unique_ptr<TSettings> settings = CreateSettings(KindKey(Kind), true);
    if (!settings->ValueExists(sName))
        throw NotFound();
    // Renaming an item to its present name also raises here, because that name exists.
    if (settings->ValueExists(sNewName))
        throw EScStorageError(QStringLiteral("An object named %1 already exists").arg(sNewName));
    settings->RenameValue(sName, sNewName);
}

void TScCiniStorage::InternalGetNames(TScItemKind Kind, QStringList &ssNames)
{
    ssNames.clear();
    CreateSettings(KindKey(Kind), true)->GetValueNames(ssNames);
}

void TScCiniStorage::InternalDeleteStorage()
{
    const std::unique_ptr<TSettings> settings = CreateSettings(m_sKeyPath, true);
    // These names are relative to m_sKeyPath, opened above, so KindKey is not used; "CRLs" is left
    // in place.
    for (const char *sKey : { "Keys", "Users", "Certificates" })
        settings->DeleteKey(QLatin1String(sKey));
}
