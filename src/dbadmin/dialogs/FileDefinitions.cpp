/*
 * Turns the stored connection string of a SQLite or Access file into dialog state and back.
 * LoadDefinition fills the fields from name=value items, and MakeConnectionString builds such a
 * list from the fields and joins it into one string, so a key must be spelled alike in both
 * methods of a class to survive the round trip. The shared base holds the path field, derives the
 * proposed name from it and resets the common fields.
 */
#include "dbadmin/dialogs/FileDefinitions.h"

#include "db/connection/ConnectionString.h"

// ---- TFileDefinition

TFileDefinition::TFileDefinition()
    : TDefinitionFrame({})
{
}

QString TFileDefinition::DatabaseName() const
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger result is the last one of
    // either kind. "C:\data/a.db" gives max(7, 2) = 7 and the name "a.db"; with neither, -1 + 1 =
    // 0 takes the whole text.
    const qsizetype nSlash = std::max(txDatabase.sText.lastIndexOf(u'/'), txDatabase.sText.lastIndexOf(u'\\'));
    return txDatabase.sText.mid(nSlash + 1);
}

void TFileDefinition::SetDefaults()
{
    // Only colour and description are reset; the path, the password and the other fields keep what
    // they hold.
    m_Color = clNone;
    txDescription.sText.clear();
}

// ---- TSQLiteDefinition

TSQLiteDefinition::TSQLiteDefinition()
{
    // Index 0 has to stay the entry for no encryption, as loading falls back to it and writing
    // skips it. The other texts are stored as they stand, so rewording one would make existing
    // definitions load as unencrypted.
    cmbEncryptAlgorithm.ssItems = { QStringLiteral("(暗号化しない)"), QStringLiteral("TripleDES"),
        QStringLiteral("Blowfish"), QStringLiteral("AES128"), QStringLiteral("AES192"), QStringLiteral("AES256"),
        QStringLiteral("Cast128"), QStringLiteral("RC4") };
    cmbEncryptAlgorithm.nItemIndex = 0;
    EncryptionControls.bVisible = false;
    txClientLibrary.bVisible = false;
}

void TSQLiteDefinition::LoadDefinition(const QStringList &List)
{
    txDatabase.sText = ValueOfName(List, QStringLiteral("Database"));
    ckCreateForce.bChecked = IsTrue(ValueOfName(List, QStringLiteral("CreateForce")));
    cmbEncryptAlgorithm.nItemIndex = 0;
    if (IndexOfName(List, QStringLiteral("EncryptAlgorithm")) >= 0) {
        // An algorithm the list does not know selects no encryption.
        cmbEncryptAlgorithm.nItemIndex
            = std::max<int>(0, int(cmbEncryptAlgorithm.ssItems.indexOf(ValueOfName(List, QStringLiteral("EncryptAlgorithm")))));
        // The key alone reveals the controls, even when its value is unknown and the index fell
        // back to 0. Loading another definition does not hide them again.
        RevealEncryption();
    }
    txPassword.sText = ValueOfName(List, QStringLiteral("Password"));
    ckSavePassword.bChecked = IsTrue(ValueOfName(List, QStringLiteral("SavePassword")));
    LoadProductionColorDescription(List);
    ckEnableLoadExtension.bChecked = IsTrue(ValueOfName(List, QStringLiteral("EnableLoadExtension")));
    txClientLibrary.sText = ValueOfName(List, QStringLiteral("ClientLibrary"));
}

QString TSQLiteDefinition::MakeConnectionString(bool bForcePassword) const
{
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("Internal"));
    Put(list, QStringLiteral("ProviderName"), QStringLiteral("SQLite"));
    Put(list, QStringLiteral("Database"), txDatabase.sText);
    if (ckCreateForce.bChecked)
        Put(list, QStringLiteral("CreateForce"), QStringLiteral("True"));
    // Neither index 0 nor -1 writes the key, so such a definition does not reveal the encryption
    // controls when it is loaded.
    if (cmbEncryptAlgorithm.nItemIndex > 0)
        Put(list, QStringLiteral("EncryptAlgorithm"), cmbEncryptAlgorithm.ssItems.value(cmbEncryptAlgorithm.nItemIndex));
    if (ckSavePassword.bChecked)
        Put(list, QStringLiteral("SavePassword"), QStringLiteral("True"));
    // A forced password goes into the string without SavePassword, so the box's state is not
    // changed by forcing.
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    WriteProductionColor(list);
    Put(list, QStringLiteral("ClientLibrary"), txClientLibrary.sText);
    if (ckEnableLoadExtension.bChecked)
        Put(list, QStringLiteral("EnableLoadExtension"), QStringLiteral("True"));
    Put(list, QStringLiteral("__Description"), txDescription.sText);
    return StringsToConnectionString(list);
}

// ---- TAccessDefinition

void TAccessDefinition::LoadDefinition(const QStringList &List)
{
    txDatabase.sText = ValueOfName(List, QStringLiteral("Database"));
    txUserName.sText = ValueOfName(List, QStringLiteral("UserName"));
    txPassword.sText = ValueOfName(List, QStringLiteral("Password"));
    ckSavePassword.bChecked = IsTrue(ValueOfName(List, QStringLiteral("SavePassword")));
    LoadProductionColorDescription(List);
}

QString TAccessDefinition::MakeConnectionString(bool bForcePassword) const
{
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("Internal"));
    Put(list, QStringLiteral("ProviderName"), QStringLiteral("Access"));
    Put(list, QStringLiteral("Database"), txDatabase.sText);
    Put(list, QStringLiteral("UserName"), txUserName.sText);
    // Written for both states, while the SQLite form leaves the key out when the box is off.
    Put(list, QStringLiteral("SavePassword"), BoolText(ckSavePassword.bChecked));
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    WriteProductionColorDescription(list);
    return StringsToConnectionString(list);
}
