#pragma once

#include <QByteArray>
#include <QString>

#include <cryptopp/secblock.h>

#include <functional>
#include <memory>

// Cipher modes of stored secrets; the ordinal is the number in the stored
// text's "*" prefix. Only the configured mode is written, every mode reads.
enum TCryptMode
{
    cmBlowfishCFB_NoIV,
    cmBlowfishCBC_NoIV,
    cmRijndaelCBC_NoIV,
    cmTwofishCBC_NoIV,
    cmCast256CBC_NoIV,
    cmSerpentCBC_NoIV,
    cmBlowfishCBC,
    cmRijndaelCBC,
    cmTwofishCBC,
    cmCast256CBC,
    cmSerpentCBC,
    cmRijndaelCTR_HMAC,
};

// Set once at start-up from flags.txt ("CryptMode", "UseInstallKey2"),
// before the first secret is encrypted.
extern TCryptMode CryptMode;
extern bool UseInstallKey2;

// The values at the settings root that hold the installation's key
// material. The settings library supplies it; core never reaches up.
class TCryptKeyStore
{
public:
    virtual ~TCryptKeyStore() = default;

    virtual bool IsPortable() const = 0;
    virtual bool ValueExists(const QString &sName) = 0;
    virtual bool IsBinaryValue(const QString &sName) = 0;
    virtual QString ReadString(const QString &sName) = 0;
    virtual QByteArray ReadBinaryData(const QString &sName) = 0;
    virtual void WriteString(const QString &sName, const QString &sValue) = 0;
    virtual void WriteBinaryData(const QString &sName, const QByteArray &Data) = 0;
    // Writes what changed; raises when that fails, so that no secret is ever
    // encrypted under key material that was not saved.
    virtual void Close() { }
};

// What the key depends on besides the stored key material.
struct TCryptEnvironment
{
    bool bUseInstallKey2 = false;
    // Mixed into the key in registry mode only.
    QString sLogonName;
    QString sMachineIdentity;
    // Per-user key file that protects InstallKey2; empty: the default one.
    QString sProtectionKeyFile;
    // Receives the key-material notices meant for the application log.
    std::function<void(const QString &)> OnLog;

    // The running process: flags, user, machine and the application log.
    static TCryptEnvironment Current();
};

// Encrypts and decrypts the short secrets kept in the settings store with
// the per-installation key.
class TCrypt
{
public:
    using TKeyStoreFactory = std::function<std::unique_ptr<TCryptKeyStore>()>;

    // The settings library registers how to open the key material's store
    // before the first secret is read or written.
    static void SetKeyStoreFactory(TKeyStoreFactory Factory);
    // The process-wide instance, created on first use from the registered
    // store and the current environment.
    static TCrypt &GetInstance();

    // Reads the key material from the store, creating what is missing.
    TCrypt(TCryptKeyStore &Store, const TCryptEnvironment &Environment);
    ~TCrypt();
    TCrypt(const TCrypt &) = delete;
    TCrypt &operator=(const TCrypt &) = delete;

    QString Encrypt(const QString &sSource) const;
    QString Encrypt(const QString &sSource, TCryptMode Mode) const;
    // Raises EVelqError "暗号の復号化に失敗しました。" for any value that does
    // not decrypt and check out.
    QString Decrypt(const QString &sCrypt) const;

    bool HasKeySet2() const { return !m_xbyCtrEncKey2.empty(); }

private:
    void LoadInstallKey2(
        TCryptKeyStore &Store, const TCryptEnvironment &Environment, CryptoPP::SecByteBlock &InstallKey2);
    void StoreProtected(
        TCryptKeyStore &Store, const TCryptEnvironment &Environment, const CryptoPP::SecByteBlock &InstallKey2);
    QString EncryptCtr(const QByteArray &Data) const;
    QString DecryptCtr(const QString &sPayload) const;
    QString EncryptBlock(const QString &sSource, TCryptMode Mode) const;
    QString DecryptBlock(const QString &sPayload, TCryptMode Mode) const;
    void Log(const QString &sText) const;

    CryptoPP::SecByteBlock m_CryptKey;
    CryptoPP::SecByteBlock m_xbyCtrEncKey1;
    CryptoPP::SecByteBlock m_xbyCtrMacKey1;
    CryptoPP::SecByteBlock m_xbyCtrEncKey2;
    CryptoPP::SecByteBlock m_xbyCtrMacKey2;
    bool m_bUseInstallKey2;
    std::function<void(const QString &)> m_OnLog;
};
