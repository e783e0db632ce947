/*
 * Holds the state and rules that the definition dialogs share, and translates between that state
 * and the key=value list of a connection string. Load splits the string and lets the product's
 * LoadDefinition call the Load helpers here; Confirm goes the other way through the product's
 * MakeConnectionString, which can use the Write helpers. Setters act only on a real change and
 * then run the matching click handler, which adjusts visibility, enabling and captions. Several
 * keys are left out when they hold the default, so each Load helper must read a missing key the
 * way its Write counterpart meant it. Server lists carry a generation number that lets late
 * answers be told from current ones.
 */
#include "dbadmin/dialogs/DefinitionFrame.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/NativeSupport.h"

namespace {

// The values are positions in cmbSSHMode.ssItems, so they must follow the order in which the
// constructor fills that list.
enum TSSHModeItem
{
    smiInternal = 0,
    smiOpenSSH = 1,
    smiPutty = 2,
};

const QString kPassphrase = QStringLiteral("パスフレーズ");

} // namespace

// ---- TServerListState

bool TServerListState::BeginFetch(quint64 &nGeneration)
{
    // A refused start leaves nGeneration untouched; the caller may use it only after a true
    // result.
    if (m_bFetching)
        return false;
    m_bFetching = true;
    nGeneration = m_nGeneration;
    return true;
}

bool TServerListState::EndFetch(quint64 nGeneration, const QStringList &ssRows)
{
    // A fetch begun at generation 0 and followed by Clear answers with 0 while the counter is at
    // 1, so its rows are dropped. m_bFetching stays as it is, because it may by then belong to a
    // newer fetch.
    if (nGeneration != m_nGeneration)
        return false;
    m_bFetching = false;
    // Only the items are replaced. The chosen index and the typed text stay, so filling the list
    // doesn't disturb what the user entered.
    ssItems = ssRows;
    return true;
}

// Raising the generation disowns a running fetch without stopping it, and resetting the flag lets
// a new one begin at once. sText is kept, so a typed schema name survives a changed host or user.
void TServerListState::Clear()
{
    ++m_nGeneration;
    m_bFetching = false;
    ssItems.clear();
    nItemIndex = -1;
}

// ---- TSSLFiles

void TSSLFiles::LoadPaths(const QStringList &List)
{
    txSSLCACert.sText = ValueOfName(List, QStringLiteral("SSLCACert"));
    txSSLCert.sText = ValueOfName(List, QStringLiteral("SSLCert"));
    txSSLKey.sText = ValueOfName(List, QStringLiteral("SSLKey"));
    txSSLCipherList.sText = ValueOfName(List, QStringLiteral("SSLCipherList"));
}

// IsTrue is false for an empty text, so a key without a value leaves its box unchecked.
void TSSLFiles::LoadChecks(const QStringList &List)
{
    ckSSLIgnoreServerCertificateValidity.bChecked
        = TDefinitionFrame::IsTrue(ValueOfName(List, QStringLiteral("SSLIgnoreServerCertificateValidity")));
    ckSSLIgnoreServerCertificateConstraints.bChecked
        = TDefinitionFrame::IsTrue(ValueOfName(List, QStringLiteral("SSLIgnoreServerCertificateConstraints")));
    ckSSLTrustServerCertificate.bChecked
        = TDefinitionFrame::IsTrue(ValueOfName(List, QStringLiteral("SSLTrustServerCertificate")));
}

// The cipher list goes out before the key, unlike the order in LoadPaths. The order here is the
// one that ends up in the definition.
void TSSLFiles::WritePaths(QStringList &List) const
{
    TDefinitionFrame::Put(List, QStringLiteral("SSLCACert"), txSSLCACert.sText);
    TDefinitionFrame::Put(List, QStringLiteral("SSLCert"), txSSLCert.sText);
    TDefinitionFrame::Put(List, QStringLiteral("SSLCipherList"), txSSLCipherList.sText);
    TDefinitionFrame::Put(List, QStringLiteral("SSLKey"), txSSLKey.sText);
}

