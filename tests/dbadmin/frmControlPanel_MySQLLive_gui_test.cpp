/*
 * Drives the MySQL administration panel and its dialogs against a live MariaDB server. A test
 * opens a panel through the fixture, presses its buttons, and then compares what was sent (the
 * log), what was shown (the boxes recorded in m_Fake), what the panel lists and what the server
 * now holds, read over a connection apart from the window's. The answers to questions have to be
 * in m_Fake.Answers before the click that asks them. The dialog tests add a second fixture that
 * keeps its check connection open from setup to teardown, because that session holds the lock
 * which keeps parallel runs apart. The earlier tests mostly press buttons by click(), the later
 * ones send mouse and key events.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/ControlPanelLiveFixture.h"
#include "dbadmin/ModalDialogDriver.h"
#include "dbadmin/UserInput.h"
#include "dbadmin/panel/frmControlPanel_MySQL.h"
#include "dbadmin/panel/frmControlPanel_MySQL_ChangePrivileges.h"
#include "dbadmin/panel/frmControlPanel_MySQL_CreateDatabase.h"
#include "dbadmin/panel/frmControlPanel_MySQL_CreateUser.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExConnections.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "support/LogCapture.h"
#include "support/TcpHoldRelay.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/StringGrid.h"
#include "ui/components/ValueListEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using velqtest::ClickItem;
using velqtest::ClickRow;
using velqtest::ClickTab;
using velqtest::Type;

// The MySQL windows over the live MariaDB server.
class frmControlPanel_MySQLLive : public ControlPanelLiveFixture
{
protected:
    // Connects the databases (name, definition items before the server's);
    // the last one stays selected in the tree.
    TfrmSqlEx &Start(const QString &sDefinition, const QList<std::pair<QString, QString>> &Databases)
    {
        QList<std::pair<QString, QString>> Definitions;
        // The two texts are joined without a separator, so an extra brings its own closing
        // semicolon: "__DatabaseType=production;" followed by the server's definition.
        for (const auto &[sName, sExtra] : Databases)
            Definitions.append({ sName, sExtra + sDefinition });
        return StartPanels(Definitions);
    }
    // These two wrappers hide the base's templates of the same name, so the base has to be named
    // in the calls; a plain Panels<...>() in this class would find the wrapper, which is no
    // template.
    QList<TfrmControlPanel_MySQL *> Panels() const { return ControlPanelLiveFixture::Panels<TfrmControlPanel_MySQL>(); }
    TfrmControlPanel_MySQL &OpenPanel(const QString &sDatabase)
    {
        return ControlPanelLiveFixture::OpenPanel<TfrmControlPanel_MySQL>(sDatabase);
    }
    // Returns the first row whose cell equals the text exactly, blanks and case included, which is
    // what tells " a" from "a". Row 0 is not searched, so a hit is at least 1 and -1 means no such
    // row; callers test for >= 1 before they use the result as a row.
    static int FindRow(const TStringGrid &Grid, int nCol, const QString &sText)
    {
        for (int nRow = 1; nRow < Grid.RowCount(); ++nRow)
            if (Grid.Cells(nCol, nRow) == sText)
                return nRow;
        return -1;
    }
};

} // namespace

TEST_F(frmControlPanel_MySQLLive, MenuAndNodeOpenPanelsThatCloseWithTheirDatabase)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my);
    // "mdb" stands last so that it is the selected database the menu and the tree node act on. It
    // alone is marked as production, and "other" is there to supply expected values and to outlive
    // the closing of "mdb".
    TfrmSqlEx &Window = Start(sDefinition,
        { { QStringLiteral("other"), QString() },
            { QStringLiteral("mdb"), QStringLiteral("__DatabaseType=production;") } });

    auto *pMenu = Window.findChild<QMenu *>(QStringLiteral("menuDB"));
    auto *pAction = Window.findChild<QAction *>(QStringLiteral("menuDBShowControlPanel"));
    ASSERT_TRUE(pMenu && pAction);
    // The menu is not popped up here, so its signal is emitted by hand before the action's enabled
    // state is read.
    emit pMenu->aboutToShow();
    ASSERT_TRUE(pAction->isEnabled());
    // The production question: Cancel opens nothing.
    m_Fake.Answers = { IDCANCEL };
    pAction->trigger();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(0).nFlags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_TRUE(Panels().isEmpty());
    m_Fake.Answers = { IDOK };
    pAction->trigger();
    ASSERT_EQ(Panels().size(), 1);

    // The tree's node opens another without asking.
    TDBTreeNode *pNode = AdminToolNode();
    ASSERT_NE(pNode, nullptr);
    m_Fake.MessageBoxCalls.clear();
    // This is a second panel for the same database: the count goes from 1 to 2, so opening does
    // not bring back the panel that is already there.
    EXPECT_TRUE(pNode->Data()->Open());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    ASSERT_EQ(Panels().size(), 2);
    for (TfrmControlPanel_MySQL *pPanel : Panels())
        EXPECT_EQ(pPanel->Caption(), QStringLiteral("mdb : 管理者ツール"));
    // The pointers are compared: the panel works on the window's own connection for "mdb", so a
    // session setting made there also applies to the panel's statements.
    EXPECT_EQ(Panels().at(0)->TabConnection(), Window.GetConnection(QStringLiteral("mdb")));

    // Every page filled from the server.
    TfrmControlPanel_MySQL &Panel = *Panels().at(0);
    // The expected texts are read over "other", so they do not come from the connection that
    // filled the panel. The version field joins the two with two blanks.
    const QString sVersion = Window.GetConnection(QStringLiteral("other"))->Query1(QStringLiteral("select version()"));
    const QString sComment
        = Window.GetConnection(QStringLiteral("other"))->Query1(QStringLiteral("select @@version_comment"));
    EXPECT_EQ(Panel.txVersion->text(), sVersion + QStringLiteral("  ") + sComment);
    EXPECT_FALSE(Panel.txDatadir->text().isEmpty());
    EXPECT_FALSE(Panel.txDefaultStorageEngine->text().isEmpty());
    EXPECT_FALSE(Panel.lstDatabase->findItems(my.Database(), Qt::MatchExactly).isEmpty());
    EXPECT_EQ(Panel.vleParameters->Values(QStringLiteral("version")), sVersion);
    EXPECT_FALSE(Panel.vleStatus->Values(QStringLiteral("Uptime")).isEmpty());
    EXPECT_EQ(Panel.gridEngines->ColCount(), 7);
    EXPECT_GE(FindRow(*Panel.gridEngines, 1, QStringLiteral("InnoDB")), 1);
    EXPECT_GT(Panel.gridPlugins->RowCount(), 1);
    EXPECT_GE(FindRow(*Panel.gridUsers, 2, my.User()), 1);
    EXPECT_GE(FindRow(*Panel.gridProcessList, 1, QString::number(Panel.MyConnectionId())), 1);
    EXPECT_GT(Panel.gridAuthors->RowCount(), 1);
    EXPECT_EQ(Panel.PageControl1->count(), 9);

    SavePageShots(Panel, *Panel.PageControl1, QStringLiteral("ControlPanel_MySQL"));

    // Closing a database closes its panels only.
    OpenPanel(QStringLiteral("other"));
    // Two panels of "mdb", from the menu and from the node, and one of "other". Closing "mdb" has
    // to take both of its panels and leave the third.
    ASSERT_EQ(Panels().size(), 3);
    ASSERT_TRUE(Window.Connections().FindNode(QStringLiteral("mdb"))->Close());
    QApplication::processEvents();
    ASSERT_EQ(Panels().size(), 1);
    EXPECT_EQ(Panels().at(0)->Caption(), QStringLiteral("other : 管理者ツール"));
}

TEST_F(frmControlPanel_MySQLLive, DropDatabaseAndUsersAndKillProcesses)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    const QString sDefinition = velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my);
    const auto Check = Outside(sDefinition);
    // Dropping first clears what a run that stopped midway left behind. Inside backquotes a
    // backquote is doubled, so `a``b` is the database a`b, the name under which the panel lists
    // it.
    Check->ExecuteSQL(QStringLiteral("drop database if exists `a``b`"));
    Check->ExecuteSQL(QStringLiteral("create database `a``b`"));
    // Two layers of escaping: the C++ literal 'o''b\\\\x' reaches the server as 'o''b\\x', which
    // it reads as the name o'b\x. The grid is searched for that plain name further down.
    Check->ExecuteSQL(QStringLiteral("drop user if exists 'o''b\\\\x'@'%'"));
    Check->ExecuteSQL(QStringLiteral("create user 'o''b\\\\x'@'%'"));
    Check->ExecuteSQL(QStringLiteral("create table if not exists panel_grant (x int)"));
    // A grant on a single table is recorded in mysql.tables_priv, apart from the account's row in
    // mysql.user. It gives the later check something that must disappear along with the account.
    Check->ExecuteSQL(QStringLiteral("grant select on panel_grant to 'o''b\\\\x'@'%'"));
    TfrmSqlEx &Window = Start(sDefinition, { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    TKqExConnection &Connection = *Window.GetConnection(QStringLiteral("mdb"));

    // Database: asked with Cancel as default, then dropped under its quoted name.
    const QList<QListWidgetItem *> Items = Panel.lstDatabase->findItems(QStringLiteral("a`b"), Qt::MatchExactly);
    ASSERT_EQ(Items.size(), 1);
    Panel.lstDatabase->setCurrentItem(Items.at(0));
    // One answer serves although two boxes are counted below: the first is the question, the
    // second the message about the result.
    m_Fake.Answers = { IDOK };
    TLogCapture Log;
    Panel.btDropDatabase->click();
    // The log line has a prefix before the statement, hence endsWith. The capture starts just
    // before the click, so the match cannot come from the setup above.
    bool bSent = false;
    for (const QString &sLine : Log.Lines(QStringLiteral("D")))
        bSent = bSent || sLine.endsWith(QStringLiteral("ExecuteSQL:DROP DATABASE `a``b`"));
    EXPECT_TRUE(bSent);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(0).sText, QStringLiteral("データベース(a`b)を削除してよろしいですか？"));
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(0).nFlags, 289);
    EXPECT_EQ(
        Check->Query1(QStringLiteral("select count(*) from information_schema.schemata where schema_name = 'a`b'")),
        QStringLiteral("0"));
    EXPECT_TRUE(Panel.lstDatabase->findItems(QStringLiteral("a`b"), Qt::MatchExactly).isEmpty());

    // User: the account and its table grant go.
    const int nUser = FindRow(*Panel.gridUsers, 2, QStringLiteral("o'b\\x"));
    ASSERT_GE(nUser, 1);
    Panel.gridUsers->SetRow(nUser);
    // The fake goes on adding to its list of calls, so it is emptied before each new step;
    // otherwise at(0) would still be the question about the database.
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    Panel.btDropUser->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(0).nFlags, 289);
    EXPECT_EQ(
        Check->Query1(QStringLiteral("select count(*) from mysql.user where User = 'o''b\\\\x'")), QStringLiteral("0"));
    EXPECT_EQ(Check->Query1(QStringLiteral("select count(*) from mysql.tables_priv where User = 'o''b\\\\x'")),
        QStringLiteral("0"));
    EXPECT_EQ(FindRow(*Panel.gridUsers, 2, QStringLiteral("o'b\\x")), -1);

    // root: asked twice, No keeps it.
    const int nRoot = FindRow(*Panel.gridUsers, 2, QStringLiteral("root"));
    ASSERT_GE(nRoot, 1);
    Panel.gridUsers->SetRow(nRoot);
    m_Fake.MessageBoxCalls.clear();
    // Here both boxes are questions, the second one refused, so a count of two means that no
    // result message followed. In the drops above, two meant one question and one result.
    m_Fake.Answers = { IDOK, IDNO };
    Panel.btDropUser->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(1).nFlags, 260);
    // Root may exist for several hosts, so the check is that the count is not 0 rather than a
    // fixed number.
    EXPECT_NE(
        Check->Query1(QStringLiteral("select count(*) from mysql.user where User = 'root'")), QStringLiteral("0"));

    // Kill: never the window's own process; another one ends.
    Panel.btReloadProcessList->click();
    const int nOwn = FindRow(*Panel.gridProcessList, 1, QString::number(Panel.MyConnectionId()));
    ASSERT_GE(nOwn, 1);
    Panel.gridProcessList->SetRow(nOwn);
    m_Fake.MessageBoxCalls.clear();
    // The count is taken after the reload and right before the click. If it is unchanged
    // afterwards, the refusal sent nothing at all, neither a kill nor a fresh read of the list.
    const std::int64_t nSent = Connection.StatementCount();
    Panel.btKillProcess->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("自分自身のプロセスは強制終了できません。") });
    EXPECT_EQ(Connection.StatementCount(), nSent);

    // The process to end is the check connection itself. Its id is read first, then the list is
    // reloaded so that its row can be found; after the kill, the next query on it must throw.
    const QString sVictim = Check->Query1(QStringLiteral("select connection_id()"));
    Panel.btReloadProcessList->click();
    const int nVictim = FindRow(*Panel.gridProcessList, 1, sVictim);
    ASSERT_GE(nVictim, 1);
    Panel.gridProcessList->SetRow(nVictim);
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDYES };
    Panel.btKillProcess->click();
    // value(1) gives an empty text when there is no second message, so a missing box fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(m_Fake.MessageTexts().value(1), QStringLiteral("プロセスを強制終了しました。"));
    EXPECT_ANY_THROW(Check->Query1(QStringLiteral("select 1")));
    // The server ends a killed thread a moment later, so the reload that follows the kill may still list it,
    // but only as killed.
    const int nKilled = FindRow(*Panel.gridProcessList, 1, sVictim);
    // The row is read just when there is one: the || stops at -1, and the text after << is built
    // only on failure, which cannot happen with -1.
    EXPECT_TRUE(nKilled == -1 || Panel.gridProcessList->Cells(5, nKilled) == QStringLiteral("Killed"))
        << Panel.gridProcessList->Cells(5, nKilled).toStdString();

    // Check was killed above, so the cleanup needs a new connection. Only the table is left to
    // drop, since the database and the account went through the panel.
    const auto Cleanup = Outside(sDefinition);
    Cleanup->ExecuteSQL(QStringLiteral("drop table panel_grant"));
}

namespace {

// The dialogs of the MySQL window over the live MariaDB server; the account
// and database they make are dropped whatever the outcome.
class frmControlPanel_MySQLDialogsLive : public frmControlPanel_MySQLLive
{
protected:
    // Without a server the setup returns early and m_Check stays null, which TearDown tests before
    // it cleans up.
    void SetUp() override
    {
        frmControlPanel_MySQLLive::SetUp();
        const auto Server = velqtest::FindServer(velqtest::kMySql);
        if (!Server)
            return;
        m_Server = *Server;
        m_sDefinition = velqtest::NativeServerDefinition(QStringLiteral("MySQL"), m_Server);
        // The named lock taken next belongs to this session and ends with it, so the connection
        // has to stay open until TearDown. get_lock waits for up to 120 seconds while another
        // process holds the name.
        m_Check = Outside(m_sDefinition);
        // Accounts belong to the whole server: the tests of this fixture run
        // in parallel processes and would drop each other's.
        m_Check->ExecuteSQL(QStringLiteral("select get_lock('velq_panel_accounts', 120)"));
        // Dropped under the lock, not before it, since another process may be using the same names
        // until the lock is obtained.
        DropMade();
    }
    void TearDown() override
    {
        if (m_Check) {
            // The order matters: the window goes first so that its panels no longer work on the
            // names being dropped, and the lock is released after the drop, because a waiting
            // process may create the same names at once.
            m_Window.reset();
            QApplication::processEvents();
            DropMade();
            m_Check->ExecuteSQL(QStringLiteral("select release_lock('velq_panel_accounts')"));
        }
        frmControlPanel_MySQLLive::TearDown();
    }
    // The database names are put between backquotes as they stand, so they are written already
    // escaped: new``db becomes `new``db`. For accounts the server builds the text itself: quote()
    // turns o'x into 'o\'x', giving 'o\'x'@'%', which can follow DROP USER directly. The list is
    // read in full before the first drop.
    void DropMade()
    {
        for (const char *pDatabase : { "new``db", "order", "a4d_db1", "a4d_gone" })
            m_Check->ExecuteSQL(QStringLiteral("drop database if exists `%1`").arg(QLatin1String(pDatabase)));
        // Every host of the names the tests make, so that a failed run
        // leaves nothing behind.
        for (const QString &sAccount : Column(QStringLiteral(
                 "select concat(quote(User), '@', quote(Host)) from mysql.user where User in ('o''x', ' a', 'a', "
                 "'o\\\\x')")))
            m_Check->ExecuteSQL(QStringLiteral("drop user if exists ") + sAccount);
    }
    // The first column of every row the check connection reads.
    QStringList Column(const QString &sSql) const
    {
        QStringList ss;
        const std::unique_ptr<TDataSet> DataSet = m_Check->CreateResultSet(sSql);
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            ss << DataSet->Fields(0)->AsString();
        return ss;
    }
    // A definition of the server for another login.
    QString Definition(const QString &sUser, const QString &sPassword) const
    {
        // Works on a copy, so m_Server keeps the login that the check connection and the cleanup
        // rely on. Only user and password differ; host and port stay those of the test server.
        velqtest::TServerInfo Server = m_Server;
        Server.values[QStringLiteral("user")] = sUser;
        Server.values[QStringLiteral("password")] = sPassword;
        return velqtest::NativeServerDefinition(QStringLiteral("MySQL"), Server);
    }
    // The function returns void because ASSERT_EQ needs that. A failed assertion leaves this
    // helper, not the test that called it, so the caller carries on.
    static void SetChecked(QListWidget &List, const QString &sName, bool bChecked)
    {
        const QList<QListWidgetItem *> Items = List.findItems(sName, Qt::MatchExactly);
        ASSERT_EQ(Items.size(), 1) << sName.toStdString();
        Items.at(0)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
    }
    // An entry that is not in the list counts as unchecked. Where a test has to know that the
    // entry exists, it also calls SetChecked, which asserts exactly one match.
    static bool IsChecked(QListWidget &List, const QString &sName)
    {
        const QList<QListWidgetItem *> Items = List.findItems(sName, Qt::MatchExactly);
        return !Items.isEmpty() && Items.at(0)->checkState() == Qt::Checked;
    }
    // Cuts the statements out of the captured log in the order they were sent. "ExecuteSQL:" is 11
    // characters long, so mid(n + 11) is the text behind it: a line ending in "ExecuteSQL:flush
    // privileges" yields "flush privileges". Lines without the mark are passed over.
    static QStringList Sent(TLogCapture &Log)
    {
        QStringList ss;
        for (const QString &sLine : Log.Lines(QStringLiteral("D"))) {
            const qsizetype n = sLine.indexOf(QStringLiteral("ExecuteSQL:"));
            // The timing line each statement ends with is no statement.
            if (n >= 0 && !sLine.mid(n + 11).startsWith(QStringLiteral("End ")))
                ss << sLine.mid(n + 11);
        }
        return ss;
    }
    void Shoot(QWidget &Dialog, const QString &sName)
    {
        // Pictures are taken only when the variable names a directory; a normal run leaves it
        // unset and skips the grab.
        const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sDir.isEmpty())
            Dialog.grab().save(QDir(sDir).filePath(sName + QStringLiteral(".png")));
    }

    velqtest::TServerInfo m_Server;
    QString m_sDefinition;
    // A session beside the window's: it holds the lock, prepares what a test needs, reads the
    // server's state for the checks and drops what was made. Null when no server was found.
    std::unique_ptr<TKqExConnection> m_Check;
};

} // namespace

TEST_F(frmControlPanel_MySQLDialogsLive, CreateDatabaseWithTheCharsetsDefaultCollation)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Start(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my), { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    // The default collation differs between servers, so it is asked for instead of being written
    // into the test.
    const QString sDefault = m_Check->Query1(
        QStringLiteral("select collation_name from information_schema.collations where character_set_name = "
                       "'utf8mb4' and is_default = 'Yes'"));
    ASSERT_FALSE(sDefault.isEmpty());
    TLogCapture Log;
    // The click does not come back while the modal dialog is open, so the work inside the dialog
    // is handed over as the second function. The checks after this call see the state once the
    // dialog is closed.
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_CreateDatabase>([&] { Panel.btCreateDatabase->click(); },
        [&](TfrmControlPanel_MySQL_CreateDatabase &Dialog) {
            // No "utf8" on this server: the empty entry first.
            EXPECT_EQ(Dialog.cbCharset->currentText(), QString());
            EXPECT_EQ(Dialog.cbCharset->itemText(0), QString());
            EXPECT_GE(Dialog.cbCharset->findText(QStringLiteral("utf8mb3")), 1);
            // Choosing the charset has to select its default collation at once; the next line
            // reads it without touching the collation box.
            Dialog.cbCharset->setCurrentText(QStringLiteral("utf8mb4"));
            EXPECT_EQ(Dialog.cbCollation->currentText(), sDefault);
            Dialog.txDatabaseName->setText(QStringLiteral("new`db"));
            Shoot(Dialog, QStringLiteral("mysql_create_database"));
            Dialog.btOk->click();
        }));
    // The name arrives with its backquote doubled, while charset and collation follow unquoted.
    // contains() on the list compares whole statements, so an additional clause would fail too.
    EXPECT_TRUE(Sent(Log).contains(QStringLiteral("create database `new``db` charset utf8mb4 collate ") + sDefault))
        << Sent(Log).join(u'\n').toStdString();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("データベース(new`db)を作成しました。") });
    // No reload button was pressed: the panel has to list the new database by itself, exactly
    // once.
    EXPECT_EQ(Panel.lstDatabase->findItems(QStringLiteral("new`db"), Qt::MatchExactly).size(), 1);
    EXPECT_EQ(m_Check->Query1(QStringLiteral(
                  "select default_collation_name from information_schema.schemata where schema_name = 'new`db'")),
        sDefault);
}

TEST_F(frmControlPanel_MySQLDialogsLive, CreateUserLogsInWithItsPasswordAndPrivilegesChangeByGrantAndRevoke)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // Chosen to need escaping in each place: a quote near the start, a backslash in the middle,
    // and one at the end, which would swallow the closing quote of the SQL literal if it were not
    // doubled.
    const QString sPassword = QStringLiteral("p'a\\ss\\");
    // Made by the check connection, because the account under test may only read. The table stays
    // empty, so a successful read is recognised by the count 0.
    m_Check->ExecuteSQL(QStringLiteral("create table if not exists panel_priv (x int)"));
    Start(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my), { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    TKqExConnection &Connection = *Panel.Connection();

    TLogCapture Log;
    // Run twice with the same input. The host is left at "*", which the statements turn into '%',
    // while the database is set to velq, so the grant is for that database and not a global one.
    const auto createUser = [&] {
        return DriveModalDialog<TfrmControlPanel_MySQL_CreateUser>([&] { Panel.btCreateUser->click(); },
            [&](TfrmControlPanel_MySQL_CreateUser &Dialog) {
                EXPECT_EQ(Dialog.cbHost->currentText(), QStringLiteral("*"));
                EXPECT_EQ(Dialog.cbDatabase->currentText(), QStringLiteral("*"));
                Dialog.txUserName->setText(QStringLiteral("o'x"));
                Dialog.txPassword->setText(sPassword);
                Dialog.txPassword2->setText(sPassword);
                Dialog.cbPrivileges->setCurrentText(QStringLiteral("SELECT"));
                Dialog.cbDatabase->setCurrentText(QStringLiteral("velq"));
                Shoot(Dialog, QStringLiteral("mysql_create_user"));
                Dialog.btOk->click();
            });
    };
    // The result tells that the dialog was driven, not that the server agreed: the second run is
    // expected to fail at the server and still gives true.
    EXPECT_TRUE(createUser());
    // A second create of the same account fails at CREATE USER.
    EXPECT_TRUE(createUser());
    const QString sAll = [&] {
        const QStringList ssSent = Sent(Log);
        // One GRANT against two CREATE USER statements shows that the second run stopped at the
        // failed creation and did not go on to grant. The text searched for ends at "identified by
        // ", before the password.
        EXPECT_EQ(ssSent.filter(QStringLiteral("GRANT SELECT ON velq.* TO 'o''x'@'%'")).size(), 1)
            << ssSent.join(u'\n').toStdString();
        EXPECT_EQ(ssSent.filter(QStringLiteral("create user 'o''x'@'%' identified by ")).size(), 2);
        return Log.All();
    }();
    // The password must not be logged. In a statement it would appear escaped, with its quote and
    // its backslashes doubled, so those forms are looked for. The last error and the failure
    // message are checked as well, because a failed statement could carry it there.
    EXPECT_FALSE(sAll.contains(QStringLiteral("p''a"))) << sAll.toStdString();
    EXPECT_FALSE(sAll.contains(QStringLiteral("ss\\\\")));
    EXPECT_FALSE(Connection.GetLastError().Sql.contains(QStringLiteral("p''a")));
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2);
    EXPECT_EQ(m_Fake.MessageTexts().at(0), QStringLiteral("ユーザー(o'x)を作成しました。"));
    EXPECT_FALSE(m_Fake.MessageTexts().at(1).contains(QStringLiteral("p''a")))
        << m_Fake.MessageTexts().at(1).toStdString();
    EXPECT_GE(FindRow(*Panel.gridUsers, 2, QStringLiteral("o'x")), 1);
    EXPECT_EQ(Panel.gridUsers->Cells(1, FindRow(*Panel.gridUsers, 2, QStringLiteral("o'x"))), QStringLiteral("%"));

    // The account logs in from 127.0.0.1 with exactly that password: it reads and cannot write.
    {
        // The login proves the escaping from end to end: with one backslash too many or too few
        // the server would have stored another password and refused it. The block closes this
        // connection before the privileges are changed.
        const auto User = Outside(Definition(QStringLiteral("o'x"), sPassword));
        EXPECT_EQ(User->Query1(QStringLiteral("select count(*) from velq.panel_priv")), QStringLiteral("0"));
        EXPECT_ANY_THROW(User->ExecuteSQL(QStringLiteral("insert into velq.panel_priv values (1)")));
    }

    // Its privileges on velq: Select off, Insert on.
    const int nDbRow = FindRow(*Panel.gridUsersForDB, 2, QStringLiteral("o'x"));
    ASSERT_GE(nDbRow, 1);
    Panel.gridUsersForDB->SetRow(nDbRow);
    // A new capture for each dialog, so that the comparison below can demand the exact list of
    // statements without those of the earlier steps.
    TLogCapture Log2;
    EXPECT_TRUE(
        DriveModalDialog<TfrmControlPanel_MySQL_ChangePrivileges>([&] { Panel.btChangePrivilegesForDB->click(); },
            [&](TfrmControlPanel_MySQL_ChangePrivileges &Dialog) {
                EXPECT_TRUE(Dialog.ckWithGrantOption->isHidden());
                EXPECT_EQ(Dialog.txUserName->text(), QStringLiteral("o'x@%"));
                EXPECT_EQ(Dialog.txDatabaseName->text(), QStringLiteral("velq"));
                EXPECT_TRUE(IsChecked(*Dialog.ckltPrivileges, QStringLiteral("Select")));
                EXPECT_FALSE(IsChecked(*Dialog.ckltPrivileges, QStringLiteral("Insert")));
                // At database level the grant option is offered neither as the box, hidden here,
                // nor as an entry of the list.
                EXPECT_TRUE(Dialog.ckltPrivileges->findItems(QStringLiteral("Grant"), Qt::MatchExactly).isEmpty());
                SetChecked(*Dialog.ckltPrivileges, QStringLiteral("Select"), false);
                SetChecked(*Dialog.ckltPrivileges, QStringLiteral("Insert"), true);
                Shoot(Dialog, QStringLiteral("mysql_privileges_db"));
                Dialog.btOk->click();
            }));
    // Only the differences from the state at opening are sent: Select was on and is now off, so it
    // is revoked; Insert was off and is now on, so it is granted. Entries left alone cause no
    // statement, and the flush comes last.
    EXPECT_EQ(Sent(Log2),
        QStringList({ QStringLiteral("REVOKE SELECT ON velq.* FROM 'o''x'@'%'"),
            QStringLiteral("GRANT INSERT ON velq.* TO 'o''x'@'%'"), QStringLiteral("flush privileges") }));
    // One letter for each column in the order of the concat: N for Select, Y for Insert.
    EXPECT_EQ(m_Check->Query1(QStringLiteral("select concat(Select_priv, Insert_priv) from mysql.db where User = "
                                             "'o''x' and Db = 'velq'")),
        QStringLiteral("NY"));

    // Global: "*", Process and the grant box on; a double click opens it.
    const int nRow = FindRow(*Panel.gridUsers, 2, QStringLiteral("o'x"));
    ASSERT_GE(nRow, 1);
    Panel.gridUsers->SetRow(nRow);
    TLogCapture Log3;
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_ChangePrivileges>([&] { Panel.gridUsersDblClick(); },
        [&](TfrmControlPanel_MySQL_ChangePrivileges &Dialog) {
            EXPECT_EQ(Dialog.txDatabaseName->text(), QStringLiteral("*"));
            EXPECT_FALSE(Dialog.ckWithGrantOption->isHidden());
            EXPECT_FALSE(Dialog.ckWithGrantOption->isChecked());
            // Checking and unchecking everything first must leave no trace in what is sent. The
            // account has no global privileges, so after the two buttons only Process differs from
            // the start, and the list below holds a single GRANT.
            Dialog.btCheckAll->click();
            for (int i = 0; i < Dialog.ckltPrivileges->count(); ++i)
                EXPECT_EQ(Dialog.ckltPrivileges->item(i)->checkState(), Qt::Checked);
            Dialog.btUncheckAll->click();
            for (int i = 0; i < Dialog.ckltPrivileges->count(); ++i)
                EXPECT_EQ(Dialog.ckltPrivileges->item(i)->checkState(), Qt::Unchecked);
            SetChecked(*Dialog.ckltPrivileges, QStringLiteral("Process"), true);
            Dialog.ckWithGrantOption->setChecked(true);
            Shoot(Dialog, QStringLiteral("mysql_privileges_global"));
            Dialog.btOk->click();
        }));
    EXPECT_EQ(Sent(Log3),
        QStringList({ QStringLiteral("GRANT PROCESS ON *.* TO 'o''x'@'%' WITH GRANT OPTION"),
            QStringLiteral("flush privileges") }));
    // Only the beginning and the end are compared, because the server's own text in between
    // carries the account and the hash of its password.
    const QString sGrants = m_Check->Query1(QStringLiteral("show grants for 'o''x'@'%'"));
    EXPECT_TRUE(sGrants.startsWith(QStringLiteral("GRANT PROCESS ON *.* TO"))
        && sGrants.endsWith(QStringLiteral("WITH GRANT OPTION")))
        << sGrants.toStdString();
    // Looked up again, since the grid is filled anew after the change and the row found earlier
    // need not be the same account.
    const int nAfter = FindRow(*Panel.gridUsers, 2, QStringLiteral("o'x"));
    ASSERT_GE(nAfter, 1);
    EXPECT_EQ(Panel.gridUsers->Cells(3, nAfter), QStringLiteral("Process"));
    EXPECT_EQ(Panel.gridUsers->Cells(4, nAfter), QStringLiteral("Yes"));
    // DropMade covers databases and accounts but not this table, so the test drops it itself.
    m_Check->ExecuteSQL(QStringLiteral("drop table panel_priv"));
}

TEST_F(frmControlPanel_MySQLDialogsLive, AnAccountNamedWithALeadingBlankIsDroppedApartFromItsTwin)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // The names differ only in the leading blank. If the cell's text were trimmed on its way into
    // the DROP, the twin would be dropped instead.
    m_Check->ExecuteSQL(QStringLiteral("create user ' a'@'%'"));
    m_Check->ExecuteSQL(QStringLiteral("create user 'a'@'%'"));
    Start(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my), { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    // The page has to be in front before ClickRow, which needs a visible cell to aim the mouse at.
    ClickTab(*Panel.PageControl1, Panel.sheetUsers);

    // Both shown as the server holds them; the blank-led one goes alone.
    const int nBlank = FindRow(*Panel.gridUsers, 2, QStringLiteral(" a"));
    ASSERT_GE(nBlank, 1);
    ASSERT_GE(FindRow(*Panel.gridUsers, 2, QStringLiteral("a")), 1);
    ClickRow(*Panel.gridUsers, nBlank);
    m_Fake.Answers = { IDOK };
    TLogCapture Log;
    QTest::mouseClick(Panel.btDropUser, Qt::LeftButton);
    EXPECT_TRUE(Sent(Log).contains(QStringLiteral("DROP USER ' a'@'%'"))) << Sent(Log).join(u'\n').toStdString();
    EXPECT_EQ(m_Fake.MessageTexts().value(1), QStringLiteral("ユーザー( a@%)を削除しました。"));
    EXPECT_EQ(
        m_Check->Query1(QStringLiteral("select count(*) from mysql.user where User = ' a'")), QStringLiteral("0"));
    // The twin has to survive: 0 accounts named " a" and 1 named "a", on the server and likewise
    // in the grid.
    EXPECT_EQ(m_Check->Query1(QStringLiteral("select count(*) from mysql.user where User = 'a'")), QStringLiteral("1"));
    EXPECT_EQ(FindRow(*Panel.gridUsers, 2, QStringLiteral(" a")), -1);
    EXPECT_GE(FindRow(*Panel.gridUsers, 2, QStringLiteral("a")), 1);
}

TEST_F(frmControlPanel_MySQLDialogsLive, CreateUserSendsWhatWasTypedAndRefusesAnEmptyName)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // Made before the dialog opens, so that its database list contains an item that begins with
    // the a4d_db typed later.
    m_Check->ExecuteSQL(QStringLiteral("create database a4d_db1"));
    Start(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my), { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    ClickTab(*Panel.PageControl1, Panel.sheetUsers);
    const QString sAccounts = QStringLiteral("select count(*) from mysql.user");
    const QString sBefore = m_Check->Query1(sAccounts);

    // No name: refused before anything is sent, the dialog stays open.
    TLogCapture Log;
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_CreateUser>(
        [&] { QTest::mouseClick(Panel.btCreateUser, Qt::LeftButton); },
        [&](TfrmControlPanel_MySQL_CreateUser &Dialog) {
            // An empty text still clicks the field, selects its content and deletes it, so the
            // name is empty whatever the dialog had put there.
            Type(Dialog.txUserName, QString());
            Type(Dialog.txPassword, QStringLiteral("pw"));
            Type(Dialog.txPassword2, QStringLiteral("pw"));
            QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
            EXPECT_TRUE(Dialog.isVisible());
        }));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("ユーザー名を入力してください。") });
    EXPECT_TRUE(Sent(Log).filter(QStringLiteral("create user")).isEmpty());
    // The number of accounts is compared with the one taken before the dialog, so the refusal is
    // confirmed on the server as well as in the log.
    EXPECT_EQ(m_Check->Query1(sAccounts), sBefore);

    // Typed texts that begin items of the lists go as typed: SELECT only,
    // on a4d_db (not a4d_db1), for the host l (not localhost).
    m_Fake.MessageBoxCalls.clear();
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_CreateUser>(
        [&] { QTest::mouseClick(Panel.btCreateUser, Qt::LeftButton); },
        [&](TfrmControlPanel_MySQL_CreateUser &Dialog) {
            // The case proves something only if the list offers a longer item to complete to; this
            // stops the dialog's steps if a4d_db1 is not there.
            ASSERT_GE(Dialog.cbDatabase->findText(QStringLiteral("a4d_db1")), 1);
            Type(Dialog.txUserName, QStringLiteral("o'x"));
            Type(Dialog.txPassword, QStringLiteral("p'w"));
            Type(Dialog.txPassword2, QStringLiteral("p'w"));
            Type(Dialog.cbPrivileges->lineEdit(), QStringLiteral("SELECT"));
            // No database of this name exists, and none has to: the server accepts a grant on a
            // database that is yet to be created.
            Type(Dialog.cbDatabase->lineEdit(), QStringLiteral("a4d_db"));
            Type(Dialog.cbHost->lineEdit(), QStringLiteral("l"));
            EXPECT_EQ(Dialog.cbPrivileges->currentText(), QStringLiteral("SELECT"));
            EXPECT_EQ(Dialog.cbDatabase->currentText(), QStringLiteral("a4d_db"));
            EXPECT_EQ(Dialog.cbHost->currentText(), QStringLiteral("l"));
            QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        }));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("ユーザー(o'x)を作成しました。") });
    // The server also lists a USAGE line for the account, which the filter leaves out. It writes
    // names in backquotes, so the expected text differs in form from the account in the query.
    EXPECT_EQ(Column(QStringLiteral("show grants for 'o''x'@'l'")).filter(QStringLiteral("GRANT SELECT")),
        QStringList { QStringLiteral("GRANT SELECT ON `a4d_db`.* TO `o'x`@`l`") })
        << Column(QStringLiteral("show grants for 'o''x'@'l'")).join(u'\n').toStdString();
    EXPECT_TRUE(Column(QStringLiteral("show grants for 'o''x'@'l'")).filter(QStringLiteral("INSERT")).isEmpty());
    EXPECT_GE(FindRow(*Panel.gridUsers, 1, QStringLiteral("l")), 1);
}

TEST_F(frmControlPanel_MySQLDialogsLive, NoBackslashEscapesInTheSessionKeepsBackslashesAsTyped)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TfrmSqlEx &Window = Start(
        velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my), { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    // The user's own SET on the window's connection, as the SQL editor sends it.
    Window.GetConnection(QStringLiteral("mdb"))
        ->ExecuteSQL(QStringLiteral("SET SESSION sql_mode = CONCAT(@@session.sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    ClickTab(*Panel.PageControl1, Panel.sheetUsers);
    // One backslash in each value once C++ has read the literal. With this mode set, a backslash
    // in a SQL string is an ordinary character: doubling it, as the default mode requires, would
    // create an account whose name has two. The quoting has to follow the mode of the session that
    // sends the statement.
    const QString sUser = QStringLiteral("o\\x");
    const QString sPassword = QStringLiteral("a\\b");
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_CreateUser>(
        [&] { QTest::mouseClick(Panel.btCreateUser, Qt::LeftButton); },
        [&](TfrmControlPanel_MySQL_CreateUser &Dialog) {
            Type(Dialog.txUserName, sUser);
            Type(Dialog.txPassword, sPassword);
            Type(Dialog.txPassword2, sPassword);
            QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        }));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("ユーザー(o\\x)を作成しました。") });
    {
        // Logs in with the single backslashes in both name and password. Had either been doubled
        // on the way, the server would refuse the login or report another name.
        const auto User = Outside(Definition(sUser, sPassword));
        EXPECT_EQ(User->Query1(QStringLiteral("select current_user()")), QStringLiteral("o\\x@%"));
    }

    // Dropped under the same rule.
    const int nRow = FindRow(*Panel.gridUsers, 2, sUser);
    ASSERT_GE(nRow, 1);
    ClickRow(*Panel.gridUsers, nRow);
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    QTest::mouseClick(Panel.btDropUser, Qt::LeftButton);
    EXPECT_EQ(m_Fake.MessageTexts().value(1), QStringLiteral("ユーザー(o\\x@%)を削除しました。"));
    // The mode was changed in the window's session alone. The check connection still treats
    // backslashes as escapes, so the name is doubled here: 'o\\x' on the wire means o\x.
    EXPECT_EQ(
        m_Check->Query1(QStringLiteral("select count(*) from mysql.user where User = 'o\\\\x'")), QStringLiteral("0"));
}

TEST_F(frmControlPanel_MySQLDialogsLive, ADatabaseNamedOrderIsCreatedGrantedAndDroppedAndTheListReloads)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Start(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my), { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    ClickTab(*Panel.PageControl1, Panel.sheetDatabase);

    // A reserved word as the name: quoted in every statement.
    TLogCapture Log;
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_CreateDatabase>(
        [&] { QTest::mouseClick(Panel.btCreateDatabase, Qt::LeftButton); },
        [&](TfrmControlPanel_MySQL_CreateDatabase &Dialog) {
            Type(Dialog.txDatabaseName, QStringLiteral("order"));
            QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        }));
    // Charset and collation were left untouched, so the whole statement ends right after the
    // quoted name.
    EXPECT_TRUE(Sent(Log).contains(QStringLiteral("create database `order`"))) << Sent(Log).join(u'\n').toStdString();
    EXPECT_EQ(
        m_Check->Query1(QStringLiteral("select count(*) from information_schema.schemata where schema_name = 'order'")),
        QStringLiteral("1"));
    ASSERT_EQ(Panel.lstDatabase->findItems(QStringLiteral("order"), Qt::MatchExactly).size(), 1);

    ClickTab(*Panel.PageControl1, Panel.sheetUsers);
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_CreateUser>(
        [&] { QTest::mouseClick(Panel.btCreateUser, Qt::LeftButton); },
        [&](TfrmControlPanel_MySQL_CreateUser &Dialog) {
            Type(Dialog.txUserName, QStringLiteral("o'x"));
            Type(Dialog.txPassword, QStringLiteral("pw"));
            Type(Dialog.txPassword2, QStringLiteral("pw"));
            // Two privileges typed as one comma-separated text; the later step takes Insert away
            // again, and Select must remain.
            Type(Dialog.cbPrivileges->lineEdit(), QStringLiteral("SELECT,INSERT"));
            Type(Dialog.cbDatabase->lineEdit(), QStringLiteral("order"));
            QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        }));
    // The database privileges sit on an inner set of tabs within the users page, so both tabs have
    // to be clicked before a row can be. In this grid column 3 is the database, unlike in
    // gridUsers, where it holds the privileges.
    ClickTab(*Panel.pageUsers, Panel.sheetUserDB);
    const int nDbRow = FindRow(*Panel.gridUsersForDB, 3, QStringLiteral("order"));
    ASSERT_GE(nDbRow, 1);
    ClickRow(*Panel.gridUsersForDB, nDbRow);
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_ChangePrivileges>(
        [&] { QTest::mouseClick(Panel.btChangePrivilegesForDB, Qt::LeftButton); },
        [&](TfrmControlPanel_MySQL_ChangePrivileges &Dialog) {
            SetChecked(*Dialog.ckltPrivileges, QStringLiteral("Insert"), false);
            QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        }));
    // Filtering by the database's name leaves out the account's global line. What remains must be
    // a single SELECT grant, so the revoke reached Insert and nothing else.
    EXPECT_EQ(Column(QStringLiteral("show grants for 'o''x'@'%'")).filter(QStringLiteral("`order`")),
        QStringList { QStringLiteral("GRANT SELECT ON `order`.* TO `o'x`@`%`") })
        << Column(QStringLiteral("show grants for 'o''x'@'%'")).join(u'\n').toStdString();

    ClickTab(*Panel.PageControl1, Panel.sheetDatabase);
    // The drop button takes the list's current item, so the name is clicked first; ClickItem also
    // asserts that it is listed exactly once.
    ClickItem(*Panel.lstDatabase, QStringLiteral("order"));
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    QTest::mouseClick(Panel.btDropDatabase, Qt::LeftButton);
    EXPECT_EQ(m_Fake.MessageTexts().value(1), QStringLiteral("データベース(order)を削除しました。"));
    EXPECT_EQ(
        m_Check->Query1(QStringLiteral("select count(*) from information_schema.schemata where schema_name = 'order'")),
        QStringLiteral("0"));
    EXPECT_TRUE(Panel.lstDatabase->findItems(QStringLiteral("order"), Qt::MatchExactly).isEmpty());

    // The page reloads on request: a database made and dropped elsewhere
    // comes and goes; one that failed to drop because it is gone stays
    // listed until then.
    m_Check->ExecuteSQL(QStringLiteral("create database a4d_gone"));
    QTest::mouseClick(Panel.btReloadDatabases, Qt::LeftButton);
    ASSERT_EQ(Panel.lstDatabase->findItems(QStringLiteral("a4d_gone"), Qt::MatchExactly).size(), 1);
    // Dropped behind the panel's back: the list still shows the name, and the DROP started from it
    // fails on the server.
    m_Check->ExecuteSQL(QStringLiteral("drop database a4d_gone"));
    ClickItem(*Panel.lstDatabase, QStringLiteral("a4d_gone"));
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    QTest::mouseClick(Panel.btDropDatabase, Qt::LeftButton);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    // Only the name is looked for, since the rest of the failure text may come from the server.
    EXPECT_TRUE(m_Fake.MessageTexts().at(1).contains(QStringLiteral("a4d_gone")))
        << m_Fake.MessageTexts().at(1).toStdString();
    EXPECT_EQ(Panel.lstDatabase->findItems(QStringLiteral("a4d_gone"), Qt::MatchExactly).size(), 1);
    QTest::mouseClick(Panel.btReloadDatabases, Qt::LeftButton);
    EXPECT_TRUE(Panel.lstDatabase->findItems(QStringLiteral("a4d_gone"), Qt::MatchExactly).isEmpty());
}

TEST_F(frmControlPanel_MySQLDialogsLive, KeysTypedWhileTheCollationsAreReadArriveWhole)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // The window's connection goes through a relay that holds the query
    // back while the rest of the name is typed.
    velqtest::TTcpHoldRelay Relay(my.Host(), my.Port());
    QString sDefinition = m_sDefinition;
    // Only host and port are exchanged, so login and database stay the same. The check connection
    // keeps its direct way to the server and is not stopped when the relay holds.
    sDefinition.replace(QStringLiteral("ServerName=") + my.Host(), QStringLiteral("ServerName=127.0.0.1"))
        .replace(QStringLiteral("Port=%1").arg(my.Port()), QStringLiteral("Port=%1").arg(Relay.Port()));
    Start(sDefinition, { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    ClickTab(*Panel.PageControl1, Panel.sheetDatabase);
    const QString sDefault = m_Check->Query1(
        QStringLiteral("select collation_name from information_schema.collations where character_set_name = "
                       "'utf8mb4' and is_default = 'Yes'"));
    EXPECT_TRUE(DriveModalDialog<TfrmControlPanel_MySQL_CreateDatabase>(
        [&] { QTest::mouseClick(Panel.btCreateDatabase, Qt::LeftButton); },
        [&](TfrmControlPanel_MySQL_CreateDatabase &Dialog) {
            QLineEdit *pEdit = Dialog.cbCharset->lineEdit();
            QTest::mouseClick(pEdit, Qt::LeftButton);
            std::size_t nHeld = 0;
            QString sWhileWaiting;
            Relay.Hold();
            // The timer is armed before the first key, because that key's handling waits for the
            // held reply. It fires in the events run during the wait, types the rest, notes what
            // the field shows at that moment and lets the reply through; without the release the
            // wait would have no answer to end it.
            QTimer::singleShot(300, [&] {
                nHeld = Relay.HeldBytes();
                QTest::keyClicks(pEdit, QStringLiteral("tf8mb4"));
                sWhileWaiting = pEdit->text();
                Relay.Release();
            });
            // The first key asks for the collations.
            QTest::keyClick(pEdit, Qt::Key_U);
            QApplication::processEvents();
            // Bytes were held at that moment, so the keys really fell into the wait. The field
            // still showed "u", and the later keys had to be kept and delivered in order
            // afterwards: "u" and "tf8mb4" make "utf8mb4".
            EXPECT_GT(nHeld, 0u);
            EXPECT_EQ(sWhileWaiting, QStringLiteral("u"));
            EXPECT_EQ(Dialog.cbCharset->currentText(), QStringLiteral("utf8mb4"));
            // The collation has to belong to the finished name, not to the "u" for which the first
            // query was sent.
            EXPECT_EQ(Dialog.cbCollation->currentText(), sDefault);
        }));
}
