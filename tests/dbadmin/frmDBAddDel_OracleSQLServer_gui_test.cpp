/*
 * Tests the definition dialogs of Oracle, SQL Server, DB2, MongoDB and InterBase without a real
 * server. Connection tests are expected to end in a driver error, while the database and schema
 * lists are filled from a fake vendor server whose received statements can be counted. Fetches
 * finish some time after the event that starts them, so the tests poll with WaitUntil for an
 * expected change and use a fixed wait to show that nothing happened. m_Shell collects messages
 * and errors over a whole test, which is why the loops compare against a size taken beforehand.
 */
#include "DefinitionDialogFixture.h"
#include "dbadmin/dialogs/frmDBAddDel_DB2Property.h"
#include "dbadmin/dialogs/frmDBAddDel_MongoInterbaseProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_OracleProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_SQLServerProperty.h"
#include "support/FakeVendorConnection.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

namespace {

class OracleSQLServerDialogTest : public DefinitionDialogTest
{
protected:
    // Counts the recorded statements that contain sPart, matching case. A statement that holds it
    // twice still counts once, so the result is the number of queries sent.
    static int Count(TFakeVendorServer &Server, const QString &sPart)
    {
        return int(Server.Sqls().filter(sPart).size());
    }
};

// Products without a driver here say so in the error dialog of the test.
TEST_F(OracleSQLServerDialogTest, TestsOfProductsWithoutDriverReachTheErrorDialog)
{
    // The table holds factories rather than dialogs, so each dialog is built inside the loop and
    // destroyed before the next one appears.
    const struct
    {
        std::function<std::unique_ptr<TfrmDBAddDelProperty>()> Create;
        const char *pProduct;
    } cases[] = {
        { [] {
             auto dialog = std::make_unique<TfrmDBAddDel_OracleProperty>();
             // Replaces the client lookup, so the outcome does not depend on whether an Oracle
             // client is installed on the test machine.
             dialog->Definition().OnDetectOCIFileName = [] {
                 return QString();
             };
             return dialog;
         },
            "Oracle" },
        { [] { return std::make_unique<TfrmDBAddDel_DB2Property>(); }, "DB2" },
        { [] { return std::make_unique<TfrmDBAddDel_SQLServerProperty>(); }, "SQL Server" },
        { [] { return std::make_unique<TfrmDBAddDel_MongoDBProperty>(); }, "MongoDB" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pProduct);
        const std::unique_ptr<TfrmDBAddDelProperty> dialog = c.Create();
        dialog->show();
        // Errors of earlier rows are still in the list: for DB2, the second row, this is 1 and the
        // test must bring it to 2.
        const size_t nBefore = m_Shell.SqlErrorCalls.size();
        TestConnection(*dialog);
        ASSERT_EQ(m_Shell.SqlErrorCalls.size(), nBefore + 1);
        EXPECT_EQ(m_Shell.SqlErrorCalls.back().sTitle, QStringLiteral("接続に失敗しました。"));
        EXPECT_EQ(m_Shell.SqlErrorCalls.back().sError,
            QStringLiteral("driver not available on this system: ") + QString::fromUtf8(c.pProduct));
        // A successful connection test would report through a message box, so this list must stay
        // empty for all rows.
        EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
        EXPECT_TRUE(dialog->btTestConnect->isEnabled());
    }
}

TEST_F(OracleSQLServerDialogTest, SQLServerDatabaseListOnTheFakeServer)
{
    TfrmDBAddDel_SQLServerProperty dialog;
    dialog.show();
    EXPECT_EQ(dialog.lbConnectMode->text(), QStringLiteral("接続モード : 内蔵ライブラリによる直接接続"));
    EXPECT_EQ(dialog.PageControl->count(), 3) << "no tunnel page";
    // The dialog is never handed this fake; the test relies on the dialog's own fetches reaching
    // the server behind it.
    TFakeVendorConnection fake(nullptr, dialog.MakeConnectionString(true), false);
    TFakeVendorServer &server = fake.Server();
    server.AnswerQuery(QStringLiteral("sysdatabases"),
        TCannedResult()
            .Column(QStringLiteral("name"))
            .Row({ QStringLiteral("master") })
            .Row({ QStringLiteral("sales") }));

    // SQL Server authentication without a user: nothing is asked.
    dialog.rbSQLServerAuth->click();
    EXPECT_TRUE(dialog.txUserName->isEnabled());
    dialog.txUserName->clear();
    Enter(dialog.cbDatabaseName);
    // There is no event to wait for when nothing should happen, so a stray fetch gets 200 ms to
    // show up before the count is read.
    QTest::qWait(200);
    EXPECT_EQ(Count(server, QStringLiteral("sysdatabases")), 0);

    dialog.txUserName->setText(QStringLiteral("sa"));
    // Typed before the fetch, so that the check below can tell whether filling the list overwrites
    // the user's text.
    dialog.cbDatabaseName->setEditText(QStringLiteral("typed"));
    Enter(dialog.cbDatabaseName);
    ASSERT_TRUE(WaitUntil([&] { return dialog.cbDatabaseName->count() == 2; }, 10000));
    EXPECT_EQ(Items(dialog.cbDatabaseName), (QStringList { QStringLiteral("master"), QStringLiteral("sales") }));
    EXPECT_EQ(dialog.cbDatabaseName->currentText(), QStringLiteral("typed")) << "the text stays";
    // Nothing has changed since the last fetch, so entering the box again must not send a second
    // query.
    Enter(dialog.cbDatabaseName);
    QTest::qWait(200);
    EXPECT_EQ(Count(server, QStringLiteral("sysdatabases")), 1) << "once per trigger";

    // A click into the password box marks it; a failed fetch keeps the items.
    QTest::mouseClick(dialog.txPassword->Editor(), Qt::LeftButton);
    server.FailOn(QStringLiteral("sysdatabases"), QStringLiteral("login failed"), true);
    Enter(dialog.cbDatabaseName);
    // Waiting for the second query first proves that the fetch has started; otherwise the wait for
    // zero live runs could succeed before it began.
    ASSERT_TRUE(WaitUntil([&] { return Count(server, QStringLiteral("sysdatabases")) == 2; }, 10000));
    // The query is counted before its failure has been dealt with, so the items are compared only
    // once the run has ended.
    ASSERT_TRUE(WaitUntil([&] { return TDefinitionProbes::LiveRuns() == 0; }, 10000));
    EXPECT_EQ(Items(dialog.cbDatabaseName), (QStringList { QStringLiteral("master"), QStringLiteral("sales") }));
    // A failed fetch is not retried on the next entry: the count stays at 2 until something marks
    // the list again.
    Enter(dialog.cbDatabaseName);
    QTest::qWait(200);
    EXPECT_EQ(Count(server, QStringLiteral("sysdatabases")), 2) << "the failure took the mark";
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty() && m_Shell.SqlErrorCalls.empty()) << "failures are silent";