// An unchecked box writes nothing instead of "False"; LoadChecks reads that back as unchecked.
void TSSLFiles::WriteChecks(QStringList &List) const
{
    const QString sTrue = QStringLiteral("True");
    if (ckSSLIgnoreServerCertificateValidity.bChecked)
        TDefinitionFrame::Put(List, QStringLiteral("SSLIgnoreServerCertificateValidity"), sTrue);
    if (ckSSLIgnoreServerCertificateConstraints.bChecked)
        TDefinitionFrame::Put(List, QStringLiteral("SSLIgnoreServerCertificateConstraints"), sTrue);
    if (ckSSLTrustServerCertificate.bChecked)
        TDefinitionFrame::Put(List, QStringLiteral("SSLTrustServerCertificate"), sTrue);
}

// ---- TDefinitionFrame

TDefinitionFrame::TDefinitionFrame(TDefinitionGroups Groups)
    : m_Groups(std::move(Groups))
{
    // Values are set directly and no handler runs here, so the starting state has to agree with
    // what the handlers would produce: key file authentication goes with the passphrase caption,
    // and an automatic local port with a disabled port box.
    cmbSSHMode.ssItems = { QStringLiteral("内蔵 SSH ライブラリ(秘密鍵ファイルは OpehSSH, PuTTY形式に対応)"),
        QStringLiteral("ssh.exe コマンド (Open SSH, Windows 10 1803 以降に付属)"),
        QStringLiteral("Putty (plink.exe)") };
    cmbSSHMode.nItemIndex = smiInternal;
    txSSHPort.sText = QStringLiteral("22");
    rbSSHKeyFileAuth.bChecked = true;
    lbSSHPassword.sCaption = kPassphrase;
    ckSSHLocalportAuto.bChecked = true;
    lbSSHLocalport.bEnabled = false;
    txSSHLocalport.bEnabled = false;
    // The form starts with the tunnel's group disabled.
    gbSSH.bEnabled = false;
}

// SetDefaults and LoadDefinition are pure virtual, so this can't be called from the constructor;
// the owner calls it after SetConnectionString.
void TDefinitionFrame::Load()
{
    if (m_sConnectionString.isEmpty()) {
        SetDefaults();
    } else {
        QStringList list;
        ConnectionStringToStrings(m_sConnectionString, list);
        LoadDefinition(list);
    }
    // Runs last because enabling rules depend on the loaded values.
    SettingEnables();
}

void TDefinitionFrame::Confirm()
{
    // Raised before the assignment, so a refused OK leaves the previous definition in place.
    if (DatabaseMissing())
        throw EVelqError(QStringLiteral("データベースを指定して下さい。"));
    // With false, passwords are written only where their save box is checked.
    m_sConnectionString = MakeConnectionString(false);
}

// An empty function means there is no step after the connect. Calling it would throw
// std::bad_function_call, so it must be tested first.
TProbeWork TDefinitionFrame::TestWork() const
{
    return {};
}

QString TDefinitionFrame::TestSuccessText(const TProbeResult &) const
{
    return QStringLiteral("接続に成功しました。");
}

void TDefinitionFrame::ReportTest(const TProbeResult &Result) const
{
    // The connect is judged first: bStepFailed has a meaning only once bConnected is true.
    if (!Result.bConnected) {
        ShellServices().MessageBoxes().ShowSqlError(
            Result.sError, QStringLiteral("接続に失敗しました。"), QString(), nullptr);
    } else if (Result.bStepFailed) {
        AppMessageBox(
            QStringLiteral("接続には成功しましたが、初期スキーマの設定に失敗しました。\r\r") + Result.sStepError,
            MB_OK);
    } else {
        AppMessageBox(TestSuccessText(Result), MB_OK);
    }
}

// ---- Handlers

void TDefinitionFrame::SetProductionDB(bool bChecked)
{
    // Checking a box that is already checked must not reset a colour the user has picked since.
    if (ckProductionDB.bChecked == bChecked)
        return;
    ckProductionDB.bChecked = bChecked;
    // Unchecking leaves the colour as it is.
    if (bChecked)
        m_Color = kProductionColor;
}

// The handler is virtual, so a product can add its own reaction to the tunnel being switched.
void TDefinitionFrame::SetUseSSH(bool bChecked)
{
    if (ckUseSSH.bChecked == bChecked)
        return;
    ckUseSSH.bChecked = bChecked;
    ckUseSSHClick();
}

