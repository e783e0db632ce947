/*
 * Encrypts short secrets to text and back with keys derived from stored random key material. The
 * constructor loads or creates that material, mixes in the logon name and machine identity unless
 * the store is portable, and derives the keys that the const methods then use. Encrypt writes a
 * mode prefix, from which Decrypt chooses the matching algorithm, so values of different modes can
 * exist side by side. The CTR mode carries an authentication tag, whereas the block modes rely on
 * a check text at the end. GetInstance builds one shared object under a lock, and needs
 * SetKeyStoreFactory to be called first.
 */
#include "core/Crypt.h"

#include "core/AESCrypt.h"
#include "core/CryptConstants.h"
#include "core/DataProtection.h"
#include "core/Logger.h"
#include "core/MachineIdentity.h"
#include "core/SecureRandom.h"
#include "core/VelqError.h"

#include <QStringDecoder>

#include <cryptopp/aes.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/modes.h>
#include <cryptopp/serpent.h>
#include <cryptopp/twofish.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

using CryptoPP::byte;
using CryptoPP::SecByteBlock;

// Used by the Encrypt overload without a mode. Decrypt goes by the prefix of the value, so
// changing this leaves existing values readable.
TCryptMode CryptMode = cmRijndaelCTR_HMAC;
// Read when TCryptEnvironment::Current runs, so a change has no effect on an instance that
// GetInstance has already built.
bool UseInstallKey2 = false;

