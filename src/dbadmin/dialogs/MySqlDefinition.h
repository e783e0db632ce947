#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

// The MySQL and MariaDB definition without widgets: the database picked
// from the server's list, character set and Unicode switches, compression,
// TLS, the Internal and the legacy dbExpress form.
class TMySqlDefinition : public TDefinitionFrame
{
public:
    TMySqlDefinition();

    QString MakeConnectionString(bool bForcePassword) const override;
    QString MakeConnectionString_Internal(bool bForcePassword) const;
    QString MakeConnectionString_dbExpress(bool bForcePassword) const;
    // [SSH host(SSH)/]host/database
    QString DatabaseName() const override;
    bool DatabaseMissing() const override { return cmbDatabase.sText.isEmpty(); }
    // With TLS on, the cipher the session uses.
    TProbeWork TestWork() const override;
    QString TestSuccessText(const TProbeResult &Result) const override;
    // The server's databases ("show databases").
    static TProbeWork DatabaseListWork();
    // Entering the database box: true when the list is to be fetched now
    // (it must be rebuilt and host and user are given); the need is then
    // taken as met.
    bool TakeDatabaseListRebuild();

    bool IsDBX() const { return m_bIsDBX; }
    bool RebuildDatabaseList() const { return m_bRebuildDatabaseList; }

    TEditState txHostname;
    TEditState txPort;
    TServerListState cmbDatabase;
    TEditState txUserName;
    TListState cmbCharset;
    TCheckState ckUseIPv6;
    TCheckState ckCompress;
    TCheckState ckEnableSSL;
    TSSLFiles m_SSL;
    TCheckState ckUseUnicode;
    TCheckState ckUseUnicodeMetaData;

    // Both Unicode boxes follow the character set.
    void cmbCharsetChange();
    void ckUseSSHClick() override;
    void txHostnameChange() override { DatabaseTriggered(true); }
    void txPortChange() override { DatabaseTriggered(true); }
    void txUserNameChange() override { DatabaseTriggered(true); }
    void txPasswordChange() override { DatabaseTriggered(true); }
    void txSSHHostNameChange() override { DatabaseTriggered(false); }
    void txSSHPortChange() override { DatabaseTriggered(false); }
    void txSSHUserNameChange() override { DatabaseTriggered(false); }

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;

private:
    void DatabaseTriggered(bool bRebuild);

    bool m_bIsDBX = false;
    bool m_bRebuildDatabaseList = true;
};
