#pragma once

#include "dbadmin/panel/AdminDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

// The creation or change of a database user ("ユーザーの作成または変更"):
// name, password and the default and temporary tablespaces. OK closes only
// once the statement has run; the password never reaches the log.
class TfrmControlPanel_Oracle_CreateUser : public TAdminDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_Oracle_CreateUser(QWidget *pParent = nullptr);

    // Keeps the connection and fills the tablespace lists; raises what the
    // lookup raised.
    void Initialize(TKqExConnection *pConnection);
    // Changes the named user: its tablespaces chosen, the name fixed.
    void AlterMode(const QString &sUserName);
    void btOkClick();

    QLineEdit *txUserName = nullptr;
    QLineEdit *txPassword = nullptr;
    QLineEdit *txPasswordConfirm = nullptr;
    QComboBox *cmbDefaultTablespace = nullptr;
    QComboBox *cmbTemporaryTablespace = nullptr;
    QLabel *lbMessage = nullptr;
    bool m_bAlterMode = false;
};

// The name edits of the user and role dialogs upper-case what is typed,
// keeping the caret where it was; a read-only edit keeps its text.
void UpperCaseWhileTyping(QLineEdit *pEdit);
// A password edit showing "*" for each character.
QLineEdit *NewOraclePasswordEdit(QWidget *pParent, const QString &sName);
