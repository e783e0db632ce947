/*
 * Checks the encrypted file format in its versions 0, 1 and 2, from both the writing and the
 * reading side. Encrypt and Decrypt run the two streams over memory buffers, and DecryptError
 * turns a failed read into its message. Version 2 output is compared with a second implementation
 * built here from plain AES blocks and an HMAC, so a mistake shared by writer and reader would
 * still show. Other tests damage, shorten or hand-build files and expect an exact error. The last
 * two cover key derivation and small helpers.
 */
#include "core/AESDecryptStream.h"
#include "core/AESEncryptStream.h"
#include "core/SecureRandom.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <cryptopp/aes.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The plain text is written before Init supplies the password, so the stream has to hold it until
// Flash produces the file. Without Flash the returned array would not be complete.
QByteArray Encrypt(const QByteArray &plain, const QString &password, int version)
{
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    TAESEncryptStream stream(&out, version);
    stream.write(plain);
    stream.Init(password);
    stream.Flash();
    return file;
}

// Takes the file by value because QBuffer needs an array it may modify. The constructor given a
// password does the reading itself, so a bad file throws from here; tests that expect an error use
// DecryptError instead.
QByteArray Decrypt(QByteArray file, const QString &password, int *version = nullptr)
{
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    TAESDecryptStream stream(&in, password);
    if (version)
        *version = stream.CryptVersion();
    return stream.readAll();
}

// The error text of reading a file, or empty when it reads.
QString DecryptError(const QByteArray &file, const QString &password)
{
    QByteArray copy = file;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    // Built without a password so that Init runs inside the try block while the stream outlives
    // the exception. That is what allows the check below that a failed read leaves no plain text
    // behind.
    TAESDecryptStream stream(&in);
    try {
        stream.Init(password);
    } catch (const TAESDecryptException &e) {
        EXPECT_EQ(stream.size(), 0) << "plain text left after: " << e.what();
        return e.Message();
    }
    return {};
}

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray ToBytes(const CryptoPP::SecByteBlock &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

CryptoPP::SecByteBlock ToBlock(const QByteArray &b)
{
    return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte *>(b.constData()), std::size_t(b.size()));
}

// Counter mode written out block by block: AES of the counter, counter
// incremented as one 128-bit big-endian number.
QByteArray ReferenceCtr(const QByteArray &key, QByteArray counter, const QByteArray &data)
{
    CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption ecb(
        reinterpret_cast<const CryptoPP::byte *>(key.constData()), std::size_t(key.size()));
    QByteArray out = data;
    for (qsizetype i = 0; i < data.size(); i += 16) {
        CryptoPP::byte stream[16];
        ecb.ProcessData(stream, reinterpret_cast<const CryptoPP::byte *>(counter.constData()), 16);
        // The last block may be short: with 40 bytes the third round covers bytes 32 to 39 and
        // drops the other half of the key stream.
        for (qsizetype j = i; j < std::min(i + 16, data.size()); ++j)
            out[j] = char(out[j] ^ stream[j - i]);
        // Adds one from the last byte backwards and moves on only while a byte has wrapped to
        // zero. 00..00FF becomes 00..0100, and sixteen FF bytes become sixteen zeros, where k
        // reaches -1 and ends the loop.
        for (int k = 15; k >= 0 && ++counter[k] == 0; --k) { }
    }
    return out;
}

QByteArray ReferenceHmac(const QByteArray &key, const QByteArray &data)
{
    return ToBytes(HmacSha256(ToBlock(key), data));
}

// Keys of password "pw", salt 00..0F and 10,000 iterations, computed
// independently from the format's definition.
const QByteArray kSalt = Hex("000102030405060708090a0b0c0d0e0f");
// Fixed values rather than results of DeriveAesKeys, so the derivation is itself under test. The
// first 32 bytes encrypt, the other 32 authenticate.
const QByteArray kEncKey = Hex("9f58a609fdc8d4cfa35786fb58002d0e737e8fa852e7d263cd23acb4a3604585");
const QByteArray kMacKey = Hex("cfda14ccfe42f243f9ef729e91bc6648b4c529d6bbe38ffb6ca1c3941544b300");

} // namespace

