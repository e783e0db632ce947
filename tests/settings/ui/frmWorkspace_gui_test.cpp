/*
 * Drives the workspace dialog and its description window through their real widgets, against a
 * temporary program folder and settings store. The fixture builds the folders and the registry key
 * before each test and undoes the global settings afterwards. Open hands a form its remembered
 * state and shows it, and Names reads back the list as the user would see it. The tests then click
 * and type, and check the outcome through GetWorkspace, result() and the calls that the fake shell
 * services recorded.
 */
#include "settings/RegSettings.h"
#include "settings/SettingsHost.h"
#include "settings/ui/frmWorkspace.h"
#include "settings/ui/frmWorkspaceDescription.h"
#include "support/FakeShellServices.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// A program folder with the portable workspaces "", b and a, a per-user
// store with the registry workspace x.
class frmWorkspace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        // Set before the key below is created, so that a store kept under XDG_CONFIG_HOME lands in
        // the temporary folder and not in the user's own settings.
        qputenv("XDG_CONFIG_HOME", m_Dir.filePath(QStringLiteral("config")).toUtf8());
        SettingsHost().m_sProgramDir = m_Dir.filePath(QStringLiteral("program"));
        for (const char *p : { "Portable", "Portable.b", "Portable.a" })
            ASSERT_TRUE(QDir().mkpath(SettingsHost().m_sProgramDir + QLatin1Char('/') + QString::fromLatin1(p)));
        TRegSettings Key;
        // The key gets no values: its existence is enough for x to be listed as a registry
        // workspace.
        Key.Init(QStringLiteral("Software\\dovrakel\\Velq(x64).x"), true);
        Key.CloseKey();
    }
    void TearDown() override
    {
        // SettingsHost() is shared by the whole program, so a path left here would reach later
        // tests after its folder is gone.
        SettingsHost().m_sProgramDir.clear();
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Sets everything before show(), so the form opens with its mode, order and remembered name
    // already known. It returns void because the ASSERT macros need that.
    static void Open(TfrmWorkspace &Form, bool bPortable, const QString &sWorkspace)
    {
        Form.SetShowSelectForm(true);
        Form.SetPortableMode(bPortable);
        Form.SetUsingOrderList_File(QStringLiteral("b"));
        Form.SetOrder(1);
        Form.SetWorkspace(sWorkspace);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }

    static QStringList Names(const TfrmWorkspace &Form)
    {
        QStringList ss;
        for (int i = 0; i < Form.lstWorkspace->count(); ++i)
            ss << Form.lstWorkspace->item(i)->text();
        return ss;
    }

    TFakeShellServices m_Fake;
    QTemporaryDir m_Dir;
};

TEST_F(frmWorkspace, OpensOnTheRememberedWorkspaceOfItsMode)
{
    TfrmWorkspace Form(nullptr);
    // With order 1 and the order list "b", b comes first and the other two follow. The remembered
    // "A" finds the folder a regardless of case, and GetWorkspace gives the folder's spelling.
    Open(Form, true, QStringLiteral("A"));
    EXPECT_EQ(Names(Form), QStringList({ "b", "(デフォルトワークスペース)", "a" }));
    EXPECT_EQ(Form.GetWorkspace(), QStringLiteral("a"));
    EXPECT_TRUE(Form.btRename->isEnabled());
    EXPECT_EQ(Form.focusWidget(), Form.lstWorkspace);

    // A name of the other mode: the first entry.
    TfrmWorkspace Other(nullptr);
    Open(Other, false, QStringLiteral("a"));
    EXPECT_EQ(Names(Other), QStringList({ "x" }));
    EXPECT_EQ(Other.GetWorkspace(), QStringLiteral("x"));
}

TEST_F(frmWorkspace, AnEmptyListPutsTheFocusOnStart)
{
    // Takes away the folders SetUp made, Portable included. The default workspace is listed only
    // while its folder exists, so the list is empty.
    QDir(SettingsHost().m_sProgramDir).removeRecursively();
    QDir().mkpath(SettingsHost().m_sProgramDir);
    TfrmWorkspace Form(nullptr);
    Open(Form, true, QString());
    EXPECT_EQ(Form.lstWorkspace->count(), 0);
    EXPECT_FALSE(Form.btDel->isEnabled());
    EXPECT_EQ(Form.focusWidget(), Form.btOk);
    QTest::mouseClick(Form.btOk, Qt::LeftButton);
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText,
              QStringLiteral("ポータブルモードでデフォルトワークスペース(.\\Portable フォルダ)を作成して起動します。"));
}

TEST_F(frmWorkspace, KeysModesAndChoosing)
{
    TfrmWorkspace Form(nullptr);
    Open(Form, true, QStringLiteral("a"));
    // F2 renames; the entry keeps its place.
    m_Fake.InputAnswers = { QStringLiteral("z") };
    QTest::keyClick(Form.lstWorkspace, Qt::Key_F2);
    EXPECT_EQ(Names(Form), QStringList({ "b", "(デフォルトワークスペース)", "z" }));
    // The rename reaches the disk as well: Portable.a has become Portable.z.
    EXPECT_TRUE(QFileInfo(SettingsHost().m_sProgramDir + QStringLiteral("/Portable.z")).isDir());
    // With a modifier F2 does nothing.
    QTest::keyClick(Form.lstWorkspace, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(m_Fake.InputBoxCalls.size(), 1u);

    Form.rbModeRegistry->click();
    EXPECT_EQ(Names(Form), QStringList({ "x" }));
    Form.rbModePortable->click();
    // Index 0 no longer puts the order list first, so the default workspace moves ahead of b.
    Form.cmbOrder->setCurrentIndex(0);
    EXPECT_EQ(Names(Form), QStringList({ "(デフォルトワークスペース)", "b", "z" }));

    // Taken after the reordering, when row 1 is b. The rectangle is in viewport coordinates, so
    // the clicks go to the viewport.
    const QRect Rect = Form.lstWorkspace->visualItemRect(Form.lstWorkspace->item(1));
    QTest::mouseClick(Form.lstWorkspace->viewport(), Qt::LeftButton, {}, Rect.center());
    QTest::mouseDClick(Form.lstWorkspace->viewport(), Qt::LeftButton, {}, Rect.center());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_EQ(Form.GetWorkspace(), QStringLiteral("b"));
    EXPECT_EQ(Form.GetUsingOrderList_File(), QStringLiteral("b"));
}

TEST_F(frmWorkspace, StoreAppModeDisablesThePortableMode)
{
    TfrmWorkspace Form(nullptr);
    // Must win although Open asks for the portable mode afterwards.
    Form.SetStoreAppMode(true);
    Open(Form, true, QString());
    EXPECT_TRUE(Form.rbModeRegistry->isChecked());
    EXPECT_FALSE(Form.rbModePortable->isEnabled());
    EXPECT_EQ(Names(Form), QStringList({ "x" }));
}

TEST_F(frmWorkspace, TheDescriptionShowsItsText)
{
    TfrmWorkspaceDescription Form(nullptr);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("ワークスペースとは"));
    EXPECT_TRUE(Form.Memo1->isReadOnly());
    EXPECT_TRUE(Form.Memo1->toPlainText().contains(QStringLiteral("\"Portable\" あるいは \"Portable.*\"")));
    Form.resize(800, 500);
    // Lets the layout settle at the new size before the geometry is read; the 2 pixels allow for
    // rounding.
    QApplication::processEvents();
    EXPECT_NEAR(Form.btClose->geometry().center().x(), Form.width() / 2, 2);
}
