/*
 * Drives the MySQL, SQLite and Access definition dialogs as a user would, by typing, ticking and
 * clicking. The outcome is read from the widgets, from the file system, or from m_Shell, which
 * records message boxes and SQL errors instead of the test having to answer them. Those records
 * add up within a test, so the expected sizes are running totals.
 */
#include "DefinitionDialogFixture.h"

#include "dbadmin/dialogs/frmDBAddDel_FileProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_MySqlProperty.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>

namespace {

using FileAndMySqlDialogTest = DefinitionDialogTest;

TEST_F(FileAndMySqlDialogTest, MySqlCharsetAndRequiredDatabase)
{
    TfrmDBAddDel_MySqlProperty dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("データベースの内容を登録 - MySQL/MariaDB (直接接続)"));
    // The charset text drives the Unicode box both ways: typed latin1 leaves it off, and entry 0,
    // utf8mb4, switches it on.
    dialog.cmbCharset->setEditText(QStringLiteral("latin1"));
    EXPECT_FALSE(dialog.ckUseUnicode->isChecked());
    EXPECT_FALSE(dialog.ckUseUnicodeMetaData->isChecked());
    dialog.cmbCharset->setCurrentIndex(0);
    EXPECT_EQ(dialog.cmbCharset->currentText(), QStringLiteral("utf8mb4"));
    EXPECT_TRUE(dialog.ckUseUnicode->isChecked());

    // OK with no database: the message, the focus on the box, still open.
    dialog.activateWindow();
    // Qt reports a focus widget only for the active window, so without this the focus check below
    // could see null.
    QApplication::setActiveWindow(&dialog);
    dialog.cmbDatabase->setEditText(QString());
    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("データベースを指定して下さい。"));
    EXPECT_TRUE(dialog.isVisible());
    QWidget *pFocus = QApplication::focusWidget();
    // An editable combo box may leave the focus on its inner line edit, so a child of the box
    // passes too; null fails.
    EXPECT_TRUE(pFocus == dialog.cmbDatabase || dialog.cmbDatabase->isAncestorOf(pFocus));
    dialog.cmbDatabase->setEditText(QStringLiteral("shop"));
    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_TRUE(dialog.ConnectionString().contains(QStringLiteral("Database=shop;")));
}

TEST_F(FileAndMySqlDialogTest, SQLiteEncryptionShowsOnShiftCtrlAltClick)
{
    TfrmDBAddDel_SQLiteProperty dialog;
    dialog.show();
    // isHidden() asks about the widget's own flag, so the answer does not depend on which page is
    // in front.
    EXPECT_TRUE(dialog.cmbEncryptAlgorithm->isHidden());
    EXPECT_TRUE(dialog.txPassword->isHidden());
    EXPECT_TRUE(dialog.txClientLibrary->isHidden());
    QTest::mouseClick(dialog.sheetBasic, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(2, 2));
    EXPECT_TRUE(dialog.cmbEncryptAlgorithm->isHidden()) << "all three keys are needed";
    QTest::mouseClick(dialog.sheetBasic, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
        QPoint(2, 2));
    EXPECT_FALSE(dialog.cmbEncryptAlgorithm->isHidden());
    EXPECT_FALSE(dialog.ckSavePassword->isHidden());
    EXPECT_TRUE(dialog.txClientLibrary->isHidden());
}

TEST_F(FileAndMySqlDialogTest, SQLiteCreateForceAndAccessDriver)
{
    // Declared before the dialogs, so it is destroyed after them and removes the created database
    // last.
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("new.sqlite3"));
    TfrmDBAddDel_SQLiteProperty sqlite;
    sqlite.show();
    SetText(sqlite.txDatabase, sFile);
    TestConnection(sqlite);
    ASSERT_EQ(m_Shell.SqlErrorCalls.size(), 1u) << "a missing file fails without CreateForce";
    EXPECT_EQ(m_Shell.SqlErrorCalls[0].sTitle, QStringLiteral("接続に失敗しました。"));
    EXPECT_FALSE(QFile::exists(sFile));
    // Same path as before: the first attempt left no file, so the one found afterwards comes from
    // this box being ticked.
    sqlite.ckCreateForce->click();
    TestConnection(sqlite);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("接続に成功しました。"));
    EXPECT_TRUE(QFile::exists(sFile));

    TfrmDBAddDel_AccessProperty access;
    access.show();
    EXPECT_EQ(access.lbDriverPlatformHint->text(), QStringLiteral("64bit 版 Kq:SQL Dv-4では64bit版のODBCドライバが必要です。"));
    SetText(access.txDatabase, dir.filePath(QStringLiteral("sales.accdb")));
    TestConnection(access);
    // Entry 0 is still the SQLite failure, so Access adds entry 1. Its file does not exist either,
    // yet the error names the driver.
    ASSERT_EQ(m_Shell.SqlErrorCalls.size(), 2u);
    EXPECT_EQ(m_Shell.SqlErrorCalls[1].sError, QStringLiteral("driver not available on this system: Access"));
}

} // namespace