    // Compact mode shows the file box in the database's place.
    dialog.cmbProvider->setCurrentIndex(1);
    EXPECT_TRUE(dialog.cbDatabaseName->isHidden());
    EXPECT_FALSE(dialog.txDatabaseName->isHidden());
    EXPECT_FALSE(dialog.txServername->isEnabled());
    EXPECT_TRUE(dialog.lbConnectMode->text().isEmpty());
    // Takes the place of the file chooser. The checks inside run only if it is called, which the
    // database name below proves, since sales.sdf can only come from the path returned here.
    dialog.OnSelectFile = [](const QString &sTitle, const QString &sFilter, const QString &sExt, const QString &) {
        EXPECT_EQ(sTitle, QStringLiteral("SQL Server Compact Edition データベースファイル選択"));
        EXPECT_EQ(sFilter, QStringLiteral("SQL Server Compact Edition データベースファイル|*.sdf|すべてのファイル|*"));
        EXPECT_EQ(sExt, QStringLiteral("sdf"));
        return QStringLiteral("/data/sales.sdf");
    };
    QTest::mouseClick(dialog.btSelectDatabaseFile, Qt::LeftButton);
    // Only the file name is shown as the database: /data/sales.sdf becomes sales.sdf.
    EXPECT_EQ(dialog.DatabaseName(), QStringLiteral("sales.sdf"));
}

