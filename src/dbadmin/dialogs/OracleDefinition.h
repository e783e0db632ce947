#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

#include <functional>

// The Oracle definition without widgets: the direct connection (host, port,
// service name or SID) and the client connection (TNS name or connect
// string through the installed client library), roles, the initial schema,
// the SSH tunnel (direct connection only), the Internal and the legacy
// dbExpress form.
class TOracleDefinition : public TDefinitionFrame
{
public:
    TOracleDefinition();

    QString MakeConnectionString(bool bForcePassword) const override;
    QString MakeConnectionString_Internal(bool bForcePassword) const;
    QString MakeConnectionString_dbExpress(bool bForcePassword) const;
    // Client: the TNS text; direct: [SSH host(SSH)/]host/service(Direct).
    QString DatabaseName() const override;
    // Makes the initial schema the session's CURRENT_SCHEMA, when one is
    // given.
    TProbeWork TestWork() const override;
    // The server's schemas.
    TProbeWork InitialSchemaListWork() const override;

    // The client library as the system's loader would find it: libclntsh.so
    // in $ORACLE_HOME/lib, then in the LD_LIBRARY_PATH entries in order; the
    // full path of the first x86-64 ELF file, or empty.
    static QString DetectOCIFileName();
    // The same search over the given folders.
    static QString DetectOCIFileName(const QStringList &ssFolders);
    // Asked while loading; tests put a stand-in here.
    std::function<QString()> OnDetectOCIFileName = [] {
        return DetectOCIFileName();
    };

    bool IsDBX() const { return m_bIsDBX; }
    bool IsDirect() const { return rbDirectConnect.bChecked; }

    TCheckState rbDirectConnect;
    TCheckState rbOCIConnect;
    TControlState lbHostname;
    TEditState txHostname;
    TControlState lbPort;
    TEditState txPort;
    TLabelState lbServiceName;
    TEditState txServiceName;
    TControlState lbTnsName;
    TEditState txTnsName;
    TEditState txUserName;
    TCheckState ckUseIPv6;
    TControlState lbOCI_IPv6_Message;
    // Shown when no client library was found.
    TControlState lbOciNotFound;
    TListState cmbRoleName;
    TCheckState ckUsingSID;
    // Hidden and disabled; written by the legacy form only.
    TCheckState ckUseUnicode;
    TCheckState ckUseUnicodeMetaData;

    void ChooseDirectConnect();
    void ChooseOCIConnect();
    void SetUsingSID(bool bChecked);
    void rbDirectConnectClick();
    void rbOCIConnectClick();
    void ckUsingSIDClick();
    // Everything that takes part in the login asks the server again.
    void txHostnameChange() override { cmbInitialSchemaName.Clear(); }
    void txPortChange() override { cmbInitialSchemaName.Clear(); }
    void txDatabaseChange() override { cmbInitialSchemaName.Clear(); }
    void txTnsNameChange() { cmbInitialSchemaName.Clear(); }
    void txUserNameChange() override { cmbInitialSchemaName.Clear(); }
    void txPasswordChange() override { cmbInitialSchemaName.Clear(); }
    void txSSHHostNameChange() override { cmbInitialSchemaName.Clear(); }
    void txSSHPortChange() override { cmbInitialSchemaName.Clear(); }
    void txSSHUserNameChange() override { cmbInitialSchemaName.Clear(); }

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;
    void SettingEnables() override;

private:
    void LoadLegacy(const QStringList &List);
    void LoadInternal(const QStringList &List);
    // The service box and the SID box from a service part ("SN=" + name,
    // or a SID).
    void LoadServicePart(const QString &sPart);
    void LoadRole(const QStringList &List);
    // "SN=" + service name, or the SID as typed.
    QString ServicePart() const;
    // Searches the client library; without one, a new definition turns to
    // the direct connection and the warning shows.
    void ApplyClientSearch(bool bNewDefinition);

    bool m_bIsDBX = false;
};
