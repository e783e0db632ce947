/*
 * Drives the PostgreSQL and MySQL definition dialogs against live servers: the connection test,
 * the lists fetched when a box is entered, and the report of a failed login. Each test first makes
 * a database of its own over an administrative connection, then fills the dialog's boxes and acts
 * as a user would. The dialogs fetch in the background, so the tests wait for a result and then a
 * little longer, to catch a second fetch that should not happen.
 */
#include "DefinitionDialogFixture.h"

#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOpList.h"
#include "dbadmin/dialogs/frmDBAddDel_MySqlProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_PostgreSQLProperty.h"
#include "support/TestServers.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>

namespace {

// Adds the vendor operations to the dialog fixture. On the way down the base class goes first: it
// waits for running checks to end, and the operations are released only after that.
class LiveDefinitionDialogTest : public DefinitionDialogTest
{
protected:
    void SetUp() override
    {
        DefinitionDialogTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
    }
    void TearDown() override
    {
        DefinitionDialogTest::TearDown();
        m_VendorOps.reset();
    }

    std::unique_ptr<TDBVendorOpList> m_VendorOps;
};

// A name of the running test's own.
QString OwnName()
{
    // Lower case because PostgreSQL folds unquoted names, and the statements here do not quote
    // them; the dialog must then find the database under the same spelling. Works only while a
    // test is running, as there is no current test otherwise.
    return QStringLiteral("velq_dialog_")
        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
}

// A native connection of the test to the server, connected.
std::unique_ptr<TKqExConnection> ConnectTo(
    const QString &sProvider, const velqtest::TServerInfo &Server, const QString &sDatabase = QString())
{
    auto connection = std::make_unique<TKqExConnection>();
    connection->SetConnectionString(
        QStringLiteral("__ConnectionType=Internal;") + velqtest::NativeServerDefinition(sProvider, Server, sDatabase));
    connection->Connect();
    return connection;
}

// A PostgreSQL database of the test's own, with a schema besides public: the
// tests run in parallel processes, and others add and drop schemas in the
// shared one.
QString OwnDatabase(const velqtest::TServerInfo &Server)
{
    const QString sDatabase = OwnName();
    const std::unique_ptr<TKqExConnection> admin = ConnectTo(QStringLiteral("PostgreSQL"), Server);
    // A database left by an earlier run is dropped first, or the create would fail. The
    // administrative connection stays on another database, since PostgreSQL does not drop the one
    // a session is connected to.
    admin->ExecuteSQL(QStringLiteral("drop database if exists ") + sDatabase);
    admin->ExecuteSQL(QStringLiteral("create database ") + sDatabase);
    // A schema belongs to the database of its connection, so this needs a second one, which ends
    // with the statement.
    ConnectTo(QStringLiteral("PostgreSQL"), Server, sDatabase)->ExecuteSQL(QStringLiteral("create schema sales"));
    return sDatabase;
}

void FillPostgreSQL(TfrmDBAddDel_PostgreSQLProperty &Dialog, const velqtest::TServerInfo &Server,
    const QString &sDatabase, const QString &sPassword)
{
    Dialog.txHostname->setText(Server.Host());
    Dialog.txPort->setText(QString::number(Server.Port()));
    Dialog.txDatabase->setText(sDatabase);
    Dialog.txUserName->setText(Server.User());
    Dialog.txPassword->Editor()->setText(sPassword);
}

TEST_F(LiveDefinitionDialogTest, PostgreSQLTestConnectionAndSchemaList)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmDBAddDel_PostgreSQLProperty dialog;
    dialog.show();
    FillPostgreSQL(dialog, pg, OwnDatabase(pg), pg.Password());

    // The password is not saved, yet the test logs in with it; a schema
    // name with a double quote is sent quoted.
    dialog.cmbInitialSchemaName->setEditText(QStringLiteral("a\"b"));
    TestConnection(dialog);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("接続に成功しました。"));
    // Without being forced, the string leaves out a password that is not to be saved.
    EXPECT_FALSE(dialog.MakeConnectionString(false).contains(pg.Password()));

    // The second entry comes while the first fetch may still be running and must not start
    // another, which could add every schema twice.
    Enter(dialog.cmbInitialSchemaName);
    Enter(dialog.cmbInitialSchemaName);
    ASSERT_TRUE(WaitUntil([&] { return dialog.cmbInitialSchemaName->count() > 0; }, 20000));
    // Gives a stray second fetch time to arrive before the list is read.
    QTest::qWait(200);
    const QStringList first = Items(dialog.cmbInitialSchemaName);
    EXPECT_TRUE(first.contains(QStringLiteral("public")));
    EXPECT_TRUE(first.contains(QStringLiteral("sales")));
    // removeDuplicates returns how many entries it removed, so 0 means each schema is listed once.
    QStringList unique = first;
    EXPECT_EQ(unique.removeDuplicates(), 0);
    EXPECT_EQ(dialog.cmbInitialSchemaName->currentText(), QStringLiteral("a\"b")) << "the text stays";

    // A changed user empties the list; entering fetches it again, once.
    dialog.txUserName->setText(pg.User() + QStringLiteral("x"));
    EXPECT_EQ(dialog.cmbInitialSchemaName->count(), 0);
    // Back to the real user, so that the fetch can log in.
    dialog.txUserName->setText(pg.User());
    Enter(dialog.cmbInitialSchemaName);
    ASSERT_TRUE(WaitUntil([&] { return dialog.cmbInitialSchemaName->count() > 0; }, 20000));
    Enter(dialog.cmbInitialSchemaName);
    QTest::qWait(300);
    EXPECT_EQ(Items(dialog.cmbInitialSchemaName), first);

    // A wrong password reaches the SQL error dialog.
    dialog.txPassword->Editor()->setText(QStringLiteral("wrong"));
    TestConnection(dialog);
    ASSERT_EQ(m_Shell.SqlErrorCalls.size(), 1u);
    EXPECT_EQ(m_Shell.SqlErrorCalls[0].sTitle, QStringLiteral("接続に失敗しました。"));
    EXPECT_FALSE(m_Shell.SqlErrorCalls[0].sError.isEmpty());
    // No statement was sent, so the error dialog gets none to show.
    EXPECT_TRUE(m_Shell.SqlErrorCalls[0].sSql.isEmpty());
}