void TDefinitionFrame::SetSSHMode(int nItemIndex)
{
    if (cmbSSHMode.nItemIndex == nItemIndex)
        return;
    cmbSSHMode.nItemIndex = nItemIndex;
    cmbSSHModeChange();
}

// The two radio buttons are independent states here, so both choosers must set one and clear the
// other themselves before running the handler.
void TDefinitionFrame::ChooseSSHPasswordAuth()
{
    if (rbSSHPasswordAuth.bChecked)
        return;
    rbSSHPasswordAuth.bChecked = true;
    rbSSHKeyFileAuth.bChecked = false;
    rbSSHPasswordAuthClick();
}

void TDefinitionFrame::ChooseSSHKeyFileAuth()
{
    if (rbSSHKeyFileAuth.bChecked)
        return;
    rbSSHKeyFileAuth.bChecked = true;
    rbSSHPasswordAuth.bChecked = false;
    rbSSHKeyFileAuthClick();
}

void TDefinitionFrame::SetSSHLocalportAuto(bool bChecked)
{
    if (ckSSHLocalportAuto.bChecked == bChecked)
        return;
    ckSSHLocalportAuto.bChecked = bChecked;
    ckSSHLocalportAutoClick();
}

void TDefinitionFrame::ckUseSSHClick()
{
    gbSSH.bEnabled = ckUseSSH.bChecked;
    // The port box needs both conditions: the tunnel is on and the port is not automatic.
    // Switching the tunnel on with "auto" still checked leaves it disabled.
    const bool bLocalport = ckUseSSH.bChecked && !ckSSHLocalportAuto.bChecked;
    lbSSHLocalport.bEnabled = bLocalport;
    txSSHLocalport.bEnabled = bLocalport;
}

void TDefinitionFrame::cmbSSHModeChange()
{
    // The ssh.exe mode hides the password, its save box and the choice of authentication, leaving
    // the key file. The IPv6 box is shown for the built-in library only, so Putty mode shows the
    // password controls but not that box.
    const bool bSecret = cmbSSHMode.nItemIndex != smiOpenSSH;
    rbSSHPasswordAuth.bVisible = bSecret;
    rbSSHKeyFileAuth.bVisible = bSecret;
    lbSSHPassword.bVisible = bSecret;
    txSSHPassword.bVisible = bSecret;
    ckSSHSavePassword.bVisible = bSecret;
    ckSSHIPv6.bVisible = cmbSSHMode.nItemIndex == smiInternal;
    // Whichever authentication is chosen, a mode change shows the key file.
    lbSSHKeyFile.bVisible = true;
    txSSHKeyFile.bVisible = true;
    btSSHKeyFileSelect.bVisible = true;
    lbSSHPassword.sCaption = kPassphrase;
}

void TDefinitionFrame::rbSSHPasswordAuthClick()
{
    lbSSHPassword.sCaption = QStringLiteral("パスワード");
    lbSSHKeyFile.bVisible = false;
    txSSHKeyFile.bVisible = false;
    btSSHKeyFileSelect.bVisible = false;
    // The definition has no key for the kind of authentication; LoadSSH infers it from a non-empty
    // __SSHKeyFile. A path left behind here would bring the definition back as key file
    // authentication.
    txSSHKeyFile.sText.clear();
}

void TDefinitionFrame::rbSSHKeyFileAuthClick()
{
    lbSSHPassword.sCaption = kPassphrase;
    lbSSHKeyFile.bVisible = true;
    txSSHKeyFile.bVisible = true;
    btSSHKeyFileSelect.bVisible = true;
}

// Looks at the automatic box alone. LoadSSH therefore switches the tunnel on first and calls this
// later.
void TDefinitionFrame::ckSSHLocalportAutoClick()
{
    lbSSHLocalport.bEnabled = !ckSSHLocalportAuto.bChecked;
    txSSHLocalport.bEnabled = !ckSSHLocalportAuto.bChecked;
}

// ---- Helpers

