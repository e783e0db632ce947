/*
 * Checks TCrypt, which encrypts short texts with keys kept in a TCryptKeyStore and tied to the
 * environment it is given. The tests use a store in memory and an environment whose protection key
 * file lies in a temporary directory. A TCrypt loads or creates its keys on construction, so
 * building a second one on the same store stands for a restart of the program. Changing the store,
 * the environment or the key file between the two shows which values can still be read.
 */
#include "core/Crypt.h"
#include "core/VelqError.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

namespace {

// Key material held in memory: strings and binary values by name.
class TMemoryKeyStore : public TCryptKeyStore
{
public:
    explicit TMemoryKeyStore(bool bPortable = false)
        : m_bPortable(bPortable)
    {
    }

    bool IsPortable() const override { return m_bPortable; }
    bool ValueExists(const QString &sName) override { return m_Values.contains(sName); }
    // A missing name gives a default variant, which holds an empty string, so the answer is false
    // and not an exception. The two read methods below do throw when the value is of the other
    // kind, so callers must ask here first.
    bool IsBinaryValue(const QString &sName) override
    {
        return std::holds_alternative<QByteArray>(m_Values.value(sName));
    }
    QString ReadString(const QString &sName) override { return std::get<QString>(m_Values.value(sName)); }
    QByteArray ReadBinaryData(const QString &sName) override { return std::get<QByteArray>(m_Values.value(sName)); }
    void WriteString(const QString &sName, const QString &sValue) override { m_Values[sName] = sValue; }
    void WriteBinaryData(const QString &sName, const QByteArray &Data) override { m_Values[sName] = Data; }
    // Throws on request, as a store does when its settings could not be saved.
    void Close() override
    {
        if (m_bFailClose)
            throw EVelqError(QStringLiteral("settings were not written"));
    }

    bool m_bFailClose = false;
    QMap<QString, std::variant<QString, QByteArray>> m_Values;

private:
    bool m_bPortable;
};

class CryptTest : public ::testing::Test
{
protected:
    // Gives the same user, machine and key file path on each call within a test, so two TCrypt
    // objects on one store derive the same keys unless the test changes a field. OnLog writes into
    // the fixture's list.
    TCryptEnvironment Environment(bool bUseInstallKey2 = false)
    {
        TCryptEnvironment env;
        env.bUseInstallKey2 = bUseInstallKey2;
        env.sLogonName = QStringLiteral("alice");
        env.sMachineIdentity = QStringLiteral("0f3c9d4e2b8a4c1e9d7f6a5b4c3d2e1f");
        env.sProtectionKeyFile = m_Dir.filePath(QStringLiteral("dovrakel/dataprotection.key"));
        env.OnLog = [this](const QString &s) {
            m_ssLog << s;
        };
        return env;
    }

    // The prefix keeps a successful decryption from ever matching the expected error text.
    QString DecryptError(const TCrypt &crypt, const QString &sValue)
    {
        try {
            return QStringLiteral("decrypted: ") + crypt.Decrypt(sValue);
        } catch (const EVelqError &e) {
            return e.Message();
        }
    }

    QTemporaryDir m_Dir;
    TMemoryKeyStore m_Store;
    QStringList m_ssLog;
};

const QString kFailed = QStringLiteral("暗号の復号化に失敗しました。");

} // namespace

TEST_F(CryptTest, EveryModeRoundTripsAndNamesItself)
{
    const TCrypt crypt(m_Store, Environment());
    const QString texts[] = { QString(), QStringLiteral("a,b"), QStringLiteral("日本語"),
        QStringLiteral("\uFEFFpassword with a leading BOM, 0123456789abcdef!") };
    for (int mode = cmBlowfishCFB_NoIV; mode <= cmRijndaelCTR_HMAC; ++mode) {
        // Two upper-case hexadecimal digits follow an asterisk, so mode 11 is written *0B. The
        // backslash escapes the asterisk for the regular expression. Mode 0 has no prefix and is
        // plain lower-case hexadecimal.
        const QString prefix = QStringLiteral("\\*%1").arg(mode, 2, 16, QLatin1Char('0')).toUpper();
        const QRegularExpression form(
            mode == 0 ? QStringLiteral("^[0-9a-f]+$") : QStringLiteral("^%1[A-Za-z0-9+/]+=*$").arg(prefix));
        for (const QString &text : texts) {
            const QString first = crypt.Encrypt(text, TCryptMode(mode));
            const QString second = crypt.Encrypt(text, TCryptMode(mode));
            EXPECT_TRUE(form.match(first).hasMatch()) << mode << " " << first.toStdString();
            // The same text must encrypt differently each time in every mode, mode 0 included.
            EXPECT_NE(first, second) << mode;
            EXPECT_EQ(crypt.Decrypt(first), text) << mode;
            EXPECT_EQ(crypt.Decrypt(second), text) << mode;
        }
    }
}

