#pragma once

#include "dbadmin/panel/AdminDialog.h"
#include "dbadmin/panel/MySqlAdminStatements.h"

#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The privilege dialog of the MySQL administration window: the "_priv"
// columns of an account's row of mysql.user (global privileges) or of
// mysql.db (one database) as a check list, and the grant option of the
// global ones. It keeps what it read, so the changes can be told apart.
class TfrmControlPanel_MySQL_ChangePrivileges : public TAdminDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_MySQL_ChangePrivileges(QWidget *pParent = nullptr);

    // An empty database edits the global privileges. Raises what the
    // server raised.
    void Initialize(
        TKqExConnection *pConnection, const QString &sUserName, const QString &sHostName, const QString &sDatabaseName);
    void btCheckAllClick();
    void btUncheckAllClick();

    // The items and grant option as read, and as the dialog holds them now.
    const std::vector<TMySqlPrivilegeItem> &ReadItems() const { return m_ReadItems; }
    bool ReadGrantOption() const { return m_bReadGrant; }
    std::vector<TMySqlPrivilegeItem> Items() const;

    QLineEdit *txUserName = nullptr;
    QLineEdit *txDatabaseName = nullptr;
    QListWidget *ckltPrivileges = nullptr;
    QCheckBox *ckWithGrantOption = nullptr;
    QPushButton *btCheckAll = nullptr;
    QPushButton *btUncheckAll = nullptr;

    QString m_sUserName;
    QString m_sHostName;
    QString m_sDatabaseName;

private:
    void CheckAll(bool bChecked);

    std::vector<TMySqlPrivilegeItem> m_ReadItems;
    bool m_bReadGrant = false;
};
