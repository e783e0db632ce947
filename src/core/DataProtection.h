#pragma once

#include <QByteArray>
#include <QString>

#include <cryptopp/secblock.h>

#include <optional>

// Protects small secrets for the current user: data sealed here opens only
// with the user's own key file (32 random bytes, mode 0600, created on first
// protection). Sealing is AES-256-GCM with the caller's entropy label as
// associated data, so a blob opens only for the same purpose.
class TDataProtection
{
public:
    // An empty key file name means the user's default key file.
    explicit TDataProtection(QString sKeyFile = {});

    static QString DefaultKeyFile();

    // The sealed blob, or nothing when the key file can be neither read nor created.
    std::optional<QByteArray> Protect(const CryptoPP::SecByteBlock &Data, const QByteArray &Entropy) const;
    // The data, or nothing when the key file is missing or unreadable or the
    // blob was not sealed with it and this entropy. Never creates a key.
    std::optional<CryptoPP::SecByteBlock> Unprotect(const QByteArray &Blob, const QByteArray &Entropy) const;

private:
    std::optional<CryptoPP::SecByteBlock> ReadKey() const;
    std::optional<CryptoPP::SecByteBlock> ReadOrCreateKey() const;

    QString m_sKeyFile;
};