TEST(AESCryptStream, EmptyVersion2FileHasTheFixedLayout)
{
    const QByteArray file = Encrypt({}, QStringLiteral("pw"), 2);
    // 76 bytes are 8 of header with the version at byte 6, 4 for the iteration count, 16 of salt,
    // 16 of nonce and 32 of HMAC, with no body between the last two. The count is little-endian:
    // 400d0300 is 0x030D40, or 200,000.
    ASSERT_EQ(file.size(), 76);
    EXPECT_EQ(file.left(12), Hex("4b56435250540200400d0300"));
    int version = 0;
    EXPECT_EQ(Decrypt(file, QStringLiteral("pw"), &version), QByteArray());
    EXPECT_EQ(version, 2);
    // Even with no body a wrong password is noticed, because the HMAC covers the header fields.
    EXPECT_EQ(DecryptError(file, QStringLiteral("px")), QStringLiteral("AES Decrypt Error.  (Authentication error)"));
}

TEST(AESCryptStream, RoundTripsEveryVersionAndLength)
{
    const QByteArray big = SecureRandomBytes(100000);
    const QString passwords[] = { QStringLiteral("pw"), QStringLiteral("パスワード"), QString() };
    for (int version : { 0, 1, 2 }) {
        for (const QString &password : passwords) {
            // The lengths sit on and around the 16-byte AES block, where padding and partial
            // blocks differ, and the last one spans many blocks.
            for (qsizetype length : { 0, 1, 15, 16, 17, 100000 }) {
                const QByteArray plain = big.left(length);
                const QByteArray file = Encrypt(plain, password, version);
                // Starts at -1 so that a version that was not reported cannot pass for version 0.
                int read = -1;
                EXPECT_EQ(Decrypt(file, password, &read), plain) << version << " " << length;
                EXPECT_EQ(read, version);
            }
        }
    }
}

TEST(AESCryptStream, Version2WriterMatchesTheFormatDefinition)
{
    const QByteArray plain = QByteArray("The stream format's reference text, 38 bytes long plus some.");
    const QByteArray file = Encrypt(plain, QStringLiteral("pw"), 2);
    ASSERT_EQ(file.size(), 76 + plain.size());
    const QByteArray salt = file.mid(12, 16);
    const QByteArray nonce = file.mid(28, 16);
    // Derives the keys from the salt found in the file, with the iteration count the writer is
    // expected to have stored.
    const TAESKeys keys = DeriveAesKeys(QStringLiteral("pw"), salt, 200000);
    // The body starts at 44, after 12 bytes of header and count, 16 of salt and 16 of nonce. The
    // nonce is the first counter value.
    EXPECT_EQ(file.mid(44, plain.size()), ReferenceCtr(ToBytes(keys.EncKey), nonce, plain));
    // The HMAC is computed over everything before it, which is the header, count, salt and nonce
    // as well as the cipher text.
    EXPECT_EQ(file.right(32), ReferenceHmac(ToBytes(keys.MacKey), file.left(file.size() - 32)));

    // The same password reuses the salt; nonce and cipher text are fresh.
    const QByteArray again = Encrypt(plain, QStringLiteral("pw"), 2);
    // With the same password and salt the keys are the same too, so the nonce must differ: counter
    // mode with a repeated key and nonce would repeat its key stream.
    EXPECT_EQ(again.mid(12, 16), salt);
    EXPECT_NE(again.mid(28, 16), nonce);
    EXPECT_NE(again.mid(44, plain.size()), file.mid(44, plain.size()));
}

TEST(AESCryptStream, ReadsAHandMadeVersion2FileWhoseCounterWraps)
{
    const TAESKeys keys = DeriveAesKeys(QStringLiteral("pw"), kSalt, 10000);
    EXPECT_EQ(ToBytes(keys.EncKey), kEncKey);
    EXPECT_EQ(ToBytes(keys.MacKey), kMacKey);

    const QByteArray plain(40, 'x');
    // All bits set makes the counter wrap after the first block. The 40 bytes of text need three
    // blocks, with the counters FF..FF, 0 and 1, so the carry through all 16 bytes is exercised.
    const QByteArray nonce(16, char(0xFF));
    // The count 10270000 is 0x2710, or 10,000, the lowest value the reader accepts; the case with
    // 9,999 below is refused.
    QByteArray file = Hex("4b56435250540200") + Hex("10270000") + kSalt + nonce;
    file += ReferenceCtr(kEncKey, nonce, plain);
    // Must come after the cipher text has been appended, since the HMAC is taken over the file as
    // it stands at this point.
    file += ReferenceHmac(kMacKey, file);
    EXPECT_EQ(Decrypt(file, QStringLiteral("pw")), plain);
}

