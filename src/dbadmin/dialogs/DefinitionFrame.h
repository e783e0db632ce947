#pragma once

#include "core/Colors.h"
#include "dbadmin/dialogs/DefinitionControls.h"

#include <QString>
#include <QStringList>

#include <functional>

class TKqExConnection;

// The attention colour a production database is marked with ($000028FF).
inline constexpr TColor kProductionColor = 0x000028FF;

// What a check run on the server answers to the dialog.
struct TProbeResult
{
    bool bConnected = false;
    // The connect's failure, when it did not connect.
    QString sError;
    // A step after the connect (the initial schema) failed with sStepError.
    bool bStepFailed = false;
    QString sStepError;
    // Rows a list fetch or a test asked for (first column).
    QStringList ssValues;
};

// What runs on the worker once the check's connection is open; a failure it
// raises is the step's failure.
using TProbeWork = std::function<void(TKqExConnection &Connection, TProbeResult &Result)>;

// A list the dialog fetches from the server (schemas, databases). A trigger
// (a changed host, user, ...) empties it, and an answer the trigger
// overtook is dropped, so the list never fills twice.
class TServerListState : public TListState
{
public:
    // True when a fetch may start now: none runs. Marks one as running and
    // gives its generation.
    bool BeginFetch(quint64 &nGeneration);
    // The answer of a fetch: the rows become the items unless a trigger
    // overtook it. True when taken.
    bool EndFetch(quint64 nGeneration, const QStringList &ssRows);
    // Empties the items; a fetch running now is overtaken.
    void Clear();
    bool Fetching() const { return m_bFetching; }

private:
    quint64 m_nGeneration = 0;
    bool m_bFetching = false;
};

// The certificate files and checks of the page "SSL" (PostgreSQL, MySQL).
struct TSSLFiles
{
    TSSLFiles() { txSSLCipherList.bVisible = false; }

    TEditState txSSLCACert;
    TEditState txSSLCert;
    TEditState txSSLKey;
    // Hidden, but kept.
    TEditState txSSLCipherList;
    TCheckState ckSSLIgnoreServerCertificateValidity;
    TCheckState ckSSLIgnoreServerCertificateConstraints;
    TCheckState ckSSLTrustServerCertificate;

    void LoadPaths(const QStringList &List);
    // The three boxes from "TRUE" in any case.
    void LoadChecks(const QStringList &List);
    // SSLCACert, SSLCert, SSLCipherList, SSLKey when not empty.
    void WritePaths(QStringList &List) const;
    // "True" for each checked box.
    void WriteChecks(QStringList &List) const;
};

// Which shared groups a definition dialog has.
struct TDefinitionGroups
{
    bool bSSH = false;
    bool bOTPCommand = false;
    bool bInitialSchema = false;
    // The SSH page's IPv6 box also follows the database's IPVersion.
    bool bSSHIPv6Fallback = false;
    // The database port a tunnel forwards to when the port box is empty.
    QString sDefaultPort;
};

// The SSH keys the legacy forms carry.
enum TSSHKeySet
{
    sksInternal,
    sksLegacyWithSavePassword,
    sksLegacy,
};

// The part every definition dialog shares, without widgets: the password
// and its save box, production flag, colour and description, the SSH
// tunnel, the one-time-password command and the initial schema; loading a
// definition into them, writing them back and their enabling rules. Each
// product adds its own controls and keys.
//
// Handlers run when code changes a box just as when the user does (loading
// relies on it), and only when the state really changes.
class TDefinitionFrame
{
public:
    explicit TDefinitionFrame(TDefinitionGroups Groups);
    virtual ~TDefinitionFrame() = default;
    TDefinitionFrame(const TDefinitionFrame &) = delete;
    TDefinitionFrame &operator=(const TDefinitionFrame &) = delete;

    const TDefinitionGroups &Groups() const { return m_Groups; }

    // In: the definition to edit, empty for a new one (with passwords in
    // clear). Out: the definition Confirm built.
    const QString &ConnectionString() const { return m_sConnectionString; }
    void SetConnectionString(const QString &sValue) { m_sConnectionString = sValue; }

    // Fills the controls: the product's defaults for a new definition, else
    // the stored keys in the dialog's order; then the enabling rules.
    void Load();
    // The definition built from the controls alone, in the dialog's key
    // order. bForcePassword writes the passwords even when their save boxes
    // are off (checks run with what was typed).
    virtual QString MakeConnectionString(bool bForcePassword) const = 0;
    // The name proposed for a new definition.
    virtual QString DatabaseName() const = 0;
    // OK: raises EVelqError "データベースを指定して下さい。" when the dialog
    // needs a database and has none (the form then focuses the box);
    // otherwise stores MakeConnectionString(false).
    void Confirm();
    // The dialog needs a database and its box is empty.
    virtual bool DatabaseMissing() const { return false; }

