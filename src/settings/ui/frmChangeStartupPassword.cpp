/*
 * Asks for the old password and for the new one twice, and closes with acceptance only when
 * ChangeStartupPassword returns without throwing. The constructor builds the widgets once, while
 * showEvent adapts title, rows and focus to whether a password is set at that moment. An error
 * travels from btOkClick, which moves the focus, on to the GuardHandler call in the button's
 * connection. ShowModalEx wraps the whole run and reduces it to a bool.
 */
#include "settings/ui/frmChangeStartupPassword.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "settings/Settings.h"
#include "settings/StartupPassword.h"
#include "settings/ui/BitBtnSupport.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChangeStartupPassword::TfrmChangeStartupPassword(QWidget *pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("起動パスワードの変更"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_pGradation = new TGradationBox(this);
    m_pGradation->SetColor1(clWhite);
    m_pGradation->SetColor2(TColor(0x00E0E0E0));
    // The gradient belongs to no layout: it is put behind the other widgets here and resizeEvent
    // keeps it as large as the dialog.
    m_pGradation->lower();

    lbOldPassword = new QLabel(QStringLiteral("旧パスワード"), this);
    txOldPassword = new TProtectedPasswordEdit(this);
    auto *lbNewPassword = new QLabel(QStringLiteral("新パスワード"), this);
    txNewPassword = new TProtectedPasswordEdit(this);
    auto *lbNewPassword2 = new QLabel(QStringLiteral("新パスワード（確認）"), this);
    txNewPassword2 = new TProtectedPasswordEdit(this);
    auto *lbNote = new QLabel(QStringLiteral("パスワードなしにするには、新パスワードに空を設定します。"), this);
    btOk = NewBitBtn(this, QStringLiteral("btOk"), QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NewBitBtn(this, QStringLiteral("btCancel"), QStringLiteral("キャンセル"));

    auto *pFields = new QGridLayout;
    pFields->addWidget(lbOldPassword, 0, 0);
    pFields->addWidget(txOldPassword, 0, 1);
    pFields->addWidget(lbNewPassword, 1, 0);
    pFields->addWidget(txNewPassword, 1, 1);
    pFields->addWidget(lbNewPassword2, 2, 0);
    pFields->addWidget(txNewPassword2, 2, 1);
    pFields->setColumnMinimumWidth(1, 220);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pFields);
    pLayout->addWidget(lbNote);
    pLayout->addSpacing(8);
    pLayout->addLayout(pButtons);
    // The window follows the layout's size hint, so it shrinks when showEvent hides the
    // old-password row, and the user cannot resize it.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);

    ShellServices().MainWindow().LoadPicture(btOk, QStringLiteral("Common"), QStringLiteral("ok"));
    ShellServices().MainWindow().LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btCancel);

    // btOkClick rethrows its errors, and an exception must not escape from a slot into Qt's event
    // loop.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmChangeStartupPassword::ShowModalEx(QWidget *pParent)
{
    TfrmChangeStartupPassword Dialog(pParent ? pParent : ShellServices().MainWindow().MainWindow());
    return Dialog.exec() == QDialog::Accepted;
}

void TfrmChangeStartupPassword::showEvent(QShowEvent *pEvent)
{
    const bool bHasPassword = !StartupPassword().isEmpty();
    setWindowTitle(bHasPassword ? QStringLiteral("起動パスワードの変更") : QStringLiteral("起動パスワードの設定"));
    // Hiding the row does not take it out of the change: btOkClick still passes on the text of
    // txOldPassword as it stands.
    lbOldPassword->setVisible(bHasPassword);
    txOldPassword->setVisible(bHasPassword);
    (bHasPassword ? txOldPassword : txNewPassword)->Editor()->setFocus();
    ShellServices().FormAppearance().ApplyForm(this);
    QDialog::showEvent(pEvent);
}

void TfrmChangeStartupPassword::resizeEvent(QResizeEvent *pEvent)
{
    m_pGradation->setGeometry(rect());
    QDialog::resizeEvent(pEvent);
}

void TfrmChangeStartupPassword::btOkClick()
{
    // Any error that does not concern the old password puts the focus on the first new-password
    // box, never on the confirmation.
    try {
        ChangeStartupPassword(
            txOldPassword->PasswordText(), txNewPassword->PasswordText(), txNewPassword2->PasswordText());
    } catch (const EStartupPasswordError &e) {
        (e.Field() == spfOldPassword ? txOldPassword : txNewPassword)->Editor()->setFocus();
        // Rethrowing skips accept, so the dialog stays open with the entries in place for another
        // try.
        throw;
    }
    accept();
}