TEST_F(CryptTest, DefaultModeIsAuthenticatedAndHigherModesReadAsIt)
{
    const TCrypt crypt(m_Store, Environment());
    const QString value = crypt.Encrypt(QStringLiteral("secret"));
    ASSERT_TRUE(value.startsWith(QStringLiteral("*0B")));
    // Replaces the three characters of the prefix only; the unknown mode 0F is read like the
    // default one.
    EXPECT_EQ(crypt.Decrypt(QStringLiteral("*0F") + value.mid(3)), QStringLiteral("secret"));
}

TEST_F(CryptTest, DamagedValuesFailWithTheOneMessage)
{
    const TCrypt crypt(m_Store, Environment());
    const QString ctr = crypt.Encrypt(QStringLiteral("secret"), cmRijndaelCTR_HMAC);
    const QString cbc = crypt.Encrypt(QStringLiteral("secret"), cmRijndaelCBC);
    const QString cfb = crypt.Encrypt(QStringLiteral("secret"), cmBlowfishCFB_NoIV);
    // Exchanges one character for a different Base64 letter, so the text stays well formed and
    // only the data changes.
    auto changed = [](QString s, qsizetype i) {
        s[i] = s[i] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        return s;
    };
    // The cases mix changed data, bad prefixes, invalid Base64, texts cut short, an odd number of
    // hexadecimal digits and an empty string. The 48 bytes of x decode properly but carry no
    // matching HMAC. One common message means the caller learns nothing about which check failed.
    const QString cases[] = {
        changed(ctr, 10),
        changed(ctr, ctr.size() - 5),
        QStringLiteral("*0G") + ctr.mid(3), // not a hexadecimal prefix
        QStringLiteral("*x"),
        QStringLiteral("*0B") + QString::fromLatin1(QByteArray(48, 'x').toBase64()),
        QStringLiteral("*0B%%%"),
        ctr.left(ctr.size() - 4),
        cbc.left(5),
        QStringLiteral("*07") + cbc.mid(3, 12) + QStringLiteral("===="),
        cfb.left(cfb.size() - 1),
        QStringLiteral("zz") + cfb,
        QString(),
    };
    for (const QString &value : cases)
        EXPECT_EQ(DecryptError(crypt, value), kFailed) << value.toStdString();
}

TEST_F(CryptTest, KeyMaterialIsCreatedOnceAndBindsTheInstallation)
{
    // Constructing the first TCrypt on an empty store creates the 56-byte InstallKey; the second
    // key is not created unless the environment asks for it.
    const QString value = TCrypt(m_Store, Environment()).Encrypt(QStringLiteral("pw"));
    ASSERT_TRUE(m_Store.IsBinaryValue(QStringLiteral("InstallKey")));
    EXPECT_EQ(m_Store.ReadBinaryData(QStringLiteral("InstallKey")).size(), 56);
    EXPECT_FALSE(m_Store.ValueExists(QStringLiteral("InstallKey2")));
    EXPECT_EQ(TCrypt(m_Store, Environment()).Decrypt(value), QStringLiteral("pw"));

    // An empty store makes the next TCrypt generate a key of its own, which cannot open the value.
    TMemoryKeyStore otherInstall;
    EXPECT_EQ(DecryptError(TCrypt(otherInstall, Environment()), value), kFailed);

    // The user and the machine are part of the key in registry mode only.
    TCryptEnvironment otherUser = Environment();
    otherUser.sLogonName = QStringLiteral("bob");
    TCryptEnvironment otherMachine = Environment();
    otherMachine.sMachineIdentity.clear();
    for (const TCryptEnvironment &env : { otherUser, otherMachine }) {
        const TCrypt other(m_Store, env);
        EXPECT_EQ(DecryptError(other, value), kFailed);
        // Short values too: no mode may leave one block's worth open.
        const TCrypt same(m_Store, Environment());
        // The mode with an HMAC is left out here because the value above already covers it.
        for (int mode = cmBlowfishCFB_NoIV; mode < cmRijndaelCTR_HMAC; ++mode) {
            // A wrong key gives random-looking bytes that could pass a weak check by chance, so
            // each mode is tried with 20 fresh values.
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(DecryptError(other, same.Encrypt(QStringLiteral("pw"), TCryptMode(mode))), kFailed) << mode;
        }
    }
    TMemoryKeyStore portable(true);
    const QString portableValue = TCrypt(portable, Environment()).Encrypt(QStringLiteral("pw"));
    // The other user can read the value because a portable store leaves the logon name out of the
    // key.
    EXPECT_EQ(TCrypt(portable, otherUser).Decrypt(portableValue), QStringLiteral("pw"));
}