TEST_F(OracleSQLServerDialogTest, OracleWithoutClientSchemaListAndWarning)
{
    TfrmDBAddDel_OracleProperty dialog;
    // Set before show(), because the warning label is checked as soon as the dialog is up.
    dialog.Definition().OnDetectOCIFileName = [] {
        return QString();
    };
    dialog.show();
    EXPECT_TRUE(dialog.rbDirectConnect->isChecked());
    EXPECT_TRUE(dialog.lbOciNotFound->isVisible());
    EXPECT_TRUE(dialog.lbOciNotFound->font().bold());
    EXPECT_EQ(dialog.lbOciNotFound->palette().color(QPalette::WindowText), QColor(255, 40, 0));
    EXPECT_EQ(dialog.lbOCI_IPv6_Message->palette().color(QPalette::WindowText), QColor(0, 65, 255));
    EXPECT_TRUE(dialog.rbOCIConnect->isEnabled()) << "the client stays selectable";

    TFakeVendorConnection fake(nullptr, dialog.MakeConnectionString(true), false);
    fake.Server().ssSchemas = { QStringLiteral("HR"), QStringLiteral("SCOTT") };
    Enter(dialog.cmbInitialSchemaName);
    ASSERT_TRUE(WaitUntil([&] { return dialog.cmbInitialSchemaName->count() == 2; }, 10000));
    // Schemas belong to one service, so a new service name drops the two fetched entries. The list
    // is checked without waiting, so it has to be emptied within the text change itself.
    dialog.txServiceName->setText(QStringLiteral("XE"));
    EXPECT_EQ(dialog.cmbInitialSchemaName->count(), 0);

    // The client connection: the connect string in the host's place, no
    // tunnel.
    dialog.ckUsingSID->click();
    EXPECT_EQ(dialog.lbServiceName->text(), QStringLiteral("SID"));
    // The tunnel is switched on first so that choosing the client connection has something to
    // undo; the box must end up both unticked and disabled.
    dialog.ckUseSSH->click();
    EXPECT_TRUE(dialog.gbSSH->isEnabled());
    dialog.rbOCIConnect->click();
    EXPECT_FALSE(dialog.ckUseSSH->isChecked());
    EXPECT_FALSE(dialog.ckUseSSH->isEnabled());
    EXPECT_TRUE(dialog.txHostname->isHidden());
    EXPECT_FALSE(dialog.txTnsName->isHidden());
    EXPECT_TRUE(dialog.ckUseIPv6->isHidden());
    EXPECT_FALSE(dialog.lbOCI_IPv6_Message->isHidden());
    dialog.txTnsName->setText(QStringLiteral("PROD"));
    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The whole string is compared, so key order counts as well. The service name XE and the SID
    // choice made earlier must not appear, as the client connection is described by TNSNAME alone.
    EXPECT_EQ(dialog.ConnectionString(),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle;Direct=False;TNSNAME=PROD;SavePassword=False;"
                       "UserName=system"));
    EXPECT_EQ(dialog.DatabaseName(), QStringLiteral("PROD"));
}

