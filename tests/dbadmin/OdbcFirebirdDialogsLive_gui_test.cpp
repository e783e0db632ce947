/*
 * Runs the ODBC, ADO and InterBase property dialogs against live databases, filling in their
 * widgets and using their connection test. Outcomes are read from the fixture's shell object,
 * which records message boxes and SQL errors. The wrong-password checks follow a successful
 * connection with otherwise equal settings, so the password alone accounts for the failure. The
 * Firebird tests create a database file of their own and remove it at the end.
 */
#include "DefinitionDialogFixture.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "dbadmin/dialogs/frmDBAddDel_MongoInterbaseProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_OdbcAdoProperty.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

namespace {

// Adds the ODBC provider to the dialog fixture for the length of each test and puts the earlier
// registration back afterwards.
class OdbcFirebirdDialogTest : public DefinitionDialogTest
{
protected:
    void SetUp() override
    {
        DefinitionDialogTest::SetUp();
        // The previous factory is kept because the registration is shared beyond this test;
        // TearDown needs it to restore the state.
        m_PreviousOdbc = RegisterOdbcConnectionProvider();
    }
    void TearDown() override
    {
        DefinitionDialogTest::TearDown();
        RegisterConnectionProvider(cpkOdbc, m_PreviousOdbc);
    }
    // When no message box came, the last recorded SQL error is printed, so the log shows why the
    // connection failed.
    void ExpectSuccess(TfrmDBAddDelProperty &Dialog)
    {
        TestConnection(Dialog);
        ASSERT_FALSE(m_Shell.MessageBoxCalls.empty())
            << (m_Shell.SqlErrorCalls.empty() ? std::string() : m_Shell.SqlErrorCalls.back().sError.toStdString());
        EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText, QStringLiteral("接続に成功しました。"));
    }
    // With an empty sError just the title is checked, which suits errors whose wording comes from
    // the server.
    void ExpectFailure(TfrmDBAddDelProperty &Dialog, const QString &sError = QString())
    {
        // Taken before the attempt, so an error left from an earlier step cannot pass for this
        // one.
        const size_t nBefore = m_Shell.SqlErrorCalls.size();
        TestConnection(Dialog);
        ASSERT_EQ(m_Shell.SqlErrorCalls.size(), nBefore + 1);
        EXPECT_EQ(m_Shell.SqlErrorCalls.back().sTitle, QStringLiteral("接続に失敗しました。"));
        if (!sError.isEmpty()) {
            EXPECT_EQ(m_Shell.SqlErrorCalls.back().sError, sError);
        }
    }

    TKqConnectionProviderFactory m_PreviousOdbc;
};

TEST_F(OdbcFirebirdDialogTest, OdbcDataSourcesAreListedAndTested)
{
    VELQ_TEST_SERVER(pg, velqtest::kOdbcPostgres);
    const QString sDsn = pg.Value(QStringLiteral("dsn"));
    TfrmDBAddDel_ODBCProperty dialog;
    dialog.show();
    // findText returns -1 when the name is absent, and the test stops there, before an invalid
    // index is selected.
    const int nIndex = dialog.cmbDataSource->findText(sDsn);
    ASSERT_GE(nIndex, 0) << "the test server's data source is listed";
    dialog.cmbDataSource->setCurrentIndex(nIndex);
    dialog.txUserName->setText(pg.User());
    dialog.txPassword->Editor()->setText(pg.Password());
    ExpectSuccess(dialog);
    EXPECT_FALSE(dialog.MakeConnectionString(false).contains(pg.Password()));
    dialog.txPassword->Editor()->setText(pg.Password() + QStringLiteral("x"));
    ExpectFailure(dialog);
}

TEST_F(OdbcFirebirdDialogTest, AdoStringOfTheOdbcProviderConnectsAndOthersAreRefused)
{
    VELQ_TEST_SERVER(pg, velqtest::kOdbcPostgres);
    TfrmDBAddDel_ADOProperty dialog;
    dialog.show();
    dialog.txConnectionString->setText(
        QStringLiteral("Provider=MSDASQL;Data Source=%1;User ID=%2").arg(pg.Value(QStringLiteral("dsn")), pg.User()));
    // Set after the connection string, so the mask is appended to the text already there.
    dialog.txPassword->Editor()->setText(pg.Password());
    EXPECT_TRUE(dialog.txConnectionString->text().endsWith(QStringLiteral(";Password=********")));
    ExpectSuccess(dialog);

    // A provider other than MSDASQL is refused with a fixed message, so here the error text can be
    // compared exactly.
    dialog.txConnectionString->setText(QStringLiteral("Provider=SQLOLEDB;Data Source=somewhere"));
    ExpectFailure(dialog, QStringLiteral("OLE DB providers are not available; use an ODBC data source"));
}

TEST_F(OdbcFirebirdDialogTest, FirebirdServerAndEmbeddedFile)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("b11d_dialog.fdb"));
    // Clears a file left by an interrupted run. This works on the local file system, so the
    // directory must be reachable under the same path for both the test and the server.
    QFile::remove(sFile);
    CreateFirebirdDatabase(
        QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(sFile), fb.User(), fb.Password());
    // A fatal assertion inside a helper ends just that helper, so the test has to stop itself
    // before using a database that was not created.
    ASSERT_FALSE(HasFatalFailure());

    TfrmDBAddDel_InterbaseProperty dialog;
    dialog.show();
    dialog.txServerName->setText(fb.Host());
    dialog.txPort->setText(QString::number(fb.Port()));
    dialog.cmbDatabase->setEditText(sFile);
    dialog.txUserName->setText(fb.User());
    dialog.txPassword->Editor()->setText(fb.Password());
    ExpectSuccess(dialog);
    dialog.txPassword->Editor()->setText(fb.Password() + QStringLiteral("x"));
    ExpectFailure(dialog);
    QFile::remove(sFile);
}

TEST_F(OdbcFirebirdDialogTest, FirebirdEmbeddedFileWithoutServer)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    const QString sFile = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("b11d_embedded.fdb"));
    QFile::remove(sFile);
    // The bare path, without host or port, makes the Firebird client open the file through its
    // embedded engine.
    CreateFirebirdDatabase(sFile, QStringLiteral("SYSDBA"), QString());
    ASSERT_FALSE(HasFatalFailure());

    TfrmDBAddDel_InterbaseProperty dialog;
    dialog.show();
    // A new definition starts with localhost as its server, which would send the connection over
    // the network instead of to the file.
    dialog.txServerName->clear();
    dialog.cmbDatabase->setEditText(sFile);
    dialog.txUserName->setText(QStringLiteral("SYSDBA"));
    ExpectSuccess(dialog);
    QFile::remove(sFile);
}

} // namespace