TEST_F(CryptTest, SecondKeySetTakesOverWithoutLosingOlderValues)
{
    // Encrypted before a second key exists, so it belongs to key set 1.
    const QString set1Value = TCrypt(m_Store, Environment(false)).Encrypt(QStringLiteral("one"));

    const TCrypt withKey2(m_Store, Environment(true));
    ASSERT_TRUE(withKey2.HasKeySet2());
    EXPECT_TRUE(m_Store.ReadString(QStringLiteral("InstallKey2")).startsWith(QStringLiteral("DPAPI:")));
    EXPECT_EQ(withKey2.Decrypt(set1Value), QStringLiteral("one"));
    const QString set2Value = withKey2.Encrypt(QStringLiteral("two"));

    // Key set 2 is loaded whenever it exists, and only it opens its values.
    const TCrypt switchedOff(m_Store, Environment(false));
    EXPECT_TRUE(switchedOff.HasKeySet2());
    EXPECT_EQ(switchedOff.Decrypt(set2Value), QStringLiteral("two"));
    // With the second key gone the value no longer opens, which proves that it was encrypted with
    // key set 2 and not with the first.
    m_Store.m_Values.remove(QStringLiteral("InstallKey2"));
    EXPECT_EQ(DecryptError(TCrypt(m_Store, Environment(false)), set2Value), kFailed);
    EXPECT_TRUE(m_ssLog.isEmpty()) << m_ssLog.join('\n').toStdString();
}

TEST_F(CryptTest, UnreadableSecondKeyIsKeptAsideOnlyWhenItIsInUse)
{
    // Creates both the second key and the key file that protects it; the latter lies in m_Dir and
    // is removed below.
    const TCrypt created(m_Store, Environment(true));
    const QString protectedKey = m_Store.ReadString(QStringLiteral("InstallKey2"));
    // Another user's profile: the per-user key that protected it is not there.
    QDir(m_Dir.path()).removeRecursively();

    const TCrypt off(m_Store, Environment(false));
    EXPECT_FALSE(off.HasKeySet2());
    EXPECT_EQ(m_ssLog, QStringList { QStringLiteral("InstallKey2 could not be unprotected by DPAPI.") });
    // With the second key switched off, the unreadable text is left where it is, so it can still
    // be opened if its protection key returns.
    EXPECT_EQ(m_Store.ReadString(QStringLiteral("InstallKey2")), protectedKey);
    EXPECT_FALSE(m_Store.ValueExists(QStringLiteral("InstallKey2_Unreadable")));

    m_ssLog.clear();
    const TCrypt on(m_Store, Environment(true));
    EXPECT_TRUE(on.HasKeySet2());
    EXPECT_EQ(m_ssLog,
        QStringList { QStringLiteral("InstallKey2 could not be unprotected by DPAPI. A new key is generated.") });
    // The old text moves to another name before the new key takes its place, so nothing is
    // overwritten for good.
    EXPECT_EQ(m_Store.ReadString(QStringLiteral("InstallKey2_Unreadable")), protectedKey);
    const QString renewed = m_Store.ReadString(QStringLiteral("InstallKey2"));
    EXPECT_TRUE(renewed.startsWith(QStringLiteral("DPAPI:")));
    EXPECT_NE(renewed, protectedKey);
}

TEST_F(CryptTest, SecondKeyIsStoredPlainWhereProtectionIsUnavailable)
{
    TCryptEnvironment env = Environment(true);
    // /dev/null is not a directory, so no key file can be created below it, whatever rights the
    // test runs with.
    env.sProtectionKeyFile = QStringLiteral("/dev/null/dataprotection.key");
    const QString value = TCrypt(m_Store, env).Encrypt(QStringLiteral("pw"));
    EXPECT_EQ(m_ssLog,
        QStringList {
            QStringLiteral("DPAPI (CryptProtectData) is not available. InstallKey2 is saved without protection.") });
    // The unprotected key is stored as a binary value and the protected one as a string with a
    // prefix, which is how the two forms are told apart on loading.
    ASSERT_TRUE(m_Store.IsBinaryValue(QStringLiteral("InstallKey2")));
    EXPECT_EQ(m_Store.ReadBinaryData(QStringLiteral("InstallKey2")).size(), 32);

    // Once protection works, the plain key is stored protected again.
    const TCrypt later(m_Store, Environment(true));
    EXPECT_EQ(later.Decrypt(value), QStringLiteral("pw"));
    EXPECT_TRUE(m_Store.ReadString(QStringLiteral("InstallKey2")).startsWith(QStringLiteral("DPAPI:")));

    TMemoryKeyStore portable(true);
    const TCrypt portableCrypt(portable, Environment(true));
    // A portable store keeps the key unprotected even though protection works here and nothing is
    // wrong with the key file path.
    EXPECT_EQ(portable.ReadBinaryData(QStringLiteral("InstallKey2")).size(), 32);
}

TEST_F(CryptTest, KeyMaterialThatIsDamagedOrUnsavedStopsCreation)
{
    // 10 bytes instead of the expected 56. The damaged key must stay in the store, because a
    // silent replacement would make all values encrypted earlier unreadable.
    m_Store.WriteBinaryData(QStringLiteral("InstallKey"), QByteArray(10, 'x'));
    EXPECT_THROW(TCrypt(m_Store, Environment()), EVelqError);
    EXPECT_EQ(m_Store.ReadBinaryData(QStringLiteral("InstallKey")), QByteArray(10, 'x'));

    // A key that could not be saved must never encrypt anything.
    TMemoryKeyStore unwritable;
    unwritable.m_bFailClose = true;
    // The constructor closes the store after creating a key and lets its error out, so no object
    // exists that could encrypt with a key lost on the next start.
    EXPECT_THROW(TCrypt(unwritable, Environment()), EVelqError);
}
