/*
 * Drives the PostgreSQL definition dialog through its widgets, as a user would, and checks what
 * comes out. One test builds a new definition and compares the whole connection string, one loads
 * a stored string and reads the widgets back, and two press the connection test: against a fake
 * connection that refuses the schema step, and against a local socket that never answers. A probe
 * does not block the dialog, so the last test pumps the event loop and waits for the run to end
 * before it checks that nothing was reported.
 */
#include "DefinitionDialogFixture.h"

#include "dbadmin/dialogs/frmDBAddDel_PostgreSQLProperty.h"
#include "support/FakeVendorConnection.h"
#include "support/TestServers.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>

namespace {

using PostgreSQLDialogTest = DefinitionDialogTest;

TEST_F(PostgreSQLDialogTest, NewDefinitionThroughTheWidgets)
{
    TfrmDBAddDel_PostgreSQLProperty dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("データベースの内容を登録 - PostgreSQL (直接接続)"));
    QStringList pages;
    for (int i = 0; i < dialog.PageControl->count(); ++i)
        pages << dialog.PageControl->tabText(i);
    EXPECT_EQ(pages, (QStringList { "基本", "SSL", "SSH2トンネル", "その他" }));
    EXPECT_EQ(dialog.cmbForceEncoding->count(), 34);
    EXPECT_EQ(dialog.txHostname->text(), QStringLiteral("localhost"));
    EXPECT_EQ(dialog.cmbColor->currentText(), QStringLiteral("(None)"));
    EXPECT_FALSE(dialog.gbSSH->isEnabled());

    // Redshift moves the default port and disables the PostgreSQL-only lists.
    QTest::mouseClick(dialog.rbDBTypeRedshift, Qt::LeftButton);
    EXPECT_EQ(dialog.txPort->text(), QStringLiteral("5439"));
    EXPECT_FALSE(dialog.cmbProtocolVersion->isEnabled());
    QTest::mouseClick(dialog.rbDBTypePostgreSQL, Qt::LeftButton);
    EXPECT_EQ(dialog.txPort->text(), QStringLiteral("5432"));

    // Production picks the attention colour in the box.
    dialog.ckProductionDB->click();
    EXPECT_EQ(dialog.cmbColor->Selected(), kProductionColor);
    dialog.ckUseSSH->click();
    EXPECT_TRUE(dialog.gbSSH->isEnabled());
    EXPECT_FALSE(dialog.txSSHLocalport->isEnabled());
    // The box starts checked, so this click clears it: the port field opens, and the string below
    // ends in __SSHLocalportMode=manual.
    dialog.ckSSHLocalportAuto->click();
    EXPECT_TRUE(dialog.txSSHLocalport->isEnabled());
    SetText(dialog.txSSHHostName, QStringLiteral("jump"));
    SetText(dialog.txDatabase, QStringLiteral("shop"));
    // SavePassword stays False, so this text must be missing from the string compared below.
    dialog.txPassword->Editor()->setText(QStringLiteral("typed"));

    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), mrOk);
    // One literal pins the order of the keys as well as their values. Defaults nobody typed are
    // written too: UserName=postgres, __SSHPort=22, and an SSH destination of localhost and 5432,
    // which repeats the dialog's own host and port.
    EXPECT_EQ(dialog.ConnectionString(),
        QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=False;ServerName=localhost;"
                       "Port=5432;Database=shop;UserName=postgres;DBType=PostgreSQL;ProtocolVersion=30;"
                       "__DatabaseType=production;__Color=$000028FF;SSLMode=Disable;__SSHHostName=jump;__SSHPort=22;"
                       "__SSHDestHostName=localhost;__SSHDestPort=5432;__SSHSavePassword=False;__SSHIPVersion=v4;"
                       "__SSHLocalportMode=manual"));
    EXPECT_EQ(dialog.DatabaseName(), QStringLiteral("jump(SSH)/localhost/shop"));
}