TEST_F(OracleSQLServerDialogTest, DialogsThatNeedADatabaseKeepOpenWithoutOne)
{
    // The table below keeps pointers to these dialogs and lambdas that capture them by reference,
    // so they must outlive it.
    TfrmDBAddDel_DB2Property db2;
    TfrmDBAddDel_MongoDBProperty mongo;
    TfrmDBAddDel_InterbaseProperty interbase;
    const struct
    {
        TfrmDBAddDelProperty *pDialog;
        // Hides the difference between the boxes: DB2 and InterBase have an editable combo box,
        // MongoDB a plain text box.
        std::function<void(const QString &)> SetDatabase;
        QWidget *pBox;
    } cases[] = {
        { &db2, [&](const QString &s) { db2.cmbDatabase->setEditText(s); }, db2.cmbDatabase },
        { &mongo, [&](const QString &s) { mongo.txDatabase->setText(s); }, mongo.txDatabase },
        { &interbase, [&](const QString &s) { interbase.cmbDatabase->setEditText(s); }, interbase.cmbDatabase },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pDialog->objectName().toStdString());
        c.pDialog->show();
        c.pDialog->activateWindow();
        // Needed for the focus check, as focusWidget() answers only for the active window, and the
        // previous dialog is still open until its OK succeeds.
        QApplication::setActiveWindow(c.pDialog);
        c.SetDatabase(QString());
        const size_t nBefore = m_Shell.MessageBoxCalls.size();
        QTest::mouseClick(c.pDialog->btOk, Qt::LeftButton);
        ASSERT_EQ(m_Shell.MessageBoxCalls.size(), nBefore + 1);
        EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText, QStringLiteral("データベースを指定して下さい。"));
        EXPECT_TRUE(c.pDialog->isVisible());
        EXPECT_TRUE(c.pDialog->ConnectionString().isEmpty()) << "nothing returned";
        QWidget *pFocus = QApplication::focusWidget();
        EXPECT_TRUE(pFocus == c.pBox || c.pBox->isAncestorOf(pFocus));
        c.SetDatabase(QStringLiteral("db"));
        QTest::mouseClick(c.pDialog->btOk, Qt::LeftButton);
        EXPECT_EQ(c.pDialog->result(), QDialog::Accepted);
        // The semicolon in front makes sure that Database is the whole key and not the end of a
        // longer one.
        EXPECT_TRUE(c.pDialog->ConnectionString().contains(QStringLiteral(";Database=db;")));
    }
}

// With VELQ_SCREENSHOT_DIR set, every page of the dialogs is saved there.
TEST_F(OracleSQLServerDialogTest, PagesOfTheDialogs)
{
    TfrmDBAddDel_OracleProperty oracle;
    oracle.Definition().OnDetectOCIFileName = [] {
        return QString();
    };
    TfrmDBAddDel_SQLServerProperty sqlServer;
    TfrmDBAddDel_DB2Property db2;
    TfrmDBAddDel_MongoDBProperty mongo;
    TfrmDBAddDel_InterbaseProperty interbase;
    // When the variable is unset or empty no file is written, but the pages are still shown and
    // grabbed.
    const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    // The element type is spelled out because pointers to five different classes give a braced
    // list no common type to deduce.
    for (TfrmDBAddDelProperty *pDialog :
        std::initializer_list<TfrmDBAddDelProperty *> { &oracle, &sqlServer, &db2, &mongo, &interbase }) {
        pDialog->show();
        for (int i = 0; i < pDialog->PageControl->count(); ++i) {
            pDialog->PageControl->setCurrentIndex(i);
            // Runs the event loop briefly so that the new page is laid out and painted before it
            // is grabbed.
            QTest::qWait(50);
            const QPixmap picture = pDialog->grab();
            EXPECT_FALSE(picture.isNull());
            if (!sDir.isEmpty()) {
                // The page index ends the name, so page 1 of a dialog named X gives X-1.png.
                // save() does not create the folder; if it is missing, the test fails here.
                EXPECT_TRUE(picture.save(QStringLiteral("%1/%2-%3.png").arg(sDir, pDialog->objectName()).arg(i)));
            }
        }
    }
    EXPECT_EQ(oracle.PageControl->tabText(1), QStringLiteral("SSH2トンネル"));
    EXPECT_EQ(sqlServer.PageControl->tabText(1), QStringLiteral("Compact Edition"));

    // The other mode of the first page: the client connection, the compact file.
    oracle.rbOCIConnect->click();
    sqlServer.cmbProvider->setCurrentIndex(1);
    for (TfrmDBAddDelProperty *pDialog : std::initializer_list<TfrmDBAddDelProperty *> { &oracle, &sqlServer }) {
        // The loop above left each dialog on its last page, so the first one is brought back. The
        // -0-other suffix keeps the earlier picture of that page from being overwritten.
        pDialog->PageControl->setCurrentIndex(0);
        QTest::qWait(50);
        if (!sDir.isEmpty()) {
            EXPECT_TRUE(pDialog->grab().save(QStringLiteral("%1/%2-0-other.png").arg(sDir, pDialog->objectName())));
        }
    }
}

} // namespace
