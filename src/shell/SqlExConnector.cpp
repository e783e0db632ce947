/*
 * Takes a registered database from its stored definition to an open, listed connection. Connect
 * fills a login dialog even when it is not shown and then reads the values back from it, so the
 * dialog is where stored, passed-in and typed values meet. They are written into the definition,
 * which yields the connection string; a thread then opens the connection, and a second wait runs
 * the set-up statements. A failed connect throws before anything is saved or listed.
 */
#include "shell/SqlExConnector.h"

#include "core/AppMessageBox.h"
#include "settings/SettingsCrypt.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqExConnectionThread.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/ConnectionNames.h"
#include "shell/LocalWait.h"
#include "shell/LoginDefinition.h"
#include "shell/frmLogin.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace {

const QString kReadOnly = QStringLiteral("ReadOnly");
const QString kIsolationLebel = QStringLiteral("IsolationLebel");
const QString kUserId = QStringLiteral("User ID");
const QString kPassword = QStringLiteral("Password");

const QString kDecryptFailed = QStringLiteral(
    "暗号化されたパスワードの復号に失敗しました。これは、\r・ホスト名を変更した\r・BIOSを交換した\r"
    "・ネットワークアダプタを追加・交換または取り外した\r・レジストリを改変した\rのいずれかの場合に起こります。");

TDBIsolationLebel ToIsolationLebel(qint32 nValue)
{
    // A stored number outside the range falls back to read committed instead of being cast.
    return nValue >= ilDBReadUncommitted && nValue <= ilDBSerializable ? TDBIsolationLebel(nValue) : ilDBReadCommited;
}

// The login values of an automatically listed ODBC data source, kept in the
// database's own settings key.
void LoadAutoOdbcLogin(TSettings &Params, TfrmLogin &Login)
{
    if (Params.ValueExists(kUserId))
        Login.SetUserId(Params.ReadString(kUserId));
    if (!Params.ValueExists(kPassword))
        return;
    QString sPassword;
    try {
        sPassword = SettingsCrypt().Decrypt(Params.ReadString(kPassword));
    } catch (const std::exception &) {
        QString sMessage = kDecryptFailed;
        if (Params.ValueExists(QStringLiteral("SSHPassword")))
            sMessage += QStringLiteral("\r\rSSHのパスワード（パスフレーズ）も復号化に失敗しました。");
        AppMessageBox(sMessage, MB_OK);
    }
    Login.SetPassword(sPassword);
    Login.SetSavePassword(true);
}

void PrepareSSH(const TLoginDefinition &Definition, TfrmLogin &Login)
{
    const TSSHLoginValues ssh = Definition.SSHLoginValues();
    Login.gbSSH->setTitle(Login.gbSSH->title() + ssh.sCaptionSuffix);
    Login.lbSSHPassphrase->setEnabled(ssh.bPasswordEnabled);
    Login.txSSHPassword->setEnabled(ssh.bPasswordEnabled);
    // The caption and the enabled states are set for every definition, the values below only for
    // one with SSH.
    if (!Definition.HasSSH())
        return;
    Login.SetSSHServer(ssh.sServer);
    Login.SetSSHUserName(ssh.sUserName);
    Login.SetSSHPassword(ssh.sPassword);
    Login.SetSSHKeyFile(ssh.sKeyFile);
    Login.ckSSHLocalportAuto->setChecked(ssh.bLocalportAuto);
    Login.cmbSSHLocalport->setEditText(ssh.sLocalport);
}

// Connect takes these values before the dialog, after it and again before saving; comparing them
// tells whether the user changed anything.
TLoginValues DialogLoginValues(const TfrmLogin &Login)
{
    return { Login.OSAuthority(), Login.UserId(), Login.Password(), Login.SavePassword() };
}

void ApplyQuoteChars(const TLoginDefinition &Definition, TKqExConnection &Connection)
{
    QStringList lines = Definition.Lines();
    // Without the entry the connection keeps its own quote characters, whereas an entry that is
    // too short clears both.
    if (IndexOfName(lines, QStringLiteral("__QuoteChars")) < 0)
        return;
    const QString sQuotes = Definition.Value(QStringLiteral("__QuoteChars"));
    // "[]" gives "[" as the start and "]" as the end. A single character gives two empty strings,
    // and anything after the second character is ignored.
    Connection.SetQuoteCharStart(sQuotes.size() < 2 ? QString() : sQuotes.left(1));
    Connection.SetQuoteCharEnd(sQuotes.size() < 2 ? QString() : sQuotes.mid(1, 1));
}

} // namespace

int ISqlExConnectHost::ShowLoginForm(TfrmLogin &Dialog)
{
    return Dialog.exec();
}

