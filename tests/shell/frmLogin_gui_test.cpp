/*
 * Sets up the login dialog, shows it and checks which controls are visible, enabled, filled and
 * focused. Most tests give their values through the setters first and then call ShowDialog,
 * because the first showing is what decides the layout and the focus; after that they read the
 * dialog's controls directly and work them with clicks or keys. The last test runs the dialog
 * modally as well and checks the result each way of closing returns. Pictures are written along
 * the way, but only when an environment variable asks for them.
 */
#include "shell/frmLogin.h"

#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include "support/FakeShellServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Shows the dialog modelessly (as exec would, without blocking) and lets
// its first showing run.
void ShowDialog(TfrmLogin &form)
{
    // show() returns at once; processEvents then runs what is queued, such as layout requests, so
    // that heights and focus can be read right after this call.
    form.show();
    QApplication::processEvents();
}

// Saves a picture of the dialog when VELQ_SCREENSHOT_DIR names a folder.
void SaveShot(TfrmLogin &form, const char *sName)
{
    // An unset variable reads as an empty string, so an ordinary run writes nothing. With a folder
    // given, the name login_ssh ends up as login_ssh.png in it. The result of save is not looked
    // at, so a picture that can't be written does not fail a test.
    const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sDir.isEmpty())
        form.grab().save(sDir + QLatin1Char('/') + QLatin1String(sName) + QLatin1String(".png"));
}

class LoginDialogTest : public ::testing::Test
{
protected:
    // Built anew for each test before its body runs and destroyed after it, so the dialogs, which
    // are locals of the bodies, live entirely within its lifetime.
    TFakeShellServices Services;
};

// Two dialogs that differ in the SSH server alone stay open side by side, since the checks compare
// their heights and the positions of their controls with each other.
TEST_F(LoginDialogTest, WithoutSshTheDialogIsShorterAndTheGroupHidden)
{
    TfrmLogin withSsh;
    withSsh.SetUserId(QStringLiteral("scott"));
    withSsh.SetSSHServer(QStringLiteral("bastion:22"));
    ShowDialog(withSsh);
    SaveShot(withSsh, "login_ssh");
    TfrmLogin plain;
    plain.SetUserId(QStringLiteral("scott"));
    ShowDialog(plain);
    SaveShot(plain, "login_plain");

    // isVisible() is true only when the widget and its parents are shown, so these checks mean
    // something only after ShowDialog.
    EXPECT_TRUE(withSsh.gbSSH->isVisible());
    EXPECT_FALSE(plain.gbSSH->isVisible());
    EXPECT_LT(plain.height(), withSsh.height());
    // The buttons sit right below the (hidden) production box.
    EXPECT_LT(plain.btConnect->mapTo(&plain, QPoint()).y(), withSsh.gbSSH->mapTo(&withSsh, QPoint()).y()
                  + withSsh.gbSSH->height());
    EXPECT_EQ(withSsh.txSSHServer->text(), QStringLiteral("bastion:22"));
    // The server comes from the caller and can be read but not edited in the dialog.
    EXPECT_TRUE(withSsh.txSSHServer->isReadOnly());
}

TEST_F(LoginDialogTest, ProductionDatabaseNeedsTheAcknowledgement)
{
    TfrmLogin form;
    form.SetUserId(QStringLiteral("scott"));
    form.SetPassword(QStringLiteral("tiger"));
    // Production mode is what holds Connect back: the button stays disabled until the
    // acknowledgement box is ticked, although user and password are both given.
    form.SetProductionDatabase(true);
    form.SetDBColor(TColor(0x0000FF));
    ShowDialog(form);
    SaveShot(form, "login_production");

    EXPECT_TRUE(form.ProductionDatabase());
    EXPECT_TRUE(form.ckProductionDatabase->isVisible());
    EXPECT_FALSE(form.ckProductionDatabase->isChecked());
    EXPECT_FALSE(form.btConnect->isEnabled());
    EXPECT_TRUE(form.shapeDBColor->isVisible());
    // A check box reacts to clicks on its indicator and label only, and the widget may be wider
    // than those. The click therefore goes 5 pixels in from the left edge at half height instead
    // of to the default centre.
    QTest::mouseClick(form.ckProductionDatabase, Qt::LeftButton, {}, QPoint(5, form.ckProductionDatabase->height() / 2));
    EXPECT_TRUE(form.btConnect->isEnabled());
    // A second click takes the tick away, and Connect must go off again: the button follows the
    // box both ways and is not just released once.
    QTest::mouseClick(form.ckProductionDatabase, Qt::LeftButton, {}, QPoint(5, form.ckProductionDatabase->height() / 2));
    EXPECT_FALSE(form.btConnect->isEnabled());

    // Without production the box is hidden and Connect enabled; no colour, no bar.
    TfrmLogin other;
    ShowDialog(other);
    EXPECT_FALSE(other.ProductionDatabase());
    EXPECT_FALSE(other.ckProductionDatabase->isVisible());
    EXPECT_TRUE(other.btConnect->isEnabled());
    EXPECT_FALSE(other.shapeDBColor->isVisible());
}

