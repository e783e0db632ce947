/*
 * Creates a role, or changes an existing one, from a small form. Initialize hands over the
 * connection; to change a role the caller then calls AlterMode, which already queries the server
 * and so needs the connection first. OK gathers the inputs into a TOracleRoleSpec, from which
 * OracleRoleStatement makes the SQL and the list of its secrets for Run to execute.
 */
#include "dbadmin/panel/frmControlPanel_Oracle_CreateRole.h"

#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/ControlPanelRows.h"
#include "dbadmin/panel/OracleUserStatements.h"
#include "dbadmin/panel/frmControlPanel_Oracle_CreateUser.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

TfrmControlPanel_Oracle_CreateRole::TfrmControlPanel_Oracle_CreateRole(QWidget *pParent)
    : TAdminDialog(
        QStringLiteral("frmControlPanel_Oracle_CreateRole"), QStringLiteral("ロールの作成または変更"), false, pParent)
{
    QWidget *pBox = GradationBox1;
    txRoleName = new QLineEdit(pBox);
    txRoleName->setObjectName(QStringLiteral("txRoleName"));
    UpperCaseWhileTyping(txRoleName);
    ckPasswordRequired = new QCheckBox(QStringLiteral("パスワードを要求する"), pBox);
    ckPasswordRequired->setObjectName(QStringLiteral("ckPasswordRequired"));
    lbPassword = new QLabel(QStringLiteral("パスワード"), pBox);
    txPassword = NewOraclePasswordEdit(pBox, QStringLiteral("txPassword"));
    lbPasswordConfirm = new QLabel(QStringLiteral("パスワード確認"), pBox);
    txPasswordConfirm = NewOraclePasswordEdit(pBox, QStringLiteral("txPasswordConfirm"));
    m_pForm->addRow(QStringLiteral("ロール名"), txRoleName);
    m_pForm->addRow(ckPasswordRequired);
    m_pForm->addRow(lbPassword, txPassword);
    m_pForm->addRow(lbPasswordConfirm, txPasswordConfirm);
    connect(
        ckPasswordRequired, &QCheckBox::toggled, this, [this] { GuardHandler([this] { ckPasswordRequiredClick(); }); });
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    // The box starts unchecked and has emitted no signal yet, so the password controls are
    // disabled by hand here.
    ckPasswordRequiredClick();
    resize(400, 200);
}

// Switches only the enabled state. Text already typed stays in the edits, and btOkClick passes it
// on together with bPasswordRequired.
void TfrmControlPanel_Oracle_CreateRole::ckPasswordRequiredClick()
{
    const bool bRequired = ckPasswordRequired->isChecked();
    for (QWidget *pControl :
        std::initializer_list<QWidget *> { lbPassword, txPassword, lbPasswordConfirm, txPasswordConfirm })
        pControl->setEnabled(bRequired);
}

void TfrmControlPanel_Oracle_CreateRole::AlterMode(const QString &sRoleName)
{
    m_bAlterMode = true;
    // Read-only first: the server's name is kept as it is, not upper-cased.
    txRoleName->setReadOnly(true);
    txRoleName->setText(sRoleName);
    const TPanelRows Rows = QueryRowsMeta(OracleUserSql::RolePasswordRequired(sRoleName));
    // Without a row the box keeps its state. Anything but NO, in either case, ticks it: "YES"
    // compares unequal and checks the box, "no" compares equal and clears it.
    if (!Rows.Rows.empty())
        ckPasswordRequired->setChecked(
            Rows.Value(0, QStringLiteral("PASSWORD_REQUIRED")).compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0);
    // setChecked emits toggled only on a change, so the controls are brought in line explicitly.
    ckPasswordRequiredClick();
}

void TfrmControlPanel_Oracle_CreateRole::btOkClick()
{
    TOracleRoleSpec Spec;
    Spec.bAlter = m_bAlterMode;
    Spec.sName = txRoleName->text();
    Spec.bPasswordRequired = ckPasswordRequired->isChecked();
    Spec.sPassword = txPassword->text();
    Spec.sPasswordConfirm = txPasswordConfirm->text();
    // The two password entries are not compared here; both go into the spec. The secrets must
    // travel with the SQL, since ExecuteSQL learns from them which parts are secret.
    const TOracleSecretStatement Statement = OracleRoleStatement(Spec);
    Run([Statement](TKqExConnection &Connection) { Connection.ExecuteSQL(Statement.sSql, Statement.ssSecrets); });
    done(mrOk);
}