TSqlExConnector::TSqlExConnector(ISqlExConnectHost &Host)
    : nTimeoutMs(Host.ConnectTimeoutMs())
    , m_Host(Host)
{
    // The lambda refers to Host just as m_Host does, so the host must outlive this connector.
    ShowLoginForm = [&Host](TfrmLogin &Dialog) { return Host.ShowLoginForm(Dialog); };
}

TSqlExConnector::~TSqlExConnector() = default;

TSqlExConnector::TResult TSqlExConnector::Connect(const TRequest &Request)
{
    const QString &sName = Request.sDatabaseName;
    std::unique_ptr<TSettings> params = CreateSettings(DataSourceParamsKeyPath(sName));
    TfrmLogin login(m_Host.ConnectDialogParent());
    TLoginDefinition definition(ReadDataSource(sName, true, true));
    auto connection = std::make_unique<TKqExConnection>();
    // Refused before the dialog appears and before a thread is started.
    if (definition.IsMySqlRefused([](const QString &sSource) { return IsMySqlOdbcDataSource(sSource); }))
        throw EVelqError(TLoginDefinition::MySqlRefusalMessage());

    if (Request.bAutoODBC) {
        LoadAutoOdbcLogin(*params, login);
    } else {
        const TLoginValues values = definition.DefinitionLoginValues();
        login.SetUserId(values.sUserId);
        login.SetPassword(values.sPassword);
        if (definition.OSAuthorityOffered()) {
            login.SetOSAuthority(values.bOSAuthority);
            login.UsingOSAuthority();
        }
        login.SetOTPCommand(definition.OTPCommand());
        login.SetSavePassword(values.bSavePassword);
    }
    login.SetIsReadOnly(params->ReadBool(kReadOnly, false));
    login.SetIsolationLebel(ToIsolationLebel(params->ReadInteger(kIsolationLebel, ilDBReadCommited)));
    PrepareSSH(definition, login);
    login.SetDBColor(Request.Color);
    login.SetProductionDatabase(definition.IsProductionDatabase());

    // A passed-in user switches OS authority off, because the name and password would otherwise be
    // blanked further down.
    const bool bOtherUser = !Request.sAsUserName.isEmpty();
    if (bOtherUser) {
        login.SetOSAuthority(false);
        login.SetUserId(Request.sAsUserName);
    }
    // Tested apart from the user name, so a caller can replace the password alone and keep the
    // stored user.
    if (!Request.sAsPassword.isEmpty())
        login.SetPassword(Request.sAsPassword);

    TLoginValues prepared;
    bool bPreparedReadOnly = false;
    TDBIsolationLebel preparedLebel = ilDBReadCommited;
    if (Request.bLoginForm) {
        // The baseline already holds a passed-in user or password, so only what is changed in the
        // dialog counts as a change when saving.
        prepared = DialogLoginValues(login);
        bPreparedReadOnly = login.IsReadOnly();
        preparedLebel = login.IsolationLebel();
        login.setWindowTitle(login.windowTitle() + QStringLiteral(" - ") + sName);
        if (ShowLoginForm(login) != mrOk)
            throw EVelqAbort();
    }
    TLoginValues chosen = DialogLoginValues(login);
    // A name or password left in the fields must not travel on with OS authority. Only this copy
    // is blanked; the dialog keeps its text.
    if (chosen.bOSAuthority) {
        chosen.sUserId.clear();
        chosen.sPassword.clear();
    }
    if (!(chosen == prepared) || Request.bAutoODBC || bOtherUser)
        definition.RewriteLogin(prepared, chosen, Request.bAutoODBC);
    definition.RewriteSSH({ login.SSHUserName(), login.SSHPassword(), login.SSHKeyFile(),
        login.ckSSHLocalportAuto->isChecked(), login.cmbSSHLocalport->currentText() });

    connection->SetDatabaseName(sName);
    // Read after both rewrites, since the string must carry the login and SSH values chosen above.
    connection->SetConnectionString(definition.ConnectionString());
    connection->SetLoginPrompt(false);
    connection->SetIsReadOnly(login.IsReadOnly());

    // The connect runs on its own thread; the user interface keeps running
    // and the MCP service waits meanwhile.
    {
        auto thread = std::make_unique<TKqExConnectThread>(*connection);
        // Cleared before the connect starts, so that a request left over from an earlier one
        // cannot cancel it.
        m_bCancelRequest = false;
        m_bConnecting = true;
        m_Host.BeginMcpBlock();
        // Lifts the flag and the MCP block however this scope is left. It is made before
        // OnConnecting(true), so a throw from that callback is covered too.
        struct TEnd
        {
            TSqlExConnector &Connector;
            ~TEnd()
            {
                Connector.m_bConnecting = false;
                Connector.m_Host.EndMcpBlock();
                // This runs in a destructor, where an escaping exception ends the program, so the
                // callback must not throw when given false.
                if (Connector.OnConnecting)
                    Connector.OnConnecting(false);
            }
        } end { *this };
        if (OnConnecting)
            OnConnecting(true);
        thread->start();
        // Ends on the first of three events: the thread has finished, a cancel was requested, or
        // the time is up. The host's default of 180000 ms is three minutes.
        const TLocalWaitResult wait = LocalWait([&thread] { return thread->isFinished(); },
            [this] { return m_bCancelRequest.load(); }, nTimeoutMs);
        if (wait != lwrDone) {
            // The thread may still be working on the connection, so both are handed over together.
            // Freeing the connection here could pull it from under the running thread.
            TKqExConnectThread::Abandon(std::move(thread), std::move(connection));
            throw EVelqError((wait == lwrTimeout ? QStringLiteral("データベース接続がタイムアウトしました。 - %1")
                                                 : QStringLiteral("データベース接続をキャンセルしました。 - %1"))
                                 .arg(sName));
        }
        thread->wait();
        // The thread reports its failure as text, which is raised here on the calling thread.
        if (!thread->Error().isEmpty())
            throw EVelqError(thread->Error());
    }

    // Set-up statements run on a worker too; Esc stops them.
    const TDBIsolationLebel lebel = login.IsolationLebel();
    const QString sInitialSchema = definition.Value(QStringLiteral("InitialSchemaName"));
    // The worker fills these locals by reference, so they are declared outside the lambda and read
    // only once the wait has returned.
    bool bSchemaFailed = false;
    QString sUserId;
    QString sRDBMS;
    TKqExConnection &conn = *connection;
    RunWithLocalWait(
        [&] {
            conn.SetIsolationLebel(lebel);
            conn.SetVendorOp(m_Host.GetVendorOp(&conn));
            conn.SetDatabaseName(sName);
            conn.SetEnumAllSchema(GlobalOption().GenEnumAllSchema);
            ApplyQuoteChars(definition, conn);
            if (!sInitialSchema.isEmpty()) {
                // A refused schema only sets a flag: the connection stays usable, and the message
                // box must wait until control is back on the main thread.
                try {
                    conn.SetCurrentSchema(sInitialSchema);
                } catch (const std::exception &) {
                    bSchemaFailed = true;
                }
            }
            sUserId = conn.GetUserId();
            sRDBMS = conn.GetRDBMSName() + u' ' + conn.GetRDBMSVersion();
        },
        [&conn] { conn.CancelAsyncSQLCommand(); });

    if (bSchemaFailed)
        AppMessageBox(QStringLiteral("接続には成功しましたが、初期スキーマの設定に失敗しました。"), MB_OK | MB_ICONEXCLAMATION);
    const QString sERD = params->ReadString(QStringLiteral("ERD"), QString());
    if (!sERD.isEmpty()) {
        // A diagram that fails to load costs a message only; the connection is still listed.
        try {
            connection->LoadERObjects(sERD);
        } catch (const std::exception &) {
            AppMessageBox(QStringLiteral("割り当てられたER図の読み込みに失敗しました。"), MB_OK | MB_ICONEXCLAMATION);
        }
    }

    // Saving waits until the connect has succeeded, so values that failed to connect are not
    // stored. Without the dialog nothing is saved, even when another user was passed in.
    if (Request.bLoginForm
        && (!(DialogLoginValues(login) == prepared) || login.IsReadOnly() != bPreparedReadOnly
            || login.IsolationLebel() != preparedLebel)) {
        if (Request.bAutoODBC) {
            params->WriteString(kUserId, login.UserId());
            // Clearing the save box also removes a password stored earlier.
            if (login.SavePassword())
                params->WriteString(kPassword, SettingsCrypt().Encrypt(login.Password()));
            else if (params->ValueExists(kPassword))
                params->DeleteValue(kPassword);
        } else {
            // Let go before WriteDataSource works on the same database's definition, then opened
            // anew for the two values written below.
            params.reset();
            WriteDataSource(sName, definition.DefinitionToSave(login.SavePassword()));
            params = CreateSettings(DataSourceParamsKeyPath(sName));
        }
        params->WriteBool(kReadOnly, login.IsReadOnly());
        params->WriteInteger(kIsolationLebel, qint32(login.IsolationLebel()));
    }

    TResult result;
    result.sUserId = sUserId;
    m_Host.SetStatusBarText(0, sRDBMS);
    // The host's list and the caller share the connection from here on; the unique pointer is
    // empty.
    result.Connection = std::shared_ptr<TKqExConnection>(std::move(connection));
    m_Host.AddConnection(sName, result.Connection);
    return result;
}
