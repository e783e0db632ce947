/*
 * Turns a form into one TMySqlNewUser value. The constructor builds the fields with their
 * defaults, then Initialize keeps the connection and refills the database list from it. OK runs
 * btOkClick, which closes the dialog with mrOk once its checks pass; NewUser reads the fields
 * without repeating those checks. The only SQL run here is the database listing.
 */
#include "dbadmin/panel/frmControlPanel_MySQL_CreateUser.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/MySqlAdminStatements.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include <memory>

namespace {

// The first item becomes the default, so the order of ssItems matters: cbPrivileges opens on ALL
// PRIVILEGES, the database and host lists on *.
QComboBox *NewCombo(QWidget *pParent, const QString &sName, const QStringList &ssItems)
{
    QComboBox *pCombo = NewFreeTextCombo(pParent, sName);
    pCombo->addItems(ssItems);
    pCombo->setCurrentIndex(0);
    return pCombo;
}

QLineEdit *NewPasswordEdit(QWidget *pParent, const QString &sName)
{
    auto *pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(sName);
    pEdit->setEchoMode(QLineEdit::Password);
    return pEdit;
}

} // namespace

TfrmControlPanel_MySQL_CreateUser::TfrmControlPanel_MySQL_CreateUser(QWidget *pParent)
    : TAdminDialog(
        QStringLiteral("frmControlPanel_MySQL_CreateUser"), QStringLiteral("ユーザーの作成"), false, pParent)
{
    QWidget *pBox = GradationBox1;
    txUserName = new QLineEdit(QStringLiteral("new_user"), pBox);
    txUserName->setObjectName(QStringLiteral("txUserName"));
    txPassword = NewPasswordEdit(pBox, QStringLiteral("txPassword"));
    txPassword2 = NewPasswordEdit(pBox, QStringLiteral("txPassword2"));
    cbPrivileges = NewCombo(pBox, QStringLiteral("cbPrivileges"),
        { QStringLiteral("ALL PRIVILEGES"), QStringLiteral("SELECT,INSERT,UPDATE,DELETE,CREATE,DROP,ALTER"),
            QStringLiteral("SELECT,INSERT,UPDATE,DELETE"), QStringLiteral("SELECT") });
    cbDatabase = NewCombo(pBox, QStringLiteral("cbDatabase"), { QStringLiteral("*") });
    ckWithGrantOption = new QCheckBox(QStringLiteral("WITH GRANT OPTION"), pBox);
    ckWithGrantOption->setObjectName(QStringLiteral("ckWithGrantOption"));
    cbHost = NewCombo(pBox, QStringLiteral("cbHost"), { QStringLiteral("*"), QStringLiteral("localhost") });
    m_pForm->addRow(QStringLiteral("ユーザー名"), txUserName);
    m_pForm->addRow(QStringLiteral("パスワード"), txPassword);
    m_pForm->addRow(QStringLiteral("パスワード確認"), txPassword2);
    m_pForm->addRow(QStringLiteral("権限"), cbPrivileges);
    m_pForm->addRow(QStringLiteral("対象データベース"), cbDatabase);
    m_pForm->addRow(QString(), ckWithGrantOption);
    m_pForm->addRow(QStringLiteral("ホスト"), cbHost);
    // btOkClick reports a failed check by throwing, and an exception must not leave a Qt slot, so
    // the click goes through GuardHandler.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    resize(460, 300);
}

void TfrmControlPanel_MySQL_CreateUser::Initialize(TKqExConnection *pConnection)
{
    m_Connection = pConnection;
    // The shared pointer is captured by value, which keeps the list alive for as long as the
    // callback exists.
    auto Databases = std::make_shared<QStringList>();
    Run([Databases](TKqExConnection &Connection) {
        const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet(QStringLiteral("show databases"));
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            *Databases << DataSet->Fields(0)->AsString();
    });
    // The items are replaced only after the query succeeded; an exception from Run leaves the old
    // ones. The clear also drops the * added by the constructor, so it goes back in first.
    cbDatabase->clear();
    cbDatabase->addItem(QStringLiteral("*"));
    cbDatabase->addItems(*Databases);
    cbDatabase->setCurrentIndex(0);
}

void TfrmControlPanel_MySQL_CreateUser::btOkClick()
{
    // The throw ends btOkClick at the first failed check, so done is not reached.
    const auto fail = [](QWidget *pField, const QString &sMessage) {
        pField->setFocus();
        throw EVelqError(sMessage);
    };
    // An empty name is the anonymous account, which lets anyone in under
    // any name the server does not know.
    if (txUserName->text().isEmpty())
        fail(txUserName, QStringLiteral("ユーザー名を入力してください。"));
    // Two blank fields would pass the comparison below, so an empty password needs its own check.
    if (txPassword->text().isEmpty())
        fail(txPassword, QStringLiteral("パスワードを入力してください。"));
    if (txPassword->text() != txPassword2->text())
        fail(txPassword2, QStringLiteral("パスワードとパスワード確認が一致していません。"));
    if (cbHost->currentText().isEmpty())
        fail(cbHost, QStringLiteral("ホストを入力してください。"));
    done(mrOk);
}

TMySqlNewUser TfrmControlPanel_MySQL_CreateUser::NewUser() const
{
    TMySqlNewUser User;
    User.sUser = txUserName->text();
    User.sPassword = txPassword->text();
    User.sPrivileges = cbPrivileges->currentText();
    const QString sDatabase = cbDatabase->currentText();
    // A quoted * would name a database instead of standing for all of them, so it passes
    // unchanged. Without a connection the name stays as typed.
    User.sDatabaseTarget
        = sDatabase == QLatin1String("*") || !m_Connection ? sDatabase : m_Connection->SafedIdentifier(sDatabase);
    User.bGrantOption = ckWithGrantOption->isChecked();
    User.sHost = cbHost->currentText();
    return User;
}