    // The test connection: what runs after the connect, and the message a
    // good test shows.
    virtual TProbeWork TestWork() const;
    virtual QString TestSuccessText(const TProbeResult &Result) const;
    // Shows the outcome of a test: the success message, the initial-schema
    // failure, or the SQL error dialog for a failed connect.
    void ReportTest(const TProbeResult &Result) const;
    // What fills the initial-schema list on the server (none without one).
    virtual TProbeWork InitialSchemaListWork() const { return {}; }

    // ---- Common controls
    TEditState txPassword;
    TCheckState ckSavePassword;
    TCheckState ckProductionDB;
    // clNone: "(None)".
    TColor m_Color = clNone;
    TEditState txDescription;
    TEditState txOTPCommand;
    TServerListState cmbInitialSchemaName;

    // ---- SSH tunnel
    TCheckState ckUseSSH;
    TControlState gbSSH;
    TListState cmbSSHMode;
    TEditState txSSHHostName;
    TEditState txSSHPort;
    TEditState txSSHUserName;
    TCheckState rbSSHPasswordAuth;
    TCheckState rbSSHKeyFileAuth;
    TLabelState lbSSHPassword;
    TEditState txSSHPassword;
    TCheckState ckSSHSavePassword;
    TControlState lbSSHKeyFile;
    TEditState txSSHKeyFile;
    TControlState btSSHKeyFileSelect;
    TCheckState ckSSHIPv6;
    TCheckState ckSSHLocalportAuto;
    TControlState lbSSHLocalport;
    TEditState txSSHLocalport;

    // ---- Handlers of the shared controls
    void SetProductionDB(bool bChecked);
    void SetUseSSH(bool bChecked);
    void SetSSHMode(int nItemIndex);
    void ChooseSSHPasswordAuth();
    void ChooseSSHKeyFileAuth();
    void SetSSHLocalportAuto(bool bChecked);

    virtual void ckUseSSHClick();
    void cmbSSHModeChange();
    void rbSSHPasswordAuthClick();
    void rbSSHKeyFileAuthClick();
    void ckSSHLocalportAutoClick();
    // Edits that take part in the connection; each product empties its
    // server list on its own triggers.
    virtual void txHostnameChange() { }
    virtual void txPortChange() { }
    virtual void txDatabaseChange() { }
    virtual void txUserNameChange() { }
    virtual void txPasswordChange() { }
    virtual void txSSHHostNameChange() { }
    virtual void txSSHPortChange() { }
    virtual void txSSHUserNameChange() { }

    // "TRUE" in any case.
    static bool IsTrue(const QString &sValue);
    static QString BoolText(bool bValue);
    // Appends key=value when the value is not empty.
    static void Put(QStringList &List, const QString &sKey, const QString &sValue);
    // "$" and 8 upper-case hexadecimal digits.
    static QString ColorText(TColor Color);
    // The database host from a legacy HostName: split at its last ":".
    static void SplitHostName(const QString &sHostName, QString &sHost, QString &sPort);
    // The legacy HostName: host, and ":" and the port when there is one.
    static QString JoinHostName(const QString &sHost, const QString &sPort);

protected:
    virtual void SetDefaults() = 0;
    virtual void LoadDefinition(const QStringList &List) = 0;
    virtual void SettingEnables() { }

    void LoadProductionColorDescription(const QStringList &List);
    void LoadOTPCommand(const QStringList &List);
    // Only a definition with an SSH host turns the tunnel on.
    void LoadSSH(const QStringList &List);
    // __DatabaseType and __Color; with the description after them.
    void WriteProductionColor(QStringList &List) const;
    void WriteProductionColorDescription(QStringList &List) const;
    void WriteSSH(QStringList &List, const QString &sDestHost, const QString &sDestPort, bool bForcePassword,
        TSSHKeySet KeySet = sksInternal) const;
    // The head a server product's definition starts with: __ConnectionType
    // "Internal", ProviderName, SavePassword, ServerName, Port, Database,
    // UserName and (saved or forced) Password.
    void WriteServerLogin(QStringList &List, const QString &sProvider, const TEditState &Server, const TEditState &Port,
        const QString &sDatabase, const TEditState &User, bool bForcePassword) const;
    // ServerName, Port, UserName, Password and the save box.
    void LoadServerLogin(const QStringList &List, TEditState &Server, TEditState &Port, TEditState &User);
    // "Host(SSH)/" before the name when the tunnel is on and has a host.
    QString SSHNamePrefix() const;
    // The test's step that makes the initial schema current: sStatement
    // followed by the quoted name; none without a schema.
    TProbeWork SchemaStep(const QString &sStatement) const;
    // The server's schemas, for the initial-schema list.
    static TProbeWork SchemaListWork();

    QString m_sConnectionString;

private:
    TDefinitionGroups m_Groups;
};
