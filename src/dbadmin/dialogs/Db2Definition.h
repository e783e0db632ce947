#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

// The Db2 definition without widgets: server, port, database, user and
// password, the initial schema, the command, the shared rows and the SSH
// tunnel. OK needs a database.
class TDb2Definition : public TDefinitionFrame
{
public:
    TDb2Definition();

    QString MakeConnectionString(bool bForcePassword) const override;
    // [SSH host(SSH)/]host/database
    QString DatabaseName() const override;
    bool DatabaseMissing() const override { return cmbDatabase.sText.isEmpty(); }
    // Makes the initial schema the CURRENT SCHEMA, when one is given.
    TProbeWork TestWork() const override;
    // The server's schemas.
    TProbeWork InitialSchemaListWork() const override;

    TEditState txServerName;
    TEditState txPort;
    // Editable; nothing fills its list.
    TListState cmbDatabase;
    TEditState txUserName;

    // The server, port and user reach both lists; the database only the
    // schemas; the tunnel only the databases. The password reaches none.
    void txHostnameChange() override { ClearLists(true); }
    void txPortChange() override { ClearLists(true); }
    void txUserNameChange() override { ClearLists(true); }
    void txDatabaseChange() override { cmbInitialSchemaName.Clear(); }
    void txSSHHostNameChange() override { cmbDatabase.ssItems.clear(); }
    void txSSHPortChange() override { cmbDatabase.ssItems.clear(); }
    void txSSHUserNameChange() override { cmbDatabase.ssItems.clear(); }
    void ckUseSSHClick() override;

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;

private:
    void ClearLists(bool bSchemas);
};
