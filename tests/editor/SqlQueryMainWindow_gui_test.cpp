/*
 * Checks the SQL editor and its host against a real main window. The first test follows documents
 * from the new-document dialog or from disk to an editor tab and on to the status bar. The second
 * writes data sources, builds the window and compares the host's answers with the database tree as
 * the selection moves. Both run the shell set-up by hand and keep the window in an inner block, so
 * that it is destroyed before the tear-down.
 */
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
    // Google Test declares TestBody pure virtual, so an empty one is needed before the struct can
    // be created as a local object. The using declarations make the two steps callable from a
    // plain TEST.
    void TestBody() override { }
    using ShellFixture::SetUp;
    using ShellFixture::TearDown;
};

} // namespace

// File > New and opening a file make the real editor once the program has
// registered it (a text file and a file without extension too), and the
// editor's labels reach the main window's status bar. With
// VELQ_SCREENSHOT_DIR set the new-document dialog, the main window with
// three documents and the documentation viewer are saved there as pictures.
TEST(SqlQueryMainWindow, FileNewAndOpenMakeTheSqlEditor)
{
    TShellScope fixture;
    fixture.SetUp();
    {
        const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterSqlQueryDocument(window);
        window.resize(1100, 700);
        window.show();

        // The later count is compared with this start value, so the test does not depend on how
        // many tabs a fresh window has.
        const int nStartWindows = window.TabWindowCount();
        TfrmSelectDocumentType *pDialog = window.SelectDocumentTypeDialog();
        // The click is queued before NewDocument because that call waits for the dialog; the timer
        // fires once the dialog's event loop runs. With pDialog as context, the timer is dropped
        // if the dialog is destroyed first.
        QTimer::singleShot(0, pDialog, [pDialog, &sScreens] {
            EXPECT_EQ(pDialog->windowTitle(), QStringLiteral("新規ドキュメント"));
            if (!sScreens.isEmpty()) {
                EXPECT_TRUE(pDialog->grab().save(sScreens + QStringLiteral("/newdocument.png")));
            }
            pDialog->BitBtn1->click();
        });
        auto *pNew = qobject_cast<TfrmSqlQuery *>(window.NewDocument());
        ASSERT_NE(pNew, nullptr);
        EXPECT_TRUE(pNew->Caption().startsWith(QStringLiteral("Query-")));

        QTemporaryDir dir;
        // Returns the full path. The local QFile closes as the lambda returns, so the bytes are on
        // disk before the caller opens the file.
        const auto write = [&dir](const QString &sName, const QByteArray &bytes) {
            QFile file(dir.filePath(sName));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            return file.fileName();
        };
        for (const QString &sName : { QStringLiteral("e.txt"), QStringLiteral("noext") })
        {
            // The null encoding leaves the choice to the program, and the cast fails if another
            // kind of window was made for the extension.
            auto *pText = qobject_cast<TfrmSqlQuery *>(window.OpenFile(write(sName, "select 2;\n"), nullptr));
            ASSERT_NE(pText, nullptr) << sName.toStdString();
            EXPECT_EQ(pText->Sql(), QStringLiteral("select 2;\n"));
            pText->close();
        }
        // Deferred deletions normally wait for the event loop. Sending them here removes the two
        // closed editors now, so that they do not disturb the tab count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The first three bytes are the UTF-8 byte order mark. It must not appear in the editor's
        // text, and the other escapes must decode to the two characters expected below.
        const QString sPath = write(QStringLiteral("売上.sql"), "\xEF\xBB\xBFselect '\xE6\x9D\xB1\xE4\xBA\xAC' as city;\n");
        auto *pOpened = qobject_cast<TfrmSqlQuery *>(window.OpenFile(sPath, nullptr));
        ASSERT_NE(pOpened, nullptr);
        EXPECT_EQ(pOpened->Sql(), QStringLiteral("select '東京' as city;\n"));
        EXPECT_EQ(pOpened->ShortCaption(), QStringLiteral("売上.sql"));
        EXPECT_EQ(window.FileHistory().value(0), sPath);
        window.NewSqlEditor(nullptr, QStringLiteral("select *\n  from 注文\n where 数量 > 10;\n"));
        // The three are the document from the dialog, the opened file and the editor made from
        // text; the two text files are closed again.
        EXPECT_EQ(window.TabWindowCount(), nStartWindows + 3);
        pOpened->FormActivate();
        EXPECT_EQ(window.StatusBarText(1), QStringLiteral("(1, 1) U+0073"));
        EXPECT_EQ(window.StatusBarText(3), QStringLiteral("SQL区切り : \";\""));
        QApplication::processEvents();
        // Without the variable the pictures and the viewer are skipped, and the checks above still
        // run.
        if (!sScreens.isEmpty())
        {
            EXPECT_TRUE(window.grab().save(sScreens + QStringLiteral("/mainwindow.png")));
            const QString sReadme = write(QStringLiteral("readme.md"),
                QStringLiteral("# Velq\n\n## 使い方\n\n- 新規ドキュメントを開く\n- `select 1;` を実行する\n").toUtf8());
            const std::unique_ptr<QDialog> pViewer = window.CreateDocumentViewer(QStringLiteral("readme"), sReadme);
            pViewer->show();
            QApplication::processEvents();
            EXPECT_TRUE(pViewer->grab().save(sScreens + QStringLiteral("/viewer.png")));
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
        // Both sources exist before the window is built, as the host is expected to list them
        // without a refresh. They are written in reverse alphabetical order.
        for (const char *pName : { "beta", "alpha" })
            WriteDataSource(QString::fromLatin1(pName), QStringLiteral("__ConnectionType=Internal;ProviderName=Fake"));
        TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        const std::unique_ptr<ISqlQueryHost> pHost = MainWindowSqlQueryHost();
        // Comparing whole lists also checks their order; the next check keeps two empty lists from
        // passing.
        EXPECT_EQ(pHost->EnumDatabase(), window.EnumDatabase(true));
        EXPECT_TRUE(pHost->EnumDatabase().contains(QStringLiteral("alpha")));
        EXPECT_EQ(pHost->SelectedConnection(), nullptr);

        // The fake is given the vendor's address, so the vendor is declared first and destroyed
        // last of the two.
        TDBVendorOp vendor;
        TFakeVendorConnection fake(&vendor);
        TSqlExItemDB *pItem = window.DatabaseTree().FindItemDB(QStringLiteral("alpha"));
        ASSERT_NE(pItem, nullptr);
        pItem->SetConnection(&fake.Connection());
        // Selecting a node below the database shows that the host climbs to the owning database
        // item and does not need the item itself selected.
        TDBTreeNode *pChild = pItem->GetTreeNode()->AddChild(QStringLiteral("public"), 0);
        window.TreeModel().Select(pChild);
        EXPECT_EQ(pHost->SelectedConnection(), &fake.Connection());
        // The second database has no connection, so the answer is null although the first one
        // still has its own.
        window.TreeModel().Select(window.DatabaseTree().FindItemDB(QStringLiteral("beta"))->GetTreeNode());
        EXPECT_EQ(pHost->SelectedConnection(), nullptr);
        // The fake is declared after the window and dies before it, so the tree item must let go
        // of the pointer first.
        pItem->SetConnection(nullptr);
    }
    fixture.TearDown();
}
