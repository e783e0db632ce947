/*
 * Takes the connector through whole connects, from a stored data source and an optional login
 * dialog to a listed connection. TFakeConnectHost stands in for the main window and notes status
 * text, added connections and the depth of the MCP block. ShowLoginForm is replaced by functions
 * that fill in the dialog and return a modal result, so no window waits for a user. The fake
 * driver keeps the connection texts it was given, which shows whether a refused request got as far
 * as connecting.
 */
#include "shell/SqlExConnector.h"

#include "settings/SettingsCrypt.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/Settings.h"
#include "shell/frmLogin.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include "settings/SettingsFixture.h"
#include "support/FakeConnectionProvider.h"
#include "support/FakeShellServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

// The main window as a connect sees it.
class TFakeConnectHost : public ISqlExConnectHost
{
public:
    int nMcpBlock = 0;
    // Keeps the deepest level reached. After a connect nMcpBlock is back at 0, so this is the
    // value that proves the block was held at all.
    int nMaxMcpBlock = 0;
    QString sStatus;
    std::map<QString, std::shared_ptr<TKqExConnection>> Added;
    TDBVendorOpList *pVendorOps = nullptr;

    QWidget *ConnectDialogParent() const override { return nullptr; }
    void BeginMcpBlock() override { nMaxMcpBlock = qMax(nMaxMcpBlock, ++nMcpBlock); }
    void EndMcpBlock() override { nMcpBlock = qMax(0, nMcpBlock - 1); }
    // Without a list set by the test the connector gets null and has to manage without vendor
    // operations.
    TDBVendorOp *GetVendorOp(TKqExConnection *Connection) const override
    {
        return pVendorOps ? pVendorOps->GetVendorOp(*Connection) : nullptr;
    }
    void SetStatusBarText(int nIdx, const QString &sText) override
    {
        // Other fields of the status bar are dropped, so sStatus shows what was written to field 0
        // and nothing else.
        if (nIdx == 0)
            sStatus = sText;
    }
    void AddConnection(const QString &sName, std::shared_ptr<TKqExConnection> Connection) override
    {
        Added[sName] = std::move(Connection);
    }
};

class SqlExConnectorTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Must come before a test writes its data sources; otherwise definitions cached by an
        // earlier test under the same name, such as "db", could answer instead.
        ClearDataSourceCache();
        TFakeDriver::Instance().Reset();
        // Short enough for the timeout test to be quick, and half of the 3000 ms delay that test
        // gives the driver.
        Connector.nTimeoutMs = 1500;
    }
    void TearDown() override
    {
        // Releases the listed connections while the settings and the fake services of the test
        // still exist.
        Host.Added.clear();
        // Abandoned connect threads free themselves on the main thread.
        QApplication::processEvents();
        SettingsTest::TearDown();
    }

    // Opens the key below which a source's login values are stored. A new object is made at each
    // call, so a check reads the settings and not something the connector still holds.
    static std::unique_ptr<TSettings> Params(const QString &sName)
    {
        return CreateSettings(DataSourceParamsKeyPath(sName));
    }

    TFakeShellServices Services;
    TFakeProviderRegistration Registration;
    // Has to stand before Connector, which takes a reference to it on construction and is
    // destroyed before it.
    TFakeConnectHost Host;
    TSqlExConnector Connector { Host };
};

TSqlExConnector::TRequest Request(const QString &sName, bool bAutoODBC, bool bLoginForm,
    const QString &sAsUserName = QString(), const QString &sAsPassword = QString())
{
    TSqlExConnector::TRequest request;
    request.sDatabaseName = sName;
    request.bAutoODBC = bAutoODBC;
    request.bLoginForm = bLoginForm;
    request.sAsUserName = sAsUserName;
    request.sAsPassword = sAsPassword;
    return request;
}

// SavePassword=True matters: with it the password may stay in the stored text, and the test of
// saved values can expect this string back unchanged.
const QString kFakeDefinition = QStringLiteral(
    "__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=scott;Password=tiger;SavePassword=True");

TEST_F(SqlExConnectorTest, ConnectsWithoutTheDialogAndListsTheConnection)
{
    WriteDataSource(QStringLiteral("db"), kFakeDefinition);
    const TSqlExConnector::TResult result = Connector.Connect(Request(QStringLiteral("db"), false, false));
    ASSERT_TRUE(result.Connection);
    EXPECT_TRUE(result.Connection->Connected());
    // The definition names scott, so this user id is not copied from it but comes from the
    // connection.
    EXPECT_EQ(result.sUserId, QStringLiteral("fake_user"));
    EXPECT_EQ(Host.sStatus, QStringLiteral("FakeDB 1.0"));
    EXPECT_EQ(Host.Added[QStringLiteral("db")], result.Connection);
    EXPECT_EQ(result.Connection->DatabaseName(), QStringLiteral("db"));
    EXPECT_EQ(Host.nMcpBlock, 0);
    // One level was opened during the connect and closed again by the time the result is returned.
    EXPECT_EQ(Host.nMaxMcpBlock, 1);
    EXPECT_TRUE(GetConnectionStringValue(TFakeDriver::Instance().ConnectTexts().value(0), QStringLiteral("Password"))
                    == QStringLiteral("tiger"));
}

