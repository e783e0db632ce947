/*
 * Checks that the key material for secrets is created at the settings root by the first encryption
 * and found again by a second store. The same Env serves both, so the stored material is what
 * links them.
 */
#include "SettingsFixture.h"
#include "settings/SettingsCrypt.h"

// The key material at the settings root, read and written through the store.
TEST_F(SettingsTest, SecretKeyMaterialLivesAtTheSettingsRoot)
{
    TCryptEnvironment Env;
    Env.bUseInstallKey2 = true;
    Env.sLogonName = QStringLiteral("alice");
    Env.sMachineIdentity = QStringLiteral("0f3c9d4e2b8a4c1e9d7f6a5b4c3d2e1f");
    Env.sProtectionKeyFile = m_Dir.filePath(QStringLiteral("dataprotection.key"));
    auto Open = [] {
        return TSettingsCryptKeyStore(CreateSettings(Root()));
    };

    TSettingsCryptKeyStore First = Open();
    const QString sValue = TCrypt(First, Env).Encrypt(QStringLiteral("sk-secret"), cmRijndaelCTR_HMAC);

    const auto pRoot = CreateSettings(Root());
    EXPECT_EQ(pRoot->GetDataType(QStringLiteral("InstallKey")), rdBinary);
    // Compares kind and size alone, not the content of the key.
    EXPECT_EQ(pRoot->GetDataSize(QStringLiteral("InstallKey")), 56);
    EXPECT_TRUE(pRoot->ReadString(QStringLiteral("InstallKey2")).startsWith(QStringLiteral("DPAPI:")));
    // Nothing has been closed explicitly by now, so the store must write the key out by itself.
    EXPECT_TRUE(FreshView()->Value(NormalizeKeyPath(Root()), QStringLiteral("InstallKey")).has_value())
        << "the key material must be on disk before any secret uses it";

    // A separate store object has to load the existing material; newly made keys could not decrypt
    // sValue.
    TSettingsCryptKeyStore Second = Open();
    EXPECT_EQ(TCrypt(Second, Env).Decrypt(sValue), QStringLiteral("sk-secret"));
    EXPECT_FALSE(StoreText().contains("sk-secret"));
}
