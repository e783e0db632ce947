#include "core/MessageBoxFlags.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/ControlPanelLiveFixture.h"
#include "dbadmin/panel/frmControlPanel_MySQL.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExConnections.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "support/LogCapture.h"
#include "support/TestServers.h"
#include "ui/components/StringGrid.h"
#include "ui/components/ValueListEditor.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The MySQL windows over the live MariaDB server.
class frmControlPanel_MySQLLive : public ControlPanelLiveFixture
{
protected:
    // Connects the databases (name, definition items before the server's);
    // the last one stays selected in the tree.
    TfrmSqlEx &Start(const QString &sDefinition, const QList<std::pair<QString, QString>> &Databases)
    {
        QList<std::pair<QString, QString>> Definitions;
        for (const auto &[sName, sExtra] : Databases)
            Definitions.append({ sName, sExtra + sDefinition });
        return StartPanels(Definitions);
    }
    QList<TfrmControlPanel_MySQL *> Panels() const { return ControlPanelLiveFixture::Panels<TfrmControlPanel_MySQL>(); }
    TfrmControlPanel_MySQL &OpenPanel(const QString &sDatabase)
    {
        return ControlPanelLiveFixture::OpenPanel<TfrmControlPanel_MySQL>(sDatabase);
    }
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
    TfrmSqlEx &Window = Start(sDefinition,
        { { QStringLiteral("other"), QString() },
            { QStringLiteral("mdb"), QStringLiteral("__DatabaseType=production;") } });

    auto *pMenu = Window.findChild<QMenu *>(QStringLiteral("menuDB"));
    auto *pAction = Window.findChild<QAction *>(QStringLiteral("menuDBShowControlPanel"));
    ASSERT_TRUE(pMenu && pAction);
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
    EXPECT_TRUE(pNode->Data()->Open());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    ASSERT_EQ(Panels().size(), 2);
    for (TfrmControlPanel_MySQL *pPanel : Panels())
        EXPECT_EQ(pPanel->Caption(), QStringLiteral("mdb : 管理者ツール"));
    EXPECT_EQ(Panels().at(0)->TabConnection(), Window.GetConnection(QStringLiteral("mdb")));

    // Every page filled from the server.
    TfrmControlPanel_MySQL &Panel = *Panels().at(0);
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
    Check->ExecuteSQL(QStringLiteral("drop database if exists `a``b`"));
    Check->ExecuteSQL(QStringLiteral("create database `a``b`"));
    Check->ExecuteSQL(QStringLiteral("drop user if exists 'o''b\\\\x'@'%'"));
    Check->ExecuteSQL(QStringLiteral("create user 'o''b\\\\x'@'%'"));
    Check->ExecuteSQL(QStringLiteral("create table if not exists panel_grant (x int)"));
    Check->ExecuteSQL(QStringLiteral("grant select on panel_grant to 'o''b\\\\x'@'%'"));
    TfrmSqlEx &Window = Start(sDefinition, { { QStringLiteral("mdb"), QString() } });
    TfrmControlPanel_MySQL &Panel = OpenPanel(QStringLiteral("mdb"));
    TKqExConnection &Connection = *Window.GetConnection(QStringLiteral("mdb"));

    // Database: asked with Cancel as default, then dropped under its quoted name.
    const QList<QListWidgetItem *> Items = Panel.lstDatabase->findItems(QStringLiteral("a`b"), Qt::MatchExactly);
    ASSERT_EQ(Items.size(), 1);
    Panel.lstDatabase->setCurrentItem(Items.at(0));
    m_Fake.Answers = { IDOK };
    TLogCapture Log;
    Panel.btDropDatabase->click();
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
    m_Fake.Answers = { IDOK, IDNO };
    Panel.btDropUser->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(1).nFlags, 260);
    EXPECT_NE(
        Check->Query1(QStringLiteral("select count(*) from mysql.user where User = 'root'")), QStringLiteral("0"));

    // Kill: never the window's own process; another one ends.
    Panel.btReloadProcessList->click();
    const int nOwn = FindRow(*Panel.gridProcessList, 1, QString::number(Panel.MyConnectionId()));
    ASSERT_GE(nOwn, 1);
    Panel.gridProcessList->SetRow(nOwn);
    m_Fake.MessageBoxCalls.clear();
    const std::int64_t nSent = Connection.StatementCount();
    Panel.btKillProcess->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("自分自身のプロセスは強制終了できません。") });
    EXPECT_EQ(Connection.StatementCount(), nSent);

    const QString sVictim = Check->Query1(QStringLiteral("select connection_id()"));
    Panel.btReloadProcessList->click();
    const int nVictim = FindRow(*Panel.gridProcessList, 1, sVictim);
    ASSERT_GE(nVictim, 1);
    Panel.gridProcessList->SetRow(nVictim);
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDYES };
    Panel.btKillProcess->click();
    EXPECT_EQ(m_Fake.MessageTexts().value(1), QStringLiteral("プロセスを強制終了しました。"));
    EXPECT_ANY_THROW(Check->Query1(QStringLiteral("select 1")));
    // The server ends a killed thread a moment later, so the reload that follows the kill may still list it,
    // but only as killed.
    const int nKilled = FindRow(*Panel.gridProcessList, 1, sVictim);
    EXPECT_TRUE(nKilled == -1 || Panel.gridProcessList->Cells(5, nKilled) == QStringLiteral("Killed"))
        << Panel.gridProcessList->Cells(5, nKilled).toStdString();

    const auto Cleanup = Outside(sDefinition);
    Cleanup->ExecuteSQL(QStringLiteral("drop table panel_grant"));
}
