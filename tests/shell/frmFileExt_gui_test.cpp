/*
 * Tests the dialog that associates file types with the program. Clicking a box registers the type
 * at once through files in the user's data folder, and a later dialog reads the state back from
 * there. When the registration fails, a message appears and the box returns to its former state.
 * The second test checks that the File menu and the direct call both lead to this dialog.
 */
#include "shell/frmFileExt.h"
#include "shell/frmSqlEx.h"
#include "shell/ShellReg.h"

#include "ShellFixture.h"
#include "core/MessageBoxFlags.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QScopeGuard>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class frmFileExt : public ShellFixture
{
protected:
    // Lists the files below the data folder at any depth, so an unexpected registration shows up
    // wherever it was written.
    QStringList DataFiles() const
    {
        QStringList ss;
        QDirIterator it(DataFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            ss << it.next();
        return ss;
    }
};

TEST_F(frmFileExt, OpeningChangesNothingAndABoxRegistersOrComesBack)
{
    // Registration relies on this tool, so a machine without it skips the test instead of failing.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    const QString sExe = QStringLiteral("/opt/velq/velq");
    // The main window names the application after its caption, blanks and
    // all; registering must not depend on the name.
    const QString sOldName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Kq:SQL Dv-4 x64 Version 0.1.0"));
    // Puts the name back on every way out of the test, including a failed assertion.
    const auto restoreName = qScopeGuard([sOldName] { QCoreApplication::setApplicationName(sOldName); });
    {
        TfrmFileExt dialog;
        // The path is set before the dialog is shown, and IsFileAssociated is asked about the same
        // path later.
        dialog.m_sExePath = sExe;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(dialog.ckFileExt_SQL->isChecked());
        // Showing the dialog only reads the state; no file may exist before the first click.
        EXPECT_EQ(DataFiles(), QStringList());
        dialog.ckFileExt_SQL->click();
        EXPECT_TRUE(dialog.ckFileExt_SQL->isChecked());
        EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    }
    EXPECT_TRUE(IsFileAssociated(QStringLiteral("sql"), QStringLiteral("SQLFile"), sExe));
    TfrmFileExt again;
    again.m_sExePath = sExe;
    again.show();
    EXPECT_TRUE(again.ckFileExt_SQL->isChecked());
    // Registering SQL must not mark another type as registered.
    EXPECT_FALSE(again.ckFileExt_KQER->isChecked());

    // The data folder a plain file: the failure box, the box back as it was.
    QDir(DataFolder()).removeRecursively();
    // With a plain file in the place of the folder, nothing can be created below that path and the
    // next registration has to fail.
    QFile plain(DataFolder());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    again.ckFileExt_KQER->click();
    EXPECT_FALSE(again.ckFileExt_KQER->isChecked());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    // Only the beginning is compared; what follows the first line is left open.
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(QStringLiteral("ファイルの関連付け設定の変更に失敗しました。\r")))
        << m_Fake.MessageBoxCalls[0].sText.toStdString();
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, 48);
}

TEST_F(frmFileExt, TheFileMenuOpensTheDialog)
{
    TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
    window.show();
    QApplication::processEvents();
    int nShown = 0;
    window.OnShowFileAssociations = [&nShown](TfrmFileExt &Dialog) {
        ++nShown;
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("ファイルの関連付け"));
    };
    QAction *pItem = window.findChild<QAction *>(QStringLiteral("menuFileFileExt"));
    ASSERT_NE(pItem, nullptr);
    // The signal is sent by hand in place of opening the menu, so whatever updates its items runs
    // first.
    emit window.findChild<QMenu *>(QStringLiteral("menuFile"))->aboutToShow();
    EXPECT_TRUE(pItem->isEnabled());
    pItem->trigger();
    // The editor's File menu reaches the same dialog through the main window.
    window.ShowFileAssociations(nullptr);
    // One showing came from the menu item and one from the direct call.
    EXPECT_EQ(nShown, 2);
}

} // namespace