TEST(AESCryptStream, LegacyKeysFollowTheirDerivationRules)
{
    EXPECT_EQ(ToBytes(TAESEncryptStream::MakeKey_v1(QStringLiteral("pw"))),
        Hex("30c952fab122c3f9759f02a6d95c3758b246b4fee239957b2d4fee46e26170c4"));
    // Version 0 hashes only the first half of the UTF-16 bytes.
    EXPECT_EQ(ToBytes(TAESEncryptStream::MakeKey_v0(QStringLiteral("pw"))),
        Hex("ec04cc3695a67cc8723248840dd8f1796541b975952eac7581773b4480fa9930"));
    // Five characters are 10 bytes in UTF-16, so version 0 hashes 5 of them and stops in the
    // middle of the third character. For pw it hashes 2 of 4 bytes, which is just the p.
    EXPECT_EQ(ToBytes(TAESEncryptStream::MakeKey_v0(QStringLiteral("パスワード"))),
        Hex("3beec46faff29128e0326fabd5eb7a8c1f1800fde384c3a5e597a4c4f31311dd"));
}

TEST(AESCryptStream, EmptyVersion1FileHoldsOnePaddingBlock)
{
    const QByteArray file = Encrypt({}, QStringLiteral("pw"), 1);
    // The terms are the header, a block this test does not look into, the encrypted IV at 24, one
    // body block at 40 and a SHA-256 digest at the end.
    ASSERT_EQ(file.size(), 8 + 16 + 16 + 16 + 32);
    const QByteArray key = ToBytes(TAESEncryptStream::MakeKey_v1(QStringLiteral("pw")));
    const auto *k = reinterpret_cast<const CryptoPP::byte *>(key.constData());
    CryptoPP::byte iv[16], block[16];
    CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption ecb(k, 32);
    // The IV is stored encrypted with the file key in ECB mode, so it has to be recovered before
    // the CBC body can be opened.
    ecb.ProcessData(iv, reinterpret_cast<const CryptoPP::byte *>(file.constData()) + 24, 16);
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cbc(k, 32, iv);
    cbc.ProcessData(block, reinterpret_cast<const CryptoPP::byte *>(file.constData()) + 40, 16);
    // Empty text still gets a full block of padding, sixteen bytes of value 16, which tells the
    // reader to drop the whole block.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(block), 16), QByteArray(16, '\x10'));
    // The digest is that of zero bytes although the body holds 16, so version 1 hashes the plain
    // text and not what is stored.
    EXPECT_EQ(file.right(32), QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256));
}