// A MariaDB login of the test's own that sees one database (of the same
// name) besides the server's own: the tests run in parallel processes, and
// others add and drop databases.
QString OwnMySqlLogin(const velqtest::TServerInfo &Server, const QString &sPassword)
{
    // User and database share this name, which is why FillMySql puts one text into both boxes.
    const QString sName = OwnName();
    // The server compares the part after @ with the address the client comes from, so this login
    // works where that is the same as the server's host.
    const QString sUser = QStringLiteral("'%1'@'%2'").arg(sName, Server.Host());
    const std::unique_ptr<TKqExConnection> admin = ConnectTo(QStringLiteral("MySQL"), Server);
    // The order matters: leftovers of an earlier run go first, and the grant comes last because
    // the user must exist by then. arg with two texts replaces both places in one pass, so a
    // percent sign in the password is not taken for a place.
    for (const QString &sSql : { QStringLiteral("drop user if exists ") + sUser,
             QStringLiteral("drop database if exists ") + sName, QStringLiteral("create database ") + sName,
             QStringLiteral("create user %1 identified by '%2'").arg(sUser, sPassword),
             QStringLiteral("grant all on %1.* to %2").arg(sName, sUser) })
        admin->ExecuteSQL(sSql);
    return sName;
}

void FillMySql(TfrmDBAddDel_MySqlProperty &Dialog, const velqtest::TServerInfo &Server, const QString &sLogin,
    const QString &sPassword)
{
    Dialog.txHostname->setText(Server.Host());
    Dialog.txPort->setText(QString::number(Server.Port()));
    Dialog.cmbDatabase->setEditText(sLogin);
    Dialog.txUserName->setText(sLogin);
    Dialog.txPassword->Editor()->setText(sPassword);
}

TEST_F(LiveDefinitionDialogTest, MySqlTestConnectionDatabaseListAndCipher)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TfrmDBAddDel_MySqlProperty dialog;
    dialog.show();
    const QString sPassword = my.Password();
    const QString sLogin = OwnMySqlLogin(my, sPassword);
    FillMySql(dialog, my, sLogin, sPassword);
    TestConnection(dialog);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("接続に成功しました。"));

    // Entering the box fetches the list once; a new password refetches it
    // once more, without duplicates.
    Enter(dialog.cmbDatabase);
    ASSERT_TRUE(WaitUntil([&] { return dialog.cmbDatabase->count() > 0; }, 20000));
    const QStringList first = Items(dialog.cmbDatabase);
    EXPECT_TRUE(first.contains(sLogin));
    EXPECT_EQ(dialog.cmbDatabase->currentText(), sLogin);
    Enter(dialog.cmbDatabase);
    QTest::qWait(300);
    EXPECT_EQ(Items(dialog.cmbDatabase), first) << "no second fetch without a trigger";
    // Any edit of the password empties the list, even when the text ends up as it was.
    dialog.txPassword->Editor()->setText(sPassword + QStringLiteral("x"));
    dialog.txPassword->Editor()->setText(sPassword);
    EXPECT_EQ(dialog.cmbDatabase->count(), 0);
    Enter(dialog.cmbDatabase);
    Enter(dialog.cmbDatabase);
    ASSERT_TRUE(WaitUntil([&] { return dialog.cmbDatabase->count() > 0; }, 20000));
    QTest::qWait(300);
    EXPECT_EQ(Items(dialog.cmbDatabase), first);

    dialog.txPassword->Editor()->setText(QStringLiteral("wrong"));
    TestConnection(dialog);
    ASSERT_EQ(m_Shell.SqlErrorCalls.size(), 1u);
    EXPECT_EQ(m_Shell.SqlErrorCalls[0].sTitle, QStringLiteral("接続に失敗しました。"));

    // TLS with the server's certificate reports the cipher.
    const QString sCA = my.Value(QStringLiteral("ssl_ca"));
    // Only the TLS part depends on the certificate; all checks above have already run by then.
    if (sCA.isEmpty())
        GTEST_SKIP() << "the test server has no certificate";
    // Replaces the wrong password of the previous step. That failure went to the SQL error calls,
    // so the next message box is the second.
    dialog.txPassword->Editor()->setText(sPassword);
    dialog.ckEnableSSL->click();
    dialog.txSSLCACert->setText(sCA);
    TestConnection(dialog);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    const QString sPrefix = QStringLiteral("接続に成功しました。\r\rSSL Cipher : ");
    EXPECT_TRUE(m_Shell.MessageBoxCalls[1].sText.startsWith(sPrefix)) << m_Shell.MessageBoxCalls[1].sText.toStdString();
    // Something must follow the prefix; which cipher it is depends on the server and the client
    // library.
    EXPECT_GT(m_Shell.MessageBoxCalls[1].sText.size(), sPrefix.size());
}

} // namespace