TEST_F(SqlExConnectorTest, BadDefinitionsAreRefusedBeforeConnecting)
{
    WriteDataSource(QStringLiteral("odd"), QStringLiteral("__ConnectionType=Telepathy"));
    try {
        Connector.Connect(Request(QStringLiteral("odd"), false, false));
        FAIL();
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("対応していない形式のデータベース情報です。"));
    }
    QFile ini(m_Dir.filePath(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The definition names just the data source. That it leads to MySQL stands in this ini file,
    // which unixODBC finds through ODBCINI, so the refusal depends on looking up the driver behind
    // the name.
    ini.write("[mydsn]\nDriver=MySQL ODBC 8.0 Unicode Driver\n");
    ini.close();
    qputenv("ODBCINI", ini.fileName().toUtf8());
    WriteDataSource(QStringLiteral("my"), QStringLiteral("__ConnectionType=ODBC;DataSource=mydsn"));
    try {
        Connector.Connect(Request(QStringLiteral("my"), false, false));
        FAIL();
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Kq:SQL Dv-4からMySQLへは直接接続で接続するようにして下さい。")));
    }
    qunsetenv("ODBCINI");
    // Neither definition got to the driver, and no MCP block was begun: both checks come ahead of
    // those steps.
    EXPECT_TRUE(TFakeDriver::Instance().ConnectTexts().isEmpty());
    EXPECT_EQ(Host.nMaxMcpBlock, 0);
}

TEST_F(SqlExConnectorTest, CancelledLoginIsASilentAbort)
{
    WriteDataSource(QStringLiteral("db"), kFakeDefinition);
    QString sCaption;
    // The caption is copied inside the hook because the dialog belongs to the connector and need
    // not outlive the call.
    Connector.ShowLoginForm = [&sCaption](TfrmLogin &Dialog) {
        sCaption = Dialog.windowTitle();
        return int(mrCancel);
    };
    EXPECT_THROW(Connector.Connect(Request(QStringLiteral("db"), false, true)), EVelqAbort);
    EXPECT_EQ(sCaption, QStringLiteral("データベースログイン - db"));
    EXPECT_TRUE(Host.Added.empty());
}

TEST_F(SqlExConnectorTest, TimeoutAndCancelLetTheConnectGoWhileTheEventsFlow)
{
    WriteDataSource(QStringLiteral("slow"), kFakeDefinition);
    TFakeDriver::Instance().nConnectDelayMs = 3000;
    int nTicks = 0;
    QTimer timer;
    // The ticks show that the wait keeps the event loop going. In 1500 ms a 100 ms timer can fire
    // about 15 times; asking for 10 leaves room for a slow machine. A blocking wait would give
    // none.
    QObject::connect(&timer, &QTimer::timeout, [&nTicks] { ++nTicks; });
    timer.start(100);
    try {
        Connector.Connect(Request(QStringLiteral("slow"), false, false));
        FAIL();
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("データベース接続がタイムアウトしました。 - slow"));
    }
    EXPECT_GE(nTicks, 10);
    EXPECT_EQ(Host.nMcpBlock, 0);

    // Fires from the events handled inside the second Connect. With the limit raised to 180000 ms,
    // far beyond the driver's 3000 ms, a timeout cannot be what ends that wait.
    QTimer::singleShot(300, [this] { Connector.CancelConnect(); });
    Connector.nTimeoutMs = 180000;
    try {
        Connector.Connect(Request(QStringLiteral("slow"), false, false));
        FAIL();
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("データベース接続をキャンセルしました。 - slow"));
    }
    // The block is given back when a connect ends in an exception too; left at 1 it would stay
    // closed after a failed login.
    EXPECT_EQ(Host.nMcpBlock, 0);
    EXPECT_FALSE(Connector.IsConnecting());
    EXPECT_TRUE(Host.Added.empty());
    // The abandoned threads free their connections once the driver answers.
    EXPECT_TRUE(WaitUntil([] { return TFakeDriver::Instance().nProvidersAlive.load() == 0; }, 8000));
}

