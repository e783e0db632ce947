/*
 * Drives the startup password dialog with simulated keys and clicks, and checks its messages, its
 * focus and the protection of the settings file. The fixture's fake shell records message boxes
 * instead of showing them, so ClickOk can return the text at once. One test sets a first password;
 * the other goes through the wrong entries in the order the dialog checks them and ends by
 * removing the password.
 */
#include "core/MessageBoxFlags.h"
#include "settings/PortableFixture.h"
#include "settings/ui/frmChangeStartupPassword.h"
#include "support/FakeShellServices.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

class ChangeStartupPasswordTest : public PortableSettingsTest
{
protected:
    // Clears the field first, so the text replaces an earlier entry; an empty text just empties
    // it. Real key events are sent to the inner editor.
    static void Type(TProtectedPasswordEdit *pEdit, const QString &sText)
    {
        pEdit->Editor()->clear();
        QTest::keyClicks(pEdit->Editor(), sText);
    }

    // Clicks OK and gives back the message shown, empty when none was.
    QString ClickOk(TfrmChangeStartupPassword &Dialog)
    {
        // The count before the click tells a new message from one left by an earlier click.
        const size_t nBefore = m_Fake.MessageBoxCalls.size();
        QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        return m_Fake.MessageBoxCalls.size() > nBefore ? m_Fake.MessageBoxCalls.back().sText : QString();
    }

    TFakeShellServices m_Fake;
};

TEST_F(ChangeStartupPasswordTest, WithoutPasswordOnlyTheNewEntriesAreAsked)
{
    WriteSettingsFile(2, QString());
    TfrmChangeStartupPassword Dialog;
    Dialog.show();
    // A child widget reports itself visible only once its window is shown, so the checks on the
    // hidden old password field mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("起動パスワードの設定"));
    EXPECT_FALSE(Dialog.txOldPassword->isVisible());
    EXPECT_FALSE(Dialog.lbOldPassword->isVisible());
    EXPECT_EQ(m_Fake.ApplyFormCalls, std::vector<QWidget *> { &Dialog });

    Type(Dialog.txNewPassword, QStringLiteral("secret"));
    Type(Dialog.txNewPassword2, QStringLiteral("secret"));
    EXPECT_EQ(ClickOk(Dialog), QString());
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    // The password in memory and the file are checked separately: OpensWith must give back the 2
    // written at the start, now under the new password.
    EXPECT_EQ(StartupPassword(), QStringLiteral("secret"));
    EXPECT_EQ(OpensWith(QStringLiteral("secret")), 2);
}

TEST_F(ChangeStartupPasswordTest, WrongEntriesKeepTheDialogOpenAndTheFileAsItWas)
{
    SetStartupPassword(QStringLiteral("pw"));
    TfrmChangeStartupPassword Dialog;
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("起動パスワードの変更"));
    EXPECT_TRUE(Dialog.txOldPassword->isVisible());

    // All entries are still empty, yet the old password is what gets reported: it is checked
    // before the new ones.
    EXPECT_EQ(ClickOk(Dialog), QStringLiteral("旧パスワードに誤りがあります。"));
    EXPECT_EQ(Dialog.focusWidget(), Dialog.txOldPassword->Editor());

    // The right old password stays in its field, so the last attempt below needs only new entries.
    Type(Dialog.txOldPassword, QStringLiteral("pw"));
    Type(Dialog.txNewPassword, QStringLiteral("a"));
    Type(Dialog.txNewPassword2, QStringLiteral("b"));
    EXPECT_EQ(ClickOk(Dialog), QStringLiteral("新パスワードと新パスワード（確認）が一致しません。"));
    EXPECT_EQ(Dialog.focusWidget(), Dialog.txNewPassword->Editor());
    EXPECT_TRUE(Dialog.isVisible());
    // A refused entry must leave both the password in memory and the file unchanged.
    EXPECT_EQ(StartupPassword(), QStringLiteral("pw"));
    EXPECT_EQ(OpensWith(QStringLiteral("pw")), 2);

    // Both new entries empty remove the protection.
    Type(Dialog.txNewPassword, QString());
    Type(Dialog.txNewPassword2, QString());
    EXPECT_EQ(ClickOk(Dialog), QString());
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(StartupPassword().isEmpty());
    EXPECT_EQ(OpensWith(QString()), 2);
}
