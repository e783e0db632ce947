#pragma once

#include "dbadmin/panel/AdminDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The creation or change of a role ("ロールの作成または変更"), with or
// without a password. OK closes only once the statement has run; the
// password never reaches the log.
class TfrmControlPanel_Oracle_CreateRole : public TAdminDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_Oracle_CreateRole(QWidget *pParent = nullptr);

    void Initialize(TKqExConnection *pConnection) { m_Connection = pConnection; }
    // Changes the named role; the box shows whether it asks a password.
    void AlterMode(const QString &sRoleName);
    void ckPasswordRequiredClick();
    void btOkClick();

    QLineEdit *txRoleName = nullptr;
    QCheckBox *ckPasswordRequired = nullptr;
    QLabel *lbPassword = nullptr;
    QLineEdit *txPassword = nullptr;
    QLabel *lbPasswordConfirm = nullptr;
    QLineEdit *txPasswordConfirm = nullptr;
    bool m_bAlterMode = false;
};
