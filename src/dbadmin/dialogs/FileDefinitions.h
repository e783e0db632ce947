#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

// The definitions of file databases, without widgets. Both need the file on
// OK and propose the file's name.
class TFileDefinition : public TDefinitionFrame
{
public:
    TFileDefinition();

    // The path after its last "/" or "\".
    QString DatabaseName() const override;
    bool DatabaseMissing() const override { return txDatabase.sText.isEmpty(); }

    TEditState txDatabase;

protected:
    void SetDefaults() override;
};

// SQLite: the encryption controls stay hidden until revealed (or a stored
// algorithm shows them); the client library is kept but never shown.
class TSQLiteDefinition : public TFileDefinition
{
public:
    TSQLiteDefinition();

    QString MakeConnectionString(bool bForcePassword) const override;
    // Shift, Ctrl and Alt held while clicking the page.
    void RevealEncryption() { EncryptionControls.bVisible = true; }

    TCheckState ckCreateForce;
    TListState cmbEncryptAlgorithm;
    // The algorithm list, the password and the save box, with their labels.
    TControlState EncryptionControls;
    TCheckState ckEnableLoadExtension;
    TEditState txClientLibrary;

protected:
    void LoadDefinition(const QStringList &List) override;
};

class TAccessDefinition : public TFileDefinition
{
public:
    QString MakeConnectionString(bool bForcePassword) const override;

    TEditState txUserName;

protected:
    void LoadDefinition(const QStringList &List) override;
};
