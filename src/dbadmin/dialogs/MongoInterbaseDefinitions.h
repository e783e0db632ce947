#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

// The MongoDB definition without widgets: server, port, database, user and
// password, the shared production, colour and description rows and the SSH
// tunnel. OK needs a database.
class TMongoDBDefinition : public TDefinitionFrame
{
public:
    TMongoDBDefinition();

    QString MakeConnectionString(bool bForcePassword) const override;
    // [SSH host(SSH)/]host/database
    QString DatabaseName() const override;
    bool DatabaseMissing() const override { return txDatabase.sText.isEmpty(); }

    TEditState txHostname;
    TEditState txPort;
    TEditState txDatabase;
    TEditState txUserName;

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;
};

// The InterBase and Firebird definition without widgets: the server and the
// database path or alias, the character set and the client library; no
// tunnel. OK needs a database.
class TInterbaseDefinition : public TDefinitionFrame
{
public:
    TInterbaseDefinition();

    QString MakeConnectionString(bool bForcePassword) const override;
    // server/the database after its last "\" (a path with "/" only, or an
    // alias, stands whole).
    QString DatabaseName() const override;
    bool DatabaseMissing() const override { return cmbDatabase.sText.isEmpty(); }

    TEditState txServerName;
    TEditState txPort;
    TListState cmbDatabase;
    TEditState txUserName;
    TListState cmbCharset;
    TEditState txClientLibrary;
    // Hidden; written back as it was read.
    TCheckState ckUseUnicode;

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;
};