TEST_F(LoginDialogTest, OsAuthenticationDisablesTheLoginBoxesAndKeepsTheirValues)
{
    TfrmLogin form;
    form.SetUserId(QStringLiteral("sa"));
    form.SetPassword(QStringLiteral("secret"));
    // The box is of no use until the caller offers OS authentication through UsingOSAuthority, so
    // it starts disabled.
    EXPECT_FALSE(form.ckOSAuthority->isEnabled());
    form.UsingOSAuthority();
    ShowDialog(form);
    EXPECT_TRUE(form.ckOSAuthority->isEnabled());
    // User and password are given, a state in which FirstFocusFollowsWhatIsMissing expects
    // btConnect; with OS authentication on offer the check box gets the focus instead.
    EXPECT_TRUE(form.ckOSAuthority->hasFocus());

    form.ckOSAuthority->click();
    EXPECT_TRUE(form.OSAuthority());
    EXPECT_FALSE(form.txUserId->isEnabled());
    EXPECT_FALSE(form.txPassword->isEnabled());
    EXPECT_FALSE(form.ckSavePassword->isEnabled());
    // Disabling the boxes must not empty them: the getters still return what was set, so that
    // switching back loses nothing.
    EXPECT_EQ(form.UserId(), QStringLiteral("sa"));
    EXPECT_EQ(form.Password(), QStringLiteral("secret"));
    form.ckOSAuthority->click();
    EXPECT_TRUE(form.txUserId->isEnabled());
    EXPECT_TRUE(form.txPassword->isEnabled());
}

TEST_F(LoginDialogTest, ChangingTheUserClearsThePassword)
{
    TfrmLogin form;
    form.SetUserId(QStringLiteral("scott"));
    form.SetPassword(QStringLiteral("tiger"));
    ShowDialog(form);
    EXPECT_EQ(form.Password(), QStringLiteral("tiger"));
    form.txUserId->setFocus();
    // One typed character is enough: a password belongs to the user it was given for, so any edit
    // of the name drops it.
    QTest::keyClick(form.txUserId, Qt::Key_X);
    EXPECT_EQ(form.Password(), QString());

    // Through the property as well, even for the same user.
    form.SetPassword(QStringLiteral("tiger"));
    // Setting the very same name clears the password too. A caller must therefore call SetUserId
    // first and SetPassword second; the other order would lose the password.
    form.SetUserId(form.UserId());
    EXPECT_EQ(form.Password(), QString());
}

// The focus goes to the first value that is missing, in the order user, password, SSH user, SSH
// password, and to Connect when nothing is. An OTP command counts as a password, so the third case
// reaches btConnect with an empty password box.
TEST_F(LoginDialogTest, FirstFocusFollowsWhatIsMissing)
{
    struct TCase
    {
        const char *sName;
        QString sUser;
        QString sPassword;
        QString sOtp;
        QString sSshServer;
        QString sSshUser;
        // The object name of the control that should have the focus; sName serves only to tell the
        // cases apart in a failure message.
        const char *sExpected;
    };
    const TCase cases[] = {
        { "no user", QString(), QString(), QString(), QString(), QString(), "txUserId" },
        { "no password", QStringLiteral("u"), QString(), QString(), QString(), QString(), "txPassword" },
        { "otp skips the password", QStringLiteral("u"), QString(), QStringLiteral("otp.sh"), QString(), QString(),
            "btConnect" },
        { "ssh user", QStringLiteral("u"), QStringLiteral("p"), QString(), QStringLiteral("h:22"), QString(),
            "txSSHUserName" },
        { "ssh password", QStringLiteral("u"), QStringLiteral("p"), QString(), QStringLiteral("h:22"),
            QStringLiteral("su"), "txSSHPassword" },
        { "all given", QStringLiteral("u"), QStringLiteral("p"), QString(), QString(), QString(), "btConnect" },
    };
    for (const TCase &c : cases) {
        // A new dialog for each case, because the focus is chosen at the first showing.
        TfrmLogin form;
        form.SetUserId(c.sUser);
        form.SetPassword(c.sPassword);
        form.SetOTPCommand(c.sOtp);
        form.SetSSHServer(c.sSshServer);
        form.SetSSHUserName(c.sSshUser);
        ShowDialog(form);
        form.activateWindow();
        // focusWidget() names the child that has the focus or would get it on activation, so the
        // result does not hang on the window system really activating the window.
        QWidget *pFocus = form.focusWidget();
        ASSERT_NE(pFocus, nullptr) << c.sName;
        // The focus can sit in an unnamed editor inside a compound control, as txPassword has one.
        // The parent's name is taken then, which gives "txPassword" for that editor.
        const QString sFocus = pFocus->objectName().isEmpty() && pFocus->parentWidget()
                                   ? pFocus->parentWidget()->objectName()
                                   : pFocus->objectName();
        EXPECT_EQ(sFocus, QLatin1String(c.sExpected)) << c.sName;
    }
}

