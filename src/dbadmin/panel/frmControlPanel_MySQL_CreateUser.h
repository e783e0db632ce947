#pragma once

#include "dbadmin/panel/AdminDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
struct TMySqlNewUser;

// The create-user dialog of the MySQL administration window: the account,
// its password and a first grant. OK closes only once a user name is given,
// the password given and confirmed and a host given.
class TfrmControlPanel_MySQL_CreateUser : public TAdminDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_MySQL_CreateUser(QWidget *pParent = nullptr);

    // "*" and the server's databases; raises what the server raised.
    void Initialize(TKqExConnection *pConnection);
    // The checks; a failing one raises its message and keeps the dialog.
    void btOkClick();
    // What the dialog holds; the database target is "*" or the name quoted
    // by the connection's rules.
    TMySqlNewUser NewUser() const;

    QLineEdit *txUserName = nullptr;
    QLineEdit *txPassword = nullptr;
    QLineEdit *txPassword2 = nullptr;
    QComboBox *cbPrivileges = nullptr;
    QComboBox *cbDatabase = nullptr;
    QCheckBox *ckWithGrantOption = nullptr;
    QComboBox *cbHost = nullptr;
};
