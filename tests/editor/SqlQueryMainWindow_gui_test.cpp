#include "editor/SqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "core/ShellServices.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/DataSourceStore.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"
#include "shell/SelectDocumentType.h"
#include "shell/ShellFixture.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeVendorConnection.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The shell fixture's set-up and tear-down around a test body of its own.
struct TShellScope : ShellFixture
{
    void TestBody() override { }
    using ShellFixture::SetUp;
    using ShellFixture::TearDown;
};

} // namespace

// File > New and opening a file make the real editor once the program has
// registered it, and the editor's labels reach the main window's status bar.
TEST(SqlQueryMainWindow, FileNewAndOpenMakeTheSqlEditor)
{
    TShellScope fixture;
    fixture.SetUp();
    {
        TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterSqlQueryDocument(window);
        window.resize(1100, 700);
        window.show();

        TfrmSelectDocumentType *pDialog = window.SelectDocumentTypeDialog();
        QTimer::singleShot(0, pDialog->BitBtn1, &QPushButton::click);
        auto *pNew = qobject_cast<TfrmSqlQuery *>(window.NewDocument());
        ASSERT_NE(pNew, nullptr);
        EXPECT_TRUE(pNew->Caption().startsWith(QStringLiteral("Query-")));

        QTemporaryDir dir;
        const QString sPath = dir.filePath(QStringLiteral("売上.sql"));
        QFile file(sPath);
        file.open(QIODevice::WriteOnly);
        file.write("\xEF\xBB\xBFselect '\xE6\x9D\xB1\xE4\xBA\xAC' as city;\n");
        file.close();
        auto *pOpened = qobject_cast<TfrmSqlQuery *>(window.OpenFile(sPath, nullptr));
        ASSERT_NE(pOpened, nullptr);
        EXPECT_EQ(pOpened->Sql(), QStringLiteral("select '東京' as city;\n"));
        EXPECT_EQ(pOpened->ShortCaption(), QStringLiteral("売上.sql"));
        EXPECT_EQ(window.FileHistory().value(0), sPath);
        pOpened->FormActivate();
        EXPECT_EQ(window.StatusBarText(1), QStringLiteral("(1, 1) U+0073"));
        EXPECT_EQ(window.StatusBarText(3), QStringLiteral("SQL区切り : \";\""));
        QApplication::processEvents();
        const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (!sDir.isEmpty())
        {
            EXPECT_TRUE(window.grab().save(sDir + QStringLiteral("/mainwindow.png")));
        }
    }
    fixture.TearDown();
}

// The editor's host answers with the tree: its databases, and the connection
// of the database a selected node belongs to.
TEST(SqlQueryMainWindow, HostAnswersWithTheTreesDatabasesAndSelection)
{
    TShellScope fixture;
    fixture.SetUp();
    {
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
        for (const char *pName : { "beta", "alpha" })
            WriteDataSource(QString::fromLatin1(pName), QStringLiteral("__ConnectionType=Internal;ProviderName=Fake"));
        TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        const std::unique_ptr<ISqlQueryHost> pHost = MainWindowSqlQueryHost();
        EXPECT_EQ(pHost->EnumDatabase(), window.EnumDatabase(true));
        EXPECT_TRUE(pHost->EnumDatabase().contains(QStringLiteral("alpha")));
        EXPECT_EQ(pHost->SelectedConnection(), nullptr);

        TDBVendorOp vendor;
        TFakeVendorConnection fake(&vendor);
        TSqlExItemDB *pItem = window.DatabaseTree().FindItemDB(QStringLiteral("alpha"));
        ASSERT_NE(pItem, nullptr);
        pItem->SetConnection(&fake.Connection());
        TDBTreeNode *pChild = pItem->GetTreeNode()->AddChild(QStringLiteral("public"), 0);
        window.TreeModel().Select(pChild);
        EXPECT_EQ(pHost->SelectedConnection(), &fake.Connection());
        window.TreeModel().Select(window.DatabaseTree().FindItemDB(QStringLiteral("beta"))->GetTreeNode());
        EXPECT_EQ(pHost->SelectedConnection(), nullptr);
        pItem->SetConnection(nullptr);
    }
    fixture.TearDown();
}
