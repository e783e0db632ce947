#pragma once

#include "dbadmin/panel/PgRoleStatements.h"
#include "ui/components/SmallDialog.h"

#include <functional>
#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class TBitBtn;
class TGradationBox;
class TKqExConnection;

// The role dialog of the PostgreSQL administration window: creates a role or
// changes one (name, password, expiry, connection limit, the six attributes
// and memberships both ways, each with or without the admin option). OK
// sends the statements in one transaction (a savepoint inside an open one):
// a failure undoes them all and leaves the dialog open for another try.
class TfrmControlPanel_PostgreSQL_CreateUser : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_PostgreSQL_CreateUser(QWidget *pParent = nullptr);

    // Reads the role (empty: a new one) and its memberships; raises what the
    // catalog raised.
    void Init(TKqExConnection *pConnection, const QString &sUpdateUser);
    // Confirm, validate, send, close with OK; errors pass on to the caller
    // (the button shows them) and leave the dialog open.
    void btOkClick();
    void Validate();
    void CreateUser();
    void UpdateUser();
    // The membership of role sTo in role sFrom.
    TPgGrant CheckGrants(const QString &sFrom, const QString &sTo);
    void ckPrivSuperuserClick();
    void ckValidUntilClick();

    // The list items as the statements see them.
    std::vector<TPgRoleItem> Items(const QListWidget &List) const;
    TPgRoleAttributes Attributes() const;
    // The left edge of the admin-option badge as last drawn.
    int AdminOptionLeft() const { return m_nAdminOptionLeft; }

    TGradationBox *GradationBox1 = nullptr;
    QTabWidget *pageMain = nullptr;
    QWidget *sheetGeneral = nullptr;
    QWidget *sheetPrivileges = nullptr;
    QWidget *sheetRoles = nullptr;
    QWidget *sheetRoleTo = nullptr;
    QLineEdit *txUserName = nullptr;
    QLineEdit *txPassword = nullptr;
    QLineEdit *txPassword2 = nullptr;
    QCheckBox *ckValidUntil = nullptr;
    QDateTimeEdit *dtValidUntil = nullptr;
    QSpinBox *seLimit = nullptr;
    QCheckBox *ckPrivLogin = nullptr;
    QCheckBox *ckPrivSuperuser = nullptr;
    QCheckBox *ckPrivCreateRole = nullptr;
    QCheckBox *ckPrivCreateDb = nullptr;
    QCheckBox *ckPrivInherit = nullptr;
    QCheckBox *ckPrivReplication = nullptr;
    QListWidget *cklistRoles = nullptr;
    QListWidget *cklistRolesTo = nullptr;
    TBitBtn *btOk = nullptr;
    TBitBtn *btCancel = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void FormShow() override;

private:
    class TBadgeDelegate;

    void CreateControls();
    // Runs the work on the connection's worker while the dialog waits and
    // shows that it does (WaitForPanelWork).
    void Run(const std::function<void(TKqExConnection &)> &Work);
    // The statements of OK, built on the worker from the dialog's values
    // with the password hashed as the server keeps it.
    using TStatementBuild = std::function<std::vector<TPgRoleStatement>(TKqExConnection &, const TPgRoleAttributes &,
        const std::vector<TPgRoleItem> &, const std::vector<TPgRoleItem> &, const TSqlQuote &)>;
    // Builds them, then sends them.
    void BuildAndSend(const TStatementBuild &Build);
    // Sends the statements as one unit: all of them or none.
    void Send(const std::vector<TPgRoleStatement> &Statements);
    TSqlQuote Quote() const;
    // A validation failure: the general page, the field focused, the message.
    [[noreturn]] void Fail(QWidget *pField, const QString &sMessage);

    TKqExConnection *m_Connection = nullptr;
    QString m_sUpdateUser;
    int m_nAdminOptionLeft = 0;
};
