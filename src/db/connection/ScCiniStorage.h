#pragma once

#include "core/VelqError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Failure of the SSH key storage: a missing item, an empty or taken name at
// rename, a change to a read-only storage.
class EScStorageError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The kinds of item a key storage holds, each under a settings key of its own.
enum TScItemKind
{
    sikKey,
    sikUser,
    sikCertificate,
    sikCRL
};

// The cipher a storage would seal private items with. Host keys are public
// and client keys are never written, so stored items are not sealed; the
// choice is kept so that copies of a storage carry it along.
enum TScSymmetricAlgorithm
{
    saTripleDES_cbc,
    saBlowfish_cbc,
    saAES128_cbc,
    saAES192_cbc,
    saAES256_cbc,
    saCast128_cbc,
    saAES128_ctr,
    saAES192_ctr,
    saAES256_ctr
};

// A named store of SSH items (host keys, users, certificates). Changes to a
// read-only storage raise; reading and listing do not check.
class TScStorage
{
public:
    virtual ~TScStorage() = default;
    TScStorage(const TScStorage &) = delete;
    TScStorage &operator=(const TScStorage &) = delete;

    bool ReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool bReadOnly) { m_bReadOnly = bReadOnly; }

    // The stored bytes of an item; raises "Object not found" when missing.
    QByteArray LoadItem(TScItemKind Kind, const QString &sName) { return InternalLoad(Kind, sName); }
    bool ItemExists(TScItemKind Kind, const QString &sName) { return InternalExists(Kind, sName); }
    void SaveItem(TScItemKind Kind, const QString &sName, const QByteArray &Data);
    void DeleteItem(TScItemKind Kind, const QString &sName);
    void RenameItem(TScItemKind Kind, const QString &sName, const QString &sNewName);
    // The names of one kind, into ssNames (cleared first).
    void GetNames(TScItemKind Kind, QStringList &ssNames) { InternalGetNames(Kind, ssNames); }
    // Removes every key, user and certificate.
    void DeleteStorage();

protected:
    TScStorage() = default;

    virtual QByteArray InternalLoad(TScItemKind Kind, const QString &sName) = 0;
    virtual bool InternalExists(TScItemKind Kind, const QString &sName) = 0;
    virtual void InternalSave(TScItemKind Kind, const QString &sName, const QByteArray &Data) = 0;
    virtual void InternalDelete(TScItemKind Kind, const QString &sName) = 0;
    virtual void InternalRename(TScItemKind Kind, const QString &sName, const QString &sNewName) = 0;
    virtual void InternalGetNames(TScItemKind Kind, QStringList &ssNames) = 0;
    virtual void InternalDeleteStorage() = 0;

private:
    void CheckReadOnly() const;

    bool m_bReadOnly = false;
};

// The key storage kept in the program's settings store: one binary value per
// item, below KeyPath + "\Keys", "\Users", "\Certificates" ("\CRLs" is only
// listed). Every operation opens the settings key afresh and releases it
// before returning, so two connections may share the store.
class TScCiniStorage : public TScStorage
{
public:
    TScCiniStorage() = default;

    TScSymmetricAlgorithm Algorithm() const { return m_Algorithm; }
    void SetAlgorithm(TScSymmetricAlgorithm Algorithm) { m_Algorithm = Algorithm; }
    const QString &Password() const { return m_sPassword; }
    void SetPassword(const QString &sPassword) { m_sPassword = sPassword; }
    const QString &KeyPath() const { return m_sKeyPath; }
    // Trimmed; items are read from the new place from then on.
    void SetKeyPath(const QString &sKeyPath) { m_sKeyPath = sKeyPath.trimmed(); }

    // Copies the read-only flag, Algorithm, Password and KeyPath.
    void AssignTo(TScCiniStorage &Dest) const;

    // The settings key of one item kind.
    QString KindKey(TScItemKind Kind) const;

protected:
    QByteArray InternalLoad(TScItemKind Kind, const QString &sName) override;
    bool InternalExists(TScItemKind Kind, const QString &sName) override;
    void InternalSave(TScItemKind Kind, const QString &sName, const QByteArray &Data) override;
    void InternalDelete(TScItemKind Kind, const QString &sName) override;
    void InternalRename(TScItemKind Kind, const QString &sName, const QString &sNewName) override;
    void InternalGetNames(TScItemKind Kind, QStringList &ssNames) override;
    void InternalDeleteStorage() override;

private:
    TScSymmetricAlgorithm m_Algorithm = saAES256_cbc;
    QString m_sPassword;
    QString m_sKeyPath = QStringLiteral("SSH");
};
