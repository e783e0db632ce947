/*
 * These tests put add-on scripts into the program folder and check how the main window loads them,
 * lists them in its menus and runs them. The scripts have to be on disk before a TfrmSqlEx is
 * constructed, because the tests expect them to be loaded by then. Menu items are triggered
 * directly, and the results are read only after the script runner has finished. What a script or a
 * failed step reports is found in the recorded message boxes or in the console.
 */
#include "core/MessageBoxFlags.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "script/KqScriptRunner.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/StartupSequence.h"
#include "shell/frmConsole.h"
#include "shell/frmSqlEx.h"

#include "ShellFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The settings root that goes with the workspace named by Dev(). The last test writes its data
// source under it, so that a window started with Dev() finds it.
const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

// Laid out like a command line, with the program name first and the switch and its value after it.
QStringList Dev()
{
    return { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") };
}

class frmSqlExTools : public ShellFixture
{
protected:
    // Creates the folder as well as naming it. mkpath also succeeds when the folder exists, so
    // calling this just to build an expected path does no harm.
    QString ScriptFolder(const char *pKind) const
    {
        const QString sDir = ProgramFolder() + QStringLiteral("/scripts/") + QLatin1String(pKind);
        QDir().mkpath(sDir);
        return sDir;
    }
    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. The
    // file is closed when the local QFile goes out of scope, so the text is on disk when the
    // caller continues.
    QString WriteScript(const char *pKind, const QString &sName, const QByteArray &Text) const
    {
        const QString sFile = ScriptFolder(pKind) + u'/' + sName;
        QFile file(sFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
        return sFile;
    }
    // Sends the signal that a real opening would send, so the menu is brought up to date without
    // being shown.
    static QMenu *ToolsMenu(TfrmSqlEx &Window)
    {
        auto *pMenu = Window.findChild<QMenu *>(QStringLiteral("menuTool"));
        emit pMenu->aboutToShow();
        return pMenu;
    }
    // Surplus items stay in the menu and are merely hidden, so actions() alone would count too
    // many.
    static QList<QAction *> VisibleItems(const QMenu *pMenu)
    {
        QList<QAction *> items;
        for (QAction *pItem : pMenu->actions())
            if (pItem->isVisible())
                items << pItem;
        return items;
    }
    // Waits up to ten seconds for the run to end, then processes pending events so that anything
    // queued for the main thread has arrived before the caller checks it.
    static void WaitForScript(TfrmSqlEx &Window)
    {
        EXPECT_TRUE(Window.AddonScriptRunner().WaitForDone(10000));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(frmSqlExTools, TheToolsMenuShowsTheFirstThirtyScripts)
{
    // Numbers padded to two digits keep the order by title equal to the numeric order; unpadded,
    // "Tool 10" would sort before "Tool 2". Five scripts more than the limit of 30 show that the
    // rest is left out.
    for (int i = 1; i <= 35; ++i)
        WriteScript("Tool", QStringLiteral("t%1.dms").arg(i, 2, 10, QLatin1Char('0')),
                    QStringLiteral("// Tool %1\nprintln(%1);\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
    TfrmSqlEx window(Dev(), false);
    ASSERT_EQ(window.AddonTool().size(), 30);
    EXPECT_TRUE(window.AddonTreeDB().isEmpty());
    QMenu *pMenu = ToolsMenu(window);
    const QList<QAction *> fixed = pMenu->actions();
    ASSERT_EQ(fixed.size(), 30);
    // The first item's name carries no number, and later names count from one, so index 29 is
    // "menuToolsItem30".
    EXPECT_EQ(fixed[0]->objectName(), QStringLiteral("menuToolsItem"));
    EXPECT_EQ(fixed[29]->objectName(), QStringLiteral("menuToolsItem30"));
    const QList<QAction *> items = VisibleItems(pMenu);
    ASSERT_EQ(items.size(), 30);
    // The caption is the script's first comment line. Only the first ten items get an access key,
    // from 0 to 9, so index 9 ends in "(&9)" and index 10 has none.
    EXPECT_EQ(items[0]->text(), QStringLiteral("Tool 01 (&0)"));
    EXPECT_EQ(items[9]->text(), QStringLiteral("Tool 10 (&9)"));
    EXPECT_EQ(items[10]->text(), QStringLiteral("Tool 11"));
    EXPECT_EQ(items[29]->text(), QStringLiteral("Tool 30"));
    EXPECT_EQ(items[29]->statusTip(), ScriptFolder("Tool") + QStringLiteral("/t30.dms"));
    // Opening again reuses the same items.
    EXPECT_EQ(VisibleItems(ToolsMenu(window)), items);

    // With VELQ_SCREENSHOT_DIR set (under xvfb-run), a picture of the menu.
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty()) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        pMenu->popup(window.mapToGlobal(QPoint(120, 30)));
        QTest::qWait(300);
        EXPECT_TRUE(pMenu->grab().save(sDir + QStringLiteral("/tools-menu.png")));
        pMenu->hide();
    }
}

TEST_F(frmSqlExTools, ExtraItemsAreHiddenAndNoScriptsHideAll)
{
    // AddonToMenu is static and can be tried on a bare menu without a window. Each entry is
    // "caption=path": the caption becomes the item's text and the path its status tip.
    QMenu menu;
    int nClicked = -1;
    const auto click = [&](QAction *pItem) { nClicked = int(menu.actions().indexOf(pItem)); };
    TfrmSqlEx::AddonToMenu({ QStringLiteral("a=/s/a.dms"), QStringLiteral("b=/s/b.dms"), QStringLiteral("c=/s/c.dms") },
                           &menu, click);
    const QList<QAction *> first = menu.actions();
    ASSERT_EQ(first.size(), 3);
    // One entry for a menu that already has three items: the first is relabelled from "a" to "d",
    // and the other two stay in the list but are hidden.
    TfrmSqlEx::AddonToMenu({ QStringLiteral("d=/s/d.dms") }, &menu, click);
    EXPECT_EQ(menu.actions(), first);
    EXPECT_EQ(first[0]->text(), QStringLiteral("d (&0)"));
    EXPECT_EQ(first[0]->statusTip(), QStringLiteral("/s/d.dms"));
    EXPECT_EQ(VisibleItems(&menu), QList<QAction *>({ first[0] }));
    // One handler per item, also when reused.
    first[0]->trigger();
    EXPECT_EQ(nClicked, 0);

    // No tool scripts, and style files of another platform: nothing loads,
    // nothing is said.
    QFile style(ProgramFolder() + QStringLiteral("/Redist/Styles/Dark.vsf"));
    QDir().mkpath(ProgramFolder() + QStringLiteral("/Redist/Styles"));
    ASSERT_TRUE(style.open(QIODevice::WriteOnly));
    style.close();
    TfrmSqlEx window(Dev(), false);
    EXPECT_TRUE(VisibleItems(ToolsMenu(window)).isEmpty());
    EXPECT_FALSE(window.LoadStyles(ProgramFolder() + QStringLiteral("/Redist/Styles/")));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

TEST_F(frmSqlExTools, AFolderNamedLikeAScriptFailsTheStep)
{
    // A directory whose name ends like a script is picked up by the loader but cannot be read as a
    // file, which forces the error without depending on file permissions.
    QDir().mkpath(ScriptFolder("Tool") + QStringLiteral("/x.dms"));
    TfrmSqlEx window(Dev(), false);
    // A failed add-on step is reported in one message box but does not count as a load error of
    // the window.
    EXPECT_FALSE(window.LoadError());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText,
              StartupStepErrorText(QStringLiteral("アドオンのロード"),
                                   QStringLiteral("The add-on script cannot be read: ") + ScriptFolder("Tool") + QStringLiteral("/x.dms")));
}

TEST_F(frmSqlExTools, ScriptErrorsShowTheLineAndNoRunSeesAnEarlierOne)
{
    // The first script leaves a global variable behind. The second throws 'kept' if it can still
    // see it and 'fresh' otherwise, so the message text tells whether the runs are separate.
    WriteScript("Tool", QStringLiteral("a.dms"), "// Leave a global\nvar leftover = 1;\n");
    WriteScript("Tool", QStringLiteral("b.dms"),
                "// Check it is gone\nif (typeof leftover !== 'undefined') throw new Error('kept');\n"
                "throw new Error('fresh');\n");
    TfrmSqlEx window(Dev(), false);
    const QList<QAction *> items = VisibleItems(ToolsMenu(window));
    // Sorted by title: "Check it is gone" comes first.
    ASSERT_EQ(items.size(), 2);
    // "Leave a global" is second by title but has to run first, or the other script would have
    // nothing to look for.
    items[1]->trigger();
    WaitForScript(window);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'|').toStdString();
    items[0]->trigger();
    WaitForScript(window);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("fresh  (Line:3)"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, 0);
}

TEST_F(frmSqlExTools, ADatabaseNodeOffersItsAddOns)
{
    // Registering replaces the connection provider for the whole process. The earlier factory is
    // kept and put back at the end, so that later tests are not affected.
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    QTemporaryDir files;
    SettingsHost().m_sSettingsRoot = kDevRoot;
    WriteDataSource(QStringLiteral("Shop"),
                    QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
                        + files.filePath(QStringLiteral("shop.db")));
    WriteScript("TreeDB", QStringLiteral("hello.dms"), "// Hello\nprintln('hello from the add-on');\n");
    {
        TfrmSqlEx window(Dev(), false);
        window.show();
        // The context menu is built for the selected node, so the database has to be selected
        // before the signal is sent.
        window.TreeModel().Select(window.DatabaseTree().FindItemDB(QStringLiteral("Shop"))->GetTreeNode());
        // Opens the pop-up and answers the add-on items' captions; triggers
        // the first.
        const auto popup = [&] {
            QStringList ssAddons;
            // Queued before the menu is requested, because the pop-up runs its own event loop
            // inside the emit below. The lambda fires in that loop, and closing the menu lets the
            // emit return with ssAddons filled.
            QTimer::singleShot(0, &window, [&] {
                auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_TRUE(pMenu);
                auto *pAddon = pMenu->findChild<QMenu *>(QStringLiteral("popmenuDBAddon"));
                pMenu->close();
                // A missing or hidden add-on submenu leaves the list empty, which is the result
                // expected before the database is opened.
                if (!pAddon || !pAddon->menuAction()->isVisible())
                    return;
                EXPECT_EQ(pAddon->title(), QStringLiteral("アドオンメニュー(&X)"));
                for (QAction *pItem : VisibleItems(pAddon))
                    ssAddons << pItem->text();
                pAddon->actions().value(0)->trigger();
            });
            emit window.DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
            return ssAddons;
        };
        // Not connected: no add-ons.
        EXPECT_TRUE(popup().isEmpty());
        ASSERT_TRUE(window.OpenDatabase(QStringLiteral("Shop"), false, true));
        // This call also triggers the script, so the wait has to come before the console is read.
        EXPECT_EQ(popup(), QStringList({ QStringLiteral("Hello (&0)") }));
        WaitForScript(window);
        ASSERT_NE(TfrmConsole::Instance(), nullptr);
        EXPECT_TRUE(TfrmConsole::Instance()->InfoMessages().contains(QStringLiteral("hello from the add-on")))
            << TfrmConsole::Instance()->InfoMessages().join(u'|').toStdString();
    }
    TfrmConsole::Destroy();
    QApplication::processEvents();
    RegisterConnectionProvider(cpkInternal, previous);
}