TEST_F(PostgreSQLDialogTest, StoredDefinitionShowsItsValues)
{
    TfrmDBAddDel_PostgreSQLProperty dialog;
    // There is no Port key, so the 5439 expected below has to follow from DBType=Redshift.
    // ForceEncoding is stored in lower case and must still find the list entry LATIN1.
    dialog.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;SavePassword=True;"
                                              "ServerName=db;Database=shop;UserName=app;Password=pw;DBType=Redshift;"
                                              "__Color=$00FF0000;SSLMode=REQUIRE;InitialSchemaName=s1;ForceEncoding=latin1"));
    dialog.show();
    EXPECT_TRUE(dialog.rbDBTypeRedshift->isChecked());
    EXPECT_EQ(dialog.txPort->text(), QStringLiteral("5439"));
    EXPECT_EQ(dialog.txPassword->PasswordText(), QStringLiteral("pw"));
    EXPECT_TRUE(dialog.txPassword->Text().isEmpty()) << "the password never shows in clear";
    EXPECT_EQ(dialog.cmbColor->Selected(), 0x00FF0000);
    EXPECT_EQ(dialog.cmbSSLMode->currentIndex(), 3);
    EXPECT_EQ(dialog.cmbInitialSchemaName->currentText(), QStringLiteral("s1"));
    EXPECT_EQ(dialog.cmbForceEncoding->currentText(), QStringLiteral("LATIN1"));
}

TEST_F(PostgreSQLDialogTest, FailingSchemaStepShowsOnlyTheSchemaMessage)
{
    // The connect itself goes through; only the statement that sets search_path is refused, with
    // the text given here.
    TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=Fake"), false);
    fake.Server().FailOn(QStringLiteral("search_path"), QStringLiteral("schema boom"));
    TfrmDBAddDel_PostgreSQLProperty dialog;
    dialog.show();
    // The name holds a double quote to prove the quoting: a"b has to reach the server as "a""b",
    // with the inner quote doubled.
    dialog.cmbInitialSchemaName->setEditText(QStringLiteral("a\"b"));
    TestConnection(dialog);
    // This is an ASSERT because the first call is indexed right after; an empty list must end the
    // test here.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Shell.SqlErrorCalls.empty());
    const QString sText = m_Shell.MessageBoxCalls[0].sText;
    const QString sPrefix = QStringLiteral("接続には成功しましたが、初期スキーマの設定に失敗しました。\r\r");
    EXPECT_TRUE(sText.startsWith(sPrefix)) << sText.toStdString();
    EXPECT_TRUE(sText.mid(sPrefix.size()).contains(QStringLiteral("schema boom"))) << sText.toStdString();
    EXPECT_TRUE(fake.Server().Sqls().contains(QStringLiteral("SET search_path TO \"a\"\"b\"")));
    EXPECT_TRUE(dialog.btTestConnect->isEnabled());
}

TEST_F(PostgreSQLDialogTest, SilentServerLeavesTheDialogResponsiveAndCancelClosesAtOnce)
{
    // The socket listens but never writes a byte back, so a client gets its TCP connection and
    // then waits for a reply.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TfrmDBAddDel_PostgreSQLProperty dialog;
    dialog.show();
    SetText(dialog.txHostname, QStringLiteral("127.0.0.1"));
    SetText(dialog.txPort, QString::number(silent.serverPort()));
    QTest::mouseClick(dialog.btTestConnect, Qt::LeftButton);
    ASSERT_EQ(dialog.Probes().RunningCount(), 1);
    EXPECT_FALSE(dialog.btTestConnect->isEnabled());
    // The wait runs the event loop while the probe is still pending; the edit that follows must
    // reach the definition all the same.
    QTest::qWait(300);
    SetText(dialog.txDatabase, QStringLiteral("typed meanwhile"));
    EXPECT_EQ(dialog.Frame().MakeConnectionString(false).contains(QStringLiteral("Database=typed meanwhile")), true);

    QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_FALSE(dialog.isVisible());
    // The dialog lets go of its probe on closing, so its own count is 0 even while the connect
    // behind it may still be waiting.
    EXPECT_EQ(dialog.Probes().RunningCount(), 0);
    // The abandoned connect ends when the server lets it go; nothing is
    // reported to the closed dialog.
    silent.close();
    for (QTcpSocket *pSocket = silent.nextPendingConnection(); pSocket; pSocket = silent.nextPendingConnection())
        pSocket->abort();
    // LiveRuns is asked without a dialog and also covers abandoned runs. Checking the message
    // lists before it reaches 0 would prove nothing, since a late report could still arrive.
    ASSERT_TRUE(WaitUntil([] { return TDefinitionProbes::LiveRuns() == 0; }, 20000));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
    EXPECT_TRUE(m_Shell.SqlErrorCalls.empty());
}

} // namespace