TEST_F(SqlExConnectorTest, ChangedLoginValuesAreSavedOnlyWithTheDialog)
{
    WriteDataSource(QStringLiteral("db"), kFakeDefinition);
    // Only the isolation level changes: the level, read-only and the definition are written.
    Connector.ShowLoginForm = [](TfrmLogin &Dialog) {
        // The enum value serves directly as the row of the combo box, so the order of the rows
        // must follow the enum.
        Dialog.cmbIsolationLebel->setCurrentIndex(ilDBSerializable);
        return int(mrOk);
    };
    auto result = Connector.Connect(Request(QStringLiteral("db"), false, true));
    EXPECT_EQ(result.Connection->IsolationLebel(), ilDBSerializable);
    EXPECT_EQ(Params(QStringLiteral("db"))->ReadInteger(QStringLiteral("IsolationLebel"), -1), int(ilDBSerializable));
    // Read-only was not touched in the dialog, yet it is stored along with the changed level.
    EXPECT_TRUE(Params(QStringLiteral("db"))->ValueExists(QStringLiteral("ReadOnly")));
    EXPECT_EQ(ReadDataSource(QStringLiteral("db"), true, true), kFakeDefinition);

    // Save-password off: the stored definition keeps no password.
    Connector.ShowLoginForm = [](TfrmLogin &Dialog) {
        Dialog.ckSavePassword->setChecked(false);
        return int(mrOk);
    };
    result = Connector.Connect(Request(QStringLiteral("db"), false, true));
    EXPECT_TRUE(result.Connection->Connected());
    const QString sStored = ReadDataSource(QStringLiteral("db"), true, true);
    QStringList lines;
    ConnectionStringToStrings(sStored, lines);
    // Looks for the name and not for an empty value: the Password entry must be gone from the
    // text, not just blanked.
    EXPECT_EQ(IndexOfName(lines, QStringLiteral("Password")), -1) << sStored.toStdString();
    EXPECT_EQ(ValueOfName(lines, QStringLiteral("SavePassword")), QStringLiteral("False"));

    // Another user connects as such but is never saved without the dialog.
    result = Connector.Connect(Request(QStringLiteral("db"), false, false, QStringLiteral("other"), QStringLiteral("pw")));
    EXPECT_EQ(GetConnectionStringValue(result.Connection->ConnectionString(), QStringLiteral("UserName")),
        QStringLiteral("other"));
    // The user "other" shows in the live connection alone. The stored text still equals the one
    // from before this connect.
    EXPECT_EQ(ReadDataSource(QStringLiteral("db"), true, true), sStored);
}

TEST_F(SqlExConnectorTest, AutoListedOdbcSourceSavesItsLoginInItsOwnKey)
{
    Connector.ShowLoginForm = [](TfrmLogin &Dialog) {
        Dialog.txUserId->setText(QStringLiteral("velq"));
        Dialog.txPassword->SetPasswordText(QStringLiteral("s3cret"));
        Dialog.ckSavePassword->setChecked(true);
        return int(mrOk);
    };
    // No definition is written beforehand: with bAutoODBC set, the name itself is enough for a
    // connect, and the login goes to the parameters key of that name.
    const auto result = Connector.Connect(Request(QStringLiteral("ODBC/psql"), true, true));
    EXPECT_TRUE(result.Connection->Connected());
    const auto params = Params(QStringLiteral("ODBC/psql"));
    EXPECT_EQ(params->ReadString(QStringLiteral("User ID"), QString()), QStringLiteral("velq"));
    const QString sStored = params->ReadString(QStringLiteral("Password"), QString());
    // The user is stored as typed, the password encrypted. The first check proves that it is not
    // plain text, the second that it can be read back.
    EXPECT_NE(sStored, QStringLiteral("s3cret"));
    EXPECT_EQ(SettingsCrypt().Decrypt(sStored), QStringLiteral("s3cret"));

    // The next connect offers them again.
    QString sUser;
    QString sPassword;
    Connector.ShowLoginForm = [&](TfrmLogin &Dialog) {
        sUser = Dialog.UserId();
        sPassword = Dialog.Password();
        return int(mrOk);
    };
    Connector.Connect(Request(QStringLiteral("ODBC/psql"), true, true));
    EXPECT_EQ(sUser, QStringLiteral("velq"));
    EXPECT_EQ(sPassword, QStringLiteral("s3cret"));
}

TEST_F(SqlExConnectorTest, ANonNumericLocalPortIsAConversionError)
{
    WriteDataSource(QStringLiteral("ssh"), kFakeDefinition + QStringLiteral(";__SSHHostName=h;__SSHPort=22"));
    Connector.ShowLoginForm = [](TfrmLogin &Dialog) {
        // The automatic port is switched off so that the typed text is what gets converted. The
        // conversion fails before the driver is called, as the empty list of connect texts shows.
        Dialog.ckSSHLocalportAuto->setChecked(false);
        Dialog.cmbSSHLocalport->setEditText(QStringLiteral("abc"));
        return int(mrOk);
    };
    EXPECT_THROW(Connector.Connect(Request(QStringLiteral("ssh"), false, true)), EConvertError);
    EXPECT_TRUE(TFakeDriver::Instance().ConnectTexts().isEmpty());
}

} // namespace