bool TDefinitionFrame::IsTrue(const QString &sValue)
{
    // Only the word itself counts: "true" and "True" pass, while "1" or "yes" do not.
    return sValue.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QString TDefinitionFrame::BoolText(bool bValue)
{
    return bValue ? QStringLiteral("True") : QStringLiteral("False");
}

// Skipping empty values means an emptied box and a key that was not there at all look the same in
// the definition. Callers that need a default must supply it before calling.
void TDefinitionFrame::Put(QStringList &List, const QString &sKey, const QString &sValue)
{
    if (!sValue.isEmpty())
        List << sKey + u'=' + sValue;
}

QString TDefinitionFrame::ColorText(TColor Color)
{
    // The colour 0x28FF becomes "$000028FF". The cast to quint32 rules out a minus sign, and the
    // zero padding keeps the width at eight digits.
    return u'$' + QStringLiteral("%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

// "db1:5433" gives host "db1" and port "5433". Without a colon the port is cleared, so the
// caller's old value doesn't linger.
void TDefinitionFrame::SplitHostName(const QString &sHostName, QString &sHost, QString &sPort)
{
    const qsizetype nColon = sHostName.lastIndexOf(u':');
    if (nColon < 0) {
        sHost = sHostName;
        sPort.clear();
    } else {
        sHost = sHostName.left(nColon);
        sPort = sHostName.mid(nColon + 1);
    }
}

QString TDefinitionFrame::JoinHostName(const QString &sHost, const QString &sPort)
{
    // A port without a host is dropped: "db1" and "5433" give "db1:5433", but an empty host gives
    // an empty text rather than ":5433".
    return sPort.isEmpty() || sHost.isEmpty() ? sHost : sHost + u':' + sPort;
}

// ---- Loading and writing the shared keys

void TDefinitionFrame::LoadProductionColorDescription(const QStringList &List)
{
    const QString sType = ValueOfName(List, QStringLiteral("__DatabaseType"));
    // Both stored types check the one box, and WriteProductionColor writes the type of a checked
    // box as "production".
    SetProductionDB(sType == QLatin1String("production") || sType == QLatin1String("staging"));
    // Follows the production box, which chose red on the way; a value that
    // is no number means no colour, as it does to the connection.
    const QString sColor = ValueOfName(List, QStringLiteral("__Color"));
    TColor color = clNone;
    // An absent __Color also ends as clNone, even with the production box checked. The second
    // assignment discards anything a failed ReadColorValue may have left in color.
    if (sColor.isEmpty() || !ReadColorValue(sColor, color))
        color = clNone;
    m_Color = color;
    txDescription.sText = ValueOfName(List, QStringLiteral("__Description"));
}

void TDefinitionFrame::LoadOTPCommand(const QStringList &List)
{
    txOTPCommand.sText = ValueOfName(List, QStringLiteral("OTPCommand"));
}

void TDefinitionFrame::LoadSSH(const QStringList &List)
{
    // Leaves before touching any control, so a definition without a tunnel keeps the constructor's
    // settings, port 22 among them.
    if (ValueOfName(List, QStringLiteral("__SSHHostName")).isEmpty())
        return;
    SetUseSSH(true);

    const QString sMode = ValueOfName(List, QStringLiteral("__SSHMode"));
    int nMode = smiInternal;
    // Both command spellings select the ssh.exe item, and WriteSSH stores it as "ssh_command". A
    // missing or unknown mode means the built-in library, which WriteSSH expresses by writing no
    // mode.
    if (sMode.compare(QLatin1String("ssh_command"), Qt::CaseInsensitive) == 0
        || sMode.compare(QLatin1String("ssh_command_w"), Qt::CaseInsensitive) == 0)
        nMode = smiOpenSSH;
    else if (sMode.compare(QLatin1String("putty"), Qt::CaseInsensitive) == 0)
        nMode = smiPutty;
    // Set directly instead of through SetSSHMode, which would skip the handler when the mode
    // equals the current one, as the built-in mode does in a new frame.
    cmbSSHMode.nItemIndex = nMode;
    cmbSSHModeChange();

    txSSHHostName.sText = ValueOfName(List, QStringLiteral("__SSHHostName"));
    txSSHPort.sText = ValueOfName(List, QStringLiteral("__SSHPort"));
    txSSHUserName.sText = ValueOfName(List, QStringLiteral("__SSHUserName"));
    txSSHPassword.sText = ValueOfName(List, QStringLiteral("__SSHPassword"));
    txSSHKeyFile.sText = ValueOfName(List, QStringLiteral("__SSHKeyFile"));

    // Comes after the mode change, which shows the key file controls and sets the passphrase
    // caption; the choice of password authentication then has the last word. It also needs the key
    // file text loaded. In ssh.exe mode the password controls are hidden, so key file
    // authentication is taken even with an empty path.
    if (!txSSHKeyFile.sText.isEmpty() || nMode == smiOpenSSH)
        ChooseSSHKeyFileAuth();
    else
        ChooseSSHPasswordAuth();

    // Definitions written with sksLegacy have no __SSHSavePassword, so a stored password by itself
    // shows that it was saved.
    ckSSHSavePassword.bChecked
        = IsTrue(ValueOfName(List, QStringLiteral("__SSHSavePassword"))) || !txSSHPassword.sText.isEmpty();

    const qsizetype nIPVersion = IndexOfName(List, QStringLiteral("__SSHIPVersion"));
    bool bIPv6 = ValueOfName(List, QStringLiteral("__SSHIPVersion")) == QLatin1String("v6");
    // The fallback asks whether the key is missing, not whether it says "v6". With
    // bSSHIPv6Fallback set, IPVersion=V6 alone checks the box, while __SSHIPVersion=v4 beside it
    // keeps the box unchecked.
    if (nIPVersion < 0 && m_Groups.bSSHIPv6Fallback)
        bIPv6 = ValueOfName(List, QStringLiteral("IPVersion")).compare(QLatin1String("v6"), Qt::CaseInsensitive) == 0;
    ckSSHIPv6.bChecked = bIPv6;

    const qsizetype nLocalportMode = IndexOfName(List, QStringLiteral("__SSHLocalportMode"));
    // A missing mode means automatic, matching WriteSSH, which writes the mode only for "manual".
    // With "manual" the handler runs and enables the port box.
    SetSSHLocalportAuto(nLocalportMode < 0
        || ValueOfName(List, QStringLiteral("__SSHLocalportMode")).compare(QLatin1String("auto"), Qt::CaseInsensitive)
            == 0);
    txSSHLocalport.sText = ValueOfName(List, QStringLiteral("__SSHLocalport"));
}

// An unchecked box and clNone are both expressed by leaving the key out, and the loader reads them
// back that way.
void TDefinitionFrame::WriteProductionColor(QStringList &List) const
{
    if (ckProductionDB.bChecked)
        Put(List, QStringLiteral("__DatabaseType"), QStringLiteral("production"));
    if (m_Color != clNone)
        Put(List, QStringLiteral("__Color"), ColorText(m_Color));
}

void TDefinitionFrame::WriteProductionColorDescription(QStringList &List) const
{
    WriteProductionColor(List);
    Put(List, QStringLiteral("__Description"), txDescription.sText);
}

void TDefinitionFrame::WriteSSH(
    QStringList &List, const QString &sDestHost, const QString &sDestPort, bool bForcePassword, TSSHKeySet KeySet) const
{
    if (!ckUseSSH.bChecked)
        return;
    // sksInternal writes the full set. The other two leave out the SSH mode, the IP version and
    // the local port, and sksLegacy leaves out the save flag as well.
    const bool bInternal = KeySet == sksInternal;
    if (bInternal) {
        if (cmbSSHMode.nItemIndex == smiOpenSSH)
            Put(List, QStringLiteral("__SSHMode"), QStringLiteral("ssh_command"));
        else if (cmbSSHMode.nItemIndex == smiPutty)
            Put(List, QStringLiteral("__SSHMode"), QStringLiteral("putty"));
    }
    Put(List, QStringLiteral("__SSHHostName"), txSSHHostName.sText);
    // The default is put in here because Put would drop an empty port. For the destination port
    // below, the product's sDefaultPort plays the same part.
    Put(List, QStringLiteral("__SSHPort"), txSSHPort.sText.isEmpty() ? QStringLiteral("22") : txSSHPort.sText);
    Put(List, QStringLiteral("__SSHDestHostName"), sDestHost);
    Put(List, QStringLiteral("__SSHDestPort"), sDestPort.isEmpty() ? m_Groups.sDefaultPort : sDestPort);
    Put(List, QStringLiteral("__SSHUserName"), txSSHUserName.sText);
    // A forced password is written although __SSHSavePassword may still say "False": the flag
    // reports the box, not whether a password is present.
    if (ckSSHSavePassword.bChecked || bForcePassword)
        Put(List, QStringLiteral("__SSHPassword"), txSSHPassword.sText);
    Put(List, QStringLiteral("__SSHKeyFile"), txSSHKeyFile.sText);
    if (KeySet != sksLegacy)
        Put(List, QStringLiteral("__SSHSavePassword"), BoolText(ckSSHSavePassword.bChecked));
    if (!bInternal)
        return;
    // Written for both states, so on the next load the key is present and IPVersion can't override
    // an unchecked box.
    Put(List, QStringLiteral("__SSHIPVersion"), ckSSHIPv6.bChecked ? QStringLiteral("v6") : QStringLiteral("v4"));
    if (!ckSSHLocalportAuto.bChecked) {
        Put(List, QStringLiteral("__SSHLocalportMode"), QStringLiteral("manual"));
        Put(List, QStringLiteral("__SSHLocalport"), txSSHLocalport.sText);
    }
}

void TDefinitionFrame::WriteServerLogin(QStringList &List, const QString &sProvider, const TEditState &Server,
    const TEditState &Port, const QString &sDatabase, const TEditState &User, bool bForcePassword) const
{
    Put(List, QStringLiteral("__ConnectionType"), QStringLiteral("Internal"));
    Put(List, QStringLiteral("ProviderName"), sProvider);
    // Reports the box even when bForcePassword adds the password further down, so a check's
    // definition can hold SavePassword=False together with a Password.
    Put(List, QStringLiteral("SavePassword"), BoolText(ckSavePassword.bChecked));
    Put(List, QStringLiteral("ServerName"), Server.sText);
    Put(List, QStringLiteral("Port"), Port.sText);
    Put(List, QStringLiteral("Database"), sDatabase);
    Put(List, QStringLiteral("UserName"), User.sText);
    if (ckSavePassword.bChecked || bForcePassword)
        Put(List, QStringLiteral("Password"), txPassword.sText);
}

void TDefinitionFrame::LoadServerLogin(const QStringList &List, TEditState &Server, TEditState &Port, TEditState &User)
{
    Server.sText = ValueOfName(List, QStringLiteral("ServerName"));
    Port.sText = ValueOfName(List, QStringLiteral("Port"));
    User.sText = ValueOfName(List, QStringLiteral("UserName"));
    txPassword.sText = ValueOfName(List, QStringLiteral("Password"));
    // Only the stored flag counts here; a stored password doesn't check the box by itself, unlike
    // the SSH password in LoadSSH.
    ckSavePassword.bChecked = IsTrue(ValueOfName(List, QStringLiteral("SavePassword")));
}

QString TDefinitionFrame::SSHNamePrefix() const
{
    // With the tunnel on and host "gw" the prefix is "gw(SSH)/"; a checked box without a host adds
    // nothing.
    if (ckUseSSH.bChecked && !txSSHHostName.sText.isEmpty())
        return txSSHHostName.sText + QStringLiteral("(SSH)/");
    return QString();
}

TProbeWork TDefinitionFrame::SchemaStep(const QString &sStatement) const
{
    const QString sSchema = cmbInitialSchemaName.sText;
    if (sSchema.isEmpty())
        return {};
    // The finished statement is captured by value, so the step touches no controls when it runs on
    // the worker, and later edits don't alter it. Nothing is inserted before the quoted name, so
    // sStatement must bring its own trailing space.
    return [sSql = sStatement + DoubleQuotedName(sSchema)](TKqExConnection &Connection, TProbeResult &) {
        Connection.ExecuteSQL(sSql);
    };
}

TProbeWork TDefinitionFrame::SchemaListWork()
{
    // Captures nothing and is static, so it depends on no frame; the names travel back in
    // Result.ssValues.
    return [](TKqExConnection &Connection, TProbeResult &Result) {
        Result.ssValues = Connection.CreateSchemaList();
    };
}
