#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

// The PostgreSQL and Amazon Redshift definition without widgets: the
// "基本", "SSL" and "その他" pages, the Internal and the legacy dbExpress form.
class TPostgreSQLDefinition : public TDefinitionFrame
{
public:
    TPostgreSQLDefinition();

    QString MakeConnectionString(bool bForcePassword) const override;
    QString MakeConnectionString_Internal(bool bForcePassword) const;
    QString MakeConnectionString_dbExpress(bool bForcePassword) const;
    // [SSH host(SSH)/]host/database
    QString DatabaseName() const override;
    // Sets the search path to the initial schema, when one is given.
    TProbeWork TestWork() const override;
    // The server's schemas.
    TProbeWork InitialSchemaListWork() const override;

    bool IsDBX() const { return m_bIsDBX; }

    TEditState txHostname;
    TEditState txPort;
    TEditState txDatabase;
    TEditState txUserName;
    TListState cmbProtocolVersion;
    TCheckState ckUseIPv6;
    TCheckState rbDBTypePostgreSQL;
    TCheckState rbDBTypeRedshift;
    TListState cmbSSLMode;
    TSSLFiles m_SSL;
    TListState cmbForceEncoding;
    TCheckState ckLooseEncoding;

    void ChooseDBTypePostgreSQL();
    void ChooseDBTypeRedshift();
    void rbDBTypePostgreSQLClick();
    void rbDBTypeRedshiftClick();
    void txHostnameChange() override { cmbInitialSchemaName.Clear(); }
    void txDatabaseChange() override { cmbInitialSchemaName.Clear(); }
    void txUserNameChange() override { cmbInitialSchemaName.Clear(); }
    void txPasswordChange() override { cmbInitialSchemaName.Clear(); }

    // The SSLMode values of the list's items.
    static const QStringList &SSLModeValues();

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;

private:
    void LoadSSLMode(const QStringList &List);

    bool m_bIsDBX = false;
};