namespace {

const QString kInstallKey = QStringLiteral("InstallKey");
const QString kInstallKey2 = QStringLiteral("InstallKey2");
const QString kInstallKey2Unreadable = QStringLiteral("InstallKey2_Unreadable");
const QString kProtectedPrefix = QStringLiteral("DPAPI:");
// Also the length of the crypt key, and so the number of entries needed in the permutation and
// mask tables.
constexpr int kInstallKeySize = 56;
constexpr int kInstallKey2Size = 32;
constexpr qsizetype kCtrOverhead = 16 + 32; // nonce and tag

// Damaged encoding, a wrong tag and a missing check text end in the same message, so the caller
// cannot tell which step failed.
[[noreturn]] void Fail()
{
    throw EVelqError(QStringLiteral("暗号の復号化に失敗しました。"));
}

QByteArray ToBytes(const SecByteBlock &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

const byte *Bytes(const QByteArray &b)
{
    return reinterpret_cast<const byte *>(b.constData());
}

// Strict UTF-8: damaged text must fail, and a leading U+FEFF is kept.
QString DecodeUtf8(const QByteArray &data)
{
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        Fail();
    return text;
}

// By default Qt skips characters that are not Base64; the abort option turns them into a failure
// instead.
QByteArray DecodeBase64(const QString &sText)
{
    auto result = QByteArray::fromBase64Encoding(sText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        Fail();
    return *result;
}

// The ASCII test comes first because isxdigit is defined only for unsigned char values and EOF.
bool IsHexDigit(QChar c)
{
    return c.unicode() < 0x80 && std::isxdigit(c.unicode());
}

// QByteArray::fromHex skips invalid characters silently, so length and digits are checked before
// it is called.
QByteArray DecodeHex(const QString &sText)
{
    if (sText.size() % 2 != 0)
        Fail();
    if (!std::all_of(sText.cbegin(), sText.cend(), IsHexDigit))
        Fail();
    return QByteArray::fromHex(sText.toLatin1());
}

// Stops at the shortest of the three lengths: key bytes beyond the data stay as they are, and data
// beyond the key has no effect.
void XorPrefix(SecByteBlock &key, const QByteArray &data, qsizetype count)
{
    for (qsizetype i = 0; i < std::min<qsizetype>({ count, data.size(), qsizetype(key.size()) }); ++i)
        key[std::size_t(i)] ^= byte(data.at(i));
}

// Both directions are kept because the encrypting one is also needed for decryption: for the
// default vector, for CFB and for the final partial block of CBC.
struct TBlockCipher
{
    std::unique_ptr<CryptoPP::BlockTransformation> Enc;
    std::unique_ptr<CryptoPP::BlockTransformation> Dec;
    std::size_t BlockSize() const { return Enc->BlockSize(); }
};

// The length is passed separately because the crypt key is longer than the 32 bytes that the other
// ciphers take.
template<class Cipher> TBlockCipher MakeCipher(const SecByteBlock &key, std::size_t length)
{
    return { std::make_unique<typename Cipher::Encryption>(key.data(), length),
        std::make_unique<typename Cipher::Decryption>(key.data(), length) };
}

// The cipher of a block mode, keyed with all 56 bytes of the crypt key
// (Blowfish) or its first 32.
TBlockCipher Init(TCryptMode mode, const SecByteBlock &key)
{
    switch (mode) {
    case cmBlowfishCFB_NoIV:
    case cmBlowfishCBC_NoIV:
    case cmBlowfishCBC:
        return MakeCipher<CryptoPP::Blowfish>(key, 56);
    case cmRijndaelCBC_NoIV:
    case cmRijndaelCBC:
        return MakeCipher<CryptoPP::AES>(key, 32);
    case cmTwofishCBC_NoIV:
    case cmTwofishCBC:
        return MakeCipher<CryptoPP::Twofish>(key, 32);
    case cmCast256CBC_NoIV:
    case cmCast256CBC:
        return MakeCipher<CryptoPP::CAST256>(key, 32);
    case cmSerpentCBC_NoIV:
    case cmSerpentCBC:
        return MakeCipher<CryptoPP::Serpent>(key, 32);
    // CTR has its own pair of methods and keys, so reaching this point with it is an error.
    case cmRijndaelCTR_HMAC:
        break;
    }
    throw EVelqError(QStringLiteral("not implement (crypt mode)."));
}

// The vector of the modes without a stored one: the encryption of a zero block.
SecByteBlock DefaultIV(const TBlockCipher &cipher)
{
    // The vector depends on the key alone and is the same for each text, so the random junk in
    // front of the text is what makes equal texts encrypt differently.
    SecByteBlock iv(cipher.BlockSize());
    std::fill(iv.begin(), iv.end(), 0);
    cipher.Enc->ProcessBlock(iv);
    return iv;
}

// CBC without padding: a final partial block is XORed with the encryption
// of the last cipher block, so the cipher text is as long as the plain text.
QByteArray Cbc(const TBlockCipher &cipher, const SecByteBlock &iv, const QByteArray &in, bool encrypt)
{
    const std::size_t bs = cipher.BlockSize();
    QByteArray out(in.size(), Qt::Uninitialized);
    // The chaining block starts as a copy, since it is overwritten in each round.
    SecByteBlock prev = iv, block(bs);
    const byte *src = Bytes(in);
    auto *dst = reinterpret_cast<byte *>(out.data());
    std::size_t i = 0;
    for (; i + bs <= std::size_t(in.size()); i += bs) {
        if (encrypt) {
            CryptoPP::xorbuf(block, src + i, prev, bs);
            cipher.Enc->ProcessBlock(block, dst + i);
            // In both directions the chain continues with the cipher text: the output here, the
            // input in the decrypting branch.
            std::copy(dst + i, dst + i + bs, prev.begin());
        } else {
            cipher.Dec->ProcessBlock(src + i, block);
            CryptoPP::xorbuf(dst + i, block, prev, bs);
            std::copy(src + i, src + i + bs, prev.begin());
        }
    }
    // XOR undoes itself, so encrypting and decrypting share this step. Of 20 bytes with 16-byte
    // blocks, the last 4 are handled here; input shorter than one block uses the vector as the
    // previous block.
    if (i < std::size_t(in.size())) {
        cipher.Enc->ProcessBlock(prev, block);
        CryptoPP::xorbuf(dst + i, src + i, block, std::size_t(in.size()) - i);
    }
    return out;
}

// CFB with 8-bit feedback over a one-block shift register.
QByteArray Cfb8(const TBlockCipher &cipher, const SecByteBlock &iv, const QByteArray &in, bool encrypt)
{
    const std::size_t bs = cipher.BlockSize();
    QByteArray out(in.size(), Qt::Uninitialized);
    SecByteBlock reg = iv, stream(bs);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A whole block is encrypted for each byte, and only its first byte is used.
        cipher.Enc->ProcessBlock(reg, stream);
        const byte c = byte(in.at(i));
        const byte result = byte(c ^ stream[0]);
        out[i] = char(result);
        std::copy(reg.begin() + 1, reg.end(), reg.begin());
        // The register takes in the cipher byte on both sides, which is the output when encrypting
        // and the input when decrypting. Otherwise the two key streams would diverge after the
        // first byte.
        reg[bs - 1] = encrypt ? result : c;
    }
    return out;
}

// The name is mixed into the keys, so the same account has to yield the same text each time; the
// USER variable serves only when the account database has no entry.
QString LogonName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

// Guards both the factory and the instance below.
std::mutex g_instanceLock;
TCrypt::TKeyStoreFactory g_keyStoreFactory;
std::unique_ptr<TCrypt> g_instance;

} // namespace

// Takes a snapshot of the current settings; TCrypt copies what it needs from it and does not look
// at the globals for its keys.
TCryptEnvironment TCryptEnvironment::Current()
{
    TCryptEnvironment env;
    env.bUseInstallKey2 = UseInstallKey2;
    env.sLogonName = LogonName();
    env.sMachineIdentity = GetMachineIdentity();
    env.OnLog = [](const QString &sText) {
        GlobalLogger().Write(sText, llInfo);
    };
    return env;
}

// Has to run before the first GetInstance call. A later factory is stored but not used, because
// the instance is never rebuilt.
void TCrypt::SetKeyStoreFactory(TKeyStoreFactory Factory)
{
    std::lock_guard lock(g_instanceLock);
    g_keyStoreFactory = std::move(Factory);
}

TCrypt &TCrypt::GetInstance()
{
    std::lock_guard lock(g_instanceLock);
    if (!g_instance) {
        if (!g_keyStoreFactory)
            throw EVelqError(QStringLiteral("The secret store is not available."));
        // The store lives only for this call, so the constructor must take everything it needs out
        // of it. If the constructor throws, g_instance stays empty and the next call tries again.
        std::unique_ptr<TCryptKeyStore> store = g_keyStoreFactory();
        g_instance = std::make_unique<TCrypt>(*store, TCryptEnvironment::Current());
    }
    return *g_instance;
}

TCrypt::TCrypt(TCryptKeyStore &Store, const TCryptEnvironment &Environment)
    : m_bUseInstallKey2(Environment.bUseInstallKey2)
    , m_OnLog(Environment.OnLog)
{
    SecByteBlock installKey(kInstallKeySize);
    if (Store.ValueExists(kInstallKey)) {
        QByteArray stored = Store.ReadBinaryData(kInstallKey);
        // A wrong size is an error and not a reason to create a new key, which would make the
        // existing values undecryptable.
        if (stored.size() != kInstallKeySize)
            throw EVelqError(QStringLiteral("The stored key material \"%1\" is damaged.").arg(kInstallKey));
        std::copy(stored.cbegin(), stored.cend(), installKey.begin());
        WipeBytes(stored);
    } else {
        // Without a stored key a random one is created and written at once, so that the next start
        // derives the same keys.
        SecureRandomBytes(installKey.data(), installKey.size());
        Store.WriteBinaryData(kInstallKey, ToBytes(installKey));
    }

    // Stays empty when there is no usable second key; the second key set is then not derived.
    SecByteBlock installKey2;
    LoadInstallKey2(Store, Environment, installKey2);
    // Both keys have been read or written by now, so nothing below touches the stored values.
    Store.Close();

    // A portable store leaves out user and machine, so its values can also be decrypted under
    // another account or on another computer.
    const bool portable = Store.IsPortable();
    const QString logonName = portable ? QString() : Environment.sLogonName;
    const QString identity = portable ? QString() : Environment.sMachineIdentity;

    m_CryptKey.New(kInstallKeySize);
    // Tables, order and mask are part of the format: changing any of them changes the key, and
    // existing values no longer decrypt.
    for (int i = 0; i < kInstallKeySize; ++i)
        m_CryptKey[i] = installKey[CryptConstants::kInstallKeyPermutation[i]] ^ CryptConstants::kInstallKeyMask[i];
    // For the name "é", one UTF-16 unit but two UTF-8 bytes, only 0xC3 is mixed in. This count
    // must stay, or the keys of such users would change.
    if (!portable) {
        // Only as many bytes of the name as it has UTF-16 units: a prefix of
        // the encoding for non-ASCII names.
        XorPrefix(m_CryptKey, logonName.toUtf8(), logonName.size());
        const QByteArray id = identity.toUtf8();
        // The identity counts in encoded bytes, unlike the name, and starts again at the first key
        // byte, over the name.
        XorPrefix(m_CryptKey, id, id.size());
    }

    const QByteArray encLabel(CryptConstants::kSecretEncLabel);
    const QByteArray macLabel(CryptConstants::kSecretMacLabel);
    // Different labels give independent keys for encryption and for the tag from one secret; each
    // is 32 bytes long, which selects AES-256.
    m_xbyCtrEncKey1 = HmacSha256(m_CryptKey, encLabel);
    m_xbyCtrMacKey1 = HmacSha256(m_CryptKey, macLabel);
    if (!installKey2.empty()) {
        // The separator keeps the two parts apart, so that name "ab" with identity "c" differs
        // from "a" with "bc". In a portable store both are empty.
        const QString context = QString::fromUtf16(CryptConstants::kSecretKeySet2Label) + logonName
            + QChar(CryptConstants::kSecretKeySet2Separator) + identity;
        const SecByteBlock master = HmacSha256(installKey2, context.toUtf8());
        m_xbyCtrEncKey2 = HmacSha256(master, encLabel);
        m_xbyCtrMacKey2 = HmacSha256(master, macLabel);
    }
}

TCrypt::~TCrypt() = default;

void TCrypt::Log(const QString &sText) const
{
    if (m_OnLog)
        m_OnLog(sText);
}

// Returns with InstallKey2 empty when no key exists or it cannot be unprotected, and creation is
// off. An existing key is loaded even then, so that values encrypted with it remain readable.
void TCrypt::LoadInstallKey2(TCryptKeyStore &Store, const TCryptEnvironment &Environment, SecByteBlock &InstallKey2)
{
    const bool create = Environment.bUseInstallKey2;
    auto readBinary = [&] {
        QByteArray stored = Store.ReadBinaryData(kInstallKey2);
        if (stored.size() != kInstallKey2Size)
            throw EVelqError(QStringLiteral("The stored key material \"%1\" is damaged.").arg(kInstallKey2));
        // Assign copies the bytes, so the buffer they were read into can be wiped afterwards.
        InstallKey2.Assign(Bytes(stored), std::size_t(stored.size()));
        WipeBytes(stored);
    };
    auto createKey = [&] {
        InstallKey2.New(kInstallKey2Size);
        SecureRandomBytes(InstallKey2.data(), InstallKey2.size());
    };

    if (Store.IsPortable()) {
        // The portable file is encrypted as a whole: the key is kept as is.
        if (Store.ValueExists(kInstallKey2)) {
            readBinary();
        } else if (create) {
            createKey();
            Store.WriteBinaryData(kInstallKey2, ToBytes(InstallKey2));
        }
        return;
    }

    if (!Store.ValueExists(kInstallKey2)) {
        if (create) {
            createKey();
            StoreProtected(Store, Environment, InstallKey2);
        }
        return;
    }
    // A binary value is an unprotected key, as StoreProtected leaves it when protection fails.
    // With the option on, each load tries again to replace it with the protected form.
    if (Store.IsBinaryValue(kInstallKey2)) {
        readBinary();
        if (create)
            StoreProtected(Store, Environment, InstallKey2);
        return;
    }

    const QString stored = Store.ReadString(kInstallKey2);
    // Text without the prefix is treated like a key that cannot be unprotected.
    if (stored.startsWith(kProtectedPrefix)) {
        const auto blob = QByteArray::fromBase64Encoding(
            stored.mid(kProtectedPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const TDataProtection protection(Environment.sProtectionKeyFile);
        if (blob) {
            auto key = protection.Unprotect(*blob, CryptConstants::kDataProtectionEntropy);
            // The size is checked after unprotecting as well, so a blob holding something else
            // counts as unreadable.
            if (key && key->size() == kInstallKey2Size) {
                InstallKey2 = std::move(*key);
                return;
            }
        }
    }
    // With creation off the stored text is left untouched, so it can still be read later if
    // unprotecting works again.
    if (!create) {
        Log(QStringLiteral("InstallKey2 could not be unprotected by DPAPI."));
        return;
    }
    Log(QStringLiteral("InstallKey2 could not be unprotected by DPAPI. A new key is generated."));
    // The unreadable text is saved under another name before StoreProtected overwrites it; in the
    // opposite order the old key would be lost. Values encrypted with the old second key do not
    // decrypt with the new one.
    Store.WriteString(kInstallKey2Unreadable, stored);
    createKey();
    StoreProtected(Store, Environment, InstallKey2);
}

// Writes either prefixed text or plain binary data, and LoadInstallKey2 tells the two apart by the
// type of the value.
void TCrypt::StoreProtected(
    TCryptKeyStore &Store, const TCryptEnvironment &Environment, const SecByteBlock &InstallKey2)
{
    const TDataProtection protection(Environment.sProtectionKeyFile);
    if (const auto blob = protection.Protect(InstallKey2, CryptConstants::kDataProtectionEntropy)) {
        Store.WriteString(kInstallKey2, kProtectedPrefix + QString::fromLatin1(blob->toBase64()));
        return;
    }
    Log(QStringLiteral("DPAPI (CryptProtectData) is not available. InstallKey2 is saved without protection."));
    Store.WriteBinaryData(kInstallKey2, ToBytes(InstallKey2));
}

QString TCrypt::Encrypt(const QString &sSource) const
{
    return Encrypt(sSource, CryptMode);
}

QString TCrypt::Encrypt(const QString &sSource, TCryptMode Mode) const
{
    if (Mode == cmRijndaelCTR_HMAC) {
        // The text is held in a separate UTF-8 buffer so that this copy can be wiped after use.
        QByteArray data = sSource.toUtf8();
        QString result = EncryptCtr(data);
        WipeBytes(data);
        return result;
    }
    return EncryptBlock(sSource, Mode);
}

QString TCrypt::Decrypt(const QString &sCrypt) const
{
    // A value without a star is the hexadecimal CFB form, which has no prefix.
    int mode = cmBlowfishCFB_NoIV;
    QString payload = sCrypt;
    if (sCrypt.startsWith(QLatin1Char('*'))) {
        // Anything but two hexadecimal digits is a damaged value like any other.
        const QString digits = sCrypt.mid(1, 2);
        if (digits.size() != 2 || !std::all_of(digits.cbegin(), digits.cend(), IsHexDigit))
            Fail();
        // "*0B" leads to the CTR branch, and higher numbers are lowered to that mode instead of
        // being cast to a value outside the enumeration.
        mode = std::min<int>(digits.toInt(nullptr, 16), cmRijndaelCTR_HMAC);
        payload = sCrypt.mid(3);
    }
    if (mode == cmRijndaelCTR_HMAC)
        return DecryptCtr(payload);
    return DecryptBlock(payload, TCryptMode(mode));
}

QString TCrypt::EncryptCtr(const QByteArray &Data) const
{
    // The second set encrypts only when the option is on, though DecryptCtr tries it whenever it
    // exists.
    const bool useSet2 = m_bUseInstallKey2 && HasKeySet2();
    const SecByteBlock &encKey = useSet2 ? m_xbyCtrEncKey2 : m_xbyCtrEncKey1;
    const SecByteBlock &macKey = useSet2 ? m_xbyCtrMacKey2 : m_xbyCtrMacKey1;

    // One byte holding p, p random bytes, then the data: a whole number of blocks.
    const int p = 15 - int(Data.size() % 16);
    // For 20 bytes of data p is 15 - 4 = 11, and 1 + 11 + 20 = 32. Empty data gets p = 15 and
    // fills one block, so the length of the result shows the data length only in steps of 16.
    SecByteBlock buffer(std::size_t(1 + p + Data.size()));
    buffer[0] = byte(p);
    SecureRandomBytes(buffer.data() + 1, std::size_t(p));
    std::copy(Data.cbegin(), Data.cend(), buffer.begin() + 1 + p);

    QByteArray payload(16 + qsizetype(buffer.size()), Qt::Uninitialized);
    auto *out = reinterpret_cast<byte *>(payload.data());
    // Each value needs a fresh nonce: two texts encrypted with the same key and nonce would reveal
    // the XOR of their contents.
    SecureRandomBytes(out, 16);
    CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption ctr(encKey.data(), encKey.size(), out);
    ctr.ProcessData(out + 16, buffer.data(), buffer.size());

    const QByteArray prefix = QByteArrayLiteral("*0B");
    // The tag covers the prefix, the nonce and the cipher text as raw bytes, before Base64.
    // DecryptCtr has to rebuild exactly this sequence.
    payload += ToBytes(HmacSha256(macKey, prefix + payload));
    return QString::fromLatin1(prefix + payload.toBase64());
}

QString TCrypt::DecryptCtr(const QString &sPayload) const
{
    const QByteArray payload = DecodeBase64(sPayload);
    // What remains after nonce and tag must hold at least the padding byte, so 48 bytes or fewer
    // are rejected.
    const qsizetype c = payload.size() - kCtrOverhead;
    if (c <= 0)
        Fail();
    const QByteArray signedPart = QByteArrayLiteral("*0B") + payload.left(16 + c);
    const QByteArray storedTag = payload.right(32);
    auto tagMatches = [&](const SecByteBlock &macKey) {
        const SecByteBlock tag = HmacSha256(macKey, signedPart);
        // The comparison takes the same time wherever the tags differ, so its duration does not
        // show how many bytes were right.
        return ConstantTimeEquals(tag.data(), tag.size(), Bytes(storedTag), std::size_t(storedTag.size()));
    };
    const SecByteBlock *encKey = nullptr;
    // Nothing in the value names its key set; the tag that matches decides. This happens before
    // decryption, so altered data is never decrypted.
    if (HasKeySet2() && tagMatches(m_xbyCtrMacKey2))
        encKey = &m_xbyCtrEncKey2;
    else if (tagMatches(m_xbyCtrMacKey1))
        encKey = &m_xbyCtrEncKey1;
    else
        Fail();

    SecByteBlock buffer(static_cast<std::size_t>(c));
    CryptoPP::CTR_Mode<CryptoPP::AES>::Decryption ctr(encKey->data(), encKey->size(), Bytes(payload));
    ctr.ProcessData(buffer.data(), Bytes(payload) + 16, std::size_t(c));
    const int p = buffer[0];
    // With c = 16 and p = 15 the data is empty, which is valid; a larger p would make the length
    // below negative.
    if (c < p + 1)
        Fail();
    QByteArray data(reinterpret_cast<const char *>(buffer.data()) + p + 1, c - p - 1);
    QString result = DecodeUtf8(data);
    WipeBytes(data);
    return result;
}

QString TCrypt::EncryptBlock(const QString &sSource, TCryptMode Mode) const
{
    const TBlockCipher cipher = Init(Mode, m_CryptKey);

    // A junk prefix without commas, a comma, the text and the check text.
    const bool withStoredIV = Mode >= cmBlowfishCBC;
    // Modes without a stored vector start from a base of 8 junk characters instead of 1, because
    // there the junk is the only random part.
    const int junkLength = withStoredIV ? 1 + SecureRandom(7) : 8 + SecureRandom(8);
    QString junk;
    auto addJunk = [&junk] {
        const bool first = junk.isEmpty();
        // A comma is replaced because DecryptBlock takes the first one as the end of the junk.
        char16_t c = char16_t(first ? 1 + SecureRandom(0x7E) : 1 + SecureRandom(0xDBFE));
        if (c == u',')
            c = first ? u'\x7F' : u'\xFFFD';
        else if (c >= 0xD800) // a lone surrogate has no UTF-8 form
            c = u'\xFFFD';
        junk += QChar(c);
    };
    while (junk.size() < junkLength)
        addJunk();
    // The text itself may contain commas, since only the first one counts. The check text at the
    // end lets DecryptBlock notice a wrong key.
    const QString rest = QLatin1Char(',') + sSource + QString::fromUtf16(CryptConstants::kSecretCheckText);
    QByteArray data = (junk + rest).toUtf8();
    // With a stored vector and less than one block, the partial block would
    // be XORed with the stored encrypted vector itself, which needs no key
    // to undo; more junk makes at least one real block.
    while (withStoredIV && std::size_t(data.size()) < cipher.BlockSize()) {
        addJunk();
        // The previous buffer also holds the secret, so it is wiped before being rebuilt with the
        // longer junk.
        WipeBytes(data);
        data = (junk + rest).toUtf8();
    }

    QByteArray payload;
    if (Mode == cmBlowfishCFB_NoIV) {
        payload = Cfb8(cipher, DefaultIV(cipher), data, true);
    } else if (!withStoredIV) {
        payload = Cbc(cipher, DefaultIV(cipher), data, true);
    } else {
        SecByteBlock iv(cipher.BlockSize());
        SecureRandomBytes(iv.data(), iv.size());
        SecByteBlock encryptedIV(iv.size());
        // The random vector is stored as one encrypted block in front, while chaining starts from
        // its plain form; DecryptBlock undoes this with a single block decryption.
        cipher.Enc->ProcessBlock(iv, encryptedIV);
        payload = ToBytes(encryptedIV) + Cbc(cipher, iv, data, true);
    }
    WipeBytes(data);
    // Hexadecimal text never starts with a star, which is how Decrypt recognises this mode.
    if (Mode == cmBlowfishCFB_NoIV)
        return QString::fromLatin1(payload.toHex());
    // Only the prefix is converted to upper case; Base64 is case-sensitive and is appended
    // afterwards.
    return QStringLiteral("*%1").arg(int(Mode), 2, 16, QLatin1Char('0')).toUpper()
        + QString::fromLatin1(payload.toBase64());
}

QString TCrypt::DecryptBlock(const QString &sPayload, TCryptMode Mode) const
{
    const TBlockCipher cipher = Init(Mode, m_CryptKey);
    QByteArray data;
    if (Mode == cmBlowfishCFB_NoIV) {
        data = Cfb8(cipher, DefaultIV(cipher), DecodeHex(sPayload), false);
    } else if (Mode < cmBlowfishCBC) {
        data = Cbc(cipher, DefaultIV(cipher), DecodeBase64(sPayload), false);
    } else {
        const QByteArray payload = DecodeBase64(sPayload);
        const std::size_t bs = cipher.BlockSize();
        // The payload must contain at least the encrypted vector, or the block decryption below
        // would read past its end.
        if (std::size_t(payload.size()) < bs)
            Fail();
        SecByteBlock iv(bs);
        cipher.Dec->ProcessBlock(Bytes(payload), iv);
        data = Cbc(cipher, iv, payload.mid(qsizetype(bs)), false);
    }
    QString plain = DecodeUtf8(data);
    WipeBytes(data);

    const QString check = QString::fromUtf16(CryptConstants::kSecretCheckText);
    const qsizetype comma = plain.indexOf(QLatin1Char(','));
    // These modes have no tag, so a wrong key shows only here or in the strict UTF-8 decoding. The
    // comma has to lie before the check text, not inside it.
    if (!plain.endsWith(check) || comma < 0 || comma > plain.size() - check.size())
        Fail();
    // With junk "xy", text "a,b" and a check text of k characters, the comma is at 2 and the
    // length is 6 + k - k - 2 - 1 = 3, which returns "a,b".
    QString result = plain.mid(comma + 1, plain.size() - check.size() - comma - 1);
    // The decrypted text is overwritten only after the result has been taken from it.
    plain.fill(QChar(0));
    return result;
}