TEST(AESCryptStream, DamagedFilesGiveTheirErrorAndNoPlainText)
{
    const QString pw = QStringLiteral("pw");
    const QByteArray v1 = Encrypt({}, pw, 1);
    const QByteArray v2 = Encrypt("abc", pw, 2);
    // Overwrites as many bytes as it is given and so keeps the length, which makes sure that the
    // intended check fails and not the length check.
    auto withBytes = [](QByteArray file, int offset, const QByteArray &bytes) {
        return file.replace(offset, bytes.size(), bytes);
    };
    const QString px = QStringLiteral("px");
    struct Case
    {
        const char *name;
        QByteArray file;
        QString password;
        const char *error;
    };
    // The files are 88 and 79 bytes long. Cut to 78, version 2 still has its 76 fixed bytes and
    // fails only at the HMAC; cut to 75 it fails the length check. The counts 0f270000 and
    // 81969800 are 9,999 and 10,000,001, one step outside the accepted range at either end. Byte
    // 87 is the last byte of the version 1 digest.
    const Case cases[] = {
        { "foreign first byte", withBytes(v2, 0, "X"), pw, "Unknown file format." },
        { "version 3", withBytes(v2, 6, Hex("0300")), pw, "Unsupported crypto file format. (version = 3)" },
        { "9,999 iterations", withBytes(v2, 8, Hex("0f270000")), pw, "AES Decrypt Error.  (KDF parameter error)" },
        { "10,000,001 iterations", withBytes(v2, 8, Hex("81969800")), pw, "AES Decrypt Error.  (KDF parameter error)" },
        { "version 1 cut to 20", v1.left(20), pw, "AES Decrypt Error.  (Unexpected end of stream)" },
        { "version 1 cut to 60", v1.left(60), pw, "AES Decrypt Error.  (Body length error)" },
        { "version 1 digest changed", withBytes(v1, 87, "\x01"), pw, "AES Decrypt Error.  (Hash check error)" },
        { "version 1 wrong password", v1, px, "AES Decrypt Error.  (Header check error)" },
        { "version 2 cut to 75", v2.left(75), pw, "AES Decrypt Error.  (Body length error)" },
        { "version 2 cut to 44", v2.left(44), pw, "AES Decrypt Error.  (Body length error)" },
        { "version 2 cut to 78", v2.left(78), pw, "AES Decrypt Error.  (Authentication error)" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecryptError(c.file, c.password), QString::fromUtf8(c.error)) << c.name;
    for (const QByteArray &file : { v1, v2 }) {
        // The format and version take the first 8 bytes; with fewer, the file is not recognised,
        // whichever version it was.
        for (int length = 0; length < 8; ++length)
            EXPECT_EQ(DecryptError(file.left(length), pw), QStringLiteral("Unknown file format.")) << length;
    }
}

TEST(AESCryptStream, EveryByteAfterTheHeaderIsAuthenticated)
{
    const QByteArray file = Encrypt("abcde", QStringLiteral("pw"), 2);
    // Either error will do because bytes 8 to 11 hold the iteration count. Flipping the low bit of
    // byte 8 gives 200,001, which is in range and fails at the HMAC, while byte 11 gives
    // 16,977,216, which is refused before any key is derived.
    for (int i = 8; i < file.size(); ++i) {
        QByteArray damaged = file;
        damaged[i] = char(damaged[i] ^ 0x01);
        const QString error = DecryptError(damaged, QStringLiteral("pw"));
        EXPECT_TRUE(error == QStringLiteral("AES Decrypt Error.  (Authentication error)")
            || error == QStringLiteral("AES Decrypt Error.  (KDF parameter error)"))
            << "byte " << i << ": " << error.toStdString();
    }
}

TEST(AESCryptStream, WriterRejectsBadUseWithClearErrors)
{
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    // Yields an empty string when nothing is thrown, so a missing error fails the comparison.
    // Other exception types pass through and fail the test.
    auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const EVelqError &e) {
            return e.Message();
        }
        return QString();
    };
    // The constructor accepts an unknown version; the refusal comes from Init.
    TAESEncryptStream unsupported(&out, 3);
    EXPECT_EQ(message([&] { unsupported.Init(QStringLiteral("pw")); }),
        QStringLiteral("Unsupported crypto file format. (version = 3)"));
    for (int version : { 0, 1, 2 }) {
        TAESEncryptStream uninitialised(&out, version);
        EXPECT_EQ(message([&] { uninitialised.Flash(); }), QStringLiteral("TAESEncryptStream: not initialized."));
    }
    // A refused call must not leave a partial header in the output.
    EXPECT_TRUE(file.isEmpty());
}

TEST(AESCrypt, Pbkdf2MatchesTheStandardVectorAndRejectsBadArguments)
{
    // RFC 7914, section 11.
    EXPECT_EQ(ToBytes(Pbkdf2HmacSha256("passwd", "salt", 1, 64)),
        Hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    for (auto [iterations, length] : { std::pair { 0, 32 }, { -1, 32 }, { 1, 0 } }) {
        try {
            Pbkdf2HmacSha256("pw", "salt", iterations, length);
            ADD_FAILURE() << iterations << " " << length;
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Pbkdf2HmacSha256: invalid argument."));
        }
    }
}

TEST(AESCrypt, HelpersFollowTheirRules)
{
    // The setting is a global shared with other tests, so it is put back after the loop. The
    // checks in between are non-fatal, so a failed one does not skip that.
    const int saved = FileCryptVersion;
    struct Case
    {
        int setting, current, expected;
    };
    // The result is the higher of the setting and the file's current version: a version 2 file
    // stays at 2 even with the setting at 1.
    for (const Case &c : { Case { 1, 0, 1 }, { 1, 1, 1 }, { 1, 2, 2 }, { 2, 0, 2 }, { 2, 1, 2 } }) {
        FileCryptVersion = c.setting;
        EXPECT_EQ(SelectFileCryptVersion(c.current), c.expected) << c.setting << " " << c.current;
    }
    FileCryptVersion = saved;

    const unsigned char a[] = { 1, 2, 3 }, b[] = { 1, 2, 4 };
    EXPECT_TRUE(ConstantTimeEquals(a, 3, a, 3));
    EXPECT_FALSE(ConstantTimeEquals(a, 3, b, 3));
    // Both arguments point to the same bytes, so only the length can make the result false.
    EXPECT_FALSE(ConstantTimeEquals(a, 2, a, 3));
}