TEST_F(LoginDialogTest, OtpCommandGivesThePlaceholderAndHint)
{
    TfrmLogin form;
    form.SetUserId(QStringLiteral("u"));
    form.SetOTPCommand(QStringLiteral("/usr/bin/otp"));
    ShowDialog(form);
    // The placeholder belongs to the inner editor, while the tooltip below is set on the control
    // around it.
    EXPECT_EQ(form.txPassword->Editor()->placeholderText(),
        QStringLiteral("空の場合、OTP生成コマンドの標準出力をパスワードとして使用します。"));
    EXPECT_EQ(form.txPassword->toolTip(), QStringLiteral("OTP生成コマンド: /usr/bin/otp"));
}

// With a key file the secret unlocks the key and is labelled a passphrase; without one the same
// box takes the SSH password.
TEST_F(LoginDialogTest, PassphraseLabelDependsOnTheKeyFile)
{
    TfrmLogin withKey;
    withKey.SetSSHServer(QStringLiteral("h:22"));
    withKey.SetSSHKeyFile(QStringLiteral("/home/u/.ssh/id_ed25519"));
    ShowDialog(withKey);
    EXPECT_EQ(withKey.lbSSHPassphrase->text(), QStringLiteral("パスフレーズ : "));

    TfrmLogin withoutKey;
    withoutKey.SetSSHServer(QStringLiteral("h:22"));
    ShowDialog(withoutKey);
    EXPECT_EQ(withoutKey.lbSSHPassphrase->text(), QStringLiteral("パスワード : "));
}

TEST_F(LoginDialogTest, ReadOnlyWarningLocalPortAndIsolationHint)
{
    TfrmLogin form;
    form.SetUserId(QStringLiteral("u"));
    form.SetSSHServer(QStringLiteral("h:22"));
    // Read committed is the level before anything is chosen. It is index 1 of the combo box, as
    // the hint checked after the showing confirms.
    EXPECT_EQ(form.IsolationLebel(), ilDBReadCommited);
    ShowDialog(form);
    EXPECT_EQ(form.cmbIsolationLebel->toolTip(), TfrmLogin::IsolationLebelHint(1));
    EXPECT_FALSE(form.lbReadOnlyWarn->isVisible());
    // Taken before the warning appears, to prove below that the dialog grows to make room for it.
    const int nShort = form.height();
    form.ckReadOnly->click();
    // The new height comes from a layout pass that may still be queued after the click, so it has
    // to run before height() is read.
    QApplication::processEvents();
    EXPECT_TRUE(form.IsReadOnly());
    EXPECT_TRUE(form.lbReadOnlyWarn->isVisible());
    EXPECT_GT(form.height(), nShort);
    EXPECT_TRUE(form.lbReadOnlyWarn->text().startsWith(QChar(0x3000)));

    EXPECT_TRUE(form.ckSSHLocalportAuto->isChecked());
    // A fixed local port can be chosen only while the automatic choice is off.
    EXPECT_FALSE(form.cmbSSHLocalport->isEnabled());
    form.ckSSHLocalportAuto->click();
    EXPECT_TRUE(form.cmbSSHLocalport->isEnabled());

    // The tooltip must follow the selection: index 3 is serializable and brings hint 3 in place of
    // hint 1.
    form.cmbIsolationLebel->setCurrentIndex(3);
    EXPECT_EQ(form.IsolationLebel(), ilDBSerializable);
    EXPECT_EQ(form.cmbIsolationLebel->toolTip(), TfrmLogin::IsolationLebelHint(3));
}

TEST_F(LoginDialogTest, ButtonsCloseWithTheirResultsAndTheKeyFileIsChosen)
{
    TfrmLogin form;
    form.SetSSHServer(QStringLiteral("h:22"));
    form.SetSSHKeyFile(QStringLiteral("/old.key"));
    QString sAskedWith;
    // Stands in for the file dialog: it notes the path it is offered and returns another one,
    // which the form must take over as its key file.
    form.OnSelectKeyFile = [&sAskedWith](const QString &sCurrent) {
        sAskedWith = sCurrent;
        return QStringLiteral("/new.key");
    };
    ShowDialog(form);
    form.btSSHKeyFileSelect->click();
    EXPECT_EQ(sAskedWith, QStringLiteral("/old.key"));
    EXPECT_EQ(form.SSHKeyFile(), QStringLiteral("/new.key"));

    // exec() blocks in its own event loop, so the click is queued beforehand and runs inside that
    // loop. Giving the form as context drops the call should the form be destroyed first.
    QTimer::singleShot(0, &form, [&form] { form.btConnect->click(); });
    EXPECT_EQ(form.exec(), mrOk);
    // The same form is run again after it was closed, so a result left from the run before must
    // not leak into this one.
    QTimer::singleShot(0, &form, [&form] { form.btCancel->click(); });
    EXPECT_EQ(form.exec(), mrCancel);
    // reject() is also what the Escape key calls on a dialog, and it has to give the same result
    // as the Cancel button.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    EXPECT_EQ(form.exec(), mrCancel);
}

} // namespace
